// The wizard on the screen: packages written by the test package writer and read by the package
// reader; the wizard dialog with its panes, controls, bitmaps and button bar checked by their
// rectangles, texts and a few pixels; the page driver walked by button clicks from a test thread;
// the background window in both modes. Screenshots go to build/screenshots.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <functional>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "background.h"
#include "char_format.h"
#include "gradient.h"
#include "guitest.h"
#include "markup.h"
#include "package_records.h"
#include "state.h"
#include "texts.h"
#include "ui.h"
#include "wizard.h"
#include "wizard_fixture.h"

// ---- What the engine and the pages do, recorded ----------------------------------------------

namespace {

// Guards g_visits, which the wizard's thread appends to while the test thread reads it. The
// counters and switches the two threads share during a run are atomics and need no lock.
std::mutex g_lock;
std::vector<int> g_visits;              // page types in the order their bodies were created
std::atomic<int> g_stepsLeft{0};        // InstallNextFile answers 1 this many more times
std::atomic<int> g_steps{0};            // InstallNextFile calls
std::atomic<bool> g_holdEngine{false};  // the engine keeps working until the test lets it go
std::atomic<bool> g_showProgress{false}; // the engine's next step reports its progress
// Written before the test thread is started, so that thread reads a settled value when it posts a
// quit message here.
DWORD g_uiThread = 0;                   // the thread that runs the wizard
std::atomic<int> g_silentInstalls{0};
// A plain variable: tests set it before the wizard starts, and InstallSilently copies it into the
// setup context.
uint32_t g_silentErrorState = 0;        // error state that InstallSilently leaves
uint32_t g_maskOfType[16];              // the button mask each page type starts with

size_t VisitCount()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_visits.size();
}

// Returns a copy, so a test can index and compare the list without holding the lock while the
// wizard goes on adding pages.
std::vector<int> Visits()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_visits;
}

// A page: the common body, its type recorded, text 2 of its group in control 1000; the
// Installing page starts the engine as the real page does.
INT_PTR CALLBACK RecordingPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The common body handles each message first and its result is what gets returned; the
    // additions for WM_INITDIALOG come on top of it.
    INT_PTR result = PageBodyProc(window, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        // The mask of 15 keeps the index inside the 16 entries of g_maskOfType; page types 0 to
        // 13, the ones with a page here, pass through unchanged.
        g_wizard.buttonMask = g_maskOfType[g_wizard.pageType & 15];
        SetMarkupText(GetDlgItem(window, 1000), GetText(uint32_t(g_wizard.pageType), 2));
        if (g_wizard.pageType == kPageInstalling) {
            AttachProgressBar(window);
            // Marks the installation as running; FinishInstall takes the mark back.
            g_setup.installing = 1;
        }
        // The visit is recorded last. Once the test thread sees the new count, the button mask,
        // the text and the progress bar of this page are already in place.
        std::lock_guard<std::mutex> hold(g_lock);
        g_visits.push_back(g_wizard.pageType);
    }
    return result;
}

}  // namespace

// Pages for the page types of the tests; 7, 8, 9, 11 and 12 have none.
DLGPROC GetPageProc(int32_t type)
{
    // A null answer makes the driver pass over the type in both directions: in the sequence 0, 7,
    // 3, 6, Next on page 0 leads to 3 and Back on 3 leads to 0.
    if ((type >= 0 && type <= 6) || type == 10 || type == 13)
        return RecordingPageProc;
    return nullptr;
}

// Stands for one step of the engine: 1 asks for another call, 0 says that the work is done. The
// progress request is looked at before the hold, so a test can have progress shown while the
// engine is held on the Installing page.
int InstallNextFile()
{
    // The exchange clears the request in the same operation that reads it, so one request gives
    // one report. 150 is above the full range on purpose: the test expects the page to show 100%.
    if (g_showProgress.exchange(false)) {
        SetProgressPercent(150);
        ShowCurrentFileName("C:\\Program Files\\My App\\sub\\file.txt");
    }
    // A held step is not counted and uses up none of g_stepsLeft, so the number of real steps
    // stays exact however long a test holds the engine. The short sleep keeps the polling from
    // taking a whole processor.
    if (g_holdEngine) {
        Sleep(5);
        return 1;
    }
    ++g_steps;
    // The test looks at the value before the decrement: starting from 3, the calls answer 1, 1, 1,
    // 0, which makes four calls in g_steps.
    return g_stepsLeft-- > 0 ? 1 : 0;
}

// Clears the mark that RecordingPageProc set, then jumps to the End page by its type, not by its
// place in the sequence.
void FinishInstall()
{
    g_setup.installing = 0;
    GoToPageType(kPageEnd);
}

// Counts the call and leaves the error state that the test chose. With bit 6 set in the page
// flags, 0 ends the wizard before the End page, while 19 still brings that page up.
void InstallSilently()
{
    ++g_silentInstalls;
    g_setup.context.errorState = g_silentErrorState;
}

namespace {

// The wizard's width and height and the button bar's height. They must equal the defaults in
// FixtureSettings, because the expected rectangles below are computed from them; the bar's top,
// for example, lies at 360 - 48 = 312.
const int kW = 480, kH = 360, kBar = 48;

// Builds a version record with the given page sequence and recognisable texts. The sequence must
// be at least one entry shorter than the record's array, since the end marker is written behind it
// without a check.
fixture::Version TestVersion(std::vector<uint8_t> sequence, uint32_t pageFlags = 0)
{
    fixture::Version v;
    v.pageFlags = pageFlags;
    memset(v.pageSequence, 0, sizeof v.pageSequence);
    for (size_t i = 0; i < sequence.size(); ++i)
        v.pageSequence[i] = sequence[i];
    // The marker is needed because the rest of the array is filled with 0, which is itself a page
    // type: {0, 6} is stored as 0, 6, 255, 0, 0 and so on.
    v.pageSequence[sequence.size()] = 255;
    // Groups 0 to 6 carry the page types' title, subtitle and body text. The italic tags in the
    // subtitle let a test check that markup becomes formatting: the number, at character index 9,
    // is the part in italics.
    for (int g = 0; g <= 6; ++g)
        v.texts[g] = {"Title " + std::to_string(g), "Subtitle <i>" + std::to_string(g) + "</i>",
                      "Text of page " + std::to_string(g)};
    v.texts[7] = {"Test Setup"};
    // Gives the message group entries 0 to 31, so that tests may assign 14, 15, 19 or 20 by index.
    // Entries left alone are empty, and an empty message 14 means that Cancel ends the wizard
    // without asking.
    v.texts[7].resize(32);
    // The order is fixed: label 0 belongs to Back, 1 to Next and 2 to Cancel.
    v.texts[8] = {"< &Back", "&Next >", "E&xit"};
    return v;
}

// Settings with a plain layout for every page type listed: one static text 1000, no panes.
FixtureSettings PlainSettings(std::vector<int> types)
{
    // Types that are not listed get no layout at all, which the walks use to run page 4 without
    // one.
    FixtureSettings s = StandardSettings();
    for (int t : types) {
        FixturePage p;
        p.main = {{1, 1000, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, 400, 30}};
        s.pages[t] = p;
    }
    return s;
}

// Answers null while there is no button bar, so that a click by the test thread before or after
// the wizard's life does nothing.
HWND BarButton(int id)
{
    return g_wizard.buttonBar ? GetDlgItem(g_wizard.buttonBar, id) : nullptr;
}

// Waits until the wizard has shown count pages and painted them; false when it has not after the
// deadline.
bool WaitForVisits(size_t count)
{
    // Compares with "at least", so a page that came and went quickly still counts. The test then
    // checks the type at its own index in Visits().
    if (!guitest::WaitUntil([&] { return VisitCount() >= count; }, 15000))
        return false;
    // A visit is recorded while the page is still being initialised; without this wait, pixel
    // checks and screenshots could catch a half-drawn wizard.
    guitest::WaitPainted(g_setup.context.wizardDialog);
    return true;
}

// Clicks a button of the button bar as the user would: the click arrives as a posted message.
void ClickButton(int id)
{
    // Posting returns at once. A sent click would hold the test thread until the click had been
    // handled, and Cancel may put up a message box which this same thread has to answer. If the
    // button does not exist nothing is posted, and the test notices at its next wait.
    HWND button = BarButton(id);
    if (button)
        PostMessageA(button, BM_CLICK, 0, 0);
}

// Finds the message box with the caption and presses one of its buttons.
bool AnswerMessageBoxTitled(const char* caption, int answer)
{
    HWND box = guitest::WaitForWindow("#32770", caption, 30000);
    if (!box)
        return false;
    // The buttons of a message box have their answers as control ids, so IDYES, IDNO or IDOK finds
    // the button directly.
    HWND button = GetDlgItem(box, answer);
    if (!button)
        return false;
    PostMessageA(button, BM_CLICK, 0, 0);
    // Waits for the box to go before returning, because the follow-up message can have the same
    // caption and the next call must not find the old box. The returned true says that the button
    // was found and pressed, not that the box has closed.
    guitest::WaitUntil([&] { return !IsWindow(box); }, 30000);
    return true;
}

// The same for the message boxes of the test packages, captioned with their program title.
bool AnswerMessageBox(int answer)
{
    return AnswerMessageBoxTitled("Test Setup", answer);
}

// Runs the wizard on this thread while drive runs on a test thread. A drive that gets stuck
// ends the wizard with the quit message.
uint16_t RunDriven(const std::function<void()>& drive)
{
    // The wizard has to run on the calling thread: that thread created the background window, and
    // Windows delivers a window's messages to its creator. The clicks therefore come from the
    // second thread.
    DWORD uiThread = g_uiThread = GetCurrentThreadId();
    std::thread driver([&] {
        // A failed ASSERT inside drive leaves just that function, so control reaches this wait in
        // that case too. Page type -1 is the state in which RunWizard leaves the globals at its
        // end.
        drive();
        // Whatever happened, the wizard must end: a wizard still running gets the quit message.
        guitest::WaitUntil([&] { return g_wizard.pageType == -1; }, 30000);
        if (g_wizard.pageType != -1)
            PostThreadMessageA(uiThread, WM_QUIT, 0, 0);
    });
    uint16_t result = RunWizard();
    // The lambda holds references to drive and to this function's variables, so the thread must
    // have ended before they go out of scope.
    driver.join();
    return result;
}

// Shared start and end of the wizard tests. Tests that loop over cases call SetUp and TearDown
// themselves around each case, in addition to the framework's own calls, so both have to bear
// running twice in a row.
class WizardWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_visits.clear();
        g_stepsLeft = 0;
        g_steps = 0;
        g_silentInstalls = 0;
        g_silentErrorState = 0;
        g_holdEngine = false;
        // Back, Next and Cancel for all page types. The bit that lets Cancel end the wizard at
        // once is absent here; a test that wants it sets the mask after SetUp.
        for (uint32_t& m : g_maskOfType)
            m = kButtonMaskBack | kButtonMaskNext | kButtonMaskCancel;
    }

    void TearDown() override
    {
        EXPECT_TRUE(DestroyMainWindowAndWait()) << "the background window posts the quit message";
        // Comes after the windows are gone, since the link table is keyed by the handles of their
        // controls.
        FreeControlLinks();
    }

    // Loads the package and shows the main window.
    bool Show(fixture::Package& package)
    {
        // Loading resets the installation program's globals before the window is created. A test
        // that has to change a global in between, such as isNT4, calls the two steps itself.
        if (!LoadWizardPackage(package, "wizard.exe"))
            return false;
        return CreateMainWindow();
    }
};

// Gives the whole window including its border, in the client coordinates of parent. Mapping two
// points converts both corners of the rectangle in one call.
RECT RectIn(HWND window, HWND parent)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(HWND_DESKTOP, parent, (POINT*)&r, 2);
    return r;
}

// Rectangles are compared as text such as "0,312,480,360", so a failed check prints both sides in
// readable form.
std::string Rect(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

std::string R(int l, int t, int r, int b)
{
    return Rect(RECT{l, t, r, b});
}

std::string ClassOf(HWND w)
{
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

// Reads what is really on the screen at that client position, so the window must be visible and
// not covered by another one.
COLORREF PixelIn(HWND window, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(window, &p);
    return guitest::ScreenPixel(p.x, p.y);
}

// ---- The frame ---------------------------------------------------------------------------------

TEST_F(WizardWindow, PanesControlsBitmapsAndButtonBarFollowTheLayout)
{
    // A COLORREF holds blue in its high byte and red in its low byte: 0x604020 is red 0x20, green
    // 0x40, blue 0x60. The expected shades further down are derived from these channels.
    const COLORREF left = 0x604020, top = 0xFFE0C0, back = 0xE0FFE0, green = 0x00C000,
                   blue = 0xFF0000;
    FixtureSettings s = PlainSettings({});
    FixturePage p;
    p.flags = 0xF70;   // separators, frames, both bitmaps centred, the top one right-aligned
    p.back = back;
    p.text = 0x000080;
    // The rectangles are relative to the page body. The first number is the kind that decides the
    // window class: 1 gives a static, 15 a rich edit, 2 an edit, 4 a button and 12 a progress bar,
    // as the table below checks.
    p.main = {
        {1, 1000, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, 300, 30},
        {15, 1001, WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, 0, 10, 40, 340, 100},
        {2, 1004, WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 10, 110, 200, 132},
        {4, 1015, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 10, 140, 200, 160},
        {12, 1009, WS_CHILD | WS_VISIBLE, 0, 0, 10, 170, 340, 190},
        {7, 1020, WS_CHILD | WS_VISIBLE, 0, 0, 10, 200, 100, 220},   // a kind Setup skips
    };
    // The column of 120 and the row of 60 leave the body the area from (120, 60) to (480, 312).
    // The bitmap numbers count from 1 in the order given to BuildWizardBitmaps, so 1 is the green
    // bitmap and 2 the blue one.
    p.leftWidth = 120;
    p.leftColour = left;
    p.leftBitmap = 1;
    p.topHeight = 60;
    p.topColour = top;
    p.topText = 0x800000;
    p.topBitmap = 2;
    p.top = StandardTopRow(kW - 120);
    s.pages[0] = p;
    // The second page has a plain layout, so moving on to it must hide both panes again.
    s.pages[6] = PlainSettings({6}).pages[6];
    fixture::Package package;
    package.settingsBody = BuildSettings(s);
    package.wizardBitmaps = BuildWizardBitmaps({MakeDib(100, 200, green), MakeDib(40, 40, blue)});
    package.versions = {TestVersion({0, 6})};
    package.versions[0].texts[0][0] = "Welcome";
    ASSERT_TRUE(Show(package));

    RunDriven([&] {
        ASSERT_TRUE(WaitForVisits(1));
        HWND dialog = g_setup.context.wizardDialog;
        HWND bg = g_setup.context.mainWindow;
        RECT client;
        GetClientRect(bg, &client);
        // In the small-window mode the client area of the background window is exactly the
        // wizard's size, and the dialog fills it.
        EXPECT_EQ(R(0, 0, kW, kH), Rect(client));
        EXPECT_EQ(R(0, 0, kW, kH), Rect(RectIn(dialog, bg)));
        // The left column runs from the top down to the button bar; the top row starts to its
        // right, and the bar spans the full width below both.
        EXPECT_EQ(R(0, 0, 120, kH - kBar), Rect(RectIn(g_wizard.leftPane, dialog)));
        EXPECT_EQ(R(120, 0, kW, 60), Rect(RectIn(g_wizard.topPane, dialog)));
        EXPECT_EQ(R(120, 60, kW, kH - kBar), Rect(RectIn(g_wizard.pageBody, dialog)));
        EXPECT_EQ(R(0, kH - kBar, kW, kH), Rect(RectIn(g_wizard.buttonBar, dialog)));
        EXPECT_TRUE(IsWindowVisible(g_wizard.leftPane));
        EXPECT_TRUE(IsWindowVisible(g_wizard.topPane));

        // Controls: their template rectangles, classes and the wizard font; kind 7 is skipped.
        struct Expect {
            int id;
            const char* windowClass;
            std::string rect;
        } controls[] = {
            {1000, "Static", R(10, 10, 300, 30)},
            {1001, "RichEdit20A", R(10, 40, 340, 100)},
            {1004, "Edit", R(10, 110, 200, 132)},
            {1015, "Button", R(10, 140, 200, 160)},
            {1009, "msctls_progress32", R(10, 170, 340, 190)},
        };
        for (const Expect& e : controls) {
            HWND c = GetDlgItem(g_wizard.pageBody, e.id);
            ASSERT_NE(nullptr, c) << e.id;
            // Window class names are not case-sensitive, so the comparison ignores case.
            EXPECT_EQ(0, lstrcmpiA(e.windowClass, ClassOf(c).c_str())) << e.id << " " << ClassOf(c);
            EXPECT_EQ(e.rect, Rect(RectIn(c, g_wizard.pageBody))) << e.id;
            if (e.id == 1001) {
                // Rich text takes the font as its default character format.
                CHARFORMATA format = {};
                // The size tells the rich edit which version of the structure it is given; it has
                // to be set before the message is sent.
                format.cbSize = sizeof format;
                SendMessageA(c, EM_GETCHARFORMAT, SCF_DEFAULT, (LPARAM)&format);
                EXPECT_STREQ("Arial", format.szFaceName);
                EXPECT_EQ(0, format.dwEffects & CFE_BOLD);
            } else {
                EXPECT_EQ((WPARAM)g_wizardFont, (WPARAM)SendMessageA(c, WM_GETFONT, 0, 0))
                    << e.id;
            }
        }
        EXPECT_EQ(nullptr, GetDlgItem(g_wizard.pageBody, 1020));
        LOGFONTA font = {};
        GetObjectA(g_wizardFont, sizeof font, &font);
        // A negative height asks for a character height of 13 pixels instead of a cell height.
        EXPECT_EQ(-13, font.lfHeight);
        EXPECT_STREQ("Arial", font.lfFaceName);

        // Texts: the page's text, the title (wrapped in bold) and subtitle, the button labels.
        EXPECT_EQ("Text of page 0", guitest::GetText(GetDlgItem(g_wizard.pageBody, 1000)));
        HWND title = GetDlgItem(g_wizard.topPane, kTopTitle);
        EXPECT_EQ("Welcome", guitest::GetText(title));
        HWND subtitle = GetDlgItem(g_wizard.topPane, kTopSubtitle);
        EXPECT_EQ("Subtitle 0", guitest::GetText(subtitle));
        // Masking with bold and italic keeps other effects of the control, such as automatic
        // colour, out of the comparison. Character 0 of the title must be bold though the
        // package's text has no tag; in "Subtitle 0", character 0 is plain and character 9 is the
        // italic number.
        EXPECT_EQ(CFE_BOLD, ReadCharFormat(title, 0).dwEffects & (CFE_BOLD | CFE_ITALIC));
        EXPECT_EQ(0, ReadCharFormat(subtitle, 0).dwEffects & (CFE_BOLD | CFE_ITALIC));
        EXPECT_EQ(CFE_ITALIC, ReadCharFormat(subtitle, 9).dwEffects & (CFE_BOLD | CFE_ITALIC));
        // Window texts keep their ampersands, so the labels come back as the package holds them.
        EXPECT_EQ("< &Back", guitest::GetText(BarButton(kButtonBack)));
        EXPECT_EQ("&Next >", guitest::GetText(BarButton(kButtonNext)));
        EXPECT_EQ("E&xit", guitest::GetText(BarButton(kButtonCancel)));
        EXPECT_EQ(BarButton(kButtonNext), g_wizard.nextButton);
        EXPECT_EQ(BarButton(kButtonCancel), g_wizard.cancelButton);

        guitest::SaveScreenshot("wizard_panes");
        const COLORREF white = 0xFFFFFF;
        // Left column: its colour, the centred bitmap at (10, 56) with its frame, the separator.
        EXPECT_EQ(left, PixelIn(g_wizard.leftPane, 4, 4));
        // The bitmap is 100 x 200 in a column of 120 x 312, so it covers x 10 to 109 and y 56 to
        // 255, and this point lies well inside.
        EXPECT_EQ(green, PixelIn(g_wizard.leftPane, 60, 150));
        // The dark shade is the pane's colour with each channel halved: 0x20, 0x40, 0x60 become
        // 0x10, 0x20, 0x30. The frame replaces the outermost pixels of the bitmap itself, here
        // columns 10 and 109; the separator takes the last two columns of the pane, 118 and 119.
        const COLORREF leftDark = RGB(0x10, 0x20, 0x30);
        EXPECT_EQ(leftDark, PixelIn(g_wizard.leftPane, 10, 100));                // frame, dark
        EXPECT_EQ(white, PixelIn(g_wizard.leftPane, 109, 100));                  // frame, light
        EXPECT_EQ(leftDark, PixelIn(g_wizard.leftPane, 118, 20));
        EXPECT_EQ(white, PixelIn(g_wizard.leftPane, 119, 20));
        // Top row: its colour, the bitmap centred in height and right-aligned with its margin.
        EXPECT_EQ(top, PixelIn(g_wizard.topPane, 300, 4));
        // The row is 360 wide. With a margin of 10 the 40-pixel bitmap covers x 310 to 349, so 330
        // is its middle, while 355 on the next line falls into the margin and shows the row's
        // colour.
        EXPECT_EQ(blue, PixelIn(g_wizard.topPane, (kW - 120) - 10 - 20, 30));
        EXPECT_EQ(top, PixelIn(g_wizard.topPane, (kW - 120) - 5, 30));
        // Half of 0xC0, 0xE0 and 0xFF, where 0xFF is rounded down to 0x7F.
        EXPECT_EQ(RGB(0x60, 0x70, 0x7F), PixelIn(g_wizard.topPane, 300, 58));
        EXPECT_EQ(white, PixelIn(g_wizard.topPane, 300, 59));
        // Page body in its colour; the button bar's separator in the system shades.
        EXPECT_EQ(back, PixelIn(g_wizard.pageBody, 350, 220));
        EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), PixelIn(g_wizard.buttonBar, 20, 0));
        EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), PixelIn(g_wizard.buttonBar, 20, 1));
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), PixelIn(g_wizard.buttonBar, 20, 10));

        ClickButton(kButtonNext);
        ASSERT_TRUE(WaitForVisits(2));
        // The End page has neither top row nor left column: its body fills the wizard.
        EXPECT_FALSE(IsWindowVisible(g_wizard.leftPane));
        EXPECT_FALSE(IsWindowVisible(g_wizard.topPane));
        EXPECT_EQ(R(0, 0, kW, kH - kBar), Rect(RectIn(g_wizard.pageBody, dialog)));
        guitest::SaveScreenshot("wizard_plain_page");
        ClickButton(kButtonNext);
    });
    EXPECT_EQ((std::vector<int>{0, 6}), Visits());
    // The driver leaves -1 behind when it ends, the same value RunDriven waits for.
    EXPECT_EQ(-1, g_wizard.pageType);
}

// ---- The page driver ----------------------------------------------------------------------------

// One scripted walk: at each shown page (its expected type) press a button (0: press nothing,
// the engine moves on).
struct Step {
    int type;
    int button;
};

// One walk and what it must leave behind. The page flags and the silent error state are inputs;
// visits lists the pages in order of appearance, one for each step, and silentInstalls the calls
// of InstallSilently.
struct WalkCase {
    const char* name;
    std::vector<uint8_t> sequence;
    uint32_t pageFlags;
    uint32_t silentErrorState;
    std::vector<Step> steps;
    std::vector<int> visits;
    int silentInstalls;
};

// kQuit is not a button id: the walk posts a quit message to the wizard's thread instead of a
// click.
const int N = kButtonNext, B = kButtonBack, C = kButtonCancel, kQuit = -1;

// In the first walk, Next on 0 shows 3, Back shows 0 again, and three more clicks lead through 3
// and 4 to 6, giving visits 0, 3, 0, 3, 4, 6. The walks with flag 0x20 have no type 5 in their
// sequence and expect exactly one silent installation after page 4 instead.
const WalkCase kWalks[] = {
    {"next and back", {0, 3, 4, 6}, 0, 0,
     {{0, N}, {3, B}, {0, N}, {3, N}, {4, N}, {6, N}}, {0, 3, 0, 3, 4, 6}, 0},
    {"back on the first page shows it again", {0, 6}, 0, 0,
     {{0, B}, {0, N}, {6, N}}, {0, 0, 6}, 0},
    {"hidden Installing page installs before the End page", {0, 3, 4, 6}, 0x20, 0,
     {{0, N}, {3, N}, {4, N}, {6, N}}, {0, 3, 4, 6}, 1},
    {"and with bit 6 the wizard ends before the End page", {0, 3, 4, 6}, 0x60, 0,
     {{0, N}, {3, N}, {4, N}}, {0, 3, 4}, 1},
    {"an error state shows the End page even with bit 6", {0, 3, 4, 6}, 0x60, 19,
     {{0, N}, {3, N}, {4, N}, {6, N}}, {0, 3, 4, 6}, 1},
    {"bit 6 alone ends before the End page", {0, 5, 6}, 0x40, 0,
     {{0, N}, {5, 0}}, {0, 5}, 0},
    {"the Installing page installs step by step, then shows the End page", {0, 5, 6}, 0, 0,
     {{0, N}, {5, 0}, {6, N}}, {0, 5, 6}, 0},
    {"a type without a page is passed over both ways", {0, 7, 3, 6}, 0, 0,
     {{0, N}, {3, B}, {0, N}, {3, N}, {6, N}}, {0, 3, 0, 3, 6}, 0},
    {"a page without a layout runs with a body of its own", {0, 4, 6}, 0, 0,
     {{0, N}, {4, N}, {6, N}}, {0, 4, 6}, 0},
    {"Cancel on a page whose mask has 0x100 ends at once", {0, 6}, 0, 0,
     {{0, N}, {6, C}}, {0, 6}, 0},
    {"the quit message counts as Cancel", {0, 3, 6}, 0, 0, {{0, N}, {3, kQuit}}, {0, 3}, 0},
};

TEST_F(WizardWindow, PageSequencesWalkByButtonClicks)
{
    for (const WalkCase& w : kWalks) {
        SCOPED_TRACE(w.name);
        // Gives this walk fresh counters and masks. The End page's mask and the walk's own values
        // have to be set afterwards, since SetUp overwrites them.
        SetUp();
        g_maskOfType[kPageEnd] = kButtonMaskCancel | kButtonMaskCancelEnds;
        g_silentErrorState = w.silentErrorState;
        g_stepsLeft = 3;
        fixture::Package package;
        // Page 4 has no layout: a page type the builder wrote no slot for.
        package.settingsBody = BuildSettings(PlainSettings({0, 3, 5, 6}));
        package.versions = {TestVersion(w.sequence, w.pageFlags)};
        ASSERT_TRUE(Show(package));
        uint16_t result = RunDriven([&] {
            for (size_t i = 0; i < w.steps.size(); ++i) {
                // Step i needs i + 1 visits. A failed check leaves the lambda, and RunDriven then
                // ends the wizard, so a wrong walk does not hang the remaining ones.
                ASSERT_TRUE(WaitForVisits(i + 1)) << "step " << i;
                ASSERT_EQ(w.steps[i].type, Visits()[i]) << "step " << i;
                // Type 4 has no layout in these settings, so its body must take the whole wizard
                // above the button bar, 480 x 312.
                if (w.steps[i].type == 4) {
                    EXPECT_EQ(R(0, 0, kW, kH - kBar),
                              Rect(RectIn(g_wizard.pageBody, g_setup.context.wizardDialog)));
                }
                if (w.steps[i].button == kQuit)
                    PostThreadMessageA(g_uiThread, WM_QUIT, 0, 0);
                else if (w.steps[i].button)
                    ClickButton(w.steps[i].button);
            }
        });
        EXPECT_EQ(kPreviewWholeWizard, result);
        EXPECT_EQ(w.visits, Visits());
        EXPECT_EQ(w.silentInstalls, g_silentInstalls.load());
        // None of these walks counts as an abort, neither Cancel on a page whose mask lets it end
        // at once nor the quit message; compare the test below, where consent to the question sets
        // the flag.
        EXPECT_EQ(0, g_setup.aborted);
        EXPECT_EQ(-1, g_wizard.pageType);
        // Picks the one walk in which the Installing page runs to its normal end. All sequences
        // have at least two entries, so index 1 exists.
        if (w.sequence[1] == 5 && w.pageFlags == 0) {
            EXPECT_EQ(4, g_steps.load()) << "three steps done, the fourth finishes";
        }
        // Removes this walk's window before the next walk creates its own.
        TearDown();
    }
}

TEST_F(WizardWindow, CancelAsksAndOnlyConsentEndsTheWizard)
{
    fixture::Package package;
    package.settingsBody = BuildSettings(PlainSettings({0, 6}));
    package.versions = {TestVersion({0, 6})};
    package.versions[0].texts[7][14] = "Do you want to stop?";
    package.versions[0].texts[7][15] = "Stopped.";
    ASSERT_TRUE(Show(package));
    RunDriven([&] {
        ASSERT_TRUE(WaitForVisits(1));
        ClickButton(kButtonCancel);
        ASSERT_TRUE(AnswerMessageBox(IDNO));
        // That nothing happens cannot be waited for, so the wizard gets some time in which a wrong
        // reaction would show.
        Sleep(300);
        EXPECT_EQ(0, g_setup.pageResult) << "No keeps the page";
        // The close box of the wizard dialog is Cancel too.
        PostMessageA(g_setup.context.wizardDialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        ASSERT_TRUE(AnswerMessageBox(IDYES));
        // With consent given, the non-empty message 15 appears in a second box of the same
        // caption.
        ASSERT_TRUE(AnswerMessageBox(IDOK));   // the follow-up message
    });
    EXPECT_EQ(std::vector<int>{0}, Visits());
    EXPECT_EQ(1, g_setup.aborted);
}

TEST_F(WizardWindow, ASinglePagePreviewEndsAfterThatPage)
{
    // Back and Next must both end the preview: the package's sequence has four pages, yet just the
    // previewed one is visited.
    for (int button : {kButtonBack, kButtonNext}) {
        SetUp();
        fixture::Package package;
        package.settingsBody = BuildSettings(PlainSettings({0, 3, 4, 6}));
        package.versions = {TestVersion({0, 3, 4, 6})};
        package.preview = true;
        package.previewPage = kPageDirectory;
        ASSERT_TRUE(Show(package));
        uint16_t result = RunDriven([&] {
            ASSERT_TRUE(WaitForVisits(1));
            ClickButton(button);
        });
        // For a preview of one page RunWizard returns that page's type; for the whole wizard it
        // returns kPreviewWholeWizard.
        EXPECT_EQ(kPageDirectory, result);
        EXPECT_EQ(std::vector<int>{3}, Visits());
        TearDown();
    }
}

TEST_F(WizardWindow, GoToPageTypeFindsTheFirstPlaceOfTheType)
{
    fixture::Package package;
    package.settingsBody = BuildSettings(PlainSettings({0}));
    package.versions = {TestVersion({0, 3, 4, 3, 6})};
    ASSERT_TRUE(LoadWizardPackage(package, "wizard.exe"));
    struct {
        int type;
        int answer;
        // The driver steps forward before it shows a page, so the position has to stand one
        // earlier. In 0, 3, 4, 3, 6 type 3 is first found at place 1, giving 0, type 6 at place 4,
        // giving 3, and type 0 gives -1. Type 5 is absent and 255 is the end marker: both answer
        // 255 and leave the position at 9.
        int position;   // the position stands one before the page's place
    } cases[] = {{3, 0, 0}, {6, 0, 3}, {0, 0, -1}, {5, 255, 9}, {255, 255, 9}};
    for (const auto& c : cases) {
        // A value that no successful search in this sequence can produce, so an untouched position
        // can be told from a changed one.
        g_setup.context.pagePosition = 9;
        g_setup.pageResult = 0;
        EXPECT_EQ(c.answer, GoToPageType(c.type)) << c.type;
        // The cast lets the place before the first page compare as -1.
        EXPECT_EQ(c.position, int32_t(g_setup.context.pagePosition)) << c.type;
        EXPECT_EQ(c.answer == 0 ? kPageNext : kPageNone, g_setup.pageResult) << c.type;
    }
}

// The reader refuses such packages; the window and the driver do not rely on it.
TEST_F(WizardWindow, WithoutWholeSettingsOrVersionRecordNothingIsShown)
{
    fixture::Package package;
    package.settingsBody = BuildSettings(PlainSettings({0, 6}));
    package.versions = {TestVersion({0, 6})};
    ASSERT_TRUE(LoadWizardPackage(package, "wizard.exe"));
    const uint32_t settingsLength = g_setup.settings.length;
    // Empty, cut off in the middle, and one byte short of the fixed head: the last one catches a
    // length check that is off by one.
    for (uint32_t length : {0u, 100u, kSetupSettingsHeadSize - 1}) {
        g_setup.settings.length = length;
        EXPECT_FALSE(CreateMainWindow()) << length;
        EXPECT_EQ(nullptr, g_setup.context.mainWindow);
        // Called directly, without a test thread, because it has to return at once without showing
        // a page.
        EXPECT_EQ(kPreviewWholeWizard, RunWizard());
    }
    // With the settings whole again, the short version record alone must be the reason for the
    // refusal below.
    g_setup.settings.length = settingsLength;
    g_setup.currentRecordLength = kVersionRecordHeadSize - 1;
    EXPECT_EQ(kPreviewWholeWizard, RunWizard());
    EXPECT_TRUE(Visits().empty());
}

TEST_F(WizardWindow, TheInstallingPageShowsPercentAndAShortenedFileName)
{
    FixtureSettings s = PlainSettings({0, 6});
    FixturePage installing;
    installing.main = {
        {1, 1008, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, 400, 30},
        {12, 1009, WS_CHILD | WS_VISIBLE, 0, 0, 10, 40, 400, 60},
        {1, 1010, WS_CHILD | WS_VISIBLE, 0, 0, 10, 70, 100, 90},
    };
    s.pages[kPageInstalling] = installing;
    fixture::Package package;
    package.settingsBody = BuildSettings(s);
    package.versions = {TestVersion({0, 5, 6})};
    ASSERT_TRUE(Show(package));
    // Before any page is attached the percentage is only remembered.
    SetProgressPercent(30);
    EXPECT_EQ(30u, g_setup.progressPercent);
    // Set before the wizard starts, so the Installing page cannot finish before the test has
    // looked at it.
    g_holdEngine = true;
    RunDriven([&] {
        ASSERT_TRUE(WaitForVisits(1));
        ClickButton(kButtonNext);
        ASSERT_TRUE(WaitForVisits(2));
        // Asked for only after the Installing page is up, so that its controls exist when the
        // report comes.
        g_showProgress = true;
        HWND page = g_wizard.pageBody;
        // The engine clears the request before it reports the progress, so the cleared flag alone
        // would be too early; the percentage has to have reached the control as well.
        EXPECT_TRUE(guitest::WaitUntil([&] {
            return !g_showProgress && guitest::GetText(GetDlgItem(page, kProgressPercent)) == "100%";
        })) << "the progress was not shown";
        EXPECT_EQ("100%", guitest::GetText(GetDlgItem(page, kProgressPercent)));
        // The reported 150 must arrive as 100 in the bar, matching the text.
        EXPECT_EQ(100, SendMessageA(GetDlgItem(page, kProgressBar), PBM_GETPOS, 0, 0));
        // With FALSE the message returns the upper limit of the range.
        EXPECT_EQ(100, SendMessageA(GetDlgItem(page, kProgressBar), PBM_GETRANGE, FALSE, 0));
        // The 36-character path loses its middle folders and becomes 29 characters, the same
        // result the path table expects for a limit of 30.
        EXPECT_EQ("C:\\Program Files\\...\\file.txt",
                  guitest::GetText(GetDlgItem(page, kProgressFileName)));
        guitest::SaveScreenshot("wizard_installing");
        // No steps are left, so the first call after the release answers 0 and the installation
        // goes on to the End page.
        g_holdEngine = false;
        ASSERT_TRUE(WaitForVisits(3));
        ClickButton(kButtonNext);
    });
    EXPECT_EQ((std::vector<int>{0, 5, 6}), Visits());
    EXPECT_EQ(100u, g_setup.progressPercent);
}

TEST_F(WizardWindow, ErrorMessagesTakeTheArgumentAsPlainText)
{
    fixture::Package package;
    package.settingsBody = BuildSettings(PlainSettings({0}));
    package.versions = {TestVersion({0})};
    package.versions[0].texts[7][19] = "Cannot write %s (%d%%).";
    package.versions[0].texts[7][20] = "No argument.";
    ASSERT_TRUE(LoadWizardPackage(package, "wizard.exe"));
    char text[64];
    // The argument contains conversions of its own. They must come out unchanged, as must the %d%%
    // of the message, since neither text may be used as a format string.
    SetErrorArgument("C:\\%s%n.txt");
    FormatErrorMessage(text, sizeof text, 19);
    EXPECT_STREQ("Cannot write C:\\%s%n.txt (%d%%).", text);
    FormatErrorMessage(text, sizeof text, 20);
    EXPECT_STREQ("No argument.", text);
    // The capacity includes the terminating NUL: 16 bytes hold the 15 characters of "Cannot write
    // C:".
    FormatErrorMessage(text, 16, 19);
    EXPECT_STREQ("Cannot write C:", text);
    // The argument keeps at most 259 characters.
    std::string longPath(400, 'x');
    SetErrorArgument(longPath.c_str());
    EXPECT_EQ(259u, strlen(g_setup.errorArgument));
}

TEST_F(WizardWindow, EnterGoesOnOnlyWhileNextIsEnabled)
{
    fixture::Package package;
    package.settingsBody = BuildSettings(PlainSettings({0, 6}));
    package.versions = {TestVersion({0, 6})};
    ASSERT_TRUE(Show(package));
    RunDriven([&] {
        ASSERT_TRUE(WaitForVisits(1));
        // Enter reaches the wizard dialog as the default command (1), whatever the button.
        EnableWindow(BarButton(kButtonNext), FALSE);
        PostMessageA(g_setup.context.wizardDialog, WM_COMMAND, IDOK, 0);
        // Time for a wrong page change to show itself; the count must still be 1 afterwards.
        Sleep(300);
        EXPECT_EQ(1u, VisitCount());
        EnableWindow(BarButton(kButtonNext), TRUE);
        PostMessageA(g_setup.context.wizardDialog, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitForVisits(2));
        ClickButton(kButtonNext);
    });
    EXPECT_EQ((std::vector<int>{0, 6}), Visits());
}

// ---- The background window ----------------------------------------------------------------------

// The colour the banded gradient gives pixel (x, y) of a client area of the given height.
COLORREF BandPixel(COLORREF c1, COLORREF c2, int x, int y, int height)
{
    // Repeats the painter's arithmetic for one pixel. The band starts at the multiple of 8 at or
    // above y, and the dither value k moves the sample down by k bands. The table is stored bottom
    // row first, hence 7 - y % 8. For y = 35 and k = 4 in a height of 64 the sample would be 32 +
    // 32 = 64, which is not below the height and so becomes the height itself.
    int y0 = y - y % 8;
    int k = kDitherTable[7 - y % 8][x % 8];
    int sample = y0 + 8 * k < height ? y0 + 8 * k : height;
    return GradientColour(c1, c2, sample, height);
}

// The largest (or smallest) x of a pixel of the colour in the screen rectangle, or -1.
int ExtremePixel(int left, int top, int right, int bottom, COLORREF colour, bool rightmost)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    int width = right - left, height = bottom - top;
    HBITMAP copy = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, copy);
    // Searches one copy of the screen, so all pixels come from the same moment.
    BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
    // The result is in screen coordinates, x of the copy plus left; -1 says that the colour does
    // not occur.
    int found = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (GetPixel(memory, x, y) == colour &&
                (found < 0 || (rightmost ? left + x > found : left + x < found)))
                found = left + x;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, previous);
    DeleteObject(copy);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return found;
}

int RightmostPixel(int left, int top, int right, int bottom, COLORREF colour)
{
    return ExtremePixel(left, top, right, bottom, colour, true);
}

int LeftmostPixel(int left, int top, int right, int bottom, COLORREF colour)
{
    return ExtremePixel(left, top, right, bottom, colour, false);
}

TEST_F(WizardWindow, FullScreenPaintsGradientBitmapAndTitle)
{
    // In COLORREF order these are a gradient from blue to black, a red bitmap, yellow text and a
    // green shadow: colours far enough apart for the pixel searches to tell them from each other.
    const COLORREF c1 = 0xFF0000, c2 = 0x000000, red = 0x0000FF, text = 0x00FFFF,
                   shadow = 0x00FF00;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    for (bool right : {false, true}) {
        SCOPED_TRACE(right ? "right-aligned title" : "left-aligned title");
        SetUp();
        FixtureSettings s = PlainSettings({0});
        s.flags = 0x1000000 | kSetupFullScreen | kSetupGradient | kSetupAlignRight |
                  kSetupAlignBottom;
        s.colour1 = c1;
        s.colour2 = c2;
        fixture::Package package;
        package.settingsBody = BuildSettings(s);
        package.backgroundSizes = {{uint32_t(sw), uint32_t(sh)}};
        package.backgroundBitmaps = {MakeBitmapFile(MakeDib(64, 48, red))};
        package.backgroundTitle = "Borvane Test";
        LOGFONTA font = ArialFont(-40);
        font.lfWeight = FW_BOLD;
        package.backgroundTitleStyle = BuildTitleStyle(shadow, text, right, font);
        package.versions = {TestVersion({0})};
        ASSERT_TRUE(Show(package));
        // Set after Show, because loading the package resets the globals.
        g_setup.pathChecksum = 0x1234ABCD;

        RunDriven([&] {
            ASSERT_TRUE(WaitForVisits(1));
            HWND bg = g_setup.context.mainWindow;
            HWND dialog = g_setup.context.wizardDialog;
            RECT r;
            GetWindowRect(bg, &r);
            EXPECT_EQ(R(0, 0, sw, sh), Rect(r));
            // The pop-up wizard: client W x H, centred on the screen.
            RECT client;
            GetClientRect(dialog, &client);
            EXPECT_EQ(R(0, 0, kW, kH), Rect(client));
            RECT outer = {0, 0, kW, kH};
            AdjustWindowRectEx(&outer, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE,
                               WS_EX_DLGMODALFRAME);
            int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
            GetWindowRect(dialog, &r);
            // Each half is rounded by itself: for a screen of 1024 and a width of 487 the left
            // edge is 512 - 243 = 269, where halving the difference would give 268.
            EXPECT_EQ(R(sw / 2 - ow / 2, sh / 2 - oh / 2, sw / 2 - ow / 2 + ow,
                        sh / 2 - oh / 2 + oh),
                      Rect(r));
            guitest::SaveScreenshot(right ? "background_title_right" : "background_title_left");

            // The gradient, banded and dithered, down the left edge below the title.
            for (int y : {0, 1, 30, 100, 207, 384, 500, 703, sh - 9, sh - 1}) {
                // The columns stay below 8, left of the title, whose text starts at x 10 or later,
                // and of its shadow.
                for (int x : {0, 3, 5, 7}) {
                    EXPECT_EQ(BandPixel(c1, c2, x, y, sh), guitest::ScreenPixel(x, y))
                        << x << "," << y;
                }
            }
            EXPECT_EQ(c1, guitest::ScreenPixel(5, 0));
            // The bitmap in the bottom-right corner.
            EXPECT_EQ(red, guitest::ScreenPixel(sw - 1, sh - 1));
            // The 64 x 48 bitmap begins exactly here; one pixel further up and left the gradient
            // must show again.
            EXPECT_EQ(red, guitest::ScreenPixel(sw - 64, sh - 48));
            EXPECT_NE(red, guitest::ScreenPixel(sw - 65, sh - 49));
            // The title and its shadow, at the left or right edge: left-aligned the shadow lies
            // 4 pixels right of the text; right-aligned both end at one edge.
            int left = right ? sw - 400 : 0;
            // The title is searched for in a strip 400 wide and 80 high at its own edge of the
            // screen. Both colours must be found before their positions are compared, as -1 would
            // make the comparisons meaningless.
            int textRight = RightmostPixel(left, 0, left + 400, 80, text);
            int shadowRight = RightmostPixel(left, 0, left + 400, 80, shadow);
            ASSERT_GE(textRight, 0);
            ASSERT_GE(shadowRight, 0);
            if (right) {
                EXPECT_LE(shadowRight, textRight);
                // Together with the next check this places the last text pixel between sw - 29 and
                // sw - 14, leaving some room for the shape of the last letter.
                EXPECT_LE(textRight, sw - 14);
                EXPECT_GT(textRight, sw - 30);
            } else {
                EXPECT_GT(shadowRight, textRight);
                int textLeft = LeftmostPixel(0, 0, 400, 80, text);
                EXPECT_GE(textLeft, 10);
                EXPECT_LT(textLeft, 20);
                EXPECT_EQ(textLeft + 4, LeftmostPixel(0, 0, 400, 80, shadow));
            }

            // A second start asks for the path checksum.
            EXPECT_EQ(0x1234ABCD, (uint32_t)SendMessageA(bg, kChecksumQuery, 1, 2));
            EXPECT_EQ(0, SendMessageA(bg, kChecksumQuery, 1, 3));
            // Closing the background window is the wizard's Cancel (message 14 is empty: no
            // question).
            PostMessageA(bg, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(std::vector<int>{0}, Visits());
        EXPECT_EQ(1, g_setup.aborted);
        EXPECT_TRUE(IsWindow(g_setup.context.mainWindow)) << "close does not close it";
        TearDown();
    }
}

TEST_F(WizardWindow, SmallWindowSitsExactlyAroundTheWizard)
{
    fixture::Package package;
    package.settingsBody = BuildSettings(PlainSettings({0}));
    package.versions = {TestVersion({0})};
    ASSERT_TRUE(Show(package));
    RunDriven([&] {
        ASSERT_TRUE(WaitForVisits(1));
        HWND bg = g_setup.context.mainWindow;
        RECT client;
        GetClientRect(bg, &client);
        EXPECT_EQ(R(0, 0, kW, kH), Rect(client));
        RECT outer = {0, 0, kW, kH};
        // Works out the outer size of a window with this frame around the client area, which the
        // centring below starts from.
        AdjustWindowRect(&outer, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE);
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        POINT corner = {0, 0};
        ClientToScreen(bg, &corner);
        // The centred position, computed from the outer size, is compared with the corner of the
        // client area, not of the frame; the frame itself therefore starts further left and
        // higher.
        EXPECT_EQ((sw - (outer.right - outer.left)) / 2, corner.x);
        EXPECT_EQ((sh - (outer.bottom - outer.top)) / 2, corner.y);
        EXPECT_EQ(bg, GetParent(g_setup.context.wizardDialog));
        EXPECT_EQ("Test Setup", guitest::GetText(bg));
        guitest::SaveScreenshot("wizard_small_window");
        ClickButton(kButtonNext);
    });
}

// ---- A real installation program ---------------------------------------------------------------

std::string FullPath(const std::string& name)
{
    char full[MAX_PATH];
    GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
    return full;
}

// Splits the command at its first space into program and arguments, so the program's name must
// contain no space and at least one argument must follow. Paths among the arguments are quoted by
// the caller. The tool has two minutes to finish.
guitest::ExitCode RunTool(const std::string& command)
{
    return guitest::RunProgram(command.substr(0, command.find(' ')),
                               command.substr(command.find(' ') + 1), 120000);
}

// Makes the sample product's project and builds its installation program with the project's
// own tools; the program's full path goes to built.
bool BuildSampleInstaller(const char* name, std::string* built)
{
    std::string bin = guitest::BinDir();
    // The result is not looked at, since the folder may exist from an earlier test.
    CreateDirectoryA("sample", nullptr);
    std::string project = FullPath("sample\\Sample.qpj");
    *built = FullPath(std::string("sample\\") + name);
    std::string product = FullPath("sample\\product");
    // Each step needs the files of the one before, and the first failure skips the rest. The path
    // in built is set even then, so the return value has to be checked first.
    return guitest::CopySampleProduct(product + "\\") &&
           RunTool("make_sample_project.exe \"" + product + "\" \"" + project + "\"") == 0 &&
           RunTool("buildproject.exe \"" + project + "\" \"" + *built + "\"") == 0;
}

// Every control of the page's layout (of a kind Setup creates) stands at its template's place.
void ExpectLayoutControls(HWND pane, const uint8_t* layout, bool topRow)
{
    // Walks the layout's list until it returns null; topRow chooses between the controls of the
    // top row and those of the page body.
    for (uint32_t i = 0;; ++i) {
        const uint8_t* t = GetLayoutControl(layout, i, topRow);
        if (!t)
            break;
        uint16_t kind = LoadU16(t + kControlKind);
        if (kind == 0)
            continue;
        uint16_t id = LoadU16(t + kControlId);
        HWND c = GetDlgItem(pane, id);
        // A missing control ends this helper only; the calling test goes on with its next check.
        ASSERT_NE(nullptr, c) << "control " << id;
        EXPECT_EQ(R(int32_t(LoadU32(t + kControlLeft)), int32_t(LoadU32(t + kControlTop)),
                    int32_t(LoadU32(t + kControlRight)), int32_t(LoadU32(t + kControlBottom))),
                  Rect(RectIn(c, pane)))
            << "control " << id;
    }
}

TEST_F(WizardWindow, TheSampleInstallerBuiltByTheBuildEngineShowsItsTemplate)
{
    std::string built;
    ASSERT_TRUE(BuildSampleInstaller("HelloSetup.exe", &built));
    ASSERT_TRUE(ReadWizardPackage(built));
    ASSERT_TRUE(CreateMainWindow());
    g_stepsLeft = 2;
    g_holdEngine = true;   // the Installing page stays until it has been checked
    const uint8_t* settings = g_setup.settings.data;
    // Sizes and page sequence are read from the built package's own records, so the test follows
    // the sample's template instead of the constants used above.
    const int width = int(LoadU32(settings + kSettingsWizardWidth));
    const int height = int(LoadU32(settings + kSettingsWizardHeight));
    const int bar = int(LoadU32(settings + kSettingsBarHeight));
    std::vector<int> sequence;
    // Stops at the end marker, or at the end of the array when the sequence fills it completely.
    for (uint32_t i = 0; i < kPageSequenceSize; ++i) {
        uint8_t type = g_setup.currentRecord[kVersionPageSequence + i];
        if (type == kPageSequenceEnd)
            break;
        sequence.push_back(type);
    }
    ASSERT_FALSE(sequence.empty());

    RunDriven([&] {
        HWND dialog = g_setup.context.wizardDialog;
        for (size_t i = 0; i < sequence.size(); ++i) {
            SCOPED_TRACE("page type " + std::to_string(sequence[i]));
            // Counting one visit per entry also demands that no type in the sample's sequence is
            // passed over.
            ASSERT_TRUE(WaitForVisits(i + 1));
            ASSERT_EQ(sequence[i], Visits()[i]);
            RECT client;
            GetClientRect(dialog, &client);
            EXPECT_EQ(R(0, 0, width, height), Rect(client));
            EXPECT_EQ(R(0, height - bar, width, height),
                      Rect(RectIn(g_wizard.buttonBar, dialog)));
            const uint8_t* layout =
                GetPageLayout(settings, g_setup.settings.length, uint32_t(sequence[i]));
            if (layout) {
                // The body begins where the left column and the top row end; a width or height of
                // 0 means that the pane is absent.
                int left = int(LoadU32(layout + kLayoutLeftWidth));
                int top = int(LoadU32(layout + kLayoutTopHeight));
                EXPECT_EQ(R(left, top, width, height - bar),
                          Rect(RectIn(g_wizard.pageBody, dialog)));
                EXPECT_EQ(top != 0, IsWindowVisible(g_wizard.topPane) != FALSE);
                ExpectLayoutControls(g_wizard.pageBody, layout, false);
                if (top != 0)
                    ExpectLayoutControls(g_wizard.topPane, layout, true);
            }
            for (int label = 0; label < 3; ++label) {
                const int ids[] = {kButtonBack, kButtonNext, kButtonCancel};
                EXPECT_EQ(GetText(kTextGroupButtons, uint32_t(label)),
                          guitest::GetText(BarButton(ids[label])));
            }
            if (i == 0)
                guitest::SaveScreenshot("sample_wizard_first_page");
            // The Installing page moves on by itself once the engine is let go: two more steps,
            // then a third call that finishes. The other pages need a click on Next.
            if (sequence[i] == kPageInstalling)
                g_holdEngine = false;
            else
                ClickButton(kButtonNext);
        }
    });
    std::vector<int> expected(sequence.begin(), sequence.end());
    EXPECT_EQ(expected, Visits());
}

// The installation program itself, started as a process on the sample's installer: its
// background window carries the wizard of the package's template; Cancel, with the user's
// consent, ends the run.
TEST_F(WizardWindow, TheSampleInstallerRunsItsWizardAsAProgram)
{
    std::string built;
    ASSERT_TRUE(BuildSampleInstaller("HelloRun.exe", &built));
    // What the program will show, read here with the same reader.
    ASSERT_TRUE(ReadWizardPackage(built));
    const int width = int(LoadU32(g_setup.settings.data + kSettingsWizardWidth));
    const int height = int(LoadU32(g_setup.settings.data + kSettingsWizardHeight));
    const std::string title = GetText(kTextGroupMessages, 0);
    const std::string next = GetText(kTextGroupButtons, 1);
    // An empty text means that its box does not appear, so the test waits only for boxes that the
    // package really has.
    const bool asks = GetText(kTextGroupMessages, 14)[0] != 0;
    const bool tells = GetText(kTextGroupMessages, 15)[0] != 0;

    PROCESS_INFORMATION pi;
    ASSERT_TRUE(guitest::StartProcess(built, "\"" + built + "\"", &pi));
    // Just the process handle is needed, to wait for the exit at the end.
    CloseHandle(pi.hThread);
    HWND bg = guitest::WaitForWindow("RovelClass", title.c_str());
    EXPECT_NE(nullptr, bg);
    if (bg) {
        // The globals of this process say nothing about the started program, so its wizard has to
        // be found through the window tree: a dialog that is a direct child of the background
        // window.
        HWND dialog = FindWindowExA(bg, nullptr, "#32770", nullptr);
        ASSERT_NE(nullptr, dialog);
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(R(0, 0, width, height), Rect(client));
        GetClientRect(bg, &client);
        EXPECT_EQ(R(0, 0, width, height), Rect(client));
        HWND nextButton = guitest::FindControl(dialog, kButtonNext);
        ASSERT_NE(nullptr, nextButton);
        EXPECT_EQ(next, guitest::GetText(nextButton));
        guitest::WaitPainted(dialog);
        guitest::SaveScreenshot("sample_setup_program");
        PostMessageA(guitest::FindControl(dialog, kButtonCancel), BM_CLICK, 0, 0);
        if (asks) {
            EXPECT_TRUE(AnswerMessageBoxTitled(title.c_str(), IDYES));
        }
        if (tells) {
            EXPECT_TRUE(AnswerMessageBoxTitled(title.c_str(), IDOK));
        }
    }
    guitest::ExitCode code = guitest::WaitForExit(pi.hProcess);
    CloseHandle(pi.hProcess);
    // An empty failure text stands for a normal exit.
    EXPECT_EQ("", code.Failure()) << "Cancel with consent ends the program";
}

TEST_F(WizardWindow, OnNt4TheGradientIsDrawnRowByRow)
{
    const COLORREF c1 = 0x00FF00, c2 = 0x0000FF;
    int sh = GetSystemMetrics(SM_CYSCREEN);
    FixtureSettings s = PlainSettings({0});
    s.flags = 0x1000000 | kSetupFullScreen | kSetupGradient;
    s.colour1 = c1;
    s.colour2 = c2;
    fixture::Package package;
    package.settingsBody = BuildSettings(s);
    package.versions = {TestVersion({0})};
    ASSERT_TRUE(LoadWizardPackage(package, "wizard.exe"));
    // Must stand between loading, which resets the globals, and creating the window, so that the
    // window is made and painted as on that system.
    g_setup.isNT4 = 1;
    ASSERT_TRUE(CreateMainWindow());
    RunDriven([&] {
        ASSERT_TRUE(WaitForVisits(1));
        for (int y : {0, 1, 7, 100, 383, 600, sh - 1}) {
            // Without dithering a whole row has a single colour, so all three columns must match
            // the gradient at exactly y.
            for (int x : {0, 5, 100}) {
                EXPECT_EQ(GradientColour(c1, c2, y, sh), guitest::ScreenPixel(x, y))
                    << x << "," << y;
            }
        }
        guitest::SaveScreenshot("background_rows");
        ClickButton(kButtonNext);
    });
}

// Bitmap placement, drawn into a memory canvas of 200 x 100 (black): a 30 x 20 bitmap, red with
// a blue border.
TEST(BackgroundBitmap, TiledStretchedAndPlaced)
{
    const COLORREF red = 0x0000FF, blue = 0xFF0000, black = 0;
    std::vector<uint8_t> dib = MakeDib(30, 20, red, blue);
    struct Sample {
        int x, y;
        COLORREF colour;
    };
    // The flags and a few telling pixels. Tiles repeat every 30 x 20, so (181, 81) is pixel (1, 1)
    // of a tile and (199, 99) lies on a border row. Centred, the bitmap starts at (200 - 30) / 2 =
    // 85 and (100 - 20) / 2 = 40; right and bottom give 170 and 80. The stretched case is sampled
    // away from the edges, where the border is scaled too.
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<Sample> samples;
    } cases[] = {
        {"placed at the corner", 0, {{0, 0, blue}, {1, 1, red}, {30, 20, black}}},
        {"tiled wins over stretched", kSetupTiled | kSetupStretch,
         {{0, 0, blue}, {31, 21, red}, {30, 20, blue}, {199, 99, blue}, {181, 81, red}}},
        {"stretched over the canvas", kSetupStretch, {{100, 50, red}, {60, 30, red}}},
        {"centred", kSetupCentreHorizontally | kSetupCentreVertically,
         {{85, 40, blue}, {86, 41, red}, {84, 39, black}, {115, 60, black}}},
        {"right and bottom win over centring",
         kSetupAlignRight | kSetupCentreHorizontally | kSetupAlignBottom | kSetupCentreVertically,
         {{170, 80, blue}, {171, 81, red}, {199, 99, blue}, {169, 79, black}}},
    };
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen, not dc: a new memory context holds a one-colour bitmap, and a
    // canvas compatible with that would have no colours.
    HBITMAP canvas = CreateCompatibleBitmap(screen, 200, 100);
    HGDIOBJ previous = SelectObject(dc, canvas);
    RECT client = {0, 0, 200, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case drew, so that black marks the pixels the bitmap did not
        // reach.
        FillSolidRect(dc, 0, 0, 200, 100, black);
        DrawBackgroundBitmap(dc, (const BITMAPINFOHEADER*)dib.data(), client, c.flags);
        for (const Sample& at : c.samples)
            EXPECT_EQ(at.colour, GetPixel(dc, at.x, at.y)) << at.x << "," << at.y;
    }
    // The canvas has to leave the device context before it can be deleted.
    SelectObject(dc, previous);
    DeleteObject(canvas);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

}  // namespace

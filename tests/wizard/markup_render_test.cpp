// Marked-up texts shown in real controls: plain text and character formats read back from
// rich-text controls, the enabled state of read-only boxes, the focus refusal, and link clicks
// opened through the program registered for the link's extension.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "char_format.h"
#include "guitest.h"
#include "ui.h"
#include "markup.h"
#include "state.h"
#include "wizard.h"

namespace {

const DWORD kReadOnlyRich = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY;

// Controls that told their parent they received the focus.
std::vector<HWND> g_focusNotices;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == EN_SETFOCUS)
        g_focusNotices.push_back((HWND)lParam);
    if (message == WM_NOTIFY) {
        OnRichEditNotify(window, message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class MarkupRender : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LoadLibraryA("RICHED20.DLL");
        g_wizardFont = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                   "Arial");
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "MarkupHost";
        RegisterClassA(&wc);
    }

    void SetUp() override
    {
        g_startup.richEdit20 = 1;
        host_ = CreateWindowA("MarkupHost", "markup", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                              480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, host_);
    }

    void TearDown() override
    {
        FreeControlLinks();
        DestroyWindow(host_);
    }

    // A rich-text control as the wizard creates it (subclassed, its events asked for).
    HWND MakeRich(DWORD style, int id, int y = 10, uint32_t flags = 0)
    {
        uint8_t t[32] = {};
        t[0] = 15;
        t[2] = uint8_t(id);
        t[3] = uint8_t(id >> 8);
        memcpy(t + 4, &style, 4);
        memcpy(t + 12, &flags, 4);
        int32_t rect[4] = {10, y, 600, y + 40};
        memcpy(t + 16, rect, 16);
        CreateLayoutControls(host_, 1, t, 0xFFFFFFFF, 0xFFFFFFFF);
        return GetDlgItem(host_, id);
    }

    HWND host_ = nullptr;
};

std::string TextOf(HWND control)
{
    char buffer[1024] = {};
    GetWindowTextA(control, buffer, sizeof buffer);
    return buffer;
}

// Expected look of one character: effects of the five effect rows, the colour (-1: automatic)
// and the height in twips (0: not checked).
struct CharLook {
    LONG position;
    DWORD effects;
    COLORREF colour;
    LONG height;
};

struct RenderCase {
    const char* text;
    const char* plain;
    std::vector<CharLook> looks;
};

const COLORREF kAuto = 0xFFFFFFFF;
const DWORD kEffectMask = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_LINK;

const RenderCase kRenderCases[] = {
    {"<b>Hello</b> world", "Hello world",
     {{0, CFE_BOLD, kAuto, 0}, {4, CFE_BOLD, kAuto, 0}, {5, 0, kAuto, 0}, {6, 0, kAuto, 0}}},
    {"<I>it</I><u>un</u><S>st</s>", "itunst",
     {{0, CFE_ITALIC, kAuto, 0}, {2, CFE_UNDERLINE, kAuto, 0}, {4, CFE_STRIKEOUT, kAuto, 0}}},
    {"<b>a<b>b</b>c</b>", "abc</b>",
     {{0, CFE_BOLD, kAuto, 0}, {1, CFE_BOLD, kAuto, 0}, {2, 0, kAuto, 0}, {3, 0, kAuto, 0}}},
    {"x <fontsize=14>big</font> <fontsize=1x4>too</font>", "x big too",
     {{2, 0, kAuto, 280}, {6, 0, kAuto, 280}}},
    {"<red>a<blue>b</blue>c</red>", "abc",
     {{0, 0, 0x0000FF, 0}, {1, 0, 0x0000FF, 0}, {2, 0, 0x0000FF, 0}}},
    {"<green>g</green><white>w</white><black>k</black>", "gwk",
     {{0, 0, 0x00FF00, 0}, {1, 0, 0xFFFFFF, 0}, {2, 0, 0x000000, 0}}},
    {"a < b </i> <b", "a < b </i> <b", {{0, 0, kAuto, 0}, {2, 0, kAuto, 0}}},
    {"see <link=#InstallDir#\\readme.txt>the notes</link>", "see the notes",
     {{3, 0, kAuto, 0}, {4, CFE_LINK, kAuto, 0}, {12, CFE_LINK, kAuto, 0}}},
    {"<b>open", "open", {{0, CFE_BOLD, kAuto, 0}, {3, CFE_BOLD, kAuto, 0}}},
};

TEST_F(MarkupRender, TableOfTextsReadBackFromARichTextControl)
{
    HWND rich = MakeRich(kReadOnlyRich | WS_VSCROLL, 1001);
    ASSERT_NE(nullptr, rich);
    for (const RenderCase& c : kRenderCases) {
        SCOPED_TRACE(c.text);
        SetMarkupText(rich, c.text);
        EXPECT_EQ(c.plain, TextOf(rich));
        for (const CharLook& look : c.looks) {
            CHARFORMATA f = ReadCharFormat(rich, look.position);
            EXPECT_EQ(look.effects, f.dwEffects & kEffectMask) << "at " << look.position;
            if (look.colour == kAuto) {
                EXPECT_TRUE(f.dwEffects & CFE_AUTOCOLOR) << "at " << look.position;
            } else {
                EXPECT_FALSE(f.dwEffects & CFE_AUTOCOLOR) << "at " << look.position;
                EXPECT_EQ(look.colour, f.crTextColor) << "at " << look.position;
            }
            if (look.height) {
                EXPECT_EQ(look.height, f.yHeight) << "at " << look.position;
            }
        }
        // Formats of one text do not leak into the next: reset to plain.
        SetWindowTextA(rich, "");
        CHARRANGE all = {0, -1};
        SendMessageA(rich, EM_EXSETSEL, 0, (LPARAM)&all);
        CHARFORMATA plain = {};
        plain.cbSize = sizeof plain;
        plain.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_LINK | CFM_COLOR;
        plain.dwEffects = CFE_AUTOCOLOR;
        SendMessageA(rich, EM_SETCHARFORMAT, SCF_ALL, (LPARAM)&plain);
    }
}

TEST_F(MarkupRender, PlainControlsReceiveTheTextWithoutTags)
{
    HWND edit = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 20, host_,
                              (HMENU)1004, nullptr, nullptr);
    SetMarkupText(edit, "<b>Install</b> to <link=x.txt>here</link> <fontsize=20>now</font>");
    EXPECT_EQ("Install to here now", TextOf(edit));
    SetMarkupText(nullptr, "<b>nothing</b>");   // no control: nothing happens
}

TEST_F(MarkupRender, ReadOnlyBoxesWithoutLinksAreDisabled)
{
    struct Case {
        DWORD style;
        const char* text;
        bool enabled;
    } cases[] = {
        {kReadOnlyRich, "<b>just text</b>", false},
        {kReadOnlyRich, "a <link=notes.txt>link</link>", true},
        {kReadOnlyRich | WS_VSCROLL | ES_DISABLENOSCROLL, "with a scroll bar", true},
        {kReadOnlyRich | ES_AUTOVSCROLL, "scrolling by itself", true},
        {WS_CHILD | WS_VISIBLE | ES_MULTILINE, "editable", true},
        {kReadOnlyRich, "<link=>web page</link>", false},   // no target stored: no link to click
    };
    int id = 1100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HWND rich = MakeRich(c.style, id++);
        SetMarkupText(rich, c.text);
        EXPECT_EQ(c.enabled, IsWindowEnabled(rich) != FALSE);
    }
}

TEST_F(MarkupRender, PlainRichTextRefusesTheFocusAndDropsSelections)
{
    // Flag bit 0 clear: a plain text that asks for selection changes.
    HWND plain = MakeRich(WS_CHILD | WS_VISIBLE | ES_MULTILINE, 1200);
    // Flag bit 0 set: a text box with the edit-box background; it takes the focus.
    HWND box = MakeRich(WS_CHILD | WS_VISIBLE | ES_MULTILINE, 1201, 60, 1);
    SetMarkupText(plain, "some plain text");
    SetMarkupText(box, "some text in a box");
    EXPECT_TRUE(SendMessageA(plain, EM_GETEVENTMASK, 0, 0) & ENM_SELCHANGE);
    EXPECT_FALSE(SendMessageA(box, EM_GETEVENTMASK, 0, 0) & ENM_SELCHANGE);
    EXPECT_TRUE(SendMessageA(box, EM_GETEVENTMASK, 0, 0) & ENM_LINK);

    // The box sees its focus and tells its parent; the plain text never sees it.
    SetForegroundWindow(host_);
    g_focusNotices.clear();
    SetFocus(box);
    SetFocus(plain);
    EXPECT_EQ(std::vector<HWND>{box}, g_focusNotices);

    // A selection made in the plain text is removed again by the selection-change answer.
    SendMessageA(plain, EM_SETSEL, 0, 4);
    CHARRANGE range = {-2, -2};
    SendMessageA(plain, EM_EXGETSEL, 0, (LPARAM)&range);
    EXPECT_EQ(range.cpMin, range.cpMax);
}

// The program registered for ".bvt" documents records what it was asked to open.
class LinkClicks : public MarkupRender {
protected:
    void SetUp() override
    {
        MarkupRender::SetUp();
        char folder[MAX_PATH];
        GetCurrentDirectoryA(sizeof folder, folder);
        openedPath_ = std::string(folder) + "\\opened.txt";
        DeleteFileA(openedPath_.c_str());
        SetEnvironmentVariableA("BORVANE_OPENED", openedPath_.c_str());
        std::string recorder = "\"" + guitest::BinDir() + "link_recorder.exe\" \"%1\"";
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, ".bvt", &key));
        RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)"BorvaneTestDoc", 15);
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyA(HKEY_CLASSES_ROOT, "BorvaneTestDoc\\shell\\open\\command", &key));
        RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)recorder.c_str(),
                       DWORD(recorder.size() + 1));
        RegCloseKey(key);
    }

    void TearDown() override
    {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ".bvt");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "BorvaneTestDoc");
        MarkupRender::TearDown();
    }

    // Clicks the character at position of the control with the left button.
    static void ClickAt(HWND control, LONG position)
    {
        POINTL point = {};
        SendMessageA(control, EM_POSFROMCHAR, (WPARAM)&point, position);
        LPARAM at = MAKELPARAM(point.x + 2, point.y + 4);
        SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(control, WM_LBUTTONUP, 0, at);
    }

    // Lines written by the recorder, waiting for count of them.
    std::vector<std::string> Opened(size_t count)
    {
        std::vector<std::string> lines;
        for (int tries = 0; tries < 100; ++tries) {
            lines.clear();
            std::ifstream in(openedPath_);
            std::string line;
            while (std::getline(in, line))
                lines.push_back(line);
            if (lines.size() >= count)
                break;
            Sleep(50);
        }
        return lines;
    }

    std::string openedPath_;
};

TEST_F(LinkClicks, StoredTargetsOpenWithTheirExtensionAndTheFiftyFirstControlOpensItsText)
{
    char folder[MAX_PATH];
    GetCurrentDirectoryA(sizeof folder, folder);
    strcpy(g_setup.installFolder, folder);

    std::vector<HWND> controls;
    for (int i = 0; i < 51; ++i) {
        HWND rich = MakeRich(kReadOnlyRich, 1300 + i, 10 + (i % 10) * 40);
        ASSERT_NE(nullptr, rich) << i;
        std::string text = "Read <link=#InstallDir#\\doc" + std::to_string(i) +
                           ".bvt>document " + std::to_string(i) + ".bvt</link>";
        SetMarkupText(rich, text.c_str());
        controls.push_back(rich);
    }
    // Control 7: its stored target, macros expanded, opened as a ".bvt" document.
    ClickAt(controls[7], 6);
    // Control 49, the 50th: still stored.
    ClickAt(controls[49], 8);
    // Control 50, the 51st: no place left; the link opens its own text.
    ClickAt(controls[50], 6);
    // A click beside the link opens nothing.
    ClickAt(controls[3], 1);
    std::vector<std::string> opened = Opened(3);
    ASSERT_EQ(3u, opened.size());
    std::string base = std::string(folder) + "\\";
    EXPECT_NE(std::string::npos, opened[0].find(base + "doc7.bvt")) << opened[0];
    EXPECT_NE(std::string::npos, opened[1].find(base + "doc49.bvt")) << opened[1];
    EXPECT_NE(std::string::npos, opened[2].find("document 50.bvt")) << opened[2];
    EXPECT_EQ(std::string::npos, opened[2].find(base)) << opened[2];
}

}  // namespace

/*
 * Builds in memory the byte blocks of a wizard package (settings with button bar and page layouts,
 * bitmaps, title style) and has the real header reader load the result. A test starts from the
 * standard settings, changes what it needs and serialises them; the builders append to a growing
 * vector and record its size as the offset of what follows. Loading writes the package to disk,
 * resets the global setup and wizard state and then reads the header, so whatever a test sets in
 * those globals must come after loading. The main window is closed by pumping messages until the
 * quit message arrives.
 */
#include "wizard_fixture.h"

#include <string.h>

#include <algorithm>

#include "background.h"
#include "markup.h"
#include "package.h"
#include "package_records.h"
#include "state.h"
#include "testio.h"

namespace {

// Each control takes 32 bytes: two 16-bit fields and seven 32-bit ones. BuildSettings relies on
// this size to find the top row behind the main controls.
void PutControls(std::vector<uint8_t>& b, const std::vector<FixtureControl>& controls)
{
    for (const FixtureControl& c : controls) {
        AppendU16(b, c.kind);
        AppendU16(b, c.id);
        AppendU32(b, c.style);
        AppendU32(b, c.exStyle);
        AppendU32(b, c.flags);
        AppendU32(b, uint32_t(c.left));
        AppendU32(b, uint32_t(c.top));
        AppendU32(b, uint32_t(c.right));
        AppendU32(b, uint32_t(c.bottom));
    }
}

}  // namespace

std::vector<FixtureControl> StandardButtonBar(int32_t width, int32_t height)
{
    // Buttons are 80 wide with gaps of 8, counted from the right edge: a width of 500 puts them at
    // 236, 324 and 412.
    const uint32_t push = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    int32_t top = (height - 24) / 2;
    return {
        {3, 1045, push, 0, 0, width - 264, top, width - 184, top + 24},
        {3, 1, push, 0, 0, width - 176, top, width - 96, top + 24},
        {3, 2, push, 0, 0, width - 88, top, width - 8, top + 24},
    };
}

std::vector<FixtureControl> StandardTopRow(int32_t width)
{
    const uint32_t rich = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY;
    return {
        {15, 1046, rich, 0, 0, 8, 6, width - 80, 24},
        {15, 1047, rich, 0, 0, 24, 26, width - 80, 52},
    };
}

LOGFONTA ArialFont(int32_t height)
{
    LOGFONTA f = {};
    f.lfHeight = height;
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    f.lfPitchAndFamily = 34;
    strcpy(f.lfFaceName, "Arial");
    return f;
}

FixtureSettings StandardSettings()
{
    FixtureSettings s;
    s.font = ArialFont(-13);
    // The positions are worked out from the width and bar height at this moment; a test that
    // changes either later must build the bar again.
    s.bar = StandardButtonBar(s.width, s.barHeight);
    return s;
}

std::vector<uint8_t> BuildSettings(const FixtureSettings& s)
{
    // Zero-filled, so the layout offset of a page that is not in s.pages stays 0.
    std::vector<uint8_t> b(kSetupSettingsHeadSize, 0);
    StoreU32(&b[kSettingsFlags], s.flags);
    StoreU32(&b[kSettingsColour1], s.colour1);
    StoreU32(&b[kSettingsColour2], s.colour2);
    StoreU32(&b[kSettingsWizardWidth], uint32_t(s.width));
    StoreU32(&b[kSettingsWizardHeight], uint32_t(s.height));
    StoreU32(&b[kSettingsWizardFlags], s.wizardFlags);
    memcpy(&b[kSettingsFont], &s.font, kLogFontSize);
    StoreU32(&b[kSettingsBarColour], s.barColour);
    StoreU32(&b[kSettingsBarHeight], uint32_t(s.barHeight));
    StoreU32(&b[kSettingsBarCount], uint32_t(s.bar.size()));
    // Taken before the controls are appended, when the size is still the position where they will
    // begin.
    StoreU32(&b[kSettingsBarOffset], uint32_t(b.size()));
    PutControls(b, s.bar);
    for (const auto& entry : s.pages) {
        const FixturePage& p = entry.second;
        StoreU32(&b[kSettingsLayouts + 4 * entry.first], uint32_t(b.size()));
        // A top height of 0 leaves the top row out, even if p.top holds controls: its count and
        // offset become 0.
        bool top = p.topHeight != 0;
        AppendU32(b, p.flags);
        AppendU32(b, p.back);
        AppendU32(b, p.text);
        AppendU32(b, p.edit);
        AppendU32(b, uint32_t(p.leftWidth));
        AppendU32(b, p.leftColour);
        AppendU32(b, p.leftBitmap);
        AppendU32(b, uint32_t(p.topHeight));
        AppendU32(b, p.topColour);
        AppendU32(b, p.topText);
        AppendU32(b, p.topBitmap);
        AppendU16(b, uint16_t(p.main.size()));
        AppendU16(b, uint16_t(top ? p.top.size() : 0));
        // These two offsets count from the start of this page's layout, not of the whole block.
        // The fields appended here come to 56 bytes, which the head size must match; three main
        // controls put the top row 96 bytes behind the head.
        AppendU32(b, kPageLayoutHeadSize);
        AppendU32(b, top ? uint32_t(kPageLayoutHeadSize + 32 * p.main.size()) : 0);
        PutControls(b, p.main);
        if (top)
            PutControls(b, p.top);
    }
    return b;
}

std::vector<uint8_t> MakeDib(int32_t width, int32_t height, COLORREF colour, COLORREF border)
{
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> b(sizeof(BITMAPINFOHEADER) + stride * uint32_t(height), 0);
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = stride * uint32_t(height);
    memcpy(b.data(), &h, sizeof h);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // A border of 0xFFFFFFFF means no border, and the edge gets the fill colour.
            COLORREF c = edge && border != 0xFFFFFFFF ? border : colour;
            uint8_t* p = &b[sizeof h + uint32_t(y) * stride + uint32_t(x) * 3];
            // 24-bit pixels are stored blue first.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return b;
}

// The count, a table of offsets from the block's start, then the images: two of 100 and 60 bytes
// get the offsets 12 and 112.
std::vector<uint8_t> BuildWizardBitmaps(const std::vector<std::vector<uint8_t>>& dibs)
{
    std::vector<uint8_t> b;
    AppendU32(b, uint32_t(dibs.size()));
    b.resize(4 + 4 * dibs.size());
    for (size_t i = 0; i < dibs.size(); ++i) {
        StoreU32(&b[4 + 4 * i], uint32_t(b.size()));
        b.insert(b.end(), dibs[i].begin(), dibs[i].end());
    }
    return b;
}

std::vector<uint8_t> BuildTitleStyle(COLORREF shadow, COLORREF text, bool rightAligned,
                                     const LOGFONTA& font)
{
    std::vector<uint8_t> b;
    AppendU32(b, shadow);
    AppendU32(b, text);
    AppendU32(b, rightAligned ? 1 : 0);
    // Grows the block to its full size with zeros, which must happen before the font is copied
    // into it.
    b.resize(kBackgroundTitleStyleSize);
    memcpy(&b[kTitleFont], &font, kLogFontSize);
    return b;
}

std::vector<uint8_t> MakeBitmapFile(const std::vector<uint8_t>& dib)
{
    std::vector<uint8_t> b(kBitmapFileHeaderSize + dib.size(), 0);
    b[0] = 'B';
    b[1] = 'M';
    StoreU32(&b[2], uint32_t(b.size()));
    // The pixels are taken to follow the info header directly, which holds for images without a
    // colour table, such as those from MakeDib.
    StoreU32(&b[10], uint32_t(kBitmapFileHeaderSize + kBitmapInfoHeaderSize));
    std::copy(dib.begin(), dib.end(), b.begin() + kBitmapFileHeaderSize);
    return b;
}

bool LoadWizardPackage(fixture::Package& package, const char* name)
{
    char folder[MAX_PATH];
    GetCurrentDirectoryA(sizeof folder, folder);
    std::string path = std::string(folder) + "\\" + name;
    fixture::Write(path, package);
    return ReadWizardPackage(path);
}

bool ReadWizardPackage(const std::string& path)
{
    // Must come before the memset below, which would wipe the links still to be freed.
    FreeControlLinks(&g_wizard.controlLinks);
    FreePackageRecords();
    InitSetupState();
    memset(&g_wizard, 0, sizeof g_wizard);
    g_wizard.pageType = -1;
    lstrcpynA(g_setup.packagePath, path.c_str(), kPathSize);
    g_setup.context.instance = GetModuleHandleA(nullptr);
    g_setup.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    g_setup.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    g_startup.richEdit20 = LoadLibraryA("RICHED20.DLL") != nullptr;
    // A class name can be registered once per process, so later calls skip this; after a failure
    // the next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = BackgroundWindowProc;
        wc.hInstance = g_setup.context.instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)GetStockObject(NULL_BRUSH);
        wc.lpszClassName = "RovelClass";
        registered = RegisterClassA(&wc) != 0;
    }
    return ReadPackageHeader();
}

// True if there was no window or the quit message came, false after about two seconds without it.
bool DestroyMainWindowAndWait()
{
    if (!g_setup.context.mainWindow)
        return true;
    DestroyWindow(g_setup.context.mainWindow);
    g_setup.context.mainWindow = nullptr;
    g_setup.context.wizardDialog = nullptr;
    DWORD start = GetTickCount();
    // The unsigned difference stays right even when the tick count wraps to 0.
    while (GetTickCount() - start < 2000) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The quit message is taken out of the queue here, so it cannot end a message loop
            // that a later test runs.
            if (msg.message == WM_QUIT)
                return true;
            DispatchMessageA(&msg);
        }
        // Sleeps until a message arrives, but at most 50 ms, so that the time limit is checked
        // even when none comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
}

// The uninstaller's start and end: state, command line, owner window.
#include <ole2.h>
#include <string.h>

#include "alloc.h"
#include "load.h"
#include "state.h"
#include "ui.h"

// Static storage starts as zeros, so the switches, the window handles and the font count as unset
// until something fills them.
UninstallerState g_state;

namespace {

const char kOwnerClass[] = "UnrovelClass";
const int kOwnerWidth = 320;
const int kOwnerHeight = 200;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

// False only when a path buffer cannot be allocated; WinMain calls ExitUninstaller in that case
// too.
bool InitUninstaller(HINSTANCE instance)
{
    OSVERSIONINFOA version;
    memset(&version, 0, sizeof(version));
    // GetVersionExA fails without the size, and isNT would then be 0 on every system.
    version.dwOSVersionInfoSize = sizeof(version);
    g_state.isNT = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    g_state.instance = instance;
    g_state.readOnlyAnswer = kReadOnlyAsk;
    g_state.lastPercent = -1;
    OleInitialize(0);
    InitControls();
    if (!CallocRetry(kPathSize, &g_state.ownPath) || !CallocRetry(kPathSize, &g_state.workPath) ||
        !CallocRetry(kPathSize, &g_state.installDir))
        return false;
    DWORD n = GetModuleFileNameA(0, g_state.ownPath, kPathSize);
    if (n == 0 || n >= kPathSize) {
        g_state.ownPath[0] = 0;
        return true;
    }
    strcpy(g_state.installDir, g_state.ownPath);
    char* slash = strrchr(g_state.installDir, '\\');
    if (slash)
        slash[1] = 0;
    else
        g_state.installDir[0] = 0;
    return true;
}

// Must come after DeleteSelf, which still reads ownPath and installDir.
void ExitUninstaller()
{
    OleUninitialize();
    FreeBlock(&g_state.ownPath);
    FreeBlock(&g_state.workPath);
    FreeBlock(&g_state.installDir);
    if (g_state.dialogFont) {
        DeleteObject(g_state.dialogFont);
        g_state.dialogFont = 0;
    }
    FreeUiResources();
}

// Only the first letter of a switch counts, in either case, so "/quiet" works as "/Q", and "/Q-X"
// is read as two switches. The first word that starts with neither sign ends the parsing. The two
// results are only ever set, so the caller must clear them beforehand.
void ParseUninstallSwitches(const char* p, int* quiet, int* removeOnly)
{
    while (IsBlank(*p))
        ++p;
    while (*p == '-' || *p == '/') {
        char letter = p[1];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
        if (letter == 'Q') {
            *quiet = 1;
        } else if (letter == 'X') {
            *quiet = 1;
            *removeOnly = 1;
        }
        ++p;
        // A lone sign at the end of the line has no letter to step over; without the test p would
        // pass the NUL.
        if (*p)
            ++p;
        // The rest of the word: up to a blank, the end or the next switch.
        while (*p && !IsBlank(*p) && *p != '-' && *p != '/')
            ++p;
        while (IsBlank(*p))
            ++p;
    }
}

LRESULT CALLBACK OwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterOwnerClass()
{
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = OwnerWindowProc;
    wc.hInstance = g_state.instance;
    wc.hIcon = LoadIconA(g_state.instance, MAKEINTRESOURCEA(kIconOwner));
    wc.hCursor = LoadCursorA(0, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.lpszClassName = kOwnerClass;
    return RegisterClassA(&wc) != 0;
}

bool CreateOwnerWindow()
{
    // Centred on the screen: at 1024 x 768 the corner is (352, 284). A screen smaller than the
    // window gives a negative value, which is raised to 0 below.
    int x = (GetSystemMetrics(SM_CXSCREEN) - kOwnerWidth) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - kOwnerHeight) / 2;
    g_state.owner = CreateWindowExA(0, kOwnerClass, GetUninstallText(0, kTextCaption),
                                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x < 0 ? 0 : x,
                                    y < 0 ? 0 : y, kOwnerWidth, kOwnerHeight, 0, 0,
                                    g_state.instance, 0);
    return g_state.owner != 0;
}

void DestroyOwnerWindow()
{
    // Without a window no quit message would be posted, and the loop below would wait forever.
    if (!g_state.owner)
        return;
    DestroyWindow(g_state.owner);
    g_state.owner = 0;
    MSG msg;
    // DestroyWindow has already run OwnerWindowProc with WM_DESTROY, so the quit message is
    // pending; the loop delivers what is left and ends on it, or on an error (-1).
    while (GetMessageA(&msg, 0, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

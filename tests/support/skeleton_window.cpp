// A small window for the GUI helpers' own test: an edit box, a check box, a button that copies the
// edit's text into a label, and Escape to close. The client area is filled with pure red.
#include <windows.h>

// The numbers are given to the child windows as their menu handles, which is how Windows passes a
// child's identifier; the dialog item calls find the controls by them.
enum { IDC_EDIT = 100, IDC_CHECK = 101, IDC_COPY = 102, IDC_LABEL = 103 };

// Messages not handled here go to DefWindowProcA, which also paints the background with the class
// brush.
static LRESULT CALLBACK WndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE: {
        HINSTANCE inst = reinterpret_cast<LPCREATESTRUCTA>(lp)->hInstance;
        CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                        10, 10, 200, 24, w, (HMENU)IDC_EDIT, inst, nullptr);
        // An automatic check box switches its own state, so WM_COMMAND needs no case for it.
        CreateWindowExA(0, "BUTTON", "Option", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                        10, 40, 200, 20, w, (HMENU)IDC_CHECK, inst, nullptr);
        CreateWindowExA(0, "BUTTON", "Copy", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                        10, 70, 80, 26, w, (HMENU)IDC_COPY, inst, nullptr);
        CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE,
                        10, 104, 200, 20, w, (HMENU)IDC_LABEL, inst, nullptr);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_COPY) {
            // Text beyond 255 characters is cut to leave room for the terminator.
            char text[256];
            GetDlgItemTextA(w, IDC_EDIT, text, sizeof text);
            SetDlgItemTextA(w, IDC_LABEL, text);
        }
        return 0;
    case WM_KEYDOWN:
        // Key messages go to the window with the focus, so Escape arrives here while no child
        // holds it.
        if (wp == VK_ESCAPE)
            DestroyWindow(w);
        return 0;
    case WM_DESTROY:
        // This ends the loop in WinMain: GetMessageA returns 0 for the quit message.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    wc.lpszClassName = "SkeletonWindow";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "SkeletonWindow", "Skeleton", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                             40, 40, 320, 200, nullptr, nullptr, inst, nullptr);
    ShowWindow(w, show);
    UpdateWindow(w);
    MSG m;
    // The test is for more than 0 because GetMessageA returns -1 on an error.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return 0;
}

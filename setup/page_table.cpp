// The page procedure of each page type.
#include "wizard.h"

// Page type 13: a page that handles no message of its own.
INT_PTR CALLBACK EmptyPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PageBodyProc(window, message, wParam, lParam);
}

DLGPROC GetPageProc(int32_t type)
{
    switch (type) {
    case kPageEmpty:
        return EmptyPageProc;
    }
    return nullptr;
}

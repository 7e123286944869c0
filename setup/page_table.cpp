// The page procedure of each page type. The pages of their own (Welcome to Version) are not
// built yet: until they are, each of those types shows its layout's frame, top row and controls
// with the common page body and no behaviour of its own (nothing fills the page's texts, and the
// Installing page installs nothing).
#include "wizard.h"

// Page type 13: a page that handles no message of its own.
INT_PTR CALLBACK EmptyPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PageBodyProc(window, message, wParam, lParam);
}

DLGPROC GetPageProc(int32_t type)
{
    switch (type) {
    case kPageWelcome:
    case kPageInformation:
    case kPageLicense:
    case kPageDirectory:
    case kPageConfirmation:
    case kPageInstalling:
    case kPageEnd:
    case kPageVersion:
    case kPageEmpty:
        return EmptyPageProc;
    }
    return nullptr;   // types 7 to 9, 11, 12 and any other: no page
}

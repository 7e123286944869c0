// The page procedure of each page type.
#include "pages.h"
#include "wizard.h"

// Page type 13: a page that handles no message of its own.
INT_PTR CALLBACK EmptyPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PageBodyProc(window, message, wParam, lParam);
}

DLGPROC GetPageProc(int32_t type)
{
    switch (type) {
    case kPageWelcome: return WelcomePageProc;
    case kPageInformation: return InformationPageProc;
    case kPageLicense: return LicensePageProc;
    case kPageDirectory: return DirectoryPageProc;
    case kPageConfirmation: return ConfirmationPageProc;
    case kPageInstalling: return InstallingPageProc;
    case kPageEnd: return EndPageProc;
    case kPageVersion: return VersionPageProc;
    case kPageEmpty: return EmptyPageProc;
    }
    return nullptr;   // types 7 to 9, 11, 12 and any other: no page
}

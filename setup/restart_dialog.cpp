// The restart question shown after the wizard when a restart is needed.
#include "pages.h"

#include "package_records.h"
#include "state.h"
#include "texts.h"
#include "ui.h"
#include "wizard.h"
#include "wizard_seam.h"

namespace {
const uint32_t kRestartQuestion = 8;   // text 8 of the End page's group
}

// Ends the modal dialog with the ID of the pressed button, which AskRestart receives as the result
// of DialogBoxParamA.
INT_PTR CALLBACK RestartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetChildFonts(dialog, g_wizardFont);
        SetWindowTextA(dialog, GetText(kTextGroupMessages, 0));
        SetDlgItemTextA(dialog, IDOK, GetText(kTextGroupButtons, kLabelRestart));
        SetDlgItemTextA(dialog, IDCANCEL, GetText(kTextGroupButtons, kLabelExit));
        SetMarkupText(GetDlgItem(dialog, kPageText2), GetText(kPageEnd, kRestartQuestion));
        return TRUE;
    case WM_COMMAND:
        // Esc and the window's close box also arrive as IDCANCEL, so closing the dialog counts as
        // the exit button.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int AskRestart(HWND owner)
{
    INT_PTR answer = DialogBoxParamA(g_setup.context.instance, MAKEINTRESOURCEA(kTemplateRestart),
                                     owner, RestartDialogProc, 0);
    // A dialog that could not be created gives -1 or 0, not IDOK, so a failure here counts as
    // declining the restart.
    return answer == IDOK ? 1 : 0;
}

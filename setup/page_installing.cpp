// The Installing page: starts the engine and keeps it going from the page loop (one file per
// pass, wizard.cpp) with the progress display attached; a confirmed Cancel stops it after the
// current file and aborts it.
#include "pages.h"

#include "install.h"
#include "seams.h"
#include "package_records.h"
#include "state.h"
#include "texts.h"
#include "wizard.h"

namespace {

bool IsSinglePagePreview()
{
    return g_setup.context.preview && g_setup.previewPage != kPreviewWholeWizard;
}

void ShowTexts(HWND page, const char* subtitle, const char* first)
{
    if (HWND control = GetDlgItem(g_wizard.topPane, kTopSubtitle))
        SetMarkupText(control, subtitle);
    if (HWND control = GetDlgItem(page, kPageText3))
        SetMarkupText(control, first);
}

void StartInstalling(HWND page)
{
    if (!BeginInstall()) {
        // The End page reports why.
        g_setup.pageResult = kPageNext;
        return;
    }
    if (g_setup.downloadPass)
        ShowTexts(page, GetText(kPageInstalling, 4), GetText(kPageInstalling, 5));
    WindowCreatedHook(page, kCreatedPageBody);
}

// Cancel forwarded by the button bar; false lets the bar ask its own question.
bool OnCancel(HWND page)
{
    if (IsSinglePagePreview() || g_setup.cancelPassthrough)
        return false;
    // The engine may be in the middle of a file (this runs from the messages that the data
    // reader handles): it stops at the end of that file, and the page loop aborts then.
    if (ConfirmMessage(kMessageCancelQuestion, kStateCancelled)) {
        g_setup.pageResult = kPageCancel;
        g_setup.aborted = 1;
    }
    KeepPage(page);
    return true;
}

}  // namespace

void ShowInstallingTexts(const char* subtitle, const char* first)
{
    if (g_wizard.progressPage)
        ShowTexts(g_wizard.progressPage, subtitle, first);
}

INT_PTR CALLBACK InstallingPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        CreatePage(page, wParam, lParam, kButtonMaskCancel);
        AttachProgressBar(page);
        SetButtonLabel(kWizardCancel, kLabelCancel);
        FocusButton(g_wizard.cancelButton);
        if (!IsSinglePagePreview())
            StartInstalling(page);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == kButtonCancel && OnCancel(page))
            return TRUE;
        break;
    case WM_DESTROY:
        // The progress display ends with the page.
        AttachProgressBar(nullptr);
        break;
    }
    return PageBodyProc(page, message, wParam, lParam);
}

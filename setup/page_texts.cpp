// The pages that show texts and ask nothing but Next: Welcome, Information, License (Next only
// once the agreement is chosen) and Confirmation.
#include "pages.h"

#include "package_records.h"
#include "paths.h"
#include "state.h"
#include "text_format.h"
#include "texts.h"
#include "wizard.h"


// Shows the wizard's text pages, each through its own dialog procedure. On WM_INITDIALOG each
// calls CreatePage first, because that makes the controls and sets the usual labels and buttons,
// and only then adjusts labels, texts or focus. Messages a page does not settle itself go on to
// PageBodyProc. License and Confirmation also step in on WM_COMMAND, to control when Next is
// available or goes through.
INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return PageBodyProc(page, message, wParam, lParam);
    CreatePage(page, wParam, lParam, kMaskBackNextCancel);
    FocusButton(g_wizard.nextButton);
    WindowCreatedHook(page, kCreatedPageBody);
    return FALSE;
}

INT_PTR CALLBACK InformationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return PageBodyProc(page, message, wParam, lParam);
    CreatePage(page, wParam, lParam, kMaskBackNextCancel);
    // A text 3 doubles as the Next label ("I have read it", ...).
    const char* label = GetText(kPageInformation, 3);
    // CreatePage has already given Next its usual label, so this must follow it; an empty text 3
    // leaves that label in place.
    if (label[0] && g_wizard.nextButton)
        SetWindowTextA(g_wizard.nextButton, label);
    FocusButton(g_wizard.nextButton);
    return FALSE;
}

INT_PTR CALLBACK LicensePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        CreatePage(page, wParam, lParam, kButtonMaskBack | kButtonMaskCancel);
        // The radio buttons share the ids of texts 4 and 5, so CreatePage has filled them already.
        // Disagree is checked to match the mask above, which leaves Next out.
        CheckRadioButton(page, kLicenseAgree, kLicenseDisagree, kLicenseDisagree);
        FocusButton(g_wizard.cancelButton);
        return FALSE;
    case WM_COMMAND:
        if (IsClick(wParam, kLicenseAgree)) {
            CheckRadioButton(page, kLicenseAgree, kLicenseDisagree, kLicenseAgree);
            // Only the Next bit changes, so Back and Cancel keep their state: a mask of 5 becomes
            // 7 here and 5 again on Disagree.
            EnableWizardButtons(g_wizard.buttonMask | kButtonMaskNext);
            return TRUE;
        }
        if (IsClick(wParam, kLicenseDisagree)) {
            CheckRadioButton(page, kLicenseAgree, kLicenseDisagree, kLicenseDisagree);
            EnableWizardButtons(g_wizard.buttonMask & ~uint32_t(kButtonMaskNext));
            return TRUE;
        }
        break;
    }
    return PageBodyProc(page, message, wParam, lParam);
}

INT_PTR CALLBACK ConfirmationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        CreatePage(page, wParam, lParam, kMaskBackNextCancel);
        if (HWND control = GetDlgItem(page, kPageText3)) {
            char folder[kPathSize];
            // The backslash is taken off a copy, so g_setup.installFolder stays unchanged.
            lstrcpynA(folder, g_setup.installFolder, sizeof folder);
            RemoveBackslash(folder);
            char text[1024];
            SubstituteArgument(text, sizeof text, GetText(kPageConfirmation, 3), folder);
            SetMarkupText(control, text);
        }
        SetButtonLabel(kWizardNext, kLabelStart);
        FocusButton(g_wizard.nextButton);
        WindowCreatedHook(page, kCreatedPageBody);
        return FALSE;
    }
    case WM_COMMAND:
        // Next: existing targets that are write-protected are overwritten only after a Yes.
        if (LOWORD(wParam) == kButtonNext && g_setup.writeProtectedTargets) {
            const char* question = GetText(kTextGroupMessages, 7);
            // With an empty message 7 nothing is asked and Next goes through. Any answer but Yes
            // keeps the page; Yes falls through to PageBodyProc like an ordinary Next.
            if (question[0] && ShowMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return KeepPage(page);
        }
        break;
    }
    return PageBodyProc(page, message, wParam, lParam);
}

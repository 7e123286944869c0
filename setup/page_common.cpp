// What every page sets up first: captions, texts 2 to 5, button labels and enabled buttons.
#include "pages.h"

#include <string.h>

#include "package_records.h"
#include "state.h"
#include "texts.h"
#include "wizard.h"

namespace {

// Back and Cancel of the button bar by their control ids.
HWND BarButton(int id)
{
    return g_wizard.buttonBar ? GetDlgItem(g_wizard.buttonBar, id) : nullptr;
}

bool IsFullScreen()
{
    return g_setup.settings.data &&
           (LoadU32(g_setup.settings.data + kSettingsFlags) & kSetupFullScreen);
}

// The captions of the background window and the wizard dialog for a page titled title.
void SetCaptions(const char* title)
{
    const char* programTitle = GetText(kTextGroupMessages, 0);
    if (g_setup.context.mainWindow)
        SetWindowTextA(g_setup.context.mainWindow, programTitle);
    // An untitled page, or one shown before a version is current, leaves the wizard dialog's
    // caption as it was; only the background window gets the program title.
    if (!title[0] || !g_setup.currentRecord)
        return;
    bool titleInCaption =
        (LoadU32(g_setup.currentRecord + kVersionPageFlags) & kPageFlagTitleInCaption) != 0;
    if (IsFullScreen()) {
        if (g_setup.context.wizardDialog)
            SetWindowTextA(g_setup.context.wizardDialog, titleInCaption ? title : programTitle);
    } else if (titleInCaption && g_setup.context.mainWindow) {
        char caption[1024];
        lstrcpynA(caption, programTitle, sizeof caption);
        // The count given to lstrcpynA includes the closing null, so each step passes the room
        // that is left. A program title cut to 1023 characters leaves 1, and the next copies write
        // just the null.
        size_t used = strlen(caption);
        lstrcpynA(caption + used, " - ", int(sizeof caption - used));
        used = strlen(caption);
        lstrcpynA(caption + used, title, int(sizeof caption - used));
        SetWindowTextA(g_setup.context.mainWindow, caption);
    }
}

}  // namespace

// Stores the whole mask, including bits that belong to no button, then applies three bits to the
// buttons that exist.
void EnableWizardButtons(uint32_t mask)
{
    g_wizard.buttonMask = mask;
    if (HWND back = BarButton(kButtonBack))
        EnableWindow(back, (mask & kButtonMaskBack) != 0);
    if (g_wizard.nextButton)
        EnableWindow(g_wizard.nextButton, (mask & kButtonMaskNext) != 0);
    if (g_wizard.cancelButton)
        EnableWindow(g_wizard.cancelButton, (mask & kButtonMaskCancel) != 0);
}

void SetButtonLabel(int button, uint32_t index)
{
    HWND control = nullptr;
    switch (button) {
    case kWizardBack: control = BarButton(kButtonBack); break;
    case kWizardNext: control = g_wizard.nextButton; break;
    case kWizardCancel: control = g_wizard.cancelButton; break;
    default: return;
    }
    if (control)
        SetWindowTextA(control, GetText(kTextGroupButtons, index));
}

void InitPage(HWND page, uint32_t mask)
{
    g_wizard.pageBody = page;
    FreeControlLinks();
    // The page type is also the number of its text group. Texts 2 to 5 go to controls with
    // consecutive ids, and a page without one of them skips it.
    const uint32_t group = uint32_t(g_wizard.pageType);
    SetCaptions(GetText(group, 0));
    for (int i = 0; i < 4; ++i)
        if (HWND control = GetDlgItem(page, kPageText2 + i))
            SetMarkupText(control, GetText(group, 2 + i));
    SetButtonLabel(kWizardBack, kLabelBack);
    SetButtonLabel(kWizardNext, kLabelNext);
    SetButtonLabel(kWizardCancel, kLabelExit);
    // In a preview of one page, Cancel gets the extra bit; a preview of the whole wizard keeps the
    // page's own mask.
    if (g_setup.context.preview && g_setup.previewPage != kPreviewWholeWizard)
        mask |= kButtonMaskCancelEnds;
    // Position 0 has nothing to go back to, whatever the caller's mask asks for.
    if (g_setup.context.pagePosition == 0)
        mask &= ~uint32_t(kButtonMaskBack);
    EnableWizardButtons(mask);
}

// Whatever a page changes itself must follow this call, since InitPage resets captions, labels and
// button states.
void CreatePage(HWND page, WPARAM wParam, LPARAM lParam, uint32_t mask)
{
    PageBodyProc(page, WM_INITDIALOG, wParam, lParam);
    InitPage(page, mask);
}

void FocusButton(HWND button)
{
    if (button)
        SetFocus(button);
}

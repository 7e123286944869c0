// The End page: the result of the installation (success texts with the View button and the
// Launch box, or the reason of the failure) and the programs due when it shows.
#include "pages.h"

#include <string.h>

#include "install.h"
#include "integration.h"
#include "package_records.h"
#include "startup.h"
#include "state.h"
#include "target.h"
#include "text_format.h"
#include "texts.h"
#include "unpack.h"
#include "wizard.h"

namespace {

// Runs the wizard's last page. EndPageProc settles the restart state, hides the controls that
// depend on the outcome and then hands over to ShowSuccess or ShowFailure. The choice rests on
// errorState in the shared context, which CheckAccessDenied may still change from none to access
// denied, so that check has to come before the choice. ShowFailure takes its wording from
// BuildFailureReason, which works on its arguments alone. What the user did and how it ended stays
// behind in g_setup as launch, aborted and pageResult.
const uint32_t kSystemTextLength = 500;

// Needs a terminated string in out and cuts what does not fit. The limit of lstrcpynA includes the
// terminator: with size 8 and 5 characters used it is 3, so two more characters go in.
void Append(char* out, uint32_t size, const char* text)
{
    size_t used = strlen(out);
    if (used + 1 < size)
        lstrcpynA(out + used, text, int(size - used));
}

// A control's rectangle in the page's client coordinates.
RECT ChildRect(HWND page, HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    // A RECT has the layout of two POINTs, so the count of 2 converts both corners. The null
    // window stands for the screen, whose coordinates GetWindowRect returns.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void SetText(HWND page, int id, const char* text)
{
    if (HWND control = GetDlgItem(page, id))
        SetMarkupText(control, text);
}

void Show(HWND page, int id, bool shown)
{
    if (HWND control = GetDlgItem(page, id))
        ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

// An entry of the version whose target could not be replaced turns success into error 22.
void CheckAccessDenied()
{
    const uint8_t* entry = g_setup.firstEntry;
    // The walk ends at the first denied entry, so one path is reported even when several targets
    // were refused.
    for (uint32_t i = 0; i < g_setup.entryCount && entry; ++i, entry = NextFileEntry(entry)) {
        if (LoadU16(entry + kEntryKind) != kStatusAccessDenied)
            continue;
        g_setup.context.errorState = kStateAccessDenied;
        ResolveTargetPath(entry);
        lstrcpynA(g_setup.errorArgument, g_setup.targetPath, kPathSize);
        return;
    }
}

// The system's text of the error code that the engine kept.
void GetSystemText(char* out, uint32_t size)
{
    out[0] = 0;
    // No arguments are passed for inserts such as %1, so the system must leave them as they are in
    // the text.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             g_setup.context.lastSystemError, 0, out, size, nullptr);
    // System messages usually end in a line break: "Access is denied." followed by CR and LF loses
    // those two characters. When no text is found n is 0, and out stays empty.
    while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r' || out[n - 1] == ' '))
        out[--n] = 0;
}

void ShowSuccess(HWND page)
{
    const uint16_t flags = LoadU16(g_setup.currentRecord + kVersionFlags);
    const char* viewLabel = GetText(kPageEnd, 6);
    const char* launchLabel = GetText(kPageEnd, 7);
    bool viewShown = false;
    if ((flags & kVersionViewButton) && viewLabel[0]) {
        SetDlgItemTextA(page, kViewButton, viewLabel);
        Show(page, kViewButton, true);
        viewShown = true;
    }
    HWND launch = GetDlgItem(page, kLaunchBox);
    // The box is offered only when no restart is pending, the version asks for it, its label is
    // not empty and the layout has the control.
    if (g_setup.context.rebootNeeded == kRebootNone && (flags & kVersionLaunchCheckBox) &&
        launchLabel[0] && launch) {
        SetWindowTextA(launch, launchLabel);
        ShowWindow(launch, SW_SHOW);
        HWND view = GetDlgItem(page, kViewButton);
        if (!viewShown && !GetText(kPageEnd, 3)[0] && view) {
            // The box takes the View button's row; text 4 moves up into the empty text 3.
            RECT box = ChildRect(page, launch), row = ChildRect(page, view);
            // The View button is hidden but still has a rectangle, so it can mark the row.
            // SWP_NOSIZE makes the zero width and height ignored; the box keeps its own left edge.
            SetWindowPos(launch, nullptr, box.left, row.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            SetText(page, kPageText3, GetText(kPageEnd, 4));
            SetText(page, kPageText4, "");
        }
    }
    SetText(page, kPageText5, "");
    // Only the success path starts the programs of this moment; after a failure they do not run
    // from here.
    RunPrograms(kMomentEndPage, kProgramsBoth, 1);
}

void ShowFailure(HWND page)
{
    HWND report = GetDlgItem(page, kPageText2);
    HWND below = GetDlgItem(page, kPageText4);
    if (report && below) {
        RECT r = ChildRect(page, report), bottom = ChildRect(page, below);
        // Text 2 keeps its place and width and grows down to the lower edge of text 4: a top at 40
        // and a lower edge at 160 give a height of 120. Texts 3 and 4 are hidden below because
        // they lie in that area.
        SetWindowPos(report, nullptr, 0, 0, r.right - r.left, bottom.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Show(page, kPageText3, false);
    Show(page, kPageText4, false);
    const uint32_t state = g_setup.context.errorState;
    if (state == kStateCancelled) {
        SetText(page, kPageText2, GetText(kTextGroupMessages, kStateCancelled));
    } else {
        // Starts empty, so states other than the system error pass on an empty string.
        char systemText[kSystemTextLength + 1] = "";
        if (state == kStateSystemError)
            GetSystemText(systemText, sizeof systemText);
        char reason[1024], text[2048];
        BuildFailureReason(reason, sizeof reason, state, GetText(kTextGroupMessages, state),
                           g_setup.errorArgument, systemText, g_lastLibraryError);
        // The second of two substitutions: the finished reason takes the argument's place in text
        // 5.
        SubstituteArgument(text, sizeof text, GetText(kPageEnd, 5), reason);
        SetText(page, kPageText2, text);
    }
    // Set for a cancelled installation as well as for a failed one.
    g_setup.aborted = 1;
}

void OnLaunchBox(HWND page)
{
    HWND box = GetDlgItem(page, kLaunchBox);
    if (!box)
        return;
    // A check box without the automatic style is toggled here.
    LONG_PTR type = GetWindowLongPtrA(box, GWL_STYLE) & BS_TYPEMASK;
    // Button types are values of the masked field and not single bits, so they are compared as a
    // whole.
    if (type == BS_CHECKBOX || type == BS_3STATE)
        SendMessageA(box, BM_SETCHECK,
                     SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED,
                     0);
    // Read back after the toggle, so automatic and manual boxes both store what the user sees. The
    // third state of a three-state box counts as off.
    g_setup.launch = SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

}  // namespace

// State 31 with argument "a.dat" and library error 5 gives "a.dat: ", the message, then " (error
// 0005)". A system error uses argument and systemText and returns before the message is touched.
// Text too long for out is cut.
void BuildFailureReason(char* out, uint32_t size, uint32_t state, const char* message,
                        const char* argument, const char* systemText, uint32_t libraryError)
{
    if (size == 0)
        return;
    out[0] = 0;
    if (!argument)
        argument = "";
    if (state == kStateSystemError) {
        Append(out, size, argument);
        Append(out, size, ": ");
        Append(out, size, systemText ? systemText : "");
        return;
    }
    if (state == kStateInvalidData && argument[0]) {
        Append(out, size, argument);
        Append(out, size, ": ");
    }
    size_t used = strlen(out);
    // Append keeps the terminator inside out, so at least one byte is left here for the rest.
    SubstituteArgument(out + used, uint32_t(size - used), message, argument);
    if (state == kStateInvalidData && libraryError != 0) {
        // The longest result has 8 hex digits: 17 characters and the terminator, which fits in 24.
        char code[24];
        wsprintfA(code, " (error %4.4X)", libraryError);
        Append(out, size, code);
    }
}

INT_PTR CALLBACK EndPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    PluginContext& context = g_setup.context;
    switch (message) {
    case WM_INITDIALOG: {
        // A replacement that the engine scheduled for the restart still needs it after a
        // failure; only the restart that text 9 asks for goes with the error.
        const uint32_t scheduled = context.rebootNeeded;
        if (GetText(kPageEnd, 9)[0])
            context.rebootNeeded = kRebootNeeded;
        if (context.errorState != kStateNone)
            context.rebootNeeded = scheduled;
        // Has to come before the lines below, since it makes the controls that they hide, fill and
        // check.
        CreatePage(page, wParam, lParam, kButtonMaskCancel | kButtonMaskCancelEnds);
        if (g_wizard.buttonBar)
            ShowWindow(GetDlgItem(g_wizard.buttonBar, kButtonBack), SW_HIDE);
        if (g_wizard.nextButton) {
            ShowWindow(g_wizard.nextButton, SW_HIDE);
            // The default-button style moves from the hidden Next to Cancel, the one button the
            // page's mask enables.
            SendMessageA(g_wizard.nextButton, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
        if (g_wizard.cancelButton)
            SendMessageA(g_wizard.cancelButton, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        SetText(page, kPageText5, "");
        // Both start hidden and only ShowSuccess brings them back, so a failure shows neither.
        Show(page, kViewButton, false);
        Show(page, kLaunchBox, false);
        CheckDlgButton(page, kLaunchBox, g_setup.launch ? BST_CHECKED : BST_UNCHECKED);
        if (context.errorState == kStateNone)
            CheckAccessDenied();
        if (context.errorState == kStateNone)
            ShowSuccess(page);
        else
            ShowFailure(page);
        FocusButton(g_wizard.cancelButton);
        WindowCreatedHook(page, kCreatedPageBody);
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kButtonNext:
        case kButtonCancel:
            // Leaving after a success gives kPageCancel too, so this result does not tell whether
            // the installation worked.
            g_setup.pageResult = kPageCancel;
            return KeepPage(page);
        case kViewButton:
            // Controls send other notifications through WM_COMMAND as well; only a real click may
            // start programs.
            if (HIWORD(wParam) == BN_CLICKED)
                RunPrograms(kMomentOnRequest, kProgramsOpenOnly, 1);
            return KeepPage(page);
        case kLaunchBox:
            if (HIWORD(wParam) == BN_CLICKED)
                OnLaunchBox(page);
            return KeepPage(page);
        }
        break;
    }
    return PageBodyProc(page, message, wParam, lParam);
}

// The progress dialog and the write-protected question.
#include "progress.h"

#include <commctrl.h>

#include "load.h"
#include "state.h"

namespace {

// Shows the removal's progress in a modeless dialog and asks about write-protected files in a
// modal one. The handles live in g_state, and the progress functions check them, so they do
// nothing to a dialog that was not created or is already destroyed. No message loop runs during
// the work itself, so the functions that change the text or the bar also dispatch pending messages
// to keep the windows painted. SetStepProgress turns step counts into a percentage and needs
// progressTotal to be set first.
BOOL CALLBACK SetChildFont(HWND child, LPARAM font)
{
    SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    // TRUE makes the enumeration go on to the next control.
    return TRUE;
}

// The buttons of dialog 109 with their texts; each ends the dialog with its own id.
struct ReadOnlyButton {
    // Serves both as the control's id and as the result of the dialog.
    int id;
    int text;
};
const ReadOnlyButton kReadOnlyButtons[] = {
    {IDYES, kTextYes},
    {kControlYesToAll, kTextYesToAll},
    {IDNO, kTextNo},
    {kControlNoToAll, kTextNoToAll},
};

}  // namespace

void SetNormalDialogFont(HWND dialog)
{
    // The font is made from the first dialog that gets here and shared by later ones. The controls
    // do not own it, so it must outlive them.
    if (!g_state.dialogFont) {
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
        LOGFONTA lf;
        // A null font means the dialog uses the system font; its controls are then left alone.
        if (!font || !GetObjectA(font, sizeof(lf), &lf))
            return;
        lf.lfWeight = FW_NORMAL;
        g_state.dialogFont = CreateFontIndirectA(&lf);
        if (!g_state.dialogFont)
            return;
    }
    EnumChildWindows(dialog, SetChildFont, reinterpret_cast<LPARAM>(g_state.dialogFont));
}

INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetNormalDialogFont(dialog);
        SetWindowTextA(dialog, GetUninstallText(0, kTextCaption));
        return TRUE;
    case WM_COMMAND:
    case WM_CLOSE:
        // The removal cannot be stopped half-way: the dialog has no working buttons.
        return TRUE;
    }
    return FALSE;
}

void CreateProgressDialog()
{
    g_state.progressDialog = CreateDialogParamA(g_state.instance,
                                                MAKEINTRESOURCEA(kDialogProgress), g_state.owner,
                                                ProgressDlgProc, 0);
    if (!g_state.progressDialog)
        return;
    g_state.progressBar = GetDlgItem(g_state.progressDialog, kControlProgressBar);
    // The range matches percentages, so SetProgress can send its value as the position unchanged.
    SendMessageA(g_state.progressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SetProgressText(kTextRemovingFiles);
    ShowWindow(g_state.progressDialog, SW_SHOW);
    UpdateWindow(g_state.progressDialog);
    // Lets the new window draw itself before the caller goes on with its work.
    PumpPendingMessages();
}

void DestroyProgressDialog()
{
    if (g_state.progressDialog)
        DestroyWindow(g_state.progressDialog);
    // Cleared because the other functions test these handles before they use them.
    g_state.progressDialog = 0;
    g_state.progressBar = 0;
}

void SetProgressText(int index)
{
    if (!g_state.progressDialog)
        return;
    SetDlgItemTextA(g_state.progressDialog, kControlText, GetUninstallText(0, index));
    PumpPendingMessages();
}

void PumpPendingMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
        // IsDialogMessageA has already processed a message it accepts; dispatching it again would
        // handle it twice.
        if (g_state.progressDialog && IsDialogMessageA(g_state.progressDialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void SetProgress(int percent)
{
    if (percent > 100)
        percent = 100;
    // Many small steps can share one percentage; they end here without touching the bar or the
    // message queue.
    if (percent == g_state.lastPercent)
        return;
    g_state.lastPercent = percent;
    if (g_state.progressBar)
        SendMessageA(g_state.progressBar, PBM_SETPOS, percent, 0);
    PumpPendingMessages();
}

// The result is rounded down: base 300 and item 50 of a total of 400 give 35000 / 400 = 87.
void SetStepProgress(uint32_t base, uint32_t item)
{
    if (g_state.progressTotal == 0)
        return;
    // 64-bit: a few million entries times 100 would pass 32 bits.
    uint64_t position = (static_cast<uint64_t>(base) + item) * 100 / g_state.progressTotal;
    // Clamped while still 64 bits wide, so the cast to int cannot cut off high bits.
    SetProgress(position > 100 ? 100 : static_cast<int>(position));
}

INT_PTR CALLBACK ReadOnlyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetNormalDialogFont(dialog);
        SetWindowTextA(dialog, GetUninstallText(0, kTextCaption));
        // The text lies in AskReadOnly's stack buffer, which stays valid because the modal dialog
        // ends before that function returns.
        SetDlgItemTextA(dialog, kControlText, reinterpret_cast<const char*>(lParam));
        for (const ReadOnlyButton& b : kReadOnlyButtons)
            SetDlgItemTextA(dialog, b.id, GetUninstallText(0, b.text));
        return TRUE;
    case WM_COMMAND:
        for (const ReadOnlyButton& b : kReadOnlyButtons) {
            if (LOWORD(wParam) == b.id) {
                EndDialog(dialog, b.id);
                return TRUE;
            }
        }
        // Escape or the close box: the file is kept.
        if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, IDNO);
        return TRUE;
    }
    return FALSE;
}

int AskReadOnly(const char* path)
{
    char question[kMessageSize];
    FormatUninstallText(question, kTextWriteProtected, path);
    if (!question[0])
        return kControlYesToAll;
    INT_PTR answer = DialogBoxParamA(g_state.instance, MAKEINTRESOURCEA(kDialogReadOnly),
                                     g_state.owner, ReadOnlyDlgProc,
                                     reinterpret_cast<LPARAM>(question));
    // DialogBoxParamA returns 0 or -1 on failure; both miss this list and become IDNO, which keeps
    // the file.
    if (answer == IDYES || answer == kControlYesToAll || answer == kControlNoToAll)
        return static_cast<int>(answer);
    return IDNO;
}

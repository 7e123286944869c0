// The uninstaller's dialogs: the progress dialog 110 and the write-protected question 109.
#pragma once

#include <windows.h>
#include <stdint.h>

// Creates the modeless progress dialog owned by the owner window, with text 11 in its static.
void CreateProgressDialog();
void DestroyProgressDialog();
// Shows uninstaller text `index` in the progress dialog's static, when the dialog exists.
void SetProgressText(int index);
// Clamps to 100; when the position differs from the last one, moves the bar (when there is one)
// and dispatches pending messages.
void SetProgress(int percent);
// Sets (base + item) x 100 / total; nothing while the total is 0.
void SetStepProgress(uint32_t base, uint32_t item);
// Dispatches the pending messages, the progress dialog's dialog messages first.
void PumpPendingMessages();
// Gives the dialog's controls a normal-weight copy of the dialog's font (created once).
void SetNormalDialogFont(HWND dialog);
INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Asks whether the write-protected file at path is to be removed: IDYES, IDNO, or the ids of
// Yes to all (1001) and No to all (1002). An empty text 9 answers Yes to all without a
// dialog; a dialog that cannot be shown answers No.
int AskReadOnly(const char* path);
INT_PTR CALLBACK ReadOnlyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

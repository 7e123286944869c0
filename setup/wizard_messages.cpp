// Message boxes with the installer's messages, and the progress display of the Installing page.
#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include "package_records.h"
#include "state.h"
#include "text_format.h"
#include "texts.h"
#include "wizard.h"

// The wizard dialog owns the box while it exists, otherwise the background window does, so the box
// stays in front of whichever is in use. Message 0 of the group is the caption.
int ShowMessage(const char* text, UINT style)
{
    HWND owner = g_setup.context.wizardDialog ? g_setup.context.wizardDialog : g_setup.context.mainWindow;
    return MessageBoxA(owner, text, GetText(kTextGroupMessages, 0), style);
}

// An empty question counts as a yes without showing a box. Only IDYES goes on to the follow-up,
// which is skipped when its number is 0 or its text is empty.
bool ConfirmMessage(uint32_t question, uint32_t followUp)
{
    const char* text = GetText(kTextGroupMessages, question);
    if (text[0] && ShowMessage(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (followUp) {
        text = GetText(kTextGroupMessages, followUp);
        if (text[0])
            ShowMessage(text, MB_OK | MB_ICONINFORMATION);
    }
    return true;
}

// Reads the argument last stored by SetErrorArgument, so that has to be called first.
void FormatErrorMessage(char* destination, uint32_t capacity, uint32_t n)
{
    SubstituteArgument(destination, capacity, GetText(kTextGroupMessages, n),
                       g_setup.errorArgument);
}

// Keeps its own copy, cut to the buffer; null clears the argument.
void SetErrorArgument(const char* text)
{
    lstrcpynA(g_setup.errorArgument, text ? text : "", sizeof g_setup.errorArgument);
}

// Passing null detaches the display, after which the two functions below leave the controls alone.
void AttachProgressBar(HWND page)
{
    g_wizard.progressPage = page;
    g_wizard.progressBar = page ? GetDlgItem(page, kProgressBar) : nullptr;
    if (g_wizard.progressBar)
        SendMessageA(g_wizard.progressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
}

void SetProgressPercent(uint32_t percent)
{
    // Stored before the page check, so the value is kept even with no page attached; 250 becomes
    // 100.
    g_setup.progressPercent = percent > 100 ? 100 : percent;
    if (!g_wizard.progressPage)
        return;
    char text[16];
    wsprintfA(text, "%d%%", int(g_setup.progressPercent));
    SetMarkupText(GetDlgItem(g_wizard.progressPage, kProgressPercent), text);
    if (g_wizard.progressBar)
        SendMessageA(g_wizard.progressBar, PBM_SETPOS, g_setup.progressPercent, 0);
}

void ShowCurrentFileName(const char* path)
{
    if (!g_wizard.progressPage)
        return;
    char shown[260];
    // The path is shortened in place, so this works on a copy and leaves the caller's string
    // intact.
    lstrcpynA(shown, path ? path : "", sizeof shown);
    CompactPathWithEllipsis(shown, 30);
    SetMarkupText(GetDlgItem(g_wizard.progressPage, kProgressFileName), shown);
}

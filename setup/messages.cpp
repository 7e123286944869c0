#include "messages.h"

#include <windows.h>
#include <string.h>

#include "package_records.h"
#include "state.h"

const char* GetInstallerMessage(uint32_t n, const char* defaultText)
{
    const char* text = GetVersionText(g_setup.currentRecord, g_setup.currentRecordLength,
                                      kTextGroupMessages, n);
    return text[0] ? text : defaultText;
}

namespace {

// Appends up to n characters of text at out[*at], keeping room for the terminating NUL.
void Put(char* out, uint32_t size, uint32_t* at, const char* text, size_t n)
{
    while (n-- && *text && *at + 1 < size)
        out[(*at)++] = *text++;
}

} // namespace

void FormatMessageText(char* out, uint32_t size, const char* text, const char* argument,
                       int number)
{
    if (size == 0)
        return;
    uint32_t at = 0;
    bool stringDone = false, numberDone = false;
    while (*text && at + 1 < size) {
        if (text[0] == '%' && text[1] == 's' && !stringDone) {
            Put(out, size, &at, argument ? argument : "", (size_t)-1);
            stringDone = true;
            text += 2;
        } else if (text[0] == '%' && text[1] == 'd' && !numberDone) {
            char digits[16];
            wsprintfA(digits, "%d", number);
            Put(out, size, &at, digits, (size_t)-1);
            numberDone = true;
            text += 2;
        } else {
            out[at++] = *text++;
        }
    }
    out[at] = 0;
}

int ShowInstallerMessage(uint32_t n, const char* defaultText, const char* argument, int number,
                         unsigned type)
{
    char text[1024];
    FormatMessageText(text, sizeof text, GetInstallerMessage(n, defaultText), argument, number);
    // Like every other message of the wizard: captioned with message 0 (the program title) and
    // owned by the wizard dialog, so that the wizard cannot be clicked while the question is
    // open (in full-screen mode it is a window of its own above the background).
    HWND owner = g_setup.context.wizardDialog ? g_setup.context.wizardDialog
                                              : g_setup.context.mainWindow;
    return MessageBoxA(owner, text, GetInstallerMessage(0, "Setup"), type);
}

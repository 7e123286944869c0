// The installation program's message texts (InstallerMessages, text group 7 of the current
// version) and its message boxes.
#pragma once

#include <stdint.h>

// Message n of the current version's InstallerMessages, or defaultText when the version has
// none (no version yet, or the text is missing or empty).
const char* GetInstallerMessage(uint32_t n, const char* defaultText);

// Copies text into out (size bytes, always terminated, cut when it does not fit) with the first
// "%s" replaced by argument (as plain text: characters in it are never format directives) and
// the first "%d" by the decimal number. Other characters, "%" included, stay as they stand.
void FormatMessageText(char* out, uint32_t size, const char* text, const char* argument,
                       int number);

// Shows message n (default text as above) formatted with argument and number, in a message box
// of the given MB_ type captioned with message 0 and owned by the wizard dialog (the background
// window when there is none); the box's answer (IDOK, IDCANCEL, ...).
int ShowInstallerMessage(uint32_t n, const char* defaultText, const char* argument, int number,
                         unsigned type);

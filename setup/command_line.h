// The installation program's command line: switches ('-' or '/' and a letter, any case) up to
// the first word that is not a switch.
//   /A       autorun: exit at once when the settings' autorun key exists
//   /Bn      continuation after a restart for version n (one or two digits, 1-based; 0 = none)
//   /DEL     this copy is a temporary copy: delete its file at the next restart
//   /F       register files again even when they were found unchanged
//   /N       the Launch flag starts cleared
//   /R       (a word of its own) continue after a size or checksum mismatch without asking
//   /S path  the package path (quoted, or up to the next blank)
//   /V       show the wizard even when the package is marked silent
// The switches go into the start-up fields of the global state (state.h).
#pragma once

#include <stdint.h>

// Copies one argument from text into dest: blanks are skipped; a quoted argument runs to the
// closing quote (or the end of the text), any other to the next blank (or the end). At most
// capacity - 1 characters are kept, the copy is always terminated (capacity > 0) and the rest of
// an over-long argument is skipped. Returns the position after the argument (after the closing
// quote when there is one).
const char* ParseQuotedArgument(const char* text, char* dest, uint32_t capacity);

// The arguments of a whole process command line (as GetCommandLineA gives it): the position
// behind the program's own name and the blanks and control characters after it. The name ends at
// the first blank or control character outside double quotes; quotes inside it toggle.
const char* SkipProgramName(const char* commandLine);

// Reads the switches of text into g_setup (autorun, restartVersion, tempCopy, registerUnchanged,
// continueAfterErrors, showWizard, launch); "/S" replaces g_setup.packagePath. Fields of switches
// that are not given keep their values.
void ParseCommandLine(const char* text);

// Texts shown on one line of a list and edited there.
#pragma once
#include "classlib.h"

// The display form of a text in a list: backslashes doubled, line breaks as "\n". StoredText
// reverses it; a backslash before any other character stays as it is.
CString DisplayText(const char* text);
CString StoredText(const char* display);

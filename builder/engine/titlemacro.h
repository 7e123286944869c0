// The application-title macro of texts and paths.
#pragma once
#include "cstring.h"

// Replaces every "#title" in text by the title, and every "#Title" by the title with its first
// letter in upper case (a to z only). A title that itself holds either macro changes nothing.
void ExpandTitleMacro(CString& text, const CString& title);

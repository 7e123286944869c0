// The application-title macro.
#include "titlemacro.h"

void ExpandTitleMacro(CString& text, const CString& title)
{
    // A title that contains a macro would put it back at each replacement and the loops below
    // would never end, so the text stays unexpanded.
    if (title.Find("#title") >= 0 || title.Find("#Title") >= 0)
        return;
    const int macroLength = 6;
    for (int at = text.Find("#title"); at >= 0; at = text.Find("#title"))
        text = text.Left(at) + title + text.Mid(at + macroLength);
    for (int at = text.Find("#Title"); at >= 0; at = text.Find("#Title")) {
        text = text.Left(at) + title + text.Mid(at + macroLength);
        char c = text.GetAt(at);
        // "#Title" capitalises an ASCII first letter: title "demo" gives "Demo".
        if (c >= 'a' && c <= 'z')
            text.SetAt(at, (char)(c - 'a' + 'A'));
    }
}

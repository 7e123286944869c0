#include "textdisplay.h"

CString DisplayText(const char* text)
{
    CString out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\')
            out += "\\\\";
        else if (*p == '\n')
            out += "\\n";
        else if (*p != '\r')
            out += *p;
    }
    return out;
}

CString StoredText(const char* display)
{
    CString out;
    for (const char* p = display; *p; ++p) {
        if (p[0] == '\\' && p[1] == '\\') {
            out += '\\';
            ++p;
        } else if (p[0] == '\\' && p[1] == 'n') {
            out += '\n';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Reading the character format of one character of a rich-text control in a test, with the
// control's selection-change answer out of the way (it would remove the selection).
#pragma once

#include <windows.h>
#include <richedit.h>

inline CHARFORMATA ReadCharFormat(HWND control, LONG position)
{
    LRESULT events = SendMessageA(control, EM_GETEVENTMASK, 0, 0);
    SendMessageA(control, EM_SETEVENTMASK, 0, events & ~LRESULT(ENM_SELCHANGE));
    CHARRANGE range = {position, position + 1};
    SendMessageA(control, EM_EXSETSEL, 0, (LPARAM)&range);
    CHARFORMATA format = {};
    format.cbSize = sizeof format;
    SendMessageA(control, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
    SendMessageA(control, EM_SETEVENTMASK, 0, events);
    return format;
}

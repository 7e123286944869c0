// Application services of the class library: the resource module, message boxes and the
// wait cursor.
#pragma once
#include <windows.h>
#include "cstring.h"

// The module whose string table LoadString reads and whose resources the builder loads;
// by default the program's own module.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInst);

// The caption of message boxes; by default the program's file name without its extension.
const char* AfxGetAppName();
void AfxSetAppName(const char* pszName);

// Every message box of the class library goes through one hook. It receives the text and the
// MB_ flags (buttons and icon) and returns the button id (IDOK, IDYES, ...). The default hook
// shows the box with MessageBoxA over the active window.
typedef int (*AfxMessageBoxHook)(const char* pszText, UINT nType);
// Installs a hook (NULL: the default) and returns the one it replaces.
AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook pfnHook);

int AfxMessageBox(const char* pszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text is string nIDPrompt of the resource module.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// Shows the hourglass cursor while it exists; restores the previous cursor when destroyed.
class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();

private:
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    HCURSOR m_hPrevious;
};

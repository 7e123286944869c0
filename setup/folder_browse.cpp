// The system's folder browser for the Directory page.
#include "pages.h"

#include <shlobj.h>

#include "package_records.h"
#include "state.h"
#include "texts.h"

#ifndef BIF_NEWDIALOGSTYLE
#define BIF_NEWDIALOGSTYLE 0x40
#endif

// BrowseForFolder hands its path buffer over as data, so the folder already in that buffer becomes
// the start selection.
int CALLBACK BrowseFolderCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data)
{
    const char* start = reinterpret_cast<const char*>(data);
    if (message == BFFM_INITIALIZED) {
        // The start folder is selected only when it exists; OK waits for a real folder.
        bool exists = start && start[0] && SetCurrentDirectoryA(start);
        // The test above also leaves start as the process's current directory. TRUE marks data as
        // a path string, not an item list.
        if (exists)
            SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
        SendMessageA(browser, BFFM_ENABLEOK, 0, exists);
    } else if (message == BFFM_SELCHANGED) {
        char path[kPathSize] = "";
        // Virtual items such as the Control Panel have no file system path, so OK is greyed while
        // one is selected.
        bool real = lParam && SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path) &&
                    path[0];
        SendMessageA(browser, BFFM_ENABLEOK, 0, real);
    }
    return 0;
}

// path is both input and result: it must hold kPathSize bytes, and it keeps its old text on Cancel
// or failure.
bool BrowseForFolder(HWND owner, char* path)
{
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.lpszTitle = GetText(kTextGroupMessages, 1);
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseFolderCallback;
    info.lParam = reinterpret_cast<LPARAM>(path);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return false;
    char folder[kPathSize] = "";
    bool ok = SHGetPathFromIDListA(chosen, folder) && folder[0];
    // The shell allocated the item list, so it is freed here whether or not the conversion worked.
    CoTaskMemFree(chosen);
    if (ok)
        lstrcpynA(path, folder, kPathSize);
    return ok;
}

// Scanning source folders: the hooks through which a scan shows its progress and learns that the
// user wants it to stop, and the "/Z" switch that turns rescans off. The scanning operations
// themselves are members of CFileItemArray (ScanFolder) and CData (RescanSourceDirectories,
// FindFile).
#pragma once
#include <windows.h>

// The progress text of a scan: "Press ESC to cancel :" (string 1156) followed by one blank.
extern const char* const SCAN_STATUS_TEXT;

// Shows a scan's progress text at once. The main frame installs one that writes the first pane
// of its status bar; without one, the progress is not shown.
typedef void (*ScanStatusProc)(const char* pszText);
// TRUE when the scan is to stop. The default reads the Escape key's state from the keyboard.
typedef BOOL (*ScanCancelProc)();

// TRUE for a file that no scan lists (the builder's own temporary files); asked for every file
// found, by its full path, so it must tell most files at once. The default lists every file.
typedef BOOL (*ScanLeaveOutProc)(const char* pszPath);

// Each installs a hook (NULL: the default) and returns the one it replaces.
ScanStatusProc SetScanStatusProc(ScanStatusProc pfn);
ScanCancelProc SetScanCancelProc(ScanCancelProc pfn);
ScanLeaveOutProc SetScanLeaveOutProc(ScanLeaveOutProc pfn);

// The "/Z" switch of this run: while set, RescanSourceDirectories leaves versions unchanged.
void SetNoRescan(BOOL bNoRescan);
BOOL IsNoRescan();

// The project file being edited (NULL or empty: none). Scans never list it, so that a project
// saved inside one of its own source folders does not ship itself.
void SetEditedProjectFile(const char* pszPath);
const char* GetEditedProjectFile();

// The uninstaller's one block of global state, and the texts, resources and limits its files share.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "resource.h"
#include "uninstall_data.h"

// Paths are built in buffers of the platform's path limit.
const uint32_t kPathSize = 260;
// Formatted texts (a text with a path put in) are built in buffers of this size.
const uint32_t kMessageSize = 1024;

// Indexes of the uninstaller's texts (the TextList, in the builder's order).
enum UninstallerTextIndex {
    kTextCaption = 0,
    kTextConfirm = 1,
    kTextDone = 2,
    kTextYes = 3,
    kTextYesToAll = 4,
    kTextNo = 5,
    kTextNoToAll = 6,
    kTextNoMemory = 7,
    kTextBadData = 8,
    kTextWriteProtected = 9,
    kTextSharedUnused = 10,
    kTextRemovingFiles = 11,
    kTextRemovingIcons = 12,
    kTextRemovingFolders = 13,
    kTextRemovingKeys = 14,
    kTextFilesInUse = 15,
};

// Exit codes: 0 the run ended (also after a cancel); -1 no data, data that cannot be loaded,
// or no owner window.
const int kExitDone = 0;
const int kExitFailed = -1;

// Resources.
const int kIconOwner = IDI_OWNER;
const int kDialogReadOnly = IDD_READONLY;
const int kDialogProgress = IDD_PROGRESS;
const int kControlText = IDC_TEXT;
const int kControlYesToAll = IDC_YESTOALL;
const int kControlNoToAll = IDC_NOTOALL;
const int kControlProgressBar = IDC_PROGRESSBAR;

// The answer to the write-protected question that holds for the rest of the run.
enum ReadOnlyAnswer {
    kReadOnlyAsk = -1,
    kReadOnlyNoToAll = 0,
    kReadOnlyYesToAll = 1,
};

struct UninstallerState {
    HINSTANCE instance;
    uint32_t dataOffset;       // where the uninstall data starts in the own file; 0 = none
    char* ownPath;             // the uninstaller's own file
    char* workPath;            // scratch path of the removal steps
    char* installDir;          // the folder of the own file, with a trailing backslash
    int quiet;                 // "/Q" or "/X"
    int removeOnly;            // "/X": also no programs, documents or self-deletion
    int isNT;                  // Windows NT platform
    UninstallTables data;      // texts, file, shortcut and registry tables, extensions, settings
    HWND owner;                // the never-shown owner window
    HWND progressDialog;       // dialog 110 while the removal runs (unless quiet)
    HWND progressBar;
    uint32_t progressTotal;    // registry entries + 2 x file entries + shortcut entries
    int lastPercent;           // the progress bar's last position, -1 before the first
    int readOnlyAnswer;        // ReadOnlyAnswer
    HFONT dialogFont;          // the dialogs' normal-weight font, created once
};

extern UninstallerState g_state;

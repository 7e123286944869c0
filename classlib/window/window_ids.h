// Command, window and string ids of the window layer. Only #define lines: resource scripts
// include this file too.
#pragma once

// File menu.
#define ID_FILE_NEW 0xE100          // 57600
#define ID_FILE_OPEN 0xE101         // 57601
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103         // 57603
#define ID_FILE_SAVE_AS 0xE104      // 57604
// The recent-file list: the first is the menu's placeholder item, one id per entry after it.
#define ID_FILE_MRU_FILE1 0xE110    // 57616
#define ID_FILE_MRU_LAST 0xE11F

// Application and help.
#define ID_APP_ABOUT 0xE140         // 57664
#define ID_APP_EXIT 0xE141          // 57665
#define ID_HELP_INDEX 0xE142
#define ID_HELP_FINDER 0xE143       // 57667
#define ID_HELP_USING 0xE144
#define ID_CONTEXT_HELP 0xE145      // 57669
#define ID_HELP 0xE146              // 57670
#define ID_DEFAULT_HELP 0xE147      // 57671
#define ID_NEXT_PANE 0xE150         // 57680
#define ID_PREV_PANE 0xE151         // 57681

// Bars of a frame, shown and hidden by the commands of the same id.
#define ID_VIEW_TOOLBAR 0xE800      // 59392
#define ID_VIEW_STATUS_BAR 0xE801   // 59393

// Wizard buttons of a property sheet (the ids the system gives them).
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#define ID_WIZFINISH 0x3025         // 12325

// The tab control of a property sheet.
#define AFX_IDC_TAB_CONTROL 0x3020  // 12320

// The application's title, when the program's string table has it (else the program's name).
#define AFX_IDS_APP_TITLE 0xE000

// Help contexts of dialogs: this base plus the dialog's resource id.
#define HID_BASE_RESOURCE 0x20000

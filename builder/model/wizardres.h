// Resource ids of the wizard-template dialogs (the built-in page layouts are captured from them)
// and of the strings that the project model loads.
#pragma once

// Page dialogs: the controls of each become a page type's default main-pane controls.
#define IDD_WIZ_TEXTPAGE      163    // Welcome and Confirmation: four texts
#define IDD_WIZ_DIRECTORY     164    // Directory
#define IDD_WIZ_INFORMATION   3001   // Information
#define IDD_WIZ_LICENSE       20027  // License
#define IDD_WIZ_INSTALLING    3017   // Installing
#define IDD_WIZ_END           3003   // End
// The button bar, the top row, and the two dialogs that only give sizes.
#define IDD_WIZ_BUTTONBAR     3018
#define IDD_WIZ_TOPROW        3019
#define IDD_WIZ_PAGESIZE      3021
#define IDD_WIZ_BARSIZE       20020

// Controls of the wizard dialogs.
#define IDC_WIZ_TEXT1         1000
#define IDC_WIZ_TEXT2         1001
#define IDC_WIZ_TEXT3         1002
#define IDC_WIZ_TEXT4         1003
#define IDC_WIZ_FOLDER        1004
#define IDC_WIZ_BROWSE        1005
#define IDC_WIZ_FILENAME      1008
#define IDC_WIZ_PROGRESS      1009
#define IDC_WIZ_PERCENT       1010
#define IDC_WIZ_PROGRESSFRAME 1011
#define IDC_WIZ_VIEW          1014
#define IDC_WIZ_LAUNCH        1015
#define IDC_WIZ_SPACENEEDED   1016
#define IDC_WIZ_NEEDEDLABEL   1017
#define IDC_WIZ_FREELABEL     1018
#define IDC_WIZ_SPACEFREE     1019
#define IDC_WIZ_BACK          1045
#define IDC_WIZ_HEADERTITLE   1046
#define IDC_WIZ_HEADERTEXT    1047

// Strings.
#define IDS_MYPRODUCT         1054   // "MyProduct"
#define IDS_UNINSTAL_EXE      1149   // "Uninstal.exe"
#define IDS_SCAN_STATUS       1156   // "Press ESC to cancel :"
#define IDS_DEFAULT           1187   // "Default"
#define IDS_TEMPLATE_FILTER   1262   // "Template Files (*.qtm)|*.qtm||"
#define IDS_TEMPLATE_UNTITLED 1263   // "Untitled.qtm"
// Refusals of a project file.
#define IDS_INVALID_PROJECT_FILE  1914   // "Invalid file or format not supported."
#define IDS_INCORRECT_VERSION     1915   // "Incorrect version"
#define IDS_INCORRECT_VERSION_BANG 1916  // "Incorrect version!"

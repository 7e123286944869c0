// Control, menu, command and string ids of the Uninstaller tab and its option sheet.
#pragma once

#define IDD_UNOPT_OPTIONS 20023
#define IDD_UNOPT_TEXTS 461
#define IDD_UNOPT_KEYS 20022

#define IDC_UNINST_NAME 1114
#define IDC_UNINST_ICONFILE 1064
#define IDC_UNINST_BROWSE 1105
#define IDC_UNINST_ICON 1065
#define IDC_UNINST_SHEETPLACE 1070

#define IDC_UNOPT_FOLDER 1115
#define IDC_UNOPT_SHORTCUT 1116
#define IDC_UNOPT_CONTROLPANEL 1121
#define IDC_UNOPT_EXISTING 1074

#define IDC_UNOPT_TEXTLIST 1014
#define IDC_UNOPT_USAGEBOX 1062
#define IDC_UNOPT_USAGE 1041

#define IDC_UNOPT_KEYLIST 1015
#define IDC_UNOPT_ADD 1099
#define IDC_UNOPT_EDIT 1100
#define IDC_UNOPT_REMOVE 1101

// The built-in uninstaller icon.
#define IDI_UNINSTALLER 801
// The context menus of the texts and keys lists: pop-up 0 "Texts", pop-up 1 "Keys".
#define IDR_UNOPT_MENUS 471
#define ID_TEXT_EDIT 32791
#define ID_TEXT_DEFAULT_LANGUAGE 32900
#define ID_TEXT_LANGUAGE_FIRST 32901
#define ID_TEXT_LANGUAGE_LAST 33099

#define IDS_TEXTS_COLUMN 1069
#define IDS_KEYS_COLUMN 1075
#define IDS_EMPTY_TEXT 1095
#define IDS_BUILTIN_LANGUAGE 1107
#define IDS_ICON_FILTER 1266

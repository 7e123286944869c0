// Control, menu and command ids of the Options tab and its two dialogs.
#pragma once

// Control ids of the tab.
#define IDC_INSTDIR_PREVIEW 1109
#define IDC_INSTDIR_FOLDER 1019
#define IDC_INSTDIR_MACRO 1147
#define IDC_INSTDIR_READONLY 1074
#define IDC_INSTDIR_MINCHECK 1099
#define IDC_INSTDIR_ROOT 1037
#define IDC_INSTDIR_KEY 1044
#define IDC_INSTDIR_VALUE 1048
#define IDC_INSTDIR_UPDATEKEY 1128
#define IDC_INSTDIR_INIFILE 1045
#define IDC_INSTDIR_INISECTION 1046
#define IDC_INSTDIR_INIENTRY 1047
#define IDC_INSTDIR_UPDATEINI 1129

// The pop-up menu of path macros for the installation folder.
#define IDR_INSTDIR_MACRO_MENU 470

// Path macro commands of the macro menus.
#define ID_MACRO_FIRST 5000
#define ID_MACRO_LAST 5022

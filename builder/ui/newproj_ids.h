// Resource ids of the new-project wizard: its thirteen page dialogs, their controls, the side
// picture and the mini dialog of the Window page, and its strings. Only #define lines: the
// resource script includes this file too.
#pragma once

// Page dialogs, in page order.
#define IDD_NP_WELCOME 410
#define IDD_NP_SOURCEDIR 411
#define IDD_NP_TITLE 412
#define IDD_NP_WINDOW 413
#define IDD_NP_BITMAPS 414
#define IDD_NP_TEMPLATE 419
#define IDD_NP_INFO 429
#define IDD_NP_LICENSE 20030
#define IDD_NP_INSTDIR 418
#define IDD_NP_SHELL 441
#define IDD_NP_ENDOPTIONS 444
#define IDD_NP_UNINST 440
#define IDD_NP_END 420

// The picture frame along the left edge of every page, and the pictures.
#define IDC_NP_PICTURE 1011
#define IDB_NP_SIDE 156
#define IDB_NP_MINIDIALOG 155

// Controls (each page uses its own subset; several ids are shared between pages).
#define IDC_NP_CHECK 1074       // Welcome, Shell, Uninstallation, End
#define IDC_NP_FOLDER 1018      // Directory
#define IDC_NP_FOLDERBROWSE 1019 // Directory
#define IDC_NP_SUBFOLDERS 1040  // Directory
#define IDC_NP_LANGUAGE 1037    // Title
#define IDC_NP_TITLE 1042       // Title
#define IDC_NP_PREVIEW 1109     // Title, Information, License, Installation directory, look pages
#define IDC_NP_TEXT 1043        // Information, License
#define IDC_NP_INSTDIR 1019     // Installation directory
#define IDC_NP_MACRO 1147
#define IDC_NP_REGISTRY 1076
#define IDC_NP_INIFILE 1077
#define IDC_NP_PROGRAM 1118     // Shell
#define IDC_NP_PROGRAMBROWSE 1099
#define IDC_NP_SHORTCUT 1116
#define IDC_NP_ICON 1119
#define IDC_NP_ICONBROWSE 1080
#define IDC_NP_VIEWFILE 1122    // End page options
#define IDC_NP_VIEWBROWSE 1099
#define IDC_NP_RUNFILE 1119
#define IDC_NP_RUNBROWSE 1100
#define IDC_NP_SMALL 1071       // Window
#define IDC_NP_FULLSCREEN 1072
#define IDC_NP_MINIAREA 1088
#define IDC_NP_COLOR1 1100
#define IDC_NP_TO 1172
#define IDC_NP_COLOR2 1101
#define IDC_NP_GRADIENT 1121
#define IDC_NP_BKDTITLE 1022
#define IDC_NP_BITMAPPATH 1020  // Bitmaps
#define IDC_NP_BITMAPBROWSE 1016
#define IDC_NP_STRETCH 1124
#define IDC_NP_PATTERN 1180
#define IDC_NP_HALIGN 1037
#define IDC_NP_VALIGN 1055
#define IDC_NP_TEMPLATES 1081   // Wizard Template
#define IDC_NP_UNUSEDFRAME 1082
#define IDC_NP_LEFTBITMAP 1067
#define IDC_NP_LEFTBROWSE 1106
#define IDC_NP_LEFTPREVIEW 1095
#define IDC_NP_TOPBITMAP 1185
#define IDC_NP_TOPBROWSE 1107
#define IDC_NP_TOPPREVIEW 1110

// Strings.
#define IDS_NP_NOT_IN_SOURCE 1386    // "The file MUST be in the source directory!"
#define IDS_NP_NOT_APPLIED 1387      // a chosen file that the finished project could not use
#define IDS_NP_EXE_FILTER 1388
#define IDS_NP_ICON_FILTER 1389
#define IDS_NP_ALL_FILTER 1390
#define IDS_NP_BMP_FILTER 1391

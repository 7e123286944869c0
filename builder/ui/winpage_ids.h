// Control and resource ids of the Window tab.
#pragma once

#define IDC_WIN_SMALL 1071
#define IDC_WIN_NORMAL 1072
#define IDC_WIN_MAXIMIZED 1074
#define IDC_WIN_CAPTION 1075
#define IDC_WIN_ICONFILE 1064
#define IDC_WIN_BROWSEICON 1105
#define IDC_WIN_ICON 1065
#define IDC_WIN_LEFTBITMAP 1067
#define IDC_WIN_BROWSELEFT 1106
#define IDC_WIN_TOPBITMAP 1185
#define IDC_WIN_BROWSETOP 1107
#define IDC_WIN_EDITTEMPLATE 1104
#define IDC_WIN_PREVIEW 1109
#define IDC_WIN_SHEETPLACE 1076

// The default icon of built installation programs.
#define IDI_INSTALLER 800
#define IDS_BITMAP_FILTER 1158

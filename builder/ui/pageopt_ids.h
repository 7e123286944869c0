// Resource and control ids of the Page Options dialog, its option pages and the wizard preview.
// Only #define lines: the resource script includes this file too.
#pragma once

// The preview window and its left pane (the other panes use the model's size dialogs).
#define IDD_WIZ_PREVIEW 162
#define IDD_WIZ_LEFTPANE 3020
// Cursors of the main pane's splitter strips (split bar with arrows up and down, left and right).
#define IDC_SPLIT_TOPROW 169
#define IDC_SPLIT_LEFTCOLUMN 170
// The text shown for an empty wizard text.
#define IDS_EMPTY_TEXT 1095

// The dialog, its list and the placeholder of its option sheet; the option pages.
#define IDD_PAGE_OPTIONS 153
#define IDC_PAGEOPT_LIST 1036
#define IDC_PAGEOPT_SHEET 1042
#define IDD_PAGEOPT_GLOBAL 3022
#define IDD_PAGEOPT_MAIN 439
#define IDD_PAGEOPT_LEFT 459
#define IDD_PAGEOPT_TOP 460
#define IDC_PAGEOPT_FONTNAME 1185
#define IDC_PAGEOPT_FONT 1186
#define IDC_PAGEOPT_THEMES 1050
#define IDC_PAGEOPT_BITMAP 1015
#define IDC_PAGEOPT_BROWSE 1016
#define IDC_PAGEOPT_CENTER 1074
#define IDC_PAGEOPT_BORDER 1075
#define IDC_PAGEOPT_TOPCENTER 1076
#define IDC_PAGEOPT_RIGHT 1074
#define IDC_PAGEOPT_SEPARATOR 1122
#define IDC_PAGEOPT_COLOR1 1099
#define IDC_PAGEOPT_COLOR2 1100
#define IDC_PAGEOPT_COLOR3 1101
#define IDS_COLOR_OTHER 1258
#define IDS_BITMAP_FILTER 1158

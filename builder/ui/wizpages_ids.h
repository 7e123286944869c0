// Control ids of the Wizard Texts tab and the Edit Text dialog.
#pragma once

#define IDC_WIZ_PAGELIST 1101
#define IDC_WIZ_HIDDEN 1074
#define IDC_WIZ_TITLEINCAPTION 1077
#define IDC_WIZ_PREVIEW 1109
#define IDC_WIZ_EDITTEMPLATE 1104
#define IDC_WIZ_TITLE 1042
#define IDC_WIZ_TEXTLIST 1014
#define IDC_WIZ_USAGEBOX 1062
#define IDC_WIZ_USAGE 1041

#define IDD_EDIT_TEXT 423
#define IDC_EDITTEXT_TEXT 1091

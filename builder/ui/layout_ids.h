// Resource and command ids of the wizard layout editor. Only #define lines: the resource script
// includes this file too.
#pragma once

// The editing surface's dialog and the object property dialog.
#define IDD_EDIT_SURFACE 170
#define IDD_OBJECT_PROPERTIES 20004

// Controls of the property dialog.
#define IDC_PROP_VISIBLE 1034
#define IDC_PROP_DISABLED 1061
#define IDC_PROP_BORDER 1066
#define IDC_PROP_CLIENTEDGE 1067
#define IDC_PROP_STATICEDGE 1068
#define IDC_PROP_ALIGN 1069
#define IDC_PROP_RTLREADING 1070
#define IDC_PROP_MULTILINE 1071
#define IDC_PROP_LEFTTEXT 1119
#define IDC_PROP_SMOOTH 1120
#define IDC_PROP_VERTICAL 1121
#define IDC_PROP_HELP 57670

// Alignment names ("Default" is IDS_DEFAULT, 1187, of the model's strings).
#define IDS_ALIGN_DEFAULT 1187
#define IDS_ALIGN_LEFT 1259
#define IDS_ALIGN_RIGHT 1260
#define IDS_ALIGN_CENTER 1261

// The editor's context menu and its commands.
#define IDR_LAYOUT_MENU 181
#define ID_LAYOUT_SAME_WIDTH 32834
#define ID_LAYOUT_SAME_HEIGHT 32835
#define ID_LAYOUT_SAME_SIZE 32836
#define ID_LAYOUT_ALIGN_LEFT 32837
#define ID_LAYOUT_ALIGN_HCENTER 32838
#define ID_LAYOUT_ALIGN_RIGHT 32839
#define ID_LAYOUT_ALIGN_TOP 32840
#define ID_LAYOUT_ALIGN_VCENTER 32841
#define ID_LAYOUT_ALIGN_BOTTOM 32842
#define ID_LAYOUT_CENTER_H 32843
#define ID_LAYOUT_CENTER_V 32844
#define ID_LAYOUT_PROPERTIES 32845

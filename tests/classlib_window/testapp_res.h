// Resource ids of the window layer's test application.
#pragma once
#include "window_ids.h"

// Windows looks resources up by type and number together, so resources of different types may
// share one id.
#define IDR_TESTAPP 128
#define IDR_CONTEXT 129

#define IDD_DATA 200
#define IDD_CONTROLS 201
#define IDD_NEST 300
#define IDD_STEP1 310
#define IDD_STEP2 311
#define IDD_STEP3 312

// Control ids need to differ only within one dialog, because lookups start from the parent window.
#define IDC_NAME 1000
#define IDC_COUNT 1001
#define IDC_FLAG 1002
#define IDC_PLACE 1003
#define IDC_LIST 1010
#define IDC_DRAWN 1011
#define IDC_LISTBOX 1012
#define IDC_COMBO 1013
#define IDC_EDIT 1014
#define IDC_RICH 1015
#define IDC_CHECK 1016
#define IDC_STATIC_TEXT 1017
#define IDC_TAB 1018
#define IDC_PROGRESS 1019
#define IDC_SKIP 1100
#define IDC_STEPNAME 1101

// Commands of the test application.
#define ID_LOCKED 32900
// WM_COMMAND carries the id in 16 unsigned bits: 32901 is 0x8085, which a signed short would turn
// into -32635.
#define ID_TOGGLE_LOCK 32901
#define ID_NO_HANDLER 32902
#define ID_ROUTE_VIEW 32910
#define ID_ROUTE_DOC 32911
#define ID_ROUTE_TEMPLATE 32912
#define ID_ROUTE_FRAME 32913
#define ID_ROUTE_APP 32914
// Document, view, frame and application each declare an OnRouteShared, so routing order decides
// which one runs.
#define ID_ROUTE_SHARED 32915
#define ID_CHANGE_DOC 32920
#define ID_DUMP_DOC 32921
#define ID_DATA_DIALOG 32930
#define ID_RUN_WIZARD 32931
#define ID_CONTROLS 32932
#define ID_PICK_COLOR 32933
#define ID_PICK_FONT 32934
#define ID_CTX_FIRST 32940
#define ID_CTX_SECOND 32941
#define ID_CHILD_DIALOG 32942
#define ID_END_CHILD_DIALOG 32943

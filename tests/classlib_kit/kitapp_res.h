// Resource ids of the toolbar kit's test frame.
#pragma once
#include "window_ids.h"

#define IDR_KITFRAME 128
#define IDR_TOOLBAR_MENU 131
#define IDB_TOOLBAR 151

#define ID_TOOL_A 32780
#define ID_LOCKED 32781
#define ID_TOGGLE_LOCK 32782
#define ID_CAPS_ON 32783
#define ID_CAPS_OFF 32784
#define ID_USER_TOOLS 32805
#define ID_USER_TOOL_FIRST 32806
#define ID_USER_TOOL_LAST 32815
#define ID_VIEW_CUSTOMIZE 32770
#define ID_TOOLBARS_ENTRY 32771

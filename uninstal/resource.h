// Resource ids of the uninstaller (shared by uninstal.rc and the code).
#pragma once

#define IDI_OWNER 800
#define IDD_READONLY 109
#define IDD_PROGRESS 110
#define IDC_TEXT 1000
#define IDC_YESTOALL 1001
#define IDC_NOTOALL 1002
#define IDC_PROGRESSBAR 1009

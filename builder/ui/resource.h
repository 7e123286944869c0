// Resource and command ids of the builder's window: menus, toolbar, accelerators, strings,
// dialogs of the project pages. Only #define lines: the resource script includes this file too.
#pragma once

// Main menu, toolbar, accelerators, icon and document strings of the frame.
#define IDR_MAINFRAME 128
// The toolbar's context menu ("Standard Toolbar", "Customize...").
#define IDR_TOOLBAR_MENU 131
// Toolbar images in 256 colours (IDR_MAINFRAME holds the 16-colour ones).
#define IDB_TOOLBAR256 151
// The project file's icon (the program's second icon).
#define IDI_PROJECTFILE 129

// Strings.
#define IDS_OLE_INIT_FAILED 100
#define IDS_TOOLBAR_STANDARD 101
#define IDS_MAIN_WINDOW_FAILED 102
#define IDS_TOOLBAR_LANGUAGE 720  // "1033": the toolbar-state version is built from it
#define IDS_UNINSTALL_SHORTCUT 1150
#define IDS_BACKUP_OLD_PROJECT 1313
#define IDS_APP_TITLE 57344       // the application title: the profile's key
#define IDS_OPEN_TITLE 61440
#define IDS_ALL_FILES 61442

// Dialogs of the project pages, in tab order.
#define IDD_FILES_PAGE 425
#define IDD_WIZARD_TEXTS_PAGE 405
#define IDD_WINDOW_PAGE 404
#define IDD_OPTIONS_PAGE 458
#define IDD_UNINSTALLER_PAGE 431
#define IDD_BUILD_PAGE 408

// Commands of the builder (the standard ones are in window_ids.h).
#define ID_VIEW_CUSTOMIZE 32770
#define ID_VIEW_TOOLBARS_ENTRY 32771
#define ID_FILE_PREFERENCES 32793
#define ID_FILE_EXPORT_TEXTS 32795
#define ID_FILE_IMPORT_TEXTS 32796
#define ID_TOOLS_TEST_WIZARD 32797
#define ID_TOOLS_BUILD 32798
#define ID_TOOLS_USER_TOOLS 32805
#define ID_TOOLS_USER_FIRST 32806
#define ID_TOOLS_USER_LAST 32815
#define ID_FILE_EXPORT_TEMPLATE 32830
#define ID_FILE_IMPORT_TEMPLATE 32831

// The context menus of the pages (one pop-up per use; the Files page's is the first).
#define IDR_CONTEXT_MENUS 132
#define ID_FILES_REFRESH 32782
#define ID_FILES_SELECT_ALL 32799
#define ID_FILES_UNSELECT 32800
// The texts lists' pop-up: edit a text, or replace it by the built-in or a language file's text.
#define ID_TEXT_EDIT 32791
#define ID_TEXT_DEFAULT_LANGUAGE 32900
#define ID_TEXT_LANGUAGE_FIRST 32901
#define ID_TEXT_LANGUAGE_LAST 33099
// Strings of the Files page and its dialogs.
#define IDS_FILES_COLUMN 1065
#define IDS_OPTIONS_COLUMN 1066
#define IDS_ADDED_FILES 1256
#define IDS_REMOVED_FILES 1257
#define IDS_CANNOT_FIND_DIRECTORY 2013
#define IDS_FOLDER_PICKER_TITLE 9020

// The Build page's controls and its log's context menu.
#define IDC_BUILD_BUTTON 1035
#define IDC_BUILD_LIST 1036
#define IDC_BUILD_SAVE_LOG 1037
#define IDC_BUILD_MAX_GROUP 1049
#define IDC_BUILD_MAX_SIZE 1170
#define IDC_BUILD_KBYTES 1171
#define ID_OUTPUT_CLEAR 32789
#define IDS_COLUMN_PACKED 1077
#define IDS_COLUMN_RATIO 1078
#define IDS_COLUMN_FILE 1086
#define IDS_COLUMN_SIZE 1087
#define IDS_EXE_FILTER 1028
#define IDS_BUILD_BUTTON 1268
#define IDS_CANCEL_BUTTON 1269
#define IDS_MAX_PART_TOO_LARGE 1907
#define IDS_LOG_NOT_WRITTEN 1908
#define IDS_NO_BUILD_PAGE 1919
#define IDS_UNATTENDED_FILE_ADDED 1931
#define IDS_UNATTENDED_FILE_REMOVED 1932
#define IDS_UNATTENDED_NO_SOURCE_FOLDER 1933
#define IDS_UNATTENDED_BUILD_STOPPED 1934
#define IDS_UNATTENDED_CLOSED_BEFORE_BUILD 1935
// The answer that an unattended build gave to a question.
#define IDS_UNATTENDED_ANSWER_YES 1936
#define IDS_UNATTENDED_ANSWER_NO 1937
#define IDS_UNATTENDED_ANSWER_CANCEL 1938
#define IDS_UNATTENDED_ANSWER_ABORT 1939

// Preferences: the profile's defaults and the dialog.
#define IDS_DEFAULT_WIZARD 2000
#define IDS_DEFAULT_RATIO 2001
#define IDS_DEFAULT_PACKED 2002
#define IDS_DEFAULT_ORIGINAL 2003
#define IDS_DEFAULT_AUTOSAVE 2036
#define IDS_DEFAULT_V1COMP 1325
#define IDD_PREFERENCES 421
#define IDC_PREF_RATIO 1079
#define IDC_PREF_PACKED 1080
#define IDC_PREF_ORIGINAL 1081
#define IDC_PREF_WIZARD 1084

// The About box: its bitmap, controls, version text and the first of the credits strings.
#define IDD_ABOUT 400
#define IDB_CREDITS 182
#define IDC_ABOUT_CREDITS 1000
#define IDC_ABOUT_HOME_PAGE 1041
#define IDC_ABOUT_VERSION 1141
#define IDS_ABOUT_VERSION 2017
#define IDS_CREDITS_FIRST 701

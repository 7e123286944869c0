// Resource ids of the strings that the wizard-text code names directly; usable by the resource
// compiler and by C++. The default texts and their usage texts are listed by number in the
// default table of wiztexts.cpp.
#pragma once

#define IDS_UNTITLED_TXT          1007  // "Untitled.txt"
#define IDS_BLANK_TEXT            1021  // " ", the default of an optional text
#define IDS_TEXT_FILES_FILTER     1157  // "Text Files (*.txt)|*.txt||"
#define IDS_VIEW_LATEST_INFO      1166  // End page, line above the View button
#define IDS_LAUNCH_AFTER_EXIT     1167  // End page, line above the Launch check box

// Names of the page groups on the Wizard Texts page (groups 0 to 8).
#define IDS_PAGE_PRESENTATION     1196
#define IDS_PAGE_INFORMATION      1197
#define IDS_PAGE_DIRECTORY        1198
#define IDS_PAGE_CONFIRMATION     1199
#define IDS_PAGE_PROGRESS         1200
#define IDS_PAGE_END              1201
#define IDS_PAGE_MISCELLANEOUS    1202
#define IDS_PAGE_BUTTONS          1203
#define IDS_PAGE_LICENSE          1291

// Wizard templates that projects from before the stored template get.
#define IDS_TEMPLATE_CLASSIC_NOBITMAP 1329  // "Classic - Without Bitmap"
#define IDS_TEMPLATE_CLASSIC_BITMAP   1330  // "Classic - With Bitmap"

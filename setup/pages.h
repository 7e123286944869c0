// The pages of the wizard: one dialog procedure per page type, run by the page driver on a page
// body whose controls the page's layout made (wizard.h); what every page sets up first
// (InitPage); the Directory page's folder checks and disk-space figures; the folder browser; the
// restart question shown after the wizard.
//
// Controls a page fills, when its layout has them (each text through SetMarkupText unless said):
//   1000-1003  texts 2 to 5 of the page type's text group
//   Information: text 3, when not empty, also labels Next
//   License:   1002 agree, 1003 disagree (radio buttons); Next only once 1002 is clicked
//   Directory: 1004 folder box (plain), 1005 browse "...", 1016 needed and 1019 available space
//              (text 8 with the megabytes), 1017 text 6, 1018 text 7
//   Installing: 1008 current file, 1009 progress bar, 1010 percentage
//   End:       1014 View button (text 6), 1015 Launch box (text 7)
//   Version:   1021-1036 one radio button per version, labelled with the version's name
#pragma once

#include <windows.h>
#include <stdint.h>

// Control ids of the pages.
enum PageControlId {
    kPageText2 = 1000,       // texts 2 to 5 go to 1000 to 1003
    kPageText3 = 1001,
    kPageText4 = 1002,
    kPageText5 = 1003,
    kLicenseAgree = 1002,
    kLicenseDisagree = 1003,
    kFolderBox = 1004,
    kBrowseButton = 1005,
    kViewButton = 1014,
    kLaunchBox = 1015,
    kSpaceNeeded = 1016,
    kDirectoryText6 = 1017,
    kDirectoryText7 = 1018,
    kSpaceAvailable = 1019,
    kFirstVersionRadio = 1021,
    kLastVersionRadio = 1036,
};

// Labels of the button labels group (8) that the pages use.
enum ButtonLabel {
    kLabelBack = 0,
    kLabelNext = 1,
    kLabelExit = 2,        // the Cancel button's normal label
    kLabelStart = 3,       // Next on the Confirmation page
    kLabelCancel = 5,      // Cancel while installing
    kLabelRestart = 6,     // the restart button of the restart question
};

// Buttons of SetButtonLabel.
enum WizardButton {
    kWizardBack = 1,
    kWizardNext = 2,
    kWizardCancel = 4,
};

// Common set-up of a page: forgets the link tables of earlier texts, sets the captions, fills
// 1000 to 1003 with texts 2 to 5, labels Back, Next and Cancel and enables the buttons of mask
// (no Back on the first page of the sequence; Cancel ends a single-page preview at once).
void InitPage(HWND page, uint32_t mask);
// Every page's first step on WM_INITDIALOG: the body's controls (PageBodyProc), then InitPage.
void CreatePage(HWND page, WPARAM wParam, LPARAM lParam, uint32_t mask);
// The keyboard focus on a button of the button bar (nothing for null).
void FocusButton(HWND button);
// A click (BN_CLICKED) of control id.
inline bool IsClick(WPARAM wParam, int id)
{
    return LOWORD(wParam) == id && HIWORD(wParam) == BN_CLICKED;
}
// Back, Next and Cancel: the mask of most pages.
const uint32_t kMaskBackNextCancel = 0x7;

// Enables Back (bit 0), Next (bit 1) and Cancel (bit 2) and remembers the mask.
void EnableWizardButtons(uint32_t mask);
// Labels a button (kWizardBack, kWizardNext or kWizardCancel; others do nothing) with label
// index of the button labels group.
void SetButtonLabel(int button, uint32_t index);

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InformationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LicensePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DirectoryPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ConfirmationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InstallingPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK EndPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK VersionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK EmptyPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the Directory page's needed (1016) and available (1019) space for the current folder.
void ShowDiskSpace(HWND page);
// The installation folder made ready: trailing backslash removed and added again, made a full
// path, the plug-in asked (hook 9), a missing folder created after the question (message 6,
// not asked when silent; nothing is created in a preview). 0 ready, -1 the user declined, else
// the number of the message to show (5 invalid folder, or the plug-in's).
int PrepareInstallFolder();
// The system's folder browser (new style, titled with message 1) starting at path (260 bytes);
// true with the chosen folder in path, false on Cancel (path unchanged).
bool BrowseForFolder(HWND owner, char* path);
int CALLBACK BrowseFolderCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data);

// The restart question (template 131): 1 restart now, 2 later.
INT_PTR CALLBACK RestartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Pure rules of the pages (no window) -------------------------------------------------------

// Megabytes shown for a free space in KB, rounded up: 0 when unknown, 2,097,152 (2 TB) for a free
// space too large to count in KB as an i32.
uint32_t AvailableMegabytes(int32_t freeKb);
// Bytes needed by the current version's file entries, each size rounded up to whole clusters
// of clusterKb KB (at least 1 KB); summed in 64 bits, so products above 4 GB count right.
uint64_t NeededBytes(uint32_t clusterKb);
// Megabytes shown for a needed size in bytes, rounded up.
uint32_t NeededMegabytes(uint64_t bytes);
// The End page's reason for a failure (without text 5 around it) into out (size bytes): error
// state 1000: the argument, ": " and systemText; 31: "argument: " when the argument is not
// empty, message 31 formatted with the argument and " (error %4.4X)" with libraryError when it
// is not 0; any other state: its message formatted with the argument. Texts are never format
// strings: "%s" takes the argument as plain text.
void BuildFailureReason(char* out, uint32_t size, uint32_t state, const char* message,
                        const char* argument, const char* systemText, uint32_t libraryError);

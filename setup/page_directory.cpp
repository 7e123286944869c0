// The Directory page: the installation folder typed or browsed for, the disk space it needs and
// has, and the checks that run before the wizard goes on (folder made, required file, space,
// files in use).
#include "pages.h"

#include <string.h>

#include "install.h"
#include "messages.h"
#include "package_records.h"
#include "paths.h"
#include "plugin.h"
#include "state.h"
#include "target_rules.h"
#include "texts.h"
#include "wizard.h"

namespace {

const uint32_t kMessageInvalidFolder = 5;
const uint32_t kMessageCreateFolder = 6;
const uint32_t kMessageChecking = 4;
const uint32_t kTextSpace = 8;   // "%d Mb"

bool IsSinglePagePreview()
{
    return g_setup.context.preview && g_setup.previewPage != kPreviewWholeWizard;
}

bool FolderMayChange()
{
    return g_setup.currentRecord &&
           (LoadU16(g_setup.currentRecord + kVersionFlags) & kVersionChangeFolder);
}

// The folder as the box shows it: without its trailing backslash.
void GetShownFolder(char* folder)
{
    lstrcpynA(folder, g_setup.installFolder, kPathSize);
    RemoveBackslash(folder);
}

void ShowMegabytes(HWND page, int id, uint32_t megabytes)
{
    HWND control = GetDlgItem(page, id);
    if (!control)
        return;
    char text[512];
    FormatMessageText(text, sizeof text, GetText(kPageDirectory, kTextSpace), "",
                      int(megabytes));
    SetMarkupText(control, text);
}

// Text numbers and control ids run in step: text 2 belongs to kPageText2, text 5 to the id three
// above it.
void ShowPageTexts(HWND page, uint32_t first, uint32_t last)
{
    for (uint32_t i = first; i <= last; ++i)
        if (HWND control = GetDlgItem(page, int(kPageText2 + i - 2)))
            SetMarkupText(control, GetText(kPageDirectory, i));
}

// Tests by entering the folder, so a successful call also changes the process's current directory.
bool FolderExists(const char* folder)
{
    return SetCurrentDirectoryA(folder) != FALSE;
}

// Any notification of the folder box: a changed text becomes the folder.
void OnFolderBox(HWND page)
{
    char typed[kPathSize], shown[kPathSize];
    GetDlgItemTextA(page, kFolderBox, typed, sizeof typed);
    GetShownFolder(shown);
    // Skips notifications without a new text, such as focus changes, so the disk is not measured
    // again. Letter case alone does not count as a change.
    if (lstrcmpiA(typed, shown) == 0)
        return;
    lstrcpynA(g_setup.installFolder, typed, kPathSize);
    ShowDiskSpace(page);
}

void OnBrowse(HWND page)
{
    GetDlgItemTextA(page, kFolderBox, g_setup.installFolder, kPathSize);
    char chosen[kPathSize];
    lstrcpynA(chosen, g_setup.installFolder, sizeof chosen);
    if (!BrowseForFolder(page, chosen))
        return;
    RemoveBackslash(chosen);
    // Stored before the box is filled, so the change notification that this causes finds equal
    // texts and OnFolderBox does nothing.
    lstrcpynA(g_setup.installFolder, chosen, kPathSize);
    SetDlgItemTextA(page, kFolderBox, chosen);
    ShowDiskSpace(page);
}

void ShowInformation(uint32_t message)
{
    ShowMessage(GetText(kTextGroupMessages, message), MB_OK | MB_ICONINFORMATION);
}

// Next: true when the folder passed every check and the wizard may go on.
bool CheckFolder(HWND page)
{
    GetDlgItemTextA(page, kFolderBox, g_setup.installFolder, kPathSize);
    int prepared = PrepareInstallFolder();
    // -1 ends the check without a message, as when the user declines to create the folder; any
    // other nonzero value is a message number.
    if (prepared == -1)
        return false;
    if (prepared != 0) {
        ShowInformation(uint32_t(prepared));
        return false;
    }
    if (!CheckRequiredFile()) {
        ShowInformation(kStateRequiredFile);
        return false;
    }
    g_setup.requiredFileChecked = 1;

    // The check below holds up the message loop, so the notice is painted at once; texts 3 to 5
    // come back afterwards.
    if (HWND notice = GetDlgItem(page, kPageText3)) {
        SetMarkupText(notice, GetText(kTextGroupMessages, kMessageChecking));
        UpdateWindow(notice);
    }
    for (int id = kPageText4; id <= kPageText5; ++id)
        if (HWND control = GetDlgItem(page, id))
            SetMarkupText(control, "");
    uint32_t bits = CheckSpaceAndFilesInUse();
    ShowPageTexts(page, 3, 5);

    // The user may go on despite too little space, but a target in use always keeps the page.
    if ((bits & kCheckNoSpace) &&
        ShowMessage(GetText(kTextGroupMessages, kStateNoSpace), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (bits & kCheckTargetInUse) {
        char text[1024];
        FormatErrorMessage(text, sizeof text, kStateTargetInUse);
        ShowMessage(text, MB_OK | MB_ICONQUESTION);
        return false;
    }
    g_setup.folderSpaceChecked = 1;
    return true;
}

}  // namespace

uint32_t AvailableMegabytes(int32_t freeKb)
{
    // The marker is replaced before the sign test, so it counts as the largest size whatever its
    // own sign.
    if (freeKb == kFreeSpaceTooLarge)
        freeKb = 0x7FFFFFFF;
    if (freeKb < 0)
        return 0;
    // Rounds up: 1025 KB gives 2. The unsigned sum cannot overflow, as 0x7FFFFFFF plus 1023 still
    // fits in 32 bits.
    return (uint32_t(freeKb) + 1023) / 1024;
}

// Rounds up to whole megabytes: 0 stays 0, 1 byte gives 1 and 1,048,577 bytes give 2.
uint32_t NeededMegabytes(uint64_t bytes)
{
    return uint32_t((bytes + 0xFFFFF) / 0x100000);
}

// Rounds each file by cluster size, because files occupy whole clusters. A cluster size of 0
// counts as 1 KB, and 64 bits keep totals above 4 GB from wrapping.
uint64_t NeededBytes(uint32_t clusterKb)
{
    uint32_t cluster = (clusterKb ? clusterKb : 1) * 1024;
    uint64_t sum = 0;
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; i < g_setup.entryCount && entry; ++i) {
        sum += RoundToClusters(LoadU32(entry + kEntryFileSize), cluster);
        entry = NextFileEntry(entry);
    }
    return sum;
}

void ShowDiskSpace(HWND page)
{
    uint32_t clusterKb = 1;
    int32_t freeKb = g_freeSpaceQuery(g_setup.installFolder, &clusterKb);
    ShowMegabytes(page, kSpaceAvailable, AvailableMegabytes(freeKb));
    ShowMegabytes(page, kSpaceNeeded, NeededMegabytes(NeededBytes(clusterKb)));
}

// Returns 0 with the folder ending in a backslash, -1 when creating it was declined, or a message
// number, which may come from the plug-in.
int PrepareInstallFolder()
{
    char* folder = g_setup.installFolder;
    RemoveBackslash(folder);
    if (!folder[0])
        return kMessageInvalidFolder;
    char full[kPathSize];
    // Resolves a relative name before FolderExists moves the current directory. When the result
    // does not fit, the call returns the size needed and the folder stays as typed.
    DWORD n = GetFullPathNameA(folder, sizeof full, full, nullptr);
    if (n > 0 && n < sizeof full)
        lstrcpynA(folder, full, kPathSize);
    // The plug-in reads the folder through its context block; the argument is 0.
    intptr_t answer = CallPluginHook(kHookInstallFolder, nullptr, 0);
    if (answer != 0)
        return int(answer);
    if (!FolderExists(folder)) {
        const char* question = GetText(kTextGroupMessages, kMessageCreateFolder);
        // A silent run, or a package with an empty question text, creates the folder without
        // asking.
        if (!g_setup.context.silent && question[0] &&
            ShowMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return -1;
        AddBackslash(folder);
        if (g_setup.context.preview)
            return 0;
        CreateFolderPath(folder);
        if (!FolderExists(folder))
            return kMessageInvalidFolder;
    }
    AddBackslash(folder);
    return 0;
}

INT_PTR CALLBACK DirectoryPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        CreatePage(page, wParam, lParam, kMaskBackNextCancel);
        char shown[kPathSize];
        GetShownFolder(shown);
        SetDlgItemTextA(page, kFolderBox, shown);
        // Both checks must run again each time the page opens, because the folder can change here.
        g_setup.requiredFileChecked = 0;
        g_setup.folderSpaceChecked = 0;
        if (HWND control = GetDlgItem(page, kDirectoryText6))
            SetMarkupText(control, GetText(kPageDirectory, 6));
        if (HWND control = GetDlgItem(page, kDirectoryText7))
            SetMarkupText(control, GetText(kPageDirectory, 7));
        ShowDiskSpace(page);
        SetDlgItemTextA(page, kBrowseButton, "...");
        if (FolderMayChange()) {
            if (shown[0])
                FocusButton(g_wizard.nextButton);
            else
                SetFocus(GetDlgItem(page, kFolderBox));
            WindowCreatedHook(page, kCreatedPageBody);
        } else {
            SendDlgItemMessageA(page, kFolderBox, EM_SETREADONLY, TRUE, 0);
            EnableWindow(GetDlgItem(page, kBrowseButton), FALSE);
            FocusButton(g_wizard.nextButton);
        }
        // FALSE keeps the dialog manager from moving the focus that was just set.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kFolderBox:
            OnFolderBox(page);
            return TRUE;
        case kBrowseButton:
            if (HIWORD(wParam) == BN_CLICKED)
                OnBrowse(page);
            return TRUE;
        case kButtonNext:
            // Leaving the switch passes Next on to PageBodyProc; KeepPage answers instead when a
            // check fails. A preview of this single page skips the checks.
            if (IsSinglePagePreview() || CheckFolder(page))
                break;
            return KeepPage(page);
        }
        break;
    }
    return PageBodyProc(page, message, wParam, lParam);
}

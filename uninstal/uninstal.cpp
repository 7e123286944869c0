// The uninstaller: reads the uninstall data appended to its own file and removes the product.
#include <windows.h>
#include <string.h>

#include "load.h"
#include "programs.h"
#include "progress.h"
#include "remove_files.h"
#include "remove_registry.h"
#include "remove_shortcuts.h"
#include "self_delete.h"
#include "state.h"
#include "sweep.h"
#include "ui.h"

#pragma pack(push, 1)
struct UninstallDataSlot
{
    WORD markerLow;   // the package marker, as its u16 and u32 halves
    DWORD markerHigh;
    DWORD dataOffset; // file offset of the uninstall data, written when the uninstaller is installed
};
#pragma pack(pop)

// The one place where the marker stands in this program's file: the builder finds the slot by
// it and writes the offset of the uninstall data after it.
volatile UninstallDataSlot g_dataSlot = { 0x7777, 0x48295467, 0 };

namespace {

// Asks for the confirmation and, while a file is in use, to close it; false on a cancel.
bool ConfirmRemoval()
{
    if (ShowUninstallMessage(GetUninstallText(0, kTextConfirm), MB_OKCANCEL | MB_ICONINFORMATION) !=
        IDOK)
        return false;
    while (AnyFileInUse()) {
        if (ShowUninstallMessage(GetUninstallText(0, kTextFilesInUse),
                                 MB_RETRYCANCEL | MB_ICONINFORMATION) == IDCANCEL)
            return false;
    }
    return true;
}

// The author's program before the removal (relative to the install folder).
void RunProgramBeforeRemoval()
{
    const char* program = GetUninstallSettingsString(&g_state.data, kUninstallSettingsRunBefore);
    if (!program || !program[0] || g_state.removeOnly)
        return;
    if (strlen(g_state.installDir) + strlen(program) >= kPathSize)
        return;
    strcpy(g_state.workPath, g_state.installDir);
    strcat(g_state.workPath, program);
    bool wait = (GetUninstallSettingsFlags(&g_state.data) & kUninstallWaitForProgram) != 0;
    RunProgram(g_state.workPath, 0, wait);
}

void RunRemovalSteps()
{
    const UninstallTables& t = g_state.data;
    g_state.progressTotal = t.registryCount + 2 * t.fileCount + t.shortcutCount;
    if (!g_state.quiet)
        CreateProgressDialog();
    RemoveFiles();
    SweepInstallDir();
    SetProgressText(kTextRemovingIcons);
    RemoveShortcuts();
    RemoveShortcutFolders();
    SetProgressText(kTextRemovingFolders);
    RemoveFileFolders();
    SetProgressText(kTextRemovingKeys);
    RemoveRegistryKeys();
    DestroyProgressDialog();
}

// Owner window gone, tables freed, the self-deletion started when the run went ahead.
int EndUninstaller(bool removed)
{
    DestroyOwnerWindow();
    FreeUninstallData();
    if (removed && !g_state.removeOnly)
        DeleteSelf();
    ExitUninstaller();
    return kExitDone;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    if (!InitUninstaller(instance)) {
        ExitUninstaller();
        return kExitFailed;
    }
    g_state.dataOffset = g_dataSlot.dataOffset;
    ParseUninstallSwitches(commandLine, &g_state.quiet, &g_state.removeOnly);
    if (!LoadUninstallData()) {
        ExitUninstaller();
        return kExitFailed;
    }
    if (!(GetUninstallSettingsFlags(&g_state.data) & kUninstallKeepVisualStyles))
        DisableClientThemes();
    if (!RegisterOwnerClass() || !CreateOwnerWindow()) {
        FreeUninstallData();
        ExitUninstaller();
        return kExitFailed;
    }
    if (!g_state.quiet && !ConfirmRemoval())
        return EndUninstaller(false);
    RunProgramBeforeRemoval();
    RunRemovalSteps();
    if (!g_state.quiet)
        ShowUninstallMessage(GetUninstallText(0, kTextDone), MB_OK | MB_ICONINFORMATION);
    const char* document = GetUninstallSettingsString(&g_state.data, kUninstallSettingsOpenAfter);
    if (!g_state.removeOnly && document && document[0])
        OpenDocument(document, ".htm");
    return EndUninstaller(true);
}

#include "finish.h"

#include <string.h>

#include "alloc.h"
#include "data_area.h"
#include "file_io.h"
#include "install.h"
#include "install_steps.h"
#include "package.h"
#include "integration.h"
#include "package_format.h"
#include "package_records.h"
#include "paths.h"
#include "plugin.h"
#include "seams.h"
#include "programs.h"
#include "registry.h"
#include "shortcuts.h"
#include "state.h"
#include "target.h"
#include "uninstall_data.h"
#include "uninstall_record.h"
#include "wizard_seam.h"

namespace {

const uint32_t kOtherVersionPathSize = 360;
const DWORD kOtherUninstallerWaitMs = 3000;

uint32_t RootValue(HKEY root)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(root));
}

// Writes the FileList record at the file's position; false when a write fails.
bool WriteFileList(HANDLE file)
{
    uint32_t headerAt = GetFilePosition(file);
    uint8_t head[kRecordHeaderSize + 4] = {};
    if (WriteFileBytes(file, head, sizeof head) != kFileOk)
        return false;
    uint32_t count = 0;
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; i < g_setup.entryCount && entry; ++i, entry = NextFileEntry(entry)) {
        ResolveTargetPath(entry);
        if (g_setup.targetPath[0] == 0)
            continue;
        uint8_t flags;
        if (!GetFileListFlags(LoadU16(entry + kEntryKind), LoadU32(entry + kEntryFlags),
                              LoadU32(entry + kEntrySecondFlags),
                              LoadU32(entry + kEntryFolderType), &flags))
            continue;
        uint32_t before = GetFilePosition(file);
        if (WriteUninstallFileEntry(file, flags) != kFileOk)
            return false;
        if (GetFilePosition(file) != before)
            ++count;
    }
    uint32_t end = GetFilePosition(file);
    EncodeRecordHeader({kRecordFileList, 0, end - headerAt - kRecordHeaderSize}, head);
    StoreU32(head + kRecordHeaderSize, count);
    SeekFileFromStart(file, static_cast<int32_t>(headerAt));
    bool ok = WriteFileBytes(file, head, sizeof head) == kFileOk;
    SeekFileFromStart(file, static_cast<int32_t>(end));
    return ok;
}

// The selected version's prepared uninstall records, with the installed-programs entry moved to
// the root actually used.
bool WriteVersionUninstallData(HANDLE file, const char* uninstallKey, HKEY root)
{
    int version = g_setup.context.selectedVersion;
    if (version < 0)
        return true;
    const RecordBlock& data = g_setup.versions[version].uninstallData;
    if (!data.data || data.length == 0)
        return true;
    uint8_t* copy;
    if (!AllocRetry(data.length, &copy))
        return false;
    memcpy(copy, data.data, data.length);
    if (uninstallKey && root != HKEY_LOCAL_MACHINE)
        ChangeRegistryListRoot(copy, data.length, uninstallKey, kRegistryRootLocalMachine,
                               RootValue(root));
    bool ok = WriteFileBytes(file, copy, data.length) == kFileOk;
    FreeBlock(&copy);
    return ok;
}

// Creates (or opens) the key of the system's list of installed programs under HKEY_LOCAL_MACHINE,
// else HKEY_CURRENT_USER. *created tells whether it did not exist before.
HKEY CreateUninstallKey(const char* key, HKEY* root, bool* created)
{
    static const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
    for (HKEY candidate : roots) {
        HKEY opened;
        DWORD disposition = 0;
        if (RegCreateKeyExA(candidate, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                            &disposition) == ERROR_SUCCESS) {
            *root = candidate;
            *created = disposition == REG_CREATED_NEW_KEY;
            return opened;
        }
    }
    return nullptr;
}

void SetStringValue(HKEY key, const char* name, const char* value)
{
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(strlen(value) + 1));
}

// The complete uninstaller that this installation adds to (or left as it was) is completed on a
// copy under a temporary name, so that a write that fails halfway never damages it.
bool CopyExistingUninstaller()
{
    lstrcpynA(g_setup.targetPath, g_setup.uninstallerPath, kPathSize);
    bool copied = MakeTemporaryPath() && CopyFileA(g_setup.uninstallerPath, g_setup.tempPath, TRUE);
    if (copied) {
        SetReadOnly(g_setup.tempPath, false);
        lstrcpynA(g_setup.uninstallerTemp, g_setup.tempPath, kPathSize);
    }
    g_setup.tempPath[0] = 0;
    return copied;
}

// Puts the completed uninstaller in the place of the earlier one: at once, or at the next
// restart when the earlier one is in use (it keeps working until then). false when neither can
// be done: the earlier one stays, and the completed one is left for the caller to delete.
bool ReplaceUninstaller()
{
    uint8_t* entry = MutableEntry(g_setup.uninstallerEntry);
    lstrcpynA(g_setup.targetPath, g_setup.uninstallerPath, kPathSize);
    ReplaceTargetFile(entry, g_setup.uninstallerTemp);
    bool placed = GetEntryStatus(entry) != kStatusAccessDenied;
    // The uninstaller is never recorded in its own lists.
    SetEntryStatus(entry, kStatusNotProcessed);
    if (placed)
        g_setup.uninstallerTemp[0] = 0;
    return placed;
}

// Step 3 of the finish: the uninstaller completed and put in place, and the product registered
// with it.
void RegisterUninstaller()
{
    const char* path = g_setup.uninstallerPath;
    // An uninstaller that cannot be opened, completed or put in place gets no Uninstall key (it
    // would name an uninstaller that does not work, or an earlier product's); the shortcuts are
    // still made (unrecorded) and the rest of finishing runs.
    if (path[0] == 0 || !g_setup.uninstallerEntry ||
        (!g_setup.uninstallerTemp[0] && !CopyExistingUninstaller())) {
        CreateAllShortcuts(INVALID_HANDLE_VALUE);
        return;
    }
    // Where no file stands yet there is no earlier uninstaller to keep: the new one goes there
    // first, so that a shortcut to it is made to a file that exists.
    bool inPlace = GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES &&
                   MoveFileA(g_setup.uninstallerTemp, path);
    if (inPlace)
        g_setup.uninstallerTemp[0] = 0;
    HANDLE file = OpenFileHandle(inPlace ? path : g_setup.uninstallerTemp, kOpenReadWrite);
    if (file == INVALID_HANDLE_VALUE) {
        DiscardUninstallerTemp();
        CreateAllShortcuts(INVALID_HANDLE_VALUE);
        return;
    }
    // The product's entry in the list of installed programs.
    char key[kPathSize];
    const uint8_t* record = g_setup.currentRecord;
    uint32_t length = g_setup.currentRecordLength;
    const char* title = RecordStringField(record, length, kVersionTitle);
    bool listed = record && (LoadU16(record + kVersionFlags) & kVersionInstalledProgramsEntry) &&
                  title && MakeUninstallKeyPath(title, key, sizeof key);
    HKEY root = nullptr;
    bool created = false;
    HKEY opened = listed ? CreateUninstallKey(key, &root, &created) : nullptr;

    bool ok = CompleteUninstaller(file, opened ? key : nullptr, root);
    CloseFileHandle(file);
    if (ok && !inPlace)
        ok = ReplaceUninstaller();
    DiscardUninstallerTemp();
    if (opened) {
        if (ok) {
            // Quoted, so that a path with blanks names exactly this program.
            char command[kPathSize + 2];
            wsprintfA(command, "\"%s\"", path);
            SetStringValue(opened, "DisplayName", title);
            SetStringValue(opened, "UninstallString", command);
        }
        RegCloseKey(opened);
        if (!ok && created)
            RegDeleteKeyA(root, key);
    }
}

// After a failure: the uninstaller that this installation wrote stays where no file stood, like
// every file that was already installed; it never takes the place of an earlier uninstaller,
// which goes on removing the earlier product with its Uninstall key.
void KeepUninstallerOfFailure()
{
    const char* path = g_setup.uninstallerPath;
    if (g_setup.uninstallerTemp[0] && path[0] &&
        GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES &&
        MoveFileA(g_setup.uninstallerTemp, path))
        g_setup.uninstallerTemp[0] = 0;
    DiscardUninstallerTemp();
}

// Step 4: the install folder recorded in the registry and an INI file, then the version's entries.
void RecordInstallFolder()
{
    const uint8_t* record = g_setup.currentRecord;
    uint32_t length = g_setup.currentRecordLength;
    if (!record)
        return;
    char folder[kPathSize];
    lstrcpynA(folder, g_setup.installFolder, kPathSize);
    RemoveBackslash(folder);
    uint16_t flags = LoadU16(record + kVersionFlags);
    FolderRecord names;
    if ((flags & kVersionWriteRegistry) && GetFolderRecord(record, length, &names)) {
        HKEY opened;
        DWORD size = static_cast<DWORD>(strlen(folder) + 1);
        if (RegCreateKeyExA(RootKeyFromIndex(names.rootIndex), names.key, 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &opened, nullptr) == ERROR_SUCCESS) {
            RegSetValueExA(opened, names.first, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                           size);
            RegCloseKey(opened);
        } else if (names.rootIndex == kRootIndexMachineThenUser &&
                   RegCreateKeyExA(HKEY_CURRENT_USER, names.key, 0, nullptr, 0, KEY_ALL_ACCESS,
                                   nullptr, &opened, nullptr) == ERROR_SUCCESS) {
            RegSetValueExA(opened, names.second, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                           size);
            RegCloseKey(opened);
        }
    }
    const char* iniFile = RecordStringField(record, length, kVersionIniFile);
    const char* iniSection = RecordStringField(record, length, kVersionIniSection);
    const char* iniKey = RecordStringField(record, length, kVersionIniKey);
    if ((flags & kVersionWriteIni) && iniFile && iniFile[0] && iniSection && iniSection[0] &&
        iniKey && iniKey[0]) {
        WritePrivateProfileStringA(iniSection, iniKey, folder, iniFile);
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, iniFile);
    }
    ApplyIniEntries();
    ApplyRegistryEntries();
    ApplyTextFileEdits();
}

// The uninstaller that the Uninstall key of another version names, when it is this system's
// uninstaller (it carries the package marker with room for its data offset) and lies inside that
// version's install folder; its path goes to path.
bool GetOwnUninstallerPath(const char* command, const char* folder, char* path, uint32_t size)
{
    if (!folder || !ParseUninstallString(command, folder, path, size))
        return false;
    HANDLE file = OpenFileHandle(path, kOpenRead);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const uint32_t kSearchLimit = 1 << 20;
    uint32_t length = GetFileSizeKeepPosition(file);
    if (length > kSearchLimit)
        length = kSearchLimit;
    uint8_t* bytes = nullptr;
    bool own = length > 0 && AllocRetry(length, &bytes) && ReadFileBytes(file, bytes, length) == kFileOk;
    if (own) {
        const uint8_t* marker = FindPackageMarker(bytes, length, kPackageMarkerTag);
        own = marker && static_cast<uint32_t>(marker - bytes) + kPackageMarkerSize + 4 <= length;
    }
    FreeBlock(&bytes);
    CloseFileHandle(file);
    return own;
}

}  // namespace

int WriteUninstallFileEntry(HANDLE file, uint8_t flags)
{
    // The uninstaller takes a "." or ".." component, or a doubled or forward separator, for
    // damage: the target, and the uninstaller's folder that it is compared with, are taken as
    // the file system reads them. An entry that still would not be taken is left out, so that
    // it cannot cost the whole removal.
    char target[kPathSize], base[kPathSize];
    lstrcpynA(target, g_setup.targetPath, kPathSize);
    lstrcpynA(base, g_setup.uninstallerFolder, kPathSize);
    char folder[kUninstallMaxString];
    char name[kUninstallMaxString];
    if (!MakeFullPath(target) || (base[0] && !MakeFullPath(base)) ||
        !SplitUninstallPath(target, base, folder, sizeof folder, name, sizeof name) ||
        !IsUninstallFilePath(reinterpret_cast<const uint8_t*>(folder), strlen(folder),
                             reinterpret_cast<const uint8_t*>(name), strlen(name)))
        return kFileOk;
    int result = WriteCountedString(file, folder);
    if (result == kFileOk)
        result = WriteCountedString(file, name);
    if (result == kFileOk)
        result = WriteFileBytes(file, &flags, 1);
    return result;
}

bool CompleteUninstaller(HANDLE file, const char* uninstallKey, HKEY root)
{
    // The data so far ends with the end record that Setup or an earlier installation wrote.
    uint32_t size = GetFileSizeKeepPosition(file);
    uint8_t tail[kRecordHeaderSize];
    if (size < kRecordHeaderSize ||
        SeekFileFromStart(file, static_cast<int32_t>(size - kRecordHeaderSize)) !=
            size - kRecordHeaderSize ||
        ReadFileBytes(file, tail, kRecordHeaderSize) != kFileOk ||
        DecodeRecordHeader(tail).id != kRecordEnd) {
        CreateAllShortcuts(INVALID_HANDLE_VALUE);   // made all the same, only not recorded
        return false;
    }
    SeekFileFromStart(file, static_cast<int32_t>(size - kRecordHeaderSize));
    if (!WriteFileList(file)) {
        CreateAllShortcuts(INVALID_HANDLE_VALUE);
        return false;
    }
    CreateAllShortcuts(file);
    if (!WriteVersionUninstallData(file, uninstallKey, root))
        return false;
    uint8_t end[kRecordHeaderSize];
    EncodeRecordHeader({kRecordEnd, kRecordFlagFinalUninstall, 0}, end);
    return WriteFileBytes(file, end, sizeof end) == kFileOk;
}

void FinishInstall()
{
    PluginContext& context = g_setup.context;
    // A cancelled installation is aborted, not finished: no uninstall data, no Uninstall key, no
    // entries, no programs. The Cancel may come during the last file or between two kept-back
    // files (CommitDelayedFiles handles the messages there).
    if (IsInstallCancelled()) {
        AbortInstall();
        return;
    }
    if (context.errorState != 0 || !g_setup.installing)
        DeleteDelayedFiles();
    else
        CommitDelayedFiles();
    if (IsInstallCancelled()) {
        AbortInstall();
        return;
    }
    CloseDataArea();
    // Hook 4 hears how the installation ended: the error state here, -1 after an abort.
    CallPluginHook(kHookAbort, reinterpret_cast<void*>(static_cast<intptr_t>(context.errorState)), 0);
    CloseInternet();
    if (context.errorState == 0)
        RegisterUninstaller();
    else
        KeepUninstallerOfFailure();
    if (context.errorState == 0) {
        if (!context.preview)
            RecordInstallFolder();
        RunPrograms(kMomentAfterFiles, kProgramsBoth, 1);
    }
    // The wizard goes on at the End page, unless a single page is being previewed.
    if (context.wizardDialog && (!context.preview || g_setup.previewPage == kPreviewWholeWizard))
        GoToPageType(6);
    g_setup.installing = 0;
}

void UninstallOtherVersions()
{
    for (uint32_t v = 0; v < g_setup.context.versionCount && v < kMaxVersions; ++v) {
        if (static_cast<int>(v) == g_setup.context.selectedVersion)
            continue;
        const VersionSlot& slot = g_setup.versions[v];
        uint32_t count = 0;
        const uint8_t* first = nullptr;
        if (!slot.fileList.data ||
            !CheckFileEntryList(slot.fileList.data, slot.fileList.length, &count, &first) ||
            count == 0 || !(LoadU16(first + kEntryKind) & kEntryKindUninstaller))
            continue;
        const char* title = RecordStringField(slot.record.data, slot.record.length, kVersionTitle);
        char key[kOtherVersionPathSize];
        if (!title || !title[0] || strlen(kUninstallKeyPrefix) + strlen(title) >= sizeof key)
            continue;
        strcpy(key, kUninstallKeyPrefix);
        strcat(key, title);
        char command[kOtherVersionPathSize];
        if (ReadRegString(HKEY_LOCAL_MACHINE, key, "UninstallString", command, sizeof command) &&
            ReadRegString(HKEY_CURRENT_USER, key, "UninstallString", command, sizeof command))
            continue;
        char path[kOtherVersionPathSize];
        if (!GetOwnUninstallerPath(command, slot.folder, path, sizeof path))
            continue;
        if (!RunProgram(path, "/X", true))
            continue;
        DWORD start = GetTickCount();
        while (!DeleteFileA(path) && GetTickCount() - start < kOtherUninstallerWaitMs) {
            MSG message;
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
            Sleep(50);
        }
    }
}

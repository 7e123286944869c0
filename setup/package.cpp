#include "package.h"

#include <string.h>

#include "alloc.h"
#include "entry_lists.h"
#include "file_io.h"
#include "macros.h"
#include "messages.h"
#include "package_records.h"
#include "registry.h"
#include "state.h"
#include "uninstall_data.h"
#include "unpack.h"

RecordObserver g_recordObserver;

namespace {

// The marker search starts 8 bytes before the first offset where a marker may begin, and reads
// at most up to the last byte that such a marker may occupy.
const uint32_t kSearchStart = kPackageMarkerFirstOffset - 8;   // 1012
const uint32_t kSearchMaximum = kPackageMarkerLastOffset + kPackageMarkerSize - kSearchStart;

// The outcome of one step of the record walk.
enum WalkStep {
    kWalkContinue,
    kWalkDone,      // the end record was read
    kWalkFailed,    // a read, memory or unpack failure: no message
    kWalkInvalid,   // the package breaks its own rules: message 31
};

bool IsFolder(const char* path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Reads a record into a slot, freeing what the slot held.
WalkStep ReadInto(HANDLE file, const PackageRecordHeader& header, RecordBlock& slot)
{
    FreeBlock(&slot.data);
    slot.length = 0;
    return ReadPackageRecord(file, header, &slot.data, &slot.length) == kRecordOk ? kWalkContinue
                                                                                  : kWalkFailed;
}

// Every non-zero page-layout slot of the settings names a layout that lies inside them.
bool CheckSettings(const RecordBlock& settings)
{
    if (settings.length < kSetupSettingsHeadSize)
        return false;
    for (uint32_t page = 0; page < kLayoutSlotCount; page++)
        if (LoadU32(settings.data + kSettingsLayouts + 4 * page) != 0 &&
            !GetPageLayout(settings.data, settings.length, page))
            return false;
    return true;
}

// Every non-zero string offset and text-group offset of a version record lies inside it.
bool CheckVersionRecord(const RecordBlock& record)
{
    static const uint32_t kStringFields[] = {kVersionTitle,       kVersionName,
                                             kVersionInstallFolder, kVersionFolderKey,
                                             kVersionFolderValue, kVersionIniFile,
                                             kVersionIniSection,  kVersionIniKey};
    if (record.length < kVersionRecordHeadSize)
        return false;
    for (uint32_t field : kStringFields)
        if (LoadU32(record.data + field) != 0 &&
            !RecordStringField(record.data, record.length, field))
            return false;
    for (uint32_t group = 0; group < kTextGroupSlotCount; group++) {
        uint32_t offset = LoadU32(record.data + kVersionTextGroups + 4 * group);
        if (offset != 0 && (offset > record.length || record.length - offset < 2))
            return false;
    }
    return true;
}

// A version's record with its folder.
WalkStep ReadVersion(HANDLE file, const PackageRecordHeader& header, int index)
{
    VersionSlot& v = g_setup.versions[index];
    if (ReadInto(file, header, v.record) != kWalkContinue)
        return kWalkFailed;
    if (!CheckVersionRecord(v.record))
        return kWalkInvalid;
    if (!v.folder && !CallocRetry(kPathSize, &v.folder))
        return kWalkFailed;
    ResolveDefaultFolder(v.record.data, v.record.length);
    lstrcpynA(v.folder, g_setup.installFolder, kPathSize);
    return kWalkContinue;
}

struct Walk {
    HANDLE file;
    uint32_t fileSize;
    uint32_t dataLength;  // the end record's size: the whole data area, volumes included
    int version;         // index of the last VersionRecord, -1 before the first
    int background;      // BackgroundBitmap records still to skip; -1 when none is wanted
    bool complete;
    bool restartMode;    // "/B": only what a continuation needs
};

// The slot of a per-version record, or null for other ids.
RecordBlock* VersionRecordSlot(uint16_t id, VersionSlot& v)
{
    switch (id) {
    case kRecordFileEntryList: return &v.fileList;
    case kRecordVersionUninstallData: return &v.uninstallData;
    case kRecordIniEntryList: return &v.iniEntries;
    case kRecordRegistryEntryList: return &v.registryEntries;
    case kRecordTextFileEditList: return &v.textFileEdits;
    default: return nullptr;
    }
}

WalkStep ReadEnd(Walk& w, const PackageRecordHeader& header)
{
    w.dataLength = header.size;
    g_setup.dataStart = GetFilePosition(w.file);
    g_setup.headerEnd = g_setup.dataStart + kEndRecordTrailerSize;
    uint8_t length[4];
    if (ReadFileBytes(w.file, length, 4) != kFileOk)
        return kWalkFailed;
    g_setup.pieceLength = g_setup.bytesRemaining = LoadU32(length);
    g_setup.earlierTotal = 0;
    // The program file holds exactly its piece of the data area (the builder writes nothing
    // behind it), and that piece is part of the whole: an end record met early, inside the
    // records, states neither.
    bool whole = w.restartMode
                     ? w.fileSize == g_setup.headerEnd
                     : (uint64_t)g_setup.headerEnd + g_setup.pieceLength == w.fileSize &&
                           g_setup.pieceLength <= w.dataLength;
    if (whole)
        w.complete = true;
    return kWalkDone;
}

WalkStep Dispatch(Walk& w, const PackageRecordHeader& header)
{
    RecordBlock* versionSlot = nullptr;
    if (w.version >= 0)
        versionSlot = VersionRecordSlot(header.id, g_setup.versions[w.version]);
    switch (header.id) {
    case kRecordSetupSettings: {
        if (ReadInto(w.file, header, g_setup.settings) != kWalkContinue)
            return kWalkFailed;
        if (!CheckSettings(g_setup.settings))
            return kWalkInvalid;
        uint32_t flags = LoadU32(g_setup.settings.data + kSettingsFlags);
        if (flags & kSetupSilent) {
            if (g_setup.showWizard)
                StoreU32(g_setup.settings.data + kSettingsFlags, flags & ~kSetupSilent);
            else
                g_setup.context.silent = 1;
        }
        return kWalkContinue;
    }
    case kRecordWizardBitmaps:
        return w.restartMode ? kWalkContinue : ReadInto(w.file, header, g_setup.wizardBitmaps);
    case kRecordBackgroundSizes: {
        if (w.restartMode)
            return kWalkContinue;
        uint8_t* sizes = nullptr;
        uint32_t length = 0;
        if (ReadPackageRecord(w.file, header, &sizes, &length) != kRecordOk)
            return kWalkFailed;
        w.background = ChooseBackgroundBitmap(sizes, length, (uint32_t)g_setup.screenWidth,
                                              (uint32_t)g_setup.screenHeight);
        FreeBlock(&sizes);
        return kWalkContinue;
    }
    case kRecordBackgroundBitmap:
        if (w.restartMode || w.background < 0)
            return kWalkContinue;
        if (w.background > 0) {
            w.background--;
            return kWalkContinue;
        }
        w.background = -1;
        return ReadInto(w.file, header, g_setup.backgroundBitmap);
    case kRecordBackgroundTitle:
        return ReadInto(w.file, header, g_setup.backgroundTitle);
    case kRecordBackgroundTitleStyle:
        return ReadInto(w.file, header, g_setup.backgroundTitleStyle);
    case kRecordUninstallerImage:
        if (ReadInto(w.file, header, g_setup.uninstallerImage) != kWalkContinue)
            return kWalkFailed;
        return IsUninstallerImage(g_setup.uninstallerImage.data, g_setup.uninstallerImage.length)
                   ? kWalkContinue
                   : kWalkInvalid;
    case kRecordPluginData: {
        RecordBlock data = {g_setup.context.pluginData, g_setup.context.pluginDataLength};
        WalkStep step = ReadInto(w.file, header, data);
        g_setup.context.pluginData = data.data;
        g_setup.context.pluginDataLength = data.length;
        return step;
    }
    case kRecordPluginImage:
        if (w.restartMode || g_setup.pluginImage.data)
            return kWalkContinue;
        if (ReadInto(w.file, header, g_setup.pluginImage) != kWalkContinue)
            return kWalkFailed;
        g_setup.pluginImage.length =
            StripPluginImageReserved(g_setup.pluginImage.data, g_setup.pluginImage.length);
        return kWalkContinue;
    case kRecordVersionRecord:
        // The format holds 16 versions.
        if (w.version + 1 >= (int)kMaxVersions)
            return kWalkInvalid;
        return ReadVersion(w.file, header, ++w.version);
    case kRecordFileEntryList:
    case kRecordVersionUninstallData:
    case kRecordIniEntryList:
    case kRecordRegistryEntryList:
    case kRecordTextFileEditList: {
        // A version's record belongs behind its VersionRecord.
        if (!versionSlot)
            return kWalkInvalid;
        if (ReadInto(w.file, header, *versionSlot) != kWalkContinue)
            return kWalkFailed;
        uint32_t count;
        const uint8_t* first;
        if (header.id == kRecordFileEntryList &&
            !CheckFileEntryList(versionSlot->data, versionSlot->length, &count, &first))
            return kWalkInvalid;
        if (EntryListSeed(header.id) &&
            !EntryListFillsBody(header.id, versionSlot->data, versionSlot->length))
            return kWalkInvalid;
        if (header.id == kRecordVersionUninstallData &&
            !IsVersionUninstallData(versionSlot->data, versionSlot->length))
            return kWalkInvalid;
        return kWalkContinue;
    }
    case kRecordPreviewSelector: {
        uint8_t selector[kPreviewSelectorSize];
        if (header.size != kPreviewSelectorSize || (header.flags & kRecordFlagPacked))
            return kWalkInvalid;
        if (ReadFileBytes(w.file, selector, kPreviewSelectorSize) != kFileOk)
            return kWalkFailed;
        g_setup.context.preview = 1;
        g_setup.previewPage = LoadU16(selector);
        g_setup.previewVersion = LoadU16(selector + 2);
        w.complete = true;
        return kWalkContinue;
    }
    default:
        return kWalkContinue;
    }
}

// The record stream from the package start to its end record.
WalkStep WalkRecords(Walk& w)
{
    for (;;) {
        uint8_t bytes[kRecordHeaderSize];
        if (ReadFileBytes(w.file, bytes, kRecordHeaderSize) != kFileOk)
            return kWalkFailed;
        PackageRecordHeader header = DecodeRecordHeader(bytes);
        uint32_t body = GetFilePosition(w.file);
        if (g_recordObserver)
            g_recordObserver(header, body - kRecordHeaderSize);
        RecordStep kind = ClassifyRecord(header);
        if (kind == kRecordStepEnd)
            return ReadEnd(w, header);
        if (kind == kRecordStepSkip)
            continue;
        uint64_t next = (uint64_t)body + header.size;
        if (next > w.fileSize)
            return kWalkFailed;
        WalkStep step = Dispatch(w, header);
        if (step != kWalkContinue)
            return step;
        SeekFileFromStart(w.file, (int32_t)next);
    }
}

// An uninstaller entry as the builder writes it: at the head of its version's list, with the
// version's prepared uninstall records beside it (without them the uninstaller would get no
// registry list and leave the product in the list of installed programs), and with its texts as
// data behind the image. Only a version that adds to an existing uninstaller has an entry
// without data; when no version installs an uninstaller of its own the package then holds no
// image. A packed stream is never a single byte.
bool IsUninstallerEntry(const VersionSlot& slot, uint32_t position, const uint8_t* entry)
{
    if (position != 0 || !slot.uninstallData.data)
        return false;
    uint32_t packed = LoadU32(entry + kEntryPackedLength);
    if (packed == 0)
        return (LoadU16(slot.record.data + kVersionFlags) & kVersionAddToExisting) != 0;
    return packed > 1 && g_setup.uninstallerImage.data;
}

// What the builder always writes, checked once every record has been read, so that a package
// whose records a damaged byte has turned into others is refused instead of installing nothing
// and reporting success: a preview holds no files and no data; any other package holds a
// file-entry list for every version, an uninstaller entry only at the head of its list and with
// what it needs, data on no entry that is not installed, and every entry's data inside the data
// area that the end record states.
// Data stated beyond this file's piece continues in volume files; the builder writes them only
// for entries' data, so that part ends with the last entry's data.
bool PackageIsWhole(const Walk& w)
{
    uint32_t versions = (uint32_t)(w.version + 1);
    if (g_setup.context.preview) {
        for (uint32_t v = 0; v < versions; v++)
            if (g_setup.versions[v].fileList.data)
                return false;
        return !g_setup.uninstallerImage.data && w.dataLength == 0 && g_setup.pieceLength == 0;
    }
    uint32_t dataEnd = 0;
    for (uint32_t v = 0; v < versions; v++) {
        const VersionSlot& slot = g_setup.versions[v];
        uint32_t count;
        const uint8_t* entry;
        if (!slot.fileList.data ||
            !CheckFileEntryList(slot.fileList.data, slot.fileList.length, &count, &entry))
            return false;
        for (uint32_t i = 0; i < count; i++, entry = NextFileEntry(entry)) {
            if ((LoadU16(entry + kEntryKind) & kEntryKindUninstaller) &&
                !IsUninstallerEntry(slot, i, entry))
                return false;
            uint32_t flags = LoadU32(entry + kEntryFlags);
            uint32_t packed = LoadU32(entry + kEntryPackedLength);
            // The builder gives an entry that is not installed (a shortcut or a program to run
            // for a file already there) no data: data on it means that a damaged bit dropped the
            // file from the installation.
            if ((flags & kEntryNotInstalled) && packed != 0)
                return false;
            if (packed == 0 || (flags & (kEntryWebPart | kEntryFromSourceFolder)))
                continue;
            uint32_t offset = LoadU32(entry + kEntryDataOffset);
            if (offset > w.dataLength || packed > w.dataLength - offset)
                return false;
            if (offset + packed > dataEnd)
                dataEnd = offset + packed;
        }
    }
    return w.dataLength <= g_setup.pieceLength || dataEnd == w.dataLength;
}

} // namespace

bool FindPackageStart(HANDLE file)
{
    uint32_t size = GetFileSizeKeepPosition(file);
    if (size == INVALID_FILE_SIZE || size <= kSearchStart)
        return false;
    uint32_t count = size - kSearchStart;
    if (count > kSearchMaximum)
        count = kSearchMaximum;
    if (!g_setup.searchBuffer && !AllocRetry(kSearchMaximum, &g_setup.searchBuffer))
        return false;
    if (SeekFileFromStart(file, (int32_t)kSearchStart) != kSearchStart ||
        ReadFileBytes(file, g_setup.searchBuffer, count) != kFileOk)
        return false;
    g_setup.searchLength = count;
    const uint32_t skip = kPackageMarkerFirstOffset - kSearchStart;
    if (count < skip + kPackageMarkerSize)
        return false;
    const uint8_t* marker =
        FindPackageMarker(g_setup.searchBuffer + skip, count - skip, kPackageMarkerTag);
    if (!marker)
        return false;
    g_setup.packageStart =
        kSearchStart + (uint32_t)(marker - g_setup.searchBuffer) + kPackageMarkerSize;
    return true;
}

int ReadPackageRecord(HANDLE file, const PackageRecordHeader& header, uint8_t** block,
                      uint32_t* length)
{
    *block = nullptr;
    uint32_t size = header.size;
    int result = kRecordOk;
    if (header.flags & kRecordFlagPacked) {
        uint8_t unpacked[4];
        if (size < kPackedBodyLengthSize)
            return kRecordDataError;
        if (ReadFileBytes(file, unpacked, 4) != kFileOk)
            return kRecordReadError;
        size = LoadU32(unpacked);
        // Refused before anything is allocated: no package of the builder states more.
        if (size > kMaxRecordBodySize)
            return kRecordDataError;
        if (!AllocRetry(size, block))
            return kRecordNoMemory;
        int r = UnpackToMemory(*block, FileSource(file), size, header.size - 4);
        if (r == kUnpackNoMemory)
            result = kRecordNoMemory;
        else if (r == kUnpackReadError)
            result = kRecordReadError;
        else if (r != kUnpackOk)
            result = kRecordDataError;
    } else {
        if (size > kMaxRecordBodySize)
            return kRecordDataError;
        if (!AllocRetry(size, block))
            return kRecordNoMemory;
        if (ReadFileBytes(file, *block, size) != kFileOk)
            result = kRecordReadError;
    }
    if (result != kRecordOk) {
        FreeBlock(block);
        return result;
    }
    if (length)
        *length = size;
    return kRecordOk;
}

bool ReadPackageHeader()
{
    lstrcpynA(g_setup.volumePath, g_setup.packagePath, kPathSize);
    HANDLE file = OpenFileHandle(g_setup.volumePath, kOpenRead);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (!FindPackageStart(file)) {
        CloseFileHandle(file);
        return false;
    }
    SeekFileFromStart(file, (int32_t)g_setup.packageStart);
    Walk w = {file, GetFileSizeKeepPosition(file), 0, -1, -1, false, g_setup.restartVersion != 0};
    WalkStep step = WalkRecords(w);
    CloseFileHandle(file);

    g_setup.context.versionCount = (uint32_t)(w.version + 1);
    if (step == kWalkFailed)
        return false;
    if (step == kWalkDone && !PackageIsWhole(w))
        step = kWalkInvalid;
    if (step == kWalkDone && g_setup.context.versionCount > 0) {
        int first = g_setup.context.preview ? g_setup.previewVersion : 0;
        // A preview of a version that the package does not have is invalid.
        if (!SelectVersion(first))
            step = kWalkInvalid;
    }
    if (step == kWalkDone && w.complete)
        return true;
    if (!g_setup.context.silent)
        ShowInstallerMessage(kStateInvalidData, "This file contains invalid data.", nullptr, 0,
                             MB_OK | MB_ICONINFORMATION);
    return false;
}

bool SelectVersion(int index)
{
    if (index < 0 || (uint32_t)index >= g_setup.context.versionCount)
        return false;
    int current = g_setup.context.selectedVersion;
    if (current >= 0 && g_setup.versions[current].folder)
        lstrcpynA(g_setup.versions[current].folder, g_setup.installFolder, kPathSize);
    VersionSlot& v = g_setup.versions[index];
    g_setup.context.selectedVersion = index;
    g_setup.currentRecord = v.record.data;
    g_setup.currentRecordLength = v.record.length;
    g_setup.entryCount = 0;
    g_setup.firstEntry = nullptr;
    if (v.fileList.data &&
        !CheckFileEntryList(v.fileList.data, v.fileList.length, &g_setup.entryCount,
                            &g_setup.firstEntry)) {
        g_setup.entryCount = 0;
        g_setup.firstEntry = nullptr;
    }
    if (v.folder)
        lstrcpynA(g_setup.installFolder, v.folder, kPathSize);
    return true;
}

bool GetFolderRecord(const uint8_t* record, uint32_t length, FolderRecord* folder)
{
    folder->key = RecordStringField(record, length, kVersionFolderKey);
    if (!folder->key || !folder->key[0])
        return false;
    folder->rootIndex = LoadU32(record + kVersionFolderRoot);
    const char* field = RecordStringField(record, length, kVersionFolderValue);
    lstrcpynA(folder->first, field ? field : "", kPathSize);
    folder->second = folder->first;
    if (folder->rootIndex == kRootIndexMachineThenUser) {
        // "machine\user": the part before the backslash under HKEY_LOCAL_MACHINE, the part
        // behind it under HKEY_CURRENT_USER.
        char* slash = strchr(folder->first, '\\');
        if (slash) {
            *slash = 0;
            folder->second = slash + 1;
        }
    }
    return true;
}

namespace {

// Reads the folder named by the version's registry record into result (empty when none).
void ReadRegistryFolder(const uint8_t* record, uint32_t length, char* result)
{
    FolderRecord folder;
    if (!GetFolderRecord(record, length, &folder))
        return;
    if (ReadRegString(RootKeyFromIndex(folder.rootIndex), folder.key, folder.first, result,
                      kPathSize) == ERROR_SUCCESS)
        return;
    result[0] = 0;
    if (folder.rootIndex == kRootIndexMachineThenUser &&
        ReadRegString(HKEY_CURRENT_USER, folder.key, folder.second, result, kPathSize) !=
            ERROR_SUCCESS)
        result[0] = 0;
}

void ReadIniFolder(const uint8_t* record, uint32_t length, char* result)
{
    const char* file = RecordStringField(record, length, kVersionIniFile);
    const char* section = RecordStringField(record, length, kVersionIniSection);
    const char* key = RecordStringField(record, length, kVersionIniKey);
    if (!file || !file[0] || !section || !section[0] || !key || !key[0])
        return;
    if (GetPrivateProfileStringA(section, key, g_setup.installFolder, result, kPathSize, file) == 0)
        result[0] = 0;
}

// The recorded folder when it (or the folder of the file it names) exists; false otherwise.
bool UsableFolder(char* result)
{
    if (result[0] == '"') {
        memmove(result, result + 1, strlen(result));
        char* quote = strchr(result, '"');
        if (quote)
            *quote = 0;
    }
    if (IsFolder(result))
        return true;
    char* slash = strrchr(result, '\\');
    if (!slash || !strchr(slash + 1, '.'))
        return false;
    *slash = 0;
    return IsFolder(result);
}

} // namespace

void ResolveDefaultFolder(const uint8_t* record, uint32_t length)
{
    char result[kPathSize] = "";
    bool parent = false;
    const char* folder = RecordStringField(record, length, kVersionInstallFolder);
    if (folder && folder[0]) {
        if (_stricmp(folder, "#parent#") == 0)
            parent = true;
        else
            lstrcpynA(g_setup.installFolder, folder, kPathSize);
    }
    ReadRegistryFolder(record, length, result);
    if (!result[0])
        ReadIniFolder(record, length, result);
    if (result[0] && UsableFolder(result)) {
        if (parent) {
            char* slash = strrchr(result, '\\');
            if (slash)
                *slash = 0;
        }
        lstrcpynA(g_setup.installFolder, result, kPathSize);
        NormalizePathCase(g_setup.installFolder);
    }
    char expanded[kPathSize];
    ExpandMacros(expanded, g_setup.installFolder, kPathSize);
    lstrcpynA(g_setup.installFolder, expanded, kPathSize);
}

void NormalizePathCase(char* path)
{
    // A wildcard would let the file search find another name.
    if (strpbrk(path, "*?"))
        return;
    char out[kPathSize];
    size_t in = 0, at = 0;
    if (path[0] && path[1] == ':') {
        out[0] = path[0];
        out[1] = ':';
        in = at = 2;
    }
    while (path[in] == '\\')
        out[at++] = path[in++];
    while (path[in]) {
        size_t end = in;
        while (path[end] && path[end] != '\\')
            end++;
        size_t n = end - in;
        if (at + n >= kPathSize)
            return;
        memcpy(out + at, path + in, n);
        out[at + n] = 0;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(out, &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        FindClose(search);
        size_t m = strlen(found.cFileName);
        if (at + m + 1 >= kPathSize)
            return;
        memcpy(out + at, found.cFileName, m);
        at += m;
        in = end;
        if (path[in] == '\\')
            out[at++] = path[in++];
    }
    out[at] = 0;
    strcpy(path, out);
}

void FreePackageRecords()
{
    RecordBlock* blocks[] = {&g_setup.settings,         &g_setup.wizardBitmaps,
                             &g_setup.backgroundBitmap, &g_setup.backgroundTitle,
                             &g_setup.backgroundTitleStyle, &g_setup.uninstallerImage,
                             &g_setup.pluginImage};
    for (RecordBlock* b : blocks) {
        FreeBlock(&b->data);
        b->length = 0;
    }
    FreeBlock(&g_setup.context.pluginData);
    g_setup.context.pluginDataLength = 0;
    for (VersionSlot& v : g_setup.versions) {
        RecordBlock* slots[] = {&v.record, &v.fileList, &v.uninstallData, &v.iniEntries,
                                &v.registryEntries, &v.textFileEdits};
        for (RecordBlock* b : slots) {
            FreeBlock(&b->data);
            b->length = 0;
        }
        FreeBlock(&v.folder);
    }
    FreeBlock(&g_setup.searchBuffer);
    g_setup.context.versionCount = 0;
    g_setup.context.selectedVersion = -1;
    g_setup.currentRecord = nullptr;
    g_setup.currentRecordLength = 0;
    g_setup.firstEntry = nullptr;
    g_setup.entryCount = 0;
}

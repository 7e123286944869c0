#include "package_check.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "package_format.h"
#include "package_records.h"
#include "data_area.h"
#include "package.h"
#include "state.h"
#include "unpack.h"

namespace {

class Handle
{
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void Reset(HANDLE h)
    {
        Close();
        h_ = h;
    }
    void Close()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }
    HANDLE& get() { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

HANDLE OpenRead(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

bool ReadAt(HANDLE file, uint64_t position, void* buffer, uint32_t count)
{
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)position;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return false;
    DWORD read = 0;
    return ReadFile(file, buffer, count, &read, nullptr) && read == count;
}

uint64_t FileLength(HANDLE file)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(file, &size) ? (uint64_t)size.QuadPart : 0;
}

std::string Format(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string TempName(const char* prefix)
{
    char folder[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, prefix, 0, name);
    return name;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    Handle file(OpenRead(path));
    if (!file.valid())
        return false;
    uint64_t length = FileLength(file.get());
    bytes.resize((size_t)length);
    return length == 0 || ReadAt(file.get(), 0, bytes.data(), (uint32_t)length);
}

// The RotateAddChecksum and length of a file, read from the start.
bool SourceChecksum(const std::string& path, uint32_t* length, uint32_t* checksum)
{
    Handle file(OpenRead(path));
    if (!file.valid())
        return false;
    uint64_t size = FileLength(file.get());
    *length = (uint32_t)size;
    ComputeFileChecksum(file.get(), checksum);
    return size <= 0xFFFFFFFFull;
}

bool SameFileBytes(const std::string& a, const std::string& b)
{
    Handle fa(OpenRead(a)), fb(OpenRead(b));
    if (!fa.valid() || !fb.valid() || FileLength(fa.get()) != FileLength(fb.get()))
        return false;
    std::vector<uint8_t> ba(65536), bb(65536);
    for (;;) {
        DWORD na = 0, nb = 0;
        if (!ReadFile(fa.get(), ba.data(), 65536, &na, nullptr) ||
            !ReadFile(fb.get(), bb.data(), 65536, &nb, nullptr) || na != nb)
            return false;
        if (na == 0)
            return true;
        if (memcmp(ba.data(), bb.data(), na) != 0)
            return false;
    }
}

// Unpacks an entry's stream from the data area, through the installation program's own reader,
// into the file unpackedPath; checksum and count of the result.
bool UnpackEntry(const CheckedEntry& entry, const std::string& unpackedPath, uint32_t* checksum,
                 uint32_t* count, std::string& error)
{
    if (g_setup.dataHandle == INVALID_HANDLE_VALUE) {
        if (OpenDataArea() != kStateNone) {
            error = "cannot open the data area";
            return false;
        }
    }
    if (SeekPackageData(entry.offset) != kSeekOk || g_setup.context.errorState != kStateNone) {
        error = std::string("cannot seek in the data area: ") + g_setup.errorArgument;
        g_setup.context.errorState = kStateNone;
        return false;
    }
    Handle out(CreateFileA(unpackedPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr));
    if (!out.valid()) {
        error = "cannot create a temporary file";
        return false;
    }
    int result = UnpackToFile(out.get(), DataAreaSource(), entry.packed, checksum, count);
    if (result != kUnpackOk) {
        error = Format("unpacking failed with result %d", result);
        return false;
    }
    return true;
}

// The texts of an uninstaller texts stream (TextList, end record).
bool ReadUninstallerTexts(const std::string& path, std::vector<std::string>& texts,
                          std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        error = "cannot read the uninstaller texts";
        return false;
    }
    RecordCursor cursor = {bytes.data(), (uint32_t)bytes.size(), 0};
    PackageRecordHeader header;
    const uint8_t* body;
    if (NextRecord(cursor, &header, &body) != kWalkRecord || header.id != kRecordTextList ||
        header.flags != 0 || header.size < 4) {
        error = "the uninstaller texts do not start with a TextList";
        return false;
    }
    uint32_t n = LoadU16(body + 2), at = 4;
    if (LoadU16(body) != 1) {
        error = "the uninstaller TextList does not hold one list";
        return false;
    }
    for (uint32_t i = 0; i < n; i++) {
        if (at + 2 > header.size || at + 2 + LoadU16(body + at) > header.size) {
            error = "an uninstaller text runs past its record";
            return false;
        }
        uint16_t length = LoadU16(body + at);
        texts.push_back(std::string((const char*)body + at + 2, length));
        at += 2 + length;
    }
    if (at != header.size || NextRecord(cursor, &header, &body) != kWalkEnd ||
        cursor.position != bytes.size()) {
        error = "the uninstaller texts do not end with an end record";
        return false;
    }
    return true;
}

} // namespace

std::string PackageReport::ErrorText() const
{
    std::string text;
    for (const std::string& e : errors)
        text += e + "\n";
    return text;
}

const CheckedEntry* PackageReport::Find(int version, const std::string& path) const
{
    if (version < 0 || version >= (int)entries.size())
        return nullptr;
    for (const CheckedEntry& e : entries[version])
        if (_stricmp(e.path.c_str(), path.c_str()) == 0)
            return &e;
    return nullptr;
}

namespace {

// The record headers that the package reader walks over, in stream order.
std::vector<CheckedRecord>* g_records;
void CollectRecord(const PackageRecordHeader& header, uint32_t)
{
    g_records->push_back({header.id, header.flags, header.size});
}

std::string AbsolutePath(const std::string& path)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return n && n < MAX_PATH ? std::string(full) : path;
}

// The entries of version v as the reader selected them, their data unpacked and compared.
void CheckEntries(PackageReport& report, int v, const SourceLookup& lookup,
                  const std::string& unpackedPath)
{
    auto fail = [&](const std::string& text) { report.errors.push_back(text); };
    SelectVersion(v);
    if (!g_setup.versions[v].fileList.data) {
        if (!report.hasPreview)
            fail(Format("version %d has no FileEntryList", v));
        return;
    }
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; i < g_setup.entryCount; i++, entry = NextFileEntry(entry)) {
        CheckedEntry e;
        e.version = v;
        e.index = (int)i;
        e.path = GetFileEntryString(entry, kEntryRelativePath);
        e.menuFolder = GetFileEntryString(entry, kEntryMenuFolders);
        e.menuName = GetFileEntryString(entry, kEntryMenuName);
        e.desktopName = GetFileEntryString(entry, kEntryDesktopName);
        e.kind = LoadU16(entry + kEntryKind);
        e.flags = LoadU32(entry + kEntryFlags);
        e.flags2 = LoadU32(entry + kEntrySecondFlags);
        e.offset = LoadU32(entry + kEntryDataOffset);
        e.packed = LoadU32(entry + kEntryPackedLength);
        e.size = LoadU32(entry + kEntryFileSize);
        e.checksum = LoadU32(entry + kEntryChecksum);
        e.baseVersion = LoadU16(entry + kEntryBaseVersion);
        e.baseEntry = LoadU32(entry + kEntryBaseEntry);
        if (e.baseVersion != (uint32_t)v || e.baseEntry != i)
            fail(Format("%s: base version/entry %u/%u instead of %d/%u", e.path.c_str(),
                        e.baseVersion, e.baseEntry, v, i));
        if (e.packed == 0) {
            if (e.offset != 0 || e.size != 0 || e.checksum != 0)
                fail(e.path + ": entry without data has an offset, size or checksum");
            report.entries[v].push_back(e);
            continue;
        }
        uint32_t checksum = 0, unpackedCount = 0;
        std::string error;
        if ((uint64_t)e.offset + e.packed > report.dataLength) {
            fail(e.path + ": data beyond the data area");
        } else if (!UnpackEntry(e, unpackedPath, &checksum, &unpackedCount, error)) {
            fail(e.path + ": " + error);
        } else if (unpackedCount != e.size) {
            fail(Format("%s: unpacks to %u bytes, the entry says %u", e.path.c_str(),
                        unpackedCount, e.size));
        } else if (e.kind & kEntryKindUninstaller) {
            std::vector<std::string> texts;
            if (ReadUninstallerTexts(unpackedPath, texts, error))
                report.uninstallerTexts.push_back(texts);
            else
                fail(e.path + ": " + error);
            e.unpacked = true;
        } else {
            std::string source = lookup ? lookup(v, e.path) : std::string();
            uint32_t length = 0, sourceChecksum = 0;
            if (source.empty()) {
                fail(e.path + ": no source file to compare with");
            } else if (!SourceChecksum(source, &length, &sourceChecksum)) {
                fail(e.path + ": cannot read its source " + source);
            } else if (length != e.size || sourceChecksum != e.checksum) {
                fail(Format("%s: entry size/checksum %u/%08X, source %u/%08X", e.path.c_str(),
                            e.size, e.checksum, length, sourceChecksum));
            } else if (checksum != e.checksum) {
                fail(Format("%s: data checksum %08X, entry %08X", e.path.c_str(), checksum,
                            e.checksum));
            } else if (!SameFileBytes(unpackedPath, source)) {
                fail(e.path + ": unpacked bytes differ from the source");
            } else {
                e.unpacked = true;
            }
        }
        report.entries[v].push_back(e);
    }
}

// The pieces of the data area: the program file's, then each volume's, opened by the reader.
void CollectPieces(PackageReport& report, uint64_t fileLength)
{
    auto fail = [&](const std::string& text) { report.errors.push_back(text); };
    if (OpenDataArea() != kStateNone) {
        fail("cannot open the data area");
        return;
    }
    report.pieceLengths.push_back(g_setup.pieceLength);
    if ((uint64_t)g_setup.dataStart + 4 + g_setup.pieceLength != fileLength)
        fail(Format("the program file holds %llu bytes after its data head, the head says %u",
                    (unsigned long long)(fileLength - g_setup.dataStart - 4),
                    g_setup.pieceLength));
    while ((uint64_t)g_setup.earlierTotal + g_setup.pieceLength < report.dataLength) {
        if (OpenNextVolume() == INVALID_HANDLE_VALUE) {
            fail(std::string("missing volume ") + g_setup.volumePath);
            return;
        }
        std::string volume = g_setup.volumePath;
        report.volumePaths.push_back(volume);
        report.pieceLengths.push_back(g_setup.pieceLength);
        Handle v(OpenRead(volume));
        if (4ull + g_setup.pieceLength != FileLength(v.get()))
            fail(Format("volume %s holds %llu data bytes, its head says %u", volume.c_str(),
                        (unsigned long long)(FileLength(v.get()) - 4), g_setup.pieceLength));
        if (g_setup.pieceLength == 0)
            fail("empty volume " + volume);
    }
    uint64_t total = (uint64_t)g_setup.earlierTotal + g_setup.pieceLength;
    if (total != report.dataLength)
        fail(Format("the pieces hold %llu data bytes, the end record says %u",
                    (unsigned long long)total, report.dataLength));
    CloseDataArea();
}

} // namespace

PackageReport CheckPackage(const std::string& installerPath, const SourceLookup& lookup)
{
    PackageReport report;
    auto fail = [&](const std::string& text) { report.errors.push_back(text); };

    uint64_t fileLength;
    {
        Handle file(OpenRead(installerPath));
        if (!file.valid()) {
            fail("cannot open " + installerPath);
            return report;
        }
        fileLength = FileLength(file.get());
    }

    // The package as the installation program reads it (silently: no message box).
    InitSetupState();
    lstrcpynA(g_setup.packagePath, AbsolutePath(installerPath).c_str(), kPathSize);
    g_setup.context.silent = 1;
    g_records = &report.records;
    g_recordObserver = CollectRecord;
    bool read = ReadPackageHeader();
    g_recordObserver = nullptr;
    if (g_setup.packageStart == 0) {
        fail("no package marker between offsets 1020 and 199994");
        FreePackageRecords();
        return report;
    }
    report.markerOffset = g_setup.packageStart - kPackageMarkerSize;
    if (!report.records.empty() && report.records.back().id == kRecordEnd)
        report.dataLength = report.records.back().size;
    if (!read) {
        fail(Format("the package reader refuses the package (%d records read; the program file "
                    "has %llu bytes)",
                    (int)report.records.size(), (unsigned long long)fileLength));
        FreePackageRecords();
        return report;
    }
    report.versionCount = (int)g_setup.context.versionCount;
    report.hasPreview = g_setup.context.preview != 0;
    report.previewPage = g_setup.previewPage;
    report.previewVersion = g_setup.previewVersion;
    if (g_setup.uninstallerImage.data) {
        report.uninstallerImageLength = g_setup.uninstallerImage.length;
        const uint8_t* m = FindPackageMarker(g_setup.uninstallerImage.data,
                                             g_setup.uninstallerImage.length, kPackageMarkerTag);
        if (!m || m + kPackageMarkerSize + 4 > g_setup.uninstallerImage.data +
                                                   g_setup.uninstallerImage.length)
            fail("the uninstaller image has no data slot");
        else
            report.uninstallDataOffset = LoadU32(m + kPackageMarkerSize);
    }

    CollectPieces(report, fileLength);
    if (report.ok()) {
        std::string unpackedPath = TempName("pku");
        report.entries.resize(report.versionCount);
        for (int v = 0; v < report.versionCount; v++)
            CheckEntries(report, v, lookup, unpackedPath);
        CloseDataArea();
        DeleteFileA(unpackedPath.c_str());
    }
    FreePackageRecords();
    return report;
}

#include "package_check.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "package_format.h"
#include "package_records.h"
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

// The data area spread over the program file and its volumes.
struct DataPieces
{
    std::vector<std::string> paths;
    std::vector<uint32_t> lengths;
    uint32_t dataStart = 0; // position of the program file's u32 head
};

// Copies count data-area bytes from offset into the file out, across the pieces, addressing
// each piece as the installation program does.
bool CopyDataRange(const DataPieces& pieces, uint32_t offset, uint32_t count, HANDLE out,
                   std::string& error)
{
    std::vector<uint8_t> buffer(65536);
    while (count > 0) {
        uint32_t piece, position;
        if (!LocateDataOffset(offset, pieces.lengths.data(), (uint32_t)pieces.lengths.size(),
                              pieces.dataStart, &piece, &position)) {
            error = Format("data offset %u lies beyond the data area", offset);
            return false;
        }
        // Bytes of this piece from the offset on.
        uint32_t before = 0;
        for (uint32_t k = 0; k < piece; k++)
            before += pieces.lengths[k];
        uint32_t inPiece = pieces.lengths[piece] - (offset - before);
        uint32_t n = count < inPiece ? count : inPiece;
        Handle file(OpenRead(pieces.paths[piece]));
        if (!file.valid()) {
            error = "cannot open " + pieces.paths[piece];
            return false;
        }
        uint32_t done = 0;
        while (done < n) {
            uint32_t chunk = n - done < 65536 ? n - done : 65536;
            DWORD written = 0;
            if (!ReadAt(file.get(), (uint64_t)position + done, buffer.data(), chunk) ||
                !WriteFile(out, buffer.data(), chunk, &written, nullptr) || written != chunk) {
                error = Format("cannot read %u data bytes of %s", chunk,
                               pieces.paths[piece].c_str());
                return false;
            }
            done += chunk;
        }
        offset += n;
        count -= n;
    }
    return true;
}

// Unpacks an entry's stream into the file unpackedPath; checksum and count of the result.
bool UnpackEntry(const DataPieces& pieces, const CheckedEntry& entry,
                 const std::string& unpackedPath, uint32_t* checksum, uint32_t* count,
                 std::string& error)
{
    std::string streamPath = TempName("pks");
    bool ok = false;
    {
        Handle stream(CreateFileA(streamPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr));
        Handle out(CreateFileA(unpackedPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr));
        if (stream.valid() && out.valid() &&
            CopyDataRange(pieces, entry.offset, entry.packed, stream.get(), error)) {
            SetFilePointer(stream.get(), 0, nullptr, FILE_BEGIN);
            int result = UnpackToFile(out.get(), stream.get(), entry.packed, checksum, count);
            if (result == 0)
                ok = true;
            else
                error = Format("unpacking failed with result %d", result);
        } else if (error.empty()) {
            error = "cannot create temporary files";
        }
    }
    DeleteFileA(streamPath.c_str());
    return ok;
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

PackageReport CheckPackage(const std::string& installerPath, const SourceLookup& lookup)
{
    PackageReport report;
    auto fail = [&](const std::string& text) { report.errors.push_back(text); };

    Handle file(OpenRead(installerPath));
    if (!file.valid()) {
        fail("cannot open " + installerPath);
        return report;
    }
    uint64_t fileLength = FileLength(file.get());

    // The marker, where the installation program looks for it.
    uint32_t scan = (uint32_t)(fileLength < kPackageMarkerLastOffset + kPackageMarkerSize
                                   ? fileLength
                                   : kPackageMarkerLastOffset + kPackageMarkerSize);
    std::vector<uint8_t> head(scan);
    if (!ReadAt(file.get(), 0, head.data(), scan)) {
        fail("cannot read the program's start");
        return report;
    }
    const uint8_t* marker = nullptr;
    if (scan > kPackageMarkerFirstOffset)
        marker = FindPackageMarker(head.data() + kPackageMarkerFirstOffset,
                                   scan - kPackageMarkerFirstOffset, kPackageMarkerTag);
    if (!marker) {
        fail("no package marker between offsets 1020 and 199994");
        return report;
    }
    report.markerOffset = (uint32_t)(marker - head.data());

    // The record stream.
    uint64_t position = report.markerOffset + kPackageMarkerSize;
    bool ended = false;
    std::vector<std::vector<uint8_t>> lists; // FileEntryList bodies per version
    while (!ended) {
        uint8_t bytes[kRecordHeaderSize];
        if (!ReadAt(file.get(), position, bytes, kRecordHeaderSize)) {
            fail(Format("short record header at %llu", (unsigned long long)position));
            return report;
        }
        PackageRecordHeader header = DecodeRecordHeader(bytes);
        report.records.push_back({header.id, header.flags, header.size});
        uint64_t bodyPosition = position + kRecordHeaderSize;
        RecordStep step = ClassifyRecord(header);
        if (step == kRecordStepEnd) {
            report.dataLength = header.size;
            position = bodyPosition;
            ended = true;
            break;
        }
        position = NextRecordPosition(bodyPosition, header);
        if (step == kRecordStepSkip)
            continue;
        if (position > fileLength) {
            fail(Format("record 0x%X runs past the end of the file", header.id));
            return report;
        }
        std::vector<uint8_t> body;
        if (header.flags & kRecordFlagPacked) {
            uint8_t lengthBytes[4];
            if (header.size < 5 || !ReadAt(file.get(), bodyPosition, lengthBytes, 4)) {
                fail(Format("packed record 0x%X too short", header.id));
                return report;
            }
            body.resize(LoadU32(lengthBytes));
            LARGE_INTEGER at;
            at.QuadPart = (LONGLONG)bodyPosition + 4;
            SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN);
            int result = UnpackToMemory(body.data(), file.get(), (uint32_t)body.size(),
                                        header.size - 4);
            if (result != 0) {
                fail(Format("record 0x%X does not unpack (result %d)", header.id, result));
                return report;
            }
        } else {
            body.resize(header.size);
            if (!ReadAt(file.get(), bodyPosition, body.data(), header.size)) {
                fail(Format("cannot read record 0x%X", header.id));
                return report;
            }
        }

        switch (header.id) {
        case kRecordVersionRecord:
            report.versionCount++;
            lists.emplace_back();
            break;
        case kRecordFileEntryList:
            if (report.versionCount == 0 || !lists.back().empty())
                fail("a FileEntryList without its own VersionRecord");
            else
                lists.back() = body;
            break;
        case kRecordUninstallerImage: {
            report.uninstallerImageLength = (uint32_t)body.size();
            const uint8_t* m = FindPackageMarker(body.data(), (uint32_t)body.size(),
                                                 kPackageMarkerTag);
            if (!m || m + kPackageMarkerSize + 4 > body.data() + body.size())
                fail("the uninstaller image has no data slot");
            else
                report.uninstallDataOffset = LoadU32(m + kPackageMarkerSize);
            break;
        }
        case kRecordPreviewSelector:
            if (body.size() != kPreviewSelectorSize) {
                fail("PreviewSelector of the wrong size");
            } else {
                report.hasPreview = true;
                report.previewPage = LoadU16(body.data());
                report.previewVersion = LoadU16(body.data() + 2);
            }
            break;
        default:
            break;
        }
    }

    // The data area: the program file's head, then the volumes while data remains.
    DataPieces pieces;
    pieces.dataStart = (uint32_t)position;
    uint8_t lengthBytes[4];
    if (!ReadAt(file.get(), position, lengthBytes, 4)) {
        fail("no data length after the end record");
        return report;
    }
    pieces.paths.push_back(installerPath);
    pieces.lengths.push_back(LoadU32(lengthBytes));
    if (position + 4 + pieces.lengths[0] != fileLength)
        fail(Format("the program file holds %llu bytes after its data head, the head says %u",
                    (unsigned long long)(fileLength - position - 4), pieces.lengths[0]));
    uint64_t total = pieces.lengths[0];
    for (uint32_t k = 1; total < report.dataLength && k < 100; k++) {
        char ext[16];
        FormatVolumeExtension(ext, k);
        size_t dot = installerPath.find_last_of('.');
        size_t slash = installerPath.find_last_of("\\/");
        std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                               ? installerPath.substr(0, dot)
                               : installerPath;
        std::string volume = base + ext;
        Handle v(OpenRead(volume));
        if (!v.valid() || !ReadAt(v.get(), 0, lengthBytes, 4)) {
            fail("missing volume " + volume);
            return report;
        }
        uint32_t length = LoadU32(lengthBytes);
        if (4ull + length != FileLength(v.get()))
            fail(Format("volume %s holds %llu data bytes, its head says %u", volume.c_str(),
                        (unsigned long long)(FileLength(v.get()) - 4), length));
        if (length == 0)
            fail("empty volume " + volume);
        pieces.paths.push_back(volume);
        pieces.lengths.push_back(length);
        report.volumePaths.push_back(volume);
        total += length;
    }
    report.pieceLengths = pieces.lengths;
    if (total != report.dataLength)
        fail(Format("the pieces hold %llu data bytes, the end record says %u",
                    (unsigned long long)total, report.dataLength));
    if (!report.ok())
        return report;

    // The entries and their data.
    std::string unpackedPath = TempName("pku");
    report.entries.resize(lists.size());
    for (size_t v = 0; v < lists.size(); v++) {
        const std::vector<uint8_t>& body = lists[v];
        if (body.empty()) {
            if (!report.hasPreview)
                fail(Format("version %d has no FileEntryList", (int)v));
            continue;
        }
        uint32_t count;
        const uint8_t* entry;
        if (!CheckFileEntryList(body.data(), (uint32_t)body.size(), &count, &entry)) {
            fail(Format("the FileEntryList of version %d is damaged", (int)v));
            continue;
        }
        for (uint32_t i = 0; i < count; i++, entry = NextFileEntry(entry)) {
            CheckedEntry e;
            e.version = (int)v;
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
            if (e.baseVersion != v || e.baseEntry != i)
                fail(Format("%s: base version/entry %u/%u instead of %d/%u", e.path.c_str(),
                            e.baseVersion, e.baseEntry, (int)v, i));

            if (e.packed != 0) {
                if ((uint64_t)e.offset + e.packed > report.dataLength) {
                    fail(e.path + ": data beyond the data area");
                } else {
                    uint32_t checksum = 0, unpackedCount = 0;
                    std::string error;
                    if (!UnpackEntry(pieces, e, unpackedPath, &checksum, &unpackedCount, error)) {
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
                        std::string source = lookup ? lookup((int)v, e.path) : std::string();
                        uint32_t length = 0, sourceChecksum = 0;
                        if (source.empty()) {
                            fail(e.path + ": no source file to compare with");
                        } else if (!SourceChecksum(source, &length, &sourceChecksum)) {
                            fail(e.path + ": cannot read its source " + source);
                        } else if (length != e.size || sourceChecksum != e.checksum) {
                            fail(Format("%s: entry size/checksum %u/%08X, source %u/%08X",
                                        e.path.c_str(), e.size, e.checksum, length,
                                        sourceChecksum));
                        } else if (checksum != e.checksum) {
                            fail(Format("%s: data checksum %08X, entry %08X", e.path.c_str(),
                                        checksum, e.checksum));
                        } else if (!SameFileBytes(unpackedPath, source)) {
                            fail(e.path + ": unpacked bytes differ from the source");
                        } else {
                            e.unpacked = true;
                        }
                    }
                }
            } else if (e.offset != 0 || e.size != 0 || e.checksum != 0) {
                fail(e.path + ": entry without data has an offset, size or checksum");
            }
            report.entries[v].push_back(e);
        }
    }
    DeleteFileA(unpackedPath.c_str());
    return report;
}

/*
 * Checks an installer package from end to end and gathers what it finds wrong as texts in a
 * PackageReport. CheckPackageByEntry first has CheckRecordStream walk the header records with its
 * own bounded decoder; only a stream that passes reaches the installation program's reader, which
 * loads it into g_setup. CollectPieces then measures the program file and its volumes,
 * CheckEntries unpacks the entries into one temporary file and compares them with their sources,
 * and CheckDataCoverage looks for gaps and overlaps in the data. The stages after the first share
 * g_setup, so their order matters and a process can run only one check at a time.
 */
#include "package_check.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>

#include <bzlib.h>
#include <zlib.h>

#include "package_format.h"
#include "package_records.h"
#include "data_area.h"
#include "package.h"
#include "uninstall_data.h"
#include "state.h"
#include "unpack.h"

namespace {

// Owns one Win32 file handle, with INVALID_HANDLE_VALUE meaning none. CreateFileA returns that
// same value on failure, so a failed open simply gives a Handle that is not valid. Copying is
// deleted because two owners would close the same handle twice.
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
        // Marking the handle as gone makes a second Close harmless, and the destructor always
        // calls Close once more.
        h_ = INVALID_HANDLE_VALUE;
    }
    HANDLE& get() { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

HANDLE OpenRead(const std::string& path)
{
    // Sharing both reading and writing lets the same file be open through several handles at once,
    // as happens when the installation program's reader holds a volume that CollectPieces
    // measures.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

bool ReadAt(HANDLE file, uint64_t position, void* buffer, uint32_t count)
{
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)position;
    // The read moves the file pointer to just behind the bytes read, which CheckRecordStream
    // relies on when it decodes a packed body.
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return false;
    DWORD read = 0;
    // ReadFile succeeds with a smaller count at the end of the file, so the count must be compared
    // too; a range that runs past the end is a failure.
    return ReadFile(file, buffer, count, &read, nullptr) && read == count;
}

uint64_t FileLength(HANDLE file)
{
    LARGE_INTEGER size;
    // A failed query gives 0, so callers cannot tell it from an empty file.
    return GetFileSizeEx(file, &size) ? (uint64_t)size.QuadPart : 0;
}

std::string Format(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Texts longer than 1023 characters are cut; vsnprintf still ends them with a NUL.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string TempName(const char* prefix)
{
    char folder[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // With 0 as its number GetTempFileNameA picks an unused name and also creates the empty file,
    // so whoever asks for a name has to delete the file afterwards.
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
    // An empty file counts as read and leaves bytes empty, without calling ReadAt.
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
    // The length is returned in 32 bits, where a file of exactly 4 GiB would look empty. Larger
    // sizes than 0xFFFFFFFF therefore fail, and the caller reports the source as unreadable.
    return size <= 0xFFFFFFFFull;
}

bool SameFileBytes(const std::string& a, const std::string& b)
{
    Handle fa(OpenRead(a)), fb(OpenRead(b));
    // Comparing the lengths first settles most differences without reading any contents.
    if (!fa.valid() || !fb.valid() || FileLength(fa.get()) != FileLength(fb.get()))
        return false;
    std::vector<uint8_t> ba(65536), bb(65536);
    for (;;) {
        DWORD na = 0, nb = 0;
        if (!ReadFile(fa.get(), ba.data(), 65536, &na, nullptr) ||
            !ReadFile(fb.get(), bb.data(), 65536, &nb, nullptr) || na != nb)
            return false;
        // Both counts are equal here, so zero means that both files ended together with no
        // difference found; two empty files are equal by the same path.
        if (na == 0)
            return true;
        if (memcmp(ba.data(), bb.data(), na) != 0)
            return false;
    }
}

// ---- Streams held to their stated length -----------------------------------------------------

// deflate packs at most 1032 bytes into one; the builder keeps a bzip2 stream only when it is
// shorter than the zlib one, so no stream it writes unpacks to more than this many bytes (plus
// the stream's head and tail) per packed byte. A stated length beyond that is refused unread.
const uint64_t kMostBytesPerPackedByte = 1032;
// Slack for very short streams, whose head and tail weigh more than their contents.
const uint64_t kPackedOverhead = 64;
// No header record of a package unpacks to more than this.
const uint32_t kLargestRecord = 256u << 20;

bool PlausibleUnpackedLength(uint64_t unpacked, uint64_t packed)
{
    // Ten packed bytes may claim up to 10 * 1032 + 64 = 10384 bytes. The callers pass 32-bit
    // lengths, so the 64-bit product cannot overflow.
    return unpacked <= packed * kMostBytesPerPackedByte + kPackedOverhead;
}

// What a bounded decoding found (and, when asked, the bytes it produced: never more than the
// stated length).
struct StreamCheck
{
    // Counts only blocks that were accepted: the block that would exceed the stated length is not
    // added.
    uint64_t produced = 0;
    uint32_t checksum = 0;
    // Every failing return of DecodeBounded leaves its reason here.
    std::string error;
};

// Decodes the packed stream of packedLength bytes (method byte included) from source, writing
// what it produces to out when out is valid. It stops as soon as the stream would produce more
// than expected bytes, so neither memory nor disk ever holds more than the stated length; the
// stream must then end exactly with its packed bytes and have produced exactly expected bytes.
bool DecodeBounded(PackageSource source, uint32_t packedLength, uint64_t expected, HANDLE out,
                   StreamCheck& check, std::vector<uint8_t>* kept = nullptr)
{
    const uint32_t kBlock = 65536;
    uint8_t method = 0;
    // The length is tested first, so a stream of zero bytes is refused without taking a byte that
    // belongs to whatever follows it.
    if (packedLength < 1 || ReadPackageData(source, &method, 1) != kReadOk) {
        check.error = "the stream has no method byte";
        return false;
    }
    if (method != kPackedZlib && method != kPackedBzip2) {
        check.error = Format("unknown method %u", method);
        return false;
    }
    // The codec packs no bytes as the method byte alone.
    if (packedLength == 1) {
        if (expected != 0)
            check.error = "the stream ends early";
        return expected == 0;
    }
    std::vector<uint8_t> input(kBlock), output(kBlock);
    // Packed bytes not yet taken from source; the method byte has already been read. It keeps the
    // decoder from reading into the data behind this stream.
    uint32_t remaining = packedLength - 1;
    z_stream z = {};
    bz_stream b = {};
    bool zlib = method == kPackedZlib;
    // The zeroed structures make both libraries use their default allocators. Only the decoder
    // that the method selects is started, and only that one is ended below.
    if (zlib ? inflateInit(&z) != Z_OK : BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK) {
        check.error = "the decoder cannot start";
        return false;
    }
    bool ended = false;
    for (;;) {
        uint32_t available = zlib ? z.avail_in : b.avail_in;
        // New input is read only when the decoder has used up the old, because the refill
        // overwrites the same buffer from its start.
        if (available == 0 && remaining > 0) {
            uint32_t n = remaining < kBlock ? remaining : kBlock;
            if (ReadPackageData(source, input.data(), n) != kReadOk) {
                check.error = "cannot read the stream";
                break;
            }
            remaining -= n;
            available = n;
            if (zlib) {
                z.next_in = input.data();
                z.avail_in = n;
            } else {
                b.next_in = (char*)input.data();
                b.avail_in = n;
            }
        }
        int result;
        uint32_t produced;
        if (zlib) {
            // Each round offers the whole output buffer again, so the space left over tells how
            // much this round produced.
            z.next_out = output.data();
            z.avail_out = kBlock;
            result = inflate(&z, Z_NO_FLUSH);
            produced = kBlock - z.avail_out;
        } else {
            b.next_out = (char*)output.data();
            b.avail_out = kBlock;
            result = BZ2_bzDecompress(&b);
            produced = kBlock - b.avail_out;
        }
        // Tested before the block is counted, kept or written. With 100000 bytes expected, a first
        // block of 65536 leaves room for 34464; a second block of 34465 would make 100001 and ends
        // the decoding with nothing of it stored.
        if (check.produced + produced > expected) {
            check.error = Format("the stream unpacks to more than the %llu bytes stated",
                                 (unsigned long long)expected);
            break;
        }
        // The running value goes back in with each block, so the result covers the whole output
        // and can be compared with the checksum of a whole file.
        check.checksum = RotateAddChecksum(check.checksum, output.data(), produced);
        check.produced += produced;
        if (kept)
            kept->insert(kept->end(), output.begin(), output.begin() + produced);
        DWORD written = 0;
        // An invalid out means decoding only to check. A write that stores fewer bytes than asked,
        // as on a full disk, counts as failed.
        if (produced && out != INVALID_HANDLE_VALUE &&
            (!WriteFile(out, output.data(), produced, &written, nullptr) || written != produced)) {
            check.error = "cannot write the unpacked bytes";
            break;
        }
        if (result == (zlib ? Z_STREAM_END : BZ_STREAM_END)) {
            ended = true;
            break;
        }
        // No output, no input left in the decoder and none left to read: the stream was cut short.
        // BZ2_bzDecompress reports BZ_OK in that state, so without this test the loop would never
        // end. For zlib the state shows as an error code, and testing stuck first gives it the
        // clearer message.
        bool stuck = produced == 0 && remaining == 0 && (zlib ? z.avail_in : b.avail_in) == 0;
        if (result != (zlib ? Z_OK : BZ_OK) || stuck) {
            check.error = stuck ? "the stream ends early" : Format("the stream is damaged (%d)", result);
            break;
        }
    }
    // Adds the bytes never read to those read but not used by the decoder. If a stream of 100
    // bytes after its method byte ends at byte 90, remaining is 0 and the decoder still holds 10,
    // so left is 10.
    uint32_t left = remaining + (zlib ? z.avail_in : b.avail_in);
    if (zlib)
        inflateEnd(&z);
    else
        BZ2_bzDecompressEnd(&b);
    // The loop has already set the error on each way out that did not reach the stream's end.
    if (!ended)
        return false;
    if (left != 0) {
        check.error = Format("%u packed bytes follow the end of the stream", left);
        return false;
    }
    // Only too few bytes can be found here, since the loop stops before producing too many.
    if (check.produced != expected) {
        check.error = Format("the stream unpacks to %llu bytes, %llu stated",
                             (unsigned long long)check.produced, (unsigned long long)expected);
        return false;
    }
    return true;
}

// Positions the installation program's data-area reader at the entry's data.
bool SeekEntry(const CheckedEntry& entry, std::string& error)
{
    // The data area is opened for the first entry that needs it and then stays open for the
    // following ones; CheckPackageByEntry closes it after the last.
    if (g_setup.dataHandle == INVALID_HANDLE_VALUE && OpenDataArea() != kStateNone) {
        error = "cannot open the data area";
        return false;
    }
    if (SeekPackageData(entry.offset) != kSeekOk || g_setup.context.errorState != kStateNone) {
        error = std::string("cannot seek in the data area: ") + g_setup.errorArgument;
        // The error state is global and is tested above, so leaving it set would make the seek for
        // each following entry look failed as well.
        g_setup.context.errorState = kStateNone;
        return false;
    }
    return true;
}

// Unpacks an entry's stream from the data area into the file unpackedPath; checksum and count of
// the result. The stream is first decoded only as far as the entry's size allows, and must end
// there; then the installation program's own decoder unpacks it and must agree.
bool UnpackEntry(const CheckedEntry& entry, const std::string& unpackedPath, uint32_t* checksum,
                 uint32_t* count, std::string& error)
{
    // CREATE_ALWAYS empties the file of the entry before. It is opened without sharing, so the
    // comparing functions can open it only after out has closed it on return.
    Handle out(CreateFileA(unpackedPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr));
    if (!out.valid()) {
        error = "cannot create a temporary file";
        return false;
    }
    StreamCheck bounded;
    if (!SeekEntry(entry, error))
        return false;
    // Nothing is written in this pass. UnpackToFile below is not told how many bytes to expect, so
    // the stream has to prove its length before that call may fill the disk.
    if (!DecodeBounded(DataAreaSource(), entry.packed, entry.size, INVALID_HANDLE_VALUE, bounded)) {
        error = bounded.error;
        return false;
    }
    // The first pass has moved the reader to the end of the stream; the second has to start at the
    // method byte again.
    if (!SeekEntry(entry, error))
        return false;
    int result = UnpackToFile(out.get(), DataAreaSource(), entry.packed, checksum, count);
    if (result != kUnpackOk) {
        error = Format("unpacking failed with result %d", result);
        return false;
    }
    // Two independent decodings of the same bytes must agree in both count and checksum.
    if (*count != bounded.produced || *checksum != bounded.checksum) {
        error = Format("the installation program's decoder gives %u bytes (checksum %08X), the "
                       "stream holds %llu (checksum %08X)",
                       *count, *checksum, (unsigned long long)bounded.produced, bounded.checksum);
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
    // The flags must be 0, which rules out a packed record, and 4 bytes is the size of the two
    // counts read next.
    if (NextRecord(cursor, &header, &body) != kWalkRecord || header.id != kRecordTextList ||
        header.flags != 0 || header.size < 4) {
        error = "the uninstaller texts do not start with a TextList";
        return false;
    }
    // The body starts with two 16-bit numbers, the count of lists and the count of texts; the
    // first text follows at offset 4.
    uint32_t n = LoadU16(body + 2), at = 4;
    if (LoadU16(body) != 1) {
        error = "the uninstaller TextList does not hold one list";
        return false;
    }
    for (uint32_t i = 0; i < n; i++) {
        // The first test makes sure the two length bytes lie inside the record before the second
        // reads them. In a record of 11 bytes a text at offset 4 may be 5 bytes long: 4 + 2 + 5 =
        // 11 just fits.
        if (at + 2 > header.size || at + 2 + LoadU16(body + at) > header.size) {
            error = "an uninstaller text runs past its record";
            return false;
        }
        uint16_t length = LoadU16(body + at);
        texts.push_back(std::string((const char*)body + at + 2, length));
        at += 2 + length;
    }
    // The size is compared before NextRecord overwrites header with the next record. The cursor
    // must then stand at the end of the file, so that nothing follows the end record.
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

// Compares paths without regard to case and gives the first match. The result points into the
// report, so it holds only while the report lives and its entries do not change. It is null for a
// version out of range, which covers every version when the check stopped before entries was
// sized.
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
// The observer is handed no target of its own, so records go to the vector that g_records points
// at; that must be set before the observer is installed.
void CollectRecord(const PackageRecordHeader& header, uint32_t)
{
    g_records->push_back({header.id, header.flags, header.size});
}

std::string AbsolutePath(const std::string& path)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small. In
    // both cases the path is used as given.
    return n && n < MAX_PATH ? std::string(full) : path;
}

// The records that the builder writes into a package.
bool IsBuilderRecord(uint16_t id)
{
    // The end record is not in the list because CheckRecordStream handles it before asking.
    switch (id) {
    case kRecordSetupSettings:
    case kRecordWizardBitmaps:
    case kRecordBackgroundBitmap:
    case kRecordBackgroundTitle:
    case kRecordFileEntryList:
    case kRecordPreviewSelector:
    case kRecordBackgroundTitleStyle:
    case kRecordVersionRecord:
    case kRecordUninstallerImage:
    case kRecordBackgroundSizes:
    case kRecordVersionUninstallData:
        return true;
    default:
        return false;
    }
}

// The body of an uninstall-data record for the checks below: the tables take every record.
void* AllocateTable(size_t size) { return malloc(size); }
// The three functions share the C heap, so a table grown by one can be released by another.
void* ReallocateTable(void* block, size_t size) { return realloc(block, size); }
void ReleaseTable(void* block) { free(block); }

// What is wrong with the body of a record the builder writes (its unpacked bytes), or "" when
// its layout holds: every count, offset and length inside the body, nothing after its last part.
std::string CheckRecordBody(uint16_t id, const std::vector<uint8_t>& body, uint32_t& backgrounds)
{
    // A body that gets here is never empty: plain ones hold 1 to 7 bytes and unpacked ones at
    // least 8. The title check depends on that when it looks at the last byte.
    uint32_t length = (uint32_t)body.size();
    const uint8_t* b = body.data();
    switch (id) {
    case kRecordSetupSettings: {
        if (length < kSetupSettingsHeadSize)
            return "the settings are shorter than their head";
        // Computed in 64 bits, because a large offset or count could wrap round in 32 bits and
        // seem to lie inside the record.
        uint64_t barEnd = (uint64_t)LoadU32(b + kSettingsBarOffset) +
                          (uint64_t)kControlTemplateSize * LoadU32(b + kSettingsBarCount);
        return barEnd > length ? "the button-bar controls lie outside the settings" : "";
    }
    case kRecordWizardBitmaps: {
        // Dividing the length avoids multiplying the count, which could overflow: a count of
        // 0x40000000 times 4 is 0 in 32 bits. A body of 20 bytes has room for (20 - 4) / 4 = 4
        // offsets.
        if (length < 4 || (length - 4) / 4 < LoadU32(b))
            return "the bitmap offsets lie outside the record";
        // The first byte behind the offset table, 16 for three bitmaps. No bitmap may start before
        // it.
        uint32_t n = LoadU32(b), first = 4 + 4 * n;
        for (uint32_t i = 0; i < n; i++) {
            uint32_t at = LoadU32(b + 4 + 4 * i);
            // An offset of 0 is accepted as a bitmap that is not there. Testing at > length first
            // keeps length - at from wrapping below zero.
            if (at != 0 && (at < first || at > length || length - at < kBitmapInfoHeaderSize))
                return Format("wizard bitmap %u lies outside the record", i);
        }
        return "";
    }
    case kRecordBackgroundSizes:
        // Each size takes 8 bytes after the 4-byte count, so three sizes need a record of exactly
        // 28 bytes.
        if (length < 4 || (uint64_t)LoadU32(b) * 8 + 4 != length)
            return "the background sizes do not fill their record";
        // The caller keeps this number from record to record. Each background bitmap takes one
        // off, so the sizes must come before the bitmaps, and what is left at the end are missing
        // bitmaps.
        backgrounds = LoadU32(b);
        return "";
    case kRecordBackgroundBitmap:
        if (backgrounds == 0)
            return "a background bitmap without its size";
        backgrounds--;
        return IsCompleteBitmapFile(b, length) ? "" : "the background bitmap is not a whole bitmap";
    case kRecordBackgroundTitle:
        // The first NUL must be the last byte, at index 5 for a title of five letters. If there is
        // none, memchr returns null, which differs from the last byte too.
        return memchr(b, 0, length) != b + length - 1 ? "the title does not end with its only NUL"
                                                      : "";
    case kRecordBackgroundTitleStyle:
        return length == kBackgroundTitleStyleSize ? "" : "the title style is not 72 bytes";
    case kRecordVersionUninstallData: {
        // The uninstaller's settings and registry keys, framed as uninstall-data records.
        UninstallAllocator memory = {AllocateTable, ReallocateTable, ReleaseTable};
        UninstallTables tables = {};
        uint32_t at = 0;
        std::string error;
        while (at < length && error.empty()) {
            if (length - at < kRecordHeaderSize) {
                error = "the uninstall data ends inside a record header";
                break;
            }
            PackageRecordHeader h = DecodeRecordHeader(b + at);
            at += kRecordHeaderSize;
            // The size is compared with what is left before AddUninstallRecord gets the body, so
            // it is never handed a record that runs past the end.
            if ((h.id != kRecordUninstallSettings && h.id != kRecordRegistryList) || h.flags != 0 ||
                h.size > length - at || AddUninstallRecord(&tables, &memory, h, b + at) != 0)
                error = Format("uninstall-data record 0x%X is damaged", h.id);
            at += h.size;
        }
        if (error.empty() && !tables.settings)
            error = "the uninstall data has no settings";
        // The loop leaves by break or by its condition, never by return, so that tables filled
        // before an error are released as well.
        FreeUninstallTables(&tables, &memory);
        return error;
    }
    default:
        // The settings' layouts, the version record and the file list are checked by the
        // installation program's reader; the uninstaller image by its data slot.
        return "";
    }
}

// Walks the record stream on its own before the installation program's reader sees it: every
// record must be one the builder writes, lie inside the file, be packed exactly when its body is
// 8 bytes or longer (the preview selector never), and a packed body must unpack to exactly its
// stated length with nothing after its stream; the records a package needs must be there in an
// order the reader accepts. Nothing is allocated for what a record claims: a packed body is
// decoded only as far as its stated length, and only when the length is one that its packed
// bytes can hold. False (with the reasons in the report) when the stream is refused.
bool CheckRecordStream(const std::string& installerPath, uint64_t fileLength,
                       PackageReport& report)
{
    // This only notes an error. The walk goes on unless a return follows, so one run can report
    // several faults.
    auto fail = [&](const std::string& text) { report.errors.push_back(text); };
    Handle file(OpenRead(installerPath));
    // Reads just far enough to hold a marker at the last allowed offset, or the whole file when it
    // is shorter.
    uint32_t scan = (uint32_t)std::min<uint64_t>(fileLength, kPackageMarkerLastOffset + kPackageMarkerSize);
    std::vector<uint8_t> head(scan);
    if (!file.valid() || !ReadAt(file.get(), 0, head.data(), scan)) {
        fail("cannot read the program's start");
        return false;
    }
    const uint8_t* marker = nullptr;
    // Without this test a file shorter than the first offset would make the unsigned subtraction
    // wrap to a huge length.
    if (scan > kPackageMarkerFirstOffset)
        marker = FindPackageMarker(head.data() + kPackageMarkerFirstOffset,
                                   scan - kPackageMarkerFirstOffset, kPackageMarkerTag);
    if (!marker) {
        fail("no package marker between offsets 1020 and 199994");
        return false;
    }

    int settings = 0, versions = 0, lists = 0, backgroundSizes = 0, selectors = 0, images = 0;
    uint32_t backgrounds = 0;   // background bitmaps that the sizes still announce
    bool versionHasList = false, versionHasUninstallData = false;
    // The record stream starts directly behind the marker.
    uint64_t position = (uint64_t)(marker - head.data()) + kPackageMarkerSize;
    for (;;) {
        uint8_t bytes[kRecordHeaderSize];
        // A stream without an end record is noticed here, when a header no longer fits in the
        // file.
        if (!ReadAt(file.get(), position, bytes, kRecordHeaderSize)) {
            fail(Format("the record stream ends at %llu without an end record",
                        (unsigned long long)position));
            return false;
        }
        PackageRecordHeader h = DecodeRecordHeader(bytes);
        uint64_t body = position + kRecordHeaderSize;
        // Handled before the size test below because this record's size is no body length:
        // CheckPackageByEntry takes it as the length of the data area, which may exceed this file
        // when there are volumes.
        if (h.id == kRecordEnd) {
            if (h.flags != 0)
                fail(Format("the end record has flags 0x%X", h.flags));
            break;
        }
        std::string where = Format("record 0x%X at %llu", h.id, (unsigned long long)position);
        if (!IsBuilderRecord(h.id)) {
            fail(where + " is not a record the builder writes");
            return false;
        }
        // The sum is in 64 bits and cannot wrap. From here on the body is known to lie in the
        // file, so the plain branch may allocate h.size bytes.
        if (h.size == 0 || body + h.size > fileLength || (h.flags & ~kRecordFlagPacked)) {
            fail(where + (h.size == 0 ? " is empty"
                          : (h.flags & ~kRecordFlagPacked) ? " has unknown flags"
                                                            : " runs past the end of the file"));
            return false;
        }
        bool packed = (h.flags & kRecordFlagPacked) != 0;
        std::vector<uint8_t> content;   // the record's unpacked body, once it is known sound
        bool sound = false;
        // This record never becomes sound, so its value is not looked at here, only its form.
        if (h.id == kRecordPreviewSelector) {
            if (packed || h.size != kPreviewSelectorSize)
                fail(where + ": a preview selector is 4 plain bytes");
        } else if (!packed) {
            content.resize(h.size);
            if (h.size >= 8)
                fail(Format("%s is stored plain although it is %u bytes long", where.c_str(),
                            h.size));
            else
                sound = ReadAt(file.get(), body, content.data(), h.size);
        } else {
            uint8_t lengthBytes[4];
            // There must be room for the stated length and at least the method byte. The read also
            // leaves the file pointer at the start of the stream, where FileSource, which is given
            // no position, goes on.
            if (h.size < kPackedBodyLengthSize + 1 ||
                !ReadAt(file.get(), body, lengthBytes, 4)) {
                fail(where + ": a packed body too short for its length and stream");
                return false;
            }
            uint32_t unpacked = LoadU32(lengthBytes);
            StreamCheck check;
            // Such a body should have been stored plain. The limits are tested in order of cost,
            // and decoding comes last.
            if (unpacked < 8) {
                fail(Format("%s is packed although its body is %u bytes long", where.c_str(),
                            unpacked));
            } else if (unpacked > kLargestRecord ||
                       !PlausibleUnpackedLength(unpacked, h.size - kPackedBodyLengthSize)) {
                fail(Format("%s claims %u unpacked bytes from %u packed ones", where.c_str(),
                            unpacked, h.size - kPackedBodyLengthSize));
            } else if (!DecodeBounded(FileSource(file.get()), h.size - kPackedBodyLengthSize,
                                      unpacked, INVALID_HANDLE_VALUE, check, &content)) {
                // The walk can go on after a damaged stream, since the next record's place follows
                // from h.size alone. What content holds by then may be incomplete and is not used,
                // as sound stays false.
                fail(where + ": " + check.error);
            } else {
                sound = true;
            }
        }
        if (sound) {
            std::string error = CheckRecordBody(h.id, content, backgrounds);
            if (!error.empty())
                fail(where + ": " + error);
        }

        switch (h.id) {
        case kRecordSetupSettings: settings++; break;
        case kRecordPreviewSelector: selectors++; break;
        case kRecordUninstallerImage: images++; break;
        case kRecordBackgroundSizes: backgroundSizes++; break;
        case kRecordVersionRecord:
            versions++;
            versionHasList = versionHasUninstallData = false;
            // Only sound records are kept, so a report with errors may hold fewer version records
            // than the stream does.
            if (sound)
                report.versionRecords.push_back(content);
            break;
        case kRecordFileEntryList:
        case kRecordVersionUninstallData: {
            bool list = h.id == kRecordFileEntryList;
            bool& seen = list ? versionHasList : versionHasUninstallData;
            // File lists and uninstall data belong to the latest VersionRecord, which cleared both
            // marks. One before the first version, or a second for the same version, is an error.
            if (versions == 0 || seen)
                fail(where + ": not the version's own record after its VersionRecord");
            seen = true;
            lists += list ? 1 : 0;
            break;
        }
        default:
            break;
        }
        position = body + h.size;
    }
    if (settings != 1)
        fail(Format("%d SetupSettings records, one expected", settings));
    if (selectors > 1 || images > 1 || backgroundSizes > 1)
        fail("a record that a package holds once is repeated");
    // Second lists and lists before the first version were refused above, so equal totals mean
    // exactly one list for each version. Without a preview selector there must be at least one
    // version.
    if (selectors == 0 && (versions == 0 || lists != versions))
        fail(Format("%d versions with %d file lists", versions, lists));
    if (selectors == 1 && lists != 0)
        fail("a preview package with file lists");
    // Sizes for three bitmaps followed by only two bitmaps leave 1 here.
    if (backgrounds != 0)
        fail(Format("%u background bitmaps announced by the sizes are missing", backgrounds));
    return report.ok();
}

// The entries of version v as the reader selected them, their data unpacked and compared.
void CheckEntries(PackageReport& report, int v, const EntrySourceLookup& lookup,
                  const std::string& unpackedPath,
                  std::vector<std::pair<uint32_t, uint32_t>>& dataRanges)
{
    auto fail = [&](const std::string& text) { report.errors.push_back(text); };
    // Sets firstEntry and entryCount in g_setup, which the walk below uses.
    SelectVersion(v);
    if (!g_setup.versions[v].fileList.data) {
        // Only a preview package may have versions without a file list; it then has no entries to
        // check.
        if (!report.hasPreview)
            fail(Format("version %d has no FileEntryList", v));
        return;
    }
    const uint8_t* entry = g_setup.firstEntry;
    // The step also runs after continue, so at the end entry points just behind the last one,
    // which the check after the loop needs.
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
        // Each entry must name itself as its base: entry 5 of version 0 has to say 0/5.
        if (e.baseVersion != (uint32_t)v || e.baseEntry != i)
            fail(Format("%s: base version/entry %u/%u instead of %d/%u", e.path.c_str(),
                        e.baseVersion, e.baseEntry, v, i));
        // An entry without data takes no part of the data area, so it adds no range and has
        // nothing to unpack.
        if (e.packed == 0) {
            if (e.offset != 0 || e.size != 0 || e.checksum != 0)
                fail(e.path + ": entry without data has an offset, size or checksum");
            report.entries[v].push_back(e);
            continue;
        }
        // Noted before the data is checked, so that a damaged entry is not reported a second time
        // as a gap in the data area.
        dataRanges.push_back({e.offset, e.packed});
        uint32_t checksum = 0, unpackedCount = 0;
        std::string error;
        // Each test in this chain relies on those before it: the range must lie in the data area
        // and the size be plausible before anything is unpacked, and the temporary file holds this
        // entry's bytes only once UnpackEntry has succeeded.
        if ((uint64_t)e.offset + e.packed > report.dataLength) {
            fail(e.path + ": data beyond the data area");
        } else if (!PlausibleUnpackedLength(e.size, e.packed)) {
            fail(Format("%s: %u bytes cannot come from %u packed bytes", e.path.c_str(), e.size,
                        e.packed));
        } else if (!UnpackEntry(e, unpackedPath, &checksum, &unpackedCount, error)) {
            fail(e.path + ": " + error);
        } else if (unpackedCount != e.size) {
            fail(Format("%s: unpacks to %u bytes, the entry says %u", e.path.c_str(),
                        unpackedCount, e.size));
        } else if (e.kind & kEntryKindUninstaller) {
            // The data of an uninstaller entry is a texts stream and not a copy of a file, so it
            // is parsed instead of compared with a source.
            std::vector<std::string> texts;
            if (ReadUninstallerTexts(unpackedPath, texts, error))
                report.uninstallerTexts.push_back(texts);
            else
                fail(e.path + ": " + error);
            e.unpacked = true;
        } else {
            // An empty function and an empty answer are treated alike: the entry has data but no
            // source, which is an error.
            std::string source = lookup ? lookup(e) : std::string();
            uint32_t length = 0, sourceChecksum = 0;
            if (source.empty()) {
                fail(e.path + ": no source file to compare with");
            } else if (!SourceChecksum(source, &length, &sourceChecksum)) {
                fail(e.path + ": cannot read its source " + source);
            } else if (length != e.size || sourceChecksum != e.checksum) {
                // The entry is held against the source first and the unpacked data against the
                // entry next, so the message tells which of the two is off.
                fail(Format("%s: entry size/checksum %u/%08X, source %u/%08X", e.path.c_str(),
                            e.size, e.checksum, length, sourceChecksum));
            } else if (checksum != e.checksum) {
                fail(Format("%s: data checksum %08X, entry %08X", e.path.c_str(), checksum,
                            e.checksum));
            } else if (!SameFileBytes(unpackedPath, source)) {
                // Equal checksums do not prove equal contents, so the bytes themselves are
                // compared last.
                fail(e.path + ": unpacked bytes differ from the source");
            } else {
                e.unpacked = true;
            }
        }
        // Entries with errors are recorded too. Each pass adds exactly one, so an entry's place in
        // the report equals its index.
        report.entries[v].push_back(e);
    }
    const RecordBlock& list = g_setup.versions[v].fileList;
    // A list without entries consists of its 4-byte count alone. Otherwise the walk must have
    // stopped exactly at the end of the list.
    if (g_setup.entryCount == 0 ? list.length != 4 : entry != list.data + list.length)
        fail(Format("the FileEntryList of version %d holds bytes after its last entry", v));
}

// The pieces of the data area: the program file's, then each volume's, opened by the reader.
void CollectPieces(PackageReport& report, uint64_t fileLength)
{
    auto fail = [&](const std::string& text) { report.errors.push_back(text); };
    if (OpenDataArea() != kStateNone) {
        fail("cannot open the data area");
        return;
    }
    // The program file's piece comes first, so the volume at place k of volumePaths has its length
    // at place k + 1 here.
    report.pieceLengths.push_back(g_setup.pieceLength);
    // The data head is 4 bytes long. With the data area at 5000 and a piece of 1000 bytes the file
    // must be 6004 bytes long.
    if ((uint64_t)g_setup.dataStart + 4 + g_setup.pieceLength != fileLength)
        fail(Format("the program file holds %llu bytes after its data head, the head says %u",
                    (unsigned long long)(fileLength - g_setup.dataStart - 4),
                    g_setup.pieceLength));
    // Volumes are opened only while the pieces so far are short of the length that the end record
    // states.
    while ((uint64_t)g_setup.earlierTotal + g_setup.pieceLength < report.dataLength) {
        if (OpenNextVolume() == INVALID_HANDLE_VALUE) {
            fail(std::string("missing volume ") + g_setup.volumePath);
            return;
        }
        // Copied now, because volumePath belongs to the shared state and the report has to keep
        // each name.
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
    // The last piece may also overshoot: pieces of 600 and 500 bytes against 1000 stated end the
    // loop with 1100.
    if (total != report.dataLength)
        fail(Format("the pieces hold %llu data bytes, the end record says %u",
                    (unsigned long long)total, report.dataLength));
    CloseDataArea();
}

// The entries' data, shared ranges counted once, must fill the data area exactly: no byte of it
// belongs to no entry, and no two entries overlap.
void CheckDataCoverage(PackageReport& report, std::vector<std::pair<uint32_t, uint32_t>>& ranges)
{
    std::sort(ranges.begin(), ranges.end());
    // Entries that share data have the same offset and length and count once; sorting puts them
    // side by side, as unique requires. Ranges with the same start but different lengths both stay
    // and are reported as an overlap.
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
    uint64_t next = 0;
    for (const auto& r : ranges) {
        // next is the first byte not yet covered. For the ranges (0, 100), (100, 50) and (200, 10)
        // it goes from 100 to 150, and the third range then reveals bytes 150 to 199 as unused.
        if (r.first > next)
            report.errors.push_back(Format("data-area bytes %llu to %u belong to no entry",
                                           (unsigned long long)next, r.first - 1));
        else if (r.first < next)
            report.errors.push_back(Format("the data at %u overlaps the data before it", r.first));
        // The maximum keeps a short range inside a longer one from moving the mark back: after (0,
        // 100), the range (10, 5) leaves it at 100 and not 15.
        next = std::max<uint64_t>(next, (uint64_t)r.first + r.second);
    }
    if (next < report.dataLength)
        report.errors.push_back(Format("the last %llu bytes of the data area belong to no entry",
                                       (unsigned long long)(report.dataLength - next)));
}

} // namespace

PackageReport CheckPackage(const std::string& installerPath, const SourceLookup& lookup)
{
    // Adapts a lookup by version and path to one by entry. An empty lookup answers with an empty
    // string, which CheckEntries reports as a missing source.
    return CheckPackageByEntry(installerPath, [&](const CheckedEntry& e) {
        return lookup ? lookup(e.version, e.path) : std::string();
    });
}

PackageReport CheckPackageByEntry(const std::string& installerPath, const EntrySourceLookup& lookup)
{
    PackageReport report;
    auto fail = [&](const std::string& text) { report.errors.push_back(text); };

    uint64_t fileLength;
    {
        // The inner block closes this handle before the other stages open the file themselves.
        Handle file(OpenRead(installerPath));
        if (!file.valid()) {
            fail("cannot open " + installerPath);
            return report;
        }
        fileLength = FileLength(file.get());
    }

    // Returning here needs no cleanup, since g_setup has not been touched yet.
    if (!CheckRecordStream(installerPath, fileLength, report))
        return report;

    // The package as the installation program reads it (silently: no message box).
    InitSetupState();
    lstrcpynA(g_setup.packagePath, AbsolutePath(installerPath).c_str(), kPathSize);
    g_setup.context.silent = 1;
    // Set before the observer is installed, because CollectRecord writes through it.
    g_records = &report.records;
    g_recordObserver = CollectRecord;
    bool read = ReadPackageHeader();
    // Removed at once: g_records points into this call's report, and the observer must not write
    // there once it is gone.
    g_recordObserver = nullptr;
    if (g_setup.packageStart == 0) {
        fail("no package marker between offsets 1020 and 199994");
        FreePackageRecords();
        return report;
    }
    report.markerOffset = g_setup.packageStart - kPackageMarkerSize;
    // The end record carries the length of the data area as its size. It is taken before read is
    // tested, so a refused package still reports it when its end was reached.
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
        // Behind the image's marker there must be 4 more bytes, the value that LoadU32 reads
        // below.
        if (!m || m + kPackageMarkerSize + 4 > g_setup.uninstallerImage.data +
                                                   g_setup.uninstallerImage.length)
            fail("the uninstaller image has no data slot");
        else
            report.uninstallDataOffset = LoadU32(m + kPackageMarkerSize);
    }

    CollectPieces(report, fileLength);
    // Entries are unpacked only when the pieces add up; otherwise entries stays empty and Find
    // returns null.
    if (report.ok()) {
        std::string unpackedPath = TempName("pku");
        // CheckEntries indexes this by version, so it must have its full size before the loop.
        report.entries.resize(report.versionCount);
        std::vector<std::pair<uint32_t, uint32_t>> dataRanges;
        for (int v = 0; v < report.versionCount; v++)
            CheckEntries(report, v, lookup, unpackedPath, dataRanges);
        CheckDataCoverage(report, dataRanges);
        for (const std::vector<CheckedEntry>& list : report.entries)
            for (const CheckedEntry& e : list)
                if ((e.kind & kEntryKindUninstaller) && e.packed != 0 &&
                    report.uninstallerImageLength == 0) {
                    report.errors.push_back(e.path + ": an uninstaller entry without the "
                                                     "UninstallerImage record");
                    // Leaves only the inner loop, so the error appears at most once for each
                    // version.
                    break;
                }
        CloseDataArea();
        // TempName created this file and each unpacked entry overwrote it, so one deletion is
        // enough.
        DeleteFileA(unpackedPath.c_str());
    }
    // Comes last because the entry walks read the file lists held in these records.
    FreePackageRecords();
    return report;
}

/*
 * Walks the records of a built program, from the package marker to the end record, and stores
 * chosen ones again without packing. Both public functions step from header to header by the
 * stored body size; GetBody unpacks a body and AppendRecord writes the new record.
 * WriteSilentInstaller collects its result in a second buffer and writes it to a file, while
 * StoreRecordUnpacked splices one record into the caller's buffer. In both, position stands at a
 * record header whenever the loop starts a new round.
 */
#include "silent_package.h"

#include <bzlib.h>
#include <zlib.h>

#include <vector>

#include "package_format.h"
#include "package_records.h"
#include "testio.h"

namespace {

// The unpacked body of a record (a packed body is u32 unpacked length + method byte + stream).
bool GetBody(const PackageRecordHeader& header, const uint8_t* body, std::vector<uint8_t>* out)
{
    if (!(header.flags & kRecordFlagPacked)) {
        out->assign(body, body + header.size);
        return true;
    }
    // Five bytes are the 32-bit length and the method byte; with less, the reads below would leave
    // the body.
    if (header.size < 5)
        return false;
    uint32_t length = LoadU32(body);
    out->assign(length, 0);
    const uint8_t* stream = body + 5;
    uint32_t streamLength = header.size - 5;
    if (body[4] == kPackedZlib) {
        // produced goes in as the room available and comes back as the bytes written. Comparing it
        // with length refuses a stream that ends early; one that holds more than the room fails in
        // the call itself.
        uLongf produced = length;
        return uncompress(out->data(), &produced, stream, streamLength) == Z_OK &&
               produced == length;
    }
    if (body[4] == kPackedBzip2) {
        unsigned int produced = length;
        return BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out->data()), &produced,
                                          const_cast<char*>(reinterpret_cast<const char*>(stream)),
                                          streamLength, 0, 0) == BZ_OK &&
               produced == length;
    }
    return false;
}

// The flags are 0, so the record reads as unpacked and its size field is the length of the body as
// it stands.
void AppendRecord(std::vector<uint8_t>& out, uint16_t id, const std::vector<uint8_t>& body)
{
    uint8_t header[kRecordHeaderSize];
    EncodeRecordHeader({id, 0, static_cast<uint32_t>(body.size())}, header);
    out.insert(out.end(), header, header + kRecordHeaderSize);
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

bool WriteSilentInstaller(const std::string& from, const std::string& to,
                          const std::string& installFolder, std::string* error)
{
    std::vector<uint8_t> file = ReadFileBytes(from);
    const uint32_t searchStart = kPackageMarkerFirstOffset;
    // This check also keeps the subtraction below from wrapping around.
    if (file.size() < searchStart + kPackageMarkerSize) {
        *error = "not an installation program: " + from;
        return false;
    }
    // The window is cut so that a marker may start at the last allowed offset but not behind it.
    // With a first offset of 100, a last of 500 and a marker of 6 bytes, at most 406 bytes are
    // searched: 100 to 505.
    uint32_t window = static_cast<uint32_t>(file.size()) - searchStart;
    if (window > kPackageMarkerLastOffset + kPackageMarkerSize - searchStart)
        window = kPackageMarkerLastOffset + kPackageMarkerSize - searchStart;
    const uint8_t* marker = FindPackageMarker(file.data() + searchStart, window, kPackageMarkerTag);
    if (!marker) {
        *error = "no package in " + from;
        return false;
    }
    uint32_t position = static_cast<uint32_t>(marker - file.data()) + kPackageMarkerSize;
    // The stub and the marker are copied unchanged; records are appended behind them.
    std::vector<uint8_t> out(file.begin(), file.begin() + position);
    for (;;) {
        if (file.size() - position < kRecordHeaderSize) {
            *error = "the package has no end record";
            return false;
        }
        PackageRecordHeader header = DecodeRecordHeader(file.data() + position);
        // The end record is recognised before the size check, because its size field tells the
        // length of the whole data area, part of which may lie in volume files. It is copied with
        // all that follows it.
        if (header.id == kRecordEnd) {
            out.insert(out.end(), file.begin() + position, file.end());
            break;
        }
        uint32_t bodyAt = position + kRecordHeaderSize;
        // Comparing with the bytes left, instead of adding size to bodyAt, avoids a 32-bit
        // overflow on a damaged size.
        if (header.size > file.size() - bodyAt) {
            *error = "a record runs past the end of the file";
            return false;
        }
        bool settings = header.id == kRecordSetupSettings;
        bool version = header.id == kRecordVersionRecord && !installFolder.empty();
        // Version records are rewritten only when a folder was given; otherwise they are copied
        // and stay packed.
        if (settings || version) {
            std::vector<uint8_t> body;
            // The body must hold at least the fixed head, since the fields are changed at fixed
            // offsets in it.
            if (!GetBody(header, file.data() + bodyAt, &body) ||
                body.size() < (settings ? kSetupSettingsHeadSize : kVersionRecordHeadSize)) {
                *error = "a header record cannot be unpacked";
                return false;
            }
            if (settings) {
                // The flag is added to the others, which keep their values.
                StoreU32(body.data() + kSettingsFlags,
                         LoadU32(body.data() + kSettingsFlags) | kSetupSilent);
            } else {
                // The new folder goes behind the record's strings; only its offset changes.
                StoreU32(body.data() + kVersionInstallFolder, static_cast<uint32_t>(body.size()));
                // In a body of 300 bytes the offset becomes 300 and "C:\X" with its terminator
                // extends it to 305; the former folder's bytes stay where they are, so the other
                // offsets remain valid.
                body.insert(body.end(), installFolder.begin(), installFolder.end());
                body.push_back(0);
            }
            AppendRecord(out, header.id, body);
        } else {
            out.insert(out.begin() + out.size(), file.begin() + position,
                       file.begin() + bodyAt + header.size);
        }
        // The step uses the size from the source file, not that of the rewritten body.
        position = bodyAt + header.size;
    }
    WriteFileBytes(to, out);
    // Reading the file back is how a failed or partial write is noticed.
    if (ReadFileBytes(to) != out) {
        *error = "cannot write " + to;
        return false;
    }
    return true;
}

// The program is changed only after the body has been unpacked, so it is left as it was whenever
// the result is false.
bool StoreRecordUnpacked(std::vector<uint8_t>& program, uint16_t id)
{
    if (program.size() < kPackageMarkerFirstOffset)
        return false;
    const uint8_t* marker = FindPackageMarker(program.data() + kPackageMarkerFirstOffset,
                                              static_cast<uint32_t>(program.size()) -
                                                  kPackageMarkerFirstOffset,
                                              kPackageMarkerTag);
    if (!marker)
        return false;
    size_t position = static_cast<size_t>(marker - program.data()) + kPackageMarkerSize;
    while (program.size() - position >= kRecordHeaderSize) {
        PackageRecordHeader header = DecodeRecordHeader(program.data() + position);
        size_t bodyAt = position + kRecordHeaderSize;
        // Reaching the end record means that the id was not found; a size beyond the buffer ends
        // the search the same way.
        if (header.id == kRecordEnd || header.size > program.size() - bodyAt)
            return false;
        // An empty record with the id is passed over, and the search goes on to a later one.
        if (header.id == id && header.size != 0) {
            std::vector<uint8_t> body, record;
            if (!GetBody(header, program.data() + bodyAt, &body))
                return false;
            AppendRecord(record, id, body);
            // Both steps work at position, which stays valid because the bytes before it do not
            // move; what follows shifts by the difference in size.
            program.erase(program.begin() + position, program.begin() + bodyAt + header.size);
            program.insert(program.begin() + position, record.begin(), record.end());
            return true;
        }
        position = bodyAt + header.size;
    }
    return false;
}

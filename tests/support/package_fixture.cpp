/*
 * Turns the plain structs of a test into the bytes of an installation program and its volume
 * files. Write drives this in two passes: the first packs the entries' data into one data area and
 * stores the resulting offsets, lengths and checksums in the entries, the second builds the
 * records that quote these values. The ...Body functions make the contents of records and
 * RecordBytes puts a header before them. The bodies of the INI, registry and text-file lists are
 * made beforehand by the test and reach Write through the Version fields. Among the small helpers,
 * Put overwrites bytes that exist and Append grows the buffer.
 */
#include "package_fixture.h"

#include <string.h>

#include <functional>

#include "classlib.h"
#include "codec.h"
#include "entry_lists.h"
#include "pack_writer.h"
#include "package_records.h"
#include "testio.h"

namespace fixture {

namespace {

// The buffer must already reach to at + 2: nothing is grown or checked here.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    StoreU16(b.data() + at, v);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    StoreU32(b.data() + at, v);
}
// The buffer grows before the value is stored, since PutU32 only overwrites: a buffer of 10 bytes
// becomes 14 and the value goes to offset 10.
void AppendU32(std::vector<uint8_t>& b, uint32_t v)
{
    b.resize(b.size() + 4);
    PutU32(b, b.size() - 4, v);
}
// An empty string still takes its zero byte, so a reader that counts strings stays in step.
void AppendString(std::vector<uint8_t>& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
void Append(std::vector<uint8_t>& b, const std::vector<uint8_t>& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

std::vector<uint8_t> MemBytes(CMemFile& file)
{
    return MemFileBytes(file);
}

}  // namespace

namespace {

// Common frame of the three system entry lists: a 16-bit count, then the entries, each appended by
// put(body, index). The id goes to the scrambler along with the bytes.
std::vector<uint8_t> EntryListBody(uint16_t id, size_t count,
                                   const std::function<void(std::vector<uint8_t>&, size_t)>& put)
{
    std::vector<uint8_t> body(2);
    PutU16(body, 0, (uint16_t)count);
    for (size_t i = 0; i < count; ++i)
        put(body, i);
    // Scrambling comes last and covers the count too; bytes appended after it would be stored in
    // the clear.
    ScrambleEntryList(id, body.data(), (uint32_t)body.size());
    return body;
}

}  // namespace

// An entry is its flags byte and four terminated strings. With file "a.ini", section "S", key "K"
// and an empty value it takes 1 + 6 + 2 + 2 + 1 = 12 bytes.
std::vector<uint8_t> IniEntryListBody(const std::vector<IniEntry>& entries)
{
    return EntryListBody(kRecordIniEntryList, entries.size(), [&](std::vector<uint8_t>& b, size_t i) {
        const IniEntry& e = entries[i];
        b.push_back(e.flags);
        for (const std::string* s : {&e.file, &e.section, &e.key, &e.value})
            AppendString(b, *s);
    });
}

// An entry is the 32-bit root, the flags byte and three terminated strings: key "K", an empty name
// and data "1" take 4 + 1 + 2 + 1 + 2 = 10 bytes.
std::vector<uint8_t> RegistryEntryListBody(const std::vector<RegistryEntry>& entries)
{
    return EntryListBody(kRecordRegistryEntryList, entries.size(),
                         [&](std::vector<uint8_t>& b, size_t i) {
        const RegistryEntry& e = entries[i];
        AppendU32(b, e.root);
        b.push_back(e.flags);
        for (const std::string* s : {&e.key, &e.name, &e.data})
            AppendString(b, *s);
    });
}

// Each entry starts with 13 fixed bytes (three 32-bit values and the flags), followed by the
// strings.
std::vector<uint8_t> TextFileEditListBody(const std::vector<TextFileEdit>& entries)
{
    return EntryListBody(kRecordTextFileEditList, entries.size(),
                         [&](std::vector<uint8_t>& b, size_t i) {
        const TextFileEdit& e = entries[i];
        AppendU32(b, e.position);
        AppendU32(b, (uint32_t)e.search.size());
        AppendU32(b, 0);
        b.push_back(e.flags);
        AppendString(b, e.file);
        AppendString(b, e.text);
        // The search text gets no terminator, because its length already stands in the entry's
        // second field; it may therefore hold zero bytes itself.
        b.insert(b.end(), e.search.begin(), e.search.end());
    });
}

std::vector<uint8_t> SettingsBody(uint32_t flags)
{
    std::vector<uint8_t> body(kSetupSettingsHeadSize, 0);
    PutU32(body, kSettingsFlags, flags);
    return body;
}

// The fixed head is filled first, then strings and text groups are appended behind it. The head's
// slots hold offsets counted from the start of the body, so 0 can stand for an absent string: a
// real one lies behind the head.
std::vector<uint8_t> VersionRecordBody(const Version& v)
{
    std::vector<uint8_t> body(kVersionRecordHeadSize, 0);
    PutU16(body, kVersionFlags, v.flags);
    PutU32(body, kVersionPageFlags, v.pageFlags);
    PutU32(body, kVersionFolderRoot, v.folderRoot);
    memcpy(body.data() + kVersionPageSequence, v.pageSequence, kPageSequenceSize);
    const std::pair<uint32_t, const std::string*> strings[] = {
        {kVersionTitle, &v.title},           {kVersionName, &v.name},
        {kVersionInstallFolder, &v.installFolder}, {kVersionFolderKey, &v.folderKey},
        {kVersionFolderValue, &v.folderValue}, {kVersionIniFile, &v.iniFile},
        {kVersionIniSection, &v.iniSection}, {kVersionIniKey, &v.iniKey}};
    for (const auto& s : strings) {
        if (s.second->empty())
            continue;
        // The offset is the body's size before the append, so this line has to come before
        // AppendString.
        PutU32(body, s.first, (uint32_t)body.size());
        AppendString(body, *s.second);
    }
    // A group without texts is left at offset 0 unless its bit is set in writtenGroups. With the
    // default 0x3FF, an empty group 9 (bit 0x200) is written with count 0, while an empty group 10
    // (bit 0x400) is left out.
    for (uint32_t g = 0; g < kTextGroupSlotCount; g++) {
        if (v.texts[g].empty() && !(v.writtenGroups & (1u << g)))
            continue;
        PutU32(body, kVersionTextGroups + 4 * g, (uint32_t)body.size());
        // The 16-bit count is placed in front of the group's strings, at the offset just stored in
        // the slot.
        body.resize(body.size() + 2);
        PutU16(body, body.size() - 2, (uint16_t)v.texts[g].size());
        for (const std::string& t : v.texts[g])
            AppendString(body, t);
    }
    return body;
}

// Each entry is built in a buffer of its own, so that its fields can be set at offsets from the
// entry's start and its length measured at the end. The values are taken as they stand; Write must
// have filled the computed ones before.
std::vector<uint8_t> FileEntryListBody(const std::vector<Entry>& entries)
{
    std::vector<uint8_t> body;
    AppendU32(body, (uint32_t)entries.size());
    for (const Entry& e : entries) {
        std::vector<uint8_t> entry(kFileEntryFixedSize, 0);
        PutU16(entry, kEntryKind, e.kind);
        PutU16(entry, kEntryIconIndex, e.iconIndex);
        PutU32(entry, kEntryDataOffset, e.offset);
        PutU32(entry, kEntryPackedLength, e.packed);
        PutU32(entry, kEntryFileSize, e.size);
        PutU32(entry, kEntryChecksum, e.checksum);
        PutU32(entry, kEntryFlags, e.flags);
        PutU32(entry, kEntrySecondFlags, e.secondFlags);
        PutU32(entry, kEntryFolderType, e.folderType);
        PutU16(entry, kEntryBaseVersion, (uint16_t)e.baseVersion);
        PutU32(entry, kEntryBaseEntry, (uint32_t)e.baseEntry);
        // The optional blocks carry no tag: the flags alone tell that they are there, and the
        // version block goes before the times.
        if (e.flags & kEntryVersionBlockFlags)
            entry.insert(entry.end(), e.versionBlock, e.versionBlock + kFileVersionBlockSize);
        if (e.flags & kEntryHasTimes)
            entry.insert(entry.end(), e.times, e.times + kFileTimesSize);
        // The custom folder is an additional last string, written for that folder type even when
        // it is empty.
        uint32_t count = kFileEntryStringCount + (e.folderType == kFolderTypeCustom ? 1 : 0);
        for (uint32_t s = 0; s < count; s++)
            AppendString(entry, e.strings[s]);
        // The length counts the fixed part, the optional blocks and the strings, so it can be set
        // only now. The field has 16 bits: an entry has to stay below 65536 bytes.
        PutU16(entry, kEntryLength, (uint16_t)entry.size());
        Append(body, entry);
    }
    return body;
}

// Any method other than kPackedBzip2 is packed by deflate, while the method byte is stored as
// given. The result's size includes that byte, and Write takes this size as the entry's packed
// length.
std::vector<uint8_t> PackedStream(const std::vector<uint8_t>& bytes, uint8_t method)
{
    CMemFile file;
    uint8_t m = method;
    file.Write(&m, 1);
    uint32_t packed = 0;
    if (method == kPackedBzip2)
        Bzip2Block(&file, bytes.data(), (uint32_t)bytes.size(), &packed);
    else
        DeflateBlock(&file, bytes.data(), (uint32_t)bytes.size(), &packed);
    return MemBytes(file);
}

// The flags count only for an unpacked record; in the packed case they are not used. An empty
// unpacked body gives a header alone, which is what Write needs for the end record.
std::vector<uint8_t> RecordBytes(uint16_t id, const std::vector<uint8_t>& body, bool pack,
                                 uint16_t flags)
{
    CMemFile file;
    CPackWriter writer(&file);
    if (pack) {
        writer.Write(id, body.data(), (uint32_t)body.size(), CPackWriter::kPackSmall);
    } else {
        writer.WriteHeader(id, (uint32_t)body.size(), flags);
        if (!body.empty())
            file.Write(body.data(), (UINT)body.size());
    }
    return MemBytes(file);
}

// When the marker would not fit before totalLength, the result is filler only, which gives a
// search nothing to find at that offset.
std::vector<uint8_t> StubWithMarker(uint32_t markerOffset, uint32_t totalLength)
{
    std::vector<uint8_t> bytes(totalLength, 0x90);
    if (markerOffset + kPackageMarkerSize <= totalLength) {
        StoreU16(bytes.data() + markerOffset, kPackageMarkerWord);
        StoreU32(bytes.data() + markerOffset + 2, kPackageMarkerTag);
    }
    return bytes;
}

// The value at 0x3C is 64, the place where the signature is appended. With the content
// "uninstaller" (11 bytes) the marker lands at 64 + 4 + 11 = 79.
std::vector<uint8_t> UninstallerImage(const std::string& content)
{
    std::vector<uint8_t> image(64, 0);
    image[0] = 'M';
    image[1] = 'Z';
    StoreU32(image.data() + 0x3C, 64);
    const uint8_t signature[] = {'P', 'E', 0, 0};
    image.insert(image.end(), signature, signature + 4);
    image.insert(image.end(), content.begin(), content.end());
    size_t marker = image.size();
    image.resize(marker + kPackageMarkerSize + 4);
    StoreU16(image.data() + marker, kPackageMarkerWord);
    StoreU32(image.data() + marker + 2, kPackageMarkerTag);
    // The slot behind the marker is included in the resize above, so the stored length covers the
    // slot itself.
    StoreU32(image.data() + marker + kPackageMarkerSize, (uint32_t)image.size());
    return image;
}

// The result is a complete record with its own header, and Write uses it as the body of another
// record: the inner one stays unpacked even when the outer one is packed.
std::vector<uint8_t> DefaultUninstallData()
{
    return RecordBytes(kRecordUninstallSettings, std::vector<uint8_t>(12, 0), false);
}

uint32_t Write(const std::string& path, Package& p)
{
    // The data area first: every entry's packed stream, in version and entry order.
    std::vector<uint8_t> data;
    for (size_t v = 0; v < p.versions.size(); v++) {
        std::vector<Entry>& entries = p.versions[v].entries;
        for (size_t i = 0; i < entries.size(); i++) {
            Entry& e = entries[i];
            // Negative base values are replaced by the entry's own indexes even when keepValues is
            // set, and they stay replaced in the package after the call.
            if (e.baseVersion < 0)
                e.baseVersion = (int)v;
            if (e.baseEntry < 0)
                e.baseEntry = (int)i;
            // An entry without data gets no stream and keeps its values. hasData makes the
            // difference for an empty file, which then gets a stream of its own with size 0.
            if (e.keepValues || (!e.hasData && e.data.empty()))
                continue;
            std::vector<uint8_t> stream = PackedStream(e.data, e.method);
            // The offset counts from the start of the data area, not of the program file, and is
            // taken before the stream is appended. Two streams of 30 and 50 bytes get the offsets
            // 0 and 30, and a third would get 80.
            e.offset = (uint32_t)data.size();
            e.packed = (uint32_t)stream.size();
            e.size = (uint32_t)e.data.size();
            // The checksum is that of the unpacked bytes.
            e.checksum = RotateAddChecksum(0, e.data.data(), e.data.size());
            Append(data, stream);
        }
    }
    Append(data, p.extraData);

    bool pack = p.packRecords;
    std::vector<uint8_t> out(p.markerOffset, 0x90);
    out.resize(out.size() + kPackageMarkerSize);
    StoreU16(out.data() + p.markerOffset, kPackageMarkerWord);
    StoreU32(out.data() + p.markerOffset + 2, kPackageMarkerTag);
    for (const RawRecord& r : p.leadingRecords)
        Append(out, RecordBytes(r.id, r.body, r.pack, r.flags));
    if (p.settings)
        Append(out, RecordBytes(kRecordSetupSettings,
                                p.settingsBody.empty() ? SettingsBody(p.settingsFlags)
                                                       : p.settingsBody,
                                pack));
    if (!p.wizardBitmaps.empty())
        Append(out, RecordBytes(kRecordWizardBitmaps, p.wizardBitmaps, pack));
    if (!p.backgroundSizes.empty()) {
        std::vector<uint8_t> sizes;
        AppendU32(sizes, (uint32_t)p.backgroundSizes.size());
        for (const auto& s : p.backgroundSizes) {
            AppendU32(sizes, s.first);
            AppendU32(sizes, s.second);
        }
        Append(out, RecordBytes(kRecordBackgroundSizes, sizes, pack));
    }
    for (const auto& b : p.backgroundBitmaps)
        Append(out, RecordBytes(kRecordBackgroundBitmap, b, pack));
    if (!p.backgroundTitle.empty()) {
        std::vector<uint8_t> title;
        AppendString(title, p.backgroundTitle);
        Append(out, RecordBytes(kRecordBackgroundTitle, title, pack));
    }
    if (!p.backgroundTitleStyle.empty())
        Append(out, RecordBytes(kRecordBackgroundTitleStyle, p.backgroundTitleStyle, pack));
    if (!p.uninstallerImage.empty())
        Append(out, RecordBytes(kRecordUninstallerImage, p.uninstallerImage, pack));
    if (!p.pluginImage.empty())
        Append(out, RecordBytes(kRecordPluginImage, p.pluginImage, pack));
    if (!p.pluginData.empty())
        Append(out, RecordBytes(kRecordPluginData, p.pluginData, pack));
    for (const Version& v : p.versions) {
        Append(out, RecordBytes(kRecordVersionRecord, VersionRecordBody(v), pack));
        // A preview, as the builder writes it, holds no files.
        if (v.fileList && !p.preview)
            Append(out, RecordBytes(kRecordFileEntryList, FileEntryListBody(v.entries), pack));
        bool hasUninstaller = false;
        for (const Entry& e : v.entries)
            hasUninstaller = hasUninstaller || (e.kind & kEntryKindUninstaller);
        std::vector<uint8_t> uninstallData = v.uninstallData;
        // The default is used only when the test gave no data of its own, the version has an
        // uninstaller entry and uninstallRecord is set.
        if (uninstallData.empty() && hasUninstaller && v.uninstallRecord)
            uninstallData = DefaultUninstallData();
        // An empty body means no record at all, rather than a record with an empty list.
        const std::pair<uint16_t, const std::vector<uint8_t>*> lists[] = {
            {kRecordVersionUninstallData, &uninstallData},
            {kRecordIniEntryList, &v.iniEntries},
            {kRecordRegistryEntryList, &v.registryEntries},
            {kRecordTextFileEditList, &v.textFileEdits}};
        for (const auto& l : lists)
            if (!l.second->empty())
                Append(out, RecordBytes(l.first, *l.second, pack));
    }
    if (p.preview) {
        std::vector<uint8_t> selector(kPreviewSelectorSize);
        PutU16(selector, 0, p.previewPage);
        PutU16(selector, 2, p.previewVersion);
        // The selector is stored unpacked whatever packRecords says.
        Append(out, RecordBytes(kRecordPreviewSelector, selector, false));
    }
    for (const RawRecord& r : p.extraRecords)
        Append(out, RecordBytes(r.id, r.body, r.pack, r.flags));

    // The end record: the whole data area's length, then the program file's piece.
    uint32_t total = (uint32_t)data.size();
    // A piece length of 0, or one not below the total, puts the whole data area into the program
    // file, and the volume loop below does not run.
    uint32_t main = p.mainPieceLength && p.mainPieceLength < total ? p.mainPieceLength : total;
    Append(out, RecordBytes(kRecordEnd, {}, false));
    // The end record has no body; the last four bytes of its header, just appended, are
    // overwritten with the total, which also counts the data held in volumes.
    PutU32(out, out.size() - 4, total);
    AppendU32(out, main);
    out.insert(out.end(), data.begin(), data.begin() + main);
    WriteFileBytes(path, out);

    uint32_t at = main;
    // With 1000 bytes of data, 400 in the program file and 250 per volume, the volumes get 250,
    // 250 and 100 bytes. A volume length of 0 puts the whole rest into one volume.
    for (uint32_t k = 1; at < total; k++) {
        uint32_t n = total - at;
        if (p.volumePieceLength && n > p.volumePieceLength)
            n = p.volumePieceLength;
        std::vector<uint8_t> volume;
        // Every volume starts with the length of its own piece.
        AppendU32(volume, n);
        volume.insert(volume.end(), data.begin() + at, data.begin() + at + n);
        char extension[16];
        FormatVolumeExtension(extension, k);
        // A dot counts as the start of an extension only behind the last slash: "dir\setup.exe"
        // gives the base "dir\setup", while "dir.x\setup" is kept whole.
        size_t dot = path.find_last_of('.'), slash = path.find_last_of("\\/");
        std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                               ? path.substr(0, dot)
                               : path;
        WriteFileBytes(base + extension, volume);
        at += n;
    }
    return total;
}

}  // namespace fixture

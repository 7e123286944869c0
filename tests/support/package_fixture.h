// Installation programs made by the tests: a stub of filler bytes, the package marker, header
// records and a data area (optionally continued in volume files "<name>.D01", ...). The records
// are written with the builder's record writer and the data with its encoders, but their contents
// come from the test, so a fixture can hold what the builder never writes: the silent flag, the
// INI, registry and text-file entry lists, web parts, delta entries, a plug-in image, any flag,
// records out of order, damaged offsets.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "package_format.h"

namespace fixture {

// One FileEntry. The writer fills offset, packed length, size and checksum from data unless
// keepValues is set (then the test's values stand, e.g. for a web part or a damaged entry).
struct Entry {
    std::string strings[10];   // 0 relative path, 1 menu folders, 2 menu name, 3 menu arguments,
                               // 4 menu icon, 5 desktop name, 6 desktop arguments, 7 desktop icon,
                               // 8 run arguments, 9 custom folder (written for folder type 8 only)
    uint16_t kind = 0;         // 1 delta patch, 2 the uninstaller
    uint16_t iconIndex = 0;
    uint32_t flags = 0xFE000;  // every Windows version
    uint32_t secondFlags = 0;
    uint32_t folderType = 0;
    int baseVersion = -1;      // -1: the entry's own version and position
    int baseEntry = -1;
    uint8_t versionBlock[20] = {};   // written when flags hold 0x2 or 0x4
    uint8_t times[24] = {};          // written when flags hold 0x8
    std::vector<uint8_t> data;       // the file's bytes, packed into the data area
    bool hasData = false;            // store data (also when it is empty)
    uint8_t method = kPackedZlib;    // kPackedZlib or kPackedBzip2
    bool keepValues = false;
    uint32_t offset = 0, packed = 0, size = 0, checksum = 0;
};

// One version: its VersionRecord and the records that follow it.
struct Version {
    uint16_t flags = 0;
    uint32_t pageFlags = 0;
    std::string title = "Fixture", name, installFolder, folderKey, folderValue, iniFile,
                iniSection, iniKey;
    uint32_t folderRoot = 0;
    uint8_t pageSequence[18] = {0, 255};
    // Text groups 0 to 12; an empty group is written with count 0 when listed in writtenGroups,
    // else with offset 0.
    std::vector<std::string> texts[13];
    uint32_t writtenGroups = 0x3FF;  // bit g: group g is written (groups 0 to 9 by default)
    std::vector<Entry> entries;
    bool fileList = true;                // write a FileEntryList (never in a preview)
    // VersionUninstallData body. When empty, a version with an uninstaller entry gets the one
    // the builder writes for a version without settings or keys to remove (an UninstallSettings
    // record of zeros: DefaultUninstallData), unless uninstallRecord is false.
    std::vector<uint8_t> uninstallData;
    bool uninstallRecord = true;
    // 0x1440, 0x1441, 0x1442 as stored (scrambled): made by the ...ListBody writers below.
    std::vector<uint8_t> iniEntries, registryEntries, textFileEdits;
};

// Entries of the system entry lists (layouts in entry_lists.h).
struct IniEntry {
    uint8_t flags = 0;
    std::string file, section, key, value;
};
struct RegistryEntry {
    uint32_t root = 1;
    uint8_t flags = 0;
    std::string key, name, data;
};
struct TextFileEdit {
    uint32_t position = 0;
    uint8_t flags = 0;
    std::string file, text, search;   // the search text's length is stored with the entry
};
// Stored (scrambled) bodies of the three lists.
std::vector<uint8_t> IniEntryListBody(const std::vector<IniEntry>& entries);
std::vector<uint8_t> RegistryEntryListBody(const std::vector<RegistryEntry>& entries);
std::vector<uint8_t> TextFileEditListBody(const std::vector<TextFileEdit>& entries);

// A record written as given, at its place in the stream.
struct RawRecord {
    uint16_t id;
    std::vector<uint8_t> body;
    bool pack = false;
    uint16_t flags = 0;   // used as the header's flags when not packed
};

// The whole program. Records are written in this order: the leading records (for streams that
// break the format's rules), settings, wizard bitmaps, background sizes and bitmaps, background
// title and style, uninstaller image, plug-in image and data, then every version with its
// records, the preview selector, the extra records, the end record.
struct Package {
    uint32_t markerOffset = 1020;   // the stub is filler bytes up to here
    std::vector<RawRecord> leadingRecords;
    bool settings = true;
    uint32_t settingsFlags = kSettingsFlagsDefault;
    std::vector<uint8_t> settingsBody;   // replaces the generated SetupSettings body when set
    std::vector<uint8_t> wizardBitmaps;
    std::vector<std::pair<uint32_t, uint32_t>> backgroundSizes;   // BackgroundSizes pairs
    std::vector<std::vector<uint8_t>> backgroundBitmaps;         // one record each
    std::string backgroundTitle;
    std::vector<uint8_t> backgroundTitleStyle;
    std::vector<uint8_t> uninstallerImage;
    std::vector<uint8_t> pluginImage;   // the body as stored: 4 reserved bytes, then the library
    std::vector<uint8_t> pluginData;
    std::vector<Version> versions;
    bool preview = false;
    uint16_t previewPage = 0xFFFF, previewVersion = 0;
    std::vector<RawRecord> extraRecords;   // before the end record
    bool packRecords = true;
    // Data area: bytes in the program file, then at most this many per volume (0: all in the
    // program file).
    uint32_t mainPieceLength = 0, volumePieceLength = 0;
    // Extra bytes of data-area filler (not used by any entry) after the entries' data.
    std::vector<uint8_t> extraData;

    static const uint32_t kSettingsFlagsDefault = 0x1000000;
};

// The SetupSettings body with these flags and no page layouts (178 bytes).
std::vector<uint8_t> SettingsBody(uint32_t flags);
// The VersionRecord body of a version (texts, strings and page sequence).
std::vector<uint8_t> VersionRecordBody(const Version& version);
// The FileEntryList body of a version's entries, with the entries' values as given.
std::vector<uint8_t> FileEntryListBody(const std::vector<Entry>& entries);
// One packed stream (method byte + stream) of the bytes.
std::vector<uint8_t> PackedStream(const std::vector<uint8_t>& bytes, uint8_t method);
// A record (header + body), packed when asked, as the builder's writer writes it.
std::vector<uint8_t> RecordBytes(uint16_t id, const std::vector<uint8_t>& body, bool pack,
                                 uint16_t flags = 0);

// The VersionUninstallData body of a version without settings and without keys to remove.
std::vector<uint8_t> DefaultUninstallData();

// Writes the program and its volume files; returns the data area's length. The entries'
// computed values are written back into the package (offsets, lengths, checksums).
uint32_t Write(const std::string& path, Package& package);

// An uninstaller image as the builder stores it, of the least the installation program accepts:
// a DOS header whose e_lfanew leads to a "PE" signature, the content bytes, then the package
// marker and its UninstallDataOffset slot holding the image's length.
std::vector<uint8_t> UninstallerImage(const std::string& content = "uninstaller");

// Bytes of a program that holds the package marker at markerOffset followed by the records
// (no data area): for marker-search tests.
std::vector<uint8_t> StubWithMarker(uint32_t markerOffset, uint32_t totalLength);

}  // namespace fixture

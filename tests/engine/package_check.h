// Reads a built installation program the way the installation program does (the package
// marker, the record stream, the file lists, the data area across its volume files) and checks
// that every entry's data unpacks to its source file with the entry's size and checksum.
#pragma once
#include <stdint.h>
#include <functional>
#include <string>
#include <vector>

struct CheckedRecord
{
    uint16_t id;
    uint16_t flags;
    uint32_t size;
};

struct CheckedEntry
{
    int version = 0;
    int index = 0;
    std::string path;        // string 0
    std::string menuFolder;  // string 1
    std::string menuName;    // string 2
    std::string desktopName; // string 5
    uint16_t kind = 0;
    uint32_t flags = 0;
    uint32_t flags2 = 0;
    uint32_t offset = 0;
    uint32_t packed = 0;
    uint32_t size = 0;
    uint32_t checksum = 0;
    uint32_t baseVersion = 0;
    uint32_t baseEntry = 0;
    bool unpacked = false;   // the data was unpacked and checked
};

struct PackageReport
{
    std::vector<std::string> errors;
    std::vector<CheckedRecord> records;          // in file order, the end record included
    uint32_t markerOffset = 0;
    uint32_t dataLength = 0;                     // the end record's size
    std::vector<uint32_t> pieceLengths;          // head of the program file, then of each volume
    std::vector<std::string> volumePaths;
    std::vector<std::vector<CheckedEntry>> entries; // per version (counted by VersionRecords)
    int versionCount = 0;
    bool hasPreview = false;
    uint16_t previewPage = 0;
    uint16_t previewVersion = 0;
    uint32_t uninstallerImageLength = 0;         // 0: no UninstallerImage
    uint32_t uninstallDataOffset = 0;            // the u32 behind the image's marker
    std::vector<std::vector<std::string>> uninstallerTexts; // per version with uninstaller data
    std::vector<std::vector<uint8_t>> versionRecords;       // unpacked VersionRecord bodies, in order

    bool ok() const { return errors.empty(); }
    std::string ErrorText() const;
    // The entry of a version with this path (first match), or null.
    const CheckedEntry* Find(int version, const std::string& path) const;
};

// The source file of an entry with data: its path, or "" when the entry has no source to
// compare with (the entry then fails unless it is the uninstaller's).
typedef std::function<std::string(int version, const std::string& path)> SourceLookup;

PackageReport CheckPackage(const std::string& installerPath, const SourceLookup& lookup);

// The source file of an entry with data chosen by what the entry states (its path, length and
// checksum, say): for a source that changed after the build, whose entry holds one of several
// contents. Asked once the entry's data unpacked to its stated length; as SourceLookup otherwise.
typedef std::function<std::string(const CheckedEntry& entry)> EntrySourceLookup;

PackageReport CheckPackageByEntry(const std::string& installerPath, const EntrySourceLookup& lookup);

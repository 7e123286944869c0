// The package reader with fixture installers: the marker search, the record walk, the chosen
// background, the version slots, the preview, the silent flag and the checks of a package that
// breaks its own rules.
#include <gtest/gtest.h>

#include <windows.h>
#include <winternl.h>
#include <string.h>

#include "entry_lists.h"
#include "messages.h"
#include "package.h"
#include "package_fixture.h"
#include "package_records.h"
#include "setup_test_support.h"
#include "state.h"
#include "testio.h"

using namespace setuptest;

namespace {

// Writes installers from fixture::Package descriptions, reads them with ReadPackageHeader and
// checks what lands in g_setup: the version slots, the data-area positions, the chosen bitmap and
// the selected version. Most tests use WriteAndRead for both steps; those that damage the file
// call fixture::Write, change the bytes, set packagePath and read by themselves. ResetSetup comes
// before each read that must not see an earlier package. Where a message box may open, a
// BoxAnswerer is created first, since it answers the box and records its text.
std::vector<uint8_t> Bytes(const char* text)
{
    return std::vector<uint8_t>(text, text + strlen(text));
}

fixture::Version NamedVersion(const char* title)
{
    fixture::Version v;
    v.title = title;
    return v;
}

// The last seven characters are a blank and "Sample"; the case with a NUL in the key overwrites
// that blank by counting back from the end.
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Sample";

// A version's prepared uninstall records as the builder writes them: settings, then one key.
std::vector<uint8_t> UninstallRecords(const char* key)
{
    std::vector<uint8_t> settings =
        fixture::RecordBytes(kRecordUninstallSettings, std::vector<uint8_t>(12, 0), false);
    const size_t length = strlen(key);
    // A count, then for the one key its root, a u16 length and the characters without a NUL: 4 + 4
    // + 2 + length bytes.
    std::vector<uint8_t> list(4 + 4 + 2 + length);
    StoreU32(list.data(), 1);
    StoreU32(list.data() + 4, 0x80000002);   // HKEY_LOCAL_MACHINE
    StoreU16(list.data() + 8, (uint16_t)length);
    memcpy(list.data() + 10, key, length);
    std::vector<uint8_t> keys = fixture::RecordBytes(kRecordRegistryList, list, false);
    // The settings record must come first; one of the broken packages below is this same data with
    // the settings cut off.
    settings.insert(settings.end(), keys.begin(), keys.end());
    return settings;
}

// A version whose list starts with its uninstaller entry, carrying its texts as the builder's
// (and, from the fixture, the prepared uninstall records that go with it).
fixture::Version UninstallerVersion()
{
    fixture::Version v = NamedVersion("Uninstaller");
    fixture::Entry e;
    e.strings[0] = "Uninstal.exe";
    e.kind = kEntryKindUninstaller;
    e.data = Bytes("texts");
    v.entries.push_back(e);
    return v;
}

TEST(FindPackageStart, TheMarkerMayBeginFrom1020To199994)
{
    // The search covers offsets 1020 up to 200000, and the six marker bytes must lie inside it:
    // 199994 + 6 = 200000 just fits, 199995 ends one byte too late.
    const struct {
        uint32_t marker;
        uint32_t length;
        bool found;
    } cases[] = {
        {1019, 4000, false},
        {1020, 4000, true},
        {1020, 1026, true},         // the marker is the file's last six bytes
        {1500, 150000, true},       // a file shorter than the search range
        {199994, 200100, true},
        {199995, 200100, false},
        {500, 1000, false},         // shorter than the search start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        ResetSetup();
        WriteFileBytes("marker.bin", fixture::StubWithMarker(c.marker, c.length));
        HANDLE file = CreateFileA("marker.bin", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        EXPECT_EQ(c.found, FindPackageStart(file));
        if (c.found) {
            // The records start right behind the six marker bytes.
            EXPECT_EQ(c.marker + 6, g_setup.packageStart);
        }
        CloseHandle(file);
    }
}

TEST(ReadPackageHeader, ASmallPackageIsReadWholeAndItsVersionSelected)
{
    ResetSetup();
    fixture::Package p;
    fixture::Version v = NamedVersion("Small");
    v.installFolder = "C:\\Small";
    fixture::Entry e;
    e.strings[0] = "readme.txt";
    e.data = Bytes("hello");
    v.entries.push_back(e);
    p.versions.push_back(v);
    p.uninstallerImage = fixture::UninstallerImage("uninstaller image");
    std::string path = WorkDir() + "small.exe";
    ASSERT_TRUE(WriteAndRead(path, p));
    // The marker at its earliest place, 1020, plus its 6 bytes.
    EXPECT_EQ(1026u, g_setup.packageStart);
    EXPECT_EQ(1u, g_setup.context.versionCount);
    // Reading also selects the first version, which is what fills currentRecord, the entry list
    // and the installation folder checked below.
    EXPECT_EQ(0, g_setup.context.selectedVersion);
    EXPECT_STREQ("Small", RecordStringField(g_setup.currentRecord, g_setup.currentRecordLength,
                                            kVersionTitle));
    EXPECT_EQ(1u, g_setup.entryCount);
    EXPECT_STREQ("readme.txt", GetFileEntryString(g_setup.firstEntry, kEntryRelativePath));
    EXPECT_STREQ("C:\\Small", g_setup.installFolder);
    // The lengths are compared first, with ASSERT, so that memcmp does not run over a shorter
    // block.
    ASSERT_EQ(p.uninstallerImage.size(), g_setup.uninstallerImage.length);
    EXPECT_EQ(0, memcmp(p.uninstallerImage.data(), g_setup.uninstallerImage.data,
                        p.uninstallerImage.size()));
    // The data area: its length behind the end record, then its bytes up to the end of the file.
    uint64_t size = ReadFileBytes(path).size();
    EXPECT_EQ(size, (uint64_t)g_setup.dataStart + 4 + g_setup.pieceLength);
    // headerEnd lies behind the u32 piece length, where the data itself begins. Nothing has been
    // read from it yet, so the whole piece remains, and no earlier piece exists.
    EXPECT_EQ(g_setup.dataStart + 4, g_setup.headerEnd);
    EXPECT_EQ(g_setup.pieceLength, g_setup.bytesRemaining);
    EXPECT_EQ(0u, g_setup.earlierTotal);
}

TEST(ReadPackageHeader, ZeroSizeRecordsArePassedOver)
{
    ResetSetup();
    fixture::Package p;
    // A version record and a settings record of size 0 are not records to read at all.
    p.leadingRecords = {{kRecordVersionRecord, {}}, {0x1999, {}}, {kRecordSetupSettings, {}}};
    p.versions.push_back(NamedVersion("Only"));
    // An empty plug-in record must leave pluginData null, and an unknown id must not stop the
    // walk.
    p.extraRecords = {{kRecordPluginData, {}}, {0x5555, {}}};
    ASSERT_TRUE(WriteAndRead(WorkDir() + "zero.exe", p));
    // The empty version record in front was not counted, and the empty settings record did not
    // keep the real settings from being stored.
    EXPECT_EQ(1u, g_setup.context.versionCount);
    EXPECT_NE(nullptr, g_setup.settings.data);
    EXPECT_EQ(nullptr, g_setup.context.pluginData);
    // The end record of an empty data area has size 0 and still ends the walk.
    EXPECT_EQ(0u, g_setup.pieceLength);
}

TEST(ReadPackageHeader, TheBackgroundBitmapMeantForTheScreen)
{
    // The smallest bitmap that covers the screen in both directions wins. For 800 x 600 the 640 x
    // 480 one is too small, so the 1024 x 768 one is taken; at 1600 x 1200 even 1280 x 1024 does
    // not cover, and the largest is used.
    const struct {
        int width, height;
        bool restartMode;
        const char* expected;
    } cases[] = {
        {1024, 768, false, "second"},
        {640, 480, false, "first"},
        {800, 600, false, "second"},    // the smallest that covers the screen
        {1600, 1200, false, "third"},   // none covers it: the largest
        {1024, 768, true, ""},          // a continuation after a restart shows no window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ResetSetup();
        // The screen size and restart mode are set before reading, because the bitmap is chosen
        // while the records are walked.
        g_setup.screenWidth = c.width;
        g_setup.screenHeight = c.height;
        g_setup.restartVersion = c.restartMode ? 1 : 0;
        fixture::Package p;
        p.backgroundSizes = {{640, 480}, {1024, 768}, {1280, 1024}};
        p.backgroundBitmaps = {Bytes("first"), Bytes("second"), Bytes("third")};
        p.versions.push_back(NamedVersion("Bkd"));
        // A continuation copy is only the stub and the header records.
        std::string path = WorkDir() + "bkd.exe";
        ASSERT_TRUE(WriteAndRead(path, p));
        std::string chosen((const char*)g_setup.backgroundBitmap.data,
                           g_setup.backgroundBitmap.length);
        EXPECT_EQ(c.expected, chosen);
    }
}

TEST(ReadPackageHeader, ShortDataAreaIsInvalidWithMessage31UnlessSilent)
{
    const struct {
        bool silent;
        const char* message;   // the version's message 31, or "" for the default
        const char* expected;  // the box's text, or null for no box
    } cases[] = {
        {false, "", "This file contains invalid data."},
        {false, "Damaged: %s", "Damaged: "},
        {true, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.silent);
        ResetSetup();
        fixture::Package p;
        // Bit 0x4000 of the settings flags marks a silent package.
        p.settingsFlags |= c.silent ? 0x4000 : 0;
        fixture::Version v = NamedVersion("Cut");
        // Message 31 is index 31 of text group 7, so the group needs 32 texts; index 0 is the
        // program title.
        v.texts[7].resize(32);
        v.texts[7][0] = "Cut Setup";   // the program title captions the message
        v.texts[7][31] = c.message;
        fixture::Entry e;
        e.strings[0] = "data.bin";
        e.data = std::vector<uint8_t>(3000, 7);
        v.entries.push_back(e);
        p.versions.push_back(v);
        std::string path = WorkDir() + "cut.exe";
        // The file is written without being read, because it has to lose a byte first.
        fixture::Write(path, p);
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        // Without its last byte the data is one byte shorter than the stored piece length says.
        bytes.pop_back();
        WriteFileBytes(path, bytes);
        lstrcpynA(g_setup.packagePath, path.c_str(), MAX_PATH);

        // The box waits for an answer inside ReadPackageHeader, so the answerer has to exist
        // before the call.
        BoxAnswerer boxes([](const Box&, size_t) { return IDOK; });
        EXPECT_FALSE(ReadPackageHeader());
        std::vector<Box> shown = boxes.Boxes();
        if (c.expected) {
            ASSERT_EQ(1u, shown.size());
            // No argument goes with this message, so the "%s" in "Damaged: %s" becomes an empty
            // text.
            EXPECT_EQ(c.expected, shown[0].text);
            EXPECT_EQ("Cut Setup", shown[0].title);
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }
}

TEST(ReadPackageHeader, PackagesThatBreakTheirOwnRulesAreInvalid)
{
    std::vector<uint8_t> badTitle = fixture::VersionRecordBody(NamedVersion("Bad"));
    // Ten bytes past the end of the record, so the title cannot lie inside it.
    StoreU32(badTitle.data() + kVersionTitle, (uint32_t)badTitle.size() + 10);
    std::vector<uint8_t> badGroup = fixture::VersionRecordBody(NamedVersion("Bad"));
    // The group's offset points at the last byte of the record: a start inside it is not enough
    // when what it points at does not fit.
    StoreU32(badGroup.data() + kVersionTextGroups + 4 * 7, (uint32_t)badGroup.size() - 1);
    std::vector<uint8_t> badLayout = fixture::SettingsBody(0x1000000);
    StoreU32(badLayout.data() + kSettingsLayouts + 4 * 2, 170);
    std::vector<uint8_t> badList = fixture::FileEntryListBody({});
    StoreU32(badList.data(), 3);   // three entries announced, none there

    // Each case starts from a default package and lets `make` break one rule, keeping the rest
    // valid, so that a refusal can be traced to that rule.
    struct Case {
        const char* what;
        std::function<void(fixture::Package&)> make;
    } cases[] = {
        {"a file list before any version",
         [](fixture::Package& p) {
             // A list record belongs to the version record in front of it, so before the first
             // version there is no slot to put it in.
             p.leadingRecords = {{kRecordFileEntryList, fixture::FileEntryListBody({})}};
             p.versions.push_back(NamedVersion("One"));
         }},
        {"an INI entry list before any version",
         [](fixture::Package& p) {
             p.leadingRecords = {{kRecordIniEntryList, Bytes("ini")}};
             p.versions.push_back(NamedVersion("One"));
         }},
        {"a 17th version",
         [](fixture::Package& p) {
             for (int i = 0; i < 17; i++)
                 p.versions.push_back(NamedVersion("Many"));
         }},
        {"a title offset outside the version record",
         [&](fixture::Package& p) { p.extraRecords = {{kRecordVersionRecord, badTitle, true}}; }},
        {"a text group outside the version record",
         [&](fixture::Package& p) { p.extraRecords = {{kRecordVersionRecord, badGroup, true}}; }},
        {"a page layout outside the settings",
         [&](fixture::Package& p) {
             p.settingsBody = badLayout;
             p.versions.push_back(NamedVersion("One"));
         }},
        {"a file list shorter than its count",
         [&](fixture::Package& p) {
             p.versions.push_back(NamedVersion("One"));
             // Keeps the fixture from writing its own list, so that the bad one is the version's
             // only list.
             p.versions[0].fileList = false;
             p.extraRecords = {{kRecordFileEntryList, badList, true}};
         }},
        {"a version without its file-entry list",
         [](fixture::Package& p) {
             p.versions.push_back(NamedVersion("One"));
             p.versions.push_back(NamedVersion("Two"));
             // Only the second version lacks its list; a complete first version must not hide
             // that.
             p.versions[1].fileList = false;
         }},
        {"a preview selector beside a file-entry list",
         [](fixture::Package& p) {
             p.versions.push_back(NamedVersion("One"));
             p.extraRecords = {{kRecordPreviewSelector, {0xFF, 0xFF, 0, 0}}};
         }},
        {"a preview selector of 5 bytes",
         [](fixture::Package& p) {
             p.versions.push_back(NamedVersion("One"));
             // The list is left out, so the selector is wrong only in its size: 5 bytes where 4
             // are expected.
             p.versions[0].fileList = false;
             p.extraRecords = {{kRecordPreviewSelector, {0xFF, 0xFF, 0, 0, 0}}};
         }},
        {"a preview with a data area",
         [](fixture::Package& p) {
             p.versions.push_back(NamedVersion("One"));
             p.preview = true;
             // A preview carries no files, so bytes in its data area contradict it.
             p.extraData = Bytes("data");
         }},
        {"a preview with an uninstaller image",
         [](fixture::Package& p) {
             p.versions.push_back(NamedVersion("One"));
             p.preview = true;
             p.uninstallerImage = fixture::UninstallerImage();
         }},
        {"an uninstaller image that is not a program",
         [](fixture::Package& p) {
             p.versions.push_back(UninstallerVersion());
             p.uninstallerImage = Bytes("uninstaller image");
         }},
        {"an uninstaller image whose slot is not its length",
         [](fixture::Package& p) {
             p.versions.push_back(UninstallerVersion());
             p.uninstallerImage = fixture::UninstallerImage();
             // The image grows by one byte while the length stored in its slot stays as it was.
             p.uninstallerImage.push_back(0);
         }},
        {"an uninstaller entry without an image",
         [](fixture::Package& p) { p.versions.push_back(UninstallerVersion()); }},
        {"an uninstaller entry behind another entry",
         [](fixture::Package& p) {
             fixture::Version v = UninstallerVersion();
             fixture::Entry file;
             file.strings[0] = "file.txt";
             file.data = Bytes("file");
             // The image is present, so the only thing wrong is that the uninstaller entry comes
             // second.
             v.entries.insert(v.entries.begin(), file);
             p.versions.push_back(v);
             p.uninstallerImage = fixture::UninstallerImage();
         }},
        {"an entry whose data lies beyond the data area",
         [](fixture::Package& p) {
             fixture::Version v = NamedVersion("One");
             fixture::Entry e;
             e.strings[0] = "far.bin";
             e.keepValues = true;
             // Offset 2 and 9 packed bytes end at 11, one byte beyond the 10 bytes of "ten
             // bytes!".
             e.offset = 2;
             e.packed = 9;
             e.size = 1;
             v.entries.push_back(e);
             p.versions.push_back(v);
             p.extraData = Bytes("ten bytes!");
         }},
        {"an INI entry list with a byte behind its entries",
         [](fixture::Package& p) {
             fixture::Version v = NamedVersion("One");
             v.iniEntries = fixture::IniEntryListBody({{0, "a.ini", "S", "K", "V"}});
             v.iniEntries.push_back(0);
             p.versions.push_back(v);
         }},
        {"a registry entry list whose count is above its entries",
         [](fixture::Package& p) {
             fixture::Version v = NamedVersion("One");
             v.registryEntries = fixture::RegistryEntryListBody({{1, 0, "Key", "N", "D"}});
             // The list is stored scrambled, so it is unscrambled before its count is changed and
             // scrambled again afterwards. The count then says 2 with one entry behind it.
             UnscrambleEntryList(kRecordRegistryEntryList, v.registryEntries.data(),
                                 (uint32_t)v.registryEntries.size());
             StoreU16(v.registryEntries.data(), 2);
             ScrambleEntryList(kRecordRegistryEntryList, v.registryEntries.data(),
                               (uint32_t)v.registryEntries.size());
             p.versions.push_back(v);
         }},
        // What the builder writes with an uninstaller entry, changed by one bit or byte.
        {"an uninstaller entry without the version's uninstall records",
         [](fixture::Package& p) {
             p.versions.push_back(UninstallerVersion());
             p.versions[0].uninstallRecord = false;
             p.uninstallerImage = fixture::UninstallerImage();
         }},
        {"the version's uninstall records under another id",
         [](fixture::Package& p) {
             p.versions.push_back(UninstallerVersion());
             p.versions[0].uninstallRecord = false;
             p.uninstallerImage = fixture::UninstallerImage();
             // The content is valid and only one bit of the record's id differs, so the reader
             // passes it over as another kind of record and the uninstaller entry is left without
             // its records.
             p.extraRecords = {{kRecordVersionUninstallData ^ 0x2, fixture::DefaultUninstallData(), true}};
         }},
        {"the version's uninstall records still packed but marked plain",
         [](fixture::Package& p) {
             p.versions.push_back(UninstallerVersion());
             p.versions[0].uninstallRecord = false;
             p.uninstallerImage = fixture::UninstallerImage();
             std::vector<uint8_t> data = UninstallRecords(kUninstallKey);
             // Builds the body of a packed record, the u32 unpacked length and then the stream,
             // but the record is added without the packed flag. The reader then takes compressed
             // bytes for uninstall records.
             std::vector<uint8_t> body(4);
             StoreU32(body.data(), (uint32_t)data.size());
             std::vector<uint8_t> stream = fixture::PackedStream(data, kPackedZlib);
             body.insert(body.end(), stream.begin(), stream.end());
             p.extraRecords = {{kRecordVersionUninstallData, body}};
         }},
        {"a NUL in a key of the version's uninstall records",
         [](fixture::Package& p) {
             p.versions.push_back(UninstallerVersion());
             std::vector<uint8_t> data = UninstallRecords(kUninstallKey);
             data[data.size() - 7] = 0;   // the blank in "Hello Sample"
             p.versions[0].uninstallData = data;
             p.uninstallerImage = fixture::UninstallerImage();
         }},
        {"the version's uninstall records without their settings",
         [](fixture::Package& p) {
             p.versions.push_back(UninstallerVersion());
             std::vector<uint8_t> data = UninstallRecords(kUninstallKey);
             // Skips the settings record, an 8-byte header and a 12-byte body, and keeps the key
             // list behind it.
             p.versions[0].uninstallData.assign(data.begin() + 8 + 12, data.end());
             p.uninstallerImage = fixture::UninstallerImage();
         }},
        {"an uninstaller entry with a packed length of 0",
         [](fixture::Package& p) {
             fixture::Version v = UninstallerVersion();
             // Without data the packed length is 0, which is allowed only for a version that adds
             // to an existing uninstaller; this one installs its own.
             v.entries[0].data.clear();
             p.versions.push_back(v);
             p.uninstallerImage = fixture::UninstallerImage();
         }},
        {"an uninstaller entry with a packed length of 1",
         [](fixture::Package& p) {
             fixture::Version v = UninstallerVersion();
             v.entries[0].keepValues = true;
             v.entries[0].packed = 1;
             v.entries[0].size = 5;
             p.versions.push_back(v);
             p.uninstallerImage = fixture::UninstallerImage();
             // The data area is the single method byte. The packed length of 1 stays inside it,
             // but no stream follows the byte.
             p.extraData = {kPackedZlib};
         }},
        {"an entry of a version that adds to an uninstaller with a packed length of 1",
         [](fixture::Package& p) {
             fixture::Version v = UninstallerVersion();
             // A version that adds to an uninstaller may have an entry with packed length 0, but a
             // length of 1 still holds a method byte and no stream.
             v.flags = kVersionAddToExisting;
             v.entries[0].keepValues = true;
             v.entries[0].packed = 1;
             p.versions.push_back(v);
             p.extraData = {kPackedZlib};
         }},
        {"an entry that is not installed carrying data",
         [](fixture::Package& p) {
             fixture::Version v = NamedVersion("One");
             fixture::Entry e;
             e.strings[0] = "readme.txt";
             // An entry with this flag is not unpacked, so it must not own bytes in the data area.
             e.flags |= kEntryNotInstalled;
             e.data = Bytes("the readme");
             v.entries.push_back(e);
             p.versions.push_back(v);
         }},
        {"a preview of a version the package does not have",
         [](fixture::Package& p) {
             p.versions.push_back(NamedVersion("One"));
             p.versions.push_back(NamedVersion("Two"));
             p.preview = true;
             // Versions count from 0, so a package with two has only 0 and 1.
             p.previewVersion = 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSetup();
        fixture::Package p;
        c.make(p);
        BoxAnswerer boxes([](const Box&, size_t) { return IDOK; });
        EXPECT_FALSE(WriteAndRead(WorkDir() + "broken.exe", p));
        std::vector<Box> shown = boxes.Boxes();
        // Exactly one box: a broken package is reported once, even if more than one check could
        // object to it.
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ("This file contains invalid data.", shown[0].text);
        // The 17th version must be refused before it is counted, so the count stays within the 16
        // slots.
        EXPECT_LE(g_setup.context.versionCount, 16u);
    }

    // Sixteen versions are the most the format holds, and fine.
    ResetSetup();
    fixture::Package p;
    for (int i = 0; i < 16; i++)
        p.versions.push_back(NamedVersion(("V" + std::to_string(i)).c_str()));
    ASSERT_TRUE(WriteAndRead(WorkDir() + "sixteen.exe", p));
    EXPECT_EQ(16u, g_setup.context.versionCount);
    // 15 is the last index of sixteen versions.
    ASSERT_TRUE(SelectVersion(15));
    EXPECT_STREQ("V15", RecordStringField(g_setup.currentRecord, g_setup.currentRecordLength,
                                          kVersionTitle));
    EXPECT_FALSE(SelectVersion(16));
    EXPECT_FALSE(SelectVersion(-1));
    // The two refused calls, one past the end and one negative, leave the earlier selection in
    // place.
    EXPECT_EQ(15, g_setup.context.selectedVersion);
}

TEST(ReadPackageHeader, AnUninstallerEntryWithoutDataNeedsNoImage)
{
    // A version that only adds to an existing uninstaller: the builder writes its entry without
    // data and, when no other version installs an uninstaller, no image.
    ResetSetup();
    fixture::Package p;
    fixture::Version v = UninstallerVersion();
    v.flags = kVersionAddToExisting;
    // With no data the entry has a packed length of 0, the form that needs no image.
    v.entries[0].data.clear();
    p.versions.push_back(v);
    EXPECT_TRUE(WriteAndRead(WorkDir() + "adds.exe", p));
    EXPECT_EQ(nullptr, g_setup.uninstallerImage.data);

    // With data of its own, the entry needs the image to be written in front of it.
    ResetSetup();
    v.entries[0].data = Bytes("texts");
    p.versions = {v};
    BoxAnswerer boxes([](const Box&, size_t) { return IDOK; });
    EXPECT_FALSE(WriteAndRead(WorkDir() + "adds.exe", p));
    // The same version again, now with the image, to show that the image alone made the
    // difference.
    ResetSetup();
    p.uninstallerImage = fixture::UninstallerImage();
    EXPECT_TRUE(WriteAndRead(WorkDir() + "adds.exe", p));
}

// The end record and the data behind it, changed in the written program.
TEST(ReadPackageHeader, TheProgramHoldsExactlyTheDataItsEndRecordStates)
{
    fixture::Package p;
    fixture::Version v = NamedVersion("End");
    fixture::Entry e;
    e.strings[0] = "data.bin";
    e.data = std::vector<uint8_t>(300, 7);
    v.entries.push_back(e);
    p.versions.push_back(v);
    std::string path = WorkDir() + "end.exe";
    fixture::Write(path, p);
    // The written bytes are kept unchanged and each case works on a copy, so one case's change
    // does not reach the next.
    const std::vector<uint8_t> written = ReadFileBytes(path);
    // The end record's header lies 12 bytes before the data: header, then the u32 piece length.
    uint32_t dataLength = 0;
    size_t end = 0;
    // Looks at every offset for the end record's id together with a piece length equal to the
    // bytes left behind it. The id alone is only two bytes and could also turn up inside another
    // record.
    for (size_t at = 1026; at + 12 <= written.size(); at++)
        if (LoadU16(&written[at]) == kRecordEnd && LoadU32(&written[at + 8]) ==
                                                       written.size() - at - 12) {
            end = at;
            dataLength = LoadU32(&written[at + 4]);
            break;
        }
    // Offset 0 means that nothing was found; the search starts at 1026, so it cannot be a real
    // position.
    ASSERT_NE(0u, end);
    ASSERT_GT(dataLength, 0u);

    // Two stored numbers must agree with the file: the end record's size at end + 4 and the piece
    // length at end + 8. Each is moved by one byte in both directions while the other stays right.
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        bool valid;
    } cases[] = {
        {"as written", [](std::vector<uint8_t>&) {}, true},
        {"a byte behind the data", [](std::vector<uint8_t>& b) { b.push_back(0); }, false},
        {"the end record stating a byte less",
         [&](std::vector<uint8_t>& b) { StoreU32(&b[end + 4], dataLength - 1); }, false},
        {"the end record stating a byte more, which no entry's data needs",
         [&](std::vector<uint8_t>& b) { StoreU32(&b[end + 4], dataLength + 1); }, false},
        {"the piece stating a byte more than there is",
         [&](std::vector<uint8_t>& b) { StoreU32(&b[end + 8], dataLength + 1); }, false},
        {"the piece stating a byte less than there is",
         [&](std::vector<uint8_t>& b) { StoreU32(&b[end + 8], dataLength - 1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSetup();
        std::vector<uint8_t> bytes = written;
        c.change(bytes);
        WriteFileBytes(path, bytes);
        lstrcpynA(g_setup.packagePath, path.c_str(), MAX_PATH);
        BoxAnswerer boxes([](const Box&, size_t) { return IDOK; });
        EXPECT_EQ(c.valid, ReadPackageHeader());
        // A refused package shows one box and a valid one none, so the number of boxes follows the
        // result.
        EXPECT_EQ(c.valid ? 0u : 1u, boxes.Boxes().size());
    }
}

// The most address space the process has held. Wine commits memory only when it is touched, so
// the working-set and page-file figures do not show a large block that is allocated and freed;
// the address space it took does.
SIZE_T PeakVirtualSize()
{
    typedef LONG(WINAPI * QueryProcess)(HANDLE, int, void*, ULONG, ULONG*);
    const int kProcessVmCounters = 3;
    // The function is looked up in ntdll.dll at run time, so the program does not need an import
    // library for it.
    QueryProcess query = reinterpret_cast<QueryProcess>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess"));
    VM_COUNTERS counters = {};
    // A status of 0 means success. The function returns 0 when the figure is not to be had.
    if (!query || query(GetCurrentProcess(), kProcessVmCounters, &counters, sizeof counters,
                        nullptr) != 0)
        return 0;
    return counters.PeakVirtualSize;
}

TEST(ReadPackageHeader, AStatedUnpackedLengthAboveTheBoundIsRefusedBeforeAllocating)
{
    fixture::Package p;
    p.versions.push_back(NamedVersion("Big"));
    std::string path = WorkDir() + "big.exe";
    fixture::Write(path, p);
    const std::vector<uint8_t> written = ReadFileBytes(path);
    // The version record is packed: its body starts with the u32 unpacked length.
    size_t record = 0;
    // Walks from record to record: a header has 8 bytes (u16 id, u16 flags, u32 body size), so the
    // next one starts 8 plus the body size further on.
    for (size_t at = 1026; at + 8 <= written.size(); at += 8 + LoadU32(&written[at + 4])) {
        if (LoadU16(&written[at]) == kRecordVersionRecord) {
            record = at;
            break;
        }
    }
    ASSERT_NE(0u, record);
    // Only a packed record starts its body with the unpacked length, so the change below relies on
    // this flag.
    ASSERT_TRUE(LoadU16(&written[record + 2]) & kRecordFlagPacked);
    // The first four bytes of the body, directly behind the 8-byte header.
    uint32_t actual = LoadU32(&written[record + 8]);

    // Each stated length above the bound is larger than the one before, so that a block allocated
    // for it would raise the peak (under Wine the 4 GB block surely does: smaller ones may come
    // from address space that Wine holds in reserve).
    const struct {
        uint32_t stated;
        bool read;
    } cases[] = {
        {actual, true},
        // Within the bound: allocated, then the stream unpacks to less than stated.
        {actual + 1, false},
        {kMaxRecordBodySize + 1, false},
        {0x40000000, false},
        {0xFFFFFFFF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stated);
        ResetSetup();
        std::vector<uint8_t> bytes = written;
        // Only the stated length changes; the packed stream behind it stays intact, so any refusal
        // is due to that number.
        StoreU32(&bytes[record + 8], c.stated);
        WriteFileBytes(path, bytes);
        lstrcpynA(g_setup.packagePath, path.c_str(), MAX_PATH);
        // The peak only grows, so its rise between here and the check is what this read added. The
        // limit is 64 << 20 bytes, 64 MB, far below the 1 GB that the stated length 0x40000000
        // would take.
        SIZE_T before = PeakVirtualSize();
        EXPECT_EQ(c.read, ReadPackageHeader());
        // Refused without a message (a record that cannot be read) and without taking memory.
        EXPECT_LT(PeakVirtualSize() - before, (SIZE_T)64 << 20);
    }
}

TEST(ReadPackageHeader, RecordsLandInTheSlotsOfTheirVersion)
{
    ResetSetup();
    fixture::Package p;
    // The first version has no lists of its own, so its slots must stay empty when the second
    // version's records arrive.
    p.versions.push_back(NamedVersion("First"));
    fixture::Version second = NamedVersion("Second");
    second.iniEntries = fixture::IniEntryListBody({{0, "a.ini", "S", "K", "V"}});
    second.registryEntries = fixture::RegistryEntryListBody({{1, 0, "Key", "N", "D"}});
    second.textFileEdits = fixture::TextFileEditListBody({{0, 0, "f.txt", "x", ""}});
    second.uninstallData = UninstallRecords(kUninstallKey);
    p.versions.push_back(second);
    p.pluginData = Bytes("plug-in data");
    // Four reserved bytes come before the library; the slot is expected to hold only "MZlibrary".
    p.pluginImage = {0, 0, 0, 0, 'M', 'Z', 'l', 'i', 'b', 'r', 'a', 'r', 'y'};
    p.backgroundTitle = "Title";
    p.preview = true;
    p.previewPage = 3;
    p.previewVersion = 1;
    ASSERT_TRUE(WriteAndRead(WorkDir() + "slots.exe", p));

    auto text = [](const RecordBlock& b) { return std::string((const char*)b.data, b.length); };
    EXPECT_EQ(nullptr, g_setup.versions[0].iniEntries.data);
    auto stored = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    // Lists are compared byte for byte with what was written: the reader keeps them in stored
    // form, the scrambled registry list included.
    EXPECT_EQ(stored(second.iniEntries), text(g_setup.versions[1].iniEntries));
    EXPECT_EQ(stored(second.registryEntries), text(g_setup.versions[1].registryEntries));
    EXPECT_EQ(stored(second.textFileEdits), text(g_setup.versions[1].textFileEdits));
    EXPECT_EQ(stored(second.uninstallData), text(g_setup.versions[1].uninstallData));
    EXPECT_EQ("plug-in data",
              std::string((const char*)g_setup.context.pluginData, g_setup.context.pluginDataLength));
    EXPECT_EQ("MZlibrary", text(g_setup.pluginImage));
    // The length 6 takes in the NUL behind "Title", which is stored as part of the record.
    EXPECT_EQ(std::string("Title", 6), text(g_setup.backgroundTitle));
    // The preview selects its own version.
    EXPECT_EQ(1u, g_setup.context.preview);
    EXPECT_EQ(3, g_setup.previewPage);
    // Without a preview the first version would be selected; previewVersion 1 moves the selection
    // to the second.
    EXPECT_EQ(1, g_setup.context.selectedVersion);
}

TEST(ReadPackageHeader, EntriesTheBuilderNeverWritesAreReadAsStored)
{
    ResetSetup();
    fixture::Package p;
    fixture::Version v = NamedVersion("Parts");
    fixture::Entry base;
    base.strings[0] = "base.dll";
    base.data = Bytes("base bytes");
    fixture::Entry web;   // a web part: its data comes from the download server, part 7
    web.strings[0] = "web.bin";
    // The flags are added to the fixture's defaults, which is why the check below also expects the
    // bits 0xFE000.
    web.flags |= kEntryWebPart | kEntryHasTimes | kEntryCompareVersions;
    web.keepValues = true;
    // For a web part the offset field holds the part number, here 7, and not a place in the data
    // area. Its packed length is therefore 0.
    web.offset = 7;
    web.size = 1234;
    web.checksum = 0xCAFEF00D;
    web.times[0] = 0x11;
    web.versionBlock[19] = 0x22;
    fixture::Entry delta;   // a delta patch against entry 0 of this version
    delta.strings[0] = "base.dll";
    delta.kind = kEntryKindDelta;
    delta.baseEntry = 0;
    delta.data = Bytes("patch");
    // With folder type 8 the target folder comes from the entry's own string 9, which may contain
    // macros and is stored unexpanded.
    delta.folderType = 8;
    delta.strings[9] = "#TempDir#\\patches";
    v.entries = {base, web, delta};
    p.versions.push_back(v);
    ASSERT_TRUE(WriteAndRead(WorkDir() + "parts.exe", p));
    ASSERT_EQ(3u, g_setup.entryCount);
    const uint8_t* e = NextFileEntry(g_setup.firstEntry);
    EXPECT_EQ(kEntryWebPart | kEntryHasTimes | kEntryCompareVersions | 0xFE000u,
              LoadU32(e + kEntryFlags));
    EXPECT_EQ(7u, LoadU32(e + kEntryDataOffset));
    EXPECT_EQ(0u, LoadU32(e + kEntryPackedLength));
    EXPECT_EQ(0xCAFEF00Du, LoadU32(e + kEntryChecksum));
    // The optional blocks follow the fixed part in this order: the version block, then the file
    // times. The bytes 0x22 and 0x11 are set at one place in each, so a wrong order or size would
    // show.
    EXPECT_EQ(0x22, e[kFileEntryFixedSize + 19]);
    EXPECT_EQ(0x11, e[kFileEntryFixedSize + kFileVersionBlockSize]);
    EXPECT_STREQ("web.bin", GetFileEntryString(e, kEntryRelativePath));
    e = NextFileEntry(e);
    EXPECT_EQ(kEntryKindDelta, LoadU16(e + kEntryKind));
    EXPECT_EQ(0u, LoadU32(e + kEntryBaseEntry));
    EXPECT_EQ(0u, LoadU16(e + kEntryBaseVersion));
    // The size before packing: "patch" has 5 bytes.
    EXPECT_EQ(5u, LoadU32(e + kEntryFileSize));
    EXPECT_STREQ("#TempDir#\\patches", GetFileEntryString(e, kEntryCustomFolder));
}

TEST(ReadPackageHeader, PluginImagesLoseTheirReservedBytes)
{
    // The four reserved bytes are dropped from the length: 6 bytes leave 2, and 4 leave 0. An
    // empty image still has a data pointer, which sets it apart from a continuation after a
    // restart, where no image is kept at all.
    const struct {
        std::vector<uint8_t> body;
        bool restartMode;
        int expected;   // length kept; -1 for no image
    } cases[] = {
        {{0, 0, 0, 0}, false, 0},
        {{0, 0, 0, 0, 'M', 'Z'}, false, 2},
        {{0, 0, 0, 0, 'M', 'Z'}, true, -1},
    };
    for (const auto& c : cases) {
        ResetSetup();
        g_setup.restartVersion = c.restartMode ? 2 : 0;
        fixture::Package p;
        p.pluginImage = c.body;
        p.versions.push_back(NamedVersion("A"));
        p.versions.push_back(NamedVersion("B"));
        ASSERT_TRUE(WriteAndRead(WorkDir() + "plugin.exe", p));
        if (c.expected < 0) {
            EXPECT_EQ(nullptr, g_setup.pluginImage.data);
        } else {
            EXPECT_NE(nullptr, g_setup.pluginImage.data);
            EXPECT_EQ((uint32_t)c.expected, g_setup.pluginImage.length);
        }
    }
}

TEST(ReadPackageHeader, SilentPackagesUnlessTheWizardIsAskedFor)
{
    for (int showWizard = 0; showWizard < 2; showWizard++) {
        ResetSetup();
        g_setup.showWizard = showWizard;
        fixture::Package p;
        p.settingsFlags |= 0x4000;
        p.versions.push_back(NamedVersion("Quiet"));
        ASSERT_TRUE(WriteAndRead(WorkDir() + "silent.exe", p));
        EXPECT_EQ(showWizard ? 0u : 1u, g_setup.context.silent);
        // The bit is also cleared in the settings themselves, so code that reads the flags there
        // agrees with context.silent.
        EXPECT_EQ(showWizard ? 0u : 0x4000u, LoadU32(g_setup.settings.data) & 0x4000);
    }
}

TEST(ReadPackageHeader, MissingFileOrMarkerFailsWithoutAMessage)
{
    ResetSetup();
    BoxAnswerer boxes([](const Box&, size_t) { return IDOK; });
    strcpy(g_setup.packagePath, (WorkDir() + "none.exe").c_str());
    EXPECT_FALSE(ReadPackageHeader());
    // Offset 0 lies in front of 1020, where the search begins, so no marker is found in these 5000
    // bytes.
    WriteFileBytes("nomarker.exe", fixture::StubWithMarker(0, 5000));
    strcpy(g_setup.packagePath, (WorkDir() + "nomarker.exe").c_str());
    EXPECT_FALSE(ReadPackageHeader());
    // A damaged packed record: no message either.
    fixture::Package p;
    p.versions.push_back(NamedVersion("One"));
    std::string path = WorkDir() + "damaged.exe";
    fixture::Write(path, p);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    // 1026 is the first record, then come its 8-byte header and the 4-byte unpacked length; the
    // changed byte is the fourth of the stream, at offset 1041. Flipping all its bits makes sure
    // that it differs.
    bytes[1026 + 8 + 4 + 3] ^= 0xFF;   // inside the settings' packed stream
    WriteFileBytes(path, bytes);
    strcpy(g_setup.packagePath, path.c_str());
    EXPECT_FALSE(ReadPackageHeader());
    // Gives a late box time to be recorded before the list is expected to be empty; the one
    // answerer covers all three reads.
    Sleep(200);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(InstallerMessages, ArgumentsAreTextNeverFormats)
{
    // Only the first placeholder is filled: "%s and %s" with "one" keeps its second "%s". Percent
    // signs inside the argument are copied as they are, a "%" that starts no known placeholder
    // stays, and a null argument gives an empty text.
    const struct {
        const char* text;
        const char* argument;
        int number;
        const char* expected;
    } cases[] = {
        {"Cannot open the following file:\n%s", "C:\a%n%s%d.txt", 0,
         "Cannot open the following file:\nC:\a%n%s%d.txt"},
        {"Please insert disk number %d.", nullptr, 2, "Please insert disk number 2."},
        {"100% done %x %s and %s", "one", 0, "100% done %x one and %s"},
        {"%s", nullptr, 0, ""},
        {"trailing %", "x", 0, "trailing %"},
    };
    for (const auto& c : cases) {
        char out[128];
        memset(out, '#', sizeof out);
        FormatMessageText(out, sizeof out, c.text, c.argument, c.number);
        EXPECT_STREQ(c.expected, out) << c.text;
    }
    char small[6];
    // Six bytes hold "ab", "XYZ" and the NUL; the "cd" behind the argument is cut off.
    FormatMessageText(small, sizeof small, "ab%scd", "XYZ", 0);
    EXPECT_STREQ("abXYZ", small);
}

TEST(SelectVersion, SwitchingBackRestoresTheFolderTheUserTyped)
{
    ResetSetup();
    fixture::Package p;
    p.versions.push_back(NamedVersion("A"));
    p.versions.push_back(NamedVersion("B"));
    p.versions[0].installFolder = "C:\\Alpha";
    p.versions[1].installFolder = "C:\\Beta";
    ASSERT_TRUE(WriteAndRead(WorkDir() + "switch.exe", p));
    EXPECT_STREQ("C:\\Alpha", g_setup.installFolder);
    // Stands for a folder typed while version A is selected. SelectVersion(1) has to keep it for A
    // before it writes B's folder over it, or the way back would show "C:\Alpha".
    strcpy(g_setup.installFolder, "D:\\Typed");
    ASSERT_TRUE(SelectVersion(1));
    EXPECT_STREQ("C:\\Beta", g_setup.installFolder);
    ASSERT_TRUE(SelectVersion(0));
    EXPECT_STREQ("D:\\Typed", g_setup.installFolder);
}

}  // namespace

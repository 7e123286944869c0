// The package reader with fixture installers: the marker search, the record walk, the chosen
// background, the version slots, the preview, the silent flag and the checks of a package that
// breaks its own rules.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include "messages.h"
#include "package.h"
#include "package_fixture.h"
#include "package_records.h"
#include "setup_test_support.h"
#include "state.h"
#include "testio.h"

using namespace setuptest;

namespace {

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

TEST(FindPackageStart, TheMarkerMayBeginFrom1020To199994)
{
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
    p.uninstallerImage = Bytes("uninstaller image");
    std::string path = WorkDir() + "small.exe";
    ASSERT_TRUE(WriteAndRead(path, p));
    EXPECT_EQ(1026u, g_setup.packageStart);
    EXPECT_EQ(1u, g_setup.context.versionCount);
    EXPECT_EQ(0, g_setup.context.selectedVersion);
    EXPECT_STREQ("Small", RecordStringField(g_setup.currentRecord, g_setup.currentRecordLength,
                                            kVersionTitle));
    EXPECT_EQ(1u, g_setup.entryCount);
    EXPECT_STREQ("readme.txt", GetFileEntryString(g_setup.firstEntry, kEntryRelativePath));
    EXPECT_STREQ("C:\\Small", g_setup.installFolder);
    EXPECT_EQ(17u, g_setup.uninstallerImage.length);
    EXPECT_EQ(0, memcmp("uninstaller image", g_setup.uninstallerImage.data, 17));
    // The data area: its length behind the end record, then its bytes up to the end of the file.
    uint64_t size = ReadFileBytes(path).size();
    EXPECT_EQ(size, (uint64_t)g_setup.dataStart + 4 + g_setup.pieceLength);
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
    p.extraRecords = {{kRecordPluginData, {}}, {0x5555, {}}};
    ASSERT_TRUE(WriteAndRead(WorkDir() + "zero.exe", p));
    EXPECT_EQ(1u, g_setup.context.versionCount);
    EXPECT_NE(nullptr, g_setup.settings.data);
    EXPECT_EQ(nullptr, g_setup.context.pluginData);
    // The end record of an empty data area has size 0 and still ends the walk.
    EXPECT_EQ(0u, g_setup.pieceLength);
}

TEST(ReadPackageHeader, TheBackgroundBitmapMeantForTheScreen)
{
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
        p.settingsFlags |= c.silent ? 0x4000 : 0;
        fixture::Version v = NamedVersion("Cut");
        v.texts[7].resize(32);
        v.texts[7][0] = "Cut Setup";   // the program title captions the message
        v.texts[7][31] = c.message;
        fixture::Entry e;
        e.strings[0] = "data.bin";
        e.data = std::vector<uint8_t>(3000, 7);
        v.entries.push_back(e);
        p.versions.push_back(v);
        std::string path = WorkDir() + "cut.exe";
        fixture::Write(path, p);
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        bytes.pop_back();
        WriteFileBytes(path, bytes);
        lstrcpynA(g_setup.packagePath, path.c_str(), MAX_PATH);

        BoxAnswerer boxes([](const Box&, size_t) { return IDOK; });
        EXPECT_FALSE(ReadPackageHeader());
        std::vector<Box> shown = boxes.Boxes();
        if (c.expected) {
            ASSERT_EQ(1u, shown.size());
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
    StoreU32(badTitle.data() + kVersionTitle, (uint32_t)badTitle.size() + 10);
    std::vector<uint8_t> badGroup = fixture::VersionRecordBody(NamedVersion("Bad"));
    StoreU32(badGroup.data() + kVersionTextGroups + 4 * 7, (uint32_t)badGroup.size() - 1);
    std::vector<uint8_t> badLayout = fixture::SettingsBody(0x1000000);
    StoreU32(badLayout.data() + kSettingsLayouts + 4 * 2, 170);
    std::vector<uint8_t> badList = fixture::FileEntryListBody({});
    StoreU32(badList.data(), 3);   // three entries announced, none there

    struct Case {
        const char* what;
        std::function<void(fixture::Package&)> make;
    } cases[] = {
        {"a file list before any version",
         [](fixture::Package& p) {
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
             p.versions[0].fileList = false;
             p.extraRecords = {{kRecordFileEntryList, badList, true}};
         }},
        {"a preview of a version the package does not have",
         [](fixture::Package& p) {
             p.versions.push_back(NamedVersion("One"));
             p.versions.push_back(NamedVersion("Two"));
             p.preview = true;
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
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ("This file contains invalid data.", shown[0].text);
        EXPECT_LE(g_setup.context.versionCount, 16u);
    }

    // Sixteen versions are the most the format holds, and fine.
    ResetSetup();
    fixture::Package p;
    for (int i = 0; i < 16; i++)
        p.versions.push_back(NamedVersion(("V" + std::to_string(i)).c_str()));
    ASSERT_TRUE(WriteAndRead(WorkDir() + "sixteen.exe", p));
    EXPECT_EQ(16u, g_setup.context.versionCount);
    ASSERT_TRUE(SelectVersion(15));
    EXPECT_STREQ("V15", RecordStringField(g_setup.currentRecord, g_setup.currentRecordLength,
                                          kVersionTitle));
    EXPECT_FALSE(SelectVersion(16));
    EXPECT_FALSE(SelectVersion(-1));
    EXPECT_EQ(15, g_setup.context.selectedVersion);
}

TEST(ReadPackageHeader, RecordsLandInTheSlotsOfTheirVersion)
{
    ResetSetup();
    fixture::Package p;
    p.versions.push_back(NamedVersion("First"));
    fixture::Version second = NamedVersion("Second");
    second.iniEntries = Bytes("ini entries");
    second.registryEntries = Bytes("registry entries");
    second.textFileEdits = Bytes("text edits");
    second.uninstallData = Bytes("uninstall data");
    p.versions.push_back(second);
    p.pluginData = Bytes("plug-in data");
    p.pluginImage = {0, 0, 0, 0, 'M', 'Z', 'l', 'i', 'b', 'r', 'a', 'r', 'y'};
    p.backgroundTitle = "Title";
    p.preview = true;
    p.previewPage = 3;
    p.previewVersion = 1;
    ASSERT_TRUE(WriteAndRead(WorkDir() + "slots.exe", p));

    auto text = [](const RecordBlock& b) { return std::string((const char*)b.data, b.length); };
    EXPECT_EQ(nullptr, g_setup.versions[0].iniEntries.data);
    EXPECT_EQ("ini entries", text(g_setup.versions[1].iniEntries));
    EXPECT_EQ("registry entries", text(g_setup.versions[1].registryEntries));
    EXPECT_EQ("text edits", text(g_setup.versions[1].textFileEdits));
    EXPECT_EQ("uninstall data", text(g_setup.versions[1].uninstallData));
    EXPECT_EQ("plug-in data",
              std::string((const char*)g_setup.context.pluginData, g_setup.context.pluginDataLength));
    EXPECT_EQ("MZlibrary", text(g_setup.pluginImage));
    EXPECT_EQ(std::string("Title", 6), text(g_setup.backgroundTitle));
    // The preview selects its own version.
    EXPECT_EQ(1u, g_setup.context.preview);
    EXPECT_EQ(3, g_setup.previewPage);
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
    web.flags |= kEntryWebPart | kEntryHasTimes | kEntryCompareVersions;
    web.keepValues = true;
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
    EXPECT_EQ(0x22, e[kFileEntryFixedSize + 19]);
    EXPECT_EQ(0x11, e[kFileEntryFixedSize + kFileVersionBlockSize]);
    EXPECT_STREQ("web.bin", GetFileEntryString(e, kEntryRelativePath));
    e = NextFileEntry(e);
    EXPECT_EQ(kEntryKindDelta, LoadU16(e + kEntryKind));
    EXPECT_EQ(0u, LoadU32(e + kEntryBaseEntry));
    EXPECT_EQ(0u, LoadU16(e + kEntryBaseVersion));
    EXPECT_EQ(5u, LoadU32(e + kEntryFileSize));
    EXPECT_STREQ("#TempDir#\\patches", GetFileEntryString(e, kEntryCustomFolder));
}

TEST(ReadPackageHeader, PluginImagesLoseTheirReservedBytes)
{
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
        EXPECT_EQ(showWizard ? 0u : 0x4000u, LoadU32(g_setup.settings.data) & 0x4000);
    }
}

TEST(ReadPackageHeader, MissingFileOrMarkerFailsWithoutAMessage)
{
    ResetSetup();
    BoxAnswerer boxes([](const Box&, size_t) { return IDOK; });
    strcpy(g_setup.packagePath, (WorkDir() + "none.exe").c_str());
    EXPECT_FALSE(ReadPackageHeader());
    WriteFileBytes("nomarker.exe", fixture::StubWithMarker(0, 5000));
    strcpy(g_setup.packagePath, (WorkDir() + "nomarker.exe").c_str());
    EXPECT_FALSE(ReadPackageHeader());
    // A damaged packed record: no message either.
    fixture::Package p;
    p.versions.push_back(NamedVersion("One"));
    std::string path = WorkDir() + "damaged.exe";
    fixture::Write(path, p);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    bytes[1026 + 8 + 4 + 3] ^= 0xFF;   // inside the settings' packed stream
    WriteFileBytes(path, bytes);
    strcpy(g_setup.packagePath, path.c_str());
    EXPECT_FALSE(ReadPackageHeader());
    Sleep(200);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(InstallerMessages, ArgumentsAreTextNeverFormats)
{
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
    strcpy(g_setup.installFolder, "D:\\Typed");
    ASSERT_TRUE(SelectVersion(1));
    EXPECT_STREQ("C:\\Beta", g_setup.installFolder);
    ASSERT_TRUE(SelectVersion(0));
    EXPECT_STREQ("D:\\Typed", g_setup.installFolder);
}

}  // namespace

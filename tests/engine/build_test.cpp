// Whole builds under Wine, each read back by the package checker.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "build_engine.h"
#include "builder.h"
#include "engine_strings.h"
#include "engine_test_support.h"
#include "package_format.h"
#include "package_records.h"

using namespace enginetest;

namespace {

// Gathers what one build leaves behind: the lines it logged, the package as read back from disk,
// and the message boxes it raised.
struct Built
{
    RecordingLog log;
    PackageReport report;
    std::vector<Box> boxes;
};

// Builds the project, answering every box with its default, and checks the result.
void BuildAndCheck(CDataArray& project, Built& built)
{
    // The script has to exist before Build so that boxes are answered without a user. Its list is
    // copied out because the script ends with this function.
    MessageBoxScript script;
    CBuilder builder;
    builder.Build(&project, &built.log);
    built.boxes = script.boxes;
    built.report = CheckPackage((LPCSTR)project.m_strOutputPath, ProjectSources(project));
}

// Recovers the number from a logged summary line by cutting away the fixed text of its format on
// both sides. With the format "Files: %d bytes", the prefix is 7 characters and the tail 15 - 7 -
// 2 = 6, so the 16 characters of "Files: 123 bytes" leave the 3 of "123". The format must contain
// %d.
std::string SummaryValue(const RecordingLog& log, unsigned id)
{
    std::string format = LoadText(id);
    std::string prefix = format.substr(0, format.find("%d"));
    // The first line with the prefix wins. If none matches, the marker returned below makes the
    // caller's comparison fail with a readable value.
    for (const LogLine& line : log.lines)
        if (line.text.compare(0, prefix.size(), prefix) == 0)
            return line.text.substr(prefix.size(), line.text.size() - prefix.size() -
                                                       (format.size() - format.find("%d") - 2));
    return "<missing>";
}

} // namespace

// A table of small projects: each builds, and every entry's data unpacks to its source.
TEST(Build, SmallProjectsUnpackToTheirSources)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, size_t>> files; // path, size
        bool uninstaller;
        DWORD maxPartKB;
        DWORD compression;
    };
    // Each row isolates one condition: an empty source, nested folders, a one-byte file, zlib
    // only, and the same large file with and without a part limit.
    const Case cases[] = {
        {"one", {{"readme.txt", 1000}}, false, 0, 0},
        {"empty_file", {{"empty.dat", 0}, {"a.txt", 10}}, true, 0, 0},
        {"subfolders", {{"bin\\app.exe", 70000}, {"doc\\guide.txt", 5000}, {"x.bin", 1}}, true, 0, 0},
        {"zlib_only", {{"a.dat", 40000}, {"b.dat", 40001}}, false, 0, COMPRESS_ZLIBONLY},
        {"large", {{"big.dat", 300000}, {"small.txt", 20}}, true, 0, 0},
        {"parts", {{"big.dat", 300000}, {"small.txt", 20}}, true, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = MakeFolder(std::string("small_") + c.name);
        std::string out = MakeFolder(std::string("small_out_") + c.name) + "setup.exe";
        auto project = NewProject(src, out);
        // The seed moves on with each file, so that the files of a case are not made from the same
        // one.
        unsigned seed = 1;
        for (const auto& f : c.files) {
            WriteBytes(src + f.first, MixedBytes(f.second, seed++));
            AddItem(*project, f.first);
        }
        if (c.uninstaller)
            project->m_versions[0]->m_strUninstallerName = "Uninstal.exe";
        project->m_dwMaxPartSize = c.maxPartKB;
        project->m_dwCompression = c.compression;
        Built built;
        BuildAndCheck(*project, built);
        ASSERT_TRUE(built.report.ok()) << built.report.ErrorText();
        ASSERT_EQ(1, built.report.versionCount);
        const auto& entries = built.report.entries[0];
        // The uninstaller takes entry 0 of the version's list, so the project's own files start
        // one place later when there is one.
        size_t first = c.uninstaller ? 1 : 0;
        ASSERT_EQ(c.files.size() + first, entries.size());
        if (c.uninstaller) {
            EXPECT_EQ(kEntryKindUninstaller, entries[0].kind);
            EXPECT_EQ("Uninstal.exe", entries[0].path);
            EXPECT_TRUE(entries[0].unpacked);
        }
        for (size_t i = 0; i < c.files.size(); i++) {
            const CheckedEntry& e = entries[first + i];
            EXPECT_TRUE(e.unpacked) << e.path;
            EXPECT_EQ(c.files[i].second, e.size) << e.path;
        }
        // Volumes are expected only with a part limit and a first file above 102400 bytes, as in
        // "parts" with 300000. Only files[0] is looked at, so a new case with a limit must list
        // its large file first.
        EXPECT_EQ(c.maxPartKB != 0 && c.files[0].second > 100 * 1024,
                  !built.report.volumePaths.empty());
        // The text after << is evaluated only when the check fails, and then there is at least one
        // box, so index 0 exists.
        EXPECT_TRUE(built.boxes.empty()) << built.boxes[0].text;
    }
}

// The summary lines and "Install program size" against the files on disk.
TEST(Build, SummaryMatchesTheFiles)
{
    std::string src = MakeFolder("summary_src");
    std::string out = MakeFolder("summary_out") + "setup.exe";
    auto project = NewProject(src, out);
    WriteBytes(src + "a.txt", MixedBytes(50000, 3));
    WriteBytes(src + "b.txt", MixedBytes(7000, 4));
    AddItem(*project, "a.txt");
    AddItem(*project, "b.txt");
    project->m_versions[0]->m_strUninstallerName = "Uninstal.exe";
    // The limit counts in KB: 40 is 40960 bytes, less than the 50000 of a.txt. The assertion on
    // volumePaths makes sure the package really was split, without which the sum below would prove
    // less.
    project->m_dwMaxPartSize = 40; // volumes count in the program size
    Built built;
    BuildAndCheck(*project, built);
    ASSERT_TRUE(built.report.ok()) << built.report.ErrorText();
    ASSERT_FALSE(built.report.volumePaths.empty());

    // The reported program size covers the main file and every volume, so the expected value is
    // added up from the sizes on disk.
    uint64_t programSize = FileSize(out);
    for (const std::string& v : built.report.volumePaths)
        programSize += FileSize(v);
    const RecordingLog& log = built.log;
    // Uninstaller, a.txt, b.txt; then an empty line and the summary.
    ASSERT_GE(log.lines.size(), 9u);
    EXPECT_EQ(LoadText(IDS_BUILD_UNINSTALLER), log.lines[0].text);
    EXPECT_EQ("a.txt", log.lines[1].text);
    EXPECT_EQ(50000u, log.lines[1].size);
    EXPECT_EQ((unsigned)IDS_BUILD_ADD, log.lines[1].status);
    size_t n = log.lines.size();
    EXPECT_EQ("", log.lines[n - 6].text);
    EXPECT_EQ("Result :", log.lines[n - 5].text);
    // The uninstaller counts as a file here, next to a.txt and b.txt.
    EXPECT_EQ("3", SummaryValue(log, IDS_BUILD_FILE_COUNT));
    uint32_t unpacked = 0, packed = 0;
    // The totals must agree with the sizes logged for the three entries, so the log is checked
    // against itself here and against the disk further down.
    for (size_t i = 0; i < 3; i++) {
        unpacked += log.lines[i].size;
        packed += log.lines[i].packed;
    }
    EXPECT_EQ(std::to_string(unpacked), SummaryValue(log, IDS_BUILD_TOTAL_UNPACKED));
    EXPECT_EQ(std::to_string(packed), SummaryValue(log, IDS_BUILD_TOTAL_PACKED));
    EXPECT_EQ(std::to_string(programSize), SummaryValue(log, IDS_BUILD_PROGRAM_SIZE));
    // SummaryValue takes its wording from the string table and would accept any change there. This
    // line pins the exact text, the indent and the position at the very end.
    EXPECT_EQ("    Install program size: " + std::to_string(programSize) + " bytes",
              log.lines[n - 1].text);
}

// Identical files share data within a version only, and never with a maximum part size or
// zlib only.
TEST(Build, IdenticalFilesShareDataWithinAVersion)
{
    struct Case
    {
        const char* name;
        DWORD maxPartKB;
        DWORD compression;
        bool removable;
        bool shared;
    };
    // Each row after the first changes one condition that turns sharing off. The limit of 5000 KB
    // is far above the data, so it prevents sharing although no volume is ever written.
    const Case cases[] = {
        {"plain", 0, 0, false, true},
        {"parts", 5000, 0, false, false},
        {"zlib", 0, COMPRESS_ZLIBONLY, false, false},
        {"removable drive", 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A removable output drive with room for everything: one file, but every file packed.
        struct Drive
        {
            static UINT Removable(const char*) { return DRIVE_REMOVABLE; }
            // The figures make 8 * 512 * 1000000 = 4096000000 free bytes, far more than the
            // package needs and still below 2 to the power of 32.
            static BOOL Roomy(const char*, DWORD* spc, DWORD* bps, DWORD* free)
            {
                *spc = 8;
                *bps = 512;
                *free = 1000000;
                return TRUE;
            }
        };
        // The volume functions are shared by the whole process, so the previous set is kept and
        // put back after the build.
        VolumeSystem previous = SetVolumeSystem(
            {c.removable ? Drive::Removable : nullptr, c.removable ? Drive::Roomy : nullptr, nullptr});
        std::string src = MakeFolder(std::string("share_") + c.name);
        std::string src2 = MakeFolder(std::string("share2_") + c.name);
        std::string out = MakeFolder(std::string("share_out_") + c.name) + "setup.exe";
        std::string same = MixedBytes(20000, 9);
        WriteBytes(src + "one.dat", same);
        // Equal sizes alone must not lead to sharing; this file catches a comparison that stops at
        // the length.
        WriteBytes(src + "other.dat", MixedBytes(20000, 10)); // same size, other bytes
        WriteBytes(src + "sub\\two.dat", same);
        WriteBytes(src + "empty1", "");
        WriteBytes(src + "empty2", "");
        WriteBytes(src2 + "one.dat", same);
        auto project = NewProject(src, out);
        for (const char* p : {"one.dat", "other.dat", "sub\\two.dat", "empty1", "empty2"})
            AddItem(*project, p);
        // The second version holds the same bytes as one.dat in the first, so a shared offset
        // between them would show that matching crosses versions.
        AddVersion(*project, src2);
        AddItem(*project, "one.dat", 1);
        project->m_dwMaxPartSize = c.maxPartKB;
        project->m_dwCompression = c.compression;
        Built built;
        BuildAndCheck(*project, built);
        // This comes before the first assertion because a failed ASSERT leaves the test at once,
        // and the fake drive would then stay in force for whatever runs next.
        SetVolumeSystem(previous);
        ASSERT_TRUE(built.report.ok()) << built.report.ErrorText();
        EXPECT_TRUE(built.report.volumePaths.empty());
        const CheckedEntry* one = built.report.Find(0, "one.dat");
        const CheckedEntry* other = built.report.Find(0, "other.dat");
        const CheckedEntry* two = built.report.Find(0, "sub\\two.dat");
        const CheckedEntry* e1 = built.report.Find(0, "empty1");
        const CheckedEntry* e2 = built.report.Find(0, "empty2");
        const CheckedEntry* v1 = built.report.Find(1, "one.dat");
        // The checks below dereference all six pointers, so a missing entry has to end the test
        // here.
        ASSERT_TRUE(one && other && two && e1 && e2 && v1);
        EXPECT_NE(one->offset, other->offset);
        // Comparing with c.shared tests both directions: the offsets must match when sharing is on
        // and must differ when it is off.
        EXPECT_EQ(c.shared, one->offset == two->offset);
        EXPECT_EQ(c.shared, e1->offset == e2->offset);
        // The packed size is the same either way: a sharing entry repeats the size of the data it
        // points to, and separate copies of equal bytes pack to equal lengths.
        EXPECT_EQ(one->packed, two->packed);
        EXPECT_NE(one->offset, v1->offset) << "sharing crossed versions";
        // The sharing name's log line shows sizes 0 and the file count does not grow.
        const LogLine* line = built.log.Find("sub\\two.dat");
        ASSERT_TRUE(line);
        EXPECT_EQ(c.shared ? 0u : 20000u, line->size);
        // Five files in the first version and one in the second make 6. With sharing, sub\two.dat
        // and empty2 add no data of their own, which leaves 4.
        EXPECT_EQ(c.shared ? "4" : "6", SummaryValue(built.log, IDS_BUILD_FILE_COUNT));
    }
}

// What each kind of item gets in the file list.
TEST(Build, EntryKinds)
{
    std::string src = MakeFolder("kinds_src");
    std::string out = MakeFolder("kinds_out") + "setup.exe";
    auto project = NewProject(src, out);
    struct Case
    {
        const char* path;
        DWORD flags;
        const char* menuName;
        const char* desktopName;
        bool entry;
        bool data;
    };
    // FIO_NOINSTALL alone drops an item from the list. A menu name, a desktop name or a moment set
    // in the shifted bits keeps its entry, but without data, and a folder-only item also gets an
    // entry without data.
    const Case cases[] = {
        {"plain.txt", 0, "", "", true, true},
        {"hidden.txt", FIO_NOINSTALL, "", "", false, false},
        {"menu.txt", FIO_NOINSTALL, "Menu", "", true, false},
        {"desk.txt", FIO_NOINSTALL, "", "Desk", true, false},
        {"moment.txt", FIO_NOINSTALL | (FIO_WHEN_ONEND << FIO_WHENSHIFT), "", "", true, false},
        {"folder\\only.txt", FIO_FOLDERONLY | FIO_SHAREDCOUNT | FIO_REGISTER, "", "", true, false},
    };
    for (const Case& c : cases) {
        // Every source has 3000 bytes, even those expected to carry no data, so a size of 0 in the
        // package comes from the item's flags and not from an empty file.
        WriteBytes(src + c.path, MixedBytes(3000, 5));
        CFileItem* item = AddItem(*project, c.path);
        item->m_dwFlags = FIO_ALWAYS | c.flags;
        item->m_strMenuName = c.menuName;
        item->m_strDesktopName = c.desktopName;
    }
    Built built;
    BuildAndCheck(*project, built);
    ASSERT_TRUE(built.report.ok()) << built.report.ErrorText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CheckedEntry* e = built.report.Find(0, c.path);
        EXPECT_EQ(c.entry, e != nullptr);
        const LogLine* line = built.log.Find(c.path);
        EXPECT_EQ(c.entry, line != nullptr);
        // For hidden.txt both pointers are rightly null. The two expectations above have already
        // judged that, so the loop just moves on.
        if (!e || !line)
            continue;
        EXPECT_EQ(c.data, e->packed != 0);
        if (!c.data) {
            EXPECT_EQ(0u, e->size);
            // An entry without data keeps the item's flags except for the bits 0x00201C4E, which
            // this mask clears. The comparison is exact, so a bit added by the build would fail
            // too.
            EXPECT_EQ((FIO_ALWAYS | c.flags) & 0xFFDFE3B1, e->flags);
            EXPECT_EQ(0u, line->packed);
            EXPECT_EQ(0u, line->size);
        }
    }
}

// The uninstaller: one image, a texts stream per version, the entry first in each version's list.
TEST(Build, UninstallerInTwoVersions)
{
    std::string src = MakeFolder("uninst_src");
    std::string out = MakeFolder("uninst_out") + "setup.exe";
    WriteBytes(src + "a.txt", "alpha");
    auto project = NewProject(src, out);
    AddItem(*project, "a.txt");
    CData* v1 = AddVersion(*project, src);
    AddItem(*project, "a.txt", 1);
    CData* v0 = project->m_versions[0];
    v0->m_strUninstallerName = "Uninstal.exe";
    // The case of the placeholder steers the result: with the title "demo", #Title becomes "Demo"
    // and #title stays "demo", as the folder and shortcut checks below show.
    v0->m_strUninstallerFolder = "#Title folder";
    v0->m_strUninstallerShortcut = "Remove #title";
    v0->m_strTitle = "demo";
    v1->m_strUninstallerName = "Remove.exe";
    // A third version without an uninstaller shows that its list starts with its own file and that
    // it adds no texts stream.
    CData* v2 = AddVersion(*project, src); // no uninstaller
    v2->m_strUninstallerName = "";
    AddItem(*project, "a.txt", 2);
    Built built;
    BuildAndCheck(*project, built);
    ASSERT_TRUE(built.report.ok()) << built.report.ErrorText();

    int images = 0;
    // The comparison yields 0 or 1, so the sum is the number of image records. Two versions use
    // the uninstaller, yet the image may be stored only once.
    for (const CheckedRecord& r : built.report.records)
        images += r.id == kRecordUninstallerImage;
    EXPECT_EQ(1, images);
    EXPECT_EQ(built.report.uninstallerImageLength, built.report.uninstallDataOffset);
    ASSERT_EQ(3u, built.report.entries.size());
    EXPECT_EQ("Uninstal.exe", built.report.entries[0][0].path);
    EXPECT_EQ("Demo folder", built.report.entries[0][0].menuFolder);
    // The entry's menu name carries the .lnk extension, which the project's shortcut text does not
    // have.
    EXPECT_EQ("Remove demo.lnk", built.report.entries[0][0].menuName);
    EXPECT_EQ(0u, built.report.entries[0][0].offset); // the first stream of the data area
    EXPECT_EQ("Remove.exe", built.report.entries[1][0].path);
    EXPECT_EQ("a.txt", built.report.entries[2][0].path);
    ASSERT_EQ(2u, built.report.uninstallerTexts.size());
    EXPECT_EQ((size_t)v0->m_texts[9]->GetSize(), built.report.uninstallerTexts[0].size());
    const LogLine* line = built.log.Find(LoadText(IDS_BUILD_UNINSTALLER));
    ASSERT_TRUE(line);
    // One log line stands for the uninstaller of the whole package: the image counts once, and the
    // entry sizes of both versions that have one are added to it.
    uint32_t expected = built.report.uninstallerImageLength + built.report.entries[0][0].size +
                        built.report.entries[1][0].size;
    EXPECT_EQ(expected, line->size);
}

// A version that adds its uninstall information to an existing uninstaller: no image, no texts.
TEST(Build, UninstallerAddedToAnExistingOne)
{
    std::string src = MakeFolder("addto_src");
    std::string out = MakeFolder("addto_out") + "setup.exe";
    WriteBytes(src + "a.txt", "alpha");
    auto project = NewProject(src, out);
    AddItem(*project, "a.txt");
    project->m_versions[0]->m_strUninstallerName = "Uninstal.exe";
    // With this flag the uninstaller is expected on the target already, so the name still yields
    // an entry and a log line, but both carry no data.
    project->m_versions[0]->m_dwFlags |= VF_ADDTOEXISTING;
    Built built;
    BuildAndCheck(*project, built);
    ASSERT_TRUE(built.report.ok()) << built.report.ErrorText();
    EXPECT_EQ(0u, built.report.uninstallerImageLength);
    const CheckedEntry& e = built.report.entries[0][0];
    EXPECT_EQ(kEntryKindUninstaller, e.kind);
    EXPECT_EQ(0u, e.size);
    EXPECT_EQ(0u, e.packed);
    const LogLine* line = built.log.Find(LoadText(IDS_BUILD_UNINSTALLER));
    ASSERT_TRUE(line);
    EXPECT_EQ(0u, line->packed);
}

// The order of the records in the program file.
TEST(Build, RecordOrder)
{
    std::string src = MakeFolder("order_src");
    std::string out = MakeFolder("order_out") + "setup.exe";
    WriteBytes(src + "a.txt", MixedBytes(100, 1));
    auto project = NewProject(src, out);
    AddItem(*project, "a.txt");
    project->m_versions[0]->m_strUninstallerName = "Uninstal.exe";
    AddVersion(*project, src);
    AddItem(*project, "a.txt", 1);
    Built built;
    BuildAndCheck(*project, built);
    ASSERT_TRUE(built.report.ok()) << built.report.ErrorText();
    std::vector<uint16_t> ids;
    // The wizard bitmaps record is left out of the comparison, so the test says nothing about its
    // presence or place.
    for (const CheckedRecord& r : built.report.records)
        if (r.id != kRecordWizardBitmaps)
            ids.push_back(r.id);
    // The settings come first and the uninstaller image follows once for the package. Each version
    // then adds its record, its uninstall data and its file list in that order, and the end record
    // closes the file.
    std::vector<uint16_t> expected = {
        kRecordSetupSettings, kRecordUninstallerImage,
        kRecordVersionRecord, kRecordVersionUninstallData, kRecordFileEntryList,
        kRecordVersionRecord, kRecordVersionUninstallData, kRecordFileEntryList,
        kRecordEnd};
    EXPECT_EQ(expected, ids);
    EXPECT_EQ(0, built.report.records.back().flags);
}

// Entry flags that come from the source file: registration, version information, times,
// read-only sources.
TEST(Build, EntryFlagsFromTheSourceFiles)
{
    std::string src = MakeFolder("flags_src");
    std::string out = MakeFolder("flags_out") + "setup.exe";
    std::string fixtures = FullPath("..\\..\\fixtures\\pe64") + "\\";
    // FALSE lets the copy replace a file left by an earlier run. A missing fixture stops the test
    // here and is named in the message.
    for (const char* f : {"regserver.dll", "noregister.dll", "fiveslots.exe", "plainprog.exe"})
        ASSERT_TRUE(CopyFileA((fixtures + f).c_str(), (src + f).c_str(), FALSE)) << f;
    WriteBytes(src + "keys.reg", "REGEDIT4\r\n");
    WriteBytes(src + "types.tlb", "not really a type library");
    WriteBytes(src + "ro.txt", "read-only");
    SetFileAttributesA((src + "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    struct Case
    {
        const char* path;
        DWORD itemFlags;
        DWORD setFlags;   // entry flags that must be set
        DWORD clearFlags; // entry flags that must be clear
        DWORD flags2;     // expected second flags
    };
    // A requested flag survives only if the source supports it: regserver.dll keeps FIO_REGISTER
    // while noregister.dll loses it, and plainprog.exe loses FIO_SKIPIFNEWER while fiveslots.exe
    // keeps it. The .tlb file holds plain text, so its result cannot depend on valid type library
    // content.
    const Case cases[] = {
        {"regserver.dll", FIO_REGISTER, FIO_REGISTER | 0x8, 0, 0},
        {"noregister.dll", FIO_REGISTER, 0x8, FIO_REGISTER, 0},
        {"keys.reg", FIO_REGISTER, FIO_REGISTER, 0, 0x2000},
        {"types.tlb", FIO_REGISTER, FIO_REGISTER, 0, 0x4000},
        {"fiveslots.exe", FIO_SKIPIFNEWER, FIO_SKIPIFNEWER, 0, 0},
        {"plainprog.exe", FIO_SKIPIFNEWER, 0, FIO_SKIPIFNEWER | 0x4, 0},
        {"ro.txt", 0, 0x8, 0x20, 0x1000},
    };
    auto project = NewProject(src, out);
    for (const Case& c : cases) {
        CFileItem* item = AddItem(*project, c.path);
        item->m_dwFlags = FIO_ALWAYS | c.itemFlags;
    }
    Built built;
    BuildAndCheck(*project, built);
    // The attribute is removed before any assertion can leave the test, because Windows refuses to
    // overwrite or delete a read-only file and a later run would stumble over it.
    SetFileAttributesA((src + "ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(built.report.ok()) << built.report.ErrorText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CheckedEntry* e = built.report.Find(0, c.path);
        ASSERT_TRUE(e);
        // Comparing with the full set demands every listed bit; a test for nonzero would pass with
        // just one of them. For ro.txt, bit 0x8 must be set and 0x20 clear.
        EXPECT_EQ(c.setFlags, e->flags & c.setFlags);
        EXPECT_EQ(0u, e->flags & c.clearFlags);
        EXPECT_EQ(FIO_ALWAYS, e->flags & FIO_ALWAYS);
        EXPECT_EQ(c.flags2, e->flags2);
    }
}

// The output file inside a source folder is not built into its own package.
TEST(Build, OutputAmongTheSourcesIsLeftOut)
{
    std::string src = MakeFolder("self_src");
    WriteBytes(src + "a.txt", "alpha");
    // The file must exist before the build, so that the item is left out for being the output path
    // and not for want of a source.
    WriteBytes(src + "setup.exe", "an older build");
    auto project = NewProject(src, src + "setup.exe");
    AddItem(*project, "a.txt");
    AddItem(*project, "setup.exe");
    Built built;
    BuildAndCheck(*project, built);
    ASSERT_TRUE(built.report.ok()) << built.report.ErrorText();
    ASSERT_EQ(1u, built.report.entries[0].size());
    EXPECT_EQ("a.txt", built.report.entries[0][0].path);
    // The skipped item leaves no trace in the log either, so its line cannot upset the file count
    // or the totals.
    EXPECT_EQ(nullptr, built.log.Find("setup.exe"));
}

// A full-screen project with a background bitmap, a title and a wizard bitmap: every record of
// that kind is written, and the checker, which parses each one, accepts them all.
TEST(Build, FullScreenRecordsCheckOut)
{
    std::string src = MakeFolder("fullscreen_src");
    std::string out = MakeFolder("fullscreen_out") + "setup.exe";
    // A 6 x 4 bitmap of 24 bits per pixel: file header, info header, 4 rows of 20 bytes.
    std::string bitmap(54 + 80, '\x40');
    memcpy(&bitmap[0], "BM", 2);
    // The fields are copied bytewise because several, such as those at 2, 10 and 14, do not lie on
    // a four-byte boundary.
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&bitmap[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&bitmap[at], &v, 2); };
    put32(2, (uint32_t)bitmap.size());
    put32(6, 0);
    put32(10, 54);
    put32(14, 40);
    put32(18, 6);
    put32(22, 4);
    put16(26, 1);
    put16(28, 24);
    put32(30, 0);
    put32(34, 80);
    // The string was filled with 0x40, so the rest of the info header, the resolution and colour
    // counts in bytes 38 to 53, must be cleared or it would hold nonsense values.
    for (size_t at = 38; at < 54; at++)
        bitmap[at] = 0;
    WriteBytes(src + "back.bmp", bitmap);
    WriteBytes(src + "a.txt", "alpha");
    auto project = NewProject(src, out);
    AddItem(*project, "a.txt");
    project->m_nWindowMode = WINMODE_FULLSCREEN;
    project->m_strBkdTitle = "The product";
    // The same picture is entered twice with different dimensions, so two bitmap records are
    // expected below but only one record of sizes.
    project->m_bitmaps.Add(new CBkdBitmap((src + "back.bmp").c_str(), 800, 600));
    project->m_bitmaps.Add(new CBkdBitmap((src + "back.bmp").c_str(), 1024, 768));
    project->m_template.SetLeftBitmap(142, (src + "back.bmp").c_str());
    Built built;
    BuildAndCheck(*project, built);
    ASSERT_TRUE(built.report.ok()) << built.report.ErrorText();
    std::vector<uint16_t> ids;
    for (const CheckedRecord& r : built.report.records)
        ids.push_back(r.id);
    // These kinds occur once per package however many bitmaps there are; a second copy would fail
    // just as a missing one does.
    for (uint16_t id : {kRecordWizardBitmaps, kRecordBackgroundTitle, kRecordBackgroundTitleStyle,
                        kRecordBackgroundSizes})
        EXPECT_EQ(1, std::count(ids.begin(), ids.end(), id)) << std::hex << id;
    EXPECT_EQ(2, std::count(ids.begin(), ids.end(), (uint16_t)kRecordBackgroundBitmap));
}

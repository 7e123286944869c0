// The build's own output and its volumes lying in a source folder are never packed, whatever
// names the project gives that folder and the output: an 8.3 name, "." and ".." segments,
// another version's file of the same name.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "build_engine.h"
#include "build_marks.h"
#include "build_records.h"
#include "builder.h"
#include "engine_strings.h"
#include "engine_test_support.h"
#include "testio.h"
#include "data.h"
#include "scan.h"
#include "placeid.h"

using namespace enginetest;

namespace {

std::string ShortPath(const std::string& path)
{
    char buf[MAX_PATH] = "";
    DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
    return n && n < sizeof buf ? std::string(buf) : std::string();
}

}  // namespace

TEST(Build, OwnOutputInASourceFolderIsNeverPacked)
{
    const std::string kName = "Product Setup.exe";  // as the scan lists it
    struct Case
    {
        const char* name;
        bool shortSource;        // the source folder stored by its 8.3 name
        const char* output;      // the output's path in the source folder's long path
        bool shortOutput;        // the output named by its 8.3 path
        bool secondVersion;      // a second version lists a file of its own with the output's name
    } cases[] = {
        {"same_text", false, "Product Setup.exe", false, false},
        {"short_source", true, "Product Setup.exe", false, false},
        {"short_output", false, "Product Setup.exe", true, false},
        {"dot_segments", false, "sub\\..\\.\\PRODUCT setup.exe", false, false},
        {"other_version", false, "Product Setup.exe", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string top = MakeFolder(std::string("own_output_") + c.name);
        std::string folder = top + "Long Product Folder\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        CreateDirectoryA((folder + "sub").c_str(), nullptr);
        WriteBytes(folder + "a.txt", MixedBytes(3000, 1));
        // What an earlier build left: the scan that follows lists it.
        WriteBytes(folder + kName, MixedBytes(5000, 2));
        std::string source = folder, output = folder + c.output;
        if (c.shortSource)
            source = ShortPath(folder);
        if (c.shortOutput)
            output = ShortPath(output);
        ASSERT_FALSE(source.empty() || output.empty());
        ASSERT_TRUE(source.find('~') != std::string::npos || !c.shortSource) << "no 8.3 name: " << source;
        ASSERT_TRUE(output.find('~') != std::string::npos || !c.shortOutput) << "no 8.3 name: " << output;
        auto project = NewProject(source, output);
        AddItem(*project, "a.txt");
        AddItem(*project, kName);
        std::string second = top + "second\\";
        if (c.secondVersion) {
            CreateDirectoryA(second.c_str(), nullptr);
            WriteBytes(second + kName, MixedBytes(4000, 3));
            AddVersion(*project, second);
            AddItem(*project, kName, 1);
        }
        // Twice: the second build finds the first one's output where the earlier file was.
        for (int run = 1; run <= 2; run++) {
            SCOPED_TRACE(run);
            MessageBoxScript script;
            RecordingLog log;
            CBuilder builder;
            builder.Build(project.get(), &log);
            EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
            PackageReport report = CheckPackage(folder + kName, ProjectSources(*project));
            EXPECT_TRUE(report.ok()) << report.ErrorText();
            EXPECT_NE(report.Find(0, "a.txt"), nullptr);
            EXPECT_EQ(report.Find(0, kName), nullptr);
            if (c.secondVersion) {
                const CheckedEntry* own = report.Find(1, kName);
                ASSERT_NE(own, nullptr);
                EXPECT_TRUE(own->unpacked);
                EXPECT_EQ(own->size, 4000u);
            }
        }
    }
}

// The volumes that an earlier build left in the source folder (the output's name with .D01 ...)
// are never packed, whatever name the folder is given, and they are gone before the build
// writes its own: the folder then holds exactly the volumes that the new output reads. Files
// whose names only look alike are the product's and are packed.
TEST(Build, VolumesOfTheOutputAreNeverPackedAndEarlierOnesGo)
{
    struct Case
    {
        const char* name;
        const char* folder;   // the source folder, in the test's own
        const char* output;   // the output's name in it
        const char* base;     // its volumes' name without the extension
        bool shortSource;     // the source folder stored by its 8.3 name
    } cases[] = {
        {"plain", "Long Source Folder", "P.exe", "P", false},
        {"short_source", "Long Source Folder", "P.exe", "P", true},
        {"no_extension", "dir.old", "setup", "setup", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = MakeFolder(std::string("own_volumes_") + c.name) + c.folder + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        WriteBytes(folder + "a.bin", MixedBytes(40000, 7));
        // Nine volumes of an earlier, larger build, and files that are none of its volumes.
        const std::string base = c.base;
        std::vector<std::string> earlier, product = {"a.bin", base + ".D1", base + ".D001",
                                                      "Q.D01", base + ".Dxx"};
        for (int k = 1; k <= 9; k++)
            earlier.push_back(base + ".D0" + std::to_string(k));
        for (size_t i = 1; i < product.size(); i++)
            WriteBytes(folder + product[i], MixedBytes(300, 20 + (unsigned)i));
        for (const std::string& name : earlier)
            WriteBytes(folder + name, MixedBytes(5000, 9));
        std::string source = folder;
        if (c.shortSource) {
            char buf[MAX_PATH] = "";
            ASSERT_NE(0u, GetShortPathNameA(folder.c_str(), buf, sizeof buf));
            source = buf;
            ASSERT_NE(std::string::npos, source.find('~')) << "no 8.3 name: " << source;
        }
        auto project = NewProject(source, folder + c.output);
        project->m_dwMaxPartSize = 16;
        for (const std::string& name : product)
            AddItem(*project, name);
        for (const std::string& name : earlier)
            AddItem(*project, name);

        MessageBoxScript script;
        RecordingLog log;
        CBuilder builder;
        builder.Build(project.get(), &log);
        EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
        PackageReport report = CheckPackage(folder + c.output, ProjectSources(*project));
        ASSERT_TRUE(report.ok()) << report.ErrorText();
        std::vector<std::string> packed;
        for (const CheckedEntry& entry : report.entries.at(0))
            packed.push_back(entry.path);
        std::sort(packed.begin(), packed.end());
        std::sort(product.begin(), product.end());
        EXPECT_EQ(product, packed);
        // 40 KB and a little in parts of 16 KB: two or three volumes, no more.
        ASSERT_GE(report.volumePaths.size(), 2u);
        ASSERT_LE(report.volumePaths.size(), 4u);
        for (size_t k = 1; k <= earlier.size(); k++) {
            bool read = k <= report.volumePaths.size();
            EXPECT_EQ(read, FileExists(folder + earlier[k - 1])) << earlier[k - 1];
            if (read) {
                EXPECT_EQ(folder + earlier[k - 1], report.volumePaths[k - 1]);
            }
        }
    }
}


// A rebuild that fails before it has its output open for writing leaves the earlier installation
// program and every one of its volumes as they were: they still install.
TEST(Build, RebuildThatCannotOpenItsOutputLeavesTheEarlierOne)
{
    struct Case
    {
        const char* name;
        bool holdOutput;   // the earlier installation program open without write sharing
        bool noTempFolder; // the temporary data file cannot be made
        UINT message;      // the box's string-table text, 0 for the file error naming P.exe
    } cases[] = {
        {"output_held_open", true, false, 0},
        {"no_temporary_file", false, true, IDS_BUILD_NO_TEMP_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        auto project = PartsProject(std::string("unopened_") + c.name, out);
        {
            MessageBoxScript script;
            RecordingLog log;
            CBuilder builder;
            builder.Build(project.get(), &log);
            ASSERT_TRUE(script.boxes.empty()) << script.boxes[0].text;
        }
        auto earlier = FilesOf(out);
        ASSERT_EQ("P.D01 P.D02 P.D03 P.exe ", Names(earlier));

        HANDLE hold = INVALID_HANDLE_VALUE;
        if (c.holdOutput) {
            hold = CreateFileA((out + "P.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, hold);
        }
        MessageBoxScript script;
        RecordingLog log;
        {
            std::unique_ptr<NoTempFolder> noTemp(c.noTempFolder ? new NoTempFolder : nullptr);
            CBuilder builder;
            builder.Build(project.get(), &log);
        }
        if (hold != INVALID_HANDLE_VALUE)
            CloseHandle(hold);

        ASSERT_EQ(1u, script.boxes.size());
        if (c.message)
            EXPECT_EQ(LoadText(c.message), script.boxes[0].text);
        else
            EXPECT_NE(std::string::npos, script.boxes[0].text.find("P.exe")) << script.boxes[0].text;
        EXPECT_EQ(nullptr, log.Find("Result :"));
        auto after = FilesOf(out);
        EXPECT_EQ(Names(earlier), Names(after));
        EXPECT_TRUE(earlier == after) << "the earlier files changed";
        PackageReport report = CheckPackage(out + "P.exe", ProjectSources(*project));
        EXPECT_TRUE(report.ok()) << report.ErrorText();
    }
}

// The volumes of an earlier build go however they are marked: a read-only volume as surely as a
// file that the build writes over. A folder that only has a volume's name is no volume and stays.
// The new volumes are P.D01 to P.D03; the earlier seventh is named in small letters. Nothing else
// is left: no file of the build's own.
TEST(Build, EarlierVolumesGoEvenReadOnly)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> readOnly; // earlier files marked read-only
        const char* folder;                // a folder with a volume's name
        std::string staying;               // what the output folder holds after the build
    } cases[] = {
        {"read_only", {"P.exe", "P.D01", "P.D06", "p.D07"}, nullptr, "P.D01 P.D02 P.D03 P.exe "},
        {"folder", {}, "P.D05", "P.D01 P.D02 P.D03 P.exe "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        auto project = PartsProject(std::string("earlier_volumes_") + c.name, out);
        WriteBytes(out + "P.exe", MixedBytes(700, 31));
        for (const char* name : {"P.D01", "P.D02", "P.D04", "P.D05", "P.D06", "p.D07"})
            WriteBytes(out + name, MixedBytes(500, 30));
        for (const std::string& name : c.readOnly)
            ASSERT_TRUE(SetFileAttributesA((out + name).c_str(), FILE_ATTRIBUTE_READONLY)) << name;
        if (c.folder) {
            DeleteFileA((out + c.folder).c_str());
            ASSERT_TRUE(CreateDirectoryA((out + c.folder).c_str(), nullptr));
        }
        MessageBoxScript script;
        RecordingLog log;
        CBuilder builder;
        builder.Build(project.get(), &log);
        EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
        PackageReport report = CheckPackage(out + "P.exe", ProjectSources(*project));
        ASSERT_TRUE(report.ok()) << report.ErrorText();
        EXPECT_EQ(3u, report.volumePaths.size());
        EXPECT_EQ(c.staying, Names(FilesOf(out)));
        // The new files are the build's own, not marked as the earlier ones were.
        for (const char* name : {"P.exe", "P.D01"})
            EXPECT_EQ(0u, GetFileAttributesA((out + name).c_str()) & FILE_ATTRIBUTE_READONLY) << name;
        if (c.folder) {
            DWORD attributes = GetFileAttributesA((out + c.folder).c_str());
            EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
        }
        for (const std::string& text : log.Texts())
            EXPECT_EQ(std::string::npos, text.find("earlier")) << text;
    }
}

namespace {

// Where the builder records the temporary files of its builds.
const char kBuildRecords[] = "Software\\Vantorel\\Parcelon\\Build files";

typedef std::vector<std::pair<std::string, std::string>> NamedTexts;

std::string Listing(const std::string& folder)
{
    std::string text;
    for (const auto& file : FilesOf(folder))
        text += file.first + "=" + std::string(file.second.begin(), file.second.end()) + " ";
    return text;
}

// Writes the text into the file where it is (the same file, as a program that saves over it
// does): its identity stays, its length and times change.
void WriteInPlace(const std::string& path, const std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    DWORD written = 0;
    SetEndOfFile(file);
    WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(file);
}

// A build of the output folder through the builder's own record, as far as a case takes it;
// the process's kill is the record's end without its files being forgotten.
struct Killed
{
    std::string out;
    std::unique_ptr<CBuildRecord> record{new CBuildRecord};

    // A new file of the build under a temporary name, with its text written.
    void Make(const std::string& temp, const std::string& final, const std::string& text)
    {
        ASSERT_EQ(0u, record->MakeFile((out + temp).c_str(), CBuildRecord::kNew, (out + final).c_str())) << temp;
        WriteInPlace(out + temp, text);
    }
    // The file is complete and closed.
    void Complete(const std::string& temp) { record->NoteUnchanged((out + temp).c_str()); }
    void Aside(const std::string& final, const std::string& temp)
    {
        ASSERT_EQ(0u, record->MoveAside((out + final).c_str(), (out + temp).c_str())) << final;
    }
    void Place(const std::string& temp, const std::string& final)
    {
        ASSERT_TRUE(MoveFileA((out + temp).c_str(), (out + final).c_str())) << temp;
    }
    // A rebuild of P.exe and P.D01 killed while it places its files: the new P.exe (prefix + "a")
    // and P.D01 ("b") complete, the earlier ones moved aside ("c", "d"), the new P.D01 in place.
    void PlacedFirstOfTwo(const std::string& prefix)
    {
        Make(prefix + "a", "P.exe", "N0");
        Make(prefix + "b", "P.D01", "N1");
        Complete(prefix + "a");
        Complete(prefix + "b");
        record->SetPhase(CBuildRecord::kPlacing);
        Aside("P.exe", prefix + "c");
        Aside("P.D01", prefix + "d");
        Place(prefix + "b", "P.D01");
    }
    // A rebuild of P.exe, P.D01 and P.D02 killed while it places its files: all three new ones
    // complete (prefix + "a" to "c"), the earlier ones moved aside ("d" to "f"), the new P.exe
    // and P.D01 in place. With wholeSet, the earlier program's whole set recorded first, as the
    // builder does; without it, a record of the earlier form.
    void PlacedTwoOfThree(const std::string& prefix, bool wholeSet = false)
    {
        const char* finals[] = {"P.exe", "P.D01", "P.D02"};
        for (int i = 0; i < 3; i++)
            Make(prefix + (char)('a' + i), finals[i], "N" + std::to_string(i));
        for (int i = 0; i < 3; i++)
            Complete(prefix + (char)('a' + i));
        if (wholeSet)
            record->NoteEarlier({(out + finals[0]).c_str(), (out + finals[1]).c_str(), (out + finals[2]).c_str()});
        record->SetPhase(CBuildRecord::kPlacing);
        for (int i = 0; i < 3; i++)
            Aside(finals[i], prefix + (char)('d' + i));
        Place(prefix + "a", "P.exe");
        Place(prefix + "b", "P.D01");
    }
    // A rebuild of P.exe, P.D01 and P.D02 over the incomplete program that a killed build left
    // (its new P.exe and P.D01 in place), about to place its files: its three new files complete
    // ("~bv8a" to "~bv8c", texts "R0" to "R2"), the two files in place recorded as the earlier
    // program's whole set.
    void RebuildOverIncomplete()
    {
        const char* finals[] = {"P.exe", "P.D01", "P.D02"};
        for (int i = 0; i < 3; i++) {
            Make("~bv8" + std::string(1, (char)('a' + i)), finals[i], "R" + std::to_string(i));
            Complete("~bv8" + std::string(1, (char)('a' + i)));
        }
        record->NoteEarlier({(out + "P.exe").c_str(), (out + "P.D01").c_str()});
        record->SetPhase(CBuildRecord::kPlacing);
    }
};

// A user's own file, saved under the name of one that he deleted: Wine on ext4 gives it the
// index of the deleted one.
void SaveAnew(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(DeleteFileA(path.c_str())) << path;
    WriteBytes(path, text);
}

// A record written as a build of an earlier form, or one killed between two of its steps, would
// leave it: the build's key, its folder and one file's value.
void WriteRecord(const std::string& id, const std::string& folder, const std::string& name, const std::string& text)
{
    std::string key = std::string(kBuildRecords) + "\\" + id;
    RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "Folder", REG_SZ, folder.c_str(), (DWORD)folder.size() + 1);
    RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name.c_str(), REG_SZ, text.c_str(), (DWORD)text.size() + 1);
}

// "new TIME - - - - PATH": a file whose name a build took at that time (seconds from now), and
// was killed before it recorded what the file is.
std::string Unidentified(int seconds, const std::string& path)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG time = ((ULONGLONG)now.dwHighDateTime << 32 | now.dwLowDateTime) + (LONGLONG)seconds * 10000000;
    char text[64];
    snprintf(text, sizeof text, "new %016llX - - - - ", (unsigned long long)time);
    return text + path;
}

// The records of this test's builds: those of this process, and those of processes that no
// longer run (the records that the test writes as killed builds' would). The builds of other test
// programs, which share the registry and run meanwhile, are not counted.
int RecordCount()
{
    HKEY records;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kBuildRecords, 0, KEY_READ, &records) != ERROR_SUCCESS)
        return 0;
    int count = 0;
    char name[256];
    for (DWORD i = 0;; i++) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(records, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        DWORD pid = strtoul(name, nullptr, 10);
        HANDLE process = pid == GetCurrentProcessId() ? nullptr : OpenProcess(SYNCHRONIZE, FALSE, pid);
        bool runs = process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        if (process)
            CloseHandle(process);
        count += !runs;
    }
    RegCloseKey(records);
    return count;
}

}  // namespace

// A build whose process was killed leaves its temporary files and its record (what each file
// stands for and is, and how far the placing went). The next build into the folder finishes it:
// the new files of a build that was still writing go, earlier files moved aside come back, a
// placing that had begun to put new files in place is completed. Only the build's own files are
// touched: a file that took a recorded name since, or was saved over the build's, stays and is
// named, and so does a file of a record that does not say what its file is. Nothing of a build
// that still runs is touched, and a file of the temporary form that no build recorded stays and
// is named.
TEST(Build, WhatKilledBuildsLeftIsSettledByTheNextBuildIntoTheFolder)
{
    const NamedTexts earlier = {{"P.exe", "E0"}, {"P.D01", "E1"}};
    const NamedTexts earlier3 = {{"P.exe", "E0"}, {"P.D01", "E1"}, {"P.D02", "E2"}};
    struct Case
    {
        const char* name;
        NamedTexts files;                       // the folder before the build
        std::function<void(Killed&)> build;     // what the killed build did there
        std::function<void(const std::string& out)> after_kill; // what came since
        bool running;                           // the build still runs
        std::string after;                      // the folder once the next build has begun
        std::map<std::string, UINT> named;      // files named as left alone, and how
        int records;                            // the records that stay
        std::string output = "";                // the next build's own output, when it is the killed one's
        // when that build settles
        CBuildRecord::Moment moment = CBuildRecord::kBuildBegins;
    } cases[] = {
        {"writing", earlier,
         [](Killed& k) {
             k.Make("~bv0a", "P.exe", "N0");
             k.Make("~bv0b", "P.D01", "N1");
         },
         nullptr, false, "P.D01=E1 P.exe=E0 ", {}, 0},
        {"placing_begun", earlier,
         [](Killed& k) {
             k.Make("~bv1b", "P.exe", "N0");
             k.Make("~bv1c", "P.D01", "N1");
             k.Complete("~bv1b");
             k.Complete("~bv1c");
             k.record->SetPhase(CBuildRecord::kPlacing);
             k.Aside("P.exe", "~bv1a");
         },
         nullptr, false, "P.D01=E1 P.exe=E0 ", {}, 0},
        {"partly_placed", earlier, [](Killed& k) { k.PlacedFirstOfTwo("~bv2"); }, nullptr, false, "P.D01=N1 P.exe=N0 ", {}, 0},
        {"placed", {{"P.exe", "E0"}},
         [](Killed& k) {
             k.Make("~bv3b", "P.exe", "N0");
             k.Complete("~bv3b");
             k.record->SetPhase(CBuildRecord::kPlacing);
             k.Aside("P.exe", "~bv3a");
             k.Place("~bv3b", "P.exe");
             k.record->SetPhase(CBuildRecord::kPlaced);
             k.record->Forget((k.out + "~bv3b").c_str());
         },
         nullptr, false, "P.exe=N0 ", {}, 0},
        {"still_running", {{"P.exe", "E0"}}, [](Killed& k) { k.Make("~bv4a", "P.exe", "N0"); }, nullptr, true,
         "P.exe=E0 ~bv4a=N0 ", {}, 1},
        {"not_recorded", {{"P.exe", "E0"}, {"~bv5a.tmp", "X"}}, nullptr, nullptr, false, "P.exe=E0 ~bv5a.tmp=X ",
         {{"~bv5a.tmp", IDS_BUILD_LEFTOVER_KEPT}}, 0},
        // Put back it would take the name of a file that came since: both stay, and the program
        // there is said to be incomplete.
        {"earlier_name_taken", {{"P.exe", "E0"}},
         [](Killed& k) {
             k.record->SetPhase(CBuildRecord::kPlacing);
             k.Aside("P.exe", "~bv7a");
         },
         [](const std::string& out) { WriteBytes(out + "P.exe", "Z"); }, false, "P.exe=Z ~bv7a=E0 ",
         {{"~bv7a", IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT}, {"P.exe", IDS_BUILD_LEFTOVER_INCOMPLETE}}, 1},
        // The build was packing (its program not written meanwhile) when it was killed; the
        // user then saved a file of his own over its temporary file.
        {"saved_over_while_packing", {{"P.exe", "E0"}},
         [](Killed& k) {
             k.Make("~bv8a", "P.exe", "N0 stub and headers");
             k.record->NoteUnchanged((k.out + "~bv8a").c_str(), nullptr);
         },
         [](const std::string& out) { WriteInPlace(out + "~bv8a", "the user's own text"); }, false,
         "P.exe=E0 ~bv8a=the user's own text ", {{"~bv8a", IDS_BUILD_LEFTOVER_NOT_OURS}}, 0},
        // Killed while placing; the user then saved files under the name of a new file that was
        // already in place and over an earlier file moved aside: the placing is finished with
        // the build's own files, and the user's stay.
        {"saved_under_names_while_placing", earlier, [](Killed& k) { k.PlacedFirstOfTwo("~bvc"); },
         [](const std::string& out) {
             WriteBytes(out + "~bvcb", "a text of the user's");
             WriteInPlace(out + "~bvcd", "another text of the user's");
         },
         false, "P.D01=N1 P.exe=N0 ~bvcb=a text of the user's ~bvcd=another text of the user's ",
         {{"~bvcb", IDS_BUILD_LEFTOVER_NOT_OURS}, {"~bvcd", IDS_BUILD_LEFTOVER_NOT_OURS}}, 0},
        // Killed between taking a name and recording what the file is: the empty file of that
        // moment is the build's; a file with data or of another time is not, and nor is a file
        // of a record that says nothing of what its file is.
        {"made_not_identified", {{"P.exe", "E0"}, {"~bv9a", ""}}, nullptr,
         [](const std::string& out) { WriteRecord("4242-1", out, "~bv9a", Unidentified(0, out + "P.exe")); },
         false, "P.exe=E0 ", {}, 0},
        {"named_not_made", {{"P.exe", "E0"}}, nullptr,
         [](const std::string& out) { WriteRecord("4242-2", out, "~bv9b", Unidentified(0, out + "P.exe")); },
         false, "P.exe=E0 ", {}, 0},
        {"unidentified_with_data", {{"P.exe", "E0"}, {"~bv9c", "X"}}, nullptr,
         [](const std::string& out) { WriteRecord("4242-3", out, "~bv9c", Unidentified(0, out + "P.exe")); },
         false, "P.exe=E0 ~bv9c=X ", {{"~bv9c", IDS_BUILD_LEFTOVER_NOT_OURS}}, 0},
        {"unidentified_of_another_time", {{"P.exe", "E0"}, {"~bv9d", ""}}, nullptr,
         [](const std::string& out) { WriteRecord("4242-4", out, "~bv9d", Unidentified(-3600, out + "P.exe")); },
         false, "P.exe=E0 ~bv9d= ", {{"~bv9d", IDS_BUILD_LEFTOVER_NOT_OURS}}, 0},
        {"record_of_an_earlier_form", {{"P.exe", "E0"}, {"~bv9e", ""}}, nullptr,
         [](const std::string& out) { WriteRecord("4242-5", out, "~bv9e", "new " + out + "P.exe"); }, false,
         "P.exe=E0 ~bv9e= ", {{"~bv9e", IDS_BUILD_LEFTOVER_NOT_OURS}}, 0},
        // A record of another folder that is there stays; the file of its name here is none of
        // its files. One of a folder that is gone goes.
        {"recorded_for_another_folder", {{"P.exe", "E0"}, {"~bv6a", "N0"}},
         [](Killed& k) {
             k.out = MakeFolder("killed_another_folder");
             k.Make("~bv6a", "P.exe", "N0");
         },
         nullptr, false, "P.exe=E0 ~bv6a=N0 ", {{"~bv6a", IDS_BUILD_LEFTOVER_KEPT}}, 1},
        {"recorded_for_a_folder_gone", {{"P.exe", "E0"}},
         [](Killed& k) {
             k.out = MakeFolder("killed_folder_gone");
             k.Make("~bv6b", "P.exe", "N0");
         },
         [](const std::string&) { RemoveTree(FullPath("killed_folder_gone")); }, false, "P.exe=E0 ", {}, 0},
        // Killed while placing; the user then removed a new file under its temporary name: the
        // placing cannot go forward whole, so it goes back whole (the new files in place deleted,
        // the earlier ones put back), and nothing of it stays.
        {"new_file_removed_goes_back", earlier3, [](Killed& k) { k.PlacedTwoOfThree("~bvd"); },
         [](const std::string& out) { DeleteFileA((out + "~bvdc").c_str()); }, false,
         "P.D01=E1 P.D02=E2 P.exe=E0 ", {}, 0},
        // An earlier file removed as well: neither way is whole, nothing is moved, and the build
        // says that the program there is incomplete; the record stays, and so does what it
        // names, for a rebuild of that program.
        {"neither_way_whole", earlier3, [](Killed& k) { k.PlacedTwoOfThree("~bve"); },
         [](const std::string& out) {
             DeleteFileA((out + "~bvec").c_str());
             DeleteFileA((out + "~bvef").c_str());
         },
         false, "P.D01=N1 P.exe=N0 ~bved=E0 ~bvee=E1 ",
         {{"P.exe", IDS_BUILD_LEFTOVER_INCOMPLETE}, {"~bved", IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT},
          {"~bvee", IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT}},
         1},
        // The same, found by a build that writes that program anew as it begins: it says that it
        // found it so, and what it names stays until the build's own files are in place.
        {"neither_way_whole_rebuild_begins", earlier3, [](Killed& k) { k.PlacedTwoOfThree("~bva"); },
         [](const std::string& out) {
             DeleteFileA((out + "~bvac").c_str());
             DeleteFileA((out + "~bvaf").c_str());
         },
         false, "P.D01=N1 P.exe=N0 ~bvad=E0 ~bvae=E1 ", {{"P.exe", IDS_BUILD_LEFTOVER_INCOMPLETE_FOUND}}, 1,
         "P.exe"},
        // And as it is about to place its files (a build killed since its start left it).
        {"neither_way_whole_rebuild_places", earlier3, [](Killed& k) { k.PlacedTwoOfThree("~bv1"); },
         [](const std::string& out) {
             DeleteFileA((out + "~bv1c").c_str());
             DeleteFileA((out + "~bv1f").c_str());
         },
         false, "P.D01=N1 P.exe=N0 ~bv1d=E0 ~bv1e=E1 ", {{"P.exe", IDS_BUILD_LEFTOVER_INCOMPLETE_FOUND}}, 1,
         "P.exe", CBuildRecord::kBuildPlaces},
        // A rebuild of that program that fails leaves it incomplete, and says so with its files.
        {"neither_way_whole_rebuild_fails", earlier3, [](Killed& k) { k.PlacedTwoOfThree("~bv2"); },
         [](const std::string& out) {
             DeleteFileA((out + "~bv2c").c_str());
             DeleteFileA((out + "~bv2f").c_str());
         },
         false, "P.D01=N1 P.exe=N0 ~bv2d=E0 ~bv2e=E1 ",
         {{"P.exe", IDS_BUILD_LEFTOVER_INCOMPLETE}, {"~bv2d", IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT},
          {"~bv2e", IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT}},
         1, "P.exe", CBuildRecord::kBuildFails},
        // Settled by that build once it has placed its files: what lies under temporary names
        // goes, and so does the record.
        {"neither_way_whole_rebuilt", earlier3, [](Killed& k) { k.PlacedTwoOfThree("~bvf"); },
         [](const std::string& out) {
             DeleteFileA((out + "~bvfc").c_str());
             DeleteFileA((out + "~bvff").c_str());
         },
         false, "P.D01=N1 P.exe=N0 ", {}, 0, "P.exe", CBuildRecord::kBuildPlaced},
        // Killed while moving the earlier files aside, the earlier program's whole set recorded
        // first; the user then removed an earlier file not moved yet. Back is not whole without
        // it; forward is: the new files go in place, the earlier ones go.
        {"earlier_not_moved_removed_goes_forward", earlier3,
         [](Killed& k) {
             const char* finals[] = {"P.exe", "P.D01", "P.D02"};
             std::vector<CString> paths;
             for (int i = 0; i < 3; i++) {
                 k.Make("~bvb" + std::string(1, (char)('a' + i)), finals[i], "N" + std::to_string(i));
                 k.Complete("~bvb" + std::string(1, (char)('a' + i)));
                 paths.push_back((k.out + finals[i]).c_str());
             }
             k.record->NoteEarlier(paths);
             k.record->SetPhase(CBuildRecord::kPlacing);
             k.Aside("P.exe", "~bvbd");
         },
         [](const std::string& out) { DeleteFileA((out + "P.D02").c_str()); }, false,
         "P.D01=N1 P.D02=N2 P.exe=N0 ", {}, 0},
        // The same with nothing removed: nothing new was in place, so it goes back whole, the
        // earlier files not moved told as the build's by their recorded identity.
        {"earlier_set_whole_goes_back", earlier3,
         [](Killed& k) {
             const char* finals[] = {"P.exe", "P.D01", "P.D02"};
             std::vector<CString> paths;
             for (int i = 0; i < 3; i++) {
                 k.Make("~bvc" + std::string(1, (char)('a' + i)), finals[i], "N" + std::to_string(i));
                 k.Complete("~bvc" + std::string(1, (char)('a' + i)));
                 paths.push_back((k.out + finals[i]).c_str());
             }
             k.record->NoteEarlier(paths);
             k.record->SetPhase(CBuildRecord::kPlacing);
             k.Aside("P.exe", "~bvcd");
         },
         nullptr, false, "P.D01=E1 P.D02=E2 P.exe=E0 ", {}, 0},
        // The build itself had decided to go back (a new file could not be put in place) and was
        // killed while it moved its new files back: the next build goes back too, though every
        // new file is there and one is in place.
        {"going_back_stays_back", earlier,
         [](Killed& k) {
             k.PlacedFirstOfTwo("~bv3");
             k.Place("~bv3a", "P.exe");
             k.record->SetWay(CBuildRecord::kBack);
             k.Place("P.exe", "~bv3a");
         },
         nullptr, false, "P.D01=E1 P.exe=E0 ", {}, 0},
        // Killed while writing: a file that the build had finished, and the one that it was
        // writing, each deleted by the user and saved anew under its name with the same length,
        // are the user's; the build's own being-written file goes.
        {"saved_anew_after_kill", {{"P.exe", "E0"}},
         [](Killed& k) {
             k.Make("~bv4b", "P.exe", "N0");
             k.Complete("~bv4b");
             k.Make("~bv4c", "P.D01", "N1");
             k.record->NoteWriting((k.out + "~bv4c").c_str());
         },
         [](const std::string& out) {
             SaveAnew(out + "~bv4b", "U0");
             SaveAnew(out + "~bv4c", "U1");
         },
         false, "P.exe=E0 ~bv4b=U0 ~bv4c=U1 ",
         {{"~bv4b", IDS_BUILD_LEFTOVER_NOT_OURS}, {"~bv4c", IDS_BUILD_LEFTOVER_NOT_OURS}}, 0},
        {"being_written_own", {{"P.exe", "E0"}},
         [](Killed& k) {
             k.Make("~bv4d", "P.exe", "N0");
             k.record->NoteWriting((k.out + "~bv4d").c_str());
         },
         nullptr, false, "P.exe=E0 ", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = MakeFolder(std::string("killed_") + c.name);
        for (const auto& file : c.files)
            WriteBytes(out + file.first, file.second);
        RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
        Killed killed{out};
        if (c.build)
            c.build(killed);
        if (!c.running)
            killed.record.reset();
        if (c.after_kill)
            c.after_kill(out);
        RecordingLog log;
        {
            CBuildRecord next;
            next.SettleKilled(out.c_str(), &log, c.output.empty() ? CString() : CString((out + c.output).c_str()),
                              c.moment);
        }
        killed.record.reset();
        EXPECT_EQ(c.after, Listing(out));
        // The lines that name a file left alone.
        std::set<std::string> named, expected;
        for (UINT id : {IDS_BUILD_LEFTOVER_KEPT, IDS_BUILD_LEFTOVER_UNSETTLED, IDS_BUILD_LEFTOVER_NOT_OURS,
                        IDS_BUILD_LEFTOVER_INCOMPLETE, IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT,
                        IDS_BUILD_LEFTOVER_INCOMPLETE_NEW, IDS_BUILD_LEFTOVER_INCOMPLETE_FOUND}) {
            std::string format = LoadText(id);
            for (const std::string& text : log.Texts())
                if (text.rfind(format.substr(0, format.find('%')), 0) == 0 &&
                    text.find(format.substr(format.find('%') + 2)) != std::string::npos)
                    named.insert(text);
        }
        for (const auto& file : c.named) {
            CString line;
            line.Format(LoadText(file.second).c_str(), (out + file.first).c_str());
            expected.insert((LPCSTR)line);
        }
        EXPECT_EQ(expected, named);
        EXPECT_EQ(c.records, RecordCount());
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

// A program left incomplete by a killed build (neither way whole: the user removed one of its new
// files and one of the earlier ones) is said to be so once by each build, and only while it is
// true of what is in the folder. A rebuild of it says once that it found it so, and names each
// file of the killed build that it deletes as what it is; one that fails says once that it stays
// incomplete. The record goes once the program is whole again: rebuilt, or by the placing of a
// later rebuild (itself killed) finished forward, or when a user's clean-up left none of its
// files or put the earlier program back whole. Nothing of the user's is touched.
TEST(Build, IncompleteProgramIsSaidOnceAndOnlyWhileTrue)
{
    typedef std::vector<std::pair<UINT, std::string>> Lines;
    struct Step
    {
        CBuildRecord::Moment moment;
        const char* output;  // the build's output in the folder
    };
    struct Case
    {
        const char* name;
        std::function<void(const std::string& out)> after;  // what came since the kill
        std::vector<Step> steps;  // what one next build settles, in order
        Lines says;               // every settled line and notice of it, each once
        const char* listing;      // the folder afterwards
        int records;
    };
    const std::vector<Step> rebuildOfP = {{CBuildRecord::kBuildBegins, "P.exe"}, {CBuildRecord::kBuildPlaces, "P.exe"},
                                          {CBuildRecord::kBuildPlaced, "P.exe"}};
    const std::vector<Step> buildOfQ = {{CBuildRecord::kBuildBegins, "Q.exe"}};
    const std::string saved = MakeFolder("incomplete_saved");
    const Case cases[] = {
        // Rebuilt: its own files in place (written over the incomplete ones here), the killed
        // build's earlier files that it had moved aside are deleted as such.
        {"rebuilt",
         [](const std::string& out) {
             WriteBytes(out + "P.exe", "R0");
             WriteBytes(out + "P.D01", "R1");
             WriteBytes(out + "P.D02", "R2");
         },
         rebuildOfP,
         {{IDS_BUILD_LEFTOVER_INCOMPLETE_FOUND, "P.exe"},
          {IDS_BUILD_LEFTOVER_EARLIER_DELETED, "~bv7d"},
          {IDS_BUILD_LEFTOVER_EARLIER_DELETED, "~bv7e"}},
         "P.D01=R1 P.D02=R2 P.exe=R0 ", 0},
        // A rebuild that fails (after its placing was about to begin) leaves it incomplete.
        {"rebuild_fails", nullptr,
         {{CBuildRecord::kBuildBegins, "P.exe"}, {CBuildRecord::kBuildPlaces, "P.exe"},
          {CBuildRecord::kBuildFails, "P.exe"}},
         {{IDS_BUILD_LEFTOVER_INCOMPLETE_FOUND, "P.exe"},
          {IDS_BUILD_LEFTOVER_INCOMPLETE, "P.exe"},
          {IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT, "~bv7d"},
          {IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT, "~bv7e"}},
         "P.D01=N1 P.exe=N0 ~bv7d=E0 ~bv7e=E1 ", 1},
        // The rebuild killed once it had put its P.exe in place: the next build, of another
        // program, finishes its placing forward, and the first killed build's record goes with
        // what it left.
        {"rebuild_killed_placing",
         [](const std::string& out) {
             Killed rebuild{out};
             rebuild.RebuildOverIncomplete();
             rebuild.Aside("P.exe", "~bv8d");
             rebuild.Aside("P.D01", "~bv8e");
             rebuild.Place("~bv8a", "P.exe");
         },
         buildOfQ,
         {{IDS_BUILD_LEFTOVER_PLACED, "P.D01"},
          {IDS_BUILD_LEFTOVER_PLACED, "P.D02"},
          {IDS_BUILD_LEFTOVER_EARLIER_DELETED, "~bv8d"},
          {IDS_BUILD_LEFTOVER_EARLIER_DELETED, "~bv8e"},
          {IDS_BUILD_LEFTOVER_FORWARD_WHOLE, "P.exe"},
          {IDS_BUILD_LEFTOVER_EARLIER_DELETED, "~bv7d"},
          {IDS_BUILD_LEFTOVER_EARLIER_DELETED, "~bv7e"}},
         "P.D01=R1 P.D02=R2 P.exe=R0 ", 0},
        // The rebuild killed once it had moved its first earlier file aside: it goes back, and
        // what it puts back is the incomplete program, which is said so, never whole.
        {"rebuild_killed_moving_aside",
         [](const std::string& out) {
             Killed rebuild{out};
             rebuild.RebuildOverIncomplete();
             rebuild.Aside("P.exe", "~bv8d");
         },
         buildOfQ,
         {{IDS_BUILD_LEFTOVER_NEW_DELETED, "~bv8a"},
          {IDS_BUILD_LEFTOVER_NEW_DELETED, "~bv8b"},
          {IDS_BUILD_LEFTOVER_NEW_DELETED, "~bv8c"},
          {IDS_BUILD_LEFTOVER_PUT_BACK, "P.exe"},
          {IDS_BUILD_LEFTOVER_INCOMPLETE, "P.exe"},
          {IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT, "~bv7d"},
          {IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT, "~bv7e"}},
         "P.D01=N1 P.exe=N0 ~bv7d=E0 ~bv7e=E1 ", 1},
        // A user's file saved under the name of the killed build's new P.D02 since: named once by
        // a rebuild that fails, which reads the record as it begins and again as it fails.
        {"user_file_under_a_recorded_name_rebuild_fails",
         [](const std::string& out) { WriteBytes(out + "~bv7c", "U"); },
         {{CBuildRecord::kBuildBegins, "P.exe"}, {CBuildRecord::kBuildPlaces, "P.exe"},
          {CBuildRecord::kBuildFails, "P.exe"}},
         {{IDS_BUILD_LEFTOVER_INCOMPLETE_FOUND, "P.exe"},
          {IDS_BUILD_LEFTOVER_NOT_OURS, "~bv7c"},
          {IDS_BUILD_LEFTOVER_INCOMPLETE, "P.exe"},
          {IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT, "~bv7d"},
          {IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT, "~bv7e"}},
         "P.D01=N1 P.exe=N0 ~bv7c=U ~bv7d=E0 ~bv7e=E1 ", 1},
        // The user deleted every file of the killed build and of P: nothing of it is left.
        {"cleaned_up",
         [](const std::string& out) {
             for (const char* name : {"P.exe", "P.D01", "~bv7d", "~bv7e"})
                 DeleteFileA((out + name).c_str());
         },
         buildOfQ, {{IDS_BUILD_LEFTOVER_INCOMPLETE_GONE, "P.exe"}}, "", 0},
        // ... and copied the earlier program back whole (a copy keeps each file's length and
        // time, not its identity: the copies are made before the files go, so that none takes
        // the index of a file just deleted): it is whole again as it was.
        {"earlier_copied_back",
         [saved](const std::string& out) {
             for (const char* name : {"P.exe", "P.D01", "P.D02"})
                 ASSERT_TRUE(CopyFileWithTime(saved + name, out + name + ".copy"));
             for (const char* name : {"P.exe", "P.D01", "~bv7d", "~bv7e"})
                 DeleteFileA((out + name).c_str());
             for (const char* name : {"P.exe", "P.D01", "P.D02"})
                 ASSERT_TRUE(MoveFileA((out + name + ".copy").c_str(), (out + name).c_str())) << name;
         },
         buildOfQ, {{IDS_BUILD_LEFTOVER_INCOMPLETE_BACK, "P.exe"}}, "P.D01=E1 P.D02=E2 P.exe=E0 ", 0},
        // Only the temporary files deleted: the incomplete program is still there, and said so.
        {"temporary_files_deleted",
         [](const std::string& out) {
             for (const char* name : {"~bv7d", "~bv7e"})
                 DeleteFileA((out + name).c_str());
         },
         buildOfQ, {{IDS_BUILD_LEFTOVER_INCOMPLETE, "P.exe"}}, "P.D01=N1 P.exe=N0 ", 1},
        // The earlier program copied back, but a file of the killed build's left beside it: the
        // record stays, for a rebuild of P (the folder is not what a whole program leaves).
        {"earlier_copied_back_beside_leftovers",
         [saved](const std::string& out) {
             for (const char* name : {"P.exe", "P.D01", "~bv7d"})
                 DeleteFileA((out + name).c_str());
             for (const char* name : {"P.exe", "P.D01", "P.D02"})
                 ASSERT_TRUE(CopyFileWithTime(saved + name, out + name));
         },
         buildOfQ,
         {{IDS_BUILD_LEFTOVER_INCOMPLETE, "P.exe"}, {IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT, "~bv7e"}},
         "P.D01=E1 P.D02=E2 P.exe=E0 ~bv7e=E1 ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = MakeFolder(std::string("incomplete_") + c.name);
        RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
        const char* earlier[] = {"P.exe", "P.D01", "P.D02"};
        for (int i = 0; i < 3; i++) {
            WriteBytes(out + earlier[i], "E" + std::to_string(i));
            ASSERT_TRUE(CopyFileWithTime(out + earlier[i], saved + earlier[i]));
        }
        {
            Killed killed{out};
            killed.PlacedTwoOfThree("~bv7", true);
        }
        // The user removed the new P.D02 and the earlier one, both under temporary names.
        DeleteFileA((out + "~bv7c").c_str());
        DeleteFileA((out + "~bv7f").c_str());
        if (c.after)
            c.after(out);
        RecordingLog log;
        {
            CBuildRecord next;
            for (const Step& step : c.steps)
                next.SettleKilled(out.c_str(), &log, (out + step.output).c_str(), step.moment);
        }
        std::vector<std::string> texts = log.Texts();
        std::multiset<std::string> said(texts.begin(), texts.end()), expected;
        for (const auto& line : c.says) {
            CString text;
            text.Format(LoadText(line.first).c_str(), (out + line.second).c_str());
            expected.insert((LPCSTR)text);
        }
        EXPECT_EQ(expected, said);
        EXPECT_EQ(c.listing, Listing(out));
        EXPECT_EQ(c.records, RecordCount());

        // The build after it says nothing more, unless the program is still incomplete.
        RecordingLog after;
        {
            CBuildRecord next;
            next.SettleKilled(out.c_str(), &after, (out + "Q.exe").c_str());
        }
        EXPECT_EQ(c.records != 0, !after.lines.empty());
        EXPECT_EQ(c.listing, Listing(out));
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

// A build's temporary data file (in the system's temporary folder) is recorded as its output
// files are: the next build, into any folder, deletes the one that a killed build left, and
// leaves a file that has its name but is not that file.
TEST(Build, KilledBuildsDataFileIsDeletedByTheNextBuild)
{
    for (bool savedOver : {false, true}) {
        SCOPED_TRACE(savedOver ? "another file under its name" : "the build's own");
        std::string temp = MakeFolder("killed_data"), data = temp + "impBEEF.tmp";
        RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
        {
            CBuildRecord killed;
            ASSERT_EQ(0u, killed.MakeFile(data.c_str(), CBuildRecord::kData));
            WriteInPlace(data, "packed data");
            killed.NoteUnchanged(data.c_str());
        }
        if (savedOver)
            WriteInPlace(data, "a text of the user's");
        RecordingLog log;
        {
            CBuildRecord next;
            next.SettleKilled(MakeFolder("killed_data_out").c_str(), &log);
        }
        EXPECT_EQ(savedOver, FileExists(data));
        CString line;
        line.Format(LoadText(savedOver ? IDS_BUILD_LEFTOVER_NOT_OURS : IDS_BUILD_LEFTOVER_DELETED).c_str(), data.c_str());
        EXPECT_NE(nullptr, log.Find((LPCSTR)line)) << (LPCSTR)line;
        EXPECT_EQ(0, RecordCount());
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

namespace {

// The record that the read observer acts on, and what it does to it there.
std::string s_touchedRecord;
std::function<void(HKEY records, const std::string& name)> s_touch;

void TouchWhileRead(const char* recordName)
{
    if (!s_touch || _stricmp(recordName, s_touchedRecord.c_str()) != 0)
        return;
    HKEY records;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kBuildRecords, 0, KEY_ALL_ACCESS, &records) != ERROR_SUCCESS)
        return;
    s_touch(records, recordName);
    RegCloseKey(records);
    s_touch = nullptr;  // once: a read again sees what is left
}

// The name of the record whose Folder is the folder; "" when there is none.
std::string RecordOfFolder(const std::string& folder)
{
    HKEY records;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kBuildRecords, 0, KEY_READ, &records) != ERROR_SUCCESS)
        return "";
    std::string found;
    char name[256];
    for (DWORD i = 0; found.empty(); i++) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(records, i, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        char text[MAX_PATH] = "";
        DWORD textSize = sizeof text;
        if (RegGetValueA(records, name, "Folder", RRF_RT_REG_SZ, NULL, text, &textSize) == ERROR_SUCCESS &&
            _stricmp(text, folder.c_str()) == 0)
            found = name;
    }
    RegCloseKey(records);
    return found;
}

// The settling of a build as it begins in the folder, on a thread of its own: whether it ended
// within the limit (one that reads on for ever is left behind, and the test fails, saying so).
bool SettleEnds(const std::string& folder, RecordingLog& log)
{
    struct Settling
    {
        std::string folder;
        RecordingLog* log;
        static DWORD WINAPI Run(void* data)
        {
            Settling* s = (Settling*)data;
            CBuildRecord next;
            next.SettleKilled(s->folder.c_str(), s->log);
            return 0;
        }
    };
    // A hang guard: the settling of one small record takes well under a second.
    const DWORD kLimitMs = 60000;
    Settling* settling = new Settling{folder, &log};
    HANDLE thread = CreateThread(NULL, 0, Settling::Run, settling, 0, NULL);
    if (!thread) {
        ADD_FAILURE() << "cannot start the settling: error " << GetLastError();
        return false;
    }
    bool ended = WaitForSingleObject(thread, kLimitMs) == WAIT_OBJECT_0;
    if (ended)
        delete settling;
    else
        ADD_FAILURE() << "the settling did not end within " << kLimitMs / 1000 << " s: it reads the record for ever";
    CloseHandle(thread);
    return ended;
}

}  // namespace

// A build's record may be deleted (its build ended, or another build settled it) or changed while
// another build reads it. The reading build stops its read there and leaves the record and its
// files to whoever removed or changed them: it settles, deletes and names nothing from a read
// that stopped halfway, and ends. The next build reads what is left.
TEST(Build, RecordDeletedOrChangedWhileReadIsLeftToWhoeverDidIt)
{
    struct Case
    {
        const char* name;
        std::function<void(HKEY records, const std::string& record)> touch;
        int recordsAfter;         // records of the folder left after the read that was touched
        UINT nextSays;            // what the next build says of the killed build's file
        bool nextKeeps;           // whether that file stays then
    } cases[] = {
        // The build ended, or another build settled the record, as it was read.
        {"deleted", [](HKEY records, const std::string& record) { RegDeleteTreeA(records, record.c_str()); }, 0,
         IDS_BUILD_LEFTOVER_KEPT, true},
        // Another build settles the record: a value written, and one deleted.
        {"value_written",
         [](HKEY records, const std::string& record) {
             DWORD way = CBuildRecord::kBack;
             RegSetKeyValueA(records, record.c_str(), "Way", REG_DWORD, &way, sizeof way);
         },
         1, IDS_BUILD_LEFTOVER_DELETED, false},
        {"value_deleted",
         [](HKEY records, const std::string& record) { RegDeleteKeyValueA(records, record.c_str(), "Output"); }, 1,
         IDS_BUILD_LEFTOVER_DELETED, false},
    };
    SetRecordReadObserver(TouchWhileRead);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = MakeFolder(std::string("read_touched_") + c.name);
        WriteBytes(out + "P.exe", "E0");
        // A rebuild killed while it wrote: its new P.exe complete under a temporary name.
        {
            Killed killed{out};
            killed.Make("~bv6a", "P.exe", "N0");
            killed.Complete("~bv6a");
        }
        s_touchedRecord = RecordOfFolder(out);
        ASSERT_FALSE(s_touchedRecord.empty());
        s_touch = c.touch;
        RecordingLog log;
        if (!SettleEnds(out, log))
            break;
        EXPECT_EQ(nullptr, s_touch) << "the record was not read";
        EXPECT_EQ("P.exe=E0 ~bv6a=N0 ", Listing(out));
        for (const std::string& text : log.Texts())
            EXPECT_EQ(std::string::npos, text.find("~bv6a")) << text;
        EXPECT_EQ(c.recordsAfter, RecordOfFolder(out).empty() ? 0 : 1);

        // The next build reads what is left: a record changed is still the killed build's, and
        // is settled; the file of one deleted is no build's, and stays.
        RecordingLog next;
        ASSERT_TRUE(SettleEnds(out, next));
        EXPECT_EQ(c.nextKeeps ? "P.exe=E0 ~bv6a=N0 " : "P.exe=E0 ", Listing(out));
        CString line;
        line.Format(LoadText(c.nextSays).c_str(), (out + "~bv6a").c_str());
        EXPECT_NE(nullptr, next.Find((LPCSTR)line)) << (LPCSTR)line;
        EXPECT_TRUE(RecordOfFolder(out).empty());
    }
    SetRecordReadObserver(nullptr);
    s_touch = nullptr;
}

namespace {

// The record that the listing observer deletes as the listing passes it, as its build ends then.
std::string s_endingRecord;

void EndWhileListed(const char* recordName)
{
    if (s_endingRecord.empty() || _stricmp(recordName, s_endingRecord.c_str()) != 0)
        return;
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(kBuildRecords) + "\\" + recordName).c_str());
    s_endingRecord.clear();  // once: a listing again sees what is left
}

}  // namespace

// The records are listed whole while builds end: a record there throughout the listing is found,
// although the record listed just before it is deleted meanwhile (which moves the later ones down
// one place). The ending build's record is made just before the killed one's, so that it is the
// one listed just before it. Each case: who lists the records, and what it then finds.
TEST(Build, RecordsListedWhileAnotherEndsMissNone)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string& out)> check;
    } cases[] = {
        // A source folder's scan knows the killed build's temporary file.
        {"scan", [](const std::string& out) { EXPECT_TRUE(IsBuildTemporaryFile((out + "~bv6a").c_str())); }},
        // The next build's settling deletes the killed build's new file, and says so.
        {"settling",
         [](const std::string& out) {
             RecordingLog log;
             if (!SettleEnds(out, log))
                 return;
             EXPECT_EQ("P.exe=E0 ", Listing(out));
             CString line;
             line.Format(LoadText(IDS_BUILD_LEFTOVER_DELETED).c_str(), (out + "~bv6a").c_str());
             EXPECT_NE(nullptr, log.Find((LPCSTR)line)) << (LPCSTR)line;
         }},
    };
    SetRecordListObserver(EndWhileListed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
        std::string ending = MakeFolder(std::string("listed_ending_") + c.name);
        std::string out = MakeFolder(std::string("listed_killed_") + c.name);
        WriteBytes(out + "P.exe", "E0");
        Killed endingBuild{ending}, killed{out};
        endingBuild.Make("~bv5a", "P.exe", "X0");
        // A rebuild killed while it wrote: its new P.exe complete under a temporary name.
        killed.Make("~bv6a", "P.exe", "N0");
        killed.Complete("~bv6a");
        killed.record.reset();
        s_endingRecord = RecordOfFolder(ending);
        ASSERT_FALSE(s_endingRecord.empty());
        c.check(out);
        EXPECT_EQ("", s_endingRecord) << "the ending build's record was not listed";
        s_endingRecord.clear();
    }
    SetRecordListObserver(nullptr);
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

// A source folder's scan lists no temporary file of a build, running or killed, and lists every
// other file: one under a recorded name that is not the build's, one that no build recorded.
TEST(Build, ScanListsNoTemporaryFileOfABuild)
{
    std::string folder = MakeFolder("scanned_temporary");
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
    WriteBytes(folder + "a.txt", "a");
    WriteBytes(folder + "~bv1234.tmp", "planted");
    Killed running{folder}, killed{folder};
    running.Make("~bv11", "P.exe", "N0");
    killed.Make("~bv12", "P.D01", "N1");
    killed.Make("~bv13", "P.D02", "N2");
    killed.Complete("~bv13");
    killed.record.reset();
    WriteInPlace(folder + "~bv13", "saved over");
    ScanLeaveOutProc previous = SetScanLeaveOutProc(IsBuildTemporaryFile);
    CData version;
    CStringArray folders, added, removed;
    folders.Add(folder.c_str());
    CFolderLists lists;
    lists.AddNew();
    version.RescanSourceDirectories(folders, lists, &added, &removed);
    SetScanLeaveOutProc(previous);
    std::set<std::string> listed;
    for (INT_PTR i = 0; i < added.GetSize(); i++)
        listed.insert((LPCSTR)added[i]);
    EXPECT_EQ((std::set<std::string>{"a.txt", "~bv1234.tmp", "~bv13"}), listed);
    running.record.reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

// The output's path resolved before its files are named: 8.3 names become long ones, each name
// takes its own letter case, a relative path is made full; a name not there yet stays as given.
TEST(Build, OutputPathIsListedAsItsFolderListsIt)
{
    std::string top = MakeFolder("listed_path");
    std::string folder = top + "MixedCase Folder\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    WriteBytes(folder + "MyLongInstaller.exe", "x");
    std::string upperTop = top;
    for (char& ch : upperTop)
        ch = (char)toupper((unsigned char)ch);
    char shortPath[MAX_PATH] = "";
    ASSERT_NE(0u, GetShortPathNameA((folder + "MyLongInstaller.exe").c_str(), shortPath, sizeof shortPath));
    ASSERT_NE(std::string::npos, std::string(shortPath).find('~')) << shortPath;
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof current, current);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    struct Case
    {
        std::string given, listed;
    } cases[] = {
        {folder + "MyLongInstaller.exe", folder + "MyLongInstaller.exe"},
        {shortPath, folder + "MyLongInstaller.exe"},
        {upperTop + "mixedcase folder\\mylonginstaller.EXE", folder + "MyLongInstaller.exe"},
        {"mylonginstaller.exe", folder + "MyLongInstaller.exe"},
        {"..\\MIXEDCASE FOLDER\\.\\New Setup.exe", folder + "New Setup.exe"},
        {upperTop + "missing\\Setup.exe", top + "missing\\Setup.exe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.listed, (LPCSTR)ListedPath(c.given.c_str())) << c.given;
    SetCurrentDirectoryA(current);
}

// An output path of any length that the system accepts builds: the temporary names fit wherever
// the final names do, also for names of two and three characters. Each output is built twice,
// the second time over the first one's files. Where a volume's path would be too long, the
// build says so, naming it, and leaves nothing behind.
TEST(Build, OutputPathsUpToTheLongestBuild)
{
    struct Case
    {
        const char* name;     // the output's name
        size_t length;        // the output's path
        DWORD partKB;         // the maximum part size
        const char* files;    // what the folder holds after each build; none when it fails
    } cases[] = {
        {"P.exe", 250, 16, "P.D01 P.D02 P.D03 P.exe "},
        {"P.exe", 255, 16, "P.D01 P.D02 P.D03 P.exe "},
        {"P.exe", 259, 16, "P.D01 P.D02 P.D03 P.exe "},
        {"Q.e", 259, 0, "Q.e "},
        {"Qe", 258, 0, "Qe "},
        {"Qe", 259, 0, "Qe "},
        {"P.e", 259, 16, nullptr},
        // A name of one character: its temporary name ("~bv3") is longer than it.
        {"P", 256, 0, "P "},
        {"P", 257, 0, nullptr},
    };
    std::string src = MakeFolder("longest_src");
    WriteFileBytes(src + "a.bin", Noise(40000, 2463534242u));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.length));
        std::string top = MakeFolder("longest_" + std::to_string(c.length) + "_" + c.name);
        std::string out = MakeFoldersForPathLength(top, strlen(c.name), c.length), output = out + c.name;
        ASSERT_EQ(c.length, output.size()) << output;
        auto project = NewProject(src, output);
        project->m_dwMaxPartSize = c.partKB;
        AddItem(*project, "a.bin");
        for (int run = 1; run <= (c.files ? 2 : 1); run++) {
            SCOPED_TRACE(run);
            MessageBoxScript script;
            RecordingLog log;
            CBuilder builder;
            EXPECT_EQ(c.files != nullptr, builder.Build(project.get(), &log) != FALSE);
            if (!c.files) {
                ASSERT_EQ(1u, script.boxes.size());
                // The file whose path is too long is named, and no earlier program is spoken of.
                CString message;
                if (c.partKB)
                    message.Format(LoadText(IDS_BUILD_VOLUME_PATH_TOO_LONG).c_str(),
                                   (output.substr(0, output.size() - 2) + ".D01").c_str());
                else
                    message.Format(LoadText(IDS_BUILD_OUTPUT_PATH_TOO_LONG).c_str(), output.c_str());
                EXPECT_EQ((LPCSTR)message, script.boxes[0].text);
                EXPECT_EQ("", Names(FilesOf(out)));
                continue;
            }
            EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
            EXPECT_EQ(c.files, Names(FilesOf(out)));
            PackageReport report = CheckPackage(output, ProjectSources(*project));
            EXPECT_TRUE(report.ok()) << report.ErrorText();
        }
    }
}

// A build that cannot take a temporary name for its program (every name of the form taken by
// files of the folder) says so, and speaks of the earlier program only where there is one, which
// stays as it was. The files of that form are named as left alone, not as files of the product.
TEST(Build, NoFreeTemporaryNameIsSaid)
{
    std::string src = MakeFolder("no_temp_name_src");
    WriteFileBytes(src + "a.bin", Noise(4000, 2463534242u));
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "an earlier program there" : "no earlier program");
        std::string out = MakeFolder(std::string("no_temp_name_") + (earlier ? "earlier" : "none"));
        RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
        for (int i = 0; i < 256; i++) {
            char name[8];
            snprintf(name, sizeof name, "~bv%02x", i);
            WriteBytes(out + name, "X");
        }
        if (earlier)
            WriteBytes(out + "P.exe", "E0");
        auto project = NewProject(src, out + "P.exe");
        AddItem(*project, "a.bin");
        MessageBoxScript script;
        RecordingLog log;
        CBuilder builder;
        EXPECT_FALSE(builder.Build(project.get(), &log));
        ASSERT_EQ(1u, script.boxes.size());
        CString message;
        message.Format(LoadText(IDS_BUILD_NO_TEMP_NAME).c_str(), (out + "P.exe").c_str());
        std::string expected = (LPCSTR)message;
        if (earlier)
            expected += LoadText(IDS_BUILD_EARLIER_LEFT);
        EXPECT_EQ(expected, script.boxes[0].text);
        std::string listing = Listing(out);
        EXPECT_EQ(earlier ? "P.exe=E0 " : "", listing.substr(0, listing.find("~bv00=X ")));
        EXPECT_EQ(256 * 8u, listing.size() - listing.find("~bv00=X "));
        for (const std::string& text : log.Texts())
            EXPECT_EQ(std::string::npos, text.find("not packed")) << text;
        CString kept;
        kept.Format(LoadText(IDS_BUILD_LEFTOVER_KEPT).c_str(), (out + "~bv7f").c_str());
        EXPECT_NE(nullptr, log.Find((LPCSTR)kept)) << (LPCSTR)kept;
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

// ---- Builds at once beside killed ones ----

namespace {

// What the read observer does once a record of that name is being read: a record named so that
// it is read after every record of a build (their names begin with a digit).
const char kReadLast[] = "~~ read last";
std::function<void()> s_whileReadLast;

void ActWhileReadLast(const char* recordName)
{
    if (s_whileReadLast && _stricmp(recordName, kReadLast) == 0) {
        s_whileReadLast();
        s_whileReadLast = nullptr;
    }
}

// The lines of the log that name the file (its path).
std::string LinesNaming(const RecordingLog& log, const std::string& path)
{
    std::string lines;
    for (const std::string& text : log.Texts())
        if (text.find(path) != std::string::npos)
            lines += text + "\n";
    return lines;
}

// The lines of the ids with the paths put in, as a multiset, and those of the log.
std::multiset<std::string> LinesOf(const std::vector<std::pair<UINT, std::vector<std::string>>>& lines)
{
    std::multiset<std::string> texts;
    for (const auto& line : lines) {
        CString text;
        if (line.second.size() == 1)
            text.Format(LoadText(line.first).c_str(), line.second[0].c_str());
        else
            text.Format(LoadText(line.first).c_str(), line.second[0].c_str(), line.second[1].c_str());
        texts.insert((LPCSTR)text);
    }
    return texts;
}

std::multiset<std::string> LinesOf(const RecordingLog& log)
{
    std::vector<std::string> texts = log.Texts();
    return std::multiset<std::string>(texts.begin(), texts.end());
}

}  // namespace

// The files of a build that still runs, and the calling build's own, are theirs whatever a killed
// build's record says of their names and whenever they were made: a settling never deletes,
// moves or names one. A file that a running build makes after the settling read its record is
// asked of the builds as they are then; the empty file that a running build has just made under
// a name that a killed build took (and was killed before it made its file) is not the killed
// build's; a build's own file under a name that a killed build's record still names (its file
// went in place) is not named as another file under that name.
TEST(Build, FilesOfRunningBuildsAndTheBuildsOwnAreNeverLeftovers)
{
    struct Case
    {
        const char* name;
        // What comes about: the running build, and the settling build (whose own files count),
        // given the folder. The settling runs after it at moment for output P.exe.
        std::function<void(CBuildRecord& running, CBuildRecord& self, const std::string& out)> make;
        CBuildRecord::Moment moment;
        const char* listing;  // the folder afterwards
        std::vector<std::pair<UINT, std::vector<std::string>>> says;  // relative paths
    } cases[] = {
        {"made_after_the_read",
         [](CBuildRecord& running, CBuildRecord&, const std::string& out) {
             ASSERT_EQ(0u, running.MakeFile((out + "~bv5a").c_str(), CBuildRecord::kNew, (out + "P.exe").c_str()));
             WriteRecord(kReadLast, out, "Phase", "");
             s_whileReadLast = [&running, out] {
                 EXPECT_EQ(0u, running.MakeFile((out + "~bv5b").c_str(), CBuildRecord::kNew,
                                                (out + "P.D01").c_str()));
             };
         },
         CBuildRecord::kBuildBegins, "~bv5a= ~bv5b= ", {}},
        {"running_fresh_file_under_a_killed_name",
         [](CBuildRecord& running, CBuildRecord&, const std::string& out) {
             WriteRecord("0-0 killed", out, "~bv5c", Unidentified(0, out + "Q.exe"));
             ASSERT_EQ(0u, running.MakeFile((out + "~bv5c").c_str(), CBuildRecord::kNew, (out + "P.exe").c_str()));
         },
         CBuildRecord::kBuildBegins, "~bv5c= ", {}},
        {"own_file_under_a_killed_name_at_placing",
         [](CBuildRecord&, CBuildRecord& self, const std::string& out) {
             WriteBytes(out + "P.exe", "E0");
             {
                 Killed killed{out};
                 killed.Make("~bv6a", "P.exe", "N0");
                 killed.Complete("~bv6a");
                 killed.record->SetPhase(CBuildRecord::kPlacing);
                 killed.Aside("P.exe", "~bv6b");
                 killed.Place("~bv6a", "P.exe");
             }
             ASSERT_EQ(0u, self.MakeFile((out + "~bv6a").c_str(), CBuildRecord::kNew, (out + "P.exe").c_str()));
             WriteInPlace(out + "~bv6a", "B0");
         },
         CBuildRecord::kBuildPlaces, "P.exe=N0 ~bv6a=B0 ",
         {{IDS_BUILD_LEFTOVER_EARLIER_DELETED, {"~bv6b"}}, {IDS_BUILD_LEFTOVER_FORWARD_WHOLE, {"P.exe"}}}},
    };
    SetRecordReadObserver(ActWhileReadLast);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = MakeFolder(std::string("held_") + c.name);
        RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
        RecordingLog log;
        {
            CBuildRecord running, self;
            c.make(running, self, out);
            if (HasFatalFailure())
                break;
            self.SettleKilled(out.c_str(), &log, (out + "P.exe").c_str(), c.moment);
            EXPECT_EQ(nullptr, s_whileReadLast) << "the last record was not read";
            s_whileReadLast = nullptr;
            EXPECT_EQ(c.listing, Listing(out));
        }
        std::vector<std::pair<UINT, std::vector<std::string>>> says;
        for (const auto& line : c.says) {
            std::vector<std::string> paths;
            for (const std::string& path : line.second)
                paths.push_back(out + path);
            says.push_back({line.first, paths});
        }
        EXPECT_EQ(LinesOf(says), LinesOf(log));
    }
    SetRecordReadObserver(nullptr);
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

// A build in another of the user's sessions (a second remote session, a scheduled task) holds
// its mark in the namespace that every session shares; its record, under the user's key, is
// read by this session's builds. Such a build still runs: nothing of it is settled or named
// while its mark is there, and its file is settled once it is gone.
TEST(Build, RunningBuildOfAnotherSessionIsLeftAlone)
{
    // The premise: this session's own namespace is not the shared one, so that a mark looked
    // for in the wrong one is not found.
    std::string premise = "borvane namespace premise " + std::to_string(GetCurrentProcessId());
    HANDLE local = CreateMutexA(NULL, FALSE, ("Local\\" + premise).c_str());
    ASSERT_NE(nullptr, local);
    HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, ("Global\\" + premise).c_str());
    EXPECT_EQ(nullptr, seen) << "the system shares one namespace between sessions: the test cannot tell them";
    if (seen)
        CloseHandle(seen);
    CloseHandle(local);

    std::string out = MakeFolder("other_session");
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
    // Of process 0, which never runs here: RecordCount counts it.
    const std::string name = "0-0123456789ABCDEF";
    HANDLE mark = CreateMutexA(NULL, FALSE, ("Global\\Vantorel Parcelon build " + name).c_str());
    ASSERT_NE(nullptr, mark);
    // Its empty file, made a moment ago, which it has not recorded the identity of yet.
    WriteBytes(out + "~bv4a", "");
    WriteRecord(name, out, "~bv4a", Unidentified(0, out + "P.exe"));
    RecordingLog log;
    {
        CBuildRecord next;
        next.SettleKilled(out.c_str(), &log, (out + "P.exe").c_str());
    }
    EXPECT_EQ("~bv4a= ", Listing(out));
    EXPECT_EQ("", LinesNaming(log, "~bv4a"));
    EXPECT_EQ(1, RecordCount());

    // Once it no longer runs, it is a killed build's file.
    CloseHandle(mark);
    RecordingLog after;
    {
        CBuildRecord next;
        next.SettleKilled(out.c_str(), &after, (out + "P.exe").c_str());
    }
    EXPECT_EQ("", Listing(out));
    EXPECT_EQ(LinesOf({{IDS_BUILD_LEFTOVER_DELETED, {out + "~bv4a"}}}), LinesOf(after));
    EXPECT_EQ(0, RecordCount());
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

// A rebuild that replaces an incomplete program deletes what the killed build left, and a file
// of it that cannot be deleted then (held open without delete sharing) is named once, as a
// leftover of the program that is whole now; no build calls that program incomplete any more,
// and the first build after the file is released deletes it.
TEST(Build, LeftoverThatCannotBeDeletedIsOfTheWholeProgram)
{
    std::string out = MakeFolder("leftover_held");
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
    const char* earlier[] = {"P.exe", "P.D01", "P.D02"};
    for (int i = 0; i < 3; i++)
        WriteBytes(out + earlier[i], "E" + std::to_string(i));
    {
        Killed killed{out};
        killed.PlacedTwoOfThree("~bv7", true);
    }
    // Neither way whole: the new P.D02 and the earlier one removed.
    DeleteFileA((out + "~bv7c").c_str());
    DeleteFileA((out + "~bv7f").c_str());
    HANDLE held = CreateFileA((out + "~bv7d").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    RecordingLog rebuild;
    {
        CBuildRecord next;
        next.SettleKilled(out.c_str(), &rebuild, (out + "P.exe").c_str(), CBuildRecord::kBuildBegins);
        next.SettleKilled(out.c_str(), &rebuild, (out + "P.exe").c_str(), CBuildRecord::kBuildPlaces);
        for (int i = 0; i < 3; i++)
            WriteBytes(out + earlier[i], "R" + std::to_string(i));
        next.SettleKilled(out.c_str(), &rebuild, (out + "P.exe").c_str(), CBuildRecord::kBuildPlaced);
    }
    std::string program = out + "P.exe", leftover = out + "~bv7d";
    EXPECT_EQ(LinesOf({{IDS_BUILD_LEFTOVER_INCOMPLETE_FOUND, {program}},
                       {IDS_BUILD_LEFTOVER_EARLIER_DELETED, {out + "~bv7e"}},
                       {IDS_BUILD_LEFTOVER_REPLACED_KEPT, {leftover, program}}}),
              LinesOf(rebuild));
    EXPECT_EQ("P.D01=R1 P.D02=R2 P.exe=R0 ~bv7d=E0 ", Listing(out));

    // Still held: named once more by the next build, of another program, as the leftover of a
    // whole program, never as an incomplete one.
    RecordingLog next;
    {
        CBuildRecord build;
        build.SettleKilled(out.c_str(), &next, (out + "Q.exe").c_str());
    }
    EXPECT_EQ(LinesOf({{IDS_BUILD_LEFTOVER_REPLACED_KEPT, {leftover, program}}}), LinesOf(next));
    EXPECT_EQ(1, RecordCount());

    // Released: deleted by the next build, with the record.
    CloseHandle(held);
    RecordingLog released;
    {
        CBuildRecord build;
        build.SettleKilled(out.c_str(), &released, (out + "Q.exe").c_str());
    }
    EXPECT_EQ(LinesOf({{IDS_BUILD_LEFTOVER_EARLIER_DELETED, {leftover}}}), LinesOf(released));
    EXPECT_EQ("P.D01=R1 P.D02=R2 P.exe=R0 ", Listing(out));
    EXPECT_EQ(0, RecordCount());
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

// One output folder by two names (its 8.3 name, another letter case, with or without its final
// backslash) is one folder: one placing lock, and a build of the output by one name settles, as
// it places, what a build of it by the other name that was killed since left.
TEST(Build, OutputByTwoNamesIsOneOutput)
{
    std::string top = MakeFolder("two names");
    std::string out = top + "Output Folder Of Two Names\\";
    CreateDirectoryA(out.c_str(), NULL);
    char shortPath[MAX_PATH] = "";
    ASSERT_NE(0u, GetShortPathNameA(out.c_str(), shortPath, sizeof shortPath));
    std::string shortOut = shortPath;
    ASSERT_NE(std::string::npos, shortOut.find('~')) << shortOut;
    std::string upperOut = out;
    for (char& ch : upperOut)
        ch = (char)toupper((unsigned char)ch);
    auto lockOf = [](const std::string& folder) { return std::string(CPlacingLock::NameOf(folder.c_str())); };
    for (const std::string& other : {shortOut, upperOut, out.substr(0, out.size() - 1)})
        EXPECT_EQ(lockOf(out), lockOf(other)) << other;
    EXPECT_NE(lockOf(out), lockOf(top));

    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
    WriteBytes(out + "P.exe", "E0");
    WriteBytes(out + "P.D01", "E1");
    {
        Killed killed{shortOut};
        killed.PlacedFirstOfTwo("~bva");
    }
    RecordingLog log;
    {
        CBuildRecord build;
        build.SettleKilled(out.c_str(), &log, (out + "P.exe").c_str(), CBuildRecord::kBuildPlaces);
    }
    EXPECT_EQ("P.D01=N1 P.exe=N0 ", Listing(out));
    EXPECT_EQ(0, RecordCount());
    // Said by the names that the killed build gave its files.
    EXPECT_EQ(LinesOf({{IDS_BUILD_LEFTOVER_PLACED, {shortOut + "P.exe"}},
                       {IDS_BUILD_LEFTOVER_EARLIER_DELETED, {shortOut + "~bvac"}},
                       {IDS_BUILD_LEFTOVER_EARLIER_DELETED, {shortOut + "~bvad"}},
                       {IDS_BUILD_LEFTOVER_FORWARD_WHOLE, {shortOut + "P.exe"}}}),
              LinesOf(log));
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

// Every temporary name of the output's length taken, some by files of a build that runs into the
// same folder: the build does not fail for it (it gives its file a longer name), and touches and
// names nothing of the running build.
TEST(Build, TemporaryNamesHeldByARunningBuildAreNoReasonToFail)
{
    std::string src = MakeFolder("held_names_src");
    WriteFileBytes(src + "a.bin", Noise(4000, 2463534250u));
    std::string out = MakeFolder("held_names_out");
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
    CBuildRecord running;
    for (int i = 0; i < 256; i++) {
        char name[8];
        snprintf(name, sizeof name, "~bv%02x", i);
        if (i < 128)
            ASSERT_EQ(0u, running.MakeFile((out + name).c_str(), CBuildRecord::kNew, (out + "L.D01").c_str()));
        else
            WriteBytes(out + name, "X");
    }
    auto project = NewProject(src, out + "P.exe");
    AddItem(*project, "a.bin");
    MessageBoxScript script;
    RecordingLog log;
    CBuilder builder;
    ASSERT_TRUE(builder.Build(project.get(), &log)) << (script.boxes.empty() ? "" : script.boxes[0].text);
    PackageReport report = CheckPackage(out + "P.exe", ProjectSources(*project));
    EXPECT_TRUE(report.ok()) << report.ErrorText();
    EXPECT_EQ("", LinesNaming(log, out + "~bv00"));
    EXPECT_EQ(256u, FilesOf(out).size() - 1) << Listing(out);
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

// A source that another build reads at the same time (open for reading, shared) gives its times
// as it does alone: the installation program is byte for byte the one that a build alone makes.
TEST(Build, SourceReadByAnotherBuildGivesItsTimes)
{
    std::string src = MakeFolder("read_by_another_src");
    WriteFileBytes(src + "a.bin", Noise(4000, 2463534251u));
    std::string out = MakeFolder("read_by_another_out");
    auto project = NewProject(src, out + "P.exe");
    AddItem(*project, "a.bin");
    MessageBoxScript script;
    RecordingLog alone;
    ASSERT_TRUE(CBuilder().Build(project.get(), &alone));
    std::vector<uint8_t> reference = ReadFileBytes(out + "P.exe");
    ASSERT_FALSE(reference.empty());
    HANDLE reader = CreateFileA((src + "a.bin").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    RecordingLog beside;
    bool built = CBuilder().Build(project.get(), &beside) != FALSE;
    CloseHandle(reader);
    ASSERT_TRUE(built);
    EXPECT_TRUE(reference == ReadFileBytes(out + "P.exe")) << "the program differs from the one built alone";
}

// A rebuild that replaced an incomplete program and was killed as it deleted what the killed build
// had left (its record marked as that of a program made whole, no file deleted yet): the next
// build, of any program, deletes the leftovers and the record, and never calls the program
// incomplete.
TEST(Build, RebuildKilledAsItDeletesLeftoversIsFinishedByTheNextBuild)
{
    std::string out = MakeFolder("leftovers_killed");
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
    const char* earlier[] = {"P.exe", "P.D01", "P.D02"};
    for (int i = 0; i < 3; i++)
        WriteBytes(out + earlier[i], "E" + std::to_string(i));
    {
        Killed killed{out};
        killed.PlacedTwoOfThree("~bv7", true);
    }
    DeleteFileA((out + "~bv7c").c_str());
    DeleteFileA((out + "~bv7f").c_str());
    for (int i = 0; i < 3; i++)
        WriteBytes(out + earlier[i], "R" + std::to_string(i));
    // What the rebuild left: the record marked, the earlier program's set dropped.
    std::string record = RecordOfFolder(out);
    ASSERT_FALSE(record.empty());
    std::string key = std::string(kBuildRecords) + "\\" + record;
    DWORD replaced = CBuildRecord::kReplaced;
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "Phase", REG_DWORD, &replaced, sizeof replaced));
    for (int i = 1; i <= 3; i++)
        RegDeleteKeyValueA(HKEY_CURRENT_USER, key.c_str(), ("Earlier " + std::to_string(i)).c_str());

    RecordingLog log;
    {
        CBuildRecord next;
        next.SettleKilled(out.c_str(), &log, (out + "Q.exe").c_str());
    }
    EXPECT_EQ(LinesOf({{IDS_BUILD_LEFTOVER_EARLIER_DELETED, {out + "~bv7d"}},
                       {IDS_BUILD_LEFTOVER_EARLIER_DELETED, {out + "~bv7e"}}}),
              LinesOf(log));
    EXPECT_EQ("P.D01=R1 P.D02=R2 P.exe=R0 ", Listing(out));
    EXPECT_EQ(0, RecordCount());
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

namespace {

// Another build that holds a folder's placing lock, on a thread of its own: from Take until
// Release, or a minute (a hang guard, so that a build that waits unseen ends all the same).
class LockHolder
{
public:
    explicit LockHolder(const std::string& folder) : m_folder(folder)
    {
        m_taken = CreateEventA(NULL, TRUE, FALSE, NULL);
        m_release = CreateEventA(NULL, TRUE, FALSE, NULL);
        m_thread = CreateThread(NULL, 0, Hold, this, 0, NULL);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_taken, 60000)) << "the lock was not taken";
    }
    ~LockHolder()
    {
        Release();
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        CloseHandle(m_taken);
        CloseHandle(m_release);
    }
    void Release() { SetEvent(m_release); }

private:
    static DWORD WINAPI Hold(void* data)
    {
        LockHolder* holder = (LockHolder*)data;
        CPlacingLock lock(holder->m_folder.c_str());
        SetEvent(holder->m_taken);
        WaitForSingleObject(holder->m_release, 60000);
        return 0;
    }
    std::string m_folder;
    HANDLE m_taken, m_release, m_thread;
};

// A build's log that acts once on the line saying that the build waits for another's placing.
struct WaitWatchLog : RecordingLog
{
    std::function<void()> onWait;
    int waits = 0;
    void AddLine(const char* text) override
    {
        RecordingLog::AddLine(text);
        std::string says = LoadText(IDS_BUILD_PLACING_WAITS);
        if (std::string(text).compare(0, says.find("%s"), says, 0, says.find("%s")) != 0)
            return;
        waits++;
        if (onWait) {
            std::function<void()> act = onWait;
            onWait = nullptr;
            act();
        }
    }
};

}  // namespace

// A build into a folder where another build places its files waits for it, and says so after a
// few seconds; then the other build's end lets it place its own, and the window's Cancel ends
// it with the folder as it was. Each case: whether the wait ends by Cancel.
TEST(Build, PlacingLockWaitIsSaidAndEndsByReleaseOrCancel)
{
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "released");
        std::string name = cancel ? "waits_cancelled" : "waits_released";
        std::string src = MakeFolder(name + "_src"), out = MakeFolder(name + "_out");
        WriteBytes(src + "a.txt", "a");
        WriteBytes(out + "setup.exe", "E0");
        auto project = NewProject(src, out + "setup.exe");
        AddItem(*project, "a.txt");
        MessageBoxScript script;  // the stop question answered Yes
        CBuilder builder;
        WaitWatchLog log;
        BOOL placed;
        {
            LockHolder other(out);
            log.onWait = [&]() {
                if (!cancel) {
                    other.Release();
                    return;
                }
                // What the Build page's Cancel button does: set the request and queue a message.
                builder.m_nCancelRequest = 1;
                PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
            };
            placed = builder.Build(project.get(), &log);
        }
        EXPECT_EQ(1, log.waits) << "the wait was not said once";
        EXPECT_EQ(!cancel, placed != FALSE);
        if (cancel)
            EXPECT_EQ("setup.exe=E0 ", Listing(out));
        else
            EXPECT_NE((std::vector<uint8_t>{'E', '0'}), ReadFileBytes(out + "setup.exe"));
    }
}

namespace {

// The output folder that the identity hook renames away and makes again, once, when the hook is
// armed and the folder's identity is read next (as the placing takes its lock).
std::string s_madeAgain;
bool s_madeAgainArmed = false;
void MakeAgainAsItsIdentityIsRead(const char* path, DWORD&, DWORD&, DWORD&)
{
    std::string folder = s_madeAgain.substr(0, s_madeAgain.size() - 1);
    std::string asked = path;
    if (!asked.empty() && asked.back() == '\\')
        asked.pop_back();
    if (!s_madeAgainArmed || _stricmp(asked.c_str(), folder.c_str()) != 0)
        return;
    s_madeAgainArmed = false;
    EXPECT_TRUE(MoveFileA(folder.c_str(), (folder + "_away").c_str())) << GetLastError();
    EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
}

}  // namespace

// A build alone never waits for its own lock: its output folder deleted and made again as its
// placing takes the folder's lock (the lock is named after the folder that was there, its file
// is the new folder's) ends the build with the new file named missing, not a wait for the lock
// that the build holds itself. A build into the folder made again then places its program.
TEST(Build, PlacingLockOfAFolderMadeAgainIsNoWaitForItself)
{
    std::string out;
    auto project = PartsProject("lock_made_again", out);
    RemoveTree(out.substr(0, out.size() - 1) + "_away\\");
    s_madeAgain = out;
    SetPlaceIdentityHook(MakeAgainAsItsIdentityIsRead);
    SetPlacingObserver([](PlacingStep step, const char*) {
        if (step == kPlacingBegins)
            s_madeAgainArmed = true;
    });
    MessageBoxScript script;  // the stop question answered Yes
    CBuilder builder;
    WaitWatchLog log;
    // A wait would never end: the window's Cancel ends it, and the test says it.
    log.onWait = [&]() {
        builder.m_nCancelRequest = 1;
        PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    };
    BOOL placed = builder.Build(project.get(), &log);
    SetPlaceIdentityHook(nullptr);
    SetPlacingObserver(nullptr);
    EXPECT_FALSE(s_madeAgainArmed) << "the folder was not made again as the lock was taken";
    EXPECT_EQ(0, log.waits) << "the build waited for the lock that it holds itself";
    EXPECT_FALSE(placed);
    ASSERT_EQ(1u, script.boxes.size());
    std::string missing = LoadText(IDS_BUILD_NEW_FILE_MISSING);
    EXPECT_EQ(0u, script.boxes[0].text.rfind(missing.substr(0, missing.find('%')), 0)) << script.boxes[0].text;
    EXPECT_EQ("", Listing(out)) << "the build left files in the folder made again";

    MessageBoxScript again;
    RecordingLog log2;
    CBuilder next;
    EXPECT_TRUE(next.Build(project.get(), &log2)) << (again.boxes.empty() ? "" : again.boxes[0].text);
    PackageReport report = CheckPackage(out + "P.exe", ProjectSources(*project));
    EXPECT_TRUE(report.ok()) << report.ErrorText();
}

// The lock is a file in the folder, which only those who may write the folder can make or hold:
// an object that another account puts under the name that a lock of the computer's namespace
// would have holds no build back, and something else under the lock file's name (a folder) ends
// the build with a message that says so and the folder as it was: the build never places without
// its lock.
TEST(Build, PlacingLockIsTheFoldersOwn)
{
    struct Case
    {
        const char* name;
        bool objectUnderTheName; // an event under the computer-wide name of the folder's lock
        bool folderUnderTheFile; // a folder under the lock file's name
        bool places;
    } cases[] = {
        {"another_accounts_object", true, false, true},
        {"folder_under_the_lock_file", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = MakeFolder(std::string("lock_") + c.name + "_src");
        std::string out = MakeFolder(std::string("lock_") + c.name + "_out");
        WriteBytes(src + "a.txt", "a");
        WriteBytes(out + "setup.exe", "E0");
        auto project = NewProject(src, out + "setup.exe");
        AddItem(*project, "a.txt");
        std::string lockName = "Global\\" + std::string(CPlacingLock::NameOf(out.c_str()));
        HANDLE squatter = c.objectUnderTheName ? CreateEventA(NULL, TRUE, FALSE, lockName.c_str()) : NULL;
        ASSERT_EQ(c.objectUnderTheName, squatter != NULL);
        std::string lockFile = (LPCSTR)CPlacingLock::FileOf(out.c_str());
        if (c.folderUnderTheFile) {
            ASSERT_TRUE(CreateDirectoryA(lockFile.c_str(), NULL));
        }
        MessageBoxScript script;
        RecordingLog log;
        BOOL placed;
        {
            CBuilder builder;
            placed = builder.Build(project.get(), &log);
        }
        if (squatter)
            CloseHandle(squatter);
        EXPECT_EQ(c.places, placed != FALSE);
        if (c.places) {
            EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
            EXPECT_NE((std::vector<uint8_t>{'E', '0'}), ReadFileBytes(out + "setup.exe"));
        } else {
            std::string says = LoadText(IDS_BUILD_PLACING_LOCK_FAILED);
            bool said = false;
            for (const Box& box : script.boxes)
                said = said || box.text.compare(0, says.find("%s"), says, 0, says.find("%s")) == 0;
            EXPECT_TRUE(said) << (script.boxes.empty() ? std::string("no message") : script.boxes[0].text);
            EXPECT_EQ("setup.exe=E0 ", Listing(out));
            EXPECT_TRUE(RemoveDirectoryA(lockFile.c_str()));
        }
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(lockFile.c_str())) << "the lock file stayed";
    }
}

// ---- Temporary names that other builds hold ----

namespace {

// What the placing observer does at the placing's beginning, once.
std::function<void()> s_whilePlacingBegins;

void ActWhilePlacingBegins(PlacingStep step, const char*)
{
    if (step == kPlacingBegins && s_whilePlacingBegins) {
        s_whilePlacingBegins();
        s_whilePlacingBegins = nullptr;
    }
}

}  // namespace

// Every short temporary name of the output's form taken, some by the files of another build of
// the folder: whether that build still runs, was killed after this one began (and settled the
// folder), or freed its name after this build read which names the builds hold, the build does
// not fail for it. It gives its files longer names, touches nothing of the other build's and
// leaves its record, for the next build to settle. Where no longer name fits either, it says so
// without asking the user to move or delete files that are a killed build's.
TEST(Build, TemporaryNamesOfOtherBuildsAreNoReasonToFail)
{
    struct Case
    {
        const char* name;
        size_t length;           // the output's path; 0: a folder of the test's work
        int held;                // "~bv00" onward: the other build's files; the rest a user's
        // When the other build is killed (its record stays): as this build's settling reads the
        // last record, after it found the other build running; or never (it frees its names as
        // this build begins to place its files).
        bool killed;
        UINT message;            // the message that ends the build; 0: it succeeds
    } cases[] = {
        {"killed_after_the_build_began", 0, 128, true, 0},
        {"name_freed_after_it_was_read", 0, 1, false, 0},
        {"killed_and_no_longer_name_fits", 259, 128, true, IDS_BUILD_NO_TEMP_NAME_LEFT},
    };
    std::string src = MakeFolder("other_builds_names_src");
    WriteFileBytes(src + "a.bin", Noise(40000, 2463534252u));
    SetRecordReadObserver(ActWhileReadLast);
    SetPlacingObserver(ActWhilePlacingBegins);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = MakeFolder(std::string("other_builds_names_") + c.name);
        if (c.length)
            out = MakeFoldersForPathLength(out, 5, c.length);
        RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
        WriteRecord(kReadLast, out, "Phase", "");
        std::unique_ptr<CBuildRecord> other(new CBuildRecord);
        std::map<std::string, std::string> names;
        for (int i = 0; i < 256; i++) {
            char name[8];
            snprintf(name, sizeof name, "~bv%02x", i);
            if (i < c.held) {
                ASSERT_EQ(0u, other->MakeFile((out + name).c_str(), CBuildRecord::kNew, (out + "K.exe").c_str()));
                names[name] = "";
            } else {
                WriteBytes(out + name, "X");
                names[name] = "X";
            }
        }
        if (!c.length)
            WriteBytes(out + "P.exe", "E0");
        if (c.killed) {
            s_whileReadLast = [&other] { other.reset(); };
        } else {
            s_whilePlacingBegins = [&other, out] {
                ASSERT_TRUE(DeleteFileA((out + "~bv00").c_str()));
                other->Forget((out + "~bv00").c_str());
                other.reset();
            };
            names.erase("~bv00");
        }
        auto project = NewProject(src, out + "P.exe");
        project->m_dwMaxPartSize = 16;
        AddItem(*project, "a.bin");
        MessageBoxScript script;
        RecordingLog log;
        CBuilder builder;
        bool built = builder.Build(project.get(), &log) != FALSE;
        EXPECT_EQ(nullptr, s_whileReadLast) << "the last record was not read";
        s_whileReadLast = nullptr;
        s_whilePlacingBegins = nullptr;
        EXPECT_EQ(c.message == 0, built);
        if (c.message) {
            ASSERT_EQ(1u, script.boxes.size());
            CString message;
            message.Format(LoadText(c.message).c_str(), (out + "P.exe").c_str());
            EXPECT_EQ((LPCSTR)message, script.boxes[0].text);
        } else {
            EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
            PackageReport report = CheckPackage(out + "P.exe", ProjectSources(*project));
            EXPECT_TRUE(report.ok()) << report.ErrorText();
            EXPECT_EQ(3u, report.volumePaths.size());
        }
        // The other build's files and the user's are as they were, and nothing of the other
        // build's is named.
        std::map<std::string, std::string> after;
        for (const auto& file : FilesOf(out))
            if (file.first[0] == '~')
                after[file.first] = std::string(file.second.begin(), file.second.end());
        EXPECT_EQ(names, after);
        EXPECT_EQ("", LinesNaming(log, out + "~bv00"));
        other.reset();
    }
    SetPlacingObserver(nullptr);
    SetRecordReadObserver(nullptr);
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

// ---- Folders that the file system does not tell apart ----

namespace {

// The folder that the identity hook gives another folder's identity, and that identity: two
// volumes of one serial number (a disk cloned and attached twice) give two folders one serial
// number and index as the hook does.
std::string s_twin;
DWORD s_twinSerial, s_twinHigh, s_twinLow;

void GiveTheTwinOneIdentity(const char* path, DWORD& serial, DWORD& indexHigh, DWORD& indexLow)
{
    std::string given = path;
    while (given.size() > 3 && given.back() == '\\')
        given.pop_back();
    if (_stricmp(given.c_str(), s_twin.c_str()) == 0) {
        serial = s_twinSerial;
        indexHigh = s_twinHigh;
        indexLow = s_twinLow;
    }
}

}  // namespace

// A folder that has the serial number and index of the output's folder but is another folder
// (the hook gives it them) is not the output's: what a killed build of a program of that name
// left there is neither settled nor deleted by a build of the output, as it begins, places its
// files or has placed them, and its record stays. The output's folder by its 8.3 name is the
// output's folder, and a build of the output settles there what a killed build of it left.
TEST(Build, FolderOfTheOutputsIdentityElsewhereIsAnotherFolder)
{
    struct Case
    {
        const char* name;
        bool twin;                  // the killed build's folder: the twin; else the output's by its 8.3 name
        bool incomplete;            // the killed build's program: incomplete (else its placing can go forward)
        CBuildRecord::Moment moment;
        const char* after;          // the killed build's folder afterwards
        int records;
    } cases[] = {
        {"twin_as_it_begins", true, false, CBuildRecord::kBuildBegins, "P.D01=N1 ~bv5a=N0 ~bv5c=E0 ~bv5d=E1 ", 1},
        {"twin_as_it_places", true, false, CBuildRecord::kBuildPlaces, "P.D01=N1 ~bv5a=N0 ~bv5c=E0 ~bv5d=E1 ", 1},
        {"twin_once_placed", true, true, CBuildRecord::kBuildPlaced, "P.D01=N1 P.exe=N0 ~bv5d=E0 ~bv5e=E1 ", 1},
        {"short_name_as_it_places", false, false, CBuildRecord::kBuildPlaces, "P.D01=N1 P.exe=N0 ", 0},
        {"short_name_once_placed", false, true, CBuildRecord::kBuildPlaced, "P.D01=N1 P.exe=N0 ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string top = MakeFolder(std::string("one_identity_") + c.name);
        std::string out = top + "Output Folder\\", twin = top + "Twin Folder\\";
        CreateDirectoryA(out.c_str(), NULL);
        CreateDirectoryA(twin.c_str(), NULL);
        char shortPath[MAX_PATH] = "";
        ASSERT_NE(0u, GetShortPathNameA(out.c_str(), shortPath, sizeof shortPath));
        std::string killedIn = c.twin ? twin : std::string(shortPath);
        ASSERT_NE(killedIn, out);
        BY_HANDLE_FILE_INFORMATION info = {};
        HANDLE folder = CreateFileA(out.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, folder);
        ASSERT_TRUE(GetFileInformationByHandle(folder, &info));
        CloseHandle(folder);
        s_twin = twin.substr(0, twin.size() - 1);
        s_twinSerial = info.dwVolumeSerialNumber;
        s_twinHigh = info.nFileIndexHigh;
        s_twinLow = info.nFileIndexLow;
        SetPlaceIdentityHook(GiveTheTwinOneIdentity);
        // The premise: the hook makes the two folders one place.
        EXPECT_TRUE(IsSamePlace(out.c_str(), twin.c_str()));

        RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
        for (const std::string& where : {out, killedIn}) {
            WriteBytes(where + "P.exe", "E0");
            WriteBytes(where + "P.D01", "E1");
        }
        if (c.incomplete)
            WriteBytes(killedIn + "P.D02", "E2");
        {
            Killed killed{killedIn};
            if (c.incomplete)
                killed.PlacedTwoOfThree("~bv5");
            else
                killed.PlacedFirstOfTwo("~bv5");
        }
        if (c.incomplete) {
            // Neither way whole: a new file and an earlier one removed.
            DeleteFileA((killedIn + "~bv5c").c_str());
            DeleteFileA((killedIn + "~bv5f").c_str());
        }
        RecordingLog log;
        {
            CBuildRecord build;
            build.SettleKilled(out.c_str(), &log, (out + "P.exe").c_str(), c.moment);
        }
        SetPlaceIdentityHook(nullptr);
        EXPECT_EQ(c.after, Listing(killedIn));
        if (c.twin) {
            EXPECT_EQ("P.D01=E1 P.exe=E0 ", Listing(out));
        }
        EXPECT_EQ(c.records, RecordCount());
    }
    SetPlaceIdentityHook(nullptr);
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

namespace {

// The copy of a data area that a test ends as a kill would: at the close of its file number
// s_killAt (0 the output, 1 its first volume, ...), before the build records that file finished.
// After each write that the build records, the copy goes on only once the clock that stamps the
// files (a write in s_clockFolder shows it) has passed the time then: the file's next write, its
// head's too, is later than every time that the build recorded before it, as on a slow machine.
int s_killAt = -1;
std::vector<std::string> s_dataFiles;
std::string s_clockFolder;

ULONGLONG WriteTimeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return (ULONGLONG)data.ftLastWriteTime.dwHighDateTime << 32 | data.ftLastWriteTime.dwLowDateTime;
}

void KillAtClose(DataAreaStep step, const char* path)
{
    // The files are numbered in the order of their first writes: the one closed is known by its
    // place in the list, never by an index that it may not have reached yet.
    size_t number = std::find(s_dataFiles.begin(), s_dataFiles.end(), path) - s_dataFiles.begin();
    if (number == s_dataFiles.size())
        s_dataFiles.push_back(path);
    if (step == kDataWritten) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULONGLONG recorded = (ULONGLONG)now.dwHighDateTime << 32 | now.dwLowDateTime;
        std::string probe = s_clockFolder + "clock.txt";
        do
            WriteBytes(probe, "t");
        while (WriteTimeOf(probe) <= recorded);
        return;
    }
    if ((int)number == s_killAt)
        AfxThrowUserException();
}

// The observer is set while it lives: whatever ends the copy (the kill, or an error of another
// kind that leaves the test), no later copy is ended by it.
struct KillingObserver
{
    KillingObserver() { SetDataAreaObserver(KillAtClose); }
    ~KillingObserver() { SetDataAreaObserver(nullptr); }
};

}  // namespace

// A build killed while it writes its data area, at the close of a file that it has written whole
// (the program, a full volume, the last volume), its head the last bytes written: the next build
// deletes every file of it as a killed build's temporary file, by whatever name of the folder it
// settles it, and names none as another's. The earlier program stays.
TEST(Build, KilledBuildsWholeVolumeGoesAsItsOwn)
{
    struct Case
    {
        const char* name;
        int killAt;           // the file at whose close the build is killed
        bool settledByShort;  // the next build names the folder by its 8.3 name
    } cases[] = {
        {"program", 0, false},
        {"full_volume", 1, false},
        {"last_volume", 2, false},
        {"full_volume_by_short_name", 1, true},
    };
    s_clockFolder = MakeFolder("killed_volume_clock");
    std::string data = s_clockFolder + "data.bin";
    // 1,000 bytes of program, then a data area that fills it and one volume of 64 KB and goes on
    // in a second volume.
    WriteBytes(data, MixedBytes(150000, 2463534700u));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
        std::string out = MakeFolder(std::string("killed volume folder ") + c.name);
        WriteBytes(out + "P.exe", "E0");
        std::string shortOut = ShortPath(out);
        ASSERT_NE(std::string::npos, shortOut.find('~')) << shortOut;
        s_killAt = c.killAt;
        s_dataFiles.clear();
        bool killed = false;
        {
            std::unique_ptr<CBuildRecord> record(new CBuildRecord);
            // Never discarded: a killed build's files stay under their temporary names.
            COutputStage* stage = new COutputStage((out + "P.exe").c_str(), *record);
            CFile output(stage->Add((out + "P.exe").c_str()), CFile::modeWrite | CFile::shareDenyWrite);
            output.Write(MixedBytes(1000, 1).data(), 1000);
            ULONGLONG programSize = 1000;
            KillingObserver observer;
            try {
                CopyDataArea(output, data.c_str(), programSize, 64, stage);
            } catch (CUserException* e) {
                e->Delete();
                killed = true;
            }
        }
        ASSERT_TRUE(killed) << "the copy did not come to the close of file " << c.killAt;
        ASSERT_EQ((size_t)c.killAt + 1, s_dataFiles.size());
        if (c.killAt == 1) {
            EXPECT_EQ(65536u, FileSize(s_dataFiles[1]));
        }

        RecordingLog log;
        {
            CBuildRecord next;
            next.SettleKilled((c.settledByShort ? shortOut : out).c_str(), &log);
        }
        std::vector<std::pair<UINT, std::vector<std::string>>> deleted;
        for (const std::string& file : s_dataFiles)
            deleted.push_back({IDS_BUILD_LEFTOVER_DELETED, {file}});
        EXPECT_EQ(LinesOf(deleted), LinesOf(log));
        // Named only: the volumes' bytes would fill the log.
        std::string left;
        for (const auto& file : FilesOf(out))
            left += file.first + " ";
        EXPECT_EQ("P.exe ", left);
        std::vector<uint8_t> earlier = ReadFileBytes(out + "P.exe");
        EXPECT_EQ("E0", std::string(earlier.begin(), earlier.end()));
        EXPECT_EQ(0, RecordCount());
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
}

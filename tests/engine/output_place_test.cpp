// The build's own output and its volumes lying in a source folder are never packed, whatever
// names the project gives that folder and the output: an 8.3 name, "." and ".." segments,
// another version's file of the same name.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "build_engine.h"
#include "builder.h"
#include "engine_strings.h"
#include "engine_test_support.h"
#include "testio.h"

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

namespace {

// A project of 40 KB that does not pack, in parts of 16 KB: three volumes beside out\P.exe.
std::unique_ptr<CDataArray> PartsProject(const std::string& name, std::string& out)
{
    std::string source = MakeFolder(name + "_src");
    out = MakeFolder(name + "_out");
    WriteFileBytes(source + "a.bin", Noise(40000, 2463534242u));
    auto project = NewProject(source, out + "P.exe");
    project->m_dwMaxPartSize = 16;
    AddItem(*project, "a.bin");
    return project;
}

}  // namespace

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

// Where the builder records the temporary files of its builds, and the name of the mutex that a
// running build holds.
const char kBuildRecords[] = "Software\\Vantorel\\Parcelon\\Build files";
const char kRunningBuild[] = "Vantorel Parcelon build ";

typedef std::vector<std::pair<std::string, std::string>> NamedTexts;

std::string Listing(const std::string& folder)
{
    std::string text;
    for (const auto& file : FilesOf(folder))
        text += file.first + "=" + std::string(file.second.begin(), file.second.end()) + " ";
    return text;
}

}  // namespace

// A build whose process was killed leaves its temporary files and its record (what each file
// stands for, and how far the placing went). The next build into the folder finishes it: the
// new files of a build that was still writing go, earlier files moved aside come back, a
// placing that had begun to put new files in place is completed. Nothing of a build that still
// runs is touched, and a file of the temporary form that no build recorded stays and is named.
TEST(Build, WhatKilledBuildsLeftIsSettledByTheNextBuildIntoTheFolder)
{
    struct Case
    {
        const char* name;
        NamedTexts files;     // the folder as the build left it: name and text
        DWORD phase;          // 0 writing, 1 placing, 2 placed
        NamedTexts recorded;  // temporary name and what it stands for
        bool running;         // the build still runs
        bool otherFolder;     // the record is of another folder
        std::string after;    // the folder once the next build has begun
        std::string named;    // the file that the log names as left alone
        UINT said;            // and what it says of it
    } cases[] = {
        {"writing", {{"P.exe", "E0"}, {"P.D01", "E1"}, {"~bv0a", "N0"}, {"~bv0b", "N1"}}, 0,
         {{"~bv0a", "new P.exe"}, {"~bv0b", "new P.D01"}}, false, false, "P.D01=E1 P.exe=E0 ", "", 0},
        {"placing_begun", {{"P.D01", "E1"}, {"~bv1a", "E0"}, {"~bv1b", "N0"}, {"~bv1c", "N1"}, {"~bv1d", ""}}, 1,
         {{"~bv1a", "earlier P.exe"}, {"~bv1b", "new P.exe"}, {"~bv1c", "new P.D01"}, {"~bv1d", "earlier P.D01"}},
         false, false, "P.D01=E1 P.exe=E0 ", "", 0},
        {"partly_placed", {{"P.exe", "N0"}, {"~bv2a", "E0"}, {"~bv2b", "E1"}, {"~bv2c", "N1"}}, 1,
         {{"~bv2a", "earlier P.exe"}, {"~bv2b", "earlier P.D01"}, {"~bv2c", "new P.D01"}, {"~bv2d", "new P.exe"}},
         false, false, "P.D01=N1 P.exe=N0 ", "", 0},
        {"placed", {{"P.exe", "N0"}, {"P.D01", "N1"}, {"~bv3a", "E0"}}, 2, {{"~bv3a", "earlier P.exe"}}, false,
         false, "P.D01=N1 P.exe=N0 ", "", 0},
        {"still_running", {{"P.exe", "E0"}, {"~bv4a", "N0"}}, 0, {{"~bv4a", "new P.exe"}}, true, false,
         "P.exe=E0 ~bv4a=N0 ", "", 0},
        {"not_recorded", {{"P.exe", "E0"}, {"~bv5a.tmp", "X"}}, 0, {}, false, false, "P.exe=E0 ~bv5a.tmp=X ",
         "~bv5a.tmp", IDS_BUILD_LEFTOVER_KEPT},
        // Put back it would take the name of a file that came since: both stay.
        {"earlier_name_taken", {{"P.exe", "Z"}, {"~bv7a", "E0"}}, 1, {{"~bv7a", "earlier P.exe"}}, false, false,
         "P.exe=Z ~bv7a=E0 ", "~bv7a", IDS_BUILD_LEFTOVER_UNSETTLED},
        {"recorded_for_another_folder", {{"P.exe", "E0"}, {"~bv6a", "N0"}}, 0, {{"~bv6a", "new P.exe"}}, false,
         true, "P.exe=E0 ~bv6a=N0 ", "~bv6a", IDS_BUILD_LEFTOVER_KEPT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = MakeFolder(std::string("killed_") + c.name);
        RemoveTree(out);
        CreateDirectoryA(out.c_str(), nullptr);
        std::string other = MakeFolder(std::string("killed_") + c.name + "_other");
        for (const auto& file : c.files)
            WriteBytes(out + file.first, file.second);
        RegDeleteTreeA(HKEY_CURRENT_USER, kBuildRecords);
        std::string id = std::string("4242-") + c.name;
        std::string key = std::string(kBuildRecords) + "\\" + id;
        if (!c.recorded.empty()) {
            std::string folder = c.otherFolder ? other : out;
            RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "Folder", REG_SZ, folder.c_str(), (DWORD)folder.size() + 1);
            RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "Phase", REG_DWORD, &c.phase, sizeof c.phase);
            for (const auto& file : c.recorded) {
                // "new P.exe" names the final file in the folder: "new C:\...\P.exe".
                size_t space = file.second.find(' ');
                std::string data = file.second.substr(0, space + 1) + folder + file.second.substr(space + 1);
                RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), file.first.c_str(), REG_SZ, data.c_str(),
                                (DWORD)data.size() + 1);
            }
        }
        HANDLE running = c.running ? CreateMutexA(nullptr, FALSE, (kRunningBuild + id).c_str()) : nullptr;
        RecordingLog log;
        {
            COutputStage stage((out + "P.exe").c_str(), &log);
        }
        if (running)
            CloseHandle(running);
        EXPECT_EQ(c.after, Listing(out));
        // The lines that name a file left alone (both texts begin alike).
        std::set<std::string> kept;
        for (UINT id : {IDS_BUILD_LEFTOVER_KEPT, IDS_BUILD_LEFTOVER_UNSETTLED}) {
            std::string format = LoadText(id);
            for (const std::string& text : log.Texts())
                if (text.rfind(format.substr(0, format.find('%')), 0) == 0)
                    kept.insert(text);
        }
        std::set<std::string> expected;
        if (!c.named.empty()) {
            CString line;
            line.Format(LoadText(c.said).c_str(), (out + c.named).c_str());
            expected.insert((LPCSTR)line);
        }
        EXPECT_EQ(expected, kept);
        // A settled build's record goes; one that still runs, of another folder or with a file
        // that could not be settled stays.
        HKEY record;
        bool stays = RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &record) == ERROR_SUCCESS;
        if (stays)
            RegCloseKey(record);
        EXPECT_EQ(c.running || c.otherFolder || c.said == IDS_BUILD_LEFTOVER_UNSETTLED, stays);
    }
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
// the final names do. Each output is built twice, the second time over the first one's files.
TEST(Build, OutputPathsUpToTheLongestBuild)
{
    for (size_t length : {250u, 255u, 259u}) {
        SCOPED_TRACE(length);
        std::string src = MakeFolder("longest_src");
        WriteFileBytes(src + "a.bin", Noise(40000, 2463534242u));
        std::string top = MakeFolder("longest_" + std::to_string(length));
        RemoveTree(top);
        CreateDirectoryA(top.c_str(), nullptr);
        std::string out = MakeFoldersForPathLength(top, 5, length), output = out + "P.exe";
        ASSERT_EQ(length, output.size()) << output;
        auto project = NewProject(src, output);
        project->m_dwMaxPartSize = 16;
        AddItem(*project, "a.bin");
        for (int run = 1; run <= 2; run++) {
            SCOPED_TRACE(run);
            MessageBoxScript script;
            RecordingLog log;
            CBuilder builder;
            EXPECT_TRUE(builder.Build(project.get(), &log));
            EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
            EXPECT_EQ("P.D01 P.D02 P.D03 P.exe ", Names(FilesOf(out)));
            PackageReport report = CheckPackage(output, ProjectSources(*project));
            EXPECT_TRUE(report.ok()) << report.ErrorText();
        }
    }
}

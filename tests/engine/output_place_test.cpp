// The build's own output and its volumes lying in a source folder are never packed, whatever
// names the project gives that folder and the output: an 8.3 name, "." and ".." segments,
// another version's file of the same name.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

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

// The build's own output lying in a source folder is never packed, whatever names the project
// gives that folder and the output: an 8.3 name, "." and ".." segments, another version's file
// of the same name.
#include <gtest/gtest.h>
#include <windows.h>

#include "builder.h"
#include "engine_test_support.h"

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

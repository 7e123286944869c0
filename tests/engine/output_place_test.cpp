// The build's own output lying in a source folder is never packed, whatever names the project
// gives that folder and the output: an 8.3 name, "." and ".." segments, another version's file
// of the same name.
#include <gtest/gtest.h>
#include <windows.h>

#include "builder.h"
#include "engine_test_support.h"

using namespace enginetest;

TEST(Build, OwnOutputInASourceFolderIsNeverPacked)
{
    struct Case
    {
        const char* name;
        bool shortSource;        // the source folder stored by its 8.3 name
        const char* output;      // the output's path in the source folder's long path
        bool secondVersion;      // a second version lists a file of its own with the output's name
    } cases[] = {
        {"same_text", false, "Setup.exe", false},
        {"short_source", true, "Setup.exe", false},
        {"dot_segments", false, "sub\\..\\.\\Setup.exe", false},
        {"other_version", false, "Setup.exe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string top = MakeFolder(std::string("own_output_") + c.name);
        std::string folder = top + "Long Product Folder\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        CreateDirectoryA((folder + "sub").c_str(), nullptr);
        WriteBytes(folder + "a.txt", MixedBytes(3000, 1));
        // What an earlier build left: the scan that follows lists it.
        WriteBytes(folder + "Setup.exe", MixedBytes(5000, 2));
        std::string source = folder;
        if (c.shortSource) {
            char shortName[MAX_PATH] = "";
            DWORD n = GetShortPathNameA(folder.c_str(), shortName, sizeof shortName);
            ASSERT_TRUE(n > 0 && n < sizeof shortName);
            source = shortName;
            ASSERT_NE(source, folder) << "the file system gives no 8.3 name";
        }
        auto project = NewProject(source, folder + c.output);
        AddItem(*project, "a.txt");
        AddItem(*project, "Setup.exe");
        std::string second = top + "second\\";
        if (c.secondVersion) {
            CreateDirectoryA(second.c_str(), nullptr);
            WriteBytes(second + "Setup.exe", MixedBytes(4000, 3));
            AddVersion(*project, second);
            AddItem(*project, "Setup.exe", 1);
        }
        // Twice: the second build finds the first one's output where the earlier file was.
        for (int run = 1; run <= 2; run++) {
            SCOPED_TRACE(run);
            MessageBoxScript script;
            RecordingLog log;
            CBuilder builder;
            builder.Build(project.get(), &log);
            EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
            PackageReport report = CheckPackage(folder + "Setup.exe", ProjectSources(*project));
            EXPECT_TRUE(report.ok()) << report.ErrorText();
            EXPECT_NE(report.Find(0, "a.txt"), nullptr);
            EXPECT_EQ(report.Find(0, "Setup.exe"), nullptr);
            if (c.secondVersion) {
                const CheckedEntry* own = report.Find(1, "Setup.exe");
                ASSERT_NE(own, nullptr);
                EXPECT_TRUE(own->unpacked);
                EXPECT_EQ(own->size, 4000u);
            }
        }
    }
}

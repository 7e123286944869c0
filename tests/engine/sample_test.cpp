// The sample product end to end, through the programs that the main job runs: its project file
// made with the model classes, the unattended build (in one file and in parts), the check.
#include <gtest/gtest.h>
#include <windows.h>

#include "engine_test_support.h"
#include "guitest.h"
#include "projectfile.h"

using namespace enginetest;

namespace {

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

} // namespace

TEST(Sample, ProjectBuildsAndChecksOut)
{
    std::string folder = MakeFolder("sample");
    std::string product = folder + "product";
    ASSERT_TRUE(guitest::CopySampleProduct(product + "\\"));
    std::string project = folder + "Sample.qpj";
    ASSERT_EQ(0u, guitest::RunProgram("make_sample_project.exe", Quoted(product) + " " + Quoted(project)));

    // The project as the model reads it back.
    {
        MessageBoxScript script;
        CDataArray loaded;
        ASSERT_TRUE(LoadProjectFile(loaded, project.c_str()));
        ASSERT_EQ(1, (int)loaded.m_versions.GetSize());
        const CData& version = *loaded.m_versions[0];
        EXPECT_EQ("Hello Sample", std::string(version.m_strTitle));
        int n;
        for (const char* f : {"hello.exe", "greet.dll", "readme.txt", "licence.txt"})
            EXPECT_NE(nullptr, version.FindFile(f, n)) << f;
    }

    for (const char* parts : {"", " /P 64"}) {
        SCOPED_TRACE(parts);
        std::string installer = folder + (*parts ? "parts.exe" : "setup.exe");
        ASSERT_EQ(0u, guitest::RunProgram("buildproject.exe", Quoted(project) + " " + Quoted(installer) + parts));
        EXPECT_EQ(0u, guitest::RunProgram("checkpackage.exe", Quoted(installer) + " " + Quoted(project)));
        EXPECT_EQ(*parts != 0, FileExists(folder + "parts.D01"));
        EXPECT_GT(FileSize(installer), 1020u);
    }
}

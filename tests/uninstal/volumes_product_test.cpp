// A product whose installation program lies in its own source folder and is split into parts,
// built again and again by the real builder (unattended, the output stored in the project or
// given with /O) and installed by the real installation program: no build packs the volumes of
// an earlier one, each leaves only its own volumes beside the installation program, and the
// installation installs the product's files and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "builder_process.h"
#include "classlib.h"
#include "dataarray.h"
#include "guitest.h"
#include "package_check.h"
#include "projectfile.h"
#include "silent_package.h"
#include "testio.h"
#include "uninstal_driver.h"

using namespace driver;

namespace {

// The names of the files in the folder (no folders).
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.insert(found.cFileName);
    while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

// The names in the folder that end in a volume's extension (.D and digits).
std::set<std::string> VolumesIn(const std::string& folder)
{
    std::set<std::string> volumes;
    for (const std::string& name : FilesIn(folder)) {
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && name.size() > dot + 3 && toupper(name[dot + 1]) == 'D' &&
            name.find_first_not_of("0123456789", dot + 2) == std::string::npos)
            volumes.insert(name);
    }
    return volumes;
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.rfind('\\') + 1);
}

std::string Joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

class OwnVolumes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        work_ = WorkDir() + "volumes\\";
        RemoveWithUninstaller(SampleUninstaller());
        RemoveTree(work_);
        CreateDirectoryA(work_.c_str(), nullptr);
    }
    void TearDown() override { RemoveWithUninstaller(SampleUninstaller()); }

    std::string work_;
};

TEST_F(OwnVolumes, NoBuildShipsOrLeavesTheVolumesOfAnEarlierOne)
{
    // Three files of 300 KB in parts of at most 200 KB; the installation program P.exe in the
    // source folder itself.
    const std::string source = work_ + "src\\", output = source + "P.exe";
    CreateDirectoryA(source.c_str(), nullptr);
    for (int i = 0; i < 3; i++)
        WriteFileBytes(source + "part" + std::to_string(i) + ".bin", Noise(300 * 1024, 17 + i));
    const char licence[] = "Licence of the product in parts.";
    WriteFileBytes(source + "licence.txt", licence, sizeof licence - 1);
    const std::string project = work_ + "P.qpj";
    // No backslash before a closing quote: it would escape it.
    ASSERT_EQ(0u, RunTool("make_sample_project.exe",
                          Quoted(source.substr(0, source.size() - 1)) + " " + Quoted(project)));
    {
        CDataArray data;
        ASSERT_TRUE(LoadProjectFile(data, project.c_str()));
        data.m_dwMaxPartSize = 200;
        data.m_strOutputPath = output.c_str();
        ASSERT_TRUE(SaveProjectFile(data, project.c_str()));
    }

    // Each build rescans the source folder, which holds the earlier build's output and volumes
    // from the second build on; the third has one file less, and so fewer volumes.
    struct Build
    {
        const char* what;
        std::string args;
        const char* removed;
    } builds[] = {
        {"first build, the output stored in the project", "/B " + Quoted(project), nullptr},
        {"second build, the output given with /O", "/B " + Quoted(project) + " /O " + Quoted(output), nullptr},
        {"third build, with one file less", "/B " + Quoted(project), "part2.bin"},
    };
    size_t volumeCount[3] = {};
    for (size_t b = 0; b < 3; b++) {
        SCOPED_TRACE(builds[b].what);
        if (builds[b].removed) {
            ASSERT_TRUE(DeleteFileA((source + builds[b].removed).c_str()));
        }
        BuilderProcess builder(builds[b].args, work_ + "stderr.txt");
        DWORD code = builder.Wait(180000);
        ASSERT_EQ(0u, code) << builder.Errors();
        // Nothing asked or said but the rescan's notes of the files that the source folder
        // gained or lost (the output and its volumes, which the build leaves out).
        std::string errors = builder.Errors();
        for (size_t at = 0; at < errors.size();) {
            size_t end = errors.find('\n', at);
            std::string line = errors.substr(at, end == std::string::npos ? std::string::npos : end - at);
            EXPECT_TRUE(line.rfind("File added to the source directory: ", 0) == 0 ||
                        line.rfind("File removed from the source directory: ", 0) == 0)
                << line;
            at = end == std::string::npos ? errors.size() : end + 1;
        }

        PackageReport report = CheckPackage(output, [&](int, const std::string& path) {
            return path == "Uninstal.exe" ? std::string() : source + path;
        });
        ASSERT_TRUE(report.ok()) << report.ErrorText();
        // The package holds the product's files, and no volume, the installation program or its
        // project.
        std::set<std::string> packed;
        for (const CheckedEntry& entry : report.entries.at(0))
            if (entry.path != "Uninstal.exe")
                packed.insert(entry.path);
        std::set<std::string> product = {"licence.txt", "part0.bin", "part1.bin"};
        if (!builds[b].removed)
            product.insert("part2.bin");
        EXPECT_EQ(Joined(product), Joined(packed));
        // Beside the installation program lie exactly the volumes that it reads.
        std::set<std::string> read;
        for (const std::string& path : report.volumePaths)
            read.insert(NameOf(path));
        EXPECT_EQ(Joined(read), Joined(VolumesIn(source)));
        volumeCount[b] = read.size();
        EXPECT_GE(read.size(), 2u);
    }
    EXPECT_EQ(volumeCount[0], volumeCount[1]);
    EXPECT_LT(volumeCount[2], volumeCount[1]);

    // The last build installed: the silent copy, with the volumes under its name, beside it.
    const std::string media = work_ + "media\\", installTo = work_ + "Installed\\Hello Sample";
    CreateDirectoryA(media.c_str(), nullptr);
    std::string error;
    ASSERT_TRUE(WriteSilentInstaller(output, media + "P.exe", installTo, &error)) << error;
    for (const std::string& volume : VolumesIn(source))
        ASSERT_TRUE(CopyFileA((source + volume).c_str(), (media + volume).c_str(), FALSE)) << volume;
    HANDLE setup = Start(media + "P.exe", "");
    ASSERT_NE(nullptr, setup);
    ASSERT_EQ(0u, Finish(setup, 120000));
    EXPECT_EQ("Uninstal.exe, licence.txt, part0.bin, part1.bin", Joined(FilesIn(installTo + "\\")));
    for (const char* name : {"part0.bin", "part1.bin", "licence.txt"})
        EXPECT_TRUE(ReadFileBytes(installTo + "\\" + name) == ReadFileBytes(source + name)) << name;

    std::string uninstaller = SampleUninstaller();
    ASSERT_TRUE(Exists(uninstaller)) << uninstaller;
    HANDLE run = Start(uninstaller, "/Q");
    ASSERT_NE(nullptr, run);
    EXPECT_EQ(0u, Finish(run, 60000));
    EXPECT_TRUE(WaitUntilGone(installTo, 30000)) << installTo;
}

}  // namespace

// The README's sample product, built by the build engine into one installer and into one split
// into volume files, installed by the engine inside this program: every file must equal its
// source, and the uninstaller must be the package's program image with its texts behind it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "guitest.h"
#include "install.h"
#include "install_harness.h"
#include "package.h"
#include "package_records.h"
#include "setup_test_support.h"
#include "state.h"
#include "testio.h"

namespace {

// Keeps a path with spaces together as one command-line argument. Nothing inside the path is
// escaped.
std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// The project is made once, then built and installed twice. Each pass has its own installer name
// and target folder, so files left by the first pass cannot satisfy the checks of the second.
TEST(Sample, BuiltInstallersInstall)
{
    std::string folder = setuptest::FreshFolder("sample");
    std::string product = folder + "product\\";
    ASSERT_TRUE(guitest::CopySampleProduct(product));
    // Without its trailing backslash, which would escape the closing quote.
    std::string productArgument = Quoted(folder + "product");
    std::string project = folder + "Sample.qpj";
    ASSERT_EQ(0u, guitest::RunProgram("make_sample_project.exe", productArgument + " " + Quoted(project)));
    // The string is both the extra build argument and the switch between the passes: *parts is
    // zero for the empty string, which selects the one-file build.
    for (const char* parts : {"", " /P 64"}) {
        SCOPED_TRACE(*parts ? "in volume files" : "in one file");
        std::string installer = folder + (*parts ? "parts.exe" : "setup.exe");
        ASSERT_EQ(0u, guitest::RunProgram("buildproject.exe", Quoted(project) + " " + Quoted(installer) + parts));
        // Compares two truth values: the volume file must exist after the split build and must be
        // absent after the one-file build.
        EXPECT_EQ(*parts != 0, GetFileAttributesA((folder + "parts.D01").c_str()) !=
                                   INVALID_FILE_ATTRIBUTES);

        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        setuptest::ResetSetup();
        // LoadPackage would write a fixture package, but here the installer already exists, so its
        // path is put into the fresh state by hand before the header is read.
        lstrcpynA(g_setup.packagePath, installer.c_str(), MAX_PATH);
        ASSERT_TRUE(ReadPackageHeader());
        std::string target = folder + (*parts ? "parts\\" : "one\\");
        lstrcpynA(g_setup.installFolder, target.c_str(), MAX_PATH);
        g_setup.context.silent = 1;
        InstallSilently();
        harness::Result r = harness::Outcome();
        std::string uninstaller = g_setup.uninstallerPath;
        // The image bytes are copied because the comparison happens after UnloadPackage.
        std::vector<uint8_t> image(g_setup.uninstallerImage.data,
                                   g_setup.uninstallerImage.data + g_setup.uninstallerImage.length);
        harness::UnloadPackage();
        // Unloading and restoring the folder come before the checks, since a failing ASSERT leaves
        // the test at once.
        SetCurrentDirectoryA(current);

        EXPECT_EQ(0, r.errorState) << r.errorArgument;
        // Guards the access to status[0] on the next line.
        ASSERT_FALSE(r.status.empty());
        EXPECT_EQ(0, r.status[0]) << "the uninstaller entry is never recorded";
        for (size_t i = 1; i < r.status.size(); ++i)
            EXPECT_EQ(25, r.status[i]) << i;
        for (const char* f : {"hello.exe", "greet.dll", "readme.txt", "licence.txt"}) {
            std::vector<uint8_t> source = ReadFileBytes(product + f);
            // Without this, two empty reads would compare as equal.
            ASSERT_FALSE(source.empty()) << f;
            EXPECT_EQ(source, ReadFileBytes(target + f)) << f;
        }
        ASSERT_FALSE(uninstaller.empty());
        // Position 0 means that the path begins with the target folder.
        EXPECT_EQ(0u, uninstaller.find(target));
        std::vector<uint8_t> written = ReadFileBytes(uninstaller);
        ASSERT_FALSE(image.empty());
        // Also protects the comparison below, which reads image.size() bytes from written without
        // checking its end.
        ASSERT_GT(written.size(), image.size()) << "the texts follow the program";
        EXPECT_TRUE(std::equal(image.begin(), image.end(), written.begin()));
    }
}

}  // namespace

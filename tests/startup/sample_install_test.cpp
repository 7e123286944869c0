// The README's sample product installed end to end: built by the build engine, made silent and
// pointed at a temporary Program Files folder by the test-side rewriting, installed by the
// installation program under Wine, then checked: every file against its source, the uninstaller
// with its uninstall data (read with the uninstaller's own reader), and the Uninstall key.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "guitest.h"
#include "package_format.h"
#include "run_support.h"
#include "silent_package.h"
#include "testio.h"
#include "uninstall_data.h"

using runsupport::FullPath;
using runsupport::RunProgram;

namespace {

// Relative to a root, so the same text serves both HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER and
// can be compared with the paths in the uninstall tables.
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Sample";

// The paths hold spaces, as in "Program Files", and would otherwise be split into several
// arguments.
std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// Reads a REG_SZ value of the Uninstall key. On false the value is left as it was, so a caller can
// try one root and then the other.
bool ReadKeyValue(HKEY root, const char* name, std::string* value)
{
    HKEY key;
    if (RegOpenKeyExA(root, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char buffer[1024] = {};
    // One byte is held back, so the zeroed last byte ends the text even when 1023 bytes were read.
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                  ERROR_SUCCESS &&
              type == REG_SZ;
    RegCloseKey(key);
    if (ok)
        *value = buffer;
    return ok;
}

// Removes what the installation made outside the test's folder: the Uninstall key and the
// shortcuts with their folders.
void RemoveRegistrationAndShortcuts(const UninstallTables& tables)
{
    // The key is under one of the two roots; deleting it under the other just fails.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, kUninstallKey);
    for (uint32_t i = 0; i < tables.shortcutCount; ++i) {
        const UninstallShortcutItem& s = *tables.shortcuts[i];
        // A shortcut can lie in two folders; an empty name means that there is no such folder.
        for (const char* folder : {s.folder, s.secondFolder}) {
            if (!folder[0])
                continue;
            DeleteFileA((std::string(folder) + "\\" + s.name).c_str());
            // RemoveDirectoryA removes only an empty folder, so one that still holds other
            // shortcuts stays until the last of them is gone.
            if (s.levels > 0)
                RemoveDirectoryA(folder);
        }
    }
}

// Each step feeds the next: product folder, project, built installer, silent installer, installed
// files. A failed step ends the test, as the later ones would have nothing to work on.
TEST(SampleInstall, SilentInstallationInstallsRegistersAndWritesItsUninstaller)
{
    std::string bin = guitest::BinDir();
    CreateDirectoryA("sample", nullptr);
    std::string product = FullPath("sample\\product");
    ASSERT_TRUE(guitest::CopySampleProduct(product + "\\"));
    std::string project = FullPath("sample\\Sample.qpj");
    std::string built = FullPath("sample\\HelloSetup.exe");
    std::string silent = FullPath("sample\\HelloSilent.exe");
    std::string programFiles = FullPath("sample\\Program Files");
    std::string installFolder = programFiles + "\\Hello Sample";
    // Files left by an earlier run would let the comparisons below pass without an installation.
    RemoveTree(programFiles);
    ASSERT_EQ(RunProgram(bin + "make_sample_project.exe", Quoted(product) + " " + Quoted(project)),
              0u);
    ASSERT_EQ(RunProgram(bin + "buildproject.exe", Quoted(project) + " " + Quoted(built)), 0u);
    std::string error;
    ASSERT_TRUE(WriteSilentInstaller(built, silent, installFolder, &error)) << error;

    ASSERT_EQ(RunProgram(silent, ""), 0u);

    // Every file of the product, equal to its source.
    for (const char* name : {"hello.exe", "greet.dll", "readme.txt", "licence.txt"}) {
        std::vector<uint8_t> source = ReadFileBytes(product + "\\" + name);
        // An empty source would also equal an empty result and prove nothing.
        ASSERT_FALSE(source.empty()) << name;
        EXPECT_EQ(ReadFileBytes(installFolder + "\\" + name), source) << name;
    }

    // Registered in the list of installed programs.
    std::string displayName, uninstallString;
    // The root that holds the key is kept: the uninstall data must name the same one further down.
    HKEY root = HKEY_LOCAL_MACHINE;
    if (!ReadKeyValue(root, "DisplayName", &displayName))
        root = HKEY_CURRENT_USER;
    ASSERT_TRUE(ReadKeyValue(root, "DisplayName", &displayName));
    EXPECT_EQ(displayName, "Hello Sample");
    ASSERT_TRUE(ReadKeyValue(root, "UninstallString", &uninstallString));
    // Two quotes and at least one character between them, as front, back and substr below rely on.
    // For "C:\a" in quotes, 6 characters, substr(1, 4) gives the bare path.
    ASSERT_GT(uninstallString.size(), 2u);
    ASSERT_EQ(uninstallString.front(), '"');
    ASSERT_EQ(uninstallString.back(), '"');
    std::string uninstaller = uninstallString.substr(1, uninstallString.size() - 2);
    // rfind from position 0 can match only at the start, so this tests that the path begins with
    // the install folder.
    EXPECT_EQ(uninstaller.rfind(installFolder + "\\", 0), 0u) << uninstaller;

    // The uninstaller and its completed data.
    std::vector<uint8_t> bytes = ReadFileBytes(uninstaller);
    // Ensures that the last eight bytes, decoded below, lie inside the file.
    ASSERT_GT(bytes.size(), 16u);
    const uint8_t* marker =
        FindPackageMarker(bytes.data(), static_cast<uint32_t>(bytes.size()), kPackageMarkerTag);
    ASSERT_NE(marker, nullptr);
    // The u32 behind the marker is the offset of the uninstall data, counted from the start of the
    // program file.
    uint32_t offset = LoadU32(marker + kPackageMarkerSize);
    ASSERT_GT(offset, 0u);
    ASSERT_LT(offset, bytes.size());
    // The file ends with a bare record header, so its last 8 bytes are the closing record.
    PackageRecordHeader last = DecodeRecordHeader(bytes.data() + bytes.size() - 8);
    EXPECT_EQ(last.id, kRecordEnd);
    EXPECT_EQ(last.flags, kRecordFlagFinalUninstall);

    // The tables are built with these functions and must be freed with the same ones.
    UninstallAllocator memory = {malloc, realloc, free};
    UninstallTables tables = {};
    ASSERT_EQ(LoadUninstallStream(&tables, &memory, bytes.data() + offset,
                                  static_cast<uint32_t>(bytes.size() - offset)),
              kUninstallLoadOk);
    // Done as soon as the tables can name the shortcuts and after the registry values were read.
    // Only EXPECT checks follow, so a failed one still reaches the freeing at the end.
    RemoveRegistrationAndShortcuts(tables);

    EXPECT_GT(tables.textCount, 0u);
    std::vector<std::string> recorded;
    for (uint32_t i = 0; i < tables.fileCount; ++i) {
        EXPECT_STREQ(tables.files[i]->folder, ".") << tables.files[i]->name;
        recorded.push_back(tables.files[i]->name);
    }
    // Sorted because the test does not ask for an order in which files are recorded.
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(recorded, (std::vector<std::string>{"greet.dll", "hello.exe", "licence.txt",
                                                  "readme.txt"}));
    // hello.exe has a menu and a desktop shortcut; the uninstaller has its own menu shortcut.
    EXPECT_EQ(tables.shortcutCount, 3u);
    bool desktop = false;
    // The menu and desktop shortcuts are told from the uninstaller's by how the name begins.
    for (uint32_t i = 0; i < tables.shortcutCount; ++i)
        desktop |= std::string(tables.shortcuts[i]->name).find("Hello Sample") == 0;
    EXPECT_TRUE(desktop);
    EXPECT_NE(tables.settings, nullptr);
    bool keyListed = false;
    // The path alone is not enough: the listed root must be the one where the key was found above.
    for (uint32_t i = 0; i < tables.registryCount; ++i) {
        if (std::string(tables.registry[i]->path) == kUninstallKey)
            keyListed = tables.registry[i]->root ==
                        (root == HKEY_LOCAL_MACHINE ? kRegistryRootLocalMachine
                                                    : kRegistryRootCurrentUser);
    }
    EXPECT_TRUE(keyListed) << "the Uninstall key is listed under the root it was written to";
    // The names used above belong to the tables, so they are freed after the last check.
    FreeUninstallTables(&tables, &memory);
    RemoveTree(programFiles);
}

}  // namespace

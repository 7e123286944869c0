// A version's installation folder: the default folder, replaced by a recorded folder from the
// registry or an INI file when that folder still exists, with the letter case of the disk.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <algorithm>

#include "package.h"
#include "package_fixture.h"
#include "registry.h"
#include "setup_test_support.h"
#include "state.h"
#include "testio.h"

using namespace setuptest;

namespace {

// Records folders under a scratch registry key and in an INI file, builds packages whose version
// points at one of these records, and checks which folder the package reader leaves in
// g_setup.installFolder. Each case goes through Resolve, which writes and reads a package of its
// own. The key is deleted under both roots before the values are set and again at the end, so
// values of an earlier run cannot answer a lookup. The second test calls NormalizePathCase
// directly on paths below a folder with known letter case.
const char kKey[] = "Software\\BorvaneTest\\Folder";

void SetValue(HKEY root, const char* name, const std::string& value)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(root, kKey, &key));
    // The size of a REG_SZ value includes the terminating NUL, hence the + 1.
    RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
    RegCloseKey(key);
}

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), ::toupper);
    return s;
}

// The installation folder that the reader resolves for a version.
std::string Resolve(const fixture::Version& v)
{
    // Starts from a reset state, so that the folder of the case before cannot pass as this one's
    // result.
    ResetSetup();
    fixture::Package p;
    p.versions.push_back(v);
    EXPECT_TRUE(WriteAndRead(WorkDir() + "folder.exe", p));
    return g_setup.installFolder;
}

TEST(ResolveDefaultFolder, RecordedFoldersThatStillExist)
{
    std::string apps = FreshFolder("Apps");
    CreateDirectoryA((apps + "Tool").c_str(), nullptr);
    WriteFileBytes(apps + "Tool\\tool.exe", "MZ", 2);
    std::string tool = apps + "Tool";
    std::string gone = WorkDir() + "Gone\\Folder";
    std::string ini = WorkDir() + "folder.ini";
    WritePrivateProfileStringA("Setup", "Path", tool.c_str(), ini.c_str());
    // With all names null the call flushes the cached INI data to the disk.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());

    DeleteRegKeyTree(HKEY_CURRENT_USER, kKey);
    DeleteRegKeyTree(HKEY_LOCAL_MACHINE, kKey);
    SetValue(HKEY_CURRENT_USER, "User", tool);
    SetValue(HKEY_CURRENT_USER, "Gone", gone);
    SetValue(HKEY_CURRENT_USER, "File", apps + "Tool\\tool.exe");
    SetValue(HKEY_CURRENT_USER, "Quoted", "\"" + apps + "Tool\\tool.exe\" /run");
    SetValue(HKEY_CURRENT_USER, "Upper", Upper(tool));
    // The parent folder, so that the result tells which record was used: "b" gives Apps, while "a"
    // and the INI file give Apps\Tool.
    SetValue(HKEY_CURRENT_USER, "b", apps.substr(0, apps.size() - 1));
    SetValue(HKEY_LOCAL_MACHINE, "Machine", tool);
    // For root 4 the name "a\b" holds two value names: the part before the backslash is looked up
    // under HKEY_LOCAL_MACHINE, then the part behind it under HKEY_CURRENT_USER. Without a
    // backslash, "User" is still found under HKEY_CURRENT_USER.
    SetValue(HKEY_LOCAL_MACHINE, "a", tool);

    struct Case {
        const char* what;
        const char* folder;     // the default folder
        uint32_t root;
        const char* value;      // the value name; null: no registry record
        bool useIni;
        std::string expected;
    } cases[] = {
        {"no record", "C:\\Default", 1, nullptr, false, "C:\\Default"},
        {"HKEY_CURRENT_USER", "C:\\Default", 1, "User", false, tool},
        {"HKEY_LOCAL_MACHINE", "C:\\Default", 2, "Machine", false, tool},
        {"other roots mean HKEY_CURRENT_USER", "C:\\Default", 9, "User", false, tool},
        {"root 4, the machine's value first", "C:\\Default", 4, "a\\b", false, tool},
        {"root 4, the user's value second", "C:\\Default", 4, "missing\\b", false,
         apps.substr(0, apps.size() - 1)},
        {"root 4 without a backslash", "C:\\Default", 4, "User", false, tool},
        {"a folder that no longer exists", "C:\\Default", 1, "Gone", false, "C:\\Default"},
        {"a file names its folder", "C:\\Default", 1, "File", false, tool},
        {"a quoted command line", "C:\\Default", 1, "Quoted", false, tool},
        {"#parent# of a file's folder", "#parent#", 1, "File", false,
         apps.substr(0, apps.size() - 1)},
        {"letter case from the disk", "C:\\Default", 1, "Upper", false, tool},
        {"an INI file", "C:\\Default", 1, nullptr, true, tool},
        {"the registry before the INI file", "C:\\Default", 1, "b", true,
         apps.substr(0, apps.size() - 1)},
        {"macros in the default", "#Windows#\\Product", 1, nullptr, false, ""},
    };
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    // Index 14 is the last case, "macros in the default", whose folder is known only at run time.
    // A case inserted in front of it shifts the index.
    cases[14].expected = std::string(windows) + "\\Product";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::Version v;
        v.installFolder = c.folder;
        // A null value name leaves the version's registry fields at the fixture's defaults, which
        // stand for no record.
        if (c.value) {
            v.folderKey = kKey;
            v.folderRoot = c.root;
            v.folderValue = c.value;
        }
        if (c.useIni) {
            v.iniFile = ini;
            v.iniSection = "Setup";
            v.iniKey = "Path";
        }
        EXPECT_EQ(c.expected, Resolve(v));
    }
    DeleteRegKeyTree(HKEY_CURRENT_USER, kKey);
    DeleteRegKeyTree(HKEY_LOCAL_MACHINE, kKey);
}

TEST(NormalizePathCase, TheDiskDecidesTheLetterCase)
{
    std::string root = FreshFolder("CaseRoot");
    CreateDirectoryA((root + "MixedCase").c_str(), nullptr);
    WriteFileBytes(root + "MixedCase\\File.TXT", "x", 1);
    // The root without its trailing backslash, so that the cases can add their own.
    std::string base = root.substr(0, root.size() - 1);
    // The path is corrected only if all of it exists: with a missing last part even "mixedcase"
    // keeps its case. A trailing backslash is kept, and "Mixed*" must not be replaced by the
    // folder that the wildcard matches.
    const struct {
        std::string in, out;
    } cases[] = {
        {Upper(base) + "\\MIXEDCASE\\file.txt", base + "\\MixedCase\\File.TXT"},
        {Upper(base) + "\\mixedcase\\", base + "\\MixedCase\\"},
        {Upper(base) + "\\mixedcase\\missing", Upper(base) + "\\mixedcase\\missing"},
        {Upper(base) + "\\Mixed*", Upper(base) + "\\Mixed*"},
    };
    for (const auto& c : cases) {
        char path[MAX_PATH];
        // NormalizePathCase changes the path in place, so it gets a writable copy.
        strcpy(path, c.in.c_str());
        NormalizePathCase(path);
        EXPECT_EQ(c.out, path) << c.in;
    }
}

}  // namespace

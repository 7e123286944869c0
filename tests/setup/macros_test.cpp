// Path macros under Wine: every folder kind, the token rules, the length and the cut, and the
// names of file entries.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <stdio.h>

#include "macros.h"
#include "package_fixture.h"
#include "setup_test_support.h"
#include "state.h"

using namespace setuptest;

namespace {

// Checks macro expansion against the system's own answers: the helpers fetch each expected folder
// through the Windows API or the registry, and Expand returns what ExpandMacros writes. The
// product and source folders come from g_setup, so tests set its fields after ResetSetup and
// before expanding. The last test reads a small package first, because ResolveEntryPath looks
// names up in the selected version's entry list.
std::string Folder(int csidl)
{
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, path)))
        return "<none>";
    return path;
}

std::string Parent(std::string path)
{
    return path.substr(0, path.rfind('\\'));
}

// A path of three characters such as "C:\" keeps its backslash, since "C:" alone means the current
// folder of that drive.
std::string NoSlash(std::string path)
{
    if (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return path;
}

std::string RegValue(const char* name)
{
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    HKEY key;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                  KEY_QUERY_VALUE, &key);
    RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)value, &size);
    RegCloseKey(key);
    return value;
}

std::string Expand(const std::string& text)
{
    char out[MAX_PATH];
    // The filler makes a missing terminator visible as stray "#" characters behind the result.
    memset(out, '#', sizeof out);
    ExpandMacros(out, text.c_str(), MAX_PATH);
    return out;
}

TEST(PathMacros, EveryFolderKindExpands)
{
    ResetSetup();
    // Ends in a backslash on purpose: "#InstallDir#" is expected to give "C:\Product" without it.
    strcpy(g_setup.installFolder, "C:\\Product\\");
    strcpy(g_setup.packagePath, "D:\\media\\setup.exe");
    char windows[MAX_PATH], system[MAX_PATH], temp[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    GetSystemDirectoryA(system, MAX_PATH);
    // GetTempPathA returns a path that ends in a backslash, which the macro drops; the expected
    // value therefore goes through NoSlash.
    GetTempPathA(MAX_PATH, temp);
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    sprintf(date, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);

    const struct {
        const char* token;
        std::string expected;
    } cases[] = {
        {"#Windows#", windows},
        {"#WINDOWS#", windows},
        {"#System#", system},
        {"#TempDir#", NoSlash(temp)},
        {"#CommonFiles#", RegValue("CommonFilesDir")},
        {"#Program Files#", RegValue("ProgramFilesDir")},
        {"#MyDocuments#", Folder(CSIDL_PERSONAL)},
        {"#AppData#", Folder(CSIDL_APPDATA)},
        {"#LocalAppData#", Folder(CSIDL_LOCAL_APPDATA)},
        {"#AllUsersAppData#", Folder(CSIDL_COMMON_APPDATA)},
        {"#UserDir#", Folder(CSIDL_PROFILE)},
        {"#AllUsersDir#", Parent(Folder(CSIDL_COMMON_APPDATA))},
        {"#InstallDir#", "C:\\Product"},
        {"#SourceDir#", "D:\\media"},
        {"#Date#", date},
        {"#Start Menu#", ""},
        {"#parent#", ""},
        {"#NoSuchFolder#", ""},
    };
    for (const auto& c : cases) {
        // An empty expected value would also match a macro that is not recognised, so it counts as
        // a failure. The letters S, p and N let through the three tokens that are meant to be
        // empty: Start Menu, parent and NoSuchFolder.
        EXPECT_FALSE(c.expected.empty() && c.token[1] != 'S' && c.token[1] != 'p' &&
                     c.token[1] != 'N')
            << c.token << " has no value on this system";
        EXPECT_EQ(c.expected, Expand(c.token)) << c.token;
    }
    EXPECT_EQ(8u, strlen(date));
}

TEST(PathMacros, TokenRules)
{
    ResetSetup();
    strcpy(g_setup.installFolder, "C:\\");
    // Only text between two "#" is a token, compared without regard to case. An unknown or empty
    // name between them expands to nothing, while a "#" without a partner is copied:
    // "x#InstallDir#y#z" gives "xC:\y#z".
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"#InstallDir#", "C:\\"},              // a drive root keeps its backslash
        {"#installdir#app", "C:\\app"},
        {"a#b", "a#b"},                        // a lone "#" stays with the rest
        {"x#InstallDir#y#z", "x" "C:\\" "y#z"},
        {"#Unknown#tail", "tail"},
        {"##", ""},
        {"no macros", "no macros"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Expand(c.text)) << c.text;
}

TEST(PathMacros, LengthFirstThenACutCopy)
{
    ResetSetup();
    strcpy(g_setup.installFolder, "C:\\Program Files\\Product");
    const char* text = "#InstallDir#\\bin";
    // A null buffer asks for the length only, without the terminator: 24 for the folder and 4 for
    // "\bin", so 28.
    uint32_t n = ExpandMacros(nullptr, text, kMacroWorkSize);
    EXPECT_EQ(strlen("C:\\Program Files\\Product\\bin"), n);
    char small[8];
    memset(small, '#', sizeof small);
    // The result is again the full 28 although only 7 characters and the NUL fit in the 8 bytes; a
    // caller can tell from this that the text was cut.
    EXPECT_EQ(n, ExpandMacros(small, text, sizeof small));
    EXPECT_STREQ("C:\\Prog", small);
}

TEST(ResolveEntryPath, EntryTargetsAndExpandedNames)
{
    ResetSetup();
    fixture::Package p;
    fixture::Version v;
    v.installFolder = "C:\\Product";
    fixture::Entry tool;
    tool.strings[0] = "bin\\Tool.exe";
    fixture::Entry shared;
    shared.strings[0] = "lib\\shared.dll";
    shared.folderType = 1;   // the Windows folder, file name only
    v.entries = {tool, shared};
    p.versions.push_back(v);
    ASSERT_TRUE(WriteAndRead(WorkDir() + "entries.exe", p));
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    // An entry is found without regard to case and gives its stored spelling, "Tool.exe" for
    // "tool.EXE". The folder type 1 entry drops its "lib\" part. A name that matches no entry only
    // has its macros expanded.
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"bin\\tool.EXE", "C:\\Product\\bin\\Tool.exe"},
        {"lib\\shared.dll", std::string(windows) + "\\shared.dll"},
        {"#InstallDir#\\other.txt", "C:\\Product\\other.txt"},
    };
    for (const auto& c : cases) {
        char out[MAX_PATH] = "marker";
        ResolveEntryPath(out, c.name);
        EXPECT_EQ(c.expected, out) << c.name;
    }
}

}  // namespace

// The sample product installed silently and removed again by its uninstaller, answered by a
// driver: afterwards the prefix's files and registry are as they were before the installation.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "guitest.h"
#include "uninstal_driver.h"
#include "testio.h"

using namespace driver;

namespace {

const char kTitle[] = "Hello Sample";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Sample";

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

DWORD RunTool(const std::string& program, const std::string& args)
{
    HANDLE process = guitest::StartProgram(program, args);
    if (!process)
        return 0xDEADBEEF;
    DWORD code = guitest::WaitForExit(process, 120000);
    CloseHandle(process);
    return code;
}

void ListFiles(const std::string& folder, std::set<std::string>& out)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "\\" + name;
        out.insert(path);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            ListFiles(path, out);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void ListKeys(HKEY root, const std::string& prefix, const std::string& path,
              std::set<std::string>& out)
{
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    out.insert(prefix + path);
    char name[1024];
    for (DWORD i = 0;; ++i) {
        DWORD n = sizeof name;
        if (RegEnumValueA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        out.insert(prefix + path + " : " + name);
    }
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        DWORD n = sizeof name;
        if (RegEnumKeyExA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subkeys.push_back(name);
    }
    RegCloseKey(key);
    for (const std::string& s : subkeys)
        ListKeys(root, prefix, path + "\\" + s, out);
}

// What the installation can touch: the files of drive C and of the desktop, and the registry's
// software keys.
std::set<std::string> Snapshot()
{
    std::set<std::string> all;
    ListFiles("C:", all);
    // The desktop is a link to a folder outside the prefix.
    char desktop[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop);
    ListFiles(desktop, all);
    ListKeys(HKEY_LOCAL_MACHINE, "HKLM\\", "Software", all);
    ListKeys(HKEY_CURRENT_USER, "HKCU\\", "Software", all);
    return all;
}

// Things that change in a Wine prefix while any program runs, whatever it does.
bool IsWineNoise(const std::string& item)
{
    static const char* const kNoise[] = {
        "HKCU\\Software\\Wine\\",
        "HKLM\\Software\\Wine\\",
    };
    for (const char* n : kNoise) {
        if (item.compare(0, strlen(n), n) == 0)
            return true;
    }
    return false;
}

std::string Difference(const std::set<std::string>& a, const std::set<std::string>& b)
{
    std::string out;
    for (const std::string& item : a) {
        if (!b.count(item) && !IsWineNoise(item))
            out += "  " + item + "\n";
    }
    return out;
}

std::string ReadUninstallString()
{
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", RRF_RT_REG_SZ, nullptr,
                     value, &size) != ERROR_SUCCESS)
        return "";
    // The path stands in double quotes.
    std::string path = value;
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}

TEST(SampleProduct, InstalledAndRemovedWithoutResidue)
{
    std::string work = WorkDir() + "sample\\";
    RemoveTree(work);
    CreateDirectoryA(work.c_str(), nullptr);
    std::string product = guitest::BinDir() + "..\\examples\\sample\\product";
    std::string project = work + "Sample.qpj", built = work + "HelloSetup.exe";
    std::string silent = work + "HelloSilent.exe";
    ASSERT_EQ(0u, RunTool("make_sample_project.exe", Quoted(product) + " " + Quoted(project)));
    ASSERT_EQ(0u, RunTool("buildproject.exe", Quoted(project) + " " + Quoted(built)));
    ASSERT_EQ(0u, RunTool("make_silent.exe", Quoted(built) + " " + Quoted(silent)));

    std::string folder = ShellFolder(CSIDL_PROGRAM_FILES) + "\\" + kTitle;
    std::string menu = ShellFolder(CSIDL_PROGRAMS) + "\\" + kTitle;
    // What an earlier failed run may have left.
    RemoveTree(folder);
    RemoveTree(menu);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
    std::set<std::string> before = Snapshot();

    HANDLE setup = Start(silent, "");
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ(0u, Finish(setup, 60000));

    // Installed: files, shortcuts and the entry in the list of installed programs.
    for (const char* f : {"hello.exe", "greet.dll", "readme.txt", "licence.txt", "Uninstal.exe"})
        EXPECT_TRUE(Exists(folder + "\\" + f)) << f;
    EXPECT_TRUE(Exists(menu)) << menu;
    std::string uninstaller = ReadUninstallString();
    ASSERT_FALSE(uninstaller.empty());
    EXPECT_EQ(0, lstrcmpiA((folder + "\\Uninstal.exe").c_str(), uninstaller.c_str())) << uninstaller;
    std::set<std::string> installed = Snapshot();
    std::string added = Difference(installed, before);
    EXPECT_NE(std::string::npos, added.find(folder + "\\hello.exe")) << added;
    printf("installed:\n%s", added.c_str());

    HANDLE run = Start(uninstaller, "");
    ASSERT_NE(nullptr, run);
    Answer("Uninstall", IDOK,
           "This program will uninstall Hello Sample from your hard drive. Click OK to continue.");
    Answer("Uninstall", IDOK, "Hello Sample has been successfully removed from your hard drive.");
    EXPECT_EQ(0u, Finish(run));
    EXPECT_TRUE(WaitUntilGone(uninstaller, 30000)) << "the uninstaller is still there";
    EXPECT_TRUE(WaitUntilGone(folder, 10000)) << "its folder is still there";
    // The batch deletes itself last.
    Sleep(2000);

    std::set<std::string> after = Snapshot();
    EXPECT_EQ("", Difference(after, before)) << "left behind";
    EXPECT_EQ("", Difference(before, after)) << "removed although it was there before";
}

}  // namespace

// The sample product installed silently and removed again by its uninstaller, answered by a
// driver: afterwards the prefix's files and registry are as they were before the installation.
// Once as the main job builds it, once with a font, a shared library and a key to remove.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "classlib.h"
#include "dataarray.h"
#include "guitest.h"
#include "projectfile.h"
#include "uninstal_driver.h"
#include "testio.h"

using namespace driver;

namespace {

const char kTitle[] = "Hello Sample";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Sample";
const char kSettingsKey[] = "Software\\Hello Sample";
const char kFontSource[] = "Z:\\usr\\share\\fonts\\truetype\\liberation\\LiberationSerif-Italic.ttf";

// A copy of the font under a family of its own. Wine registers the fonts it finds on the host
// under their names in the same key: a product font of the same name would replace that value,
// its removal would delete it, and Wine writes it again when some program next loads its fonts.
bool CopyFontRenamed(const std::string& to)
{
    std::vector<uint8_t> bytes = ReadFileBytes(kFontSource);
    if (bytes.empty())
        return false;
    // The names in the font's name table, in one-byte and in two-byte (big-endian) characters.
    const std::string from = "Liberation", family = "Samplefont";
    for (size_t width : {1, 2}) {
        std::string pattern, replacement;
        for (size_t i = 0; i < from.size(); i++) {
            pattern += std::string(width - 1, '\0') + from[i];
            replacement += std::string(width - 1, '\0') + family[i];
        }
        for (auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
             at != bytes.end(); at = std::search(at, bytes.end(), pattern.begin(), pattern.end()))
            at = std::copy(replacement.begin(), replacement.end(), at);
    }
    WriteFileBytes(to, bytes);
    return Exists(to);
}

std::string ReadUninstallString(const std::string& key = kUninstallKey)
{
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "UninstallString", RRF_RT_REG_SZ, nullptr,
                     value, &size) != ERROR_SUCCESS)
        return "";
    // The path stands in double quotes.
    std::string path = value;
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}


int PrintBox(const char* text, UINT)
{
    printf("message: %s\n", text);
    return IDOK;
}

// The item's bit that its file entry keeps: the file is checked for use before it is replaced,
// and the uninstaller checks it before the removal starts.
const DWORD kItemCheckInUse = 0x1;

// The sample with more to remove: a font, a shared library in the System folder, a key that
// the product writes when it runs, named for removal, and the program checked for use.
void AddExtras(const std::string& project)
{
    AfxSetMessageBoxHook(PrintBox);
    CDataArray data;
    ASSERT_TRUE(LoadProjectFile(data, project.c_str()));
    CData& version = *data.m_versions[0];
    int folder;
    CFileItem* font = version.FindFile("fixture.ttf", folder);
    CFileItem* shared = version.FindFile("hello_shared.dll", folder);
    CFileItem* program = version.FindFile("hello.exe", folder);
    ASSERT_TRUE(font && shared && program);
    font->SetDestination(FDEST_FONTS);
    shared->SetDestination(FDEST_SYSTEM);
    EXPECT_TRUE(shared->m_dwFlags & FIO_SHAREDCOUNT);
    program->m_dwFlags |= kItemCheckInUse;
    version.m_removeKeys.Add(CString("HKEY_CURRENT_USER\\") + kSettingsKey);
    ASSERT_TRUE(SaveProjectFile(data, project.c_str()));
}

bool HasKey(HKEY root, const char* key)
{
    HKEY h;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

TEST(SampleProduct, InstalledAndRemovedWithoutResidue)
{
    for (bool extras : {false, true}) {
        SCOPED_TRACE(extras ? "with a font, a shared library, a key to remove and a file in use" : "the sample");
        std::string work = WorkDir() + "sample\\";
        RemoveTree(work);
        CreateDirectoryA(work.c_str(), nullptr);
        std::string product = guitest::BinDir() + "..\\examples\\sample\\product";
        if (extras) {
            ASSERT_TRUE(CopyFolderFiles(product + "\\", work + "product\\"));
            product = work + "product";
            ASSERT_TRUE(CopyFontRenamed(product + "\\fixture.ttf"));
            ASSERT_TRUE(CopyFileA((product + "\\greet.dll").c_str(),
                                  (product + "\\hello_shared.dll").c_str(), FALSE));
        }
        std::string project = work + "Sample.qpj", built = work + "HelloSetup.exe";
        std::string silent = work + "HelloSilent.exe";
        ASSERT_EQ(0u, RunTool("make_sample_project.exe", Quoted(product) + " " + Quoted(project)));
        if (extras)
            AddExtras(project);
        ASSERT_EQ(0u, RunTool("buildproject.exe", Quoted(project) + " " + Quoted(built)));
        ASSERT_EQ(0u, RunTool("make_silent.exe", Quoted(built) + " " + Quoted(silent)));

        std::string folder = ShellFolder(CSIDL_PROGRAM_FILES) + "\\" + kTitle;
        std::string menu = ShellFolder(CSIDL_PROGRAMS) + "\\" + kTitle;
        std::string system = ShellFolder(CSIDL_SYSTEM) + "\\hello_shared.dll";
        std::string font = ShellFolder(CSIDL_FONTS) + "\\fixture.ttf";
        // What an earlier failed run may have left.
        RemoveTree(folder);
        RemoveTree(menu);
        DeleteFileA(system.c_str());
        DeleteFileA(font.c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
        RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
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
        EXPECT_EQ(0, lstrcmpiA((folder + "\\Uninstal.exe").c_str(), uninstaller.c_str()))
            << uninstaller;
        if (extras) {
            EXPECT_TRUE(Exists(system));
            EXPECT_TRUE(Exists(font));
            // The product's own settings, written when it ran.
            HKEY key;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0,
                                                     KEY_ALL_ACCESS, nullptr, &key, nullptr));
            RegSetValueExA(key, "Greeting", 0, REG_SZ, (const BYTE*)"hello", 6);
            RegCloseKey(key);
        }
        std::set<std::string> installed = Snapshot();
        std::string added = Difference(installed, before);
        EXPECT_NE(std::string::npos, added.find(folder + "\\hello.exe")) << added;
        if (extras) {
            EXPECT_NE(std::string::npos, added.find("\\Fonts : Samplefont Serif Italic (TrueType)\n")) << added;
        }
        printf("installed:\n%s", added.c_str());

        // The program runs (its file is held open) when the removal starts: the uninstaller asks
        // with the builder's default text until it has been closed.
        HeldFile running;
        if (extras) {
            ASSERT_TRUE(running.Hold(folder + "\\hello.exe"));
        }
        HANDLE run = Start(uninstaller, "");
        ASSERT_NE(nullptr, run);
        Answer("Uninstall", IDOK,
               "This program will uninstall Hello Sample from your hard drive. Click OK to continue.");
        if (extras) {
            HWND inUse = WaitForBox("Uninstall", IDRETRY);
            ASSERT_NE(nullptr, inUse);
            EXPECT_EQ("Files are in use. Please close the application and retry.", TextOf(inUse, kMessageText));
            EXPECT_NE(nullptr, GetDlgItem(inUse, IDCANCEL));
            EXPECT_FALSE(guitest::SaveScreenshot("uninstal_product_in_use").empty());
            running.Release();
            Press(inUse, IDRETRY);
            HWND shared = WaitForBox("Uninstall", IDYES);
            ASSERT_NE(nullptr, shared);
            std::string text = TextOf(shared, kMessageText);
            EXPECT_EQ(0u, text.find("The following system file is apparently no longer used:\n"))
                << text;
            EXPECT_NE(std::string::npos, text.find("hello_shared.dll")) << text;
            Press(shared, IDYES);
        }
        Answer("Uninstall", IDOK, "Hello Sample has been successfully removed from your hard drive.");
        EXPECT_EQ(0u, Finish(run));
        EXPECT_TRUE(WaitUntilGone(uninstaller, 30000)) << "the uninstaller is still there";
        EXPECT_TRUE(WaitUntilGone(folder, 10000)) << "its folder is still there";
        EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, kSettingsKey));
        // The batch deletes itself last.
        std::set<std::string> after;
        guitest::WaitUntil([&] {
            after = Snapshot();
            return Difference(after, before).empty() && Difference(before, after).empty();
        }, 30000);
        EXPECT_EQ("", Difference(after, before)) << "left behind";
        EXPECT_EQ("", Difference(before, after)) << "removed although it was there before";
    }
}

// A long title, as the new-project wizard uses it: the Start-menu folder and both shortcut names
// (the sample's "#Title"). A shortcut whose path does not fit is not made, and the folder made
// for it does not stay behind: not after the installation when no shortcut could be made in it,
// not after the removal.
TEST(SampleProduct, LongTitleLeavesNoEmptyStartMenuFolder)
{
    const std::string programs = ShellFolder(CSIDL_PROGRAMS);
    ASSERT_FALSE(programs.empty());
    // The longest title whose main shortcut fits here (the uninstaller's, 10 characters longer,
    // then does not), and a longer one that leaves neither.
    const size_t longest = (MAX_PATH - 1 - programs.size() - 6) / 2;
    for (size_t length : {longest, longest + 5}) {
        std::string title = "Long product title ";
        title.resize(length, 'x');
        SCOPED_TRACE(std::to_string(length) + " characters under " + programs);
        const std::string menu = programs + "\\" + title;
        const std::string shortcut = menu + "\\" + title + ".lnk";
        const std::string uninstallShortcut = menu + "\\Uninstall " + title + ".lnk";
        auto fits = [](const std::string& path) { return path.size() < MAX_PATH; };
        ASSERT_FALSE(fits(uninstallShortcut));
        ASSERT_EQ(length == longest, fits(shortcut));

        std::string work = WorkDir() + "longtitle\\";
        RemoveTree(work);
        CreateDirectoryA(work.c_str(), nullptr);
        std::string product = guitest::BinDir() + "..\\examples\\sample\\product";
        std::string project = work + "Long.qpj", built = work + "LongSetup.exe";
        std::string silent = work + "LongSilent.exe";
        ASSERT_EQ(0u, RunTool("make_sample_project.exe", Quoted(product) + " " + Quoted(project)));
        {
            AfxSetMessageBoxHook(PrintBox);
            CDataArray data;
            ASSERT_TRUE(LoadProjectFile(data, project.c_str()));
            data.m_versions[0]->m_strTitle = title.c_str();
            ASSERT_TRUE(SaveProjectFile(data, project.c_str()));
        }
        // The build warns and goes on (the tool answers Yes, as an unattended build does).
        ASSERT_EQ(0u, RunTool("buildproject.exe", Quoted(project) + " " + Quoted(built)));
        ASSERT_EQ(0u, RunTool("make_silent.exe", Quoted(built) + " " + Quoted(silent)));

        const std::string key = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + title;
        std::string folder = ShellFolder(CSIDL_PROGRAM_FILES) + "\\" + kTitle;
        RemoveTree(folder);
        RemoveTree(menu);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
        std::set<std::string> before = Snapshot();

        HANDLE setup = Start(silent, "");
        ASSERT_NE(nullptr, setup);
        EXPECT_EQ(0u, Finish(setup, 60000));
        EXPECT_TRUE(Exists(folder + "\\hello.exe"));
        EXPECT_EQ(fits(shortcut), Exists(shortcut)) << shortcut;
        EXPECT_FALSE(Exists(uninstallShortcut)) << uninstallShortcut;
        EXPECT_EQ(fits(shortcut), Exists(menu)) << menu;

        std::string uninstaller = ReadUninstallString(key);
        ASSERT_FALSE(uninstaller.empty());
        HANDLE run = Start(uninstaller, "");
        ASSERT_NE(nullptr, run);
        Answer("Uninstall", IDOK,
               "This program will uninstall " + title + " from your hard drive. Click OK to continue.");
        Answer("Uninstall", IDOK, title + " has been successfully removed from your hard drive.");
        EXPECT_EQ(0u, Finish(run));
        EXPECT_TRUE(WaitUntilGone(uninstaller, 30000)) << "the uninstaller is still there";
        EXPECT_FALSE(Exists(menu)) << menu;
        std::set<std::string> after;
        guitest::WaitUntil([&] {
            after = Snapshot();
            return Difference(after, before).empty() && Difference(before, after).empty();
        }, 30000);
        EXPECT_EQ("", Difference(after, before)) << "left behind";
        EXPECT_EQ("", Difference(before, after)) << "removed although it was there before";
    }
}

}  // namespace

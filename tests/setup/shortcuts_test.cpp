// Shortcuts made for a version's entries under Wine: where they go, what they point to, and the
// ShortcutList record that the uninstaller reads.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <stdlib.h>

#include "file_io.h"
#include "package_fixture.h"
#include "package_format.h"
#include "package_records.h"
#include "setup_test_support.h"
#include "shortcuts.h"
#include "state.h"
#include "testio.h"
#include "uninstall_data.h"

using namespace setuptest;

namespace {

TEST(ShortcutLocations, PrefixesAndFolders)
{
    const struct {
        const char* text;
        int user, allUsers;
        const char* sub;
        bool quickLaunch;
    } cases[] = {
        {"#Start Menu#\\Vendor\\Tools", CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU, "Vendor\\Tools",
         false},
        {"Vendor\\Tools", CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, "Vendor\\Tools", false},
        {"#Startup#", CSIDL_STARTUP, CSIDL_COMMON_STARTUP, "", false},
        {"#startup#", CSIDL_STARTUP, CSIDL_COMMON_STARTUP, "", false},
        {"#QuickLaunch#", CSIDL_APPDATA, CSIDL_COMMON_APPDATA, "", true},
        {"#Desktop#", CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, "", false},
        {"#DESKTOP#\\Sub", CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, "Sub", false},
        {"Product", CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, "Product", false},
    };
    for (const auto& c : cases) {
        ShortcutLocation where = ChooseShortcutLocation(c.text);
        EXPECT_EQ(c.user, where.userFolder) << c.text;
        EXPECT_EQ(c.allUsers, where.allUsersFolder) << c.text;
        EXPECT_STREQ(c.sub, where.subFolder) << c.text;
        EXPECT_EQ(c.quickLaunch, where.quickLaunch) << c.text;
    }
}

// Levels are the folders between the location's folder and the shortcut's folder as recorded
// (full paths, as the file system reads them): the uninstaller removes that many above it.
TEST(ShortcutLocations, LevelsCountTheRecordedFolder)
{
    const char* programs = "C:\\Users\\u\\Start Menu\\Programs";
    const struct {
        const char* base;
        const char* folder;
        int levels;
    } cases[] = {
        {programs, "C:\\Users\\u\\Start Menu\\Programs", 0},
        {programs, "C:\\Users\\u\\Start Menu\\Programs\\Product", 0},
        {programs, "C:\\Users\\u\\Start Menu\\Programs\\Prod\\Tools", 1},
        {programs, "c:\\users\\U\\START MENU\\programs\\Prod\\Tools\\Deep", 2},
        {"C:\\Users\\u\\Start Menu\\Programs\\", "C:\\Users\\u\\Start Menu\\Programs\\A\\B", 1},
        // Outside the location (a ".." took it there), or a folder whose name merely begins with
        // the location's: nothing above the shortcut's folder is the product's.
        {programs, "C:\\Users\\u\\Start Menu\\Prod\\Tools", 0},
        {programs, "C:\\Users\\u\\Start Menu\\Programs Extra\\Prod\\Tools", 0},
        {programs, "C:\\Users\\u", 0},
        {"C:\\", "C:\\Prod\\Tools", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.levels, CountShortcutLevels(c.base, c.folder)) << c.base << " | " << c.folder;
}

std::string Folder(int csidl)
{
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, csidl, nullptr, 0, path);
    return path;
}

struct Link {
    std::string target, arguments, icon;
    int iconIndex = -1, show = 0;
};

// What a saved shortcut holds; an empty target when it cannot be loaded.
Link ReadLink(const std::string& path)
{
    Link link;
    IShellLinkA* shell = nullptr;
    IPersistFile* file = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                (void**)&shell)))
        return link;
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, (void**)&file)) &&
        SUCCEEDED(file->Load(wide, STGM_READ))) {
        char text[MAX_PATH];
        if (SUCCEEDED(shell->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH)))
            link.target = text;
        if (SUCCEEDED(shell->GetArguments(text, MAX_PATH)))
            link.arguments = text;
        if (SUCCEEDED(shell->GetIconLocation(text, MAX_PATH, &link.iconIndex)))
            link.icon = text;
    }
    // The show command is read from the link file's header (the u32 at 0x3C): Wine's link object
    // does not give back the one it loaded.
    std::vector<uint8_t> raw = ReadFileBytes(path);
    if (raw.size() >= 0x40)
        link.show = (int)LoadU32(raw.data() + 0x3C);
    if (file)
        file->Release();
    shell->Release();
    return link;
}

struct Recorded {
    int levels;
    std::string folder, second, name;
};

std::string Counted(const std::vector<uint8_t>& b, size_t& at)
{
    size_t n = b[at] | (b[at + 1] << 8);
    std::string s((const char*)b.data() + at + 2, n);
    at += 2 + n;
    return s;
}

class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        ResetSetup();
        install = FreshFolder("Installed");
        WriteFileBytes(install + "app.exe", "MZ", 2);
        WriteFileBytes(install + "tool.exe", "MZ", 2);
        RemoveTree(Folder(CSIDL_PROGRAMS) + "\\Borvane Product\\");
        RemoveTree(Folder(CSIDL_PROGRAMS) + "\\Borvane Extra\\");
        RemoveTree(Folder(CSIDL_STARTMENU) + "\\Borvane Vendor\\");
        DeleteFileA((Folder(CSIDL_DESKTOPDIRECTORY) + "\\Borvane App.lnk").c_str());
    }
    void TearDown() override { CoUninitialize(); }

    // Reads the fixture and makes its shortcuts into an uninstaller file that starts with 6
    // bytes of its own; returns the file's bytes.
    std::vector<uint8_t> MakeShortcuts(fixture::Package& p)
    {
        p.versions[0].installFolder = install.substr(0, install.size() - 1);
        EXPECT_TRUE(WriteAndRead(WorkDir() + "shortcuts.exe", p));
        // A later system records a second folder only where the shell saved the link elsewhere.
        g_setup.isVista = 1;
        std::string path = WorkDir() + "uninstal.bin";
        HANDLE file = CreateFileHandle(path.c_str());
        WriteFileBytes(file, "PREFIX", 6);
        CreateAllShortcuts(file);
        CloseFileHandle(file);
        return ReadFileBytes(path);
    }

    std::string install;
};

TEST_F(Shortcuts, MenuAndDesktopShortcutsAreMadeAndRecorded)
{
    fixture::Package p;
    fixture::Version v;
    fixture::Entry app;
    app.strings[0] = "app.exe";
    app.strings[1] = "Borvane Product;Borvane Extra;";
    app.strings[2] = "Borvane App.lnk";
    app.strings[3] = "--config \"#InstallDir#\\app.cfg\"";
    app.strings[4] = "app.exe";
    app.iconIndex = 2;
    app.strings[5] = "Borvane App.lnk";
    app.secondFlags = 0x1 | (0x2 << 2);   // menu minimised, desktop maximised
    fixture::Entry tool;
    tool.strings[0] = "tool.exe";
    tool.strings[1] = "#Start Menu#\\Borvane Vendor\\Tools";
    tool.strings[2] = "Tool.lnk";
    tool.flags |= kEntryNotRecorded;
    fixture::Entry otherSystem;
    otherSystem.strings[0] = "old.exe";
    otherSystem.strings[2] = "Old.lnk";
    otherSystem.flags = 0x2000;   // Windows 95 only
    fixture::Entry plain;
    plain.strings[0] = "readme.txt";
    v.entries = {app, tool, otherSystem, plain};
    p.versions.push_back(v);
    std::vector<uint8_t> bytes = MakeShortcuts(p);

    std::string programs = Folder(CSIDL_PROGRAMS), target = install + "app.exe";
    const struct {
        std::string path;
        std::string target, arguments;
        int show;
    } links[] = {
        {programs + "\\Borvane Product\\Borvane App.lnk", target,
         "--config \"" + install + "app.cfg\"", SW_SHOWMINNOACTIVE},
        {programs + "\\Borvane Extra\\Borvane App.lnk", target, "", SW_SHOWMINNOACTIVE},
        {Folder(CSIDL_DESKTOPDIRECTORY) + "\\Borvane App.lnk", target, "", SW_SHOWMAXIMIZED},
        {Folder(CSIDL_STARTMENU) + "\\Borvane Vendor\\Tools\\Tool.lnk", install + "tool.exe", "",
         SW_SHOWNORMAL},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.path);
        Link link = ReadLink(l.path);
        EXPECT_EQ(l.target, link.target);
        EXPECT_EQ(l.show, link.show);
    }
    Link menu = ReadLink(links[0].path);
    EXPECT_EQ(links[0].arguments, menu.arguments);
    EXPECT_EQ(install + "app.exe", menu.icon);
    EXPECT_EQ(2, menu.iconIndex);
    EXPECT_EQ(GetFileAttributesA((programs + "\\Old.lnk").c_str()), INVALID_FILE_ATTRIBUTES);

    // The record: the three shortcuts of app.exe; tool.exe is not recorded.
    ASSERT_GT(bytes.size(), 18u);
    EXPECT_EQ(0, memcmp(bytes.data(), "PREFIX", 6));
    PackageRecordHeader header = DecodeRecordHeader(bytes.data() + 6);
    EXPECT_EQ(kRecordShortcutList, header.id);
    EXPECT_EQ(0, header.flags);
    EXPECT_EQ(bytes.size() - 6 - 8, header.size);
    ASSERT_EQ(3u, LoadU32(bytes.data() + 14));
    size_t at = 18;
    std::vector<Recorded> recorded;
    for (int i = 0; i < 3; i++) {
        Recorded r;
        r.levels = bytes[at++];
        r.folder = Counted(bytes, at);
        r.second = Counted(bytes, at);
        r.name = Counted(bytes, at);
        recorded.push_back(r);
    }
    EXPECT_EQ(bytes.size(), at);
    const Recorded expected[] = {
        {0, programs + "\\Borvane Product", "", "Borvane App.lnk"},
        {0, programs + "\\Borvane Extra", "", "Borvane App.lnk"},
        {0, Folder(CSIDL_DESKTOPDIRECTORY), "", "Borvane App.lnk"},
    };
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(expected[i].levels, recorded[i].levels) << i;
        EXPECT_EQ(expected[i].folder, recorded[i].folder) << i;
        EXPECT_EQ(expected[i].second, recorded[i].second) << i;
        EXPECT_EQ(expected[i].name, recorded[i].name) << i;
    }
}

TEST_F(Shortcuts, LevelsCountTheSubFolders)
{
    fixture::Package p;
    fixture::Version v;
    fixture::Entry tool;
    tool.strings[0] = "tool.exe";
    // Forward separators are separators for the file system: "Borvane Extra/Tools" is two
    // folders, and the uninstaller removes both.
    tool.strings[1] = "#Start Menu#\\Borvane Vendor\\Tools;Borvane Product\\Tools;#Startup#;"
                      "Borvane Extra/Tools;#Start Menu#/Borvane Vendor/Tools";
    tool.strings[2] = "Borvane Tool.lnk";
    v.entries = {tool};
    p.versions.push_back(v);
    std::vector<uint8_t> bytes = MakeShortcuts(p);
    ASSERT_EQ(5u, LoadU32(bytes.data() + 14));
    size_t at = 18;
    const int levels[] = {1, 1, 0, 1, 1};
    const std::string folders[] = {Folder(CSIDL_STARTMENU) + "\\Borvane Vendor\\Tools",
                                   Folder(CSIDL_PROGRAMS) + "\\Borvane Product\\Tools",
                                   Folder(CSIDL_STARTUP),
                                   Folder(CSIDL_PROGRAMS) + "\\Borvane Extra\\Tools",
                                   Folder(CSIDL_STARTMENU) + "\\Borvane Vendor\\Tools"};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(levels[i], bytes[at++]) << i;
        EXPECT_EQ(folders[i], Counted(bytes, at)) << i;
        Counted(bytes, at);
        EXPECT_EQ("Borvane Tool.lnk", Counted(bytes, at));
    }
    DeleteFileA((Folder(CSIDL_STARTUP) + "\\Borvane Tool.lnk").c_str());
}

TEST_F(Shortcuts, AllUsersShortcutsOnTheNtFamilyOnly)
{
    for (int nt = 0; nt < 2; nt++) {
        SCOPED_TRACE(nt);
        SetUp();
        fixture::Package p;
        fixture::Version v;
        fixture::Entry app;
        app.strings[0] = "app.exe";
        app.strings[1] = "Borvane Product";
        app.strings[2] = "Borvane All.lnk";
        app.flags |= kEntryMenuAllUsers;
        v.entries = {app};
        p.versions.push_back(v);
        g_setup.isNT = nt;
        fixture::Write(WorkDir() + "allusers.exe", p);
        p.versions[0].installFolder = install.substr(0, install.size() - 1);
        ASSERT_TRUE(WriteAndRead(WorkDir() + "allusers.exe", p));
        g_setup.isNT = nt;
        CreateAllShortcuts(INVALID_HANDLE_VALUE);
        std::string folder = Folder(nt ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS);
        std::string path = folder + "\\Borvane Product\\Borvane All.lnk";
        EXPECT_EQ(install + "app.exe", ReadLink(path).target);
        RemoveTree(folder + "\\Borvane Product\\");
    }
}

TEST_F(Shortcuts, NamesThatLeaveTheirFolderAndEntriesWithoutTargetMakeNone)
{
    std::string escaped = Folder(CSIDL_STARTMENU) + "\\Borvane Escaped.lnk";
    DeleteFileA(escaped.c_str());
    fixture::Package p;
    fixture::Version v;
    fixture::Entry escape;
    escape.strings[0] = "app.exe";
    escape.strings[1] = "Borvane Product";
    escape.strings[2] = "..\\..\\Borvane Escaped.lnk";   // two levels up: the Start menu itself
    fixture::Entry noTarget;
    noTarget.strings[0] = "..\\outside.exe";   // refused as a target: it would leave the folder
    noTarget.strings[1] = "Borvane Product";
    noTarget.strings[2] = "Borvane Empty.lnk";
    fixture::Entry good;
    good.strings[0] = "tool.exe";
    good.strings[1] = "Borvane Product";
    good.strings[2] = "Borvane Tool.lnk";
    v.entries = {escape, noTarget, good};
    p.versions.push_back(v);
    std::vector<uint8_t> bytes = MakeShortcuts(p);
    std::string product = Folder(CSIDL_PROGRAMS) + "\\Borvane Product\\";
    EXPECT_EQ(install + "tool.exe", ReadLink(product + "Borvane Tool.lnk").target);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(escaped.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((product + "Borvane Empty.lnk").c_str()));
    ASSERT_GT(bytes.size(), 18u);
    EXPECT_EQ(1u, LoadU32(bytes.data() + 14)) << "only the good shortcut is recorded";
    DeleteFileA(escaped.c_str());
}

// Menu folders spelled with "." components and doubled or forward separators are made and
// recorded as the file system reads them, and a name with a folder in it makes no shortcut (the
// record would name another file): the uninstaller takes any other form for damage.
TEST_F(Shortcuts, RecordsOnlyWhatTheUninstallerTakes)
{
    fixture::Package p;
    fixture::Version v;
    fixture::Entry app;
    app.strings[0] = "app.exe";
    app.strings[1] = "Borvane Product\\.\\Tools;Borvane Extra//Sub\\\\Deep\\";
    app.strings[2] = "Borvane App.lnk";
    fixture::Entry nested;
    nested.strings[0] = "tool.exe";
    nested.strings[1] = "Borvane Product";
    nested.strings[2] = "Tools\\Borvane Nested.lnk";   // the folder exists: app's shortcut made it
    v.entries = {app, nested};
    p.versions.push_back(v);
    std::vector<uint8_t> bytes = MakeShortcuts(p);

    std::string product = Folder(CSIDL_PROGRAMS) + "\\Borvane Product";
    std::string deep = Folder(CSIDL_PROGRAMS) + "\\Borvane Extra\\Sub\\Deep";
    EXPECT_EQ(install + "app.exe", ReadLink(product + "\\Tools\\Borvane App.lnk").target);
    EXPECT_EQ(install + "app.exe", ReadLink(deep + "\\Borvane App.lnk").target);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesA((product + "\\Tools\\Borvane Nested.lnk").c_str()));

    // The uninstaller's reader takes the record.
    ASSERT_GT(bytes.size(), 6u);
    std::vector<uint8_t> stream(bytes.begin() + 6, bytes.end());
    stream.resize(stream.size() + kRecordHeaderSize);
    EncodeRecordHeader({kRecordEnd, kRecordFlagFinalUninstall, 0},
                       stream.data() + stream.size() - kRecordHeaderSize);
    UninstallAllocator memory = {malloc, realloc, free};
    UninstallTables tables = {};
    ASSERT_EQ(kUninstallLoadOk,
              LoadUninstallStream(&tables, &memory, stream.data(), (uint32_t)stream.size()));
    ASSERT_EQ(2u, tables.shortcutCount);
    // Levels count the folders of the recorded folder below the Programs folder, not the
    // separators as they were written ("." and doubled separators would count one too many).
    const Recorded expected[] = {{1, product + "\\Tools", "", "Borvane App.lnk"},
                                 {2, deep, "", "Borvane App.lnk"}};
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(expected[i].levels, (int)tables.shortcuts[i]->levels) << i;
        EXPECT_EQ(expected[i].folder, tables.shortcuts[i]->folder) << i;
        EXPECT_EQ(expected[i].second, tables.shortcuts[i]->secondFolder) << i;
        EXPECT_EQ(expected[i].name, tables.shortcuts[i]->name) << i;
    }
    FreeUninstallTables(&tables, &memory);
}

TEST_F(Shortcuts, NoShortcutNamesWriteNoRecord)
{
    fixture::Package p;
    fixture::Version v;
    fixture::Entry plain;
    plain.strings[0] = "app.exe";
    plain.strings[1] = "Borvane Product";   // a folder without a name makes nothing
    v.entries = {plain};
    p.versions.push_back(v);
    std::vector<uint8_t> bytes = MakeShortcuts(p);
    EXPECT_EQ(std::vector<uint8_t>({'P', 'R', 'E', 'F', 'I', 'X'}), bytes);
}

}  // namespace

// Target paths by folder type, replacement of existing targets, restart renames on both system
// families, shared-component counts and free space, under Wine.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "install.h"
#include "install_harness.h"
#include "package_records.h"
#include "paths.h"
#include "setup_test_support.h"
#include "state.h"
#include "target.h"
#include "target_rules.h"
#include "testio.h"

namespace {


// The buffer starts as an empty string, so a lookup that writes nothing gives "" instead of stray
// stack bytes.
std::string Folder(int csidl)
{
    char path[MAX_PATH] = "";
    GetSpecialFolderPath(path, csidl);
    return path;
}

// Ends a folder with exactly one backslash, so that a name can be appended: "C:\Windows" gains
// one, "C:\" stays as it is. An empty string stays empty, otherwise a folder that was not found
// would turn into the root "\".
std::string WithSlash(std::string s)
{
    if (!s.empty() && s.back() != '\\')
        s += '\\';
    return s;
}

// Entries and expectations are two lists matched by index. The package is written to disk and read
// back, then each stored entry is resolved in turn against the expectation of the same number.
TEST(TargetPaths, FolderTypesAndNames)
{
    std::string work = setuptest::FreshFolder("targets");
    fixture::Package p;
    std::vector<fixture::Entry> entries;
    // Appends one entry, with the name in string 0 and the custom folder in string 9. Each call
    // needs one push to the expectations after it, or all later pairs shift.
    auto add = [&](const char* name, uint32_t type, uint32_t flags = 0xFE000,
                   const char* custom = "") {
        fixture::Entry e;
        e.strings[0] = name;
        e.strings[9] = custom;
        e.folderType = type;
        e.flags = flags;
        entries.push_back(e);
    };
    char windows[MAX_PATH], temp[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    GetTempPathA(MAX_PATH, temp);
    std::string install = "C:\\Product\\";
    // 300 characters are more than MAX_PATH (260) before any folder is put in front.
    std::string longName(300, 'x');
    // A refusal of 0 goes with a resolved path; any other value goes with an empty path.
    struct Expect {
        std::string path;
        int refusal;
    };
    std::vector<Expect> expected;
    // This type keeps the subfolder stored in the name. The flat, Windows, temp and custom types
    // below keep just the part after the last backslash.
    add("sub\\a.txt", kFolderInstall);
    expected.push_back({install + "sub\\a.txt", 0});
    add("sub\\b.txt", kFolderInstallFlat);
    expected.push_back({install + "b.txt", 0});
    add("sub\\c.txt", kFolderWindows);
    expected.push_back({WithSlash(windows) + "c.txt", 0});
    add("sub\\d.txt", kFolderTemp);
    expected.push_back({WithSlash(temp) + "d.txt", 0});
    add("sub\\e.txt", kFolderCustom, 0xFE000, "#InstallDir#\\Extra");
    expected.push_back({install + "Extra\\e.txt", 0});
    // The two per-user folders keep the "sub" part, as the plain install type does.
    add("sub\\f.txt", kFolderMyDocuments);
    expected.push_back({WithSlash(Folder(CSIDL_PERSONAL)) + "sub\\f.txt", 0});
    add("sub\\g.txt", kFolderAppData);
    expected.push_back({WithSlash(Folder(CSIDL_APPDATA)) + "sub\\g.txt", 0});
    // A folder type outside the known ones falls back to the install folder without the subfolder.
    add("sub\\h.txt", 77);
    expected.push_back({install + "h.txt", 0});
    // An entry with this flag resolves beside setup.exe in the work folder, whatever its folder
    // type says, and keeps its subfolder.
    add("sub\\beside.txt", kFolderInstall, 0xFE000 | kEntryNotInstalled);
    expected.push_back({work + "sub\\beside.txt", 0});
    add("..\\up.txt", kFolderInstall);
    expected.push_back({"", kStateInvalidData});
    // One step down and two steps up ends above the install folder, so checking only the start of
    // the name for ".." would miss it.
    add("sub\\..\\..\\up.txt", kFolderInstall);
    expected.push_back({"", kStateInvalidData});
    add("x\\..\\..\\up.txt", kFolderWindows);   // the file name part is "up.txt": allowed
    expected.push_back({WithSlash(windows) + "up.txt", 0});
    add("C:\\rooted.txt", kFolderInstall);
    expected.push_back({"", kStateInvalidData});
    add("a/../../up.txt", kFolderInstallFlat);  // no backslash: the whole name is the file name
    expected.push_back({"", kStateInvalidData});
    // A path that is too long is refused with another code than a name that climbs out or is
    // rooted.
    add(longName.c_str(), kFolderInstall);
    expected.push_back({"", kStateCannotCreate});
    // Custom folders are taken as the file system reads them, as the install folder is; one
    // that is not a full path would depend on Setup's current folder and is refused.
    add("sub\\i.txt", kFolderCustom, 0xFE000, "#InstallDir#/Fwd//sub/");
    expected.push_back({install + "Fwd\\sub\\i.txt", 0});
    // The "." is dropped, the doubled backslash counts as one and "x\.." cancels itself, which
    // leaves HaFwd\sub under the Windows folder.
    add("sub\\j.txt", kFolderCustom, 0xFE000, "#Windows#\\.\\HaFwd\\\\x\\..\\sub");
    expected.push_back({WithSlash(windows) + "HaFwd\\sub\\j.txt", 0});
    // Slashes become backslashes and the trailing one is not doubled, while the lower-case drive
    // letter and the space stay as written.
    add("sub\\k.txt", kFolderCustom, 0xFE000, "c:/Fwd Root/");
    expected.push_back({"c:\\Fwd Root\\k.txt", 0});
    // None of these is a full path: "\Rooted" lacks a drive, "C:Colon" has a drive but no root,
    // and the last two begin with a macro that does not yield a full folder.
    for (const char* relative : {"HD Rel\\Sub", "HD Rel", "\\Rooted", "/Rooted", "C:Colon", "",
                                 "#Date#\\Sub", "#NoSuchMacro#\\Sub"}) {
        add("sub\\l.txt", kFolderCustom, 0xFE000, relative);
        expected.push_back({"", kStateCannotCreate});
    }

    fixture::Version v = harness::Version(entries);
    p.versions = {v};
    setuptest::ResetSetup();
    ASSERT_TRUE(setuptest::WriteAndRead(work + "setup.exe", p));
    // Set by hand so that it matches the prefix the expectations were built with.
    lstrcpynA(g_setup.installFolder, install.c_str(), MAX_PATH);
    const uint8_t* entry = g_setup.firstEntry;
    for (size_t i = 0; i < expected.size(); ++i, entry = NextFileEntry(entry)) {
        // Marker values go in before each call, so an empty path or a refusal of 0 can only come
        // from the call itself and not from the entry before.
        strcpy(g_setup.targetPath, "marker");
        g_setup.targetRefusal = -1;
        // The result is false for accepted and refused entries alike in this table, so the refusal
        // field is what tells them apart.
        EXPECT_FALSE(ResolveTargetPath(entry)) << i;
        EXPECT_EQ(expected[i].path, g_setup.targetPath) << i << " " << entries[i].strings[9];
        EXPECT_EQ(expected[i].refusal, g_setup.targetRefusal) << i << " " << entries[i].strings[9];
    }
    setuptest::ResetSetup();
}

// A fresh state with one entry of the given size, and the target path set.
std::vector<uint8_t> g_entry;
// The pointer leads into the shared g_entry buffer and holds until the next call, which refills
// that buffer. The call also resets the setup state, so nothing carries over from one case to the
// next.
uint8_t* EntryOfSize(uint32_t size, const std::string& target)
{
    setuptest::ResetSetup();
    g_entry.assign(kFileEntryFixedSize + 9, 0);
    // The first two bytes of an entry hold its whole length, here the fixed part plus 9 zero
    // bytes.
    StoreU16(g_entry.data(), (uint16_t)g_entry.size());
    StoreU32(g_entry.data() + kEntryFileSize, size);
    lstrcpynA(g_setup.targetPath, target.c_str(), MAX_PATH);
    return g_entry.data();
}

// The outcome is read back from the entry's kind field: 25 once the new file is in place, 27 when
// the rename failed, 23 when an identical held target was kept.
TEST(Replacement, NewExistingAndHeldTargets)
{
    std::string f = setuptest::FreshFolder("replace");
    // The two contents differ in length as well as in bytes, so a mix-up of old and new file
    // cannot pass.
    std::vector<uint8_t> fresh = Bytes(9000, 1), old = Bytes(100, 2);

    // A target that does not exist yet.
    WriteFileBytes(f + "new.$$A", fresh);
    uint8_t* e = EntryOfSize(9000, f + "new.txt");
    ReplaceTargetFile(e, (f + "new.$$A").c_str());
    EXPECT_EQ(25, LoadU16(e + kEntryKind));
    EXPECT_EQ(fresh, ReadFileBytes(f + "new.txt"));
    // The new file is moved and not copied, so its temporary name must be gone.
    EXPECT_FALSE(GetFileAttributesA((f + "new.$$A").c_str()) != INVALID_FILE_ATTRIBUTES);

    // The rename into place fails (the new file is held without delete sharing): the old target
    // is put back unchanged and the status says access denied.
    WriteFileBytes(f + "old.txt", old);
    WriteFileBytes(f + "old.$$A", fresh);
    // Read sharing still lets others read the file, but without FILE_SHARE_DELETE Windows denies
    // renaming it while the handle is open.
    HANDLE held = CreateFileA((f + "old.$$A").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    e = EntryOfSize(9000, f + "old.txt");
    ReplaceTargetFile(e, (f + "old.$$A").c_str());
    CloseHandle(held);
    EXPECT_EQ(27, LoadU16(e + kEntryKind));
    EXPECT_EQ(old, ReadFileBytes(f + "old.txt"));
    EXPECT_EQ(fresh, ReadFileBytes(f + "old.$$A"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((f + "old.$OA").c_str()))
        << "nothing of the attempt stays beside the target";

    // A held target identical to the new file: kept, the new file is dropped, no restart.
    WriteFileBytes(f + "same.txt", fresh);
    WriteFileBytes(f + "same.$$A", fresh);
    // The target can be read for the comparison, but not renamed or deleted while this handle is
    // open.
    held = CreateFileA((f + "same.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    e = EntryOfSize(9000, f + "same.txt");
    ReplaceTargetFile(e, (f + "same.$$A").c_str());
    CloseHandle(held);
    EXPECT_EQ(23, LoadU16(e + kEntryKind));
    EXPECT_EQ(0u, g_setup.context.rebootNeeded);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((f + "same.$$A").c_str()));
    setuptest::ResetSetup();
}

TEST(Replacement, ComparisonOfTargetAndNewFile)
{
    std::string f = setuptest::FreshFolder("compare");
    std::vector<uint8_t> a = Bytes(20000, 3), b = a;
    // Flipping one bit of the last byte guarantees a difference that is found only by comparing
    // the files to their very end.
    b[19999] ^= 1;
    WriteFileBytes(f + "a", a);
    WriteFileBytes(f + "a2", a);
    WriteFileBytes(f + "b", b);
    WriteFileBytes(f + "e1", nullptr, 0);
    WriteFileBytes(f + "e2", nullptr, 0);
    // The names are relative to the test folder. The size is the one the entry claims, which need
    // not be that of the files.
    struct Case {
        const char *x, *y;
        uint32_t size;
        bool same;
    } cases[] = {
        {"a", "a2", 20000, true},
        {"a", "b", 20000, false},     // differs in the last chunk
        {"a", "a2", 30000, false},    // the entry's size differs from the files
        {"a", "missing", 20000, false},
        {"missing", "a", 20000, false},
        {"e1", "e2", 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, FilesAreIdentical((f + c.x).c_str(), (f + c.y).c_str(), c.size))
            << c.x << " " << c.y << " " << c.size;

    // A read that fails (another process has locked part of the file) counts as different.
    HANDLE locker = CreateFileA((f + "a2").c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    // The handle shares reading and writing, so the comparison can open the file and fails only
    // once it reaches the locked range.
    ASSERT_NE(INVALID_HANDLE_VALUE, locker);
    // Bytes 10000 to 10099 are locked for this handle alone. Reads through another handle fail
    // there, even within one process, while the bytes before them stay readable.
    ASSERT_TRUE(LockFile(locker, 10000, 0, 100, 0));
    EXPECT_FALSE(FilesAreIdentical((f + "a").c_str(), (f + "a2").c_str(), 20000));
    UnlockFile(locker, 10000, 0, 100, 0);
    CloseHandle(locker);
    // The same pair is equal once the lock is gone, which shows that the failed read alone caused
    // the result above.
    EXPECT_TRUE(FilesAreIdentical((f + "a").c_str(), (f + "a2").c_str(), 20000));
}

// WININIT.INI of the Windows folder, restored afterwards.
struct Wininit {
    std::string path;
    std::vector<uint8_t> before;
    // Tells a missing file from an empty one, as both could leave no bytes in the saved copy.
    bool existed;
    // Takes the snapshot, so the object must be created before the first call that may write the
    // file.
    Wininit()
    {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, MAX_PATH);
        path = WithSlash(windows) + "WININIT.INI";
        existed = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        before = ReadFileBytes(path);
    }
    ~Wininit()
    {
        // With all names null this flushes the cached profile data. It comes first, so that a late
        // cache write cannot land on the restored file.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
        if (existed)
            WriteFileBytes(path, before);
        else
            DeleteFileA(path.c_str());
    }
    // Reads the disk at the time of the call. The temporary that owns the bytes lives until the
    // whole return expression ends, after the string has copied them.
    std::string Text() { return std::string((const char*)ReadFileBytes(path).data(), ReadFileBytes(path).size()); }
};

TEST(RestartRenames, WindowsNinetyFiveWritesWininit)
{
    std::string f = setuptest::FreshFolder("wininit");
    WriteFileBytes(f + "t.dll", Bytes(10, 1));
    WriteFileBytes(f + "t.$$A", Bytes(10, 2));
    WriteFileBytes(f + "gone.tmp", Bytes(10, 3));
    char shortTarget[MAX_PATH], shortSource[MAX_PATH], shortGone[MAX_PATH];
    // Short names can be asked for only while the files exist, so they are taken before any call.
    // The entries in WININIT.INI are expected in this form.
    GetShortPathNameA((f + "t.dll").c_str(), shortTarget, MAX_PATH);
    GetShortPathNameA((f + "t.$$A").c_str(), shortSource, MAX_PATH);
    GetShortPathNameA((f + "gone.tmp").c_str(), shortGone, MAX_PATH);
    Wininit ini;
    setuptest::ResetSetup();
    // Selects the WININIT.INI branch. It has to follow the reset, which sets up the state anew.
    g_setup.isNT = 0;
    SetFileAttributesA((f + "t.dll").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(MoveFileOnReboot((f + "t.dll").c_str(), (f + "t.$$A").c_str()));
    EXPECT_FALSE(GetFileAttributesA((f + "t.dll").c_str()) & FILE_ATTRIBUTE_READONLY)
        << "the target is made writable for the restart";
    // A null target asks for deletion at restart, which is written with NUL as the destination.
    EXPECT_TRUE(MoveFileOnReboot(nullptr, (f + "gone.tmp").c_str()));
    std::string text = ini.Text();
    EXPECT_NE(std::string::npos, text.find("[Rename]")) << text;
    // Each line reads destination=source, the reverse of the usual order of a move.
    EXPECT_NE(std::string::npos, text.find(std::string(shortTarget) + "=" + shortSource)) << text;
    EXPECT_NE(std::string::npos, text.find(std::string("NUL=") + shortGone)) << text;
    EXPECT_EQ(std::string::npos, text.find("xyz=")) << text;
    setuptest::ResetSetup();
}

TEST(RestartRenames, WindowsNinetyFiveFailsWhenWininitCannotBeWritten)
{
    std::string f = setuptest::FreshFolder("wininit_blocked");
    WriteFileBytes(f + "x.tmp", Bytes(10, 3));
    Wininit ini;
    // A folder in the file's place: neither the profile functions nor the rewrite can write it.
    DeleteFileA(ini.path.c_str());
    // This succeeds only if the file was really removed before it.
    ASSERT_TRUE(CreateDirectoryA(ini.path.c_str(), nullptr));
    setuptest::ResetSetup();
    g_setup.isNT = 0;
    EXPECT_FALSE(MoveFileOnReboot(nullptr, (f + "x.tmp").c_str()));
    EXPECT_FALSE(MoveFileOnReboot((f + "y.tmp").c_str(), (f + "x.tmp").c_str()));
    // The folder has to go before the end of the scope, where the destructor of ini puts the
    // original file back under the same name.
    RemoveDirectoryA(ini.path.c_str());
    setuptest::ResetSetup();
}

// The family flag is left as the reset sets it, so the rename goes to the system's own list of
// pending operations.
TEST(RestartRenames, NtFamilyRegistersThePendingRename)
{
    std::string f = setuptest::FreshFolder("pending");
    WriteFileBytes(f + "p.dll", Bytes(10, 1));
    WriteFileBytes(f + "p.$$A", Bytes(10, 2));
    setuptest::ResetSetup();
    EXPECT_TRUE(MoveFileOnReboot((f + "p.dll").c_str(), (f + "p.$$A").c_str()));
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                                           "System\\CurrentControlSet\\Control\\Session Manager",
                                           0, KEY_READ, &key));
    // The list may already hold entries of other programs. One longer than 64 KB makes the query
    // fail and stops the test.
    std::vector<char> value(65536);
    DWORD size = (DWORD)value.size();
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr,
                                              (BYTE*)value.data(), &size));
    RegCloseKey(key);
    std::string all;
    // The value is a series of strings that end in zero bytes. These become "|" so that the whole
    // list can be searched and printed as one text, in lower case because the stored case may
    // differ.
    for (DWORD i = 0; i < size; ++i)
        all += value[i] ? (char)tolower((unsigned char)value[i]) : '|';
    std::string lower = f;
    for (char& c : lower)
        c = (char)tolower((unsigned char)c);
    EXPECT_NE(std::string::npos, all.find(lower + "p.$$a")) << all;
}

TEST(SharedCounts, MissingBecomesOneThenCounts)
{
    const char* keyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    HKEY key;
    // Remembered so that the key is removed at the end only if this test made it.
    bool existed = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (existed)
        RegCloseKey(key);
    setuptest::ResetSetup();
    // The full target path serves as the name of the registry value.
    strcpy(g_setup.targetPath, "C:\\engine-test\\shared.dll");
    // This part can run only on a system that does not have the key yet.
    if (!existed) {
        EXPECT_NE(ERROR_SUCCESS, IncrementSharedDllCount());
        EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key))
            << "a missing key is not created";
    }
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, keyPath, &key));
    // Drops a count left by an earlier run, so that counting starts from a missing value.
    RegDeleteValueA(key, g_setup.targetPath);
    DWORD count = 0, size = sizeof count, type = 0;
    EXPECT_EQ(ERROR_SUCCESS, IncrementSharedDllCount());
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, g_setup.targetPath, nullptr, &type, (BYTE*)&count, &size));
    EXPECT_EQ(1u, count);
    EXPECT_EQ((DWORD)REG_DWORD, type);
    EXPECT_EQ(ERROR_SUCCESS, IncrementSharedDllCount());
    EXPECT_EQ(ERROR_SUCCESS, IncrementSharedDllCount());
    // The query overwrites the size with the number of bytes it returned, so it is set again
    // before reuse.
    size = sizeof count;
    RegQueryValueExA(key, g_setup.targetPath, nullptr, &type, (BYTE*)&count, &size);
    // One from the missing value, then two more calls.
    EXPECT_EQ(3u, count);
    RegDeleteValueA(key, g_setup.targetPath);
    RegCloseKey(key);
    if (!existed)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath);
    setuptest::ResetSetup();
}

TEST(FreeSpace, DrivesFoldersAndUnknownPaths)
{
    std::string f = setuptest::FreshFolder("space");
    // Starting from 0 shows that the call itself wrote the cluster size.
    uint32_t cluster = 0;
    int32_t drive = GetFreeDiskSpaceKb("C:\\", &cluster);
    // The disk of the test machine is not known, so the special value for too much space counts as
    // success too.
    EXPECT_TRUE(drive > 0 || drive == kFreeSpaceTooLarge) << drive;
    EXPECT_GE(cluster, 1u);
    uint32_t folderCluster = 0;
    int32_t folder = GetFreeDiskSpaceKb(f.c_str(), &folderCluster);
    EXPECT_TRUE(folder > 0 || folder == kFreeSpaceTooLarge) << folder;
    // The variable still holds the drive's cluster size here, so the 1 checked next proves that a
    // failing call resets it.
    EXPECT_EQ(kFreeSpaceUnknown, GetFreeDiskSpaceKb("", &cluster));
    EXPECT_EQ(1u, cluster) << "the cluster size starts at 1";
    // Both pointers may be null: the path counts as unknown and no cluster size is written.
    EXPECT_EQ(kFreeSpaceUnknown, GetFreeDiskSpaceKb(nullptr, nullptr));
}

}  // namespace

// What goes into the uninstaller's FileList for an entry, how target paths become folder and
// name fields, and the root change of the installed-programs key in the prepared RegistryList.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "package_format.h"
#include "package_records.h"
#include "uninstall_data.h"
#include "uninstall_record.h"

namespace {

// Pins down how an installed entry becomes uninstall data: whether it is recorded and with which
// removal flags, how its target path splits into folder and name, and how the installed-programs
// key is built and then moved to another registry root inside encoded records. Split paths and
// changed records are also passed to the uninstaller's own check and loader, so writer and reader
// have to agree on the format. The last table goes the other way and takes a program path out of
// an uninstall command.
struct FlagCase {
    const char* what;
    uint32_t status, flags, flags2, folderType;
    bool recorded;
    uint8_t listFlags;
};

// Each removal flag has its own condition, and they add up. In the last row 0x1401 is 0x1000,
// 0x400 and 0x1, which give 0x4, 0x1 and 0x8; folder type 3 adds 0x2, so the result is 0xF. Flag
// 0x200 gets an entry recorded even with status 0, and even beside 0x80, which otherwise keeps an
// entry out.
const FlagCase kFlagCases[] = {
    {"installed new", 25, 0, 0, 0, true, 0},
    {"replaced", 23, 0, 0, 1, true, 0},
    {"replaced at restart", 500, 0, 0, 1, true, 0},
    {"left unchanged", 501, 0, 0, 1, true, 0},
    {"not processed", 0, 0, 0, 1, false, 0},
    {"access denied", 27, 0, 0, 1, false, 0},
    {"kept back", 502, 0, 0, 1, false, 0},
    {"excluded", 25, 0x80, 0, 1, false, 0},
    {"folder only", 0, 0x200, 0, 1, true, 0},
    {"folder only, excluded", 0, 0x280, 0, 1, true, 0},
    {"shared in System", 25, 0x400, 0, 2, true, 0x1},
    {"shared in the install folder", 25, 0x400, 0, 0, true, 0},
    {"checked for use", 25, 0x1, 0, 1, true, 0x8},
    {"font", 25, 0, 0, 3, true, 0x2},
    {"registered library", 25, 0x1000, 0, 2, true, 0x4},
    {"registry script", 25, 0x1000, 0x2000, 1, true, 0},
    {"type library", 25, 0x1000, 0x4000, 1, true, 0},
    {"everything", 23, 0x1401, 0, 3, true, 0xF},
};

TEST(GetFileListFlags, RecordsInstalledEntriesWithTheirRemovalFlags)
{
    for (const FlagCase& c : kFlagCases) {
        // No row expects 0xEE, so a recorded entry whose flags were never written fails the
        // comparison.
        uint8_t listFlags = 0xEE;
        EXPECT_EQ(GetFileListFlags(c.status, c.flags, c.flags2, c.folderType, &listFlags),
                  c.recorded)
            << c.what;
        // For an entry that is not recorded only the return value counts; the 0 in those rows is a
        // filler.
        if (c.recorded) {
            EXPECT_EQ(listFlags, c.listFlags) << c.what;
        }
    }
}

struct SplitCase {
    const char* target;
    const char* base;
    const char* folder;
    const char* name;
};

// The base matches in any letter case but only at a whole folder name, so HelloWorld keeps its
// absolute path. A target ending in a backslash is a folder and gets an empty name; without that
// backslash the last part counts as the name, as in "C:\Apps" and "Hello".
const SplitCase kSplitCases[] = {
    {"C:\\Apps\\Hello\\hello.exe", "C:\\Apps\\Hello\\", ".", "hello.exe"},
    {"c:\\apps\\HELLO\\Docs\\read me.txt", "C:\\Apps\\Hello\\", ".\\Docs", "read me.txt"},
    {"C:\\Apps\\Hello\\a\\b\\c.dll", "C:\\Apps\\Hello\\", ".\\a\\b", "c.dll"},
    {"C:\\Apps\\Hello\\Data\\", "C:\\Apps\\Hello\\", ".\\Data", ""},
    {"C:\\Apps\\Hello\\", "C:\\Apps\\Hello\\", ".", ""},
    {"C:\\Windows\\System\\greet.dll", "C:\\Apps\\Hello\\", "C:\\Windows\\System", "greet.dll"},
    {"C:\\Apps\\HelloWorld\\x.txt", "C:\\Apps\\Hello\\", "C:\\Apps\\HelloWorld", "x.txt"},
    {"C:\\Apps\\Hello", "C:\\Apps\\Hello\\", "C:\\Apps", "Hello"},
    {"D:\\Fonts\\f.ttf", "", "D:\\Fonts", "f.ttf"},
    {"C:\\boot.ini", "C:\\Apps\\Hello\\", "C:", "boot.ini"},
    {"C:\\Apps\\Hello.txt", "C:\\", ".\\Apps", "Hello.txt"},
    {"\\\\server\\share\\Hello\\x.txt", "\\\\server\\share\\Hello\\", ".", "x.txt"},
    {"\\\\server\\share\\x.txt", "C:\\Apps\\Hello\\", "\\\\server\\share", "x.txt"},
    {"\\\\server\\share\\Lib\\", "C:\\Apps\\Hello\\", "\\\\server\\share\\Lib", ""},
};

TEST(SplitUninstallPath, GivesFoldersRelativeToTheUninstaller)
{
    for (const SplitCase& c : kSplitCases) {
        char folder[260];
        char name[260];
        // Filled with 'Z', the buffers hold no zero byte, so an expected string matches only if
        // the function terminates it itself.
        memset(folder, 'Z', sizeof folder);
        memset(name, 'Z', sizeof name);
        EXPECT_TRUE(SplitUninstallPath(c.target, c.base, folder, sizeof folder, name, sizeof name))
            << c.target;
        EXPECT_STREQ(folder, c.folder) << c.target;
        EXPECT_STREQ(name, c.name) << c.target;
        // The uninstaller takes every form written here.
        EXPECT_TRUE(IsUninstallFilePath(reinterpret_cast<const uint8_t*>(folder), strlen(folder),
                                        reinterpret_cast<const uint8_t*>(name), strlen(name)))
            << c.target;
    }
}

TEST(SplitUninstallPath, RefusesFieldsTheUninstallerCouldNotRead)
{
    char folder[260];
    char name[260];
    // This folder is 3 + 300 = 303 characters, too long for 260 bytes. After a refusal both fields
    // must be empty strings, not a shortened path.
    std::string longFolder = "C:\\" + std::string(300, 'd') + "\\f.txt";
    EXPECT_FALSE(SplitUninstallPath(longFolder.c_str(), "C:\\Apps\\", folder, sizeof folder, name,
                                    sizeof name));
    EXPECT_STREQ(folder, "");
    EXPECT_STREQ(name, "");
    // The relative form must fit as well: ".\" plus 258 characters is 260.
    std::string base = "C:\\A\\";
    std::string deep = base + std::string(258, 's') + "\\f.txt";
    EXPECT_FALSE(SplitUninstallPath(deep.c_str(), base.c_str(), folder, sizeof folder, name,
                                    sizeof name));
    // One character less gives 2 + 257 = 259, which together with the terminator fills the buffer
    // exactly.
    std::string fits = base + std::string(257, 's') + "\\f.txt";
    EXPECT_TRUE(SplitUninstallPath(fits.c_str(), base.c_str(), folder, sizeof folder, name,
                                   sizeof name));
    EXPECT_EQ(strlen(folder), 259u);
}

TEST(MakeUninstallKeyPath, KeepsTheKeyBelow260Bytes)
{
    // The buffer is larger than the longest key tried, so the last refusal comes from the 260-byte
    // limit on the key and not from a lack of space here.
    char key[400];
    ASSERT_TRUE(MakeUninstallKeyPath("Hello", key, sizeof key));
    EXPECT_STREQ(key, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello");
    EXPECT_FALSE(MakeUninstallKeyPath("", key, sizeof key));
    // The longest name that still fits: prefix and name make 259 characters, and the terminator is
    // the 260th byte.
    size_t room = 259 - strlen(kUninstallKeyPrefix);
    EXPECT_TRUE(MakeUninstallKeyPath(std::string(room, 't').c_str(), key, sizeof key));
    EXPECT_EQ(strlen(key), 259u);
    EXPECT_FALSE(MakeUninstallKeyPath(std::string(room + 1, 't').c_str(), key, sizeof key));
}

// A record of the uninstall data with its header.
void AppendRecord(std::vector<uint8_t>& out, uint16_t id, const std::vector<uint8_t>& body)
{
    uint8_t header[8];
    // The size in the header counts the body alone, without these eight bytes.
    EncodeRecordHeader({id, 0, static_cast<uint32_t>(body.size())}, header);
    out.insert(out.end(), header, header + 8);
    out.insert(out.end(), body.begin(), body.end());
}

// Builds a 32-bit entry count and then, for each entry, a 32-bit root, a 16-bit path length and
// the path without a terminator. A single entry "K" takes 4 + 6 + 1 = 11 bytes.
std::vector<uint8_t> RegistryListBody(const std::vector<std::pair<uint32_t, std::string>>& items)
{
    std::vector<uint8_t> body(4);
    StoreU32(body.data(), static_cast<uint32_t>(items.size()));
    for (const auto& item : items) {
        uint8_t head[6];
        StoreU32(head, item.first);
        StoreU16(head + 4, static_cast<uint16_t>(item.second.size()));
        body.insert(body.end(), head, head + 6);
        body.insert(body.end(), item.second.begin(), item.second.end());
    }
    return body;
}

TEST(ChangeRegistryListRoot, MovesOnlyTheInstalledProgramsEntry)
{
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello";
    std::vector<uint8_t> data;
    // A record of another kind in front has to be stepped over by its size before the list is
    // reached.
    AppendRecord(data, kRecordUninstallSettings, std::vector<uint8_t>(12, 0));
    // Only the fourth entry may change, since key names are compared without regard to case. The
    // second already has the new root, and the third is a different key although it begins with
    // the same text.
    AppendRecord(data, kRecordRegistryList,
                 RegistryListBody({{kRegistryRootLocalMachine, "Software\\Hello"},
                                   {kRegistryRootCurrentUser, key},
                                   {kRegistryRootLocalMachine, key + "X"},
                                   {kRegistryRootLocalMachine,
                                    "software\\microsoft\\windows\\currentversion\\uninstall\\HELLO"}}));
    uint32_t changed = ChangeRegistryListRoot(data.data(), static_cast<uint32_t>(data.size()),
                                              key.c_str(), kRegistryRootLocalMachine,
                                              kRegistryRootCurrentUser);
    EXPECT_EQ(changed, 1u);

    // Read back with the uninstaller's own reader.
    std::vector<uint8_t> stream = data;
    // The data built above has no end record, so one is added to the copy that the loader reads.
    uint8_t end[8];
    EncodeRecordHeader({kRecordEnd, kRecordFlagFinalUninstall, 0}, end);
    stream.insert(stream.end(), end, end + 8);
    // The tables are allocated through these functions and have to be freed with the same set.
    UninstallAllocator memory = {malloc, realloc, free};
    UninstallTables tables = {};
    ASSERT_EQ(LoadUninstallStream(&tables, &memory, stream.data(),
                                  static_cast<uint32_t>(stream.size())),
              kUninstallLoadOk);
    ASSERT_EQ(tables.registryCount, 4u);
    EXPECT_EQ(tables.registry[0]->root, kRegistryRootLocalMachine);
    EXPECT_EQ(tables.registry[1]->root, kRegistryRootCurrentUser);
    EXPECT_EQ(tables.registry[2]->root, kRegistryRootLocalMachine);
    EXPECT_EQ(tables.registry[3]->root, kRegistryRootCurrentUser);
    FreeUninstallTables(&tables, &memory);
}

TEST(ChangeRegistryListRoot, LeavesDamagedRecordsAlone)
{
    const std::string key = "K";
    std::vector<uint8_t> data;
    AppendRecord(data, kRecordRegistryList, RegistryListBody({{kRegistryRootLocalMachine, key}}));
    // The count claims two entries, the path of the second runs past the body.
    std::vector<uint8_t> body = RegistryListBody({{kRegistryRootLocalMachine, key}});
    StoreU32(body.data(), 2);
    // After the whole entry only this one byte follows, less than the six-byte head of another
    // entry. The first entry is still changed; reading has to stop behind it.
    body.push_back(2);
    AppendRecord(data, kRecordRegistryList, body);
    // A record whose body runs past the data.
    std::vector<uint8_t> cut;
    AppendRecord(cut, kRecordRegistryList, RegistryListBody({{kRegistryRootLocalMachine, key}}));
    // The header still states the full size, so the record is one byte short and must stay
    // untouched, although its root is complete.
    cut.resize(cut.size() - 1);
    data.insert(data.end(), cut.begin(), cut.end());
    std::vector<uint8_t> before = data;
    EXPECT_EQ(ChangeRegistryListRoot(data.data(), static_cast<uint32_t>(data.size()), "K",
                                     kRegistryRootLocalMachine, kRegistryRootCurrentUser),
              2u);
    // Only the roots of the two whole entries changed.
    size_t differing = 0;
    for (size_t i = 0; i < data.size(); ++i)
        differing += data[i] != before[i];
    // The two root values differ in a single byte, so two changed entries make two differing
    // bytes. A write into the cut record or behind an entry would raise the number.
    EXPECT_EQ(differing, 2u);
    // Offset 12 is the root of the first entry: 8 bytes of record header and 4 bytes of entry
    // count come before it.
    EXPECT_EQ(LoadU32(data.data() + 12), kRegistryRootCurrentUser);
}

}  // namespace

namespace {

struct UninstallStringCase {
    const char* command;
    const char* folder;
    const char* path;  // null: refused
};

// Quotes are removed, and the folder may be given with or without its last backslash. Refused are
// a sibling folder that merely starts with the same text, a path with "..", the folder itself and
// a command with arguments. An empty folder is refused too, though as plain text it is a prefix of
// every path.
const UninstallStringCase kUninstallStringCases[] = {
    {"\"C:\\Apps\\Hello\\Uninstal.exe\"", "C:\\Apps\\Hello\\", "C:\\Apps\\Hello\\Uninstal.exe"},
    {"C:\\Apps\\Hello\\Uninstal.exe", "C:\\Apps\\Hello", "C:\\Apps\\Hello\\Uninstal.exe"},
    {"c:\\apps\\hello\\sub\\Uninstal.exe", "C:\\Apps\\Hello\\", "c:\\apps\\hello\\sub\\Uninstal.exe"},
    {"C:\\Apps\\HelloX\\Uninstal.exe", "C:\\Apps\\Hello\\", nullptr},
    {"C:\\Apps\\Hello\\..\\..\\Windows\\evil.exe", "C:\\Apps\\Hello\\", nullptr},
    {"C:\\Windows\\evil.exe", "C:\\Apps\\Hello\\", nullptr},
    {"C:\\Apps\\Hello\\", "C:\\Apps\\Hello\\", nullptr},
    {"\"C:\\Apps\\Hello\\Uninstal.exe\" /Q", "C:\\Apps\\Hello\\", nullptr},
    {"C:\\Apps\\Hello\\Uninstal.exe", "", nullptr},
};

TEST(ParseUninstallString, TakesOnlyAProgramInsideTheInstallFolder)
{
    for (const UninstallStringCase& c : kUninstallStringCases) {
        char path[260];
        // Known text keeps an accepted row from matching by leftover contents; after a refusal the
        // buffer is not looked at.
        strcpy(path, "unchanged");
        bool ok = ParseUninstallString(c.command, c.folder, path, sizeof path);
        EXPECT_EQ(ok, c.path != nullptr) << c.command;
        if (c.path) {
            EXPECT_STREQ(path, c.path) << c.command;
        }
    }
}

}  // namespace

// The reader of the uninstall data: records as the builder and the installation program write
// them, the reader's rules, and a table of corrupted streams.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "uninstall_data.h"
#include "uninstall_writer.h"

namespace {

// Counts live blocks so that every test can check that nothing leaks and nothing is freed twice.
int g_blocks = 0;
int g_failAfter = -1;   // allocations left before one fails; -1 never
// With g_failAfter at n, the next n calls succeed and every later one fails until the value is set
// again, because it stops at 0 and does not go on to -1. A failed call leaves g_blocks alone, as
// there is no block to release.
void* TestAllocate(size_t n)
{
    if (g_failAfter == 0)
        return nullptr;
    if (g_failAfter > 0)
        --g_failAfter;
    ++g_blocks;
    return malloc(n);
}
// Draws on the same allowance as TestAllocate, so a test can make growing a table fail as well. It
// does not touch g_blocks: a block that grows or moves is still one block. The balance therefore
// holds only for blocks that began in TestAllocate.
void* TestReallocate(void* p, size_t n)
{
    if (g_failAfter == 0)
        return nullptr;
    if (g_failAfter > 0)
        --g_failAfter;
    return realloc(p, n);
}
// Counts down on each call, so releasing a block twice, or a null pointer, leaves the count below
// 0 instead of going unnoticed.
void TestRelease(void* p)
{
    --g_blocks;
    free(p);
}
const UninstallAllocator kMemory = {TestAllocate, TestReallocate, TestRelease};

class UninstallData : public ::testing::Test
{
protected:
    // Zeroed tables are the empty state that loading starts from. The loader adds to what it finds
    // there, so leftover pointers would be taken for entries.
    void SetUp() override
    {
        g_blocks = 0;
        g_failAfter = -1;
        memset(&tables, 0, sizeof tables);
    }
    void TearDown() override
    {
        // The tables are released before the count is checked, also after a failed load, so
        // whatever a refused stream left behind has to be reachable from them.
        FreeUninstallTables(&tables, &kMemory);
        EXPECT_EQ(0, g_blocks);
    }
    int Load(const Bytes& stream)
    {
        return LoadUninstallStream(&tables, &kMemory, stream.data(), (uint32_t)stream.size());
    }
    UninstallTables tables;
};

}  // namespace

TEST_F(UninstallData, AssembledStreamFillsEveryTable)
{
    Bytes s;
    PutRecord(s, kRecordTextList, TextList({"Uninstall", "Remove My app?", ""}));
    PutRecord(s, kRecordFileList, FileList({{".", "app.exe", kFileListCheckInUse},
                                            {".\\sub", "", 0},
                                            {"C:\\Windows\\Fonts", "f.ttf", kFileListFont}}));
    PutRecord(s, kRecordShortcutList, ShortcutList(2, "C:\\Menu\\My app", "", "My app.lnk"));
    PutRecord(s, kRecordUninstallSettings, Settings(3, "pre.exe", "bye.htm"));
    PutRecord(s, kRecordRegistryList,
              RegistryList({{kRegistryRootLocalMachine, "Software\\My app"}, {0, "Bogus\\Key"}}));
    // The end record stops the reading; bytes behind it are not looked at, whatever they hold.
    PutEnd(s, kRecordFlagFinalUninstall);
    PutRecord(s, kRecordFileList, FileList({{"after", "the end", 0}}));   // never read

    ASSERT_EQ(kUninstallLoadOk, Load(s));
    EXPECT_EQ(3u, tables.textCount);
    EXPECT_STREQ("Remove My app?", GetUninstallTableText(&tables, 1));
    // Index 2 is a stored empty text and index 3 lies past the list, yet both read as "". The
    // table itself tells them apart: it has a null entry behind its last text.
    EXPECT_STREQ("", GetUninstallTableText(&tables, 2));
    EXPECT_STREQ("", GetUninstallTableText(&tables, 3));
    EXPECT_EQ(nullptr, tables.texts[3]);
    ASSERT_EQ(3u, tables.fileCount);
    EXPECT_STREQ(".", tables.files[0]->folder);
    EXPECT_STREQ("app.exe", tables.files[0]->name);
    EXPECT_EQ(kFileListCheckInUse, tables.files[0]->flags);
    EXPECT_STREQ("", tables.files[1]->name);
    EXPECT_EQ(kFileListFont, tables.files[2]->flags);
    ASSERT_EQ(1u, tables.shortcutCount);
    EXPECT_EQ(2u, tables.shortcuts[0]->levels);
    EXPECT_STREQ("C:\\Menu\\My app", tables.shortcuts[0]->folder);
    EXPECT_STREQ("", tables.shortcuts[0]->secondFolder);
    EXPECT_STREQ("My app.lnk", tables.shortcuts[0]->name);
    ASSERT_EQ(2u, tables.registryCount);
    EXPECT_EQ(kRegistryRootLocalMachine, tables.registry[0]->root);
    EXPECT_STREQ("Software\\My app", tables.registry[0]->path);
    // Root 0 is loaded as it stands. The reader checks the form of an entry and leaves the meaning
    // of its root to the code that uses the table.
    EXPECT_EQ(0u, tables.registry[1]->root);
    EXPECT_EQ(3u, GetUninstallSettingsFlags(&tables));
    EXPECT_STREQ("pre.exe", GetUninstallSettingsString(&tables, kUninstallSettingsRunBefore));
    EXPECT_STREQ("bye.htm", GetUninstallSettingsString(&tables, kUninstallSettingsOpenAfter));
}

TEST_F(UninstallData, UnfinishedInstallationStillLoadsWithTextsOnly)
{
    Bytes s;
    PutRecord(s, kRecordTextList, TextList({"Uninstall"}));
    // The end record lacks kRecordFlagFinalUninstall, and the load succeeds all the same. Without
    // a settings record the flags read as 0 and the strings as null, so callers need no check of
    // their own for missing settings.
    PutEnd(s, 0);
    ASSERT_EQ(kUninstallLoadOk, Load(s));
    EXPECT_STREQ("Uninstall", GetUninstallTableText(&tables, 0));
    EXPECT_EQ(0u, tables.fileCount);
    EXPECT_EQ(0u, tables.shortcutCount);
    EXPECT_EQ(0u, tables.registryCount);
    EXPECT_EQ(0u, GetUninstallSettingsFlags(&tables));
    EXPECT_EQ(nullptr, GetUninstallSettingsString(&tables, kUninstallSettingsRunBefore));
}

TEST_F(UninstallData, LaterRecordsAddToOrReplaceEarlierOnes)
{
    // File and extension lists add up over the stream, whereas a text list or a settings record
    // takes the place of the earlier one. A repeated installation therefore keeps the first one's
    // files on the list but brings its own texts and settings.
    Bytes s;
    PutRecord(s, kRecordTextList, TextList({"old"}));
    PutRecord(s, kRecordFileList, FileList({{".", "one", 0}, {".", "two", 0}}));
    PutRecord(s, kRecordExtensionList, Extensions({"tmp", "LOG"}));
    PutRecord(s, kRecordUninstallSettings, Settings(1, "first.exe", nullptr));
    PutRecord(s, kRecordRegistryList, RegistryList({}));
    // A second installation that added to this uninstaller.
    PutRecord(s, kRecordTextList, TextList({"new", "texts"}));
    PutRecord(s, kRecordFileList, FileList({{".", "three", 0}}));
    PutRecord(s, kRecordExtensionList, Extensions({"\x01", "bak"}));
    PutRecord(s, kRecordUninstallSettings, Settings(0, nullptr, "doc.htm"));
    // A skipped record changes nothing: if it counted as an empty list, the texts "new" and
    // "texts" would be gone.
    PutRecord(s, kRecordTextList, Bytes());   // size 0: skipped
    PutEnd(s, kRecordFlagFinalUninstall);

    ASSERT_EQ(kUninstallLoadOk, Load(s));
    EXPECT_EQ(2u, tables.textCount);
    EXPECT_STREQ("new", GetUninstallTableText(&tables, 0));
    ASSERT_EQ(3u, tables.fileCount);
    EXPECT_STREQ("one", tables.files[0]->name);
    EXPECT_STREQ("three", tables.files[2]->name);
    EXPECT_EQ(0u, tables.registryCount);
    // Joining drops the empty item that ends the first list, so one end remains: 9 bytes and 7
    // bytes become 15. If it stayed, a walk over the items would stop after "LOG" and miss the
    // later ones.
    Bytes joined = Extensions({"tmp", "LOG", "\x01", "bak"});
    ASSERT_EQ(joined.size(), tables.extensionLength);
    EXPECT_EQ(0, memcmp(joined.data(), tables.extensions, joined.size()));
    // Settings are replaced as a whole and not field by field: the second record names no program,
    // so "first.exe" is gone.
    EXPECT_EQ(nullptr, GetUninstallSettingsString(&tables, kUninstallSettingsRunBefore));
    EXPECT_STREQ("doc.htm", GetUninstallSettingsString(&tables, kUninstallSettingsOpenAfter));
}

TEST_F(UninstallData, TextListsWithoutTextsLeaveNoList)
{
    Bytes s;
    PutRecord(s, kRecordTextList, TextList({"a"}));
    // The second list replaces the first and has nothing to put in its place, so the table pointer
    // becomes null again. The lookup must cope with that and still give "".
    PutRecord(s, kRecordTextList, TextList({"b"}, 0));
    PutEnd(s, 2);
    ASSERT_EQ(kUninstallLoadOk, Load(s));
    EXPECT_EQ(nullptr, tables.texts);
    EXPECT_STREQ("", GetUninstallTableText(&tables, 0));
}

TEST_F(UninstallData, CorruptedStreamsAreDataErrors)
{
    // The end record is 8 bytes without a body. Cutting 8 bytes removes it whole, cutting 3 leaves
    // part of its header, and cutting 9 also takes the last byte of the file list.
    Bytes good;
    PutRecord(good, kRecordFileList, FileList({{".", "a", 0}}));
    PutEnd(good, 2);

    // Puts a body into a well-formed record with an end record behind it, so that the body or the
    // flags are the only reason to refuse the stream.
    auto stream = [](uint16_t id, const Bytes& body, uint16_t flags = 0) {
        Bytes s;
        PutRecord(s, id, body, flags);
        PutEnd(s, 2);
        return s;
    };
    auto cut = [](Bytes b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    Bytes fileCountHigh = FileList({{".", "a", 0}});
    StoreU32(&fileCountHigh[0], 2);
    // The answer must be bad data and not lack of memory, so the count has to be held against the
    // body before it sizes an allocation. Multiplied by an entry size, it would also overflow 32
    // bits.
    Bytes fileCountHuge = FileList({{".", "a", 0}});
    StoreU32(&fileCountHuge[0], 0xFFFFFFFF);
    // The limit is tried on both sides: 259 characters fill 260 bytes with their NUL and load, one
    // more is refused.
    Bytes nameTooLong = FileList({{".", std::string(260, 'n'), 0}});
    Bytes nameLongest = FileList({{".", std::string(259, 'n'), 0}});
    Bytes shortcutCut = cut(ShortcutList(1, "C:\\M", "", "x.lnk"), 1);
    // A registry entry is a u32 root and a u16 length followed by the path. Behind the u32 count,
    // the first length stands at 4 + 4 = 8; 200 reaches far past the 3 bytes of "Key".
    Bytes regPathPast = RegistryList({{0, "Key"}});
    StoreU16(&regPathPast[8], 200);
    Bytes textPast = TextList({"abc", "de"});
    // The second text's length stands behind the 4-byte head, the first length and "abc", at 4 + 2
    // + 3 = 9. Raised from 2 to 3, it asks for one byte more than "de" has.
    StoreU16(&textPast[4 + 2 + 3], 3);
    // Settings are a 12-byte head, the flags and two string offsets, with the strings behind it.
    // Each offset must be 0 or point behind the head: 99 lies outside, and 4 in the next case
    // would read the head's own bytes as text.
    Bytes settingsOffsetOut = Settings(0, "x", nullptr);
    StoreU32(&settingsOffsetOut[4], 99);
    Bytes settingsIntoHead = Settings(0, "x", nullptr);
    StoreU32(&settingsIntoHead[8], 4);
    Bytes settingsNoNul = Settings(0, nullptr, "doc");
    settingsNoNul.pop_back();
    // An empty item ends the list. Without it the last item is complete, but the list is not
    // closed and has to be refused.
    Bytes extNoEnd = Extensions({"tmp"});
    extNoEnd.pop_back();
    Bytes extItemCut = {'t', 'm', 'p'};
    auto plus = [](Bytes b, uint8_t extra) {
        b.push_back(extra);
        return b;
    };
    // A registry path whose length was lowered from 57 to 51 (its "Uninstall" key): every field still lies inside the
    // body, but the entry no longer ends where the record does.
    Bytes regPathLowered = RegistryList(
        {{kRegistryRootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello"}});
    // Six bytes, "\Hello", are left over behind the shortened path. They are the only sign of
    // damage, since the shorter path is a valid key name that holds the entries of other programs
    // too.
    StoreU16(&regPathLowered[8], 51);
    // Two entries; the first one's path lowered to 8 ("Software").
    Bytes regTwoLowered = RegistryList({{kRegistryRootLocalMachine, "Software\\Vendor\\App"},
                                        {kRegistryRootCurrentUser, "Software\\Vendor\\App"}});
    // The reader goes on behind "Software" and takes "\Ven" for the next root and "do" for its
    // length, 0x6F64 = 28516, which the body cannot hold.
    StoreU16(&regTwoLowered[8], 8);

    struct Case {
        const char* what;
        Bytes data;
        int expected;
    };
    // The strings with a NUL inside are built with an explicit length, 22 for "Uninstall\Hello",
    // NUL, "Sample"; from the literal alone they would stop at the NUL and be good strings. In the
    // second text lists, the added bytes 0, 0 are a list of no texts, which is whole. The bytes 1,
    // 0, 1, 0, 0 are one text of length 1 whose single byte is a NUL.
    const Case cases[] = {
        {"good stream", good, kUninstallLoadOk},
        {"a 259-byte name", stream(kRecordFileList, nameLongest), kUninstallLoadOk},
        {"no end record", cut(good, 8), kUninstallLoadBadData},
        {"header cut short", cut(good, 3), kUninstallLoadBadData},
        {"body past the data", cut(good, 9), kUninstallLoadBadData},
        {"file count above the entries", stream(kRecordFileList, fileCountHigh), kUninstallLoadBadData},
        {"file count 0xFFFFFFFF", stream(kRecordFileList, fileCountHuge), kUninstallLoadBadData},
        {"file list without its flags byte", stream(kRecordFileList, cut(FileList({{".", "a", 0}}), 1)), kUninstallLoadBadData},
        {"file list of 3 bytes", stream(kRecordFileList, Bytes{1, 0, 0}), kUninstallLoadBadData},
        {"a 260-byte name", stream(kRecordFileList, nameTooLong), kUninstallLoadBadData},
        {"packed file list", stream(kRecordFileList, FileList({{".", "a", 0}}), kRecordFlagPacked), kUninstallLoadBadData},
        {"shortcut name cut", stream(kRecordShortcutList, shortcutCut), kUninstallLoadBadData},
        {"registry path past the body", stream(kRecordRegistryList, regPathPast), kUninstallLoadBadData},
        {"registry count only", stream(kRecordRegistryList, Bytes{1, 0, 0, 0}), kUninstallLoadBadData},
        {"text past the body", stream(kRecordTextList, textPast), kUninstallLoadBadData},
        {"text list of 3 bytes", stream(kRecordTextList, Bytes{1, 0, 1}), kUninstallLoadBadData},
        {"text count above the texts", stream(kRecordTextList, cut(TextList({"a", "b"}), 3)), kUninstallLoadBadData},
        {"packed text list", stream(kRecordTextList, TextList({"a"}), kRecordFlagPacked), kUninstallLoadBadData},
        {"settings of 11 bytes", stream(kRecordUninstallSettings, Bytes(11, 0)), kUninstallLoadBadData},
        {"settings offset outside", stream(kRecordUninstallSettings, settingsOffsetOut), kUninstallLoadBadData},
        {"settings offset into the head", stream(kRecordUninstallSettings, settingsIntoHead), kUninstallLoadBadData},
        {"settings string without NUL", stream(kRecordUninstallSettings, settingsNoNul), kUninstallLoadBadData},
        {"packed settings", stream(kRecordUninstallSettings, Settings(0, nullptr, nullptr), kRecordFlagPacked), kUninstallLoadBadData},
        {"extensions without empty item", stream(kRecordExtensionList, extNoEnd), kUninstallLoadBadData},
        {"extension item cut", stream(kRecordExtensionList, extItemCut), kUninstallLoadBadData},
        {"packed extensions", stream(kRecordExtensionList, Extensions({"*"}), kRecordFlagPacked), kUninstallLoadBadData},
        // Every list's entries fill their record exactly.
        {"registry path length lowered", stream(kRecordRegistryList, regPathLowered), kUninstallLoadBadData},
        {"first of two registry paths lowered", stream(kRecordRegistryList, regTwoLowered), kUninstallLoadBadData},
        {"a byte behind the registry entries", stream(kRecordRegistryList, plus(RegistryList({{0, "Key"}}), 0)), kUninstallLoadBadData},
        {"a byte behind the file entries", stream(kRecordFileList, plus(FileList({{".", "a", 0}}), 0)), kUninstallLoadBadData},
        {"a byte behind the shortcut entries", stream(kRecordShortcutList, plus(ShortcutList(1, "C:\\M", "", "x.lnk"), 0)), kUninstallLoadBadData},
        {"entries behind a count of 0", stream(kRecordFileList, plus(FileList({}), 0)), kUninstallLoadBadData},
        {"a byte behind the texts", stream(kRecordTextList, plus(TextList({"a", "b"}), 0)), kUninstallLoadBadData},
        {"a second text list cut", stream(kRecordTextList, plus(TextList({"a"}, 2), 1)), kUninstallLoadBadData},
        {"a second text list whole", stream(kRecordTextList, plus(plus(TextList({"a"}, 2), 0), 0)), kUninstallLoadOk},
        {"an item behind the empty extension item", stream(kRecordExtensionList, plus(plus(Extensions({"tmp"}), 'x'), 0)), kUninstallLoadBadData},
        // A NUL inside a counted string keeps every length right but cuts the string where it
        // is used: the removal would name another key, file or shortcut.
        {"a NUL in a registry path", stream(kRecordRegistryList, RegistryList({{kRegistryRootLocalMachine, std::string("Uninstall\\Hello\0Sample", 22)}})), kUninstallLoadBadData},
        {"a NUL ending a registry path", stream(kRecordRegistryList, RegistryList({{kRegistryRootCurrentUser, std::string("Software\\Vendor\0", 16)}})), kUninstallLoadBadData},
        {"a NUL in a file's folder", stream(kRecordFileList, FileList({{std::string(".\\a\0b", 5), "x", 0}})), kUninstallLoadBadData},
        {"a NUL in a file's name", stream(kRecordFileList, FileList({{".", std::string("a\0.txt", 6), 0}})), kUninstallLoadBadData},
        {"a NUL in a shortcut's folder", stream(kRecordShortcutList, ShortcutList(1, std::string("C:\\M\0N", 6), "", "x.lnk")), kUninstallLoadBadData},
        {"a NUL in a shortcut's second folder", stream(kRecordShortcutList, ShortcutList(1, "C:\\M", std::string("C:\\\0", 4), "x.lnk")), kUninstallLoadBadData},
        {"a NUL in a shortcut's name", stream(kRecordShortcutList, ShortcutList(0, "C:\\Desktop", "", std::string("Hello\0Sample.lnk", 16))), kUninstallLoadBadData},
        {"a NUL in a text", stream(kRecordTextList, TextList({"Uninstall", std::string("Remove\0it?", 10)})), kUninstallLoadBadData},
        {"a NUL in a second text list", stream(kRecordTextList, plus(plus(plus(plus(plus(TextList({"a"}, 2), 1), 0), 1), 0), 0)), kUninstallLoadBadData},
        {"an empty registry path", stream(kRecordRegistryList, RegistryList({{0, ""}})), kUninstallLoadOk},
    };
    for (const Case& c : cases) {
        // Each case has fresh tables, so entries from one stream cannot hide a fault in the next.
        // They are released after a refusal too, and the fixture's block count at the end covers
        // all the cases.
        UninstallTables t;
        memset(&t, 0, sizeof t);
        EXPECT_EQ(c.expected, LoadUninstallStream(&t, &kMemory, c.data.data(), (uint32_t)c.data.size()))
            << c.what;
        FreeUninstallTables(&t, &kMemory);
    }
}

// The uninstaller deletes what the file and shortcut entries name: a folder is the install folder
// or an absolute path, a name one plain component. Any other string is damage, however right its
// length: "," for "." would be a folder of whatever folder is current.
TEST_F(UninstallData, EntriesNameOnlyTheInstallFolderOrAbsolutePlaces)
{
    // A component of nothing but dots and blanks is refused, because Windows drops dots and blanks
    // at the end of a name: ". " would mean the folder itself. "name." and "..x" hold other
    // characters and pass. "/" separates like "\", so it is refused in names. A drive's root is
    // written "C:", as "C:\" has an empty component behind the separator. The relative folders
    // differ from "." (0x2E) in one bit: "," is 0x2C, "&" is 0x26, "n" is 0x6E and "/" is 0x2F.
    struct FileCase {
        std::string folder, name;
        bool loads;
    } files[] = {
        // The forms the installation program writes.
        {".", "hello.exe", true},
        {".", "", true},
        {".\\sub", "", true},
        {".\\a b\\c.d", "x.y.z", true},
        {"C:\\Windows", "greet.dll", true},
        {"c:\\Windows\\System32", "", true},
        {"C:", "boot.ini", true},
        {"\\\\server\\share", "f.txt", true},
        {"\\\\server\\share\\Apps\\Hello", "f.txt", true},
        {".", "name.", true},     // dots inside or behind other characters
        {".", "..x", true},
        // Relative folders, as one bit in "." gives them.
        {",", "greet.dll", false},
        {"&", "greet.dll", false},
        {"n", "greet.dll", false},
        {"/", "greet.dll", false},
        {"a\\b", "greet.dll", false},
        {"", "greet.dll", false},
        {"C:x", "greet.dll", false},
        {"..", "greet.dll", false},
        // Rooted without a drive, or a share without its name.
        {"\\x", "greet.dll", false},
        {"\\\\server", "f.txt", false},
        {"\\\\\\x", "f.txt", false},
        // Components that name the folder itself or one above.
        {".\\..\\..\\x", "greet.dll", false},
        {".\\.", "greet.dll", false},
        {".\\a\\...\\b", "greet.dll", false},
        {"C:\\Apps\\..\\Windows", "greet.dll", false},
        {"C:\\Apps\\. \\x", "greet.dll", false},
        {"C:\\Apps\\ ", "greet.dll", false},
        // Empty components: a trailing, doubled or lone separator.
        {".\\", "greet.dll", false},
        {".\\a\\", "greet.dll", false},
        {"C:\\", "greet.dll", false},
        {"C:\\Apps\\\\x", "greet.dll", false},
        {".\\a//b", "greet.dll", false},
        {"C:\\Apps\\a:b", "greet.dll", false},
        // Names with a folder, a drive or a stream in them, or none at all.
        {".", "..\\x", false},
        {".", "..", false},
        {".", ".", false},
        {".", " ", false},
        {".", "a\\b.txt", false},
        {".", "a/b.txt", false},
        {".", "C:b.txt", false},
        {".", "b.txt:stream", false},
    };
    // A stream of the one record loaded: its result and the entries it left in the tables (none
    // when the record is refused: a refused record adds nothing).
    struct Loaded {
        // Comparing the counts together with the result also catches a load that reports an error
        // but has already added entries.
        int result;
        uint32_t files, shortcuts;
        bool operator==(const Loaded& o) const
        {
            return result == o.result && files == o.files && shortcuts == o.shortcuts;
        }
    };
    auto load = [](uint16_t id, const Bytes& body) {
        Bytes s;
        PutRecord(s, id, body);
        PutEnd(s, 2);
        UninstallTables t;
        memset(&t, 0, sizeof t);
        Loaded loaded;
        loaded.result = LoadUninstallStream(&t, &kMemory, s.data(), (uint32_t)s.size());
        // The counts are copied before the tables are released, since they belong to the tables
        // and not to the result.
        loaded.files = t.fileCount;
        loaded.shortcuts = t.shortcutCount;
        FreeUninstallTables(&t, &kMemory);
        return loaded;
    };
    auto show = [](const Loaded& l) {
        return "result " + std::to_string(l.result) + ", " + std::to_string(l.files) + " files, " +
               std::to_string(l.shortcuts) + " shortcuts";
    };
    const Loaded refused = {kUninstallLoadBadData, 0, 0};
    for (const FileCase& c : files) {
        const Loaded expected = c.loads ? Loaded{kUninstallLoadOk, 2, 0} : refused;
        // A good entry stands in front of the tried one. A load must therefore give 2 files, and a
        // refusal 0 rather than 1: one bad entry discards the whole record, the good entry
        // included.
        Loaded got = load(kRecordFileList, FileList({{".", "first", 0}, {c.folder, c.name, 0}}));
        EXPECT_TRUE(got == expected)
            << "folder \"" << c.folder << "\", name \"" << c.name << "\": " << show(got)
            << ", not " << show(expected);
    }

    // Shortcut folders have to be absolute; "." is refused here, although it is the install folder
    // in a file entry. The second folder may be empty, but if present it follows the same rules as
    // the first.
    struct ShortcutCase {
        std::string folder, second, name;
        bool loads;
    } shortcuts[] = {
        {"C:\\Users\\me\\Start Menu\\Programs\\Hello", "", "Hello.lnk", true},
        {"C:\\Users\\me\\Desktop", "C:\\Users\\Public\\Desktop", "Hello.pif", true},
        {"\\\\server\\profiles\\me\\Desktop", "", "Hello.lnk", true},
        {"", "", "", true},
        {"Programs\\Hello", "", "Hello.lnk", false},
        {".", "", "Hello.lnk", false},
        {"C:\\Menu\\..\\..", "", "Hello.lnk", false},
        {"C:\\Menu\\", "", "Hello.lnk", false},
        {"C:\\Menu", "Desktop", "Hello.lnk", false},
        {"C:\\Menu", "C:\\Desktop\\.", "Hello.lnk", false},
        {"C:\\Menu", "", "..\\Hello.lnk", false},
        {"C:\\Menu", "", "Sub\\Hello.lnk", false},
        {"C:\\Menu", "", "..", false},
    };
    for (const ShortcutCase& c : shortcuts) {
        const Loaded expected = c.loads ? Loaded{kUninstallLoadOk, 0, 1} : refused;
        Loaded got = load(kRecordShortcutList, ShortcutList({{1, c.folder, c.second, c.name}}));
        EXPECT_TRUE(got == expected)
            << "folder \"" << c.folder << "\", second \"" << c.second << "\", name \""
            << c.name << "\": " << show(got) << ", not " << show(expected);
    }
}

TEST_F(UninstallData, BadRecordLeavesTheTablesAsTheyWere)
{
    Bytes s;
    PutRecord(s, kRecordFileList, FileList({{".", "kept", 0}}));
    // The first of the two entries is whole and the second lacks its last byte. Neither "b" nor
    // "c" may be added, so a record must be checked to its end before the tables change, while
    // "kept" from the record before stays.
    Bytes bad = FileList({{".", "b", 0}, {".", "c", 0}});
    bad.pop_back();
    PutRecord(s, kRecordFileList, bad);
    PutEnd(s, 2);
    EXPECT_EQ(kUninstallLoadBadData, Load(s));
    ASSERT_EQ(1u, tables.fileCount);
    EXPECT_STREQ("kept", tables.files[0]->name);
}

TEST_F(UninstallData, OutOfMemoryIsReportedAndNothingLeaks)
{
    Bytes s;
    PutRecord(s, kRecordTextList, TextList({"t"}));
    PutRecord(s, kRecordFileList, FileList({{".", "a", 0}, {".", "b", 0}, {".", "c", 0}}));
    PutRecord(s, kRecordExtensionList, Extensions({"x"}));
    PutRecord(s, kRecordUninstallSettings, Settings(0, "p", nullptr));
    PutEnd(s, 2);
    // Fail the 1st, 2nd, ... allocation in turn: each run gives 7 until none fails.
    int failures = 0;
    // Run n lets n allocations succeed and fails from there on, so the break point moves through
    // the whole load. The limit of 20 must stay above the number of allocations a full load makes,
    // or the loop ends without reaching a success.
    for (int n = 0; n < 20; ++n) {
        UninstallTables t;
        memset(&t, 0, sizeof t);
        g_failAfter = n;
        int result = LoadUninstallStream(&t, &kMemory, s.data(), (uint32_t)s.size());
        // Switched off before the release, so the limit applies to the load alone.
        g_failAfter = -1;
        FreeUninstallTables(&t, &kMemory);
        EXPECT_EQ(0, g_blocks) << n;
        if (result == kUninstallLoadOk)
            break;
        EXPECT_EQ(kUninstallLoadNoMemory, result) << n;
        ++failures;
    }
    // Guards the loop itself: if the loader stopped using the given allocator, the first run would
    // succeed and nothing would have been tried.
    EXPECT_GE(failures, 6);   // text block, table, 3 entries, extensions, settings
}

// The version's prepared records as the package carries them: the installation program appends
// them unchanged, so it takes only what the builder writes and the uninstaller reads whole.
TEST(VersionUninstallData, OnlyTheBuildersRecordsEachWhole)
{
    auto records = [](std::vector<std::pair<uint16_t, Bytes>> list, uint16_t flags = 0) {
        Bytes b;
        for (const auto& r : list)
            PutRecord(b, r.first, r.second, flags);
        return b;
    };
    const char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Sample";
    const Bytes settings = Settings(kUninstallWaitForProgram, "before.exe", "after.txt");
    const Bytes keys = RegistryList(
        {{kRegistryRootLocalMachine, kKey}, {kRegistryRootCurrentUser, "Software\\Hello Vendor"}});
    Bytes keyWithNul = RegistryList({{kRegistryRootLocalMachine, kKey}});
    // Confirms the index before it is used: count, root and length take 4 + 4 + 2 bytes, and the
    // blank is character 57 of the path. A changed key text fails here instead of silently
    // damaging another letter.
    ASSERT_EQ(' ', keyWithNul[4 + 4 + 2 + 57]);
    keyWithNul[4 + 4 + 2 + 57] = 0;   // the blank in "Hello Sample"
    // An end record among these would stop the uninstaller's reader, and everything appended after
    // it would be lost.
    Bytes withEnd = records({{kRecordUninstallSettings, settings}});
    PutEnd(withEnd, 0);
    // Stricter than the stream loader, which skips a record of size 0: here the same record makes
    // the data invalid.
    Bytes zeroSized = records({{kRecordUninstallSettings, settings}});
    PutRecord(zeroSized, kRecordRegistryList, {});
    Bytes cut = records({{kRecordUninstallSettings, settings}, {kRecordRegistryList, keys}});
    cut.pop_back();
    Bytes longer = records({{kRecordUninstallSettings, settings}});
    longer.push_back(0);
    Bytes badOffset = Settings(0, "x", nullptr);
    StoreU32(&badOffset[4], 99);

    // The settings record is required and the registry keys are optional. Twelve zero bytes are
    // enough for settings, flags 0 and two offsets of 0 that name no string, while keys alone or
    // no data at all are refused.
    const struct {
        const char* what;
        Bytes data;
        bool valid;
    } cases[] = {
        {"settings of zeros", records({{kRecordUninstallSettings, Bytes(12, 0)}}), true},
        {"settings and keys", records({{kRecordUninstallSettings, settings}, {kRecordRegistryList, keys}}), true},
        {"nothing", {}, false},
        {"keys without settings", records({{kRecordRegistryList, keys}}), false},
        {"settings with an id bit changed", records({{kRecordUninstallSettings ^ 0x2, settings}, {kRecordRegistryList, keys}}), false},
        {"keys with an id bit changed", records({{kRecordUninstallSettings, settings}, {kRecordRegistryList ^ 0x4, keys}}), false},
        {"a text list among them", records({{kRecordUninstallSettings, settings}, {kRecordTextList, TextList({"a"})}}), false},
        {"packed records", records({{kRecordUninstallSettings, settings}}, kRecordFlagPacked), false},
        {"an end record inside", withEnd, false},
        {"a record of size 0 at the end", zeroSized, false},
        {"the last record cut", cut, false},
        {"a byte behind the records", longer, false},
        {"a NUL in a key", records({{kRecordUninstallSettings, settings}, {kRecordRegistryList, keyWithNul}}), false},
        {"a settings offset outside", records({{kRecordUninstallSettings, badOffset}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.valid, IsVersionUninstallData(c.data.data(), (uint32_t)c.data.size()));
    }
}

// The builder's file entries, walked with the installation program's entry readers.
#include <gtest/gtest.h>

#include <functional>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "custom_exception.h"
#include "data.h"
#include "engine_strings.h"
#include "fileentries.h"
#include "source_file.h"
#include "package_records.h"
#include "record_test_support.h"

namespace {

// Gives the fields recognisable values, so that one written at another's place is noticed. The
// version block and times are filled whatever the flags say; whether they reach the entry depends
// on the flags alone.
FileEntryValues Values(DWORD flags)
{
    FileEntryValues v = {};
    v.checksum = 0x2AB;
    v.size = 3;
    v.offset = 700;
    v.packedLength = 19;
    v.flags = flags;
    v.secondFlags = 0x1000;
    v.kind = 0;
    v.baseVersion = 0;
    v.baseEntry = 5;
    // Gives 0xA0 to 0xB3, a different value for each byte, so a shifted or reordered block fails
    // the comparison.
    for (int i = 0; i < 20; i++)
        v.versionBlock[i] = (BYTE)(0xA0 + i);
    // The index goes into both halves of each time, which tells the three apart: the last write
    // time ends in 2 in both.
    for (int t = 0; t < 3; t++) {
        v.times[t].dwLowDateTime = 0x11110000u + t;
        v.times[t].dwHighDateTime = 0x01D00000u + t;
    }
    return v;
}

// Returns exactly the bytes WriteFileEntry appended. An exception from it passes through to the
// caller, which the length test below relies on by calling it only with an entry that fits.
std::vector<uint8_t> EntryBytes(const CData& version, const CFileItem& item, const FileEntryValues& v)
{
    CMemFile list;
    WriteFileEntry(list, version, item, v);
    std::vector<uint8_t> b((size_t)list.GetLength());
    // Writing left the position at the end, where a read would return nothing.
    list.SeekToBegin();
    list.Read(b.data(), (UINT)b.size());
    return b;
}

// The count must not exceed the strings the entry holds. There are nine, and a tenth only when the
// destination is the custom folder.
std::vector<std::string> Strings(const uint8_t* entry, uint32_t n)
{
    std::vector<std::string> s;
    for (uint32_t i = 0; i < n; i++)
        s.push_back(GetFileEntryString(entry, i));
    return s;
}

}  // namespace

TEST(FileEntry, LengthAndStringPositionsWithAndWithoutBlocks)
{
    CData version;
    version.m_strTitle = "my app";
    CFileItem item("bin\\app.exe");
    // The capital in the placeholder matters: #Title gives the title with its first letter raised,
    // \"My app\", while #title leaves it as \"my app\".
    item.m_strMenuName = "#Title";
    item.m_strMenuFolder = "#title";
    item.m_strMenuArgs = "-m";
    item.m_strIconFile = "app.ico";
    item.m_nIconIndex = 2;
    item.m_strDesktopName = "App";
    item.m_strDesktopArgs = "-d";
    item.m_strDesktopIcon = "d.ico";
    item.m_strRunArgs = "-r";
    item.m_nDestination = FDEST_APPDATA;
    item.m_strCustomDest = "C:\\custom";   // ignored: not the custom folder type
    // The order is the order in the entry: file name, menu folder, menu shortcut, its arguments
    // and icon, desktop shortcut, its arguments and icon, run arguments. Shortcut names gain .lnk.
    const std::vector<std::string> expected = {"bin\\app.exe", "my app", "My app.lnk", "-m",
                                               "app.ico", "App.lnk", "-d", "d.ico", "-r"};
    // Each string takes its length plus a terminating null. Here that is 61 bytes, so an entry
    // without blocks is 44 + 61 = 105 bytes long.
    uint32_t stringBytes = 0;
    for (const std::string& s : expected)
        stringBytes += (uint32_t)s.size() + 1;

    // The fixed part is 44 bytes, the version block adds 20 and the three times add 3 * 8 = 24, so
    // both together put the strings at 88. The translation flag adds nothing, as it belongs to the
    // same version block.
    struct Case {
        DWORD flags;
        uint32_t stringsAt;
    } cases[] = {
        {0, 44},
        {kEntryCompareVersions, 64},
        {kEntryCompareVersions | kEntryTranslationKnown, 64},
        {kEntryHasTimes, 68},
        {kEntryCompareVersions | kEntryHasTimes, 88},
    };
    for (const Case& c : cases) {
        FileEntryValues v = Values(c.flags);
        std::vector<uint8_t> e = EntryBytes(version, item, v);
        // The checks below read at offsets into the buffer, so a wrong size has to end the test
        // here.
        ASSERT_EQ(c.stringsAt + stringBytes, e.size()) << c.flags;
        const uint8_t* b = e.data();
        // The stored length covers the whole entry, blocks and strings included; stepping to the
        // next entry depends on that.
        EXPECT_EQ(e.size(), LoadU16(b + kEntryLength));
        EXPECT_EQ(b + e.size(), NextFileEntry(b));
        EXPECT_EQ(c.stringsAt, FileEntryStringsOffset(b));
        EXPECT_EQ(expected, Strings(b, 9));
        EXPECT_EQ(0, LoadU16(b + kEntryKind));
        EXPECT_EQ(2, LoadU16(b + kEntryIconIndex));
        EXPECT_EQ(700u, LoadU32(b + kEntryDataOffset));
        EXPECT_EQ(19u, LoadU32(b + kEntryPackedLength));
        EXPECT_EQ(0u, LoadU32(b + kEntryReserved));
        EXPECT_EQ(3u, LoadU32(b + kEntryFileSize));
        EXPECT_EQ(0x2ABu, LoadU32(b + kEntryChecksum));
        EXPECT_EQ(c.flags, LoadU32(b + kEntryFlags));
        EXPECT_EQ(0x1000u, LoadU32(b + kEntrySecondFlags));
        EXPECT_EQ((uint32_t)FDEST_APPDATA, LoadU32(b + kEntryFolderType));
        EXPECT_EQ(0, LoadU16(b + kEntryBaseVersion));
        EXPECT_EQ(5u, LoadU32(b + kEntryBaseEntry));
        // Optional blocks follow the fixed part in a set order, version block first. The position
        // advances only past a block that is there, so the times are found at 44 or 64.
        uint32_t at = kFileEntryFixedSize;
        if (c.flags & kEntryVersionBlockFlags) {
            EXPECT_EQ(0, memcmp(b + at, v.versionBlock, 20));
            at += 20;
        }
        if (c.flags & kEntryHasTimes) {
            // The last write time is the third of three 8-byte values, at 2 * 8 = 16, with its low
            // half first.
            EXPECT_EQ(0x11110002u, LoadU32(b + at + 16));   // last write, low part
            EXPECT_EQ(0x01D00002u, LoadU32(b + at + 20));
        }
    }
}

// Arguments, icons and folders are set on all rows, but the entry keeps them only when the
// shortcut they belong to has a name. A dropped string stays as an empty one, so the positions of
// the later strings do not move.
TEST(FileEntry, ShortcutStringsOnlyWithTheirNamesAndTheCustomFolder)
{
    CData version;
    version.m_strTitle = "zed";
    struct Case {
        const char *menuName, *menuFolder, *desktopName;
        int destination;
        std::vector<std::string> strings;
        // The icon index goes with the menu shortcut: it is 4 only in the row with a menu name,
        // and 0 even where a desktop shortcut is written.
        WORD icon;
    } cases[] = {
        {"Run", "", "", FDEST_INSTALLDIR, {"f.txt", "", "Run.lnk", "-m", "i.ico", "", "", "", ""}, 4},
        {"", "Menu", "", FDEST_INSTALLDIR, {"f.txt", "", "", "", "", "", "", "", ""}, 0},
        {"", "", "Desk #Title", FDEST_SYSTEM, {"f.txt", "", "", "", "", "Desk Zed.lnk", "-d", "d.ico", ""}, 0},
        {"", "", "", FDEST_OTHER, {"f.txt", "", "", "", "", "", "", "", "", "#ProgramFiles#\\zed"}, 0},
    };
    for (const Case& c : cases) {
        CFileItem item("f.txt");
        item.m_strMenuName = c.menuName;
        item.m_strMenuFolder = c.menuFolder;
        item.m_strMenuArgs = "-m";
        item.m_strIconFile = "i.ico";
        item.m_nIconIndex = 4;
        item.m_strDesktopName = c.desktopName;
        item.m_strDesktopArgs = "-d";
        item.m_strDesktopIcon = "d.ico";
        // The custom path is passed for each destination type, yet only FDEST_OTHER writes it, as
        // the tenth string. #title is replaced in it and #ProgramFiles# is left as it stands.
        item.SetDestination(c.destination, "#ProgramFiles#\\#title");
        std::vector<uint8_t> e = EntryBytes(version, item, Values(0));
        EXPECT_EQ(c.strings, Strings(e.data(), (uint32_t)c.strings.size())) << c.menuName << c.desktopName;
        EXPECT_EQ(c.icon, LoadU16(e.data() + kEntryIconIndex));
        // Exactly the listed strings fill the entry.
        const char* last = GetFileEntryString(e.data(), (uint32_t)c.strings.size() - 1);
        // Reading by index would not notice an extra string, so the end of the last listed one is
        // compared with the end of the entry. That catches a custom folder written for another
        // destination type.
        EXPECT_EQ((const char*)e.data() + e.size(), last + strlen(last) + 1);
    }
}

TEST(FileEntry, ListRecordReadsBackEntryByEntry)
{
    CData version;
    // Both entries are appended to one memory file, back to back, and only then wrapped in a
    // record with their count.
    CMemFile entries;
    CFileItem uninstaller("Uninstal.exe");
    FileEntryValues u = Values(0);
    u.kind = kEntryKindUninstaller;
    WriteFileEntry(entries, version, uninstaller, u);
    CFileItem other("docs\\readme.txt");
    other.SetDestination(FDEST_OTHER, "D:\\Docs");
    // This entry has the times and the first has not, so the string offset differs between them
    // and has to come from each entry's own flags.
    WriteFileEntry(entries, version, other, Values(kEntryHasTimes));
    std::vector<ReadBackRecord> records =
        WriteAndReadBack([&](CPackWriter& w, CFile&) { WriteFileEntryList(w, 2, entries); });
    const std::vector<uint8_t>& list = OnlyRecord(records, kRecordFileEntryList).body;
    uint32_t count = 0;
    const uint8_t* entry = nullptr;
    // Supplies the count and the first entry. The walk below trusts the lengths stored in the
    // entries, so it must not start if this fails.
    ASSERT_TRUE(CheckFileEntryList(list.data(), (uint32_t)list.size(), &count, &entry));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(kEntryKindUninstaller, LoadU16(entry + kEntryKind));
    EXPECT_STREQ("Uninstal.exe", GetFileEntryString(entry, 0));
    entry = NextFileEntry(entry);
    EXPECT_STREQ("docs\\readme.txt", GetFileEntryString(entry, 0));
    EXPECT_STREQ("D:\\Docs", GetFileEntryString(entry, kEntryCustomFolder));
    // Stepping past the last entry has to land exactly on the end of the record, with no bytes
    // left over.
    EXPECT_EQ(list.data() + list.size(), NextFileEntry(entry));
}

// The length field is 16 bits wide, so 65535 is the longest entry. The test tries the largest that
// fits, then one byte more, which would wrap to 0 in the field and break the walk from entry to
// entry.
TEST(FileEntry, EntryPastTheLengthFieldStopsTheBuild)
{
    CData version;
    CFileItem item("f.txt");
    // 44 + 9 strings: "f.txt" (6) + 7 empty (7) + run arguments (n + 1).
    const int fits = 65535 - 44 - 6 - 7 - 1;
    // The fixed part and the other strings leave 65535 - 58 = 65477 characters for the run
    // arguments.
    item.m_strRunArgs = CString('a', fits);
    std::vector<uint8_t> e = EntryBytes(version, item, Values(0));
    EXPECT_EQ(65535u, e.size());
    EXPECT_EQ(65535, LoadU16(e.data()));

    item.m_strRunArgs = CString('a', fits + 1);
    CMemFile list;
    // Without this flag a build that raised no exception would pass, because the checks sit inside
    // the handler.
    bool thrown = false;
    try {
        WriteFileEntry(list, version, item, Values(0));
    } catch (cCustomException* ex) {
        thrown = true;
        char text[512];
        EXPECT_TRUE(ex->GetErrorMessage(text, sizeof text));
        CString format, expected;
        ASSERT_TRUE(format.LoadString(IDS_BUILD_ENTRY_TOO_LONG));
        // The message names the file, the length it would have had and the limit, in that order.
        expected.Format(format, "f.txt", 65536u, 65535u);
        EXPECT_STREQ((LPCSTR)expected, text);
        // MFC exceptions are thrown as pointers, and whoever catches one must delete it.
        ex->Delete();
    }
    EXPECT_TRUE(thrown);
    // A partly written entry would spoil the list for its readers, so the failure must come before
    // the first byte goes out.
    EXPECT_EQ(0u, list.GetLength()) << "nothing of the entry is written";
}

TEST(FileEntry, VersionBlockFromTheFilesVersionInformation)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    // A system library is used because it is present on any Windows machine and carries version
    // information.
    std::string dll = std::string(system) + "\\kernel32.dll";
    BYTE block[20];
    // The fill is neither zero nor plausible data, so bytes the function leaves alone cannot pass
    // for the zero expected below.
    memset(block, 0xCC, sizeof block);
    DWORD bits = GetFileVersionBlock(dll.c_str(), block);
    EXPECT_EQ(kEntryCompareVersions, bits & kEntryCompareVersions);
    EXPECT_NE(0u, LoadU32(block));   // file version, most significant word
    // Whether a translation is found depends on the machine's own file, so both outcomes are
    // accepted, as long as the flag and the last four bytes of the block agree.
    if (bits & kEntryTranslationKnown) {
        EXPECT_NE(0u, LoadU32(block + 16));
    } else {
        EXPECT_EQ(0u, LoadU32(block + 16));
    }

    WriteFileBytes("plain.txt", std::vector<uint8_t>(10, 'x'));
    memset(block, 0xCC, sizeof block);
    // A file without version information and a file that does not exist give the same result, no
    // flags, and neither raises an error.
    EXPECT_EQ(0u, GetFileVersionBlock("plain.txt", block));
    EXPECT_EQ(0u, GetFileVersionBlock("missing.dll", block));
}

// Version bits from the file count only if the item has FIO_SKIPIFNEWER, and FIO_ALWAYS gives
// 0xFE000 by itself. The times flag does not depend on the item. The row starting at 0x4 lists
// item bits that must not reach the entry. In the last row 4 << 24 is bit 26, already part of
// 0xFC000000, so the result is just that value.
TEST(FileEntry, FlagsFromTheItemAndTheFile)
{
    struct Case {
        DWORD item, versionBits;
        bool times;
        DWORD expected;
    } cases[] = {
        {FIO_ALWAYS, 0, false, 0xFE000},
        {FIO_ALWAYS | FIO_SKIPIFNEWER, 0, false, 0xFE000},   // no version information
        {FIO_SKIPIFNEWER, kEntryCompareVersions, false, kEntryCompareVersions},
        {FIO_SKIPIFNEWER, kEntryCompareVersions | kEntryTranslationKnown, true,
         kEntryCompareVersions | kEntryTranslationKnown | kEntryHasTimes},
        {0, kEntryCompareVersions | kEntryTranslationKnown, false, 0},   // the item does not compare
        {0x4 | 0x8 | 0x10 | 0x20 | FIO_WEBPART | FIO_MENUALLUSERS | FIO_DESKTOPALLUSERS, 0, false, 0},
        {0x1 | FIO_SKIPIFEXISTS | FIO_NOUNINSTALL | FIO_NOINSTALL | FIO_FOLDERONLY | FIO_SHAREDCOUNT |
             FIO_SCREENSAVER | FIO_REGISTER,
         0, true, 0x1 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | kEntryHasTimes},
        {(4u << 24) | FIO_VIEW | FIO_WAIT | FIO_WAITEXTRA | 0x40000000 | FIO_AFTERREBOOT, 0, false,
         0xFC000000 | (4u << 24)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetFileEntryFlags(c.item, c.versionBits, c.times)) << std::hex << c.item;
}

TEST(FileEntry, SecondFlagsFromTheReservedWordAndTheSourceFile)
{
    // The extension is in capitals to show that it is recognised whatever its case.
    WriteFileBytes("script.REG", std::vector<uint8_t>(4, 'r'));
    WriteFileBytes("types.tlb", std::vector<uint8_t>(4, 't'));
    WriteFileBytes("locked.dat", std::vector<uint8_t>(4, 'l'));
    SetFileAttributesA("locked.dat", FILE_ATTRIBUTE_READONLY);
    CFileItem item("x");
    // The low four bits must not come through: 0x10F gives 0x100 in each row.
    item.m_nReserved = 0x10F;
    // The script is tried with and without kEntryRegister: its kind is recorded only for a file
    // that is to be registered.
    struct Case {
        const char* path;
        DWORD entryFlags;
        DWORD expected;
    } cases[] = {
        {"script.REG", kEntryRegister, 0x100 | kEntryRegistryScript},
        {"script.REG", 0, 0x100},
        {"types.tlb", kEntryRegister, 0x100 | kEntryTypeLibrary},
        {"locked.dat", kEntryRegister, 0x100 | kEntryReadOnly},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetFileEntrySecondFlags(item, c.path, c.entryFlags)) << c.path;
    // Windows refuses to overwrite or delete a read-only file, so leaving the attribute set would
    // make a later run fail when it writes this file.
    SetFileAttributesA("locked.dat", FILE_ATTRIBUTE_NORMAL);
}

TEST(SourceFile, TimesAsItWasOpened)
{
    WriteFileBytes("timed.txt", std::vector<uint8_t>(4, 't'));
    FILETIME set[3];
    // The three times differ only in their high halves, enough to show if one is returned in place
    // of another.
    for (int t = 0; t < 3; t++) {
        set[t].dwLowDateTime = 0x12340000u;
        set[t].dwHighDateTime = 0x01C00000u + (DWORD)t;
    }
    HANDLE h = CreateFileA("timed.txt", GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    SetFileTime(h, &set[0], &set[1], &set[2]);
    // The handle was opened without sharing, so the source could not be opened until it is closed.
    CloseHandle(h);
    CSourceFile file("timed.txt");
    EXPECT_EQ(4u, file.Length());
    // Written after it was opened: the times stay those of the bytes that were there.
    WriteFileBytes("timed.txt", std::vector<uint8_t>(4, 'u'));
    FILETIME got[3] = {};
    file.GetTimes(got);
    // The last write time is the third (creation times are not kept by every file system).
    EXPECT_EQ(set[2].dwHighDateTime, got[2].dwHighDateTime);
    EXPECT_EQ(set[2].dwLowDateTime, got[2].dwLowDateTime);
    // The rewrite has the same 4 bytes of length, so the size alone could not reveal it.
    EXPECT_FALSE(file.HeldStill());
}

// A source is read beside any other program that has it open, and a program may replace or
// delete it meanwhile; what the build read is the file as it opened it.
TEST(SourceFile, ReadBesideOtherPrograms)
{
    struct Case
    {
        const char* other;
        DWORD access;
    } cases[] = {
        {"read", GENERIC_READ},
        {"written", GENERIC_WRITE},
        {"read and written", GENERIC_READ | GENERIC_WRITE},
    };
    std::vector<uint8_t> bytes(100000);
    // i * 7 alone repeats every 256 bytes; i / 300 shifts the pattern as it goes. Bytes 0 and 256
    // are both 0 but byte 512 is 1, so a block read twice or from the wrong place alters the data.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (uint8_t)(i * 7 + i / 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        WriteFileBytes("opened.txt", bytes);
        // Sharing is granted here so that the source can be opened at all; the source in turn has
        // to tolerate the access this handle already has.
        HANDLE other = CreateFileA("opened.txt", c.access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, other);
        CSourceFile file("opened.txt");
        // This handle does not share deletion, so while it was open the renaming below would fail.
        CloseHandle(other);
        FILETIME got[3];
        // Cleared first, so a time other than zero can only have come from GetTimes.
        memset(got, 0, sizeof got);
        file.GetTimes(got);
        EXPECT_TRUE(got[2].dwLowDateTime != 0 || got[2].dwHighDateTime != 0);
        // Moved aside and replaced while open (as a build places its new output over an
        // earlier one that another build reads), then deleted: the read gives the file that
        // was opened.
        WriteFileBytes("newer.txt", std::vector<uint8_t>(bytes.size(), 'n'));
        // Renaming and deleting an open file work only if its holder shares deletion, so these
        // steps also check how CSourceFile opens it.
        ASSERT_TRUE(MoveFileA("opened.txt", "aside.txt")) << GetLastError();
        ASSERT_TRUE(MoveFileA("newer.txt", "opened.txt")) << GetLastError();
        ASSERT_TRUE(DeleteFileA("aside.txt")) << GetLastError();
        SourceRead read = file.ReadWhole();
        EXPECT_EQ(bytes.size(), read.count);
        // The replacement has the same length, so the count fits either file; the checksum is what
        // shows that the original bytes were read.
        EXPECT_EQ(RotateAddChecksum(0, bytes.data(), bytes.size()), read.checksum);
        EXPECT_TRUE(file.HeldStill());
    }
    // The constructor opens the file, so a missing one is reported there, by an exception thrown
    // as a pointer in the MFC way.
    EXPECT_THROW(CSourceFile("missing.txt"), CFileException*);
}

// HeldStill: the bytes read are the file's of one moment unless it was written in place or cut.
TEST(SourceFile, HeldStillUnlessWrittenOrCut)
{
    struct Case
    {
        const char* change;
        // Receives a handle positioned at the start of the file, so the in-place change overwrites
        // the first two bytes and leaves the length at 5000. Appending also moves the write time
        // but keeps those 5000 bytes, and still counts as held still; a changed time alone is
        // therefore not enough for a no.
        std::function<void(HANDLE)> make;
        bool still;
    } cases[] = {
        {"none", [](HANDLE) {}, true},
        {"appended", [](HANDLE h) { SetFilePointer(h, 0, NULL, FILE_END); DWORD n; WriteFile(h, "more", 4, &n, NULL); }, true},
        {"written in place", [](HANDLE h) { DWORD n; WriteFile(h, "XY", 2, &n, NULL); }, false},
        {"cut", [](HANDLE h) { SetFilePointer(h, 10, NULL, FILE_BEGIN); SetEndOfFile(h); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        WriteFileBytes("still.txt", std::vector<uint8_t>(5000, 's'));
        // A write time set well in the past, so that any write moves it whatever the clock's
        // resolution.
        HANDLE h = CreateFileA("still.txt", GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        FILETIME past = {0x12340000u, 0x01C00000u};
        // The null arguments leave the creation and access times as they are.
        SetFileTime(h, NULL, NULL, &past);
        CloseHandle(h);
        // Opened after the old time is set and before the change, so the state it starts from is
        // the one the change departs from.
        CSourceFile file("still.txt");
        // The other program's handle, through which it changes the file.
        h = CreateFileA("still.txt", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                        OPEN_EXISTING, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        c.make(h);
        // Closed before the check, since Windows may not bring the last write time up to date
        // until the writing handle is closed.
        CloseHandle(h);
        EXPECT_EQ(c.still, file.HeldStill());
    }
}

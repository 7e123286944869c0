// Target-path rules without the file system: entry names that must stay below their folder,
// the temporary-name sequence and its end, and the free-space comparison.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "target_rules.h"

namespace {

// The rule judges whole path components: "..data" and "x..y" pass, while a component of only dots,
// or dots and a space, fails. "sub\.." fails too, although it would only lead back to the starting
// folder. Rooted names, drive prefixes and stream names are refused as well.
TEST(EntryNames, OnlyNamesThatStayBelowTheirFolderAreSafe)
{
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"readme.txt", true},
        {"bin\\tool.exe", true},
        {"a/b/c.dat", true},
        {".\\x.txt", true},
        {"..data", true},          // a name that merely starts with dots
        {"x..y\\z", true},
        {"", false},
        {"..", false},
        {"..\\evil.exe", false},
        {"sub\\..\\..\\evil.exe", false},
        {"sub/../../evil.exe", false},
        {"sub\\...\\evil.exe", false},
        {"sub\\.. \\evil.exe", false},
        {"sub\\..", false},
        {"\\Windows\\evil.exe", false},
        {"/etc/evil", false},
        {"\\\\server\\share\\evil", false},
        {"C:\\evil.exe", false},
        {"C:evil.exe", false},
        {"file.txt:stream", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.safe, IsSafeEntryName(c.name)) << '"' << c.name << '"';
    // A null name counts as unsafe.
    EXPECT_FALSE(IsSafeEntryName(nullptr));
}

TEST(TemporaryNames, LastLetterRunsFromAToZThenStops)
{
    char path[32] = "C:\\d\\f.$$A";
    std::string seen;
    // The letter is recorded before the next name is asked for, so A is included and Z is seen
    // before the call that returns false. Index 9 is the last character of the path.
    do
        seen += path[9];
    while (NextTemporaryName(path));
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRSTUVWXYZ", seen);
    EXPECT_STREQ("C:\\d\\f.$$Z", path) << "the last name is kept as it was";

    // Endings without a successor, and the empty string, must give false and leave the buffer
    // untouched.
    for (const char* stop : {"x.$$z", "x.$$\\", "x.$$1", ""}) {
        char p[16];
        strcpy(p, stop);
        EXPECT_FALSE(NextTemporaryName(p)) << stop;
        EXPECT_STREQ(stop, p);
    }
}

TEST(FreeSpace, LargeAndUnknownFreeSpaceIsNeverShort)
{
    // 2 TB is 2^31 KB, one more than an int32_t holds, so 2 TB less 1 KB is the largest exact
    // result. Cut to 32 bits, 5 TB would look like 1 TB, a plausible but wrong figure.
    const uint64_t TB = 1ull << 40;
    EXPECT_EQ(0, FreeBytesToKb(1023));
    EXPECT_EQ(1, FreeBytesToKb(1024));
    EXPECT_EQ(0x7FFFFFFF, FreeBytesToKb(2 * TB - 1024));
    EXPECT_EQ(kFreeSpaceTooLarge, FreeBytesToKb(2 * TB));
    EXPECT_EQ(kFreeSpaceTooLarge, FreeBytesToKb(3 * TB));
    EXPECT_EQ(kFreeSpaceTooLarge, FreeBytesToKb(5 * TB));

    // Needed and free are in KB. Equal amounts count as short, even 0 and 0. Cut to 32 bits,
    // 5000000000 would become 705032704 and seem to fit. The two special free values are never
    // short.
    struct Case {
        uint64_t needed;
        int32_t free;
        bool shortOfSpace;
    } cases[] = {
        {10, 11, false}, {10, 10, true}, {11, 10, true}, {0, 0, true},
        {5000000000ull, 0x7FFFFFFF, true},  // needed counted beyond 32 bits
        {0xFFFFFFFFull, kFreeSpaceTooLarge, false},
        {1, kFreeSpaceUnknown, false},
        {1, FreeBytesToKb(3 * TB), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shortOfSpace, IsSpaceShort(c.needed, c.free)) << c.needed << " " << c.free;
}

// A started cluster counts in full: 4097 bytes take two clusters of 4096, or 8192. The sum must
// also hold beyond 32 bits, and a cluster size of 0 returns the size unchanged.
TEST(FreeSpace, SizesRoundUpToClusters)
{
    EXPECT_EQ(0u, RoundToClusters(0, 4096));
    EXPECT_EQ(4096u, RoundToClusters(1, 4096));
    EXPECT_EQ(4096u, RoundToClusters(4096, 4096));
    EXPECT_EQ(8192u, RoundToClusters(4097, 4096));
    EXPECT_EQ(0x100001000ull, RoundToClusters(0x100000001ull, 4096));
    EXPECT_EQ(7u, RoundToClusters(7, 0));
}

} // namespace

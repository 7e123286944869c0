// Two folders that the file system gives one serial number, one index and one time are two
// places: twin_folders.sh names them in BORVANE_TWIN_FOLDERS ("A|B", Windows paths) and runs
// this program.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "placeid.h"

namespace {

struct Seen
{
    BY_HANDLE_FILE_INFORMATION info;
    bool read;
};

// What the file system says of the folder, as the builder reads it.
Seen Read(const std::string& path)
{
    Seen seen = {};
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h != INVALID_HANDLE_VALUE) {
        seen.read = GetFileInformationByHandle(h, &seen.info) != FALSE;
        CloseHandle(h);
    }
    return seen;
}

std::string Text(const FILETIME& t)
{
    return std::to_string(((unsigned long long)t.dwHighDateTime << 32) | t.dwLowDateTime);
}

}  // namespace

TEST(PlaceTwins, FoldersOfOneIndexAndOneTimeAreTwoPlaces)
{
    const char* twins = getenv("BORVANE_TWIN_FOLDERS");
    ASSERT_TRUE(twins && strchr(twins, '|')) << "run by twin_folders.sh, which names the two folders";
    const std::string both = twins;
    const std::string a = both.substr(0, both.find('|')), b = both.substr(both.find('|') + 1);

    // The pair is what it should be: nothing but the place tells the two apart.
    Seen sa = Read(a), sb = Read(b);
    ASSERT_TRUE(sa.read && sb.read) << a << " | " << b;
    ASSERT_EQ(sa.info.dwVolumeSerialNumber, sb.info.dwVolumeSerialNumber);
    ASSERT_EQ(sa.info.nFileIndexHigh, sb.info.nFileIndexHigh);
    ASSERT_EQ(sa.info.nFileIndexLow, sb.info.nFileIndexLow);
    ASSERT_EQ(Text(sa.info.ftLastWriteTime), Text(sb.info.ftLastWriteTime));
    printf("twins %s and %s: serial %lu, index %lu:%lu, written %s, created %s and %s\n", a.c_str(),
           b.c_str(), sa.info.dwVolumeSerialNumber, sa.info.nFileIndexHigh, sa.info.nFileIndexLow,
           Text(sa.info.ftLastWriteTime).c_str(), Text(sa.info.ftCreationTime).c_str(),
           Text(sb.info.ftCreationTime).c_str());

    struct Case
    {
        std::string x, y;
        bool same;
    } cases[] = {
        {a, b, false},
        {a + "\\", b + "\\", false},
        {a + "\\file.txt", b + "\\file.txt", false},  // files not written yet, one name
        {a, a + "\\", true},
        {b + "\\.", b, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSamePlace(c.x.c_str(), c.y.c_str()) != FALSE, c.same) << c.x << " | " << c.y;
        EXPECT_EQ(IsSamePlace(c.y.c_str(), c.x.c_str()) != FALSE, c.same) << c.y << " | " << c.x;
    }
    EXPECT_TRUE(IsInFolder((a + "\\sub\\x.exe").c_str(), a.c_str()));
    EXPECT_FALSE(IsInFolder((b + "\\sub\\x.exe").c_str(), a.c_str()));
    EXPECT_FALSE(IsInFolder((a + "\\sub\\x.exe").c_str(), b.c_str()));
}

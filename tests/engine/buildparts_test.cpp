// Small parts of a build: the stub choice, the total source size, the comparison of files.
#include <gtest/gtest.h>
#include <windows.h>

#include <math.h>

#include "build_engine.h"
#include "engine_test_support.h"

using namespace enginetest;

// The average decides: 501 is expected below 10000000 bytes per version and 500 from there on. So
// 19999998 over 2 versions (9999999 each) gives 501, and 20000000 over 2 gives 500. Zero versions
// make the division 0/0 or 5/0, and both must end at 500, as an infinite total does.
TEST(BuildParts, StubChoiceByAverageSourceSize)
{
    const struct
    {
        double total;
        int versions;
        UINT stub;
    } cases[] = {
        {9999999.0, 1, 501},  {10000000.0, 1, 500}, {19999998.0, 2, 501},
        {20000000.0, 2, 500}, {0.0, 1, 501},        {0.0, 0, 500}, // no versions: no number
        {5.0, 0, 500},        {HUGE_VAL, 3, 500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.stub, ChooseStubId(c.total, c.versions)) << c.total << "/" << c.versions;
}

TEST(BuildParts, TotalSourceSizeCountsEveryItemOfEveryVersion)
{
    std::string src = MakeFolder("total_src");
    WriteBytes(src + "a.txt", std::string(1000, 'a'));
    WriteBytes(src + "sub\\b.txt", std::string(234, 'b'));
    auto project = NewProject(src, "C:\\out\\setup.exe");
    // The expected sum is 1000 + 234 for version 0 and 1000 again for the same a.txt in version 1;
    // missing.txt is never written and adds nothing.
    AddItem(*project, "a.txt")->m_dwFlags |= FIO_NOINSTALL; // counts whatever its flags
    AddItem(*project, "sub\\b.txt");
    AddItem(*project, "missing.txt");
    AddVersion(*project, src);
    AddItem(*project, "a.txt", 1);
    EXPECT_EQ(2234.0, GetTotalSourceSize(project.get()));
}

TEST(BuildParts, FilesDiffer)
{
    std::string dir = MakeFolder("differ");
    // With 32768 equal bytes in front, "tail" and "tall" differ only at offset 32770, so a
    // comparison that stopped after this block would miss it.
    std::string block(32768, 'x');
    const struct
    {
        std::string a, b;
        int differ;
    } cases[] = {
        {"", "", 0},
        {"same", "same", 0},
        {block + "tail", block + "tail", 0},
        {block + "tail", block + "tall", 1},  // differs in the second block
        {"short", "shorter", 1},
        {"abc", "abd", 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string a = dir + "a" + std::to_string(n) + ".bin";
        std::string b = dir + "b" + std::to_string(n++) + ".bin";
        WriteBytes(a, c.a);
        WriteBytes(b, c.b);
        EXPECT_EQ(c.differ, FilesDiffer(a.c_str(), b.c_str())) << n;
    }
    WriteBytes(dir + "x.bin", "x");
    // A file that cannot be opened counts as different, not as an error.
    EXPECT_EQ(1, FilesDiffer((dir + "x.bin").c_str(), (dir + "none.bin").c_str()));
}

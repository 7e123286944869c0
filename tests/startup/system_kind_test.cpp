// The running system's OsMask bit and platform flags from its version numbers.
#include <gtest/gtest.h>

#include "system_kind.h"

namespace {

// Checks two mappings through tables of inputs and expected results: version numbers to one mask
// bit with three platform flags, and a failure value, error state and reboot value to an exit
// code. The expectations in both loops are non-fatal and print the row's inputs, so a bad row is
// identified and the later ones still run.
struct SystemCase {
    uint32_t platform, major, minor;
    uint32_t mask;
    int32_t nt, nt4, vista;
};

// The rows sit on both sides of the limits: 4.89 still gives 0x4000 while 4.90 gives 0x8000, and
// 3.95 gives 0x2000 because the major number outweighs the minor.
const SystemCase kSystemCases[] = {
    {0, 0, 0, 0x2000, 0, 0, 0},        // version unreadable
    {3, 10, 0, 0x2000, 0, 0, 0},       // neither 9x nor NT
    {1, 4, 0, 0x2000, 0, 0, 0},        // 95
    {1, 4, 10, 0x4000, 0, 0, 0},       // 98
    {1, 4, 89, 0x4000, 0, 0, 0},
    {1, 4, 90, 0x8000, 0, 0, 0},       // ME
    {1, 5, 0, 0x8000, 0, 0, 0},
    {1, 3, 95, 0x2000, 0, 0, 0},
    {2, 3, 51, 0x10000, 1, 0, 0},      // NT 3.51
    {2, 4, 0, 0x10000, 1, 1, 0},       // NT 4
    {2, 5, 0, 0x20000, 1, 0, 0},       // 2000
    {2, 5, 1, 0x40000, 1, 0, 0},       // XP
    {2, 5, 2, 0x40000, 1, 0, 0},       // Server 2003
    {2, 6, 0, 0x80000, 1, 0, 1},       // Vista
    {2, 10, 0, 0x80000, 1, 0, 1},
};

TEST(RecognizeSystem, GivesOneOsMaskBitAndThePlatformFlags)
{
    for (const SystemCase& c : kSystemCases) {
        SystemKind kind = RecognizeSystem(c.platform, c.major, c.minor);
        EXPECT_EQ(kind.osMask, c.mask) << c.platform << " " << c.major << "." << c.minor;
        EXPECT_EQ(kind.nt, c.nt) << c.platform << " " << c.major << "." << c.minor;
        EXPECT_EQ(kind.nt4, c.nt4) << c.platform << " " << c.major << "." << c.minor;
        EXPECT_EQ(kind.vista, c.vista) << c.platform << " " << c.major << "." << c.minor;
    }
}

}  // namespace

#include "startup.h"

namespace {

TEST(GetExitCode, ARestartOutranksFailuresAndErrorStates)
{
    // Error state 22 alone is passed through as the exit code, but a failure turns even error
    // state 15 into -1.
    struct {
        int failed;
        uint32_t errorState, reboot;
        int exitCode;
    } cases[] = {
        {0, 0, 0, 0},     {0, 22, 0, 22},  {1, 0, 0, -1},  {1, 15, 0, -1},
        {0, 0, 1, -2},    {0, 22, 1, -2},  {0, 0, 16, -2}, {1, 0, 1, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetExitCode(c.failed, c.errorState, c.reboot), c.exitCode)
            << c.failed << " " << c.errorState << " " << c.reboot;
}

}  // namespace

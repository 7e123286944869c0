// The pages' pure rules: the disk-space figures and the failure report of the End page.
#include <gtest/gtest.h>

#include <string>

#include "pages.h"
#include "state.h"
#include "target_rules.h"

namespace {

TEST(DiskSpaceFigures, MegabytesRoundUpAndNeverWrapAtFourGigabytes)
{
    // The rows step over the rounding edge: 1024 KB is still 1 MB, 1025 KB already 2. Adding 1023
    // to 0x7FFFFFFF for the rounding would overflow int32_t, so that row needs wider arithmetic to
    // reach 2097152. The unknown marker must come out as 0.
    struct Case {
        int32_t freeKb;
        uint32_t megabytes;
    } available[] = {
        {kFreeSpaceUnknown, 0},
        {0, 0},
        {1, 1},
        {1024, 1},
        {1025, 2},
        {0x7FFFFFFF, 2097152},
        {kFreeSpaceTooLarge, 2097152},   // 2 TB or more: shown as at least 2 TB
    };
    for (const Case& c : available)
        EXPECT_EQ(c.megabytes, AvailableMegabytes(c.freeKb)) << c.freeKb;

    // 0xFFFFFFFF bytes sits one below 4 GB and must round up to 4096 instead of wrapping to 0.
    // 6000005120 is 5722 full megabytes plus 53248 bytes, hence 5723.
    struct Needed {
        uint64_t bytes;
        uint32_t megabytes;
    } needed[] = {
        {0, 0},
        {1, 1},
        {0x100000, 1},
        {0x100001, 2},
        {0xFFFFFFFFull, 4096},
        {0x100000000ull, 4096},
        {6000005120ull, 5723},           // above 4 GB
        {0x10000000000ull, 1048576},     // 1 TB
    };
    for (const Needed& c : needed)
        EXPECT_EQ(c.megabytes, NeededMegabytes(c.bytes)) << c.bytes;
}

TEST(FailureReason, EachErrorStateHasItsForm)
{
    // A system error ignores the message and joins argument and system text. In the other forms
    // the argument replaces the first %s or, with no %s, goes in front with a colon. A nonzero
    // library error is appended as four hex digits.
    struct Case {
        uint32_t state;
        const char* message;
        const char* argument;
        const char* systemText;
        uint32_t libraryError;
        const char* reason;
    } cases[] = {
        {kStateSystemError, "", "data.cab", "Access denied.", 0, "data.cab: Access denied."},
        {kStateInvalidData, "This file contains invalid data.", "setup.D01", "", 0x2104,
         "setup.D01: This file contains invalid data. (error 2104)"},
        {kStateInvalidData, "Invalid %s.", "", "", 0x0100, "Invalid . (error 0100)"},
        {kStateInvalidData, "Invalid data.", "", "", 0, "Invalid data."},
        {kStateCannotWrite, "Cannot write to the following file:\n%s", "C:\\a.dll", "", 0,
         "Cannot write to the following file:\nC:\\a.dll"},
        // Author texts and arguments are never format strings.
        {kStateCannotOpen, "100% sure: %s %d %n %s", "50%s off %x", "", 0,
         "100% sure: 50%s off %x %d %n %s"},
        {kStateNoMemory, "Out of memory!", "ignored", "", 0, "Out of memory!"},
    };
    for (const Case& c : cases) {
        char out[1024];
        // The filler leaves no zero byte behind, so the comparison relies on the terminator that
        // the call writes.
        memset(out, '#', sizeof out);
        BuildFailureReason(out, sizeof out, c.state, c.message, c.argument, c.systemText,
                           c.libraryError);
        EXPECT_EQ(std::string(c.reason), out) << c.state;
    }
}

TEST(FailureReason, ALongReasonIsCutAtTheBuffer)
{
    // A buffer of 64 holds 63 characters and the terminator. "Cannot open " takes 12 of them,
    // which leaves 51 for the argument.
    std::string argument(2000, 'a');
    char out[64];
    BuildFailureReason(out, sizeof out, kStateSystemError, "", argument.c_str(), "text", 0);
    EXPECT_EQ(std::string(63, 'a'), out);
    BuildFailureReason(out, sizeof out, kStateCannotOpen, "Cannot open %s", argument.c_str(), "", 0);
    EXPECT_EQ("Cannot open " + std::string(51, 'a'), out);
}

}  // namespace

// Counts the tests that a GoogleTest program runs, for its end mark (end_mark.cpp): a program whose
// filter names no test (one renamed since, a GTEST_FILTER left in a shell) reports "0 tests" and
// returns 0, and must not pass for a program whose tests passed. Linked into every program that
// uses GoogleTest's main (see tests/CMakeLists.txt).
//
// A test counts once it has ended, passed, failed or skipped: a test filtered out or disabled
// never starts, and neither does one of a program that only lists its tests.
#include <gtest/gtest.h>

extern "C" void end_mark_counts_tests(int (*tests_run)());

namespace {

int g_tests_run = 0;

class Counter : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { g_tests_run++; }
};

int TestsRun()
{
    return g_tests_run;
}

// Before main: GoogleTest's main runs the tests as soon as it has read its flags. The listeners
// own the counter.
struct Register {
    Register()
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new Counter);
        end_mark_counts_tests(TestsRun);
    }
} g_register;

}  // namespace

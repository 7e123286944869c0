// The entry point of every test program: runs the tests, reports, and ends the process at once.
// Under a heavily loaded Wine session a test program that had reported all its tests passed was
// seen to stay in its process shutdown until ctest's timeout; ending the process right after the
// report keeps such a stall from turning a passed run into a failed one.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), (UINT)result);
    return result;
}

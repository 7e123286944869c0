// A second start of the same installation program finds the first one's background window by
// its class and recognises it by the checksum of its path.
#include <gtest/gtest.h>

#include <windows.h>

#include "package_format.h"
#include "single_instance.h"

namespace {

uint32_t g_answer;

LRESULT CALLBACK AnsweringWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPathChecksumMessage && wParam == 1 && lParam == 2)
        return static_cast<LRESULT>(g_answer);
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateRunningCopyWindow(uint32_t answer)
{
    g_answer = answer;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = AnsweringWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kBackgroundClassName;
    RegisterClassA(&wc);
    return CreateWindowA(kBackgroundClassName, "running copy", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                         nullptr, nullptr, wc.hInstance, nullptr);
}

TEST(GetPathChecksum, IsTheRotateAddChecksumOfThePathCharacters)
{
    // "ab": rotate 0, add 'a' (0x61); rotate to 0xC2, add 'b' (0x62) = 0x124.
    EXPECT_EQ(GetPathChecksum("ab"), 0x124u);
    EXPECT_EQ(GetPathChecksum(""), 0u);
    EXPECT_NE(GetPathChecksum("C:\\cd\\Setup.exe"), GetPathChecksum("C:\\cd\\setup.exe"));
}

TEST(ActivateRunningCopy, RecognisesOnlyTheSameFile)
{
    const char* path = "Z:\\media\\cd\\Setup.exe";
    EXPECT_FALSE(ActivateRunningCopy(GetPathChecksum(path)));  // no window at all

    HWND window = CreateRunningCopyWindow(GetPathChecksum(path));
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWMINIMIZED);
    EXPECT_FALSE(ActivateRunningCopy(GetPathChecksum("Z:\\other\\Setup.exe")));
    EXPECT_TRUE(IsIconic(window));
    EXPECT_TRUE(ActivateRunningCopy(GetPathChecksum(path)));
    EXPECT_FALSE(IsIconic(window)) << "a minimised copy is restored";
    DestroyWindow(window);
}

}  // namespace

// The GUI helpers against a program that opens a window.
#include <gtest/gtest.h>
#include "guitest.h"

using namespace guitest;

TEST(GuiHelpers, DriveSkeletonWindow)
{
    HANDLE proc = StartProgram("skeleton_window.exe");
    ASSERT_NE(proc, nullptr);
    HWND main = WaitForWindow("SkeletonWindow", nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetText(main), "Skeleton");
    EXPECT_EQ(WaitForWindow(nullptr, "No such window", 100), nullptr);

    HWND edit = FindControl(main, 100), check = FindControl(main, 101);
    HWND copy = FindControl(main, 102), label = FindControl(main, 103);
    ASSERT_TRUE(edit && check && copy && label);
    EXPECT_EQ(FindControl(main, 999), nullptr);

    SetText(edit, "hello from the test");
    Click(copy);
    EXPECT_EQ(GetText(label), "hello from the test");

    EXPECT_FALSE(IsChecked(check));
    Click(check);
    EXPECT_TRUE(IsChecked(check));
    SetChecked(check, false);
    EXPECT_FALSE(IsChecked(check));

    // The client area is painted red; sample a pixel below the controls.
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(WaitPainted(main));
    POINT p = { 250, 150 };
    ClientToScreen(main, &p);
    EXPECT_EQ(ScreenPixel(p.x, p.y), RGB(255, 0, 0));

    std::string shot = SaveScreenshot("skeleton_window");
    ASSERT_FALSE(shot.empty());
    HANDLE f = CreateFileA(shot.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    unsigned char sig[8] = {};
    DWORD got = 0;
    ReadFile(f, sig, 8, &got, nullptr);
    CloseHandle(f);
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);

    SendKey(main, VK_ESCAPE);
    EXPECT_EQ(WaitForExit(proc), 0u);
    CloseHandle(proc);
}

// Progress display, message pumping and cancel of a build.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <thread>

#include "build_progress.h"
#include "builder.h"
#include "engine_strings.h"
#include "engine_test_support.h"

using namespace enginetest;

TEST(Progress, PercentText)
{
    const struct
    {
        int position;
        const char* text;
    } cases[] = {{0, "00.00 %"}, {5, "00.05 %"}, {4567, "45.67 %"}, {999, "09.99 %"},
                 {10000, "100.00 %"}};
    for (const auto& c : cases) {
        char text[32];
        FormatProgressPercent(c.position, text, sizeof text);
        EXPECT_STREQ(c.text, text);
    }
}

TEST(Progress, PositionInsideAStep)
{
    const struct
    {
        int start, end;
        uint32_t done, size;
        int expected;
    } cases[] = {
        {0, 10000, 0, 100, 0},
        {0, 10000, 50, 100, 5000},
        {1000, 2000, 1, 3, 1333},          // truncated
        {9000, 10000, 400, 100, 10000},    // capped
        {0, 10000, 4000000000u, 4000000000u, 10000}, // no 32-bit overflow
        {200, 300, 7, 0, 300},             // an empty file: the step's end
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ProgressPosition(c.start, c.end, c.done, c.size));
}

// The bar and the percent text in the first pane of the main window's status bar.
TEST(Progress, ControlsInTheStatusBar)
{
    InitCommonControls();
    HWND frame = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND bar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    int parts[2] = {400, -1};
    SendMessageA(bar, SB_SETPARTS, 2, (LPARAM)parts);
    RECT pane;
    SendMessageA(bar, SB_GETRECT, 0, (LPARAM)&pane);
    SetBuildStatusBar(bar);
    {
        CBuilder builder;
        builder.CreateProgress();
        HWND progress = GetDlgItem(bar, 1);
        HWND percent = GetDlgItem(bar, 2);
        ASSERT_TRUE(progress && percent);
        EXPECT_EQ(progress, builder.m_hProgressBar);
        char text[32];
        GetWindowTextA(percent, text, sizeof text);
        EXPECT_STREQ(" 00.00% ", text);
        RECT r;
        GetWindowRect(progress, &r);
        MapWindowPoints(nullptr, bar, (POINT*)&r, 2);
        int w = pane.right - pane.left;
        EXPECT_EQ(pane.left, r.left);
        EXPECT_EQ(pane.left + w * 3 / 4, r.right);
        GetWindowRect(percent, &r);
        MapWindowPoints(nullptr, bar, (POINT*)&r, 2);
        EXPECT_EQ(pane.left + w * 3 / 4 + 2, r.left);
        EXPECT_EQ(pane.right, r.right);
        EXPECT_EQ(10000, (int)SendMessageA(progress, PBM_GETRANGE, FALSE, 0));

        builder.ShowProgress(4567);
        EXPECT_EQ(4567, (int)SendMessageA(progress, PBM_GETPOS, 0, 0));
        GetWindowTextA(percent, text, sizeof text);
        EXPECT_STREQ("45.67 %", text);
        // The bar moves only when the position changes inside the step.
        builder.m_nStepStart = 1000;
        builder.m_nStepEnd = 2000;
        builder.m_nCurrentSize = 100;
        builder.m_nLastPosition = 1500;
        builder.SetProgress(50);
        EXPECT_EQ(4567, (int)SendMessageA(progress, PBM_GETPOS, 0, 0));
        builder.SetProgress(60);
        EXPECT_EQ(1600, (int)SendMessageA(progress, PBM_GETPOS, 0, 0));
    }
    // The builder's end removes its controls.
    EXPECT_EQ(nullptr, GetDlgItem(bar, 1));
    EXPECT_EQ(nullptr, GetDlgItem(bar, 2));
    SetBuildStatusBar(nullptr);
    DestroyWindow(frame);
}

namespace {

// Posts a message to this thread and lets the builder pump it; TRUE when the pump stopped the
// build (raised the user exception).
bool PumpAPostedMessage(CBuilder& builder)
{
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    try {
        builder.PumpMessages();
    } catch (CUserException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// A window of this thread that takes a stop request the way the builder's frame takes the
// session's end: inside the call that delivers the sent message.
CBuilder* g_requestTaker = nullptr;

LRESULT CALLBACK TakeRequest(HWND w, UINT message, WPARAM wp, LPARAM lp)
{
    if (message == WM_QUERYENDSESSION) {
        g_requestTaker->m_nCancelRequest = 1;
        return FALSE;
    }
    return DefWindowProcA(w, message, wp, lp);
}

// Sends WM_QUERYENDSESSION to the window from another thread and lets the builder pump once the
// message waits for this thread; TRUE when the pump stopped the build.
bool PumpASentMessage(CBuilder& builder, HWND window)
{
    std::thread sender([window] { SendMessageA(window, WM_QUERYENDSESSION, 0, 0); });
    // A message sent from another thread shows in the queue's status until it is taken.
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE))
        Sleep(1);
    bool stopped = false;
    try {
        builder.PumpMessages();
    } catch (CUserException* e) {
        e->Delete();
        stopped = true;
    }
    sender.join();
    return stopped;
}

}  // namespace

// A stop request is asked about at the pump, whatever the queue holds: nothing (the request came
// from a handler called otherwise), a posted message, or a message sent from another thread or
// program (the session's end, which PeekMessage itself delivers, leaving the queue empty).
TEST(Progress, CancelRequestIsAskedAtThePump)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TakeRequest;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ProgressRequestTaker";
    RegisterClassA(&wc);
    HWND window = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_NE(nullptr, window);
    enum Queue { kNothing, kPosted, kSent };
    for (Queue queue : {kNothing, kPosted, kSent}) {
        for (int answer : {IDYES, IDNO}) {
            SCOPED_TRACE(std::to_string(queue) + (answer == IDYES ? ", Yes" : ", No"));
            MessageBoxScript script([answer](const std::string&, unsigned) { return answer; });
            CBuilder builder;
            g_requestTaker = &builder;
            bool stopped = false;
            if (queue == kSent) {
                stopped = PumpASentMessage(builder, window);
            } else if (queue == kPosted) {
                builder.m_nCancelRequest = 1;
                stopped = PumpAPostedMessage(builder);
            } else {
                builder.m_nCancelRequest = 1;
                try {
                    builder.PumpMessages();
                } catch (CUserException* e) {
                    e->Delete();
                    stopped = true;
                }
            }
            ASSERT_EQ(1u, script.boxes.size());
            EXPECT_EQ("Do you want to stop?", script.boxes[0].text);
            EXPECT_EQ((unsigned)(MB_YESNO | MB_ICONQUESTION), script.boxes[0].type);
            EXPECT_EQ(answer == IDYES, stopped);
            EXPECT_EQ(answer == IDYES, builder.m_bStopped != FALSE);
            // The question took the request either way.
            EXPECT_EQ(0u, builder.m_nCancelRequest);
        }
    }
    g_requestTaker = nullptr;
    DestroyWindow(window);
}

// Only No, pressed by the author, keeps the build. A box that ends without an answer (closed by
// a second close of the application: IDCANCEL; one that could not be shown: 0) stops it, as Yes
// does. The builder counts its questions and notes the last one declined.
TEST(Progress, OnlyNoKeepsTheBuild)
{
    const struct
    {
        int answer;
        bool stopped;
    } cases[] = {{IDNO, false}, {IDYES, true}, {IDCANCEL, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        MessageBoxScript script([&c](const std::string&, unsigned) { return c.answer; });
        CBuilder builder;
        EXPECT_EQ(0u, builder.m_nStopQuestions);
        EXPECT_FALSE(builder.DeclinedStopAfter(0));
        builder.m_nCancelRequest = 1;
        EXPECT_EQ(c.stopped, PumpAPostedMessage(builder));
        EXPECT_EQ(c.stopped, builder.m_bStopped != FALSE);
        EXPECT_EQ(1u, builder.m_nStopQuestions);
        EXPECT_EQ(c.stopped ? 0u : 1u, builder.m_nLastDeclined);
        // A caller that asked before the question learns that the author declined after it;
        // one that asked while it was open does not.
        EXPECT_EQ(!c.stopped, builder.DeclinedStopAfter(0) != FALSE);
        EXPECT_FALSE(builder.DeclinedStopAfter(1));
    }
}

// A request made while the question is open (the application closed a second time) is not
// answered by that question: the pump asks again.
TEST(Progress, RequestMadeWhileTheQuestionIsOpenIsAskedNext)
{
    CBuilder builder;
    int asked = 0;
    MessageBoxScript script([&](const std::string&, unsigned) {
        // The first question is answered No, with a new request arriving while it is open.
        if (++asked == 1) {
            builder.m_nCancelRequest = 1;
            return IDNO;
        }
        return IDYES;
    });
    builder.m_nCancelRequest = 1;
    EXPECT_TRUE(PumpAPostedMessage(builder));
    ASSERT_EQ(2u, script.boxes.size());
    EXPECT_EQ("Do you want to stop?", script.boxes[1].text);
    EXPECT_EQ(0u, builder.m_nCancelRequest);
    EXPECT_EQ(1u, builder.m_nLastDeclined);
    EXPECT_EQ(2u, builder.m_nStopQuestions);
    EXPECT_FALSE(builder.DeclinedStopAfter(1));
}

// While packing, the queue is looked at no more often than the pump interval: a message that
// arrives meanwhile waits for the next pump that is due.
TEST(Progress, PumpsOnlyWhenTheIntervalHasPassed)
{
    MessageBoxScript script([](const std::string&, unsigned) { return IDNO; });
    CBuilder builder;
    builder.m_dwPumpInterval = 3600000;
    MSG msg;
    // The first pump is due at once.
    builder.m_nCancelRequest = 1;
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    builder.PumpMessagesIfDue();
    EXPECT_EQ(1u, script.boxes.size());
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // Within the interval the message stays queued and the request waits.
    builder.m_nCancelRequest = 1;
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    builder.PumpMessagesIfDue();
    EXPECT_EQ(1u, script.boxes.size());
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // Once it has passed, the message is dispatched and the question asked.
    builder.m_dwLastPump = GetTickCount() - 3600000;
    builder.PumpMessagesIfDue();
    EXPECT_EQ(2u, script.boxes.size());
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST(Progress, QuitMessageEndsTheBuildAndIsPostedAgain)
{
    MessageBoxScript script;
    CBuilder builder;
    PostQuitMessage(7);
    bool cancelled = false;
    try {
        builder.PumpMessages();
    } catch (CUserException* e) {
        e->Delete();
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(builder.m_bStopped);
    EXPECT_TRUE(script.boxes.empty());
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(1, (int)msg.wParam);
}

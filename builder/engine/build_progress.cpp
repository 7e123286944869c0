// Progress, message pumping and cancel of a build.
#include "builder.h"
#include "build_progress.h"
#include "engine_strings.h"
#include "classlib.h"

#include <commctrl.h>
#include <stdio.h>

namespace {

HWND g_hStatusBar = nullptr;
BuildProgressDisplay g_pfnDisplay = nullptr;
void* g_pDisplayUser = nullptr;

const int kProgressBarId = 1;
const int kPercentTextId = 2;

} // namespace

void SetBuildStatusBar(HWND hStatusBar)
{
    g_hStatusBar = hStatusBar;
}

HWND GetBuildStatusBar()
{
    return g_hStatusBar;
}

void SetBuildProgressDisplay(BuildProgressDisplay display, void* user)
{
    g_pfnDisplay = display;
    g_pDisplayUser = user;
}

void FormatProgressPercent(int position, char* text, int size)
{
    snprintf(text, (size_t)size, "%2.2d.%2.2d %%", position / 100, position % 100);
}

int ProgressPosition(int start, int end, uint32_t done, uint32_t size)
{
    long long p;
    if (size == 0)
        p = end;
    else
        p = start + (long long)(end - start) * done / size;
    return p > 10000 ? 10000 : (int)p;
}

CBuilder::CBuilder()
    : m_pProject(nullptr), m_pLog(nullptr), m_hProgressBar(nullptr), m_hPercentText(nullptr),
      m_nStepStart(0), m_nStepEnd(10000), m_nLastPosition(0), m_nCancelRequest(0),
      m_nStopQuestions(0), m_nLastDeclined(0), m_nCurrentSize(0), m_nTotalUnpacked(0), m_nTotalPacked(0),
      m_nFileCount(0), m_bCancelled(FALSE), m_bStopped(FALSE), m_dwLastPump(0), m_dwPumpInterval(20),
      m_pStage(nullptr)
{
}

CBuilder::~CBuilder()
{
    DestroyProgress();
}

void CBuilder::CreateProgress()
{
    HWND bar = g_hStatusBar;
    if (!bar || !IsWindow(bar))
        return;
    RECT pane;
    if (!SendMessageA(bar, SB_GETRECT, 0, (LPARAM)&pane))
        return;
    int w = pane.right - pane.left;
    int split = pane.left + w * 3 / 4;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    m_hProgressBar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, pane.left,
                                     pane.top, split - pane.left, pane.bottom - pane.top, bar,
                                     (HMENU)(INT_PTR)kProgressBarId, instance, nullptr);
    if (m_hProgressBar)
        SendMessageA(m_hProgressBar, PBM_SETRANGE32, 0, 10000);
    m_hPercentText = CreateWindowExA(0, "STATIC", " 00.00% ", WS_CHILD | WS_VISIBLE, split + 2,
                                     pane.top, pane.right - split - 2, pane.bottom - pane.top, bar,
                                     (HMENU)(INT_PTR)kPercentTextId, instance, nullptr);
    if (m_hPercentText)
        SendMessageA(m_hPercentText, WM_SETFONT, SendMessageA(bar, WM_GETFONT, 0, 0), TRUE);
}

void CBuilder::DestroyProgress()
{
    if (m_hPercentText) {
        DestroyWindow(m_hPercentText);
        m_hPercentText = nullptr;
    }
    if (m_hProgressBar) {
        DestroyWindow(m_hProgressBar);
        m_hProgressBar = nullptr;
    }
}

void CBuilder::ShowProgress(int nPosition)
{
    if (m_hProgressBar)
        SendMessageA(m_hProgressBar, PBM_SETPOS, (WPARAM)nPosition, 0);
    if (m_hPercentText) {
        char text[32];
        FormatProgressPercent(nPosition, text, sizeof text);
        SetWindowTextA(m_hPercentText, text);
    }
    if (g_pfnDisplay)
        g_pfnDisplay(this, nPosition, g_pDisplayUser);
}

void CBuilder::SetProgress(uint32_t nDone)
{
    int p = ProgressPosition(m_nStepStart, m_nStepEnd, nDone, m_nCurrentSize);
    if (p == m_nLastPosition)
        return;
    m_nLastPosition = p;
    ShowProgress(p);
    PumpMessagesIfDue();
}

void CBuilder::ProgressCallback(uint32_t nProgress, void* pUser)
{
    // The packer turns every exception into a failure result; the builder remembers that the
    // failure is a cancel.
    CBuilder* builder = static_cast<CBuilder*>(pUser);
    // Once cancelled, the packer only has to let go of the file: no more progress, no pumping
    // (which would ask the question again).
    if (builder->m_bCancelled)
        AfxThrowUserException();
    try {
        builder->SetProgress(nProgress);
    } catch (CUserException*) {
        builder->m_bCancelled = TRUE;
        throw;
    }
}

void CBuilder::PumpMessagesIfDue()
{
    DWORD now = GetTickCount();
    if (m_dwLastPump != 0 && now - m_dwLastPump < m_dwPumpInterval)
        return;
    m_dwLastPump = now ? now : 1;
    PumpMessages();
}

void CBuilder::PumpMessages()
{
    MSG msg;
    for (;;) {
        // Messages sent from another thread or program (the session's end among them) are
        // handled inside PeekMessage: a stop that one of them asked for is looked at after every
        // look at the queue, a posted message or none.
        BOOL posted = PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        if (posted) {
            if (!GetMessageA(&msg, nullptr, 0, 0)) {
                // The application is quitting: end the build, then let it quit with code 1.
                PostQuitMessage(1);
                m_bStopped = TRUE;
                AfxThrowUserException();
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Escape is looked at when a message came, as its key brings messages of its own.
        if ((posted && (GetAsyncKeyState(VK_ESCAPE) & 0x8000)) || m_nCancelRequest) {
            // The question answers the requests made so far; one made while it is open (a
            // second close of the application, say) waits for the next.
            m_nCancelRequest = 0;
            uint32_t question = ++m_nStopQuestions;
            // A box closed without an answer is no No: a second close of the application
            // closes every window of it, the question's box among them. It stops the build as
            // Yes does, rather than asking again, which would never end while the box cannot
            // be shown at all (it then gives 0) or something keeps closing it.
            if (AfxMessageBox(IDS_BUILD_ASK_STOP, MB_YESNO | MB_ICONQUESTION) != IDNO) {
                m_bStopped = TRUE;
                AfxThrowUserException();
            }
            // The author keeps the build, and with it the window that a close asked to end.
            m_nLastDeclined = question;
        }
        if (!posted)
            return;
    }
}

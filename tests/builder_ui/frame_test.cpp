// The frame, view and sheet in this program's own thread: a running build disables every command
// and keeps the frame from closing (it asks the build to stop instead).
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <string.h>
#include <vector>
#include "app.h"
#include "builder.h"
#include "doctemplate.h"
#include "frame.h"
#include "mainframe.h"
#include "quvdoc.h"
#include "quvview.h"
#include "resource.h"

namespace {

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Runs the commands' update handlers of the bars, as the idle loop does.
void UpdateCommands(HWND frame)
{
    CWnd::FromHandle(frame)->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
}

// The builder's frame, view and sheet on a new project, made by this program's own application
// object as the builder's start-up makes them.
class FrameDuringBuild : public ::testing::Test
{
protected:
    FrameDuringBuild() : app("frame_test") {}
    void SetUp() override
    {
        app.m_hInstance = GetModuleHandleA(NULL);
        app.SetRegistryKey("Borvane tests");
        app.m_strProfileName = "frame_test";
        auto* pTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuvDoc), RUNTIME_CLASS(CMainFrame),
                                                 RUNTIME_CLASS(CQuvView));
        app.AddDocTemplate(pTemplate);
        ASSERT_NE(pTemplate->OpenDocumentFile(NULL), nullptr);
        pFrame = dynamic_cast<CFrameWnd*>(app.m_pMainWnd);
        ASSERT_NE(pFrame, nullptr);
        frame = pFrame->m_hWnd;
        pView = dynamic_cast<CQuvView*>(pFrame->GetActiveView());
        ASSERT_NE(pView, nullptr);
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Borvane tests"); }

    CWinApp app;
    CFrameWnd* pFrame = nullptr;
    HWND frame = NULL;
    CQuvView* pView = nullptr;
};

TEST_F(FrameDuringBuild, CommandsGreyAndCloseRefused)
{
    ASSERT_NE(pView->GetSheet(), nullptr);
    EXPECT_EQ(pView->GetSheet()->GetPageCount(), 6);
    HWND toolbar = GetDlgItem(frame, ID_VIEW_TOOLBAR);
    ASSERT_NE(toolbar, nullptr);
    const UINT buttons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_TOOLS_TEST_WIZARD, ID_TOOLS_BUILD};
    // The commands that the document and the view handle (New and Open are the application's,
    // which this test's plain application object does not map).
    const UINT handled[] = {ID_FILE_SAVE, ID_TOOLS_TEST_WIZARD, ID_TOOLS_BUILD};

    UpdateCommands(frame);
    for (UINT id : handled)
        EXPECT_NE(SendMessageA(toolbar, TB_ISBUTTONENABLED, id, 0), 0) << id;
    // The menu commands of the document and the frame reach their handlers (About is the
    // application's: the window test opens it).
    struct
    {
        UINT id;
        BOOL enabled;
    } menu[] = {{ID_FILE_SAVE_AS, TRUE},         {ID_FILE_EXPORT_TEXTS, TRUE}, {ID_FILE_IMPORT_TEXTS, TRUE},
                {ID_FILE_EXPORT_TEMPLATE, TRUE}, {ID_FILE_IMPORT_TEMPLATE, TRUE}, {ID_VIEW_CUSTOMIZE, TRUE},
                {ID_HELP, TRUE},                 {ID_VIEW_STATUS_BAR, TRUE},    {ID_FILE_PREFERENCES, TRUE}};
    for (const auto& m : menu) {
        CCmdUI state;
        state.m_nID = m.id;
        state.DoUpdate(pFrame, TRUE);
        EXPECT_EQ(state.m_bEnabled, m.enabled) << m.id;
    }

    // A build runs: every command is grey, Exit and Build included.
    CBuilder builder;
    pView->m_bCommandsEnabled = FALSE;
    pView->m_pRunningBuilder = &builder;
    UpdateCommands(frame);
    for (UINT id : buttons)
        EXPECT_EQ(SendMessageA(toolbar, TB_ISBUTTONENABLED, id, 0), 0) << id;
    CCmdUI exitState;
    exitState.m_nID = ID_APP_EXIT;
    exitState.DoUpdate(pFrame, TRUE);
    EXPECT_FALSE(exitState.m_bEnabled);

    // A close from anywhere (the close box, another program, the session's end) only asks the
    // build to stop; the view keeps the close for the build's end, and forgets it once taken.
    SendMessageA(frame, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_EQ(builder.m_nCancelRequest, 1u);
    EXPECT_TRUE(pView->TakeCloseAfterBuild(builder));
    EXPECT_FALSE(pView->TakeCloseAfterBuild(builder));
    builder.m_nCancelRequest = 0;
    EXPECT_EQ(SendMessageA(frame, WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_EQ(builder.m_nCancelRequest, 1u);
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_TRUE(pView->TakeCloseAfterBuild(builder));

    // The build is over: the commands come back and the frame closes.
    pView->m_bCommandsEnabled = TRUE;
    pView->m_pRunningBuilder = NULL;
    UpdateCommands(frame);
    for (UINT id : handled)
        EXPECT_NE(SendMessageA(toolbar, TB_ISBUTTONENABLED, id, 0), 0) << id;
    SendMessageA(frame, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(frame));
}

// Answers of the stop question, in order; a close of the frame may arrive while the box is open.
struct StopQuestionScript
{
    struct Answer
    {
        int id;
        bool closeWhileOpen;
    };
    std::vector<Answer> answers;
    size_t asked = 0;
    HWND frame = NULL;
};
StopQuestionScript* g_pStopScript = NULL;

int AnswerStopQuestion(const char*, UINT)
{
    StopQuestionScript& script = *g_pStopScript;
    if (script.asked >= script.answers.size())
        return IDNO;
    const StopQuestionScript::Answer& answer = script.answers[script.asked++];
    if (answer.closeWhileOpen)
        SendMessageA(script.frame, WM_CLOSE, 0, 0);
    return answer.id;
}

// A build's pump with one message waiting, as during packing; TRUE when it stopped the build.
bool PumpTheBuild(CBuilder& builder)
{
    PostMessageA(NULL, WM_NULL, 0, 0);
    try {
        builder.PumpMessages();
    } catch (CUserException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// What comes of closes during a build, through the frame, the view and the builder's own stop
// question: the close goes on after the build unless the author answered No to a question asked
// after it. A question dismissed without an answer stops the build and the close goes on; a close
// that arrives while the question is open is asked about again.
TEST_F(FrameDuringBuild, CloseGoesOnUnlessTheAuthorDeclinedAfterIt)
{

    // Steps: 'c' a close of the frame, 'b' the Build page's Cancel, 'n'/'y'/'x' the pump asks
    // and the answer is No, Yes or a box closed without one ('N': No with a close arriving while
    // the box is open).
    const struct
    {
        const char* steps;
        bool stopped;
        bool closes;
    } cases[] = {
        {"c", false, true},       // the build ended before the question
        {"cn", false, false},     // the author keeps the build and the window
        {"cy", true, true},
        {"cx", true, true},       // a second close dismissed the box
        {"cncy", true, true},     // close, No, close, Yes
        {"cncn", false, false},
        {"cNy", true, true},      // a close while the question is open is asked about again
        {"cNn", false, false},
        {"cnc", false, true},     // the build ended before the second close's question
        {"bnc", false, true},
        {"bcn", false, false},    // one question answers both
        {"cnby", true, false},    // the Cancel after the declined close stops the build only
        {"by", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        CBuilder builder;
        pView->m_bCommandsEnabled = FALSE;
        pView->m_pRunningBuilder = &builder;
        StopQuestionScript script;
        script.frame = frame;
        for (const char* p = c.steps; *p; p++)
            if (strchr("nyxN", *p))
                script.answers.push_back({*p == 'y' ? IDYES : *p == 'x' ? IDCANCEL : IDNO, *p == 'N'});
        g_pStopScript = &script;
        AfxMessageBoxHook previous = AfxSetMessageBoxHook(AnswerStopQuestion);
        bool stopped = false;
        for (const char* p = c.steps; *p && !stopped; p++) {
            if (*p == 'c')
                SendMessageA(frame, WM_CLOSE, 0, 0);
            else if (*p == 'b')
                builder.m_nCancelRequest = 1;
            else
                stopped = PumpTheBuild(builder);
        }
        AfxSetMessageBoxHook(previous);
        g_pStopScript = NULL;
        EXPECT_EQ(script.asked, script.answers.size());
        EXPECT_EQ(stopped, c.stopped);
        pView->m_bCommandsEnabled = TRUE;
        pView->m_pRunningBuilder = NULL;
        EXPECT_EQ(pView->TakeCloseAfterBuild(builder) != FALSE, c.closes);
        EXPECT_TRUE(IsWindow(frame));
    }
    SendMessageA(frame, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(frame));
}

}  // namespace

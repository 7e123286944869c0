// The frame, view and sheet in this program's own thread: a running build disables every command
// and keeps the frame from closing (it asks the build to stop instead).
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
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

TEST(FrameDuringBuild, CommandsGreyAndCloseRefused)
{
    CWinApp app("frame_test");
    app.m_hInstance = GetModuleHandleA(NULL);
    app.SetRegistryKey("Borvane tests");
    app.m_strProfileName = "frame_test";
    auto* pTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuvDoc), RUNTIME_CLASS(CMainFrame),
                                             RUNTIME_CLASS(CQuvView));
    app.AddDocTemplate(pTemplate);
    ASSERT_NE(pTemplate->OpenDocumentFile(NULL), nullptr);
    CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(app.m_pMainWnd);
    ASSERT_NE(pFrame, nullptr);
    HWND frame = pFrame->m_hWnd;
    CQuvView* pView = dynamic_cast<CQuvView*>(pFrame->GetActiveView());
    ASSERT_NE(pView, nullptr);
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
    // build to stop.
    SendMessageA(frame, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_EQ(builder.m_nCancelRequest, 1u);
    EXPECT_TRUE(builder.m_bCloseRequested);
    builder.m_nCancelRequest = 0;
    builder.m_bCloseRequested = FALSE;
    EXPECT_EQ(SendMessageA(frame, WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_EQ(builder.m_nCancelRequest, 1u);
    EXPECT_TRUE(builder.m_bCloseRequested);
    EXPECT_TRUE(IsWindow(frame));

    // The build is over: the commands come back and the frame closes.
    pView->m_bCommandsEnabled = TRUE;
    pView->m_pRunningBuilder = NULL;
    UpdateCommands(frame);
    for (UINT id : handled)
        EXPECT_NE(SendMessageA(toolbar, TB_ISBUTTONENABLED, id, 0), 0) << id;
    SendMessageA(frame, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(frame));
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Borvane tests");
}

}  // namespace

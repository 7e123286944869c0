#include "page_fixture.h"

#include "doctemplate.h"
#include "frame.h"
#include "mainframe.h"
#include "resource.h"
#include "testio.h"

BoxRecorder::BoxRecorder()
{
    Texts().clear();
    m_previous = AfxSetMessageBoxHook(Record);
}

BoxRecorder::~BoxRecorder()
{
    AfxSetMessageBoxHook(m_previous);
}

std::vector<std::string>& BoxRecorder::Texts()
{
    static std::vector<std::string> texts;
    return texts;
}

int BoxRecorder::Record(const char* text, UINT)
{
    Texts().push_back(text);
    return IDOK;
}

void PageTest::SetUp()
{
    m_pApp = new CWinApp("page_test");
    m_pApp->m_hInstance = GetModuleHandleA(NULL);
    m_pApp->SetRegistryKey("Borvane tests");
    m_pApp->m_strProfileName = "page_test";
    auto* pTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuvDoc), RUNTIME_CLASS(CMainFrame),
                                             RUNTIME_CLASS(CQuvView));
    m_pApp->AddDocTemplate(pTemplate);
    ASSERT_NE(pTemplate->OpenDocumentFile(NULL), nullptr);
    m_pFrame = dynamic_cast<CFrameWnd*>(m_pApp->m_pMainWnd);
    ASSERT_NE(m_pFrame, nullptr);
    m_pView = dynamic_cast<CQuvView*>(m_pFrame->GetActiveView());
    ASSERT_NE(m_pView, nullptr);
    m_pSheet = m_pView->GetSheet();
    ASSERT_NE(m_pSheet, nullptr);
    m_pDoc = m_pSheet->GetDocument();
    ASSERT_NE(m_pDoc, nullptr);
    ASSERT_NE(Version(), nullptr);
}

void PageTest::TearDown()
{
    if (m_pFrame && IsWindow(m_pFrame->m_hWnd)) {
        HWND frame = m_pFrame->m_hWnd;
        m_pDoc->SetModifiedFlag(FALSE);
        SendMessageA(frame, WM_CLOSE, 0, 0);
        Pump();
        EXPECT_FALSE(IsWindow(frame));
    }
    delete m_pApp;
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Borvane tests");
}

HWND PageTest::ShowPage(int nTab)
{
    m_pSheet->SetActivePage(nTab);
    Pump();
    CBasePage* pPage = m_pSheet->GetBasePage(nTab);
    return pPage ? pPage->m_hWnd : NULL;
}

void PageTest::Type(HWND page, int id, const char* text)
{
    SetWindowTextA(GetDlgItem(page, id), text);
}

void PageTest::Choose(HWND page, int id, int index)
{
    HWND combo = GetDlgItem(page, id);
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

void PageTest::Command(HWND window, UINT id)
{
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void PageTest::Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::string PageTest::Folder(const char* name)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    std::string folder = std::string(cwd) + "\\" + name + "\\";
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), NULL);
    return folder;
}

// A small application built with the window layer, for the tests that drive it from a second
// thread: a document of its own (a text and a number), a frame with menu and accelerators, a view
// holding property sheets nested three deep, and commands that open the layer's dialogs.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "app.h"
#include "commondlg.h"
#include "controls.h"
#include "dialog.h"
#include "doctemplate.h"
#include "document.h"
#include "frame.h"
#include "gdi.h"
#include "propsheet.h"
#include "testapp_res.h"
#include "view.h"

// What the application's handlers did, for the test thread to read: "who:what" entries in order
// and named values.
class TestLog
{
public:
    void Add(const std::string& entry);
    void Set(const std::string& key, const std::string& value);
    std::vector<std::string> Entries();
    // The value, or "" when not set.
    std::string Get(const std::string& key);
    // Waits up to timeoutMs for the key to be set; its value or "<timeout>".
    std::string WaitFor(const std::string& key, DWORD timeoutMs = 30000);
    void Unset(const std::string& key);
    void Clear();

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
    std::map<std::string, std::string> m_values;
};
extern TestLog g_log;

class CTestDoc : public CDocument
{
    DECLARE_DYNCREATE(CTestDoc)
public:
    CString m_strText;
    int m_nValue = 0;
    BOOL m_bLocked = FALSE;

    void Serialize(CArchive& ar) override;
    void DeleteContents() override;

    void OnLocked();
    void OnUpdateLocked(CCmdUI* pCmdUI);
    void OnToggleLock();
    void OnRouteDoc();
    void OnRouteShared();
    void OnChangeDoc();
    void OnDumpDoc();
    DECLARE_MESSAGE_MAP()
};

class CTestTemplate : public CSingleDocTemplate
{
public:
    using CSingleDocTemplate::CSingleDocTemplate;
    void OnRouteTemplate();
    DECLARE_MESSAGE_MAP()
};

class CNestSheet;

// One page of the nested sheets; pages above the innermost level hold the next sheet.
class CNestPage : public CPropertyPage
{
public:
    CNestPage(int nLevel);
    ~CNestPage() override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy);
    int m_nLevel;
    CNestSheet* m_pChild = NULL;
    DECLARE_MESSAGE_MAP()
};

// A captionless child sheet of one page that fills its parent.
class CNestSheet : public CPropertySheet
{
public:
    explicit CNestSheet(int nLevel);
    BOOL OnInitDialog() override;
    // The sheet, its tab control and its active page fill (0, 0, cx, cy).
    void Fit(int cx, int cy);
    CNestPage m_page;
    int m_nMargin = 0;
};

class CTestView : public CView
{
    DECLARE_DYNCREATE(CTestView)
public:
    ~CTestView() override;
    CNestSheet* m_pSheet = NULL;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnContextMenu(CWnd* pWnd, POINT pos);
    void OnCtxFirst();
    void OnCtxSecond();
    void OnRouteView();
    void OnRouteShared();
    void OnDataDialog();
    void OnRunWizard();
    void OnControls();
    void OnPickColor();
    void OnPickFont();
    void OnChildDialog();
    void OnEndChildDialog();
    CDialog* m_pChildDialog = NULL;
    DECLARE_MESSAGE_MAP()
};

class CTestFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CTestFrame)
public:
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;
    void OnRouteFrame();
    void OnRouteShared();
    LRESULT OnTestRegistered(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// A message numbered by the system at run time, handled by the frame.
extern const UINT g_nTestRegisteredMessage;

class CTestApp : public CWinApp
{
public:
    CTestApp() : CWinApp("Layer Test") {}
    BOOL InitInstance() override;
    void OnRouteApp();
    void OnRouteShared();
    DECLARE_MESSAGE_MAP()
};
extern CTestApp theApp;

// The registry key of the test application's profile (under HKEY_CURRENT_USER\Software).
#define TESTAPP_REGISTRY_KEY "BorvaneLayerTest"

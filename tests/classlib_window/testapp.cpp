/*
 * Runs a small document/view application whose handlers write down what they did in one shared
 * log, g_log. InitInstance registers a template that ties document, frame and view together;
 * creating the view also builds property sheets nested three deep, and the view's commands open
 * the dialogs, the wizard and the pickers. Handlers append entries where the order of events
 * counts and set a keyed value where the latest result counts. The log is guarded by a mutex, so
 * one thread can wait for a key while another runs the windows.
 */
#include "testapp.h"

// The log is defined ahead of the application object, so it is constructed before it and destroyed
// after it.
TestLog g_log;
CTestApp theApp;

// ---- log ----

void TestLog::Add(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(entry);
}

// A later value for the same key replaces the earlier one, unlike Add, which keeps each entry.
void TestLog::Set(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values[key] = value;
}

// The copy is made under the lock, so the caller can walk through it while other threads go on
// adding.
std::vector<std::string> TestLog::Entries()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

// A missing key gives an empty string, the same as a stored empty value. The lookup uses find
// because operator[] would insert the key and so end a WaitFor on it.
std::string TestLog::Get(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_values.find(key);
    return it == m_values.end() ? "" : it->second;
}

// Polls about every 20 ms until the key exists. A value left from an earlier step returns at once,
// so Unset the key before triggering the action to be awaited. The thread that is to set the key
// must not wait here itself, as it would sleep until the timeout.
std::string TestLog::WaitFor(const std::string& key, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        {
            // The lock is held only for this block; keeping it during Sleep would shut out the
            // writer being waited for.
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_values.find(key);
            if (it != m_values.end())
                return it->second;
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        if (GetTickCount() - start > timeoutMs)
            return "<timeout>";
        Sleep(20);
    }
}

void TestLog::Unset(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.erase(key);
}

void TestLog::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_values.clear();
}

// ---- document ----

IMPLEMENT_DYNCREATE(CTestDoc, CDocument)

BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
    ON_COMMAND(ID_LOCKED, OnLocked)
    ON_UPDATE_COMMAND_UI(ID_LOCKED, OnUpdateLocked)
    ON_COMMAND(ID_TOGGLE_LOCK, OnToggleLock)
    ON_COMMAND(ID_ROUTE_DOC, OnRouteDoc)
    ON_COMMAND(ID_ROUTE_SHARED, OnRouteShared)
    ON_COMMAND(ID_CHANGE_DOC, OnChangeDoc)
    ON_COMMAND(ID_DUMP_DOC, OnDumpDoc)
END_MESSAGE_MAP()

void CTestDoc::Serialize(CArchive& ar)
{
    // Both branches must name the fields in the same order, since the archive holds them one after
    // the other.
    if (ar.IsStoring())
        ar << m_strText << m_nValue;
    else
        ar >> m_strText >> m_nValue;
}

// Only the data is reset; m_bLocked keeps its state.
void CTestDoc::DeleteContents()
{
    m_strText.Empty();
    m_nValue = 0;
}

void CTestDoc::OnLocked()
{
    g_log.Add("doc:locked");
}

// ID_LOCKED is enabled only while the document is unlocked, and OnToggleLock flips that state.
void CTestDoc::OnUpdateLocked(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bLocked);
}

void CTestDoc::OnToggleLock()
{
    m_bLocked = !m_bLocked;
}

void CTestDoc::OnRouteDoc()
{
    g_log.Add("doc:route");
}

// The view, the frame and the application handle ID_ROUTE_SHARED as well, so the prefix of the
// entry tells which of them the command reached.
void CTestDoc::OnRouteShared()
{
    g_log.Add("doc:shared");
}

void CTestDoc::OnChangeDoc()
{
    m_strText += "x";
    m_nValue += 1;
    SetModifiedFlag(TRUE);
}

// Writes text, number, modified flag, title and path, separated by bars. An empty document after
// one OnChangeDoc begins with "x|1|1|".
void CTestDoc::OnDumpDoc()
{
    CString dump;
    dump.Format("%s|%d|%d|%s|%s", (const char*)m_strText, m_nValue, IsModified() ? 1 : 0, (const char*)GetTitle(),
                (const char*)GetPathName());
    g_log.Set("doc", (const char*)dump);
}

BEGIN_MESSAGE_MAP(CTestTemplate, CSingleDocTemplate)
    ON_COMMAND(ID_ROUTE_TEMPLATE, OnRouteTemplate)
END_MESSAGE_MAP()

void CTestTemplate::OnRouteTemplate()
{
    g_log.Add("template:route");
}

// ---- nested sheets ----

BEGIN_MESSAGE_MAP(CNestPage, CPropertyPage)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CNestPage::CNestPage(int nLevel) : CPropertyPage(IDD_NEST), m_nLevel(nLevel) {}

// The page owns the sheet object nested in it; deleting that sheet also destroys the page it
// holds, and so on down the levels.
CNestPage::~CNestPage()
{
    delete m_pChild;
}

// Creating a sheet creates its page, which creates the next sheet, so the recursion runs inside
// Create. Level 1 makes level 2, level 2 makes level 3, and level 3 stops.
BOOL CNestPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CString text;
    text.Format("Level %d", m_nLevel);
    SetDlgItemText(IDC_PLACE, text);
    if (m_nLevel < 3)
    {
        m_pChild = new CNestSheet(m_nLevel + 1);
        m_pChild->Create(this, WS_CHILD | WS_VISIBLE, 0);
        // OnSize ignores sizes that come before the child has a window, so the first fit is done
        // by hand.
        RECT rc;
        GetClientRect(&rc);
        m_pChild->Fit(rc.right, rc.bottom);
    }
    return TRUE;
}

// A new size travels down the levels: Fit moves the child sheet and its page, and that page's own
// OnSize fits the next sheet.
void CNestPage::OnSize(UINT, int cx, int cy)
{
    Default();
    if (m_pChild && m_pChild->m_hWnd)
        m_pChild->Fit(cx, cy);
}

CNestSheet::CNestSheet(int nLevel) : m_page(nLevel)
{
    AddPage(&m_page);
}

BOOL CNestSheet::OnInitDialog()
{
    BOOL bResult = CPropertySheet::OnInitDialog();
    // This style lets keyboard navigation of the outer dialog step into the controls of the nested
    // sheet.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    RECT rcTab;
    if (CWnd* pTab = GetTabControl())
    {
        pTab->GetWindowRect(&rcTab);
        ScreenToClient(&rcTab);
        // The tab control's left offset within the sheet, as first laid out, serves Fit as the
        // margin on all four sides.
        m_nMargin = rcTab.left;
    }
    return bResult;
}

// Lays out the sheet from the outside in: sheet, tab control, then active page. With a margin of 7
// and a size of 200 x 100, the tab control runs from (7, 7) to (193, 93).
void CNestSheet::Fit(int cx, int cy)
{
    MoveWindow(0, 0, cx, cy);
    CWnd* pTab = GetTabControl();
    if (!pTab)
        return;
    RECT rc = {m_nMargin, m_nMargin, cx - m_nMargin, cy - m_nMargin};
    pTab->MoveWindow(rc);
    // The page sits in the tab control's display area, in the sheet's coordinates.
    RECT rcPage = {0, 0, rc.right - rc.left, rc.bottom - rc.top};
    // With FALSE the message turns the control's outer rectangle into the area left for a page.
    // The rectangle starts at (0, 0), so the control's position is added afterwards.
    pTab->SendMessage(TCM_ADJUSTRECT, FALSE, (LPARAM)&rcPage);
    OffsetRect(&rcPage, rc.left, rc.top);
    if (CPropertyPage* pPage = GetActivePage())
        pPage->MoveWindow(rcPage);
}

// ---- view ----

IMPLEMENT_DYNCREATE(CTestView, CView)

BEGIN_MESSAGE_MAP(CTestView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CONTEXTMENU()
    ON_COMMAND(ID_CTX_FIRST, OnCtxFirst)
    ON_COMMAND(ID_CTX_SECOND, OnCtxSecond)
    ON_COMMAND(ID_ROUTE_VIEW, OnRouteView)
    ON_COMMAND(ID_ROUTE_SHARED, OnRouteShared)
    ON_COMMAND(ID_DATA_DIALOG, OnDataDialog)
    ON_COMMAND(ID_RUN_WIZARD, OnRunWizard)
    ON_COMMAND(ID_CONTROLS, OnControls)
    ON_COMMAND(ID_PICK_COLOR, OnPickColor)
    ON_COMMAND(ID_PICK_FONT, OnPickFont)
    ON_COMMAND(ID_CHILD_DIALOG, OnChildDialog)
    ON_COMMAND(ID_END_CHILD_DIALOG, OnEndChildDialog)
END_MESSAGE_MAP()

CTestView::~CTestView()
{
    delete m_pSheet;
    delete m_pChildDialog;
}

namespace {
// A modeless dialog that tells when its window has gone.
class CChildDlg : public CDialog
{
public:
    // Only reports the end of the window. The object itself belongs to the view, unlike
    // CControlsDlg, which deletes itself at this point.
    void PostNcDestroy() override
    {
        g_log.Set("child.destroyed", "1");
    }
};
} // namespace

// At most one child dialog object exists at a time, so any former one is deleted first. The window
// handle is logged as a decimal number, or "0" when creation failed.
void CTestView::OnChildDialog()
{
    delete m_pChildDialog;
    m_pChildDialog = new CChildDlg;
    BOOL ok = m_pChildDialog->Create(IDD_NEST, this);
    g_log.Set("child.created", ok ? std::to_string((unsigned long long)(UINT_PTR)m_pChildDialog->m_hWnd) : "0");
}

// The pointer stays set after this; the next OnChildDialog or the view's destructor deletes the
// object.
void CTestView::OnEndChildDialog()
{
    if (m_pChildDialog)
        m_pChildDialog->EndDialog(IDOK);
}

// Returning -1 makes the creation of the view's window fail. A sheet object already allocated is
// left to the destructor.
int CTestView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    m_pSheet = new CNestSheet(1);
    if (!m_pSheet->Create(this, WS_CHILD | WS_VISIBLE, 0))
        return -1;
    return 0;
}

void CTestView::OnSize(UINT, int cx, int cy)
{
    Default();
    // Size messages can arrive before the sheet has a window, and a minimized window reports 0 x
    // 0, which would leave no room for the layout.
    if (m_pSheet && m_pSheet->m_hWnd && cx > 0 && cy > 0)
        m_pSheet->Fit(cx, cy);
}

void CTestView::OnContextMenu(CWnd*, POINT pos)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_CONTEXT))
        return;
    // Logged before the menu opens, because TrackPopupMenu returns only once the menu has closed.
    g_log.Set("context.shown", "1");
    // A popup is needed here, so the first submenu of the loaded menu is taken. The chosen command
    // goes to the main window, from where it is routed to the handlers below.
    menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pos.x, pos.y, AfxGetMainWnd());
}

void CTestView::OnCtxFirst()
{
    g_log.Set("context.command", "first");
}

void CTestView::OnCtxSecond()
{
    g_log.Set("context.command", "second");
}

void CTestView::OnRouteView()
{
    g_log.Add("view:route");
}

void CTestView::OnRouteShared()
{
    g_log.Add("view:shared");
}

namespace {

// The starting values of the members fill the controls, and the same exchange in the other
// direction reads the edited values back for OnDataDialog to log.
class CDataDlg : public CDialog
{
    DECLARE_MESSAGE_MAP()
public:
    CDataDlg(CWnd* pParent) : CDialog(IDD_DATA, pParent) {}
    CString m_strName = "initial";
    int m_nCount = 7;
    int m_nFlag = 1;
    BOOL OnHelpInfo(HELPINFO* pHelpInfo)
    {
        g_log.Set("helpinfo", std::to_string(pHelpInfo->iCtrlId));
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDX_Text(pDX, IDC_COUNT, m_nCount);
        DDX_Check(pDX, IDC_FLAG, m_nFlag);
    }
};

BEGIN_MESSAGE_MAP(CDataDlg, CDialog)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

class CStepPage : public CPropertyPage
{
public:
    CStepPage(UINT nID, CString* pName, DWORD dwButtons) : CPropertyPage(nID), m_pName(pName), m_dwButtons(dwButtons)
    {
    }
    // The buttons belong to the sheet, not to the page, so each page sets its own whenever it
    // becomes active.
    BOOL OnSetActive() override
    {
        GetSheet()->SetWizardButtons(m_dwButtons);
        return CPropertyPage::OnSetActive();
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        // A template given by number is stored as that number cast to a pointer, so comparing
        // pointers identifies the step.
        if (m_psp.pszTemplate == MAKEINTRESOURCEA(IDD_STEP2))
            DDX_Text(pDX, IDC_STEPNAME, *m_pName);
        if (m_psp.pszTemplate == MAKEINTRESOURCEA(IDD_STEP1))
            DDX_Check(pDX, IDC_SKIP, s_nSkip);
    }
    // Step 1 skips step 2 when asked; step 3 goes back past it the same way.
    LRESULT OnWizardNext() override
    {
        // UpdateData must run before s_nSkip is read, or the test would see the check box's
        // earlier state. Returning a page's dialog ID jumps to that page, while 0 moves on to the
        // next.
        if (m_psp.pszTemplate == MAKEINTRESOURCEA(IDD_STEP1) && UpdateData(TRUE) && s_nSkip)
            return IDD_STEP3;
        return 0;
    }
    LRESULT OnWizardBack() override
    {
        if (m_psp.pszTemplate == MAKEINTRESOURCEA(IDD_STEP3) && s_nSkip)
            return IDD_STEP1;
        return 0;
    }
    // Static because step 1 sets it and step 3 reads it. It outlives the wizard, so OnRunWizard
    // clears it before each run.
    static int s_nSkip;
    CString* m_pName;
    DWORD m_dwButtons;
};
int CStepPage::s_nSkip = 0;

// A modeless dialog that must be allocated with new, since PostNcDestroy deletes it.
class CControlsDlg : public CDialog
{
public:
    CControlsDlg() : CDialog(IDD_CONTROLS) {}
    CListCtrl m_list;
    CListCtrl m_drawn;
    CListBox m_listBox;
    CComboBox m_combo;
    CTabCtrl m_tab;
    CProgressCtrl m_progress;
    int m_nItemChanges = 0;

    // The difference has the sign SortItems expects. Data 2, 1, 3 puts A.txt before b.txt before
    // c.txt.
    static int CALLBACK CompareByData(LPARAM a, LPARAM b, LPARAM)
    {
        return (int)(a - b);
    }

    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_LIST, m_list);
        DDX_Control(pDX, IDC_DRAWN, m_drawn);
        DDX_Control(pDX, IDC_LISTBOX, m_listBox);
        DDX_Control(pDX, IDC_COMBO, m_combo);
        DDX_Control(pDX, IDC_TAB, m_tab);
        DDX_Control(pDX, IDC_PROGRESS, m_progress);
    }

    BOOL OnInitDialog() override
    {
        // The base call runs the data exchange that attaches the control members, so it has to
        // come before they are used.
        CDialog::OnInitDialog();
        m_list.InsertColumn(0, "Files", LVCFMT_LEFT, 120);
        const char* names[] = {"b.txt", "A.txt", "c.txt"};
        const int data[] = {2, 1, 3};
        for (int i = 0; i < 3; ++i)
        {
            int n = m_list.InsertItem(i, names[i]);
            m_list.SetItemData(n, (DWORD_PTR)data[i]);
        }
        m_list.SortItems(CompareByData, 0);
        m_drawn.InsertColumn(0, "Drawn", LVCFMT_LEFT, 120);
        for (int i = 0; i < 3; ++i)
            m_drawn.InsertItem(i, names[i]);
        const char* words[] = {"one", "two", "three", "four", "five"};
        for (const char* w : words)
            m_listBox.AddString(w);
        const char* greek[] = {"Alpha", "Beta", "Gamma"};
        // The item data is set at the index AddString returns, which stays right if the combo box
        // sorts. Alpha, Beta and Gamma get 10, 20 and 30.
        for (int i = 0; i < 3; ++i)
            m_combo.SetItemData(m_combo.AddString(greek[i]), (DWORD_PTR)(10 * (i + 1)));
        m_tab.InsertItem(0, "First");
        m_tab.InsertItem(1, "Second");
        m_tab.InsertItem(2, "Third");
        // Set last, so that whoever waits for this key finds the controls filled.
        g_log.Set("controls.ready", "1");
        return TRUE;
    }

    // Rows are painted as plain colour, green when selected and red otherwise. Each paint adds an
    // entry, so repaints repeat the same row number.
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS)
    {
        if (nIDCtl != IDC_DRAWN)
        {
            Default();
            return;
        }
        CDC* pDC = CDC::FromHandle(lpDIS->hDC);
        BOOL bSelected = (lpDIS->itemState & ODS_SELECTED) != 0;
        pDC->FillSolidRect(&lpDIS->rcItem, bSelected ? RGB(0, 128, 0) : RGB(200, 0, 0));
        g_log.Add("draw:" + std::to_string(lpDIS->itemID));
    }

    void OnItemChanged(NMHDR*, LRESULT* pResult)
    {
        ++m_nItemChanges;
        g_log.Set("list.changes", std::to_string(m_nItemChanges));
        *pResult = 0;
    }

    // A nonzero result refuses the edit.
    void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
    {
        NMLVDISPINFOA* pInfo = (NMLVDISPINFOA*)pNMHDR;
        *pResult = pInfo->item.iItem == 2; // the last row keeps its label
    }

    // The text is NULL when the user cancelled the edit. Otherwise the nonzero result makes the
    // control keep the new label, and the log gets the row and text, such as "0:new.txt".
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
    {
        NMLVDISPINFOA* pInfo = (NMLVDISPINFOA*)pNMHDR;
        if (pInfo->item.pszText)
            g_log.Set("list.renamed", std::to_string(pInfo->item.iItem) + ":" + pInfo->item.pszText);
        *pResult = pInfo->item.pszText != NULL;
    }

    // The static text on yellow.
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        if (nCtlColor != CTLCOLOR_STATIC || pWnd->GetDlgCtrlID() != IDC_STATIC_TEXT)
            return (HBRUSH)Default();
        // The brush is made on first use and kept in a member, because the system paints with the
        // handle after this handler has returned.
        if (!m_yellow.m_hObject)
            m_yellow.CreateSolidBrush(RGB(255, 255, 0));
        pDC->SetBkColor(RGB(255, 255, 0));
        return m_yellow;
    }
    CBrush m_yellow;

    void OnCheckClicked()
    {
        g_log.Add("check:clicked");
    }

    // The dialog is modeless, so OK destroys the window, which leads to PostNcDestroy.
    void OnOK() override
    {
        DestroyWindow();
    }

    void PostNcDestroy() override
    {
        g_log.Set("controls.closed", "1");
        // Must stay the last statement, as no member may be touched after it.
        delete this;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CControlsDlg, CDialog)
    ON_WM_DRAWITEM()
    ON_WM_CTLCOLOR()
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, OnItemChanged)
    ON_NOTIFY(LVN_BEGINLABELEDITA, IDC_LIST, OnBeginLabelEdit)
    ON_NOTIFY(LVN_ENDLABELEDITA, IDC_LIST, OnEndLabelEdit)
    ON_BN_CLICKED(IDC_CHECK, OnCheckClicked)
END_MESSAGE_MAP()

} // namespace

// Pressing OK without edits logs "1|initial|7|1", the leading 1 being IDOK.
void CTestView::OnDataDialog()
{
    CDataDlg dlg(this);
    INT_PTR result = dlg.DoModal();
    g_log.Set("data", std::to_string(result) + "|" + (const char*)dlg.m_strName + "|" + std::to_string(dlg.m_nCount) +
                          "|" + std::to_string(dlg.m_nFlag));
}

void CTestView::OnRunWizard()
{
    CString name;
    // The pages are declared before the sheet that points to them, and the name before the pages,
    // so each is destroyed after its user.
    CStepPage step1(IDD_STEP1, &name, PSWIZB_NEXT);
    CStepPage step2(IDD_STEP2, &name, PSWIZB_BACK | PSWIZB_NEXT);
    CStepPage step3(IDD_STEP3, &name, PSWIZB_BACK | PSWIZB_FINISH);
    CPropertySheet sheet("Test Wizard", this);
    sheet.AddPage(&step1);
    sheet.AddPage(&step2);
    sheet.AddPage(&step3);
    sheet.SetWizardMode();
    CStepPage::s_nSkip = 0;
    INT_PTR result = sheet.DoModal();
    g_log.Set("wizard", std::to_string(result) + "|" + (const char*)name);
}

void CTestView::OnControls()
{
    // Once created, the dialog outlives this function. Its parent is the main window, not the
    // view.
    CControlsDlg* pDlg = new CControlsDlg;
    if (!pDlg->Create(IDD_CONTROLS, AfxGetMainWnd()))
        delete pDlg;
}

void CTestView::OnPickColor()
{
    CColorDialog dlg(RGB(10, 20, 30), CC_FULLOPEN, this);
    INT_PTR result = dlg.DoModal();
    // The colour is logged as a decimal COLORREF: RGB(10, 20, 30) is 10 + 20 * 256 + 30 * 65536 =
    // 1971210.
    g_log.Set("color", std::to_string(result) + "|" + std::to_string(dlg.GetColor()));
}

void CTestView::OnPickFont()
{
    LOGFONTA lf = {};
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    lstrcpyA(lf.lfFaceName, "Arial");
    CFontDialog dlg(&lf, CF_SCREENFONTS | CF_EFFECTS, NULL, this);
    INT_PTR result = dlg.DoModal();
    // The weight is logged as a number, so bold appears as 700.
    g_log.Set("font", std::to_string(result) + "|" + (const char*)dlg.GetFaceName() + "|" +
                          std::to_string(dlg.GetWeight()));
}

// ---- frame and application ----

IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)

const UINT g_nTestRegisteredMessage = RegisterWindowMessageA("BORVANE_LAYER_TEST_MESSAGE");

// The number of a registered message is fixed only at run time, but any process that registers the
// same string gets the same one.
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
    ON_REGISTERED_MESSAGE(g_nTestRegisteredMessage, OnTestRegistered)
    ON_COMMAND(ID_ROUTE_FRAME, OnRouteFrame)
    ON_COMMAND(ID_ROUTE_SHARED, OnRouteShared)
END_MESSAGE_MAP()

void CTestFrame::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    // Records the request, command first, and opens no help window.
    g_log.Set("help", std::to_string(nCmd) + "|" + std::to_string(dwData));
}

// The sum shows the sender that both parameters arrived and the result came back; 2 and 3 give 5.
LRESULT CTestFrame::OnTestRegistered(WPARAM wParam, LPARAM lParam)
{
    return (LRESULT)(wParam + lParam);
}

void CTestFrame::OnRouteFrame()
{
    g_log.Add("frame:route");
}

void CTestFrame::OnRouteShared()
{
    g_log.Add("frame:shared");
}

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
    ON_COMMAND(ID_ROUTE_APP, OnRouteApp)
    ON_COMMAND(ID_ROUTE_SHARED, OnRouteShared)
END_MESSAGE_MAP()

BOOL CTestApp::InitInstance()
{
    CWinApp::InitInstance();
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    AfxInitRichEdit();
    // The key has to be set before LoadStdProfileSettings, which reads the stored settings from
    // under it.
    SetRegistryKey(TESTAPP_REGISTRY_KEY);
    LoadStdProfileSettings(4);
    // The check keeps a second call of InitInstance from registering the template twice.
    if (GetDocTemplateCount() == 0)
        AddDocTemplate(new CTestTemplate(IDR_TESTAPP, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestFrame),
                                         RUNTIME_CLASS(CTestView)));
    CCommandLineInfo cmdInfo;
    // Set before ProcessShellCommand, so that the window opens at normal size whatever show state
    // the process was started with.
    m_nCmdShow = SW_SHOWNORMAL;
    return ProcessShellCommand(cmdInfo);
}

void CTestApp::OnRouteApp()
{
    g_log.Add("app:route");
}

void CTestApp::OnRouteShared()
{
    g_log.Add("app:shared");
}

// The option sheet of the Page Options dialog and its four pages: global options, main pane,
// left column and top row. Every change goes at once into the dialog's working copy and the
// preview.
#include "pageopt.h"
#include "app.h"
#include "commondlg.h"
#include "filedialog.h"
#include "msgmap.h"
#include "wizardres.h"

namespace {

// Unlike the other three tabs, this one edits settings of the whole template (font, visual styles,
// separator, bottom bar colour), so which pages are selected in the list does not matter here.
class CPageOptGlobalPage : public CPageOptPage
{
public:
    explicit CPageOptGlobalPage(CPageOptDlg* pOwner) : CPageOptPage(pOwner, IDD_PAGEOPT_GLOBAL) {}
    BOOL OnInitDialog() override
    {
        CPageOptPage::OnInitDialog();
        InitColorButton(m_color, IDC_PAGEOPT_COLOR1, COLOR_BTNFACE);
        UpdateFromData();
        return TRUE;
    }
    void UpdateFromData() override
    {
        // A property page gets its window only when its tab is first shown. A refresh before that
        // has no controls to fill and returns; OnSetActive fills them when the tab opens.
        if (!m_hWnd)
            return;
        LOGFONTA lf;
        m_pOwner->GetLogFont(lf);
        SetDlgItemText(IDC_PAGEOPT_FONTNAME, lf.lfFaceName);
        CheckDlgButton(IDC_PAGEOPT_THEMES, m_pOwner->HasGlobalFlag(WIZTPL_VISUALSTYLES) ? 1 : 0);
        CheckDlgButton(IDC_PAGEOPT_SEPARATOR, m_pOwner->HasGlobalFlag(WIZTPL_SEPARATOR) ? 1 : 0);
        m_color.SetColor(m_pOwner->GetBottomBackColor());
    }
    void OnFont()
    {
        LOGFONTA lf;
        m_pOwner->GetLogFont(lf);
        // CF_INITTOLOGFONTSTRUCT makes the font dialog start from the template's font. After
        // Cancel neither the template nor the name field is touched.
        CFontDialog dlg(&lf, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT, NULL, this);
        if (dlg.DoModal() != IDOK)
            return;
        dlg.GetCurrentFont(&lf);
        m_pOwner->SetLogFont(lf);
        SetDlgItemText(IDC_PAGEOPT_FONTNAME, lf.lfFaceName);
    }
    void OnThemes() { m_pOwner->SetGlobalFlag(WIZTPL_VISUALSTYLES, IsDlgButtonChecked(IDC_PAGEOPT_THEMES) != 0); }
    void OnSeparator() { m_pOwner->SetGlobalFlag(WIZTPL_SEPARATOR, IsDlgButtonChecked(IDC_PAGEOPT_SEPARATOR) != 0); }
    void OnColor() { m_pOwner->SetBottomBackColor(m_color.GetColor()); }

    CBCGColorButton m_color;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPageOptGlobalPage, CPageOptPage)
    ON_BN_CLICKED(IDC_PAGEOPT_FONT, OnFont)
    ON_BN_CLICKED(IDC_PAGEOPT_THEMES, OnThemes)
    ON_BN_CLICKED(IDC_PAGEOPT_SEPARATOR, OnSeparator)
    ON_BN_CLICKED(IDC_PAGEOPT_COLOR1, OnColor)
END_MESSAGE_MAP()

class CPageOptMainPage : public CPageOptPage
{
public:
    explicit CPageOptMainPage(CPageOptDlg* pOwner) : CPageOptPage(pOwner, IDD_PAGEOPT_MAIN) {}
    BOOL OnInitDialog() override
    {
        // The colours are not loaded here: OnSetActive calls UpdateFromData when the page is
        // activated, after the buttons have been joined.
        CPageOptPage::OnInitDialog();
        InitColorButton(m_back, IDC_PAGEOPT_COLOR1, COLOR_BTNFACE);
        InitColorButton(m_text, IDC_PAGEOPT_COLOR2, COLOR_BTNTEXT);
        InitColorButton(m_edit, IDC_PAGEOPT_COLOR3, COLOR_WINDOW);
        return TRUE;
    }
    void UpdateFromData() override
    {
        if (!m_hWnd)
            return;
        // The buttons show the current page's colours, while a change goes to every selected page.
        // With several pages selected, the others may therefore hold colours that differ from
        // those shown.
        CInstWizPageLayout* p = m_pOwner->GetCurrentLayout();
        m_back.SetColor(p->m_crBack);
        m_text.SetColor(p->m_crText);
        m_edit.SetColor(p->m_crEditBack);
    }
    void OnBack() { m_pOwner->SetMainBackColor(m_back.GetColor()); }
    void OnText() { m_pOwner->SetMainTextColor(m_text.GetColor()); }
    void OnEdit() { m_pOwner->SetMainEditColor(m_edit.GetColor()); }

    CBCGColorButton m_back, m_text, m_edit;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPageOptMainPage, CPageOptPage)
    ON_BN_CLICKED(IDC_PAGEOPT_COLOR1, OnBack)
    ON_BN_CLICKED(IDC_PAGEOPT_COLOR2, OnText)
    ON_BN_CLICKED(IDC_PAGEOPT_COLOR3, OnEdit)
END_MESSAGE_MAP()

// The Left Column and Top Row pages share the bitmap field, its browse button and the flags.
class CPageOptBitmapPage : public CPageOptPage
{
public:
    // nTemplate and bLeft must name the same side, as in AddPages: bLeft decides which layout
    // members, flags and setters are used, and the template decides which controls exist.
    CPageOptBitmapPage(CPageOptDlg* pOwner, UINT nTemplate, BOOL bLeft) : CPageOptPage(pOwner, nTemplate), m_bLeft(bLeft) {}

    struct FlagBox
    {
        int nId;
        DWORD dwFlag;
    };
    // The flag boxes of this side, ended by an entry with id 0, at which the loops stop.
    // UpdateFromData and OnFlag both use the table, so a new box needs a row before that end and
    // also a handler in the message map.
    const FlagBox* Boxes() const
    {
        static const FlagBox kLeft[] = {{IDC_PAGEOPT_CENTER, WIZPAGE_LEFTCENTRED},
                                        {IDC_PAGEOPT_BORDER, WIZPAGE_LEFTBORDER},
                                        {IDC_PAGEOPT_SEPARATOR, WIZPAGE_LEFTSEPARATOR},
                                        {0, 0}};
        static const FlagBox kTop[] = {{IDC_PAGEOPT_TOPCENTER, WIZPAGE_TOPCENTRED},
                                       {IDC_PAGEOPT_BORDER, WIZPAGE_TOPBORDER},
                                       {IDC_PAGEOPT_RIGHT, WIZPAGE_TOPRIGHT},
                                       {IDC_PAGEOPT_SEPARATOR, WIZPAGE_TOPSEPARATOR},
                                       {0, 0}};
        return m_bLeft ? kLeft : kTop;
    }

    BOOL OnInitDialog() override
    {
        CPageOptPage::OnInitDialog();
        InitColorButton(m_back, IDC_PAGEOPT_COLOR1, COLOR_BTNFACE);
        // The text colour button is joined on the top page only; on the left page m_text stays
        // without a window, and UpdateFromData leaves it alone too.
        if (!m_bLeft)
            InitColorButton(m_text, IDC_PAGEOPT_COLOR2, COLOR_BTNTEXT);
        return TRUE;
    }
    void UpdateFromData() override
    {
        if (!m_hWnd)
            return;
        CInstWizPageLayout* p = m_pOwner->GetCurrentLayout();
        // SetDlgItemText raises EN_CHANGE before it returns. Without this mark OnBitmapChanged
        // would take the path being shown for typed text and pass it to the selected pages, so
        // merely displaying one page could change others.
        m_bUpdating = 1;
        SetDlgItemText(IDC_PAGEOPT_BITMAP, m_bLeft ? p->m_strLeftBitmap : p->m_strTopBitmap);
        m_bUpdating = 0;
        // CheckDlgButton sends no BN_CLICKED, so setting the boxes needs no such mark.
        for (const FlagBox* b = Boxes(); b->nId; b++)
            CheckDlgButton(b->nId, (p->m_dwFlags & b->dwFlag) ? 1 : 0);
        m_back.SetColor(m_bLeft ? p->m_crLeft : p->m_crTop);
        if (!m_bLeft)
            m_text.SetColor(p->m_crTopText);
    }
    void SetBitmap(const char* pszPath, BOOL bFromEdit)
    {
        if (m_bLeft)
            m_pOwner->SetLeftBitmap(pszPath, bFromEdit);
        else
            m_pOwner->SetTopBitmap(pszPath, bFromEdit);
    }
    // Runs at each change of the text, so the path may be half typed and name no file yet;
    // bFromEdit TRUE tells the dialog that it comes from the field.
    void OnBitmapChanged()
    {
        if (!m_bUpdating)
            SetBitmap(GetDlgItemText(IDC_PAGEOPT_BITMAP), TRUE);
    }
    void OnBrowse()
    {
        CString filter, path = GetDlgItemText(IDC_PAGEOPT_BITMAP);
        filter.LoadString(IDS_BITMAP_FILTER);
        CFileDialog dlg(TRUE, "bmp", path, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, m_hWnd);
        if (dlg.DoModal() != IDOK)
            return;
        // The chosen path goes to the template first, with bFromEdit FALSE because it was picked
        // and not typed; the field is written afterwards to show it.
        m_bUpdating = 1;
        SetBitmap(dlg.GetPathName(), FALSE);
        SetDlgItemText(IDC_PAGEOPT_BITMAP, dlg.GetPathName());
        m_bUpdating = 0;
    }
    // Finds the flag of the clicked box and sets it to the box's present state. An id that is not
    // in this side's table changes nothing.
    void OnFlag(UINT nId)
    {
        for (const FlagBox* b = Boxes(); b->nId; b++)
            if ((UINT)b->nId == nId)
                m_pOwner->SetPageFlag(b->dwFlag, IsDlgButtonChecked(b->nId) != 0);
    }
    // Both names stand for control id 1074, so one message map entry serves both pages and the
    // table gives the meaning: a click on 1074 changes WIZPAGE_LEFTCENTRED on the left page and
    // WIZPAGE_TOPRIGHT on the top page.
    void OnCenter() { OnFlag(m_bLeft ? IDC_PAGEOPT_CENTER : IDC_PAGEOPT_RIGHT); }
    void OnTopCenter() { OnFlag(IDC_PAGEOPT_TOPCENTER); }
    void OnBorder() { OnFlag(IDC_PAGEOPT_BORDER); }
    void OnSeparator() { OnFlag(IDC_PAGEOPT_SEPARATOR); }
    void OnBack()
    {
        if (m_bLeft)
            m_pOwner->SetLeftBackColor(m_back.GetColor());
        else
            m_pOwner->SetTopBackColor(m_back.GetColor());
    }
    void OnText() { m_pOwner->SetTopTextColor(m_text.GetColor()); }

    BOOL m_bLeft;
    CString m_strBitmap;
    // Nonzero while the code itself writes the bitmap field, so that OnBitmapChanged can tell this
    // from typing.
    int m_bUpdating = 0;
    CBCGColorButton m_back, m_text;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPageOptBitmapPage, CPageOptPage)
    ON_EN_CHANGE(IDC_PAGEOPT_BITMAP, OnBitmapChanged)
    ON_BN_CLICKED(IDC_PAGEOPT_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_PAGEOPT_CENTER, OnCenter) // Center on the left page, Right on the top page
    ON_BN_CLICKED(IDC_PAGEOPT_TOPCENTER, OnTopCenter)
    ON_BN_CLICKED(IDC_PAGEOPT_BORDER, OnBorder)
    ON_BN_CLICKED(IDC_PAGEOPT_SEPARATOR, OnSeparator)
    ON_BN_CLICKED(IDC_PAGEOPT_COLOR1, OnBack)
    ON_BN_CLICKED(IDC_PAGEOPT_COLOR2, OnText)
END_MESSAGE_MAP()

} // namespace

// ---- the sheet ----

IMPLEMENT_DYNCREATE(CPageOptSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CPageOptSheet, CPropertySheet)
    ON_WM_HELPINFO() // BOOL OnHelpInfo(HELPINFO*)
END_MESSAGE_MAP()

CPageOptSheet::CPageOptSheet() {}

CPageOptSheet::CPageOptSheet(CPageOptDlg* pOwner) : CPropertySheet("", pOwner), m_pOwner(pOwner) {}

// The window is destroyed first, while the page objects behind its page windows still exist. If
// AddPages was never called, the pointers are NULL and the deletes do nothing.
CPageOptSheet::~CPageOptSheet()
{
    if (m_hWnd)
        DestroyWindow();
    delete m_pGlobal;
    delete m_pMain;
    delete m_pLeft;
    delete m_pTop;
}

// The sheet owns these pages and the destructor frees them. Call this once: a second call would
// overwrite the pointers and lose the first four pages. The order of adding gives the tab indices:
// 0 global, 1 main, 2 left, 3 top.
void CPageOptSheet::AddPages()
{
    m_pGlobal = new CPageOptGlobalPage(m_pOwner);
    m_pMain = new CPageOptMainPage(m_pOwner);
    m_pLeft = new CPageOptBitmapPage(m_pOwner, IDD_PAGEOPT_LEFT, TRUE);
    m_pTop = new CPageOptBitmapPage(m_pOwner, IDD_PAGEOPT_TOP, FALSE);
    for (CPageOptPage* p : {m_pGlobal, m_pMain, m_pLeft, m_pTop})
        AddPage(p);
}

BOOL CPageOptSheet::OnInitDialog()
{
    m_bCreated = 1;
    // The sheet sits inside another dialog; this style lets the Tab key move into its controls
    // instead of treating the sheet as a single stop.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    return CPropertySheet::OnInitDialog();
}

BOOL CPageOptSheet::OnHelpInfo(HELPINFO*)
{
    // The help context is the base plus the active page's dialog id, for example HID_BASE_RESOURCE
    // + 439 for the main pane. Without an active page of this type the base alone is used.
    CPageOptPage* pPage = dynamic_cast<CPageOptPage*>(GetActivePage());
    if (CWinApp* pApp = AfxGetApp())
        pApp->WinHelp(HID_BASE_RESOURCE + (pPage ? pPage->GetDialogId() : 0), HELP_CONTEXT);
    return TRUE;
}

// ---- the page base ----

IMPLEMENT_DYNCREATE(CPageOptPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CPageOptPage, CPropertyPage)
    ON_WM_HELPINFO() // BOOL OnHelpInfo(HELPINFO*)
END_MESSAGE_MAP()

BOOL CPageOptPage::OnSetActive()
{
    // Runs each time the tab is shown, so a page picks up what changed while another tab was in
    // front, such as a different current page.
    UpdateFromData();
    return CPropertyPage::OnSetActive();
}

BOOL CPageOptPage::OnHelpInfo(HELPINFO*)
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->WinHelp(HID_BASE_RESOURCE + GetDialogId(), HELP_CONTEXT);
    return TRUE;
}

void CPageOptPage::InitColorButton(CBCGColorButton& button, int nId, int nSysColor)
{
    // A button that already has a window is not joined a second time; only its entries are set
    // again.
    if (!button.m_hWnd)
        button.SubclassDlgItem(nId, this);
    CString other, automatic;
    other.LoadString(IDS_COLOR_OTHER);
    automatic.LoadString(IDS_DEFAULT);
    button.EnableOtherButton(other);
    button.SetColumnsNumber(10);
    // The system colour is read once, here, so the "Default" entry keeps this value if the Windows
    // colours change while the page is open.
    button.EnableAutomaticButton(automatic, ::GetSysColor(nSysColor));
}

#include "app.h"
#include "data.h"
#include "uninstpage.h"

CUnOptSheet::CUnOptSheet(CUninstPage* pOwner) : CPropertySheet("", pOwner, 0), m_pOwner(pOwner), m_bCreated(FALSE)
{
    for (CUnOptPage*& p : m_pPages)
        p = NULL;
}

CUnOptSheet::~CUnOptSheet()
{
    if (m_hWnd)
        DestroyWindow();
    for (CUnOptPage*& p : m_pPages) {
        delete p;
        p = NULL;
    }
}

void CUnOptSheet::AddPages()
{
    m_pPages[0] = new CUnOptOptions(this);
    m_pPages[1] = new CUnOptTexts(this);
    m_pPages[2] = new CUnOptKeys(this);
    for (CUnOptPage* p : m_pPages)
        AddPage(p);
}

void CUnOptSheet::RefreshActivePage()
{
    CUnOptPage* pActive = dynamic_cast<CUnOptPage*>(GetActivePage());
    if (pActive && pActive->m_hWnd)
        pActive->UpdateFromData();
}

BOOL CUnOptSheet::OnInitDialog()
{
    // Tab and the dialog keys move the focus into the pages' controls.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    m_bCreated = TRUE;
    return CPropertySheet::OnInitDialog();
}

BEGIN_MESSAGE_MAP(CUnOptPage, CPropertyPage)
    ON_WM_SIZE()     // void OnSize(UINT nType, int cx, int cy)
    ON_WM_HELPINFO() // BOOL OnHelpInfo(HELPINFO*)
END_MESSAGE_MAP()

CUnOptPage::CUnOptPage(CUnOptSheet* pSheet, UINT nIDTemplate)
    : CPropertyPage(nIDTemplate), m_pSheet(pSheet), m_pOwner(pSheet->GetOwnerPage()), m_bInitialised(FALSE),
      m_nDialogId(nIDTemplate)
{
}

CData* CUnOptPage::GetCurrentVersionRecord() const
{
    CQuvSheet* pQuvSheet = m_pOwner ? m_pOwner->GetQuvSheet() : NULL;
    return pQuvSheet ? pQuvSheet->GetCurrentData() : NULL;
}

BOOL CUnOptPage::HasOwnUninstaller(const CData* pData)
{
    return !pData->m_strUninstallerName.IsEmpty() && !(pData->m_dwFlags & VF_ADDTOEXISTING);
}

void CUnOptPage::SetDocModified()
{
    if (m_pOwner)
        m_pOwner->SetDocModified();
}

BOOL CUnOptPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    BOOL bResult = OnInitPage();
    m_layout.Init(this, GetAnchorTable());
    m_bInitialised = TRUE;
    return bResult;
}

BOOL CUnOptPage::OnSetActive()
{
    // A page shown again follows what changed while another page was in front.
    UpdateFromData();
    return CPropertyPage::OnSetActive();
}

void CUnOptPage::OnSize(UINT, int cx, int cy)
{
    Default();
    if (m_bInitialised && (cx || cy))
        m_layout.OnSize(cx, cy);
}

BOOL CUnOptPage::OnHelpInfo(HELPINFO*)
{
    AfxGetApp()->WinHelp(HID_BASE_RESOURCE + GetDialogId(), HELP_CONTEXT);
    return TRUE;
}

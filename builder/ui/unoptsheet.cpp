/*
 * Builds and owns the three option pages and gives them their way to the data: page to owner tab,
 * to project sheet, to current version. The record is looked up on each call and not kept, so the
 * pages follow a change of version.
 */
#include "data.h"
#include "uninstpage.h"

CUnOptSheet::CUnOptSheet(CUninstPage* pOwner) : CPropertySheet("", pOwner, 0), m_pOwner(pOwner), m_bCreated(FALSE)
{
    for (CUnOptPage*& p : m_pPages)
        p = NULL;
}

CUnOptSheet::~CUnOptSheet()
{
    // The window goes first, while the page objects behind its child windows still exist.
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

CUnOptPage::CUnOptPage(CUnOptSheet* pSheet, UINT nIDTemplate)
    : CEmbeddedOptPage(nIDTemplate), m_pSheet(pSheet), m_pOwner(pSheet->GetOwnerPage())
{
}

CData* CUnOptPage::GetCurrentVersionRecord() const
{
    CQuvSheet* pQuvSheet = m_pOwner ? m_pOwner->GetQuvSheet() : NULL;
    return pQuvSheet ? pQuvSheet->GetCurrentData() : NULL;
}

// pData must not be NULL; callers check it first. A version with a name but with VF_ADDTOEXISTING
// set gives FALSE.
BOOL CUnOptPage::HasOwnUninstaller(const CData* pData)
{
    return !pData->m_strUninstallerName.IsEmpty() && !(pData->m_dwFlags & VF_ADDTOEXISTING);
}

void CUnOptPage::SetDocModified()
{
    if (m_pOwner)
        m_pOwner->SetDocModified();
}

/*
 * Hosts the two option pages inside the Window tab and gives them their way to the project. The
 * pages reach the project through the sheet's m_pQuvSheet at each call, and report changes through
 * m_pOwner to the tab. AddPages has to run before the sheet's window is created.
 */
#include "winoptsheet.h"
#include "commondlg.h"
#include "dataarray.h"
#include "sheet.h"
#include "winpage.h"

BOOL PickColor(CWnd* pOwner, COLORREF& color)
{
    // The colour dialog class keeps one set of custom colours for the whole run.
    CColorDialog dlg(color, CC_FULLOPEN, pOwner);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    color = dlg.GetColor();
    return TRUE;
}

CWinOptSheet::CWinOptSheet(CWinPage* pOwner)
    : CPropertySheet("", pOwner, 0), m_pOwner(pOwner), m_pQuvSheet(NULL), m_bCreated(FALSE)
{
    m_pPages[0] = m_pPages[1] = NULL;
}

CWinOptSheet::~CWinOptSheet()
{
    // The window goes first, while the page objects behind its child windows still exist. The
    // sheet owns the pages made in AddPages and deletes them here.
    if (m_hWnd)
        DestroyWindow();
    for (CWinOptPage*& p : m_pPages) {
        delete p;
        p = NULL;
    }
}

void CWinOptSheet::AddPages(CQuvSheet* pQuvSheet)
{
    m_pQuvSheet = pQuvSheet;
    m_pPages[0] = new CWinOptColor(this);
    m_pPages[1] = new CWinOptBitmap(this);
    for (CWinOptPage* p : m_pPages)
        AddPage(p);
}

CDataArray* CWinOptSheet::GetProject() const
{
    return m_pQuvSheet ? m_pQuvSheet->GetProject() : NULL;
}

void CWinOptSheet::RefreshActivePage()
{
    // A page without a window is skipped, since it has no controls to fill.
    CWinOptPage* pActive = dynamic_cast<CWinOptPage*>(GetActivePage());
    if (pActive && pActive->m_hWnd)
        pActive->UpdateFromData();
}

BOOL CWinOptSheet::OnInitDialog()
{
    // This style lets the Tab key move from the surrounding dialog into the sheet's controls.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    m_bCreated = TRUE;
    return CPropertySheet::OnInitDialog();
}

CWinOptPage::CWinOptPage(CWinOptSheet* pSheet, UINT nIDTemplate)
    : CEmbeddedOptPage(nIDTemplate), m_pSheet(pSheet), m_pOwner(pSheet->m_pOwner)
{
}

CDataArray* CWinOptPage::GetEditedProject() const
{
    CQuvSheet* pQuvSheet = m_pSheet->m_pQuvSheet;
    return pQuvSheet && pQuvSheet->GetCurrentData() ? pQuvSheet->GetProject() : NULL;
}

BOOL CWinOptPage::IsFullScreen() const
{
    CDataArray* pProject = GetEditedProject();
    return pProject && pProject->m_nWindowMode == WINMODE_FULLSCREEN;
}

void CWinOptPage::SetDocModified()
{
    if (m_pOwner)
        m_pOwner->SetDocModified();
}

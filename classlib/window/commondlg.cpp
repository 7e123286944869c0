/*
 * Fills the system's ChooseColor and ChooseFont structures in the constructors and shows the
 * dialogs from DoModal, which returns IDCANCEL for a failure as well as for cancelling. The
 * results stay in these structures for the getters to read. A missing owner is looked up only at
 * DoModal.
 */
#include "commondlg.h"
#include "app.h"

namespace {
HWND OwnerOf(CWnd* pParentWnd)
{
    if (pParentWnd)
        return pParentWnd->m_hWnd;
    CWnd* pMain = AfxGetMainWnd();
    return pMain ? pMain->m_hWnd : ::GetActiveWindow();
}
} // namespace

COLORREF* CColorDialog::GetSavedCustomColors()
{
    static COLORREF s_custom[16] = {};
    return s_custom;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
{
    memset(&m_cc, 0, sizeof m_cc);
    m_cc.lStructSize = sizeof m_cc;
    m_cc.hwndOwner = pParentWnd ? pParentWnd->m_hWnd : NULL;
    m_cc.rgbResult = clrInit;
    m_cc.lpCustColors = GetSavedCustomColors();
    m_cc.Flags = dwFlags | CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal()
{
    if (!m_cc.hwndOwner)
        m_cc.hwndOwner = OwnerOf(NULL);
    return ::ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}

CFontDialog::CFontDialog(const LOGFONTA* lplfInitial, DWORD dwFlags, HDC hdcPrinter, CWnd* pParentWnd)
{
    memset(&m_cf, 0, sizeof m_cf);
    memset(&m_lf, 0, sizeof m_lf);
    m_cf.lStructSize = sizeof m_cf;
    m_cf.hwndOwner = pParentWnd ? pParentWnd->m_hWnd : NULL;
    m_cf.hDC = hdcPrinter;
    // ChooseFont writes the choice through this pointer into the object itself, so a copied object
    // would point at the other's m_lf.
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = dwFlags;
    if (lplfInitial)
    {
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

INT_PTR CFontDialog::DoModal()
{
    if (!m_cf.hwndOwner)
        m_cf.hwndOwner = OwnerOf(NULL);
    return ::ChooseFontA(&m_cf) ? IDOK : IDCANCEL;
}

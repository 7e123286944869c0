/*
 * Copies the project's background settings into the page's controls and writes each change by the
 * user straight back to the project. The project is fetched anew through GetEditedProject for each
 * message, so no pointer to it is kept while versions come and go. ColorOf ties a swatch button to
 * its colour field for both picking and painting. After a write, SetDocModified passes the news to
 * the owning tab.
 */
#include "commondlg.h"
#include "dataarray.h"
#include "textdisplay.h"
#include "winoptsheet.h"

BEGIN_MESSAGE_MAP(CWinOptColor, CWinOptPage)
    ON_BN_CLICKED(IDC_WOC_GRADIENT, OnGradient)
    ON_COMMAND_RANGE(IDC_WOC_BACK1, IDC_WOC_SHADOW, OnColor)
    ON_WM_DRAWITEM() // void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT)
    ON_EN_CHANGE(IDC_WOC_TITLE, OnChangeText)
    ON_BN_CLICKED(IDC_WOC_FONT, OnFont)
    ON_BN_CLICKED(IDC_WOC_ALIGNRIGHT, OnAlignRight)
END_MESSAGE_MAP()

COLORREF* CWinOptColor::ColorOf(UINT nId)
{
    CDataArray* pProject = GetEditedProject();
    if (!pProject)
        return NULL;
    switch (nId) {
    case IDC_WOC_BACK1:
        return &pProject->m_crBack1;
    case IDC_WOC_BACK2:
        return &pProject->m_crBack2;
    case IDC_WOC_TEXTCOLOR:
        return &pProject->m_crText;
    case IDC_WOC_SHADOW:
        return &pProject->m_crShadow;
    }
    return NULL;
}

void CWinOptColor::UpdateFromData()
{
    CDataArray* pProject = GetEditedProject();
    if (!pProject || !m_hWnd)
        return;
    CheckDlgButton(IDC_WOC_GRADIENT, (pProject->m_dwWindowFlags & WF_GRADIENT) ? BST_CHECKED : BST_UNCHECKED);
    // Setting the title runs OnChangeText. It leaves the project unmarked as long as the shown
    // text converts back to exactly the stored title.
    SetDlgItemText(IDC_WOC_TITLE, DisplayText(pProject->m_strBkdTitle));
    SetDlgItemText(IDC_WOC_FONTNAME, pProject->m_titleFont.lfFaceName);
    CheckDlgButton(IDC_WOC_ALIGNRIGHT, (pProject->m_dwWindowFlags & WF_TITLERIGHT) ? BST_CHECKED : BST_UNCHECKED);
    UpdateControls();
}

// Without a project IsFullScreen is FALSE, so all the controls end up disabled. The second colour
// needs the gradient flag as well, which is why OnGradient must call this after changing the flag.
void CWinOptColor::UpdateControls()
{
    CDataArray* pProject = GetEditedProject();
    BOOL bOn = IsFullScreen();
    for (int id : {IDC_WOC_BACK1, IDC_WOC_GRADIENT, IDC_WOC_TITLE, IDC_WOC_FONTNAME, IDC_WOC_FONT, IDC_WOC_ALIGNRIGHT,
                   IDC_WOC_TEXTCOLOR, IDC_WOC_SHADOW})
        if (CWnd* p = GetDlgItem(id))
            p->EnableWindow(bOn);
    if (CWnd* p = GetDlgItem(IDC_WOC_BACK2))
        p->EnableWindow(bOn && pProject && (pProject->m_dwWindowFlags & WF_GRADIENT));
    // The swatches are painted from the project's colours, so they need a repaint even when no
    // control changed its enabled state.
    Invalidate();
}

void CWinOptColor::OnGradient()
{
    CDataArray* pProject = GetEditedProject();
    if (!pProject)
        return;
    if (IsDlgButtonChecked(IDC_WOC_GRADIENT) == BST_CHECKED)
        pProject->m_dwWindowFlags |= WF_GRADIENT;
    else
        pProject->m_dwWindowFlags &= ~WF_GRADIENT;
    UpdateControls();
    SetDocModified();
}

void CWinOptColor::OnColor(UINT nId)
{
    COLORREF* pColor = ColorOf(nId);
    // The command range is numeric and can take in buttons that are not swatches; those have no
    // colour to pick.
    if (!pColor || nId == IDC_WOC_GRADIENT)
        return;
    if (PickColor(this, *pColor)) {
        SetDocModified();
        Invalidate();
    }
}

void CWinOptColor::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS)
{
    COLORREF* pColor = ColorOf((UINT)nIDCtl);
    // A change of focus alone needs no repaint, as the focus is not drawn.
    if (pColor && (lpDIS->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        COLORREF color = (lpDIS->itemState & ODS_DISABLED) ? GetSysColor(COLOR_BTNSHADOW) : *pColor;
        RECT rc = lpDIS->rcItem;
        FillRect(lpDIS->hDC, &rc, GetSysColorBrush(COLOR_BTNFACE));
        RECT rcSwatch = rc;
        // A button of 40 by 20 gets a swatch from (4,4) to (36,16); pressed, it moves to
        // (5,5)-(37,17). The face is filled first so that nothing of the former position remains.
        InflateRect(&rcSwatch, -4, -4);
        if (lpDIS->itemState & ODS_SELECTED) {
            OffsetRect(&rcSwatch, 1, 1);
            DrawEdge(lpDIS->hDC, &rc, EDGE_SUNKEN, BF_RECT);
        } else {
            DrawEdge(lpDIS->hDC, &rc, EDGE_RAISED, BF_RECT);
        }
        HBRUSH hBrush = CreateSolidBrush(color);
        FillRect(lpDIS->hDC, &rcSwatch, hBrush);
        DeleteObject(hBrush);
    }
    Default();
}

void CWinOptColor::OnChangeText()
{
    CDataArray* pProject = GetEditedProject();
    if (!pProject)
        return;
    CString strText = StoredText(GetDlgItemText(IDC_WOC_TITLE));
    // Compared exactly: a change of the letter case alone is kept too.
    if (strText == pProject->m_strBkdTitle)
        return;
    pProject->m_strBkdTitle = strText;
    SetDocModified();
}

void CWinOptColor::OnFont()
{
    CDataArray* pProject = GetEditedProject();
    if (!pProject)
        return;
    // The dialog works on a copy, so Cancel leaves the project's font as it was.
    LOGFONTA lf = pProject->m_titleFont;
    CFontDialog dlg(&lf, CF_SCREENFONTS | CF_EFFECTS, NULL, this);
    // The font dialog also offers a colour, which is the same m_crText that the text swatch edits.
    // Hence the repaint after OK.
    dlg.m_cf.rgbColors = pProject->m_crText;
    if (dlg.DoModal() != IDOK)
        return;
    pProject->m_crText = dlg.GetColor();
    dlg.GetCurrentFont(&pProject->m_titleFont);
    SetDlgItemText(IDC_WOC_FONTNAME, pProject->m_titleFont.lfFaceName);
    Invalidate();
    SetDocModified();
}

void CWinOptColor::OnAlignRight()
{
    CDataArray* pProject = GetEditedProject();
    if (!pProject)
        return;
    if (IsDlgButtonChecked(IDC_WOC_ALIGNRIGHT) == BST_CHECKED)
        pProject->m_dwWindowFlags |= WF_TITLERIGHT;
    else
        pProject->m_dwWindowFlags &= ~WF_TITLERIGHT;
    UpdateControls();
    SetDocModified();
}

// The object property dialog: the general style bits of every control and each kind's own part
// ("Other"), and re-creating the control window in place after OK.
#include "dlgobj.h"
#include "editsurface.h"
#include "layout_ids.h"
#include "cstring.h"
#include "app.h"

namespace {

// Edits the style bits of one layout object through a modal dialog. A table ties each general
// check box to its bit, and the object's virtual InitPropertyPage and ApplyPropertyPage handle the
// items of its kind. Nothing in the object changes before OK, which writes the general bits and
// then the kind's own. EditProperties runs the dialog and afterwards builds a new control window
// from the changed bits, putting it back at the same depth and selection.
struct GeneralBit
{
    int nId;
    BOOL bExStyle;
    DWORD dwBit;
};

// Used both to fill the check boxes and to read them back, so a new general bit needs just a row
// here and an item in the dialog.
const GeneralBit kGeneralBits[] = {
    {IDC_PROP_VISIBLE, FALSE, WS_VISIBLE},          {IDC_PROP_DISABLED, FALSE, WS_DISABLED},
    {IDC_PROP_BORDER, FALSE, WS_BORDER},            {IDC_PROP_CLIENTEDGE, TRUE, WS_EX_CLIENTEDGE},
    {IDC_PROP_STATICEDGE, TRUE, WS_EX_STATICEDGE}, {IDC_PROP_RTLREADING, TRUE, WS_EX_RTLREADING},
};

void Check(HWND hDlg, int nId, BOOL bOn)
{
    ::CheckDlgButton(hDlg, nId, bOn ? BST_CHECKED : BST_UNCHECKED);
}

BOOL IsOn(HWND hDlg, int nId)
{
    // Anything but a plain check mark, such as the indeterminate state, counts as off.
    return ::IsDlgButtonChecked(hDlg, nId) == BST_CHECKED;
}

// Called by each kind for the items it uses; the other items stay as the dialog template has them.
void Enable(HWND hDlg, int nId)
{
    ::EnableWindow(::GetDlgItem(hDlg, nId), TRUE);
}

// Fills the alignment combo box with the string-table texts and selects the item of nIndex
// (no selection when nIndex names no item).
void InitAlignment(HWND hDlg, const UINT* pIds, int nCount, int nIndex)
{
    HWND hCombo = ::GetDlgItem(hDlg, IDC_PROP_ALIGN);
    for (int i = 0; i < nCount; i++)
    {
        // The item order must follow the id array, because the item index is itself the value
        // stored in the style bits.
        CString s;
        s.LoadString(pIds[i]);
        ::SendMessageA(hCombo, CB_ADDSTRING, 0, (LPARAM)(const char*)s);
    }
    ::SendMessageA(hCombo, CB_SETCURSEL, nIndex < nCount ? nIndex : -1, 0);
    ::EnableWindow(hCombo, TRUE);
}

// The selected alignment item, or the fallback when none is selected.
DWORD AlignmentIndex(HWND hDlg, DWORD dwFallback)
{
    // CB_GETCURSEL gives CB_ERR, a negative value, when nothing is selected.
    LRESULT n = ::SendDlgItemMessageA(hDlg, IDC_PROP_ALIGN, CB_GETCURSEL, 0, 0);
    return n < 0 ? dwFallback : (DWORD)n;
}

// The index equals the low two style bits of static and edit controls: 0 left, 1 centre, 2 right.
const UINT kTextAlign[] = {IDS_ALIGN_LEFT, IDS_ALIGN_CENTER, IDS_ALIGN_RIGHT};
// The index equals bits 8 and 9 of a button style: BS_LEFT is 0x100, BS_RIGHT 0x200 and BS_CENTER
// 0x300, so 0x300 >> 8 = 3 selects the last item.
const UINT kButtonAlign[] = {IDS_ALIGN_DEFAULT, IDS_ALIGN_LEFT, IDS_ALIGN_RIGHT, IDS_ALIGN_CENTER};

} // namespace

void CDlgObjStatic::InitPropertyPage(HWND hDlg)
{
    InitAlignment(hDlg, kTextAlign, 3, m_dwStyle & 3);
}

void CDlgObjStatic::ApplyPropertyPage(HWND hDlg)
{
    // Bits 0-1 holding 3 show no item; without a new choice they stay as they were.
    m_dwStyle = (m_dwStyle & ~3u) | AlignmentIndex(hDlg, m_dwStyle & 3);
}

void CDlgObjEdit::InitPropertyPage(HWND hDlg)
{
    InitAlignment(hDlg, kTextAlign, 3, m_dwStyle & 3);
    Enable(hDlg, IDC_PROP_MULTILINE);
    Check(hDlg, IDC_PROP_MULTILINE, m_dwStyle & ES_MULTILINE);
}

void CDlgObjEdit::ApplyPropertyPage(HWND hDlg)
{
    // The fallback is the old value, so an edit control without a chosen item keeps its alignment
    // bits.
    m_dwStyle = (m_dwStyle & ~3u) | AlignmentIndex(hDlg, m_dwStyle & 3);
    m_dwStyle = (m_dwStyle & ~(DWORD)ES_MULTILINE) | (IsOn(hDlg, IDC_PROP_MULTILINE) ? ES_MULTILINE : 0);
}

void CDlgObjButton::InitPropertyPage(HWND hDlg)
{
    InitAlignment(hDlg, kButtonAlign, 4, (m_dwStyle >> 8) & 3);
    Enable(hDlg, IDC_PROP_MULTILINE);
    Check(hDlg, IDC_PROP_MULTILINE, m_dwStyle & BS_MULTILINE);
}

void CDlgObjButton::ApplyPropertyPage(HWND hDlg)
{
    // Read before the bits are cleared below, since the fallback comes from the old style.
    DWORD dwAlign = AlignmentIndex(hDlg, (m_dwStyle >> 8) & 3);
    // BS_CENTER covers both alignment bits, so this one mask removes any earlier alignment.
    // BS_DEFPUSHBUTTON goes too, and no item of the dialog sets it again.
    m_dwStyle &= ~(DWORD)(BS_MULTILINE | BS_CENTER | BS_DEFPUSHBUTTON);
    m_dwStyle |= (dwAlign << 8) | (IsOn(hDlg, IDC_PROP_MULTILINE) ? BS_MULTILINE : 0);
}

void CDlgObjCheckBox::InitPropertyPage(HWND hDlg)
{
    InitAlignment(hDlg, kButtonAlign, 4, (m_dwStyle >> 8) & 3);
    Enable(hDlg, IDC_PROP_MULTILINE);
    Check(hDlg, IDC_PROP_MULTILINE, m_dwStyle & BS_MULTILINE);
    Enable(hDlg, IDC_PROP_LEFTTEXT);
    Check(hDlg, IDC_PROP_LEFTTEXT, m_dwStyle & BS_LEFTTEXT);
}

void CDlgObjCheckBox::ApplyPropertyPage(HWND hDlg)
{
    DWORD dwAlign = AlignmentIndex(hDlg, (m_dwStyle >> 8) & 3);
    // The button type in the low bits is not touched, so a radio button, which shares this method,
    // stays a radio button.
    m_dwStyle &= ~(DWORD)(BS_MULTILINE | BS_CENTER | BS_LEFTTEXT);
    m_dwStyle |= (dwAlign << 8) | (IsOn(hDlg, IDC_PROP_MULTILINE) ? BS_MULTILINE : 0) |
                 (IsOn(hDlg, IDC_PROP_LEFTTEXT) ? BS_LEFTTEXT : 0);
}

void CDlgObjGroupBox::InitPropertyPage(HWND hDlg)
{
    InitAlignment(hDlg, kButtonAlign, 4, (m_dwStyle >> 8) & 3);
}

void CDlgObjGroupBox::ApplyPropertyPage(HWND hDlg)
{
    // Shifting the index left by 8 puts it back into bits 8 and 9: item 2 becomes 0x200, right
    // aligned.
    m_dwStyle = (m_dwStyle & ~(DWORD)BS_CENTER) | (AlignmentIndex(hDlg, (m_dwStyle >> 8) & 3) << 8);
}

void CDlgObjProgressBar::InitPropertyPage(HWND hDlg)
{
    Enable(hDlg, IDC_PROP_SMOOTH);
    Check(hDlg, IDC_PROP_SMOOTH, m_dwStyle & 0x1);
    Enable(hDlg, IDC_PROP_VERTICAL);
    Check(hDlg, IDC_PROP_VERTICAL, m_dwStyle & 0x4);
}

void CDlgObjProgressBar::ApplyPropertyPage(HWND hDlg)
{
    // 0x5 is 0x1 and 0x4 together, the two bits set again from the check boxes.
    m_dwStyle &= ~0x5u;
    m_dwStyle |= (IsOn(hDlg, IDC_PROP_SMOOTH) ? 0x1 : 0) | (IsOn(hDlg, IDC_PROP_VERTICAL) ? 0x4 : 0);
}

INT_PTR CALLBACK PropertiesDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the object, so the cases before that must not use it.
    CDlgObj* pObj = reinterpret_cast<CDlgObj*>(::GetWindowLongPtrA(hDlg, DWLP_USER));
    switch (message)
    {
    case WM_INITDIALOG:
        pObj = reinterpret_cast<CDlgObj*>(lParam);
        ::SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
        for (const GeneralBit& g : kGeneralBits)
            Check(hDlg, g.nId, ((g.bExStyle ? pObj->m_dwExStyle : pObj->m_dwStyle) & g.dwBit) != 0);
        pObj->InitPropertyPage(hDlg);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case IDOK:
            for (const GeneralBit& g : kGeneralBits)
            {
                // A reference, so that the next line changes the object's own style or extended
                // style word.
                DWORD& dw = g.bExStyle ? pObj->m_dwExStyle : pObj->m_dwStyle;
                dw = (dw & ~g.dwBit) | (IsOn(hDlg, g.nId) ? g.dwBit : 0);
            }
            pObj->ApplyPropertyPage(hDlg);
            ::EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            ::EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case IDC_PROP_HELP:
            if (CWinApp* pApp = AfxGetApp())
                pApp->WinHelp(0x20000 + IDD_OBJECT_PROPERTIES, HELP_CONTEXT);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

void CDlgObj::EditProperties()
{
    // Without a control window there is no surface to own the dialog or to take a new control.
    HWND hSurface = m_hWnd ? ::GetParent(m_hWnd) : NULL;
    if (!hSurface)
        return;
    // Holds for the whole modal loop, so KeyFilterHookProc does not take arrow keys and letters
    // from the dialog.
    PropertiesDialogOpen = 1;
    INT_PTR nResult = ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDD_OBJECT_PROPERTIES), hSurface,
                                        PropertiesDlgProc, (LPARAM)this);
    PropertiesDialogOpen = 0;
    if (nResult != IDOK)
        return;
    // The window above the control, not counting selection frames: the frame of this object goes
    // with the old window, and the others are always kept on top.
    HWND hAfter = ::GetWindow(m_hWnd, GW_HWNDPREV);
    // A window is a frame when the object it carries names it as m_hFrame; a control carries the
    // same object but is its m_hWnd.
    while (hAfter && DlgObjFromWindow(hAfter) && DlgObjFromWindow(hAfter)->m_hFrame == hAfter)
        hAfter = ::GetWindow(hAfter, GW_HWNDPREV);
    // DestroyWindows clears the selection state and m_hWnd, so the state, like the neighbour
    // above, has to be taken first.
    BOOL bSelected = m_bSelected, bPrimary = m_bPrimary;
    DestroyWindows();
    CDlgEditSurface* pSurface = CDlgEditSurface::FromSurfaceWindow(hSurface);
    // The control takes its styles at creation, so the changed bits show in a new window.
    Create(hSurface, pSurface ? pSurface->m_hFont : NULL);
    if (pSurface)
        pSurface->ApplyTextColors();
    // The control goes directly below hAfter, or to the top when no control was above it.
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, hAfter ? hAfter : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Selected after the control is in its place, so that its new frame lies above it.
    if (bSelected)
        Select(bPrimary);
    ::RedrawWindow(hSurface, NULL, NULL, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

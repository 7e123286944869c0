/*
 * Shows the uninstaller's messages in a list where they can be edited in place or replaced by the
 * defaults of a language. Row n is text n of the version's kUninstallerGroup array, and the same
 * index finds its usage note, so the list must keep the array's order. Edits replace a text and do
 * not add or remove rows. The context menu only offers languages; the command it sends later does
 * the copying in OnDefaultTexts.
 */
#include "data.h"
#include "uninstpage.h"
#include "wiztexts.h"

BEGIN_MESSAGE_MAP(CUnOptTexts, CUnOptPage)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_UNOPT_TEXTLIST, OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_UNOPT_TEXTLIST, OnDblClk)
    ON_NOTIFY(LVN_ENDLABELEDITA, IDC_UNOPT_TEXTLIST, OnEndLabelEdit)
    ON_NOTIFY(NM_RCLICK, IDC_UNOPT_TEXTLIST, OnRClickList)
    ON_COMMAND(ID_TEXT_EDIT, OnEditText)
    ON_COMMAND_RANGE(ID_TEXT_DEFAULT_LANGUAGE, ID_TEXT_LANGUAGE_LAST, OnDefaultTexts)
END_MESSAGE_MAP()

namespace {

// Returns the version's own array, not a copy, so writing through the pointer changes the record.
// NULL stands for no version or no such group.
CStringArray* UninstallerTexts(CData* pData)
{
    return pData ? pData->m_texts.GetAt(kUninstallerGroup) : NULL;
}

}  // namespace

BOOL CUnOptTexts::OnInitPage()
{
    m_list.SubclassDlgItem(IDC_UNOPT_TEXTLIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    RECT rc;
    m_list.GetClientRect(&rc);
    CString strTitle;
    strTitle.LoadString(IDS_TEXTS_COLUMN);
    // Twice the visible width leaves room for long messages, which the user reaches by scrolling
    // sideways.
    m_list.InsertColumn(0, strTitle, LVCFMT_LEFT, 2 * (rc.right - rc.left));
    UpdateFromData();
    return TRUE;
}

CAnchorItem* CUnOptTexts::GetAnchorTable()
{
    static CAnchorItem table[] = {{IDC_UNOPT_TEXTLIST, ANCHOR_GROW_X | ANCHOR_GROW_Y, {0, 0, 0, 0}},
                                  {IDC_UNOPT_USAGEBOX, ANCHOR_MOVE_Y | ANCHOR_GROW_X, {0, 0, 0, 0}},
                                  {IDC_UNOPT_USAGE, ANCHOR_MOVE_Y | ANCHOR_GROW_X, {0, 0, 0, 0}},
                                  {0, 0, {0, 0, 0, 0}}};
    return table;
}

void CUnOptTexts::UpdateFromData()
{
    CData* pData = GetCurrentVersionRecord();
    if (!pData || !m_list.m_hWnd)
        return;
    FillList();
    BOOL bOwn = HasOwnUninstaller(pData);
    m_list.EnableWindow(bOwn);
    if (CWnd* p = GetDlgItem(IDC_UNOPT_USAGE))
        p->EnableWindow(bOwn);
}

// Refilling drops the selection, so the selected row is remembered and selected again if it still
// exists. Selecting it raises OnItemChanged, which brings the usage note back; without a selection
// the note is cleared here.
void CUnOptTexts::FillList()
{
    CStringArray* pTexts = UninstallerTexts(GetCurrentVersionRecord());
    if (!pTexts)
        return;
    int nSelected = m_list.GetNextItem(-1, LVNI_SELECTED);
    m_list.DeleteAllItems();
    for (INT_PTR i = 0; i < pTexts->GetSize(); i++)
        m_list.InsertItem((int)i, ListText(pTexts->GetAt(i)));
    if (nSelected >= 0 && nSelected < m_list.GetItemCount())
        m_list.SetItemState(nSelected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    else
        SetDlgItemText(IDC_UNOPT_USAGE, "");
}

void CUnOptTexts::OnItemChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CData* pData = GetCurrentVersionRecord();
    // The row is asked from the list and not taken from the notification, since a move of the
    // selection also sends one for the row that loses it.
    int nRow = m_list.GetNextItem(-1, LVNI_SELECTED);
    CString strUsage;
    if (pData && nRow >= 0) {
        if (CStringArray* pUsage = pData->m_usageTexts.GetAt(kUninstallerGroup))
            strUsage = pUsage->GetAt(nRow);
    }
    SetDlgItemText(IDC_UNOPT_USAGE, strUsage);
}

void CUnOptTexts::OnEditText()
{
    int nRow = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0)
        return;
    m_list.SetFocus();
    m_list.EditLabel(nRow);
}

void CUnOptTexts::OnDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    OnEditText();
}

// A cancelled edit has a NULL text and changes nothing. The typed label is converted before it is
// stored, and the row then shows ListText of the stored text. That is why the result stays FALSE:
// the list must not put the raw label back.
void CUnOptTexts::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = FALSE;
    NMLVDISPINFOA* pInfo = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    CStringArray* pTexts = UninstallerTexts(GetCurrentVersionRecord());
    int nRow = pInfo->item.iItem;
    if (!pInfo->item.pszText || !pTexts || nRow < 0 || nRow >= pTexts->GetSize())
        return;
    CString strText = TypedLabelToText(pInfo->item.pszText);
    pTexts->SetAt(nRow, strText);
    m_list.SetItemText(nRow, 0, ListText(strText));
    SetDocModified();
}

void CUnOptTexts::OnRClickList(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    TrackTextsMenu(this, m_list, m_languageFiles);
}

// Handles one id for the default language, 32900, and 199 ids for language files, 32901 to 33099.
// m_languageFiles is a member because the command needs the list the menu was built with.
void CUnOptTexts::OnDefaultTexts(UINT nId)
{
    CData* pData = GetCurrentVersionRecord();
    CStringArray* pTexts = UninstallerTexts(pData);
    if (!pTexts)
        return;
    // The defaults are loaded into a temporary record, so that only the selected rows are taken
    // over and the version's other texts stay as they are.
    CData defaults;
    LoadMenuTexts(defaults, nId, ID_TEXT_LANGUAGE_FIRST, m_languageFiles);
    if (CStringArray* pDefaults = UninstallerTexts(&defaults))
        CopySelectedTexts(m_list, *pTexts, *pDefaults);
    SetDocModified();
}

/*
 * Lets the author edit the wizard texts of the current version, one page group at a time. The page
 * list holds a group number as item data, and GetSelectedPage turns the selected row into that
 * number, which indexes the texts, the usage texts and the hide bits. Selecting a group runs
 * OnPageSelected, UpdateFromData and FillTexts, which copy data into the controls; the handlers
 * copy edits back and mark the document modified. The page order belongs to the project, while
 * texts, title and flags belong to the version. Two long texts go through CEditTextDlg instead of
 * a label edit.
 */
#include "wizpagespage.h"
#include "app.h"
#include "builder.h"
#include "data.h"
#include "dataarray.h"
#include "quvapp.h"
#include "resource.h"
#include "uninstpage_ids.h"
#include "wiztexts.h"
#include "wiztexts_ids.h"

namespace {

// Groups 0 to 6 are wizard pages; 7 and 8 hold miscellaneous and button texts. The constant is
// also the modulus that keeps stored order entries in range.
const int kGroupCount = 9;
const int kOrderedGroups = 3; // only the first three groups change places

// Expects nGroup from 0 to 8 and does no check; FillPageList guarantees this by reducing each
// stored entry modulo kGroupCount.
UINT GroupNameId(int nGroup)
{
    static const UINT ids[kGroupCount] = {IDS_PAGE_PRESENTATION, IDS_PAGE_INFORMATION, IDS_PAGE_LICENSE,
                                          IDS_PAGE_DIRECTORY,    IDS_PAGE_CONFIRMATION, IDS_PAGE_PROGRESS,
                                          IDS_PAGE_END,          IDS_PAGE_MISCELLANEOUS, IDS_PAGE_BUTTONS};
    return ids[nGroup];
}

// Groups whose page may be hidden.
bool CanHide(int nGroup)
{
    // The group number is also the bit number in m_dwPageFlags. Groups 2 and 6 are pages without a
    // hide option; 7 and 8 are not pages.
    return nGroup == 0 || nGroup == 1 || nGroup == 3 || nGroup == 4 || nGroup == 5;
}

}  // namespace

// A move needs both a row and a group among the first three. In the natural order row 0 can only
// go down, row 1 both ways and row 2 only up.
void CWizardPageList::OnSelectionChanged()
{
    int nRow = GetSelItem();
    int nGroup = nRow >= 0 ? (int)GetItemData(nRow) : -1;
    EnableButton(BGCEDITLISTBOX_BTN_UP, nRow > 0 && nGroup >= 0 && nGroup < kOrderedGroups);
    EnableButton(BGCEDITLISTBOX_BTN_DOWN, nRow >= 0 && nRow < kOrderedGroups - 1 && nGroup >= 0 &&
                                              nGroup < kOrderedGroups);
    m_pPage->OnPageSelected();
}

// iItem is taken as the row the item has reached, so it came from iItem + 1: moving row 2 up gives
// iItem 1 and swaps entries 1 and 2. Refilling empties the list, so the row has to be selected
// again afterwards.
void CWizardPageList::OnAfterMoveItemUp(int iItem)
{
    m_pPage->SwapPageOrder(iItem, iItem + 1);
    m_pPage->FillPageList();
    m_pPage->SetDocModified();
    SelectItem(iItem);
    OnSelectionChanged();
}

// Mirror of the upward move: the item came from iItem - 1, so moving row 0 down gives iItem 1 and
// swaps entries 1 and 0.
void CWizardPageList::OnAfterMoveItemDown(int iItem)
{
    m_pPage->SwapPageOrder(iItem, iItem - 1);
    m_pPage->FillPageList();
    m_pPage->SetDocModified();
    SelectItem(iItem);
    OnSelectionChanged();
}

// The language commands share one handler over an id range; OnDefaultTexts receives the id and
// passes it on to find the chosen language.
BEGIN_MESSAGE_MAP(CWizardPagesPage, CBasePage)
    ON_BN_CLICKED(IDC_WIZ_HIDDEN, OnHidden)
    ON_BN_CLICKED(IDC_WIZ_TITLEINCAPTION, OnTitleInCaption)
    ON_EN_CHANGE(IDC_WIZ_TITLE, OnTitleChanged)
    ON_BN_CLICKED(IDC_WIZ_PREVIEW, OnPreview)
    ON_BN_CLICKED(IDC_WIZ_EDITTEMPLATE, OnEditTemplate)
    ON_COMMAND(ID_TEXT_EDIT, OnEditText)
    ON_COMMAND_RANGE(ID_TEXT_DEFAULT_LANGUAGE, ID_TEXT_LANGUAGE_LAST, OnDefaultTexts)
    ON_NOTIFY(NM_RCLICK, IDC_WIZ_TEXTLIST, OnTextsContextMenu)
    ON_NOTIFY(NM_DBLCLK, IDC_WIZ_TEXTLIST, OnDblClk)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_WIZ_TEXTLIST, OnItemChanged)
    ON_NOTIFY(LVN_BEGINLABELEDITA, IDC_WIZ_TEXTLIST, OnBeginLabelEdit)
    ON_NOTIFY(LVN_ENDLABELEDITA, IDC_WIZ_TEXTLIST, OnEndLabelEdit)
END_MESSAGE_MAP()

CWizardPagesPage::CWizardPagesPage(CQuvSheet* pSheet) : CBasePage(pSheet, IDD_WIZARD_TEXTS_ID), m_pageList(this)
{
}

// The list takes up the extra space in both directions, while the usage box and its text move down
// and widen. The entry with id 0 ends the table.
CAnchorItem* CWizardPagesPage::GetAnchorTable()
{
    static CAnchorItem table[] = {{IDC_WIZ_TEXTLIST, ANCHOR_GROW_X | ANCHOR_GROW_Y, {0, 0, 0, 0}},
                                  {IDC_WIZ_USAGEBOX, ANCHOR_MOVE_Y | ANCHOR_GROW_X, {0, 0, 0, 0}},
                                  {IDC_WIZ_USAGE, ANCHOR_MOVE_Y | ANCHOR_GROW_X, {0, 0, 0, 0}},
                                  {0, 0, {0, 0, 0, 0}}};
    return table;
}

BOOL CWizardPagesPage::OnInitPage()
{
    m_pageList.SubclassDlgItem(IDC_WIZ_PAGELIST, this);
    m_pageList.SetStandardButtons(BGCEDITLISTBOX_BTN_UP | BGCEDITLISTBOX_BTN_DOWN);
    m_texts.SubclassDlgItem(IDC_WIZ_TEXTLIST, this);
    m_texts.SetExtendedStyle(m_texts.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    RECT rc;
    m_texts.GetClientRect(&rc);
    CString strTitle;
    strTitle.LoadString(IDS_TEXTS_COLUMN);
    // The column is twice as wide as the list, so a long text can be scrolled into view: a 300
    // pixel client area gives a 600 pixel column.
    m_texts.InsertColumn(0, strTitle, LVCFMT_LEFT, 2 * (rc.right - rc.left));
    FillPageList();
    m_pageList.SelectItem(0);
    // Sets the Up and Down buttons for row 0 and, through OnPageSelected, fills the texts for the
    // first time.
    m_pageList.OnSelectionChanged();
    return TRUE;
}

// Starts from the natural order and lays the stored entries over it, so a stored order of 1, 0
// shows 1, 0, 2 and so on up to 8. Without a project the natural order stays.
void CWizardPagesPage::FillPageList()
{
    int order[kGroupCount];
    for (int i = 0; i < kGroupCount; i++)
        order[i] = i;
    if (CDataArray* pProject = m_pQuvSheet->GetProject()) {
        for (INT_PTR i = 0; i < pProject->m_pageOrder.GetSize() && i < kGroupCount; i++)
            order[i] = pProject->m_pageOrder.GetAt(i) % kGroupCount;
    }
    // CWizardPageList overrides RemoveItem to refuse, so the base version is named explicitly;
    // through the override the count would never drop and the loop would not end.
    while (m_pageList.GetCount() > 0)
        m_pageList.CBCGEditListBox::RemoveItem(0);
    for (int nGroup : order) {
        CString strName;
        strName.LoadString(GroupNameId(nGroup));
        m_pageList.AddItem(strName, (DWORD_PTR)nGroup);
    }
    UpdateFromData();
}

void CWizardPagesPage::SwapPageOrder(int a, int b)
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (!pProject || a < 0 || b < 0 || a >= kGroupCount || b >= kGroupCount)
        return;
    CByteArray& order = pProject->m_pageOrder;
    // The order grows only as far as the higher index needs. Swapping 0 and 1 in an empty order
    // first adds 0, 1 and then stores 1, 0; later groups remain implied.
    int nNeeded = (a > b ? a : b) + 1;
    // A short order (from an old or damaged project) is completed as the list shows it: the
    // groups past its end in their natural places.
    while (order.GetSize() < nNeeded)
        order.Add((BYTE)order.GetSize());
    BYTE bA = order.GetAt(a);
    order.SetAt(a, order.GetAt(b));
    order.SetAt(b, bA);
}

int CWizardPagesPage::GetSelectedPage() const
{
    // The list has no window until OnInitPage subclasses it. Callers take -1 as no group and leave
    // the data alone.
    if (!m_pageList.m_hWnd)
        return -1;
    int nRow = m_pageList.GetSelItem();
    return nRow >= 0 ? (int)m_pageList.GetItemData(nRow) : -1;
}

void CWizardPagesPage::OnPageSelected()
{
    UpdateFromData();
    // Cleared after the refill because the old usage text described a row that is no longer in the
    // list.
    SetDlgItemText(IDC_WIZ_USAGE, "");
}

void CWizardPagesPage::FillTexts()
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    if (!pData || !m_texts.m_hWnd)
        return;
    CString strTitle = pData->m_strTitle;
    // Setting the edit text sends EN_CHANGE; OnTitleChanged then finds the same title and does not
    // mark the document modified.
    SetDlgItemText(IDC_WIZ_TITLE, strTitle);
    m_texts.DeleteAllItems();
    int nGroup = GetSelectedPage();
    if (nGroup < 0)
        return;
    // Only the page groups 0 to 6 can be previewed. UpdateEnabling narrows this further for hidden
    // pages.
    if (CWnd* p = GetDlgItem(IDC_WIZ_PREVIEW))
        p->EnableWindow(nGroup <= 6);
    CStringArray* pTexts = pData->m_texts.GetAt(nGroup);
    if (!pTexts)
        return;
    // Row i must show text i: editing and the usage lookup use the row number directly as the text
    // index. ListText makes the form shown in the list.
    for (INT_PTR i = 0; i < pTexts->GetSize(); i++)
        m_texts.InsertItem((int)i, ListText(pTexts->GetAt(i)));
}

void CWizardPagesPage::UpdateFromData()
{
    FillTexts();
    CData* pData = m_pQuvSheet->GetCurrentData();
    if (!pData || !m_hWnd)
        return;
    int nGroup = GetSelectedPage();
    if (nGroup >= 0) {
        // A bit set for a group that cannot be hidden is ignored. Group 3, for example, is tested
        // with 1 << 3, which is 8.
        bool hidden = CanHide(nGroup) && (pData->m_dwPageFlags & (1u << nGroup));
        CheckDlgButton(IDC_WIZ_HIDDEN, hidden ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_WIZ_TITLEINCAPTION,
                       (pData->m_dwPageFlags & PAGEFLAG_TITLEINCAPTION) ? BST_CHECKED : BST_UNCHECKED);
    }
    UpdateEnabling();
}

// A hidden page cannot be previewed. Groups 2 and 6 always allow a preview but no hiding, and
// groups 7 and 8 allow neither.
void CWizardPagesPage::UpdateEnabling()
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    int nGroup = GetSelectedPage();
    BOOL bHidden = FALSE, bPreview = FALSE;
    if (pData && nGroup >= 0) {
        if (CanHide(nGroup)) {
            bHidden = TRUE;
            bPreview = !(pData->m_dwPageFlags & (1u << nGroup));
        } else if (nGroup == 2 || nGroup == 6) {
            bPreview = TRUE;
        }
    }
    if (CWnd* p = GetDlgItem(IDC_WIZ_HIDDEN))
        p->EnableWindow(bHidden);
    if (CWnd* p = GetDlgItem(IDC_WIZ_PREVIEW))
        p->EnableWindow(bPreview);
}

void CWizardPagesPage::OnHidden()
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    int nGroup = GetSelectedPage();
    if (!pData || nGroup < 0)
        return;
    pData->m_dwPageFlags &= ~(1u << nGroup);
    if (IsDlgButtonChecked(IDC_WIZ_HIDDEN) == BST_CHECKED)
        pData->m_dwPageFlags |= 1u << nGroup;
    SetDocModified();
    // Hiding or showing the page also changes whether Preview is available.
    UpdateEnabling();
}

// One flag serves all groups of the version, so no selected page is needed.
void CWizardPagesPage::OnTitleInCaption()
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    if (!pData)
        return;
    if (IsDlgButtonChecked(IDC_WIZ_TITLEINCAPTION) == BST_CHECKED)
        pData->m_dwPageFlags |= PAGEFLAG_TITLEINCAPTION;
    else
        pData->m_dwPageFlags &= ~PAGEFLAG_TITLEINCAPTION;
    SetDocModified();
}

void CWizardPagesPage::OnTitleChanged()
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    if (!pData)
        return;
    CString strText = GetDlgItemText(IDC_WIZ_TITLE);
    // Stops title updates made by FillTexts from counting as edits.
    if (strText == pData->m_strTitle)
        return;
    pData->m_strTitle = strText;
    SetDocModified();
}

void CWizardPagesPage::OnPreview()
{
    CQuvApp* pApp = GetQuvApp();
    int nGroup = GetSelectedPage();
    if (!m_pQuvSheet->GetCurrentData() || !pApp || nGroup < 0)
        return;
    CBuilder builder;
    builder.Preview(m_pQuvSheet->GetProject(), pApp->m_strPreviewFile, nGroup);
}

void CWizardPagesPage::OnEditTemplate()
{
    if (!m_pQuvSheet->GetCurrentData())
        return;
    int nGroup = GetSelectedPage();
    // The text groups 7 and 8 have no layout, so they open the first page, as a missing selection
    // does.
    if (nGroup < 0 || nGroup > 6)
        nGroup = 0;
    if (RunPageLayoutEditor(nGroup))
        SetDocModified();
}

BOOL CWizardPagesPage::IsLongText(int nGroup, int nRow)
{
    return (nGroup == 1 && nRow == 2) || (nGroup == 2 && nRow == 3);
}

// Cancelling leaves data and list untouched. nRow is not tested for negatives because callers come
// here only after IsLongText has accepted row 2 or 3.
void CWizardPagesPage::EditLongText(int nGroup, int nRow)
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    CStringArray* pTexts = pData ? pData->m_texts.GetAt(nGroup) : NULL;
    if (!pTexts || nRow >= pTexts->GetSize())
        return;
    // The dialog contains a rich-edit control, whose window class must be registered before the
    // dialog is created.
    AfxInitRichEdit();
    CEditTextDlg dlg(pTexts->GetAt(nRow), this);
    if (dlg.DoModal() != IDOK)
        return;
    pTexts->SetAt(nRow, dlg.m_strText);
    m_texts.SetItemText(nRow, 0, ListText(dlg.m_strText));
    SetDocModified();
}

void CWizardPagesPage::OnEditText()
{
    int nGroup = GetSelectedPage();
    int nRow = m_texts.GetNextItem(-1, LVNI_SELECTED);
    if (!m_pQuvSheet->GetCurrentData() || nGroup < 0 || nRow < 0)
        return;
    if (IsLongText(nGroup, nRow)) {
        EditLongText(nGroup, nRow);
        return;
    }
    // A list view needs the focus before EditLabel can open its edit box. The typed text is stored
    // later, in OnEndLabelEdit.
    m_texts.SetFocus();
    m_texts.EditLabel(nRow);
}

void CWizardPagesPage::OnDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    OnEditText();
}

// Runs on deselection too, so the usage is looked up from the present selection and becomes empty
// when no row is selected.
void CWizardPagesPage::OnItemChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CData* pData = m_pQuvSheet->GetCurrentData();
    int nGroup = GetSelectedPage();
    int nRow = m_texts.GetNextItem(-1, LVNI_SELECTED);
    CString strUsage;
    if (pData && nGroup >= 0 && nRow >= 0) {
        if (CStringArray* pUsage = pData->m_usageTexts.GetAt(nGroup))
            strUsage = pUsage->GetAt(nRow);
    }
    SetDlgItemText(IDC_WIZ_USAGE, strUsage);
}

void CWizardPagesPage::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    int nGroup = GetSelectedPage();
    int nRow = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR)->item.iItem;
    // A result of 1 cancels the label edit, so the long text opens in the dialog instead.
    if (nGroup >= 0 && IsLongText(nGroup, nRow)) {
        *pResult = 1;
        EditLongText(nGroup, nRow);
    }
}

void CWizardPagesPage::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    NMLVDISPINFOA* pInfo = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    CData* pData = m_pQuvSheet->GetCurrentData();
    int nGroup = GetSelectedPage();
    CStringArray* pTexts = pData && nGroup >= 0 ? pData->m_texts.GetAt(nGroup) : NULL;
    int nRow = pInfo->item.iItem;
    // pszText is NULL when the label edit was cancelled.
    if (!pInfo->item.pszText || !pTexts || nRow < 0 || nRow >= pTexts->GetSize())
        return;
    // The result stays 0, so the control does not take the typed label; the row is set here from
    // the stored text in its ListText form.
    CString strText = TypedLabelToText(pInfo->item.pszText);
    pTexts->SetAt(nRow, strText);
    m_texts.SetItemText(nRow, 0, ListText(strText));
    SetDocModified();
}

void CWizardPagesPage::OnTextsContextMenu(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (!m_pQuvSheet->GetCurrentData())
        return;
    TrackTextsMenu(this, m_texts, m_languageFiles);
}

void CWizardPagesPage::OnDefaultTexts(UINT nId)
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    if (!pData)
        return;
    // A scratch version receives the default texts, so the author's data changes only where
    // CopySelectedTexts writes into the shown group.
    CData defaults;
    // The texts a new version starts without come back from the string table.
    if (CStringArray* pEnd = defaults.m_texts.GetAt(6)) {
        pEnd->SetAt(3, GetDefaultPageText(6, 3));
        pEnd->SetAt(4, GetDefaultPageText(6, 4));
    }
    if (CStringArray* pMessages = defaults.m_texts.GetAt(kMessageGroup))
        pMessages->SetAt(29, GetDefaultPageText(kMessageGroup, 29));
    LoadMenuTexts(defaults, nId, ID_TEXT_LANGUAGE_FIRST, m_languageFiles);
    int nGroup = GetSelectedPage();
    CStringArray* pTexts = nGroup >= 0 ? pData->m_texts.GetAt(nGroup) : NULL;
    CStringArray* pDefaults = nGroup >= 0 ? defaults.m_texts.GetAt(nGroup) : NULL;
    if (pTexts && pDefaults)
        CopySelectedTexts(m_texts, *pTexts, *pDefaults);
    SetDocModified();
}

BEGIN_MESSAGE_MAP(CEditTextDlg, CDialog)
    ON_WM_SIZE() // void OnSize(UINT nType, int cx, int cy)
END_MESSAGE_MAP()

CEditTextDlg::CEditTextDlg(const char* pszText, CWnd* pParent)
    : CDialog(IDD_EDIT_TEXT, pParent), m_strText(pszText), m_bInitialised(FALSE)
{
}

CAnchorItem* CEditTextDlg::GetAnchorTable()
{
    static CAnchorItem table[] = {{IDC_EDITTEXT_TEXT, ANCHOR_GROW_X | ANCHOR_GROW_Y, {0, 0, 0, 0}},
                                  {IDOK, ANCHOR_MOVE_X, {0, 0, 0, 0}},
                                  {IDCANCEL, ANCHOR_MOVE_X, {0, 0, 0, 0}},
                                  {ID_HELP, ANCHOR_MOVE_X, {0, 0, 0, 0}},
                                  {0, 0, {0, 0, 0, 0}}};
    return table;
}

BOOL CEditTextDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_layout.Init(this, GetAnchorTable());
    // Set only after the layout is initialised, since OnSize must not use it earlier.
    m_bInitialised = TRUE;
    ::SendDlgItemMessageA(m_hWnd, IDC_EDITTEXT_TEXT, EM_EXLIMITTEXT, 0, 0xFFFFFF);
    // The control shows line breaks as CR LF pairs.
    CString strShown;
    // Each line feed becomes a CR LF pair and existing carriage returns are dropped, so "a\nb" and
    // "a\r\nb" look the same.
    for (const char* p = m_strText; *p; ++p) {
        if (*p == '\n')
            strShown += "\r\n";
        else if (*p != '\r')
            strShown += *p;
    }
    SetDlgItemText(IDC_EDITTEXT_TEXT, strShown);
    return TRUE;
}

void CEditTextDlg::OnOK()
{
    CString strShown = GetDlgItemText(IDC_EDITTEXT_TEXT), strText;
    // Stored with line feeds alone, as the other texts.
    for (const char* p = strShown; *p; ++p) {
        // A CR before LF is dropped and a lone CR becomes LF: "a\r\nb\rc" is stored as "a\nb\nc".
        if (*p == '\r') {
            if (p[1] != '\n')
                strText += '\n';
        } else {
            strText += *p;
        }
    }
    m_strText = strText;
    EndDialog(IDOK);
}

void CEditTextDlg::OnSize(UINT, int cx, int cy)
{
    Default();
    // Minimising reports a size of zero, which would otherwise collapse the anchored controls.
    if (m_bInitialised && cx && cy)
        m_layout.OnSize(cx, cy);
}

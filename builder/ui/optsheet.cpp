/*
 * Provides the file option property sheet, the base class of its pages, and the macro texts and
 * pop-up menus used by other pages. A page reaches the selected files through the sheet, which
 * forwards flags and destinations to the files page that is its parent window. If the parent is
 * not a CFilesPage, setters do nothing and getters report empty results. Pages are refilled by
 * UpdateFromSelection, either on activation or through RefreshActivePage.
 */
#include "optsheet.h"
#include "app.h"
#include "filespage.h"
#include "fileitem.h"
#include "resource.h"
#include "window_ids.h"

// The result is a string literal that callers must not free, or NULL for an id that is not in the
// table.
const char* MacroText(UINT nId)
{
    static const struct
    {
        UINT nId;
        const char* pszText;
    } macros[] = {
        {ID_MACRO_WINDOWS, "#Windows#"},
        {ID_MACRO_SYSTEM, "#System#"},
        {ID_MACRO_PROGRAMFILES, "#Program Files#"},
        {ID_MACRO_INSTALLDIR, "#InstallDir#"},
        {ID_MACRO_SOURCEDIR, "#SourceDir#"},
        {ID_MACRO_STARTMENU, "#Start Menu#"},
        {ID_MACRO_STARTUP, "#Startup#"},
        {ID_MACRO_COMMONFILES, "#CommonFiles#"},
        {ID_MACRO_MYDOCUMENTS, "#MyDocuments#"},
        {ID_MACRO_APPDATA, "#AppData#"},
        {ID_MACRO_TEMPDIR, "#TempDir#"},
        {ID_MACRO_LOCALAPPDATA, "#LocalAppData#"},
        {ID_MACRO_ALLUSERSAPPDATA, "#AllUsersAppData#"},
        {ID_MACRO_USERDIR, "#UserDir#"},
        {ID_MACRO_ALLUSERSDIR, "#AllUsersDir#"},
        {ID_MACRO_QUICKLAUNCH, "#QuickLaunch#"},
    };
    for (const auto& m : macros)
        if (m.nId == nId)
            return m.pszText;
    return NULL;
}

const char* FolderMacroText(UINT nId)
{
    // Accepts by numeric range, so the order of the ids matters: renumbering a macro can move it
    // in or out of the folder menus' reach. An id inside a range but absent from the table still
    // gives NULL.
    if ((nId >= ID_MACRO_WINDOWS && nId <= ID_MACRO_INSTALLDIR) ||
        (nId >= ID_MACRO_COMMONFILES && nId <= ID_MACRO_ALLUSERSDIR))
        return MacroText(nId);
    return NULL;
}

CMenu* LoadContextPopup(CMenu& menu, int nPos)
{
    if (!menu.LoadMenu(IDR_CONTEXT_MENUS))
        return NULL;
    // The submenu belongs to the loaded menu, so the caller has to keep that menu alive while it
    // uses the pointer.
    return menu.GetSubMenu(nPos);
}

void TrackPopupAtCursor(CMenu* pPopup, CWnd* pTarget)
{
    POINT pt;
    GetCursorPos(&pt);
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, pTarget);
}

void TrackContextPopup(int nPos, CWnd* pTarget)
{
    CMenu menu;
    if (CMenu* pPopup = LoadContextPopup(menu, nPos))
        TrackPopupAtCursor(pPopup, pTarget);
    // TrackPopupMenu returns only after the pop-up has closed, so the menu is no longer in use
    // here. If loading failed, there is no handle and the call does nothing.
    menu.DestroyMenu();
}

IMPLEMENT_DYNAMIC(COptSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(COptSheet, CPropertySheet)
    ON_WM_HELPINFO()   // BOOL OnHelpInfo(HELPINFO*)
END_MESSAGE_MAP()

COptSheet::COptSheet(CWnd* pParentWnd)
    : CPropertySheet("", pParentWnd, 0), m_bCreated(0), m_pOwner(NULL), m_pParent(pParentWnd)
{
    for (COptPage*& p : m_pPages)
        p = NULL;
}

COptSheet::~COptSheet()
{
    // The window goes while the page objects still exist, because destroying it also destroys
    // their windows and sends them messages.
    if (m_hWnd)
        DestroyWindow();
    for (COptPage*& p : m_pPages) {
        delete p;
        p = NULL;
    }
}

void COptSheet::AddPages(CQuvSheet* pOwner)
{
    // Set before the pages are made: the COptPage constructor copies the owner from the sheet, and
    // GetData returns NULL for a page without one.
    m_pOwner = pOwner;
    m_pPages[0] = new CFileOptIcon(this);
    m_pPages[1] = new CFileOptShortCut(this);
    m_pPages[2] = new CFileOptEndPage(this);
    m_pPages[3] = new CFileOptAdv(this);
    m_pPages[4] = new CFileOptMisc(this);
    for (COptPage* p : m_pPages)
        AddPage(p);
}

CFilesPage* COptSheet::GetFilesPage() const
{
    return dynamic_cast<CFilesPage*>(m_pParent);
}

void COptSheet::SetFileFlags(DWORD dwSet, DWORD dwClear)
{
    if (CFilesPage* pPage = GetFilesPage())
        pPage->SetSelectionFlags(dwSet, dwClear);
}

void COptSheet::GetFileFlags(DWORD& dwValues, DWORD& dwMask)
{
    // Cleared first so that, without a files page, the mask says that no flag can be edited.
    dwValues = 0;
    dwMask = 0;
    if (CFilesPage* pPage = GetFilesPage())
        pPage->GetSelectionFlags(dwValues, dwMask);
}

BOOL COptSheet::GetDestination(int& nCode, CString& path)
{
    // Callers get -1 and an empty path along with FALSE when there is no files page.
    nCode = -1;
    path.Empty();
    CFilesPage* pPage = GetFilesPage();
    return pPage ? pPage->GetSelectionDestination(nCode, path) : FALSE;
}

void COptSheet::SetDestination(int nCode, const char* pszPath)
{
    if (CFilesPage* pPage = GetFilesPage())
        pPage->SetSelectionDestination(nCode, pszPath);
}

void COptSheet::RefreshActivePage()
{
    COptPage* pPage = dynamic_cast<COptPage*>(GetActivePage());
    // A page that was never shown has no window yet; it is filled by OnSetActive when the user
    // first opens it.
    if (pPage && pPage->m_hWnd)
        pPage->UpdateFromSelection();
}

BOOL COptSheet::OnInitDialog()
{
    // Lets the Tab key move into the controls of the sheet when it is a child of another window.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    m_bCreated = 1;
    return CPropertySheet::OnInitDialog();
}

BOOL COptSheet::OnHelpInfo(HELPINFO*)
{
    COptPage* pPage = dynamic_cast<COptPage*>(GetActivePage());
    AfxGetApp()->WinHelp(HID_BASE_RESOURCE + (pPage ? pPage->GetDialogId() : 0), HELP_CONTEXT);
    return TRUE;
}

IMPLEMENT_DYNAMIC(COptPage, CPropertyPage)

BEGIN_MESSAGE_MAP(COptPage, CPropertyPage)
    ON_WM_HELPINFO()   // BOOL OnHelpInfo(HELPINFO*)
END_MESSAGE_MAP()

COptPage::COptPage(COptSheet* pSheet, UINT nIDTemplate)
    : CPropertyPage(nIDTemplate), m_pSheet(pSheet), m_pOwner(pSheet ? pSheet->GetOwner() : NULL)
{
}

BOOL COptPage::OnSetActive()
{
    UpdateFromSelection();
    return CPropertyPage::OnSetActive();
}

BOOL COptPage::OnHelpInfo(HELPINFO*)
{
    AfxGetApp()->WinHelp(HID_BASE_RESOURCE + GetDialogId(), HELP_CONTEXT);
    return TRUE;
}

CData* COptPage::GetData() const
{
    // Checks the files page and its list as well as the owner, so a page that gets a version here
    // can go on to use both without testing them again.
    if (!m_pOwner || !GetFilesPage() || !GetFilesPage()->GetFileList())
        return NULL;
    return m_pOwner->GetCurrentData();
}

CFilesPage* COptPage::GetFilesPage() const
{
    return m_pSheet ? m_pSheet->GetFilesPage() : NULL;
}

CFileItem* COptPage::GetSingleItem(int* pFolder, int* pFile) const
{
    CData* pData = GetData();
    if (!pData)
        return NULL;
    std::vector<FileRef> sel = GetFilesPage()->GetSelection();
    // Both counts must be 1: one file reference with two selected rows still gives NULL. The
    // output indexes are written only on success.
    if (sel.size() != 1 || GetFilesPage()->GetFileList()->GetSelectedCount() != 1)
        return NULL;
    if (pFolder)
        *pFolder = sel[0].nFolder;
    if (pFile)
        *pFile = sel[0].nFile;
    return GetFileItem(pData->m_fileLists, sel[0]);
}

void COptPage::ItemChanged(int nFolder, int nFile)
{
    if (CFilesPage* pPage = GetFilesPage()) {
        pPage->UpdateFileItemText(nFolder, nFile);
        pPage->SetDocModified();
    }
}

void COptPage::EditSingleText(CString CFileItem::*pField, int nCtrlId)
{
    // The member pointer lets one routine serve any text field of a file. The comparison matters
    // because filling the box also reports a change; only a real difference updates the list row
    // and marks the document modified.
    int nFolder = 0, nFile = 0;
    CFileItem* pItem = GetSingleItem(&nFolder, &nFile);
    if (!pItem)
        return;
    CString text = GetDlgItemText(nCtrlId);
    if (pItem->*pField == text)
        return;
    pItem->*pField = text;
    ItemChanged(nFolder, nFile);
}

void COptPage::ShowField(int nId, const char* pszText, BOOL bEnable)
{
    // A disabled box is emptied so that it does not go on showing the text of an earlier
    // selection.
    SetDlgItemText(nId, bEnable ? pszText : "");
    if (CWnd* p = GetDlgItem(nId))
        p->EnableWindow(bEnable);
}

void COptPage::AppendToField(int nId, const char* pszText)
{
    // Setting the text sends EN_CHANGE, so a page that handles it stores the new text just as if
    // it had been typed.
    SetDlgItemText(nId, GetDlgItemText(nId) + pszText);
}

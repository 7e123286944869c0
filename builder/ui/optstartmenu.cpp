// The Start menu tab of the file option sheet.
#include "optsheet.h"
#include "filedialog.h"
#include "filespage.h"
#include "fileitem.h"

// Shows and edits the Start menu entry of the selected files. The folder can be edited for several
// files together, while the other fields are enabled for a single file. UpdateFromSelection loads
// the controls with m_bFilling set, and the change handlers write back either through
// WriteToSelection or for one file. BrowseIconFile, the icon picker at the end, also serves the
// Shortcut tab.
#define IDC_MENU_FOLDER 1112
#define IDC_MENU_NAME 1113
#define IDC_MENU_ARGS 1114
#define IDC_MENU_ICONINDEX 1015
#define IDC_MENU_ICONFILE 1068
#define IDC_MACRO_BUTTON 1147
#define IDC_ICON_BROWSE 1099

IMPLEMENT_DYNCREATE(CFileOptIcon, COptPage)

BEGIN_MESSAGE_MAP(CFileOptIcon, COptPage)
    ON_EN_CHANGE(IDC_MENU_FOLDER, OnFolderChanged)       // void OnFolderChanged()
    ON_EN_CHANGE(IDC_MENU_NAME, OnNameChanged)           // void OnNameChanged()
    ON_EN_CHANGE(IDC_MENU_ARGS, OnArgsChanged)           // void OnArgsChanged()
    ON_EN_CHANGE(IDC_MENU_ICONINDEX, OnIconIndexChanged) // void OnIconIndexChanged()
    ON_EN_CHANGE(IDC_MENU_ICONFILE, OnIconFileChanged)   // void OnIconFileChanged()
    ON_BN_CLICKED(IDC_MACRO_BUTTON, OnFolderMacros)      // void OnFolderMacros()
    ON_BN_CLICKED(IDC_ICON_BROWSE, OnBrowseIcon)         // void OnBrowseIcon()
    ON_COMMAND_RANGE(ID_MACRO_WINDOWS, ID_MACRO_QUICKLAUNCH, OnMacro)  // void OnMacro(UINT)
END_MESSAGE_MAP()

CFileOptIcon::CFileOptIcon(COptSheet* pSheet) : COptPage(pSheet, 430), m_bFilling(0) {}

void CFileOptIcon::UpdateFromSelection()
{
    CData* pData = GetData();
    if (!m_hWnd)
        return;
    // The flag must cover the whole fill. When the files' folders differ, the folder field is
    // shown empty, and without the flag OnFolderChanged would write that empty text into all the
    // selected files.
    m_bFilling = 1;
    std::vector<FileRef> sel;
    if (pData)
        sel = GetFilesPage()->GetSelection();
    CString folder;
    // Folders that differ only in case count as the same and the first file's spelling is shown:
    // "Tools" and "tools" give "Tools", but "Tools" and "Games" give an empty field.
    BOOL bSame = TRUE;
    for (size_t i = 0; i < sel.size(); i++) {
        CFileItem* pItem = GetFileItem(pData->m_fileLists, sel[i]);
        if (!pItem)
            continue;
        if (i == 0)
            folder = pItem->m_strMenuFolder;
        else if (folder.CompareNoCase(pItem->m_strMenuFolder) != 0)
            bSame = FALSE;
    }
    BOOL bAny = !sel.empty();
    ShowField(IDC_MENU_FOLDER, bSame ? (const char*)folder : "", bAny);
    if (bAny && !bSame)
        SetDlgItemText(IDC_MENU_FOLDER, "");
    GetDlgItem(IDC_MACRO_BUTTON)->EnableWindow(bAny);
    CFileItem* pItem = GetSingleItem();
    // Stays empty without a single file, so the disabled field does not show a misleading 0.
    CString index;
    if (pItem)
        index.Format("%d", pItem->m_nIconIndex);
    ShowField(IDC_MENU_NAME, pItem ? (const char*)pItem->m_strMenuName : "", pItem != NULL);
    ShowField(IDC_MENU_ARGS, pItem ? (const char*)pItem->m_strMenuArgs : "", pItem != NULL);
    ShowField(IDC_MENU_ICONINDEX, index, pItem != NULL);
    ShowField(IDC_MENU_ICONFILE, pItem ? (const char*)pItem->m_strIconFile : "", pItem != NULL);
    GetDlgItem(IDC_ICON_BROWSE)->EnableWindow(pItem != NULL);
    m_bFilling = 0;
}

// Writes the control's text into the field of every selected file whose field differs.
static void WriteToSelection(CFilesPage* pFiles, CData* pData, CString CFileItem::*pField,
                             const CString& text)
{
    // Collected over the loop so that the document is marked at most once, and not at all when
    // each file already held the text.
    BOOL bChanged = FALSE;
    for (const FileRef& ref : pFiles->GetSelection()) {
        CFileItem* pItem = GetFileItem(pData->m_fileLists, ref);
        // This comparison is exact, unlike the one that fills the page, so a change of case alone
        // is stored too.
        if (!pItem || pItem->*pField == text)
            continue;
        pItem->*pField = text;
        pFiles->UpdateFileItemText(ref.nFolder, ref.nFile);
        bChanged = TRUE;
    }
    if (bChanged)
        pFiles->SetDocModified();
}

void CFileOptIcon::OnFolderChanged()
{
    CData* pData = GetData();
    if (m_bFilling || !pData)
        return;
    WriteToSelection(GetFilesPage(), pData, &CFileItem::m_strMenuFolder, GetDlgItemText(IDC_MENU_FOLDER));
}

void CFileOptIcon::OnIconFileChanged()
{
    CData* pData = GetData();
    if (m_bFilling || !pData)
        return;
    WriteToSelection(GetFilesPage(), pData, &CFileItem::m_strIconFile, GetDlgItemText(IDC_MENU_ICONFILE));
}

void CFileOptIcon::OnNameChanged()
{
    if (!m_bFilling)
        EditSingleText(&CFileItem::m_strMenuName, IDC_MENU_NAME);
}

void CFileOptIcon::OnArgsChanged()
{
    if (!m_bFilling)
        EditSingleText(&CFileItem::m_strMenuArgs, IDC_MENU_ARGS);
}

void CFileOptIcon::OnIconIndexChanged()
{
    if (m_bFilling)
        return;
    int nFolder = 0, nFile = 0;
    CFileItem* pItem = GetSingleItem(&nFolder, &nFile);
    if (!pItem)
        return;
    // atoi gives 0 for empty or non-numeric text, so clearing the field sets icon index 0. While
    // "-5" is being typed, the lone "-" counts as 0 and the full text then as -5.
    int n = atoi(GetDlgItemText(IDC_MENU_ICONINDEX));
    if (pItem->m_nIconIndex == n)
        return;
    pItem->m_nIconIndex = n;
    ItemChanged(nFolder, nFile);
}

void CFileOptIcon::OnFolderMacros()
{
    TrackContextPopup(MACRO_MENU_3, this);
}

void CFileOptIcon::OnMacro(UINT nId)
{
    // The message map sends the whole range 5000 to 5022 here; ids other than these three Start
    // menu folders are ignored.
    if (nId == ID_MACRO_STARTMENU || nId == ID_MACRO_STARTUP || nId == ID_MACRO_QUICKLAUNCH)
        AppendToField(IDC_MENU_FOLDER, MacroText(nId));
}

void CFileOptIcon::OnBrowseIcon()
{
    if (GetSingleItem())
        BrowseIconFile(this, GetData(), IDC_MENU_ICONFILE);
}

void BrowseIconFile(CWnd* pPage, CData* pData, int nCtrlId)
{
    if (!pData)
        return;
    // A path already in the control becomes the dialog's initial name. An empty control starts in
    // the first source folder with a pattern, such as C:\Src\*.ico for C:\Src.
    CString initial = pPage->GetDlgItemText(nCtrlId);
    if (initial.IsEmpty())
        initial = WithBackslash(pData->GetSourceFolder(0)) + "*.ico";
    CFileDialog dlg(TRUE, "*.ico", initial, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Icon Files(*.ico)|*.ico||",
                    pPage->m_hWnd);
    if (dlg.DoModal() != IDOK)
        return;
    CString relative;
    // Either branch sets the control's text, so the page's change handler stores the result: a
    // file outside the source folders therefore also clears the stored icon path. Cancelling the
    // dialog returns earlier and leaves the old path.
    if (RelativeToSourceFolders(pData->m_sourceFolders, dlg.GetPathName(), relative)) {
        pPage->SetDlgItemText(nCtrlId, relative);
    } else {
        AfxMessageBox("The file MUST be in the source directory!", MB_OK);
        pPage->SetDlgItemText(nCtrlId, "");
    }
}

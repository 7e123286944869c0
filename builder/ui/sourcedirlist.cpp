// The Files page's list of source folders: adding, renaming, removing and browsing for a folder
// changes the version's folders and rescans them.
#include "filesdialogs.h"
#include "filespage.h"
#include "fileitem.h"

namespace {

// The index of the version's folder equal to text (letter case ignored), or -1.
int FindFolder(const CData* pData, const CString& text)
{
    for (int i = 0; i < pData->m_sourceFolders.GetSize(); i++)
        if (pData->m_sourceFolders[i].CompareNoCase(text) == 0)
            return i;
    return -1;
}

}  // namespace

void CSourceDirList::OnClickButton(UINT uiBtn)
{
    CData* pData = m_pPage->GetQuvSheet()->GetCurrentData();
    if (uiBtn == BGCEDITLISTBOX_BTN_NEW && pData && pData->m_sourceFolders.GetSize() == 1 &&
        pData->m_sourceFolders[0].IsEmpty() && GetCount() > 0) {
        // A new project's one empty folder is filled in rather than joined by a second row.
        SelectItem(0);
        EditItem(0);
        return;
    }
    CBCGEditListBox::OnClickButton(uiBtn);
}

void CSourceDirList::OnAfterAddItem(int iItem)
{
    CData* pData = m_pPage->GetQuvSheet()->GetCurrentData();
    if (!pData)
        return;
    CString text = WithBackslash(GetItemText(iItem));
    SetItemText(iItem, text);
    if (FindFolder(pData, text) >= 0) {
        RemoveItem(iItem);
        return;
    }
    CStringArray folders;
    CopyStringArray(folders, pData->m_sourceFolders);
    CFolderLists lists;
    CopyFolderLists(lists, pData->m_fileLists);
    int last = (int)folders.GetSize() - 1;
    if (last >= 0 && folders[last].IsEmpty()) {
        folders.SetAt(last, text);
        if (last < lists.GetSize())
            lists[last]->RemoveAll();
    } else {
        folders.Add(text);
        lists.AddNew();
    }
    m_pPage->Rescan(folders, lists, FALSE);
    m_pPage->SetDocModified();
}

void CSourceDirList::OnAfterRenameItem(int iItem)
{
    CData* pData = m_pPage->GetQuvSheet()->GetCurrentData();
    if (!pData)
        return;
    CString text = WithBackslash(GetItemText(iItem));
    SetItemText(iItem, text);
    if (text.CompareNoCase(pData->GetSourceFolder(iItem)) == 0)
        return;
    int other = FindFolder(pData, text);
    if (other >= 0 && other != iItem) {
        // The folder is listed already: the one being edited goes.
        RemoveItem(iItem);
        return;
    }
    CStringArray folders;
    CopyStringArray(folders, pData->m_sourceFolders);
    if (iItem < 0 || iItem >= folders.GetSize())
        return;
    folders.SetAt(iItem, text);
    m_pPage->Rescan(folders, pData->m_fileLists, FALSE);
    m_pPage->SetDocModified();
}

BOOL CSourceDirList::RemoveItem(int iItem)
{
    CData* pData = m_pPage->GetQuvSheet()->GetCurrentData();
    if (!pData || iItem < 0 || iItem >= pData->m_sourceFolders.GetSize())
        return CBCGEditListBox::RemoveItem(iItem);
    pData->m_sourceFolders.RemoveAt(iItem);
    if (iItem < pData->m_fileLists.GetSize())
        pData->m_fileLists.RemoveAt(iItem);
    CBCGEditListBox::RemoveItem(iItem);
    CStringArray folders;
    CopyStringArray(folders, pData->m_sourceFolders);
    m_pPage->Rescan(folders, pData->m_fileLists, FALSE);
    m_pPage->SetDocModified();
    return TRUE;
}

void CSourceDirList::ClearEditList()
{
    while (GetCount() > 0)
        CBCGEditListBox::RemoveItem(GetCount() - 1);
}

void CSourceDirList::OnBrowse()
{
    CData* pData = m_pPage->GetQuvSheet()->GetCurrentData();
    int row = GetSelItem();
    if (!pData || row < 0)
        return;
    int nFolders = (int)pData->m_sourceFolders.GetSize();
    CString initial;
    if (row < nFolders)
        initial = pData->m_sourceFolders[row];
    else if (nFolders > 0)
        initial = pData->m_sourceFolders[nFolders - 1];
    CFolderPicker picker(initial, NULL);
    if (picker.DoModal(NULL) != 1)
        return;
    if (row < GetCount() && row < nFolders) {
        SetItemText(row, picker.m_szPath);
        OnAfterRenameItem(row);
    } else {
        int n = AddItem(picker.m_szPath, (DWORD_PTR)row, row);
        if (n >= 0)
            OnAfterAddItem(n);
    }
}

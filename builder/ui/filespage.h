// The Files tab: the version's source folders, every file found in them in one sorted list with
// a summary of its options, and the option sheet that edits the selected files. It also starts
// the unattended build once it is shown.
#pragma once
#include <vector>
#include "sheet.h"
#include "editlist.h"
#include "fileselection.h"

class COptSheet;
class CFilesPage;

// Control ids of the page.
#define IDC_FILES_SUBFOLDERS 1040
#define IDC_FILES_LIST 1017
#define IDC_FILES_SOURCEDIRS 1168
#define IDC_FILES_OPTIONS_GROUP 1057
#define IDC_FILES_OPTIONS_PLACE 1108
// Timers of the page.
#define FILES_TIMER_REFRESH 5
#define FILES_TIMER_BUILD 11

// The source folders: row i is folder i of the version.
class CSourceDirList : public CBCGEditListBox
{
public:
    explicit CSourceDirList(CFilesPage* pPage) : m_pPage(pPage) {}
    void OnAfterAddItem(int iItem) override;
    void OnAfterRenameItem(int iItem) override;
    BOOL RemoveItem(int iItem) override;
    void OnBrowse() override;
    void OnClickButton(UINT uiBtn) override;
    // Removes every row without touching the version.
    void ClearEditList();

protected:
    CFilesPage* m_pPage;
};

class CFilesPage : public CBasePage
{
    DECLARE_DYNAMIC(CFilesPage)
public:
    explicit CFilesPage(CQuvSheet* pSheet);
    ~CFilesPage() override;

    void UpdateFromData() override;
    void OnPreferencesChanged() override;
    UINT GetDialogId() override { return IDD_FILES_PAGE_ID; }
    BOOL OnInitPage() override;
    CAnchorItem* GetAnchorTable() override;

    // Rescans the version's folders from disk with the folders and the file lists given (their
    // settings are kept), refills the source list and the file list. With bShowChanges the names
    // of added and removed files are shown (not for a project named on the command line).
    void Rescan(const CStringArray& folders, CFolderLists& lists, BOOL bShowChanges);
    void FillFileList();

    // Selection operations of the option sheet.
    void GetSelectionFlags(DWORD& dwValues, DWORD& dwMask);
    void SetSelectionFlags(DWORD dwSet, DWORD dwClear);
    BOOL GetSelectionDestination(int& nCode, CString& path);
    void SetSelectionDestination(int nCode, const char* pszPath);
    // The selected files in row order.
    std::vector<FileRef> GetSelection() const;
    // The row of one file shows the file's options text again.
    void UpdateFileItemText(int nFolder, int nFile);
    CListCtrl* GetFileList() { return m_fileList.m_hWnd ? &m_fileList : NULL; }
    COptSheet* GetOptSheet() const { return m_pOptSheet; }
    CSourceDirList& GetSourceList() { return m_sourceList; }

    // Handlers.
    void OnIncludeSubFolders();
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnFilesContextMenu(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSelectAll();
    void OnUnselect();
    void OnRefresh();
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDis);
    void OnTimer(UINT_PTR nIDEvent);
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();

    enum { IDD_FILES_PAGE_ID = 425 };

protected:
    void PlaceOptSheet();
    void SetAllSelected(BOOL bSelected);
    COptSheet* m_pOptSheet;
    CSourceDirList m_sourceList;
    CListCtrl m_fileList;
    BOOL m_bRefreshPending;
    DECLARE_MESSAGE_MAP()
};

// Starts the build of the project sheet for an unattended run and, with the batch flag, ends the
// program with the build's result as its exit code. The one place where the Files page reaches
// the build.
void StartUnattendedBuild(CQuvSheet* pSheet, BOOL bBatch);

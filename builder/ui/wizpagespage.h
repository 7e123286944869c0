// The Wizard Texts tab: the order of the first wizard pages, each page group's texts edited in
// place (or in the Edit Text dialog for the two long ones), hidden pages, the title in the
// caption and the product title.
#pragma once
#include "controls.h"
#include "dialog.h"
#include "editlist.h"
#include "sheet.h"
#include "textdisplay.h"
#include "wizpages_ids.h"

class CWizardPagesPage;

class CWizardPageList : public CBCGEditListBox
{
public:
    explicit CWizardPageList(CWizardPagesPage* pPage) : m_pPage(pPage) {}
    void OnSelectionChanged() override;
    void OnAfterMoveItemUp(int iItem) override;
    void OnAfterMoveItemDown(int iItem) override;
    BOOL EditItem(int) override { return FALSE; }
    BOOL RemoveItem(int) override { return FALSE; }
    BOOL OnBeforeRemoveItem(int) override { return FALSE; }

    CWizardPagesPage* m_pPage;
};

class CWizardPagesPage : public CBasePage
{
public:
    explicit CWizardPagesPage(CQuvSheet* pSheet);

    void UpdateFromData() override;
    UINT GetDialogId() override { return IDD_WIZARD_TEXTS_ID; }
    BOOL OnInitPage() override;
    CAnchorItem* GetAnchorTable() override;

    void FillPageList();
    void FillTexts();
    // The group of the page list's selected row, or -1.
    int GetSelectedPage() const;
    void OnPageSelected();
    // Swaps entries a and b of the project's page order, completing a short stored order first.
    void SwapPageOrder(int a, int b);
    void OnHidden();
    void OnTitleInCaption();
    void OnTitleChanged();
    void OnPreview();
    void OnEditTemplate();
    // The page layout editor of a wizard page (the Page Options dialog) runs here; TRUE when the
    // author accepted a change. This program does not have the editor yet: nothing happens.
    virtual BOOL RunPageLayoutEditor(int /*nGroup*/) { return FALSE; }
    void OnEditText();
    void OnDefaultTexts(UINT nId);
    void OnTextsContextMenu(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);

    enum { IDD_WIZARD_TEXTS_ID = 405 };
    CStringArray m_languageFiles;
    CWizardPageList m_pageList;
    CListCtrl m_texts;

protected:
    // Enables Hidden and Preview for the selected group.
    void UpdateEnabling();
    // The long texts are edited in the Edit Text dialog.
    static BOOL IsLongText(int nGroup, int nRow);
    // Runs the Edit Text dialog on text r of group g and stores an accepted text.
    void EditLongText(int nGroup, int nRow);
    DECLARE_MESSAGE_MAP()
};

// Edits one long text in a resizable dialog.
class CEditTextDlg : public CDialog
{
public:
    CEditTextDlg(const char* pszText, CWnd* pParent);
    virtual CAnchorItem* GetAnchorTable();
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSize(UINT nType, int cx, int cy);

    CString m_strText;
    BOOL m_bInitialised;
    CAnchorLayout m_layout;

protected:
    DECLARE_MESSAGE_MAP()
};

// The Uninstaller tab: the uninstaller's file name and icon, and an option sheet below them with
// its shortcut and list entry, its messages and the registry keys it removes.
#pragma once
#include "childsheet.h"
#include "controls.h"
#include "sheet.h"
#include "textdisplay.h"
#include "resource.h"
#include "uninstpage_ids.h"

class CUnOptSheet;
class CUnOptPage;

class CUninstPage : public CBasePage
{
public:
    explicit CUninstPage(CQuvSheet* pSheet);
    ~CUninstPage() override;

    UINT GetDialogId() override { return IDD_UNINSTALLER_PAGE_ID; }
    CAnchorItem* GetAnchorTable() override;
    BOOL OnInitPage() override;
    void UpdateFromData() override;

    // The icon controls are usable with a file name and without "existing uninstaller only".
    void UpdateControls();
    // Shows the icon file at 32 x 32, or the built-in icon for an empty path.
    void ShowIcon(const char* pszPath);
    void OnChangeFileName();
    void OnChangeIconFile();
    void OnBrowseIcon();
    void OnSize(UINT nType, int cx, int cy);

    enum { IDD_UNINSTALLER_PAGE_ID = 431 };
    CUnOptSheet* m_pOptSheet;
    HICON m_hIcon;

protected:
    void PlaceOptSheet();
    DECLARE_MESSAGE_MAP()
};

class CUnOptSheet : public CPropertySheet
{
public:
    explicit CUnOptSheet(CUninstPage* pOwner);
    ~CUnOptSheet() override;

    // Creates and adds the Options, Texts and Registry pages.
    void AddPages();
    CUninstPage* GetOwnerPage() const { return m_pOwner; }
    // The active page reloads itself from the version.
    void RefreshActivePage();
    BOOL OnInitDialog() override;

    CUninstPage* m_pOwner;
    CUnOptPage* m_pPages[3];
    BOOL m_bCreated;
};

class CUnOptPage : public CEmbeddedOptPage
{
public:
    CUnOptPage(CUnOptSheet* pSheet, UINT nIDTemplate);

    // The project sheet's current version, or NULL.
    CData* GetCurrentVersionRecord() const;
    // The version has an uninstaller of its own to set up (a file name, not only adding to one).
    static BOOL HasOwnUninstaller(const CData* pData);
    void SetDocModified();

    CUnOptSheet* m_pSheet;
    CUninstPage* m_pOwner;
};

class CUnOptOptions : public CUnOptPage
{
public:
    explicit CUnOptOptions(CUnOptSheet* pSheet) : CUnOptPage(pSheet, IDD_UNOPT_OPTIONS) {}
    void UpdateFromData() override;
    void UpdateControls();
    void OnChangeFolder();
    void OnChangeShortcutName();
    void OnExistingOnly();
    void OnControlPanel();

protected:
    DECLARE_MESSAGE_MAP()
};

class CUnOptTexts : public CUnOptPage
{
public:
    explicit CUnOptTexts(CUnOptSheet* pSheet) : CUnOptPage(pSheet, IDD_UNOPT_TEXTS) {}
    BOOL OnInitPage() override;
    CAnchorItem* GetAnchorTable() override;
    void UpdateFromData() override;
    void FillList();
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEditText();
    void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnRClickList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDefaultTexts(UINT nId);

    CListCtrl m_list;
    CStringArray m_languageFiles; // the language files offered by the context menu

protected:
    DECLARE_MESSAGE_MAP()
};

class CUnOptKeys : public CUnOptPage
{
public:
    explicit CUnOptKeys(CUnOptSheet* pSheet) : CUnOptPage(pSheet, IDD_UNOPT_KEYS), m_nListWidth(0) {}
    BOOL OnInitPage() override;
    CAnchorItem* GetAnchorTable() override;
    void UpdateFromData() override;
    void FillList();
    void UpdateButtons();
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnAdd();
    void OnEdit();
    void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    void OnRemove();
    void OnKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
    void OnRClickList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSize(UINT nType, int cx, int cy);

    CListCtrl m_list;
    int m_nListWidth;

protected:
    // Deletes key and row n; the rows behind it take the lower indexes.
    void DeleteKey(int n);
    DECLARE_MESSAGE_MAP()
};

// The Window tab: small or full-screen installation window, the installer's icon, and the left
// and top bitmaps that the wizard pages share.
#pragma once
#include <vector>
#include "sheet.h"
#include "winpage_ids.h"

class CInstWizTemplate;
class CWinOptSheet;

// The bitmap that every page layout with a left column (bLeft) or top row shares: empty when no
// such layout has one or two of them differ (without regard to case).
CString GetCommonBitmap(const CInstWizTemplate& tpl, BOOL bLeft);
// Whether any layout has the column (row), and whether their bitmaps agree.
void GetBitmapState(const CInstWizTemplate& tpl, BOOL bLeft, BOOL& bAnyColumn, BOOL& bAgree);
// The layouts that the common bitmap field edits: those with the column whose bitmap is the
// common one (all layouts with the column when none has a bitmap).
std::vector<int> GetBitmapTargets(const CInstWizTemplate& tpl, BOOL bLeft);
// Gives the bitmap to the listed layouts.
void SetBitmapOn(CInstWizTemplate& tpl, const std::vector<int>& targets, BOOL bLeft, const char* pszPath);

// Shows the invalid-icon message when the path names an existing file (not a folder) that is not
// a usable icon file.
void WarnIfInvalidIconFile(const char* pszPath);

class CWinPage : public CBasePage
{
public:
    explicit CWinPage(CQuvSheet* pSheet);
    ~CWinPage() override;

    void UpdateFromData() override;
    UINT GetDialogId() override { return IDD_WINDOW_ID; }
    BOOL OnInitPage() override;
    CAnchorItem* GetAnchorTable() override;

    void UpdateControls();
    void ShowIcon(BOOL bRewriteText);
    void OnSmall();
    void OnNormal();
    void OnMaximized();
    void OnCaption();
    void OnBrowseIcon();
    void OnChangeIcon();
    void OnBrowseLeftBitmap();
    void OnBrowseTopBitmap();
    void OnChangeLeftBitmap();
    void OnChangeTopBitmap();
    void OnEditTemplate();
    void OnPreview();
    // The page layout editor (the Page Options dialog); TRUE when the author accepted a change.
    virtual BOOL RunPageLayoutEditor(int nPage);

    void OnSize(UINT nType, int cx, int cy);

    enum { IDD_WINDOW_ID = 404 };
    CWinOptSheet* m_pOptSheet;
    HICON m_hIcon;
    // Set while UpdateFromData fills the fields: their change notifications are ignored.
    BOOL m_bFilling;

protected:
    void SetWindowFlag(int nBox, DWORD dwFlag);
    void OnChangeBitmap(BOOL bLeft);
    void OnBrowseBitmap(BOOL bLeft);
    DECLARE_MESSAGE_MAP()
};

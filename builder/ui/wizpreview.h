// The wizard preview above the Page Options dialog: the installation program's wizard window
// drawn for one page, split into the left column, the top row, the main pane and the button bar
// as the installation program splits it. Each pane is a layout editing surface with its own
// colours, bitmap, separator and border, and shows its controls filled with the version's wizard
// texts. The main pane's top and left edges are splitter strips that set the top-row height and
// the left-column width; resizing the window resizes the wizard, and the layouts of every page
// follow through the anchor tables.
#pragma once
#include <windows.h>
#include <vector>
#include "dialog.h"
#include "editsurface.h"
#include "wizpreviewlogic.h"
#include "pageopt_ids.h"

class CPageOptDlg;
class CWizPreviewDlg;


class CWizPane : public CDlgEditSurface
{
public:
    CWizPane();
    ~CWizPane() override;

    virtual COLORREF GetEditBackColor() { return m_crEdit; }
    virtual BOOL HasSeparator() { return FALSE; }
    virtual BOOL SeparatorIsVertical() { return FALSE; }
    virtual RECT GetSeparatorRect() { return RECT{0, 0, 0, 0}; }
    virtual BOOL HasBitmapBorder() { return FALSE; }
    virtual RECT GetBitmapRect() { return RECT{0, 0, 0, 0}; }
    virtual const CAnchorItem* GetAnchorTable() { return NULL; }
    // Re-anchors the pane's layouts after its client size changed by dx, dy (to cx x cy).
    virtual void OnPaneResized(int /*dx*/, int /*dy*/, int /*cx*/, int /*cy*/) {}

    void ApplyTextColors() override;
    COLORREF GetBackColor() override { return m_crBack; }
    COLORREF GetTextColor() override { return m_crText; }
    void OnActivatePane() override;
    void EnableEditing(BOOL bEnable) override;
    void OnOK() override {}
    void OnCancel() override {}

    // Creates the pane's window as a child of the preview from a dialog template (its own style
    // made that of a child window).
    BOOL CreatePane(UINT nTemplate, CWizPreviewDlg* pPreview);
    void SetBackColor(COLORREF color);
    void SetEditColor(COLORREF color);
    void SetTextColor(COLORREF color);
    void SetFont(HFONT hFont);
    // Loads the bitmap a pane shows; a path that names no readable, sound bitmap leaves none.
    void LoadBitmapFile(const char* pszPath);
    SIZE GetBitmapSize() const;
    void RecordPaneSize();
    // Shows a marked-up wizard text in control nId (an empty or blank text as "<Empty>").
    void SetMarkupText(int nId, const char* pszText);
    CPageOptDlg* GetOwnerDlg() const;
    BOOL HasCurrentPageFlag(DWORD dwMask) const;
    DWORD GetCurrentPageFlags() const;
    SIZE GetClientSize() const;
    BOOL HasBitmap() const { return !m_dib.empty(); }

    HBRUSH m_hBackBrush = NULL;
    HBRUSH m_hEditBrush = NULL;
    COLORREF m_crBack = (COLORREF)-1;
    COLORREF m_crText = (COLORREF)-1;
    COLORREF m_crEdit = (COLORREF)-1;
    int m_bInitialised = 0;
    int m_bSizeKnown = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    HPALETTE m_hPalette = NULL;
    std::vector<BYTE> m_dib;
    CWizPreviewDlg* m_pPreview = NULL;

protected:
    void FreeBitmap();
    void ApplyBackground(BOOL bEditOnly);
    void PaintPane(HDC hdc);
    // The page that the pane's activation shows in the option sheet.
    virtual int GetSheetPage() const { return 0; }

    BOOL OnInitDialog() override;
    LRESULT OnCtlColorMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaintMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaneDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT OnSizeMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaneLButtonUp(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CWizLeftPane : public CWizPane
{
public:
    BOOL HasSeparator() override;
    BOOL SeparatorIsVertical() override { return TRUE; }
    RECT GetSeparatorRect() override;
    BOOL HasBitmapBorder() override;
    RECT GetBitmapRect() override;
protected:
    int GetSheetPage() const override { return 2; }
};

class CWizTopPane : public CWizPane
{
public:
    BOOL HasSeparator() override;
    RECT GetSeparatorRect() override;
    BOOL HasBitmapBorder() override;
    RECT GetBitmapRect() override;
    const CAnchorItem* GetAnchorTable() override { return GetTopAnchorTable(); }
    void ApplyTextColors() override;
    void OnPaneResized(int dx, int dy, int cx, int cy) override;
    // Title and subtitle of the current page (one page selected).
    void FillTexts();
protected:
    int GetSheetPage() const override { return 3; }
};

class CWizMainPane : public CWizPane
{
public:
    const CAnchorItem* GetAnchorTable() override;
    void ApplyTextColors() override;
    void OnPaneResized(int dx, int dy, int cx, int cy) override;
    // The current page's wizard texts in its controls (one page selected).
    void FillSampleTexts();

    int m_nSplitMode = 0; // 0 none, 1 top strip, 2 left strip
    int m_nPressOffset = 0;
    RECT m_rcBar = {0, 0, 0, 0};
    HBRUSH m_hBarBrush = NULL;

    // The strips at the pane's top and left edges (client pixels); 1 top, 2 left, 0 neither.
    int HitTestStrips(POINT pt) const;
protected:
    int GetSheetPage() const override { return 1; }
    void DrawBar();
    void EndSplitDrag();
    // The bar kept inside the preview's client area (and the top row above the button bar).
    void ClampBar();
    LRESULT OnMainPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnMainSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT OnMainLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnMainMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnMainLButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnMainCaptureChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CWizBottomPane : public CWizPane
{
public:
    BOOL HasSeparator() override;
    RECT GetSeparatorRect() override;
    const CAnchorItem* GetAnchorTable() override { return GetBottomAnchorTable(); }
    void ApplyTextColors() override;
    void OnPaneResized(int dx, int dy, int cx, int cy) override;
    // The button labels of the version (the Information page's own label for Next).
    void FillTexts();
protected:
    int GetSheetPage() const override { return 0; }
};

class CWizPreviewDlg : public CDialog
{
public:
    CWizPreviewDlg();

    // The modeless preview owned by the Page Options dialog.
    BOOL CreatePreview(CPageOptDlg* pOwner);
    void LayoutPanes(int nWidth, int nHeight);
    void ApplySettings();
    void StoreLayouts();
    void OnPaneActivated(CWizPane* pPane);

    void SetTopBackColor(COLORREF c) { m_top.SetBackColor(c); }
    void SetTopTextColor(COLORREF c) { m_top.SetTextColor(c); }
    void SetLeftBackColor(COLORREF c) { m_left.SetBackColor(c); }
    void SetBottomBackColor(COLORREF c) { m_bottom.SetBackColor(c); }
    void SetMainBackColor(COLORREF c) { m_main.SetBackColor(c); }
    void SetMainTextColor(COLORREF c) { m_main.SetTextColor(c); }
    void SetMainEditColor(COLORREF c) { m_main.SetEditColor(c); }

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    CPageOptDlg* m_pOwner = NULL;
    CWizLeftPane m_left;
    CWizTopPane m_top;
    CWizMainPane m_main;
    CWizBottomPane m_bottom;

protected:
    LRESULT OnSizeMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnMinMaxMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

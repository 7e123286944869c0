// The window options sheet of the Window tab: the full-screen background's colours, title and
// font ("Background"), and its pictures per screen resolution ("Bitmap"); the Screen
// Resolution dialog that asks what a picture is meant for.
#pragma once
#include "childsheet.h"
#include "controls.h"
#include "dialog.h"
#include "propsheet.h"
#include "winoptsheet_ids.h"

class CQuvSheet;
class CDataArray;
class CWinPage;
class CWinOptPage;

// The system colour dialog on a colour; all calls share one set of custom colours. TRUE and the
// chosen colour on OK.
BOOL PickColor(CWnd* pOwner, COLORREF& color);

// Whether bytes read from the start of a file make a usable background picture: at least the
// file header and a whole 40-byte information header (54 bytes), the "BM" signature, and a
// width and height above 0.
BOOL IsUsableBitmapHeader(const BYTE* bytes, size_t length);
// Reads the start of a picture file: TRUE with its size when it is a usable BMP. A file that
// cannot be opened or read sets bFileError (and its message is reported).
BOOL ReadBitmapSize(const char* pszPath, SIZE& size, BOOL& bFileError);
// Reads the start of a picture file and checks it; the picture's width goes to nWidth. A file
// that cannot be read reports its error; FALSE then too.
BOOL CheckBitmapFile(const char* pszPath, int& nWidth, BOOL& bFileError);
// The screen resolution proposed for a picture of this width.
SIZE ProposeResolution(int nWidth);

struct ScreenResolution
{
    int cx, cy;
};
// The offered resolutions, ended by {0, 0}.
extern const ScreenResolution kScreenResolutions[];
// The row of the resolution list for a size: its index, or the "Custom" row after the last.
int ResolutionRow(int cx, int cy);

class CWinOptSheet : public CPropertySheet
{
public:
    explicit CWinOptSheet(CWinPage* pOwner);
    ~CWinOptSheet() override;

    void AddPages(CQuvSheet* pQuvSheet);
    CDataArray* GetProject() const;
    void RefreshActivePage();
    BOOL OnInitDialog() override;

    CWinPage* m_pOwner;
    CQuvSheet* m_pQuvSheet;
    CWinOptPage* m_pPages[2];
    BOOL m_bCreated;
};

class CWinOptPage : public CEmbeddedOptPage
{
public:
    CWinOptPage(CWinOptSheet* pSheet, UINT nIDTemplate);

    // The project while it has a current version, else NULL.
    CDataArray* GetEditedProject() const;
    BOOL IsFullScreen() const;
    void SetDocModified();

    CWinOptSheet* m_pSheet;
    CWinPage* m_pOwner;
};

class CWinOptColor : public CWinOptPage
{
public:
    explicit CWinOptColor(CWinOptSheet* pSheet) : CWinOptPage(pSheet, IDD_WINOPT_COLOR) {}
    void UpdateFromData() override;
    void UpdateControls();
    void OnGradient();
    void OnColor(UINT nId);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS);
    void OnChangeText();
    void OnFont();
    void OnAlignRight();

protected:
    // The project colour a swatch button stands for, or NULL.
    COLORREF* ColorOf(UINT nId);
    DECLARE_MESSAGE_MAP()
};

class CWinOptBitmap : public CWinOptPage
{
public:
    explicit CWinOptBitmap(CWinOptSheet* pSheet) : CWinOptPage(pSheet, IDD_WINOPT_BITMAP) {}
    BOOL OnInitPage() override;
    CAnchorItem* GetAnchorTable() override;
    void UpdateFromData() override;
    void UpdateControls();
    void OnStretch();
    void OnPattern();
    void OnHAlign();
    void OnVAlign();
    void OnAdd();
    void OnChange();
    void OnDelete();
    void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    void OnKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);

    CListCtrl m_list;

protected:
    // Asks for a picture file and its resolution; TRUE with the three values on OK.
    BOOL AskForBitmap(const char* pszInitial, BOOL bPropose, CString& strPath, int& cx, int& cy);
    DECLARE_MESSAGE_MAP()
};

class CScreenResDlg : public CDialog
{
public:
    CScreenResDlg(int cx, int cy, CWnd* pParent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSelchangeResolution();
    void OnChangeSize();

    int m_nWidth;
    int m_nHeight;

protected:
    BOOL m_bFilling;
    DECLARE_MESSAGE_MAP()
};

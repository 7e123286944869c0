// Layout objects of the wizard layout editor: each control of a page layout shown as a live child
// window of an editing surface, with its selection frame and its part of the property dialog.
// The editor changes rectangles and style bits only; it never adds or removes controls.
#pragma once
#include <windows.h>

class CDlgObj
{
public:
    CDlgObj();
    virtual ~CDlgObj() {}

    virtual void DestroyWindows();
    virtual int GetKind() const { return -1; }
    virtual void SetRect(const RECT& rect);
    virtual void GrowBy(int dx, int dy);
    virtual HWND Create(HWND hParent, HFONT hFont);
    virtual void GetRect(RECT* pRect) const { *pRect = m_rect; }
    virtual BOOL HitTest(int x, int y) const;
    virtual void Select(BOOL bPrimary);
    virtual void MoveBy(int dx, int dy);
    virtual void InitPropertyPage(HWND) {}
    virtual void ApplyPropertyPage(HWND) {}
    virtual void CopyFrom(const CDlgObj& other);
    virtual const char* GetClassName() const { return ""; }

    void SetLayout(int nId, DWORD dwStyle, DWORD dwExStyle, DWORD dwFlags, const RECT& rect);
    void Deselect();
    void SetPrimary();
    void ClearPrimary();
    // Shows the property dialog for this object; on OK re-creates the control window in place.
    void EditProperties();

    RECT m_rect;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    DWORD m_dwFlags = 0;
    int m_nId = -1;
    HWND m_hWnd = NULL;
    WNDPROC m_pfnPrevProc = NULL;
    int m_bSelected = 0;
    HWND m_hFrame = NULL;
    int m_bPrimary = 0;

protected:
    // Rebuilds the frame after a size change (its region depends on the size).
    void RebuildFrame();
};

class CDlgObjStatic : public CDlgObj
{
public:
    int GetKind() const override { return 1; }
    const char* GetClassName() const override { return "STATIC"; }
    void InitPropertyPage(HWND hDlg) override;
    void ApplyPropertyPage(HWND hDlg) override;
};

class CDlgObjEdit : public CDlgObj
{
public:
    int GetKind() const override { return 2; }
    const char* GetClassName() const override { return "EDIT"; }
    void InitPropertyPage(HWND hDlg) override;
    void ApplyPropertyPage(HWND hDlg) override;
};

class CDlgObjButton : public CDlgObj
{
public:
    int GetKind() const override { return 3; }
    const char* GetClassName() const override { return "BUTTON"; }
    void InitPropertyPage(HWND hDlg) override;
    void ApplyPropertyPage(HWND hDlg) override;
};

class CDlgObjCheckBox : public CDlgObj
{
public:
    int GetKind() const override { return 4; }
    const char* GetClassName() const override { return "BUTTON"; }
    void InitPropertyPage(HWND hDlg) override;
    void ApplyPropertyPage(HWND hDlg) override;
};

class CDlgObjRadio : public CDlgObjCheckBox
{
public:
    int GetKind() const override { return 5; }
};

class CDlgObjGroupBox : public CDlgObj
{
public:
    int GetKind() const override { return 6; }
    const char* GetClassName() const override { return "BUTTON"; }
    BOOL HitTest(int x, int y) const override;
    void InitPropertyPage(HWND hDlg) override;
    void ApplyPropertyPage(HWND hDlg) override;
};

class CDlgObjProgressBar : public CDlgObj
{
public:
    int GetKind() const override { return 12; }
    const char* GetClassName() const override { return "VrDlgObjProgressBar"; }
    void InitPropertyPage(HWND hDlg) override;
    void ApplyPropertyPage(HWND hDlg) override;
};

class CDlgObjRichEdit : public CDlgObjStatic
{
public:
    int GetKind() const override { return 15; }
    const char* GetClassName() const override { return "RICHEDIT"; }
    HWND Create(HWND hParent, HFONT hFont) override;
    void Select(BOOL bPrimary) override;
};

// A new object of the kind's class, or null for a kind the editor does not show.
CDlgObj* CreateDlgObj(int nKind);
// TRUE for the kinds that CreateDlgObj makes an object for.
BOOL IsDlgObjKind(int nKind);

// The object that a control window or selection frame carries (null for other windows).
CDlgObj* DlgObjFromWindow(HWND hWnd);

LRESULT CALLBACK DlgObjSubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SelFrameWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PropertiesDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Set while the object property dialog is on screen: the surface's key filter lets keys through.
extern int PropertiesDialogOpen;

// Width of the selection frame's ring around a control, and the handle size.
const int SELFRAME_BAND = 6;

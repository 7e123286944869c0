// The system's colour and font dialogs (the file dialogs are in the core half).
#pragma once
#include <windows.h>
#include <commdlg.h>
#include "window.h"

// The colour dialog. Every colour dialog of the run shares one array of 16 custom colours (all
// black at start), so the author's custom colours stay while the program runs.
class CColorDialog
{
public:
    // CC_RGBINIT is added: the dialog starts on clrInit.
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = NULL);
    virtual ~CColorDialog() {}
    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }
    static COLORREF* GetSavedCustomColors();

    CHOOSECOLORA m_cc;

private:
    CColorDialog(const CColorDialog&) = delete;
    CColorDialog& operator=(const CColorDialog&) = delete;
};

// The font dialog, started on a copy of a LOGFONT when given (CF_INITTOLOGFONTSTRUCT is added).
class CFontDialog
{
public:
    explicit CFontDialog(const LOGFONTA* lplfInitial = NULL, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                         HDC hdcPrinter = NULL, CWnd* pParentWnd = NULL);
    virtual ~CFontDialog() {}
    virtual INT_PTR DoModal();

    void GetCurrentFont(LOGFONTA* lplf) const { *lplf = m_lf; }
    CString GetFaceName() const { return m_lf.lfFaceName; }
    int GetSize() const { return m_cf.iPointSize; } // tenths of a point
    COLORREF GetColor() const { return m_cf.rgbColors; }
    int GetWeight() const { return m_lf.lfWeight; }
    BOOL IsItalic() const { return m_lf.lfItalic; }

    CHOOSEFONTA m_cf;
    LOGFONTA m_lf;

private:
    CFontDialog(const CFontDialog&) = delete;
    CFontDialog& operator=(const CFontDialog&) = delete;
};

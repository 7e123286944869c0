// A button that shows a colour and, when pressed, a palette to choose another: an automatic
// entry at the top (the colour -1, drawn in the automatic colour), the palette's colours in rows of
// a given number of columns, and an entry at the bottom that opens the system's colour dialog.
// Choosing a colour sets it and sends BN_CLICKED to the parent; closing the palette otherwise
// changes nothing.
#pragma once
#include <windows.h>
#include <vector>
#include "controls.h"

class CBCGColorButton : public CButton
{
public:
    CBCGColorButton();

    COLORREF GetColor() const { return m_color; } // (COLORREF)-1: the automatic entry
    void SetColor(COLORREF color);
    void SetColumnsNumber(int nColumns);
    void EnableAutomaticButton(const char* pszLabel, COLORREF colorAutomatic, BOOL bEnable = TRUE);
    void EnableOtherButton(const char* pszLabel, BOOL bEnable = TRUE);
    COLORREF GetAutomaticColor() const { return m_colorAutomatic; }
    const CString& GetAutomaticLabel() const { return m_strAutomatic; }
    const CString& GetOtherLabel() const { return m_strOther; }
    // The colours the palette offers (by default 40 common colours).
    void SetPalette(const std::vector<COLORREF>& colors) { m_palette = colors; }
    const std::vector<COLORREF>& GetPalette() const { return m_palette; }

    // Opens the palette under the button and runs it until a choice is made or it is closed.
    void ShowPalette();

    void OnPaint();
    void OnLButtonDown(UINT nFlags, POINT point);
    void OnLButtonUp(UINT nFlags, POINT point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT OnGetDlgCode(WPARAM, LPARAM);

    // Geometry of the palette window (client pixels), for drawing and hit testing: the automatic
    // entry's row, cell i of the colours, and the other entry's row.
    static const int kCell = 18, kMargin = 4, kRowHeight = 22;
    RECT AutomaticRect() const;
    RECT CellRect(int nIndex) const;
    RECT OtherRect() const;
    SIZE PaletteSize() const;

private:
    COLORREF m_color = (COLORREF)-1;
    COLORREF m_colorAutomatic = ::GetSysColor(COLOR_BTNFACE);
    CString m_strAutomatic;
    CString m_strOther;
    BOOL m_bAutomatic = FALSE;
    BOOL m_bOther = FALSE;
    int m_nColumns = 10;
    std::vector<COLORREF> m_palette;
    void Choose(COLORREF color);
    DECLARE_MESSAGE_MAP()
};

// The palette window's class name (tests find the open palette by it).
#define BCG_COLOR_POPUP_CLASS "ClasslibColorPopup"

// The About box: the application's title and version, the home-page button, and a credits text
// that scrolls up over a bitmap below its fixed top rows.
#pragma once
#include <string>
#include <vector>
#include "dialog.h"
#include "gdi.h"

// Credits layout: one line is 16 pixels high; the top rows of the bitmap are never drawn over;
// the credits start again once their end is this far above the top.
enum
{
    CREDITS_LINE_HEIGHT = 16,
    CREDITS_FIXED_ROWS = 52,
    CREDITS_RESTART_ABOVE = 20
};

// One line of the credits that is drawn: its text (without the bold tag), its font and its top.
struct CreditsLine
{
    std::string text;
    bool bold;
    int y;
};

// Joins the credits strings in order: leading white space removed, no separator, up to the first
// empty one.
std::string JoinCreditsStrings(const std::vector<std::string>& strings);

// Walks the credits text ("|" between lines, "<b>" in any letter case starting a bold line) from
// the scroll offset down to the bitmap's height. The lines to draw (not empty, bottom not above
// the top) go to pDrawn; the result is the y below the last line walked.
int WalkCredits(const char* pszText, int nOffset, int nHeight, std::vector<CreditsLine>* pDrawn);

// The scroll offset kept after a frame was drawn: the same, or the bitmap's height (the credits
// start again just below its bottom edge) once the whole text has scrolled out at the top (nEndY:
// the result of WalkCredits for that frame).
int CreditsOffsetAfterFrame(int nOffset, int nEndY, int nHeight);

class CAboutDlg : public CDialog
{
public:
    explicit CAboutDlg(CWnd* pParent = NULL);
    BOOL OnInitDialog() override;
    void OnPaint();
    void OnTimer(UINT_PTR nIDEvent);
    void OnDestroy();
    void OnHomePage();

    // Where the credits are drawn (frame 1000), in client coordinates.
    RECT CreditsRect() const;
    void FreeDrawing();

    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap;
    CDC m_bitmapDC;
    CBitmap m_backBuffer;
    HGDIOBJ m_hOldBackBuffer;
    CDC m_backDC;
    CFont m_normalFont;
    CFont m_boldFont;
    int m_nWidth;
    int m_nHeight;
    std::string m_credits;
    int m_nOffset;

protected:
    DECLARE_MESSAGE_MAP()
};

/*
 * Runs an About box whose credits scroll upwards over a picture. OnInitDialog prepares the
 * picture, a back buffer of the same size and two fonts, and joins the credits strings into one
 * text. Each timer tick moves the offset up one pixel and invalidates the credits area; OnPaint
 * then composes a whole frame in the back buffer, copies it to the window and decides whether the
 * scroll starts again. If the drawing objects cannot be made, the box still opens, without the
 * moving credits.
 */
#include "aboutdlg.h"

#include <string.h>
#include "app.h"
#include "programs.h"
#include "resource.h"

namespace {

const UINT_PTR CREDITS_TIMER = 7;
// At one pixel a tick, the text moves at most 20 pixels a second.
const UINT CREDITS_TIMER_MS = 50;
// The builder's home page: the button shows it and opens it.
const char HOME_PAGE[] = "https://www.vantorel.example/parcelon/";

}  // namespace

// The first empty string ends the text, while one of blanks alone adds nothing and the joining
// goes on. No separator is put in, so only a "|" in the strings breaks a line: "A|", "  B", "",
// "C" give "A|B".
std::string JoinCreditsStrings(const std::vector<std::string>& strings)
{
    std::string text;
    for (const std::string& s : strings) {
        if (s.empty())
            break;
        size_t start = s.find_first_not_of(" \t\r\n");
        if (start != std::string::npos)
            text += s.substr(start);
    }
    return text;
}

// Lays out the lines from nOffset downwards and returns the y below the last one walked. The walk
// stops at nHeight, so while text remains below the area the result is not the end of the whole
// text. With a null pDrawn it only measures. From offset 10, "A||B" puts A at 10 and B two line
// heights lower, and returns 10 plus three line heights.
int WalkCredits(const char* pszText, int nOffset, int nHeight, std::vector<CreditsLine>* pDrawn)
{
    int y = nOffset;
    const char* p = pszText;
    while (p && *p && y < nHeight) {
        const char* bar = strchr(p, '|');
        std::string line = bar ? std::string(p, bar - p) : std::string(p);
        bool bold = line.size() >= 3 && _strnicmp(line.c_str(), "<b>", 3) == 0;
        if (bold)
            line.erase(0, 3);
        // Empty lines and lines wholly above the area are not drawn, but they still take up their
        // height.
        if (!line.empty() && y + CREDITS_LINE_HEIGHT >= 0 && pDrawn)
            pDrawn->push_back(CreditsLine{line, bold, y});
        y += CREDITS_LINE_HEIGHT;
        p = bar ? bar + 1 : NULL;
    }
    return y;
}

// Restarts from the bottom edge only when the end of the text is more than CREDITS_RESTART_ABOVE
// pixels above the top.
int CreditsOffsetAfterFrame(int nOffset, int nEndY, int nHeight)
{
    return nEndY < -CREDITS_RESTART_ABOVE ? nHeight : nOffset;
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_WM_PAINT()                                    // void OnPaint()
    ON_WM_TIMER()                                    // void OnTimer(UINT_PTR)
    ON_WM_DESTROY()                                  // void OnDestroy()
    ON_BN_CLICKED(IDC_ABOUT_HOME_PAGE, OnHomePage)   // void OnHomePage()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* pParent)
    : CDialog(IDD_ABOUT, pParent), m_hOldBitmap(NULL), m_hOldBackBuffer(NULL), m_nWidth(0), m_nHeight(0),
      m_nOffset(0)
{
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // The caption set in the dialog resource serves as the format into which the application title
    // is put.
    CString format = GetWindowText(), title, caption;
    title.LoadString(IDS_APP_TITLE);
    caption.Format(format, (LPCSTR)title);
    SetWindowText(caption);

    BITMAP info = {};
    bool ready = m_bitmap.LoadBitmap(IDB_CREDITS) && m_bitmap.GetBitmap(&info);
    // Each step below runs only if the ones before it succeeded. Any failure ends in FreeDrawing,
    // which leaves m_backDC without a handle, and OnPaint tests for that.
    if (ready) {
        m_nWidth = info.bmWidth;
        m_nHeight = info.bmHeight;
        ready = m_bitmapDC.CreateCompatibleDC(NULL);
    }
    if (ready) {
        m_hOldBitmap = m_bitmapDC.SelectObject(&m_bitmap);
        ready = m_backDC.CreateCompatibleDC(NULL);
    }
    if (ready) {
        // Compatible with the screen, not with the memory context (that would be monochrome).
        CClientDC screen(NULL);
        ready = m_backBuffer.CreateCompatibleBitmap(&screen, m_nWidth, m_nHeight);
    }
    if (ready) {
        m_hOldBackBuffer = m_backDC.SelectObject(&m_backBuffer);
        // A positive height asks for the full cell height, so a line of text fits the step that
        // WalkCredits takes.
        ready = m_normalFont.CreateFont(CREDITS_LINE_HEIGHT, 0, 0, 0, 100, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                        DEFAULT_PITCH | FF_SWISS, "Arial") &&
                m_boldFont.CreateFont(CREDITS_LINE_HEIGHT, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH | FF_SWISS, "Arial");
    }
    if (ready) {
        m_backDC.SetBkMode(TRANSPARENT);
        m_backDC.SetTextAlign(TA_CENTER | TA_TOP);
    } else {
        FreeDrawing();
    }

    std::vector<std::string> strings;
    // The ids are read in sequence until one is missing or empty, so credits strings must be
    // numbered without gaps.
    for (UINT id = IDS_CREDITS_FIRST;; id++) {
        CString text;
        if (!text.LoadString(id) || text.IsEmpty())
            break;
        strings.push_back((LPCSTR)text);
    }
    m_credits = JoinCreditsStrings(strings);

    // Starts at the bottom edge, so the text scrolls into view.
    m_nOffset = m_nHeight;
    SetTimer(CREDITS_TIMER, CREDITS_TIMER_MS);

    CString version;
    version.LoadString(IDS_ABOUT_VERSION);
    SetDlgItemText(IDC_ABOUT_VERSION, version);
    SetDlgItemText(IDC_ABOUT_HOME_PAGE, HOME_PAGE);
    return TRUE;
}

RECT CAboutDlg::CreditsRect() const
{
    RECT r = {};
    if (CWnd* pFrame = GetDlgItem(IDC_ABOUT_CREDITS)) {
        pFrame->GetWindowRect(&r);
        ScreenToClient(&r);
    }
    return r;
}

void CAboutDlg::OnPaint()
{
    // Constructed before the early return because it validates the window; otherwise Windows would
    // keep sending WM_PAINT.
    CPaintDC dc(this);
    if (!m_backDC.GetSafeHdc())
        return;
    RECT frame = CreditsRect();
    // Copying the whole picture first wipes out the text of the previous frame.
    m_backDC.BitBlt(0, 0, m_nWidth, m_nHeight, &m_bitmapDC, 0, 0, SRCCOPY);
    RECT below = {0, CREDITS_FIXED_ROWS, m_nWidth, m_nHeight};
    // Keeps the text off the top CREDITS_FIXED_ROWS rows, where the picture stays uncovered.
    m_backDC.IntersectClipRect(below);

    std::vector<CreditsLine> lines;
    int endY = WalkCredits(m_credits.c_str(), m_nOffset, m_nHeight, &lines);
    HGDIOBJ previousFont = NULL;
    for (const CreditsLine& line : lines) {
        // Only the first selection returns the context's original font; later ones return one of
        // the dialog's own.
        HGDIOBJ was = m_backDC.SelectObject(line.bold ? &m_boldFont : &m_normalFont);
        if (!previousFont)
            previousFont = was;
        // A white shadow one pixel below and to the right, then the black text.
        RECT shadow = {1, line.y + 1, m_nWidth + 1, m_nHeight + 1};
        m_backDC.SetTextColor(RGB(255, 255, 255));
        m_backDC.ExtTextOut(m_nWidth / 2 + 1, line.y + 1, ETO_CLIPPED, &shadow, line.text.c_str(),
                            (int)line.text.size());
        RECT text = {0, line.y, m_nWidth, m_nHeight};
        m_backDC.SetTextColor(RGB(0, 0, 0));
        m_backDC.ExtTextOut(m_nWidth / 2, line.y, ETO_CLIPPED, &text, line.text.c_str(), (int)line.text.size());
    }
    // The fonts are never left selected: they are freed with the dialog.
    if (previousFont)
        m_backDC.SelectObject(previousFont);
    m_nOffset = CreditsOffsetAfterFrame(m_nOffset, endY, m_nHeight);

    // Lifts the clipping so that the next frame's picture copy reaches the whole buffer again.
    m_backDC.SelectClipRgn(NULL);
    dc.BitBlt(frame.left, frame.top, m_nWidth, m_nHeight, &m_backDC, 0, 0, SRCCOPY);
}

void CAboutDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == CREDITS_TIMER) {
        m_nOffset--;
        RECT frame = CreditsRect();
        // No background erase is needed, as OnPaint covers the area with a finished frame; erasing
        // would flicker.
        InvalidateRect(&frame, FALSE);
    }
    CDialog::OnTimer(nIDEvent);
}

// Bitmaps are deselected before they are deleted, since GDI does not delete one still selected in
// a context. The handle tests and the reset at the end let this run after a partial setup and
// again from OnDestroy.
void CAboutDlg::FreeDrawing()
{
    if (m_backDC.GetSafeHdc()) {
        if (m_hOldBackBuffer)
            m_backDC.SelectObject(m_hOldBackBuffer);
        m_backDC.DeleteDC();
    }
    m_backBuffer.DeleteObject();
    if (m_bitmapDC.GetSafeHdc()) {
        if (m_hOldBitmap)
            m_bitmapDC.SelectObject(m_hOldBitmap);
        m_bitmapDC.DeleteDC();
    }
    m_bitmap.DeleteObject();
    m_normalFont.DeleteObject();
    m_boldFont.DeleteObject();
    m_hOldBackBuffer = m_hOldBitmap = NULL;
}

void CAboutDlg::OnDestroy()
{
    KillTimer(CREDITS_TIMER);
    FreeDrawing();
    CDialog::OnDestroy();
}

void CAboutDlg::OnHomePage()
{
    OpenDocument(HOME_PAGE, ".htm");
}

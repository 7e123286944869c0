/*
 * Paints a palette-aware picture into a dialog control and runs the wizard that sets up a new
 * project. CWizSheet::AddPages creates the project and its first version, then the pages, which
 * copy the project pointer from the sheet when they are constructed. A page finds its neighbour by
 * searching the sheet's page array for the next one that is shown, and returns that page's dialog
 * id to the property sheet. Pictures pass through CDlgBitmap in the order Init, SetBitmap, Paint.
 * The sheet owns both the pages and the project.
 */
#include "newproj.h"
#include "builder.h"
#include "gdi.h"
#include "quvapp.h"

// ---- drawing ----

void FillRectColor(HDC hDC, int x, int y, int cx, int cy, COLORREF color)
{
    RECT rc = {x, y, x + cx, y + cy};
    COLORREF old = SetBkColor(hDC, color);
    // With ETO_OPAQUE and no text, ExtTextOut just fills the rectangle with the background colour,
    // so there is no brush to create or delete.
    ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
    SetBkColor(hDC, old);
}

namespace {

// The bitmap resource's information header, or NULL; its size in bytes in nSize.
const BITMAPINFOHEADER* LockBitmapResource(UINT nId, DWORD& nSize)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = FindResourceA(hInst, MAKEINTRESOURCEA(nId), (LPCSTR)RT_BITMAP);
    HGLOBAL hMem = hRes ? LoadResource(hInst, hRes) : NULL;
    nSize = hRes ? SizeofResource(hInst, hRes) : 0;
    const BITMAPINFOHEADER* pInfo = hMem ? (const BITMAPINFOHEADER*)LockResource(hMem) : NULL;
    // The size is tested before biSize is read, so a resource shorter than a header is never
    // looked into. A biSize below 40 means the older core header, whose fields lie elsewhere.
    if (!pInfo || nSize < sizeof(BITMAPINFOHEADER) || pInfo->biSize < sizeof(BITMAPINFOHEADER))
        return NULL;
    return pInfo;
}

// Entries in the bitmap's colour table.
DWORD ColorTableEntries(const BITMAPINFOHEADER* pInfo)
{
    // Zero in biClrUsed stands for a full table: 4 bits give 16 entries, 8 bits give 256, and 24
    // bits give none.
    if (pInfo->biClrUsed)
        return pInfo->biClrUsed;
    return pInfo->biBitCount <= 8 ? 1u << pInfo->biBitCount : 0;
}

}  // namespace

CDlgBitmap::CDlgBitmap() : m_hPalette(NULL), m_pParent(NULL), m_nControlId(0), m_nBitmapId(0) {}

CDlgBitmap::~CDlgBitmap()
{
    if (m_hPalette)
        DeleteObject(m_hPalette);
}

void CDlgBitmap::Init(CWnd* pParent, int nControlId)
{
    m_pParent = pParent;
    m_nControlId = nControlId;
}

BOOL CDlgBitmap::GetTargetRect(RECT& rc) const
{
    // Fails until Init has run and the parent window and the control exist. A bitmap set before
    // that is only remembered, and rc is left as it was.
    if (!m_pParent || !m_pParent->m_hWnd || !m_nControlId)
        return FALSE;
    HWND hControl = ::GetDlgItem(m_pParent->m_hWnd, m_nControlId);
    if (!hControl)
        return FALSE;
    ::GetClientRect(hControl, &rc);
    ::MapWindowPoints(hControl, m_pParent->m_hWnd, (POINT*)&rc, 2);
    return TRUE;
}

void CDlgBitmap::SetBitmap(UINT nBitmapId)
{
    // The old palette goes first, so an id of 0 or a picture that is not 8-bit ends up with no
    // palette and Paint skips the palette steps.
    if (m_hPalette) {
        DeleteObject(m_hPalette);
        m_hPalette = NULL;
    }
    m_nBitmapId = nBitmapId;
    DWORD nSize = 0;
    const BITMAPINFOHEADER* pInfo = nBitmapId ? LockBitmapResource(nBitmapId, nSize) : NULL;
    if (pInfo && pInfo->biBitCount == 8) {
        // Laid out like LOGPALETTE, which declares room for one entry only, so that CreatePalette
        // can take all 256.
        struct
        {
            WORD version, count;
            PALETTEENTRY entries[256];
        } pal = {0x300, 256, {}};
        // Entries the image does not hold stay black: nothing is read beyond the resource.
        const RGBQUAD* pColors = (const RGBQUAD*)((const BYTE*)pInfo + pInfo->biSize);
        DWORD nColors = ColorTableEntries(pInfo);
        DWORD nFit = (nSize - pInfo->biSize) / sizeof(RGBQUAD);
        if (nColors > nFit)
            nColors = nFit;
        for (DWORD i = 0; i < 256; i++) {
            if (i < nColors) {
                pal.entries[i].peRed = pColors[i].rgbRed;
                pal.entries[i].peGreen = pColors[i].rgbGreen;
                pal.entries[i].peBlue = pColors[i].rgbBlue;
            }
            // PC_NOCOLLAPSE asks for a system palette slot of its own instead of a match with an
            // existing colour. The ten entries at either end are left out because Windows keeps
            // its static colours there.
            pal.entries[i].peFlags = i >= 10 && i <= 245 ? PC_NOCOLLAPSE : 0;
        }
        HDC hScreen = GetDC(NULL);
        // On a 256-colour palette display the ends are overwritten with the system's own colours:
        // entries 0 to 9 and 246 to 255.
        if (GetDeviceCaps(hScreen, PLANES) * GetDeviceCaps(hScreen, BITSPIXEL) == 8 &&
            (GetDeviceCaps(hScreen, RASTERCAPS) & RC_PALETTE)) {
            GetSystemPaletteEntries(hScreen, 0, 10, pal.entries);
            GetSystemPaletteEntries(hScreen, 246, 10, pal.entries + 246);
        }
        ReleaseDC(NULL, hScreen);
        m_hPalette = CreatePalette((LOGPALETTE*)&pal);
    }
    RECT rc;
    if (GetTargetRect(rc))
        ::InvalidateRect(m_pParent->m_hWnd, &rc, FALSE);
}

void CDlgBitmap::Paint(HDC hDC)
{
    RECT rc, clip, meet;
    if (!m_nBitmapId || !GetTargetRect(rc))
        return;
    // If the clip box cannot be read, painting goes on; only a known miss skips the work.
    if (GetClipBox(hDC, &clip) != ERROR && !IntersectRect(&meet, &rc, &clip))
        return;
    DWORD nSize = 0;
    const BITMAPINFOHEADER* pInfo = LockBitmapResource(m_nBitmapId, nSize);
    if (!pInfo)
        return;
    // Offset of the pixels from the header: 40 + 256 * 4 = 1064 for a full 8-bit table, 40 for a
    // 24-bit picture without one. A resource that ends there or earlier is not drawn.
    DWORD nBits = pInfo->biSize + ColorTableEntries(pInfo) * sizeof(RGBQUAD);
    if (nBits >= nSize)
        return;
    HPALETTE hOldPalette = NULL;
    if (m_hPalette) {
        // The palette has to be selected and realized before StretchDIBits, which matches the
        // picture's colours against it.
        hOldPalette = SelectPalette(hDC, m_hPalette, FALSE);
        RealizePalette(hDC);
    }
    int nSaved = SaveDC(hDC);
    IntersectClipRect(hDC, rc.left, rc.top, rc.right, rc.bottom);
    // A negative height marks a top-down bitmap. StretchDIBits takes the direction from the
    // header, so only the size is needed here.
    int width = pInfo->biWidth, height = pInfo->biHeight < 0 ? -pInfo->biHeight : pInfo->biHeight;
    int rw = rc.right - rc.left, rh = rc.bottom - rc.top;
    // Centres the picture. In a control 100 wide, a picture of 60 starts at 20 and one of 140 at
    // -20, where the clip region cuts 20 pixels from both sides.
    int x = rc.left + (rw - width) / 2, y = rc.top + (rh - height) / 2;
    StretchDIBits(hDC, x, y, width, height, 0, 0, width, height, (const BYTE*)pInfo + nBits,
                  (const BITMAPINFO*)pInfo, DIB_RGB_COLORS, SRCCOPY);
    // A sunken edge on the outermost pixels of what is seen of the picture.
    int w = width < rw ? width : rw, h = height < rh ? height : rh;
    int x0 = width < rw ? rc.left + (rw - w) / 2 : rc.left;
    int y0 = height < rh ? rc.top + (rh - h) / 2 : rc.top;
    // The shadow lines stop one pixel short, which leaves the top right and bottom left corners to
    // the highlight lines.
    FillRectColor(hDC, x0, y0, w - 1, 1, GetSysColor(COLOR_BTNSHADOW));
    FillRectColor(hDC, x0, y0, 1, h - 1, GetSysColor(COLOR_BTNSHADOW));
    FillRectColor(hDC, x0, y0 + h - 1, w, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    FillRectColor(hDC, x0 + w - 1, y0, 1, h, GetSysColor(COLOR_BTNHIGHLIGHT));
    // SaveDC ran after the palette was selected, so RestoreDC brings back the clip region but not
    // the old palette; that takes the separate SelectPalette below.
    RestoreDC(hDC, nSaved);
    if (hOldPalette)
        SelectPalette(hDC, hOldPalette, FALSE);
}

// ---- sheet ----

IMPLEMENT_DYNAMIC(CWizSheet, CPropertySheet)

CWizSheet::CWizSheet(const char* pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage), m_pProject(NULL), m_bKeepUsing(1)
{
    // Cleared so that the destructor also works on a sheet whose AddPages was never called.
    for (CWizPage*& p : m_pages)
        p = NULL;
}

CWizSheet::~CWizSheet()
{
    for (CWizPage*& p : m_pages) {
        delete p;
        p = NULL;
    }
    delete m_pProject;
}

void CWizSheet::AddPages()
{
    // Must precede the pages: the CWizPage constructor copies m_pProject and fetches the current
    // version from it, and would find NULL here otherwise.
    m_pProject = new CDataArray;
    m_pProject->Reset();
    m_pProject->m_versions.Add(new CData);
    // The index is the wizard order and is also used directly: OnTitleChanged casts page 3 to the
    // window page and page 8 to the folder page, so moving a page means changing those too.
    m_pages[0] = new CWizWelcomePage(this);
    m_pages[1] = new CWizSourceDirPage(this);
    m_pages[2] = new CWizTitlePage(this);
    m_pages[3] = new CWizWindowPage(this);
    m_pages[4] = new CWizBitmapPage(this);
    m_pages[5] = new CWizTemplatePage(this);
    m_pages[6] = new CWizInfoPage(this);
    m_pages[7] = new CWizLicensePage(this);
    m_pages[8] = new CWizInstDirPage(this);
    m_pages[9] = new CWizShellPage(this);
    m_pages[10] = new CWizEndOptionsPage(this);
    m_pages[11] = new CWizUninstPage(this);
    m_pages[12] = new CWizEndPage(this);
    for (CWizPage* p : m_pages)
        AddPage(p);
    SetWizardMode();
}

void CWizSheet::OnTitleChanged(const CString& oldTitle)
{
    // The new title must already be in the version, with the old one passed in. The background
    // title follows only while it equals the old title, ignoring case: "demo" follows a change
    // from "Demo", "Demo setup" stays.
    CData* pData = m_pProject ? m_pProject->GetCurrentData() : NULL;
    if (!pData)
        return;
    if (m_pProject->m_strBkdTitle.CompareNoCase(oldTitle) == 0) {
        m_pProject->m_strBkdTitle = pData->m_strTitle;
        static_cast<CWizWindowPage*>(m_pages[3])->RefreshBackgroundTitle();
    }
    // Only a folder that still ends with the old title as its last component follows: a folder
    // the author typed is never changed, also after the title was cleared.
    if (CarryTitleIntoFolder(pData->m_strInstallFolder, oldTitle, pData->m_strTitle))
        static_cast<CWizInstDirPage*>(m_pages[8])->RefreshFolder();
}

// ---- page base ----

BEGIN_MESSAGE_MAP(CWizPage, CPropertyPage)
    ON_WM_PAINT()  // void OnPaint()
END_MESSAGE_MAP()

CWizPage::CWizPage(CWizSheet* pSheet, UINT nDialogId)
    : CPropertyPage(nDialogId), m_pWizSheet(pSheet), m_pProject(pSheet->m_pProject), m_pData(NULL), m_nLastMask(-1)
{
    FetchVersion();
}

void CWizPage::FetchVersion()
{
    // m_pData is a cached pointer, so this has to run again when another version becomes current.
    m_pData = m_pProject ? m_pProject->GetCurrentData() : NULL;
}

BOOL CWizPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Init comes first because SetBitmap needs the parent and control id to find the area to
    // redraw.
    m_sideBitmap.Init(this, IDC_NP_PICTURE);
    m_sideBitmap.SetBitmap(IDB_NP_SIDE);
    return TRUE;
}

LRESULT CWizPage::OnWizardNext()
{
    // Skips hidden pages: from page 2 with page 3 hidden, the id of page 4 is returned. Zero, when
    // no later page is shown, leaves the move to the property sheet's default.
    int n = m_pWizSheet->GetPageIndex(this);
    for (int i = n + 1; i < WIZ_PAGE_COUNT; i++)
        if (m_pWizSheet->m_pages[i]->IsPageShown())
            return m_pWizSheet->m_pages[i]->GetDialogId();
    return 0;
}

LRESULT CWizPage::OnWizardBack()
{
    int n = m_pWizSheet->GetPageIndex(this);
    for (int i = n - 1; i >= 0; i--)
        if (m_pWizSheet->m_pages[i]->IsPageShown())
            return m_pWizSheet->m_pages[i]->GetDialogId();
    return 0;
}

void CWizPage::OnPaint()
{
    CPaintDC dc(this);
    PaintSideBitmap(dc);
}

void CWizPage::PaintSideBitmap(HDC hDC)
{
    m_sideBitmap.Paint(hDC);
}

void CWizPage::PostButtons(DWORD dwMask)
{
    m_pWizSheet->SetWizardButtons(dwMask);
}

void CWizPage::PostButtonsIfChanged(DWORD dwMask)
{
    // m_nLastMask starts at -1, so the first ordinary mask gets through. A direct PostButtons call
    // does not update it.
    if ((int)dwMask == m_nLastMask)
        return;
    m_nLastMask = (int)dwMask;
    PostButtons(dwMask);
}

void CWizPage::Preview(int nPageType)
{
    CQuvApp* pApp = GetQuvApp();
    if (!pApp || !m_pProject || !m_pProject->GetCurrentData())
        return;
    CBuilder builder;
    builder.Preview(m_pProject, pApp->m_strPreviewFile, nPageType);
}

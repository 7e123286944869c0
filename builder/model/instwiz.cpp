/*
 * Describes the look of the installation wizard: a template holds the window size, font, button
 * bar and a list of page layouts, and each layout holds its controls, colours and bitmaps.
 * Defaults come from the program's dialog resources, and a template file in the template folder
 * can then replace them. Saving and loading go down the same tree, with each level writing a
 * schema number before its own fields. Because the archive holds no field names, the storing and
 * loading halves of a Serialize have to keep the same order. Template files are read into a copy
 * first, so a failed read changes nothing.
 */
#include "instwiz.h"

#include <set>
#include <string>
#include "relpath.h"
#include "wizardres.h"

// ---------------------------------------------------------------------------------------------
// CInstWizControl

CInstWizControl::CInstWizControl()
    : m_wKind(WIZKIND_UNKNOWN), m_wId(0), m_dwStyle(0), m_dwExStyle(0), m_dwFlags(0), m_rect()
{
}

CInstWizControl::CInstWizControl(const CInstWizControl& src) : CObject()
{
    *this = src;
}

CInstWizControl& CInstWizControl::operator=(const CInstWizControl& src)
{
    // Only plain values are copied, so assigning a control to itself does no harm and needs no
    // test.
    m_wKind = src.m_wKind;
    m_wId = src.m_wId;
    m_dwStyle = src.m_dwStyle;
    m_dwExStyle = src.m_dwExStyle;
    m_dwFlags = src.m_dwFlags;
    m_rect = src.m_rect;
    return *this;
}

void CInstWizControl::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << (DWORD)WIZCTL_SCHEMA << m_wKind << m_wId << m_dwStyle << m_dwExStyle << m_dwFlags
           << m_rect.left << m_rect.top << m_rect.right << m_rect.bottom;
    } else {
        DWORD schema; // any schema reads the same
        ar >> schema >> m_wKind >> m_wId >> m_dwStyle >> m_dwExStyle >> m_dwFlags
           >> m_rect.left >> m_rect.top >> m_rect.right >> m_rect.bottom;
    }
}

// ---------------------------------------------------------------------------------------------
// CInstWizPageLayout

IMPLEMENT_DYNCREATE(CInstWizPageLayout, CObject)

CInstWizPageLayout::CInstWizPageLayout()
    : m_nPage(0), m_dwFlags(WIZPAGE_DEFAULTFLAGS), m_crBack(COLOR_SYSTEMDEFAULT),
      m_crText(COLOR_SYSTEMDEFAULT), m_crEditBack(COLOR_SYSTEMDEFAULT), m_nLeftWidth(0),
      m_crLeft(COLOR_SYSTEMDEFAULT), m_nTopHeight(0), m_crTop(COLOR_SYSTEMDEFAULT),
      m_crTopText(COLOR_SYSTEMDEFAULT)
{
}

CInstWizPageLayout::CInstWizPageLayout(const CInstWizPageLayout& src) : CObject()
{
    *this = src;
}

CInstWizPageLayout& CInstWizPageLayout::operator=(const CInstWizPageLayout& src)
{
    if (&src == this)
        return *this;
    m_nPage = src.m_nPage;
    m_dwFlags = src.m_dwFlags;
    m_crBack = src.m_crBack;
    m_crText = src.m_crText;
    m_crEditBack = src.m_crEditBack;
    m_controls = src.m_controls;
    m_nLeftWidth = src.m_nLeftWidth;
    m_crLeft = src.m_crLeft;
    m_strLeftBitmap = src.m_strLeftBitmap;
    m_nTopHeight = src.m_nTopHeight;
    m_crTop = src.m_crTop;
    m_crTopText = src.m_crTopText;
    m_topControls = src.m_topControls;
    m_strTopBitmap = src.m_strTopBitmap;
    return *this;
}

void CInstWizPageLayout::Reset(int nPage)
{
    m_nPage = nPage;
    // The page number picks the dialog whose controls become the default layout; Welcome and
    // Confirmation start out the same because they share one.
    CaptureDialogControls(m_controls, GetPageDialogId(nPage));
    // The top row comes from the same dialog for each page, whatever its number.
    CaptureDialogControls(m_topControls, IDD_WIZ_TOPROW);
    m_dwFlags = WIZPAGE_DEFAULTFLAGS;
    m_crBack = m_crText = m_crEditBack = COLOR_SYSTEMDEFAULT;
    m_crLeft = m_crTop = m_crTopText = COLOR_SYSTEMDEFAULT;
    m_nLeftWidth = 0;
    m_nTopHeight = 0;
}

void CInstWizPageLayout::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << (DWORD)WIZPAGE_SCHEMA << m_nPage << m_dwFlags << m_crBack << m_crText << m_crEditBack;
        m_controls.Serialize(ar);
        ar << m_nLeftWidth << m_crLeft;
        SerializeRelativePath(ar, m_strLeftBitmap);
        ar << m_nTopHeight << m_crTop << m_crTopText;
        // The top bitmap is stored before the top controls, unlike the order in the assignment
        // operator; loading depends on the order used here.
        SerializeRelativePath(ar, m_strTopBitmap);
        m_topControls.Serialize(ar);
        return;
    }

    DWORD schema;
    ar >> schema >> m_nPage >> m_dwFlags >> m_crBack >> m_crText;
    // Layouts below 0x3503 do not hold this colour. Reading it from them would swallow the first
    // bytes of the control list that follows.
    if (schema >= 0x3503)
        ar >> m_crEditBack;
    else
        m_crEditBack = COLOR_SYSTEMDEFAULT;
    m_controls.Serialize(ar);
    // The text box of the Information page and the license box of the License page have the
    // edit-box background; older layouts had plain edit boxes there.
    int nTextBox = m_nPage == WIZPAGE_INFORMATION ? 0 : m_nPage == WIZPAGE_LICENSE ? 1 : -1;
    // The index is -1 on the other pages, and a stored list may be too short: a License page with
    // one control fails 1 < 1 and is left alone.
    if (nTextBox >= 0 && nTextBox < m_controls.GetSize()) {
        CInstWizControl* pBox = m_controls[nTextBox];
        pBox->m_dwFlags |= WIZCTL_EDITBACKGROUND;
        // The background flag is set for any schema, but the kind changes only below 0x3502 and
        // only for a plain edit box.
        if (schema < 0x3502 && pBox->m_wKind == WIZKIND_EDIT)
            pBox->m_wKind = WIZKIND_RICHTEXT;
    }
    ar >> m_nLeftWidth >> m_crLeft;
    SerializeRelativePath(ar, m_strLeftBitmap);
    ar >> m_nTopHeight >> m_crTop >> m_crTopText;
    SerializeRelativePath(ar, m_strTopBitmap);
    m_topControls.Serialize(ar);
}

// ---------------------------------------------------------------------------------------------
// CInstWizTemplate

IMPLEMENT_DYNCREATE(CInstWizTemplate, CObject)

void GetDefaultTemplateFont(LOGFONTA& lf)
{
    ZeroMemory(&lf, sizeof lf);
    // A negative height asks for the height of the characters themselves, without the internal
    // leading of the cell.
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS; // 34
    lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
}

CInstWizTemplate::CInstWizTemplate()
    : m_nWidth(434), m_nHeight(378), m_dwFlags(WIZTPL_SEPARATOR), m_nBarHeight(50),
      m_crBar(COLOR_SYSTEMDEFAULT)
{
    GetDefaultTemplateFont(m_font);
    // Creating a template is not cheap: this captures the dialogs and may read the default
    // template file.
    Init(IDS_DEFAULT);
}

// Copying has to bypass Init. ReadFile, which Init calls, makes a copy of the template, and a copy
// that ran Init would read the file again without end.
CInstWizTemplate::CInstWizTemplate(const CInstWizTemplate& src) : CObject()
{
    *this = src;
}

CInstWizTemplate& CInstWizTemplate::operator=(const CInstWizTemplate& src)
{
    if (&src == this)
        return *this;
    m_nWidth = src.m_nWidth;
    m_nHeight = src.m_nHeight;
    m_font = src.m_font;
    m_dwFlags = src.m_dwFlags;
    m_nBarHeight = src.m_nBarHeight;
    m_crBar = src.m_crBar;
    m_barControls = src.m_barControls;
    m_pages = src.m_pages;
    return *this;
}

// Works in layers: sizes and controls from the dialogs first, then the named template file over
// them. Each early return therefore leaves a complete template.
void CInstWizTemplate::Init(UINT nNameId)
{
    SIZE page, bar;
    m_nBarHeight = GetDialogSize(IDD_WIZ_BARSIZE, bar) ? bar.cy : 50;
    if (GetDialogSize(IDD_WIZ_PAGESIZE, page)) {
        m_nWidth = page.cx;
        // The height covers the page and the button bar below it; a page of 328 with a bar of 50
        // gives 378, the same as the fallback.
        m_nHeight = page.cy + m_nBarHeight;
    } else {
        m_nWidth = 434;
        m_nHeight = 378;
    }
    GetDefaultTemplateFont(m_font);
    m_dwFlags = WIZTPL_SEPARATOR;
    m_crBar = COLOR_SYSTEMDEFAULT;
    CaptureDialogControls(m_barControls, IDD_WIZ_BUTTONBAR);
    ResetPages();

    // A name id of 0 asks for the built-in layout alone.
    if (nNameId == 0)
        return;
    CString name;
    name.LoadString(nNameId);
    CString path = GetTemplateFolder() + name + ".qtm";
    // A missing file is normal here and stays silent. Without this test ReadFile would return an
    // error for it and the user would see a message.
    CFile probe;
    if (!probe.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return;
    probe.Close();

    CException* pError = NULL;
    if (ReadFile(path, &pError))
        return;
    // A damaged template file would otherwise be reported for every new project.
    static std::set<std::string> reported;
    CString key(path);
    key.MakeUpper();
    // insert tells whether the path is new to the set, so a file is reported once per run.
    // Upper-casing makes spellings that differ only in letter case count as one.
    if (reported.insert((const char*)key).second)
        pError->ReportError();
    // ReadFile passed the exception on, so it is deleted here whether it was reported or not.
    pError->Delete();
}

void CInstWizTemplate::ResetPages()
{
    // The list gets its full size first, because the loop resets the layouts in place.
    m_pages.SetSize(WIZPAGE_COUNT);
    for (int i = 0; i < WIZPAGE_COUNT; i++)
        m_pages[i]->Reset(i);
}

// Makes room on the left by widening the window and moving the bar controls along: with a width of
// 100, a window of 434 becomes 534 and a button at 300 to 375 moves to 400 to 475. The width is
// added on each call, so ReplaceLeftBitmap is the way to change only the picture.
void CInstWizTemplate::SetLeftBitmap(int nWidth, const CString& strPath)
{
    m_nWidth += nWidth;
    for (INT_PTR i = 0; i < m_barControls.GetSize(); i++) {
        m_barControls[i]->m_rect.left += nWidth;
        m_barControls[i]->m_rect.right += nWidth;
    }
    for (INT_PTR i = 0; i < m_pages.GetSize(); i++) {
        CInstWizPageLayout* pPage = m_pages[i];
        // A page without controls gets no left area.
        if (pPage->m_controls.GetSize() == 0)
            continue;
        pPage->m_nLeftWidth = nWidth;
        pPage->m_strLeftBitmap = strPath;
        pPage->m_dwFlags &= ~(DWORD)WIZPAGE_LEFTSEPARATOR;
    }
}

void CInstWizTemplate::ReplaceLeftBitmap(const CString& strPath)
{
    // Pages without a left bitmap stay without one, and the widths do not change.
    for (INT_PTR i = 0; i < m_pages.GetSize(); i++)
        if (!m_pages[i]->m_strLeftBitmap.IsEmpty())
            m_pages[i]->m_strLeftBitmap = strPath;
}

BOOL CInstWizTemplate::ReadFile(const char* pszPath, CException** ppError)
{
    *ppError = NULL;
    // Read into a copy so that a file that breaks off leaves this template as it was.
    CInstWizTemplate loaded(*this);
    try {
        // This constructor throws when the file cannot be opened, so opening and reading errors
        // take the same way out. On FALSE the caller owns the exception and has to delete it.
        CFile file(pszPath, CFile::modeRead | CFile::shareDenyWrite);
        CArchive ar(&file, CArchive::load, 4096);
        loaded.Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        *ppError = e;
        return FALSE;
    }
    *this = loaded;
    return TRUE;
}

// Reports an error each time, unlike Init, since here the caller has named the file. The template
// is unchanged when the result is FALSE.
BOOL CInstWizTemplate::LoadFromFile(const char* pszPath)
{
    CException* pError = NULL;
    if (ReadFile(pszPath, &pError))
        return TRUE;
    pError->ReportError();
    pError->Delete();
    return FALSE;
}

// Errors are thrown to the caller; CDataArray::ExportTemplate catches and reports them.
void CInstWizTemplate::SaveToFile(const char* pszPath) const
{
    CFile file(pszPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    CArchive ar(&file, CArchive::store, 4096);
    // Serialize is not const because the same method also loads.
    const_cast<CInstWizTemplate*>(this)->Serialize(ar);
    // Closing the archive writes out its buffer, so it has to come before the file is closed.
    ar.Close();
    file.Close();
}

void CInstWizTemplate::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << (DWORD)WIZTPL_SCHEMA << m_nWidth << m_nHeight << m_nBarHeight << m_dwFlags;
        // The font is stored as the raw bytes of the structure, so the layout of LOGFONTA is part
        // of the file format.
        ar.Write(&m_font, sizeof m_font);
        ar << m_crBar;
        m_barControls.Serialize(ar);
        m_pages.Serialize(ar);
        return;
    }

    DWORD schema;
    ar >> schema >> m_nWidth >> m_nHeight >> m_nBarHeight >> m_dwFlags;
    LOGFONTA font;
    // Unlike the >> operators, Read returns a short count at the end of the file instead of
    // throwing. The local copy keeps a partly read font out of m_font.
    if (ar.Read(&font, sizeof font) != sizeof font)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.GetFile()->GetFilePath());
    m_font = font;
    // Older templates stored the built-in font with the ANSI character set.
    if (schema < WIZTPL_SCHEMA && m_font.lfHeight == -11 && m_font.lfWeight == FW_NORMAL
        && m_font.lfCharSet == ANSI_CHARSET && m_font.lfPitchAndFamily == 34
        && lstrcmpA(m_font.lfFaceName, "Arial") == 0)
        m_font.lfCharSet = DEFAULT_CHARSET;
    ar >> m_crBar;
    m_barControls.Serialize(ar);
    try {
        m_pages.Serialize(ar);
    } catch (CException*) {
        // Whoever keeps what was read still gets ten pages.
        CompletePages();
        throw;
    }
    // Runs after a successful read as well, since a file may hold fewer or more pages than the
    // wizard has.
    CompletePages();
}

// Exactly ten pages: missing ones get their defaults, extra ones are dropped.
void CInstWizTemplate::CompletePages()
{
    // The count has to be taken before SetSize changes it. With 8 pages read, pages 8 and 9 get
    // defaults; with 12 read, the last two go and the loop does not run.
    INT_PTR nRead = m_pages.GetSize();
    m_pages.SetSize(WIZPAGE_COUNT);
    for (INT_PTR i = nRead; i < WIZPAGE_COUNT; i++)
        m_pages[i]->Reset((int)i);
}

// ---------------------------------------------------------------------------------------------

CString GetTemplateFolder()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    // A path that does not fit fills the whole buffer, so n equals its size and an empty string is
    // used instead of a cut-off path. Otherwise "C:\App\x.exe" leads to "C:\App\Templ\".
    CString s(path, (int)(n < sizeof path ? n : 0));
    return GetFolderOfPath(s) + "Templ\\";
}

// Pages not listed give 0, meaning that they have no dialog of their own to take controls from.
UINT GetPageDialogId(int nPage)
{
    switch (nPage) {
    case WIZPAGE_WELCOME:
    case WIZPAGE_CONFIRMATION:
        return IDD_WIZ_TEXTPAGE;
    case WIZPAGE_INFORMATION:
        return IDD_WIZ_INFORMATION;
    case WIZPAGE_LICENSE:
        return IDD_WIZ_LICENSE;
    case WIZPAGE_DIRECTORY:
        return IDD_WIZ_DIRECTORY;
    case WIZPAGE_INSTALLING:
        return IDD_WIZ_INSTALLING;
    case WIZPAGE_END:
        return IDD_WIZ_END;
    default:
        return 0;
    }
}

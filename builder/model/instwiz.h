// The look of the installation wizard: its size and font, the button bar, and for each of the
// ten page types the layout of the page (colours, optional left column and top row with
// bitmaps, and the child controls). A project holds one template; template files (".qtm") in
// the folder "Templ\" beside the builder hold others.
#pragma once
#include "classlib.h"
#include "recordarray.h"

// Kinds of wizard controls (the installation program creates a window class for each).
enum InstWizControlKind
{
    WIZKIND_UNKNOWN = 0,
    WIZKIND_STATIC = 1,
    WIZKIND_EDIT = 2,
    WIZKIND_BUTTON = 3,
    WIZKIND_CHECKBOX = 4,
    WIZKIND_RADIO = 5,
    WIZKIND_GROUPBOX = 6,
    WIZKIND_PROGRESS = 12,
    WIZKIND_RICHTEXT = 15
};

// Control flags: the rich-text box has the edit-box background.
#define WIZCTL_EDITBACKGROUND 0x1

// Page layout flags.
#define WIZPAGE_LEFTSEPARATOR 0x10  // separator between left column and body
#define WIZPAGE_LEFTCENTRED   0x20  // left bitmap centred
#define WIZPAGE_LEFTBORDER    0x40  // border around the left bitmap
#define WIZPAGE_TOPSEPARATOR  0x100 // separator below the top row
#define WIZPAGE_TOPCENTRED    0x200 // top bitmap centred
#define WIZPAGE_TOPBORDER     0x400 // border around the top bitmap
#define WIZPAGE_TOPRIGHT      0x800 // top bitmap right-aligned
#define WIZPAGE_DEFAULTFLAGS  0xF70

// Template flags.
#define WIZTPL_SEPARATOR    0x1 // separator above the button bar
#define WIZTPL_VISUALSTYLES 0x2 // keep visual styles

// Page types.
enum
{
    WIZPAGE_WELCOME = 0,
    WIZPAGE_INFORMATION = 1,
    WIZPAGE_LICENSE = 2,
    WIZPAGE_DIRECTORY = 3,
    WIZPAGE_CONFIRMATION = 4,
    WIZPAGE_INSTALLING = 5,
    WIZPAGE_END = 6,
    WIZPAGE_COUNT = 10
};

// Schemas of the stored forms.
#define WIZCTL_SCHEMA  0x3301
#define WIZPAGE_SCHEMA 0x3503
#define WIZTPL_SCHEMA  0x56001

#define COLOR_SYSTEMDEFAULT 0xFFFFFFFF

// One child control. Stored form: u32 schema, u16 kind, u16 id, u32 style, u32 extended style,
// u32 flags, i32 left, top, right, bottom (pixels in the pane's client area).
class CInstWizControl : public CObject
{
public:
    CInstWizControl();
    CInstWizControl(const CInstWizControl& src);
    CInstWizControl& operator=(const CInstWizControl& src);
    void Serialize(CArchive& ar) override;

    WORD m_wKind;      // InstWizControlKind
    WORD m_wId;        // control id
    DWORD m_dwStyle;   // window style
    DWORD m_dwExStyle; // extended window style
    DWORD m_dwFlags;   // WIZCTL_ bits
    RECT m_rect;
};

typedef CRecordArray<CInstWizControl> CInstWizControlArray;

// The layout of one page type.
class CInstWizPageLayout : public CObject
{
    DECLARE_DYNCREATE(CInstWizPageLayout)
public:
    // The plain defaults without controls; Reset captures the controls.
    CInstWizPageLayout();
    CInstWizPageLayout(const CInstWizPageLayout& src);
    CInstWizPageLayout& operator=(const CInstWizPageLayout& src);

    // Defaults of page type nPage: controls captured from the page's dialog and the top row's
    // dialog, flags 0xF70, system colours, no left column and no top row. The bitmap paths stay.
    void Reset(int nPage);
    void Serialize(CArchive& ar) override;

    int m_nPage;              // page type 0 to 9
    DWORD m_dwFlags;          // WIZPAGE_ bits
    COLORREF m_crBack;        // main pane background
    COLORREF m_crText;        // main pane text
    COLORREF m_crEditBack;    // edit-box background
    CInstWizControlArray m_controls; // main pane
    int m_nLeftWidth;         // 0 = no left column
    COLORREF m_crLeft;
    CString m_strLeftBitmap;
    int m_nTopHeight;         // 0 = no top row
    COLORREF m_crTop;
    COLORREF m_crTopText;
    CInstWizControlArray m_topControls;
    CString m_strTopBitmap;
};

typedef CRecordArray<CInstWizPageLayout> CInstWizPageLayoutArray;

// The whole wizard.
class CInstWizTemplate : public CObject
{
    DECLARE_DYNCREATE(CInstWizTemplate)
public:
    // The template named "Default": the built-in defaults, replaced by Templ\Default.qtm when
    // that file exists.
    CInstWizTemplate();
    CInstWizTemplate(const CInstWizTemplate& src);
    CInstWizTemplate& operator=(const CInstWizTemplate& src);

    // Sets the built-in defaults (sizes of the page and bar dialogs, the captured button bar,
    // ten reset pages). With a string id, then loads the template file named by that string
    // from the template folder when it can be opened; a file that fails to load leaves the
    // defaults and is reported the first time only in a run.
    void Init(UINT nNameId);
    // Exactly ten pages, each reset with its index.
    void ResetPages();
    // Widens the wizard and moves the button bar by nWidth; every page with main controls gets
    // a left column of nWidth pixels with this bitmap and loses its left separator.
    void SetLeftBitmap(int nWidth, const CString& strPath);
    // Every page that has a left bitmap gets this one.
    void ReplaceLeftBitmap(const CString& strPath);
    // Reads a template file. A failure is reported and leaves the template as it was; TRUE
    // when the file was read.
    BOOL LoadFromFile(const char* pszPath);
    // Writes the template to a file (created anew); raises the class library's exceptions.
    void SaveToFile(const char* pszPath) const;
    // Stored form: u32 schema, width, height, button-bar height, flags, 60-byte LOGFONT,
    // button-bar colour; the button-bar controls; the page layouts. Loading always ends with
    // exactly ten pages.
    void Serialize(CArchive& ar) override;

    int m_nWidth;
    int m_nHeight;
    LOGFONTA m_font;
    DWORD m_dwFlags; // WIZTPL_ bits
    int m_nBarHeight;
    COLORREF m_crBar;
    CInstWizControlArray m_barControls;
    CInstWizPageLayoutArray m_pages;

private:
    // Reads the file into a copy and takes it on success; otherwise returns the exception.
    BOOL ReadFile(const char* pszPath, CException** ppError);
    void CompletePages();
};

// The built-in template font: Arial, height -11, weight 400, charset 1, pitch and family 34.
void GetDefaultTemplateFont(LOGFONTA& lf);

// The folder of the running builder followed by "Templ\".
CString GetTemplateFolder();

// Dialog of the builder's resources whose controls are the default main-pane controls of a
// page type; 0 for pages without controls.
UINT GetPageDialogId(int nPage);

// Replaces the controls of arr by those of a dialog resource (none for id 0): the dialog is
// created invisibly, each child window is recorded in order, then the dialog is destroyed.
void CaptureDialogControls(CInstWizControlArray& arr, UINT nDialogId);
// Sets kind, style and flags of a control taken from dialog nDialogId whose window class is
// pszClass; the control arrives with the window's id, styles and rectangle.
void ClassifyCapturedControl(CInstWizControl& ctl, const char* pszClass, UINT nDialogId);
// Client size in pixels of a dialog resource created invisibly; FALSE when it cannot be created.
BOOL GetDialogSize(UINT nDialogId, SIZE& size);
// Owner window of the dialogs created for capturing (the builder's main window once it exists).
void SetCaptureOwner(HWND hWnd);

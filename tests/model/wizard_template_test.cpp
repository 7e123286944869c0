// Wizard template: built-in layouts captured from the dialogs, template files of every schema,
// malformed files, the left-bitmap operations and the "Default" template file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <memory>
#include "dataarray.h"
#include "guitest.h"
#include "instwiz.h"
#include <dlgs.h>
#include "model_test_files.h"
#include "relpath.h"
#include "wizardres.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers

INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    // FALSE tells the dialog manager that the message was not handled, so it does its default
    // processing and the dialogs made here keep the fonts and positions of their resources.
    return FALSE;
}

// Dialog units to pixels through a dialog made from the same resources (same font), as the
// system converts them when it creates a control: position and size each on their own.
RECT DluToPixels(int x, int y, int w, int h)
{
    // Created on the first call and kept for the rest of the process, so every later conversion
    // uses the same window and font.
    static HWND dlg = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_WIZ_PAGESIZE),
                                         NULL, NoDialogProc, 0);
    RECT rc = {x, y, w, h};
    // MapDialogRect scales left and right horizontally and top and bottom vertically, so width and
    // height travel in the right and bottom fields and are added to the origin afterwards.
    // Rounding makes this matter: with a horizontal base unit of 6, x = 5 and w = 5 are 7.5 pixels
    // each before rounding, while 10 units converted at once are exactly 15.
    MapDialogRect(dlg, &rc);
    return RECT{rc.left, rc.top, rc.left + rc.right, rc.top + rc.bottom};
}

// Turns a template into its serialized bytes, which lets the tests compare two whole templates
// with one vector comparison instead of field by field.
Bytes Store(CInstWizTemplate& t)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        t.Serialize(ar);
        // Closing flushes the archive's buffer into the memory file. The length taken below would
        // be short without it.
        ar.Close();
    }
    Bytes out((size_t)file.GetLength());
    file.SeekToBegin();
    if (!out.empty())
        file.Read(out.data(), (UINT)out.size());
    return out;
}

// A template without the "Default" file applied: the built-in defaults.
CInstWizTemplate BuiltIn()
{
    // The constructor already applies a "Default" file if there is one, as the IsolatedCopy tests
    // show; Init(0) then puts the built-in values back over it.
    CInstWizTemplate t;
    t.Init(0);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Built-in defaults

struct DlgControl
{
    // One expected control: the window class and styles as in the dialog resource, and the
    // position and size in dialog units, which ExpectCaptured converts to pixels.
    int id;
    const char* cls;
    DWORD style;
    DWORD exStyle;
    int x, y, w, h;
};

// The order inside each table counts, because ExpectCaptured compares entry i with captured
// control i.
const std::vector<DlgControl> kDialog163 = {
    {1000, "Static", 0x50020081, 0, 7, 7, 226, 25},   {1001, "Static", 0x50020081, 0, 7, 39, 226, 25},
    {1002, "Static", 0x50020081, 0, 7, 71, 226, 47},  {1003, "Static", 0x50020081, 0, 7, 124, 226, 36}};
const std::vector<DlgControl> kDialog164 = {
    {1000, "Static", 0x50020080, 0, 7, 11, 226, 18},  {1004, "Edit", 0x50810080, 0, 7, 30, 195, 14},
    {1005, "Button", 0x50010000, 0, 209, 30, 24, 14}, {1017, "Static", 0x50020000, 0, 7, 48, 151, 8},
    {1018, "Static", 0x50020000, 0, 7, 59, 151, 8},   {1016, "Static", 0x50020000, 0, 165, 48, 35, 8},
    {1019, "Static", 0x50020000, 0, 165, 59, 35, 8},  {1001, "Static", 0x50020081, 0, 7, 80, 226, 25},
    {1002, "Static", 0x50020081, 0, 7, 110, 226, 25}, {1003, "Static", 0x50020081, 0, 7, 139, 226, 25}};
const std::vector<DlgControl> kDialog3001 = {{1000, "Edit", 0x50A10844, 0, 7, 11, 226, 153}};
const std::vector<DlgControl> kDialog20027 = {
    {1000, "Static", 0x50020080, 0, 7, 11, 226, 18}, {1001, "Edit", 0x50A10844, 0, 7, 32, 226, 103},
    {1002, "Button", 0x50000009, 0, 7, 141, 226, 8}, {1003, "Button", 0x50000009, 0, 7, 154, 226, 8}};
const std::vector<DlgControl> kDialog3017 = {
    {1000, "Static", 0x50020082, 0, 11, 25, 26, 8},     {1008, "Static", 0x50020080, 0, 43, 25, 180, 8},
    {1010, "Static", 0x50020080, 0, 17, 54, 25, 8},     {1001, "Static", 0x50020081, 0, 7, 78, 226, 87},
    {1011, "Button", 0x50000007, 0x20, 7, 11, 226, 55}, {1009, "msctls_progress32", 0x50000000, 0, 17, 38, 206, 12}};
const std::vector<DlgControl> kDialog3003 = {
    {1000, "Static", 0x50020081, 0, 7, 11, 226, 25},   {1001, "Static", 0x50020081, 0, 7, 45, 226, 25},
    {1014, "Button", 0x50010000, 0, 69, 74, 101, 14},  {1002, "Static", 0x50020081, 0, 7, 99, 226, 25},
    {1015, "Button", 0x50010003, 0, 7, 126, 226, 10},  {1003, "Static", 0x50020081, 0, 7, 138, 226, 27}};
const std::vector<DlgControl> kDialog3018 = {
    {1045, "Button", 0x50010000, 0, 71, 8, 50, 14}, {1, "Button", 0x50010000, 0, 127, 8, 50, 14},
    {2, "Button", 0x50010000, 0, 183, 8, 50, 14}};
const std::vector<DlgControl> kDialog3019 = {
    {1046, "Static", 0x50020000, 0, 5, 4, 230, 8}, {1047, "Static", 0x50020000, 0, 15, 15, 218, 21}};

const std::vector<DlgControl> kNone;
// Indexed by page number. Pages 0 and 4 share one dialog, and pages 7 to 9 have no controls of
// their own in the main pane.
const std::vector<DlgControl>* const kPageDialogs[10] = {&kDialog163, &kDialog3001, &kDialog20027, &kDialog164,
                                                         &kDialog163, &kDialog3017, &kDialog3003, &kNone,
                                                         &kNone,      &kNone};

// Checks captured controls against the dialog table: kind by class, converted statics, the
// rich-text edit boxes of the Information and License pages, rectangles in pixels.
void ExpectCaptured(const CInstWizControlArray& got, const std::vector<DlgControl>& want, bool richEdits,
                    const char* what)
{
    SCOPED_TRACE(what);
    // A failed ASSERT leaves just this helper, not the calling test. It has to come before the
    // loop, which indexes the captured array by the size of the expected one.
    ASSERT_EQ((size_t)got.GetSize(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        const DlgControl& w = want[i];
        const CInstWizControl& c = *got.GetAt((INT_PTR)i);
        SCOPED_TRACE("control " + std::to_string(w.id));
        EXPECT_EQ(c.m_wId, w.id);
        RECT px = DluToPixels(w.x, w.y, w.w, w.h);
        EXPECT_EQ(c.m_rect.left, px.left);
        EXPECT_EQ(c.m_rect.top, px.top);
        EXPECT_EQ(c.m_rect.right, px.right);
        EXPECT_EQ(c.m_rect.bottom, px.bottom);
        // The transparent bit is the one extended style compared; the group box of kDialog3017 is
        // the entry that has it set.
        EXPECT_EQ(c.m_dwExStyle & WS_EX_TRANSPARENT, w.exStyle);
        std::string cls = w.cls;
        if (cls == "Static") {
            // The low five bits of a static's style are its type, which for text is the alignment.
            // 0x50020082 gives 2, so the captured style must be 0x50000806: the alignment moves
            // over to the rich-text control and the other bits of the static, here 0x20080, are
            // dropped.
            DWORD align = w.style & 0x1F;
            EXPECT_EQ(c.m_wKind, WIZKIND_RICHTEXT);
            EXPECT_EQ(c.m_dwStyle, 0x50000804u | align);
            EXPECT_EQ(c.m_dwFlags, 0u);
            continue;
        }
        // The system may turn an edit box's border into a client edge; every other bit stays.
        EXPECT_EQ(c.m_dwStyle & ~(DWORD)WS_BORDER, w.style & ~(DWORD)WS_BORDER);
        if (cls == "Edit") {
            // The same window class gives two kinds: an edit box becomes rich text with the edit
            // background flag on pages 1 and 2, and remains a plain edit without flags elsewhere,
            // such as control 1004 of page 3.
            EXPECT_EQ(c.m_wKind, richEdits ? WIZKIND_RICHTEXT : WIZKIND_EDIT);
            EXPECT_EQ(c.m_dwFlags, richEdits ? (DWORD)WIZCTL_EDITBACKGROUND : 0u);
            continue;
        }
        EXPECT_EQ(c.m_dwFlags, 0u);
        if (cls == "msctls_progress32") {
            EXPECT_EQ(c.m_wKind, WIZKIND_PROGRESS);
            continue;
        }
        // The low four bits of a button's style hold its type: 0x50010003 gives 3, a check box,
        // and 0x50000009 gives 9, a radio button. The default branch takes the push buttons, whose
        // type is 0.
        switch (w.style & 0xF) {
        case 3: EXPECT_EQ(c.m_wKind, WIZKIND_CHECKBOX); break;
        case 7: EXPECT_EQ(c.m_wKind, WIZKIND_GROUPBOX); break;
        case 9: EXPECT_EQ(c.m_wKind, WIZKIND_RADIO); break;
        default: EXPECT_EQ(c.m_wKind, WIZKIND_BUTTON); break;
        }
    }
}

TEST(WizardTemplateDefaults, DialogFontIsArial)
{
    HWND dlg = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_WIZ_TEXTPAGE), NULL,
                                  NoDialogProc, 0);
    ASSERT_NE(dlg, (HWND)NULL);
    HDC dc = GetDC(dlg);
    // GetTextFaceA names the font that GDI really selected for this device context, so the
    // dialog's font must be selected into it first.
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(dlg, WM_GETFONT, 0, 0));
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    // The earlier font goes back before the context is released, so that the dialog's font is no
    // longer selected when the dialog is destroyed.
    SelectObject(dc, old);
    ReleaseDC(dlg, dc);
    DestroyWindow(dlg);
    EXPECT_STREQ(face, "Arial"); // the face itself, not a fallback
}

// Goes through the ten built-in pages. Apart from page number and main controls they must be
// alike: same flags, no colours, no bitmaps, no left or top area, and the same two controls in the
// top row.
TEST(WizardTemplateDefaults, TenPagesCapturedFromTheirDialogs)
{
    CInstWizTemplate t = BuiltIn();
    ASSERT_EQ(t.m_pages.GetSize(), 10);
    for (int p = 0; p < 10; p++) {
        SCOPED_TRACE("page " + std::to_string(p));
        const CInstWizPageLayout& page = *t.m_pages[p];
        EXPECT_EQ(page.m_nPage, p);
        EXPECT_EQ(page.m_dwFlags, 0xF70u);
        // An RGB COLORREF has a zero top byte, so 0xFFFFFFFF cannot be confused with a real
        // colour.
        EXPECT_EQ(page.m_crBack, 0xFFFFFFFFu);
        EXPECT_EQ(page.m_crText, 0xFFFFFFFFu);
        EXPECT_EQ(page.m_crEditBack, 0xFFFFFFFFu);
        EXPECT_EQ(page.m_crLeft, 0xFFFFFFFFu);
        EXPECT_EQ(page.m_crTop, 0xFFFFFFFFu);
        EXPECT_EQ(page.m_crTopText, 0xFFFFFFFFu);
        EXPECT_EQ(page.m_nLeftWidth, 0);
        EXPECT_EQ(page.m_nTopHeight, 0);
        EXPECT_TRUE(page.m_strLeftBitmap.IsEmpty());
        EXPECT_TRUE(page.m_strTopBitmap.IsEmpty());
        // Passing true for pages 1 and 2 makes the helper expect their edit boxes as rich text.
        ExpectCaptured(page.m_controls, *kPageDialogs[p], p == 1 || p == 2, "main pane");
        ExpectCaptured(page.m_topControls, kDialog3019, false, "top row");
    }
}

TEST(WizardTemplateDefaults, SizesFontAndButtonBar)
{
    CInstWizTemplate t = BuiltIn();
    // The wizard is one page of 240 x 171 dialog units with a bar of 29 units below it. The
    // expected height adds the two pixel heights, each rounded separately, and does not convert
    // 200 units in one step.
    RECT page = DluToPixels(0, 0, 240, 171);
    RECT bar = DluToPixels(0, 0, 240, 29);
    EXPECT_EQ(t.m_nWidth, page.right);
    EXPECT_EQ(t.m_nBarHeight, bar.bottom);
    EXPECT_EQ(t.m_nHeight, page.bottom + bar.bottom);
    EXPECT_EQ(t.m_dwFlags, 1u);
    EXPECT_EQ(t.m_crBar, 0xFFFFFFFFu);
    // A negative lfHeight asks for a character height of 11, not a cell height of 11.
    EXPECT_EQ(t.m_font.lfHeight, -11);
    EXPECT_EQ(t.m_font.lfWeight, 400);
    EXPECT_EQ(t.m_font.lfCharSet, 1);
    EXPECT_EQ(t.m_font.lfPitchAndFamily, 34);
    EXPECT_STREQ(t.m_font.lfFaceName, "Arial");
    EXPECT_EQ(t.m_font.lfWidth, 0);
    EXPECT_EQ(t.m_font.lfItalic, 0);
    EXPECT_EQ(t.m_font.lfQuality, 0);
    ExpectCaptured(t.m_barControls, kDialog3018, false, "button bar");
}

TEST(WizardTemplateDefaults, CaptureOfNoDialogOrAMissingOneIsEmpty)
{
    CInstWizControlArray arr;
    // The array is filled first so that the checks below prove that a capture clears what the
    // array held, both for dialog id 0 and for an id without a resource.
    CaptureDialogControls(arr, IDD_WIZ_TEXTPAGE);
    ASSERT_EQ(arr.GetSize(), 4);
    CaptureDialogControls(arr, 0);
    EXPECT_EQ(arr.GetSize(), 0);
    CaptureDialogControls(arr, IDD_WIZ_TEXTPAGE);
    CaptureDialogControls(arr, 4321); // no such resource
    EXPECT_EQ(arr.GetSize(), 0);
    SIZE size;
    EXPECT_FALSE(GetDialogSize(4321, size));
}

// Kinds and styles by window class, for classes and styles the built-in dialogs do not hold.
TEST(WizardTemplateDefaults, ClassificationTable)
{
    // Each row gives the class, style and dialog id that go in, then the kind, style and flags
    // that must come out. The class name matches in any letter case. Text statics become kind 15
    // with a rebuilt style; icon, simple and etched statics stay kind 1 with their style
    // untouched. A class that is not recognised, "RICHEDIT" included, gets kind 0 and keeps its
    // style.
    struct Case
    {
        const char* cls;
        DWORD style;
        // The dialog id matters for edit boxes: in 3001 and 20027 they come out as kind 15 with
        // flag 1, in 164 and 3017 as kind 2 with no flags.
        UINT dialog;
        WORD kind;
        DWORD outStyle;
        DWORD flags;
    } cases[] = {
        {"Static", 0x50000000 | SS_LEFT, 163, 15, 0x50000804, 0},
        {"STATIC", 0x40000000 | SS_CENTER, 163, 15, 0x40000805, 0},
        {"static", 0x10000000 | SS_RIGHT | SS_NOTIFY, 163, 15, 0x10000806, 0},
        {"Static", 0x58000000 | SS_RIGHT, 163, 15, 0x50000806, 0}, // only visible and child survive
        {"Static", 0x50000000 | SS_ICON, 163, 1, 0x50000003, 0},
        {"Static", 0x50000000 | SS_SIMPLE, 163, 1, 0x5000000B, 0},
        {"Static", 0x50000000 | SS_ETCHEDHORZ, 163, 1, 0x50000010, 0},
        {"Button", 0x50010000 | BS_PUSHBUTTON, 163, 3, 0x50010000, 0},
        {"Button", 0x50010000 | BS_DEFPUSHBUTTON, 163, 3, 0x50010001, 0},
        {"Button", 0x50010000 | BS_CHECKBOX, 163, 4, 0x50010002, 0},
        {"button", 0x50010000 | BS_AUTOCHECKBOX, 163, 4, 0x50010003, 0},
        {"Button", 0x50010000 | BS_RADIOBUTTON, 163, 5, 0x50010004, 0},
        {"Button", 0x50010000 | BS_3STATE, 163, 3, 0x50010005, 0},
        {"Button", 0x50010000 | BS_GROUPBOX, 163, 6, 0x50010007, 0},
        {"Button", 0x50010000 | BS_AUTORADIOBUTTON, 163, 5, 0x50010009, 0},
        {"Edit", 0x50010080, 164, 2, 0x50010080, 0},
        {"Edit", 0x50210844, 3001, 15, 0x50210844, 1},
        {"EDIT", 0x50210844, 20027, 15, 0x50210844, 1},
        {"Edit", 0x50210844, 3017, 2, 0x50210844, 0},
        {"msctls_progress32", 0x50000001, 3017, 12, 0x50000001, 0},
        {"ComboBox", 0x50010003, 163, 0, 0x50010003, 0},
        {"RICHEDIT", 0x50000804, 163, 0, 0x50000804, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " style " + std::to_string(c.style) + " dialog " + std::to_string(c.dialog));
        CInstWizControl ctl;
        // The style is both input and output of ClassifyCapturedControl, so it must be set before
        // the call. For example SS_RIGHT with SS_NOTIFY on 0x10000000 goes in and 0x10000806 comes
        // out, without the notify bit.
        ctl.m_dwStyle = c.style;
        ClassifyCapturedControl(ctl, c.cls, c.dialog);
        EXPECT_EQ(ctl.m_wKind, c.kind);
        EXPECT_EQ(ctl.m_dwStyle, c.outStyle);
        EXPECT_EQ(ctl.m_dwFlags, c.flags);
    }
}

// ---------------------------------------------------------------------------------------------
// Template files

struct CtlShape
{
    // Tests choose just the kind and id of a control; WriteControl derives the remaining fields
    // from a seed.
    WORD kind;
    WORD id;
};

struct PageShape
{
    // The schema decides whether TemplateFile writes the edit background colour, and on loading
    // which conversions the text boxes go through.
    DWORD schema = 0x3503;
    DWORD index = 0;
    std::vector<CtlShape> controls;
};

// Describes a valid ten-page file in the current schema. A test changes the one thing it is about
// and hands the shape to TemplateFile, so whatever differs after loading comes from that change.
struct TplShape
{
    DWORD schema = 0x56001;
    LOGFONTA font;
    std::vector<PageShape> pages;
    bool textBoxFlags = false; // the text boxes of pages 1 and 2 have the edit background already
    TplShape()
    {
        GetDefaultTemplateFont(font);
        for (DWORD i = 0; i < 10; i++) {
            PageShape p;
            p.index = i;
            // All pages get the same three controls, so pages 1 and 2, whose text boxes are
            // treated specially, can be compared with pages where nothing may change.
            p.controls = {{2, 1000}, {2, 1001}, {1, 1002}};
            pages.push_back(p);
        }
    }
};

// Writes one control record of 36 bytes: schema, kind, id, style, extended style, flags, then the
// four rectangle edges. The seed shows up in the style, the flags and the left edge, so a check
// can tell which control it is looking at. Offsets used by the malformed-file cases depend on this
// size.
void WriteControl(ByteWriter& w, WORD kind, WORD id, DWORD seed)
{
    w.u32(0x3301).u16(kind).u16(id).u32(0x50000000 | seed).u32(0x200).u32(seed)
        .i32(10 + (long)seed).i32(20).i32(300).i32(-5); // negative coordinates stay negative
}

// A template file with recognisable values in every field.
Bytes TemplateFile(const TplShape& s)
{
    // Writes the fields in the order in which the template serializes them. The header takes 84
    // bytes, the bar count 2 and the two bar controls 72, which puts the page count at offset 158
    // and the first page at 160. A default page is 204 bytes long, so the default file has 2200.
    ByteWriter w;
    w.u32(s.schema).u32(500).u32(380).u32(48).u32(3).raw(&s.font, sizeof s.font).u32(0x123456);
    w.count(2);
    WriteControl(w, 3, 1045, 1);
    WriteControl(w, 3, 1, 2);
    w.count(s.pages.size());
    for (size_t i = 0; i < s.pages.size(); i++) {
        const PageShape& p = s.pages[i];
        // Values that vary are built from the position i in the file, not from the page index.
        // Page 7 of the default shape gets flags 0x37, back colour 0x777777 and left width 107.
        w.u32(p.schema).u32(p.index).u32(0x30 + (DWORD)i).u32(0x111111 * (DWORD)i).u32(0x20202);
        // Page schemas below 0x3503 have no edit background colour. Writing it for them would
        // shift every later field by four bytes.
        if (p.schema >= 0x3503)
            w.u32(0xABCDEF);
        w.count(p.controls.size());
        for (size_t k = 0; k < p.controls.size(); k++)
        {
            // The text box is control 0 of the page with index 1 and control 1 of the page with
            // index 2. The index written to the file decides here, as it does in the loader.
            bool textBox = (p.index == 1 && k == 0) || (p.index == 2 && k == 1);
            // i * 16 + k * 2 is always even, which leaves bit 0 free for the edit background flag.
            // Page 2, control 1 has seed 0x22, or 0x23 with the flag.
            DWORD seed = (DWORD)(i * 16 + k * 2) | (s.textBoxFlags && textBox ? 1 : 0);
            WriteControl(w, p.controls[k].kind, p.controls[k].id, seed);
        }
        w.u32(100 + (DWORD)i).u32(0x0000FF).str("").u32(60).u32(0x00FF00).u32(0xFF0000).str("T:\\top.bmp");
        w.count(1);
        WriteControl(w, 1, 1046, 99);
    }
    return w.b;
}

// Writes the bytes to a file and loads them over the built-in defaults. The template comes back
// even when loading fails, so the caller can check what a failed load left in it.
CInstWizTemplate LoadBytes(const Bytes& bytes, const char* name, BOOL* pOk = nullptr)
{
    WriteFileBytes(name, bytes);
    CInstWizTemplate t = BuiltIn();
    BOOL ok = t.LoadFromFile(name);
    if (pOk)
        *pOk = ok;
    return t;
}

TEST(WizardTemplateFile, CurrentSchemaRoundTripsByteForByte)
{
    TplShape shape;
    shape.textBoxFlags = true; // else loading adds them
    const Bytes original = TemplateFile(shape);
    // Has to exist before the load, so that a message box raised by the load is among the recorded
    // messages.
    MessageBoxCapture boxes;
    BOOL ok = FALSE;
    CInstWizTemplate t = LoadBytes(original, "roundtrip.qtm", &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(MessageBoxCapture::Messages().empty());
    EXPECT_EQ(t.m_nWidth, 500);
    EXPECT_EQ(t.m_nHeight, 380);
    EXPECT_EQ(t.m_nBarHeight, 48);
    EXPECT_EQ(t.m_dwFlags, 3u);
    EXPECT_EQ(t.m_crBar, 0x123456u);
    ASSERT_EQ(t.m_barControls.GetSize(), 2);
    EXPECT_EQ(t.m_barControls[1]->m_wId, 1);
    // The last edge was written as -5 and must come back signed.
    EXPECT_EQ(t.m_barControls[1]->m_rect.bottom, -5);
    ASSERT_EQ(t.m_pages.GetSize(), 10);
    // Page 7 is far enough into the file that one field read with the wrong size earlier on would
    // spoil its values. They follow from i = 7 in TemplateFile.
    const CInstWizPageLayout& p7 = *t.m_pages[7];
    EXPECT_EQ(p7.m_nPage, 7);
    EXPECT_EQ(p7.m_dwFlags, 0x37u);
    EXPECT_EQ(p7.m_crBack, 0x777777u);
    EXPECT_EQ(p7.m_crText, 0x20202u);
    EXPECT_EQ(p7.m_crEditBack, 0xABCDEFu);
    ASSERT_EQ(p7.m_controls.GetSize(), 3);
    EXPECT_EQ(p7.m_controls[2]->m_wId, 1002);
    // Control 2 of page 7 has seed 7 * 16 + 4 = 116, expected in the style and again in the flags.
    EXPECT_EQ(p7.m_controls[2]->m_dwStyle, 0x50000000u | (7 * 16 + 4));
    EXPECT_EQ(p7.m_controls[2]->m_dwExStyle, 0x200u);
    EXPECT_EQ(p7.m_controls[2]->m_dwFlags, 7u * 16 + 4);
    EXPECT_EQ(p7.m_nLeftWidth, 107);
    EXPECT_EQ(p7.m_crLeft, 0xFFu);
    EXPECT_EQ(p7.m_nTopHeight, 60);
    EXPECT_EQ(p7.m_crTop, 0xFF00u);
    EXPECT_EQ(p7.m_crTopText, 0xFF0000u);
    EXPECT_STREQ(p7.m_strTopBitmap, "T:\\top.bmp");
    ASSERT_EQ(p7.m_topControls.GetSize(), 1);
    EXPECT_EQ(p7.m_topControls[0]->m_wId, 1046);

    t.SaveToFile("roundtrip-saved.qtm");
    Bytes saved = ReadFileBytes("roundtrip-saved.qtm");
    // Needed beside the offset check below: a saved file that began with the original and had
    // extra bytes at its end would pass that one.
    EXPECT_EQ(saved.size(), original.size());
    // Finds the first differing byte, because an offset says which field is wrong, while a failed
    // comparison of two vectors does not.
    size_t diff = 0;
    while (diff < saved.size() && diff < original.size() && saved[diff] == original[diff])
        diff++;
    EXPECT_EQ(diff, original.size()) << "first difference at this offset";
}

TEST(WizardTemplateFile, BitmapPathsAreRelativeToTheFilesFolder)
{
    // The folder name ends with a backslash, so file names are appended to it directly.
    std::string here = CurrentFolder();
    CInstWizTemplate t = BuiltIn();
    t.m_pages[0]->m_strLeftBitmap = (here + "pics\\left.bmp").c_str();
    t.m_pages[0]->m_strTopBitmap = here.c_str(); // the folder itself
    t.m_pages[1]->m_strLeftBitmap = "Q:\\elsewhere\\left.bmp";
    // Letter case of the folder does not matter.
    std::string lower = here;
    for (char& ch : lower)
        ch = (char)tolower((unsigned char)ch);
    t.m_pages[1]->m_strTopBitmap = (lower + "top.bmp").c_str();
    t.SaveToFile((here + "paths.qtm").c_str());

    // The stored strings, from the file itself.
    Bytes bytes = ReadFileBytes("paths.qtm");
    // Built from iterators because the file holds zero bytes, at which a C string would end.
    std::string text(bytes.begin(), bytes.end());
    // The first byte is the length prefix of the stored string: ".\pics\left.bmp" has 2 + 5 + 8 =
    // 15 characters, 0x0F. Including it proves that the string starts there and is not the tail of
    // a longer path.
    EXPECT_NE(text.find("\x0f.\\pics\\left.bmp"), std::string::npos);
    // The folder itself is stored as the two characters ".\". The explicit length of 3 covers them
    // and the prefix.
    EXPECT_NE(text.find(std::string("\x02.\\", 3)), std::string::npos);
    EXPECT_NE(text.find("\x15Q:\\elsewhere\\left.bmp"), std::string::npos);
    EXPECT_NE(text.find("\x09.\\top.bmp"), std::string::npos);
    EXPECT_EQ(text.find(here), std::string::npos);

    // Read from another folder, the relative ones follow the file.
    CreateDirectoryA("moved", NULL);
    // The same bytes are read from a different folder. The bitmaps themselves are never created,
    // so loading must work out the paths without needing the files.
    WriteFileBytes("moved\\paths.qtm", bytes);
    CInstWizTemplate r = BuiltIn();
    ASSERT_TRUE(r.LoadFromFile((here + "moved\\paths.qtm").c_str()));
    EXPECT_STREQ(r.m_pages[0]->m_strLeftBitmap, (here + "moved\\pics\\left.bmp").c_str());
    EXPECT_STREQ(r.m_pages[0]->m_strTopBitmap, (here + "moved\\").c_str());
    EXPECT_STREQ(r.m_pages[1]->m_strLeftBitmap, "Q:\\elsewhere\\left.bmp");
    EXPECT_STREQ(r.m_pages[1]->m_strTopBitmap, (here + "moved\\top.bmp").c_str());
}

// Older schemas and malformed files. A file that breaks off leaves the template as it was.
TEST(WizardTemplateFile, OldSchemasAndMalformedFiles)
{
    const CInstWizTemplate builtIn = BuiltIn();
    // The reference for failed loads. The cast is needed because Store takes a non-const
    // reference; storing only reads the template.
    const Bytes builtInBytes = Store(const_cast<CInstWizTemplate&>(builtIn));

    struct Case
    {
        // The name is more than a label: the loop below recognises the page-count case by this
        // exact text, so renaming that case means changing the comparison as well.
        std::string name;
        // Edits the default shape before it is turned into bytes; check then looks at the loaded
        // template. Cases that must fail to load have a null check, since the loop compares the
        // whole template for them.
        void (*make)(TplShape&);
        long cutTo;       // -1: the whole file; else the file is cut to this many bytes
        size_t dropAtEnd; // bytes cut off the end
        bool loads;
        void (*check)(CInstWizTemplate&);
    };
    const Case cases[] = {
        {"old template schema: Arial -11 with charset 0 gets charset 1",
         [](TplShape& s) { s.schema = 0x56000; s.font.lfCharSet = 0; }, -1, 0, true,
         [](CInstWizTemplate& t) { EXPECT_EQ(t.m_font.lfCharSet, 1); }},
        {"old template schema: another font keeps its charset",
         [](TplShape& s) { s.schema = 0x50000; s.font.lfCharSet = 0; s.font.lfWeight = 700; }, -1, 0, true,
         [](CInstWizTemplate& t) { EXPECT_EQ(t.m_font.lfCharSet, 0); EXPECT_EQ(t.m_font.lfWeight, 700); }},
        {"old template schema: Courier keeps its charset",
         [](TplShape& s) { s.schema = 0x56000; s.font.lfCharSet = 0; strcpy(s.font.lfFaceName, "Courier"); }, -1, 0, true,
         [](CInstWizTemplate& t) { EXPECT_EQ(t.m_font.lfCharSet, 0); EXPECT_STREQ(t.m_font.lfFaceName, "Courier"); }},
        {"current template schema keeps charset 0",
         [](TplShape& s) { s.font.lfCharSet = 0; }, -1, 0, true,
         [](CInstWizTemplate& t) { EXPECT_EQ(t.m_font.lfCharSet, 0); }},
        {"page schema 0x3502: no edit colour; the text boxes get the edit background and stay edits",
         [](TplShape& s) { for (PageShape& p : s.pages) p.schema = 0x3502; }, -1, 0, true,
         [](CInstWizTemplate& t) {
             EXPECT_EQ(t.m_pages[1]->m_crEditBack, 0xFFFFFFFFu);
             EXPECT_EQ(t.m_pages[1]->m_crText, 0x20202u); // the fields after it are in place
             EXPECT_EQ(t.m_pages[1]->m_nLeftWidth, 101);
             EXPECT_EQ(t.m_pages[1]->m_controls[0]->m_wKind, 2);
             EXPECT_EQ(t.m_pages[1]->m_controls[0]->m_dwFlags, 0x11u); // the flags read, plus bit 0
             EXPECT_EQ(t.m_pages[2]->m_controls[1]->m_wKind, 2);
             // The seed of this control is 2 * 16 + 2 = 0x22, and bit 0 is added to it.
             EXPECT_EQ(t.m_pages[2]->m_controls[1]->m_dwFlags, 0x23u);
         }},
        {"page schema 0x3501: the text boxes become rich text",
         [](TplShape& s) { for (PageShape& p : s.pages) p.schema = 0x3501; }, -1, 0, true,
         [](CInstWizTemplate& t) {
             EXPECT_EQ(t.m_pages[1]->m_controls[0]->m_wKind, 15);
             EXPECT_EQ(t.m_pages[1]->m_controls[0]->m_dwFlags & 1u, 1u);
             EXPECT_EQ(t.m_pages[1]->m_controls[1]->m_wKind, 2); // only the text box
             EXPECT_EQ(t.m_pages[2]->m_controls[1]->m_wKind, 15);
             EXPECT_EQ(t.m_pages[2]->m_controls[0]->m_wKind, 2);
             // Control 0 of page 2 is not the text box there, so its flags remain the seed, 0x20.
             EXPECT_EQ(t.m_pages[2]->m_controls[0]->m_dwFlags, 0x20u);
             EXPECT_EQ(t.m_pages[3]->m_controls[0]->m_wKind, 2); // other pages untouched
             EXPECT_EQ(t.m_pages[3]->m_controls[0]->m_dwFlags, 0x30u);
         }},
        {"page schema 0x3501: a static text box is not converted",
         [](TplShape& s) { s.pages[1].schema = 0x3501; s.pages[1].controls = {{1, 1000}}; }, -1, 0, true,
         [](CInstWizTemplate& t) {
             // Conversion to rich text applies to edits (kind 2), so kind 1 stays. The flag is
             // still added: the seed is 0x10 and 0x11 is expected.
             EXPECT_EQ(t.m_pages[1]->m_controls[0]->m_wKind, 1);
             EXPECT_EQ(t.m_pages[1]->m_controls[0]->m_dwFlags, 0x11u);
         }},
        {"the page index read decides, not the position",
         [](TplShape& s) { s.pages[1].index = 5; s.pages[5].index = 1; s.pages[1].schema = s.pages[5].schema = 0x3501; }, -1, 0, true,
         [](CInstWizTemplate& t) {
             // The page at position 1 carries index 5 and stays as read; the page at position 5
             // carries index 1 and is converted.
             EXPECT_EQ(t.m_pages[1]->m_controls[0]->m_wKind, 2);
             EXPECT_EQ(t.m_pages[5]->m_controls[0]->m_wKind, 15);
         }},
        {"a page-1 layout without controls loads without change",
         [](TplShape& s) { s.pages[1].controls.clear(); s.pages[2].controls.resize(1); s.pages[1].schema = 0x3501; }, -1, 0, true,
         [](CInstWizTemplate& t) {
             EXPECT_EQ(t.m_pages[1]->m_controls.GetSize(), 0);
             EXPECT_EQ(t.m_pages[2]->m_controls.GetSize(), 1);
             // Page 2 has no control 1 here, so there is no text box to mark, and control 0 must
             // not be marked in its place.
             EXPECT_EQ(t.m_pages[2]->m_controls[0]->m_dwFlags, 0x20u);
             // The left width follows the control list in the file, so 101 shows that reading went
             // on correctly after an empty list.
             EXPECT_EQ(t.m_pages[1]->m_nLeftWidth, 101);
         }},
        {"twelve pages load as the first ten",
         [](TplShape& s) { s.pages.resize(12); s.pages[10].index = 10; s.pages[11].index = 11; }, -1, 0, true,
         [](CInstWizTemplate& t) {
             ASSERT_EQ(t.m_pages.GetSize(), 10);
             EXPECT_EQ(t.m_pages[9]->m_nPage, 9);
             // 109 is 100 + 9: the last page kept is the tenth of the file, not one of the two
             // surplus pages.
             EXPECT_EQ(t.m_pages[9]->m_nLeftWidth, 109);
         }},
        {"eight pages: pages 8 and 9 get their defaults",
         [](TplShape& s) { s.pages.resize(8); }, -1, 0, true,
         [](CInstWizTemplate& t) {
             ASSERT_EQ(t.m_pages.GetSize(), 10);
             EXPECT_EQ(t.m_pages[7]->m_nLeftWidth, 107);
             for (int p = 8; p < 10; p++) {
                 EXPECT_EQ(t.m_pages[p]->m_nPage, p);
                 EXPECT_EQ(t.m_pages[p]->m_dwFlags, 0xF70u);
                 EXPECT_EQ(t.m_pages[p]->m_nLeftWidth, 0);
                 // Pages 8 and 9 have no main controls by default, but they do get the two top-row
                 // controls.
                 EXPECT_EQ(t.m_pages[p]->m_controls.GetSize(), 0);
                 EXPECT_EQ(t.m_pages[p]->m_topControls.GetSize(), 2);
             }
         }},
        {"three pages: pages 3 to 9 get their defaults, captured from their dialogs",
         [](TplShape& s) { s.pages.resize(3); }, -1, 0, true,
         [](CInstWizTemplate& t) {
             ASSERT_EQ(t.m_pages.GetSize(), 10);
             EXPECT_EQ(t.m_pages[2]->m_nLeftWidth, 102);
             ExpectCaptured(t.m_pages[3]->m_controls, kDialog164, false, "page 3");
             ExpectCaptured(t.m_pages[5]->m_controls, kDialog3017, false, "page 5");
             EXPECT_EQ(t.m_pages[6]->m_crEditBack, 0xFFFFFFFFu);
         }},
        {"no pages at all: ten default pages",
         [](TplShape& s) { s.pages.clear(); }, -1, 0, true,
         [](CInstWizTemplate& t) {
             ASSERT_EQ(t.m_pages.GetSize(), 10);
             ExpectCaptured(t.m_pages[0]->m_controls, kDialog163, false, "page 0");
             // The header of the file still counts when it has no pages: just the pages fall back
             // to defaults.
             EXPECT_EQ(t.m_nWidth, 500);
         }},
        {"empty file", [](TplShape&) {}, 0, 0, false, nullptr},
        {"cut in the font", [](TplShape&) {}, 40, 0, false, nullptr},
        {"cut in the button bar", [](TplShape&) {}, 100, 0, false, nullptr},
        {"cut in page 3", [](TplShape&) {}, 700, 0, false, nullptr},
        {"cut in the last top control", [](TplShape&) {}, -1, 10, false, nullptr},
        {"a page count larger than the file",
         [](TplShape& s) { s.pages.resize(2); }, -1, 0, false, nullptr},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TplShape shape;
        c.make(shape);
        Bytes bytes = TemplateFile(shape);
        if (c.name == "a page count larger than the file") {
            // The page count follows five u32, the font, the bar colour and the two bar
            // controls of 36 bytes: make it 0xFFFF followed by the u32 65536.
            const size_t at = 20 + 60 + 4 + 2 + 2 * 36;
            // Guards the offset: if the layout written by TemplateFile changes, the test stops
            // here and does not patch some other field.
            ASSERT_EQ(bytes[at], 2);
            bytes[at] = bytes[at + 1] = 0xFF;
            const unsigned char big[4] = {0x00, 0x00, 0x01, 0x00};
            bytes.insert(bytes.begin() + (long)at + 2, big, big + 4);
        }
        // Cut positions follow from the layout. Byte 40 lies in the font (20 to 79), byte 100 in
        // the first bar control (86 to 121) and byte 700 in the third page, which starts at 160 +
        // 2 * 204 = 568. Dropping 10 bytes ends the file inside the last control of 36.
        if (c.cutTo >= 0)
            bytes.resize((size_t)c.cutTo);
        bytes.resize(bytes.size() - c.dropAtEnd);
        MessageBoxCapture boxes;
        BOOL ok = FALSE;
        CInstWizTemplate t = LoadBytes(bytes, "case.qtm", &ok);
        EXPECT_EQ(ok != FALSE, c.loads);
        ASSERT_EQ(t.m_pages.GetSize(), 10);
        if (c.loads) {
            EXPECT_TRUE(MessageBoxCapture::Messages().empty());
            if (c.check)
                c.check(t);
        } else {
            // Reported once, and nothing of the file was taken.
            EXPECT_EQ(MessageBoxCapture::Messages().size(), 1u);
            EXPECT_EQ(Store(t), builtInBytes);
        }
    }
}

// Read in place (as the project file embeds it), a template that breaks off keeps what was read
// and still has ten pages.
TEST(WizardTemplateFile, ReadingInPlaceThatBreaksOffLeavesTenPages)
{
    TplShape shape;
    shape.pages.resize(3);
    Bytes bytes = TemplateFile(shape);
    // The file ends with a 2-byte count and a 36-byte control, 38 bytes in all, so removing 40
    // cuts into the top bitmap path of page 2.
    bytes.resize(bytes.size() - 40); // in page 2
    CMemFile file;
    file.Write(bytes.data(), (UINT)bytes.size());
    // Writing left the position at the end, where the archive would find nothing to read.
    file.SeekToBegin();
    CInstWizTemplate t = BuiltIn();
    bool thrown = false;
    try {
        CArchive ar(&file, CArchive::load);
        t.Serialize(ar);
    } catch (CException* e) {
        thrown = true;
        // MFC throws exceptions by pointer, and the handler has to free them with Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(t.m_nWidth, 500);
    ASSERT_EQ(t.m_pages.GetSize(), 10);
    // Page 1 was complete before the break and keeps its value from the file; page 9 was never in
    // the file and is a default page.
    EXPECT_EQ(t.m_pages[1]->m_nLeftWidth, 101);
    EXPECT_EQ(t.m_pages[9]->m_nPage, 9);
}

TEST(WizardTemplateFile, MissingFileIsReportedAndChangesNothing)
{
    CInstWizTemplate t = BuiltIn();
    // A width that is not the default, so that a failed load which reset the template would be
    // noticed as well.
    t.m_nWidth = 123;
    MessageBoxCapture boxes;
    EXPECT_FALSE(t.LoadFromFile("no-such-file.qtm"));
    EXPECT_EQ(MessageBoxCapture::Messages().size(), 1u);
    EXPECT_EQ(t.m_nWidth, 123);
}

// ---------------------------------------------------------------------------------------------
// Operations

TEST(WizardTemplateOperations, SetLeftBitmapWidensTheWizardAndGivesPagesWithControlsAColumn)
{
    CInstWizTemplate t = BuiltIn();
    // A deep copy, so the change below does not reach it and it can serve as the reference for
    // every comparison.
    const CInstWizTemplate before = t;
    t.SetLeftBitmap(60, "C:\\pics\\side.bmp");
    EXPECT_EQ(t.m_nWidth, before.m_nWidth + 60);
    EXPECT_EQ(t.m_nHeight, before.m_nHeight);
    ASSERT_EQ(t.m_barControls.GetSize(), 3);
    for (int i = 0; i < 3; i++) {
        // Both edges move by the added 60 pixels, so the buttons keep their size and their
        // distance from the right side of the widened wizard.
        EXPECT_EQ(t.m_barControls[i]->m_rect.left, before.m_barControls.GetAt(i)->m_rect.left + 60);
        EXPECT_EQ(t.m_barControls[i]->m_rect.right, before.m_barControls.GetAt(i)->m_rect.right + 60);
        EXPECT_EQ(t.m_barControls[i]->m_rect.top, before.m_barControls.GetAt(i)->m_rect.top);
    }
    for (int p = 0; p < 10; p++) {
        SCOPED_TRACE("page " + std::to_string(p));
        const CInstWizPageLayout& page = *t.m_pages[p];
        // Pages 0 to 6 have controls and get the column; pages 7 to 9 have none and keep their
        // layout.
        if (p < 7) {
            EXPECT_EQ(page.m_nLeftWidth, 60);
            EXPECT_STREQ(page.m_strLeftBitmap, "C:\\pics\\side.bmp");
            EXPECT_EQ(page.m_dwFlags, 0xF60u); // the left separator is gone
        } else {
            EXPECT_EQ(page.m_nLeftWidth, 0);
            EXPECT_TRUE(page.m_strLeftBitmap.IsEmpty());
            EXPECT_EQ(page.m_dwFlags, 0xF70u);
        }
        // Controls of the page itself do not move.
        if (page.m_controls.GetSize()) {
            EXPECT_EQ(page.m_controls[0]->m_rect.left, before.m_pages.GetAt(p)->m_controls.GetAt(0)->m_rect.left);
        }
    }

    t.ReplaceLeftBitmap("D:\\other.bmp");
    // Replacing the bitmap reaches the seven pages that were given one above and must not add one
    // to the others.
    for (int p = 0; p < 10; p++)
        EXPECT_STREQ(t.m_pages[p]->m_strLeftBitmap, p < 7 ? "D:\\other.bmp" : "");
}

TEST(WizardTemplateOperations, CopiesShareNothing)
{
    CInstWizTemplate a = BuiltIn();
    CInstWizTemplate b;
    // Default construction followed by assignment, so that this goes through the assignment
    // operator and not the copy constructor.
    b = a;
    EXPECT_EQ(Store(b), Store(a));
    b.m_pages[0]->m_controls[0]->m_rect.left = 999;
    b.m_barControls[0]->m_wId = 7;
    b.m_pages[3]->m_strTopBitmap = "x.bmp";
    EXPECT_NE(a.m_pages[0]->m_controls[0]->m_rect.left, 999);
    EXPECT_EQ(a.m_barControls[0]->m_wId, 1045);
    EXPECT_TRUE(a.m_pages[3]->m_strTopBitmap.IsEmpty());
    // The arrays hold pointers, so equal contents are not enough: the copy must own page and
    // control objects of its own at both levels.
    EXPECT_NE(a.m_pages[0], b.m_pages[0]);
    EXPECT_NE(a.m_pages[0]->m_controls[0], b.m_pages[0]->m_controls[0]);
}

TEST(WizardTemplateOperations, ResetPagesKeepsBitmapPaths)
{
    CInstWizTemplate t = BuiltIn();
    // With a page missing, ResetPages has to rebuild the list up to ten as well as reset the pages
    // that are still there.
    t.m_pages.RemoveAt(9);
    t.m_pages[2]->m_strLeftBitmap = "left.bmp";
    t.m_pages[2]->m_nLeftWidth = 80;
    t.m_pages[2]->m_controls.RemoveAll();
    t.ResetPages();
    ASSERT_EQ(t.m_pages.GetSize(), 10);
    // The path survives although the left width goes back to 0, and the four controls come from
    // the page's dialog again.
    EXPECT_STREQ(t.m_pages[2]->m_strLeftBitmap, "left.bmp");
    EXPECT_EQ(t.m_pages[2]->m_nLeftWidth, 0);
    EXPECT_EQ(t.m_pages[2]->m_controls.GetSize(), 4);
    EXPECT_EQ(t.m_pages[9]->m_nPage, 9);
}

TEST(WizardTemplateOperations, TemplateFolderIsBesideTheProgram)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, sizeof exe);
    std::string folder(exe);
    // Cutting one past the last backslash keeps the separator, so "Templ\" can be appended
    // directly.
    folder = folder.substr(0, folder.find_last_of('\\') + 1) + "Templ\\";
    EXPECT_STREQ(GetTemplateFolder(), folder.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The template folder. Each test below runs a copy of this program from a folder of its own,
// so that the copy has a "Templ\" folder of its own beside it; the copy runs the matching
// IsolatedCopy test, which is skipped in a normal run.

namespace {

bool IsIsolatedCopy()
{
    // The call returns the length of the value, or 0 when the variable is not set, so the content
    // does not matter as long as it is not empty.
    char buf[8];
    return GetEnvironmentVariableA("MODEL_TEST_ISOLATED", buf, sizeof buf) > 0;
}

// Copies this program into folder\, writes the given files under folder\Templ\, runs the copy
// with one test and returns its exit code; its output goes to folder\output.txt.
guitest::ExitCode RunIsolatedCopy(const std::string& folder, const char* test,
                      const std::vector<std::pair<std::string, Bytes>>& templFiles, std::string& output)
{
    std::string dir = CurrentFolder() + folder + "\\";
    // The folder may be left from an earlier run; CreateDirectoryA then fails without harm, and
    // its result is not checked.
    CreateDirectoryA(dir.c_str(), NULL);
    CreateDirectoryA((dir + "Templ").c_str(), NULL);
    for (const auto& f : templFiles)
        WriteFileBytes(dir + "Templ\\" + f.first, f.second);
    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, sizeof self);
    std::string exe = dir + "copy.exe";
    // FALSE lets the copy overwrite an older copy.exe, so that it is this build that runs.
    if (!CopyFileA(self, exe.c_str(), FALSE))
        return guitest::ExitCode((DWORD)-1, "this program could not be copied to " + exe);

    // TRUE makes the output handle inheritable, without which a child process could not write to
    // it.
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    std::string outPath = dir + "output.txt";
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
    guitest::StartOptions options;
    options.output = options.error = out;
    options.input = GetStdHandle(STD_INPUT_HANDLE);
    options.folder = dir;
    std::string cmd = "\"" + exe + "\" --gtest_filter=IsolatedCopy." + test;
    PROCESS_INFORMATION pi;
    // Set in this process because the copy takes its environment from here. A copy without the
    // variable would skip its test and still exit with 0, which would look like success. It is
    // removed right after the start, so that the IsolatedCopy tests of this process remain
    // skipped.
    SetEnvironmentVariableA("MODEL_TEST_ISOLATED", "1");
    bool started = guitest::StartProcess(exe, cmd, &pi, options);
    SetEnvironmentVariableA("MODEL_TEST_ISOLATED", NULL);
    // Closed before the check for a failed start, so that both ways out release it. A running copy
    // has its own inherited handle.
    CloseHandle(out);
    if (!started)
        return guitest::ExitCode((DWORD)-1, "the copy did not start");
    // Waits at most two minutes, so a copy stuck in a dialog does not hold up the run for ever.
    guitest::ExitCode code = guitest::WaitForExit(pi.hProcess, 120000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    Bytes text = ReadFileBytes(outPath);
    output.assign(text.begin(), text.end());
    return code;
}

// A valid template file that differs from the built-in one.
Bytes CustomTemplateFile()
{
    TplShape shape;
    shape.textBoxFlags = true;
    return TemplateFile(shape);
}

}  // namespace

TEST(TemplateFolder, DefaultFileReplacesTheBuiltInDefaults)
{
    std::string output;
    EXPECT_EQ(RunIsolatedCopy("with-default", "DefaultFileApplies", {{"Default.qtm", CustomTemplateFile()}}, output), 0u)
        << output;
}

TEST(TemplateFolder, DamagedDefaultFileIsReportedOnceAndTheBuiltInDefaultsAreUsed)
{
    Bytes damaged = CustomTemplateFile();
    // Half of the 2200 bytes ends in the fifth page, so the header and four whole pages are
    // readable before the file breaks off.
    damaged.resize(damaged.size() / 2);
    std::string output;
    EXPECT_EQ(RunIsolatedCopy("damaged-default", "DamagedDefaultFile", {{"Default.qtm", damaged}}, output), 0u)
        << output;
}

TEST(TemplateFolder, ExportAndImportThroughTheFileDialogs)
{
    std::string output;
    // No template files are passed, so the copy has an empty "Templ" folder and starts from the
    // built-in defaults.
    EXPECT_EQ(RunIsolatedCopy("export-import", "ExportAndImport", {}, output), 0u) << output;
}

TEST(IsolatedCopy, DefaultFileApplies)
{
    if (!IsIsolatedCopy())
        GTEST_SKIP() << "runs in a copy of the program";
    MessageBoxCapture boxes;
    // Construction alone has to apply the "Default" file; no Init is called before these checks.
    CInstWizTemplate t;
    EXPECT_EQ(t.m_nWidth, 500);
    EXPECT_EQ(t.m_crBar, 0x123456u);
    EXPECT_EQ(t.m_pages[7]->m_nLeftWidth, 107);
    // Init with id 0 gives the built-in defaults; Init with "Default" the file again.
    t.Init(0);
    RECT page = DluToPixels(0, 0, 240, 171);
    EXPECT_EQ(t.m_nWidth, page.right);
    EXPECT_EQ(t.m_pages[7]->m_nLeftWidth, 0);
    t.Init(IDS_DEFAULT);
    EXPECT_EQ(t.m_nWidth, 500);
    EXPECT_TRUE(MessageBoxCapture::Messages().empty());
}

TEST(IsolatedCopy, DamagedDefaultFile)
{
    if (!IsIsolatedCopy())
        GTEST_SKIP() << "runs in a copy of the program";
    // Set up before the first template is constructed, because that construction, inside BuiltIn,
    // already meets the damaged file.
    MessageBoxCapture boxes;
    // Store needs a non-const reference, to which the temporary from BuiltIn cannot bind. The heap
    // copy provides an object it can bind to, and the unique_ptr frees it at the end of the
    // statement.
    const Bytes builtIn = Store(*std::unique_ptr<CInstWizTemplate>(new CInstWizTemplate(BuiltIn())));
    CInstWizTemplate first;
    CInstWizTemplate second;
    second.Init(IDS_DEFAULT);
    // Three templates are constructed, counting the one in BuiltIn, and Init is called for the
    // default once more, yet one message in total is expected: the report is made once per
    // process, not once per template.
    EXPECT_EQ(MessageBoxCapture::Messages().size(), 1u);
    EXPECT_EQ(Store(first), builtIn);
    EXPECT_EQ(Store(second), builtIn);
    EXPECT_EQ(first.m_pages.GetSize(), 10);
}

namespace {

// Answers the next file dialog of this process from another thread: records the proposed file
// name and folder, then types a name and presses OK (or presses Cancel when the name is empty).
class FileDialogAnswer
{
public:
    // Must be constructed before the call that opens the dialog, since that call blocks its thread
    // until the dialog closes. The thread is started in the body, when all members have been
    // initialised.
    explicit FileDialogAnswer(const std::string& answer) : m_answer(answer)
    {
        m_thread = CreateThread(NULL, 0, Run, this, 0, NULL);
    }
    // Joining here keeps the object alive while the thread may still write to it, even if the test
    // leaves the scope early.
    ~FileDialogAnswer() { Join(); }
    void Join()
    {
        // The null check allows an explicit Join followed by the one in the destructor.
        if (m_thread) {
            WaitForSingleObject(m_thread, 30000);
            CloseHandle(m_thread);
            m_thread = NULL;
        }
    }
    // Written by the thread together with the two proposals below, so read them after Join. It
    // stays false when no dialog appeared, which tells that apart from an empty proposal.
    bool found = false;
    std::string proposedName;
    std::string proposedFolder;

private:
    static HWND FindDialog()
    {
        // The callback cannot capture and still convert to a plain function pointer, so the result
        // is passed through the LPARAM.
        struct Search { HWND found; } s = {NULL};
        EnumWindows([](HWND w, LPARAM p) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            char cls[32] = "";
            GetClassNameA(w, cls, sizeof cls);
            // "#32770" is the window class of standard dialogs. Checking the process keeps dialogs
            // of other programs out, and checking visibility passes over hidden ones of this
            // program.
            if (pid == GetCurrentProcessId() && strcmp(cls, "#32770") == 0 && IsWindowVisible(w)) {
                reinterpret_cast<Search*>(p)->found = w;
                return FALSE;
            }
            return TRUE;
        }, reinterpret_cast<LPARAM>(&s));
        return s.found;
    }
    static DWORD WINAPI Run(LPVOID p)
    {
        FileDialogAnswer* self = static_cast<FileDialogAnswer*>(p);
        HWND dlg = NULL;
        // Looks every 20 ms, up to 1000 times, so the dialog has about 20 seconds to appear.
        for (int i = 0; i < 1000 && !dlg; i++) {
            Sleep(20);
            dlg = FindDialog();
        }
        if (!dlg)
            return 0;
        // A dialog shows once it has filled its controls.
        for (DWORD start = GetTickCount(); !IsWindowVisible(dlg) && GetTickCount() - start < 30000;)
            Sleep(20);
        self->found = true;
        // The file name field is a combo box in some forms of the dialog and a plain edit box in
        // others, so the combo box is tried first.
        HWND name = GetDlgItem(dlg, cmb13) ? GetDlgItem(dlg, cmb13) : GetDlgItem(dlg, edt1);
        char buf[MAX_PATH] = "";
        GetWindowTextA(name, buf, sizeof buf);
        self->proposedName = buf;
        buf[0] = '\0';
        // The dialog belongs to this process, so it can write to the buffer of this thread
        // directly.
        SendMessageA(dlg, CDM_GETFOLDERPATH, sizeof buf, reinterpret_cast<LPARAM>(buf));
        self->proposedFolder = buf;
        if (self->m_answer.empty()) {
            // Posted, not sent: this thread need not wait while the dialog handles the command and
            // closes.
            PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        } else {
            SetWindowTextA(name, self->m_answer.c_str());
            PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        }
        return 0;
    }
    std::string m_answer;
    HANDLE m_thread = NULL;
};

// The template folder is given with a trailing backslash, which the folder reported by the dialog
// may lack, so both sides are brought to one form before comparing.
std::string WithoutTrailingBackslash(std::string s)
{
    if (!s.empty() && s.back() == '\\')
        s.pop_back();
    return s;
}

}  // namespace

TEST(IsolatedCopy, ExportAndImport)
{
    if (!IsIsolatedCopy())
        GTEST_SKIP() << "runs in a copy of the program";
    std::string templ = (const char*)GetTemplateFolder();
    std::string here = CurrentFolder();
    EXPECT_STREQ(GetTemplateExportProposal(), (templ + "Untitled.qtm").c_str());

    CDataArray project;
    // A width that no default has, to recognise this template after the import.
    project.m_template.m_nWidth = 777;
    CreateDirectoryA("exports", NULL);
    std::string target = here + "exports\\mine.qtm";
    DeleteFileA(target.c_str()); // left by an earlier run, it would bring up the overwrite question
    {
        FileDialogAnswer answer(target);
        project.ExportTemplate();
        // The proposals are complete once the thread has ended, so the join comes before the
        // checks.
        answer.Join();
        ASSERT_TRUE(answer.found);
        EXPECT_EQ(answer.proposedName, "Untitled.qtm");
        EXPECT_EQ(WithoutTrailingBackslash(answer.proposedFolder), WithoutTrailingBackslash(templ));
    }
    Bytes written = ReadFileBytes(target);
    ASSERT_FALSE(written.empty());
    // The exported file is exactly the serialized template. That holds here because the built-in
    // template has no bitmap paths that saving would make relative.
    EXPECT_EQ(written, Store(project.m_template));
    // The next export proposes the folder chosen last.
    EXPECT_STREQ(GetTemplateExportProposal(), (here + "exports\\Untitled.qtm").c_str());

    // Import: cancelled, then the exported file.
    CDataArray other;
    {
        // An empty answer presses Cancel, so the import must return FALSE and leave the template
        // alone.
        FileDialogAnswer answer("");
        EXPECT_FALSE(other.ImportTemplate());
        answer.Join();
        ASSERT_TRUE(answer.found);
        // The import still opens in the template folder, although the export above went to
        // "exports".
        EXPECT_EQ(WithoutTrailingBackslash(answer.proposedFolder), WithoutTrailingBackslash(templ));
    }
    EXPECT_NE(other.m_template.m_nWidth, 777);
    {
        FileDialogAnswer answer(target);
        EXPECT_TRUE(other.ImportTemplate());
    }
    // The answer object was destroyed at the end of the block above, which also joined its thread.
    EXPECT_EQ(other.m_template.m_nWidth, 777);
    EXPECT_EQ(Store(other.m_template), written);
}

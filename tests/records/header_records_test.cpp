// The builder's settings, page-layout, bitmap and background records, read back through the
// installation program's readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../preview/bitmap_files.h"
#include "dataarray.h"
#include "dib.h"
#include "headerrecords.h"
#include "package_records.h"
#include "record_test_support.h"

namespace {

// Derives the fields from the arguments so that a swapped or shifted field shows up on reading
// back. MakeControl(3, 2, 120) gives style 0x50000002, flags 0 and the rectangle 120, -3, 220, 40.
// The caller gets a new object and hands it to a control array.
CInstWizControl* MakeControl(WORD kind, WORD id, int left)
{
    CInstWizControl* c = new CInstWizControl;
    c->m_wKind = kind;
    c->m_wId = id;
    c->m_dwStyle = 0x50000000 | id;
    c->m_dwExStyle = 0x200;
    c->m_dwFlags = id & 1;
    c->m_rect.left = left;
    // Negative so that the read-back also covers the sign: ExpectControl has to turn the unsigned
    // value it loads back into a signed one.
    c->m_rect.top = -3;
    c->m_rect.right = left + 100;
    c->m_rect.bottom = 40;
    return c;
}

// A project of one version with pages 0 to 9, pages 0 to 6 with one main-pane control each.
std::unique_ptr<CDataArray> MakeProject()
{
    std::unique_ptr<CDataArray> p(new CDataArray);
    p->m_versions.Add(new CData);
    CData& v = *p->m_versions.GetAt(0);
    (*v.m_texts[1])[2] = "Read this.";
    (*v.m_texts[2])[3] = "License.";
    CInstWizTemplate& t = p->m_template;
    // The template is emptied first because the tests count the controls and take the index in
    // m_pages to be the page number. The pages must therefore be added in order from 0.
    t.m_pages.RemoveAll();
    t.m_barControls.RemoveAll();
    t.m_barControls.Add(MakeControl(3, 1, 10));
    t.m_barControls.Add(MakeControl(3, 2, 120));
    // Pages 7 to 9 get a layout object but no controls, so they take no slot in the settings
    // record unless one of them is previewed.
    for (int page = 0; page < 10; page++) {
        CInstWizPageLayout* l = new CInstWizPageLayout;
        l->m_nPage = page;
        if (page <= 6)
            l->m_controls.Add(MakeControl(1, (WORD)(100 + page), page));
        t.m_pages.Add(l);
    }
    return p;
}

// Writes the settings record alone and returns its body. A previewPage of -1 matches no page.
// Without a list from the caller, a local one serves as the bitmap list that WriteSetupSettings
// requires.
std::vector<uint8_t> Settings(const CDataArray& project, int previewPage, CStringArray* bitmaps = nullptr)
{
    CStringArray list;
    std::vector<ReadBackRecord> records = WriteAndReadBack([&](CPackWriter& w, CFile&) {
        WriteSetupSettings(w, project, previewPage, bitmaps ? *bitmaps : list);
    });
    return OnlyRecord(records, kRecordSetupSettings).body;
}

// Compares a stored control field by field with its source. The ASSERT inside needs a function
// that returns void, and on a null pointer it leaves this helper, not the calling test.
void ExpectControl(const uint8_t* stored, const CInstWizControl& c)
{
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(c.m_wKind, LoadU16(stored + kControlKind));
    EXPECT_EQ(c.m_wId, LoadU16(stored + kControlId));
    EXPECT_EQ(c.m_dwStyle, LoadU32(stored + kControlStyle));
    EXPECT_EQ(c.m_dwExStyle, LoadU32(stored + kControlExStyle));
    EXPECT_EQ(c.m_dwFlags, LoadU32(stored + kControlFlags));
    // LoadU32 returns an unsigned value, so the cast is needed for negative edges: a top of -3 is
    // stored as 0xFFFFFFFD.
    EXPECT_EQ(c.m_rect.left, (int32_t)LoadU32(stored + kControlLeft));
    EXPECT_EQ(c.m_rect.top, (int32_t)LoadU32(stored + kControlTop));
    EXPECT_EQ(c.m_rect.right, (int32_t)LoadU32(stored + kControlRight));
    EXPECT_EQ(c.m_rect.bottom, (int32_t)LoadU32(stored + kControlBottom));
}

}  // namespace

// Gives the head fields values that differ from one another, so that a field written at the wrong
// offset is noticed, then checks that the button-bar controls follow the head directly in the
// order of the array.
TEST(SetupSettings, HeadAndButtonBarAsTheProjectSetsThem)
{
    std::unique_ptr<CDataArray> p = MakeProject();
    p->m_crBack1 = 0x123456;
    p->m_crBack2 = 0x654321;
    p->m_template.m_nWidth = 500;
    p->m_template.m_nHeight = 360;
    p->m_template.m_dwFlags = 3;
    p->m_template.m_crBar = 0xFFFFFFFF;
    p->m_template.m_nBarHeight = 47;
    strcpy(p->m_template.m_font.lfFaceName, "Tahoma");
    p->m_template.m_font.lfHeight = -11;

    std::vector<uint8_t> s = Settings(*p, -1);
    // Stops the test before the reads below could run past the body: they reach as far as the end
    // of the second bar control.
    ASSERT_GE(s.size(), kSetupSettingsHeadSize + 2 * kControlTemplateSize);
    const uint8_t* b = s.data();
    EXPECT_EQ(0x123456u, LoadU32(b + kSettingsColour1));
    EXPECT_EQ(0x654321u, LoadU32(b + kSettingsColour2));
    EXPECT_EQ(500u, LoadU32(b + kSettingsWizardWidth));
    EXPECT_EQ(360u, LoadU32(b + kSettingsWizardHeight));
    EXPECT_EQ(3u, LoadU32(b + kSettingsWizardFlags));
    EXPECT_EQ(0, memcmp(b + kSettingsFont, &p->m_template.m_font, kLogFontSize));
    EXPECT_EQ(0xFFFFFFFFu, LoadU32(b + kSettingsBarColour));
    EXPECT_EQ(47u, LoadU32(b + kSettingsBarHeight));
    EXPECT_EQ(2u, LoadU32(b + kSettingsBarCount));
    // The offset counts from the start of the record body, so with the controls right behind the
    // head it equals the head size.
    EXPECT_EQ(kSetupSettingsHeadSize, LoadU32(b + kSettingsBarOffset));
    // These head bytes, from the autorun root up to the layout slots, must stay zero in this
    // project. They are checked one at a time so that a failure prints the offset of the byte.
    for (uint32_t f = kSettingsAutorunRoot; f < kSettingsLayouts; f++)
        EXPECT_EQ(0, b[f]) << f;
    ExpectControl(b + kSetupSettingsHeadSize, *p->m_template.m_barControls.GetAt(0));
    ExpectControl(b + kSetupSettingsHeadSize + kControlTemplateSize, *p->m_template.m_barControls.GetAt(1));
}

// Compares the whole flags word, so a bit too many fails as well as a bit too few. kSetupAlwaysSet
// is in each expected value, and the last case holds window flags that must add nothing to it.
TEST(SetupSettings, FlagsFollowWindowModeWindowFlagsAndOptions)
{
    struct Case {
        int mode;
        DWORD windowFlags;
        DWORD uninstallOthers;
        DWORD expected;
    } cases[] = {
        {WINMODE_SMALL, 0, 0, kSetupAlwaysSet},
        {WINMODE_FULLSCREEN, 0, 1, kSetupAlwaysSet | kSetupFullScreen | kSetupUninstallOthers},
        {WINMODE_SMALL, 0x1 | 0x2 | 0x4 | 0x8, 0,
         kSetupAlwaysSet | kSetupGradient | kSetupMaximised | kSetupCaption | kSetupStretch},
        {WINMODE_SMALL, 0x80, 0, kSetupAlwaysSet | kSetupTiled},
        {WINMODE_SMALL, 0x10 | 0x100, 0, kSetupAlwaysSet | kSetupCentreHorizontally | kSetupCentreVertically},
        {WINMODE_SMALL, 0x20 | 0x200, 0, kSetupAlwaysSet | kSetupAlignRight | kSetupAlignBottom},
        {WINMODE_SMALL, 0x1000, 0, kSetupAlwaysSet | kSetupSilentAsksRestart},
        {WINMODE_SMALL, 0x800 | 0x40 | 0x400, 0, kSetupAlwaysSet},   // no settings bit
    };
    // A new project for each case keeps the flags of one case out of the next.
    for (const Case& c : cases) {
        std::unique_ptr<CDataArray> p = MakeProject();
        p->m_nWindowMode = c.mode;
        p->m_dwWindowFlags = c.windowFlags;
        p->m_dwUninstallOthers = c.uninstallOthers;
        std::vector<uint8_t> s = Settings(*p, -1);
        EXPECT_EQ(c.expected, LoadU32(s.data() + kSettingsFlags)) << std::hex << c.windowFlags;
    }
}

// Pages 2, 3 and 4 each lose their slot for a different reason: blank text, no controls, and the
// hidden bit. Previewing page 3, 4 or 9 brings back that page alone. With preview 4, for example,
// pages 0, 1, 4, 5 and 6 have layouts while 2 and 3 still have none.
TEST(SetupSettings, PagesGetSlotsWhenUsedWithControlsOrPreviewed)
{
    std::unique_ptr<CDataArray> p = MakeProject();
    CData& v = *p->m_versions.GetAt(0);
    // Bit n of the page flags hides page n, so 1u << 4 takes out page 4.
    v.m_dwPageFlags = 1u << 4;                          // Confirmation hidden
    p->m_template.m_pages.GetAt(3)->m_controls.RemoveAll(); // Directory without controls
    (*v.m_texts[2])[3] = "  ";                          // no License text

    struct Case {
        int preview;
        // Entries not listed in a case are false. The loop below indexes this array up to
        // kLayoutSlotCount, so it must hold at least that many elements.
        bool slots[13];
    } cases[] = {
        {-1, {true, true, false, false, false, true, true}},
        {3, {true, true, false, true, false, true, true}},   // previewed without controls
        {4, {true, true, false, false, true, true, true}},
        {9, {true, true, false, false, false, true, true, false, false, true}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> s = Settings(*p, c.preview);
        for (uint32_t t = 0; t < kLayoutSlotCount; t++) {
            const uint8_t* layout = GetPageLayout(s.data(), (uint32_t)s.size(), t);
            EXPECT_EQ(c.slots[t], layout != nullptr) << "preview " << c.preview << " page " << t;
            if (layout) {
                // Page 3, when previewed without controls, has a layout with a count of 0, so
                // having a slot does not imply having controls.
                EXPECT_EQ(p->m_template.m_pages.GetAt(t)->m_controls.GetSize(), LoadU16(layout + kLayoutMainCount));
            }
        }
    }
}

// Follows the bytes of two pages. Page 0 has a top row of height 0 that still owns a control; page
// 6 has a visible top row and, as the last page with a slot, ends the record.
TEST(SetupSettings, PageLayoutHeadControlsAndTheHiddenTopRow)
{
    std::unique_ptr<CDataArray> p = MakeProject();
    CInstWizPageLayout& welcome = *p->m_template.m_pages.GetAt(0);
    welcome.m_dwFlags = 0x10 | 0x800;
    welcome.m_crBack = 0x111111;
    welcome.m_crText = 0x222222;
    welcome.m_crEditBack = 0x333333;
    // A width of 0 does not clear the left colour: it is still expected in the layout below.
    welcome.m_nLeftWidth = 0;
    welcome.m_crLeft = 0x444444;
    welcome.m_nTopHeight = 0;          // hidden top row that still has controls
    welcome.m_crTop = 0x555555;
    welcome.m_crTopText = 0x666666;
    welcome.m_strTopBitmap = "top.bmp";
    welcome.m_controls.Add(MakeControl(15, 7, 20));
    welcome.m_topControls.Add(MakeControl(1, 8, 30));
    CInstWizPageLayout& end = *p->m_template.m_pages.GetAt(6);
    end.m_nTopHeight = 58;
    end.m_topControls.Add(MakeControl(1, 9, 1));
    end.m_topControls.Add(MakeControl(1, 10, 2));

    std::vector<uint8_t> s = Settings(*p, -1);
    const uint8_t* w = GetPageLayout(s.data(), (uint32_t)s.size(), 0);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(0x810u, LoadU32(w + kLayoutFlags));
    EXPECT_EQ(0x111111u, LoadU32(w + kLayoutBackColour));
    EXPECT_EQ(0x222222u, LoadU32(w + kLayoutTextColour));
    EXPECT_EQ(0x333333u, LoadU32(w + kLayoutEditColour));
    EXPECT_EQ(0u, LoadU32(w + kLayoutLeftWidth));
    EXPECT_EQ(0x444444u, LoadU32(w + kLayoutLeftColour));
    EXPECT_EQ(0u, LoadU32(w + kLayoutTopHeight));
    EXPECT_EQ(0x555555u, LoadU32(w + kLayoutTopColour));
    EXPECT_EQ(0x666666u, LoadU32(w + kLayoutTopTextColour));
    EXPECT_EQ(0u, LoadU32(w + kLayoutTopBitmap));      // hidden row: its bitmap is not listed
    // Both main-pane controls count, the one from MakeProject and the one added here. The hidden
    // top row reports a count and offset of 0 although its control is in the record.
    EXPECT_EQ(2, LoadU16(w + kLayoutMainCount));
    EXPECT_EQ(0, LoadU16(w + kLayoutTopCount));
    EXPECT_EQ(kPageLayoutHeadSize, LoadU32(w + kLayoutMainOffset));
    EXPECT_EQ(0u, LoadU32(w + kLayoutTopOffset));
    ExpectControl(GetLayoutControl(w, 1, false), *welcome.m_controls.GetAt(1));
    // The hidden row's control follows the main-pane controls, before the next page.
    ExpectControl(w + kPageLayoutHeadSize + 2 * kControlTemplateSize, *welcome.m_topControls.GetAt(0));
    // Page 1 starts right after three controls, two from the main pane and one from the hidden
    // row. Code that works out the size of a layout from the stored counts would come out one
    // control short here.
    EXPECT_EQ(w + kPageLayoutHeadSize + 3 * kControlTemplateSize, GetPageLayout(s.data(), (uint32_t)s.size(), 1));

    const uint8_t* e = GetPageLayout(s.data(), (uint32_t)s.size(), 6);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(58u, LoadU32(e + kLayoutTopHeight));
    EXPECT_EQ(2, LoadU16(e + kLayoutTopCount));
    // Page 6 has one main-pane control, so its top row starts one control after the layout head.
    // This offset counts from the start of the layout, not of the record.
    EXPECT_EQ(kPageLayoutHeadSize + kControlTemplateSize, LoadU32(e + kLayoutTopOffset));
    ExpectControl(GetLayoutControl(e, 1, true), *end.m_topControls.GetAt(1));
    // One main-pane and two top-row controls bring the layout exactly to the end of the body, so
    // nothing may follow the last page.
    EXPECT_EQ(s.data() + s.size(), e + kPageLayoutHeadSize + 3 * kControlTemplateSize);
}

namespace {

// Writes the whole header part of the project and reads it back.
std::vector<ReadBackRecord> ProjectRecords(const CDataArray& project, int preview = -1)
{
    return WriteAndReadBack([&](CPackWriter& w, CFile&) { WriteProjectToPackage(w, project, preview); });
}

// Collects one bitmap field from all the layout slots. Stored indexes start at 1 and 0 means no
// bitmap, so 99 marks a page without a layout and keeps the two cases apart.
std::vector<uint32_t> PageBitmaps(const std::vector<uint8_t>& s, uint32_t field)
{
    std::vector<uint32_t> indexes;
    for (uint32_t t = 0; t < kLayoutSlotCount; t++) {
        const uint8_t* l = GetPageLayout(s.data(), (uint32_t)s.size(), t);
        indexes.push_back(l ? LoadU32(l + field) : 99);
    }
    return indexes;
}

}  // namespace

// Paths that differ in letter case alone must share one entry. Pages 7 to 9 name the file too, but
// they have no slot and are not looked at.
TEST(WizardBitmaps, OneFileSharedByEveryPageIsStoredOnce)
{
    std::vector<uint8_t> bmp = MakeBitmapFile(4, 3, 24, 0x5A);
    WriteFileBytes("left.bmp", bmp);
    std::unique_ptr<CDataArray> p = MakeProject();
    for (int t = 0; t < 10; t++) {
        CInstWizPageLayout& l = *p->m_template.m_pages.GetAt(t);
        l.m_nLeftWidth = 164;
        l.m_strLeftBitmap = (t % 2) ? "LEFT.BMP" : "left.bmp";   // letter case differs
    }
    std::vector<ReadBackRecord> records = ProjectRecords(*p);
    std::vector<uint8_t> s = OnlyRecord(records, kRecordSetupSettings).body;
    std::vector<uint32_t> left = PageBitmaps(s, kLayoutLeftBitmap);
    for (int t = 0; t <= 6; t++)
        EXPECT_EQ(1u, left[t]) << t;
    const std::vector<uint8_t>& wb = OnlyRecord(records, kRecordWizardBitmaps).body;
    // Four bytes for the number of bitmaps and four for the offset of the single one.
    ASSERT_GE(wb.size(), 8u);
    EXPECT_EQ(1u, LoadU32(wb.data()));
    uint32_t available = 0;
    const uint8_t* stored = GetWizardBitmap(wb.data(), (uint32_t)wb.size(), 1, &available);
    ASSERT_NE(nullptr, stored);
    // The 14 bytes are the bitmap file header, which the wizard record drops. With one bitmap
    // stored, what is left of the record is exactly the rest of the file.
    ASSERT_EQ(bmp.size() - 14, available);
    EXPECT_EQ(0, memcmp(stored, bmp.data() + 14, available));   // no file header
}

// Indexes are given at the first use of a path, page by page, left before top: cut.bmp 1, a.bmp 2,
// text.bmp 3, missing.bmp 4, b.bmp 5. A file that can't be used keeps its index and gets an offset
// of 0, so the indexes already stored in the page layouts stay valid.
TEST(WizardBitmaps, DistinctFilesInPageOrderAndBadFilesLeftOut)
{
    std::vector<uint8_t> good = MakeBitmapFile(2, 2, 8, 1);
    WriteFileBytes("a.bmp", good);
    WriteFileBytes("b.bmp", MakeBitmapFile(3, 1, 32, 2));
    std::vector<uint8_t> cut = MakeBitmapFile(8, 8, 24, 3);
    // One byte short is enough to make the file unusable.
    cut.resize(cut.size() - 1);
    WriteFileBytes("cut.bmp", cut);
    WriteFileBytes("text.bmp", std::vector<uint8_t>(100, 'x'));
    // Removes a file that an earlier run may have left behind. The result doesn't matter, as the
    // file is usually absent.
    DeleteFileA("missing.bmp");

    std::unique_ptr<CDataArray> p = MakeProject();
    struct PageBitmap {
        int page;
        int leftWidth;
        const char* left;
        int topHeight;
        const char* top;
    } pages[] = {
        {0, 100, "cut.bmp", 50, "a.bmp"},
        {1, 0, "b.bmp", 50, ""},              // no left column, empty top path
        {3, 100, "text.bmp", 50, "missing.bmp"},
        {4, 100, "A.BMP", 50, "b.bmp"},
        {5, 100, "unused.bmp", 0, "unused.bmp"},
    };
    for (const PageBitmap& pb : pages) {
        CInstWizPageLayout& l = *p->m_template.m_pages.GetAt(pb.page);
        l.m_nLeftWidth = pb.leftWidth;
        l.m_strLeftBitmap = pb.left;
        l.m_nTopHeight = pb.topHeight;
        l.m_strTopBitmap = pb.top;
    }
    p->m_template.m_pages.GetAt(5)->m_controls.RemoveAll();   // page 5 is not written

    std::vector<ReadBackRecord> records = ProjectRecords(*p);
    std::vector<uint8_t> s = OnlyRecord(records, kRecordSetupSettings).body;
    std::vector<uint32_t> left = PageBitmaps(s, kLayoutLeftBitmap);
    std::vector<uint32_t> top = PageBitmaps(s, kLayoutTopBitmap);
    EXPECT_EQ(1u, left[0]);   // cut.bmp
    EXPECT_EQ(2u, top[0]);    // a.bmp
    // Page 1 names b.bmp but has no left column, so the path is not listed here. Otherwise b.bmp
    // would have taken index 3.
    EXPECT_EQ(0u, left[1]);
    EXPECT_EQ(0u, top[1]);
    EXPECT_EQ(3u, left[3]);   // text.bmp
    EXPECT_EQ(4u, top[3]);    // missing.bmp
    EXPECT_EQ(2u, left[4]);   // a.bmp again
    EXPECT_EQ(5u, top[4]);    // b.bmp
    EXPECT_EQ(99u, left[5]);

    const std::vector<uint8_t>& wb = OnlyRecord(records, kRecordWizardBitmaps).body;
    // The count and five offsets of four bytes each make 24 bytes. The offset of bitmap n is at 4
    // * n, so the zeros checked at 4, 12 and 16 belong to bitmaps 1, 3 and 4.
    ASSERT_GE(wb.size(), 24u);
    EXPECT_EQ(5u, LoadU32(wb.data()));
    uint32_t available = 0;
    EXPECT_EQ(nullptr, GetWizardBitmap(wb.data(), (uint32_t)wb.size(), 1, &available));
    EXPECT_EQ(0u, LoadU32(wb.data() + 4));
    const uint8_t* a = GetWizardBitmap(wb.data(), (uint32_t)wb.size(), 2, &available);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0, memcmp(a, good.data() + 14, good.size() - 14));
    EXPECT_EQ(0u, LoadU32(wb.data() + 12));
    EXPECT_EQ(0u, LoadU32(wb.data() + 16));
    EXPECT_NE(nullptr, GetWizardBitmap(wb.data(), (uint32_t)wb.size(), 5, &available));
    // A header of 40 bytes and one row of three 32-bit pixels, 12 bytes.
    EXPECT_EQ(available, 40u + 12u);   // the last bitmap ends the record
}

// The record is left out altogether, not written with a count of 0, and the settings record is
// then the only one in the header part.
TEST(WizardBitmaps, NoRecordWithoutBitmaps)
{
    std::unique_ptr<CDataArray> p = MakeProject();
    std::vector<ReadBackRecord> records = ProjectRecords(*p);
    EXPECT_TRUE(RecordsWithId(records, kRecordWizardBitmaps).empty());
    EXPECT_EQ(1u, records.size());
}

// Five bitmaps go in and two are usable. The others have an empty path, a file cut short and a
// file that doesn't exist, and they must appear neither in the size list nor as bitmap records.
TEST(Background, FullScreenWritesTitleStyleAndUsableBitmaps)
{
    std::vector<uint8_t> small = MakeBitmapFile(8, 6, 24, 7);
    std::vector<uint8_t> large = MakeBitmapFile(16, 12, 8, 9);
    WriteFileBytes("bk800.bmp", small);
    WriteFileBytes("bk1280.bmp", large);
    std::vector<uint8_t> cut = large;
    // The file and info headers take 54 bytes, so at 60 the headers are whole but the data after
    // them is not.
    cut.resize(60);
    WriteFileBytes("bkcut.bmp", cut);

    std::unique_ptr<CDataArray> p = MakeProject();
    p->m_nWindowMode = WINMODE_FULLSCREEN;
    p->m_strBkdTitle = "My product";
    p->m_crShadow = 0x010203;
    p->m_crText = 0x040506;
    p->m_dwWindowFlags = WF_TITLERIGHT;
    p->m_bitmaps.Add(new CBkdBitmap("bk800.bmp", 800, 600));
    p->m_bitmaps.Add(new CBkdBitmap("", 1024, 768));
    p->m_bitmaps.Add(new CBkdBitmap("bkcut.bmp", 1600, 1200));
    p->m_bitmaps.Add(new CBkdBitmap("nothere.bmp", 640, 480));
    p->m_bitmaps.Add(new CBkdBitmap("bk1280.bmp", 1280, 1024));

    std::vector<ReadBackRecord> records = ProjectRecords(*p);
    std::vector<uint16_t> order;
    for (const ReadBackRecord& r : records)
        order.push_back(r.id);
    EXPECT_EQ((std::vector<uint16_t>{kRecordSetupSettings, kRecordBackgroundTitle,
                                     kRecordBackgroundTitleStyle, kRecordBackgroundSizes,
                                     kRecordBackgroundBitmap, kRecordBackgroundBitmap}),
              order);
    const std::vector<uint8_t>& title = OnlyRecord(records, kRecordBackgroundTitle).body;
    // The length of 11 takes in the terminating null, which is stored with the ten characters of
    // the title.
    EXPECT_EQ(std::string("My product", 11), std::string(title.begin(), title.end()));
    const std::vector<uint8_t>& style = OnlyRecord(records, kRecordBackgroundTitleStyle).body;
    ASSERT_EQ(kBackgroundTitleStyleSize, style.size());
    EXPECT_EQ(0x010203u, LoadU32(&style[kTitleShadowColour]));
    EXPECT_EQ(0x040506u, LoadU32(&style[kTitleTextColour]));
    EXPECT_EQ(1u, LoadU32(&style[kTitleRightAligned]));
    EXPECT_EQ(0, memcmp(&style[kTitleFont], &p->m_titleFont, kLogFontSize));

    const std::vector<uint8_t>& sizes = OnlyRecord(records, kRecordBackgroundSizes).body;
    // A count of four bytes, then a width and height of four bytes each for the two bitmaps. The
    // sizes are those given to CBkdBitmap, such as 800 x 600, not the 8 x 6 pixels of the file.
    ASSERT_EQ(4u + 16u, sizes.size());
    EXPECT_EQ(2u, LoadU32(&sizes[0]));
    EXPECT_EQ(800u, LoadU32(&sizes[4]));
    EXPECT_EQ(600u, LoadU32(&sizes[8]));
    EXPECT_EQ(1280u, LoadU32(&sizes[12]));
    EXPECT_EQ(1024u, LoadU32(&sizes[16]));
    // The bitmap records stand in the same order as the size list, which is what lets the index
    // from ChooseBackgroundBitmap, counted from 0, pick the matching record.
    std::vector<const ReadBackRecord*> bitmaps = RecordsWithId(records, kRecordBackgroundBitmap);
    EXPECT_EQ(small, bitmaps[0]->body);   // whole files, file header included
    EXPECT_EQ(large, bitmaps[1]->body);
    // Setup on a 1024 x 768 screen keeps the second bitmap.
    EXPECT_EQ(1, ChooseBackgroundBitmap(sizes.data(), (uint32_t)sizes.size(), 1024, 768));
}

// Gives neighbouring pixels different colours, so that pixels read from a shifted position don't
// match. Pixel (0, 0) is 0x2D and (1, 0) is 0x1F3D2; the mask keeps 24 bits.
uint32_t GapPixel(int x, int y)
{
    return (uint32_t)(x * 0x1F3A5 + y * 0x61C4B + 0x2D) & 0xFFFFFF;
}

// Bitmap files whose pixels do not follow their colour table directly (which the file format
// allows, and the builder's preview honours) are stored with the pixels right behind the table,
// where the installation program reads them: the wizard's copy and the background's whole file
// give Setup's reader the file's own pixels. Files whose stated offset is impossible are left out.
TEST(WizardBitmaps, PixelsAfterAGapAreStoredWhereSetupReadsThem)
{
    struct Case
    {
        const char* what;
        bmptest::BmpSpec spec;
        bool stored;
    };
    std::vector<Case> cases;
    // The returned reference points into the vector and holds until the next add, which may move
    // the elements. Finish changing one case before adding another.
    auto add = [&](const char* what, uint16_t bits, uint32_t gap, bool stored) -> bmptest::BmpSpec& {
        Case c{what, {}, stored};
        c.spec.width = 5;
        c.spec.height = 3;
        c.spec.bits = bits;
        c.spec.gap = gap;
        c.spec.pixel = GapPixel;
        cases.push_back(c);
        return cases.back().spec;
    };
    add("24 bits, gap", 24, 6, true);
    add("8 bits, 4 colours, gap", 8, 10, true).clrUsed = 4;
    bmptest::BmpSpec& fields = add("16-bit fields, gap", 16, 2, true);
    // Bit fields put three colour masks of four bytes between the info header and the pixels, so
    // here the gap comes after the masks.
    fields.compression = BI_BITFIELDS;
    fields.masks = {0xF800, 0x07E0, 0x001F};
    // A colour table above 8 bits per pixel is read by neither side: it goes with the gap.
    add("24 bits, unused table", 24, 8, true).clrUsed = 2;
    add("1 bit, no gap", 1, 0, true);
    add("8 bits, offset inside the table", 8, 0, false).offsetDelta = -4;
    add("24 bits, pixels past the end", 24, 0, false).offsetDelta = 8;

    for (const Case& c : cases) {
        const std::string file = bmptest::MakeBmp(c.spec);
        const std::vector<uint8_t> bytes(file.begin(), file.end());
        // The two files that are to be left out pass this check as well, which shows that it is
        // their pixel offset that excludes them.
        ASSERT_TRUE(IsCompleteBitmapFile(bytes.data(), (uint32_t)bytes.size())) << c.what;
        // Rows are padded to a multiple of four bytes. Five pixels take 16 bytes at 24 bits, 12 at
        // 16 bits, 8 at 8 bits and 4 at 1 bit.
        const uint32_t rows = 3, stride = (5 * c.spec.bits + 31) / 32 * 4;
        const uint32_t offset = LoadU32(&bytes[10]);
        // Takes the expected pixels from where the file says they are. The limits keep the range
        // inside the buffer for the case whose offset points too far.
        const std::vector<uint8_t> pixels(bytes.begin() + std::min<size_t>(offset, bytes.size()),
                                          bytes.begin() + std::min<size_t>(offset + rows * stride, bytes.size()));
        WriteFileBytes("gap.bmp", bytes);
        std::unique_ptr<CDataArray> p = MakeProject();
        CInstWizPageLayout& welcome = *p->m_template.m_pages.GetAt(0);
        welcome.m_nLeftWidth = 164;
        welcome.m_strLeftBitmap = "gap.bmp";
        p->m_nWindowMode = WINMODE_FULLSCREEN;
        p->m_bitmaps.Add(new CBkdBitmap("gap.bmp", 800, 600));
        std::vector<ReadBackRecord> records = ProjectRecords(*p);
        std::vector<const ReadBackRecord*> background = RecordsWithId(records, kRecordBackgroundBitmap);
        const std::vector<uint8_t>& wb = OnlyRecord(records, kRecordWizardBitmaps).body;
        uint32_t available = 0;
        const uint8_t* wizard = GetWizardBitmap(wb.data(), (uint32_t)wb.size(), 1, &available);
        // The wizard record exists even here, because the path is listed on the page and
        // OnlyRecord has found it; just the bitmap is absent. The background has no such list, so
        // its record is missing.
        if (!c.stored) {
            EXPECT_EQ(nullptr, wizard) << c.what;
            EXPECT_TRUE(background.empty()) << c.what;
            continue;
        }
        ASSERT_NE(nullptr, wizard) << c.what;
        const uint8_t* bits = GetDibBits(wizard, available);
        ASSERT_NE(nullptr, bits) << c.what;
        EXPECT_EQ(pixels, std::vector<uint8_t>(bits, bits + pixels.size())) << c.what;

        ASSERT_EQ(1u, background.size()) << c.what;
        const std::vector<uint8_t>& whole = background[0]->body;
        ASSERT_GT(whole.size(), 14u) << c.what;
        // GetDibBits expects a DIB without a file header. The wizard's copy is already one, while
        // the background record holds a whole file and has to be entered 14 bytes in.
        const uint8_t* shown = GetDibBits(whole.data() + 14, (uint32_t)whole.size() - 14);
        ASSERT_NE(nullptr, shown) << c.what;
        EXPECT_EQ(pixels, std::vector<uint8_t>(shown, shown + pixels.size())) << c.what;
        // Still a bitmap file that says where its pixels are and how long it is.
        EXPECT_EQ('B', whole[0]) << c.what;
        EXPECT_EQ('M', whole[1]) << c.what;
        // Closing the gap moves the pixels and shortens the file, so the offset at byte 10 and the
        // file size at byte 2 must match the new layout, not the source file.
        EXPECT_EQ((uint32_t)(shown - whole.data()), LoadU32(&whole[10])) << c.what;
        EXPECT_EQ((uint32_t)whole.size(), LoadU32(&whole[2])) << c.what;
        // Everything between the file header and the pixels must be the same in both copies,
        // including any colour table or masks.
        EXPECT_EQ(0, memcmp(whole.data() + 14, wizard, shown - whole.data() - 14)) << c.what;
        // A file laid out as Setup reads it is kept byte for byte.
        if (c.spec.gap == 0) {
            EXPECT_EQ(bytes, whole) << c.what;
        }
    }
}

// Checks two separate reasons for writing nothing: a title and a good bitmap are ignored outside
// full-screen mode, and in full-screen mode an empty title with no usable bitmap leaves out the
// title style and the size list as well.
TEST(Background, OtherWindowModesAndUnusableBitmapsWriteNoBackgroundRecords)
{
    WriteFileBytes("bkok.bmp", MakeBitmapFile(8, 6, 24, 7));
    std::unique_ptr<CDataArray> p = MakeProject();
    p->m_nWindowMode = WINMODE_SMALL;
    p->m_strBkdTitle = "Title";
    p->m_bitmaps.Add(new CBkdBitmap("bkok.bmp", 800, 600));
    std::vector<ReadBackRecord> records = ProjectRecords(*p);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(kRecordSetupSettings, records[0].id);

    p->m_nWindowMode = WINMODE_FULLSCREEN;
    p->m_strBkdTitle.Empty();
    p->m_bitmaps.GetAt(0)->m_strPath = "nothere.bmp";
    records = ProjectRecords(*p);
    ASSERT_EQ(1u, records.size());
}

// The four-byte body holds the page in its first 16 bits and the version in the next 16. The whole
// wizard is stored as page 0xFFFF.
TEST(PreviewSelector, PageAndVersionUnpacked)
{
    std::vector<ReadBackRecord> records = WriteAndReadBack(
        [](CPackWriter& w, CFile& f) { WritePreviewSelector(w, f, kPreviewWholeWizard, 3); });
    const ReadBackRecord& r = OnlyRecord(records, kRecordPreviewSelector);
    EXPECT_EQ(0, r.flags);
    ASSERT_EQ(4u, r.body.size());
    EXPECT_EQ(0xFFFF, LoadU16(&r.body[0]));
    EXPECT_EQ(3, LoadU16(&r.body[2]));
}

// The old entry must be gone, not kept in front of the copies. The pointers must differ too: the
// destination gets objects of its own, so changing an entry in one list leaves the other as it
// was.
TEST(Background, CopyBkdBitmapArrayReplacesTheList)
{
    CBkdBitmapArray source, destination;
    source.Add(new CBkdBitmap("a.bmp", 800, 600));
    source.Add(new CBkdBitmap("b.bmp", 1024, 768));
    destination.Add(new CBkdBitmap("old.bmp", 1, 1));
    CopyBkdBitmapArray(destination, source);
    ASSERT_EQ(2, destination.GetSize());
    EXPECT_STREQ("b.bmp", (LPCSTR)destination.GetAt(1)->m_strPath);
    EXPECT_EQ(768, destination.GetAt(1)->m_nHeight);
    EXPECT_NE(source.GetAt(0), destination.GetAt(0));
}

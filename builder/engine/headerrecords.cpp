// Writing the settings, page layouts, wizard bitmaps and background records of a package.
#include "headerrecords.h"

#include "package_records.h"
#include "versionrecords.h"

namespace {

// The 1-based position of path in the list (letter case ignored), appended when new.
DWORD BitmapIndex(CStringArray& bitmaps, const CString& path)
{
    // Positions start at 1 because a layout stores 0 for no bitmap. Pages that share a path get
    // the same number, so the bitmap is stored once.
    for (INT_PTR i = 0; i < bitmaps.GetSize(); i++) {
        if (bitmaps.GetAt(i).CompareNoCase(path) == 0)
            return (DWORD)(i + 1);
    }
    return (DWORD)(bitmaps.Add(path) + 1);
}

void WritePageLayout(CMemFile& file, const CInstWizPageLayout& page, CStringArray& bitmaps)
{
    DWORD leftBitmap = 0, topBitmap = 0;
    // A strip without width shows no bitmap, so its path is not added to the list and its file is
    // not packed. The top strip follows the same rule with its height.
    if (page.m_nLeftWidth != 0 && !page.m_strLeftBitmap.IsEmpty())
        leftBitmap = BitmapIndex(bitmaps, page.m_strLeftBitmap);
    if (page.m_nTopHeight != 0 && !page.m_strTopBitmap.IsEmpty())
        topBitmap = BitmapIndex(bitmaps, page.m_strTopBitmap);

    DWORD mainCount = (DWORD)page.m_controls.GetSize();
    bool topRow = page.m_nTopHeight != 0;
    BYTE head[kPageLayoutHeadSize] = {};
    StoreU32(head + kLayoutFlags, page.m_dwFlags);
    StoreU32(head + kLayoutBackColour, page.m_crBack);
    StoreU32(head + kLayoutTextColour, page.m_crText);
    StoreU32(head + kLayoutEditColour, page.m_crEditBack);
    StoreU32(head + kLayoutLeftWidth, (DWORD)page.m_nLeftWidth);
    StoreU32(head + kLayoutLeftColour, page.m_crLeft);
    StoreU32(head + kLayoutLeftBitmap, leftBitmap);
    StoreU32(head + kLayoutTopHeight, (DWORD)page.m_nTopHeight);
    StoreU32(head + kLayoutTopColour, page.m_crTop);
    StoreU32(head + kLayoutTopTextColour, page.m_crTopText);
    StoreU32(head + kLayoutTopBitmap, topBitmap);
    StoreU16(head + kLayoutMainCount, (WORD)mainCount);
    // A hidden top row is announced with count 0 and offset 0, although its controls are still
    // written.
    StoreU16(head + kLayoutTopCount, topRow ? (WORD)page.m_topControls.GetSize() : 0);
    StoreU32(head + kLayoutMainOffset, kPageLayoutHeadSize);
    // Offsets count from the start of this layout, not of the record. With 3 main controls the top
    // row begins at the head size plus 3 control templates.
    StoreU32(head + kLayoutTopOffset,
             topRow ? kPageLayoutHeadSize + kControlTemplateSize * mainCount : 0);
    file.Write(head, sizeof head);
    // Main controls have to come first, since the top offset above assumes them directly behind
    // the head.
    WriteInstWizControls(page.m_controls, file);
    // The top-row controls follow even when the top row is hidden.
    WriteInstWizControls(page.m_topControls, file);
}

}  // namespace

void WriteInstWizControl(const CInstWizControl& control, CFile& file)
{
    // The buffer is not cleared, so its content comes entirely from the stores below. A field
    // added to the template needs its store here, or undefined bytes reach the package.
    BYTE b[kControlTemplateSize];
    StoreU16(b + kControlKind, control.m_wKind);
    StoreU16(b + kControlId, control.m_wId);
    StoreU32(b + kControlStyle, control.m_dwStyle);
    StoreU32(b + kControlExStyle, control.m_dwExStyle);
    StoreU32(b + kControlFlags, control.m_dwFlags);
    StoreU32(b + kControlLeft, (DWORD)control.m_rect.left);
    StoreU32(b + kControlTop, (DWORD)control.m_rect.top);
    StoreU32(b + kControlRight, (DWORD)control.m_rect.right);
    StoreU32(b + kControlBottom, (DWORD)control.m_rect.bottom);
    file.Write(b, sizeof b);
}

void WriteInstWizControls(const CInstWizControlArray& controls, CFile& file)
{
    // No count goes with the controls; whoever calls this has to store it in a head, as the page
    // layouts and the bar do.
    for (INT_PTR i = 0; i < controls.GetSize(); i++)
        WriteInstWizControl(*controls.GetAt(i), file);
}

DWORD GetSetupSettingsFlags(const CDataArray& project)
{
    // Window flags and settings flags use separate bit assignments, so each pair is translated on
    // its own and window flags without a pair are dropped.
    static const struct {
        DWORD windowFlag;
        DWORD settingsFlag;
    } map[] = {
        {0x1, kSetupGradient},           {0x2, kSetupMaximised},
        {0x4, kSetupCaption},            {0x8, kSetupStretch},
        {0x80, kSetupTiled},             {0x10, kSetupCentreHorizontally},
        {0x20, kSetupAlignRight},        {0x100, kSetupCentreVertically},
        {0x200, kSetupAlignBottom},      {0x1000, kSetupSilentAsksRestart},
    };
    DWORD flags = kSetupAlwaysSet;
    if (project.m_dwUninstallOthers)
        flags |= kSetupUninstallOthers;
    if (project.m_nWindowMode == WINMODE_FULLSCREEN)
        flags |= kSetupFullScreen;
    for (const auto& m : map) {
        if (project.m_dwWindowFlags & m.windowFlag)
            flags |= m.settingsFlag;
    }
    return flags;
}

void WriteSetupSettings(CPackWriter& writer, const CDataArray& project, int previewPage,
                        CStringArray& bitmaps)
{
    const CInstWizTemplate& tpl = project.m_template;
    BYTE head[kSetupSettingsHeadSize] = {};
    StoreU32(head + kSettingsFlags, GetSetupSettingsFlags(project));
    StoreU32(head + kSettingsColour1, project.m_crBack1);
    StoreU32(head + kSettingsColour2, project.m_crBack2);
    StoreU32(head + kSettingsWizardWidth, (DWORD)tpl.m_nWidth);
    StoreU32(head + kSettingsWizardHeight, (DWORD)tpl.m_nHeight);
    StoreU32(head + kSettingsWizardFlags, tpl.m_dwFlags);
    // The font is copied as raw memory, so a structure of another size would shift or cut the
    // stored field.
    static_assert(sizeof(LOGFONTA) == kLogFontSize, "LOGFONT is stored as 60 bytes");
    memcpy(head + kSettingsFont, &tpl.m_font, kLogFontSize);
    StoreU32(head + kSettingsBarColour, tpl.m_crBar);
    StoreU32(head + kSettingsBarHeight, (DWORD)tpl.m_nBarHeight);
    StoreU32(head + kSettingsBarCount, (DWORD)tpl.m_barControls.GetSize());
    StoreU32(head + kSettingsBarOffset, kSetupSettingsHeadSize);

    CMemFile file;
    // The head is written now to reserve its place, since the layout offsets are known only once
    // the layouts are written. It is written again at the end.
    file.Write(head, sizeof head);
    WriteInstWizControls(tpl.m_barControls, file);

    // Page types that occur in some version's page sequence.
    bool used[256] = {};
    for (INT_PTR v = 0; v < project.m_versions.GetSize(); v++) {
        BYTE sequence[kPageSequenceSize];
        GetPageSequence(*project.m_versions.GetAt(v), project, sequence);
        // A sequence that fills the whole array has no end mark, hence the bound on i.
        for (UINT i = 0; i < kPageSequenceSize && sequence[i] != kPageSequenceEnd; i++)
            used[sequence[i]] = true;
    }

    for (INT_PTR p = 0; p < tpl.m_pages.GetSize(); p++) {
        const CInstWizPageLayout& page = *tpl.m_pages.GetAt(p);
        // The page number selects an offset slot in the head, so a number outside the slots would
        // write over other memory.
        if (page.m_nPage < 0 || page.m_nPage >= (int)kLayoutSlotCount)
            continue;
        // The preview page is written even without controls or when no version shows it. Other
        // pages need both controls and a place in some version's sequence.
        bool written = page.m_nPage == previewPage ||
                       (page.m_controls.GetSize() > 0 && used[page.m_nPage]);
        if (!written)
            continue;
        // The position is taken before the layout is written. It is never 0, as the head comes
        // first, so a slot left at 0 marks a page without a layout. Of two layouts with the same
        // page number, the later one keeps the slot.
        StoreU32(head + kSettingsLayouts + 4 * page.m_nPage, (DWORD)file.GetPosition());
        WritePageLayout(file, page, bitmaps);
    }

    // Writing the head over its first copy fills in the offsets and leaves the layouts behind it
    // in place.
    file.SeekToBegin();
    file.Write(head, sizeof head);
    std::vector<BYTE> bytes = MemFileBytes(file);
    writer.Write(kRecordSetupSettings, bytes.data(), (uint32_t)bytes.size(), 0);
}

bool ReadBitmapFile(const char* path, std::vector<BYTE>& data)
{
    data.clear();
    CFile file;
    if (!path || !*path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    try {
        ULONGLONG length = file.GetLength();
        // The limit keeps the length within the 32-bit counts used for reading and checking.
        if (length > 0x7FFFFFFF) {
            file.Close();
            return false;
        }
        data.resize((size_t)length);
        UINT got = data.empty() ? 0 : file.Read(data.data(), (UINT)data.size());
        file.Close();
        // The completeness check has to run first, because CloseBitmapGap reads header fields
        // without testing the length. A file that came back shorter than its reported length is
        // refused before either.
        if (got != data.size() || !IsCompleteBitmapFile(data.data(), (uint32_t)data.size()) ||
            !CloseBitmapGap(data)) {
            data.clear();
            return false;
        }
    } catch (CFileException* e) {
        e->Delete();
        file.Abort();
        data.clear();
        return false;
    }
    return true;
}

bool CloseBitmapGap(std::vector<BYTE>& file)
{
    // Offsets below count from the information header: 4 width, 8 height, 14 bits per pixel, 16
    // compression, 20 image size, 32 colours used.
    const BYTE* info = file.data() + kBitmapFileHeaderSize;
    const uint32_t bitCount = LoadU16(info + 14);
    const uint32_t compression = LoadU32(info + 16);
    const uint32_t coloursUsed = LoadU32(info + 32);
    // What both readers take from behind the information header.
    uint64_t table = 0;
    // Bit fields put three 4-byte masks behind the header. Up to 8 bits per pixel there is a
    // palette of 4-byte entries, where 0 colours used means the full number: 8 bits give 256
    // entries, or 1024 bytes.
    if (compression == BI_BITFIELDS)
        table = 12;
    else if (bitCount <= 8)
        table = 4 * (uint64_t)(coloursUsed ? coloursUsed : 1u << bitCount);
    uint64_t pixels;
    // The length of run-length data does not follow from width and height, so the header's image
    // size is used.
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        pixels = LoadU32(info + 20);
    } else {
        // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, which round up to 8
        // words, or 32 bytes.
        uint64_t row = ((uint64_t)LoadU32(info + 4) * bitCount + 31) / 32 * 4;
        pixels = row * LoadU32(info + 8);
    }
    const uint64_t head = kBitmapFileHeaderSize + kBitmapInfoHeaderSize + table;
    const uint64_t offset = LoadU32(file.data() + 10);
    // The offset is compared with the file size before the subtraction, which would otherwise wrap
    // for an offset past the end.
    if (offset < head || offset > file.size() || pixels > file.size() - offset)
        return false;
    // Above 8 bits a palette is only a hint and is not counted in head. Example: a 24-bit file
    // with 16 colours has its pixels at 118 while head is 54; the 64 palette bytes go and the
    // colour count becomes 0, so that the header no longer announces them.
    const bool tableUnused = bitCount > 8 && coloursUsed != 0;
    if (offset == head && !tableUnused)
        return true;
    // Just the headers, the counted table and the pixels are copied, so bytes after the pixels go
    // as well. A file that returned above keeps them.
    std::vector<BYTE> packed(file.begin(), file.begin() + (size_t)head);
    packed.insert(packed.end(), file.begin() + (size_t)offset,
                  file.begin() + (size_t)(offset + pixels));
    // The file header's total size and pixel offset have to follow the shortened layout.
    StoreU32(packed.data() + 2, (uint32_t)packed.size());
    StoreU32(packed.data() + 10, (uint32_t)head);
    if (tableUnused)
        StoreU32(packed.data() + kBitmapFileHeaderSize + 32, 0);
    file.swap(packed);
    return true;
}

void WriteWizardBitmaps(CPackWriter& writer, const CStringArray& bitmaps)
{
    DWORD count = (DWORD)bitmaps.GetSize();
    // The count and one offset for each bitmap form the front of the record. They are written
    // first to reserve the space and again once the offsets are known.
    std::vector<BYTE> offsets(4 + 4 * (size_t)count, 0);
    StoreU32(offsets.data(), count);
    CMemFile file;
    file.Write(offsets.data(), (UINT)offsets.size());
    for (DWORD i = 0; i < count; i++) {
        std::vector<BYTE> bmp;
        // An unreadable bitmap keeps its place with offset 0. Closing the gap would shift the
        // 1-based numbers that the page layouts already hold.
        if (!ReadBitmapFile(bitmaps.GetAt(i), bmp))
            continue;
        StoreU32(offsets.data() + 4 + 4 * i, (DWORD)file.GetPosition());
        // The file header is left out, so each offset points at an information header.
        file.Write(bmp.data() + kBitmapFileHeaderSize, (UINT)(bmp.size() - kBitmapFileHeaderSize));
    }
    file.SeekToBegin();
    file.Write(offsets.data(), (UINT)offsets.size());
    std::vector<BYTE> bytes = MemFileBytes(file);
    writer.Write(kRecordWizardBitmaps, bytes.data(), (uint32_t)bytes.size(), 0);
}

void WriteBkdBitmapsToPackage(const CBkdBitmapArray& bitmaps, CPackWriter& writer)
{
    // First pass: the usable entries and their files.
    std::vector<std::vector<BYTE>> files;
    CMemFile sizes;
    // The count holds the first four bytes until the usable bitmaps are known.
    PutU32(sizes, 0);
    for (INT_PTR i = 0; i < bitmaps.GetSize(); i++) {
        const CBkdBitmap& b = *bitmaps.GetAt(i);
        std::vector<BYTE> data;
        // A skipped bitmap adds neither a file nor a size pair, which keeps the pairs and the
        // bitmap records in step.
        if (b.m_strPath.IsEmpty() || !ReadBitmapFile(b.m_strPath, data))
            continue;
        files.push_back(std::move(data));
        PutU32(sizes, (DWORD)b.m_nWidth);
        PutU32(sizes, (DWORD)b.m_nHeight);
    }
    // Without a usable bitmap not even the size record is written.
    if (files.empty())
        return;
    sizes.SeekToBegin();
    PutU32(sizes, (DWORD)files.size());
    std::vector<BYTE> bytes = MemFileBytes(sizes);
    writer.Write(kRecordBackgroundSizes, bytes.data(), (uint32_t)bytes.size(), 0);
    // Second pass: one record per pair, in the same order.
    for (const std::vector<BYTE>& data : files)
        writer.Write(kRecordBackgroundBitmap, data.data(), (uint32_t)data.size(), 0);
}

void CopyBkdBitmapArray(CBkdBitmapArray& destination, const CBkdBitmapArray& source)
{
    destination.CopyFrom(source);
}

void WriteProjectToPackage(CPackWriter& writer, const CDataArray& project, int previewPage)
{
    CStringArray bitmaps;
    // This call has to come first, because writing the page layouts is what fills the bitmap list.
    WriteSetupSettings(writer, project, previewPage, bitmaps);
    if (bitmaps.GetSize() > 0)
        WriteWizardBitmaps(writer, bitmaps);
    // The background title and bitmaps belong to full-screen mode; in other modes the package ends
    // its project records here.
    if (project.m_nWindowMode != WINMODE_FULLSCREEN)
        return;
    if (!project.m_strBkdTitle.IsEmpty()) {
        CString title = project.m_strBkdTitle;
        // The extra byte stores the terminating NUL with the title.
        writer.Write(kRecordBackgroundTitle, (LPCSTR)title, (uint32_t)title.GetLength() + 1, 0);
        BYTE style[kBackgroundTitleStyleSize] = {};
        StoreU32(style + kTitleShadowColour, project.m_crShadow);
        StoreU32(style + kTitleTextColour, project.m_crText);
        StoreU32(style + kTitleRightAligned, (project.m_dwWindowFlags & WF_TITLERIGHT) ? 1 : 0);
        memcpy(style + kTitleFont, &project.m_titleFont, kLogFontSize);
        writer.Write(kRecordBackgroundTitleStyle, style, sizeof style, 0);
    }
    WriteBkdBitmapsToPackage(project.m_bitmaps, writer);
}

void WritePreviewSelector(CPackWriter& writer, CFile& file, WORD pageType, WORD version)
{
    BYTE body[kPreviewSelectorSize];
    StoreU16(body, pageType);
    StoreU16(body + 2, version);
    // The header goes through the writer but the body straight to the file, so the body lands
    // behind its header only when file is the one the writer writes to.
    writer.WriteHeader(kRecordPreviewSelector, sizeof body, 0);
    file.Write(body, sizeof body);
}

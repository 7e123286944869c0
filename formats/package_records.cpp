// Reading the package's header, version and file-entry records in memory.
#include "package_records.h"

const uint8_t* RecordPointer(const void* body, uint32_t length, uint32_t offset)
{
    if (!body || offset == 0 || offset >= length)
        return 0;
    return static_cast<const uint8_t*>(body) + offset;
}

const char* RecordString(const void* body, uint32_t length, uint32_t offset)
{
    const uint8_t* p = RecordPointer(body, length, offset);
    if (!p)
        return 0;
    // The scan stops at the body's end, so a missing NUL yields null instead of a string that runs
    // into foreign memory.
    for (uint32_t i = offset; i < length; ++i) {
        if (static_cast<const uint8_t*>(body)[i] == 0)
            return reinterpret_cast<const char*>(p);
    }
    return 0;
}

const char* RecordStringField(const void* body, uint32_t length, uint32_t fieldOffset)
{
    // Written as length - 4 because fieldOffset + 4 could wrap; the length test before it keeps
    // the subtraction valid.
    if (!body || length < 4 || fieldOffset > length - 4)
        return 0;
    return RecordString(body, length, LoadU32(static_cast<const uint8_t*>(body) + fieldOffset));
}

// ---- Page layouts ----------------------------------------------------------------------------

const uint8_t* GetPageLayout(const void* settings, uint32_t length, uint32_t pageType)
{
    // The head size covers the whole slot table: slot 12 starts at 126 + 48 = 174 and ends at 178,
    // so this one length test makes every slot readable.
    if (!settings || pageType >= kLayoutSlotCount || length < kSetupSettingsHeadSize)
        return 0;
    const uint8_t* base = static_cast<const uint8_t*>(settings);
    uint32_t offset = LoadU32(base + kSettingsLayouts + 4 * pageType);
    if (offset == 0 || offset > length || length - offset < kPageLayoutHeadSize)
        return 0;
    const uint8_t* layout = base + offset;
    uint32_t room = length - offset;
    // Control offsets count from the layout's head, so the end is compared with room, not length.
    // Three controls at offset 56 end at 56 + 3 * 32 = 152. The sum is taken in 64 bits because a
    // damaged offset near 2^32 would wrap to a small, acceptable end.
    uint64_t mainEnd = static_cast<uint64_t>(LoadU32(layout + kLayoutMainOffset)) +
                       static_cast<uint64_t>(LoadU16(layout + kLayoutMainCount)) * kControlTemplateSize;
    if (LoadU16(layout + kLayoutMainCount) != 0 && mainEnd > room)
        return 0;
    if (LoadU16(layout + kLayoutTopCount) != 0) {
        uint64_t topEnd = static_cast<uint64_t>(LoadU32(layout + kLayoutTopOffset)) +
                          static_cast<uint64_t>(LoadU16(layout + kLayoutTopCount)) * kControlTemplateSize;
        if (topEnd > room)
            return 0;
    }
    return layout;
}

// Takes no length and checks only the index, so layout must come from GetPageLayout, which has
// proved that the counted controls lie inside the settings body. With offset 56, control 2 is at
// 56 + 64 = 120.
const uint8_t* GetLayoutControl(const uint8_t* layout, uint32_t i, bool topRow)
{
    uint32_t count = LoadU16(layout + (topRow ? kLayoutTopCount : kLayoutMainCount));
    if (i >= count)
        return 0;
    uint32_t offset = LoadU32(layout + (topRow ? kLayoutTopOffset : kLayoutMainOffset));
    return layout + offset + i * kControlTemplateSize;
}

// ---- Bitmaps ---------------------------------------------------------------------------------

const uint8_t* GetWizardBitmap(const void* bitmaps, uint32_t length, uint32_t index,
                               uint32_t* available)
{
    // Cleared first, so that every null return leaves 0 bytes available.
    if (available)
        *available = 0;
    if (!bitmaps || index == 0 || length < 4)
        return 0;
    const uint8_t* base = static_cast<const uint8_t*>(bitmaps);
    uint32_t count = LoadU32(base);
    // The count fills the first u32, so the 1-based index times 4 lands directly on its offset:
    // index 1 reads byte 4. The whole table must fit, even if the wanted index is a low one.
    if (index > count || static_cast<uint64_t>(count) * 4 + 4 > length)
        return 0;
    uint32_t offset = LoadU32(base + 4 * index);
    const uint8_t* p = RecordPointer(bitmaps, length, offset);
    // A non-null p means offset < length, so this is at least 1. The bitmap's contents are not
    // looked at here; this number is the caller's bound for reading them.
    if (p && available)
        *available = length - offset;
    return p;
}

bool IsCompleteBitmapFile(const void* file, uint32_t length)
{
    if (!file || length < kBitmapFileHeaderSize + kBitmapInfoHeaderSize)
        return false;
    const uint8_t* info = static_cast<const uint8_t*>(file) + kBitmapFileHeaderSize;
    // Only the 40-byte header form is accepted, as the field positions and the colour table's
    // place below depend on it.
    if (LoadU32(info) != kBitmapInfoHeaderSize)
        return false;
    int32_t width = static_cast<int32_t>(LoadU32(info + 4));
    int32_t height = static_cast<int32_t>(LoadU32(info + 8));
    uint32_t bitCount = LoadU16(info + 14);
    uint32_t compression = LoadU32(info + 16);
    uint32_t imageSize = LoadU32(info + 20);
    uint32_t coloursUsed = LoadU32(info + 32);
    // Read as signed, so top-down bitmaps, which store a negative height, are refused too.
    if (width <= 0 || height <= 0)
        return false;

    // Colour table: the colours used, or the full table of a bit count of 8 or less.
    uint64_t colours = coloursUsed;
    // 8 bits give 256 colours, or 1024 bytes. The limit of 8 also keeps the shift in range for a
    // nonsense bit count, which the switch then refuses.
    if (colours == 0 && bitCount <= 8)
        colours = 1ull << bitCount;
    uint64_t masks = 0;
    uint64_t pixels;
    switch (compression) {
    case 0:  // uncompressed
    case 3:  // bit fields
        if (compression == 3) {
            if (bitCount != 16 && bitCount != 32)
                return false;
            // Three u32 colour masks stand between the info header and the colour table.
            masks = 12;
        } else if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 &&
                   bitCount != 24 && bitCount != 32) {
            return false;
        }
    {
        // A row is at most (2^31 * 32 + 31) / 32 * 4 bytes, so rows times height could pass
        // 2^64; the height is compared with the rows that the file can hold instead.
        uint64_t row = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
        // Rows are padded to 4 bytes: width 10 at 24 bits is (240 + 31) / 32 * 4 = 32. Width and
        // bit count are at least 1 here, so row is never 0.
        if (static_cast<uint64_t>(height) > length / row)
            return false;
        pixels = row * static_cast<uint64_t>(height);
        break;
    }
    case 1:  // run-length encoded, 8 bits
    case 2:  // run-length encoded, 4 bits
        // The size of run-length data does not follow from the dimensions, so the header must
        // state it.
        if ((compression == 1 && bitCount != 8) || (compression == 2 && bitCount != 4) ||
            imageSize == 0)
            return false;
        pixels = imageSize;
        break;
    default:
        return false;
    }
    uint64_t needed = kBitmapFileHeaderSize + kBitmapInfoHeaderSize + masks + colours * 4 + pixels;
    return needed <= length;
}

// ---- Background ------------------------------------------------------------------------------

int ChooseBackgroundBitmap(const void* sizes, uint32_t length, uint32_t screenWidth,
                           uint32_t screenHeight)
{
    if (!sizes || length < 4)
        return -1;
    const uint8_t* base = static_cast<const uint8_t*>(sizes);
    uint32_t count = LoadU32(base);
    // Only whole pairs count: a length of 20 holds (20 - 4) / 8 = 2, whatever the stored count
    // says.
    uint32_t fit = (length - 4) / 8;
    if (count > fit)
        count = fit;
    int chosen = -1;
    uint32_t cw = 0, ch = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t w = LoadU32(base + 4 + 8 * i);
        uint32_t h = LoadU32(base + 8 + 8 * i);
        if (w == screenWidth && h == screenHeight)
            return static_cast<int>(i);
        bool replace;
        if (chosen < 0) {
            replace = true;
        } else {
            // For a 1024 x 768 screen and the pairs 640 x 480, 1280 x 1024 and 800 x 600, the
            // first is taken as a start, the second replaces it because it is not smaller than the
            // screen, and the third fails w > cw, so index 1 is returned. A pair smaller than the
            // screen cannot displace a covering one, since one side of that candidate is at least
            // the screen's.
            bool smallerThanScreen = w < screenWidth && h < screenHeight;
            bool candidateSmallerThanScreen = cw < screenWidth && ch < screenHeight;
            if (smallerThanScreen)
                replace = w > cw && h > ch;
            else
                replace = (w < cw && h < ch) || candidateSmallerThanScreen;
        }
        if (replace) {
            chosen = static_cast<int>(i);
            cw = w;
            ch = h;
        }
    }
    return chosen;
}

// ---- Plug-in and uninstaller images ---------------------------------------------------------

uint32_t StripPluginImageReserved(uint8_t* body, uint32_t length)
{
    if (!body || length < kPluginImageReserved)
        return length;
    uint32_t rest = length - kPluginImageReserved;
    // Source and target overlap, so the copy must run upwards: each byte is read before it is
    // overwritten. The last 4 bytes keep their old contents behind the new length.
    for (uint32_t i = 0; i < rest; ++i)
        body[i] = body[i + kPluginImageReserved];
    return rest;
}

bool SetUninstallDataOffset(void* image, uint32_t length, uint32_t value)
{
    uint8_t* marker = FindPackageMarker(image, length, kPackageMarkerTag);
    if (!marker)
        return false;
    uint32_t after = static_cast<uint32_t>(marker - static_cast<uint8_t*>(image)) + kPackageMarkerSize;
    // A marker that was found lies wholly inside the image, so after is at most length and the
    // subtraction cannot wrap.
    if (length - after < 4)
        return false;
    StoreU32(static_cast<uint8_t*>(image) + after, value);
    return true;
}

bool IsUninstallerImage(const void* image, uint32_t length)
{
    const uint32_t kNewHeaderField = 0x3C;   // e_lfanew of the DOS header
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    // Null and length are tested before the first byte is read, and the minimum length of 0x40
    // also keeps length - 4 below from wrapping.
    if (!image || length < kNewHeaderField + 4 || bytes[0] != 'M' || bytes[1] != 'Z')
        return false;
    uint32_t pe = LoadU32(bytes + kNewHeaderField);
    if (pe > length - 4 || LoadU32(bytes + pe) != 0x00004550)   // "PE\0\0"
        return false;
    const uint8_t* marker = FindPackageMarker(image, length, kPackageMarkerTag);
    if (!marker)
        return false;
    uint32_t after = static_cast<uint32_t>(marker - bytes) + kPackageMarkerSize;
    // An image of 50000 bytes must hold 50000 in the slot. Once SetUninstallDataOffset has stored
    // another value, the image no longer passes, so this check belongs before that call.
    return length - after >= 4 && LoadU32(bytes + after) == length;
}

// ---- Version texts ---------------------------------------------------------------------------

const char* GetVersionText(const void* record, uint32_t length, uint32_t group, uint32_t index)
{
    if (!record || group >= kTextGroupSlotCount || length < kVersionRecordHeadSize)
        return "";
    const uint8_t* base = static_cast<const uint8_t*>(record);
    uint32_t offset = LoadU32(base + kVersionTextGroups + 4 * group);
    // Two bytes are needed for the group's u16 count; its strings follow directly.
    if (offset == 0 || offset > length || length - offset < 2)
        return "";
    uint32_t count = LoadU16(base + offset);
    if (index >= count)
        return "";
    uint32_t at = offset + 2;
    // Strings have no offsets of their own, so the earlier ones are passed over one by one. With
    // "A" and "BC" stored, index 1 moves from offset + 2 to offset + 4.
    for (uint32_t j = 0; j < index; ++j) {
        while (at < length && base[at] != 0)
            ++at;
        if (at >= length)
            return "";
        ++at;
    }
    // at may equal length here, when the string before ended the record; RecordString then gives
    // null, which becomes "", so callers never see null.
    const char* s = RecordString(record, length, at);
    return s ? s : "";
}

// ---- File entries ----------------------------------------------------------------------------

const uint8_t* NextFileEntry(const uint8_t* entry)
{
    return entry + LoadU16(entry + kEntryLength);
}

uint32_t FileEntryStringsOffset(const uint8_t* entry)
{
    uint32_t flags = LoadU32(entry + kEntryFlags);
    uint32_t offset = kFileEntryFixedSize;
    // The version block is added once, even if both of its flags are set. Flags 0xA give 44 + 20 +
    // 24 = 88.
    if (flags & kEntryVersionBlockFlags)
        offset += kFileVersionBlockSize;
    if (flags & kEntryHasTimes)
        offset += kFileTimesSize;
    return offset;
}

const char* GetFileEntryString(const uint8_t* entry, uint32_t n)
{
    const char* s = reinterpret_cast<const char*>(entry + FileEntryStringsOffset(entry));
    // These loops know no end, so the entry must have passed CheckFileEntryList and n must be at
    // most 8, or 9 for folder type 8.
    for (uint32_t i = 0; i < n; ++i) {
        while (*s)
            ++s;
        ++s;
    }
    return s;
}

bool CheckFileEntryList(const void* list, uint32_t length, uint32_t* count,
                        const uint8_t** first)
{
    if (count)
        *count = 0;
    if (first)
        *first = 0;
    if (!list || length < 4)
        return false;
    const uint8_t* base = static_cast<const uint8_t*>(list);
    uint32_t n = LoadU32(base);
    uint32_t at = 4;
    for (uint32_t i = 0; i < n; ++i) {
        // at never exceeds length, because each accepted entry fits into length - at. This test
        // also makes the fixed fields read below lie inside the body.
        if (length - at < kFileEntryFixedSize)
            return false;
        const uint8_t* entry = base + at;
        uint32_t entryLength = LoadU16(entry + kEntryLength);
        uint32_t strings = FileEntryStringsOffset(entry);
        // strings is at least 44, so every accepted entry moves the walk on, and an absurd count
        // soon fails for lack of bytes instead of looping at one place.
        if (entryLength < strings || entryLength > length - at)
            return false;
        uint32_t stringCount = kFileEntryStringCount +
                               (LoadU32(entry + kEntryFolderType) == kFolderTypeCustom ? 1 : 0);
        uint32_t pos = strings;
        for (uint32_t s = 0; s < stringCount; ++s) {
            while (pos < entryLength && entry[pos] != 0)
                ++pos;
            if (pos >= entryLength)
                return false;
            ++pos;
        }
        // Nine empty strings and no optional blocks make an entry of exactly 44 + 9 = 53 bytes; 54
        // would be refused.
        if (pos != entryLength)
            return false;
        at += entryLength;
    }
    if (at != length)
        return false;
    if (count)
        *count = n;
    if (first)
        *first = n ? base + 4 : 0;
    return true;
}

// ---- Data area -------------------------------------------------------------------------------

bool LocateDataOffset(uint32_t offset, const uint32_t* pieceLengths, uint32_t pieceCount,
                      uint32_t dataStart, uint32_t* piece, uint32_t* filePosition)
{
    // Summed in 64 bits, as the piece lengths together may pass 2^32.
    uint64_t earlier = 0;
    for (uint32_t k = 0; k < pieceCount; ++k) {
        // With pieces of 1000 and 500 bytes, offset 1200 is byte 200 of piece 1, at file position
        // 204. Offset 300 lies in piece 0, and a data start of 5000 puts it at 5304. Offset 1000
        // already belongs to piece 1, and empty pieces are passed over.
        if (offset < earlier + pieceLengths[k]) {
            uint64_t local = offset - earlier;
            if (k == 0)
                local += dataStart;
            *piece = k;
            *filePosition = static_cast<uint32_t>(local + kEndRecordTrailerSize);
            return true;
        }
        earlier += pieceLengths[k];
    }
    // Both outputs are left untouched here.
    return false;
}

void FormatVolumeExtension(char* buffer, uint32_t volume)
{
    char digits[12];
    int n = 0;
    // Digits come out lowest first and are written back in reverse: 7 gives '7', then the padding
    // '0', so ".D07". Numbers above 99 keep all their digits; the longest result, with 10 digits
    // and the NUL, takes 13 bytes.
    do {
        digits[n++] = static_cast<char>('0' + volume % 10);
        volume /= 10;
    } while (volume != 0);
    if (n < 2)
        digits[n++] = '0';
    char* p = buffer;
    *p++ = '.';
    *p++ = 'D';
    while (n > 0)
        *p++ = digits[--n];
    *p = 0;
}

// Version texts of the installer stub.
#include "stubpatch.h"
#include "resfinder.h"
#include "peread.h"
#include <vector>

using namespace peread;

namespace {

const DWORD FIXED_INFO_SIGNATURE = 0xFEEF04BD;
const LONGLONG FIXED_INFO_SIZE = 52;
const WCHAR PLACEHOLDER[] = L"Qx Install Program";
const LONGLONG PLACEHOLDER_BYTES = 36;

}  // namespace

int ReplaceVersionPlaceholders(BYTE* block, DWORD blockSize, const WCHAR* title)
{
    if (blockSize < 6)
        return 0;
    DWORD length = LoadU16(block);
    if (length > blockSize)
        length = blockSize;
    // Bytes left in the block from the scan position on; signed, since the jump over the fixed
    // information may take it below zero.
    LONGLONG n = (LONGLONG)length - 6;
    BYTE* p = block + 6;

    bool fixedInfo = false;
    while (n > 4) {
        if (LoadU32(p) == FIXED_INFO_SIGNATURE) {
            fixedInfo = true;
            p += FIXED_INFO_SIZE;
            n -= FIXED_INFO_SIZE;
            break;
        }
        p++;
        n--;
    }
    if (!fixedInfo)
        return 0;

    int replaced = 0;
    while (n >= PLACEHOLDER_BYTES && replaced < VERSION_TITLE_MAX_SLOTS) {
        if (memcmp(p, PLACEHOLDER, PLACEHOLDER_BYTES) != 0) {
            p++;
            n--;
            continue;
        }
        int written = 0;
        for (const WCHAR* t = title; *t && written < VERSION_TITLE_SLOT && n >= 2; t++, written++) {
            StoreU16(p, *t);
            p += 2;
            n -= 2;
        }
        for (; written < VERSION_TITLE_SLOT && n >= 2; written++) {
            StoreU16(p, 0);
            p += 2;
            n -= 2;
        }
        replaced++;
    }
    return replaced;
}

int PatchVersionTitle(BYTE* image, DWORD length, const char* title)
{
    CImageResFinder finder(image, length);
    BYTE* block = finder.Find(CImageResFinder::MODE_VERSION);
    if (!block)
        return 0;
    // The title is text of the ANSI code page, so it is converted rather than widened byte by byte.
    int count = MultiByteToWideChar(CP_ACP, 0, title, -1, NULL, 0);
    std::vector<WCHAR> wide(count > 0 ? count : 1, 0);
    if (count > 0)
        MultiByteToWideChar(CP_ACP, 0, title, -1, wide.data(), count);
    return ReplaceVersionPlaceholders(block, finder.GetResultSize(), wide.data());
}

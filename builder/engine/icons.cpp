// Icon file handling.
#include "icons.h"
#include "resfinder.h"
#include "peread.h"
#include "file.h"
#include "appsupport.h"
#include <stdlib.h>

using namespace peread;

const char* const INVALID_ICON_FILE_MESSAGE =
    "Invalid icon file! The icon file must contain all the following resolutions:\n"
    "48 x 48 - 256 colors\n"
    "32 x 32 - 256 colors\n"
    "32 x 32 - 16 colors\n"
    "16 x 16 - 256 colors\n"
    "16 x 16 - 16 colors";

namespace {

const UINT ICON_DIRECTORY_ENTRY_SIZE = 16;
const UINT BITMAP_HEADER_SIZE = 40;
const WORD MIN_ICON_IMAGES = 5;

// One image of an icon file, as its BITMAPINFOHEADER describes it.
struct IconImage
{
    BYTE* bytes = nullptr;
    UINT length = 0;
    int width = 0;
    int height = 0;
    int depth = 0;   // planes x bit count

    ~IconImage() { free(bytes); }
};

// Reads the u16 reserved, type and count fields; FALSE when they are not those of an icon file
// with at least five images.
BOOL ReadIconHeader(CFile& file, WORD& count)
{
    BYTE header[6];
    if (file.Read(header, sizeof header) != sizeof header)
        return FALSE;
    count = LoadU16(header + 4);
    return LoadU16(header) == 0 && LoadU16(header + 2) == 1 && count >= MIN_ICON_IMAGES;
}

// Reads directory entry n and its image. FALSE when the entry or an image with a whole bitmap
// header cannot be read from the file (the file is shorter than the entry says).
BOOL ReadIconImage(CFile& file, WORD n, IconImage& image)
{
    BYTE entry[ICON_DIRECTORY_ENTRY_SIZE];
    file.Seek(6 + (LONGLONG)n * ICON_DIRECTORY_ENTRY_SIZE, CFile::begin);
    if (file.Read(entry, sizeof entry) != sizeof entry)
        return FALSE;
    DWORD length = LoadU32(entry + 8);
    DWORD offset = LoadU32(entry + 12);
    ULONGLONG fileLength = file.GetLength();
    if (length < BITMAP_HEADER_SIZE || offset > fileLength || length > fileLength - offset)
        return FALSE;
    image.bytes = (BYTE*)malloc(length);
    if (!image.bytes)
        AfxThrowMemoryException();
    file.Seek(offset, CFile::begin);
    if (file.Read(image.bytes, length) != length)
        return FALSE;
    image.length = length;
    image.width = (int)LoadU32(image.bytes + 4);
    image.height = (int)LoadU32(image.bytes + 8);
    image.depth = (int)LoadU16(image.bytes + 12) * (int)LoadU16(image.bytes + 14);
    return TRUE;
}

bool IsAcceptedKind(const IconImage& image)
{
    switch (image.width) {
    case 48:
        return image.depth == 8;
    case 32:
    case 16:
        return image.depth == 8 || image.depth == 4;
    default:
        return false;
    }
}

}  // namespace

void ReplaceExeIcons(BYTE* programImage, DWORD programLength, const char* iconPath)
{
    CFile file;
    CFileException error;
    if (!file.Open(iconPath, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        error.ReportError();
        return;
    }
    try {
        WORD count;
        if (!ReadIconHeader(file, count)) {
            AfxMessageBox(INVALID_ICON_FILE_MESSAGE, MB_OK | MB_ICONSTOP);
            return;
        }
        CImageResFinder finder(programImage, programLength);
        for (WORD n = 0; n < count; n++) {
            IconImage image;
            if (!ReadIconImage(file, n, image))
                continue;
            bool sizeAccepted = image.width == 16 || image.width == 32 || image.width == 48;
            if (!sizeAccepted || image.height != 2 * image.width ||
                (image.depth != 4 && image.depth != 8))
                continue;
            BYTE* target = finder.FindIcon(image.width, image.depth);
            if (target && image.length <= finder.GetResultSize())
                memcpy(target, image.bytes, image.length);
        }
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    }
}

BOOL IsValidIconFile(const char* iconPath)
{
    CFile file;
    CFileException error;
    if (!file.Open(iconPath, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        error.ReportError();
        return FALSE;
    }
    int accepted = 0;
    try {
        WORD count;
        if (!ReadIconHeader(file, count))
            return FALSE;
        for (WORD n = 0; n < count; n++) {
            IconImage image;
            if (ReadIconImage(file, n, image) && IsAcceptedKind(image))
                accepted++;
        }
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return FALSE;
    }
    return accepted >= MIN_ICON_IMAGES;
}

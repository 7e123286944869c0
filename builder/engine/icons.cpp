// Icon file handling.
#include "icons.h"
#include "resfinder.h"
#include "peread.h"
#include "file.h"
#include "appsupport.h"
#include "engine_strings.h"
#include <stdlib.h>
#include <vector>

using namespace peread;

namespace {

const UINT ICON_DIRECTORY_ENTRY_SIZE = 16;
const UINT BITMAP_HEADER_SIZE = 40;
const WORD MIN_ICON_IMAGES = 5;

// One directory entry of an icon file with what its image's BITMAPINFOHEADER says.
struct IconImage
{
    DWORD offset = 0;
    DWORD length = 0;
    int width = 0;
    int height = 0;
    int depth = 0;   // planes x bit count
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

// The directory of an icon file whose header said count entries: the entries that the file
// holds whole (a short file holds fewer).
std::vector<BYTE> ReadIconDirectory(CFile& file, WORD count)
{
    std::vector<BYTE> directory((size_t)count * ICON_DIRECTORY_ENTRY_SIZE);
    UINT got = file.Read(directory.data(), (UINT)directory.size());
    directory.resize(got - got % ICON_DIRECTORY_ENTRY_SIZE);
    return directory;
}

// Reads the bitmap header of directory entry n. FALSE when the image is shorter than a bitmap
// header or does not lie inside the file. Only the header is read: an icon file may claim many
// large images, and an image is read whole only when it is copied.
BOOL ReadIconImage(CFile& file, const std::vector<BYTE>& directory, size_t n, IconImage& image)
{
    const BYTE* entry = directory.data() + n * ICON_DIRECTORY_ENTRY_SIZE;
    image.length = LoadU32(entry + 8);
    image.offset = LoadU32(entry + 12);
    ULONGLONG fileLength = file.GetLength();
    if (image.length < BITMAP_HEADER_SIZE || image.offset > fileLength ||
        image.length > fileLength - image.offset)
        return FALSE;
    BYTE header[16];
    file.Seek(image.offset, CFile::begin);
    if (file.Read(header, sizeof header) != sizeof header)
        return FALSE;
    image.width = (int)LoadU32(header + 4);
    image.height = (int)LoadU32(header + 8);
    image.depth = (int)LoadU16(header + 12) * (int)LoadU16(header + 14);
    return TRUE;
}

// The icon resource of the program image that an image of this width and depth replaces, found
// once per kind.
struct IconTarget
{
    int width;
    int depth;
    BYTE* data;
    DWORD size;
    std::vector<IconImage> images;   // the file's images for it, in file order
};

// Copies the images of one target in file order, as if each were copied whole over the ones
// before it: an image is read only for the bytes that no later (longer) image writes again, so
// the work is bounded by the target's size however many images the file lists.
void CopyIconImages(CFile& file, IconTarget& target)
{
    DWORD covered = 0;
    for (size_t i = target.images.size(); i-- > 0;) {
        const IconImage& image = target.images[i];
        if (image.length <= covered)
            continue;
        file.Seek((LONGLONG)image.offset + covered, CFile::begin);
        UINT want = image.length - covered;
        if (file.Read(target.data + covered, want) != want)
            AfxThrowFileException(CFileException::endOfFile, -1, file.GetFilePath());
        covered = image.length;
    }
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
            AfxMessageBox(IDS_INVALID_ICON_FILE, MB_OK | MB_ICONSTOP);
            return;
        }
        std::vector<BYTE> directory = ReadIconDirectory(file, count);
        // The targets are found before anything is copied, each once.
        CImageResFinder finder(programImage, programLength);
        IconTarget targets[] = {{16, 4}, {16, 8}, {32, 4}, {32, 8}, {48, 4}, {48, 8}};
        for (IconTarget& target : targets) {
            target.data = finder.FindIcon(target.width, target.depth);
            target.size = target.data ? finder.GetResultSize() : 0;
        }
        for (size_t n = 0; n < directory.size() / ICON_DIRECTORY_ENTRY_SIZE; n++) {
            IconImage image;
            if (!ReadIconImage(file, directory, n, image) || image.height != 2 * image.width)
                continue;
            for (IconTarget& target : targets) {
                if (target.data && target.width == image.width && target.depth == image.depth &&
                    image.length <= target.size)
                    target.images.push_back(image);
            }
        }
        for (IconTarget& target : targets)
            CopyIconImages(file, target);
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
        std::vector<BYTE> directory = ReadIconDirectory(file, count);
        for (size_t n = 0; n < directory.size() / ICON_DIRECTORY_ENTRY_SIZE &&
                           accepted < MIN_ICON_IMAGES; n++) {
            IconImage image;
            if (ReadIconImage(file, directory, n, image) && IsAcceptedKind(image))
                accepted++;
        }
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return FALSE;
    }
    return accepted >= MIN_ICON_IMAGES;
}

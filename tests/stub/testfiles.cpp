/*
 * Builds the inputs of the resource tests and catches the messages of the code under test. Icon
 * files are put together in memory from specs: IconImage makes the bitmap of one image, and
 * IconFile places these behind a directory whose offsets it works out from their sizes. A
 * MessageBoxRecorder must live while the tested code runs: its constructor empties the shared list
 * and installs the hook, and its destructor removes the hook.
 */
#include "testfiles.h"
#include "appsupport.h"
#include <string.h>

namespace testfiles {

std::string Fixture(int bits, const char* name)
{
    // Tests run in build\testwork\<test>; the fixtures are in build\fixtures.
    return std::string("..\\..\\fixtures\\") + (bits == 32 ? "pe32\\" : "pe64\\") + name;
}

static void Put16(std::vector<BYTE>& v, WORD x)
{
    v.push_back((BYTE)x);
    v.push_back((BYTE)(x >> 8));
}

static void Put32(std::vector<BYTE>& v, DWORD x)
{
    Put16(v, (WORD)x);
    Put16(v, (WORD)(x >> 16));
}

std::vector<BYTE> IconImage(const IconSpec& spec)
{
    int depth = spec.bits * spec.planes;
    // Rows are padded to 32 bits: 16 pixels at depth 4 take 8 bytes, and 24 pixels of the 1-bit
    // mask take 4.
    size_t rowBytes = ((size_t)spec.width * depth + 31) / 32 * 4;
    size_t maskRow = ((size_t)spec.width + 31) / 32 * 4;
    size_t colours = depth <= 8 ? ((size_t)1 << depth) : 0;
    std::vector<BYTE> v;
    Put32(v, 40);
    Put32(v, (DWORD)spec.width);
    // The header's height covers colour rows and mask rows, hence twice the image's.
    Put32(v, (DWORD)(2 * spec.height));
    Put16(v, (WORD)spec.planes);
    Put16(v, (WORD)spec.bits);
    Put32(v, 0);
    Put32(v, (DWORD)((rowBytes + maskRow) * spec.height));
    for (int i = 0; i < 4; i++)
        Put32(v, 0);
    for (size_t i = 0; i < colours; i++)
        Put32(v, (DWORD)(i * 0x010203));
    v.insert(v.end(), rowBytes * spec.height, spec.fill);
    v.insert(v.end(), maskRow * spec.height, 0);
    // Extra bytes lengthen the image beyond what its header describes.
    v.insert(v.end(), spec.extraBytes, spec.fill);
    return v;
}

std::vector<BYTE> IconFile(const std::vector<IconSpec>& images, WORD reserved, WORD type)
{
    std::vector<BYTE> v;
    Put16(v, reserved);
    Put16(v, type);
    Put16(v, (WORD)images.size());
    std::vector<std::vector<BYTE>> bytes;
    for (const IconSpec& spec : images)
        bytes.push_back(IconImage(spec));
    // The pictures start behind a 6-byte header and 16 bytes per entry, at 86 for five images.
    DWORD offset = (DWORD)(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); i++) {
        v.push_back((BYTE)images[i].width);
        v.push_back((BYTE)images[i].height);
        v.push_back(images[i].bits == 4 ? 16 : 0);
        v.push_back(0);
        Put16(v, (WORD)images[i].planes);
        Put16(v, (WORD)images[i].bits);
        Put32(v, (DWORD)bytes[i].size());
        Put32(v, offset);
        offset += (DWORD)bytes[i].size();
    }
    for (const std::vector<BYTE>& b : bytes)
        v.insert(v.end(), b.begin(), b.end());
    return v;
}

std::vector<std::string> MessageBoxRecorder::texts;

static int RecordMessageBox(const char* text, UINT)
{
    MessageBoxRecorder::texts.push_back(text);
    return IDOK;
}

MessageBoxRecorder::MessageBoxRecorder()
{
    texts.clear();
    AfxSetMessageBoxHook(RecordMessageBox);
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    AfxSetMessageBoxHook(NULL);
}

}  // namespace testfiles

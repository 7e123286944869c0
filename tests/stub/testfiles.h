// File helpers of the executable and stub tests: fixture paths and icon files built from a table
// of images.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "testio.h"

namespace testfiles {

// A fixture program or library: bits 32 (PE32, from the i686 build) or 64 (PE32+).
std::string Fixture(int bits, const char* name);

// One image of an icon file: size, planes x bits, and the byte its pixels are filled with.
struct IconSpec
{
    int width;
    int height; // of the icon; the bitmap header holds twice this
    int bits;
    BYTE fill;
    int planes = 1;
    int extraBytes = 0; // appended to the image, making it longer than a standard one
};

// The bytes of one icon image (BITMAPINFOHEADER, palette, colour and mask bitmaps).
std::vector<BYTE> IconImage(const IconSpec& spec);
// An icon file with the given images; reserved and type as given.
std::vector<BYTE> IconFile(const std::vector<IconSpec>& images, WORD reserved = 0, WORD type = 1);

// Message boxes of the class library, recorded instead of shown while an instance exists.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    static std::vector<std::string> texts;
};

}  // namespace testfiles

// Builders of the files that the builder reads from authors and strangers: PE images with chosen
// sections, imports, exports and resources, version blocks, icon files, bitmaps and project
// files. The hostile-input tests damage them on purpose; the fuzzing program uses them as seeds.
// Icon files come from the executable tests' builders (testfiles.h).
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "testio.h"   // AppendU16, AppendU32

namespace hostile {

typedef std::vector<BYTE> Bytes;

void PutU16(Bytes& b, size_t at, WORD v);
void PutU32(Bytes& b, size_t at, DWORD v);

// One section of a PE image: its name, RVA and bytes (SizeOfRawData and VirtualSize are the
// byte count unless virtualSize is given).
struct PeSection
{
    std::string name;
    DWORD rva;
    Bytes data;
    DWORD virtualSize = 0;
};

// A PE32+ (or PE32) image: DOS header, signature, file header, optional header with 16 data
// directories, the section table, then every section's bytes in order (PointerToRawData is
// where they land). directories[n] is {RVA, size}.
struct PeImage
{
    bool pe32plus = true;
    std::vector<PeSection> sections;
    DWORD directories[16][2] = {};
    // When non-zero, written as the optional header's size instead of its real size.
    WORD optionalSizeField = 0;

    Bytes Build() const;
    // File offset of the section's bytes in what Build returns.
    size_t RawOffset(size_t section) const;
};

// An import section at rva: one 20-byte descriptor per name, the list of names given repeat
// times over (a name listed again points at the same bytes), the names after the table; sets
// directory 1.
PeSection ImportSection(PeImage& image, DWORD rva, const std::vector<std::string>& names,
                        size_t repeat = 1);
// An export section at rva naming the functions; sets directory 0.
PeSection ExportSection(PeImage& image, DWORD rva, const std::vector<std::string>& names);

// One resource for ResourceSection: type id, name id, data.
struct Resource
{
    WORD type;
    WORD name;
    Bytes data;
};
// A ".rsrc" section at rva holding the resources (type, name, language 0 directories); sets
// directory 2.
PeSection ResourceSection(PeImage& image, DWORD rva, const std::vector<Resource>& resources);

// A version block: fixed information with the four version words, a StringFileInfo with one
// text, and (when translation is non-zero) a VarFileInfo with that translation.
Bytes VersionBlock(DWORD fileMS, DWORD fileLS, DWORD productMS, DWORD productLS,
                   DWORD translation);
// Offsets inside what VersionBlock returns, for tests that damage it.
const size_t kVersionRootValue = 40;   // the fixed information
size_t VersionTranslationNode(const Bytes& block);

// A bitmap file: file header, BITMAPINFOHEADER and pixels, width x height at bits per pixel,
// uncompressed, 8 bits or less with a full colour table.
Bytes BitmapFileBytes(int width, int height, int bits);

// An archive string (the one-, three- and seven-byte length forms) and count.
void AppendArchiveString(Bytes& b, const std::string& s);
void AppendArchiveCount(Bytes& b, DWORD count);
// The bytes of a project file saved from a fresh project with one version: the seed that the project-file cases
// start from. It is written by the project's own SaveProjectFile.
Bytes SavedProjectBytes(const char* path);
// Offset in a saved project file of the versions' count (its last array).
size_t VersionCountOffset(const Bytes& project);

}  // namespace hostile

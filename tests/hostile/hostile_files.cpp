/*
 * Assembles binary test input in byte vectors, appending the variable parts and patching fields at
 * fixed offsets with PutU16 and PutU32. For a PE image, a section builder fills in the image's
 * data directory and returns the section. The caller must add that section to image.sections
 * before calling Build, which lays out headers and data and takes file positions from RawOffset.
 * Version blocks grow from the innermost node outwards, because a parent's length covers its
 * children. VersionTranslationNode and VersionCountOffset search finished bytes for a place that a
 * test can then overwrite.
 */
#include "hostile_files.h"

#include <map>
#include <string.h>

#include "dataarray.h"
#include "projectfile.h"
#include "testio.h"

namespace hostile {

// Overwrites two existing bytes, low byte first; the vector is not grown, so at + 1 must already
// lie inside it.
void PutU16(Bytes& b, size_t at, WORD v)
{
    b[at] = (BYTE)v;
    b[at + 1] = (BYTE)(v >> 8);
}

// Low word first: 0x12345678 is stored as 78 56 34 12.
void PutU32(Bytes& b, size_t at, DWORD v)
{
    PutU16(b, at, (WORD)v);
    PutU16(b, at + 2, (WORD)(v >> 16));
}

namespace {

const size_t kNewHeader = 64;
const size_t kFileHeader = 20;
const size_t kSectionHeader = 40;

// The fixed fields plus 16 directories of 8 bytes: 112 + 128 = 240 for PE32+, 96 + 128 = 224 for
// PE32.
size_t OptionalSize(bool plus)
{
    return plus ? 240 : 224;
}

void Align(Bytes& b, size_t n)
{
    while (b.size() % n)
        b.push_back(0);
}

}  // namespace

// Must mirror the layout in Build, which puts no padding between headers and sections. A PE32+
// image with one section has its data at 64 + 4 + 20 + 240 + 40 = 368. Adding a section lengthens
// the section table and moves every offset, so ask only once all sections are in place.
size_t PeImage::RawOffset(size_t section) const
{
    size_t at = kNewHeader + 4 + kFileHeader + OptionalSize(pe32plus) +
                kSectionHeader * sections.size();
    for (size_t i = 0; i < section; i++)
        at += sections[i].data.size();
    return at;
}

Bytes PeImage::Build() const
{
    Bytes b(kNewHeader, 0);
    b[0] = 'M';
    b[1] = 'Z';
    PutU16(b, 24, 64);                 // relocation table offset: a new-header program
    PutU32(b, 60, (DWORD)kNewHeader);
    for (BYTE c : {'P', 'E', '\0', '\0'})
        b.push_back(c);
    size_t fileHeader = b.size();
    b.resize(b.size() + kFileHeader, 0);
    PutU16(b, fileHeader, pe32plus ? 0x8664 : 0x14C);
    PutU16(b, fileHeader + 2, (WORD)sections.size());
    size_t optionalSize = OptionalSize(pe32plus);
    // Only the stated size changes here; the section table still follows the real optional header,
    // so a reader that believes the field looks for it in the wrong place.
    PutU16(b, fileHeader + 16, optionalSizeField ? optionalSizeField : (WORD)optionalSize);
    PutU16(b, fileHeader + 18, 0x2022);  // executable, large addresses, library
    size_t optional = b.size();
    b.resize(b.size() + optionalSize, 0);
    PutU16(b, optional, pe32plus ? 0x20B : 0x10B);
    size_t directoryStart = pe32plus ? 112 : 96;
    // The directory count is the last field before the directories, at 108 for PE32+ and 92 for
    // PE32.
    PutU32(b, optional + directoryStart - 4, 16);
    for (int n = 0; n < 16; n++) {
        PutU32(b, optional + directoryStart + 8 * n, directories[n][0]);
        PutU32(b, optional + directoryStart + 8 * n + 4, directories[n][1]);
    }
    for (size_t i = 0; i < sections.size(); i++) {
        const PeSection& s = sections[i];
        Bytes h(kSectionHeader, 0);
        // A name of eight or more characters fills the field with no terminator; a shorter one
        // keeps the zeros of h behind it.
        memcpy(h.data(), s.name.c_str(), s.name.size() < 8 ? s.name.size() : 8);
        PutU32(h, 8, s.virtualSize ? s.virtualSize : (DWORD)s.data.size());
        PutU32(h, 12, s.rva);
        PutU32(h, 16, (DWORD)s.data.size());
        PutU32(h, 20, (DWORD)RawOffset(i));
        b.insert(b.end(), h.begin(), h.end());
    }
    for (const PeSection& s : sections)
        b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

PeSection ImportSection(PeImage& image, DWORD rva, const std::vector<std::string>& names,
                        size_t repeat)
{
    PeSection s{".idata", rva, {}};
    size_t count = names.size() * repeat;
    // One descriptor more than needed stays zero and ends the table. With two names and no repeat
    // the table takes 60 bytes, and the first name starts at 60.
    size_t table = 20 * (count + 1);
    s.data.assign(table, 0);
    std::map<std::string, DWORD> placed;
    for (size_t i = 0; i < count; i++) {
        const std::string& name = names[i % names.size()];
        // The match is exact, so "same.dll" and "SAME.DLL" get separate strings while a repeated
        // spelling shares one.
        auto found = placed.find(name);
        DWORD at;
        if (found != placed.end()) {
            at = found->second;
        } else {
            at = (DWORD)s.data.size();
            s.data.insert(s.data.end(), name.begin(), name.end());
            s.data.push_back(0);
            placed[name] = at;
        }
        PutU32(s.data, 20 * i + 12, rva + at);
    }
    image.directories[1][0] = rva;
    image.directories[1][1] = (DWORD)table;
    return s;
}

PeSection ExportSection(PeImage& image, DWORD rva, const std::vector<std::string>& names)
{
    PeSection s{".edata", rva, {}};
    // A 40-byte export directory, then one 4-byte name address per function, then the strings.
    // Only the name count and the address of the name table are filled in; the directory's other
    // fields stay zero.
    s.data.assign(40 + 4 * names.size(), 0);
    PutU32(s.data, 24, (DWORD)names.size());
    PutU32(s.data, 32, rva + 40);
    for (size_t i = 0; i < names.size(); i++) {
        // Has to run before the append, while the data's size is still the place where this name
        // will begin.
        PutU32(s.data, 40 + 4 * i, rva + (DWORD)s.data.size());
        s.data.insert(s.data.end(), names[i].begin(), names[i].end());
        s.data.push_back(0);
    }
    image.directories[0][0] = rva;
    image.directories[0][1] = (DWORD)s.data.size();
    return s;
}

PeSection ResourceSection(PeImage& image, DWORD rva, const std::vector<Resource>& resources)
{
    // Types in order of first appearance, each with its resources.
    std::vector<WORD> types;
    std::map<WORD, std::vector<size_t>> byType;
    for (size_t i = 0; i < resources.size(); i++) {
        if (!byType.count(resources[i].type))
            types.push_back(resources[i].type);
        byType[resources[i].type].push_back(i);
    }
    // Offsets are fixed first and bytes written afterwards, since directories point forward to
    // later parts. The order is root, type directories, one language directory per resource, data
    // entries, data. A single resource gives 0, 24, 48, 72 and 88.
    size_t root = 0;
    size_t at = 16 + 8 * types.size();
    std::map<WORD, size_t> typeDir;
    for (WORD t : types) {
        typeDir[t] = at;
        at += 16 + 8 * byType[t].size();
    }
    std::vector<size_t> langDir(resources.size()), dataEntry(resources.size()),
        dataAt(resources.size());
    for (size_t i = 0; i < resources.size(); i++) {
        langDir[i] = at;
        at += 16 + 8;
    }
    for (size_t i = 0; i < resources.size(); i++) {
        dataEntry[i] = at;
        at += 16;
    }
    for (size_t i = 0; i < resources.size(); i++) {
        dataAt[i] = at;
        // Rounds up to a multiple of four, so 10 bytes take 12; the data entry still states the
        // unpadded size.
        at += (resources[i].data.size() + 3) & ~(size_t)3;
    }
    PeSection s{".rsrc", rva, Bytes(at, 0)};
    PutU16(s.data, root + 14, (WORD)types.size());
    for (size_t k = 0; k < types.size(); k++) {
        WORD t = types[k];
        PutU32(s.data, root + 16 + 8 * k, t);
        // The high bit marks an offset to another directory; without it the offset leads to a data
        // entry.
        PutU32(s.data, root + 16 + 8 * k + 4, 0x80000000 | (DWORD)typeDir[t]);
        const std::vector<size_t>& list = byType[t];
        PutU16(s.data, typeDir[t] + 14, (WORD)list.size());
        for (size_t j = 0; j < list.size(); j++) {
            size_t i = list[j];
            PutU32(s.data, typeDir[t] + 16 + 8 * j, resources[i].name);
            PutU32(s.data, typeDir[t] + 16 + 8 * j + 4, 0x80000000 | (DWORD)langDir[i]);
        }
    }
    for (size_t i = 0; i < resources.size(); i++) {
        PutU16(s.data, langDir[i] + 14, 1);
        PutU32(s.data, langDir[i] + 16, 0x409);
        PutU32(s.data, langDir[i] + 20, (DWORD)dataEntry[i]);
        // Unlike the directory offsets, which count from the section's start, this address is an
        // RVA.
        PutU32(s.data, dataEntry[i], rva + (DWORD)dataAt[i]);
        PutU32(s.data, dataEntry[i] + 4, (DWORD)resources[i].data.size());
        memcpy(s.data.data() + dataAt[i], resources[i].data.data(), resources[i].data.size());
    }
    image.directories[2][0] = rva;
    image.directories[2][1] = (DWORD)s.data.size();
    return s;
}

namespace {

// A node of a version block: head, key, value, children.
Bytes VersionNode(const char* key, const Bytes& value, WORD valueLength, WORD type,
                  const std::vector<Bytes>& children)
{
    Bytes b(6, 0);
    for (const char* k = key; *k; k++)
        AppendU16(b, (BYTE)*k);
    AppendU16(b, 0);
    // Padding counts from the node's own start, which stays valid in the parent because children
    // are also placed at multiples of four.
    Align(b, 4);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        Align(b, 4);
        b.insert(b.end(), child.begin(), child.end());
    }
    // Known only now, as the length includes the value and all children.
    PutU16(b, 0, (WORD)b.size());
    PutU16(b, 2, valueLength);
    PutU16(b, 4, type);
    return b;
}

Bytes Utf16(const char* text)
{
    Bytes b;
    for (; *text; text++)
        AppendU16(b, (BYTE)*text);
    AppendU16(b, 0);
    return b;
}

}  // namespace

Bytes VersionBlock(DWORD fileMS, DWORD fileLS, DWORD productMS, DWORD productLS,
                   DWORD translation)
{
    Bytes fixed(52, 0);
    PutU32(fixed, 0, 0xFEEF04BD);
    PutU32(fixed, 4, 0x10000);
    PutU32(fixed, 8, fileMS);
    PutU32(fixed, 12, fileLS);
    PutU32(fixed, 16, productMS);
    PutU32(fixed, 20, productLS);
    PutU32(fixed, 24, 0x3F);
    PutU32(fixed, 32, 0x40004);  // VOS_NT_WINDOWS32
    PutU32(fixed, 36, 1);        // VFT_APP
    Bytes text = Utf16("1.0");
    // Text values state their length in 16-bit units, terminator included: "1.0" is 8 bytes and
    // states 4. Binary values state bytes.
    Bytes string = VersionNode("FileVersion", text, (WORD)(text.size() / 2), 1, {});
    Bytes table = VersionNode("040904B0", {}, 0, 1, {string});
    std::vector<Bytes> children = {VersionNode("StringFileInfo", {}, 0, 1, {table})};
    if (translation) {
        Bytes value;
        AppendU32(value, translation);
        Bytes var = VersionNode("Translation", value, 4, 0, {});
        children.push_back(VersionNode("VarFileInfo", {}, 0, 1, {var}));
    }
    return VersionNode("VS_VERSION_INFO", fixed, 52, 0, children);
}

// The key lies 6 bytes into its node, so a match at `at` means the node starts at at - 6. The
// terminator is compared too, which rules out longer keys with the same beginning. A result of 0
// means not found, since the root node there has another key.
size_t VersionTranslationNode(const Bytes& block)
{
    Bytes key = Utf16("Translation");
    for (size_t at = 6; at + key.size() <= block.size(); at += 2)
        if (memcmp(block.data() + at, key.data(), key.size()) == 0)
            return at - 6;
    return 0;
}

Bytes BitmapFileBytes(int width, int height, int bits)
{
    size_t colours = bits <= 8 ? ((size_t)1 << bits) : 0;
    // Rows are padded to four bytes: 5 pixels of 8 bits are 40 bits, which gives 71 / 32 * 4 = 8
    // bytes.
    size_t row = ((size_t)width * bits + 31) / 32 * 4;
    size_t pixels = row * height;
    Bytes b(14 + 40, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, (DWORD)(54 + 4 * colours + pixels));
    PutU32(b, 10, (DWORD)(54 + 4 * colours));
    PutU32(b, 14, 40);
    PutU32(b, 18, (DWORD)width);
    PutU32(b, 22, (DWORD)height);
    PutU16(b, 26, 1);
    PutU16(b, 28, (WORD)bits);
    PutU32(b, 34, (DWORD)pixels);
    // A grey ramp: colour 5 is 0x050505.
    for (size_t i = 0; i < colours; i++)
        AppendU32(b, (DWORD)(i * 0x010101));
    b.insert(b.end(), pixels, 0x5A);
    return b;
}

void AppendArchiveString(Bytes& b, const std::string& s)
{
    // 0xFF announces a longer form, so 255 characters already need the word. In MFC archives the
    // word 0xFFFE marks a Unicode string, so lengths from there on take the double word.
    if (s.size() < 255) {
        b.push_back((BYTE)s.size());
    } else if (s.size() < 0xFFFE) {
        b.push_back(0xFF);
        AppendU16(b, (WORD)s.size());
    } else {
        b.push_back(0xFF);
        AppendU16(b, 0xFFFF);
        AppendU32(b, (DWORD)s.size());
    }
    b.insert(b.end(), s.begin(), s.end());
}

void AppendArchiveCount(Bytes& b, DWORD count)
{
    // 0xFFFF is the escape to the long form, so a count of exactly 65535 takes six bytes.
    if (count < 0xFFFF) {
        AppendU16(b, (WORD)count);
    } else {
        AppendU16(b, 0xFFFF);
        AppendU32(b, count);
    }
}

Bytes SavedProjectBytes(const char* path)
{
    CDataArray project;
    project.Reset();
    // VersionCountOffset searches for a count of 1, so the seed needs its single version.
    project.m_versions.AddNew();
    SaveProjectFile(project, path);
    return ReadFileBytes(path);
}

// Searches backwards, so the last match wins over equal bytes earlier in the file. The pattern
// spells out the schema's four bytes and must change with them, or the search returns 0 for not
// found.
size_t VersionCountOffset(const Bytes& project)
{
    // The versions' count (1 in a saved project) followed by the version's schema.
    const BYTE pattern[] = {1, 0, 0x0E, 0, 1, 0};
    for (size_t at = project.size() - sizeof pattern + 1; at-- > 0;)
        if (memcmp(project.data() + at, pattern, sizeof pattern) == 0)
            return at;
    return 0;
}

}  // namespace hostile

// The executable reader: classification of files by their headers, imports and exports of PE32
// and PE32+ libraries, and truncated or damaged files read as files without imports.
#include <gtest/gtest.h>
#include "exefile.h"
#include "testfiles.h"
#include <algorithm>
#include <set>

using namespace testfiles;

namespace {

// Runs the executable reader over small headers built in memory and over 32-bit and 64-bit fixture
// libraries, taken whole, cut short or with one field overwritten. A file is opened first; its
// kind, header position and mapped view are then read from public members, and directory lookups,
// address mapping and import lists work on that view. Imported names are compared as lower-case
// sets where the names themselves matter, so neither order nor letter case counts, and by number
// where damage is tested.
std::set<std::string> Lower(const CStringArray& names)
{
    std::set<std::string> out;
    for (INT_PTR i = 0; i < names.GetSize(); i++) {
        std::string s = (const char*)names[i];
        std::transform(s.begin(), s.end(), s.begin(), ::tolower);
        out.insert(s);
    }
    return out;
}

// A 64-byte file that starts with "MZ", with the relocation-table offset and new-header offset
// given, and optionally a signature at the new header.
std::vector<BYTE> DosHeader(WORD relocations, DWORD newHeader, size_t length = 64)
{
    std::vector<BYTE> v(length, 0);
    v[0] = 'M';
    v[1] = 'Z';
    memcpy(&v[24], &relocations, 2);
    // The four bytes at 60 need a length of 64; the 63-byte case skips them to stay inside the
    // vector.
    if (length >= 64)
        memcpy(&v[60], &newHeader, 4);
    return v;
}

std::vector<BYTE> WithSignature(WORD relocations, const char* signature)
{
    std::vector<BYTE> v = DosHeader(relocations, 64, 128);
    // Copied as four raw bytes and not as text, so the zeros in "PE\0\0" belong to the signature.
    memcpy(&v[64], signature, 4);
    return v;
}

}  // namespace

TEST(ExeFile, ClassifiesFilesByTheirHeaders)
{
    struct Case
    {
        const char* what;
        std::vector<BYTE> bytes;
        BOOL opens;
        DWORD kind;
        LONG newHeader;
    };
    // A signature takes four bytes: from 60 it ends at 64, the size of the file, while from 62 it
    // would end at 66. "NE" is recognised with other bytes behind it, but "PE" needs two zeros;
    // without them the file still opens and its kind stays unknown.
    std::vector<Case> cases = {
        {"new header at 62 leaves no room for a signature", DosHeader(64, 62), FALSE, CExeFile::KIND_UNKNOWN, -1},
        {"new header at 60 just fits", DosHeader(64, 60), TRUE, CExeFile::KIND_UNKNOWN, 60},
        {"new header beyond the file", DosHeader(64, 0xFFFFFFF0), FALSE, CExeFile::KIND_UNKNOWN, -1},
        {"relocations below 64: a DOS program", DosHeader(63, 60), FALSE, CExeFile::KIND_DOS, -1},
        {"63 bytes are too short", DosHeader(64, 40, 63), FALSE, CExeFile::KIND_UNKNOWN, -1},
        {"NE", WithSignature(64, "NE\1\2"), TRUE, CExeFile::KIND_NE, 64},
        {"LE", WithSignature(64, "LE\0\0"), TRUE, CExeFile::KIND_LE, 64},
        {"LX", WithSignature(64, "LX\0\0"), TRUE, CExeFile::KIND_LX, 64},
        {"PE", WithSignature(64, "PE\0\0"), TRUE, CExeFile::KIND_PE, 64},
        {"PE followed by other bytes", WithSignature(64, "PE\1\0"), TRUE, CExeFile::KIND_UNKNOWN, 64},
    };
    cases.push_back({"no MZ", DosHeader(64, 60), FALSE, CExeFile::KIND_UNKNOWN, -1});
    // The rest of this header is one that opens, so the wrong first letter alone causes the
    // refusal.
    cases.back().bytes[0] = 'Z';
    for (const Case& c : cases) {
        WriteFileBytes("header.bin", c.bytes);
        CExeFile file;
        EXPECT_EQ(c.opens, file.Open("header.bin")) << c.what;
        EXPECT_EQ(c.kind, file.m_dwKind) << c.what;
        EXPECT_EQ(c.newHeader, file.m_lNewHeader) << c.what;
        file.Close();
        // Only the PE case has room for the file header (and an empty optional header).
        CPEFile pe;
        // CPEFile is stricter than CExeFile: an NE file opens above but not here, and its header
        // pointer then stays null.
        bool isPE = c.kind == CExeFile::KIND_PE;
        EXPECT_EQ(isPE, !!pe.Open("header.bin")) << c.what;
        EXPECT_EQ(isPE ? pe.m_pView + 64 : nullptr, pe.m_pPEHeader) << c.what;
    }
}

TEST(ExeFile, MappedFileReportsWhatFailed)
{
    CMappedFile missing;
    EXPECT_FALSE(missing.Open("no such file.bin"));
    EXPECT_EQ((DWORD)CMappedFile::ERR_OPEN, missing.m_dwError);
    EXPECT_EQ(nullptr, missing.m_pView);

    WriteFileBytes("four.bin", "abcd", 4);
    CMappedFile four;
    ASSERT_TRUE(four.Open("four.bin"));
    EXPECT_EQ(4u, four.m_dwSize);
    EXPECT_EQ(0, memcmp(four.m_pView, "abcd", 4));
    four.Close();
    EXPECT_EQ(nullptr, four.m_pView);
    // The closed states differ because CreateFile reports failure as INVALID_HANDLE_VALUE and
    // CreateFileMapping as null.
    EXPECT_EQ(INVALID_HANDLE_VALUE, four.m_hFile);
    EXPECT_EQ(nullptr, four.m_hMapping);
    // Closed again, the file can be replaced: the mapping is gone.
    EXPECT_TRUE(DeleteFileA("four.bin"));
}

TEST(ExeFile, ListsImportedLibrariesOfBothBitnesses)
{
    struct Case
    {
        const char* file;
        BOOL withoutSystem;
        std::set<std::string> names;
    };
    // Leaving out system libraries drops kernel32, user32 and gdi32 in these rows, but advapi32
    // stays in the list.
    const Case cases[] = {
        {"sysonly.dll", TRUE, {}},
        {"sysonly.dll", FALSE, {"kernel32.dll", "user32.dll"}},
        {"mixed.dll", TRUE, {"advapi32.dll", "noregister.dll"}},
        {"mixed.dll", FALSE, {"advapi32.dll", "noregister.dll", "kernel32.dll", "user32.dll", "gdi32.dll"}},
        {"regabsent.dll", TRUE, {"absentdep.dll"}},
        {"plainprog.exe", FALSE, {"kernel32.dll"}},
    };
    for (int bits : {32, 64}) {
        for (const Case& c : cases) {
            CPEFile file;
            ASSERT_TRUE(file.Open(Fixture(bits, c.file).c_str())) << c.file << " " << bits;
            EXPECT_EQ(CExeFile::KIND_PE, file.m_dwKind);
            CStringArray names;
            // A name already in the list has to survive, which shows that GetImportedDlls adds to
            // the caller's array and does not clear it.
            names.Add(CString("kept.dll"));
            file.GetImportedDlls(names, c.withoutSystem);
            std::set<std::string> expected = c.names;
            expected.insert("kept.dll");
            EXPECT_EQ(expected, Lower(names)) << c.file << " " << bits << " without system "
                                              << c.withoutSystem;
        }
    }
}

TEST(ExeFile, ResolvesAddressesThroughTheSectionTable)
{
    for (int bits : {32, 64}) {
        CPEFile file;
        ASSERT_TRUE(file.Open(Fixture(bits, "mixed.dll").c_str()));
        WORD magic;
        // The optional header begins after the 4-byte signature and the 20-byte file header, and
        // its first field tells PE32 from PE32+.
        memcpy(&magic, file.m_pPEHeader + 24, 2);
        EXPECT_EQ(bits == 32 ? 0x10B : 0x20B, magic);

        DWORD size = 0;
        const BYTE* imports = file.GetDataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT, &size);
        ASSERT_NE(nullptr, imports);
        // One import descriptor is 20 bytes and an empty one ends the table, so a library with
        // imports needs more than 20.
        EXPECT_GT(size, 20u);
        // Directory indices run from 0 to 15, so 16 and -1 are the nearest values outside.
        EXPECT_EQ(nullptr, file.GetDataDirectory(16));
        EXPECT_EQ(nullptr, file.GetDataDirectory(-1));

        // The import directory's RVA maps to the same bytes through both routines.
        size_t directories = bits == 32 ? 96 : 112;
        DWORD rva;
        memcpy(&rva, file.m_pPEHeader + 24 + directories + 8, 4);
        LONGLONG offset = file.RvaToFileOffset(rva);
        ASSERT_GE(offset, 0);
        EXPECT_EQ(file.m_pView + offset, imports);
        EXPECT_EQ(imports, file.RvaToPointer(rva));
        // Failure is -1 for an offset, since 0 is a valid position in a file, and null for a
        // pointer.
        EXPECT_EQ(-1, file.RvaToFileOffset(0xFFFFFF00));
        EXPECT_EQ(nullptr, file.RvaToPointer(0xFFFFFF00));
        // An address inside the headers belongs to no section.
        EXPECT_EQ(-1, file.RvaToFileOffset(0));
    }
}

TEST(ExeFile, RecognisesSelfRegisteringFilesWithoutLoadingThem)
{
    struct Case
    {
        std::string path;
        BOOL expected;
    };
    // The endings .reg and .tlb decide by themselves, in any letter case and even for a path that
    // cannot be opened. The name "reg" has no dot and so no ending.
    std::vector<Case> cases = {
        {"settings.reg", TRUE},
        {"Types.TLB", TRUE},
        {"C:\\missing\\file.Reg", TRUE},
        {"no such library.dll", FALSE},
        {"reg", FALSE},
        {"readme.txt", FALSE},
    };
    for (int bits : {32, 64}) {
        cases.push_back({Fixture(bits, "regserver.dll"), TRUE});
        // Its dependency is nowhere to be found: loading it would fail.
        cases.push_back({Fixture(bits, "regabsent.dll"), TRUE});
        cases.push_back({Fixture(bits, "noregister.dll"), FALSE});
        cases.push_back({Fixture(bits, "plainprog.exe"), FALSE});
    }
    // The export's name as plain text, 17 characters without the terminator, must not be enough.
    WriteFileBytes("readme.txt", "DllRegisterServer", 17);
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsSelfRegistering(c.path.c_str())) << c.path;
}

// Every prefix of a real library, and copies with damaged header fields, are read without a
// crash; a file that ends inside its headers opens as no PE file at all.
TEST(ExeFile, TruncatedAndDamagedFilesReadAsFilesWithoutImports)
{
    for (int bits : {32, 64}) {
        std::vector<BYTE> whole = ReadFileBytes(Fixture(bits, "mixed.dll"));
        ASSERT_GT(whole.size(), 512u);
        // Up to 600 bytes each length is tried; after that the odd step of 13 still cuts at
        // changing alignments. The full length is reached only if a step happens to land on it.
        for (size_t length = 0; length <= whole.size(); length += length < 600 ? 1 : 13) {
            WriteFileBytes("cut.dll", whole.data(), length);
            CPEFile file;
            CStringArray names;
            if (file.Open("cut.dll"))
                file.GetImportedDlls(names, FALSE);
            // The whole library imports five others, so no shortened copy may list more.
            EXPECT_LE(names.GetSize(), 5) << length;
            // The result is ignored because it depends on the cut; the call only has to return.
            IsSelfRegistering("cut.dll");
            if (length < 64) {
                EXPECT_EQ(0, names.GetSize());
            }
        }

        DWORD pe;
        memcpy(&pe, &whole[60], 4);
        std::vector<BYTE> registering = ReadFileBytes(Fixture(bits, "regserver.dll"));
        DWORD pe2;
        memcpy(&pe2, &registering[60], 4);
        // The offsets below are worked out from mixed.dll but are also used on regserver.dll,
        // which is right only while both have their new header at the same place.
        ASSERT_EQ(pe, pe2) << "both fixtures come from one linker";
        // Position of the first directory, the exports. The four bytes before it hold the number
        // of directories, and the import entry follows 8 bytes later.
        size_t directories = pe + 24 + (bits == 32 ? 96 : 112);
        struct Damage
        {
            const char* what;
            size_t offset;
            DWORD value;
            int width;
            int names;          // imports of mixed.dll still listed
            BOOL registers;     // regserver.dll still found self-registering
        };
        // A wrong section count leaves both results intact, while a wrong optional header size or
        // magic loses both. Damage to one directory does not touch the other: without its export
        // table a library still lists five imports, and without its import table it is still found
        // self-registering.
        const Damage damages[] = {
            {"section count 0xFFFF", pe + 6, 0xFFFF, 2, 5, TRUE},
            {"optional header size 0xFFFF", pe + 20, 0xFFFF, 2, 0, FALSE},
            {"optional header size 0", pe + 20, 0, 2, 0, FALSE},
            {"unknown optional header magic", pe + 24, 0x999, 2, 0, FALSE},
            {"no data directories", directories - 4, 0, 4, 0, FALSE},
            {"export RVA far outside", directories, 0x7FFFFFF0, 4, 5, FALSE},
            {"import RVA far outside", directories + 8, 0x7FFFFFF0, 4, 0, TRUE},
            {"new header far outside", 60, 0x7FFFFFF0, 4, 0, FALSE},
        };
        for (const Damage& d : damages) {
            std::vector<BYTE> copy = whole;
            // In little-endian order the low bytes come first, so a width of 2 stores 0xFFFF
            // without touching the next field.
            memcpy(&copy[d.offset], &d.value, d.width);
            WriteFileBytes("damaged.dll", copy);
            CPEFile file;
            CStringArray names;
            if (file.Open("damaged.dll"))
                file.GetImportedDlls(names, FALSE);
            EXPECT_EQ(d.names, names.GetSize()) << d.what << " " << bits;
            // The same name is written again while this object is still in scope, and Windows does
            // not let a mapped file be truncated.
            file.Close();

            copy = registering;
            memcpy(&copy[d.offset], &d.value, d.width);
            WriteFileBytes("damaged.dll", copy);
            EXPECT_EQ(d.registers, IsSelfRegistering("damaged.dll")) << d.what << " " << bits;
        }

        // Import names whose RVAs point past the file are passed over, the others kept.
        std::vector<BYTE> copy = whole;
        CPEFile probe;
        ASSERT_TRUE(probe.Open(Fixture(bits, "mixed.dll").c_str()));
        // Both pointers lie in the same view, so their difference is a file offset that stays
        // usable in the copy after the probe is closed.
        size_t first = probe.GetDataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT) - probe.m_pView;
        CStringArray all;
        probe.GetImportedDlls(all, FALSE);
        probe.Close();
        DWORD outside = 0x7FFFFF00;
        // The name's RVA is at byte 12 of a descriptor. Only the first descriptor is damaged, so
        // exactly one name may be missing from the list.
        memcpy(&copy[first + 12], &outside, 4);
        WriteFileBytes("badname.dll", copy);
        CPEFile file;
        ASSERT_TRUE(file.Open("badname.dll"));
        CStringArray names;
        file.GetImportedDlls(names, FALSE);
        EXPECT_EQ(all.GetSize() - 1, names.GetSize());
    }
}

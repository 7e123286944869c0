// Hostile input files for every reader of the builder: damaged version resources, executables
// with huge import, section and export tables, resource trees that loop, icon files with tens of
// thousands of entries, bitmaps whose size arithmetic wraps, project files with tens of thousands
// of versions, damaged installation programs given to the package checker. Each is refused
// cleanly or read correctly, within a few seconds and a few tens of megabytes.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "build_engine.h"
#include "dataarray.h"
#include "exefile.h"
#include "fileentries.h"
#include "hostile_files.h"
#include "icons.h"
#include "package_check.h"
#include "package_fixture.h"
#include "package_records.h"
#include "projectfile.h"
#include "resfinder.h"
#include "testfiles.h"
#include "versioninfo.h"

using namespace hostile;

namespace {

// What one hostile input may cost at most. Before these readers were bounded the same inputs
// took from tens of seconds to many minutes, and up to gigabytes. The time is generous (a
// bounded reader takes well under a second here) so that a busy machine does not fail it.
const double kSecondsAllowed = 30.0;
const SIZE_T kMemoryAllowed = 64u << 20;

SIZE_T PeakMemory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

// Runs the reader on an input and checks its time and the growth of the process's peak memory.
void Bounded(const std::string& what, const std::function<void()>& reader)
{
    SIZE_T before = PeakMemory();
    ULONGLONG start = GetTickCount64();
    reader();
    double seconds = (GetTickCount64() - start) / 1000.0;
    SIZE_T after = PeakMemory();
    EXPECT_LT(seconds, kSecondsAllowed) << what;
    EXPECT_LT(after - before, kMemoryAllowed) << what << ": peak grew by " << (after - before);
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    WriteFileBytes(path, bytes);
}

// A library with a version resource holding the block (its resource size as given, else the
// block's length) and nothing else.
PeImage VersionImage(const Bytes& block)
{
    PeImage image;
    image.sections.push_back(ResourceSection(image, 0x1000, {{16, 1, block}}));
    return image;
}

const DWORD kFileMS = 0x00020003, kFileLS = 0x00040005, kProductMS = 0x00060007,
            kProductLS = 0x00080009, kTranslation = 0x04B00409;

// The resource data entry of the only resource in a VersionImage (after the three directories).
size_t DataEntryOffset(const PeImage& image)
{
    return image.RawOffset(0) + (16 + 8) * 3;
}

}  // namespace

TEST(HostileVersionResource, ReadFromTheFilesOwnBytes)
{
    struct Case
    {
        const char* what;
        std::function<Bytes()> file;
        DWORD bits;  // 0: no version information
    };
    Bytes good = VersionBlock(kFileMS, kFileLS, kProductMS, kProductLS, kTranslation);
    std::vector<Case> cases = {
        {"a whole block", [&] { return VersionImage(good).Build(); },
         kEntryCompareVersions | kEntryTranslationKnown},
        {"no translation", [&] {
             return VersionImage(VersionBlock(kFileMS, kFileLS, kProductMS, kProductLS, 0)).Build();
         }, kEntryCompareVersions},
        {"stated length of the block past its resource", [&] {
             Bytes b = good;
             PutU16(b, 0, 0xFFF0);
             return VersionImage(b).Build();
         }, 0},
        {"stated length of the block below its head", [&] {
             Bytes b = good;
             PutU16(b, 0, 4);
             return VersionImage(b).Build();
         }, 0},
        {"fixed information shorter than its 52 bytes", [&] {
             Bytes b = good;
             PutU16(b, 2, 20);
             return VersionImage(b).Build();
         }, 0},
        {"fixed information without its signature", [&] {
             Bytes b = good;
             PutU32(b, kVersionRootValue, 0x12345678);
             return VersionImage(b).Build();
         }, 0},
        {"translation value longer than its node", [&] {
             Bytes b = good;
             PutU16(b, VersionTranslationNode(b) + 2, 0xFFFF);
             return VersionImage(b).Build();
         }, kEntryCompareVersions},
        {"translation node longer than the block", [&] {
             Bytes b = good;
             PutU16(b, VersionTranslationNode(b), 0xFFFF);
             return VersionImage(b).Build();
         }, kEntryCompareVersions},
        {"translation node of zero length", [&] {
             Bytes b = good;
             PutU16(b, VersionTranslationNode(b), 0);
             return VersionImage(b).Build();
         }, kEntryCompareVersions},
        {"data address outside the image", [&] {
             PeImage image = VersionImage(good);
             Bytes b = image.Build();
             PutU32(b, DataEntryOffset(image), 0xFFFFFF00);
             return b;
         }, 0},
        {"data size of two gigabytes", [&] {
             PeImage image = VersionImage(good);
             Bytes b = image.Build();
             PutU32(b, DataEntryOffset(image) + 4, 0x7FFFFFFF);
             return b;
         }, 0},
        {"optional header size of 65535", [&] {
             PeImage image = VersionImage(good);
             image.optionalSizeField = 0xFFFF;
             return image.Build();
         }, 0},
        {"image cut inside the version block", [&] {
             Bytes b = VersionImage(good).Build();
             b.resize(b.size() - good.size() / 2);
             return b;
         }, 0},
    };
    for (const Case& c : cases) {
        WriteFile("version.dll", c.file());
        BYTE block[20];
        memset(block, 0xCC, sizeof block);
        DWORD bits = 0xFFFFFFFF;
        Bounded(c.what, [&] { bits = GetFileVersionBlock("version.dll", block); });
        EXPECT_EQ(c.bits, bits) << c.what;
        if (bits & kEntryCompareVersions) {
            EXPECT_EQ(kFileMS, LoadU32(block)) << c.what;
            EXPECT_EQ(kFileLS, LoadU32(block + 4)) << c.what;
            EXPECT_EQ(kProductMS, LoadU32(block + 8)) << c.what;
            EXPECT_EQ(kProductLS, LoadU32(block + 12)) << c.what;
            EXPECT_EQ((bits & kEntryTranslationKnown) ? kTranslation : 0, LoadU32(block + 16))
                << c.what;
        }
    }
}

// On well-formed files the reader gives what the system's version routines give.
TEST(HostileVersionResource, AgreesWithTheSystemOnWellFormedFiles)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    for (std::string path : {testfiles::Fixture(64, "fiveslots.exe"),
                             testfiles::Fixture(32, "fiveslots.exe"),
                             std::string(system) + "\\kernel32.dll"}) {
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        ASSERT_NE(0u, size) << path;
        std::vector<BYTE> info(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data())) << path;
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\", (void**)&fixed, &length)) << path;
        DWORD* translation = nullptr;
        bool hasTranslation = VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                                             (void**)&translation, &length) && length >= 4;

        FileVersionValues values;
        ASSERT_TRUE(ReadFileVersionValues(path.c_str(), values)) << path;
        EXPECT_EQ(fixed->dwFileVersionMS, values.fileVersionMS) << path;
        EXPECT_EQ(fixed->dwFileVersionLS, values.fileVersionLS) << path;
        EXPECT_EQ(fixed->dwProductVersionMS, values.productVersionMS) << path;
        EXPECT_EQ(fixed->dwProductVersionLS, values.productVersionLS) << path;
        EXPECT_EQ(hasTranslation, values.hasTranslation) << path;
        if (hasTranslation) {
            EXPECT_EQ(*translation, values.translation) << path;
        }
    }
}

namespace {

// The names that the reader lists for the image's imports, read within the limits.
std::vector<std::string> ImportedNames(const char* what, const PeImage& image)
{
    WriteFile("imports.dll", image.Build());
    CStringArray found;
    Bounded(what, [&] {
        CPEFile pe;
        ASSERT_TRUE(pe.Open("imports.dll")) << what;
        pe.GetImportedDlls(found, FALSE);
    });
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < found.GetSize(); i++)
        names.push_back((LPCSTR)found[i]);
    return names;
}

}  // namespace

TEST(HostileExecutable, HugeImportTables)
{
    // Thousands of descriptors naming one string of a megabyte: no name (no library has such a
    // name), read without walking the string once per descriptor.
    PeImage longName;
    longName.sections.push_back(
        ImportSection(longName, 0x1000, {std::string(1 << 20, 'a')}, 5000));
    EXPECT_TRUE(ImportedNames("one long name", longName).empty());

    // Twenty thousand descriptors naming two libraries in turn: each name once.
    PeImage repeats;
    repeats.sections.push_back(
        ImportSection(repeats, 0x1000, {"same.dll", "Other.dll", "SAME.DLL", "other.DLL"}, 5000));
    std::vector<std::string> expected = {"same.dll", "Other.dll"};
    EXPECT_EQ(expected, ImportedNames("repeated names", repeats));
}

TEST(HostileExecutable, TensOfThousandsOfSectionsAndHundredsOfThousandsOfExports)
{
    PeImage image;
    for (DWORD i = 0; i < 30000; i++)
        image.sections.push_back({".s", 0x10000 + 0x10 * i, Bytes(1, 0)});
    std::vector<std::string> names;
    char name[16];
    for (int i = 0; i < 300000; i++) {
        sprintf(name, "f%06d", i);
        names.push_back(name);
    }
    names.push_back("DllRegisterServer");
    image.sections.push_back(ExportSection(image, 0x1000000, names));
    WriteFile("manysections.dll", image.Build());
    BOOL registers = FALSE;
    Bounded("sections and exports", [&] { registers = IsSelfRegistering("manysections.dll"); });
    EXPECT_TRUE(registers);

    // Without the last name the answer is no, as quickly.
    names.pop_back();
    image.sections.pop_back();
    image.sections.push_back(ExportSection(image, 0x1000000, names));
    WriteFile("manysections.dll", image.Build());
    Bounded("sections and exports, no match",
            [&] { registers = IsSelfRegistering("manysections.dll"); });
    EXPECT_FALSE(registers);
}

// Overlapping sections: an address belongs to the first section in the table that holds it.
TEST(HostileExecutable, OverlappingSectionsFirstInTableWins)
{
    PeImage image;
    image.sections.push_back({".a", 0x2000, Bytes(0x2000, 1)});                   // 2000-4000
    image.sections.push_back({".b", 0x3000, Bytes(0x3000, 2)});                   // 3000-6000
    image.sections.push_back({".c", 0x2800, Bytes(0x100, 3)});                    // inside .a
    image.sections.push_back({".d", 0x1000, Bytes(0x8000, 4)});                   // 1000-9000
    image.sections.push_back({".e", 0x9000, Bytes(0x1000, 5), 0x10});             // 9000-9010
    image.sections.push_back({".z", 0xA000, Bytes()});                            // empty
    WriteFile("overlap.dll", image.Build());
    CPEFile pe;
    ASSERT_TRUE(pe.Open("overlap.dll"));
    struct Case
    {
        DWORD rva;
        LONGLONG offset;
    } cases[] = {
        {0x0FFF, -1},
        {0x1000, (LONGLONG)image.RawOffset(3)},
        {0x1FFF, (LONGLONG)image.RawOffset(3) + 0xFFF},
        {0x2000, (LONGLONG)image.RawOffset(0)},
        {0x2800, (LONGLONG)image.RawOffset(0) + 0x800},
        {0x3FFF, (LONGLONG)image.RawOffset(0) + 0x1FFF},
        {0x4000, (LONGLONG)image.RawOffset(1) + 0x1000},
        {0x5FFF, (LONGLONG)image.RawOffset(1) + 0x2FFF},
        {0x6000, (LONGLONG)image.RawOffset(3) + 0x5000},
        {0x8FFF, (LONGLONG)image.RawOffset(3) + 0x7FFF},
        {0x9000, (LONGLONG)image.RawOffset(4)},
        {0x900F, (LONGLONG)image.RawOffset(4) + 0xF},
        {0x9010, -1},
        {0xA000, -1},
        {0xFFFFFFFF, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.offset, pe.RvaToFileOffset(c.rva)) << std::hex << c.rva;
}

// Every entry of the resource root leads back to the root: each directory is walked once.
TEST(HostileExecutable, ResourceTreeThatLeadsBackToItself)
{
    const int entries = 4000;
    PeImage image;
    PeSection rsrc{".rsrc", 0x1000, Bytes(16 + 8 * entries, 0)};
    PutU16(rsrc.data, 14, entries);
    for (int i = 0; i < entries; i++) {
        PutU32(rsrc.data, 16 + 8 * i, i == 0 ? 16 : 3);
        PutU32(rsrc.data, 16 + 8 * i + 4, 0x80000000);
    }
    image.sections.push_back(rsrc);
    image.directories[2][0] = 0x1000;
    image.directories[2][1] = (DWORD)rsrc.data.size();
    Bytes bytes = image.Build();
    BYTE* found = (BYTE*)1;
    Bounded("looping tree", [&] {
        CImageResFinder finder(bytes.data(), (DWORD)bytes.size());
        found = finder.Find(CImageResFinder::MODE_VERSION);
        if (!found)
            found = finder.FindIcon(32, 8);
    });
    EXPECT_EQ(nullptr, found);
}

TEST(HostileExecutable, LibraryImportingTensOfThousandsOfNamesInTheSetupOrder)
{
    PeImage image;
    std::vector<std::string> names;
    char name[32];
    for (int i = 0; i < 60000; i++) {
        sprintf(name, "n%05d.dll", i);
        names.push_back(name);
    }
    names.push_back("last.dll");
    image.sections.push_back(ImportSection(image, 0x1000, names));
    CreateDirectoryA("order", nullptr);
    WriteFile("order\\many.dll", image.Build());
    WriteFile("order\\last.dll", Bytes(10, 0));

    char folder[MAX_PATH];
    GetFullPathNameA("order\\", MAX_PATH, folder, nullptr);
    CDataArray project;
    CData* version = project.m_versions.AddNew();
    version->m_sourceFolders.SetSize(1);
    version->m_sourceFolders[0] = folder;
    version->m_fileLists.SetSize(1);
    CFileItemArray& list = *version->m_fileLists[0];
    for (const char* path : {"readme.txt", "many.dll", "last.dll"})
        list.Add(new CFileItem(CString(path)));
    list.BuildIndex();
    project.m_strOutputPath = "C:\\out\\setup.exe";

    CStringItemArray order;
    Bounded("setup order", [&] { OrderSetupFiles(&project, order); });
    ASSERT_EQ(3, order.GetSize());
    // The imported library comes first, taking the place of the file it changes with.
    EXPECT_STREQ("last.dll", order[0]->m_str);
    EXPECT_STREQ("many.dll", order[1]->m_str);
    EXPECT_STREQ("readme.txt", order[2]->m_str);
}

namespace {

// The bytes of the program image whose icons are replaced: the fixture with the stub's icons.
Bytes ProgramImage()
{
    return ReadFileBytes(testfiles::Fixture(64, "fiveslots.exe"));
}

// An icon file of count entries that all point at one image.
Bytes IconFileOfOneImage(WORD count, const Bytes& imageBytes, DWORD claimedLength)
{
    Bytes b(6, 0);
    PutU16(b, 2, 1);
    PutU16(b, 4, count);
    DWORD offset = 6 + 16u * count;
    for (WORD i = 0; i < count; i++) {
        Bytes entry(16, 0);
        PutU32(entry, 8, claimedLength);
        PutU32(entry, 12, offset);
        b.insert(b.end(), entry.begin(), entry.end());
    }
    b.insert(b.end(), imageBytes.begin(), imageBytes.end());
    if (b.size() < offset + claimedLength)
        b.resize(offset + claimedLength, 0x33);
    return b;
}

}  // namespace

TEST(HostileIconFile, TensOfThousandsOfEntries)
{
    testfiles::MessageBoxRecorder boxes;
    Bytes program = ProgramImage();
    ASSERT_FALSE(program.empty());

    // 65,535 entries each claiming two megabytes: valid (five accepted images are found at once)
    // and too long for any icon of the program, so nothing is replaced.
    Bytes large = testfiles::IconImage({48, 48, 8, 0x44});
    WriteFile("large.ico", IconFileOfOneImage(0xFFFF, large, 2u << 20));
    BOOL valid = FALSE;
    Bounded("valid check, large images", [&] { valid = IsValidIconFile("large.ico"); });
    EXPECT_TRUE(valid);
    Bytes patched = program;
    Bounded("replace, large images",
            [&] { ReplaceExeIcons(patched.data(), (DWORD)patched.size(), "large.ico"); });
    EXPECT_TRUE(patched == program);

    // 65,535 entries of one fitting 32 x 32 image: the program's icon of that kind is replaced.
    Bytes fitting = testfiles::IconImage({32, 32, 8, 0x55});
    WriteFile("fitting.ico", IconFileOfOneImage(0xFFFF, fitting, (DWORD)fitting.size()));
    Bounded("replace, fitting images",
            [&] { ReplaceExeIcons(patched.data(), (DWORD)patched.size(), "fitting.ico"); });
    CImageResFinder finder(patched.data(), (DWORD)patched.size());
    BYTE* icon = finder.FindIcon(32, 8);
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(0, memcmp(icon, fitting.data(), fitting.size()));

    // Entries that claim no image, or one outside the file: not valid, nothing replaced.
    Bytes none = IconFileOfOneImage(0xFFFF, Bytes(), 0);
    WriteFile("empty.ico", none);
    Bounded("valid check, no images", [&] { valid = IsValidIconFile("empty.ico"); });
    EXPECT_FALSE(valid);
    EXPECT_TRUE(boxes.texts.empty());
}

// Images of one kind are copied in file order, each over the ones before it: a shorter later
// image leaves the end of a longer earlier one in place.
TEST(HostileIconFile, LaterImagesOverwriteEarlierOnes)
{
    testfiles::MessageBoxRecorder boxes;
    Bytes program = ProgramImage();
    std::vector<testfiles::IconSpec> specs = {
        {48, 48, 8, 0x01}, {32, 32, 8, 0x11}, {32, 32, 4, 0x02}, {16, 16, 8, 0x03},
        {16, 16, 4, 0x04}, {32, 32, 8, 0x22},
    };
    Bytes file = testfiles::IconFile(specs);
    Bytes first = testfiles::IconImage(specs[1]);
    // The last image claims only its first 100 bytes.
    const DWORD shortLength = 100;
    PutU32(file, 6 + 16 * 5 + 8, shortLength);
    WriteFile("order.ico", file);
    ReplaceExeIcons(program.data(), (DWORD)program.size(), "order.ico");
    CImageResFinder finder(program.data(), (DWORD)program.size());
    BYTE* icon = finder.FindIcon(32, 8);
    ASSERT_NE(nullptr, icon);
    Bytes last = testfiles::IconImage(specs[5]);
    EXPECT_EQ(0, memcmp(icon, last.data(), shortLength));
    EXPECT_EQ(0, memcmp(icon + shortLength, first.data() + shortLength,
                        first.size() - shortLength));
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(HostileBitmap, SizeArithmeticDoesNotWrap)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool complete;
    };
    Bytes whole = BitmapFileBytes(5, 3, 8);
    Bytes cut = whole;
    cut.pop_back();
    // Rows of 2^33 - 4 bytes times 2^31 - 1 rows, plus 2^32 - 1 colours of 4 bytes: exactly
    // 2^64 bytes, which a 64-bit sum takes for 0 and the 54-byte file for enough.
    Bytes wraps = BitmapFileBytes(1, 1, 32);
    wraps.resize(54);
    PutU32(wraps, 18, 0x7FFFFFFF);
    PutU32(wraps, 22, 0x7FFFFFFF);
    PutU32(wraps, 46, 0xFFFFFFFF);
    Bytes wide = BitmapFileBytes(1, 1, 32);
    PutU32(wide, 18, 0x7FFFFFFF);
    Bytes tall = BitmapFileBytes(1, 1, 1);
    PutU32(tall, 22, 0x7FFFFFFF);
    std::vector<Case> cases = {
        {"whole 8-bit bitmap", whole, true},
        {"one byte short", cut, false},
        {"rows times height wraps", wraps, false},
        {"enormous width", wide, false},
        {"enormous height", tall, false},
        {"whole 24-bit bitmap", BitmapFileBytes(7, 2, 24), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.complete, IsCompleteBitmapFile(c.bytes.data(), (uint32_t)c.bytes.size()))
            << c.what;
}

namespace {

// The smallest version record of the current schema: empty strings, counts and words (and as
// many empty registry keys to remove as asked).
Bytes MinimalVersion(DWORD registryKeys = 0)
{
    Bytes b;
    AppendU32(b, VERSION_SCHEMA);
    AppendArchiveString(b, "v");  // name
    AppendArchiveString(b, "");   // reserved string A
    AppendU32(b, 0);              // reserved word A
    AppendArchiveCount(b, 0);     // reserved list
    AppendU32(b, 0);              // reserved word B
    AppendU32(b, 0);              // include sub-folders
    AppendU16(b, 0);              // source folders
    AppendArchiveCount(b, 0);     // file lists
    AppendArchiveString(b, "");   // title
    AppendArchiveCount(b, 0);     // texts
    AppendU32(b, 0);              // page flags
    for (int i = 0; i < 4; i++)
        AppendArchiveString(b, "");
    AppendArchiveCount(b, registryKeys);  // registry keys to remove
    b.resize(b.size() + registryKeys, 0);
    AppendU32(b, 0);              // uninstaller settings
    AppendArchiveString(b, "");
    AppendArchiveString(b, "");
    AppendU32(b, 0);              // version flags
    AppendArchiveString(b, "");   // installation folder
    AppendU32(b, 0);              // folder record root
    for (int i = 0; i < 5; i++)
        AppendArchiveString(b, "");
    for (int i = 0; i < 3; i++)
        AppendArchiveCount(b, 0); // legacy arrays
    return b;
}

Bytes ProjectWithVersions(const Bytes& saved, DWORD count, DWORD registryKeys = 0)
{
    size_t at = VersionCountOffset(saved);
    Bytes b(saved.begin(), saved.begin() + at);
    AppendArchiveCount(b, count);
    Bytes version = MinimalVersion(registryKeys);
    for (DWORD i = 0; i < count; i++)
        b.insert(b.end(), version.begin(), version.end());
    return b;
}

}  // namespace

TEST(HostileProjectFile, MoreVersionsThanAPackageHolds)
{
    Bytes saved = SavedProjectBytes("seed.qpj");
    ASSERT_NE(0u, VersionCountOffset(saved));
    struct Case
    {
        DWORD versions;
        DWORD registryKeys;
        bool loads;
    } cases[] = {{1, 0, true}, {16, 0, true}, {17, 0, false}, {40000, 0, false},
                 {1, 2000000, true}};
    for (const Case& c : cases) {
        WriteFile("versions.qpj", ProjectWithVersions(saved, c.versions, c.registryKeys));
        testfiles::MessageBoxRecorder boxes;
        CDataArray project;
        BOOL loaded = FALSE;
        std::string what = std::to_string(c.versions) + " versions";
        Bounded(what, [&] { loaded = LoadProjectFile(project, "versions.qpj"); });
        EXPECT_EQ(c.loads, !!loaded) << what;
        EXPECT_EQ(1, project.m_versions.GetSize()) << what;
        if (c.loads) {
            EXPECT_STREQ("v", project.m_versions[0]->m_strName) << what;
            EXPECT_TRUE(boxes.texts.empty()) << what;
        } else {
            ASSERT_EQ(1u, boxes.texts.size()) << what;
            EXPECT_EQ("Invalid file or format not supported.", boxes.texts[0]) << what;
        }
    }
}

namespace {

// A zlib stream (with the method byte) of count zero bytes, made without holding them.
Bytes ZeroBomb(uint64_t count)
{
    z_stream z = {};
    deflateInit(&z, 9);
    Bytes zeros(1 << 16, 0), out(1 << 16);
    Bytes stream(1, kPackedZlib);
    uint64_t left = count;
    int result;
    do {
        uInt n = (uInt)std::min<uint64_t>(left, zeros.size());
        z.next_in = zeros.data();
        z.avail_in = n;
        left -= n;
        do {
            z.next_out = out.data();
            z.avail_out = (uInt)out.size();
            result = deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
            stream.insert(stream.end(), out.begin(), out.end() - z.avail_out);
        } while (z.avail_out == 0);
    } while (left > 0 || result != Z_STREAM_END);
    deflateEnd(&z);
    return stream;
}

// Two files of a version and the package that carries them.
fixture::Package SmallPackage(const std::string& source)
{
    fixture::Package p;
    fixture::Version v;
    for (const char* name : {"one.txt", "two.bin"}) {
        fixture::Entry e;
        e.strings[0] = name;
        e.data = ReadFileBytes(source + name);
        e.hasData = true;
        v.entries.push_back(e);
    }
    p.versions.push_back(v);
    return p;
}

}  // namespace

TEST(HostilePackage, CheckerRefusesDamagedInstallers)
{
    CreateDirectoryA("pkgsrc", nullptr);
    char full[MAX_PATH];
    GetFullPathNameA("pkgsrc\\", MAX_PATH, full, nullptr);
    std::string source = full;
    WriteFile(source + "one.txt", Bytes(3000, 'a'));
    Bytes mixed(5000);
    for (size_t i = 0; i < mixed.size(); i++)
        mixed[i] = (BYTE)(i * 7 + i / 13);
    WriteFile(source + "two.bin", mixed);
    WriteFile(source + "bomb.bin", Bytes(1000, 0));
    SourceLookup lookup = [&](int, const std::string& path) { return source + path; };
    const size_t firstRecord = 1020 + kPackageMarkerSize;

    struct Case
    {
        const char* what;
        std::function<void(fixture::Package&)> change;
        std::function<void(Bytes&)> damage;   // applied to the written program file
        const char* error;                    // in the report; nullptr: the package checks out
    };
    std::vector<Case> cases = {
        {"whole package", nullptr, nullptr, nullptr},
        {"cut inside the settings", nullptr,
         [&](Bytes& b) { b.resize(firstRecord + kRecordHeaderSize + 8); }, "past the end"},
        {"no end record", nullptr,
         [&](Bytes& b) {
             // Everything from the end record on is gone; the last record ends the file.
             size_t at = firstRecord;
             while (at + kRecordHeaderSize <= b.size() && LoadU16(b.data() + at) != kRecordEnd)
                 at += kRecordHeaderSize + LoadU32(b.data() + at + 4);
             b.resize(at);
         },
         "without an end record"},
        {"a version without its file list", [](fixture::Package& p) { p.versions[0].fileList = false; },
         nullptr, "file lists"},
        {"no settings", [](fixture::Package& p) { p.settings = false; }, nullptr, "SetupSettings"},
        {"records stored plain", [](fixture::Package& p) { p.packRecords = false; }, nullptr,
         "stored plain"},
        {"a short record packed",
         [](fixture::Package& p) {
             p.extraRecords.push_back({kRecordBackgroundTitle, {'a', 'b', 0}, true});
         },
         nullptr, "packed although"},
        {"an unknown record",
         [](fixture::Package& p) { p.extraRecords.push_back({0x1500, {1, 2, 3, 4}}); }, nullptr,
         "not a record the builder writes"},
        {"settings claiming two gigabytes", nullptr,
         [&](Bytes& b) { PutU32(b, firstRecord + kRecordHeaderSize, 0x7FFFFFF0); }, "claims"},
        {"settings claiming one byte more than they hold", nullptr,
         [&](Bytes& b) {
             PutU32(b, firstRecord + kRecordHeaderSize,
                    LoadU32(b.data() + firstRecord + kRecordHeaderSize) + 1);
         },
         "unpacks to"},
        {"background sizes announcing a bitmap that is missing",
         [](fixture::Package& p) {
             p.backgroundSizes = {{800, 600}, {1024, 768}};
             p.backgroundBitmaps = {BitmapFileBytes(4, 4, 8)};
         },
         nullptr, "missing"},
        {"a title style of 70 bytes",
         [](fixture::Package& p) {
             p.backgroundTitle = "Title";
             p.backgroundTitleStyle = Bytes(70, 0);
         },
         nullptr, "72 bytes"},
        {"an empty file list over a data area with data",
         [](fixture::Package& p) {
             // The list as the builder writes one of no entries: a count of 0, plain.
             p.versions[0].entries.clear();
             p.versions[0].fileList = false;
             p.extraRecords.push_back({kRecordFileEntryList, {0, 0, 0, 0}});
             p.extraData = Bytes(1000, 0x42);
         },
         nullptr, "belong to no entry"},
        {"data after the last entry's",
         [](fixture::Package& p) { p.extraData = Bytes(10, 0x42); }, nullptr,
         "belong to no entry"},
        {"a small stream of 256 MB under an entry of 1000 bytes",
         [](fixture::Package& p) {
             fixture::Entry bomb;
             bomb.strings[0] = "bomb.bin";
             p.versions[0].entries.clear();
             p.extraData = ZeroBomb(256u << 20);
             bomb.keepValues = true;
             bomb.offset = 0;
             bomb.packed = (uint32_t)p.extraData.size();
             bomb.size = 1000;
             bomb.checksum = 0;
             p.versions[0].entries.push_back(bomb);
         },
         nullptr, "more than the 1000 bytes stated"},
    };
    for (const Case& c : cases) {
        fixture::Package package = SmallPackage(source);
        if (c.change)
            c.change(package);
        fixture::Write("hostile.exe", package);
        if (c.damage) {
            Bytes b = ReadFileBytes("hostile.exe");
            c.damage(b);
            WriteFile("hostile.exe", b);
        }
        PackageReport report;
        Bounded(c.what, [&] { report = CheckPackage("hostile.exe", lookup); });
        if (!c.error) {
            EXPECT_TRUE(report.ok()) << c.what << ":\n" << report.ErrorText();
        } else {
            EXPECT_FALSE(report.ok()) << c.what;
            EXPECT_NE(std::string::npos, report.ErrorText().find(c.error))
                << c.what << ":\n" << report.ErrorText();
        }
    }
}

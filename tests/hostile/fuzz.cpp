// Fuzzing of the builder's readers. Makes seeds of every input kind (project files, installation
// programs, their volume files, executables with version, import, export and icon resources,
// icon files, bitmaps), mutates them by truncation, bit flips and targeted edits of their fields,
// runs every case in a worker process under a time and a memory limit, and prints the counts by
// outcome. A program to run by hand, not a test:
//   bash scripts/wine-session.sh start build/wine
//   bash scripts/wine-run.sh build/wine build/bin/hostile_fuzz.exe [cases per kind] [work folder] [seed]
//   bash scripts/wine-session.sh stop build/wine
// Outcomes: "read" (the reader took the input), "refused" (it refused it cleanly), and the
// failures "crash", "hang" (no answer within the time limit) and "memory" (the worker's peak
// memory grew by more than the limit, or an allocation failed). The input of every failure is
// kept in the work folder's "found" folder.
#include <windows.h>
#include <psapi.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "builder.h"
#include "dataarray.h"
#include "engine_test_support.h"
#include "exefile.h"
#include "fileentries.h"
#include "guitest.h"
#include "headerrecords.h"
#include "hostile_files.h"
#include "icons.h"
#include "package_check.h"
#include "package_format.h"
#include "package_records.h"
#include "projectfile.h"
#include "resfinder.h"
#include "stubpatch.h"
#include "testfiles.h"
#include "testio.h"

using namespace hostile;

namespace {

// The parent applies this to the silence between two answer lines, as a stuck worker cannot report
// itself. Before a worker's first answer it allows six times as much, 30000 ms, because loading
// the seeds falls into that time.
const DWORD kCaseMilliseconds = 5000;
const SIZE_T kCaseMemory = 64u << 20;       // peak growth allowed over the worker's start
// Compared with the worker's current working set while it is silent, so a case that keeps
// allocating is stopped before it returns and before the worker can measure itself.
const SIZE_T kRunawayMemory = 512u << 20;   // the parent stops a worker that holds more

// The values index kOutcomeNames and Counts::outcomes, so names and values must stay in the same
// order and OUTCOMES must stay last.
enum Outcome { READ, REFUSED, CRASH, HANG, MEMORY, OUTCOMES };
const char* const kOutcomeNames[OUTCOMES] = {"read", "refused", "crash", "hang", "memory"};

// The number goes to the worker on its command line and into the random seed in Mutate. Reordering
// the kinds therefore changes which inputs a given run seed produces.
enum Kind { PROJECT, INSTALLER, VOLUME, EXECUTABLE, ICONFILE, BITMAP, KINDS };
const char* const kKindNames[KINDS] = {"project", "installer", "volume", "executable", "iconfile",
                                       "bitmap"};

// One seed: its bytes and the offsets of its fields, where targeted edits write.
struct Seed
{
    Bytes bytes;
    // May hold offsets past the end of bytes, as some are added without looking at the length.
    // Mutate checks the range before it writes.
    std::vector<size_t> fields;
};

// Scrambles a 64-bit value by shifts and odd multipliers. Each step can be undone, so different
// inputs give different outputs, and the addition at the start keeps a state of 0 from staying 0.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A generator whose sequence depends on its seed alone, so a case can be made again in another
// process without passing any state.
class Random
{
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() { return state_ = Mix(state_); }
    // Gives a value from 0 to n - 1. For n = 0 it returns 0 without drawing a number, which avoids
    // a division by zero.
    size_t Below(size_t n) { return n ? (size_t)(Next() % n) : 0; }

private:
    uint64_t state_;
};

// Set in main before anything else uses it, in the parent and in the worker alike. The paths are
// made by plain concatenation and rely on the backslash.
std::string g_folder;  // the work folder, with a trailing backslash

std::string SeedFolder(int kind)
{
    return g_folder + "seeds\\" + kKindNames[kind] + "\\";
}

// A kind has one folder whose case file is overwritten by the next case. The input of a failed
// case stays there until another worker starts, which is when KeepInput must have copied it.
std::string CaseFolder(int kind)
{
    return g_folder + "work\\" + kKindNames[kind] + "\\";
}

// Keeps the last backslash by adding 1 to its position. A path without one gives an empty string,
// as npos + 1 wraps to 0.
std::string ProgramFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1);
}

// Looks from the program's own folder, so the result does not depend on the current folder. Any
// bits value other than 32 means the 64-bit set.
std::string Fixture(int bits, const char* name)
{
    return ProgramFolder() + "..\\fixtures\\" + (bits == 32 ? "pe32\\" : "pe64\\") + name;
}

// ---- Fields of the seeds ---------------------------------------------------------------------

void AddRange(std::vector<size_t>& fields, size_t from, size_t to, size_t step)
{
    // The end is exclusive: from s + 8 to s + 24 in steps of 4 gives s + 8, s + 12, s + 16 and s +
    // 20.
    for (size_t at = from; at < to; at += step)
        fields.push_back(at);
}

// Header fields, section headers and the first bytes of the import, export and resource data.
std::vector<size_t> PeFields(const Bytes& b)
{
    std::vector<size_t> f = {24, 60};
    if (b.size() < 64)
        return f;
    // Offset 60 of the DOS header holds the position of the PE signature. The check for 64 bytes
    // above makes this four-byte read possible.
    size_t pe = LoadU32(b.data() + 60);
    if (pe + 24 > b.size())
        return f;
    // From the PE signature on: the signature itself, the number of sections at 6 and the size of
    // the optional header at 20.
    for (size_t o : {0, 6, 20})
        f.push_back(pe + o);
    size_t optional = pe + 24;
    size_t optionalSize = LoadU16(b.data() + pe + 20);
    WORD magic = LoadU16(b.data() + optional);
    // The data directories start 112 bytes into a PE32+ optional header (magic 0x20B) and 96 bytes
    // into a PE32 one. The four bytes before them hold the number of directories, hence dirs - 4
    // below.
    size_t dirs = optional + (magic == 0x20B ? 112 : 96);
    f.push_back(optional);
    f.push_back(dirs - 4);
    // Sixteen directories of 8 bytes, an address and a size each, give 32 offsets.
    AddRange(f, dirs, dirs + 8 * 16, 4);
    size_t table = optional + optionalSize;
    size_t count = LoadU16(b.data() + pe + 6);
    std::vector<std::pair<DWORD, DWORD>> sections;  // rva, raw
    // A section header takes 40 bytes. The loop ends at the first one that does not fit into the
    // file, whatever the count field says.
    for (size_t i = 0; i < count && table + 40 * (i + 1) <= b.size(); i++) {
        size_t s = table + 40 * i;
        // Covers the virtual size, the virtual address, the raw size and the raw position of the
        // section.
        AddRange(f, s + 8, s + 24, 4);
        sections.push_back({LoadU32(b.data() + s + 12), LoadU32(b.data() + s + 20)});
    }
    // Directories 0, 1 and 2 are the exports, the imports and the resources.
    for (int n = 0; n < 3 && dirs + 8 * n + 8 <= b.size(); n++) {
        DWORD rva = LoadU32(b.data() + dirs + 8 * n);
        for (auto& s : sections) {
            if (rva >= s.first && rva - s.first + s.second < b.size()) {
                size_t at = rva - s.first + s.second;
                // Adds up to 2048 offsets for a directory, against a few dozen from the headers.
                // Mutate draws evenly from the list, so many edits land in this data rather than
                // in the headers.
                AddRange(f, at, std::min(at + 4096, b.size()), 2);
                break;
            }
        }
    }
    return f;
}

std::vector<size_t> IconFields(const Bytes& b)
{
    // The reserved word, the type and the image count at the head of an icon file.
    std::vector<size_t> f = {0, 2, 4};
    size_t count = b.size() >= 6 ? LoadU16(b.data() + 4) : 0;
    for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= b.size(); i++) {
        // An entry is 16 bytes long and follows the 6-byte head. Its byte count is at 8 and the
        // position of its image at 12, so entry 1 starts at 22 and has its position field at 34.
        size_t e = 6 + 16 * i;
        f.push_back(e + 8);
        f.push_back(e + 12);
        size_t image = LoadU32(b.data() + e + 12);
        // Fields of the bitmap header that starts an image: header size, width, height, planes,
        // bit count and image size. The position comes from the file, so an offset is taken only
        // if four bytes fit there.
        for (size_t o : {0, 4, 8, 12, 14, 20})
            if (image + o + 4 <= b.size())
                f.push_back(image + o);
    }
    return f;
}

// Every record header of a package (id, flags, length), the unpacked length of packed bodies,
// the end record's length and the data area's head.
std::vector<size_t> PackageFields(const Bytes& b)
{
    std::vector<size_t> f;
    // Limits the search to the last place where a marker may start plus the marker's own length.
    uint32_t scan = (uint32_t)std::min<size_t>(b.size(), kPackageMarkerLastOffset + kPackageMarkerSize);
    if (scan <= kPackageMarkerFirstOffset)
        return f;
    const uint8_t* marker = FindPackageMarker(b.data() + kPackageMarkerFirstOffset,
                                              scan - kPackageMarkerFirstOffset, kPackageMarkerTag);
    if (!marker)
        return f;
    // The records start right after the marker. The loop then goes from header to header by the
    // stored lengths and stops at the end record or when no whole header is left.
    size_t at = marker - b.data() + kPackageMarkerSize;
    while (at + kRecordHeaderSize <= b.size()) {
        PackageRecordHeader h = DecodeRecordHeader(b.data() + at);
        f.push_back(at);
        f.push_back(at + 2);
        f.push_back(at + 4);
        // The end record closes the chain: the offset behind its header is taken too, and nothing
        // after it is read as a record header.
        if (h.id == kRecordEnd) {
            f.push_back(at + kRecordHeaderSize);
            break;
        }
        if (h.flags & kRecordFlagPacked)
            f.push_back(at + kRecordHeaderSize);
        at += kRecordHeaderSize + (size_t)h.size;
    }
    return f;
}

// Used for project files, for which no field positions are worked out here. Targeted edits can
// then start at any byte.
std::vector<size_t> EveryOffset(const Bytes& b)
{
    std::vector<size_t> f;
    AddRange(f, 0, b.size(), 1);
    return f;
}

// ---- Seeds -----------------------------------------------------------------------------------

// Writes the seeds of every kind into the work folder; the worker reads them back.
void WriteSeed(int kind, int n, const Bytes& bytes)
{
    // Numbers within a kind must run from 0 without a gap, because LoadSeeds stops at the first
    // number that it cannot read or finds empty.
    WriteFileBytes(SeedFolder(kind) + std::to_string(n) + ".bin", bytes);
}

// Serves as the seed of the icon kind and, through its file 0.bin, as the valid icon file that
// RunCase puts into mutated executables.
Bytes IconFileSeed()
{
    std::vector<testfiles::IconSpec> specs = {{48, 48, 8, 1}, {32, 32, 8, 2}, {32, 32, 4, 3},
                                              {16, 16, 8, 4}, {16, 16, 4, 5}, {24, 24, 8, 6}};
    return testfiles::IconFile(specs);
}

// Builds the same content as PE32+ or PE32, so both header layouts are covered even when no
// fixture can be read. The sections get addresses 0x1000 apart, and the import, export and
// resource builders are told theirs.
Bytes SyntheticExecutable(bool plus)
{
    PeImage image;
    image.pe32plus = plus;
    image.sections.push_back({".text", 0x1000, Bytes(0x200, 0xC3)});
    image.sections.push_back(ImportSection(image, 0x2000, {"KERNEL32.dll", "helper.dll",
                                                           "other.dll"}));
    image.sections.push_back(ExportSection(image, 0x3000, {"DllGetClassObject",
                                                           "DllRegisterServer", "Helper"}));
    std::vector<Resource> resources = {
        {16, 1, VersionBlock(0x10002, 0x30004, 0x10002, 0x30004, 0x04B00409)}};
    std::vector<testfiles::IconSpec> specs = {{48, 48, 8, 1}, {32, 32, 8, 2}, {32, 32, 4, 3},
                                              {16, 16, 8, 4}, {16, 16, 4, 5}};
    // The five icon images become resources of type 3 (RT_ICON) with the ids 1 to 5.
    WORD id = 1;
    for (const testfiles::IconSpec& spec : specs)
        resources.push_back({3, id++, testfiles::IconImage(spec)});
    image.sections.push_back(ResourceSection(image, 0x4000, resources));
    return image.Build();
}

// A small full-screen project with three files, a background bitmap and a wizard bitmap built
// into an installation program, once whole and once in volumes of 8 KB; the project file is saved beside the seeds for the checker's source lookup.
bool BuildInstallerSeeds()
{
    std::string source = g_folder + "source\\";
    CreateDirectoryA(source.c_str(), nullptr);
    enginetest::WriteBytes(source + "readme.txt", std::string(3000, 'r') + "end\r\n");
    enginetest::WriteBytes(source + "data.bin", enginetest::MixedBytes(20000, 7));
    // Made with the same arguments as data.bin, so the package gets two source files with equal
    // contents under different names.
    enginetest::WriteBytes(source + "copy.bin", enginetest::MixedBytes(20000, 7));
    Bytes bitmap = BitmapFileBytes(12, 8, 8);
    WriteFileBytes(source + "back.bmp", bitmap);
    enginetest::MessageBoxScript answers;
    bool ok = true;
    // The first pass builds the whole program into the installer folder, the second the split one
    // into the volume folder. Each pass starts from a new project, so the part size of the second
    // does not touch the first.
    for (int split = 0; split < 2; split++) {
        std::string output = SeedFolder(split ? VOLUME : INSTALLER) + "setup.exe";
        auto project = enginetest::NewProject(source, output);
        enginetest::AddItem(*project, "readme.txt");
        enginetest::AddItem(*project, "data.bin");
        enginetest::AddItem(*project, "copy.bin");
        project->m_versions[0]->m_strUninstallerName = "Uninstal.exe";
        // Full screen, with the background, title and wizard bitmap records.
        project->m_nWindowMode = WINMODE_FULLSCREEN;
        project->m_strBkdTitle = "Fuzzed product";
        project->m_bitmaps.Add(new CBkdBitmap((source + "back.bmp").c_str(), 800, 600));
        project->m_bitmaps.Add(new CBkdBitmap((source + "back.bmp").c_str(), 1024, 768));
        project->m_template.SetLeftBitmap(142, (source + "back.bmp").c_str());
        if (split)
            project->m_dwMaxPartSize = 8;
        enginetest::RecordingLog log;
        CBuilder builder;
        builder.Build(project.get(), &log);
        // Both passes write the same file, so the split project of the second pass remains. It
        // becomes project seed 1, and the workers load it for installer and volume cases.
        SaveProjectFile(*project, (g_folder + "seeds\\project.qpj").c_str());
        // The unchanged package must pass the checker first. If it were refused already, refusals
        // of its mutations would say nothing about the mutations.
        PackageReport report = CheckPackage(output, enginetest::ProjectSources(*project));
        if (!report.ok()) {
            printf("the %s seed does not check out:\n%s", split ? "volume" : "installer",
                   report.ErrorText().c_str());
            ok = false;
        }
    }
    return ok;
}

// The order counts: the seed folders must exist before anything is written, and
// BuildInstallerSeeds must run before project seed 1 is read from the file that it saves.
bool MakeSeeds()
{
    for (int kind = 0; kind < KINDS; kind++)
        CreateDirectoryA(SeedFolder(kind).c_str(), nullptr);

    WriteSeed(PROJECT, 0, SavedProjectBytes((g_folder + "seeds\\fresh.qpj").c_str()));
    if (!BuildInstallerSeeds())
        return false;
    WriteSeed(PROJECT, 1, ReadFileBytes(g_folder + "seeds\\project.qpj"));

    int n = 0;
    for (int bits : {64, 32})
        for (const char* name : {"mixed.dll", "regserver.dll", "fiveslots.exe", "plainprog.exe"}) {
            Bytes b = ReadFileBytes(Fixture(bits, name));
            // A fixture that cannot be read is skipped without using up a number, which keeps the
            // seed numbers free of gaps.
            if (!b.empty())
                WriteSeed(EXECUTABLE, n++, b);
        }
    WriteSeed(EXECUTABLE, n++, SyntheticExecutable(true));
    WriteSeed(EXECUTABLE, n++, SyntheticExecutable(false));

    WriteSeed(ICONFILE, 0, IconFileSeed());
    n = 0;
    for (int bits : {1, 4, 8, 24, 32})
        WriteSeed(BITMAP, n++, BitmapFileBytes(9, 5, bits));
    return true;
}

std::vector<Seed> LoadSeeds(int kind)
{
    std::vector<Seed> seeds;
    // These two kinds are loaded from the built files themselves, not from numbered seeds. A
    // volume offers only its first bytes to targeted edits.
    if (kind == INSTALLER || kind == VOLUME) {
        std::string folder = SeedFolder(kind);
        Seed s;
        s.bytes = ReadFileBytes(folder + (kind == INSTALLER ? "setup.exe" : "setup.D01"));
        s.fields = kind == INSTALLER ? PackageFields(s.bytes) : std::vector<size_t>{0};
        seeds.push_back(s);
        if (kind == VOLUME) {
            Seed last;
            // Walks on from the second volume and keeps the latest one found. With volumes 1 to 3
            // the seeds are 1 and 3; with a single volume there is one seed.
            for (int k = 2; k < 100; k++) {
                char ext[16];
                FormatVolumeExtension(ext, k);
                Bytes b = ReadFileBytes(folder + "setup" + ext);
                if (b.empty())
                    break;
                last.bytes = b;
            }
            last.fields = {0};
            if (!last.bytes.empty())
                seeds.push_back(last);
        }
        return seeds;
    }
    for (int n = 0;; n++) {
        Bytes b = ReadFileBytes(SeedFolder(kind) + std::to_string(n) + ".bin");
        // An empty result means that there is no such number, which ends the list.
        if (b.empty())
            break;
        Seed s;
        s.bytes = b;
        switch (kind) {
        case EXECUTABLE: s.fields = PeFields(b); break;
        case ICONFILE: s.fields = IconFields(b); break;
        // Offsets in a bitmap file: file size, pixel position, header size, width, height, planes,
        // bit count, compression, image size and colours used.
        case BITMAP: s.fields = {2, 10, 14, 18, 22, 26, 28, 30, 34, 46}; break;
        default: s.fields = EveryOffset(b); break;
        }
        seeds.push_back(s);
    }
    return seeds;
}

// ---- Mutations -------------------------------------------------------------------------------

DWORD InterestingValue(Random& r, size_t seedLength)
{
    // Small counts and the values around the limits of signed and unsigned 8, 16 and 32-bit
    // numbers, where length sums and sign conversions tend to go wrong.
    const DWORD values[] = {0, 1, 2, 4, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF,
                            0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    switch (r.Below(3)) {
    case 0: return values[r.Below(sizeof values / sizeof values[0])];
    // Within 4 of the input's length on either side: for 100 bytes, 96 to 104. This aims at bounds
    // checks that are off by a little.
    case 1: return (DWORD)(seedLength + r.Below(9) - 4);
    default: return (DWORD)r.Next();
    }
}

// The case's input: a mutation of one seed chosen by the case number. Names the mutation in how.
Bytes Mutate(const std::vector<Seed>& seeds, uint64_t runSeed, int kind, int index,
             std::string& how)
{
    // The generator is seeded from run seed, kind and case number, so a case comes out the same
    // whichever worker runs it and wherever that worker started. Adding, removing or reordering
    // draws below changes the inputs that a known run seed gives.
    Random r(runSeed ^ ((uint64_t)kind << 56) ^ ((uint64_t)index * 0x100000001B3ull));
    size_t which = r.Below(seeds.size());
    const Seed& seed = seeds[which];
    Bytes b = seed.bytes;
    how = "seed " + std::to_string(which);
    // 0 cuts the input, 1 flips bits, 2 edits fields, and 3 edits fields and then flips bits.
    int op = (int)r.Below(4);
    if (op == 0 && !b.empty()) {
        // About half of the cuts fall on a field or up to 3 bytes behind its start, which leaves a
        // structure incomplete; the others fall anywhere. A length past the end leaves the input
        // whole, and the text then gives its full size.
        size_t length = r.Below(2) && !seed.fields.empty()
                            ? seed.fields[r.Below(seed.fields.size())] + r.Below(4)
                            : r.Below(b.size());
        if (length < b.size())
            b.resize(length);
        how += ", cut to " + std::to_string(b.size());
        return b;
    }
    if (op == 2 || op == 3) {
        int edits = 1 + (int)r.Below(3);
        for (int e = 0; e < edits && !seed.fields.empty(); e++) {
            size_t at = seed.fields[r.Below(seed.fields.size())];
            DWORD value = InterestingValue(r, b.size());
            size_t width = r.Below(2) ? 4 : 2;
            // An edit that would reach past the end is dropped, not moved, so fewer edits than
            // drawn may be made. Those dropped do not appear in the text.
            if (at + width > b.size())
                continue;
            if (width == 4)
                PutU32(b, at, value);
            else
                PutU16(b, at, (WORD)value);
            // The text gives the full 32-bit value, while a two-byte edit stores its low half:
            // 65536 is stored as 0.
            how += ", field " + std::to_string(at) + " = " + std::to_string(value);
        }
    }
    if ((op == 1 || op == 3) && !b.empty()) {
        int flips = 1 + (int)r.Below(8);
        for (int f = 0; f < flips; f++) {
            // Bits are numbered through the whole input: bit 19 is bit 3 of byte 2. The same bit
            // drawn twice returns to its old value, so the number in the text counts flips, not
            // changed bits.
            size_t bit = r.Below(b.size() * 8);
            b[bit / 8] ^= (BYTE)(1 << (bit % 8));
        }
        how += ", " + std::to_string(flips) + " bit flips";
    }
    return b;
}

// ---- Worker ----------------------------------------------------------------------------------

int SilentBox(const char*, UINT type)
{
    // Answers message boxes in place of a user. Without it a box would stay open in an unattended
    // run, and in a worker the case would be counted as a hang.
    return (type & MB_YESNO) ? IDNO : IDOK;
}

// The peak never falls during the life of a process, so a rise shows memory that a case used even
// if it has freed it since.
SIZE_T PeakMemory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

int g_currentCase = -1;

// Runs inside the crashed worker and names the case by g_currentCase. The flush is needed because
// TerminateProcess drops what is still buffered, and exit code 3 tells the parent that the crash
// has been reported.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info)
{
    printf("%d crash %08lX\n", g_currentCase, (unsigned long)info->ExceptionRecord->ExceptionCode);
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Everything the readers need besides the case's input.
struct WorkerContext
{
    Bytes program;              // a program image whose icons are replaced
    std::string iconPath;       // a valid icon file
    CDataArray project;         // the installer seeds' project, for the checker's source lookup
    std::string volumeBase;     // the split installer's files, copied for every volume case
};

// Writes the input to a file, as most of the readers take a path, and calls the kind's readers on
// it. It returns READ or REFUSED; the other outcomes are found by the callers. The file names must
// match those that KeepInput copies.
Outcome RunCase(int kind, const Bytes& input, int index, WorkerContext& context)
{
    std::string folder = CaseFolder(kind);
    switch (kind) {
    case PROJECT: {
        std::string path = folder + "case.qpj";
        WriteFileBytes(path, input);
        CDataArray project;
        return LoadProjectFile(project, path.c_str()) ? READ : REFUSED;
    }
    case INSTALLER: {
        std::string path = folder + "case.exe";
        WriteFileBytes(path, input);
        return CheckPackage(path, enginetest::ProjectSources(context.project)).ok() ? READ
                                                                                   : REFUSED;
    }
    case VOLUME: {
        // The split installer with one of its volumes replaced by the case.
        std::string seeds = SeedFolder(VOLUME);
        // The whole set is copied again for each case, which undoes what the case before replaced.
        // The input must be written after the copies, or they would overwrite it.
        CopyFileA((seeds + "setup.exe").c_str(), (folder + "case.exe").c_str(), FALSE);
        int volumes = 0;
        for (int k = 1; k < 100; k++) {
            char ext[16];
            FormatVolumeExtension(ext, k);
            if (!CopyFileA((seeds + "setup" + ext).c_str(), (folder + "case" + ext).c_str(), FALSE))
                break;
            volumes = k;
        }
        char ext[16];
        // Even cases replace the first volume and odd ones the last. Mutate picks its seed
        // independently of this, so a mutated last volume may also stand in the place of the
        // first.
        FormatVolumeExtension(ext, (index % 2 == 0 || volumes < 2) ? 1 : volumes);
        WriteFileBytes(folder + "case" + ext, input);
        return CheckPackage(folder + "case.exe", enginetest::ProjectSources(context.project)).ok()
                   ? READ
                   : REFUSED;
    }
    case EXECUTABLE: {
        std::string path = folder + "case.dll";
        WriteFileBytes(path, input);
        CPEFile pe;
        bool opened = pe.Open(path.c_str()) != FALSE;
        // The import list needs an opened file. The calls after it take the path or the bytes
        // themselves and so also run on input that Open refused; the outcome depends on Open
        // alone.
        if (opened) {
            CStringArray names;
            pe.GetImportedDlls(names, TRUE);
            pe.Close();
        }
        IsSelfRegistering(path.c_str());
        BYTE block[20];
        GetFileVersionBlock(path.c_str(), block);
        // The replacing functions write into the image, and input is constant, so they get a copy.
        // Here the program is mutated and the icon file valid; the icon case below has it the
        // other way round.
        Bytes image = input;
        if (!image.empty()) {
            ReplaceExeIcons(image.data(), (DWORD)image.size(), context.iconPath.c_str());
            PatchVersionTitle(image.data(), (DWORD)image.size(), "A title of the product");
        }
        return opened ? READ : REFUSED;
    }
    case ICONFILE: {
        std::string path = folder + "case.ico";
        WriteFileBytes(path, input);
        BOOL valid = IsValidIconFile(path.c_str());
        // A fresh copy for each case, so that icons written by one case do not reach the next.
        Bytes image = context.program;
        ReplaceExeIcons(image.data(), (DWORD)image.size(), path.c_str());
        return valid ? READ : REFUSED;
    }
    case BITMAP: {
        std::string path = folder + "case.bmp";
        WriteFileBytes(path, input);
        std::vector<BYTE> data;
        return ReadBitmapFile(path.c_str(), data) ? READ : REFUSED;
    }
    }
    return REFUSED;
}

// Runs count cases from first on and writes one line for each finished case. The exit code tells
// the parent why it ended: 0 when done, 2 without seeds, 3 from ReportCrash, 4 after a memory
// outcome.
int RunWorker(int kind, int first, int count, uint64_t runSeed)
{
    // Keeps the system from showing its own error dialogs, which would hold a crashed worker open
    // until the time limit.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(ReportCrash);
    AfxSetMessageBoxHook(SilentBox);
    CreateDirectoryA((g_folder + "work\\").c_str(), nullptr);
    CreateDirectoryA(CaseFolder(kind).c_str(), nullptr);

    WorkerContext context;
    context.program = ReadFileBytes(Fixture(64, "fiveslots.exe"));
    context.iconPath = SeedFolder(ICONFILE) + "0.bin";
    if (kind == INSTALLER || kind == VOLUME)
        LoadProjectFile(context.project, (g_folder + "seeds\\project.qpj").c_str());
    std::vector<Seed> seeds = LoadSeeds(kind);
    if (seeds.empty()) {
        printf("no seeds\n");
        return 2;
    }
    // Taken after the seeds and the context are loaded, so that their memory does not count
    // against the first case.
    SIZE_T baseline = PeakMemory();
    for (int index = first; index < first + count; index++) {
        std::string how;
        Bytes input = Mutate(seeds, runSeed, kind, index, how);
        // Set before the readers run, as ReportCrash has no other way to learn which case it was.
        g_currentCase = index;
        ULONGLONG start = GetTickCount64();
        Outcome outcome;
        try {
            outcome = RunCase(kind, input, index, context);
        } catch (std::bad_alloc&) {
            outcome = MEMORY;
        } catch (CException* e) {
            // The readers catch their own; one that escapes is a refusal all the same.
            e->Delete();
            outcome = REFUSED;
        }
        // The builder's message loop runs between two commands; here the queue is emptied after
        // each case, as the window system frees the dialogs that loading a project creates and
        // destroys only once their thread looks at its messages again.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        ULONGLONG ms = GetTickCount64() - start;
        // Overrides the reader's own answer: an input that was read or refused still counts as a
        // failure if the peak grew too far.
        if (PeakMemory() - baseline > kCaseMemory)
            outcome = MEMORY;
        // The parent parses this line by position: case number, outcome name, milliseconds, then
        // the text of the mutation. The flush matters because output to a pipe is buffered, and an
        // unsent answer would look like a hang.
        printf("%d %s %llu %s\n", index, kOutcomeNames[outcome], ms, how.c_str());
        fflush(stdout);
        if (outcome == MEMORY)
            return 4;  // a fresh worker measures the next case from its own start
    }
    return 0;
}

// ---- Parent ----------------------------------------------------------------------------------

struct Counts
{
    // Collects over all workers of one kind. The slowest time comes from answered cases, so a case
    // stopped as a hang does not appear in it.
    int outcomes[OUTCOMES] = {};
    ULONGLONG slowest = 0;
    std::string slowestHow;
};

// Copies the input under a name made of kind, case number and outcome, such as
// iconfile-17-crash.ico. It must run before the next worker starts, which would overwrite the case
// file.
void KeepInput(int kind, int index, const char* outcome)
{
    std::string found = g_folder + "found\\";
    CreateDirectoryA(found.c_str(), nullptr);
    const char* ext = kind == PROJECT ? "qpj" : kind == INSTALLER || kind == VOLUME ? "exe"
                      : kind == EXECUTABLE ? "dll" : kind == ICONFILE ? "ico" : "bmp";
    std::string from = CaseFolder(kind) + "case." + ext;
    if (kind == VOLUME)
        from = CaseFolder(kind) + "case.D01";
    std::string to = found + kKindNames[kind] + "-" + std::to_string(index) + "-" + outcome + "." + ext;
    CopyFileA(from.c_str(), to.c_str(), FALSE);
    printf("  %s case %d: %s (input kept as %s)\n", kKindNames[kind], index, outcome, to.c_str());
}

// Runs the cases first.. of a kind in one worker until it ends or fails; returns the next case
// to run.
int RunWorkerProcess(int kind, int first, int total, uint64_t runSeed, Counts& counts)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readPipe, writePipe;
    // Returning total when the pipe or the process cannot be made ends the kind's loop in main
    // instead of trying forever.
    if (!CreatePipe(&readPipe, &writePipe, &inherit, 1 << 16))
        return total;
    // The pipe was made inheritable for the worker's output; the parent's reading end is taken out
    // of that again.
    SetHandleInformation(readPipe, HANDLE_FLAG_INHERIT, 0);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    char command[2 * MAX_PATH + 128];
    // The folder without its last backslash, which would escape the closing quote.
    std::string folder = g_folder.substr(0, g_folder.size() - 1);
    // The order must match what main reads after "--worker": kind, first case, number of cases,
    // run seed, folder. The number is what remains: from case 18 of 2000 it is 1982.
    snprintf(command, sizeof command, "\"%s\" --worker %d %d %d %llu \"%s\"", self, kind, first,
             total - first, (unsigned long long)runSeed, folder.c_str());
    guitest::StartOptions options;
    options.output = writePipe;
    options.error = GetStdHandle(STD_ERROR_HANDLE);
    options.input = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process;
    if (!guitest::StartProcess("", command, &process, options)) {
        CloseHandle(readPipe);
        CloseHandle(writePipe);
        return total;
    }
    // With the parent's copy of the writing end closed, the pipe breaks once the worker has ended,
    // and the peek below can tell.
    CloseHandle(writePipe);

    int next = first;
    // Holds the start of a line whose end has not arrived yet, as a read may stop in the middle of
    // one.
    std::string pending;
    ULONGLONG lastAnswer = GetTickCount64();
    bool started = false;  // the first case's clock starts when the worker has loaded its seeds
    for (;;) {
        DWORD available = 0;
        // Peeking does not block. A plain read of an empty pipe would wait for the worker, and
        // neither limit could be checked meanwhile.
        bool pipeOpen = PeekNamedPipe(readPipe, nullptr, 0, nullptr, &available, nullptr) != 0;
        if (available > 0) {
            char buffer[4096];
            DWORD got = 0;
            ReadFile(readPipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr);
            pending.append(buffer, got);
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                int index;
                char outcome[32];
                unsigned long long ms;
                int used = 0;
                // %n stores where the mutation text starts and is not counted in the result, so 3
                // means a full answer. For "17 read 3 seed 0" used becomes 10.
                if (sscanf(line.c_str(), "%d %31s %llu %n", &index, outcome, &ms, &used) < 3) {
                    // A crash line such as "17 crash C0000005" has no time in it: the code does
                    // not start with a decimal digit, so the first pattern stops after two fields.
                    if (sscanf(line.c_str(), "%d %31s", &index, outcome) == 2 &&
                        strcmp(outcome, "crash") == 0) {
                        counts.outcomes[CRASH]++;
                        KeepInput(kind, index, "crash");
                        next = index + 1;
                    }
                    continue;
                }
                for (int o = 0; o < OUTCOMES; o++)
                    if (strcmp(outcome, kOutcomeNames[o]) == 0)
                        counts.outcomes[o]++;
                if (strcmp(outcome, "memory") == 0)
                    KeepInput(kind, index, "memory");
                if (ms > counts.slowest) {
                    counts.slowest = ms;
                    counts.slowestHow = std::to_string(index) + ": " + line.substr(used);
                }
                // From here on next names the case that the worker is busy with. A worker that
                // dies or is stopped without a word is charged with that case.
                next = index + 1;
                started = true;
                lastAnswer = GetTickCount64();
            }
            continue;
        }
        // The wait of up to 20 ms also paces the polling. The pipe is looked at once more after
        // the exit, since the worker may have written between the peek and its end.
        if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0 && !available) {
            // Drain what the worker wrote last.
            if (pipeOpen && PeekNamedPipe(readPipe, nullptr, 0, nullptr, &available, nullptr) &&
                available)
                continue;
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            // 3 and 4 follow a failure that was already reported in a line, and 0 is a normal end.
            // Another code with cases left means that the worker died unreported, so the case in
            // progress counts as the crash.
            if (code != 0 && code != 4 && code != 3 && next < total) {
                counts.outcomes[CRASH]++;
                KeepInput(kind, next, "crash");
                next++;
            }
            break;
        }
        PROCESS_MEMORY_COUNTERS memory = {};
        memory.cb = sizeof memory;
        bool runaway = GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory) &&
                       memory.WorkingSetSize > kRunawayMemory;
        // The longer limit covers the loading of the seeds as well as the first case.
        ULONGLONG limit = started ? kCaseMilliseconds : kCaseMilliseconds * 6;
        if (runaway || GetTickCount64() - lastAnswer > limit) {
            TerminateProcess(process.hProcess, 9);
            // TerminateProcess only begins the end. Waiting makes sure that the worker has let go
            // of the case file before KeepInput copies it.
            WaitForSingleObject(process.hProcess, INFINITE);
            Outcome o = runaway ? MEMORY : HANG;
            counts.outcomes[o]++;
            KeepInput(kind, next, kOutcomeNames[o]);
            // Steps over the failed case; otherwise the next worker would start with it and fail
            // in the same way.
            next++;
            break;
        }
    }
    CloseHandle(readPipe);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return next;
}

}  // namespace

int main(int argc, char** argv)
{
    // The same program is parent and worker; seven arguments are the program name, the mark and
    // five values. The backslash that was taken off for the command line is put back here.
    if (argc >= 7 && strcmp(argv[1], "--worker") == 0) {
        g_folder = std::string(argv[6]) + "\\";
        return RunWorker(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]),
                         strtoull(argv[5], nullptr, 10));
    }
    int cases = argc > 1 ? atoi(argv[1]) : 2000;
    char full[MAX_PATH];
    GetFullPathNameA(argc > 2 ? argv[2] : "hostile_fuzz_work", MAX_PATH, full, nullptr);
    g_folder = std::string(full) + "\\";
    // A fixed default makes two runs without a seed argument produce the same mutations from the
    // same seeds.
    uint64_t runSeed = argc > 3 ? strtoull(argv[3], nullptr, 10) : 20261214;
    CreateDirectoryA(g_folder.c_str(), nullptr);
    CreateDirectoryA((g_folder + "seeds\\").c_str(), nullptr);
    // The parent needs the silent answers too, as it runs the builder itself while making the
    // seeds.
    AfxSetMessageBoxHook(SilentBox);
    if (!MakeSeeds())
        return 1;

    printf("%d cases per kind, seed %llu, limits %lu ms and %lu MB per case\n", cases,
           (unsigned long long)runSeed, (unsigned long)kCaseMilliseconds,
           (unsigned long)(kCaseMemory >> 20));
    Counts all[KINDS];
    for (int kind = 0; kind < KINDS; kind++) {
        ULONGLONG start = GetTickCount64();
        // Each pass runs one worker. If it crashes on case 17, the next pass starts a new one at
        // case 18, so a failure costs a restart and not the rest of the kind.
        for (int next = 0; next < cases;)
            next = RunWorkerProcess(kind, next, cases, runSeed, all[kind]);
        const Counts& c = all[kind];
        printf("%-10s", kKindNames[kind]);
        for (int o = 0; o < OUTCOMES; o++)
            printf(" %s %5d", kOutcomeNames[o], c.outcomes[o]);
        printf("  (%.1f s; slowest case %llu ms: %s)\n", (GetTickCount64() - start) / 1000.0,
               c.slowest, c.slowestHow.c_str());
        fflush(stdout);
    }
    // Refused inputs are an expected result and do not count; one crash, hang or memory case makes
    // the exit code 1.
    int failures = 0;
    for (const Counts& c : all)
        failures += c.outcomes[CRASH] + c.outcomes[HANG] + c.outcomes[MEMORY];
    printf("%d failures\n", failures);
    return failures ? 1 : 0;
}

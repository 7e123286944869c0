// The data area copied into the output and its volume files.
#include <gtest/gtest.h>
#include <windows.h>

#include "build_engine.h"
#include "builder.h"
#include "engine_strings.h"
#include "engine_test_support.h"
#include "package_format.h"
#include "paths.h"

using namespace enginetest;

namespace {

// What RunCopy found on disk after a copy. Index 0 of heads and sizes is the output and index k is
// volume k. The indexes of heads match only while every piece has at least 4 bytes, because a
// shorter piece adds a size but no head.
struct Copy
{
    int volumes = -1;
    ULONGLONG programSize = 0;
    std::vector<uint32_t> heads;  // head of the output, then of each volume
    std::vector<uint64_t> sizes;  // file sizes, likewise
    std::string data;             // the data bytes of all pieces in order
    bool outputOpen = false;
};

// Returns the bytes from offset at to the end of the file. A file that cannot be opened gives an
// empty string, just like an offset at or past the end, so callers check the length before they
// read a head.
std::string ReadFrom(const std::string& path, uint64_t at)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    std::string bytes;
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size;
    GetFileSizeEx(file, &size);
    // Without this test an offset beyond the end would wrap the unsigned subtraction into a huge
    // size.
    if ((uint64_t)size.QuadPart > at) {
        bytes.resize((size_t)(size.QuadPart - at));
        SetFilePointer(file, (LONG)at, nullptr, FILE_BEGIN);
        DWORD read;
        ReadFile(file, &bytes[0], (DWORD)bytes.size(), &read, nullptr);
    }
    CloseHandle(file);
    return bytes;
}

// Copies data into an output that already holds prefix bytes, then reads the pieces back.
Copy RunCopy(const std::string& folder, const std::string& outputName, size_t prefix,
             const std::string& data, DWORD maxPartKB)
{
    std::string out = folder + outputName;
    std::string temp = folder + "data.tmp";
    WriteBytes(temp, data);
    Copy result;
    {
        // The inner scope ends the CFile before the pieces are read back, so everything written
        // has reached the file by then.
        CFile output(out.c_str(), CFile::modeCreate | CFile::modeWrite);
        std::string head(prefix, 'S');
        output.Write(head.data(), (UINT)head.size());
        // CopyDataArea updates this counter in place, so it has to start at the bytes already in
        // the output.
        result.programSize = prefix;
        result.volumes = CopyDataArea(output, temp.c_str(), result.programSize, maxPartKB);
        // CopyDataArea closes the output itself once the data goes on into a volume. A second
        // Close is only right while the handle is still valid.
        result.outputOpen = output.m_hFile != INVALID_HANDLE_VALUE;
        if (result.outputOpen)
            output.Close();
    }
    // Each piece begins with a 4-byte count of its data bytes. In the output that head follows the
    // prefix; in a volume it is at offset 0. Stripping the heads and joining the rest must give
    // the original data again.
    std::string first = ReadFrom(out, prefix);
    result.sizes.push_back(FileSize(out));
    if (first.size() >= 4) {
        result.heads.push_back(LoadU32(first.data()));
        result.data += first.substr(4);
    }
    for (int k = 1; k <= result.volumes; k++) {
        std::string volume = (LPCSTR)GetVolumeName(out.c_str(), k);
        std::string bytes = ReadFrom(volume, 0);
        result.sizes.push_back(bytes.size());
        if (bytes.size() >= 4) {
            result.heads.push_back(LoadU32(bytes.data()));
            result.data += bytes.substr(4);
        }
    }
    // No volume beyond the count.
    EXPECT_FALSE(FileExists((LPCSTR)GetVolumeName(out.c_str(), result.volumes + 1)));
    return result;
}

} // namespace

// The builder names each volume as the installation program looks for it: the output's name
// with its extension replaced (common/paths), a dot in a folder's name being no extension.
TEST(Volumes, NamesAreThoseTheInstallationProgramLooksFor)
{
    const char* outputs[] = {"C:\\x\\setup.exe", "C:\\x\\setup", "C:\\dir.old\\setup",
                             "C:\\dir.old\\setup.exe", "\\\\srv\\sh.a\\p", "C:\\x\\a.b.exe"};
    for (const char* output : outputs) {
        for (int k : {1, 7, 12, 99}) {
            // ReplaceExtension edits the buffer in place, so it needs room for a longer name:
            // C:\x\setup grows by the four characters of .D01.
            char expected[MAX_PATH];
            strcpy(expected, output);
            char extension[8];
            snprintf(extension, sizeof extension, ".D%02d", k);
            ASSERT_TRUE(ReplaceExtension(expected, extension));
            EXPECT_EQ(std::string(expected), std::string(GetVolumeName(output, k))) << output << " " << k;
        }
    }
}

TEST(Volumes, Names)
{
    EXPECT_EQ("C:\\x\\setup.D01", std::string(GetVolumeName("C:\\x\\setup.exe", 1)));
    EXPECT_EQ("C:\\x\\setup.D12", std::string(GetVolumeName("C:\\x\\setup.exe", 12)));
    EXPECT_EQ("C:\\x\\setup.D03", std::string(GetVolumeName("C:\\x\\setup", 3)));
    // A drive path gives its root with the backslash, a network path comes back whole, and an
    // empty path stays empty.
    EXPECT_EQ("C:\\", std::string(GetOutputDrive("C:\\x\\setup.exe")));
    EXPECT_EQ("\\\\server\\share\\a.exe", std::string(GetOutputDrive("\\\\server\\share\\a.exe")));
    EXPECT_EQ("", std::string(GetOutputDrive("")));
}

// Size mode: the output holds at most M x 1024 - 18 bytes, each volume at most M x 1024.
TEST(Volumes, MaximumPartSize)
{
    struct Case
    {
        const char* name;
        size_t prefix;
        size_t length;
        DWORD kb;
        std::vector<uint32_t> heads;
    };
    // With 1 KB parts the output may hold 1024 - 18 = 1006 bytes; less a prefix of 100 and a head
    // of 4, that leaves 902 data bytes. A volume holds 1024 - 4 = 1020, so 3000 bytes split into
    // 902, 1020, 1020 and 58. A prefix of 1002 plus the head already makes 1006, so the output
    // gets a head of 0 and all data goes to volumes.
    const Case cases[] = {
        {"single", 100, 5000, 0, {5000}},
        {"fits", 100, 902, 1, {902}},
        {"split", 100, 3000, 1, {902, 1020, 1020, 58}},
        {"ends at a volume's limit", 100, 902 + 1020, 1, {902, 1020}},
        {"one byte more", 100, 902 + 1021, 1, {902, 1020, 1}},
        {"header part reaches the limit", 1002, 500, 1, {0, 500}},
        {"header part beyond the limit", 3000, 2100, 1, {0, 1020, 1020, 60}},
        {"chunks larger than a part", 10, 100000, 40, {40928, 40956, 18116}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = MakeFolder("size_mode");
        std::string data = MixedBytes(c.length, 7);
        Copy copy = RunCopy(folder, "setup.exe", c.prefix, data, c.kb);
        EXPECT_EQ(c.heads, copy.heads);
        EXPECT_EQ((int)c.heads.size() - 1, copy.volumes);
        EXPECT_TRUE(copy.data == data);
        for (size_t k = 0; k < copy.sizes.size(); k++) {
            // The output's limit is only checked when the prefix leaves room: 22 is the 4-byte
            // head plus the 18 bytes held back. A prefix of 3000 exceeds a 1 KB part by itself. A
            // size of 0 KB means no limit.
            if (c.kb && (k > 0 || c.prefix + 22 < c.kb * 1024)) {
                EXPECT_LE(copy.sizes[k], c.kb * 1024 - (k == 0 ? 18 : 0));
            }
        }
        // The output must stay open exactly when no volume was needed.
        EXPECT_EQ(copy.volumes == 0, copy.outputOpen);
        // The counter grew by 4 per head; the caller adds the data itself.
        EXPECT_EQ(c.prefix + 4 * c.heads.size(), copy.programSize);
    }
}

TEST(Volumes, OutputWithoutExtension)
{
    std::string folder = MakeFolder("noext");
    // 2000 bytes split into 902, 1020 and 78, which makes two volumes.
    Copy copy = RunCopy(folder, "setup", 100, MixedBytes(2000, 3), 1);
    ASSERT_EQ(2, copy.volumes);
    EXPECT_TRUE(FileExists(folder + "setup.D01"));
    EXPECT_TRUE(FileExists(folder + "setup.D02"));
}

namespace {

// A removable drive whose disks hold diskBytes each (counted over plain writes).
struct FakeDisk
{
    // The state is static because the hooks are plain functions without a context argument. A test
    // simulates a disk change by setting used back to 0.
    static uint64_t capacity;
    static uint64_t used;
    static int failNextWrites;
    static UINT DriveType(const char*) { return DRIVE_REMOVABLE; }
    // Reports 1 x 512 x 2 = 1024 free bytes whatever capacity and used say. Only Write enforces
    // the capacity.
    static BOOL FreeSpace(const char*, DWORD* spc, DWORD* bps, DWORD* free)
    {
        *spc = 1;
        *bps = 512;
        *free = 2; // 1 KB
        return TRUE;
    }
    static BOOL Write(HANDLE file, const void* data, DWORD count, DWORD* written)
    {
        // An injected failure writes nothing and leaves used alone, so the next attempt finds the
        // disk as it was.
        if (failNextWrites > 0) {
            failNextWrites--;
            *written = 0;
            SetLastError(ERROR_WRITE_FAULT);
            return FALSE;
        }
        // A full disk shows up as a successful write with a short count, not as an error: with 100
        // bytes of room, a write of 300 returns TRUE and 100 in written. The comparison keeps the
        // subtraction from wrapping.
        uint64_t room = capacity > used ? capacity - used : 0;
        DWORD n = count < room ? count : (DWORD)room;
        BOOL ok = WriteFile(file, data, n, written, nullptr);
        used += *written;
        return ok;
    }
};
uint64_t FakeDisk::capacity = 0;
uint64_t FakeDisk::used = 0;
int FakeDisk::failNextWrites = 0;

// Installs the fake drive for one scope and puts the previous functions back at its end, also when
// an exception leaves the scope. The counters are shared, so a nested scope would reset those of
// the outer one.
struct FakeDiskScope
{
    VolumeSystem previous;
    explicit FakeDiskScope(uint64_t capacity)
    {
        FakeDisk::capacity = capacity;
        FakeDisk::used = 0;
        FakeDisk::failNextWrites = 0;
        previous = SetVolumeSystem({FakeDisk::DriveType, FakeDisk::FreeSpace, FakeDisk::Write});
    }
    ~FakeDiskScope() { SetVolumeSystem(previous); }
};

} // namespace

// Disk mode: a full disk continues on the next one after a prompt; the prompt names the disk.
TEST(Volumes, RemovableDisks)
{
    std::string folder = MakeFolder("disks");
    // The sub-folder is there to be noticed: it counts as one of the things that make a disk not
    // empty.
    CreateDirectoryA((folder + "sub").c_str(), nullptr);
    FakeDiskScope disk(30000);
    std::vector<std::string> boxes;
    MessageBoxScript script([&](const std::string& text, unsigned) {
        boxes.push_back(text);
        // Only the prompt for a disk empties the fake disk; the notices about a disk that is not
        // empty must leave it alone.
        if (text.find("insert disk") != std::string::npos)
            FakeDisk::used = 0; // a new, empty disk
        return IDOK;
    });
    std::string data = MixedBytes(70000, 5);
    Copy copy = RunCopy(folder, "setup.exe", 100, data, 0);
    ASSERT_EQ(2, copy.volumes);
    EXPECT_TRUE(copy.data == data);
    // 70000 bytes on disks of 30000 need three pieces, and their heads together must count each
    // data byte once.
    EXPECT_EQ((uint32_t)data.size(), copy.heads[0] + copy.heads[1] + copy.heads[2]);
    // Disk 2: the notices for the output, data.tmp and the sub-folder; disk 3 also for setup.D01.
    std::vector<std::string> expected = {"Please insert disk number 2."};
    for (int i = 0; i < 3; i++)
        expected.push_back(LoadText(IDS_BUILD_DISK_NOT_EMPTY));
    expected.push_back("Please insert disk number 3.");
    for (int i = 0; i < 4; i++)
        expected.push_back(LoadText(IDS_BUILD_DISK_NOT_EMPTY));
    EXPECT_EQ(expected, boxes);
}

TEST(Volumes, RefusedDiskEndsTheCopy)
{
    std::string folder = MakeFolder("disk_refused");
    FakeDiskScope disk(20000);
    MessageBoxScript script([](const std::string&, unsigned) { return IDCANCEL; });
    bool cancelled = false;
    try {
        RunCopy(folder, "setup.exe", 100, MixedBytes(50000, 5), 0);
    } catch (CUserException* e) {
        // An MFC exception is caught by pointer, and the handler that ends it has to delete it.
        e->Delete();
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(1u, script.boxes.size());
    EXPECT_EQ("Please insert disk number 2.", script.boxes[0].text);
    EXPECT_EQ((unsigned)(MB_OKCANCEL | MB_ICONINFORMATION), script.boxes[0].type);
}

// A write error on the new disk offers Retry; the volume is written again from its start.
TEST(Volumes, DiskErrorRetried)
{
    std::string folder = MakeFolder("disk_retry");
    FakeDiskScope disk(20000);
    int retries = 0;
    MessageBoxScript script([&](const std::string& text, unsigned type) {
        // The text must begin with the prompt. The error box repeats the same prompt after its
        // message, so a search anywhere in the text would take it for a new disk.
        if (text.find("Please insert disk number 2.") == 0) {
            FakeDisk::used = 0;
            FakeDisk::failNextWrites = 1;
            return IDOK;
        }
        // The mask removes the icon bits, leaving just the button set to compare.
        if ((type & MB_TYPEMASK) == MB_RETRYCANCEL) {
            retries++;
            EXPECT_EQ(0u, text.find("Error: "));
            EXPECT_NE(std::string::npos, text.find("\n\nPlease insert disk number 2."));
            return IDRETRY;
        }
        return IDOK;
    });
    std::string data = MixedBytes(30000, 6);
    Copy copy = RunCopy(folder, "setup.exe", 100, data, 0);
    EXPECT_EQ(1, retries);
    ASSERT_EQ(1, copy.volumes);
    // Equal data shows that the retry neither lost nor repeated bytes of the volume.
    EXPECT_TRUE(copy.data == data);
}

// Disk mode only when the removable disk is too small for the data.
TEST(Volumes, SpanModeChoice)
{
    {
        // The capacity of 0 plays no part, as nothing is written here. The choice rests on the
        // 1024 free bytes reported: 1016 still fits in one file, 1017 does not. A part size other
        // than 0 selects size mode even on a removable drive.
        FakeDiskScope disk(0); // 1 KB free
        EXPECT_EQ(SPAN_SINGLE, ChooseSpanMode("A:\\setup.exe", 0, 0));
        EXPECT_EQ(SPAN_SINGLE, ChooseSpanMode("A:\\setup.exe", 0, 1016));
        EXPECT_EQ(SPAN_DISK, ChooseSpanMode("A:\\setup.exe", 0, 1017));
        EXPECT_EQ(SPAN_SIZE, ChooseSpanMode("A:\\setup.exe", 1440, 2048));
    }
    // Outside the scope the real drive functions are back, and a drive that is not removable gets
    // a single file even for 1 GB.
    EXPECT_EQ(SPAN_SINGLE, ChooseSpanMode((LPCSTR)FullPath("x.exe").c_str(), 0, 1 << 30));
}

// Whole builds onto a removable drive: the disks' volumes are read back by the checker; a
// refused disk ends the build silently and deletes the output, keeping the volumes written.
TEST(Volumes, BuildOntoRemovableDisks)
{
    // The prompt count starts at 1, so 0 refuses no disk, while 2 refuses the second prompt, after
    // volume 1 has been written.
    for (int refuseAt : {0, 2}) {
        SCOPED_TRACE(refuseAt);
        std::string src = MakeFolder("disk_build_src");
        std::string out = MakeFolder("disk_build_out") + "setup.exe";
        WriteBytes(src + "a.bin", MixedBytes(150000, 11));
        WriteBytes(src + "b.txt", std::string(5000, 'b'));
        auto project = NewProject(src, out);
        AddItem(*project, "a.bin");
        AddItem(*project, "b.txt");
        FakeDiskScope disk(40000);
        int prompts = 0;
        MessageBoxScript script([&](const std::string& text, unsigned) {
            // Other boxes, such as the notice about a disk that is not empty, are accepted without
            // changing the disk or the count.
            if (text.find("Please insert disk number") != 0)
                return IDOK;
            FakeDisk::used = 0;
            return ++prompts == refuseAt ? IDCANCEL : IDOK;
        });
        RecordingLog log;
        CBuilder builder;
        builder.Build(project.get(), &log);
        if (refuseAt == 0) {
            PackageReport report = CheckPackage(out, ProjectSources(*project));
            ASSERT_TRUE(report.ok()) << report.ErrorText();
            // Each volume is asked for once, so the prompts must equal the volumes the checker
            // found.
            EXPECT_EQ(prompts, (int)report.volumePaths.size());
            EXPECT_GE(prompts, 2);
            EXPECT_TRUE(report.entries[0][0].unpacked && report.entries[0][1].unpacked);
            EXPECT_NE(nullptr, log.Find("Result :"));
        } else {
            EXPECT_EQ(refuseAt, prompts);
            EXPECT_FALSE(FileExists(out));
            EXPECT_TRUE(FileExists((LPCSTR)GetVolumeName(out.c_str(), 1)));
            EXPECT_EQ(nullptr, log.Find("Result :"));
            // Searching for "rror" finds the word with a capital or a small first letter: a
            // refused disk must end the build without an error box.
            for (const Box& box : script.boxes)
                EXPECT_EQ(std::string::npos, box.text.find("rror")) << box.text;
        }
    }
}

// Builds of sources that another program changes while the build reads them: every entry holds
// one moment of its source (its data, length and checksum from the same bytes), or the build
// fails naming the file and leaves the output's folder as it was. The moments are reached
// through the packer's read observer, which the build's reads of a source pass.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "build_progress.h"
#include "builder.h"
#include "codec.h"
#include "engine_strings.h"
#include "engine_test_support.h"
#include "package_format.h"
#include "testio.h"

using namespace enginetest;

namespace {

// Opened as another program opens a file that others read: sharing everything.
HANDLE OpenForChange(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// Writes bytes at the offset of the open file; with cut, the file ends after them.
void WriteAt(const std::string& path, uint32_t offset, const std::vector<uint8_t>& bytes, bool cut)
{
    HANDLE h = OpenForChange(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << path << ": " << GetLastError();
    SetFilePointer(h, (LONG)offset, nullptr, FILE_BEGIN);
    DWORD n = 0;
    if (!bytes.empty())
        WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    if (cut)
        SetEndOfFile(h);
    CloseHandle(h);
}

// The change that a test makes at a moment of the packer's reads.
std::function<void(unsigned readsDone, bool last)> g_change;

void Observe(unsigned readsDone, bool last)
{
    if (g_change)
        g_change(readsDone, last);
}

// While it lives, the packer's reads tell the change.
struct ObservedReads
{
    explicit ObservedReads(std::function<void(unsigned, bool)> change)
    {
        g_change = change;
        SetSourceReadObserver(Observe);
    }
    ~ObservedReads()
    {
        SetSourceReadObserver(nullptr);
        g_change = nullptr;
    }
};

uint32_t Checksum(const std::vector<uint8_t>& bytes)
{
    return RotateAddChecksum(0, bytes.data(), bytes.size());
}

} // namespace

// The source changes at a moment of its reads: between the two trials (written in place, cut,
// grown) or after the only read of zlib-only packing; once, or at every read. A build that reads
// it again and finds it still holds that moment; one whose source never holds still fails,
// naming it, with the earlier program and the temporary folder as they were.
TEST(ChangingSource, EachEntryHoldsOneMomentOrTheBuildFails)
{
    const uint32_t kSize = 300000;
    const std::vector<uint8_t> first = Noise(kSize, 11), second = Noise(kSize, 12);
    struct Case
    {
        const char* name;
        bool zlibOnly;
        bool everyTime;
        // The change at the moment: the bytes after it.
        enum Change { kInPlace, kCut, kGrown } change;
        bool builds;
        // What the entry holds when it builds: the first bytes, or the source as it is after.
        bool holdsFirst;
    } cases[] = {
        {"written in place between the trials, once", false, false, Case::kInPlace, true, false},
        {"cut between the trials, once", false, false, Case::kCut, true, false},
        {"grown between the trials, every time", false, true, Case::kGrown, true, true},
        {"written in place after the zlib-only read, once", true, false, Case::kInPlace, true, false},
        {"written in place between the trials, every time", false, true, Case::kInPlace, false, false},
        {"cut between the trials, every time", false, true, Case::kCut, false, false},
        {"written in place after the zlib-only read, every time", true, true, Case::kInPlace, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = MakeFolder(std::string("changing_") + std::to_string(&c - cases));
        std::string out = MakeFolder(std::string("changing_out_") + std::to_string(&c - cases));
        std::string path = src + "log.dat";
        auto project = NewProject(src, out + "P.exe");
        AddItem(*project, "log.dat");
        project->m_dwCompression = c.zlibOnly ? COMPRESS_ZLIBONLY : 0;
        // An earlier program, which a failed build leaves as it was.
        WriteFileBytes(path, first);
        {
            MessageBoxScript script;
            RecordingLog log;
            CBuilder builder;
            ASSERT_TRUE(builder.Build(project.get(), &log));
        }
        auto earlier = FilesOf(out);

        WriteFileBytes(path, first);
        unsigned changes = 0;
        bool flip = false;
        ObservedReads observed([&](unsigned readsDone, bool last) {
            bool moment = c.zlibOnly ? last : (readsDone == 1 && !last);
            if (!moment || (!c.everyTime && changes > 0))
                return;
            changes++;
            flip = !flip;
            const std::vector<uint8_t>& next = flip ? second : first;
            switch (c.change) {
            case Case::kInPlace:
                WriteAt(path, 0, next, false);
                break;
            case Case::kCut:
                WriteAt(path, kSize / 2 - changes, {}, true);
                break;
            case Case::kGrown:
                WriteAt(path, (uint32_t)ReadFileBytes(path).size(), std::vector<uint8_t>(1000, 'g'),
                        false);
                break;
            }
        });
        RecordingLog log;
        MessageBoxScript script;
        BOOL placed;
        {
            CBuilder builder;
            placed = builder.Build(project.get(), &log);
        }
        EXPECT_LE(1u, changes);
        if (!c.builds) {
            EXPECT_FALSE(placed);
            ASSERT_EQ(1u, script.boxes.size());
            const std::string& said = script.boxes[0].text;
            std::string format = LoadText(IDS_BUILD_SOURCE_CHANGING);
            EXPECT_EQ(0u, said.rfind(format.substr(0, format.find('%')), 0)) << said;
            EXPECT_NE(std::string::npos, said.find(path)) << said;
            EXPECT_TRUE(earlier == FilesOf(out)) << "the earlier program changed: " << Names(FilesOf(out));
            continue;
        }
        EXPECT_TRUE(placed);
        EXPECT_TRUE(script.boxes.empty()) << script.boxes[0].text;
        std::vector<uint8_t> held = c.holdsFirst ? first : ReadFileBytes(path);
        std::string copy = src + "held.bin";
        WriteFileBytes(copy, held);
        PackageReport report = CheckPackage(out + "P.exe", [&](int v, const std::string& p) {
            return p == "log.dat" ? copy : ProjectSources(*project)(v, p);
        });
        EXPECT_TRUE(report.ok()) << report.ErrorText();
        const CheckedEntry* entry = report.Find(0, "log.dat");
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->unpacked);
        EXPECT_EQ(held.size(), entry->size);
        EXPECT_EQ(Checksum(held), entry->checksum);
        const LogLine* line = log.Find("log.dat");
        ASSERT_TRUE(line);
        EXPECT_EQ(held.size(), line->size) << "the name's sizes count a read that was not kept";
    }
}

// A file that shares the data packed for an earlier name holds that data only when it is this
// source's content: here the earlier name's file is replaced, after it was packed, by a file with
// this source's content, and the data packed from its earlier content is not taken for it.
TEST(ChangingSource, DataIsSharedOnlyWhenItIsThisSourcesContent)
{
    std::string src = MakeFolder("share_moment");
    std::string out = MakeFolder("share_moment_out") + "P.exe";
    const std::vector<uint8_t> old = Noise(200000, 21), copyBytes = Noise(200000, 22),
                               same = Noise(200000, 23);
    WriteFileBytes(src + "a_h.dat", old);
    WriteFileBytes(src + "m_same.dat", same);
    WriteFileBytes(src + "n_same.dat", same);
    WriteFileBytes(src + "z_copy.dat", copyBytes);
    WriteFileBytes(src + "a_h.old", old);
    auto project = NewProject(src, out);
    for (const char* name : {"a_h.dat", "m_same.dat", "n_same.dat", "z_copy.dat"})
        AddItem(*project, name);
    // Once a_h.dat's data is packed and the file closed, as the next name's step begins: a build
    // script writes its new content over it.
    struct Replace
    {
        std::string src;
        bool done = false;
        static void Display(CBuilder* builder, int, void* user)
        {
            Replace* r = static_cast<Replace*>(user);
            if (r->done || builder->m_nFileCount < 1)
                return;
            r->done = true;
            std::vector<uint8_t> bytes = ReadFileBytes(r->src + "z_copy.dat");
            WriteFileBytes(r->src + "a_h.new", bytes);
            r->done = MoveFileExA((r->src + "a_h.new").c_str(), (r->src + "a_h.dat").c_str(),
                                  MOVEFILE_REPLACE_EXISTING) != FALSE;
        }
    } replace;
    replace.src = src;
    SetBuildProgressDisplay(Replace::Display, &replace);
    RecordingLog log;
    MessageBoxScript script;
    {
        CBuilder builder;
        ASSERT_TRUE(builder.Build(project.get(), &log));
    }
    SetBuildProgressDisplay(nullptr, nullptr);
    ASSERT_TRUE(replace.done);
    ASSERT_TRUE(script.boxes.empty()) << script.boxes[0].text;
    PackageReport report = CheckPackage(out, [&](int v, const std::string& p) {
        return p == "a_h.dat" ? src + "a_h.old" : ProjectSources(*project)(v, p);
    });
    ASSERT_TRUE(report.ok()) << report.ErrorText();
    const CheckedEntry* a = report.Find(0, "a_h.dat");
    const CheckedEntry* z = report.Find(0, "z_copy.dat");
    const CheckedEntry* m = report.Find(0, "m_same.dat");
    const CheckedEntry* n = report.Find(0, "n_same.dat");
    ASSERT_TRUE(a && z && m && n);
    EXPECT_EQ(Checksum(old), a->checksum);
    EXPECT_EQ(Checksum(copyBytes), z->checksum);
    EXPECT_NE(a->offset, z->offset);
    // Files that are the same as they are read still share.
    EXPECT_EQ(m->offset, n->offset);
}

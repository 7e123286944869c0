// Delta-patch decoding: the offset and command forms, whole runs against a base held in memory,
// and damaged patches that must stop before a byte of the bad command is written.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "delta.h"
#include "delta_encode.h"
#include "package_format.h"
#include "test_bytes.h"

namespace {

// The rows sit at the ends of each form's range, where a wrong bias or sign extension shows. 0x3F
// 0xFF is 0x3FFF + 32 = 16415, while 0x40 0x00 has its sign bit set and gives -0x4000 - 32 =
// -16416. After the prefix 0xD0 0x00 0x00 the next four bytes hold the offset itself, high byte
// first and without a bias.
TEST(DeltaOffsets, EachFormDecodesItsRange)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int64_t value;
        uint32_t used;
    } cases[] = {
        {{0x80}, 0, 1},
        {{0xBF}, -1, 1},
        {{0x9F}, 31, 1},
        {{0xA0}, -32, 1},
        {{0x00, 0x00}, 32, 2},
        {{0x3F, 0xFF}, 16415, 2},
        {{0x7F, 0xFF}, -33, 2},
        {{0x40, 0x00}, -16416, 2},
        {{0xC0, 0x00, 0x00}, 16416, 3},
        {{0xFF, 0xFF, 0xFF}, -16417, 3},
        {{0xE0, 0x00, 0x00}, -16416 - 0x200000, 3},
        {{0xCF, 0xFF, 0xFF}, 0xFFFFF + 16416, 3},
        {{0xD0, 0x00, 0x00, 0x00, 0x12, 0x34, 0x56}, 0x123456, 7},
        {{0xD0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFE}, -2, 7},
    };
    for (const Case& c : cases) {
        // No row expects these start values, so a decoder that returns true without filling its
        // outputs is caught.
        int64_t value = 0x5555;
        uint32_t used = 99;
        ASSERT_TRUE(DecodeDeltaOffset(c.bytes.data(), (uint32_t)c.bytes.size(), &value, &used))
            << std::hex << int(c.bytes[0]);
        EXPECT_EQ(c.value, value) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(c.used, used) << std::hex << int(c.bytes[0]);
        // One byte less is a cut offset.
        EXPECT_FALSE(DecodeDeltaOffset(c.bytes.data(), (uint32_t)c.bytes.size() - 1, &value, &used))
            << std::hex << int(c.bytes[0]);
    }
}

// The values lie on both sides of each switch between forms, and decoding must give back what was
// written. 0x100000 + 16416 takes 7 bytes although larger values still fit in three, since its
// stored value would collide with the escape prefix. -(0x200000 + 16416) is the lowest value that
// fits in three bytes.
TEST(DeltaOffsets, WriterPicksTheFormsOfTheEdgeValues)
{
    struct Case {
        int64_t value;
        size_t bytes;
    } cases[] = {{-32, 1}, {31, 1}, {32, 2}, {-33, 2}, {16415, 2}, {-16416, 2}, {16416, 3},
                 {-16417, 3}, {0x100000 + 16416, 7}, {-(0x200000 + 16416), 3},
                 {-(0x200000 + 16417), 7}, {0x7FFFFFFF, 7}};
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EncodeDeltaOffset(out, c.value);
        EXPECT_EQ(c.bytes, out.size()) << c.value;
        int64_t value = 0;
        uint32_t used = 0;
        ASSERT_TRUE(DecodeDeltaOffset(out.data(), (uint32_t)out.size(), &value, &used)) << c.value;
        EXPECT_EQ(c.value, value);
        EXPECT_EQ(out.size(), used);
    }
}

// Lengths are stored less the minimum of their kind: 0x7F copies 127 + 1 = 128 bytes, and 0x00
// 0xFF 0xFF copies 65535 + 129 = 65664. 0xDF holds a literal count of 2 in bits 5 and 6 and a copy
// of 31 + 2 = 33 bytes in the low five. The expected size includes the offset bytes but not the
// literals, which come from their own stream.
TEST(DeltaCommands, LengthsOfEveryCommandKind)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t literal, copy, size;
        int64_t offset;
    } cases[] = {
        {{0x00, 0xFF, 0xFF, 0x80}, 0, 65664, 4, 0},
        {{0x00, 0x00, 0x00, 0x81}, 0, 129, 4, 1},
        {{0x01, 0xBF}, 0, 2, 2, -1},
        {{0x7F, 0x00, 0x00}, 0, 128, 3, 32},
        {{0x80}, 1, 0, 1, 0},
        {{0x9F}, 32, 0, 1, 0},
        {{0xA0, 0x80}, 1, 2, 2, 0},
        {{0xDF, 0x80}, 2, 33, 2, 0},
        {{0xFF, 0xC0, 0x00, 0x00}, 3, 33, 4, 16416},
    };
    for (const Case& c : cases) {
        DeltaCommand d;
        ASSERT_TRUE(DecodeDeltaCommand(c.bytes.data(), (uint32_t)c.bytes.size(), &d))
            << std::hex << int(c.bytes[0]);
        EXPECT_EQ(c.literal, d.literalLength) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(c.copy, d.copyLength) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(c.size, d.size) << std::hex << int(c.bytes[0]);
        EXPECT_EQ(c.offset, d.offset) << std::hex << int(c.bytes[0]);
        // A one-byte command has no shorter form except empty input, so the cut check is kept for
        // longer ones.
        if (c.size > 1) {
            EXPECT_FALSE(DecodeDeltaCommand(c.bytes.data(), c.size - 1, &d))
                << std::hex << int(c.bytes[0]);
        }
    }
}

// A run over a base in memory, collecting the written blocks.
struct MemoryRun {
    std::vector<uint8_t> base;
    std::vector<uint8_t> output;
    std::vector<uint32_t> blocks;       // length of each write
    std::vector<uint32_t> progress;
    // Zero lets the run go on; any other value makes Write keep the block out of output.
    int writeResult = 0;                // what every write returns
    bool failRead = false;
    uint32_t checksum = 0, count = 0;

    // The callbacks are static and get their object back through c, which Run sets to this.
    static bool Read(void* c, uint64_t position, uint8_t* buffer, uint32_t length)
    {
        MemoryRun* r = static_cast<MemoryRun*>(c);
        // A range that ends past the base fails the same way as failRead, before anything is
        // copied to the buffer.
        if (r->failRead || position + length > r->base.size())
            return false;
        memcpy(buffer, r->base.data() + position, length);
        return true;
    }
    static int Write(void* c, const uint8_t* block, uint32_t length)
    {
        MemoryRun* r = static_cast<MemoryRun*>(c);
        // The length is recorded even when the write is about to fail, so a test can count
        // attempts as well as successes.
        r->blocks.push_back(length);
        if (r->writeResult == 0)
            r->output.insert(r->output.end(), block, block + length);
        return r->writeResult;
    }
    static void Progress(void* c, uint32_t written)
    {
        static_cast<MemoryRun*>(c)->progress.push_back(written);
    }

    // Clears what the previous run collected, so one MemoryRun can be used several times with
    // different limits. The default limit is the largest uint64_t, which no output here reaches.
    DeltaResult Run(const DeltaWriter& w, uint64_t limit = ~0ull, bool withLiterals = true)
    {
        DeltaIo io = {this, base.size(), Read, Write, Progress};
        DeltaStreams s = {w.commands.data(), (uint32_t)w.commands.size(),
                          withLiterals ? w.literals.data() : nullptr,
                          (uint32_t)w.literals.size()};
        // data() of an empty vector may be null, and a null pointer stands for a patch with no
        // literal stream at all. A non-null pointer with length 0 keeps the two cases apart.
        if (withLiterals && !s.literals)
            s.literals = reinterpret_cast<const uint8_t*>("");
        std::vector<uint8_t> block(kDeltaOutputBlock), copy(kDeltaLongestCopy);
        output.clear();
        blocks.clear();
        progress.clear();
        // Tests that expect 0 in these fields pass only if the run stores it, since both start
        // from another value.
        checksum = 0x5555;
        count = 0x5555;
        return RunDeltaCommands(s, io, limit, block.data(), copy.data(), &checksum, &count);
    }
};

TEST(DeltaRuns, RebuildsAFileFromCopiesAndLiterals)
{
    MemoryRun run;
    run.base = Bytes(200000, 7);
    // The expected file and the patch, built side by side: forward and backward copies,
    // overlapping copies, the longest copy, far offsets and fused literal-and-copy commands.
    std::vector<uint8_t> want;
    DeltaWriter w;
    // Each lambda issues a command and appends the bytes it must produce, taken straight from the
    // base, so the expected file does not depend on the decoder.
    auto copy = [&](int64_t from, uint32_t length) {
        w.Copy(from, length);
        want.insert(want.end(), run.base.begin() + from, run.base.begin() + from + length);
    };
    auto literal = [&](const std::vector<uint8_t>& bytes) {
        w.Literal(bytes);
        want.insert(want.end(), bytes.begin(), bytes.end());
    };
    copy(100, 50);
    literal({1, 2, 3});
    copy(120, 40);          // backwards, overlapping the first copy
    copy(0, 65664);         // the longest copy in one command
    // The previous copy ended at 65664, so the stored offset is 190000 - 65664 = 124336, above the
    // two-byte limit of 16415.
    copy(190000, 10000);    // far forward (three-byte offset)
    literal(Bytes(70, 9)); // split into three runs
    // The literals in between did not move the base position from 200000, so the offset is 5 -
    // 200000 = -199995.
    copy(5, 2);             // far backward
    std::vector<uint8_t> lit = {0xAA, 0xBB};
    w.LiteralThenCopy(lit, 1000, 33);
    // The fused command bypasses the lambdas, so its output is added by hand, literal bytes first
    // and then the copy.
    want.insert(want.end(), lit.begin(), lit.end());
    want.insert(want.end(), run.base.begin() + 1000, run.base.begin() + 1033);

    ASSERT_EQ(kDeltaOk, run.Run(w));
    EXPECT_EQ(want, run.output);
    EXPECT_EQ(want.size(), run.count);
    EXPECT_EQ(RotateAddChecksum(0, want.data(), want.size()), run.checksum);
    // Full blocks of 32768 bytes, then the rest.
    ASSERT_FALSE(run.blocks.empty());
    for (size_t i = 0; i + 1 < run.blocks.size(); ++i)
        EXPECT_EQ(kDeltaOutputBlock, run.blocks[i]);
    // The file has 75864 bytes: two full blocks and 75864 - 65536 = 10328 in the last. When
    // changing the operations, keep the total off a multiple of the block size, or the remainder
    // is 0 while the last block is full.
    EXPECT_EQ(want.size() % kDeltaOutputBlock, run.blocks.back());
    EXPECT_FALSE(run.progress.empty());
}

// A patch without commands is valid. The run succeeds, stores zero for count and checksum, and
// does not call Write even with an empty block.
TEST(DeltaRuns, EmptyCommandStreamGivesAnEmptyFile)
{
    MemoryRun run;
    run.base = Bytes(10, 1);
    DeltaWriter w;
    EXPECT_EQ(kDeltaOk, run.Run(w));
    EXPECT_TRUE(run.output.empty());
    EXPECT_EQ(0u, run.count);
    EXPECT_EQ(0u, run.checksum);
    EXPECT_TRUE(run.blocks.empty());
}

// The base has 40 bytes and no copy precedes the tail, so offsets count from 0. Command 0x05
// copies 6 bytes: with 0xBF it starts at -1, and with 0x00 0x10 at 16 + 32 = 48, past the end.
// 0x9F asks for 32 literal bytes where 3 are left, and 0xE0 for 3 where 2 are left.
TEST(DeltaRuns, DamagedPatchesStopBeforeTheirBadCommand)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;  // appended after a good literal of 4 bytes
        std::vector<uint8_t> extraLiterals;
        bool withLiterals;
        DeltaResult result;
    } cases[] = {
        {"cut u16 of a long copy", {0x00, 0x10}, {}, true, kDeltaBadCommand},
        {"cut offset", {0x05, 0x00}, {}, true, kDeltaBadCommand},
        {"cut escape", {0x05, 0xD0, 0x00, 0x00, 0x00, 0x00}, {}, true, kDeltaBadCommand},
        {"literal run past its stream", {0x9F}, {1, 2, 3}, true, kDeltaLiteralOverrun},
        {"fused literal past its stream", {0xE0, 0x80}, {1, 2}, true, kDeltaLiteralOverrun},
        {"copy before the base", {0x05, 0xBF}, {}, true, kDeltaBaseRange},
        {"copy past the base end", {0x05, 0x00, 0x10}, {}, true, kDeltaBaseRange},
        {"escape far beyond", {0x01, 0xD0, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF}, {}, true,
         kDeltaBaseRange},
        {"escape far before", {0x01, 0xD0, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}, {}, true,
         kDeltaBaseRange},
    };
    for (const Case& c : cases) {
        MemoryRun run;
        run.base = Bytes(40, 3);
        DeltaWriter w;
        w.Literal({9, 8, 7, 6});
        w.commands.insert(w.commands.end(), c.tail.begin(), c.tail.end());
        w.literals.insert(w.literals.end(), c.extraLiterals.begin(), c.extraLiterals.end());
        EXPECT_EQ(c.result, run.Run(w, ~0ull, c.withLiterals)) << c.name;
        // The good literal waits in the unwritten block: a failed run writes nothing more.
        EXPECT_EQ(0u, run.count) << c.name;
        EXPECT_TRUE(run.blocks.empty()) << c.name;
    }
}

// The literal pointer is null here although the stream length is 1. The copy in front needs no
// literals, so the error comes from the literal command itself.
TEST(DeltaRuns, LiteralWithoutLiteralStreamFails)
{
    MemoryRun run;
    run.base = Bytes(40, 3);
    DeltaWriter w;
    w.Copy(0, 10);
    w.Literal({1});
    EXPECT_EQ(kDeltaNoLiterals, run.Run(w, ~0ull, false));
}

TEST(DeltaRuns, OutputBeyondTheLimitIsRefusedBeforeItIsWritten)
{
    MemoryRun run;
    run.base = Bytes(100000, 5);
    DeltaWriter w;
    w.Copy(0, 40000);
    w.Copy(0, 40000);
    EXPECT_EQ(kDeltaOk, run.Run(w, 80000));
    // The first copy yields 40000 bytes, of which one block of 32768 is written and 7232 wait. The
    // second would reach 80000, one over the limit, and is refused as a whole, so count shows the
    // bytes written and not those decoded. The run above shows that reaching the limit exactly is
    // allowed.
    EXPECT_EQ(kDeltaTooLong, run.Run(w, 79999));
    EXPECT_EQ(40000u - 40000 % kDeltaOutputBlock, run.count);
}

TEST(DeltaRuns, ReadAndWriteFailuresAreReported)
{
    DeltaWriter w;
    // 40000 bytes is more than one block, so data is still left after the first write. A run that
    // ignored the failure would write again and blocks would hold two entries.
    w.Copy(0, 40000);
    {
        MemoryRun run;
        run.base = Bytes(50000, 5);
        run.failRead = true;
        EXPECT_EQ(kDeltaBaseRead, run.Run(w));
    }
    // Write result 3 must come back as kDeltaWriteFull, and 2 as the general kDeltaWriteFailed.
    for (int code : {2, 3}) {
        MemoryRun run;
        run.base = Bytes(50000, 5);
        run.writeResult = code;
        EXPECT_EQ(code == 3 ? kDeltaWriteFull : kDeltaWriteFailed, run.Run(w)) << code;
        EXPECT_EQ(1u, run.blocks.size()) << "the run stops at the first failed block";
    }
}

} // namespace

// Every encoder's output read back by every decoder of both sides; the choice rule; progress.
#include <gtest/gtest.h>

#include "codec.h"
#include "codec_test_support.h"
#include "pack_writer.h"
#include "unpack.h"

namespace {

enum Encoder {
    kPackStreamChoice,
    kPackStreamZlibOnly,
    kPackBlock,
    kDeflateStream,
    kBzip2Stream,
    kDeflateBlock,
    kBzip2Block,
};
const char* const kEncoderNames[] = {"PackStream", "PackStream zlib only", "PackBlock",
                                     "DeflateStream", "Bzip2Stream", "DeflateBlock", "Bzip2Block"};

// Writes one packed stream (method byte first) of data to path with the given encoder.
void EncodeToFile(Encoder encoder, const std::vector<uint8_t>& data, const std::string& path)
{
    WriteWholeFile("source.bin", data);
    CFile source("source.bin", CFile::modeRead | CFile::shareDenyNone);
    CFile dest(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    uint32_t size = (uint32_t)data.size();
    uint32_t packed = 0;
    uint8_t method = (encoder == kBzip2Stream || encoder == kBzip2Block) ? kPackedBzip2 : kPackedZlib;
    int r = -1;
    switch (encoder) {
    case kPackStreamChoice:
        r = PackStream(&dest, &source, size, nullptr, nullptr, false);
        break;
    case kPackStreamZlibOnly:
        r = PackStream(&dest, &source, size, nullptr, nullptr, true);
        break;
    case kPackBlock:
        r = PackBlock(&dest, data.data(), size);
        break;
    case kDeflateStream:
        dest.Write(&method, 1);
        r = DeflateStream(&dest, &source, size, &packed, nullptr, nullptr, 0, 1);
        break;
    case kBzip2Stream:
        dest.Write(&method, 1);
        r = Bzip2Stream(&dest, &source, size, &packed, nullptr, nullptr, 0, 1);
        break;
    case kDeflateBlock:
        dest.Write(&method, 1);
        r = DeflateBlock(&dest, data.data(), size, &packed);
        break;
    case kBzip2Block:
        dest.Write(&method, 1);
        r = Bzip2Block(&dest, data.data(), size, &packed);
        break;
    }
    ASSERT_EQ(0, r);
    if (encoder >= kDeflateStream) {
        EXPECT_EQ(dest.GetLength() - 1, packed) << "reported packed size";
    }
    dest.Close();
}

HANDLE OpenForReading(const char* path)
{
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

HANDLE CreateForWriting(const char* path)
{
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
}

// Decodes path with the builder's and Setup's decoders and compares with data.
void CheckAllDecoders(const std::string& path, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> packed = ReadWholeFile(path);
    uint32_t length = (uint32_t)packed.size();
    uint32_t size = (uint32_t)data.size();

    {
        SCOPED_TRACE("builder UnpackStream");
        CFile source(path.c_str(), CFile::modeRead | CFile::shareDenyNone);
        CMemFile out;
        uint32_t unpacked = 12345;
        ASSERT_EQ(0, UnpackStream(&out, &source, length, &unpacked));
        EXPECT_EQ(size, unpacked);
        EXPECT_TRUE(MemFileBytes(out) == data);
        // Without a destination it only counts.
        source.SeekToBegin();
        ASSERT_EQ(0, UnpackStream(nullptr, &source, 0, &unpacked));
        EXPECT_EQ(size, unpacked);
    }
    {
        SCOPED_TRACE("Setup UnpackToFile");
        HANDLE in = OpenForReading(path.c_str());
        HANDLE out = CreateForWriting("unpacked.bin");
        ASSERT_NE(INVALID_HANDLE_VALUE, in);
        ASSERT_NE(INVALID_HANDLE_VALUE, out);
        uint32_t checksum = 99, count = 99;
        int r = UnpackToFile(out, FileSource(in), length, &checksum, &count);
        CloseHandle(in);
        CloseHandle(out);
        ASSERT_EQ(0, r);
        EXPECT_EQ(size, count);
        EXPECT_EQ(RotateAddChecksum(0, data.data(), data.size()), checksum);
        EXPECT_TRUE(ReadWholeFile("unpacked.bin") == data);
    }
    {
        SCOPED_TRACE("Setup UnpackToFile, rest of the file");
        HANDLE in = OpenForReading(path.c_str());
        HANDLE out = CreateForWriting("unpacked.bin");
        uint32_t count = 99;
        int r = UnpackToFile(out, FileSource(in), 0, nullptr, &count);
        CloseHandle(in);
        CloseHandle(out);
        ASSERT_EQ(0, r);
        EXPECT_EQ(size, count);
    }
    {
        SCOPED_TRACE("Setup UnpackToMemory");
        HANDLE in = OpenForReading(path.c_str());
        std::vector<uint8_t> block(data.size() + 16, 0xCD);
        int r = UnpackToMemory(block.data(), FileSource(in), size, length);
        CloseHandle(in);
        ASSERT_EQ(0, r);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), block.begin()));
        EXPECT_EQ(0xCD, block[size]) << "wrote past the capacity";
    }
}

TEST(CodecRoundTrip, EveryEncoderThroughEveryDecoder)
{
    const size_t sizes[] = {0, 1, 8192, 8193, 32768, 32769};
    for (int encoder = kPackStreamChoice; encoder <= kBzip2Block; ++encoder) {
        for (DataKind kind : {kText, kRandom}) {
            for (size_t size : sizes) {
                SCOPED_TRACE(std::string(kEncoderNames[encoder]) + (kind == kText ? " text " : " random ") +
                             std::to_string(size));
                std::vector<uint8_t> data = MakeData(kind, size, (uint32_t)size + 7);
                EncodeToFile((Encoder)encoder, data, "packed.bin");
                CheckAllDecoders("packed.bin", data);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// The packed stream that PackStream must write for data: the method of the smaller trial
// (bzip2 when equal) followed by that encoder's complete stream.
std::vector<uint8_t> ExpectedChoice(const std::vector<uint8_t>& data, int* method)
{
    uint32_t zlibSize = 0, bzip2Size = 0;
    EXPECT_EQ(0, DeflateBlock(nullptr, data.data(), (uint32_t)data.size(), &zlibSize));
    EXPECT_EQ(0, Bzip2Block(nullptr, data.data(), (uint32_t)data.size(), &bzip2Size));
    *method = zlibSize < bzip2Size ? kPackedZlib : kPackedBzip2;
    CMemFile stream;
    uint8_t m = (uint8_t)*method;
    stream.Write(&m, 1);
    uint32_t packed = 0;
    if (*method == kPackedZlib)
        DeflateBlock(&stream, data.data(), (uint32_t)data.size(), &packed);
    else
        Bzip2Block(&stream, data.data(), (uint32_t)data.size(), &packed);
    return MemFileBytes(stream);
}

std::vector<uint8_t> PackToMemory(const std::vector<uint8_t>& data, bool zlibOnly)
{
    WriteWholeFile("source.bin", data);
    CFile source("source.bin", CFile::modeRead | CFile::shareDenyNone);
    CMemFile dest;
    EXPECT_EQ(0, PackStream(&dest, &source, (uint32_t)data.size(), nullptr, nullptr, zlibOnly));
    EXPECT_EQ(data.size(), source.GetPosition()) << "source left behind its data";
    return MemFileBytes(dest);
}

TEST(PackStreamChoice, WritesTheSmallerTrialStream)
{
    struct Case {
        DataKind kind;
        size_t size;
        int method; // expected winner
    };
    const Case cases[] = {
        {kText, 60000, kPackedBzip2},
        {kRandom, 60000, kPackedZlib},
        {kText, 1, kPackedZlib},
        {kRandom, 8193, kPackedZlib},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.size));
        std::vector<uint8_t> data = MakeData(c.kind, c.size);
        int method = 0;
        std::vector<uint8_t> expected = ExpectedChoice(data, &method);
        EXPECT_EQ(c.method, method);
        EXPECT_TRUE(PackToMemory(data, false) == expected);
    }
}

TEST(PackStreamChoice, EqualTrialSizesChooseBzip2)
{
    // An empty source gives two empty trials: the method byte of bzip2 and nothing else.
    std::vector<uint8_t> packed = PackToMemory({}, false);
    EXPECT_EQ(std::vector<uint8_t>{kPackedBzip2}, packed);
    CMemFile block;
    EXPECT_EQ(0, PackBlock(&block, nullptr, 0));
    EXPECT_EQ(std::vector<uint8_t>{kPackedBzip2}, MemFileBytes(block));
}

TEST(PackStreamChoice, ZlibOnlyWritesMethod1)
{
    std::vector<uint8_t> data = MakeData(kText, 60000); // bzip2 would win
    std::vector<uint8_t> packed = PackToMemory(data, true);
    CMemFile stream;
    uint8_t m = kPackedZlib;
    stream.Write(&m, 1);
    uint32_t size = 0;
    DeflateBlock(&stream, data.data(), (uint32_t)data.size(), &size);
    EXPECT_TRUE(packed == MemFileBytes(stream));
}

TEST(PackStreamChoice, LargeTrialsKeptOnDiskGiveTheSameBytes)
{
    // Incompressible data larger than the trial output kept in memory without asking for more:
    // zlib wins, its trial written straight to its place in the destination.
    std::vector<uint8_t> data = MakeData(kRandom, 9u << 20, 3);
    int method = 0;
    std::vector<uint8_t> expected = ExpectedChoice(data, &method);
    EXPECT_EQ(kPackedZlib, method);
    WriteWholeFile("source.bin", data);
    {
        CFile source("source.bin", CFile::modeRead | CFile::shareDenyNone);
        CFile dest("packed.bin", CFile::modeCreate | CFile::modeWrite);
        ASSERT_EQ(0, PackStream(&dest, &source, (uint32_t)data.size(), nullptr, nullptr, false));
    }
    EXPECT_TRUE(ReadWholeFile("packed.bin") == expected);
}

std::vector<uint32_t> g_progress;
void RecordProgress(uint32_t progress, void* user)
{
    EXPECT_EQ(&g_progress, user);
    g_progress.push_back(progress);
}

// The progress values of passes over size bytes read in 8192-byte chunks, each pass starting at
// pass * (size / divisor) and adding chunk / divisor.
std::vector<uint32_t> ExpectedProgress(uint32_t size, int passes, uint32_t divisor)
{
    std::vector<uint32_t> values;
    for (int pass = 0; pass < passes; ++pass) {
        uint32_t value = pass * (size / divisor);
        for (uint32_t done = 0; done < size; done += 8192) {
            uint32_t chunk = size - done < 8192 ? size - done : 8192;
            value += chunk / divisor;
            values.push_back(value);
        }
    }
    return values;
}

TEST(PackStreamProgress, ZlibOnlyRunsOnceToTheSize)
{
    std::vector<uint8_t> data = MakeData(kText, 20000);
    WriteWholeFile("source.bin", data);
    CFile source("source.bin", CFile::modeRead | CFile::shareDenyNone);
    CMemFile dest;
    g_progress.clear();
    ASSERT_EQ(0, PackStream(&dest, &source, 20000, RecordProgress, &g_progress, true));
    EXPECT_EQ((std::vector<uint32_t>{8192, 16384, 20000}), g_progress);
}

TEST(PackStreamProgress, ClimbsThroughThreeThirds)
{
    for (DataKind kind : {kText, kRandom}) {
        for (uint32_t size : {20000u, 100000u}) {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(size));
            std::vector<uint8_t> data = MakeData(kind, size);
            WriteWholeFile("source.bin", data);
            CFile source("source.bin", CFile::modeRead | CFile::shareDenyNone);
            CMemFile dest;
            g_progress.clear();
            ASSERT_EQ(0, PackStream(&dest, &source, size, RecordProgress, &g_progress, false));
            EXPECT_EQ(ExpectedProgress(size, 3, 3), g_progress);
        }
    }
}

// Packs data into a destination that already holds bytes: after `before` bytes (the
// destination's end) or, with tail, inside them, `before` bytes from the start of a longer file.
// Returns whether the destination then holds the bytes it held with the expected packed stream
// written over them from `before` on, and stands right after the stream; the progress values
// go to g_progress.
bool PackInto(const std::vector<uint8_t>& data, size_t before, size_t tail)
{
    std::vector<uint8_t> held = MakeData(kRandom, before + tail, 9);
    WriteWholeFile("source.bin", data);
    CFile source("source.bin", CFile::modeRead | CFile::shareDenyNone);
    CMemFile dest;
    dest.Write(held.data(), (UINT)held.size());
    dest.Seek((LONGLONG)before, CFile::begin);
    g_progress.clear();
    EXPECT_EQ(0, PackStream(&dest, &source, (uint32_t)data.size(), RecordProgress, &g_progress,
                            false));
    int method = 0;
    std::vector<uint8_t> stream = ExpectedChoice(data, &method);
    std::vector<uint8_t> expected(held.begin(), held.begin() + before);
    expected.insert(expected.end(), stream.begin(), stream.end());
    if (held.size() > expected.size())
        expected.insert(expected.end(), held.begin() + expected.size(), held.end());
    return dest.GetPosition() == before + stream.size() && MemFileBytes(dest) == expected;
}

// The stream starts at the destination's position. At the destination's end nothing of the
// losing trial is left behind; inside a file the bytes after the stream stay as they were. The
// same with trial output kept in memory and with the zlib trial written to the destination
// (a memory limit below its output).
TEST(PackStreamChoice, StreamGoesWhereTheDestinationStands)
{
    for (size_t limit : {(size_t)0, (size_t)16384}) {
        size_t previous = SetTrialMemoryLimit(limit);
        for (DataKind kind : {kText, kRandom}) { // bzip2 wins, zlib wins
            std::vector<uint8_t> data = MakeData(kind, 60000, 5);
            int method = 0;
            ExpectedChoice(data, &method);
            EXPECT_EQ(kind == kText ? kPackedBzip2 : kPackedZlib, method);
            for (size_t tail : {(size_t)0, (size_t)200000}) {
                SCOPED_TRACE(std::to_string(kind) + " tail " + std::to_string(tail) + " limit " +
                             std::to_string(limit));
                EXPECT_TRUE(PackInto(data, 100, tail));
            }
        }
        SetTrialMemoryLimit(previous);
    }
}

// The temporary files that hold trial output beyond the memory limit.
int TrialFilesInTemp()
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((std::string(folder) + "bvp*.tmp").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int n = 1;
    while (FindNextFileA(h, &found))
        ++n;
    FindClose(h);
    return n;
}

// With a memory limit far below the trial output, the kept trials go to a temporary file and
// come back from it: the same bytes and progress values, and the file is gone afterwards.
TEST(PackStreamChoice, TrialsBeyondTheMemoryLimitGiveTheSameBytes)
{
    size_t previous = SetTrialMemoryLimit(16384);
    int filesBefore = TrialFilesInTemp();
    struct Case {
        DataKind kind;
        size_t tail; // bytes after the destination's position: the zlib trial is kept, not placed
    };
    const Case cases[] = {{kText, 0}, {kText, 300000}, {kRandom, 0}, {kRandom, 300000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " tail " + std::to_string(c.tail));
        std::vector<uint8_t> data = MakeData(c.kind, 200000, 6);
        EXPECT_TRUE(PackInto(data, 0, c.tail));
        EXPECT_EQ(ExpectedProgress(200000, 3, 3), g_progress);
    }
    EXPECT_EQ(filesBefore, TrialFilesInTemp());
    SetTrialMemoryLimit(previous);
}

// A memory file that takes at most `capacity` bytes, like a disk that fills up: a write that
// would pass it fails with the disk-full file error and writes nothing.
class CappedFile : public CMemFile
{
public:
    explicit CappedFile(ULONGLONG capacity) : m_capacity(capacity) {}
    void Write(const void* buffer, UINT count) override
    {
        if (GetPosition() + count > m_capacity)
            AfxThrowFileException(CFileException::diskFull);
        CMemFile::Write(buffer, count);
    }

private:
    ULONGLONG m_capacity;
};

// A destination with room for the smaller stream only still gets it, even when the zlib
// trial's output, written to the destination, did not fit; without room for the smaller stream
// the result is 4.
TEST(PackStreamChoice, DestinationWithRoomForTheWinnerOnly)
{
    size_t previous = SetTrialMemoryLimit(16384);
    struct Case {
        DataKind kind;
        int room; // bytes of room beside the expected stream
        int result;
    };
    const Case cases[] = {{kText, 0, 0}, {kRandom, 0, 0}, {kText, -1, 4}, {kRandom, -1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " room " + std::to_string(c.room));
        std::vector<uint8_t> data = MakeData(c.kind, 60000, 7);
        int method = 0;
        std::vector<uint8_t> stream = ExpectedChoice(data, &method);
        WriteWholeFile("source.bin", data);
        CFile source("source.bin", CFile::modeRead | CFile::shareDenyNone);
        CappedFile dest(stream.size() + c.room);
        EXPECT_EQ(c.result,
                  PackStream(&dest, &source, (uint32_t)data.size(), nullptr, nullptr, false));
        if (c.result == 0) {
            EXPECT_TRUE(MemFileBytes(dest) == stream);
        }
    }
    SetTrialMemoryLimit(previous);
}

// PackStream's reads give the checksum of the size bytes from the source's position, whichever
// encoder wins, also with zlib only.
TEST(PackStreamChecksum, OfTheBytesPacked)
{
    const size_t before = 777;
    for (DataKind kind : {kText, kRandom}) {
        for (uint32_t size : {0u, 1u, 8192u, 8193u, 100000u}) {
            for (bool zlibOnly : {false, true}) {
                SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(size) +
                             (zlibOnly ? " zlib only" : ""));
                std::vector<uint8_t> file = MakeData(kind, before + size + 500, size);
                WriteWholeFile("source.bin", file);
                CFile source("source.bin", CFile::modeRead | CFile::shareDenyNone);
                source.Seek((LONGLONG)before, CFile::begin);
                CMemFile dest;
                SourceReads reads;
                reads.read.checksum = 1;
                ASSERT_EQ(0, PackStream(&dest, &source, size, nullptr, nullptr, zlibOnly,
                                        &reads));
                EXPECT_TRUE(reads.steady);
                EXPECT_EQ(size, reads.read.count);
                EXPECT_EQ(RotateAddChecksum(0, file.data() + before, size), reads.read.checksum);
            }
        }
    }
}

TEST(EncoderArguments, CountZeroAndWholeSource)
{
    std::vector<uint8_t> data = MakeData(kText, 10000);
    WriteWholeFile("source.bin", data);
    CFile source("source.bin", CFile::modeRead | CFile::shareDenyNone);
    CMemFile dest;
    uint32_t packed = 77;
    EXPECT_EQ(0, DeflateStream(&dest, &source, 0, &packed, nullptr, nullptr, 0, 1));
    EXPECT_EQ(0, Bzip2Stream(&dest, &source, 0, &packed, nullptr, nullptr, 0, 1));
    EXPECT_EQ(0, DeflateBlock(&dest, data.data(), 0, &packed));
    EXPECT_EQ(77u, packed);
    EXPECT_EQ(0u, dest.GetLength());

    uint32_t whole = 0, counted = 0;
    EXPECT_EQ(0, DeflateStream(&dest, &source, kWholeSource, &whole, nullptr, nullptr, 0, 1));
    EXPECT_EQ(0, DeflateBlock(nullptr, data.data(), (uint32_t)data.size(), &counted));
    EXPECT_EQ(counted, whole);
    EXPECT_EQ(whole, dest.GetLength());
}

TEST(FileChecksums, BuilderAndSetupAgreeWithTheChecksum)
{
    for (size_t size : {0u, 3u, 16384u, 16385u, 32768u, 32769u, 100000u}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data = MakeData(kRandom, size, (uint32_t)size);
        WriteWholeFile("sum.bin", data);
        uint32_t expected = RotateAddChecksum(0, data.data(), data.size());

        uint32_t length = 1, checksum = 1;
        ASSERT_TRUE(GetFileChecksum("sum.bin", &length, &checksum));
        EXPECT_EQ(size, length);
        EXPECT_EQ(expected, checksum);
        EXPECT_EQ(size, GetFileLength("sum.bin"));

        HANDLE h = OpenForReading("sum.bin");
        uint32_t setupChecksum = 1;
        ComputeFileChecksum(h, &setupChecksum);
        CloseHandle(h);
        EXPECT_EQ(expected, setupChecksum);
    }
    uint32_t length = 1, checksum = 1;
    EXPECT_FALSE(GetFileChecksum("missing.bin", &length, &checksum));
    EXPECT_EQ(0u, length);
    EXPECT_EQ(0u, checksum);
    EXPECT_EQ(0u, GetFileLength("missing.bin"));
}

} // namespace

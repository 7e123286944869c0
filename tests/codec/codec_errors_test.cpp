// Damaged streams, unknown methods, full destinations and failing files, on both sides.
#include <gtest/gtest.h>

#include "codec.h"
#include "codec_test_support.h"
#include "pack_writer.h"
#include "unpack.h"

#include <bzlib.h>

namespace {

// A packed stream (method byte first) of data made by the builder's zlib or bzip2 encoder.
std::vector<uint8_t> Packed(uint8_t method, const std::vector<uint8_t>& data)
{
    CMemFile file;
    file.Write(&method, 1);
    uint32_t packed = 0;
    if (method == kPackedBzip2)
        EXPECT_EQ(0, Bzip2Block(&file, data.data(), (uint32_t)data.size(), &packed));
    else
        EXPECT_EQ(0, DeflateBlock(&file, data.data(), (uint32_t)data.size(), &packed));
    return MemFileBytes(file);
}

struct Outcome {
    int builder;      // UnpackStream
    int toFile;       // UnpackToFile
    int toMemory;     // UnpackToMemory
    uint32_t fileError, memoryError; // last library error after each Setup decoder
};

// Runs the three decoders over the first length bytes of stream (held in a file), with a
// memory capacity of capacity bytes.
Outcome DecodeAll(const std::vector<uint8_t>& stream, uint32_t length, uint32_t capacity)
{
    WriteWholeFile("damaged.bin", stream);
    Outcome o;
    {
        CFile source("damaged.bin", CFile::modeRead | CFile::shareDenyNone);
        CMemFile out;
        uint32_t unpacked = 0;
        o.builder = UnpackStream(&out, &source, length, &unpacked);
    }
    HANDLE in = CreateFileA("damaged.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileA("out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    g_lastLibraryError = 0x5555;
    o.toFile = UnpackToFile(out, FileSource(in), length, nullptr, nullptr);
    o.fileError = g_lastLibraryError;
    CloseHandle(out);
    SetFilePointer(in, 0, nullptr, FILE_BEGIN);
    std::vector<uint8_t> block(capacity + 1);
    g_lastLibraryError = 0x5555;
    o.toMemory = UnpackToMemory(block.data(), FileSource(in), capacity, length);
    o.memoryError = g_lastLibraryError;
    CloseHandle(in);
    return o;
}

TEST(DamagedStreams, UnknownMethodGives1Everywhere)
{
    std::vector<uint8_t> data = MakeData(kText, 5000);
    std::vector<uint8_t> stream = Packed(kPackedZlib, data);
    for (uint8_t method : {0, 3, 255}) {
        stream[0] = method;
        Outcome o = DecodeAll(stream, (uint32_t)stream.size(), 5000);
        EXPECT_EQ(1, o.builder) << int(method);
        EXPECT_EQ(1, o.toFile) << int(method);
        EXPECT_EQ(1, o.toMemory) << int(method);
    }
}

TEST(DamagedStreams, CutStreamsGive1AndReturn)
{
    std::vector<uint8_t> data = MakeData(kText, 32769);
    for (uint8_t method : {kPackedZlib, kPackedBzip2}) {
        std::vector<uint8_t> stream = Packed(method, data);
        uint32_t full = (uint32_t)stream.size();
        for (uint32_t length : {full / 2, full - 1, 2u}) {
            SCOPED_TRACE("method " + std::to_string(method) + " cut to " + std::to_string(length));
            Outcome o = DecodeAll(stream, length, 32769);
            EXPECT_EQ(1, o.builder);
            EXPECT_EQ(1, o.toFile);
            EXPECT_EQ(1, o.toMemory);
            if (method == kPackedZlib) {
                // zlib's buffer error: the stream wanted more input.
                EXPECT_EQ(0x11FBu, o.fileError);
                EXPECT_EQ(0x31FBu, o.memoryError);
            }
        }
    }
}

TEST(DamagedStreams, LibraryErrorsCarryTheirGroup)
{
    std::vector<uint8_t> data = MakeData(kText, 20000);
    std::vector<uint8_t> zlib = Packed(kPackedZlib, data);
    zlib[1] ^= 1; // the zlib header check fails: a data error
    Outcome o = DecodeAll(zlib, (uint32_t)zlib.size(), 20000);
    EXPECT_EQ(1, o.toFile);
    EXPECT_EQ(0x11FDu, o.fileError);
    EXPECT_EQ(0x31FDu, o.memoryError);

    std::vector<uint8_t> bzip2 = Packed(kPackedBzip2, data);
    bzip2[1] = 'X'; // not a bzip2 signature
    o = DecodeAll(bzip2, (uint32_t)bzip2.size(), 20000);
    EXPECT_EQ(1, o.builder);
    EXPECT_EQ(1, o.toFile);
    EXPECT_EQ(1, o.toMemory);
    EXPECT_EQ(0x2100u | (BZ_DATA_ERROR_MAGIC & 0xFF), o.fileError);
    EXPECT_EQ(0x4100u | (BZ_DATA_ERROR_MAGIC & 0xFF), o.memoryError);

    // A zlib decoder that succeeds clears the error.
    std::vector<uint8_t> good = Packed(kPackedZlib, data);
    o = DecodeAll(good, (uint32_t)good.size(), 20000);
    EXPECT_EQ(0, o.toFile);
    EXPECT_EQ(0u, o.fileError);
    EXPECT_EQ(0u, o.memoryError);
}

TEST(DamagedStreams, OutputMustFillTheCapacityExactly)
{
    std::vector<uint8_t> data = MakeData(kText, 40000);
    for (uint8_t method : {kPackedZlib, kPackedBzip2}) {
        SCOPED_TRACE(int(method));
        std::vector<uint8_t> stream = Packed(method, data);
        uint32_t length = (uint32_t)stream.size();
        EXPECT_EQ(1, DecodeAll(stream, length, 39999).toMemory) << "more output than the capacity";
        EXPECT_EQ(1, DecodeAll(stream, length, 40001).toMemory) << "stream ends before the capacity";
        EXPECT_EQ(0, DecodeAll(stream, length, 40000).toMemory);
    }
    // A method byte alone fills no block.
    std::vector<uint8_t> empty = {kPackedBzip2};
    EXPECT_EQ(1, DecodeAll(empty, 1, 10).toMemory);
    EXPECT_EQ(0, DecodeAll(empty, 1, 0).toMemory);
}

TEST(SetupDecoders, ReadAndWriteFailures)
{
    std::vector<uint8_t> data = MakeData(kText, 50000);
    for (uint8_t method : {kPackedZlib, kPackedBzip2}) {
        SCOPED_TRACE(int(method));
        std::vector<uint8_t> stream = Packed(method, data);
        WriteWholeFile("stream.bin", stream);
        uint32_t length = (uint32_t)stream.size();

        // The stated length runs beyond the file: the source cannot deliver it.
        HANDLE in = CreateFileA("stream.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        HANDLE out = CreateFileA("out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_EQ(3, UnpackToFile(out, FileSource(in), length + 100, nullptr, nullptr));
        CloseHandle(out);
        SetFilePointer(in, 0, nullptr, FILE_BEGIN);
        std::vector<uint8_t> block(data.size());
        EXPECT_EQ(3, UnpackToMemory(block.data(), FileSource(in), (uint32_t)data.size(), length + 100));

        // Not even the method byte can be read: a read error, never a data error.
        SetFilePointer(in, 0, nullptr, FILE_END);
        out = CreateFileA("out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        uint32_t count = 5;
        EXPECT_EQ(3, UnpackToFile(out, FileSource(in), length, nullptr, &count));
        EXPECT_EQ(0u, count);
        CloseHandle(out);

        // A destination opened only for reading cannot be written.
        SetFilePointer(in, 0, nullptr, FILE_BEGIN);
        out = CreateFileA("out.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(4, UnpackToFile(out, FileSource(in), length, nullptr, nullptr));
        CloseHandle(out);
        CloseHandle(in);
    }
}

TEST(BuilderCodec, FailingFilesMapToResults)
{
    std::vector<uint8_t> data = MakeData(kText, 50000);
    std::vector<uint8_t> stream = Packed(kPackedBzip2, data);
    struct Case {
        FailingFile::Failure failure;
        int expected;
    };
    const Case cases[] = {{FailingFile::kFileException, 3}, {FailingFile::kOtherException, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Reading the source fails after the method byte.
        FailingFile source;
        source.Write(stream.data(), (UINT)stream.size());
        source.SeekToBegin();
        source.failRead = c.failure;
        source.readsBeforeFailure = 1;
        CMemFile out;
        uint32_t unpacked = 0;
        EXPECT_EQ(c.expected, UnpackStream(&out, &source, (uint32_t)stream.size(), &unpacked));

        // Packing a source that fails.
        FailingFile plain;
        plain.Write(data.data(), (UINT)data.size());
        plain.SeekToBegin();
        plain.failRead = c.failure;
        EXPECT_EQ(c.expected, PackStream(&out, &plain, (uint32_t)data.size(), nullptr, nullptr, false));
        plain.SeekToBegin();
        EXPECT_EQ(c.expected, PackStream(&out, &plain, (uint32_t)data.size(), nullptr, nullptr, true));
    }

    // Writing the destination fails: 4 from every routine that writes.
    FailingFile dest;
    dest.failWrite = FailingFile::kFileException;
    CMemFile source;
    source.Write(data.data(), (UINT)data.size());
    source.SeekToBegin();
    EXPECT_EQ(4, PackStream(&dest, &source, (uint32_t)data.size(), nullptr, nullptr, false));
    source.SeekToBegin();
    EXPECT_EQ(4, PackStream(&dest, &source, (uint32_t)data.size(), nullptr, nullptr, true));
    EXPECT_EQ(4, PackBlock(&dest, data.data(), (uint32_t)data.size()));
    uint32_t packed = 0;
    EXPECT_EQ(4, DeflateBlock(&dest, data.data(), (uint32_t)data.size(), &packed));
    EXPECT_EQ(4, Bzip2Block(&dest, data.data(), (uint32_t)data.size(), &packed));
    CMemFile packedSource;
    packedSource.Write(stream.data(), (UINT)stream.size());
    packedSource.SeekToBegin();
    uint32_t unpacked = 0;
    EXPECT_EQ(4, UnpackStream(&dest, &packedSource, (uint32_t)stream.size(), &unpacked));
}

} // namespace

namespace {

CMemFile* g_changed = nullptr;
int g_change = 0; // 0 none, 1 a byte written in place, 2 cut, 3 grown

// Before the second read: the source changes as another program might change it.
void ChangeBeforeSecondRead(unsigned readsDone, bool last)
{
    if (last || readsDone != 1 || !g_changed)
        return;
    ULONGLONG at = g_changed->GetPosition();
    if (g_change == 1) {
        g_changed->Seek(1000, CFile::begin);
        uint8_t b = 0x5A;
        g_changed->Write(&b, 1);
    } else if (g_change == 2) {
        g_changed->SetLength(g_changed->GetLength() / 2);
    } else if (g_change == 3) {
        g_changed->SeekToEnd();
        g_changed->Write("grown", 5);
    }
    g_changed->Seek((LONGLONG)at, CFile::begin);
}

} // namespace

// Reads of a source that disagree (written between the trials) or end early (cut) leave the
// reads unsteady, or are a read error for a caller that asks for none; a source that grew gave
// the same bytes up to the size asked.
TEST(PackStreamReads, ReadsThatDisagreeOrEndEarly)
{
    std::vector<uint8_t> data = MakeData(kText, 60000);
    data[1000] = 0x11;
    struct Case
    {
        const char* name;
        int change;
        bool steady;
    } cases[] = {
        {"none", 0, true},
        {"written in place", 1, false},
        {"cut", 2, false},
        {"grown", 3, true},
    };
    SetSourceReadObserver(ChangeBeforeSecondRead);
    for (const Case& c : cases) {
        for (bool withReads : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withReads ? " with reads" : " without"));
            CMemFile source;
            source.Write(data.data(), (UINT)data.size());
            source.SeekToBegin();
            g_changed = &source;
            g_change = c.change;
            CMemFile dest;
            SourceReads reads;
            int r = PackStream(&dest, &source, (uint32_t)data.size(), nullptr, nullptr, false,
                               withReads ? &reads : nullptr);
            EXPECT_EQ(withReads || c.steady ? 0 : 3, r);
            if (withReads) {
                EXPECT_EQ(c.steady, reads.steady);
                if (c.steady) {
                    EXPECT_EQ(data.size(), reads.read.count);
                    EXPECT_EQ(RotateAddChecksum(0, data.data(), data.size()), reads.read.checksum);
                }
            }
        }
    }
    SetSourceReadObserver(nullptr);
    g_changed = nullptr;
}

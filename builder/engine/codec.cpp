#include "codec.h"

#include <string.h>

#include <new>
#include <vector>

#include <bzlib.h>
#include <zlib.h>

namespace {

const UINT kInputChunk = 8192;
const UINT kOutputBlock = 32768;
// The stream interface version handed to the zlib initialisation.
const char kZlibInterfaceVersion[] = "1.1.3";
// Trial output kept in memory without asking how much memory there is; beyond it the limit is a
// share of the free memory (TrialMemoryLimit), past which the output goes on to a temporary file.
const size_t kTrialMemoryFloor = 8u << 20;
const size_t kTrialMemoryCeiling = 256u << 20;
// Kept output is stored in blocks of at most this size (no reallocation, no large single block).
const size_t kTrialBlock = 1u << 20;
// Set by tests; 0: the limit follows the free memory.
size_t g_trialMemoryLimit = 0;

size_t TrialMemoryLimit()
{
    if (g_trialMemoryLimit)
        return g_trialMemoryLimit;
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return kTrialMemoryFloor;
    ULONGLONG room = status.ullAvailPhys < status.ullAvailVirtual ? status.ullAvailPhys
                                                                   : status.ullAvailVirtual;
    room /= 4;
    if (room < kTrialMemoryFloor)
        return kTrialMemoryFloor;
    return room > kTrialMemoryCeiling ? kTrialMemoryCeiling : (size_t)room;
}

// Raised inside this file only, carrying the UnpackResult of a failed read or write.
struct Failure
{
    int result;
};

// Runs f and turns whatever it raises into an UnpackResult.
template <typename F>
int Guarded(F f)
{
    try {
        return f();
    } catch (const Failure& failure) {
        return failure.result;
    } catch (CException* e) {
        e->Delete();
        return kUnpackDataError;
    } catch (const std::bad_alloc&) {
        return kUnpackNoMemory;
    } catch (...) {
        return kUnpackDataError;
    }
}

// A class-library exception raised while reading gives resultForFile when it is a file exception.
[[noreturn]] void RaiseFrom(CException* e, int resultForFile)
{
    bool isFile = e->IsKindOf(RUNTIME_CLASS(CFileException));
    e->Delete();
    throw Failure{isFile ? resultForFile : (int)kUnpackDataError};
}

class Source
{
public:
    virtual ~Source() {}
    // Bytes read (0 at the end); raises Failure.
    virtual UINT Get(uint8_t* buffer, UINT count) = 0;
};

class FileSource : public Source
{
public:
    explicit FileSource(CFile* file) : m_file(file) {}
    UINT Get(uint8_t* buffer, UINT count) override
    {
        try {
            return m_file->Read(buffer, count);
        } catch (CException* e) {
            RaiseFrom(e, kUnpackReadError);
        }
    }

private:
    CFile* m_file;
};

class MemorySource : public Source
{
public:
    MemorySource(const void* data, uint32_t length)
        : m_data(static_cast<const uint8_t*>(data)), m_left(length)
    {
    }
    UINT Get(uint8_t* buffer, UINT count) override
    {
        UINT n = count < m_left ? count : m_left;
        memcpy(buffer, m_data, n);
        m_data += n;
        m_left -= n;
        return n;
    }

private:
    const uint8_t* m_data;
    uint32_t m_left;
};

class Sink
{
public:
    virtual ~Sink() {}
    // Raises Failure.
    virtual void Put(const uint8_t* data, UINT count) = 0;
};

class FileSink : public Sink
{
public:
    explicit FileSink(CFile* file) : m_file(file) {}
    void Put(const uint8_t* data, UINT count) override
    {
        try {
            m_file->Write(data, count);
        } catch (CException* e) {
            RaiseFrom(e, kUnpackWriteError);
        }
    }

private:
    CFile* m_file;
};

void WriteToFile(CFile* file, const void* data, UINT count)
{
    FileSink(file).Put(static_cast<const uint8_t*>(data), count);
}

void SeekSource(CFile* file, ULONGLONG position)
{
    try {
        file->Seek((LONGLONG)position, CFile::begin);
    } catch (CException* e) {
        RaiseFrom(e, kUnpackReadError);
    }
}

// Hands the input to a library in chunks of at most 8192 bytes and reports progress.
struct Feeder
{
    Source& source;
    uint32_t remaining;
    PackProgressProc progress;
    void* user;
    uint32_t value;
    uint32_t divisor;
    uint8_t* buffer;
    bool feeding;
    uint32_t consumed;  // bytes read so far
    SourceRead* read;   // when set, continued over every chunk read

    Feeder(Source& s, uint32_t count, PackProgressProc p, void* u, uint32_t start, uint32_t div)
        : source(s), remaining(count), progress(p), user(u), value(start), divisor(div ? div : 1),
          buffer(nullptr), feeding(count != 0), consumed(0), read(nullptr)
    {
    }

    // The next chunk's length; 0 when nothing is left or the source has ended.
    UINT Next()
    {
        if (!feeding)
            return 0;
        UINT n = remaining < kInputChunk ? remaining : kInputChunk;
        UINT got = source.Get(buffer, n);
        if (got == 0) {
            feeding = false;
            return 0;
        }
        remaining -= got;
        consumed += got;
        if (read)
            read->Add(buffer, got);
        if (remaining == 0)
            feeding = false;
        if (progress) {
            value += got / divisor;
            progress(value, user);
        }
        return got;
    }
};

// The two work buffers of every encoder and decoder.
struct Buffers
{
    uint8_t* input = new (std::nothrow) uint8_t[kInputChunk];
    uint8_t* output = new (std::nothrow) uint8_t[kOutputBlock];
    ~Buffers()
    {
        delete[] input;
        delete[] output;
    }
    bool Ok() const { return input && output; }
};

enum Method { kMethodZlib, kMethodBzip2 };

int MapZlib(int r)
{
    return r == Z_MEM_ERROR ? kUnpackNoMemory : kUnpackDataError;
}

int MapBzip2(int r)
{
    return r == BZ_MEM_ERROR ? kUnpackNoMemory : kUnpackDataError;
}

// What the one encoder loop needs of each library: its stream, the calls that start, run, finish
// and end it, and the results that mean "go on" and "done".
struct ZlibEncoder
{
    using Stream = z_stream;
    static const int kStarted = Z_OK, kRunning = Z_OK, kFinishing = Z_OK, kDone = Z_STREAM_END;
    static int Start(Stream* s) { return deflateInit_(s, 9, kZlibInterfaceVersion, (int)sizeof *s); }
    static int Run(Stream* s) { return deflate(s, Z_NO_FLUSH); }
    static int Finish(Stream* s) { return deflate(s, Z_FINISH); }
    static void End(Stream* s) { deflateEnd(s); }
    static int Map(int r) { return MapZlib(r); }
};

struct Bzip2Encoder
{
    using Stream = bz_stream;
    static const int kStarted = BZ_OK, kRunning = BZ_RUN_OK, kFinishing = BZ_FINISH_OK,
                     kDone = BZ_STREAM_END;
    static int Start(Stream* s) { return BZ2_bzCompressInit(s, 9, 0, 0); }
    static int Run(Stream* s) { return BZ2_bzCompress(s, BZ_RUN); }
    static int Finish(Stream* s) { return BZ2_bzCompress(s, BZ_FINISH); }
    static void End(Stream* s) { BZ2_bzCompressEnd(s); }
    static int Map(int r) { return MapBzip2(r); }
};

// A library's stream, started when made and ended when it goes (when it started), writing into
// the output block out.
template <typename Lib>
struct LibraryStream
{
    typename Lib::Stream s;
    int started;
    uint8_t* out;

    explicit LibraryStream(uint8_t* block) : s(), out(block)
    {
        started = Lib::Start(&s);
        RestartOutput();
    }
    ~LibraryStream()
    {
        if (started == Lib::kStarted)
            Lib::End(&s);
    }
    // The whole output block free again.
    void RestartOutput()
    {
        s.next_out = reinterpret_cast<decltype(s.next_out)>(out);
        s.avail_out = kOutputBlock;
    }
};

// Compresses what the feeder gives with one library, through the output block out; the output
// goes to sink (none: only counted) and its length is added to *total.
template <typename Lib>
int EncodeWith(Sink* sink, Feeder& in, uint8_t* out, uint32_t* total)
{
    LibraryStream<Lib> stream(out);
    if (stream.started != Lib::kStarted)
        return Lib::Map(stream.started);
    typename Lib::Stream& s = stream.s;
    auto drain = [&](bool always) {
        UINT have = kOutputBlock - s.avail_out;
        if (have && (always || s.avail_out == 0)) {
            if (sink)
                sink->Put(out, have);
            *total += have;
            stream.RestartOutput();
        }
    };
    int r;
    for (;;) {
        if (s.avail_in == 0) {
            UINT got = in.Next();
            if (got == 0)
                break;
            s.next_in = reinterpret_cast<decltype(s.next_in)>(in.buffer);
            s.avail_in = got;
        }
        r = Lib::Run(&s);
        drain(false);
        if (r == Lib::kDone)
            break;
        if (r != Lib::kRunning)
            return Lib::Map(r);
    }
    for (;;) {
        r = Lib::Finish(&s);
        drain(r == Lib::kDone);
        if (r == Lib::kDone)
            return kUnpackOk;
        if (r != Lib::kFinishing)
            return Lib::Map(r);
    }
}

// Compresses what the feeder gives; the output goes to sink (none: only counted) and its length
// is added to *packed.
int Encode(Method method, Sink* sink, Feeder& in, uint32_t* packed)
{
    Buffers buffers;
    if (!buffers.Ok())
        return kUnpackNoMemory;
    in.buffer = buffers.input;
    uint32_t total = 0;
    int r = method == kMethodZlib ? EncodeWith<ZlibEncoder>(sink, in, buffers.output, &total)
                                  : EncodeWith<Bzip2Encoder>(sink, in, buffers.output, &total);
    if (r == kUnpackOk)
        *packed += total;
    return r;
}

// What the one decoder loop needs of each library: its stream, the calls that start, run and end
// it, the result that means the end of the stream, and whether another result lets it go on.
struct ZlibDecoder
{
    using Stream = z_stream;
    static const int kStarted = Z_OK, kDone = Z_STREAM_END;
    static int Start(Stream* s) { return inflateInit_(s, kZlibInterfaceVersion, (int)sizeof *s); }
    // With the input exhausted, the finish call decides whether the stream is complete.
    static int Run(Stream* s) { return inflate(s, s->avail_in == 0 ? Z_FINISH : Z_NO_FLUSH); }
    static void End(Stream* s) { inflateEnd(s); }
    static int Map(int r) { return MapZlib(r); }
    // kUnpackOk to go on, else the error.
    static int Check(int r, bool progress, const Stream&, const Feeder&)
    {
        return r == Z_OK || (r == Z_BUF_ERROR && progress) ? (int)kUnpackOk : Map(r);
    }
};

struct Bzip2Decoder
{
    using Stream = bz_stream;
    static const int kStarted = BZ_OK, kDone = BZ_STREAM_END;
    static int Start(Stream* s) { return BZ2_bzDecompressInit(s, 0, 0); }
    static int Run(Stream* s) { return BZ2_bzDecompress(s); }
    static void End(Stream* s) { BZ2_bzDecompressEnd(s); }
    static int Map(int r) { return MapBzip2(r); }
    static int Check(int r, bool progress, const Stream& s, const Feeder& in)
    {
        if (r != BZ_OK)
            return Map(r);
        // The library waits for input that cannot come: the stream was cut short.
        if (!progress && (s.avail_in != 0 || !in.feeding))
            return kUnpackDataError;
        return kUnpackOk;
    }
};

// Decodes what the feeder gives with one library, through the output block out, until the end
// of the stream; the output goes to sink and its length is added to *unpacked.
template <typename Lib>
int DecodeWith(Sink* sink, Feeder& in, uint8_t* out, uint32_t* unpacked)
{
    LibraryStream<Lib> stream(out);
    if (stream.started != Lib::kStarted)
        return Lib::Map(stream.started);
    typename Lib::Stream& s = stream.s;
    for (;;) {
        if (s.avail_in == 0) {
            UINT got = in.Next();
            if (got) {
                s.next_in = reinterpret_cast<decltype(s.next_in)>(in.buffer);
                s.avail_in = got;
            }
        }
        unsigned inBefore = s.avail_in, outBefore = s.avail_out;
        int r = Lib::Run(&s);
        bool progress = s.avail_in != inBefore || s.avail_out != outBefore;
        if (s.avail_out == 0 || r == Lib::kDone) {
            UINT have = kOutputBlock - s.avail_out;
            if (have) {
                if (sink)
                    sink->Put(out, have);
                *unpacked += have;
            }
            stream.RestartOutput();
        }
        if (r == Lib::kDone)
            return kUnpackOk;
        int checked = Lib::Check(r, progress, s, in);
        if (checked != kUnpackOk)
            return checked;
    }
}

// Decodes what the feeder gives until the end of the stream; the output goes to sink in
// 32,768-byte blocks and their lengths are added to *unpacked. Input that runs out before the
// end of the stream is a data error.
int Decode(Method method, Sink* sink, Feeder& in, uint32_t* unpacked)
{
    Buffers buffers;
    if (!buffers.Ok())
        return kUnpackNoMemory;
    in.buffer = buffers.input;
    return method == kMethodZlib ? DecodeWith<ZlibDecoder>(sink, in, buffers.output, unpacked)
                                 : DecodeWith<Bzip2Decoder>(sink, in, buffers.output, unpacked);
}

// Reports the progress that an encoder reports while it reads consumed bytes in chunks of 8192:
// each chunk adds chunk / divisor to value. Before the report of chunk i (counting from 1) of n,
// and once more at the end, put(i, n) may write the share of the output that belongs to the
// chunks reported so far.
template <typename Put>
void ReplayProgress(uint32_t consumed, PackProgressProc progress, void* user, uint32_t value,
                    uint32_t divisor, Put put)
{
    uint32_t chunks = consumed / kInputChunk + (consumed % kInputChunk ? 1 : 0);
    for (uint32_t i = 0; i <= chunks; ++i) {
        put(i < chunks ? i + 1 : chunks, chunks);
        if (i < chunks && progress) {
            uint32_t chunk = consumed - i * kInputChunk;
            if (chunk > kInputChunk)
                chunk = kInputChunk;
            value += chunk / (divisor ? divisor : 1);
            progress(value, user);
        }
    }
}

void SeekDest(CFile* file, ULONGLONG position)
{
    try {
        file->Seek((LONGLONG)position, CFile::begin);
    } catch (CException* e) {
        RaiseFrom(e, kUnpackWriteError);
    }
}

// Ends the file at its position (cuts what an earlier, longer stream left behind).
void CutAtPosition(CFile* file)
{
    try {
        ULONGLONG end = file->GetPosition();
        if (file->GetLength() > end) {
            file->SetLength(end);
            file->Seek((LONGLONG)end, CFile::begin);
        }
    } catch (CException* e) {
        RaiseFrom(e, kUnpackWriteError);
    }
}

// Keeps the output of a trial run so that the winner need not be compressed again: in memory
// blocks up to TrialMemoryLimit, beyond it in a temporary file that is deleted when closed.
// Given a place (the destination, standing at its end), output beyond the memory floor goes
// there instead, behind a method byte, where the stream stays when it wins. Storing stops
// (only the length is counted) once the output exceeds the keep limit, and when neither memory
// nor the file can take it; the stream must then be compressed again.
class TrialSink : public Sink
{
public:
    explicit TrialSink(CFile* place = nullptr) : m_place(place) {}
    ~TrialSink() override { DropSpill(); }

    void SetKeepLimit(uint64_t limit) { m_keepLimit = limit; }
    bool Stored() const { return m_storing; }
    // The output (when stored) is in the place, behind the method byte of zlib.
    bool Placed() const { return m_placed; }
    // Something was written to the place, whether or not it is still stored there.
    bool PlaceWritten() const { return m_placeWritten; }

    void Put(const uint8_t* data, UINT count) override
    {
        m_size += count;
        if (!m_storing)
            return;
        if (m_size > m_keepLimit) {
            Drop();
            return;
        }
        size_t kept = m_spill || m_placed ? 0 : KeepInMemory(data, count);
        if (kept == count)
            return;
        try {
            if (m_place && !m_placed)
                Place();
            else if (!m_place && !m_spill && !OpenSpill()) {
                Drop();
                return;
            }
            (m_placed ? m_place : m_spill)->Write(data + kept, (UINT)(count - kept));
        } catch (CException* e) {
            e->Delete();
            Drop();
        } catch (const std::bad_alloc&) {
            Drop();
        }
    }

    // Writes the kept stream to dest, between the progress reports of an encoder that read
    // consumed bytes (see ReplayProgress).
    void CopyTo(CFile* dest, PackProgressProc progress, void* user, uint32_t value,
                uint32_t divisor, uint32_t consumed)
    {
        uint64_t copied = 0;
        if (m_spill)
            SeekSource(m_spill, 0);
        std::vector<uint8_t> buffer;
        ReplayProgress(consumed, progress, user, value, divisor, [&](uint32_t k, uint32_t n) {
            uint64_t upTo = n ? m_size * k / n : m_size;
            while (copied < upTo) {
                UINT piece = (UINT)(upTo - copied < kOutputBlock ? upTo - copied : kOutputBlock);
                if (m_spill) {
                    buffer.resize(piece);
                    if (FileSource(m_spill).Get(buffer.data(), piece) != piece)
                        throw Failure{kUnpackReadError};
                    WriteToFile(dest, buffer.data(), piece);
                } else {
                    const std::vector<uint8_t>& block = m_blocks[(size_t)(copied / kTrialBlock)];
                    size_t offset = (size_t)(copied % kTrialBlock);
                    if (piece > block.size() - offset)
                        piece = (UINT)(block.size() - offset);
                    WriteToFile(dest, block.data() + offset, piece);
                }
                copied += piece;
            }
        });
    }

private:
    // Stores as much of the data as the memory allows (up to the floor when there is a place,
    // else up to the limit) and the heap gives; returns the bytes stored.
    size_t KeepInMemory(const uint8_t* data, size_t count)
    {
        size_t floor = g_trialMemoryLimit && g_trialMemoryLimit < kTrialMemoryFloor
                           ? g_trialMemoryLimit
                           : kTrialMemoryFloor;
        if (m_kept + count > floor) {
            if (m_place)
                return 0;
            if (!m_memoryLimit)
                m_memoryLimit = TrialMemoryLimit();
            if (m_kept + count > m_memoryLimit)
                return 0;
        }
        size_t stored = 0;
        try {
            while (stored < count) {
                if (m_blocks.empty() || m_blocks.back().size() == kTrialBlock)
                    m_blocks.emplace_back();
                std::vector<uint8_t>& block = m_blocks.back();
                size_t n = count - stored;
                if (n > kTrialBlock - block.size())
                    n = kTrialBlock - block.size();
                block.insert(block.end(), data + stored, data + stored + n);
                stored += n;
                m_kept += n;
            }
        } catch (const std::bad_alloc&) {
        }
        return stored;
    }

    // Moves the output so far to the place, behind the method byte of zlib.
    void Place()
    {
        m_placeWritten = true;
        uint8_t method = kPackedZlib;
        m_place->Write(&method, 1);
        for (const std::vector<uint8_t>& block : m_blocks)
            m_place->Write(block.data(), (UINT)block.size());
        FreeBlocks();
        m_placed = true;
    }

    bool OpenSpill()
    {
        char folder[MAX_PATH], path[MAX_PATH];
        if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "bvp", 0, path))
            return false;
        HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL);
        if (h == INVALID_HANDLE_VALUE) {
            DeleteFileA(path);
            return false;
        }
        m_spill = new CFile(h);
        for (const std::vector<uint8_t>& block : m_blocks)
            m_spill->Write(block.data(), (UINT)block.size());
        FreeBlocks();
        return true;
    }

    void FreeBlocks()
    {
        std::vector<std::vector<uint8_t>>().swap(m_blocks);
        m_kept = 0;
    }

    void DropSpill()
    {
        if (m_spill) {
            m_spill->Abort();
            delete m_spill;
            m_spill = nullptr;
        }
    }

    void Drop()
    {
        m_storing = false;
        m_placed = false;
        FreeBlocks();
        DropSpill();
    }

    CFile* m_place;
    bool m_placed = false;
    bool m_placeWritten = false;
    std::vector<std::vector<uint8_t>> m_blocks; // all full but the last
    size_t m_kept = 0;                          // bytes in the blocks
    size_t m_memoryLimit = 0;                   // asked for once the floor is passed
    CFile* m_spill = nullptr;
    uint64_t m_size = 0;
    uint64_t m_keepLimit = ~0ull;
    bool m_storing = true;
};

uint32_t WholeLength(CFile* source, uint32_t count)
{
    if (count != kWholeSource)
        return count;
    try {
        return (uint32_t)source->GetLength();
    } catch (CException* e) {
        RaiseFrom(e, kUnpackReadError);
    }
}

int EncodeFile(Method method, Sink* sink, CFile* source, uint32_t count, uint32_t* packed,
               PackProgressProc progress, void* user, uint32_t start, uint32_t divisor,
               SourceRead* read = nullptr)
{
    return Guarded([&] {
        uint32_t n = WholeLength(source, count);
        if (n == 0)
            return (int)kUnpackOk;
        FileSource src(source);
        Feeder in(src, n, progress, user, start, divisor);
        in.read = read;
        return Encode(method, sink, in, packed);
    });
}

int EncodeBlock(Method method, Sink* sink, const void* data, uint32_t length, uint32_t* packed)
{
    if (length == 0)
        return kUnpackOk;
    return Guarded([&] {
        MemorySource src(data, length);
        Feeder in(src, length, nullptr, nullptr, 0, 1);
        return Encode(method, sink, in, packed);
    });
}

int DecodeFile(Method method, CFile* dest, CFile* source, uint32_t length, uint32_t* unpacked)
{
    return Guarded([&] {
        FileSource src(source);
        FileSink out(dest);
        Feeder in(src, length, nullptr, nullptr, 0, 1);
        return Decode(method, dest ? &out : nullptr, in, unpacked);
    });
}

uint8_t MethodByte(bool zlib)
{
    return zlib ? kPackedZlib : kPackedBzip2;
}

// The choice of PackStream and PackBlock: one trial per encoder, then the smaller stream (bzip2
// when equal) behind its method byte. run(method, sink, packed, progress start, read) runs one
// encoder over the whole source, telling in read what it read. The winner's trial output is
// written rather than compressed a third time; when the destination stands at its end, a large
// zlib trial goes straight to its place there (so the usual winner of large incompressible files
// is never copied). The progress values are those of three passes.
template <typename Run>
int PackSmaller(CFile* dest, uint32_t size, PackProgressProc progress, void* user, Run run)
{
    ULONGLONG base = 0;
    bool atEnd = false;
    try {
        base = dest->GetPosition();
        atEnd = dest->GetLength() == base;
    } catch (CException* e) {
        e->Delete();
    }

    // One trial: its kept output, output length (0xFFFFFFFF when it failed) and what it read.
    struct Trial
    {
        explicit Trial(CFile* place = nullptr) : kept(place) {}
        TrialSink kept;
        uint32_t size = 0;
        SourceRead read;
        int result = kUnpackOk;
    } zlibTrial(atEnd ? dest : nullptr), bzip2Trial;
    auto runTrial = [&](Method method, Trial& t, uint32_t progressStart) {
        t.result = run(method, &t.kept, &t.size, progressStart, &t.read);
        if (t.result != kUnpackOk)
            t.size = 0xFFFFFFFF;
    };
    runTrial(kMethodZlib, zlibTrial, 0);
    // bzip2 loses once its output is longer than the zlib stream: no need to keep it then.
    if (zlibTrial.result == kUnpackOk)
        bzip2Trial.kept.SetKeepLimit(zlibTrial.size);
    runTrial(kMethodBzip2, bzip2Trial, size / 3);

    bool zlib = zlibTrial.size < bzip2Trial.size;
    Trial& winner = zlib ? zlibTrial : bzip2Trial;
    int result = winner.result;
    TrialSink& kept = winner.kept;
    uint32_t finalStart = 2 * (size / 3);
    if (result == kUnpackOk && kept.Stored() && kept.Placed()) {
        ReplayProgress(zlibTrial.read.count, progress, user, finalStart, 3,
                       [](uint32_t, uint32_t) {});
        return (int)kUnpackOk;
    }
    // What the zlib trial left in the destination is written over and cut off.
    bool overwrite = zlibTrial.kept.PlaceWritten();
    if (overwrite)
        SeekDest(dest, base);
    uint8_t method = MethodByte(zlib);
    WriteToFile(dest, &method, 1);
    if (result == kUnpackOk && kept.Stored()) {
        kept.CopyTo(dest, progress, user, finalStart, 3, winner.read.count);
    } else {
        // The winner's output was not kept (or its trial failed): compress it again.
        FileSink out(dest);
        uint32_t packed = 0;
        SourceRead read;
        result = run(zlib ? kMethodZlib : kMethodBzip2, &out, &packed, finalStart, &read);
        if (result != kUnpackOk)
            return result;
    }
    if (overwrite)
        CutAtPosition(dest);
    return (int)kUnpackOk;
}

SourceReadObserver g_sourceReadObserver = nullptr;

} // namespace

void ReadDigest::Add(const uint8_t* data, size_t count)
{
    // Two lanes of 64 bits, each word mixed by a multiplication whose high bits spread back into
    // the lane: every bit of a word reaches every bit of the digest within a few words.
    const uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    size_t at = 0;
    size_t held = (size_t)(m_count & 7);
    m_count += count;
    while (at < count) {
        uint64_t word;
        if (held == 0 && count - at >= 8) {
            memcpy(&word, data + at, 8);
            at += 8;
        } else {
            while (held < 8 && at < count)
                m_pending[held++] = data[at++];
            if (held < 8)
                return;
            memcpy(&word, m_pending, 8);
            held = 0;
        }
        m_a = (m_a ^ word) * k1;
        m_a ^= m_a >> 29;
        m_b = (m_b + word) * k2;
        m_b ^= m_b >> 31;
    }
}

void ReadDigest::Value(uint64_t out[2]) const
{
    uint64_t tail = 0;
    memcpy(&tail, m_pending, (size_t)(m_count & 7));
    uint64_t a = (m_a ^ tail ^ m_count) * 0xFF51AFD7ED558CCDull;
    uint64_t b = (m_b + tail + m_count) * 0xC4CEB9FE1A85EC53ull;
    out[0] = a ^ (a >> 33) ^ b;
    out[1] = b ^ (b >> 29) ^ (a << 7);
}

bool ReadDigest::operator==(const ReadDigest& other) const
{
    uint64_t mine[2], theirs[2];
    Value(mine);
    other.Value(theirs);
    return mine[0] == theirs[0] && mine[1] == theirs[1];
}

void SourceRead::Add(const uint8_t* data, UINT n)
{
    count += n;
    checksum = RotateAddChecksum(checksum, data, n);
    digest.Add(data, n);
}

void SetSourceReadObserver(SourceReadObserver observer)
{
    g_sourceReadObserver = observer;
}

size_t SetTrialMemoryLimit(size_t bytes)
{
    size_t previous = g_trialMemoryLimit;
    g_trialMemoryLimit = bytes;
    return previous;
}

int DeflateStream(CFile* dest, CFile* source, uint32_t count, uint32_t* packed,
                  PackProgressProc progress, void* user, uint32_t progressStart, uint32_t divisor)
{
    FileSink out(dest);
    return EncodeFile(kMethodZlib, dest ? &out : nullptr, source, count, packed, progress, user,
                      progressStart, divisor);
}

int Bzip2Stream(CFile* dest, CFile* source, uint32_t count, uint32_t* packed,
                PackProgressProc progress, void* user, uint32_t progressStart, uint32_t divisor)
{
    FileSink out(dest);
    return EncodeFile(kMethodBzip2, dest ? &out : nullptr, source, count, packed, progress, user,
                      progressStart, divisor);
}

int DeflateBlock(CFile* dest, const void* data, uint32_t length, uint32_t* packed)
{
    FileSink out(dest);
    return EncodeBlock(kMethodZlib, dest ? &out : nullptr, data, length, packed);
}

int Bzip2Block(CFile* dest, const void* data, uint32_t length, uint32_t* packed)
{
    FileSink out(dest);
    return EncodeBlock(kMethodBzip2, dest ? &out : nullptr, data, length, packed);
}

// Each read of the source that an encoder finished, in order; steady once every one gave the
// whole size and the same bytes.
struct ReadsOfSource
{
    std::vector<SourceRead> reads;

    bool Steady(uint32_t size) const
    {
        for (const SourceRead& r : reads)
            if (r.count != size || r.digest != reads.front().digest)
                return false;
        return true;
    }
};

int PackStream(CFile* dest, CFile* source, uint32_t size, PackProgressProc progress, void* user,
               bool zlibOnly, SourceReads* reads)
{
    ReadsOfSource done;
    int result = Guarded([&] {
        if (zlibOnly) {
            uint8_t method = kPackedZlib;
            WriteToFile(dest, &method, 1);
            FileSink out(dest);
            uint32_t packed = 0;
            SourceRead read;
            int r = EncodeFile(kMethodZlib, &out, source, size, &packed, progress, user, 0, 1,
                               &read);
            if (r == kUnpackOk)
                done.reads.push_back(read);
            return r;
        }

        ULONGLONG start;
        unsigned runs = 0;
        try {
            start = source->GetPosition();
        } catch (CException* e) {
            RaiseFrom(e, kUnpackReadError);
        }
        return PackSmaller(dest, size, progress, user,
                           [&](Method method, Sink* sink, uint32_t* packed, uint32_t progressStart,
                               SourceRead* read) {
                               // Every run after the first reads the source from the start again.
                               if (runs++ > 0) {
                                   if (g_sourceReadObserver)
                                       g_sourceReadObserver((unsigned)done.reads.size(), false);
                                   SeekSource(source, start);
                               }
                               int r = EncodeFile(method, sink, source, size, packed, progress,
                                                  user, progressStart, 3, read);
                               // A failed run (out of memory) wrote nothing that is kept.
                               if (r == kUnpackOk)
                                   done.reads.push_back(*read);
                               return r;
                           });
    });
    if (g_sourceReadObserver && !done.reads.empty())
        g_sourceReadObserver((unsigned)done.reads.size(), true);
    if (result != kUnpackOk)
        return result;
    bool steady = done.Steady(size);
    if (reads) {
        reads->steady = steady;
        reads->read = done.reads.empty() ? SourceRead() : done.reads.front();
    } else if (!steady) {
        return kUnpackReadError;
    }
    return (int)kUnpackOk;
}

int PackBlock(CFile* dest, const void* data, uint32_t length)
{
    return Guarded([&] {
        return PackSmaller(dest, length, nullptr, nullptr,
                           [&](Method method, Sink* sink, uint32_t* packed, uint32_t,
                               SourceRead* read) {
                               read->count = length;
                               return EncodeBlock(method, sink, data, length, packed);
                           });
    });
}

int InflateStream(CFile* dest, CFile* source, uint32_t length, uint32_t* unpacked)
{
    return DecodeFile(kMethodZlib, dest, source, length, unpacked);
}

int Bunzip2Stream(CFile* dest, CFile* source, uint32_t length, uint32_t* unpacked)
{
    return DecodeFile(kMethodBzip2, dest, source, length, unpacked);
}

int UnpackStream(CFile* dest, CFile* source, uint32_t length, uint32_t* unpacked)
{
    *unpacked = 0;
    uint8_t method = 0;
    uint32_t remaining = 0;
    int r = Guarded([&] {
        if (FileSource(source).Get(&method, 1) != 1)
            return (int)kUnpackDataError;  // not even a method byte
        // Length 0: the rest of the source (its length less the bytes before the stream).
        if (length != 0) {
            remaining = length - 1;
        } else {
            try {
                ULONGLONG size = source->GetLength(), position = source->GetPosition();
                remaining = size > position ? (uint32_t)(size - position) : 0;
            } catch (CException* e) {
                RaiseFrom(e, kUnpackReadError);
            }
        }
        return (int)kUnpackOk;
    });
    if (r != kUnpackOk || remaining == 0)
        return r;
    switch (method) {
    case kPackedZlib:
        return InflateStream(dest, source, remaining, unpacked);
    case kPackedBzip2:
        return Bunzip2Stream(dest, source, remaining, unpacked);
    default:
        return kUnpackDataError;
    }
}

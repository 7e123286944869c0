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
// A trial output larger than this goes on to a temporary file.
const size_t kTrialMemoryLimit = 8u << 20;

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

    Feeder(Source& s, uint32_t count, PackProgressProc p, void* u, uint32_t start, uint32_t div)
        : source(s), remaining(count), progress(p), user(u), value(start), divisor(div ? div : 1),
          buffer(nullptr), feeding(count != 0), consumed(0)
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

// Compresses what the feeder gives; the output goes to sink (none: only counted) and its length
// is added to *packed.
int Encode(Method method, Sink* sink, Feeder& in, uint32_t* packed)
{
    Buffers buffers;
    if (!buffers.Ok())
        return kUnpackNoMemory;
    in.buffer = buffers.input;
    uint8_t* out = buffers.output;
    uint32_t total = 0;

    if (method == kMethodZlib) {
        z_stream s;
        memset(&s, 0, sizeof s);
        int r = deflateInit_(&s, 9, kZlibInterfaceVersion, (int)sizeof s);
        if (r != Z_OK)
            return MapZlib(r);
        struct End { z_stream* s; ~End() { deflateEnd(s); } } end{&s};
        auto drain = [&](bool always) {
            UINT have = kOutputBlock - s.avail_out;
            if (have && (always || s.avail_out == 0)) {
                if (sink)
                    sink->Put(out, have);
                total += have;
                s.next_out = out;
                s.avail_out = kOutputBlock;
            }
        };
        s.next_out = out;
        s.avail_out = kOutputBlock;
        for (;;) {
            if (s.avail_in == 0) {
                UINT got = in.Next();
                if (got == 0)
                    break;
                s.next_in = in.buffer;
                s.avail_in = got;
            }
            r = deflate(&s, Z_NO_FLUSH);
            drain(false);
            if (r == Z_STREAM_END)
                break;
            if (r != Z_OK)
                return MapZlib(r);
        }
        for (;;) {
            r = deflate(&s, Z_FINISH);
            drain(r == Z_STREAM_END);
            if (r == Z_STREAM_END)
                break;
            if (r != Z_OK)
                return MapZlib(r);
        }
    } else {
        bz_stream s;
        memset(&s, 0, sizeof s);
        int r = BZ2_bzCompressInit(&s, 9, 0, 0);
        if (r != BZ_OK)
            return MapBzip2(r);
        struct End { bz_stream* s; ~End() { BZ2_bzCompressEnd(s); } } end{&s};
        auto drain = [&](bool always) {
            UINT have = kOutputBlock - s.avail_out;
            if (have && (always || s.avail_out == 0)) {
                if (sink)
                    sink->Put(out, have);
                total += have;
                s.next_out = reinterpret_cast<char*>(out);
                s.avail_out = kOutputBlock;
            }
        };
        s.next_out = reinterpret_cast<char*>(out);
        s.avail_out = kOutputBlock;
        for (;;) {
            if (s.avail_in == 0) {
                UINT got = in.Next();
                if (got == 0)
                    break;
                s.next_in = reinterpret_cast<char*>(in.buffer);
                s.avail_in = got;
            }
            r = BZ2_bzCompress(&s, BZ_RUN);
            drain(false);
            if (r != BZ_RUN_OK)
                return MapBzip2(r);
        }
        for (;;) {
            r = BZ2_bzCompress(&s, BZ_FINISH);
            drain(r == BZ_STREAM_END);
            if (r == BZ_STREAM_END)
                break;
            if (r != BZ_FINISH_OK)
                return MapBzip2(r);
        }
    }
    *packed += total;
    return kUnpackOk;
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
    uint8_t* out = buffers.output;
    auto emit = [&](UINT have) {
        if (have == 0)
            return;
        if (sink)
            sink->Put(out, have);
        *unpacked += have;
    };

    if (method == kMethodZlib) {
        z_stream s;
        memset(&s, 0, sizeof s);
        int r = inflateInit_(&s, kZlibInterfaceVersion, (int)sizeof s);
        if (r != Z_OK)
            return MapZlib(r);
        struct End { z_stream* s; ~End() { inflateEnd(s); } } end{&s};
        s.next_out = out;
        s.avail_out = kOutputBlock;
        for (;;) {
            if (s.avail_in == 0) {
                UINT got = in.Next();
                if (got) {
                    s.next_in = in.buffer;
                    s.avail_in = got;
                }
            }
            // With the input exhausted, the finish call decides whether the stream is complete.
            int flush = s.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH;
            uInt inBefore = s.avail_in, outBefore = s.avail_out;
            r = inflate(&s, flush);
            bool progress = s.avail_in != inBefore || s.avail_out != outBefore;
            if (s.avail_out == 0 || r == Z_STREAM_END) {
                emit(kOutputBlock - s.avail_out);
                s.next_out = out;
                s.avail_out = kOutputBlock;
            }
            if (r == Z_STREAM_END)
                return kUnpackOk;
            if (r == Z_OK || (r == Z_BUF_ERROR && progress))
                continue;
            return MapZlib(r);
        }
    }

    bz_stream s;
    memset(&s, 0, sizeof s);
    int r = BZ2_bzDecompressInit(&s, 0, 0);
    if (r != BZ_OK)
        return MapBzip2(r);
    struct End { bz_stream* s; ~End() { BZ2_bzDecompressEnd(s); } } end{&s};
    s.next_out = reinterpret_cast<char*>(out);
    s.avail_out = kOutputBlock;
    for (;;) {
        if (s.avail_in == 0) {
            UINT got = in.Next();
            if (got) {
                s.next_in = reinterpret_cast<char*>(in.buffer);
                s.avail_in = got;
            }
        }
        unsigned inBefore = s.avail_in, outBefore = s.avail_out;
        r = BZ2_bzDecompress(&s);
        bool progress = s.avail_in != inBefore || s.avail_out != outBefore;
        if (s.avail_out == 0 || r == BZ_STREAM_END) {
            emit(kOutputBlock - s.avail_out);
            s.next_out = reinterpret_cast<char*>(out);
            s.avail_out = kOutputBlock;
        }
        if (r == BZ_STREAM_END)
            return kUnpackOk;
        if (r != BZ_OK)
            return MapBzip2(r);
        // The library waits for input that cannot come: the stream was cut short.
        if (!progress && (s.avail_in != 0 || !in.feeding))
            return kUnpackDataError;
    }
}

// Keeps the output of a trial run so that the winner need not be compressed again: in memory up
// to a limit, beyond it in a temporary file that is deleted when closed. Storing stops (only
// the length is counted) once the output exceeds the keep limit, and when the temporary file
// cannot be made or written; the stream must then be compressed again.
class TrialSink : public Sink
{
public:
    ~TrialSink() override { DropSpill(); }

    void SetKeepLimit(uint64_t limit) { m_keepLimit = limit; }
    bool Stored() const { return m_storing; }

    void Put(const uint8_t* data, UINT count) override
    {
        m_size += count;
        if (!m_storing)
            return;
        if (m_size > m_keepLimit) {
            Drop();
            return;
        }
        try {
            if (!m_spill && m_memory.size() + count <= kTrialMemoryLimit) {
                m_memory.insert(m_memory.end(), data, data + count);
                return;
            }
            if (!m_spill && !OpenSpill()) {
                Drop();
                return;
            }
            m_spill->Write(data, count);
        } catch (CException* e) {
            e->Delete();
            Drop();
        } catch (const std::bad_alloc&) {
            Drop();
        }
    }

    // Writes the kept stream to dest. The progress values are those that a compression of the
    // same input would report: consumed bytes in chunks of 8192, each adding chunk / divisor.
    void CopyTo(CFile* dest, PackProgressProc progress, void* user, uint32_t value,
                uint32_t divisor, uint32_t consumed)
    {
        uint64_t total = m_size, copied = 0;
        uint32_t chunks = consumed / kInputChunk + (consumed % kInputChunk ? 1 : 0);
        if (m_spill)
            SeekSource(m_spill, 0);
        std::vector<uint8_t> block;
        for (uint32_t i = 0; i <= chunks; ++i) {
            // After chunk i (and at the end), the output up to the same share is written.
            uint64_t upTo = chunks ? total * (i < chunks ? i + 1 : chunks) / chunks : total;
            while (copied < upTo) {
                UINT n = (UINT)((upTo - copied) < kOutputBlock ? (upTo - copied) : kOutputBlock);
                if (m_spill) {
                    block.resize(n);
                    UINT got = FileSource(m_spill).Get(block.data(), n);
                    if (got != n)
                        throw Failure{kUnpackReadError};
                    WriteToFile(dest, block.data(), n);
                } else {
                    WriteToFile(dest, m_memory.data() + copied, n);
                }
                copied += n;
            }
            if (i < chunks && progress) {
                uint32_t chunk = consumed - i * kInputChunk;
                if (chunk > kInputChunk)
                    chunk = kInputChunk;
                value += chunk / (divisor ? divisor : 1);
                progress(value, user);
            }
        }
    }

private:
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
        if (!m_memory.empty())
            m_spill->Write(m_memory.data(), (UINT)m_memory.size());
        std::vector<uint8_t>().swap(m_memory);
        return true;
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
        std::vector<uint8_t>().swap(m_memory);
        DropSpill();
    }

    std::vector<uint8_t> m_memory;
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
               uint32_t* consumed = nullptr)
{
    return Guarded([&] {
        uint32_t n = WholeLength(source, count);
        if (n == 0)
            return (int)kUnpackOk;
        FileSource src(source);
        Feeder in(src, n, progress, user, start, divisor);
        int r = Encode(method, sink, in, packed);
        if (consumed)
            *consumed = in.consumed;
        return r;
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

} // namespace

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

int PackStream(CFile* dest, CFile* source, uint32_t size, PackProgressProc progress, void* user,
               bool zlibOnly)
{
    return Guarded([&] {
        uint32_t packed = 0;
        if (zlibOnly) {
            uint8_t method = kPackedZlib;
            WriteToFile(dest, &method, 1);
            return DeflateStream(dest, source, size, &packed, progress, user, 0, 1);
        }

        ULONGLONG start;
        try {
            start = source->GetPosition();
        } catch (CException* e) {
            RaiseFrom(e, kUnpackReadError);
        }

        // One trial run per encoder; the outputs are kept.
        TrialSink zlibTrial, bzip2Trial;
        uint32_t zlibSize = 0, bzip2Size = 0, zlibRead = 0, bzip2Read = 0;
        int zlibResult = EncodeFile(kMethodZlib, &zlibTrial, source, size, &zlibSize, progress,
                                    user, 0, 3, &zlibRead);
        if (zlibResult != kUnpackOk)
            zlibSize = 0xFFFFFFFF;
        SeekSource(source, start);
        // bzip2 loses once its output is longer than the zlib stream: no need to keep it then.
        if (zlibResult == kUnpackOk)
            bzip2Trial.SetKeepLimit(zlibSize);
        int bzip2Result = EncodeFile(kMethodBzip2, &bzip2Trial, source, size, &bzip2Size,
                                     progress, user, size / 3, 3, &bzip2Read);
        if (bzip2Result != kUnpackOk)
            bzip2Size = 0xFFFFFFFF;

        bool zlib = zlibSize < bzip2Size;
        uint8_t method = MethodByte(zlib);
        WriteToFile(dest, &method, 1);
        TrialSink& winner = zlib ? zlibTrial : bzip2Trial;
        if ((zlib ? zlibResult : bzip2Result) == kUnpackOk && winner.Stored()) {
            winner.CopyTo(dest, progress, user, 2 * (size / 3), 3, zlib ? zlibRead : bzip2Read);
            return (int)kUnpackOk;
        }
        // The winner's output was not kept (or its trial failed): compress it again.
        SeekSource(source, start);
        packed = 0;
        return zlib ? DeflateStream(dest, source, size, &packed, progress, user, 2 * (size / 3), 3)
                    : Bzip2Stream(dest, source, size, &packed, progress, user, 2 * (size / 3), 3);
    });
}

int PackBlock(CFile* dest, const void* data, uint32_t length)
{
    return Guarded([&] {
        TrialSink zlibTrial, bzip2Trial;
        uint32_t zlibSize = 0, bzip2Size = 0;
        int zlibResult = EncodeBlock(kMethodZlib, &zlibTrial, data, length, &zlibSize);
        if (zlibResult != kUnpackOk)
            zlibSize = 0xFFFFFFFF;
        if (zlibResult == kUnpackOk)
            bzip2Trial.SetKeepLimit(zlibSize);
        int bzip2Result = EncodeBlock(kMethodBzip2, &bzip2Trial, data, length, &bzip2Size);
        if (bzip2Result != kUnpackOk)
            bzip2Size = 0xFFFFFFFF;

        bool zlib = zlibSize < bzip2Size;
        uint8_t method = MethodByte(zlib);
        WriteToFile(dest, &method, 1);
        TrialSink& winner = zlib ? zlibTrial : bzip2Trial;
        if ((zlib ? zlibResult : bzip2Result) == kUnpackOk && winner.Stored()) {
            winner.CopyTo(dest, nullptr, nullptr, 0, 1, 0);
            return (int)kUnpackOk;
        }
        uint32_t packed = 0;
        return zlib ? DeflateBlock(dest, data, length, &packed)
                    : Bzip2Block(dest, data, length, &packed);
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

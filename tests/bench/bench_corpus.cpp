/*
 * Produces three kinds of benchmark data from one pseudo-random sequence, and runs reference
 * compressions over files. The generators share a single state through NextRandom, so their bytes
 * depend on the seed and on the order and sizes of all earlier calls; SeedCorpus restarts the
 * sequence. Each generator replaces the contents of the caller's vector with exactly the requested
 * number of bytes. The compression passes do not touch that state: they stream a file through the
 * library and write to an output the caller keeps open.
 */
#include "bench_corpus.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <bzlib.h>
#include <zlib.h>

#include "classlib.h"

namespace {

uint32_t g_seed = 0x12345678;

} // namespace

void SeedCorpus(uint32_t seed)
{
    g_seed = seed;
}

// A 32-bit xorshift step: the three shifts must keep their order to reproduce the same corpus. A
// state of 0 would stay 0 for good, so the seed must not be zero.
uint32_t NextRandom()
{
    g_seed ^= g_seed << 13;
    g_seed ^= g_seed >> 17;
    g_seed ^= g_seed << 5;
    return g_seed;
}

void MakeText(std::vector<uint8_t>& out, size_t size)
{
    static const char* const words[] = {
        "the", "installation", "program", "copies", "files", "into", "folder", "and", "creates",
        "shortcuts", "registry", "entries", "for", "each", "version", "of", "product", "user",
        "may", "choose", "components", "which", "are", "written", "to", "disk", "when", "setup",
        "finishes", "uninstaller", "removes", "them", "again", "with", "its", "settings"};
    out.clear();
    size_t line = 0;
    while (out.size() < size) {
        uint32_t r = NextRandom();
        const char* w = words[r % 36];
        // Different bit ranges of the same r drive the separate choices. About one item in 17 is a
        // number from 0 to 99999 instead of a word.
        if ((r >> 8) % 17 == 0) {
            char number[16];
            snprintf(number, sizeof number, "%u", (r >> 12) % 100000);
            out.insert(out.end(), number, number + strlen(number));
        } else {
            out.insert(out.end(), w, w + strlen(w));
        }
        line += strlen(w) + 1;
        // The limit is drawn anew after each item and lies between 60 and 79, so line lengths
        // vary.
        if (line > 60 + (r >> 24) % 20) {
            out.push_back('\r');
            out.push_back('\n');
            line = 0;
        } else {
            out.push_back((r >> 20) % 11 == 0 ? ',' : ' ');
        }
    }
    // The last item usually overshoots the size; this cuts it off, possibly in the middle of a
    // word.
    out.resize(size);
}

void MakeExecutable(std::vector<uint8_t>& out, size_t size)
{
    static const uint8_t opcodes[] = {0x8B, 0x89, 0x55, 0x5D, 0xC3, 0x83, 0xE8, 0xFF, 0x50, 0x51,
                                      0x48, 0x85, 0x74, 0x75, 0xEB, 0x33, 0xC0, 0x8D, 0x6A, 0x0F};
    out.clear();
    uint32_t address = 0x401000;
    while (out.size() < size) {
        uint32_t r = NextRandom();
        // Cases 0 to 2 each get one value in eight, and code gets the other five.
        switch (r % 8) {
        case 0: // pointer table
            for (int i = 0; i < 64; ++i) {
                // Addresses rise by 4 to 67 and carry on from one table to the next, so
                // neighbouring entries share their high bytes.
                address += 4 + (NextRandom() % 64);
                for (int b = 0; b < 4; ++b)
                    out.push_back((uint8_t)(address >> (8 * b)));
            }
            break;
        case 1: // padding
            out.insert(out.end(), 16 + (r >> 8) % 512, 0);
            break;
        case 2: { // strings
            const char* s = (r >> 8) % 2 ? "GetProcAddress\0LoadLibraryA\0" : "kernel32.dll\0user32.dll\0";
            out.insert(out.end(), s, s + 26);
            break;
        }
        default: // code
            for (int i = 0; i < 200; ++i) {
                uint32_t c = NextRandom();
                out.push_back(opcodes[c % 20]);
                // As 20 is a multiple of 5, the offsets always follow the opcodes at indexes 0, 5,
                // 10 and 15. Values stay below 4096, so the upper two bytes are zero: 0x234 is
                // stored as 34 02 00 00.
                if (c % 5 == 0) { // a displacement or call offset
                    uint32_t v = (c >> 8) % 4096;
                    for (int b = 0; b < 4; ++b)
                        out.push_back((uint8_t)(v >> (8 * b)));
                } else if (c % 3 == 0) {
                    out.push_back((uint8_t)(c >> 16));
                }
            }
        }
    }
    out.resize(size);
}

void MakeRandom(std::vector<uint8_t>& out, size_t size)
{
    out.resize(size);
    for (size_t i = 0; i < size; i += 4) {
        uint32_t r = NextRandom();
        // The inner bound handles a size that is not a multiple of 4: with 6 bytes, the second
        // number supplies only two.
        for (size_t b = 0; b < 4 && i + b < size; ++b)
            out[i + b] = (uint8_t)(r >> (8 * b));
    }
}

// The frequency is queried once and kept. Only the difference between two results is meaningful.
double Now()
{
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)frequency.QuadPart;
}

uint64_t PlainZlib(const char* path, CFile& out)
{
    CFile in(path, CFile::modeRead | CFile::shareDenyNone);
    std::vector<uint8_t> input(8192), output(32768);
    z_stream s;
    memset(&s, 0, sizeof s);
    deflateInit(&s, 9);
    uint64_t total = 0;
    int flush = Z_NO_FLUSH;
    do {
        UINT got = in.Read(input.data(), 8192);
        s.next_in = input.data();
        s.avail_in = got;
        // An empty read marks the end of the file, so finishing takes a separate call without
        // input; an empty file still yields a valid stream.
        flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            s.next_out = output.data();
            s.avail_out = 32768;
            deflate(&s, flush);
            UINT have = 32768 - s.avail_out;
            out.Write(output.data(), have);
            // A completely filled block may mean more output is waiting, so deflate runs again
            // until it leaves room. By then the input is used up and its buffer can be refilled.
            total += have;
        } while (s.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&s);
    return total;
}

uint64_t PlainBzip2(const char* path, CFile& out)
{
    CFile in(path, CFile::modeRead | CFile::shareDenyNone);
    std::vector<char> input(8192), output(32768);
    bz_stream s;
    memset(&s, 0, sizeof s);
    BZ2_bzCompressInit(&s, 9, 0, 0);
    uint64_t total = 0;
    for (;;) {
        UINT got = in.Read(input.data(), 8192);
        int action = got == 0 ? BZ_FINISH : BZ_RUN;
        s.next_in = input.data();
        s.avail_in = got;
        int r;
        do {
            s.next_out = output.data();
            s.avail_out = 32768;
            r = BZ2_bzCompress(&s, action);
            UINT have = 32768 - s.avail_out;
            out.Write(output.data(), have);
            total += have;
        } while (action == BZ_RUN ? s.avail_in > 0 : r != BZ_STREAM_END);
        if (action == BZ_FINISH)
            break;
    }
    BZ2_bzCompressEnd(&s);
    return total;
}

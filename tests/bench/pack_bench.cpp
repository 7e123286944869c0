// Generates a corpus (text-like, executable-like and incompressible files), packs every file
// with PackStream and, in the same run, compresses it once with plain zlib level 9 and once with
// plain bzip2 block size 9, then prints the throughput of each and the ratio
// time(PackStream) / (time(zlib-9) + time(bzip2-9)).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench_corpus.h"
#include "classlib.h"
#include "codec.h"

namespace {

// One file of the corpus, planned first and written, packed and deleted by later loops in main.
// The kind points at one of the literals in kinds; the size is in bytes.
struct Item {
    std::string name;
    const char* kind;
    size_t size;
};

} // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : ".";
    double megabytes = argc > 2 ? atof(argv[2]) : 100.0;
    // Makes only the last folder of the path, so its parents have to exist. It fails when the
    // folder is already there, which does no harm, so the result is not looked at.
    CreateDirectoryA(folder.c_str(), nullptr);
    SeedCorpus(0x12345678);

    // The corpus: 40 % text, 30 % executable-like, 30 % incompressible; a few large files and
    // some small ones of each kind.
    size_t total = (size_t)(megabytes * 1048576.0);
    std::vector<Item> items;
    // The order here also holds for shares and for kindTotals further down, which are indexed by
    // the same 0, 1 and 2. A new kind needs a place in each, in the loop bounds and in both strcmp
    // chains.
    const char* kinds[] = {"text", "exe", "random"};
    const double shares[] = {0.4, 0.3, 0.3};
    for (int k = 0; k < 3; ++k) {
        size_t budget = (size_t)(total * shares[k]);
        size_t small = budget / 20; // a twentieth in small files of 1 to 200 KB
        int n = 0;
        for (size_t used = 0; used < small; ++n) {
            size_t size = 1024 + NextRandom() % (200 * 1024);
            items.push_back({folder + "\\" + kinds[k] + "_small" + std::to_string(n) + ".bin", kinds[k], size});
            used += size;
            // The budget is unsigned: in a tiny corpus a small file can exceed what is left, and a
            // plain subtraction would wrap to a huge number.
            budget -= size < budget ? size : budget;
        }
        // The rest is cut into pieces of 12 MB and a remainder. With 100 MB the text share is
        // 41943040 bytes and its small files take 2097152 or slightly more, so three full pieces
        // follow and a fourth of at most 2 MB.
        for (int i = 0; budget > 0; ++i) {
            size_t size = budget < (12u << 20) ? budget : (12u << 20);
            items.push_back({folder + "\\" + kinds[k] + std::to_string(i) + ".bin", kinds[k], size});
            budget -= size;
        }
    }
    std::vector<uint8_t> data;
    uint64_t corpus = 0;
    for (const Item& item : items) {
        if (!strcmp(item.kind, "text"))
            MakeText(data, item.size);
        else if (!strcmp(item.kind, "exe"))
            MakeExecutable(data, item.size);
        else
            MakeRandom(data, item.size);
        CFile f(item.name.c_str(), CFile::modeCreate | CFile::modeWrite);
        // The length written is that of the buffer, while the totals and PackStream use item.size,
        // so the generators have to fill the buffer to exactly that size.
        f.Write(data.data(), (UINT)data.size());
        corpus += item.size;
    }
    printf("corpus: %u files, %.1f MB in %s\n", (unsigned)items.size(), corpus / 1048576.0, folder.c_str());

    std::string packedPath = folder + "\\packed.out", zlibPath = folder + "\\zlib.out",
                bzip2Path = folder + "\\bzip2.out";
    // One output file per pass kind, for the whole corpus.
    CFile zlibOut(zlibPath.c_str(), CFile::modeCreate | CFile::modeWrite);
    CFile bzip2Out(bzip2Path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CFile dest(packedPath.c_str(), CFile::modeCreate | CFile::modeWrite);
    double tPack = 0, tZlib = 0, tBzip2 = 0;
    uint64_t sizePack = 0, sizeZlib = 0, sizeBzip2 = 0, sizeBest = 0;
    int larger = 0, zlibChosen = 0;
    struct KindTotals { double tPack = 0, tPlain = 0; uint64_t in = 0, packed = 0; } kindTotals[3];
    for (const Item& item : items) {
        int k = !strcmp(item.kind, "text") ? 0 : !strcmp(item.kind, "exe") ? 1 : 2;
        double t0 = Now();
        uint64_t z = PlainZlib(item.name.c_str(), zlibOut);
        double t1 = Now();
        uint64_t b = PlainBzip2(item.name.c_str(), bzip2Out);
        double t2 = Now();
        uint64_t packed;
        {
            // The block ends the life of source before t3 is read, so opening and closing it both
            // count in PackStream's time.
            CFile source(item.name.c_str(), CFile::modeRead | CFile::shareDenyNone);
            // All packed files go one after another into dest, so the size of this one is the
            // distance its position moves.
            ULONGLONG before = dest.GetPosition();
            int r = PackStream(&dest, &source, (uint32_t)item.size, nullptr, nullptr, false);
            if (r != 0) {
                printf("PackStream failed with %d on %s\n", r, item.name.c_str());
                return 1;
            }
            packed = dest.GetPosition() - before;
        }
        double t3 = Now();
        tZlib += t1 - t0;
        tBzip2 += t2 - t1;
        tPack += t3 - t2;
        kindTotals[k].tPack += t3 - t2;
        kindTotals[k].tPlain += t2 - t0;
        kindTotals[k].in += item.size;
        kindTotals[k].packed += packed;
        sizeZlib += z;
        sizeBzip2 += b;
        sizePack += packed;
        uint64_t best = z < b ? z : b;
        sizeBest += best;
        // The package holds the method byte and the stream.
        if (packed - 1 > best) {
            // With plain outputs of 1000 and 900 bytes, a packed size of 901 still passes (900 of
            // stream) and 902 is counted.
            ++larger;
            printf("larger than the smaller plain output: %s (%llu > %llu)\n", item.name.c_str(),
                   (unsigned long long)(packed - 1), (unsigned long long)best);
        }
        // Judged from the two plain sizes, not from the method byte that PackStream wrote; a tie
        // is not counted for zlib.
        if (z < b)
            ++zlibChosen;
    }
    // Windows does not delete a file held open without delete sharing, so the outputs are closed
    // first.
    zlibOut.Close();
    bzip2Out.Close();
    dest.Close();
    DeleteFileA(packedPath.c_str());
    DeleteFileA(zlibPath.c_str());
    DeleteFileA(bzip2Path.c_str());
    for (const Item& item : items)
        DeleteFileA(item.name.c_str());

    // Speeds are in uncompressed megabytes per second for every pass, so the rows compare
    // directly.
    double mb = corpus / 1048576.0;
    printf("%-12s %10s %10s %14s\n", "pass", "seconds", "MB/s", "output bytes");
    printf("%-12s %10.2f %10.2f %14llu\n", "zlib-9", tZlib, mb / tZlib, (unsigned long long)sizeZlib);
    printf("%-12s %10.2f %10.2f %14llu\n", "bzip2-9", tBzip2, mb / tBzip2, (unsigned long long)sizeBzip2);
    printf("%-12s %10.2f %10.2f %14llu\n", "PackStream", tPack, mb / tPack, (unsigned long long)sizePack);
    for (int k = 0; k < 3; ++k)
        printf("  %-8s %6.1f MB  PackStream %.2f s, plain passes %.2f s, ratio %.3f, packed %.1f %%\n",
               kinds[k], kindTotals[k].in / 1048576.0, kindTotals[k].tPack, kindTotals[k].tPlain,
               kindTotals[k].tPack / kindTotals[k].tPlain, 100.0 * kindTotals[k].packed / kindTotals[k].in);
    printf("files: %u, zlib chosen for %d, larger than the smaller plain output: %d\n",
           (unsigned)items.size(), zlibChosen, larger);
    // One method byte per file is taken off, which makes the two sums comparable. Gains and losses
    // of single files can cancel out here; the count of larger files above does not hide them.
    printf("package bytes less method bytes: %llu, sum of the smaller plain outputs: %llu\n",
           (unsigned long long)(sizePack - items.size()), (unsigned long long)sizeBest);
    // At 1.000 PackStream takes as long as both plain passes run one after the other.
    printf("ratio time(PackStream) / (time(zlib-9) + time(bzip2-9)) = %.3f\n", tPack / (tZlib + tBzip2));
    // A script can tell the outcomes apart: 2 when some file packed larger than its smaller plain
    // output, 1 from the loop above when PackStream failed, else 0.
    return larger ? 2 : 0;
}

// Throughput of a whole build: generates a project of mixed files (text-like, executable-like,
// incompressible, and copies of some of them under other names), builds its installation program
// with CBuilder::Build and, in the same run, compresses every file of the project once with plain
// zlib level 9 and once with plain bzip2 block size 9. Prints the build's MB/s and the ratio
// time(build) / (time(zlib-9) + time(bzip2-9)). A program to run by hand, not a test:
//   bash scripts/wine-session.sh start build/wine
//   bash scripts/wine-run.sh build/wine build/bin/build_bench.exe [work folder] [MB]
//   bash scripts/wine-session.sh stop build/wine
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench_corpus.h"
#include "build_log.h"
#include "builder.h"
#include "classlib.h"
#include "dataarray.h"

namespace {

class CountingLog : public CBuildLog
{
public:
    void AddLine(const char* text) override { last = text; ++lines; }
    void SetResult(UINT, uint32_t, uint32_t) override {}
    std::string last;
    int lines = 0;
};

int AnswerYes(const char* text, UINT)
{
    printf("message: %s\n", text);
    return IDYES;
}

} // namespace

int main(int argc, char** argv)
{
    char full[MAX_PATH];
    GetFullPathNameA(argc > 1 ? argv[1] : "build_bench_work", MAX_PATH, full, nullptr);
    std::string folder = std::string(full) + "\\";
    double megabytes = argc > 2 ? atof(argv[2]) : 200.0;
    std::string source = folder + "source\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA(source.c_str(), nullptr);
    AfxSetMessageBoxHook(AnswerYes);
    SeedCorpus(0x9E3779B9);

    // 40 % text, 30 % executable-like, 30 % incompressible, in files of 4 KB to 8 MB; about a
    // tenth of the total are copies of earlier files under other names.
    size_t total = (size_t)(megabytes * 1048576.0);
    std::vector<std::string> names;
    std::vector<size_t> sizes;
    std::vector<uint8_t> data;
    size_t made = 0, copied = 0;
    for (int n = 0; made < total; n++) {
        char name[64];
        uint32_t r = NextRandom();
        if (n > 4 && r % 10 == 0 && copied < total / 10) {
            size_t from = NextRandom() % names.size();
            snprintf(name, sizeof name, "copies\\copy%d_%s", n,
                     names[from].substr(names[from].find_last_of('\\') + 1).c_str());
            CreateDirectoryA((source + "copies").c_str(), nullptr);
            CopyFileA((source + names[from]).c_str(), (source + name).c_str(), FALSE);
            names.push_back(name);
            sizes.push_back(sizes[from]);
            made += sizes[from];
            copied += sizes[from];
            continue;
        }
        size_t size = r % 4 == 0 ? 4096 + NextRandom() % (256 * 1024) : 1048576 + NextRandom() % (7 << 20);
        if (size > total - made)
            size = total - made;
        int kind = NextRandom() % 10;
        const char* ext = kind < 4 ? "txt" : kind < 7 ? "dll" : "cab";
        if (kind < 4)
            MakeText(data, size);
        else if (kind < 7)
            MakeExecutable(data, size);
        else
            MakeRandom(data, size);
        snprintf(name, sizeof name, "file%d.%s", n, ext);
        CFile f((source + name).c_str(), CFile::modeCreate | CFile::modeWrite);
        f.Write(data.data(), (UINT)data.size());
        names.push_back(name);
        sizes.push_back(size);
        made += size;
    }
    double mb = made / 1048576.0;
    printf("project: %u files, %.1f MB (%.1f MB of copies) in %s\n", (unsigned)names.size(), mb,
           copied / 1048576.0, source.c_str());

    CDataArray project;
    CData* version = project.m_versions.AddNew();
    version->m_sourceFolders.SetSize(1);
    version->m_sourceFolders[0] = source.c_str();
    version->m_fileLists.SetSize(1);
    for (const std::string& name : names)
        version->m_fileLists[0]->Add(new CFileItem(CString(name.c_str())));
    version->m_fileLists[0]->BuildIndex();
    std::string output = folder + "bench_setup.exe";
    project.m_strOutputPath = output.c_str();

    double t0 = Now();
    CountingLog log;
    {
        CBuilder builder;
        builder.Build(&project, &log);
    }
    double tBuild = Now() - t0;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(output.c_str(), GetFileExInfoStandard, &attributes)) {
        printf("the build wrote no installation program; last log line: %s\n", log.last.c_str());
        return 1;
    }
    uint64_t programSize = ((uint64_t)attributes.nFileSizeHigh << 32) | attributes.nFileSizeLow;

    std::string zlibPath = folder + "zlib.out", bzip2Path = folder + "bzip2.out";
    double tZlib = 0, tBzip2 = 0, tCopies = 0;
    for (const std::string& name : names) {
        std::string path = source + name;
        double a = Now();
        PlainZlib(path.c_str(), zlibPath.c_str());
        double b = Now();
        PlainBzip2(path.c_str(), bzip2Path.c_str());
        double c = Now();
        tZlib += b - a;
        tBzip2 += c - b;
        if (name.compare(0, 7, "copies\\") == 0)
            tCopies += c - a;
    }
    DeleteFileA(zlibPath.c_str());
    DeleteFileA(bzip2Path.c_str());
    DeleteFileA(output.c_str());
    for (const std::string& name : names)
        DeleteFileA((source + name).c_str());
    RemoveDirectoryA((source + "copies").c_str());
    RemoveDirectoryA(source.c_str());

    printf("%-22s %10s %10s\n", "pass", "seconds", "MB/s");
    printf("%-22s %10.2f %10.2f\n", "build", tBuild, mb / tBuild);
    printf("%-22s %10.2f %10.2f\n", "zlib-9", tZlib, mb / tZlib);
    printf("%-22s %10.2f %10.2f\n", "bzip2-9", tBzip2, mb / tBzip2);
    printf("installation program: %llu bytes (%.1f %% of the files)\n",
           (unsigned long long)programSize, 100.0 * programSize / made);
    printf("ratio time(build) / (time(zlib-9) + time(bzip2-9)) = %.3f\n", tBuild / (tZlib + tBzip2));
    // The build packs each copy's data once: the same ratio against the passes over the files
    // that are not copies.
    printf("the same without the passes over the copies = %.3f\n",
           tBuild / (tZlib + tBzip2 - tCopies));
    return 0;
}

// Throughput of a whole build, on two generated projects:
// - "large": mixed files of 4 KB to 8 MB (text-like, executable-like, incompressible), about a
//   tenth of them copies of earlier files under other names;
// - "small": many files of 1 to 100 KB in a few folders (text-like, executable-like and some
//   incompressible), no copies, so that the cost per file shows.
// Each project's installation program is built with CBuilder::Build and, in the same round,
// every file of the project is compressed once with plain zlib level 9 and once with plain bzip2
// block size 9. For every round the program prints the times and the ratio
// time(build) / (time(zlib-9) + time(bzip2-9)), then the median ratio of the rounds. Beside the
// wall-clock ratio it prints the same ratio of the processor time the program used, which
// depends less on what else the machine runs (but leaves out the time that the system's own
// processes spend for the program, such as Wine's server).
// A program to run by hand, not a test:
//   bash scripts/wine-session.sh start build/wine
//   bash scripts/wine-run.sh build/wine build/bin/build_bench.exe [work folder] [large MB]
//        [small MB] [rounds] [--keep] [--skip-build | --skip-plain]
//   bash scripts/wine-session.sh stop build/wine
// A project of 0 MB is left out. With --keep the source files and the installation programs
// (bench_large.exe, bench_small.exe) stay in the work folder, and a later run with --keep
// builds from the files already there (same names, bytes and times), so that the installation
// programs of two builds of the engine can be compared byte for byte.
// --skip-build and --skip-plain leave out the builds or the plain passes: where the wall clock
// is too noisy, counting the instructions of a run of each kind (and of one with both left out,
// for the setting up) with a profiler such as perf gives the same ratio.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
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

struct Project
{
    const char* title;
    std::string source;           // folder, ends with a backslash
    std::vector<std::string> names; // relative paths
    std::vector<bool> copies;     // the file is a copy of an earlier one
    size_t bytes = 0;
    size_t copied = 0;
};

void MakeFolders(const std::string& root, const std::string& relative)
{
    for (size_t slash = relative.find('\\'); slash != std::string::npos;
         slash = relative.find('\\', slash + 1))
        CreateDirectoryA((root + relative.substr(0, slash)).c_str(), nullptr);
}

// Writes the file unless it already holds exactly these bytes (a kept file keeps its times).
void PutFile(const std::string& path, const std::vector<uint8_t>& data)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size;
        bool same = GetFileSizeEx(h, &size) && (uint64_t)size.QuadPart == data.size();
        std::vector<uint8_t> old(same ? data.size() : 0);
        DWORD got = 0;
        if (same && !old.empty())
            same = ReadFile(h, old.data(), (DWORD)old.size(), &got, nullptr) &&
                   got == old.size() && old == data;
        CloseHandle(h);
        if (same)
            return;
    }
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    if (!data.empty())
        f.Write(data.data(), (UINT)data.size());
}

void AddFile(Project& project, const std::string& name, const std::vector<uint8_t>& data)
{
    MakeFolders(project.source, name);
    PutFile(project.source + name, data);
    project.names.push_back(name);
    project.copies.push_back(false);
    project.bytes += data.size();
}

void AddCopy(Project& project, const std::string& name, size_t from)
{
    MakeFolders(project.source, name);
    std::string target = project.source + name;
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES)
        CopyFileA((project.source + project.names[from]).c_str(), target.c_str(), FALSE);
    WIN32_FILE_ATTRIBUTE_DATA a;
    GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &a);
    project.names.push_back(name);
    project.copies.push_back(true);
    project.bytes += a.nFileSizeLow;
    project.copied += a.nFileSizeLow;
}

std::string FileName(const std::string& path)
{
    return path.substr(path.find_last_of('\\') + 1);
}

// 40 % text, 30 % executable-like, 30 % incompressible, in files of 4 KB to 8 MB; about a tenth
// of the total are copies of earlier files under other names.
void MakeLargeProject(Project& project, size_t total)
{
    SeedCorpus(0x9E3779B9);
    std::vector<uint8_t> data;
    for (int n = 0; project.bytes < total; n++) {
        uint32_t r = NextRandom();
        if (n > 4 && r % 10 == 0 && project.copied < total / 10) {
            size_t from = NextRandom() % project.names.size();
            AddCopy(project, "copies\\copy" + std::to_string(n) + "_" + FileName(project.names[from]),
                    from);
            continue;
        }
        size_t size = r % 4 == 0 ? 4096 + NextRandom() % (256 * 1024) : 1048576 + NextRandom() % (7 << 20);
        if (size > total - project.bytes)
            size = total - project.bytes;
        int kind = NextRandom() % 10;
        const char* ext = kind < 4 ? "txt" : kind < 7 ? "dll" : "cab";
        if (kind < 4)
            MakeText(data, size);
        else if (kind < 7)
            MakeExecutable(data, size);
        else
            MakeRandom(data, size);
        AddFile(project, "file" + std::to_string(n) + "." + ext, data);
    }
}

// Files of 1 to 100 KB: half text (documents, help, scripts), a third executable-like (small
// libraries and programs), the rest incompressible (images, archives).
void MakeSmallProject(Project& project, size_t total)
{
    SeedCorpus(0x2545F491);
    static const char* const folders[] = {"doc\\", "help\\", "lib\\", "bin\\", "media\\", ""};
    std::vector<uint8_t> data;
    for (int n = 0; project.bytes < total; n++) {
        size_t size = 1024 + NextRandom() % (99 * 1024);
        if (size > total - project.bytes)
            size = total - project.bytes;
        int kind = NextRandom() % 6;
        const char* ext;
        const char* folder = folders[NextRandom() % 6];
        if (kind < 3) {
            MakeText(data, size);
            ext = "txt";
        } else if (kind < 5) {
            MakeExecutable(data, size);
            ext = "dll";
        } else {
            MakeRandom(data, size);
            ext = "jpg";
        }
        AddFile(project, std::string(folder) + "f" + std::to_string(n) + "." + ext, data);
    }
}

// Processor seconds (user and kernel) that this program has used.
double ProcessSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return (((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// Builds the project's installation program; returns the seconds taken, negative on failure.
double BuildProject(const Project& project, const std::string& output, uint64_t& programSize)
{
    CDataArray model;
    CData* version = model.m_versions.AddNew();
    version->m_sourceFolders.SetSize(1);
    version->m_sourceFolders[0] = project.source.c_str();
    version->m_fileLists.SetSize(1);
    for (const std::string& name : project.names)
        version->m_fileLists[0]->Add(new CFileItem(CString(name.c_str())));
    version->m_fileLists[0]->BuildIndex();
    model.m_strOutputPath = output.c_str();

    // An installation program left from before must not pass for this build's.
    if (!DeleteFileA(output.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        printf("cannot delete %s (error %lu)\n", output.c_str(), (unsigned long)GetLastError());
        return -1;
    }
    double t0 = Now();
    CountingLog log;
    {
        CBuilder builder;
        builder.Build(&model, &log);
    }
    double seconds = Now() - t0;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(output.c_str(), GetFileExInfoStandard, &attributes)) {
        printf("the build wrote no installation program; last log line: %s\n", log.last.c_str());
        return -1;
    }
    programSize = ((uint64_t)attributes.nFileSizeHigh << 32) | attributes.nFileSizeLow;
    return seconds;
}

struct Round
{
    double build, zlib, bzip2, copies;       // wall-clock seconds
    double buildCpu, plainCpu, copiesCpu;    // processor seconds
    double Ratio() const { return build / (zlib + bzip2); }
    double CpuRatio() const { return buildCpu / plainCpu; }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Rounds of a build and the plain passes over the project's files; false when a build failed.
struct Options
{
    bool keep = false;
    bool skipBuild = false;
    bool skipPlain = false;
};

bool Measure(const Project& project, const std::string& folder, int rounds, const Options& options)
{
    double mb = project.bytes / 1048576.0;
    printf("\nproject %s: %u files, %.1f MB (%.1f MB of copies) in %s\n", project.title,
           (unsigned)project.names.size(), mb, project.copied / 1048576.0, project.source.c_str());
    std::string output = folder + "bench_" + project.title + ".exe";
    std::string zlibPath = folder + "zlib.out", bzip2Path = folder + "bzip2.out";
    printf("%-6s %9s %9s %9s %9s %9s %9s\n", "round", "build s", "MB/s", "zlib-9 s", "bzip2-9 s",
           "ratio", "cpu ratio");
    std::vector<Round> results;
    uint64_t programSize = 0;
    for (int i = 0; i < rounds; i++) {
        Round round = {};
        double cpu0 = ProcessSeconds();
        if (!options.skipBuild)
            round.build = BuildProject(project, output, programSize);
        round.buildCpu = ProcessSeconds() - cpu0;
        if (round.build < 0)
            return false;
        if (options.skipPlain) {
            printf("%-6d %9.2f %9.2f\n", i + 1, round.build, mb / round.build);
            continue;
        }
        // One output file per pass kind for all files, as the build has one data area.
        CFile zlibOut(zlibPath.c_str(), CFile::modeCreate | CFile::modeWrite);
        CFile bzip2Out(bzip2Path.c_str(), CFile::modeCreate | CFile::modeWrite);
        // The files that are not copies first, then the copies.
        double cpu1 = ProcessSeconds(), cpu2 = cpu1;
        for (bool copies : {false, true}) {
            for (size_t n = 0; n < project.names.size(); n++) {
                if (project.copies[n] != copies)
                    continue;
                std::string path = project.source + project.names[n];
                double a = Now();
                PlainZlib(path.c_str(), zlibOut);
                double b = Now();
                PlainBzip2(path.c_str(), bzip2Out);
                double c = Now();
                round.zlib += b - a;
                round.bzip2 += c - b;
                if (copies)
                    round.copies += c - a;
            }
            if (!copies)
                cpu2 = ProcessSeconds();
        }
        double cpu3 = ProcessSeconds();
        round.plainCpu = cpu3 - cpu1;
        round.copiesCpu = cpu3 - cpu2;
        printf("%-6d %9.2f %9.2f %9.2f %9.2f %9.3f %9.3f\n", i + 1, round.build,
               mb / round.build, round.zlib, round.bzip2, round.Ratio(), round.CpuRatio());
        results.push_back(round);
    }
    DeleteFileA(zlibPath.c_str());
    DeleteFileA(bzip2Path.c_str());
    if (!options.keep)
        DeleteFileA(output.c_str());
    if (results.empty())
        return true;

    std::vector<double> ratios, withoutCopies, cpuRatios, cpuWithoutCopies;
    for (const Round& r : results) {
        ratios.push_back(r.Ratio());
        cpuRatios.push_back(r.CpuRatio());
        // The build packs each copy's data once: the same ratio against the passes over the
        // files that are not copies.
        withoutCopies.push_back(r.build / (r.zlib + r.bzip2 - r.copies));
        cpuWithoutCopies.push_back(r.buildCpu / (r.plainCpu - r.copiesCpu));
    }
    printf("installation program: %llu bytes (%.1f %% of the files)\n",
           (unsigned long long)programSize, 100.0 * programSize / project.bytes);
    printf("%s: median ratio time(build) / (time(zlib-9) + time(bzip2-9)) = %.3f (processor "
           "time %.3f)\n",
           project.title, Median(ratios), Median(cpuRatios));
    if (project.copied)
        printf("%s: the same without the passes over the copies = %.3f (processor time %.3f)\n",
               project.title, Median(withoutCopies), Median(cpuWithoutCopies));
    return true;
}

void RemoveProject(const Project& project)
{
    for (const std::string& name : project.names)
        DeleteFileA((project.source + name).c_str());
    // Subfolders before their parents: the longest paths first.
    std::vector<std::string> folders;
    for (const std::string& name : project.names)
        for (size_t slash = name.find('\\'); slash != std::string::npos;
             slash = name.find('\\', slash + 1))
            folders.push_back(name.substr(0, slash));
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& f : folders)
        RemoveDirectoryA((project.source + f).c_str());
    RemoveDirectoryA(project.source.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    Options options;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--keep"))
            options.keep = true;
        else if (!strcmp(argv[i], "--skip-build"))
            options.skipBuild = true;
        else if (!strcmp(argv[i], "--skip-plain"))
            options.skipPlain = true;
        else
            args.push_back(argv[i]);
    }
    char full[MAX_PATH];
    GetFullPathNameA(args.size() > 0 ? args[0].c_str() : "build_bench_work", MAX_PATH, full,
                     nullptr);
    std::string folder = std::string(full) + "\\";
    double largeMB = args.size() > 1 ? atof(args[1].c_str()) : 200.0;
    double smallMB = args.size() > 2 ? atof(args[2].c_str()) : 50.0;
    int rounds = args.size() > 3 ? atoi(args[3].c_str()) : 1;
    if (rounds < 1)
        rounds = 1;
    CreateDirectoryA(folder.c_str(), nullptr);
    AfxSetMessageBoxHook(AnswerYes);

    Project large, small;
    large.title = "large";
    large.source = folder + "large\\";
    small.title = "small";
    small.source = folder + "small\\";
    CreateDirectoryA(large.source.c_str(), nullptr);
    CreateDirectoryA(small.source.c_str(), nullptr);
    if (largeMB > 0)
        MakeLargeProject(large, (size_t)(largeMB * 1048576.0));
    if (smallMB > 0)
        MakeSmallProject(small, (size_t)(smallMB * 1048576.0));

    bool ok = true;
    for (Project* project : {&large, &small})
        if (!project->names.empty())
            ok = Measure(*project, folder, rounds, options) && ok;

    if (!options.keep) {
        RemoveProject(large);
        RemoveProject(small);
    }
    return ok ? 0 : 1;
}

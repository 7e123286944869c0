// Generates a package of mixed files (text packed with zlib, executable-like data with bzip2,
// incompressible data with zlib), installs it silently with the installation engine into a
// temporary folder and, in the same run, unpacks the same streams to disk with the plain
// decoders; prints the throughput of both and the ratio time(install) / time(plain). The passes
// run in several rounds (3 unless a third argument says otherwise), and each pass's fastest round
// counts.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench_corpus.h"
#include "file_io.h"
#include "install.h"
#include "install_harness.h"
#include "package.h"
#include "package_fixture.h"
#include "package_records.h"
#include "setup_test_support.h"
#include "state.h"
#include "testio.h"
#include "unpack.h"

namespace {

// Every entry's stream unpacked straight from the program file into folder; false on an error.
bool PlainPass(const std::string& package, const std::string& folder)
{
    HANDLE source = CreateFileA(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; ok && i < g_setup.entryCount; ++i, entry = NextFileEntry(entry)) {
        std::string out = folder + GetFileEntryString(entry, kEntryRelativePath);
        HANDLE dest = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        SetFilePointer(source, LONG(g_setup.dataStart + 4 + LoadU32(entry + kEntryDataOffset)),
                       nullptr, FILE_BEGIN);
        uint32_t checksum = 0, count = 0;
        ok = dest != INVALID_HANDLE_VALUE &&
             UnpackToFile(dest, FileSource(source), LoadU32(entry + kEntryPackedLength), &checksum,
                          &count) == kUnpackOk &&
             count == LoadU32(entry + kEntryFileSize) && checksum == LoadU32(entry + kEntryChecksum);
        CloseHandle(dest);
    }
    CloseHandle(source);
    return ok;
}

bool InstallPass(const std::string& package, const std::string& folder)
{
    setuptest::ResetSetup();
    lstrcpynA(g_setup.packagePath, package.c_str(), MAX_PATH);
    if (!ReadPackageHeader())
        return false;
    g_setup.context.silent = 1;
    lstrcpynA(g_setup.installFolder, folder.c_str(), MAX_PATH);
    InstallSilently();
    bool ok = g_setup.context.errorState == 0;
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; ok && i < g_setup.entryCount; ++i, entry = NextFileEntry(entry))
        ok = LoadU16(entry + kEntryKind) == kStatusInstalledNew;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    std::string folder = std::string(argc > 1 ? argv[1] : current) + "\\";
    double megabytes = argc > 2 ? atof(argv[2]) : 200.0;
    int rounds = argc > 3 ? atoi(argv[3]) : 3;
    CreateDirectoryA(folder.c_str(), nullptr);
    SeedCorpus(0x51C0FFEE);

    // 40 % text, 30 % executable-like, 30 % incompressible; a twentieth of each in small files of
    // 1 to 200 KB, the rest in files of up to 8 MB.
    fixture::Package package;
    fixture::Version version = harness::Version({});
    size_t total = size_t(megabytes * 1048576.0);
    const char* kinds[] = {"text", "exe", "random"};
    const double shares[] = {0.4, 0.3, 0.3};
    uint64_t corpus = 0;
    for (int k = 0; k < 3; ++k) {
        size_t budget = size_t(total * shares[k]);
        size_t small = budget / 20;
        std::vector<size_t> sizes;
        for (size_t used = 0; used < small;) {
            size_t size = 1024 + NextRandom() % (200 * 1024);
            sizes.push_back(size);
            used += size;
            budget -= size < budget ? size : budget;
        }
        while (budget > 0) {
            size_t size = budget < (8u << 20) ? budget : (8u << 20);
            sizes.push_back(size);
            budget -= size;
        }
        for (size_t i = 0; i < sizes.size(); ++i) {
            fixture::Entry e;
            e.strings[0] = std::string(kinds[k]) + std::to_string(i) + ".bin";
            e.hasData = true;
            e.method = k == 1 ? kPackedBzip2 : kPackedZlib;
            if (k == 0)
                MakeText(e.data, sizes[i]);
            else if (k == 1)
                MakeExecutable(e.data, sizes[i]);
            else
                MakeRandom(e.data, sizes[i]);
            corpus += sizes[i];
            version.entries.push_back(e);
        }
    }
    package.versions = {version};
    std::string program = folder + "bench_setup.exe";
    printf("packing %u files, %.1f MB ...\n", unsigned(version.entries.size()), corpus / 1048576.0);
    fflush(stdout);
    uint32_t dataLength = fixture::Write(program, package);
    package.versions.clear();
    printf("package %s: data area %.1f MB\n", program.c_str(), dataLength / 1048576.0);

    setuptest::ResetSetup();
    lstrcpynA(g_setup.packagePath, program.c_str(), MAX_PATH);
    if (!ReadPackageHeader()) {
        printf("the package cannot be read\n");
        return 1;
    }
    double best[2] = {1e30, 1e30};
    for (int round = 0; round < rounds; ++round) {
        std::string plain = folder + "plain\\", installed = folder + "installed\\";
        RemoveTree(plain);
        CreateDirectoryA(plain.c_str(), nullptr);
        double t0 = Now();
        bool ok = PlainPass(program, plain);
        double t1 = Now();
        RemoveTree(plain);
        if (!ok) {
            printf("the plain pass failed\n");
            return 1;
        }
        RemoveTree(installed);
        double t2 = Now();
        ok = InstallPass(program, installed);
        double t3 = Now();
        int state = int(g_setup.context.errorState);
        RemoveTree(installed);
        if (!ok) {
            printf("the installation failed (error state %d)\n", state);
            return 1;
        }
        // The plain pass used the header read before the loop; read it again for the next one.
        FreePackageRecords();
        setuptest::ResetSetup();
        lstrcpynA(g_setup.packagePath, program.c_str(), MAX_PATH);
        ReadPackageHeader();
        printf("round %d: plain %.2f s, install %.2f s\n", round + 1, t1 - t0, t3 - t2);
        fflush(stdout);
        if (t1 - t0 < best[0])
            best[0] = t1 - t0;
        if (t3 - t2 < best[1])
            best[1] = t3 - t2;
    }
    double mb = corpus / 1048576.0;
    printf("%-10s %10s %10s\n", "pass", "seconds", "MB/s");
    printf("%-10s %10.2f %10.2f\n", "plain", best[0], mb / best[0]);
    printf("%-10s %10.2f %10.2f\n", "install", best[1], mb / best[1]);
    printf("ratio time(install) / time(plain) = %.3f\n", best[1] / best[0]);
    FreePackageRecords();
    DeleteFileA(program.c_str());
    return 0;
}

/*
 * Builds installation programs that can be run and runs them as child processes. WriteInstaller
 * writes the fixture as a package file first and passes it to WriteInstallerFrom, which puts
 * everything from the package marker on behind a fresh copy of the stub. RunProgram then starts
 * such a file, waits for it through guitest and closes its handle.
 */
#include "run_support.h"

#include "guitest.h"
#include "package_format.h"
#include "testio.h"

namespace runsupport {

std::string FullPath(const std::string& name)
{
    char full[MAX_PATH];
    GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
    return full;
}

void WriteInstallerFrom(const std::string& path, const std::string& installer)
{
    std::vector<uint8_t> source = ReadFileBytes(installer);
    std::vector<uint8_t> out = ReadFileBytes(guitest::BinDir() + "Setup500.exe");
    // The package starts at its marker, which lies behind the program that carries it.
    uint32_t from = kPackageMarkerFirstOffset;
    // The size is compared first because the subtraction is unsigned and would wrap for a file
    // shorter than the offset. Without a marker the output is the bare stub.
    const uint8_t* marker =
        source.size() > from ? FindPackageMarker(source.data() + from,
                                                 static_cast<uint32_t>(source.size() - from),
                                                 kPackageMarkerTag)
                             : nullptr;
    if (marker)
        out.insert(out.end(), source.begin() + (marker - source.data()), source.end());
    WriteFileBytes(path, out);
}

void WriteInstaller(const std::string& path, fixture::Package& package)
{
    // Only the extension changes, so the package and its volumes lie beside the program.
    std::string packagePath = path.substr(0, path.find_last_of('.')) + ".pkg";
    fixture::Write(packagePath, package);
    WriteInstallerFrom(path, packagePath);
    DeleteFileA(packagePath.c_str());
}

HANDLE StartProcess(const std::string& path, const std::string& arguments)
{
    return guitest::StartPath(path, arguments);
}

guitest::ExitCode RunProgram(const std::string& path, const std::string& arguments, DWORD timeoutMs)
{
    HANDLE process = StartProcess(path, arguments);
    if (!process)
        return guitest::ExitCode(0xDEADBEEF, path + " did not start (error " + std::to_string(GetLastError()) + ")");
    guitest::ExitCode code = guitest::WaitForExit(process, timeoutMs);
    CloseHandle(process);
    return code;
}

}  // namespace runsupport

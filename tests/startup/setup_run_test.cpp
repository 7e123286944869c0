// The installation program run as a process: its exit codes, the single instance, the
// continuation after a restart and the relaunch from a CD-ROM through a temporary copy.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "cdrom_drive.h"
#include "guitest.h"
#include "package_fixture.h"
#include "package_format.h"
#include "package_records.h"
#include "relaunch.h"
#include "run_support.h"
#include "single_instance.h"
#include "testio.h"

using runsupport::FullPath;
using runsupport::RunProgram;
using runsupport::WriteInstaller;

namespace {

const DWORD kExitUnreadable = 0xFFFFFFFF;   // -1

fixture::Package SilentPackage(int versions)
{
    fixture::Package package;
    package.settingsFlags |= kSetupSilent;
    for (int v = 0; v < versions; ++v) {
        fixture::Version version;
        version.title = "Run Test " + std::to_string(v + 1);
        version.installFolder = FullPath("run\\inst" + std::to_string(v + 1)) + "\\";
        package.versions.push_back(version);
    }
    return package;
}

class SetupRun : public ::testing::Test {
protected:
    void SetUp() override { CreateDirectoryA("run", nullptr); }
};

TEST_F(SetupRun, EndsWithMinusOneWithoutAPackage)
{
    std::string bare = FullPath("run\\bare.exe");
    ASSERT_TRUE(CopyFileA((guitest::BinDir() + "Setup500.exe").c_str(), bare.c_str(), FALSE));
    EXPECT_EQ(RunProgram(bare, ""), kExitUnreadable);
}

TEST_F(SetupRun, EndsWithMinusOneForADamagedPackage)
{
    fixture::Package package = SilentPackage(1);
    package.extraData.assign(100, 7);
    std::string path = FullPath("run\\short.exe");
    WriteInstaller(path, package);
    // The data area is shorter than the package says.
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    bytes.resize(bytes.size() - 50);
    WriteFileBytes(path, bytes);
    EXPECT_EQ(RunProgram(path, ""), kExitUnreadable);
}

TEST_F(SetupRun, SilentPackageWithNothingToInstallSucceeds)
{
    fixture::Package package = SilentPackage(1);
    std::string path = FullPath("run\\empty.exe");
    WriteInstaller(path, package);
    EXPECT_EQ(RunProgram(path, ""), 0u);
}

// A window of the background class that answers the single-instance question for a path.
struct RunningCopy {
    static uint32_t answer;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kPathChecksumMessage && wParam == 1 && lParam == 2)
            return static_cast<LRESULT>(answer);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    explicit RunningCopy(const std::string& path)
    {
        answer = GetPathChecksum(path.c_str());
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kBackgroundClassName;
        RegisterClassA(&wc);
        window = CreateWindowA(kBackgroundClassName, "first copy", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                               100, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~RunningCopy() { DestroyWindow(window); }
    HWND window;
};
uint32_t RunningCopy::answer;

// Runs the program while this thread answers the other process's messages.
DWORD RunAnswering(const std::string& path, const std::string& arguments)
{
    std::string command = "\"" + path + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 0xDEADBEEF;
    DWORD start = GetTickCount();
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT) !=
               WAIT_OBJECT_0 &&
           GetTickCount() - start < 30000) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST_F(SetupRun, SecondCopyOfTheSameFileEndsAtOnceWithZero)
{
    // Without a package this program would end with -1: ending with 0 shows that it stopped
    // before it looked for one.
    std::string bare = FullPath("run\\second.exe");
    ASSERT_TRUE(CopyFileA((guitest::BinDir() + "Setup500.exe").c_str(), bare.c_str(), FALSE));
    {
        RunningCopy first(bare);
        ASSERT_NE(first.window, nullptr);
        EXPECT_EQ(RunAnswering(bare, ""), 0u);
    }
    {
        // A copy of another file does not count.
        RunningCopy other(FullPath("run\\other.exe"));
        EXPECT_EQ(RunAnswering(bare, ""), kExitUnreadable);
    }
}

// The stub and header records of an installer, as a relaunch writes them.
std::string WriteHeadersOnlyCopy(const std::string& installer, const std::string& copyPath)
{
    HANDLE from = CreateFileA(installer.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    HANDLE to = CreateFileA(copyPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::vector<uint8_t> bytes = ReadFileBytes(installer);
    const uint8_t* marker = FindPackageMarker(bytes.data() + 1020,
                                              static_cast<uint32_t>(bytes.size() - 1020),
                                              kPackageMarkerTag);
    uint32_t length = 0;
    bool ok = marker && MeasureStubAndHeaders(
                            from, static_cast<uint32_t>(marker - bytes.data()) + 6, &length) &&
              CopyFileStart(from, to, length);
    CloseHandle(from);
    CloseHandle(to);
    return ok ? copyPath : "";
}

TEST_F(SetupRun, ContinuationChecksItsVersionAgainstThePackage)
{
    fixture::Package package = SilentPackage(2);
    fixture::Entry file;
    file.strings[0] = "a.txt";
    file.hasData = true;
    file.data.assign(500, 'a');
    package.versions[1].entries.push_back(file);
    std::string installer = FullPath("run\\two.exe");
    WriteInstaller(installer, package);
    std::string copy = WriteHeadersOnlyCopy(installer, FullPath("run\\_inst.exe"));
    ASSERT_FALSE(copy.empty());
    ASSERT_LT(ReadFileBytes(copy).size(), ReadFileBytes(installer).size());

    struct {
        const char* arguments;
        DWORD exitCode;
    } cases[] = {
        {"/B2", 0},
        {"/B1 /N", 0},
        {"/B3", kExitUnreadable},
        {"/B12", kExitUnreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunProgram(copy, c.arguments), c.exitCode) << c.arguments;
    // A continuation installs nothing.
    EXPECT_EQ(GetFileAttributesA(FullPath("run\\inst2\\a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Names of the temporary folder's "_inst*.exe" files.
std::set<std::string> TemporaryCopies()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(temp) + "_inst*.exe").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            names.insert(std::string(temp) + found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return names;
}

// Waits until nobody runs the program at path any more (it can be opened without sharing).
bool WaitUntilReleased(const std::string& path, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(100);
    }
}

std::string PendingRenames()
{
    HKEY key;
    std::string text;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return text;
    std::vector<char> buffer(65536);
    DWORD size = static_cast<DWORD>(buffer.size());
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS) {
        for (DWORD i = 0; i < size; ++i)
            text += buffer[i] ? buffer[i] : '|';
    }
    RegCloseKey(key);
    return text;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(SetupRun, FromACdromItGoesOnFromATemporaryCopy)
{
    CreateDirectoryA("run\\cd", nullptr);
    fixture::Package package = SilentPackage(1);
    fixture::Entry file;
    file.strings[0] = "from-cd.txt";
    file.hasData = true;
    file.data.assign(3000, 'c');
    package.versions[0].entries.push_back(file);
    package.versions[0].installFolder = FullPath("run\\cdinst") + "\\";
    std::string installer = FullPath("run\\cd\\Setup.exe");
    WriteInstaller(installer, package);

    CdromDrive drive(FullPath("run\\cd"));
    ASSERT_FALSE(drive.Root().empty()) << "no CD-ROM drive could be defined";
    ASSERT_EQ(GetDriveTypeA(drive.Root().c_str()), static_cast<UINT>(DRIVE_CDROM));

    std::set<std::string> before = TemporaryCopies();
    EXPECT_EQ(RunProgram(drive.Root() + "Setup.exe", ""), 0u);
    std::set<std::string> after = TemporaryCopies();
    std::vector<std::string> added;
    for (const std::string& name : after)
        if (!before.count(name))
            added.push_back(name);
    ASSERT_EQ(added.size(), 1u) << "one temporary copy";
    const std::string& copy = added[0];
    ASSERT_TRUE(WaitUntilReleased(copy, 30000)) << "the copy did not end";

    // The copy holds the stub and the header records, without the data area.
    std::vector<uint8_t> original = ReadFileBytes(installer);
    std::vector<uint8_t> copied = ReadFileBytes(copy);
    ASSERT_GT(copied.size(), 1020u);
    ASSERT_LT(copied.size(), original.size());
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), original.begin()));
    // It is deleted at the next restart.
    EXPECT_NE(Lower(PendingRenames()).find(Lower(copy)), std::string::npos) << PendingRenames();
    DeleteFileA(copy.c_str());
}

}  // namespace

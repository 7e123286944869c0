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

// Windows hands exit codes back as unsigned 32-bit numbers, so -1 arrives in this form.
const DWORD kExitUnreadable = 0xFFFFFFFF;   // -1

// Makes versions without entries, titled "Run Test 1", "Run Test 2" and so on, which go to
// run\inst1\, run\inst2\. Tests share these folders, so one that looks for a file there needs a
// name of its own or must delete the file first.
fixture::Package SilentPackage(int versions)
{
    fixture::Package package;
    package.settingsFlags |= kSetupSilent;
    for (int v = 0; v < versions; ++v) {
        fixture::Version version;
        version.title = "Run Test " + std::to_string(v + 1);
        // The folder is absolute, so it does not depend on the started program's current folder,
        // and ends with a backslash.
        version.installFolder = FullPath("run\\inst" + std::to_string(v + 1)) + "\\";
        package.versions.push_back(version);
    }
    return package;
}

// Tests work in the folder "run" below the current one. Creating it again for the next test fails
// without effect, and files of earlier tests stay in it.
class SetupRun : public ::testing::Test {
protected:
    void SetUp() override { CreateDirectoryA("run", nullptr); }
};

TEST_F(SetupRun, EndsWithMinusOneWithoutAPackage)
{
    std::string bare = FullPath("run\\bare.exe");
    // FALSE lets the copy replace one left by an earlier run.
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
    // Only the tail goes: 50 of the 100 extra bytes, so the stub and the header records stay as
    // they were written.
    bytes.resize(bytes.size() - 50);
    WriteFileBytes(path, bytes);
    EXPECT_EQ(RunProgram(path, ""), kExitUnreadable);
}

// A version without entries is a success and no error; other tests build on this when they expect
// 0.
TEST_F(SetupRun, SilentPackageWithNothingToInstallSucceeds)
{
    fixture::Package package = SilentPackage(1);
    std::string path = FullPath("run\\empty.exe");
    WriteInstaller(path, package);
    EXPECT_EQ(RunProgram(path, ""), 0u);
}

// Settings of a silent package with a string field (offset field) behind the head.
std::vector<uint8_t> SettingsWithString(uint32_t flags, uint32_t field, const std::string& text)
{
    std::vector<uint8_t> body = fixture::SettingsBody(flags);
    // Stored before the text is added, because the present size is the offset at which the text
    // will begin.
    StoreU32(body.data() + field, static_cast<uint32_t>(body.size()));
    body.insert(body.end(), text.begin(), text.end());
    // The text is read up to its NUL, so the body must end with one.
    body.push_back(0);
    return body;
}

// The name is relative to the version's install folder and may hold a subfolder. The content is
// one repeated byte, so the tests can tell by fill and size which file they find.
fixture::Entry FileEntry(const std::string& name, char fill, size_t size = 2000)
{
    fixture::Entry file;
    file.strings[0] = name;
    file.hasData = true;
    file.data.assign(size, static_cast<uint8_t>(fill));
    return file;
}

// True for folders too, since any attributes count.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The required file is checked before anything is copied: the exit code is the error state and
// a.txt must not appear.
TEST_F(SetupRun, AFailedSilentInstallationEndsWithItsErrorState)
{
    // The settings require a file that does not exist: error state 35.
    fixture::Package package = SilentPackage(1);
    package.settingsBody = SettingsWithString(package.settingsFlags, kSettingsRequiredFile,
                                              FullPath("run\\no such file.txt"));
    package.versions[0].entries.push_back(FileEntry("a.txt", 'a'));
    std::string path = FullPath("run\\required.exe");
    WriteInstaller(path, package);
    EXPECT_EQ(RunProgram(path, ""), 35u);
    EXPECT_FALSE(Exists(FullPath("run\\inst1\\a.txt")));
}

// Tests that a waiting restart decides the exit code even when a later entry fails: both rounds
// expect -2, and neither may stop for a question.
TEST_F(SetupRun, ANeededRestartEndsWithMinusTwoWithoutAPrompt)
{
    for (bool laterFailure : {false, true}) {
        SCOPED_TRACE(laterFailure ? "a later entry fails" : "all entries installed");
        // Each round has its own folder and program, so the replacement still pending from the
        // first cannot affect the second.
        std::string folder = FullPath(laterFailure ? "run\\busy2" : "run\\busy1");
        CreateDirectoryA(folder.c_str(), nullptr);
        std::string target = folder + "\\busy.txt";
        // Ten bytes 'o' stand for the old file; the package brings 2000 bytes 'n', so the two
        // cannot be confused.
        WriteFileBytes(target, std::vector<uint8_t>(10, 'o'));
        fixture::Package package = SilentPackage(1);
        package.versions[0].installFolder = folder + "\\";
        fixture::Entry busy = FileEntry("busy.txt", 'n');
        package.versions[0].entries.push_back(busy);
        if (laterFailure) {
            // A file whose temporary copy cannot be created: its folder is a file.
            WriteFileBytes(folder + "\\blocked", std::vector<uint8_t>(1, 0));
            package.versions[0].entries.push_back(FileEntry("blocked\\x.txt", 'x'));
        }
        std::string path = folder + ".exe";
        WriteInstaller(path, package);
        // Held open without delete sharing: the new file replaces it at the next restart.
        HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        // Without this handle the file could be replaced at once and no restart would be needed.
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        // As an unsigned exit code, -2 is 0xFFFFFFFE.
        EXPECT_EQ(RunProgram(path, ""), static_cast<DWORD>(-2));
        CloseHandle(held);
        // The handle is closed by now, and the old content is still there: the replacement is left
        // to the restart.
        EXPECT_EQ(ReadFileBytes(target), std::vector<uint8_t>(10, 'o')) << "replaced at restart";
    }
}

// Runs the same program twice with /A, first with the key and then without it, so the key is the
// only thing that differs between the runs.
TEST_F(SetupRun, AutorunEndsAtOnceWhenItsKeyExists)
{
    const char* key = "Software\\BorvaneTests\\Autorun";
    fixture::Package package = SilentPackage(1);
    package.settingsBody = SettingsWithString(package.settingsFlags, kSettingsAutorunKey, key);
    // Written into the body built just above; assigning settingsBody afterwards would lose the
    // root.
    StoreU32(package.settingsBody.data() + kSettingsAutorunRoot, 0x80000001);  // HKEY_CURRENT_USER
    package.versions[0].entries.push_back(FileEntry("auto.txt", 'u'));
    std::string installed = FullPath("run\\inst1\\auto.txt");
    std::string path = FullPath("run\\autorun.exe");
    WriteInstaller(path, package);
    // A file from an earlier run would look like an installation in the first half.
    DeleteFileA(installed.c_str());

    HKEY created;
    // The key gets no values: its existence alone is what counts.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &created, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(created);
    EXPECT_EQ(RunProgram(path, "/A"), 0u);
    EXPECT_FALSE(Exists(installed)) << "the key exists: nothing is installed";
    RegDeleteKeyA(HKEY_CURRENT_USER, key);
    EXPECT_EQ(RunProgram(path, "/A"), 0u);
    EXPECT_TRUE(Exists(installed)) << "without the key the installation runs";
}

// The Uninstall key of another version names a program. It may be run only if it lies in that
// version's folder and has the slot for uninstall data; the second and third cases each break one
// of these conditions.
TEST_F(SetupRun, RemovesOtherVersionsOnlyThroughTheirOwnUninstaller)
{
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other Version";
    std::string otherFolder = FullPath("run\\other");
    std::string elsewhere = FullPath("run\\elsewhere");
    CreateDirectoryA(otherFolder.c_str(), nullptr);
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    std::string bin = guitest::BinDir();
    // removed says whether the program at path should be gone afterwards, which shows that it was
    // run as an uninstaller and deleted itself.
    struct {
        const char* what;
        std::string path;
        const char* program;   // copied to path
        bool removed;
    } cases[] = {
        {"the uninstaller in the other version's folder", otherFolder + "\\Uninstal.exe",
         "Uninstal.exe", true},
        {"a program without the uninstall-data slot", otherFolder + "\\Uninstal.exe",
         "Setup500.exe", false},
        {"an uninstaller outside the other version's folder", elsewhere + "\\Uninstal.exe",
         "Uninstal.exe", false},
    };
    // Each round sets up the program and the key anew and removes both at its end, because the
    // first two cases use the same path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(CopyFileA((bin + c.program).c_str(), c.path.c_str(), FALSE));
        HKEY created;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &created, nullptr),
                  ERROR_SUCCESS);
        // Stored in quotes, as the path may hold spaces.
        std::string value = "\"" + c.path + "\"";
        // The size includes the terminating NUL, as the registry expects for a string.
        RegSetValueExA(created, "UninstallString", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(created);

        // The second version's title equals the last part of the key, which ties the registered
        // program to that version. Its folder is where the uninstaller is expected.
        fixture::Package package = SilentPackage(2);
        package.settingsFlags |= kSetupUninstallOthers;
        package.versions[1].title = "Other Version";
        package.versions[1].installFolder = otherFolder + "\\";
        // Gives the second version an uninstaller entry with the file name that the registered
        // path has to match.
        fixture::Entry uninstaller = FileEntry("Uninstal.exe", 'u');
        uninstaller.kind = kEntryKindUninstaller;
        package.versions[1].entries.push_back(uninstaller);
        package.uninstallerImage = fixture::UninstallerImage();
        std::string path = FullPath("run\\others.exe");
        WriteInstaller(path, package);
        // An uninstaller that is passed over is no failure of the installation, so all three cases
        // end with 0.
        EXPECT_EQ(RunProgram(path, ""), 0u);
        // Both sides are true when the file is gone as expected and false when it stays as
        // expected.
        EXPECT_EQ(!Exists(c.path), c.removed);
        DeleteFileA(c.path.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, key);
    }
}

// Gives an empty string when the key or the value is missing, so the caller cannot tell these from
// an empty value. The type is not looked at, and up to MAX_PATH - 1 bytes are read.
std::string ReadString(HKEY root, const char* key, const char* name)
{
    HKEY opened;
    std::string value;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return value;
    char buffer[MAX_PATH] = {};
    DWORD size = sizeof buffer - 1;
    if (RegQueryValueExA(opened, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) ==
        ERROR_SUCCESS)
        value = buffer;
    RegCloseKey(opened);
    return value;
}

// One version asks for two records of its folder, in the registry and in an INI file. Both must
// hold the folder without the backslash that installFolder ends with.
TEST_F(SetupRun, RecordsTheInstallFolderWhereTheVersionAsks)
{
    const char* key = "Software\\BorvaneTests\\Folder";
    std::string folder = FullPath("run\\recorded");
    std::string ini = FullPath("run\\recorded.ini");
    // The value read at the end must come from this run.
    DeleteFileA(ini.c_str());
    fixture::Package package = SilentPackage(1);
    fixture::Version& version = package.versions[0];
    version.installFolder = folder + "\\";
    version.flags = kVersionWriteRegistry | kVersionWriteIni;
    version.folderRoot = 4;   // the machine, with the user as fallback
    version.folderKey = key;
    // Two names in one field: the part before the backslash is for the machine root, the part
    // behind it for the user root.
    version.folderValue = "MachineName\\UserName";
    version.iniFile = ini;
    version.iniSection = "Paths";
    version.iniKey = "Home";
    version.entries.push_back(FileEntry("r.txt", 'r'));
    std::string path = FullPath("run\\record.exe");
    WriteInstaller(path, package);
    EXPECT_EQ(RunProgram(path, ""), 0u);

    // Without its trailing backslash, under the first name in HKEY_LOCAL_MACHINE.
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, key, "MachineName"), folder);
    // The user root is only the fallback, so it stays empty once the machine root was written.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, key, "UserName"), "");
    char value[MAX_PATH] = {};
    // The INI path is absolute; Windows would look for a bare file name in its own folder.
    GetPrivateProfileStringA("Paths", "Home", "", value, MAX_PATH, ini.c_str());
    EXPECT_EQ(std::string(value), folder);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
}

// A window of the background class that answers the single-instance question for a path.
struct RunningCopy {
    // Static because a window procedure is a plain function without an object. All instances share
    // it, so only one may exist at a time.
    static uint32_t answer;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Only this pair of parameters is the question; everything else gets the default handling.
        if (message == kPathChecksumMessage && wParam == 1 && lParam == 2)
            return static_cast<LRESULT>(answer);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    explicit RunningCopy(const std::string& path)
    {
        // Set before the window exists, as another process may ask as soon as it can find the
        // window.
        answer = GetPathChecksum(path.c_str());
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kBackgroundClassName;
        // From the second instance on this fails because the class exists already. That class has
        // the same procedure, so the result can be ignored.
        RegisterClassA(&wc);
        // Created without WS_VISIBLE: it can be found by its class but does not appear on the
        // screen.
        window = CreateWindowA(kBackgroundClassName, "first copy", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                               100, nullptr, nullptr, wc.hInstance, nullptr);
    }
    // A window can be destroyed only by the thread that created it, so the object must not move to
    // another one.
    ~RunningCopy() { DestroyWindow(window); }
    HWND window;
};
uint32_t RunningCopy::answer;

// Runs the program while this thread answers the other process's messages; one that has not
// ended after the limit is ended, and the result says so.
guitest::ExitCode RunAnswering(const std::string& path, const std::string& arguments)
{
    const DWORD kLimitMs = 30000;
    HANDLE process = runsupport::StartProcess(path, arguments);
    if (!process)
        return guitest::ExitCode(0xDEADBEEF, path + " did not start");
    // The unsigned difference stays right when the tick count wraps to 0 during the wait.
    DWORD start = GetTickCount();
    // WAIT_OBJECT_0 means that the process ended. A message gives WAIT_OBJECT_0 + 1 and 100 ms
    // without either gives a timeout; both go round again until the limit.
    while (MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_ALLINPUT) !=
               WAIT_OBJECT_0 &&
           GetTickCount() - start < kLimitMs) {
        MSG message;
        // Empties the queue, because the wait above wakes only for messages that arrive after the
        // last look. Sent messages are handled inside PeekMessageA itself.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    // The loop ends by exit or by limit; asking the process again tells which. With the process
    // over, a wait of 0 ms just fetches the code.
    guitest::ExitCode code = guitest::Running(process) ? guitest::EndAfterLimit(process, kLimitMs)
                                                       : guitest::WaitForExit(process, 0);
    CloseHandle(process);
    return code;
}

TEST_F(SetupRun, SecondCopyOfTheSameFileEndsAtOnceWithZero)
{
    // Without a package this program would end with -1: ending with 0 shows that it stopped
    // before it looked for one.
    std::string bare = FullPath("run\\second.exe");
    ASSERT_TRUE(CopyFileA((guitest::BinDir() + "Setup500.exe").c_str(), bare.c_str(), FALSE));
    {
        // The inner block destroys this window before the next one is made, since both use the
        // same static answer.
        RunningCopy first(bare);
        ASSERT_NE(first.window, nullptr);
        EXPECT_EQ(RunAnswering(bare, ""), 0u);
    }
    {
        // A copy of another file does not count.
        RunningCopy other(FullPath("run\\other.exe"));
        // The answer is another path's checksum, so the program goes on, finds no package and ends
        // with -1.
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
    // The search starts at offset 1020, but the pointer is still compared with the start of the
    // file below, so the result is an offset in the whole file.
    const uint8_t* marker = FindPackageMarker(bytes.data() + 1020,
                                              static_cast<uint32_t>(bytes.size() - 1020),
                                              kPackageMarkerTag);
    uint32_t length = 0;
    // The 6 skips the marker, since measuring starts at the first record header. A marker at 1500
    // would give 1506.
    bool ok = marker && MeasureStubAndHeaders(
                            from, static_cast<uint32_t>(marker - bytes.data()) + 6, &length) &&
              CopyFileStart(from, to, length);
    // Closed on every path before returning: the copy was opened without sharing, and the caller
    // reads and runs it.
    CloseHandle(from);
    CloseHandle(to);
    return ok ? copyPath : "";
}

// Starts a copy without a data area with /B and a version number, as after a restart. Numbers up
// to the package's two versions succeed and higher ones end with -1.
TEST_F(SetupRun, ContinuationChecksItsVersionAgainstThePackage)
{
    fixture::Package package = SilentPackage(2);
    package.versions[1].entries.push_back(FileEntry("a.txt", 'a', 500));
    std::string installer = FullPath("run\\two.exe");
    WriteInstaller(installer, package);
    std::string copy = WriteHeadersOnlyCopy(installer, FullPath("run\\_inst.exe"));
    ASSERT_FALSE(copy.empty());
    ASSERT_LT(ReadFileBytes(copy).size(), ReadFileBytes(installer).size());

    // /B12 shows that the whole number is read: taking just its first digit would mean version 1
    // and end with 0.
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
        // Looked at only after a try, so even a timeout of 0 tries once.
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(100);
    }
}

// Returns the list of file operations that Windows carries out at its next start, or an empty
// string when there is none or it exceeds the 65536 bytes of the buffer.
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
        // The list is many strings separated by NULs. Each NUL becomes '|', so the text can be
        // searched and printed as a whole.
        for (DWORD i = 0; i < size; ++i)
            text += buffer[i] ? buffer[i] : '|';
    }
    RegCloseKey(key);
    return text;
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, which a char above 127 can have; hence the cast to
    // unsigned first.
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// Started from a CD-ROM, the program copies its stub and header records to the temporary folder
// and hands over to that copy, which installs from the disc. The test follows the copy by
// comparing the temporary folder before and after.
TEST_F(SetupRun, FromACdromItGoesOnFromATemporaryCopy)
{
    CreateDirectoryA("run\\cd", nullptr);
    fixture::Package package = SilentPackage(1);
    package.versions[0].entries.push_back(FileEntry("from-cd.txt", 'c', 3000));
    package.versions[0].installFolder = FullPath("run\\cdinst") + "\\";
    std::string installer = FullPath("run\\cd\\Setup.exe");
    WriteInstaller(installer, package);

    // Shows the folder as a drive while it lives. It must outlast the wait below, as the copy
    // still reads its data from this drive.
    CdromDrive drive(FullPath("run\\cd"));
    ASSERT_FALSE(drive.Root().empty()) << "no CD-ROM drive could be defined";
    ASSERT_EQ(GetDriveTypeA(drive.Root().c_str()), static_cast<UINT>(DRIVE_CDROM));

    // Copies from other runs may lie there already; only what is new after the run counts.
    std::set<std::string> before = TemporaryCopies();
    // This is the exit code of the first process alone. The copy may still be running when it
    // returns.
    EXPECT_EQ(RunProgram(drive.Root() + "Setup.exe", ""), 0u);
    std::set<std::string> after = TemporaryCopies();
    std::vector<std::string> added;
    for (const std::string& name : after)
        if (!before.count(name))
            added.push_back(name);
    ASSERT_EQ(added.size(), 1u) << "one temporary copy";
    const std::string& copy = added[0];
    // The installed file and the pending deletion may be looked at only after the copy has ended.
    ASSERT_TRUE(WaitUntilReleased(copy, 30000)) << "the copy did not end";

    // The copy holds the stub and the header records, without the data area.
    std::vector<uint8_t> original = ReadFileBytes(installer);
    std::vector<uint8_t> copied = ReadFileBytes(copy);
    ASSERT_GT(copied.size(), 1020u);
    ASSERT_LT(copied.size(), original.size());
    // Compares as many bytes as the copy has. The installer must be at least that long, which the
    // check just above ensures.
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), original.begin()));
    // It read the data area from the original file on the CD.
    EXPECT_EQ(ReadFileBytes(FullPath("run\\cdinst\\from-cd.txt")), std::vector<uint8_t>(3000, 'c'));
    // It is deleted at the next restart.
    EXPECT_NE(Lower(PendingRenames()).find(Lower(copy)), std::string::npos) << PendingRenames();
    // The deletion at restart may be far off, so the test removes the file itself.
    DeleteFileA(copy.c_str());
}

}  // namespace

// The routines that Setup and Uninstal share: path helpers, folders, temporary names, the in-use
// test, the registry, documents and programs.
#include <gtest/gtest.h>

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <thread>

#include "alloc.h"
#include "file_io.h"
#include "guitest.h"
#include "paths.h"
#include "programs.h"
#include "registry.h"
#include "results.h"
#include "setup_test_support.h"
#include "system_library.h"
#include "ui.h"
#include "testio.h"

namespace {

using setuptest::FreshFolder;
using setuptest::WorkDir;

// True only for an existing folder. The test against INVALID_FILE_ATTRIBUTES has to stay: that
// value has every bit set, so a missing path would otherwise pass the directory test.
bool IsFolder(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(PathHelpers, BackslashesAndExtensions)
{
    // One table serves three routines: the first column picks the routine, and the extension
    // column is read only for "extension" rows. A routine name other than "add" or "remove" ends
    // in ReplaceExtension, so a new row with such a name needs an extension.
    struct Case {
        const char* routine;
        const char* path;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"add", "C:\\Apps", nullptr, "C:\\Apps\\"},
        {"add", "C:\\Apps\\", nullptr, "C:\\Apps\\"},
        {"add", "", nullptr, ""},
        {"remove", "C:\\", nullptr, "C:\\"},
        {"remove", "C:\\Apps\\", nullptr, "C:\\Apps"},
        {"remove", "C:\\Apps", nullptr, "C:\\Apps"},
        {"remove", "ab\\", nullptr, "ab\\"},   // three characters: kept
        {"extension", "C:\\dir.old\\setup", ".D01", "C:\\dir.old\\setup.D01"},
        {"extension", "C:\\dir\\setup.exe", ".D01", "C:\\dir\\setup.D01"},
        {"extension", "C:\\dir\\setup.D01", ".D02", "C:\\dir\\setup.D02"},
        {"extension", "setup", ".D01", "setup.D01"},
    };
    for (const Case& c : cases) {
        // The routines edit the path in place, so each case works on its own copy with room for it
        // to grow.
        char buffer[MAX_PATH];
        strcpy(buffer, c.path);
        if (strcmp(c.routine, "add") == 0)
            AddBackslash(buffer);
        else if (strcmp(c.routine, "remove") == 0)
            RemoveBackslash(buffer);
        else
            ReplaceExtension(buffer, c.extension);
        EXPECT_STREQ(c.expected, buffer) << c.routine << " " << c.path;
    }
}

TEST(Paths, FullPathsNameOnePlaceWhateverTheCurrentFolder)
{
    // A full path is a drive letter, a colon and a slash, or two slashes followed by a name;
    // either kind of slash counts. "C:" and "C:Folder" fail for want of the slash, "1:\x" because
    // its first character is no letter.
    const struct {
        const char* path;
        bool full;
    } cases[] = {
        {"C:\\", true},
        {"c:/Program Files", true},
        {"Z:\\a\\b", true},
        {"\\\\server\\share", true},
        {"//server/share", true},
        {"\\/server", true},
        {"C:", false},
        {"C:Folder", false},      // the drive's current folder
        {"\\Rooted", false},      // the current drive
        {"/Rooted", false},
        {"\\\\", false},
        {"\\\\\\x", false},
        {"Relative\\Sub", false},
        {"", false},
        {"1:\\x", false},
        {"#AppData#\\x", false},  // a token that could not be expanded
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.full, IsFullPath(c.path)) << c.path;
}

TEST(Paths, ReplaceExtensionNeverWritesPastThePathBuffer)
{
    // Paths of the longest lengths "/S" can give, whose last part has no dot: the extension is
    // appended only when the result fits 260 bytes.
    const struct {
        // Length without the terminator. 255 + 4 characters of ".D01" + 1 terminator = 260 bytes,
        // which just fits; 256 gives 261 and must be refused.
        size_t length;
        bool fits;
    } cases[] = {{255, true}, {256, false}, {257, false}, {259, false}};
    for (const auto& c : cases) {
        // The 64 bytes behind MAX_PATH are a guard area. Everything is filled with 0x5A, so a
        // write beyond index 259 shows up in the loop below.
        char buffer[MAX_PATH + 64];
        memset(buffer, 0x5A, sizeof buffer);
        std::string path = "C:\\" + std::string(c.length - 3, 'p');
        // The longest path, 259 characters and its terminator, ends at index 259, so the test
        // itself never touches the guard area.
        memcpy(buffer, path.c_str(), path.size() + 1);
        EXPECT_EQ(c.fits, ReplaceExtension(buffer, ".D01")) << c.length;
        // A refused extension must leave the path as it was, not cut short or half extended.
        EXPECT_EQ(c.fits ? path + ".D01" : path, std::string(buffer)) << c.length;
        for (size_t i = MAX_PATH; i < sizeof buffer; ++i)
            ASSERT_EQ(0x5A, uint8_t(buffer[i])) << "written past the buffer at " << i;
    }
    // A dot in the last part is replaced: the same length stays in bounds.
    char buffer[MAX_PATH];
    std::string path = "C:\\" + std::string(251, 'p') + ".exe";   // 258 characters
    strcpy(buffer, path.c_str());
    EXPECT_TRUE(ReplaceExtension(buffer, ".D01"));
    // 3 + 251 = 254 characters stand before the dot, so ".D01" takes the place of ".exe" and the
    // length stays 258.
    EXPECT_EQ(path.substr(0, 254) + ".D01", std::string(buffer));
}

TEST(CreateFolderPath, CreatesEveryLevelUpToTheLastBackslash)
{
    std::string root = FreshFolder("folders");
    // The current folder is saved here and set again at the end, so that nothing done to it in
    // between reaches later tests.
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);

    EXPECT_EQ(kFolderOk, CreateFolderPath((root + "a\\b\\file.txt").c_str()));
    EXPECT_TRUE(IsFolder(root + "a\\b"));
    EXPECT_FALSE(IsFolder(root + "a\\b\\file.txt"));
    // IsFolder is also false for a plain file. Only this check shows that the part behind the last
    // backslash was not created as a file either.
    EXPECT_EQ(GetFileAttributesA((root + "a\\b\\file.txt").c_str()), INVALID_FILE_ATTRIBUTES);

    // Existing levels are fine; a level that is a file cannot become a folder, deeper levels
    // are still tried (and fail below the file).
    WriteFileBytes(root + "plain", "x", 1);
    // With a trailing backslash the whole path is folder levels, all of which exist by now; that
    // is still a success.
    EXPECT_EQ(kFolderOk, CreateFolderPath((root + "a\\b\\").c_str()));
    EXPECT_EQ(kFolderFailed, CreateFolderPath((root + "plain\\deeper\\").c_str()));
    EXPECT_FALSE(IsFolder(root + "plain\\deeper"));
    SetCurrentDirectoryA(previous);
}

TEST(CreateTempFile, TakesTheFirstFreeNameAndGivesUpAfter998)
{
    std::string folder = FreshFolder("temp");
    char oldTmp[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", oldTmp, MAX_PATH);
    // The routine takes its folder from TMP, so pointing TMP at an empty folder makes the numbers
    // predictable. The old value is put back at the end.
    SetEnvironmentVariableA("TMP", folder.c_str());

    char path[MAX_PATH] = "marker";
    HANDLE h = CreateTempFile(path, "tmp%d.tmp");
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    // The format's number starts at 1, and the full path replaces what the buffer held. The file
    // stays on disk after its handle is closed, so 1 counts as taken in the next call.
    EXPECT_STREQ((folder + "tmp1.tmp").c_str(), path);

    // Names 2 to 4 are taken as well: the next free one is 5.
    for (int n = 2; n <= 4; n++)
        WriteFileBytes(folder + "tmp" + std::to_string(n) + ".tmp", "x", 1);
    h = CreateTempFile(path, "tmp%d.tmp");
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    EXPECT_STREQ((folder + "tmp5.tmp").c_str(), path);

    // Every number the routine may try is taken. 999 is free, so the failure below, and the
    // absence of that file, prove that the search ends at 998.
    for (int n = 1; n <= 998; n++)
        WriteFileBytes(folder + "full" + std::to_string(n) + ".tmp", "", 0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateTempFile(path, "full%d.tmp"));
    EXPECT_EQ(GetFileAttributesA((folder + "full999.tmp").c_str()), INVALID_FILE_ATTRIBUTES);

    // An empty buffer means TMP was not set before; passing null removes the variable again
    // instead of leaving it empty.
    SetEnvironmentVariableA("TMP", oldTmp[0] ? oldTmp : nullptr);
}

TEST(IsFileInUse, HeldFilesReadOnlyFilesAndMissingFiles)
{
    std::string folder = FreshFolder("inuse");
    std::string held = folder + "held.bin", readOnly = folder + "ro.bin", free = folder + "free.bin";
    WriteFileBytes(held, "abc", 3);
    WriteFileBytes(readOnly, "abc", 3);
    WriteFileBytes(free, "abc", 3);
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);

    // Share mode 0 refuses every other open of the file, which is what "in use" means here.
    HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_TRUE(IsFileInUse(held.c_str()));
    CloseHandle(holder);
    EXPECT_FALSE(IsFileInUse(held.c_str()));

    // A read-only file refuses to be opened for writing even when nobody holds it, and that
    // refusal must not be taken for use. The attribute has to be set still after either answer,
    // free or held.
    EXPECT_FALSE(IsFileInUse(readOnly.c_str()));
    EXPECT_TRUE(GetFileAttributesA(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY);
    holder = CreateFileA(readOnly.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_TRUE(IsFileInUse(readOnly.c_str()));
    CloseHandle(holder);
    EXPECT_TRUE(GetFileAttributesA(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY);
    // DeleteFile refuses read-only files, so the attribute is cleared to let the folder be removed
    // later.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_FALSE(IsFileInUse(free.c_str()));
    EXPECT_FALSE(IsFileInUse((folder + "missing.bin").c_str()));
}

TEST(FileRoutines, ResultsOfReadsWritesAndSeeks)
{
    std::string folder = FreshFolder("files");
    std::string path = folder + "data.bin";
    HANDLE h = CreateFileHandle(path.c_str());
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(kFileOk, WriteFileBytes(h, "0123456789", 10));
    CloseFileHandle(h);

    // Others may read while it is open for reading; nobody may open it while it is written.
    h = OpenFileHandle(path.c_str(), kOpenRead);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    HANDLE second = OpenFileHandle(path.c_str(), kOpenRead);
    EXPECT_NE(INVALID_HANDLE_VALUE, second);
    CloseFileHandle(second);
    // The positions build on each other: seek to 6, the size query leaves it at 6, reading 4 bytes
    // moves it to 10, and two before the end is 8. Changing one step shifts the expected values
    // after it.
    EXPECT_EQ(6u, SeekFileFromStart(h, 6));
    EXPECT_EQ(10u, GetFileSizeKeepPosition(h));
    EXPECT_EQ(6u, GetFilePosition(h));
    char buffer[8] = "#######";
    EXPECT_EQ(kFileOk, ReadFileBytes(h, buffer, 4));
    EXPECT_EQ(0, memcmp(buffer, "6789", 4));
    EXPECT_EQ(8u, SeekFileFromEnd(h, -2));
    // ReadFile itself succeeds with fewer bytes than asked for; this routine reports a short read
    // as an error. The 2 bytes are still consumed, so the position is 10 and the next seek of -5
    // gives 5.
    EXPECT_EQ(kFileReadError, ReadFileBytes(h, buffer, 4));   // only 2 left
    EXPECT_EQ(5u, SeekFileFromCurrent(h, -5));
    // Writing to a handle opened for reading fails.
    EXPECT_EQ(kFileWriteError, WriteFileBytes(h, "x", 1));
    CloseAndInvalidate(h);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h);

    h = OpenFileHandle(path.c_str(), kOpenWrite);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenFileHandle(path.c_str(), kOpenRead));
    CloseFileHandle(h);
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenFileHandle((folder + "none").c_str(), kOpenRead));
}

TEST(FileRoutines, CountedStrings)
{
    std::string path = FreshFolder("counted") + "s.bin";
    HANDLE h = CreateFileHandle(path.c_str());
    EXPECT_EQ(kFileOk, WriteCountedString(h, "abc"));
    EXPECT_EQ(kFileOk, WriteCountedString(h, ""));
    CloseFileHandle(h);
    // The length comes first as two bytes, low byte first, then the characters without a
    // terminator. "abc" gives 3, 0 and three letters; the empty string is just two zero bytes.
    std::vector<uint8_t> expected = {3, 0, 'a', 'b', 'c', 0, 0};
    EXPECT_EQ(expected, ReadFileBytes(path));
}

TEST(Memory, BlocksAreFreedAndCleared)
{
    uint8_t* block = nullptr;
    ASSERT_TRUE(CallocRetry(64, &block));
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(0, block[i]);
    // The routine takes the address of the pointer so that it can clear it, which is what makes
    // the second call harmless.
    FreeBlock(&block);
    EXPECT_EQ(nullptr, block);
    FreeBlock(&block);   // a null block is left alone
    // A size that no heap can give fails after the retry.
    void* huge = (void*)1;
    // -64 as a size_t wraps round to almost the whole address space. The pointer starts as 1, so
    // the null seen afterwards must have been written by the failing call.
    EXPECT_FALSE(AllocRetry((size_t)-64, &huge));
    EXPECT_EQ(nullptr, huge);
}

const char kTestKey[] = "Software\\BorvaneTest\\Tree";

TEST(Registry, DeleteRegKeyTreeRemovesEverySubkey)
{
    HKEY key;
    // RegCreateKey makes the missing levels in between, so this one call gives a chain of three
    // keys. RegDeleteKey refuses a key that has subkeys on NT systems, so the routine must work
    // from the deepest level upwards.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER,
                                           "Software\\BorvaneTest\\Tree\\a\\b\\c", &key));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software\\BorvaneTest\\Tree\\d", &key));
    RegSetValueA(key, nullptr, REG_SZ, "value", 5);
    RegCloseKey(key);

    // An empty or null name would stand for the root itself, so both are refused before anything
    // is deleted. Opening the test key afterwards shows that the tree survived.
    EXPECT_EQ(ERROR_BADKEY, DeleteRegKeyTree(HKEY_CURRENT_USER, ""));
    EXPECT_EQ(ERROR_BADKEY, DeleteRegKeyTree(HKEY_CURRENT_USER, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, kTestKey, &key));
    RegCloseKey(key);

    char value[MAX_PATH] = "marker";
    EXPECT_EQ(ERROR_SUCCESS, ReadRegDefaultValue(HKEY_CURRENT_USER, "Software\\BorvaneTest\\Tree\\d", value));
    EXPECT_STREQ("value", value);

    EXPECT_EQ(ERROR_SUCCESS, DeleteRegKeyTree(HKEY_CURRENT_USER, kTestKey));
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, kTestKey, &key));
    EXPECT_NE(ERROR_SUCCESS, DeleteRegKeyTree(HKEY_CURRENT_USER, kTestKey));
    // The marker is put back so that the empty string below can only come from the failing read,
    // which clears the buffer.
    strcpy(value, "marker");
    EXPECT_NE(ERROR_SUCCESS, ReadRegDefaultValue(HKEY_CURRENT_USER, "Software\\BorvaneTest\\Tree\\d", value));
    EXPECT_STREQ("", value);
}

TEST(Registry, RootsOfIndexesAndStoredValues)
{
    // Indexes 0 to 3 have their own roots, 4 gives the local machine again, and the higher ones
    // tried, up to 0xFFFFFFFF, fall back to the current user.
    const struct {
        uint32_t index;
        HKEY root;
    } cases[] = {{0, HKEY_CLASSES_ROOT}, {1, HKEY_CURRENT_USER}, {2, HKEY_LOCAL_MACHINE},
                 {3, HKEY_USERS},        {4, HKEY_LOCAL_MACHINE}, {5, HKEY_CURRENT_USER},
                 {0xFFFFFFFF, HKEY_CURRENT_USER}};
    for (const auto& c : cases)
        EXPECT_EQ(c.root, RootKeyFromIndex(c.index)) << c.index;
    // The stored value is the 32-bit number of a predefined root. The Windows headers sign-extend
    // these numbers into handles, so a 64-bit build has to widen them the same way to compare
    // equal.
    EXPECT_EQ(HKEY_LOCAL_MACHINE, RootKeyFromValue(0x80000002));
    EXPECT_EQ(HKEY_CLASSES_ROOT, RootKeyFromValue(0x80000000));
}

TEST(SystemLibraries, LoadedFromTheSystemFolderOnly)
{
    // A library of the same name beside the program is never the one loaded.
    std::string planted = guitest::BinDir() + "uxtheme.dll";
    CopyFileA((guitest::BinDir() + "probe.exe").c_str(), planted.c_str(), FALSE);
    HMODULE module = LoadSystemLibrary("uxtheme.dll");
    ASSERT_NE(nullptr, module);
    char path[MAX_PATH], system[MAX_PATH];
    GetModuleFileNameA(module, path, MAX_PATH);
    GetSystemDirectoryA(system, MAX_PATH);
    // Only the leading part is compared, without regard to letter case, since the module's path
    // goes on with the file name.
    EXPECT_EQ(0, _strnicmp(path, system, strlen(system))) << path;
    FreeLibrary(module);
    DeleteFileA(planted.c_str());
    EXPECT_EQ(nullptr, LoadSystemLibrary("borvane-no-such-library.dll"));

    LoadThemeLibrary();
    // The library may be absent, in which case the pointer stays null and there is no path to
    // check.
    if (g_themeLibrary) {
        GetModuleFileNameA(g_themeLibrary, path, MAX_PATH);
        EXPECT_EQ(0, _strnicmp(path, system, strlen(system))) << path;
    }
    FreeUiResources();
    // The function pointer leads into the library, so it must be cleared together with the handle;
    // calling it after the unload would crash.
    EXPECT_EQ(nullptr, g_themeLibrary);
    EXPECT_EQ(nullptr, g_setThemeAppProperties);
}

// ---- Programs and documents --------------------------------------------------------------------

std::string ProbePath()
{
    return guitest::BinDir() + "probe.exe";
}

// What the probe wrote: the argument count and its first argument; "" when it did not run.
std::string ProbeOutput(const std::string& file)
{
    // The program runs on its own after it is started, so the file is polled: 100 tries of 50 ms,
    // about 5 seconds, before it counts as not run.
    for (int i = 0; i < 100; i++) {
        std::vector<uint8_t> bytes = ReadFileBytes(file);
        if (!bytes.empty())
            return std::string(bytes.begin(), bytes.end());
        Sleep(50);
    }
    return "";
}

LONG g_posted, g_sent;
// Windows runs this procedure on the thread that created the window, even for messages sent from
// another thread, so the counters need no locking. A posted message is counted only once a message
// loop dispatches it.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_APP)
        g_posted++;
    if (message == WM_APP + 1)
        g_sent++;
    return DefWindowProcA(window, message, w, l);
}

TEST(Programs, AnExitCodeOf259IsAnEndedProcess)
{
    HANDLE process;
    // 259 is STILL_ACTIVE, the code GetExitCodeProcess also gives for a running process. The probe
    // runs for about 300 ms, so the first check meets it alive; the later one must not rely on the
    // exit code.
    ASSERT_TRUE(StartProgram(ProbePath().c_str(), "exit 259 300", &process));
    EXPECT_TRUE(IsProcessRunning(process));
    WaitForSingleObject(process, 5000);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    EXPECT_EQ(259u, code);
    EXPECT_FALSE(IsProcessRunning(process));
    CloseHandle(process);
}

TEST(Programs, WaitingLeavesPostedMessagesQueuedAndAnswersSentOnes)
{
    // Waiting returns once the program has ended, though its exit code reads as running. What
    // is posted to the thread's windows (a click on Cancel) waits for the caller's own loop; what
    // another thread sends is answered, so that neither side hangs.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BorvaneWaitTest";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("BorvaneWaitTest", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
    g_posted = g_sent = 0;
    PostMessageA(window, WM_APP, 0, 0);
    bool answered = false;
    std::thread sender([&] {
        DWORD_PTR result = 0;
        // The time limit turns a waiting routine that answers no messages into a failed check
        // instead of a test that hangs in join.
        answered = SendMessageTimeoutA(window, WM_APP + 1, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
    });
    DWORD start = GetTickCount();
    EXPECT_TRUE(RunProgram(ProbePath().c_str(), "exit 259 400", true));
    DWORD waited = GetTickCount() - start;
    // Read before any message loop of the test runs, so the value covers the wait alone. The
    // variable "answered" may be read only after join, as the other thread writes it.
    LONG postedDuringWait = g_posted;
    sender.join();
    // The probe runs for 400 ms; the lower bound leaves 50 ms for the coarse steps of
    // GetTickCount.
    EXPECT_GE(waited, 350u);
    EXPECT_LT(waited, 10000u);
    EXPECT_TRUE(answered);
    EXPECT_EQ(1, g_sent);
    EXPECT_EQ(0, postedDuringWait);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, window, WM_APP, WM_APP, PM_REMOVE))
        << "the posted message is still queued";
    DestroyWindow(window);

    EXPECT_FALSE(RunProgram((WorkDir() + "no such program.exe").c_str(), nullptr, true));
}

TEST(Programs, CommandsThatDoNotFitAreNotStarted)
{
    // A value other than null, so that the check below proves that the failing call cleared it.
    HANDLE process = (HANDLE)1;
    std::string longArguments(600, 'x');
    EXPECT_FALSE(StartProgram(ProbePath().c_str(), longArguments.c_str(), &process));
    EXPECT_EQ(nullptr, process);
}

TEST(OpenDocument, ThePathArrivesWholeThroughTheShellAndTheRegisteredCommand)
{
    std::string folder = FreshFolder("docs with blanks");
    std::string out = folder + "probe.txt";
    // A started program inherits this process's environment, so the variable must be set before
    // the first document is opened.
    SetEnvironmentVariableA("PROBE_OUT", out.c_str());
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, ".bvprobe", &key));
    RegSetValueA(key, nullptr, REG_SZ, "BorvaneProbeFile", 16);
    RegCloseKey(key);
    // The quotes around %1 keep a path with blanks together as one argument; the folder and both
    // document names contain blanks for this reason.
    std::string command = "\"" + ProbePath() + "\" \"%1\" /ignored";
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyA(HKEY_CLASSES_ROOT, "BorvaneProbeFile\\shell\\open\\command", &key));
    RegSetValueA(key, nullptr, REG_SZ, command.c_str(), (DWORD)command.size());
    RegCloseKey(key);

    const struct {
        const char* name;
        bool exists;   // an existing document opens through the shell; a missing one only
                       // through the registered command
    } cases[] = {{"my doc.bvprobe", true}, {"gone doc.bvprobe", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string document = folder + c.name;
        if (c.exists)
            WriteFileBytes(document, "doc", 3);
        // Output left by the previous case would otherwise be taken for this one's.
        DeleteFileA(out.c_str());
        INT_PTR r = OpenDocument(document.c_str(), ".bvprobe");
        // The result follows ShellExecute, where values above 32 mean success.
        EXPECT_GT(r, 32);
        std::string recorded = ProbeOutput(out);
        // The first line holds the argument count, so the path is everything behind the first line
        // break.
        EXPECT_EQ(document, recorded.substr(recorded.find('\n') + 1));
        if (!c.exists) {   // everything behind "%1" is dropped
            EXPECT_EQ('1', recorded[0]);
        }
    }

    // A document path that makes the command too long for its buffer starts nothing.
    DeleteFileA(out.c_str());
    std::string longPath = folder + std::string(480, 'd') + ".bvprobe";
    EXPECT_EQ(ERROR_BUFFER_OVERFLOW, OpenDocument(longPath.c_str(), ".bvprobe"));
    // A program started by mistake would need a moment to write its output; without this pause the
    // check could pass too early.
    Sleep(300);
    EXPECT_TRUE(ReadFileBytes(out).empty());

    // An extension without a file type gives the registry's error.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenDocument((folder + "x.bvnone").c_str(), ".bvnone"));
    // The extension and its file type are separate keys, so both trees have to go, or the test
    // type would stay registered.
    DeleteRegKeyTree(HKEY_CLASSES_ROOT, ".bvprobe");
    DeleteRegKeyTree(HKEY_CLASSES_ROOT, "BorvaneProbeFile");
}

}  // namespace

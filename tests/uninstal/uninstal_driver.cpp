/*
 * Runs installers and uninstallers for tests, answers their message boxes and compares the
 * machine's state before and after. Start hands out a process handle, which Finish waits on and
 * closes. Answer finds a box through WaitForBox, checks its text and dismisses it through Press.
 * Snapshot gathers file paths, registry keys and value names into one set, and Difference lists
 * what one set holds beyond another. Contents are not recorded, so a file or value that merely
 * changed goes unnoticed.
 */
#include "uninstal_driver.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <string.h>

#include <set>
#include <vector>

#include "guitest.h"

namespace driver {

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

guitest::ExitCode RunTool(const std::string& program, const std::string& args)
{
    HANDLE process = guitest::StartProgram(program, args);
    // A program that did not start yields a nonzero code with a reason, so a caller's comparison
    // with 0 fails.
    if (!process)
        return guitest::ExitCode(0xDEADBEEF, program + " did not start");
    guitest::ExitCode code = guitest::WaitForExit(process, 120000);
    CloseHandle(process);
    return code;
}

std::string WorkDir()
{
    char path[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, path);
    std::string s = path;
    // A drive root such as "C:\" already ends in a backslash; other folders get one, so callers
    // can append names directly.
    return s.back() == '\\' ? s : s + "\\";
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = "";
    // The create flag makes a missing folder, so asking for a path can itself add to the disk.
    SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path);
    return path;
}

HANDLE Start(const std::string& exe, const std::string& args, const std::string& folder)
{
    guitest::StartOptions options;
    options.folder = folder;
    return guitest::StartPath(exe, args, options);
}

// Takes over the handle: it is closed however the wait ended, so the caller must not use it again.
guitest::ExitCode Finish(HANDLE process, DWORD timeoutMs)
{
    guitest::ExitCode code = guitest::WaitForExit(process, timeoutMs);
    CloseHandle(process);
    return code;
}

namespace {

struct Search {
    const char* caption;
    int control;
    HWND found;
};

BOOL CALLBACK MatchBox(HWND w, LPARAM p)
{
    Search* s = reinterpret_cast<Search*>(p);
    char title[256] = "", cls[64] = "";
    GetWindowTextA(w, title, sizeof title);
    GetClassNameA(w, cls, sizeof cls);
    // The control must exist too, which tells apart boxes that share a caption but offer different
    // buttons.
    if (IsWindowVisible(w) && strcmp(cls, "#32770") == 0 && strcmp(title, s->caption) == 0 &&
        GetDlgItem(w, s->control)) {
        s->found = w;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND WaitForBox(const char* caption, int control, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        Search search = {caption, control, nullptr};
        EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
        // The search comes before the time check, so a timeout of 0 still looks once. The unsigned
        // subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives 32 ms.
        if (search.found || GetTickCount() - start >= timeoutMs)
            return search.found;
        Sleep(20);
    }
}

std::string TextOf(HWND box, int control)
{
    return guitest::GetText(GetDlgItem(box, control));
}

void Press(HWND box, int button)
{
    guitest::Click(GetDlgItem(box, button));
    DWORD start = GetTickCount();
    // Waits until the box is gone or hidden, so that a following search for the same caption does
    // not find it again. After 5 seconds it returns without reporting anything.
    while (IsWindow(box) && IsWindowVisible(box) && GetTickCount() - start < 5000)
        Sleep(20);
}

void Answer(const char* caption, int button, const std::string& text)
{
    HWND box = WaitForBox(caption, button);
    ASSERT_NE(nullptr, box) << "no box for: " << text;
    // A wrong text fails the test but does not return, so the button is still pressed and the
    // program is not left waiting.
    EXPECT_EQ(text, TextOf(box, kMessageText));
    Press(box, button);
}

namespace {

void ListFiles(const std::string& folder, std::set<std::string>& out)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "\\" + name;
        out.insert(path);
        // Links are listed but not entered, which keeps the walk from leaving the tree or running
        // in circles.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            ListFiles(path, out);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void ListKeys(HKEY root, const std::string& prefix, const std::string& path,
              std::set<std::string>& out)
{
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    out.insert(prefix + path);
    // Room for the longest value name (16383 characters) and key name (255): no name is cut.
    std::vector<char> buffer(16384);
    char* name = buffer.data();
    // Each read ends at the first answer but success. A key that another program deleted
    // meanwhile is gone, as the next look would find it; any other end means a part of the
    // snapshot went unread, which the test is told. (Wine's performance-text keys, Perflib\009
    // and the like, open but answer every listing with ERROR_INVALID_HANDLE: no installation
    // writes there.)
    bool perflib = path.find("\\Perflib\\") != std::string::npos;
    auto ended = [&](LONG result, const char* what) {
        if (result != ERROR_NO_MORE_ITEMS && result != ERROR_KEY_DELETED &&
            !(perflib && result == ERROR_INVALID_HANDLE))
            ADD_FAILURE() << "the snapshot could not read the " << what << " of " << prefix << path
                          << ": error " << result;
    };
    LONG result;
    for (DWORD i = 0;; ++i) {
        // The call overwrites n with the length of the name it read, so the full size must be set
        // again for each entry.
        DWORD n = DWORD(buffer.size());
        result = RegEnumValueA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS)
            break;
        out.insert(prefix + path + " : " + name);
    }
    ended(result, "values");
    std::vector<std::string> subkeys;
    for (DWORD i = 0;; ++i) {
        DWORD n = DWORD(buffer.size());
        result = RegEnumKeyExA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS)
            break;
        subkeys.push_back(name);
    }
    ended(result, "subkeys");
    RegCloseKey(key);
    // Subkey names were collected first, so the key is already closed here and deep trees do not
    // pile up open handles.
    for (const std::string& s : subkeys)
        ListKeys(root, prefix, path + "\\" + s, out);
}

// Things that change in a Wine prefix while any program runs, whatever it does.
bool IsWineNoise(const std::string& item)
{
    static const char* const kNoise[] = {
        "HKCU\\Software\\Wine\\",
        "HKLM\\Software\\Wine\\",
    };
    for (const char* n : kNoise) {
        // The trailing backslash limits the match to what lies below the key:
        // "HKCU\Software\Wine\X" is noise, "HKCU\Software\Wine" itself is not.
        if (item.compare(0, strlen(n), n) == 0)
            return true;
    }
    return false;
}

}  // namespace

std::set<std::string> Snapshot()
{
    std::set<std::string> all;
    ListFiles("C:", all);
    // The desktop is a link to a folder outside the prefix.
    char desktop[MAX_PATH] = "";
    // Without the create flag, so that taking a snapshot does not add a folder.
    SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop);
    ListFiles(desktop, all);
    ListKeys(HKEY_LOCAL_MACHINE, "HKLM\\", "Software", all);
    ListKeys(HKEY_CURRENT_USER, "HKCU\\", "Software", all);
    return all;
}

// One-sided: with a = {x, y} and b = {y, z} it reports only x. Finding z, something that vanished,
// takes a second call with the arguments swapped.
std::string Difference(const std::set<std::string>& a, const std::set<std::string>& b)
{
    std::string out;
    for (const std::string& item : a) {
        if (!b.count(item) && !IsWineNoise(item))
            out += "  " + item + "\n";
    }
    return out;
}

bool WaitUntilGone(const std::string& path, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (Exists(path)) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(100);
    }
    return true;
}

void RemoveWithUninstaller(const std::string& uninstaller)
{
    if (uninstaller.empty() || !Exists(uninstaller))
        return;
    HANDLE run = Start(uninstaller, "/Q");
    if (run)
        Finish(run, 60000);
    // The uninstaller's file can outlast its process, so its disappearance is awaited separately.
    // Neither the exit code nor a timeout is reported.
    WaitUntilGone(uninstaller, 30000);
}

std::string SampleUninstaller()
{
    const char key[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Sample";
    // The machine-wide key wins when both roots have an entry; the user's key is read only if that
    // one gives no string.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        char value[MAX_PATH] = "";
        DWORD size = sizeof value;
        if (RegGetValueA(root, key, "UninstallString", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
            continue;
        std::string path = value;
        // Strips the quotes only when they enclose the whole value; a quoted path followed by
        // arguments is returned unchanged.
        if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
            path = path.substr(1, path.size() - 2);
        return path;
    }
    return "";
}

bool HeldFile::Hold(const std::string& path, DWORD sharing)
{
    // Lets go of a file held earlier, whose handle would otherwise be lost.
    Release();
    // While the handle is open, others can open the file only as sharing permits; without
    // FILE_SHARE_DELETE it cannot be deleted or renamed.
    handle = CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    return handle != INVALID_HANDLE_VALUE;
}

void HeldFile::Release()
{
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    // Marks the handle as closed, so a repeated Release does nothing.
    handle = INVALID_HANDLE_VALUE;
}

}  // namespace driver

#include "uninstal_driver.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <string.h>

#include <vector>

#include "guitest.h"

namespace driver {

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

DWORD RunTool(const std::string& program, const std::string& args)
{
    HANDLE process = guitest::StartProgram(program, args);
    if (!process)
        return 0xDEADBEEF;
    DWORD code = guitest::WaitForExit(process, 120000);
    CloseHandle(process);
    return code;
}

std::string WorkDir()
{
    char path[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, path);
    std::string s = path;
    return s.back() == '\\' ? s : s + "\\";
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path);
    return path;
}

HANDLE Start(const std::string& exe, const std::string& args, const std::string& folder)
{
    std::string line = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

DWORD Finish(HANDLE process, DWORD timeoutMs)
{
    DWORD code = guitest::WaitForExit(process, timeoutMs);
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
    if (IsWindowVisible(w) && strcmp(cls, "#32770") == 0 && strcmp(title, s->caption) == 0 &&
        GetDlgItem(w, s->control)) {
        s->found = w;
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
    while (IsWindow(box) && IsWindowVisible(box) && GetTickCount() - start < 5000)
        Sleep(20);
}

void Answer(const char* caption, int button, const std::string& text)
{
    HWND box = WaitForBox(caption, button);
    ASSERT_NE(nullptr, box) << "no box for: " << text;
    EXPECT_EQ(text, TextOf(box, kMessageText));
    Press(box, button);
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

bool HeldFile::Hold(const std::string& path)
{
    Release();
    handle = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    return handle != INVALID_HANDLE_VALUE;
}

void HeldFile::Release()
{
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

}  // namespace driver

// A program for the tests of wine-run.sh and its launcher; it links the end mark (and so has main,
// not wmain: its arguments are read from the wide command line).
//   run_probe names ARGS...   writes its own path and each argument, one a line, in UTF-8
//   run_probe wait FILE       creates FILE (it runs now), then waits until it is ended
//   run_probe child           starts "run_probe names child-ran" and waits for it, then ends
//                             without reaching its own end (TerminateProcess on itself)
//   run_probe fault FILE      adds a line "ran" to FILE, then raises an access violation that
//                             nothing handles: it ends with the exception's code
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "guitest.h"

namespace {

void Write(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string utf8(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &utf8[0], n, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), (DWORD)utf8.size(), &written, nullptr);
}

std::wstring OwnPath()
{
    wchar_t path[4 * MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
    return std::wstring(path, n);
}

}  // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return 2;
    std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"names") {
        Write(OwnPath() + L"\n");
        for (int i = 2; i < argc; i++)
            Write(std::wstring(argv[i]) + L"\n");
        return 0;
    }
    if (mode == L"wait" && argc == 3) {
        HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 2;
        CloseHandle(file);
        Sleep(INFINITE);
    }
    if (mode == L"fault" && argc == 3) {
        HANDLE file = CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 2;
        DWORD written = 0;
        WriteFile(file, "ran\n", 4, &written, nullptr);
        CloseHandle(file);
        // Raised rather than made by a write through a null pointer: Wine maps the lowest page.
        RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        return 3;
    }
    if (mode == L"child") {
        // Started as the tests start programs; the child writes into this program's output. (This
        // case runs from the build's folder, whose name the ANSI start takes as it is.)
        char self[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
        guitest::StartOptions options;
        options.output = GetStdHandle(STD_OUTPUT_HANDLE);
        options.error = GetStdHandle(STD_ERROR_HANDLE);
        HANDLE child = guitest::StartPath(std::string(self, n), "names child-ran", options);
        if (!child)
            return 2;
        WaitForSingleObject(child, INFINITE);
        TerminateProcess(GetCurrentProcess(), 0);
    }
    Write(L"usage: run_probe names ARGS... | wait FILE | child | fault FILE\n");
    return 2;
}

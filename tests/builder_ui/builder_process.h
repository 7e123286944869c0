// Borvane.exe started under Wine by a test: its frame and dialog boxes found by process, its
// standard error kept in a file, and a file dialog answered with a path.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <dlgs.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>
#include "guitest.h"
#include "testio.h"

// The start of the builder frame's caption.
#define BUILDER_FRAME_TITLE "Vantorel Parcelon"

struct BuilderProcess
{
    PROCESS_INFORMATION pi = {};
    std::string errPath;
    // With ownOutput, the standard output's own file (the error file's name with ".out" after
    // it); otherwise empty, and the output goes to errPath with the error.
    std::string outPath;

    // Starts the builder with the arguments; its standard output and error go to errPath: the
    // error file's name with the number of this run before its extension. A file of each run's
    // own: a program that inherited an earlier run's file (a preview wizard left open, say) holds
    // it open for writing, and it could not be created again. It starts in the folder (this
    // program's when empty), and its first window shows as show says (as it asks when -1).
    // With ownOutput the standard output goes to a file of its own (outPath), so that what the
    // builder says on each can be told apart.
    BuilderProcess(const std::string& args, const std::string& errorFile, const std::string& folder = "",
                   int show = -1, bool ownOutput = false)
    {
        static int s_runs = 0;
        size_t dot = errorFile.rfind('.');
        if (dot == std::string::npos)
            dot = errorFile.size();
        errPath = errorFile.substr(0, dot) + std::to_string(++s_runs) + errorFile.substr(dot);
        SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
        HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
        if (err == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "cannot create " << errPath << ": error " << GetLastError();
            return;
        }
        HANDLE out = err;
        if (ownOutput) {
            outPath = errPath + ".out";
            out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
            if (out == INVALID_HANDLE_VALUE) {
                ADD_FAILURE() << "cannot create " << outPath << ": error " << GetLastError();
                CloseHandle(err);
                return;
            }
        }
        guitest::StartOptions options;
        options.error = err;
        options.output = out;
        options.input = GetStdHandle(STD_INPUT_HANDLE);
        options.folder = folder;
        options.show = show;
        std::string line = "\"" + guitest::BinDir() + "Borvane.exe\" " + args;
        if (!guitest::StartProcess("", line, &pi, options))
            ADD_FAILURE() << "cannot start " << line << ": error " << GetLastError();
        CloseHandle(err);
        if (out != err)
            CloseHandle(out);
    }
    ~BuilderProcess()
    {
        if (pi.hProcess) {
            if (guitest::Running(pi.hProcess))
                guitest::EndStarted(pi.hProcess, "at the end of its test");
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    BuilderProcess(const BuilderProcess&) = delete;
    BuilderProcess& operator=(const BuilderProcess&) = delete;

    bool Started() const { return pi.hProcess != NULL; }
    // Waits for it to end, as guitest::WaitForExit does (one that did not end within the time is
    // ended, and the result says so).
    guitest::ExitCode Wait(DWORD ms = 20000) { return guitest::WaitForExit(pi.hProcess, ms); }
    // It still runs (a look, without a wait).
    bool Running() const { return guitest::Running(pi.hProcess); }
    std::string Errors()
    {
        std::vector<uint8_t> b = ReadFileBytes(errPath);
        return std::string(b.begin(), b.end());
    }
    // What it wrote on its standard output, when that has a file of its own.
    std::string Output()
    {
        std::vector<uint8_t> b = ReadFileBytes(outPath);
        return std::string(b.begin(), b.end());
    }
    // A visible top-level window of this process.
    bool Mine(HWND w) const
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        return pid == pi.dwProcessId && IsWindowVisible(w);
    }
    // A visible top-level window of this process that the test accepts, waiting up to the timeout.
    HWND Find(DWORD timeoutMs, const std::function<bool(HWND)>& accept) const
    {
        HWND found = NULL;
        guitest::WaitUntil([&] {
            for (HWND w = GetTopWindow(NULL); w; w = GetWindow(w, GW_HWNDNEXT))
                if (Mine(w) && accept(w)) {
                    found = w;
                    return true;
                }
            return false;
        }, timeoutMs);
        return found;
    }
    static bool IsDialog(HWND w)
    {
        char name[16] = "";
        return GetClassNameA(w, name, sizeof name) && strcmp(name, "#32770") == 0;
    }
    // The frame: a window of this process whose caption starts with the title.
    HWND Frame(DWORD timeoutMs = 30000) const
    {
        return Find(timeoutMs, [&](HWND w) { return guitest::GetText(w).rfind(BUILDER_FRAME_TITLE, 0) == 0; });
    }
    // A visible dialog box of this process; with a filter, only one that it accepts.
    HWND Dialog(DWORD timeoutMs = 30000, bool (*accept)(HWND) = nullptr) const
    {
        return Find(timeoutMs, [&](HWND w) { return IsDialog(w) && (!accept || accept(w)); });
    }
};

// Presses a button of a dialog as a click would.
inline void AnswerDialog(HWND dlg, int id)
{
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id));
}

// What a file dialog proposes as it shows: the name in its name box and the name of the folder
// that its look-in box shows (the folder's own name, not its path).
struct FileDialogProposal
{
    std::string name, folder;
};

inline FileDialogProposal ReadFileDialogProposal(HWND dlg)
{
    HWND name = guitest::FindControl(dlg, cmb13);
    if (!name)
        name = guitest::FindControl(dlg, edt1);
    HWND lookIn = guitest::FindControl(dlg, cmb2);
    FileDialogProposal seen;
    // The look-in box holds the folder once the dialog has filled its boxes.
    guitest::WaitUntil([&] {
        seen.folder = guitest::GetText(lookIn);
        return !seen.folder.empty();
    }, 30000);
    seen.name = guitest::GetText(name);
    return seen;
}

// The last name of a folder's path, with or without its final backslash.
inline std::string FolderName(std::string folder)
{
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder.substr(folder.rfind('\\') + 1);
}

// Types a path into a file dialog and confirms it.
inline void ChooseFile(HWND dlg, const std::string& path)
{
    HWND name = guitest::FindControl(dlg, cmb13);
    if (!name)
        name = guitest::FindControl(dlg, edt1);
    guitest::SetText(name, path.c_str());
    AnswerDialog(dlg, IDOK);
}

// Driving the uninstaller from a test: starting it, finding its boxes by their caption, pressing
// their buttons, and waiting for what it deletes.
#pragma once
#include <windows.h>

#include <set>
#include <string>

#include "guitest.h"

namespace driver {

// The static of a message box.
const int kMessageText = 0xFFFF;

// The test's working folder, with a trailing backslash.
std::string WorkDir();
bool Exists(const std::string& path);
// The shell folder of a CSIDL (created when missing); "" when there is none.
std::string ShellFolder(int csidl);

// The text between double quotes, for a command line.
std::string Quoted(const std::string& s);
// Runs a program of the build (found as guitest finds it) and waits up to two minutes; its exit
// code, or 0xDEADBEEF when it could not start; one that does not end in time is ended, and the
// result says so (guitest::WaitForExit).
guitest::ExitCode RunTool(const std::string& program, const std::string& args);

// Starts the program with the arguments in the folder (the test's own when empty); the process
// handle, or null.
HANDLE Start(const std::string& exe, const std::string& args, const std::string& folder = "");
// The process's exit code after it ended, as guitest::WaitForExit gives it (one that does not end
// within the timeout is ended, and the result says so); closes the handle.
guitest::ExitCode Finish(HANDLE process, DWORD timeoutMs = 30000);

// A visible dialog with the caption that has the control; null after the timeout.
HWND WaitForBox(const char* caption, int control, DWORD timeoutMs = 30000);
std::string TextOf(HWND box, int control);
// Presses the button and waits until the box is gone, so that the next box looked for is a new one.
void Press(HWND box, int button);
// Waits for a message box with the caption and the button, checks its text and presses the button.
void Answer(const char* caption, int button, const std::string& text);

// What an installation can touch: every file and folder of drive C: and of the desktop, and every
// key and value under the registry's software keys (HKLM\..., HKCU\...).
std::set<std::string> Snapshot();
// The items of a that b lacks, one a line, leaving out what changes in a Wine prefix whatever
// program runs; "" when there are none.
std::string Difference(const std::set<std::string>& a, const std::set<std::string>& b);

// True once the path is gone; false when it is still there after the timeout.
bool WaitUntilGone(const std::string& path, DWORD timeoutMs);

// Removes what an earlier failed run may have left: runs the installed uninstaller quietly, when
// it is there, and waits until it has deleted itself.
void RemoveWithUninstaller(const std::string& uninstaller);

// The uninstaller that the sample product's Uninstall key names (the machine's, else the user's),
// without its quotes; "" when there is none.
std::string SampleUninstaller();

// An open handle that nobody else may share (unless Hold is given the sharing): the file is in
// use from Hold (or the construction with its path) until Release.
struct HeldFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HeldFile() {}
    explicit HeldFile(const std::string& path) { Hold(path); }
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    // False when the file cannot be opened.
    bool Hold(const std::string& path, DWORD sharing = 0);
    void Release();
};

}  // namespace driver

// Helpers for tests that drive windows of other programs under Wine: find windows and controls,
// click, read and set texts and check states, send keys, and save screenshots of the screen.
#pragma once
#include <windows.h>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

namespace guitest {

// Folder of the running test program (the build tree's bin folder), with a trailing backslash.
std::string BinDir();

// Copies the files of the sample product (built into the build tree's examples folder) into a
// folder of the test's own, which ends with a backslash. A test that builds the sample builds
// such a copy: a build opens each source without sharing to read its times, so another test's
// build reading the shared files at that instant would fail. False when a file is not copied.
bool CopySampleProduct(const std::string& folder);

// How StartProcess starts a program; every field may stay as it is.
struct StartOptions {
    // The program's working folder; "" for this program's.
    std::string folder;
    // The program's standard input, output and error when any is given: inheritable handles (the
    // ones left null are passed as null), and the program then inherits this program's
    // inheritable handles; otherwise it inherits none.
    HANDLE input = nullptr, output = nullptr, error = nullptr;
    // How its first window shows (STARTF_USESHOWWINDOW) when not -1.
    int show = -1;
    // Called before each try with its number (0 for the first): for the test of the retry itself.
    std::function<void(int attempt)> beforeTry;
};

// Starts a program as CreateProcessA does: application is its path, or "" for the first word of
// the command line. Wine now and then fails to start a process on a busy machine (its loader
// cannot place the new process), so a start that failed is tried again, three tries in all, a
// moment apart; each failure is said on the standard error with the error code and its text, so
// that a program that never started shows why. Only a start that failed is tried again: a program
// that started, whatever it then did, is never started a second time. True with the process's
// information (its two handles are the caller's to close); false with GetLastError the last try's
// error when every try failed.
// Each program started here runs in a job of its own, with every process that it starts: a wait
// that passes its limit ends them all (WaitForExit), and the job ends what still runs of them
// when this program ends, however it ends (passed, failed, crashed or killed), so that nothing a
// test started outlives it. Before its first start this program connects to the desktop, so that
// the desktop's own process (which Wine starts for the first program that needs the desktop) is
// never started inside such a job and ended with it.
bool StartProcess(const std::string& application, const std::string& commandLine,
                  PROCESS_INFORMATION* info, const StartOptions& options = StartOptions());

// Starts the program at the path (quoted as the first word of its command line) with a
// command-line tail, as StartProcess does: its process handle, or null when it did not start.
HANDLE StartPath(const std::string& path, const std::string& args = "",
                 const StartOptions& options = StartOptions());

// Starts a program from the bin folder with a command-line tail; returns its process handle or null.
HANDLE StartProgram(const std::string& exeName, const std::string& args = "");

// The exit code that a program gets when a wait for it passed its limit and ended it (an NT-style
// code that no program of the project gives).
const DWORD kEndedAfterLimit = 0xE0DE0102;

// How a program that a test waited for ended: converts to its exit code, and says in words what
// went wrong where a wait did not see it end by itself. GoogleTest prints it with its words, so
// an assertion on it shows "buildproject.exe did not end within 120 s; it was ended", not a bare
// number.
class ExitCode
{
public:
    ExitCode() = default;
    explicit ExitCode(DWORD code, std::string failure = std::string())
        : code_(code), failure_(std::move(failure)) {}
    operator DWORD() const { return code_; }
    // "" when the program ended by itself with its exit code; else what happened, in words.
    const std::string& Failure() const { return failure_; }

private:
    DWORD code_ = 0;
    std::string failure_;
};
// The exit code in decimal, or the failure's words.
std::ostream& operator<<(std::ostream& out, const ExitCode& code);

// Waits for a process to end: its exit code. One that has not ended when the timeout passes is
// ended with every process it started (its job; only itself when it was not started by
// StartProcess), which is said on the standard error ("guitest: NAME did not end within 120 s; it
// was ended"); the result is then kEndedAfterLimit with those words. Not for a look at whether a
// program still runs: that is Running.
ExitCode WaitForExit(HANDLE process, DWORD timeoutMs = 30000);
// Ends a program that did not end within the limit of a wait of its caller's own (one that
// answers messages meanwhile, say), as WaitForExit ends one: says so, and returns
// kEndedAfterLimit with the words.
ExitCode EndAfterLimit(HANDLE process, DWORD limitMs);
// What each thread of a running process is doing, for the failure of a wait that is about to end
// it: the backtrace of every thread that it has now, each thread suspended for a moment while
// its stack is walked with the system's symbol library (dbghelp, the one that Wine's debugger
// uses), which names each frame's module, function and line. Not Wine's debugger itself: the test
// sessions turn it off (WINEDLLOVERRIDES, so that a program that crashes ends at once), and no
// program of theirs can start it. The walk runs with a limit of its own; one that passes it is
// said, and left to end with the process. The program's own frames carry names only where it
// holds debug information that Wine reads (DWARF 2 to 4); where none of them is named the text
// says so, and what would name them.
std::string Backtraces(HANDLE process, DWORD limitMs = 30000);
// Starts a program as StartProgram does and waits for it as WaitForExit does: its exit code,
// (DWORD)-1 (with the reason in words) when it did not start.
ExitCode RunProgram(const std::string& exeName, const std::string& args, DWORD timeoutMs = 120000);
// True while the process runs (a look, without a wait).
bool Running(HANDLE process);
// Ends what still runs of a program that StartProcess started and of every process it started
// (only the process itself when it was not started so), and says on the standard error what it
// ended, with the reason given ("at the end of its test"). For a test's clean-up.
void EndStarted(HANDLE process, const char* reason);
// Waits until every process that a program started by StartProcess started has ended too (an
// uninstaller's clean-up that runs on after it, say), as WaitForExit waits: those that still run
// after the timeout are ended and it is said. True when they all ended by themselves.
bool WaitForStartedToEnd(HANDLE process, DWORD timeoutMs = 30000);

// Asks a process to close as taskkill without /F does (Windows' End task sends the same):
// WM_CLOSE posted to each of its top-level windows, hidden ones included. The number of windows.
int PostCloseToProcess(DWORD processId);
// Runs the system's taskkill without /F for an image name (a program's file name): its exit code,
// (DWORD)-1 when it did not start; one that did not end within the timeout is ended and said, as
// WaitForExit does.
ExitCode Taskkill(const std::string& imageName, DWORD timeoutMs = 30000);

// Finds a visible top-level window by class and/or title (either may be null), waiting up to the
// timeout: a deadline for a busy machine (a program started under Wine may take seconds to show).
HWND WaitForWindow(const char* className, const char* title, DWORD timeoutMs = 30000);

// Checks the condition every 20 ms until it holds; false when it still does not after the timeout.
// The timeout is a deadline for a machine that may be busy, not the time the state takes: wait for
// the state a check needs, never for a fixed time.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

// Waits until the window shows on the screen what it has to paint: its thread is back at its
// messages (never waiting long for a busy one) and two reads of its screen area a moment apart agree. Before a
// screenshot or a pixel sample; false when the picture did not settle before the timeout (a window
// that keeps moving, such as a progress bar, is then taken as it is).
bool WaitPainted(HWND window, DWORD timeoutMs = 3000);

// Finds a control of a window by id, searching child windows at every depth.
HWND FindControl(HWND parent, int id);

void Click(HWND button);
std::string GetText(HWND window);
void SetText(HWND window, const char* text);
bool IsChecked(HWND button);
void SetChecked(HWND button, bool checked);
// Posts a key press (down and up) to a window.
void SendKey(HWND window, UINT virtualKey);
// Asks for help on a control as F1 does: WM_HELP with the control's HELPINFO.
void SendHelp(HWND control);

// Colour of one screen pixel (COLORREF).
COLORREF ScreenPixel(int x, int y);

// Saves the whole screen as <build tree>\screenshots\<name>.png; returns the path written, or "".
std::string SaveScreenshot(const char* name);

}  // namespace guitest

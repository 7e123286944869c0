#include "guitest.h"
#include "testio.h"

#include <dbghelp.h>
#include <tlhelp32.h>
#include <zlib.h>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace guitest {

std::string BinDir()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n);
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

bool CopySampleProduct(const std::string& folder)
{
    return CopyFolderFiles(BinDir() + "..\\examples\\sample\\product\\", folder);
}

namespace {

// The system's text for an error code, without its line end; "" when there is none.
std::string ErrorText(DWORD error)
{
    char text[512] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' '))
        n--;
    return std::string(text, n);
}

}  // namespace

namespace {

// A program that StartProcess started, with the job that holds it and every process it starts.
// The entry keeps a handle of the process, so that its id names no other process while the
// entry is there, and the job's handle, whose close at this program's end ends what still runs.
struct Started {
    DWORD id;
    HANDLE process;
    HANDLE job;  // null when the system gave it no job
    std::string name;
};

std::mutex g_startedLock;
std::vector<Started> g_started;

// A program's file name, from the application's path or the command line's first word.
std::string ProgramName(const std::string& application, const std::string& commandLine)
{
    std::string path = application;
    if (path.empty()) {
        size_t start = commandLine.find_first_not_of(" \t");
        if (start == std::string::npos)
            return "the program";
        size_t end = commandLine[start] == '"' ? commandLine.find('"', ++start)
                                               : commandLine.find_first_of(" \t", start);
        path = commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// How many processes of the job still run; 0 for no job or one that cannot be asked.
DWORD ActiveProcesses(HANDLE job)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
    if (!job || !QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info,
                                           sizeof info, nullptr))
        return 0;
    return info.ActiveProcesses;
}

// Drops the entries whose jobs hold no running process any more (none can join such a job).
// Called with the lock held.
void DropEnded()
{
    for (size_t i = 0; i < g_started.size();) {
        Started& s = g_started[i];
        if (Running(s.process) || ActiveProcesses(s.job) > 0) {
            i++;
            continue;
        }
        CloseHandle(s.process);
        if (s.job)
            CloseHandle(s.job);
        g_started.erase(g_started.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The job and name of a process that StartProcess started; false for any other process.
bool FindStarted(HANDLE process, HANDLE* job, std::string* name)
{
    DWORD id = GetProcessId(process);
    std::lock_guard<std::mutex> hold(g_startedLock);
    for (const Started& s : g_started)
        if (s.id == id) {
            *job = s.job;
            *name = s.name;
            return true;
        }
    return false;
}

// The name by which a failure names a process.
std::string NameOf(HANDLE process)
{
    HANDLE job = nullptr;
    std::string name;
    if (FindStarted(process, &job, &name))
        return name;
    char path[MAX_PATH];
    DWORD n = MAX_PATH;
    if (QueryFullProcessImageNameA(process, 0, path, &n))
        return ProgramName(std::string(path, n), "");
    return "process " + std::to_string(GetProcessId(process));
}

// A job that ends every process in it when its last handle closes: this program's end.
HANDLE NewJob()
{
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Ends the process and every process of its job; what was done, in words ("it was ended").
std::string EndWithStarted(HANDLE process)
{
    // A wait for what the end leaves running: an ended process goes within moments.
    const DWORD kEndMs = 30000;
    HANDLE job = nullptr;
    std::string name;
    bool own = FindStarted(process, &job, &name) && job;
    bool asked = own ? TerminateJobObject(job, kEndedAfterLimit)
                     : TerminateProcess(process, kEndedAfterLimit);
    DWORD error = asked ? 0 : GetLastError();
    bool ended = WaitForSingleObject(process, kEndMs) == WAIT_OBJECT_0;
    bool allEnded = !own || WaitUntil([&] { return ActiveProcesses(job) == 0; }, kEndMs);
    if (!ended)
        return "it could not be ended (error " + std::to_string(error) + ": " + ErrorText(error) + ")";
    if (!allEnded)
        return "it was ended, but " + std::to_string(ActiveProcesses(job)) +
               " of the processes it started still run";
    return own ? "it was ended" : "it was ended (it was not started by guitest: not what it started)";
}

// A time limit in seconds, as a failure says it: "120 s", "0.5 s".
std::string Seconds(DWORD ms)
{
    char text[32];
    snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitCode& code)
{
    if (!code.Failure().empty())
        return out << code.Failure();
    return out << static_cast<DWORD>(code);
}

bool StartProcess(const std::string& application, const std::string& commandLine,
                  PROCESS_INFORMATION* info, const StartOptions& options)
{
    // Three tries; the pause before each further one gives a busy machine a moment.
    const int kTries = 3;
    const DWORD kPauseMs = 500;
    // Connected to the desktop before the first start (see the header).
    static HWND s_desktop = GetDesktopWindow();
    (void)s_desktop;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    bool inherit = false;
    if (options.input || options.output || options.error) {
        si.dwFlags |= STARTF_USESTDHANDLES;
        si.hStdInput = options.input;
        si.hStdOutput = options.output;
        si.hStdError = options.error;
        inherit = true;
    }
    if (options.show != -1) {
        si.dwFlags |= STARTF_USESHOWWINDOW;
        si.wShowWindow = WORD(options.show);
    }
    DWORD error = 0;
    bool created = false;
    for (int attempt = 0; attempt < kTries && !created; attempt++) {
        if (attempt > 0)
            Sleep(kPauseMs * attempt);
        if (options.beforeTry)
            options.beforeTry(attempt);
        // CreateProcessA may write into the command line: a copy of its own for each try.
        std::vector<char> line(commandLine.begin(), commandLine.end());
        line.push_back('\0');
        *info = PROCESS_INFORMATION();
        // Started suspended, so that it starts nothing before it is in its job.
        if (CreateProcessA(application.empty() ? nullptr : application.c_str(), line.data(),
                           nullptr, nullptr, inherit, CREATE_SUSPENDED, nullptr,
                           options.folder.empty() ? nullptr : options.folder.c_str(), &si, info)) {
            created = true;
            break;
        }
        error = GetLastError();
        fprintf(stderr, "guitest: try %d of %d to start %s failed: error %lu (%s)\n", attempt + 1,
                kTries, commandLine.c_str(), error, ErrorText(error).c_str());
        fflush(stderr);
    }
    if (!created) {
        SetLastError(error);
        return false;
    }
    // A program of the host system (a Unix program that Wine starts) has no process here: it
    // runs outside every job, and ends by itself.
    if (!info->hProcess)
        return true;
    Started started = {info->dwProcessId, nullptr, NewJob(), ProgramName(application, commandLine)};
    if (started.job && !AssignProcessToJobObject(started.job, info->hProcess)) {
        // A system that has no nested jobs: the program runs, and only it can be ended.
        DWORD jobError = GetLastError();
        fprintf(stderr, "guitest: %s gets no job of its own (error %lu: %s): what it starts is "
                "not ended with it\n", started.name.c_str(), jobError, ErrorText(jobError).c_str());
        fflush(stderr);
        CloseHandle(started.job);
        started.job = nullptr;
    }
    DuplicateHandle(GetCurrentProcess(), info->hProcess, GetCurrentProcess(), &started.process,
                    0, FALSE, DUPLICATE_SAME_ACCESS);
    {
        std::lock_guard<std::mutex> hold(g_startedLock);
        DropEnded();
        if (started.process)
            g_started.push_back(started);
    }
    ResumeThread(info->hThread);
    return true;
}

HANDLE StartPath(const std::string& path, const std::string& args, const StartOptions& options)
{
    std::string cmd = "\"" + path + "\"";
    if (!args.empty())
        cmd += " " + args;
    PROCESS_INFORMATION pi;
    if (!StartProcess(path, cmd, &pi, options))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

HANDLE StartProgram(const std::string& exeName, const std::string& args)
{
    return StartPath(BinDir() + exeName, args);
}

bool Running(HANDLE process)
{
    return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

namespace {

ExitCode SayEnded(HANDLE process, std::string said)
{
    said += "; " + EndWithStarted(process);
    fprintf(stderr, "guitest: %s\n", said.c_str());
    fflush(stderr);
    return ExitCode(kEndedAfterLimit, said);
}

}  // namespace

ExitCode EndAfterLimit(HANDLE process, DWORD limitMs)
{
    return SayEnded(process, NameOf(process) + " did not end within " + Seconds(limitMs));
}

ExitCode WaitForExit(HANDLE process, DWORD timeoutMs)
{
    DWORD waited = WaitForSingleObject(process, timeoutMs);
    if (waited == WAIT_TIMEOUT)
        return EndAfterLimit(process, timeoutMs);
    if (waited != WAIT_OBJECT_0) {
        DWORD error = GetLastError();
        return SayEnded(process, "the wait for " + NameOf(process) + " failed (error " +
                                     std::to_string(error) + ": " + ErrorText(error) + ")");
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) {
        DWORD error = GetLastError();
        return ExitCode((DWORD)-1, "the exit code of " + NameOf(process) + " is unknown (error " +
                                       std::to_string(error) + ": " + ErrorText(error) + ")");
    }
    return ExitCode(code);
}

namespace {

// The ids of the threads that the process has now.
std::vector<DWORD> ThreadsOf(DWORD processId)
{
    std::vector<DWORD> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == processId)
            threads.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
    return threads;
}

// The frame of a backtrace at the address: "MODULE!NAME+0xOFFSET [FILE:LINE]" where the debug
// information names it, "MODULE+0xOFFSET" where it does not. A return address is looked up one
// byte before it, in the call that it returns from.
std::string FrameText(HANDLE process, DWORD64 address, bool returnAddress)
{
    DWORD64 at = returnAddress ? address - 1 : address;
    IMAGEHLP_MODULE64 module = {};
    module.SizeOfStruct = sizeof module;
    std::string text = SymGetModuleInfo64(process, at, &module) ? module.ModuleName : "?";
    alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 256] = {};
    SYMBOL_INFO* symbol = (SYMBOL_INFO*)buffer;
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 256;
    DWORD64 offset = 0;
    char number[64];
    if (SymFromAddr(process, at, &offset, symbol)) {
        snprintf(number, sizeof number, "+0x%llx", (unsigned long long)(address - symbol->Address));
        text += "!" + std::string(symbol->Name) + number;
        IMAGEHLP_LINE64 line = {};
        line.SizeOfStruct = sizeof line;
        DWORD column = 0;
        if (SymGetLineFromAddr64(process, at, &column, &line) && line.FileName)
            text += " [" + std::string(line.FileName) + ":" + std::to_string(line.LineNumber) + "]";
    } else {
        snprintf(number, sizeof number, "+0x%llx", (unsigned long long)(address - module.BaseOfImage));
        text += number;
    }
    return text;
}

// The backtrace of one thread of the process, the thread suspended while it is taken: a line for
// each frame, innermost first, or what kept it from being taken.
std::string ThreadBacktrace(HANDLE process, DWORD threadId)
{
    // Deeper than any stack of the programs here; a stack broken into a loop ends there.
    const int kMostFrames = 100;
    std::string said = "Thread " + std::to_string(threadId) + ":\n";
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE,
                               threadId);
    if (!thread) {
        DWORD error = GetLastError();
        return said + "  cannot be opened (error " + std::to_string(error) + ": " + ErrorText(error) + ")\n";
    }
    if (SuspendThread(thread) == (DWORD)-1) {
        DWORD error = GetLastError();
        CloseHandle(thread);
        return said + "  cannot be suspended (error " + std::to_string(error) + ": " + ErrorText(error) + ")\n";
    }
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_FULL;
    if (GetThreadContext(thread, &context)) {
        STACKFRAME64 frame = {};
#ifdef _WIN64
        const DWORD kMachine = IMAGE_FILE_MACHINE_AMD64;
        frame.AddrPC.Offset = context.Rip;
        frame.AddrStack.Offset = context.Rsp;
        frame.AddrFrame.Offset = context.Rbp;
#else
        const DWORD kMachine = IMAGE_FILE_MACHINE_I386;
        frame.AddrPC.Offset = context.Eip;
        frame.AddrStack.Offset = context.Esp;
        frame.AddrFrame.Offset = context.Ebp;
#endif
        frame.AddrPC.Mode = frame.AddrStack.Mode = frame.AddrFrame.Mode = AddrModeFlat;
        for (int n = 0; n < kMostFrames && StackWalk64(kMachine, process, thread, &frame, &context, nullptr,
                                                       SymFunctionTableAccess64, SymGetModuleBase64, nullptr) &&
                        frame.AddrPC.Offset != 0;
             n++)
            said += "  " + std::to_string(n) + " " + FrameText(process, frame.AddrPC.Offset, n > 0) + "\n";
    } else {
        DWORD error = GetLastError();
        said += "  its registers cannot be read (error " + std::to_string(error) + ": " + ErrorText(error) + ")\n";
    }
    ResumeThread(thread);
    CloseHandle(thread);
    return said;
}

// What the backtraces say of the program's own frames: "" when one of them is named (or none is
// there), else that none is and what would name them.
std::string UnnamedFramesNote(const std::string& backtraces, const std::string& program)
{
    std::string module = program.substr(0, program.rfind('.')), text = backtraces;
    for (std::string* s : {&module, &text})
        for (char& c : *s)
            c = (char)tolower((unsigned char)c);
    int named = 0, unnamed = 0;
    for (size_t at = 0; (at = text.find(" " + module, at)) != std::string::npos; at++) {
        char after = text[at + 1 + module.size()];
        named += after == '!';
        unnamed += after == '+';
    }
    if (named > 0 || unnamed == 0)
        return "";
    return "None of the " + std::to_string(unnamed) + " frames of " + program +
           " is named: it holds no debug information that Wine reads. Compile it with -g1 -gdwarf-4 "
           "(Wine 8 reads DWARF 2 to 4; gcc writes 5 unless told) and link it without -s.\n";
}

}  // namespace

std::string Backtraces(HANDLE process, DWORD limitMs)
{
    // What the walk, on a thread of its own, hands back: what it found, once done is set.
    struct Walk
    {
        HANDLE process, done;
        std::string name, said;
        ~Walk() { CloseHandle(done); }
    };
    auto walk = std::make_shared<Walk>();
    walk->process = process;
    walk->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    walk->name = NameOf(process);
    std::string heading = "What the threads of " + walk->name + " (process " +
                          std::to_string(GetProcessId(process)) + ") were doing:\n";
    // The symbol library keeps one state for the whole program: one walk at a time.
    static std::atomic<bool> s_walking(false);
    if (!walk->done)
        return heading + "No walk of its stacks could be started (error " + std::to_string(GetLastError()) + ").\n";
    if (s_walking.exchange(true))
        return heading + "An earlier walk of the stacks that passed its limit still runs: none was taken.\n";
    // A walk that passes its limit is left to run on and said: its process is ended next, which
    // ends the walk too.
    std::thread([walk] {
        SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES);
        if (SymInitialize(walk->process, nullptr, TRUE)) {
            std::vector<DWORD> threads = ThreadsOf(GetProcessId(walk->process));
            std::string said;
            for (DWORD thread : threads)
                said += ThreadBacktrace(walk->process, thread);
            SymCleanup(walk->process);
            walk->said = threads.empty() ? "No thread of it was found.\n" : said + UnnamedFramesNote(said, walk->name);
        } else {
            DWORD error = GetLastError();
            walk->said = "Its modules cannot be read (error " + std::to_string(error) + ": " + ErrorText(error) + ")\n";
        }
        s_walking = false;
        SetEvent(walk->done);
    }).detach();
    if (WaitForSingleObject(walk->done, limitMs) != WAIT_OBJECT_0)
        return heading + "The walk of its stacks did not end within " + Seconds(limitMs) + ".\n";
    return heading + walk->said;
}

ExitCode RunProgram(const std::string& exeName, const std::string& args, DWORD timeoutMs)
{
    HANDLE process = StartProgram(exeName, args);
    if (!process) {
        DWORD error = GetLastError();
        return ExitCode((DWORD)-1, exeName + " did not start (error " + std::to_string(error) +
                                       ": " + ErrorText(error) + ")");
    }
    ExitCode code = WaitForExit(process, timeoutMs);
    CloseHandle(process);
    return code;
}

void EndStarted(HANDLE process, const char* reason)
{
    HANDLE job = nullptr;
    std::string name;
    bool own = FindStarted(process, &job, &name) && job;
    bool itself = Running(process);
    if (!itself && (!own || ActiveProcesses(job) == 0))
        return;
    std::string said = NameOf(process) +
                       (itself ? " still ran " : " had ended, but what it started still ran ") +
                       reason + "; " + EndWithStarted(process);
    fprintf(stderr, "guitest: %s\n", said.c_str());
    fflush(stderr);
}

bool WaitForStartedToEnd(HANDLE process, DWORD timeoutMs)
{
    HANDLE job = nullptr;
    std::string name;
    if (!FindStarted(process, &job, &name) || !job)
        return !Running(process);
    if (WaitUntil([&] { return ActiveProcesses(job) == 0; }, timeoutMs))
        return true;
    std::string said = "what " + name + " started did not end within " + Seconds(timeoutMs) +
                       "; " + EndWithStarted(process);
    fprintf(stderr, "guitest: %s\n", said.c_str());
    fflush(stderr);
    return false;
}

namespace {

struct CloseRequest {
    DWORD processId;
    int windows;
};

BOOL CALLBACK PostClose(HWND window, LPARAM data)
{
    CloseRequest* request = reinterpret_cast<CloseRequest*>(data);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == request->processId && PostMessageA(window, WM_CLOSE, 0, 0))
        ++request->windows;
    return TRUE;
}

}  // namespace

int PostCloseToProcess(DWORD processId)
{
    CloseRequest request = {processId, 0};
    EnumWindows(PostClose, reinterpret_cast<LPARAM>(&request));
    return request.windows;
}

ExitCode Taskkill(const std::string& imageName, DWORD timeoutMs)
{
    char system[MAX_PATH];
    UINT n = GetSystemDirectoryA(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return ExitCode((DWORD)-1, "taskkill was not found: no system folder");
    std::string exe = std::string(system, n) + "\\taskkill.exe";
    HANDLE process = StartPath(exe, "/im \"" + imageName + "\"");
    if (!process)
        return ExitCode((DWORD)-1, "taskkill did not start (error " + std::to_string(GetLastError()) + ")");
    ExitCode code = WaitForExit(process, timeoutMs);
    CloseHandle(process);
    return code;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return condition();
        Sleep(20);
    }
}

HWND WaitForWindow(const char* className, const char* title, DWORD timeoutMs)
{
    HWND w = nullptr;
    bool shown = WaitUntil([&] {
        w = FindWindowA(className, title);
        return w && IsWindowVisible(w);
    }, timeoutMs);
    return shown ? w : nullptr;
}

namespace {

// The pixels of a screen rectangle (empty when it cannot be read).
std::vector<DWORD> ScreenArea(const RECT& r)
{
    int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<DWORD> pixels;
    if (w <= 0 || h <= 0)
        return pixels;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        const DWORD* px = static_cast<const DWORD*>(bits);
        pixels.assign(px, px + static_cast<size_t>(w) * h);
        SelectObject(mem, old);
    }
    if (dib)
        DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace

bool WaitPainted(HWND window, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    std::vector<DWORD> before;
    for (;;) {
        if (!IsWindow(window))
            return false;
        // A window of this thread paints now. Another thread's window paints when its thread
        // gets back to its message loop, which the message (with a time limit: that thread may be
        // busy waiting for this one) waits for; its picture reaches the screen soon after.
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
            RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        } else {
            DWORD_PTR result = 0;
            SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result);
        }
        Sleep(60);
        RECT r = {};
        GetWindowRect(window, &r);
        std::vector<DWORD> now = ScreenArea(r);
        if (!now.empty() && now == before)
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return false;
        before = now;
    }
}

HWND FindControl(HWND parent, int id)
{
    HWND direct = GetDlgItem(parent, id);
    if (direct)
        return direct;
    struct Search { int id; HWND found; } search = { id, nullptr };
    EnumChildWindows(parent, [](HWND w, LPARAM p) -> BOOL {
        Search* s = reinterpret_cast<Search*>(p);
        if (GetDlgCtrlID(w) == s->id) {
            s->found = w;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void Click(HWND button)
{
    SendMessageA(button, BM_CLICK, 0, 0);
}

void SendHelp(HWND control)
{
    HELPINFO hi = {};
    hi.cbSize = sizeof hi;
    hi.iContextType = HELPINFO_WINDOW;
    hi.iCtrlId = GetDlgCtrlID(control);
    hi.hItemHandle = control;
    SendMessageA(control, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
}

std::string GetText(HWND window)
{
    LRESULT n = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    LRESULT got = SendMessageA(window, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
    return std::string(buf.data(), static_cast<size_t>(got));
}

void SetText(HWND window, const char* text)
{
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

bool IsChecked(HWND button)
{
    return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND button, bool checked)
{
    SendMessageA(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void SendKey(HWND window, UINT virtualKey)
{
    UINT scan = MapVirtualKeyA(virtualKey, 0);
    PostMessageA(window, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
    PostMessageA(window, WM_KEYUP, virtualKey, 1 | (scan << 16) | (3u << 30));
}

COLORREF ScreenPixel(int x, int y)
{
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

namespace {

void PutU32(std::vector<unsigned char>& out, unsigned long v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

void PutChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, size_t len)
{
    PutU32(out, static_cast<unsigned long>(len));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (len)
        out.insert(out.end(), data, data + len);
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    PutU32(out, crc);
}

}  // namespace

std::string SaveScreenshot(const char* name)
{
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    RECT whole = {0, 0, w, h};
    std::vector<DWORD> pixels = ScreenArea(whole);
    if (pixels.empty())
        return "";

    // PNG rows: a filter byte (0) then RGB triples.
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(h) * (1 + 3 * static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        const DWORD* row = pixels.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            raw.push_back(static_cast<unsigned char>(row[x] >> 16));
            raw.push_back(static_cast<unsigned char>(row[x] >> 8));
            raw.push_back(static_cast<unsigned char>(row[x]));
        }
    }

    uLongf packedLen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedLen);
    if (compress2(packed.data(), &packedLen, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return "";

    std::vector<unsigned char> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    unsigned char ihdr[13] = {};
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = static_cast<unsigned char>(static_cast<unsigned>(w) >> (24 - 8 * i));
        ihdr[4 + i] = static_cast<unsigned char>(static_cast<unsigned>(h) >> (24 - 8 * i));
    }
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 2;  // truecolour
    PutChunk(png, "IHDR", ihdr, sizeof ihdr);
    PutChunk(png, "IDAT", packed.data(), packedLen);
    PutChunk(png, "IEND", nullptr, 0);

    std::string dir = BinDir() + "..\\screenshots";
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string path = dir + "\\" + name + ".png";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return "";
    bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
    ok = fclose(f) == 0 && ok;
    return ok ? path : "";
}

}  // namespace guitest

// process_tree_probe MODE [ARGS]: programs for the tests of the start and wait helpers (guitest),
// each a process or a small tree of processes that ends, or does not, as its mode says:
//   exit N                      ends at once with exit code N
//   hang-with-child READY DIR   starts a copy of itself as "child" (with CreateProcess, as a
//                               program starts its own), writes its id into DIR\parent.pid,
//                               and never ends
//   child READY DIR             writes its id into DIR\child.pid, then sets the event READY:
//                               the whole tree runs; never ends
//   leave-child READY DIR       starts "child" as hang-with-child does, waits for READY and
//                               ends with exit code 0, leaving its child running
//   start-and-end READY DIR GO  starts "hang-with-child READY DIR" through guitest, waits until
//                               the event GO is set and ends with exit code 0 without waiting for
//                               what it started
// Exit code 2 when a step fails (said on the standard error).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

#include "guitest.h"

namespace {

std::string OwnPath()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

int Fail(const char* step)
{
    fprintf(stderr, "process_tree_probe: %s failed: error %lu\n", step, GetLastError());
    return 2;
}

bool WriteId(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool written = fprintf(f, "%lu", GetCurrentProcessId()) > 0;
    return fclose(f) == 0 && written;
}

// Starts "child READY DIR" as a program starts one of its own.
bool StartChild(const char* ready, const char* folder)
{
    std::string line = "\"" + OwnPath() + "\" child " + ready + " \"" + folder + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool WaitForEvent(const char* name)
{
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name);
    return event && WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exit" && argc == 3)
        return atoi(argv[2]);
    if (argc < 4)
        return Fail("reading the command line");
    const char* ready = argv[2];
    std::string folder = argv[3];
    if (mode == "child") {
        HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
        if (!WriteId(folder + "\\child.pid") || !event || !SetEvent(event))
            return Fail("telling that the child runs");
        Sleep(INFINITE);
    }
    if (mode == "hang-with-child") {
        if (!WriteId(folder + "\\parent.pid") || !StartChild(ready, argv[3]))
            return Fail("starting the child");
        Sleep(INFINITE);
    }
    if (mode == "leave-child") {
        if (!WriteId(folder + "\\parent.pid") || !StartChild(ready, argv[3]) || !WaitForEvent(ready))
            return Fail("starting the child");
        return 0;
    }
    if (mode == "start-and-end" && argc == 5) {
        HANDLE tree = guitest::StartPath(OwnPath(), std::string("hang-with-child ") + ready + " \"" +
                                                        folder + "\"");
        if (!tree || !WaitForEvent(argv[4]))
            return Fail("starting the tree");
        return 0;
    }
    return Fail("reading the command line");
}

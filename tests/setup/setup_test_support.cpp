/*
 * Puts the setup tests into a known state, gives them folders and fixture installers, and answers
 * message boxes without a user. WriteAndRead stores the installer's path in g_setup before
 * reading, so a reset belongs ahead of it. The BoxAnswerer thread polls for a visible dialog of
 * this process, records it, asks the callback and posts the chosen button. The test's thread
 * shares boxes_ with it under lock_.
 */
#include "setup_test_support.h"

#include "package.h"
#include "data_area.h"
#include "state.h"
#include "testio.h"

namespace setuptest {

void ResetSetup()
{
    CloseDataArea();
    FreePackageRecords();
    InitSetupState();
    g_setup.screenWidth = 1024;
    g_setup.screenHeight = 768;
    g_setup.isNT = 1;
    g_setup.osMask = 0x40000;
}

std::string WorkDir()
{
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    return std::string(folder) + "\\";
}

std::string FreshFolder(const std::string& name)
{
    std::string folder = WorkDir() + name + "\\";
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

bool WriteAndRead(const std::string& path, fixture::Package& package)
{
    fixture::Write(path, package);
    lstrcpynA(g_setup.packagePath, path.c_str(), MAX_PATH);
    return ReadPackageHeader();
}

BoxAnswerer::BoxAnswerer(std::function<int(const Box&, size_t)> answer) : answer_(answer)
{
    // The lock must exist before the thread starts, because Run may enter it at once.
    InitializeCriticalSection(&lock_);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

BoxAnswerer::~BoxAnswerer()
{
    InterlockedExchange(&stop_, 1);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    DeleteCriticalSection(&lock_);
}

std::vector<Box> BoxAnswerer::Boxes()
{
    EnterCriticalSection(&lock_);
    std::vector<Box> copy = boxes_;
    LeaveCriticalSection(&lock_);
    return copy;
}

namespace {

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param)
{
    Search* s = (Search*)param;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[64];
    if (pid == s->process && IsWindowVisible(window) && GetClassNameA(window, name, sizeof name) &&
        strcmp(name, "#32770") == 0) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

DWORD WINAPI BoxAnswerer::Run(void* param)
{
    BoxAnswerer* self = (BoxAnswerer*)param;
    HWND answered = nullptr;
    while (!self->stop_) {
        Search s = {GetCurrentProcessId(), nullptr};
        EnumWindows(FindBox, (LPARAM)&s);
        // A box stays visible until it handles the posted click, so its handle is skipped
        // meanwhile. Once no box is found the handle is forgotten, as Windows may reuse it for a
        // later box.
        if (!s.found || s.found == answered) {
            if (!s.found)
                answered = nullptr;
            Sleep(20);
            continue;
        }
        Box box;
        char text[2048] = "";
        GetDlgItemTextA(s.found, 0xFFFF, text, sizeof text);
        box.text = text;
        GetWindowTextA(s.found, text, sizeof text);
        box.title = text;
        box.owner = GetWindow(s.found, GW_OWNER);
        EnterCriticalSection(&self->lock_);
        self->boxes_.push_back(box);
        size_t index = self->boxes_.size() - 1;
        LeaveCriticalSection(&self->lock_);
        // Called outside the lock, so a slow answer does not block Boxes() on another thread.
        int id = self->answer_(box, index);
        PostMessageA(s.found, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        answered = s.found;
    }
    return 0;
}

}  // namespace setuptest

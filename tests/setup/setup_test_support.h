// Helpers of the installation program's tests: a fresh global state, fixture installers in the
// working folder, and a thread that answers the program's message boxes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "package_fixture.h"

namespace setuptest {

// Frees what the package reader holds and starts from fresh global state; the screen is given
// as 1024 x 768 and the system as the NT family.
void ResetSetup();

// The working folder's absolute path with a trailing backslash.
std::string WorkDir();
// A fresh, empty folder below the working folder (absolute, with a trailing backslash).
std::string FreshFolder(const std::string& name);

// Writes the fixture as an installer and reads it as the installation program does.
bool WriteAndRead(const std::string& path, fixture::Package& package);

// One message box that the program showed and the answer it got.
struct Box {
    std::string text;
    std::string title;
    HWND owner;
};

// Answers message boxes of this process from a thread of its own while it exists: each box is
// recorded, then `answer` (called on the watcher thread) gives the button id to press.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::function<int(const Box&, size_t index)> answer);
    ~BoxAnswerer();
    std::vector<Box> Boxes();

private:
    static DWORD WINAPI Run(void* self);
    std::function<int(const Box&, size_t)> answer_;
    std::vector<Box> boxes_;
    CRITICAL_SECTION lock_;
    HANDLE thread_;
    volatile LONG stop_ = 0;
};

}  // namespace setuptest

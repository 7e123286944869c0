// Builds a project with the builder's own engine and ends its own process at a step of the
// placing, as a build killed there would end:
//   killed_build PROJECT_FILE STEP [/HOLD NAME]
// The steps are counted from 1 in the order that the placing takes them: each earlier file moved
// aside, then each new file put in place. Each step is printed ("aside PATH", "placed PATH") as it
// is told; at STEP the process ends at once with exit code 77, so that nothing of the build after
// that step runs (no destructor, no clean-up). STEP 0 ends it nowhere. With /HOLD the build, its
// files written, sets the event "NAME ready" before its placing waits for its turn, and goes on
// once the event "NAME go" is set (both made by the caller). Exit code 0 when the build ended
// with its program written (3 when that was before STEP), 1 when it failed, 2 for a wrong
// command line. Message boxes are answered as an unattended build answers them.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
#include <string>

#include "build_engine.h"
#include "build_log.h"
#include "builder.h"
#include "classlib.h"
#include "dataarray.h"
#include "projectfile.h"

namespace {

const UINT kKilled = 77;
long s_stopAt = 0;
long s_steps = 0;
const char* s_hold = nullptr;

int AnswerBox(const char* text, UINT type)
{
    printf("[message] %s\n", text);
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

// The build's lines are not needed: what the placing left is judged by the next build.
class QuietLog : public CBuildLog
{
public:
    void AddLine(const char*) override {}
    void SetResult(UINT, uint32_t, uint32_t) override {}
};

// Waits for the event "s_hold go" once "s_hold ready" is set.
void Hold()
{
    std::string name = s_hold;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, (name + " ready").c_str());
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, (name + " go").c_str());
    if (!ready || !go) {
        fprintf(stderr, "killed_build: no events %s\n", s_hold);
        ExitProcess(2);
    }
    SetEvent(ready);
    WaitForSingleObject(go, INFINITE);
    CloseHandle(ready);
    CloseHandle(go);
}

void Step(PlacingStep step, const char* path)
{
    if (step == kPlacingBegins) {
        if (s_hold)
            Hold();
        return;
    }
    printf("%s %s\n", step == kPlacingMovedAside ? "aside" : "placed", path);
    if (++s_steps == s_stopAt)
        TerminateProcess(GetCurrentProcess(), kKilled);
}

} // namespace

int main(int argc, char** argv)
{
    bool hold = argc == 5 && lstrcmpiA(argv[3], "/HOLD") == 0;
    if ((argc != 3 && !hold) || (s_stopAt = strtol(argv[2], nullptr, 10)) < 0) {
        fprintf(stderr, "usage: killed_build PROJECT_FILE STEP [/HOLD NAME]\n");
        return 2;
    }
    if (hold)
        s_hold = argv[4];
    setvbuf(stdout, nullptr, _IONBF, 0);
    AfxSetMessageBoxHook(AnswerBox);
    CDataArray project;
    if (!LoadProjectFile(project, argv[1]))
        return 2;
    SetPlacingObserver(Step);
    BOOL written;
    {
        QuietLog log;
        CBuilder builder;
        written = builder.Build(&project, &log);
    }
    if (!written)
        return 1;
    return s_stopAt ? 3 : 0;
}

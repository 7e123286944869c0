// The programs and documents that the author listed to run or open at fixed moments.
#include <windows.h>
#include <string.h>

#include "alloc.h"
#include "integration.h"
#include "macros.h"
#include "messages.h"
#include "package_records.h"
#include "paths.h"
#include "programs.h"
#include "state.h"
#include "target.h"

namespace {

// InstallerMessages that ask before a program runs or a document opens.
const uint32_t kMessageAskRun = 33;
const uint32_t kMessageAskOpen = 34;
const DWORD kDeleteRetryMs = 2000;

// The moment is a number packed into the entry's flags; masking and shifting makes it comparable
// with the kMoment constants.
uint32_t MomentOf(uint32_t flags)
{
    return (flags & kEntryMomentMask) >> kEntryMomentShift;
}

// Whether the entry is due now, after the moment and kind filters and the restart rules.
bool IsDue(uint32_t flags, uint32_t moment, int kindFilter, int normalRun)
{
    bool open = (flags & kEntryView) != 0;
    if (MomentOf(flags) != moment || (kindFilter == kProgramsRunOnly && open) ||
        (kindFilter == kProgramsOpenOnly && !open))
        return false;
    bool restartPending = g_setup.context.rebootNeeded != 0;
    bool afterRestart = (flags & kEntryAfterRestart) != 0;
    // At these two moments a normal run holds back only entries marked for after the restart, and
    // only while one is pending. The continuation (normalRun 0) takes just the marked ones, so an
    // unmarked program does not run twice.
    if (moment == kMomentAfterFiles || moment == kMomentEndPage)
        return normalRun ? !(afterRestart && restartPending) : afterRestart;
    // Exit entries, and programs run on request, need no mark: a pending restart postpones them
    // all to the continuation. Documents opened on request are not held back.
    if (moment == kMomentExit || (moment == kMomentOnRequest && !open))
        return !(normalRun && restartPending);
    return true;
}

// Asks first when the entry wants it and the message exists; false when the answer is not Yes.
bool AskFirst(const uint8_t* entry, uint32_t flags)
{
    if (!(flags & kEntryAsk))
        return true;
    uint32_t message = (flags & kEntryView) ? kMessageAskOpen : kMessageAskRun;
    // Without a message text there is nothing to ask, and the entry goes ahead as if answered Yes.
    if (!*GetInstallerMessage(message, ""))
        return true;
    const char* name = FileNamePart(GetFileEntryString(entry, kEntryRelativePath));
    return ShowInstallerMessage(message, "", name, 0, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void OpenTarget(const char* target)
{
    // Opening for reading tests that the document exists and is readable; otherwise nothing is
    // opened and no error shown.
    HANDLE file = CreateFileA(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(file);
    char shortPath[kPathSize];
    DWORD n = GetShortPathNameA(target, shortPath, kPathSize);
    // The result is 0 on failure and the needed size when the buffer is too small; either way the
    // long path is used.
    if (n == 0 || n >= kPathSize)
        lstrcpynA(shortPath, target, kPathSize);
    // Searching only the file name keeps a dot in a folder from counting: "C:\a.b\readme" gives
    // ".", not ".b\readme".
    const char* dot = strrchr(FileNamePart(target), '.');
    OpenDocument(shortPath, dot ? dot : ".");
}

bool EndsWithNoCase(const char* text, const char* tail)
{
    size_t n = strlen(text), m = strlen(tail);
    // The length test comes first, so that text + n - m cannot point before the start of a short
    // text.
    return n >= m && lstrcmpiA(text + n - m, tail) == 0;
}

void RunTarget(const uint8_t* entry, uint32_t flags, const char* target)
{
    SetCurrentDirectoryA(g_setup.installFolder);
    const char* raw = GetFileEntryString(entry, kEntryRunArgs);
    // The first call only measures; the second writes into a block with one byte more for the
    // terminating null.
    uint32_t length = ExpandMacros(nullptr, raw ? raw : "", kMacroWorkSize);
    char* arguments = nullptr;
    if (!AllocRetry(length + 1, &arguments))
        return;
    ExpandMacros(arguments, raw ? raw : "", length + 1);
    bool wait = (flags & kEntryWait) != 0;
    if (EndsWithNoCase(target, ".msi")) {
        // Installer packages go to the system's installer program, never one found elsewhere.
        char program[kPathSize];
        char* line = nullptr;
        UINT n = GetSystemDirectoryA(program, kPathSize);
        // Backslash, "msiexec.exe" and null take 13 characters, within the 14 reserved. The line
        // adds at most 7 to target and arguments: 4 before the path, 2 behind it and the null.
        if (n && n + 14 < kPathSize && AllocRetry(strlen(target) + length + 8, &line)) {
            AddBackslash(program);
            strcat(program, "msiexec.exe");
            strcpy(line, "/i \"");
            strcat(line, target);
            strcat(line, length ? "\" " : "\"");
            strcat(line, arguments);
            RunProgram(program, line, wait);
        }
        FreeBlock(&line);
    } else {
        RunProgram(target, arguments, wait);
    }
    FreeBlock(&arguments);
    // Deletion needs the wait, since Windows does not delete a running program's file. If the file
    // is still held, one retry follows after two seconds; a second failure is ignored.
    if (wait && (flags & kEntryDeleteAfterRun) && !DeleteFileA(target)) {
        Sleep(kDeleteRetryMs);
        DeleteFileA(target);
    }
}

} // namespace

// Returns how many entries were due and not declined, including those whose target path came out
// empty or whose start failed.
uint32_t RunPrograms(uint32_t moment, int kindFilter, int normalRun)
{
    if (g_setup.context.preview || !g_setup.firstEntry)
        return 0;
    uint32_t count = 0;
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; i < g_setup.entryCount && entry; ++i, entry = NextFileEntry(entry)) {
        uint32_t flags = LoadU32(entry + kEntryFlags);
        if (!IsDue(flags, moment, kindFilter, normalRun) || !AskFirst(entry, flags))
            continue;
        count++;
        ResolveTargetPath(entry);
        if (!g_setup.targetPath[0])
            continue;
        char target[kPathSize];
        // ResolveTargetPath leaves its result in the shared g_setup.targetPath; the local copy
        // stays fixed while this entry is handled.
        lstrcpynA(target, g_setup.targetPath, kPathSize);
        if (flags & kEntryView)
            OpenTarget(target);
        else
            RunTarget(entry, flags, target);
    }
    return count;
}

bool HasAfterRebootPrograms()
{
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; i < g_setup.entryCount && entry; ++i, entry = NextFileEntry(entry)) {
        uint32_t flags = LoadU32(entry + kEntryFlags);
        uint32_t moment = MomentOf(flags);
        // Relies on the numeric order of the moments: from kMomentExit on an entry counts without
        // the mark, from kMomentAfterFiles on only with it, as IsDue decides for the continuation.
        if (moment >= kMomentExit ||
            (moment >= kMomentAfterFiles && (flags & kEntryAfterRestart)))
            return true;
    }
    return false;
}

// Rewrites one source file again and again, as another program does while a build packs it, for
// the tests of builds whose sources change under them:
//   source_writer MODE PATH NEW_PATH SEED SIZE PAUSE_MS STOP_EVENT CHANGED_EVENT
// The file holds SourceVersion(SEED, 0, SIZE) when it starts (its caller wrote it there), and its
// rewrite r writes version r % kSourceVersions (source_versions.h), so that the caller knows
// everything that the file ever holds. MODE is how it rewrites it:
//   cut      as a log that is rotated: the file is cut to nothing, then written again a piece
//            (kPiece bytes) at a time up to SIZE bytes; each moment of it is the start of a
//            version
//   inplace  written over from its start in one write of SIZE bytes: its length stays, and each
//            moment of it is a whole version
//   rename   the version written whole into the new file NEW_PATH, which is then moved over PATH
//            (MoveFileEx with MOVEFILE_REPLACE_EXISTING); a move that the system refuses because a
//            reader holds PATH open is tried again until it passes. Each moment of PATH is a
//            whole version. NEW_PATH lies on PATH's volume, outside PATH's folder: a build packs
//            every file that its source folders hold when it starts
// Each step (a cut, a piece, a write, a move) opens the file with every sharing allowed and
// closes it again, as a program that writes now and then does. Between two steps it waits a
// pause drawn from 0 to 2 x PAUSE_MS ms (by a generator of the seed): the other program's pace.
// CHANGED_EVENT (made by the caller) is set after each step that changed PATH. It ends at the
// first pause, or refused move, after STOP_EVENT (made by the caller) is set, and deletes
// NEW_PATH then. Exit code 0 when it ended so, with what it did on the standard output; 1 when a
// step failed, said on the standard error; 2 for a wrong command line or events that are not
// there.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "source_versions.h"

namespace {

// The piece that a rotated log is written in: a log grows a line or a block at a time.
const DWORD kPiece = 64 * 1024;

enum Mode { kCut, kInPlace, kRename };

struct Writer
{
    Mode mode;
    std::string path, newPath;
    uint32_t seed;
    DWORD size;
    DWORD pauseMs;
    HANDLE stop;
    HANDLE changed;
    std::vector<std::vector<uint8_t>> versions;
    uint32_t pace;  // the pauses' generator (xorshift32)
    unsigned rewrites = 0, steps = 0, refused = 0;

    void Fail(const char* what, const std::string& file)
    {
        fprintf(stderr, "source_writer: %s %s: error %lu\n", what, file.c_str(), GetLastError());
    }
    // Waits the pace's next pause: false once the caller asked it to stop.
    bool Pause()
    {
        pace ^= pace << 13;
        pace ^= pace >> 17;
        pace ^= pace << 5;
        DWORD ms = pauseMs ? pace % (2 * pauseMs + 1) : 0;
        return WaitForSingleObject(stop, ms) == WAIT_TIMEOUT;
    }
    void Changed()
    {
        steps++;
        SetEvent(changed);
    }
    // Writes the bytes at the offset of PATH, opened for this step; with cut, PATH ends after
    // them. False when a call failed (said).
    bool WriteAt(DWORD offset, const uint8_t* bytes, DWORD count, bool cut)
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_EXISTING, 0, NULL);
        if (h == INVALID_HANDLE_VALUE) {
            Fail("cannot open", path);
            return false;
        }
        DWORD written = 0;
        bool ok = SetFilePointer(h, (LONG)offset, NULL, FILE_BEGIN) == offset &&
                  (count == 0 || (WriteFile(h, bytes, count, &written, NULL) && written == count)) &&
                  (!cut || SetEndOfFile(h));
        if (!ok)
            Fail(cut ? "cannot write and cut" : "cannot write", path);
        CloseHandle(h);
        return ok;
    }
    // One rewrite with the version's bytes: 1 done, 0 stopped before its end, -1 failed.
    int Rewrite(const std::vector<uint8_t>& bytes)
    {
        switch (mode) {
        case kCut:
            if (!WriteAt(0, nullptr, 0, true))
                return -1;
            Changed();
            for (DWORD at = 0; at < size; at += kPiece) {
                if (!Pause())
                    return 0;
                if (!WriteAt(at, bytes.data() + at, size - at < kPiece ? size - at : kPiece, false))
                    return -1;
                Changed();
            }
            return 1;
        case kInPlace:
            if (!WriteAt(0, bytes.data(), size, false))
                return -1;
            Changed();
            return 1;
        case kRename: {
            const std::string& beside = newPath;
            HANDLE h = CreateFileA(beside.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            DWORD written = 0;
            bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, bytes.data(), size, &written, NULL) && written == size;
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
            if (!ok) {
                Fail("cannot write", beside);
                return -1;
            }
            // A file that another program holds open cannot be replaced: try again until it is
            // closed, or until the caller asks to stop.
            while (!MoveFileExA(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
                DWORD error = GetLastError();
                if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
                    Fail(("cannot move " + beside + " over").c_str(), path);
                    return -1;
                }
                refused++;
                if (WaitForSingleObject(stop, 1) != WAIT_TIMEOUT)
                    return 0;
            }
            Changed();
            return 1;
        }
        }
        return -1;
    }
    // Rewrites until asked to stop: 0 when it was, 1 when a step failed.
    int Run()
    {
        for (uint32_t r = 1;; r++) {
            if (!Pause())
                return 0;
            int done = Rewrite(versions[r % kSourceVersions]);
            if (done < 0)
                return 1;
            if (done == 0)
                return 0;
            rewrites++;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 9) {
        fprintf(stderr, "usage: source_writer cut|inplace|rename PATH NEW_PATH SEED SIZE PAUSE_MS STOP_EVENT "
                        "CHANGED_EVENT\n");
        return 2;
    }
    Writer w;
    if (strcmp(argv[1], "cut") == 0)
        w.mode = kCut;
    else if (strcmp(argv[1], "inplace") == 0)
        w.mode = kInPlace;
    else if (strcmp(argv[1], "rename") == 0)
        w.mode = kRename;
    else {
        fprintf(stderr, "source_writer: no mode %s\n", argv[1]);
        return 2;
    }
    w.path = argv[2];
    w.newPath = argv[3];
    w.seed = (uint32_t)strtoul(argv[4], NULL, 10);
    w.size = (DWORD)strtoul(argv[5], NULL, 10);
    w.pauseMs = (DWORD)strtoul(argv[6], NULL, 10);
    w.stop = OpenEventA(SYNCHRONIZE, FALSE, argv[7]);
    w.changed = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[8]);
    if (!w.stop || !w.changed) {
        fprintf(stderr, "source_writer: no events %s, %s\n", argv[7], argv[8]);
        return 2;
    }
    w.pace = w.seed ? w.seed : 1;
    for (uint32_t k = 0; k < kSourceVersions; k++)
        w.versions.push_back(SourceVersion(w.seed, k, w.size));
    int result = w.Run();
    if (w.mode == kRename)
        DeleteFileA(w.newPath.c_str());
    printf("source_writer: %u rewrites in %u steps; %u moves refused and tried again\n", w.rewrites, w.steps,
           w.refused);
    CloseHandle(w.stop);
    CloseHandle(w.changed);
    return result;
}

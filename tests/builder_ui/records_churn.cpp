// Writes and deletes build records in a loop, as builds that begin and end would, for a test of
// the builds that read them meanwhile:
//   records_churn FOLDER STOP_EVENT READY_EVENT
// Each round makes a record under the builder's records key with a name of a running build's
// form (PID-TIME, a time of its own each round), writes its folder (FOLDER, an existing folder
// that no build uses; with or without a final backslash), its output, its phase and the temporary files of a
// program of many volumes, about 40 values, and deletes the key again at once. While a record is
// there this program holds the mutex by which builds tell a running build, made before the key
// and closed after the key is gone: no build takes one of its records for a killed build's, so
// none settles it, and no file of FOLDER is ever named in one. The event READY_EVENT (made by the
// caller) is set once the first round is done; the loop ends once STOP_EVENT (made by the caller)
// is set or the program that started this one has ended, and no record of this program's is left
// then. Exit code 0 when it ended so; 1 when a step of a round failed (a record that could not be
// written, or that was gone before its own delete: something deleted a running build's record),
// said on the standard error, with its record deleted; 2 for a wrong command line, events that
// are not there or a parent that cannot be waited for.
#include <stdio.h>
#include <windows.h>
#include <tlhelp32.h>
#include <string>

namespace {

const char kRecordsKey[] = "Software\\Vantorel\\Parcelon\\Build files";
const char kRunningMutexPrefix[] = "Vantorel Parcelon build ";
// The record's temporary files: the installation program and its volumes. With its folder, output
// and phase the record has 40 values, about what a build of a program of that many volumes keeps.
const int kFiles = 37;

// The program that started this one, opened to wait for, or null. A process of that id started
// after this one is not it (the id was given again after the parent ended).
HANDLE OpenParent()
{
    DWORD self = GetCurrentProcessId(), parentId = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return NULL;
    PROCESSENTRY32 entry = {sizeof entry};
    for (BOOL more = Process32First(snapshot, &entry); more && !parentId; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == self)
            parentId = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    HANDLE parent = parentId ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parentId) : NULL;
    FILETIME parentStart, ownStart, unused1, unused2, unused3;
    if (parent && (!GetProcessTimes(parent, &parentStart, &unused1, &unused2, &unused3) ||
                   !GetProcessTimes(GetCurrentProcess(), &ownStart, &unused1, &unused2, &unused3) ||
                   CompareFileTime(&parentStart, &ownStart) > 0)) {
        CloseHandle(parent);
        parent = NULL;
    }
    return parent;
}

ULONGLONG Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime;
}

bool SetString(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1) == ERROR_SUCCESS;
}

// One record written, as a build writing a program of kFiles files into folder keeps it; false
// when a value could not be written.
bool WriteRecord(HKEY key, const std::string& folder, ULONGLONG time, int round)
{
    const DWORD writing = 0;
    bool written = SetString(key, "Folder", folder) && SetString(key, "Output", folder + "C.exe") &&
                   RegSetValueExA(key, "Phase", 0, REG_DWORD, (const BYTE*)&writing, sizeof writing) == ERROR_SUCCESS;
    for (int i = 1; written && i <= kFiles; i++) {
        // The first file stands for the installation program, the others for its volumes; each
        // still being written (no length, the time of its last write).
        char name[16], stands[16], text[128];
        snprintf(name, sizeof name, "~bv%02x", i);
        if (i == 1)
            snprintf(stands, sizeof stands, "C.exe");
        else
            snprintf(stands, sizeof stands, "C.D%02d", i - 1);
        snprintf(text, sizeof text, "new %016llX 5A000000 %016llX - %016llX ", (unsigned long long)time,
                 (unsigned long long)(round * 64 + i), (unsigned long long)time);
        written = SetString(key, name, text + folder + stands);
    }
    return written;
}

void SayError(const char* what, const std::string& record, LONG error)
{
    fprintf(stderr, "records_churn: %s %s: error %ld\n", what, record.c_str(), error);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: records_churn FOLDER STOP_EVENT READY_EVENT\n");
        return 2;
    }
    std::string folder = argv[1];
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fprintf(stderr, "records_churn: %s is no folder\n", folder.c_str());
        return 2;
    }
    // A record's folder ends in a backslash.
    if (folder.back() != '\\')
        folder += '\\';
    HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
    if (!stop || !ready) {
        fprintf(stderr, "records_churn: no events %s, %s\n", argv[2], argv[3]);
        return 2;
    }
    HANDLE parent = OpenParent();
    if (!parent) {
        fprintf(stderr, "records_churn: the program that started it cannot be waited for\n");
        return 2;
    }
    HANDLE ends[] = {stop, parent};
    ULONGLONG last = 0;
    int rounds = 0, result = 0;
    while (result == 0 && WaitForMultipleObjects(2, ends, FALSE, 0) == WAIT_TIMEOUT) {
        // A time of its own for each record, so that no two rounds share a name.
        ULONGLONG time = Now();
        last = time > last ? time : last + 1;
        char name[64];
        snprintf(name, sizeof name, "%lu-%08lX%08lX", (unsigned long)GetCurrentProcessId(),
                 (unsigned long)(last >> 32), (unsigned long)(last & 0xFFFFFFFFu));
        std::string path = std::string(kRecordsKey) + "\\" + name;
        HANDLE running = CreateMutexA(NULL, FALSE, (std::string(kRunningMutexPrefix) + name).c_str());
        if (!running) {
            SayError("cannot make the mutex of", name, (LONG)GetLastError());
            result = 1;
            break;
        }
        HKEY key;
        LONG error = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, NULL, 0, KEY_WRITE, NULL, &key, NULL);
        if (error != ERROR_SUCCESS) {
            SayError("cannot make the record", name, error);
            result = 1;
        } else {
            if (!WriteRecord(key, folder, last, rounds)) {
                SayError("cannot write the record", name, (LONG)GetLastError());
                result = 1;
            }
            RegCloseKey(key);
            // Its own delete finds it there: no build deletes a running build's record.
            error = RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
            if (error != ERROR_SUCCESS) {
                SayError(error == ERROR_FILE_NOT_FOUND ? "another program deleted the running record"
                                                       : "cannot delete the record",
                         name, error);
                result = 1;
            }
        }
        CloseHandle(running);
        if (++rounds == 1 && result == 0)
            SetEvent(ready);
    }
    printf("records_churn: %d records written and deleted\n", rounds);
    CloseHandle(parent);
    CloseHandle(stop);
    CloseHandle(ready);
    return result;
}

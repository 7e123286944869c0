// Running the installation program again from a temporary copy: a copy of the stub and the
// header records (without the data area) in the temporary folder, started at once with "/S"
// naming the original file and "/DEL" (installing from removable media), or registered under
// RunOnce with "/B" to run the programs due after a restart.
#pragma once

#include <windows.h>
#include <stdint.h>

// The length of the stub and header records: the record headers are walked from packageStart
// (the position after the package marker), skipping each body, up to the end record; the
// length is the position after its header plus its u32 data-area length. false on a read error
// or when there is no end record.
bool MeasureStubAndHeaders(HANDLE file, uint32_t packageStart, uint32_t* length);

// Copies the first length bytes of from (read from its start) to to. false when they cannot all
// be read or written.
bool CopyFileStart(HANDLE from, HANDLE to, uint32_t length);

// The command line of a relaunched copy: "<copy>" /S "<package>" /DEL. false when it does not
// fit capacity bytes.
bool MakeRelaunchCommand(char* command, uint32_t capacity, const char* copyPath,
                         const char* packagePath);
// The command line of a continuation after a restart: "<copy>" /B<version> /DEL, and " /N" when
// the Launch flag is cleared (version is 1-based). false when it does not fit.
bool MakeContinuationCommand(char* command, uint32_t capacity, const char* copyPath,
                             int32_t version, bool launch);

// Starts the program at path (also its application name) with the command line, shown as show
// says, without waiting. false when it could not be started.
bool LaunchProgram(const char* path, const char* command, int show);

// Stores command under RunOnce (HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER) as the first free
// value "QxLaunch%3.3d", counting upward from *counter (advanced on every try, below 100).
// false when neither key opens or every name is taken.
bool RegisterRunOnceCommand(const char* command, uint32_t* counter);

const char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const uint32_t kRunOnceNameLimit = 100;

// RelaunchFromTemp: writes the temporary copy "_inst%d.exe" and starts it (afterRestart 0) or
// registers it for the run after a restart (afterRestart 1). true when the copy was started or
// registered (a continuation that finds no RunOnce key still counts); false when the copy could
// not be written whole, and then no copy is left behind.
bool RelaunchFromTemp(int show, int afterRestart);

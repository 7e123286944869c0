// Installation programs that really run: the built Setup stub with a test's package behind it,
// started as a process of its own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "guitest.h"
#include "package_fixture.h"

namespace runsupport {

// The full Windows path of a name relative to the current folder.
std::string FullPath(const std::string& name);

// Writes the x86-64 Setup stub (from the bin folder) followed by the package at path (volume
// files beside it as the package asks).
void WriteInstaller(const std::string& path, fixture::Package& package);
// The same with the package's bytes taken from an installation program file as it stands.
void WriteInstallerFrom(const std::string& path, const std::string& installer);

// Starts the program with arguments (the path quoted, and also the application name); the
// process handle (the caller closes it), or null.
HANDLE StartProcess(const std::string& path, const std::string& arguments);

// Starts the program with arguments (the path quoted), waits for it and returns its exit code;
// one that does not end within the timeout is ended with what it started, and the result says so
// (guitest::WaitForExit); 0xDEADBEEF, said, when it did not start.
guitest::ExitCode RunProgram(const std::string& path, const std::string& arguments, DWORD timeoutMs = 60000);

}  // namespace runsupport

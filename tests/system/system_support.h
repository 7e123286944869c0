// Helpers of the system-integration tests: the fixtures built beside the tests, registry and
// text reads, the RunOnce values of a run, and a local web server.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "guitest.h"

namespace systest {

// A test with a fresh folder of its own (named by the test, for the package) and the install
// folder "target\" inside it, created. The current folder, which running programs and creating
// folders move, is put back afterwards.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string folder_, target_;

private:
    char current_[MAX_PATH];
};

// A fixture built into the bin folder (sysfx_...), by its file name.
std::string Fixture(const std::string& name);
// The file's bytes as text ("" when missing).
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);

// A string value ("<missing>" when the key or value is absent, "<dword N>" for a number).
std::string RegValue(HKEY root, const std::string& key, const std::string& name);
bool RegKeyExists(HKEY root, const std::string& key);
void RegSetString(HKEY root, const std::string& key, const std::string& name,
                  const std::string& value);
void RegSetNumber(HKEY root, const std::string& key, const std::string& name, DWORD value);

// What the registration fixtures last recorded for the library at path (see
// registration_fixture.c), or "<missing>".
std::string RegistrationRecord(const std::string& path);

// The RunOnce values (under both roots) whose data contains text, as data strings; they are
// deleted when remove is set.
std::vector<std::string> RunOnceCommands(const std::string& text, bool remove);

// Starts a command line; false when it cannot be started. *process receives the process handle
// (the caller closes it; null for a program of the host system, which Wine starts without one).
bool StartCommand(const std::string& commandLine, HANDLE* process);
// Runs a command line and waits for it as guitest::WaitForExit does: its exit code (one that does
// not end within the timeout is ended, and the result says so).
guitest::ExitCode RunCommand(const std::string& commandLine, DWORD timeoutMs = 60000);

// The SetupSettings body with the download base as its string.
std::vector<uint8_t> SettingsWithDownloadBase(uint32_t flags, const std::string& base);

// The local web server (tests/support/web_server.py) serving root, for the life of the object.
class WebServer {
public:
    explicit WebServer(const std::string& root);
    ~WebServer();
    bool Running() const { return port_ != 0; }
    std::string Url(const std::string& path) const;   // "http://127.0.0.1:<port>/<path>"
    std::vector<std::string> Requests() const;       // request paths so far

private:
    std::string work_;
    int port_ = 0;
};

}  // namespace systest

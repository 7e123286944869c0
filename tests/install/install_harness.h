// Installing fixture packages with the engine inside the test program: the package is written,
// read as the installation program reads its own file, and installed into a test folder.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "package_fixture.h"

namespace harness {

// The folder of the running test (created when missing), with a trailing backslash.
std::string WorkFolder(const std::string& name);

// An entry installed from the data area into the install folder.
fixture::Entry FileEntry(const std::string& name, const std::vector<uint8_t>& data,
                         uint32_t flags = 0xFE000);
// An entry whose stored size and checksum are given: its data is packed into the package's extra
// data-area bytes (place such entries before any entry whose data the writer packs itself, or
// alone).
fixture::Entry StoredEntry(const std::string& name, const std::vector<uint8_t>& data,
                           uint32_t size, uint32_t checksum, fixture::Package& package);
// Bytes that do not compress to nothing.
std::vector<uint8_t> Bytes(size_t n, uint32_t seed);

// A version whose message texts are the builder's defaults for the questions the engine asks
// (so that a question shows a readable box) and whose title names the message boxes.
fixture::Version Version(const std::vector<fixture::Entry>& entries);

struct Options {
    bool continueAfterErrors = false;   // "/R"
    bool registerUnchanged = false;     // "/F"
    bool silent = true;
};

// Writes the package as <folder>setup.exe and reads it as the installation program does; the
// install folder becomes folder + "target\". false when the package cannot be read.
bool LoadPackage(fixture::Package& package, const std::string& folder, const Options& options);
// The install folder of the loaded package.
std::string InstallFolder();
// Frees what LoadPackage read.
void UnloadPackage();

struct Result {
    int errorState;
    std::string errorArgument;
    std::vector<uint16_t> status;   // EntryStatus of every entry of the version
    bool rebootNeeded;
};
// The engine's outcome for the loaded version.
Result Outcome();

// LoadPackage, InstallSilently, Outcome, UnloadPackage.
Result Install(fixture::Package& package, const std::string& folder, const Options& options = {});

// A thread that answers the next message box titled title with the button id, and records its
// text; Join waits for it (at most a few seconds).
struct BoxAnswerer {
    BoxAnswerer(const char* title, int button);
    ~BoxAnswerer();
    std::string Join();
    HANDLE thread;
    std::string title, text;
    int button;
    bool answered = false;
};

}  // namespace harness

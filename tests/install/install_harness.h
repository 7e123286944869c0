// Installing fixture packages with the engine inside the test program: the package is written,
// read as the installation program reads its own file, and installed into a test folder.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "package_fixture.h"
#include "test_bytes.h"

namespace harness {

// An entry installed from the data area into the install folder.
fixture::Entry FileEntry(const std::string& name, const std::vector<uint8_t>& data,
                         uint32_t flags = 0xFE000);
// An entry whose stored size and checksum are given: its data is packed into the package's extra
// data-area bytes, which the writer puts behind the data it packs itself. Its offset counts from
// the start of those bytes, so every entry of the package with data must be made this way.
fixture::Entry StoredEntry(const std::string& name, const std::vector<uint8_t>& data,
                           uint32_t size, uint32_t checksum, fixture::Package& package);

// The bytes of a small library whose registration entry point succeeds (the executable
// fixtures' regserver.dll), for entries marked for registration.
std::vector<uint8_t> RegisteringLibrary();

// A version whose message texts are the builder's defaults for the questions the engine asks
// (so that a question shows a readable box) and whose title names the message boxes.
fixture::Version Version(const std::vector<fixture::Entry>& entries);

struct Options {
    bool continueAfterErrors = false;   // "/R"
    bool registerUnchanged = false;     // "/F"
    bool silent = true;
};

// Writes the package as <folder>setup.exe and reads it as the installation program does, from a
// fresh state (setuptest::ResetSetup); the install folder becomes folder + "target\". false
// when the package cannot be read.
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
    std::string uninstallerPath;    // where the uninstall data goes (empty: none)
    bool writeProtectedTargets;     // the checks found a read-only target
};
// The engine's outcome for the loaded version.
Result Outcome();

// LoadPackage, InstallSilently, Outcome, UnloadPackage; the current folder, which the engine
// moves while it creates folders, is put back.
Result Install(fixture::Package& package, const std::string& folder, const Options& options = {});

}  // namespace harness

/*
 * Builds package entries, loads a package into the shared g_setup state, runs the engine on it and
 * copies what the engine left there into a plain Result. LoadPackage has to come first because it
 * resets that state, and Outcome has to come before UnloadPackage because it walks the loaded
 * entry records. As g_setup is global, one package is loaded at a time.
 */
#include "install_harness.h"

#include <string.h>

#include "install.h"
#include "package.h"
#include "setup_test_support.h"
#include "package_format.h"
#include "package_records.h"
#include "state.h"
#include "testio.h"

namespace harness {

fixture::Entry FileEntry(const std::string& name, const std::vector<uint8_t>& data, uint32_t flags)
{
    fixture::Entry e;
    e.strings[0] = name;
    e.data = data;
    e.hasData = true;
    e.flags = flags;
    return e;
}

fixture::Entry StoredEntry(const std::string& name, const std::vector<uint8_t>& data,
                           uint32_t size, uint32_t checksum, fixture::Package& package)
{
    fixture::Entry e = FileEntry(name, {});
    std::vector<uint8_t> stream = fixture::PackedStream(data, kPackedZlib);
    e.keepValues = true;
    // Taken before the stream is appended, so it is where the stream will begin: with 100 extra
    // bytes present and a 40-byte stream, this entry gets 100 and the next one 140.
    e.offset = (uint32_t)package.extraData.size();
    e.packed = (uint32_t)stream.size();
    // Size and checksum come from the caller, not from data, so a test can store values that
    // disagree with the stream.
    e.size = size;
    e.checksum = checksum;
    package.extraData.insert(package.extraData.end(), stream.begin(), stream.end());
    return e;
}

std::vector<uint8_t> RegisteringLibrary()
{
    // The test programs lie in build\bin, the fixtures in build\fixtures.
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string bin(path, n);
    // Keeps the last backslash: "C:\build\bin\t.exe" becomes "C:\build\bin\".
    bin.erase(bin.find_last_of('\\') + 1);
    return ReadFileBytes(bin + "..\\fixtures\\pe64\\regserver.dll");
}

fixture::Version Version(const std::vector<fixture::Entry>& entries)
{
    fixture::Version v;
    v.title = "Engine fixture";
    v.entries = entries;
    std::vector<std::string>& messages = v.texts[kTextGroupMessages];
    // The highest index used below is 32, hence 33 slots; those not assigned stay empty strings.
    messages.resize(33);
    messages[0] = "Engine fixture";
    messages[29] = "%s\n\nThis file exists and is a more recent version than the file to install.";
    messages[30] = "%s\n\nThis file exists and is a different language than the file to install.";
    messages[32] = "Data error in the following file:\n%s\n\nDo you want to continue anyway?";
    return v;
}

bool LoadPackage(fixture::Package& package, const std::string& folder, const Options& options)
{
    setuptest::ResetSetup();
    // The two switches are set after the reset, which would otherwise undo them.
    g_setup.continueAfterErrors = options.continueAfterErrors;
    g_setup.registerUnchanged = options.registerUnchanged;
    if (!setuptest::WriteAndRead(folder + "setup.exe", package))
        return false;
    g_setup.context.silent = options.silent;
    std::string target = folder + "target\\";
    lstrcpynA(g_setup.installFolder, target.c_str(), MAX_PATH);
    return true;
}

std::string InstallFolder()
{
    return g_setup.installFolder;
}

Result Outcome()
{
    Result r;
    r.errorState = int(g_setup.context.errorState);
    r.errorArgument = g_setup.errorArgument;
    r.rebootNeeded = g_setup.context.rebootNeeded != 0;
    r.uninstallerPath = g_setup.uninstallerPath;
    r.writeProtectedTargets = g_setup.writeProtectedTargets != 0;
    const uint8_t* entry = g_setup.firstEntry;
    // An entry's status is read from its kEntryKind field, so status[i] belongs to the i-th entry
    // in package order.
    for (uint32_t i = 0; i < g_setup.entryCount; ++i, entry = NextFileEntry(entry))
        r.status.push_back(LoadU16(entry + kEntryKind));
    return r;
}

void UnloadPackage()
{
    DeleteDelayedFiles();
    FreePackageRecords();
}

Result Install(fixture::Package& package, const std::string& folder, const Options& options)
{
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    Result r;
    if (!LoadPackage(package, folder, options)) {
        // -1 marks a package that could not be read. Result gives its plain fields no initial
        // values, so they are filled in here.
        r.errorState = -1;
        r.rebootNeeded = false;
        r.writeProtectedTargets = false;
        return r;
    }
    InstallSilently();
    // Outcome copies strings and statuses by value, so r stays valid once the records are freed.
    r = Outcome();
    UnloadPackage();
    SetCurrentDirectoryA(current);
    return r;
}

}  // namespace harness

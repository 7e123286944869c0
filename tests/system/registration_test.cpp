// Registration of installed components: libraries that register themselves (one succeeds, one
// fails, one raises an exception), registry scripts and a type library, at once and at the
// restart.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "install_harness.h"
#include "package_records.h"
#include "setup_test_support.h"
#include "system_support.h"
#include "testio.h"

using systest::Fixture;
using systest::RegistrationRecord;
using systest::RegValue;

namespace {

// Installs small one-version packages whose entries carry the register flag, then judges the
// outcome by the registry, the installed bytes and the status of each entry. Component builds an
// entry, Install packs and runs it, and the fixture libraries leave a record under their own path
// that tells which entry point ran last. Files held open push their replacement to the restart,
// which SimulateRestart plays out within the test. Registry values outlive an installation, so
// tests that depend on a clean start delete or overwrite them first.
const char kTypeLibKey[] = "TypeLib\\{6B1F3C52-0D7E-4B6A-9A3E-2F4C8D9E1A07}\\1.0\\0\\win64";

std::vector<uint8_t> FixtureBytes(const std::string& name)
{
    // An unreadable fixture is reported without stopping the test, since a gtest ASSERT cannot be
    // used in a function that returns a value.
    std::vector<uint8_t> bytes = ReadFileBytes(Fixture(name));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// The flags argument replaces the default whole, so a caller adding a flag must repeat 0xFE000;
// kEntryRegister is added either way. With secondFlags 0 the component is a library that registers
// itself.
fixture::Entry Component(const std::string& name, const std::vector<uint8_t>& data,
                         uint32_t secondFlags = 0, uint32_t flags = 0xFE000)
{
    fixture::Entry e = harness::FileEntry(name, data, flags | kEntryRegister);
    e.secondFlags = secondFlags;
    return e;
}

std::string TypeLibPath()
{
    return RegValue(HKEY_CLASSES_ROOT, kTypeLibKey, "");
}

// Held open without delete sharing: a replacement waits for the restart.
HANDLE Hold(const std::string& path)
{
    // The file must already exist, and the caller closes the handle.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// The restart, as far as the installation cares: the pending replacements of the folder are
// carried out, then the RunOnce commands that name it run.
void SimulateRestart(const std::string& folder)
{
    HKEY key;
    // A failed ASSERT leaves only this function; the checks after the call still run.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager",
                            0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    std::vector<char> value(65536);
    DWORD size = (DWORD)value.size(), type;
    std::vector<std::string> strings;
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type,
                         reinterpret_cast<BYTE*>(value.data()), &size) == ERROR_SUCCESS) {
        // The strings lie end to end, each with its terminator, and an empty one is a valid member
        // (a deletion has an empty destination). The walk therefore goes by size and does not stop
        // at the first empty string: "ab" advances i by 3, an empty string by 1.
        for (DWORD i = 0; i < size;) {
            std::string s(value.data() + i);
            strings.push_back(s);
            i += (DWORD)s.size() + 1;
        }
    }
    RegCloseKey(key);
    // Source and destination alternate. The list's closing empty string has no partner and is left
    // out: two pairs give 5 strings, and i stops at 4 because 5 < 5 is false.
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        std::string from = strings[i], to = strings[i + 1];
        if (from.rfind("\\??\\", 0) == 0)
            from = from.substr(4);
        if (!to.empty() && to[0] == '!')
            to = to.substr(1);
        if (to.rfind("\\??\\", 0) == 0)
            to = to.substr(4);
        // Replacements pending for other folders are left alone, as are deletions. The registry
        // value itself is not changed.
        if (from.find(folder) == 0 && !to.empty())
            MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    // The moves must be done by now: a registration command names the final path, where the new
    // library has to lie already.
    for (const std::string& command : systest::RunOnceCommands(folder, true))
        EXPECT_EQ(systest::RunCommand(command), 0u) << command;
}

class Registration : public systest::FolderTest {
protected:
    // Each call builds a fresh package, but calls within one test share the target folder and the
    // registry.
    harness::Result Install(const std::vector<fixture::Entry>& entries,
                            const harness::Options& options = {})
    {
        fixture::Package package;
        package.versions = {harness::Version(entries)};
        return harness::Install(package, folder_, options);
    }
};

TEST_F(Registration, LibrariesByTheirOwnEntryPoint)
{
    // A component whose entry point fails or raises counts as registered: the installation
    // goes on and completes (the file after it is installed too).
    struct {
        const char* fixture;
        // The failing libraries write "attempted" before they fail, so the record proves that
        // their entry point was really called.
        const char* record;
    } cases[] = {
        {"sysfx_regok.dll", "registered"},
        {"sysfx_regfail.dll", "attempted"},
        {"sysfx_regraise.dll", "attempted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string target = target_ + c.fixture;
        // Named after the case, so that a file left by an earlier round cannot satisfy the check.
        std::string after = std::string("after ") + c.fixture + ".txt";
        harness::Result r = Install({Component(c.fixture, FixtureBytes(c.fixture)),
                                     harness::FileEntry(after, {'a'})});
        EXPECT_EQ(RegistrationRecord(target), c.record);
        EXPECT_EQ(r.errorState, 0) << r.errorArgument;
        // Both entries end with 25, whether or not the registration succeeded.
        EXPECT_EQ(r.status, (std::vector<uint16_t>{25, 25}));
        EXPECT_EQ(FixtureBytes(c.fixture), ReadFileBytes(target));
        EXPECT_TRUE(systest::Exists(target_ + after));
    }
}

TEST_F(Registration, ScriptsAndTypeLibraries)
{
    const std::string key = "Software\\Borvane Tests\\Script";
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    std::string script = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + key + "]\r\n\"Imported\"=\"yes\"\r\n";
    harness::Result r = Install({
        Component("settings.reg", std::vector<uint8_t>(script.begin(), script.end()),
                  kEntryRegistryScript),
        Component("types.tlb", FixtureBytes("sysfx_regtest.tlb"), kEntryTypeLibrary),
    });
    ASSERT_EQ(r.errorState, 0) << r.errorArgument;
    EXPECT_EQ(RegValue(HKEY_CURRENT_USER, key, "Imported"), "yes");
    EXPECT_EQ(TypeLibPath(), target_ + "types.tlb");
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());

    // Files that are not what their flags say are installed unregistered: a script that is no
    // registry script is not imported; a type library that cannot be loaded is handed to the
    // registration tool, which the system does not have.
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    // The same key and value as the script above but without its REGEDIT4 line, so an import would
    // show in the final check.
    std::string notScript = "[HKEY_CURRENT_USER\\" + key + "]\r\n\"Imported\"=\"yes\"\r\n";
    struct {
        const char* name;
        std::vector<uint8_t> data;
        uint32_t secondFlags;
    } failing[] = {{"not a script.reg", std::vector<uint8_t>(notScript.begin(), notScript.end()),
                    kEntryRegistryScript},
                   {"not a library.tlb", {'n', 'o', 'p', 'e'}, kEntryTypeLibrary}};
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        harness::Result f = Install({Component(c.name, c.data, c.secondFlags)});
        EXPECT_EQ(f.errorState, 0) << f.errorArgument;
        EXPECT_EQ(f.status, (std::vector<uint16_t>{25}));
        EXPECT_EQ(c.data, ReadFileBytes(target_ + c.name));
    }
    EXPECT_EQ(RegValue(HKEY_CURRENT_USER, key, "Imported"), "<missing>");
}

TEST_F(Registration, InUseComponentsRegisterAfterTheRestartUnderTheirFinalNames)
{
    std::vector<uint8_t> oldLibrary = FixtureBytes("sysfx_regok.dll");
    std::vector<uint8_t> newLibrary = oldLibrary;
    // The added bytes also make the contents differ, which lets the comparison after the restart
    // tell the new file from the old.
    newLibrary.insert(newLibrary.end(), {'v', '2'});   // behind the image: still the same library
    std::string library = target_ + "component.dll", types = target_ + "types.tlb";
    WriteFileBytes(library, oldLibrary);
    WriteFileBytes(types, std::vector<uint8_t>{'o', 'l', 'd'});
    HANDLE heldLibrary = Hold(library), heldTypes = Hold(types);
    ASSERT_NE(heldLibrary, INVALID_HANDLE_VALUE);

    harness::Result r = Install({Component("component.dll", newLibrary),
                                 Component("types.tlb", FixtureBytes("sysfx_regtest.tlb"),
                                           kEntryTypeLibrary)});
    // Released before the simulated restart, because a file open without delete sharing cannot be
    // replaced.
    CloseHandle(heldLibrary);
    CloseHandle(heldTypes);
    ASSERT_EQ(r.errorState, 0) << r.errorArgument;
    // Entries whose target is in use end with 500, where those written directly end with 25.
    EXPECT_EQ(r.status, (std::vector<uint16_t>{500, 500}));
    // The library records under the path it was loaded from, so this entry comes from the old copy
    // at its final place.
    EXPECT_EQ(RegistrationRecord(library), "unregistered") << "the old library gives way at once";
    EXPECT_EQ(TypeLibPath(), types) << "registered under its final name, not the temporary one";
    std::vector<std::string> commands = systest::RunOnceCommands(library, false);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], "regsvr32 /s \"" + library + "\"");

    SimulateRestart(target_);
    EXPECT_EQ(ReadFileBytes(library), newLibrary);
    // The change from "unregistered" shows that the RunOnce command ran and loaded the library
    // from its final path.
    EXPECT_EQ(RegistrationRecord(library), "registered");
}

TEST_F(Registration, UnchangedLibrariesRegisterAgainOnlyWhenAsked)
{
    std::vector<uint8_t> bytes = FixtureBytes("sysfx_regok.dll");
    std::string library = target_ + "same.dll";
    for (bool again : {false, true}) {
        SCOPED_TRACE(again ? "/F" : "no /F");
        WriteFileBytes(library, bytes);
        // A planted value tells a library left alone from one registered anew; without it, a
        // record from an earlier registration would look the same.
        systest::RegSetString(HKEY_CURRENT_USER, "Software\\Borvane Tests\\Registration", library,
                              "before");
        harness::Options options;
        options.registerUnchanged = again;
        harness::Result r =
            Install({Component("same.dll", bytes, 0, 0xFE000 | kEntryOnlyIfMissing)}, options);
        EXPECT_EQ(r.errorState, 0);
        // The file is present already, so the entry ends with 501 in both rounds; registering it
        // again does not alter the status.
        EXPECT_EQ(r.status, (std::vector<uint16_t>{501}));
        EXPECT_EQ(RegistrationRecord(library), again ? "registered" : "before");
    }
}

}  // namespace

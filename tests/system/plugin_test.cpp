// The plug-in library: loaded from the package, called at every hook with its arguments, and able
// to refuse or change what the hooks allow.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "entry_lists.h"
#include "install.h"
#include "install_harness.h"
#include "integration.h"
#include "pages.h"
#include "plugin.h"
#include "setup_test_support.h"
#include "state.h"
#include "system_support.h"
#include "testio.h"

using systest::ReadText;
using systest::RegValue;

namespace {

const char kKey[] = "Software\\Borvane Tests\\Plugin";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

// The hook numbers of the log's lines, in order.
std::string Hooks(const std::vector<std::string>& lines)
{
    std::string hooks;
    for (const std::string& l : lines)
        hooks += l.substr(0, 1);
    return hooks;
}

// The same without the target hook (called wherever a target is worked out) and with repeats
// of one hook counted once.
std::string Order(const std::vector<std::string>& lines)
{
    std::string order;
    for (char c : Hooks(lines))
        if (c != '5' && (order.empty() || order.back() != c))
            order += c;
    return order;
}

class Plugin : public systest::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        log_ = folder_ + "hooks.log";
    }
    // A package carrying the test plug-in, configured by the lines of its PluginData block.
    fixture::Package PackageWith(fixture::Version version, const std::string& settings)
    {
        fixture::Package package;
        std::vector<uint8_t> image = ReadFileBytes(systest::Fixture("sysfx_plugin.dll"));
        EXPECT_FALSE(image.empty());
        package.pluginImage.assign(4, 0);
        package.pluginImage.insert(package.pluginImage.end(), image.begin(), image.end());
        std::string data = "log=" + log_ + "\n" + settings;
        package.pluginData.assign(data.begin(), data.end());
        package.versions = {version};
        return package;
    }
    std::string log_;
};

TEST_F(Plugin, ReceivesEveryHookWithItsArguments)
{
    std::string key = std::string(kKey) + "\\Args";
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    std::string placed = folder_ + "placed by plugin.txt";
    fixture::Version v = harness::Version(
        {harness::FileEntry("plain.txt", {'p'}), harness::FileEntry("plugin_target.txt", {'t'})});
    v.iniEntries = fixture::IniEntryListBody(
        {{0, "#InstallDir#\\a.ini", "Sec", "PluginChanged", "original value"},
         {0, "#InstallDir#\\a.ini", "Sec", "Untouched", "as given"}});
    v.registryEntries = fixture::RegistryEntryListBody({{1, 0, key, "PluginNumber", "text"},
                                                        {1, 0, key, "PluginCut", "abcdef"},
                                                        {1, kRegistryNumber, key, "Plain", "12"}});
    v.textFileEdits = fixture::TextFileEditListBody(
        {{0, kTextAppend, "#InstallDir#\\notes.txt", "kept", ""},
         {0, kTextAppend, "#InstallDir#\\notes.txt", "VETO this", ""}});
    fixture::Package package = PackageWith(v, "target=" + placed + "\nfolder=42\n");

    ASSERT_TRUE(harness::LoadPackage(package, folder_, {}));
    LoadPlugin();
    EXPECT_NE(g_setup.pluginModule, nullptr);
    std::string temporary = g_setup.pluginPath;
    EXPECT_TRUE(systest::Exists(temporary)) << "written to a temporary file";
    // The install-folder check of the Directory page (and of BeginInstall) asks hook 9, whose
    // answer is the message number; the folder is left as the check found it.
    std::string installFolder = g_setup.installFolder;
    EXPECT_EQ(PrepareInstallFolder(), 42);
    lstrcpynA(g_setup.installFolder, installFolder.c_str(), MAX_PATH);
    // The folder counts as checked, as after the Directory page: the installation does not ask
    // the folder hook again (its 42 would stop it as a message number).
    g_setup.folderSpaceChecked = 1;
    InstallSilently();
    harness::Result r = harness::Outcome();
    UnloadPlugin();
    harness::UnloadPackage();
    EXPECT_FALSE(systest::Exists(temporary)) << "deleted at the release";
    ASSERT_EQ(r.errorState, 0) << r.errorArgument;

    std::vector<std::string> lines = Lines(ReadText(log_));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Order(lines), "19346782")
        << "load, folder check, begin, end, the entries in their order, unload";
    std::string iniPath = target_ + "a.ini";
    EXPECT_EQ(lines[0], "1 0 versions=1 data=" + std::to_string(package.pluginData.size()) +
                            " package=" + folder_ + "setup.exe");
    EXPECT_EQ(lines[1], "9 0");
    auto has = [&](const std::string& line) {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    };
    EXPECT_TRUE(has("3 0 version=0 folder=" + target_));
    EXPECT_TRUE(has("5 size=260 name=plain.txt"));
    EXPECT_TRUE(has("5 size=260 name=plugin_target.txt"));
    EXPECT_TRUE(has("6 " + iniPath + "|Sec|PluginChanged|original value"));
    EXPECT_TRUE(has("6 " + iniPath + "|Sec|Untouched|as given"));
    EXPECT_TRUE(has("7 ffffffff80000001|" + key + "|PluginNumber|1|4|text"));
    EXPECT_TRUE(has("7 ffffffff80000001|" + key + "|PluginCut|1|6|abcdef"));
    EXPECT_TRUE(has("7 ffffffff80000001|" + key + "|Plain|4|4|"));
    EXPECT_TRUE(has("8 " + target_ + "notes.txt|0|kept|4"));
    EXPECT_TRUE(has("8 " + target_ + "notes.txt|4|VETO this|9"));
    EXPECT_TRUE(has("4 0 error=0"));
    EXPECT_EQ(lines.back(), "2 0");

    // What the hooks changed.
    EXPECT_EQ(ReadText(placed), "t") << "hook 5 chose the target";
    EXPECT_FALSE(systest::Exists(target_ + "plugin_target.txt"));
    char value[64];
    GetPrivateProfileStringA("Sec", "PluginChanged", "", value, sizeof value, iniPath.c_str());
    EXPECT_STREQ(value, "changed");
    GetPrivateProfileStringA("Sec", "Untouched", "", value, sizeof value, iniPath.c_str());
    EXPECT_STREQ(value, "as given");
    EXPECT_EQ(RegValue(HKEY_CURRENT_USER, key, "PluginNumber"), "<dword 77>");
    EXPECT_EQ(RegValue(HKEY_CURRENT_USER, key, "PluginCut"), "ab");
    EXPECT_EQ(RegValue(HKEY_CURRENT_USER, key, "Plain"), "<dword 12>");
    EXPECT_EQ(ReadText(target_ + "notes.txt"), "kept") << "hook 8 cancelled the second write";
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    DeleteFileA(placed.c_str());
}

TEST_F(Plugin, RefusesTheInstallationAndHearsAnAbort)
{
    fixture::Package package =
        PackageWith(harness::Version({harness::FileEntry("a.txt", {'a'})}), "veto=1\n");
    ASSERT_TRUE(harness::LoadPackage(package, folder_, {}));
    LoadPlugin();
    EXPECT_EQ(BeginInstall(), 0) << "hook 3 answered 0";
    EXPECT_FALSE(systest::Exists(target_ + "a.txt"));
    // An installation stopped by the user: hook 4 hears -1.
    g_setup.installing = 1;
    AbortInstall();
    UnloadPlugin();
    harness::UnloadPackage();
    std::vector<std::string> lines = Lines(ReadText(log_));
    // Load, the folder check of the installation's start, begin (refused), abort, unload.
    EXPECT_EQ(Order(lines), "19342");
    EXPECT_EQ(lines[lines.size() - 2], "4 -1 error=0");
}

TEST_F(Plugin, WithoutAPluginEveryHookGivesItsDefault)
{
    fixture::Package package;
    package.versions = {harness::Version({})};
    ASSERT_TRUE(harness::LoadPackage(package, folder_, {}));
    LoadPlugin();
    EXPECT_EQ(g_setup.pluginModule, nullptr);
    for (int hook = 1; hook <= 9; ++hook) {
        EXPECT_EQ(CallPluginHook(hook, nullptr, 1), 1) << hook;
        EXPECT_EQ(CallPluginHook(hook, nullptr, 0), 0) << hook;
    }
    UnloadPlugin();
    harness::UnloadPackage();

    // An image that is no library is ignored, and its temporary file does not stay.
    package.pluginImage.assign(64, 'x');
    ASSERT_TRUE(harness::LoadPackage(package, folder_, {}));
    LoadPlugin();
    EXPECT_EQ(g_setup.pluginModule, nullptr);
    EXPECT_EQ(g_setup.pluginPath[0], 0);
    EXPECT_EQ(CallPluginHook(kHookBeginInstall, nullptr, 1), 1);
    harness::UnloadPackage();
}

}  // namespace

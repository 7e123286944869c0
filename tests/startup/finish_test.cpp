// Completing the uninstaller: the FileList of what the installation recorded, the version's
// prepared records with the installed-programs key under the root actually used, and the final
// end record; read back with the uninstaller's own reader.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include "file_io.h"
#include "finish.h"
#include "install.h"
#include "package.h"
#include "package_fixture.h"
#include "package_format.h"
#include "package_records.h"
#include "state.h"
#include "testio.h"
#include "uninstall_data.h"

namespace {

std::string FullPath(const std::string& name)
{
    char full[MAX_PATH];
    GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
    return full;
}

std::vector<uint8_t> Record(uint16_t id, uint16_t flags, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out(8);
    EncodeRecordHeader({id, flags, static_cast<uint32_t>(body.size())}, out.data());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> CountedList(uint32_t root, const std::string& path)
{
    std::vector<uint8_t> body(10 + path.size());
    StoreU32(body.data(), 1);
    StoreU32(body.data() + 4, root);
    StoreU16(body.data() + 8, static_cast<uint16_t>(path.size()));
    memcpy(body.data() + 10, path.data(), path.size());
    return body;
}

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Finish Test";

fixture::Entry MakeEntry(const std::string& name, uint32_t flags, uint32_t folderType)
{
    fixture::Entry e;
    e.strings[0] = name;
    e.flags = 0xFE000 | flags;
    e.folderType = folderType;
    e.hasData = true;
    e.data = {1, 2, 3};
    return e;
}

class CompleteUninstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installFolder = FullPath("finish\\inst") + "\\";
        CreateDirectoryA(FullPath("finish").c_str(), nullptr);
        fixture::Package package;
        fixture::Version version;
        version.title = "Finish Test";
        version.installFolder = installFolder;
        // Entry statuses are set below, as the engine leaves them.
        version.entries = {
            MakeEntry("Uninstal.exe", 0, 0),          // the uninstaller: status 0
            MakeEntry("hello.exe", 0, 0),             // 25
            MakeEntry("docs\\readme.txt", 0, 0),      // 501
            MakeEntry("denied.txt", 0, 0),            // 27
            MakeEntry("excluded.txt", 0x80, 0),       // 25, not recorded
            MakeEntry("data\\", 0x200, 0),            // folder only
            // Names spelled with a "." component and with doubled and forward separators,
            // which the uninstaller would take for damage: recorded as the file system reads them.
            MakeEntry("docs\\.\\notes.txt", 0, 0),      // 25
            MakeEntry("docs//sub\\\\deep.txt", 0, 0),   // 25
            MakeEntry("shared.dll", 0x1401, 1),       // 23, in the Windows folder
        };
        version.entries[0].kind = kEntryKindUninstaller;
        package.uninstallerImage = fixture::UninstallerImage();
        version.uninstallData = Record(kRecordUninstallSettings, 0, std::vector<uint8_t>(12, 0));
        std::vector<uint8_t> list =
            Record(kRecordRegistryList, 0, CountedList(kRegistryRootLocalMachine, kUninstallKey));
        version.uninstallData.insert(version.uninstallData.end(), list.begin(), list.end());
        package.versions.push_back(version);
        std::string path = FullPath("finish\\setup.exe");
        fixture::Write(path, package);

        InitSetupState();
        strcpy(g_setup.packagePath, path.c_str());
        ASSERT_TRUE(ReadPackageHeader());
        const uint16_t statuses[] = {0, 25, 501, 27, 25, 0, 25, 25, 23};
        uint8_t* entry = const_cast<uint8_t*>(g_setup.firstEntry);
        ASSERT_EQ(g_setup.entryCount, 9u);
        for (uint16_t status : statuses) {
            StoreU16(entry + kEntryKind, status);
            entry = const_cast<uint8_t*>(NextFileEntry(entry));
        }
        // The uninstaller's folder spelled another way: the entries inside it are still
        // recorded relative to it.
        strcpy(g_setup.uninstallerFolder, (FullPath("finish") + "\\x\\..\\.\\inst\\").c_str());

        // The installed uninstaller: an image, the builder's texts and an unfinished end.
        image.assign(300, 0xCC);
        uninstaller = image;
        std::vector<uint8_t> texts = {1, 0, 1, 0, 2, 0, 'h', 'i'};
        std::vector<uint8_t> textRecord = Record(kRecordTextList, 0, texts);
        std::vector<uint8_t> end = Record(kRecordEnd, 0, {});
        uninstaller.insert(uninstaller.end(), textRecord.begin(), textRecord.end());
        uninstaller.insert(uninstaller.end(), end.begin(), end.end());
        uninstallerPath = FullPath("finish\\Uninstal.exe");
        WriteFileBytes(uninstallerPath, uninstaller);
    }

    void TearDown() override { FreePackageRecords(); }

    // Completes the uninstaller and reads its data back with the uninstaller's reader.
    void CompleteAndLoad(const char* key, HKEY root, UninstallTables* tables)
    {
        HANDLE file = OpenFileHandle(uninstallerPath.c_str(), kOpenReadWrite);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(CompleteUninstaller(file, key, root));
        CloseFileHandle(file);
        bytes = ReadFileBytes(uninstallerPath);
        ASSERT_GE(bytes.size(), uninstaller.size());
        ASSERT_EQ(LoadUninstallStream(tables, &memory, bytes.data() + image.size(),
                                      static_cast<uint32_t>(bytes.size() - image.size())),
                  kUninstallLoadOk);
    }

    UninstallAllocator memory = {malloc, realloc, free};
    std::vector<uint8_t> bytes;

    std::string installFolder, uninstallerPath;
    std::vector<uint8_t> image, uninstaller;
};

TEST_F(CompleteUninstallerTest, AppendsWhatWasInstalledAndEndsTheData)
{
    UninstallTables tables = {};
    CompleteAndLoad(kUninstallKey, HKEY_CURRENT_USER, &tables);
    // The image and the texts stay as they were.
    EXPECT_TRUE(std::equal(uninstaller.begin(), uninstaller.end() - 8, bytes.begin()));
    // The data ends with the final end record.
    PackageRecordHeader last = DecodeRecordHeader(bytes.data() + bytes.size() - 8);
    EXPECT_EQ(last.id, kRecordEnd);
    EXPECT_EQ(last.flags, kRecordFlagFinalUninstall);
    EXPECT_EQ(last.size, 0u);
    EXPECT_STREQ(GetUninstallTableText(&tables, 0), "hi");

    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    struct Expected {
        std::string folder, name;
        uint8_t flags;
    } expected[] = {
        {".", "hello.exe", 0},
        {".\\docs", "readme.txt", 0},
        {".\\data", "", 0},
        {".\\docs", "notes.txt", 0},
        {".\\docs\\sub", "deep.txt", 0},
        {windows, "shared.dll", kFileListSharedCount | kFileListCheckInUse | kFileListUnregister},
    };
    ASSERT_EQ(tables.fileCount, 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_STREQ(tables.files[i]->folder, expected[i].folder.c_str()) << i;
        EXPECT_STREQ(tables.files[i]->name, expected[i].name.c_str()) << i;
        EXPECT_EQ(tables.files[i]->flags, expected[i].flags) << i;
    }
    // The installed-programs key is removed from where it was written.
    ASSERT_EQ(tables.registryCount, 1u);
    EXPECT_EQ(tables.registry[0]->root, kRegistryRootCurrentUser);
    EXPECT_STREQ(tables.registry[0]->path, kUninstallKey);
    EXPECT_NE(tables.settings, nullptr);
    FreeUninstallTables(&tables, &memory);
}

TEST_F(CompleteUninstallerTest, KeepsTheRootWhenTheKeyWentUnderTheMachine)
{
    UninstallTables tables = {};
    CompleteAndLoad(kUninstallKey, HKEY_LOCAL_MACHINE, &tables);
    ASSERT_EQ(tables.registryCount, 1u);
    EXPECT_EQ(tables.registry[0]->root, kRegistryRootLocalMachine);
    FreeUninstallTables(&tables, &memory);
}

TEST_F(CompleteUninstallerTest, RefusesAFileThatDoesNotEndWithAnEndRecord)
{
    std::vector<uint8_t> cut(uninstaller.begin(), uninstaller.end() - 8);
    WriteFileBytes(uninstallerPath, cut);
    HANDLE file = OpenFileHandle(uninstallerPath.c_str(), kOpenReadWrite);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CompleteUninstaller(file, nullptr, nullptr));
    CloseFileHandle(file);
    EXPECT_EQ(ReadFileBytes(uninstallerPath), cut);
}

TEST_F(CompleteUninstallerTest, FailsWhenTheFileCannotBeWritten)
{
    // Opened for reading only: every write fails.
    HANDLE file = OpenFileHandle(uninstallerPath.c_str(), kOpenRead);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CompleteUninstaller(file, nullptr, nullptr));
    CloseFileHandle(file);
    EXPECT_EQ(ReadFileBytes(uninstallerPath), uninstaller);
}

}  // namespace

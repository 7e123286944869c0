// Damaged copies of the sample product's real installation program and of its real installed
// uninstaller, as a bad download, a failing disk or a careless copy would give them, run under
// Wine with a user's file, another product's entry in the list of installed programs and another
// vendor's keys in place. A damaged installation program is refused with a non-zero exit code and
// changes nothing; damaged uninstall data removes nothing that is not the product's.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib.h"
#include "dataarray.h"
#include "guitest.h"
#include "package_format.h"
#include "package_records.h"
#include "projectfile.h"
#include "silent_package.h"
#include "testio.h"
#include "uninstal_driver.h"
#include "uninstall_data.h"
#include "uninstall_writer.h"

using namespace driver;

namespace {

const char kTitle[] = "Hello Sample";
const char kUninstallList[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Sample";
const char kForeignEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Foreign Product";
const char kForeignVendor[] = "Software\\Foreign Vendor";
// The product's own key, directly under Software, which the project names for removal.
const char kOwnKey[] = "Software\\Hello Vendor";
const char kUserText[] = "the user's own notes, not the product's";
// What the product's names turn into when a NUL takes the place of their blank: another
// product's entry in the list of installed programs, a user's file on the desktop.
const char kOtherEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello";
const char kOtherEntryName[] = "Hello, another product";

bool HasKey(HKEY root, const char* key)
{
    HKEY h;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

std::string ReadValue(HKEY root, const char* key, const char* name)
{
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    if (RegGetValueA(root, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "";
    return value;
}

void SetValue(HKEY root, const char* key, const char* name, const char* value)
{
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                                             nullptr));
    RegSetValueExA(h, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
    RegCloseKey(h);
}

// The uninstaller named by the product's Uninstall key, without its quotes; "" when none.
std::string InstalledUninstaller()
{
    std::string path = ReadValue(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString");
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}

int PrintBox(const char* text, UINT)
{
    printf("message: %s\n", text);
    return IDOK;
}

// The sample, naming its own key under Software for removal.
void AddOwnKey(const std::string& project)
{
    AfxSetMessageBoxHook(PrintBox);
    CDataArray data;
    ASSERT_TRUE(LoadProjectFile(data, project.c_str()));
    data.m_versions[0]->m_removeKeys.Add(CString("HKEY_CURRENT_USER\\") + kOwnKey);
    ASSERT_TRUE(SaveProjectFile(data, project.c_str()));
}

// One record of a package or of uninstall data: where its header starts, and the header.
struct Record {
    size_t at;
    PackageRecordHeader header;
};

// The package's records from the first one to the end record.
std::vector<Record> PackageRecords(const std::vector<uint8_t>& bytes)
{
    std::vector<Record> records;
    const uint8_t* marker = FindPackageMarker(bytes.data() + 1020,
                                              (uint32_t)(bytes.size() - 1020), kPackageMarkerTag);
    if (!marker)
        return records;
    size_t at = (size_t)(marker - bytes.data()) + kPackageMarkerSize;
    while (at + kRecordHeaderSize <= bytes.size()) {
        Record r = {at, DecodeRecordHeader(bytes.data() + at)};
        records.push_back(r);
        if (r.header.id == kRecordEnd)
            break;
        at += kRecordHeaderSize + r.header.size;
    }
    return records;
}

// The header of the first record with the id, for changing in place.
uint8_t* HeaderOf(std::vector<uint8_t>& bytes, uint16_t id)
{
    for (const Record& r : PackageRecords(bytes))
        if (r.header.id == id)
            return bytes.data() + r.at;
    return nullptr;
}

// The first place where text stands in the bytes, or null.
uint8_t* FindText(uint8_t* bytes, size_t length, const char* text)
{
    size_t n = strlen(text);
    for (size_t at = 0; at + n <= length; at++)
        if (memcmp(bytes + at, text, n) == 0)
            return bytes + at;
    return nullptr;
}

// The file entry with the relative path, in the file-entry list stored unpacked for the change.
uint8_t* EntryNamed(std::vector<uint8_t>& bytes, const char* path)
{
    if (!StoreRecordUnpacked(bytes, kRecordFileEntryList))
        return nullptr;
    uint8_t* h = HeaderOf(bytes, kRecordFileEntryList);
    uint8_t* body = h + kRecordHeaderSize;
    uint32_t count;
    const uint8_t* entry;
    if (!CheckFileEntryList(body, LoadU32(h + 4), &count, &entry))
        return nullptr;
    for (uint32_t i = 0; i < count; i++, entry = NextFileEntry(entry)) {
        const char* name = GetFileEntryString(entry, kEntryRelativePath);
        if (name && strcmp(name, path) == 0)
            return const_cast<uint8_t*>(entry);
    }
    return nullptr;
}

// The uninstall data's records, each as its id, flags and body.
struct DataRecord {
    uint16_t id, flags;
    Bytes body;
};
bool UninstallRecords(const std::vector<uint8_t>& file, size_t* offset,
                      std::vector<DataRecord>* records)
{
    const uint8_t* marker =
        FindPackageMarker(file.data(), (uint32_t)file.size(), kPackageMarkerTag);
    if (!marker)
        return false;
    *offset = LoadU32(marker + kPackageMarkerSize);
    size_t at = *offset;
    while (at + kRecordHeaderSize <= file.size()) {
        PackageRecordHeader h = DecodeRecordHeader(file.data() + at);
        at += kRecordHeaderSize;
        if (at + h.size > file.size())
            return false;
        records->push_back({h.id, h.flags, Bytes(file.begin() + at, file.begin() + at + h.size)});
        at += h.size;
        if (h.id == kRecordEnd)
            return true;
    }
    return false;
}

class DamagedProduct : public ::testing::Test {
protected:
    void SetUp() override
    {
        work_ = WorkDir() + "damaged\\";
        RemoveTree(work_);
        CreateDirectoryA(work_.c_str(), nullptr);
        folder_ = work_ + "Program Files\\Hello Sample";
        userFolder_ = work_ + "User";
        std::string product = guitest::BinDir() + "..\\examples\\sample\\product";
        std::string project = work_ + "Sample.qpj", built = work_ + "HelloSetup.exe";
        silent_ = work_ + "HelloSilent.exe";
        ASSERT_EQ(0u, RunTool("make_sample_project.exe", Quoted(product) + " " + Quoted(project)));
        AddOwnKey(project);
        ASSERT_EQ(0u, RunTool("buildproject.exe", Quoted(project) + " " + Quoted(built)));
        std::string error;
        ASSERT_TRUE(WriteSilentInstaller(built, silent_, folder_, &error)) << error;
        installer_ = ReadFileBytes(silent_);
        ASSERT_FALSE(installer_.empty());
        RemoveProduct();
        PlantForeign();
    }

    void TearDown() override
    {
        RemoveProduct();
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kForeignEntry);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kForeignVendor);
        RegDeleteTreeA(HKEY_CURRENT_USER, kForeignVendor);
        RegDeleteTreeA(HKEY_CURRENT_USER, kOwnKey);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kOtherEntry);
        DeleteFileA(UserDesktopFile().c_str());
    }

    static std::string UserDesktopFile()
    {
        return ShellFolder(CSIDL_DESKTOPDIRECTORY) + "\\Hello";
    }

    // What belongs to no installation: another product's entry in the list of installed
    // programs, another vendor's keys, the user's files.
    void PlantForeign()
    {
        SetValue(HKEY_LOCAL_MACHINE, kForeignEntry, "DisplayName", "Foreign Product");
        SetValue(HKEY_LOCAL_MACHINE, kForeignVendor, "Setting", "kept");
        SetValue(HKEY_CURRENT_USER, kForeignVendor, "Setting", "kept");
        CreateDirectoryA(userFolder_.c_str(), nullptr);
        WriteFileBytes(userFolder_ + "\\letter.txt", kUserText, strlen(kUserText));
        SetValue(HKEY_LOCAL_MACHINE, kOtherEntry, "DisplayName", kOtherEntryName);
        WriteFileBytes(UserDesktopFile(), kUserText, strlen(kUserText));
    }

    void ExpectForeignKept()
    {
        EXPECT_EQ("Foreign Product", ReadValue(HKEY_LOCAL_MACHINE, kForeignEntry, "DisplayName"));
        EXPECT_EQ("kept", ReadValue(HKEY_LOCAL_MACHINE, kForeignVendor, "Setting"));
        EXPECT_EQ("kept", ReadValue(HKEY_CURRENT_USER, kForeignVendor, "Setting"));
        EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, kUninstallList));
        EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
        EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, "Software\\Classes"));
        std::vector<uint8_t> letter = ReadFileBytes(userFolder_ + "\\letter.txt");
        EXPECT_EQ(std::string(kUserText), std::string(letter.begin(), letter.end()));
        EXPECT_EQ(kOtherEntryName, ReadValue(HKEY_LOCAL_MACHINE, kOtherEntry, "DisplayName"));
        std::vector<uint8_t> desktop = ReadFileBytes(UserDesktopFile());
        EXPECT_EQ(std::string(kUserText), std::string(desktop.begin(), desktop.end()));
    }

    // Removes an installation of the product, through its own uninstaller when it is there.
    void RemoveProduct()
    {
        RemoveWithUninstaller(InstalledUninstaller());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
        RegDeleteTreeA(HKEY_CURRENT_USER, kUninstallKey);
        RegDeleteTreeA(HKEY_CURRENT_USER, kOwnKey);
        RemoveTree(ShellFolder(CSIDL_PROGRAMS) + "\\" + kTitle);
        std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY) + "\\";
        DeleteFileA((desktop + kTitle + ".lnk").c_str());
        RemoveTree(work_ + "Program Files");
    }

    // Installs the undamaged product and plants the user's file in its folder and the key that
    // the product writes when it runs.
    void Install()
    {
        ASSERT_EQ(0u, Finish(Start(silent_, ""), 60000));
        ASSERT_TRUE(Exists(folder_ + "\\hello.exe"));
        WriteFileBytes(folder_ + "\\notes.txt", kUserText, strlen(kUserText));
        SetValue(HKEY_CURRENT_USER, kOwnKey, "Greeting", "hello");
    }

    // Installs the product, then writes its uninstaller back with the uninstall data's records
    // changed; the uninstaller's path and its undamaged bytes go to the arguments.
    void InstallDamaged(const std::function<bool(std::vector<DataRecord>&)>& change,
                        std::string* uninstaller, std::vector<uint8_t>* original)
    {
        Install();
        *uninstaller = InstalledUninstaller();
        ASSERT_TRUE(Exists(*uninstaller)) << *uninstaller;
        *original = ReadFileBytes(*uninstaller);
        size_t offset = 0;
        std::vector<DataRecord> records;
        ASSERT_TRUE(UninstallRecords(*original, &offset, &records));
        ASSERT_TRUE(change(records)) << "the installed data has no such record";
        std::vector<uint8_t> damaged(original->begin(), original->begin() + offset);
        for (const DataRecord& r : records)
            PutRecord(damaged, r.id, r.body, r.flags);
        WriteFileBytes(*uninstaller, damaged);
    }

    std::string work_, folder_, userFolder_, silent_;
    std::vector<uint8_t> installer_;
};

TEST_F(DamagedProduct, DamagedInstallersAreRefusedAndChangeNothing)
{
    using Change = std::function<bool(std::vector<uint8_t>&)>;
    auto setId = [](uint16_t id, uint16_t to) -> Change {
        return [=](std::vector<uint8_t>& b) {
            uint8_t* h = HeaderOf(b, id);
            return h && (StoreU16(h, to), true);
        };
    };
    // The silent copy stores its rewritten settings and version records unpacked; the file-entry
    // list stays packed as the builder wrote it.
    auto statedLength = [](uint32_t length) -> Change {
        return [=](std::vector<uint8_t>& b) {
            uint8_t* h = HeaderOf(b, kRecordFileEntryList);
            if (!h || !(LoadU16(h + 2) & kRecordFlagPacked))
                return false;
            StoreU32(h + kRecordHeaderSize, length);
            return true;
        };
    };
    auto endSize = [](int delta) -> Change {
        return [=](std::vector<uint8_t>& b) {
            uint8_t* h = HeaderOf(b, kRecordEnd);
            return h && (StoreU32(h + 4, LoadU32(h + 4) + delta), true);
        };
    };
    auto uninstallerPacked = [](uint32_t length) -> Change {
        return [=](std::vector<uint8_t>& b) {
            uint8_t* entry = EntryNamed(b, "Uninstal.exe");
            return entry && (LoadU16(entry + kEntryKind) & kEntryKindUninstaller) &&
                   (StoreU32(entry + kEntryPackedLength, length), true);
        };
    };
    struct Case {
        const char* what;
        Change change;
    } cases[] = {
        {"the file-entry list read as a preview selector",
         setId(kRecordFileEntryList, kRecordPreviewSelector)},
        {"the file-entry list read as an unknown record", setId(kRecordFileEntryList, 0x143C)},
        {"the uninstaller image's id changed", setId(kRecordUninstallerImage, 0x1443)},
        {"the uninstaller image's packed flag cleared",
         [](std::vector<uint8_t>& b) {
             uint8_t* h = HeaderOf(b, kRecordUninstallerImage);
             return h && (LoadU16(h + 2) & kRecordFlagPacked) &&
                    (StoreU16(h + 2, LoadU16(h + 2) & ~kRecordFlagPacked), true);
         }},
        {"the end record met one record early",
         [](std::vector<uint8_t>& b) {
             std::vector<Record> records = PackageRecords(b);
             if (records.size() < 2 || records.back().header.id != kRecordEnd)
                 return false;
             StoreU16(b.data() + records[records.size() - 2].at, kRecordEnd);
             return true;
         }},
        {"an end record stating one byte less", endSize(-1)},
        {"an end record stating one byte more", endSize(1)},
        {"a byte behind the data area",
         [](std::vector<uint8_t>& b) {
             b.push_back(0);
             return true;
         }},
        {"a stated unpacked size of 0xFFFFFFFF", statedLength(0xFFFFFFFF)},
        {"a stated unpacked size of 0x40000000", statedLength(0x40000000)},
        // The version's prepared uninstall records, and the entries, as the builder never
        // writes them: each would install without a word what cannot be removed.
        {"the version's uninstall records with an id bit changed",
         setId(kRecordVersionUninstallData, kRecordVersionUninstallData ^ 0x2)},
        {"the version's uninstall records with 15 of their id bits changed",
         setId(kRecordVersionUninstallData, kRecordVersionUninstallData ^ 0x7FFF)},
        {"the version's uninstall records with their packed flag changed",
         [](std::vector<uint8_t>& b) {
             uint8_t* h = HeaderOf(b, kRecordVersionUninstallData);
             return h && (StoreU16(h + 2, LoadU16(h + 2) ^ kRecordFlagPacked), true);
         }},
        {"a NUL for the blank of the Uninstall key in the version's uninstall records",
         [](std::vector<uint8_t>& b) {
             if (!StoreRecordUnpacked(b, kRecordVersionUninstallData))
                 return false;
             uint8_t* h = HeaderOf(b, kRecordVersionUninstallData);
             uint8_t* at = FindText(h + kRecordHeaderSize, LoadU32(h + 4), kUninstallKey);
             return at && (at[strlen(kUninstallKey) - 7] = 0, true);
         }},
        {"the uninstaller entry with a packed length of 0", uninstallerPacked(0)},
        {"the uninstaller entry with a packed length of 1", uninstallerPacked(1)},
        {"the readme marked not installed",
         [](std::vector<uint8_t>& b) {
             uint8_t* entry = EntryNamed(b, "readme.txt");
             return entry && (StoreU32(entry + kEntryFlags,
                                       LoadU32(entry + kEntryFlags) | kEntryNotInstalled),
                              true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The user's file where the product would put its readme.
        CreateDirectoryA((work_ + "Program Files").c_str(), nullptr);
        CreateDirectoryA(folder_.c_str(), nullptr);
        WriteFileBytes(folder_ + "\\readme.txt", kUserText, strlen(kUserText));
        std::vector<uint8_t> damaged = installer_;
        ASSERT_TRUE(c.change(damaged)) << "the sample's package has no such record";
        std::string path = work_ + "Damaged.exe";
        WriteFileBytes(path, damaged);
        guitest::ExitCode code = Finish(Start(path, ""), 60000);
        EXPECT_NE(0u, code);
        EXPECT_EQ("", code.Failure());
        EXPECT_FALSE(Exists(folder_ + "\\hello.exe"));
        EXPECT_FALSE(Exists(folder_ + "\\Uninstal.exe"));
        std::vector<uint8_t> readme = ReadFileBytes(folder_ + "\\readme.txt");
        EXPECT_EQ(std::string(kUserText), std::string(readme.begin(), readme.end()));
        EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, kUninstallKey));
        EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, kUninstallKey));
        ExpectForeignKept();
        // A copy that was installed after all is removed, so that the next case starts afresh.
        RemoveProduct();
    }
    // The undamaged copy installs as the product asks.
    Install();
    EXPECT_FALSE(InstalledUninstaller().empty());
}

TEST_F(DamagedProduct, DamagedUninstallDataRemovesNothingThatIsNotTheProducts)
{
    // Lowers the length of the registry entry whose path is path, in place: the record keeps
    // its size, so its entries no longer fill it.
    auto lowerPath = [](const char* path, uint16_t length) {
        return [=](std::vector<DataRecord>& records) {
            for (DataRecord& r : records) {
                if (r.id != kRecordRegistryList)
                    continue;
                size_t at = 4;
                for (uint32_t i = 0; i < LoadU32(r.body.data()); ++i) {
                    uint16_t n = LoadU16(&r.body[at + 4]);
                    std::string p(r.body.begin() + at + 6, r.body.begin() + at + 6 + n);
                    if (p == path) {
                        StoreU16(&r.body[at + 4], length);
                        return true;
                    }
                    at += 6 + n;
                }
            }
            return false;
        };
    };
    struct Case {
        const char* what;
        std::function<bool(std::vector<DataRecord>&)> change;
        bool refused;   // the data is invalid: nothing at all is removed
    } cases[] = {
        {"the Uninstall key's path lowered to its list",
         lowerPath(kUninstallKey, (uint16_t)strlen(kUninstallList)), true},
        {"the product's own key lowered to Software", lowerPath(kOwnKey, 8), true},
        {"a file entry's folder lengthened into its name",
         [](std::vector<DataRecord>& records) {
             for (DataRecord& r : records)
                 if (r.id == kRecordFileList && r.body.size() > 6) {
                     StoreU16(&r.body[4], LoadU16(&r.body[4]) + 1);
                     return true;
                 }
             return false;
         },
         true},
        // A NUL for a blank: every length stays right, but the names end early.
        {"a NUL for the blank of the Uninstall key",
         [](std::vector<DataRecord>& records) {
             for (DataRecord& r : records)
                 if (r.id == kRecordRegistryList) {
                     uint8_t* at = FindText(r.body.data(), r.body.size(), kUninstallKey);
                     if (at) {
                         at[strlen(kUninstallKey) - 7] = 0;
                         return true;
                     }
                 }
             return false;
         },
         true},
        {"a NUL for the blank of the desktop shortcut's name",
         [](std::vector<DataRecord>& records) {
             std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
             for (DataRecord& r : records) {
                 if (r.id != kRecordShortcutList)
                     continue;
                 // Entries: byte levels, then folder, second folder and name, each counted.
                 size_t at = 4;
                 for (uint32_t i = 0; i < LoadU32(r.body.data()); ++i) {
                     std::string text[3];
                     size_t name = 0;
                     at += 1;
                     for (std::string& t : text) {
                         uint16_t n = LoadU16(&r.body[at]);
                         name = at + 2;
                         t.assign(r.body.begin() + at + 2, r.body.begin() + at + 2 + n);
                         at += 2 + n;
                     }
                     if (_stricmp(text[0].c_str(), desktop.c_str()) == 0 &&
                         text[2] == "Hello Sample.lnk") {
                         r.body[name + 5] = 0;
                         return true;
                     }
                 }
             }
             return false;
         },
         true},
        {"a byte behind the registry entries",
         [](std::vector<DataRecord>& records) {
             for (DataRecord& r : records)
                 if (r.id == kRecordRegistryList) {
                     r.body.push_back(0);
                     return true;
                 }
             return false;
         },
         true},
        // Whole entries, well formed, that name the system's own keys beside the product's.
        {"entries naming roots and the system's keys",
         [](std::vector<DataRecord>& records) {
             for (DataRecord& r : records)
                 if (r.id == kRecordRegistryList) {
                     r.body = RegistryList({{kRegistryRootLocalMachine, "Software"},
                                            {kRegistryRootLocalMachine, kUninstallList},
                                            {kRegistryRootLocalMachine, ""},
                                            {kRegistryRootCurrentUser, "Software\\"},
                                            {kRegistryRootLocalMachine, "Software\\Classes"},
                                            {kRegistryRootCurrentUser, kOwnKey},
                                            {kRegistryRootLocalMachine, kUninstallKey}});
                     return true;
                 }
             return false;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string uninstaller;
        std::vector<uint8_t> original;
        ASSERT_NO_FATAL_FAILURE(InstallDamaged(c.change, &uninstaller, &original));

        HANDLE run = Start(uninstaller, "/Q");
        ASSERT_NE(nullptr, run);
        if (c.refused)
            Answer("Uninstall", IDOK,
                   "Invalid uninstall info. This program cannot uninstall Hello Sample.");
        DWORD code = Finish(run, 60000);
        ExpectForeignKept();
        std::vector<uint8_t> notes = ReadFileBytes(folder_ + "\\notes.txt");
        EXPECT_EQ(std::string(kUserText), std::string(notes.begin(), notes.end()));
        if (c.refused) {
            EXPECT_EQ(0xFFFFFFFFu, code);
            // Nothing was removed: the product is still whole and still listed.
            EXPECT_TRUE(Exists(folder_ + "\\hello.exe"));
            EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, kUninstallKey));
            EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, kOwnKey));
            // The undamaged uninstaller still removes it.
            WriteFileBytes(uninstaller, original);
        } else {
            EXPECT_EQ(0u, code);
            // The product's own entries are still removed, its key directly under Software too.
            EXPECT_FALSE(Exists(folder_ + "\\hello.exe"));
            EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, kUninstallKey));
            EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, kOwnKey));
            EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, "Software"));
            EXPECT_TRUE(WaitUntilGone(uninstaller, 30000));
        }
        RemoveProduct();
        EXPECT_FALSE(Exists(folder_ + "\\hello.exe"));
    }
}

// The FileList entries of the uninstall data's records, for changing and writing back whole.
std::vector<FileItem> FileEntries(const DataRecord& r)
{
    std::vector<FileItem> items;
    size_t at = 4;
    for (uint32_t i = 0; i < LoadU32(r.body.data()); ++i) {
        FileItem item;
        for (std::string* text : {&item.folder, &item.name}) {
            uint16_t n = LoadU16(&r.body[at]);
            text->assign(r.body.begin() + at + 2, r.body.begin() + at + 2 + n);
            at += 2 + n;
        }
        item.flags = r.body[at++];
        items.push_back(item);
    }
    return items;
}

// The full path that a path names when the folder is the current one.
std::string FullPathFrom(const std::string& folder, const std::string& path)
{
    char saved[MAX_PATH] = "", full[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, saved);
    SetCurrentDirectoryA(folder.c_str());
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    SetCurrentDirectoryA(saved);
    return n && n < MAX_PATH ? full : "";
}

// One changed byte, or a crafted entry, turns the folder of the product's greet.dll, or its name,
// into a place outside the product: relative to whatever folder is current when the uninstaller
// runs, above the install folder, or at the root of the current drive. The uninstaller refuses
// the data whole (text 8, exit -1) and removes nothing: neither the user's file at the place the
// entry names nor anything of the product.
TEST_F(DamagedProduct, FoldersAndNamesOutsideTheProductRemoveNothing)
{
    // The uninstaller runs from a folder of drive C:, where the relative forms would land.
    const std::string current = "C:\\current";
    CreateDirectoryA(current.c_str(), nullptr);
    struct Case {
        std::string what, folder, name;
    };
    std::vector<Case> cases;
    for (int bit = 0; bit < 8; ++bit) {
        char c = (char)('.' ^ (1 << bit));
        char what[64];
        snprintf(what, sizeof what, "bit %d of the folder \".\" (0x%02X)", bit, (unsigned char)c);
        cases.push_back({what, std::string(1, c), "greet.dll"});
    }
    cases.push_back({"a relative folder", "a\\b", "greet.dll"});
    cases.push_back({"a folder rooted without a drive", "\\x", "greet.dll"});
    cases.push_back({"a folder above the install folder", ".\\..\\..\\x", "greet.dll"});
    cases.push_back({"a name above the install folder", ".", "..\\x"});

    std::vector<std::string> made;  // folders made for the user's files, removed at the end
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The entry of greet.dll in the install folder gets the damaged folder and name.
        auto change = [&](std::vector<DataRecord>& records) {
            bool changed = false;
            for (DataRecord& r : records) {
                if (r.id != kRecordFileList)
                    continue;
                std::vector<FileItem> items = FileEntries(r);
                for (FileItem& item : items)
                    if (item.folder == "." && item.name == "greet.dll" && !changed) {
                        item.folder = c.folder;
                        item.name = c.name;
                        changed = true;
                    }
                r.body = FileList(items);
            }
            return changed;
        };
        std::string uninstaller;
        std::vector<uint8_t> original;
        ASSERT_NO_FATAL_FAILURE(InstallDamaged(change, &uninstaller, &original));

        // The user's file at the place that the entry names, as a removal would form its path
        // ("." and ".\" stand for the install folder), when the file system takes such a name.
        std::string folder = c.folder == "." ? folder_
                             : c.folder.rfind(".\\", 0) == 0 ? folder_ + c.folder.substr(1)
                                                              : c.folder;
        // (A path that turns into a share's, "/\greet.dll", has no place to plant it.)
        std::string decoy = FullPathFrom(current, folder + "\\" + c.name);
        bool onDrive = decoy.size() > 3 && decoy[1] == ':';
        for (size_t at = decoy.find('\\', 3); at != std::string::npos && onDrive;
             at = decoy.find('\\', at + 1))
            if (CreateDirectoryA(decoy.substr(0, at).c_str(), nullptr))
                made.push_back(decoy.substr(0, at));
        bool planted = false;
        if (onDrive) {
            WriteFileBytes(decoy, kUserText, strlen(kUserText));
            planted = Exists(decoy);
        }

        HANDLE run = Start(uninstaller, "/Q", current);
        ASSERT_NE(nullptr, run);
        Answer("Uninstall", IDOK,
               "Invalid uninstall info. This program cannot uninstall Hello Sample.");
        EXPECT_EQ(0xFFFFFFFFu, Finish(run, 60000));
        if (planted) {
            std::vector<uint8_t> kept = ReadFileBytes(decoy);
            EXPECT_EQ(std::string(kUserText), std::string(kept.begin(), kept.end())) << decoy;
            DeleteFileA(decoy.c_str());
        }
        EXPECT_TRUE(Exists(folder_ + "\\greet.dll"));
        EXPECT_TRUE(Exists(folder_ + "\\hello.exe"));
        EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, kUninstallKey));
        EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, kOwnKey));
        ExpectForeignKept();

        // The undamaged uninstaller still removes the product completely.
        WriteFileBytes(uninstaller, original);
        EXPECT_EQ(0u, Finish(Start(uninstaller, "/Q", current), 60000));
        EXPECT_TRUE(WaitUntilGone(uninstaller, 30000));
        EXPECT_FALSE(Exists(folder_ + "\\greet.dll"));
        EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, kUninstallKey));
        RemoveProduct();
    }
    for (auto f = made.rbegin(); f != made.rend(); ++f)
        RemoveDirectoryA(f->c_str());
    RemoveDirectoryA(current.c_str());
}

}  // namespace

// The pieces of a relaunch through a temporary copy: the length of the stub and header records,
// the copy, the command lines and the RunOnce registration of a continuation.
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include "package_format.h"
#include "relaunch.h"
#include "testio.h"

namespace {

// Appends one encoded 8-byte header with its flags at 0 and no body. The caller adds the body
// bytes itself, so the size given here and what follows it are set independently.
void AppendHeader(std::vector<uint8_t>& out, uint16_t id, uint32_t size)
{
    uint8_t header[8];
    EncodeRecordHeader({id, 0, size}, header);
    out.insert(out.end(), header, header + 8);
}

// A stub of 1500 bytes, the marker, records, the end record, its u32 and a data area.
struct PackageFile {
    std::vector<uint8_t> bytes;
    // Offset of the first record header, right behind the six marker bytes: 1500 + 6 = 1506.
    uint32_t packageStart;
    // Offset of the first data byte. It is set only when the end record is written, so read it
    // only after MakePackageFile(true).
    uint32_t headerEnd;
};

// With withEnd false the file stops right after the last ordinary record, at 1835 bytes, so a walk
// over the records runs out of file without meeting an end record.
PackageFile MakePackageFile(bool withEnd)
{
    PackageFile file;
    file.bytes.assign(1500, 0x90);
    uint8_t marker[6];
    StoreU16(marker, kPackageMarkerWord);
    // The tag follows the 2-byte word directly, which makes the marker 6 bytes long.
    StoreU32(marker + 2, kPackageMarkerTag);
    file.bytes.insert(file.bytes.end(), marker, marker + 6);
    file.packageStart = static_cast<uint32_t>(file.bytes.size());
    AppendHeader(file.bytes, kRecordSetupSettings, 300);
    file.bytes.insert(file.bytes.end(), 300, 0x11);
    AppendHeader(file.bytes, kRecordWizardBitmaps, 0);  // size 0: the next header follows
    AppendHeader(file.bytes, kRecordVersionRecord, 5);
    file.bytes.insert(file.bytes.end(), 5, 0x22);
    if (withEnd) {
        // The end record's size is the length of the data area, not of a body: its u32 comes next,
        // then the 1000 bytes.
        AppendHeader(file.bytes, kRecordEnd, 1000);
        uint8_t length[4];
        StoreU32(length, 1000);
        file.bytes.insert(file.bytes.end(), length, length + 4);
        // Taken before the data area is added: 1506 + (8 + 300) + 8 + (8 + 5) + (8 + 4) = 1847.
        file.headerEnd = static_cast<uint32_t>(file.bytes.size());
        file.bytes.insert(file.bytes.end(), 1000, 0x33);
    }
    return file;
}

// Gives INVALID_HANDLE_VALUE on failure, not null; the caller closes the handle.
HANDLE OpenForReading(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// Measures and copies through one handle, so the comparison at the end also shows that the copy
// begins at the file's first byte, whatever was read before.
TEST(MeasureStubAndHeaders, EndsAfterTheEndRecordAndItsDataLength)
{
    PackageFile package = MakePackageFile(true);
    WriteFileBytes("package.bin", package.bytes);
    HANDLE file = OpenForReading("package.bin");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    uint32_t length = 0;
    EXPECT_TRUE(MeasureStubAndHeaders(file, package.packageStart, &length));
    EXPECT_EQ(length, package.headerEnd);

    // The copy holds exactly the stub and the header records.
    HANDLE copy = CreateFileA("copy.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(copy, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CopyFileStart(file, copy, length));
    // Opened without sharing, so it must be closed before the file can be read back.
    CloseHandle(copy);
    CloseHandle(file);
    std::vector<uint8_t> copied = ReadFileBytes("copy.bin");
    EXPECT_EQ(copied, std::vector<uint8_t>(package.bytes.begin(),
                                           package.bytes.begin() + package.headerEnd));
}

TEST(MeasureStubAndHeaders, FailsWithoutAnEndRecord)
{
    PackageFile package = MakePackageFile(false);
    WriteFileBytes("noend.bin", package.bytes);
    HANDLE file = OpenForReading("noend.bin");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    uint32_t length = 0;
    EXPECT_FALSE(MeasureStubAndHeaders(file, package.packageStart, &length));
    // A copy longer than the file is not made.
    HANDLE copy = CreateFileA("copy2.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // One byte more than the file has: 1836 asked of 1835.
    EXPECT_FALSE(CopyFileStart(file, copy, static_cast<uint32_t>(package.bytes.size() + 1)));
    CloseHandle(copy);
    CloseHandle(file);
}

// The expected texts fix the order of the switches; /N appears only when the last argument is
// false.
TEST(RelaunchCommands, QuoteBothPathsAndKeepWithinTheirBuffer)
{
    char command[300];
    ASSERT_TRUE(MakeRelaunchCommand(command, sizeof command, "C:\\Temp dir\\_inst1.exe",
                                    "D:\\My CD\\Setup.exe"));
    EXPECT_STREQ(command, "\"C:\\Temp dir\\_inst1.exe\" /S \"D:\\My CD\\Setup.exe\" /DEL");
    ASSERT_TRUE(MakeContinuationCommand(command, sizeof command, "C:\\TEMPDI~1\\_inst2.exe", 2,
                                        true));
    EXPECT_STREQ(command, "\"C:\\TEMPDI~1\\_inst2.exe\" /B2 /DEL");
    ASSERT_TRUE(MakeContinuationCommand(command, sizeof command, "C:\\T\\_inst2.exe", 12, false));
    EXPECT_STREQ(command, "\"C:\\T\\_inst2.exe\" /B12 /DEL /N");
    std::string longPath(290, 'p');  // 290 + the quotes and switches pass 300
    // Quotes, switches, the second path and the NUL bring this to 305 bytes.
    EXPECT_FALSE(MakeRelaunchCommand(command, sizeof command, longPath.c_str(), "x"));
    // This command needs 30 bytes with its NUL, and only 20 are offered.
    EXPECT_FALSE(MakeContinuationCommand(command, 20, "C:\\T\\_inst2.exe", 2, false));
}

// Returns the text and, in size, the stored byte count. A missing key, a missing value or another
// type gives an empty string and size 0.
std::string ReadRunOnceValue(const char* name, DWORD* size)
{
    HKEY key;
    std::string value;
    *size = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return value;
    // Zeroed, so a shorter value stored without its NUL still ends properly; only the size shows
    // whether the NUL was stored.
    char buffer[512] = {};
    DWORD length = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
        value = buffer;
        *size = length;
    }
    RegCloseKey(key);
    return value;
}

void DeleteRunOnceValue(const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }
}

// Occupies number 90, so the search from 90 has to pass over it, store under 91 and leave the
// counter at 92, the next number to try.
TEST(RegisterRunOnceCommand, TakesTheFirstFreeNameAndStoresTheTerminatingNul)
{
    // Names from 90 on, so that nothing a real continuation would use is touched.
    HKEY key;
    // Opens the key when it exists already. It needs write access to the machine's registry.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "QxLaunch090", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              ERROR_SUCCESS);
    RegCloseKey(key);

    const char* command = "\"C:\\T\\_inst1.exe\" /B1 /DEL";
    uint32_t counter = 90;
    EXPECT_TRUE(RegisterRunOnceCommand(command, &counter));
    EXPECT_EQ(counter, 92u);
    DWORD size = 0;
    EXPECT_EQ(ReadRunOnceValue("QxLaunch091", &size), command);
    EXPECT_EQ(size, strlen(command) + 1);
    // The occupied name keeps its own command: a taken name is skipped, not overwritten.
    EXPECT_EQ(ReadRunOnceValue("QxLaunch090", &size), "x");

    // The names end below 100.
    counter = 100;
    EXPECT_FALSE(RegisterRunOnceCommand(command, &counter));
    // Windows runs what stands under RunOnce at a later logon, so neither value may outlive the
    // test.
    DeleteRunOnceValue("QxLaunch090");
    DeleteRunOnceValue("QxLaunch091");
}

}  // namespace

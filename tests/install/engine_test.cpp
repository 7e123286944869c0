// Whole installations of fixture packages by the engine under Wine (InstallSilently), each
// checked by the files it leaves and the EntryStatus of every entry.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <string>
#include <vector>

#include "delta_encode.h"
#include "install.h"
#include "install_harness.h"
#include "package_format.h"
#include "package_records.h"
#include "paths.h"
#include "setup_test_support.h"
#include "state.h"
#include "testio.h"

namespace {

using harness::FileEntry;

// The terminating zero is left out, so Text("TEXTS") gives 5 bytes.
std::vector<uint8_t> Text(const char* s)
{
    return std::vector<uint8_t>(s, s + strlen(s));
}

// The data of an uninstaller entry as the builder writes it: a TextList and an end record.
std::vector<uint8_t> UninstallerTexts()
{
    std::vector<uint8_t> texts = {1, 0, 1, 0, 5, 0, 'T', 'E', 'X', 'T', 'S'};
    std::vector<uint8_t> out = fixture::RecordBytes(kRecordTextList, texts, false);
    // The end record has no body and comes last, so it is exactly the final kRecordHeaderSize
    // bytes. WithoutEnd relies on this.
    std::vector<uint8_t> end = fixture::RecordBytes(kRecordEnd, {}, false);
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// True for files and folders alike. A query that fails for whatever reason counts as absent.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The invalid value has all bits set, so without the first test a missing file would pass as
// read-only.
bool IsReadOnly(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

// Adds the closing backslash that the callers need to append a file name.
std::string SpecialFolder(int csidl)
{
    char path[MAX_PATH] = "";
    GetSpecialFolderPath(path, csidl);
    return std::string(path) + "\\";
}

// Files of the folder whose names begin with prefix.
std::vector<std::string> FilesLike(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + prefix + "*").c_str(), &found);
    // A missing folder and a folder without matches both give an empty list, so an empty result
    // does not prove that the folder exists.
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first match, so the body runs before the next one
    // is fetched.
    do {
        // The folder's own entries do not count (the installation folder is made before the
        // first file).
        std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

// A patch stream as the package stores it: flags, length, packed length, body.
std::vector<uint8_t> DeltaStreamBytes(const std::vector<uint8_t>& body, bool pack)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> stored = pack ? fixture::PackedStream(body, kPackedZlib) : body;
    // Bit 0 tells whether the body is packed and the other two bits are set in both cases: 7 for a
    // packed stream, 6 for a plain one.
    out.push_back(uint8_t((pack ? 1 : 0) | 2 | 4));
    // Appends a number with its lowest byte first: 70000 (0x11170) becomes 70 11 01 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    u32((uint32_t)body.size());
    // An empty stream ends after its length, with neither a packed length nor a body, 5 bytes in
    // all.
    if (body.empty())
        return out;
    // The packed length is present only in packed streams. A plain body of 100 bytes therefore
    // takes 1 + 4 + 100 = 105 bytes.
    if (pack)
        u32((uint32_t)stored.size());
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
}

// A version with a base file and a delta entry rebuilt from it: the patch data lies in the data
// area's extra bytes. want receives the rebuilt file.
void AddDelta(fixture::Package& p, const DeltaWriter& w, const std::vector<uint8_t>& want,
              bool packLiterals)
{
    // The patch is two streams in a row, commands first and then literals. Only the literals can
    // be packed here.
    std::vector<uint8_t> patch = DeltaStreamBytes(w.commands, false);
    std::vector<uint8_t> literals = DeltaStreamBytes(w.literals, packLiterals);
    patch.insert(patch.end(), literals.begin(), literals.end());
    // The entry carries no data of its own. Its bytes go into the package's extra data, so size,
    // packed length and checksum have to be filled in by hand.
    fixture::Entry delta = FileEntry("new.bin", {});
    delta.kind = kEntryKindDelta;
    // The base is entry 0 of version 0, so the caller must have put the base file there before
    // calling.
    delta.baseVersion = 0;
    delta.baseEntry = 0;
    delta.keepValues = true;
    delta.packed = (uint32_t)patch.size();
    delta.size = (uint32_t)want.size();
    // The checksum covers the rebuilt file, not the patch.
    delta.checksum = RotateAddChecksum(0, want.data(), want.size());
    // Appended last, so the base is installed before the delta needs it, and back() below finds
    // this entry again.
    p.versions[0].entries.push_back(delta);
    p.extraData = patch;
    // The patch follows the other entries' data: its offset is known once they are packed.
    uint32_t total = fixture::Write(setuptest::FreshFolder("delta_layout") + "setup.exe", p);
    // The extra data closes the data area: with a total of 1500 bytes and a patch of 120 the
    // offset is 1380. The trial package is used only for this sum, and adding further data to p
    // afterwards would make the offset wrong.
    p.versions[0].entries.back().offset = total - (uint32_t)patch.size();
}

// One row of the table below. The test runs make, installs the package, compares errorState and
// status, and then calls check for what lies on the disk.
struct Case {
    const char* name;
    // Fills the package and prepares the disk; folder is the case's work folder, target the
    // install folder inside it.
    std::function<void(fixture::Package&, const std::string& folder, const std::string& target)>
        make;
    harness::Options options;
    int errorState;
    // One value for each entry, in the order of the version's entries.
    std::vector<uint16_t> status;
    std::function<void(const std::string& folder, const std::string& target,
                       const harness::Result&)>
        check;
};

// The contents differ in length and bytes, so a check can tell a new file from the one that was
// there before.
const std::vector<uint8_t> kA = Bytes(70000, 1), kB = Bytes(5000, 2), kOld = Text("old contents");
// The one handle that keeps a file in use. Hold sets it and Release closes it, so a case can hold
// one file at a time.
HANDLE g_held = INVALID_HANDLE_VALUE;

// Opens an existing file, so the case has to write it first. The share mode decides what the
// engine can still do with it. No case shares deletion, so the file cannot be deleted or renamed
// while held.
void Hold(const std::string& path, DWORD share, DWORD access = GENERIC_READ | GENERIC_WRITE)
{
    g_held = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, g_held) << path;
}

// May be called again when nothing is held. The checks use that to release early, and the test
// loop calls it after every case.
void Release()
{
    if (g_held != INVALID_HANDLE_VALUE)
        CloseHandle(g_held);
    g_held = INVALID_HANDLE_VALUE;
}

// A version with one font of contents kB, whose target in the Fonts folder holds installed and
// is held open (in use).
void HeldFont(fixture::Package& p, const char* name, const std::vector<uint8_t>& installed)
{
    fixture::Entry font = FileEntry(name, kB);
    // Folder type 3 sends the file to the Fonts folder, which is outside the work folder, so the
    // check has to remove it.
    font.folderType = 3;
    p.versions = {harness::Version({font})};
    std::string path = SpecialFolder(CSIDL_FONTS) + name;
    WriteFileBytes(path, installed);
    // Others may still read the font, so the engine can compare its contents, but they can neither
    // write nor delete it.
    Hold(path, FILE_SHARE_READ);
}

// A version with one file whose settings require the files matching folder + "needed*.dll".
void RequireFile(fixture::Package& p, const std::string& folder)
{
    p.settingsBody = fixture::SettingsBody(fixture::Package::kSettingsFlagsDefault);
    // The setting holds the offset of the path inside the body. It is taken before the path is
    // appended, when the body's size is exactly where the path will start.
    StoreU32(p.settingsBody.data() + kSettingsRequiredFile, (uint32_t)p.settingsBody.size());
    std::string required = folder + "needed*.dll";
    p.settingsBody.insert(p.settingsBody.end(), required.begin(), required.end() + 1);
    p.versions = {harness::Version({FileEntry("a.txt", kA)})};
}

const char kSharedDlls[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// The shared-component count of a path (0 when there is none); the value is removed.
DWORD SharedCount(const std::string& path)
{
    // Removing the value after reading it lets the next run start from no count again, but it also
    // means that a second call for the same path returns 0.
    HKEY key;
    DWORD count = 0, size = sizeof count;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDlls, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    // A failed query may leave something in count, so it is set back to 0.
    if (RegQueryValueExA(key, path.c_str(), nullptr, nullptr, (BYTE*)&count, &size) != ERROR_SUCCESS)
        count = 0;
    RegDeleteValueA(key, path.c_str());
    RegCloseKey(key);
    return count;
}

std::string PendingRenames()
{
    HKEY key;
    std::string all;
    // Without the key there is nothing pending, and the callers' searches simply find nothing.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return all;
    // A value larger than this buffer makes the query fail, and the result is then empty.
    std::vector<char> value(65536);
    DWORD size = (DWORD)value.size(), type = 0;
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type,
                         reinterpret_cast<BYTE*>(value.data()), &size) == ERROR_SUCCESS) {
        // The value is a list of strings separated by zeros. Turning these into bars gives one
        // searchable string: a, 0, b, 0, 0 becomes a|b||.
        for (DWORD i = 0; i < size; ++i)
            all += value[i] ? value[i] : '|';
    }
    RegCloseKey(key);
    return all;
}

// The cast keeps tolower within its defined range, since a plain char above 127 can be negative.
// Callers lower the pending renames because the case of the paths in them is not fixed.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

// ---- Reinstallations and the uninstaller ---------------------------------------------------

const char kFixtureUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Engine fixture";

// An uninstaller that an earlier installation completed: a program, its data and the final end
// record.
std::vector<uint8_t> EarlierUninstaller()
{
    std::vector<uint8_t> done = Text("MZ earlier uninstaller with its data");
    // Makes room for one record header behind the text, which the next statement fills from the
    // end of the buffer.
    done.resize(done.size() + kRecordHeaderSize);
    EncodeRecordHeader({kRecordEnd, kRecordFlagFinalUninstall, 0},
                       done.data() + done.size() - kRecordHeaderSize);
    return done;
}

// What this package's uninstaller entry writes: its image and the builder's data behind it.
std::vector<uint8_t> NewUninstaller(const std::vector<uint8_t>& data)
{
    // The image text must be the same as in UninstallerVersion, or the comparisons with the
    // installed file fail.
    std::vector<uint8_t> file = fixture::UninstallerImage("new image");
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// A version that installs an uninstaller with the given data, a.txt and the further entries,
// and enters the product in the list of installed programs.
fixture::Version UninstallerVersion(fixture::Package& p, const std::vector<uint8_t>& data,
                                    const std::vector<fixture::Entry>& more)
{
    fixture::Entry u = FileEntry("Uninstal.exe", data);
    u.kind = kEntryKindUninstaller;
    // The image belongs to the package, not to the version, so this function changes p besides
    // returning the version.
    p.uninstallerImage = fixture::UninstallerImage("new image");
    // The uninstaller is entry 0 and a.txt entry 1, so the status values of the further entries
    // start at index 2.
    std::vector<fixture::Entry> entries = {u, FileEntry("a.txt", kA)};
    entries.insert(entries.end(), more.begin(), more.end());
    fixture::Version v = harness::Version(entries);
    // Added to the flags that harness::Version set, which stay in force.
    v.flags |= kVersionInstalledProgramsEntry;
    return v;
}

// The earlier installation: its completed uninstaller in the install folder and, when command is
// not empty, its Uninstall key naming it.
void EarlierInstallation(const std::string& target, const char* command)
{
    CreateDirectoryA(target.c_str(), nullptr);
    WriteFileBytes(target + "Uninstal.exe", EarlierUninstaller());
    // Removes what an earlier case or run may have left, so the key afterwards holds this command
    // or does not exist.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kFixtureUninstallKey);
    // The stored length includes the terminating zero, as REG_SZ data should. An empty command
    // leaves the product without a key.
    if (*command)
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, kFixtureUninstallKey, "UninstallString", REG_SZ,
                        command, (DWORD)strlen(command) + 1);
}

// The UninstallString of the product's key ("" when there is none); the key is removed.
std::string TakeUninstallString()
{
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    // After a failed read the buffer is emptied, so a missing value gives an empty string.
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kFixtureUninstallKey, "UninstallString", RRF_RT_REG_SZ,
                     nullptr, value, &size) != ERROR_SUCCESS)
        value[0] = 0;
    // Cleans up for the next case. A second call returns an empty string, so a check can take the
    // value once.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kFixtureUninstallKey);
    return value;
}

// The uninstaller is the only file of its name: nothing waits under a temporary name and
// nothing was set aside.
bool OnlyTheUninstaller(const std::string& target)
{
    // The prefix also matches temporary names such as Uninstal.$$A, so a single leftover makes the
    // lists differ.
    return FilesLike(target, "Uninstal.") == std::vector<std::string>{"Uninstal.exe"};
}

// The file starts with start and ends with the final end record of completed uninstall data.
bool IsCompletedFrom(const std::vector<uint8_t>& file, const std::vector<uint8_t>& start)
{
    // The file needs room for start, a first record header and the closing one. This keeps both
    // the comparison and the two decoded headers inside the buffer.
    if (file.size() < start.size() + 2 * kRecordHeaderSize ||
        !std::equal(start.begin(), start.end(), file.begin()))
        return false;
    PackageRecordHeader last = DecodeRecordHeader(file.data() + file.size() - kRecordHeaderSize);
    // Completed data has the list of files directly behind start and a final end record as its
    // very last bytes. Both are needed: the first shows that the lists were written in the right
    // place, the second that they were closed.
    return last.id == kRecordEnd && last.flags == kRecordFlagFinalUninstall &&
           DecodeRecordHeader(file.data() + start.size()).id == kRecordFileList;
}

// The bytes before the end record that closes them.
std::vector<uint8_t> WithoutEnd(const std::vector<uint8_t>& bytes)
{
    // Expects bytes to end with an end record without a body, as UninstallerTexts and
    // EarlierUninstaller produce it.
    return std::vector<uint8_t>(bytes.begin(), bytes.end() - kRecordHeaderSize);
}

// The expected status values are 25 for a new file, 23 for a replaced one, 501 for one left as it
// was, 500 for one that waits for the restart and 0 for an entry without a result. Uninstaller
// entries stay at 0 even when their file was written.
const Case kCases[] = {
    {"new files in sub-folders, both methods, an empty file",
     [](fixture::Package& p, const std::string&, const std::string&) {
         // Neither of the two folders exists, so the engine has to make both before it can write
         // the file.
         fixture::Entry b = FileEntry("sub\\deeper\\b.bin", kB);
         b.method = kPackedBzip2;
         p.versions = {harness::Version({FileEntry("a.txt", kA), b, FileEntry("empty.txt", {})})};
     },
     {}, 0, {25, 25, 25},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         // The target folder is new, so no existing file can be write-protected.
         EXPECT_FALSE(r.writeProtectedTargets);
         EXPECT_EQ(kA, ReadFileBytes(t + "a.txt"));
         EXPECT_EQ(kB, ReadFileBytes(t + "sub\\deeper\\b.bin"));
         EXPECT_TRUE(Exists(t + "empty.txt"));
         EXPECT_TRUE(ReadFileBytes(t + "empty.txt").empty());
         // The prefix covers every temporary name that a.txt could have had, whatever its last
         // letter.
         EXPECT_TRUE(FilesLike(t, "a.$").empty()) << "no temporary file stays";
     }},
    {"existing targets replaced; write-protected ones stay write-protected",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         fixture::Entry ro = FileEntry("ro.txt", kB);
         // This flag sits in the second set of flags. It makes the new file read-only,
         // independently of what was there before.
         ro.secondFlags = kEntryReadOnly;
         p.versions = {harness::Version({FileEntry("a.txt", kA), FileEntry("b.txt", kB), ro})};
         CreateDirectoryA(t.c_str(), nullptr);
         WriteFileBytes(t + "a.txt", kOld);
         WriteFileBytes(t + "b.txt", kOld);
         // Set after the contents are written, since a read-only file could no longer be opened
         // for writing.
         SetFileAttributesA((t + "b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
     },
     {}, 0, {23, 23, 25},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         EXPECT_TRUE(r.writeProtectedTargets) << "the Confirmation page would ask";
         EXPECT_EQ(kA, ReadFileBytes(t + "a.txt"));
         EXPECT_EQ(kB, ReadFileBytes(t + "b.txt"));
         EXPECT_TRUE(IsReadOnly(t + "b.txt"));
         // Protection is carried over file by file: a.txt had none and gets none.
         EXPECT_FALSE(IsReadOnly(t + "a.txt"));
         EXPECT_TRUE(IsReadOnly(t + "ro.txt")) << "read-only after installation";
         EXPECT_TRUE(FilesLike(t, "b.$").empty()) << "the old file set aside is gone";
     }},
    {"install only when missing",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         // Both entries have the same flag, so only the file already on the disk explains the
         // different results.
         p.versions = {harness::Version({FileEntry("there.txt", kA, 0xFE000 | kEntryOnlyIfMissing),
                                         FileEntry("missing.txt", kB, 0xFE000 | kEntryOnlyIfMissing)})};
         CreateDirectoryA(t.c_str(), nullptr);
         WriteFileBytes(t + "there.txt", kOld);
     },
     {}, 0, {501, 25},
     [](const std::string&, const std::string& t, const harness::Result&) {
         EXPECT_EQ(kOld, ReadFileBytes(t + "there.txt"));
         EXPECT_EQ(kB, ReadFileBytes(t + "missing.txt"));
     }},
    {"identical font in use is left alone without restart",
     [](fixture::Package& p, const std::string&, const std::string&) {
         // The installed font has the same bytes as the entry, so nothing has to be replaced
         // although the file cannot be written.
         HeldFont(p, "engine_same.ttf", kB);
     },
     {}, 0, {501},
     [](const std::string&, const std::string&, const harness::Result& r) {
         // Released first, because DeleteFileA below fails while the handle is open without delete
         // sharing.
         Release();
         std::string path = SpecialFolder(CSIDL_FONTS) + "engine_same.ttf";
         EXPECT_FALSE(r.rebootNeeded);
         EXPECT_EQ(kB, ReadFileBytes(path));
         EXPECT_TRUE(FilesLike(SpecialFolder(CSIDL_FONTS), "engine_same.$").empty());
         DeleteFileA(path.c_str());
     }},
    {"differing font in use is replaced at the restart",
     [](fixture::Package& p, const std::string&, const std::string&) {
         // The same situation as the case before except for the contents, which now differ and
         // force a replacement.
         HeldFont(p, "engine_diff.ttf", kOld);
     },
     {}, 0, {500},
     [](const std::string&, const std::string&, const harness::Result& r) {
         Release();
         std::string fonts = SpecialFolder(CSIDL_FONTS);
         EXPECT_TRUE(r.rebootNeeded);
         EXPECT_EQ(kOld, ReadFileBytes(fonts + "engine_diff.ttf")) << "the old file stays until then";
         EXPECT_EQ(kB, ReadFileBytes(fonts + "engine_diff.$$A")) << "the new file waits beside it";
         // The waiting file alone would never reach its target. The system must also have been
         // told to rename it at the next start.
         EXPECT_NE(std::string::npos, Lower(PendingRenames()).find("engine_diff.$$a"))
             << PendingRenames();
         // Both files lie in the real Fonts folder. A leftover .$$A would push the next run's
         // temporary name to B and fail this case.
         DeleteFileA((fonts + "engine_diff.ttf").c_str());
         DeleteFileA((fonts + "engine_diff.$$A").c_str());
     }},
    {"a target held open without delete sharing stays intact and is replaced at the restart",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         p.versions = {harness::Version({FileEntry("held.txt", kA)})};
         CreateDirectoryA(t.c_str(), nullptr);
         WriteFileBytes(t + "held.txt", kOld);
         // Sharing allows writing, so the engine could overwrite the contents in place. The check
         // makes sure that it does not.
         Hold(t + "held.txt", FILE_SHARE_READ | FILE_SHARE_WRITE);
     },
     {}, 0, {500},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         Release();
         EXPECT_TRUE(r.rebootNeeded);
         EXPECT_EQ(kOld, ReadFileBytes(t + "held.txt"));
         // The complete new file waits in the target's own folder under its temporary name.
         EXPECT_EQ(kA, ReadFileBytes(t + "held.$$A"));
     }},
    {"System-folder and registered files are kept back, then committed",
     [](fixture::Package& p, const std::string&, const std::string&) {
         // One file is kept back for its folder and one for its register flag. InstallSilently
         // commits them itself, so the final status is already 25.
         fixture::Entry shared = FileEntry("engine_kept.dll", kB);
         shared.folderType = 2;
         p.versions = {harness::Version(
             {FileEntry("reg.dll", harness::RegisteringLibrary(), 0xFE000 | kEntryRegister), shared})};
     },
     {}, 0, {25, 25},
     [](const std::string&, const std::string& t, const harness::Result&) {
         std::string system = SpecialFolder(CSIDL_SYSTEM);
         EXPECT_EQ(harness::RegisteringLibrary(), ReadFileBytes(t + "reg.dll"));
         EXPECT_EQ(kB, ReadFileBytes(system + "engine_kept.dll"));
         EXPECT_TRUE(FilesLike(system, "engine_kept.$").empty());
         // The System folder is shared with other runs, so the file is removed by hand.
         DeleteFileA((system + "engine_kept.dll").c_str());
     }},
    {"checksum mismatch with /R installs without asking",
     [](fixture::Package& p, const std::string&, const std::string&) {
         // Flipping one bit of the right sum guarantees a mismatch. No answerer is needed, as the
         // silent option suppresses the question.
         uint32_t sum = RotateAddChecksum(0, kA.data(), kA.size());
         p.versions = {harness::Version(
             {harness::StoredEntry("a.txt", kA, (uint32_t)kA.size(), sum ^ 1, p)})};
     },
     {true}, 0, {25},
     [](const std::string&, const std::string& t, const harness::Result&) {
         EXPECT_EQ(kA, ReadFileBytes(t + "a.txt"));
     }},
    {"a stream longer than its entry is refused, even with /R",
     [](fixture::Package& p, const std::string&, const std::string&) {
         // The stream unpacks to 200000 bytes while the entry declares 40000. The checksum is
         // right for the first 40000, so only the surplus can give the stream away.
         std::vector<uint8_t> data = Bytes(200000, 5);
         p.versions = {harness::Version({harness::StoredEntry(
             "long.bin", data, 40000, RotateAddChecksum(0, data.data(), 40000), p)})};
     },
     {true}, kStateInvalidData, {0},
     [](const std::string&, const std::string& t, const harness::Result&) {
         EXPECT_FALSE(Exists(t + "long.bin"));
         // The prefix covers the target and its temporary names, so no partial output may remain.
         EXPECT_TRUE(FilesLike(t, "long.").empty());
     }},
    {"an existing .$$A makes the temporary name end in B",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         p.versions = {harness::Version({FileEntry("a.txt", kA)})};
         CreateDirectoryA(t.c_str(), nullptr);
         WriteFileBytes(t + "a.$$A", kOld);
         WriteFileBytes(t + "a.txt", kOld);
         // Holding the target leaves the new file under its temporary name, where the check can
         // see which letter was chosen.
         Hold(t + "a.txt", FILE_SHARE_READ | FILE_SHARE_WRITE);
     },
     {}, 0, {500},
     [](const std::string&, const std::string& t, const harness::Result&) {
         Release();
         EXPECT_EQ(kOld, ReadFileBytes(t + "a.$$A")) << "the taken name is not touched";
         EXPECT_EQ(kA, ReadFileBytes(t + "a.$$B"));
     }},
    {"targets of 256 to 259 characters are installed beside temporary names of their length",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         // Each target's folder stays below the 248 characters that a folder may have.
         std::vector<fixture::Entry> entries;
         // 259 characters is the longest path that fits into MAX_PATH with its terminating zero.
         // The extension .txt is as long as .$$A, so the temporary name needs no more room than
         // the target.
         for (size_t length : {256, 257, 259}) {
             std::string folder = "long" + std::to_string(length) + "\\";
             std::string name = folder + std::string(length - t.size() - folder.size() - 4, 'n');
             entries.push_back(FileEntry(name + ".txt", kB));
         }
         p.versions = {harness::Version(entries)};
     },
     {}, 0, {25, 25, 25},
     [](const std::string&, const std::string& t, const harness::Result&) {
         for (size_t length : {256, 257, 259}) {
             std::string folder = t + "long" + std::to_string(length) + "\\";
             std::vector<std::string> names = FilesLike(folder, "n");
             // Finding exactly one file also shows that no temporary file stayed, since that would
             // begin with the same letters.
             ASSERT_EQ(1u, names.size()) << length;
             EXPECT_EQ(length, folder.size() + names[0].size()) << names[0];
             EXPECT_EQ(kB, ReadFileBytes(folder + names[0])) << length;
         }
     }},
    {"a target whose temporary name would not fit is refused, and nothing is written",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         // Without an extension, ".$$A" makes the temporary name 4 characters longer: 261.
         std::string name = "nodot\\" + std::string(257 - t.size() - 6, 'n');
         p.versions = {harness::Version({FileEntry(name, kB)})};
     },
     {}, kStateCannotCreate, {0},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         // The error names the full target path, not the temporary name that was too long.
         EXPECT_EQ(257u, r.errorArgument.size()) << r.errorArgument;
         EXPECT_TRUE(FilesLike(t + "nodot\\", "").empty());
     }},
    {"every temporary name taken: the entry fails clearly",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         p.versions = {harness::Version({FileEntry("a.txt", kA)})};
         CreateDirectoryA(t.c_str(), nullptr);
         // Takes all 26 letters, so the search for a free temporary name runs out.
         for (char c = 'A'; c <= 'Z'; ++c)
             WriteFileBytes(t + "a.$$" + c, kOld);
         WriteFileBytes(t + "a.txt", kOld);
     },
     {}, kStateCannotCreate, {0},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         EXPECT_EQ(t + "a.txt", r.errorArgument);
         EXPECT_EQ(kOld, ReadFileBytes(t + "a.txt"));
         // The 26 occupied names and a.txt itself: nothing was added and nothing was removed.
         EXPECT_EQ(27u, FilesLike(t, "a.").size());
     }},
    {"entries for other systems, not installed and folder-only entries",
     [](fixture::Package& p, const std::string&, const std::string&) {
         // The closing backslash leaves the file part of the name empty. Such an entry has no data
         // and only makes its folders.
         fixture::Entry folder = FileEntry("made\\deeper\\", {}, 0xFE000 | kEntryFolderOnly);
         folder.hasData = false;
         fixture::Entry skipped = FileEntry("skipped.txt", {}, 0xFE000 | kEntryNotInstalled);
         skipped.hasData = false;
         // Three entries without a result stand before a normal one, which shows that passing over
         // them does not upset the reading of its data.
         p.versions = {harness::Version({FileEntry("other.txt", kA, 0x2000), folder, skipped,
                                         FileEntry("a.txt", kA)})};
     },
     {}, 0, {0, 0, 0, 25},
     [](const std::string& f, const std::string& t, const harness::Result&) {
         EXPECT_FALSE(Exists(t + "other.txt"));
         EXPECT_TRUE(GetFileAttributesA((t + "made\\deeper").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
         EXPECT_FALSE(Exists(t + "skipped.txt"));
         EXPECT_FALSE(Exists(f + "skipped.txt"));
         EXPECT_EQ(kA, ReadFileBytes(t + "a.txt"));
     }},
    {"a target checked for use that is in use stops before anything is written",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         // The busy file is second on purpose: a.txt must be missing afterwards, so the check has
         // to cover all entries before the first is written.
         p.versions = {harness::Version({FileEntry("a.txt", kA),
                                         FileEntry("busy.txt", kB, 0xFE000 | kEntryCheckInUse)})};
         CreateDirectoryA(t.c_str(), nullptr);
         WriteFileBytes(t + "busy.txt", kOld);
         Hold(t + "busy.txt", FILE_SHARE_READ);
     },
     {}, kStateTargetInUse, {0, 0},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         Release();
         EXPECT_EQ(t + "busy.txt", r.errorArgument);
         EXPECT_FALSE(Exists(t + "a.txt"));
         EXPECT_EQ(kOld, ReadFileBytes(t + "busy.txt"));
     }},
    {"a missing required file stops the installation",
     [](fixture::Package& p, const std::string& f, const std::string&) {
         // No file matching the pattern is written to the work folder, so the requirement fails.
         RequireFile(p, f);
     },
     {}, kStateRequiredFile, {0},
     [](const std::string&, const std::string& t, const harness::Result&) {
         EXPECT_FALSE(Exists(t + "a.txt"));
     }},
    {"a required file found by its wildcard",
     [](fixture::Package& p, const std::string& f, const std::string&) {
         RequireFile(p, f);
         // The setting asks for needed*.dll, so needed-2.dll satisfies it although the name is not
         // given exactly.
         WriteFileBytes(f + "needed-2.dll", kOld);
     },
     {}, 0, {25}, nullptr},
    {"adding to a complete uninstaller installs no new one and appends to it",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         // The entry's data has no end record. That does not matter, because this uninstaller is
         // not to be installed.
         fixture::Entry u = FileEntry("Uninstal.exe", Text("TEXTS"));
         u.kind = kEntryKindUninstaller;
         p.uninstallerImage = fixture::UninstallerImage("image");
         fixture::Version v = harness::Version({u, FileEntry("a.txt", kA)});
         // Assigned rather than added, so this version has no other flag, and no entry in the list
         // of installed programs is involved.
         v.flags = kVersionAddToExisting;
         p.versions = {v};
         CreateDirectoryA(t.c_str(), nullptr);
         // The check repeats this text to find where the earlier data ends, so the two must stay
         // the same.
         std::vector<uint8_t> done = Text("MZ old uninstaller with its data");
         done.resize(done.size() + 8);
         PackageRecordHeader end = {kRecordEnd, kRecordFlagFinalUninstall, 0};
         EncodeRecordHeader(end, done.data() + done.size() - 8);
         WriteFileBytes(t + "Uninstal.exe", done);
     },
     {}, 0, {0, 25},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         EXPECT_EQ(t + "Uninstal.exe", r.uninstallerPath);
         // The earlier data stays; the new lists follow it over its end record, and a final
         // end record closes the file again.
         std::vector<uint8_t> now = ReadFileBytes(t + "Uninstal.exe");
         std::vector<uint8_t> old = Text("MZ old uninstaller with its data");
         // Beyond the old text there must be more than two record headers of 8 bytes, which also
         // keeps the decoding below inside the file.
         ASSERT_GT(now.size(), old.size() + 16);
         EXPECT_TRUE(std::equal(old.begin(), old.end(), now.begin()));
         EXPECT_EQ(kRecordFileList, DecodeRecordHeader(now.data() + old.size()).id);
         PackageRecordHeader last = DecodeRecordHeader(now.data() + now.size() - 8);
         EXPECT_EQ(kRecordEnd, last.id);
         EXPECT_EQ(kRecordFlagFinalUninstall, last.flags);
     }},
    {"adding to an uninstaller that is not complete installs it without uninstall data",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         fixture::Entry u = FileEntry("Uninstal.exe", Text("TEXTS"));
         u.kind = kEntryKindUninstaller;
         p.uninstallerImage = fixture::UninstallerImage("image");
         fixture::Version v = harness::Version({u});
         v.flags = kVersionAddToExisting;
         p.versions = {v};
         CreateDirectoryA(t.c_str(), nullptr);
         // The old contents do not end with a final end record, which is why the engine does not
         // take the file for a complete uninstaller.
         WriteFileBytes(t + "Uninstal.exe", kOld);
     },
     {}, 0, {0},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         // The empty path records that there is no uninstaller to append lists to, so the file
         // must be exactly image and texts.
         EXPECT_EQ("", r.uninstallerPath);
         std::vector<uint8_t> expected = fixture::UninstallerImage("image"), texts = Text("TEXTS");
         expected.insert(expected.end(), texts.begin(), texts.end());
         EXPECT_EQ(expected, ReadFileBytes(t + "Uninstal.exe"));
     }},
    {"a reinstallation puts the completed new uninstaller in the earlier one's place",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         p.versions = {UninstallerVersion(p, UninstallerTexts(), {})};
         // The command is a mere marker. The check can then tell whether the key was rewritten or
         // left alone.
         EarlierInstallation(t, "earlier");
     },
     {}, 0, {0, 25},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         EXPECT_FALSE(r.rebootNeeded);
         // The builder's end record is cut off from the expected start, because the lists are
         // written over it.
         EXPECT_TRUE(IsCompletedFrom(ReadFileBytes(t + "Uninstal.exe"),
                                     WithoutEnd(NewUninstaller(UninstallerTexts()))));
         EXPECT_TRUE(OnlyTheUninstaller(t));
         // The command is quoted, so a path with spaces stays one argument.
         EXPECT_EQ("\"" + t + "Uninstal.exe\"", TakeUninstallString());
     }},
    {"a failed reinstallation leaves the earlier uninstaller and its Uninstall key alone",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         // The refused name comes third. The uninstaller and a.txt are already handled by then, so
         // the failure happens with the new uninstaller still waiting.
         p.versions = {UninstallerVersion(p, UninstallerTexts(), {FileEntry("..\\evil.txt", kB)})};
         EarlierInstallation(t, "earlier");
     },
     {}, kStateInvalidData, {0, 25, 0},
     [](const std::string&, const std::string& t, const harness::Result&) {
         EXPECT_EQ(EarlierUninstaller(), ReadFileBytes(t + "Uninstal.exe"));
         EXPECT_TRUE(OnlyTheUninstaller(t));
         // The marker is still there, so the key was not rewritten on the way to the failure.
         EXPECT_EQ("earlier", TakeUninstallString());
     }},
    {"a failed first installation leaves the uninstaller it wrote, without lists or key",
     [](fixture::Package& p, const std::string&, const std::string&) {
         p.versions = {UninstallerVersion(p, UninstallerTexts(), {FileEntry("..\\evil.txt", kB)})};
         // There is no earlier installation here. A key left by another case would spoil the check
         // for an empty command.
         RegDeleteTreeA(HKEY_LOCAL_MACHINE, kFixtureUninstallKey);
     },
     {}, kStateInvalidData, {0, 25, 0},
     [](const std::string&, const std::string& t, const harness::Result&) {
         // The file still ends with the builder's own end record, as the lists are written only
         // after a successful installation.
         EXPECT_EQ(NewUninstaller(UninstallerTexts()), ReadFileBytes(t + "Uninstal.exe"));
         EXPECT_TRUE(OnlyTheUninstaller(t));
         EXPECT_EQ("", TakeUninstallString());
     }},
    {"an uninstaller that cannot be completed leaves the earlier one and its key alone",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         // Data without the end record that the lists are written over.
         std::vector<uint8_t> texts = WithoutEnd(UninstallerTexts());
         p.versions = {UninstallerVersion(p, texts, {})};
         EarlierInstallation(t, "earlier");
     },
     {}, 0, {0, 25},
     [](const std::string&, const std::string& t, const harness::Result&) {
         // The installation itself counts as successful, with error state 0. Only the exchange of
         // the uninstallers is dropped.
         EXPECT_EQ(EarlierUninstaller(), ReadFileBytes(t + "Uninstal.exe"));
         EXPECT_TRUE(OnlyTheUninstaller(t));
         EXPECT_EQ("earlier", TakeUninstallString());
     }},
    {"an earlier uninstaller in use is replaced by the completed new one at the restart",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         p.versions = {UninstallerVersion(p, UninstallerTexts(), {})};
         // No key is written beforehand, so the command found at the end can only come from this
         // installation.
         EarlierInstallation(t, "");
         Hold(t + "Uninstal.exe", FILE_SHARE_READ | FILE_SHARE_WRITE);
     },
     {}, 0, {0, 25},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         Release();
         EXPECT_TRUE(r.rebootNeeded);
         EXPECT_EQ(EarlierUninstaller(), ReadFileBytes(t + "Uninstal.exe"))
             << "the earlier one works on until the restart";
         // The lists are already in the waiting file, because after the restart nothing would be
         // there to add them.
         EXPECT_TRUE(IsCompletedFrom(ReadFileBytes(t + "Uninstal.$$A"),
                                     WithoutEnd(NewUninstaller(UninstallerTexts()))));
         EXPECT_NE(std::string::npos, Lower(PendingRenames()).find("uninstal.$$a"))
             << PendingRenames();
         // The key names the final path, not the temporary one, so it is right both before and
         // after the restart.
         EXPECT_EQ("\"" + t + "Uninstal.exe\"", TakeUninstallString());
     }},
    {"adding to a complete uninstaller in use: the completed copy replaces it at the restart",
     [](fixture::Package& p, const std::string&, const std::string& t) {
         fixture::Version v = UninstallerVersion(p, Text("TEXTS"), {});
         // Added to the flag for the list of installed programs, which this case needs for its
         // key.
         v.flags |= kVersionAddToExisting;
         p.versions = {v};
         EarlierInstallation(t, "");
         // Running: read by its program, never written.
         Hold(t + "Uninstal.exe", FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ);
     },
     {}, 0, {0, 25},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         Release();
         EXPECT_TRUE(r.rebootNeeded);
         EXPECT_EQ(EarlierUninstaller(), ReadFileBytes(t + "Uninstal.exe"));
         // The start is the earlier uninstaller without its end record, not the new image: the
         // engine extends a copy and leaves the running file untouched.
         EXPECT_TRUE(IsCompletedFrom(ReadFileBytes(t + "Uninstal.$$A"),
                                     WithoutEnd(EarlierUninstaller())));
         EXPECT_EQ("\"" + t + "Uninstal.exe\"", TakeUninstallString());
     }},
    {"shared files are counted outside the install folder's own entries",
     [](fixture::Package& p, const std::string&, const std::string&) {
         fixture::Entry counted = FileEntry("counted.dll", kB, 0xFE000 | kEntrySharedCount);
         // Folder type 4 also leads to the install folder here, so the two files differ only in
         // their type and not in where they lie.
         counted.folderType = 4;
         fixture::Entry own = FileEntry("own.dll", kB, 0xFE000 | kEntrySharedCount);
         p.versions = {harness::Version({counted, own})};
         HKEY key;
         // Makes sure that the key exists, so a count of 0 cannot be put down to a missing key.
         RegCreateKeyA(HKEY_LOCAL_MACHINE, kSharedDlls, &key);
         RegCloseKey(key);
     },
     {}, 0, {25, 25},
     [](const std::string&, const std::string& t, const harness::Result&) {
         // The call also removes the value, so the next run counts from nothing again.
         EXPECT_EQ(1u, SharedCount(t + "counted.dll"));
         EXPECT_EQ(0u, SharedCount(t + "own.dll")) << "folder type 0 is never counted";
     }},
    {"an empty version finishes at once",
     [](fixture::Package& p, const std::string&, const std::string&) {
         // Without entries the status list is empty too, and the installation must still end
         // without an error.
         p.versions = {harness::Version({})};
     },
     {}, 0, {}, nullptr},
    {"data area continued in volume files",
     [](fixture::Package& p, const std::string&, const std::string&) {
         p.versions = {harness::Version({FileEntry("a.txt", kA), FileEntry("b.txt", kB),
                                         FileEntry("c.txt", Bytes(30000, 3))})};
         // Such small pieces spread the data over several files, so the engine has to change
         // volumes while it unpacks.
         p.mainPieceLength = 1000;
         p.volumePieceLength = 20000;
     },
     {}, 0, {25, 25, 25},
     [](const std::string& f, const std::string& t, const harness::Result&) {
         EXPECT_TRUE(Exists(f + "setup.D02")) << "the fixture really spans volumes";
         EXPECT_EQ(kA, ReadFileBytes(t + "a.txt"));
         EXPECT_EQ(kB, ReadFileBytes(t + "b.txt"));
         EXPECT_EQ(Bytes(30000, 3), ReadFileBytes(t + "c.txt"));
     }},
    {"a file beside the installer",
     [](fixture::Package& p, const std::string& f, const std::string&) {
         fixture::Entry side = FileEntry("side.dat", kB, 0xFE000 | kEntryFromSourceFolder);
         // The data is not read from the package, so size and checksum are set by hand to match
         // the file beside the installer.
         side.keepValues = true;
         side.size = (uint32_t)kB.size();
         side.checksum = RotateAddChecksum(0, kB.data(), kB.size());
         p.versions = {harness::Version({side})};
         // The work folder is where the package is written, so this puts the file next to it and
         // not into the target folder.
         WriteFileBytes(f + "side.dat", kB);
     },
     {}, 0, {25},
     [](const std::string&, const std::string& t, const harness::Result&) {
         EXPECT_EQ(kB, ReadFileBytes(t + "side.dat"));
     }},
    {"a missing file beside the installer",
     [](fixture::Package& p, const std::string&, const std::string&) {
         fixture::Entry side = FileEntry("gone.dat", kB, 0xFE000 | kEntryFromSourceFolder);
         side.keepValues = true;
         // Nothing writes gone.dat to the work folder, so opening it has to fail.
         p.versions = {harness::Version({side})};
     },
     {}, kStateSystemError, {0},
     [](const std::string&, const std::string& t, const harness::Result& r) {
         // The error names the missing source by its entry name, not the target path.
         EXPECT_EQ("gone.dat", r.errorArgument);
         EXPECT_TRUE(FilesLike(t, "gone.").empty());
     }},
    {"the uninstaller: program image with its texts behind it",
     [](fixture::Package& p, const std::string&, const std::string&) {
         fixture::Entry u = FileEntry("Uninstal.exe", UninstallerTexts());
         u.kind = kEntryKindUninstaller;
         p.uninstallerImage = fixture::UninstallerImage("uninstaller image");
         p.versions = {harness::Version({u, FileEntry("a.txt", kA)})};
     },
     {}, 0, {0, 25},
     [](const std::string&, const std::string& t, const harness::Result&) {
         // The image, the texts, then (once the installation finished) the lists of what was
         // installed over the texts' end record.
         std::vector<uint8_t> start = fixture::UninstallerImage("uninstaller image"),
                              texts = UninstallerTexts();
         // Image and texts must be unchanged up to the end record, which is left out because the
         // lists replace it.
         start.insert(start.end(), texts.begin(), texts.end() - kRecordHeaderSize);
         std::vector<uint8_t> file = ReadFileBytes(t + "Uninstal.exe");
         // Longer than the fixed part, so something was appended. This also keeps the comparison
         // inside the file.
         ASSERT_GT(file.size(), start.size());
         EXPECT_TRUE(std::equal(start.begin(), start.end(), file.begin()));
     }},
    {"a delta patch rebuilt from its base",
     [](fixture::Package& p, const std::string&, const std::string&) {
         std::vector<uint8_t> base = Bytes(100000, 7), want;
         DeltaWriter w;
         // Records the command and applies it to want at the same time, so the patch and the
         // expected file cannot drift apart.
         auto copy = [&](int64_t from, uint32_t n) {
             w.Copy(from, n);
             want.insert(want.end(), base.begin() + from, base.begin() + from + n);
         };
         // The copies go forwards, back to near the start and then to the end. The last one, 99000
         // + 1000, stops exactly at the base's last byte, which is still valid.
         copy(50000, 40000);
         std::vector<uint8_t> lit = Text("inserted text");
         w.Literal(lit);
         want.insert(want.end(), lit.begin(), lit.end());
         copy(10, 65664);
         copy(99000, 1000);
         p.versions = {harness::Version({FileEntry("base.bin", base)})};
         AddDelta(p, w, want, true);
     },
     {}, 0, {25, 25},
     [](const std::string&, const std::string& t, const harness::Result&) {
         // Bytes gives the same data for the same arguments, so the base can be made again here.
         std::vector<uint8_t> base = Bytes(100000, 7);
         std::vector<uint8_t> got = ReadFileBytes(t + "new.bin");
         // 40000 copied, 13 inserted, then 65664 and 1000 copied: 106677 bytes in all.
         ASSERT_EQ(40000u + 13 + 65664 + 1000, got.size());
         EXPECT_TRUE(std::equal(base.begin() + 50000, base.begin() + 90000, got.begin()));
         EXPECT_EQ(std::string("inserted text"), std::string(got.begin() + 40000, got.begin() + 40013));
         EXPECT_TRUE(FilesLike(t, "new.$").empty());
     }},
    {"a corrupt delta patch is refused",
     [](fixture::Package& p, const std::string&, const std::string&) {
         std::vector<uint8_t> base = Bytes(1000, 7);
         DeltaWriter w;
         w.Copy(0, 500);
         w.Copy(900, 200);   // runs past the base's end
         p.versions = {harness::Version({FileEntry("base.bin", base)})};
         // The declared size of 700 matches the two copies, 500 + 200, so only the second one's
         // range is wrong: 900 + 200 = 1100 in a base of 1000 bytes.
         AddDelta(p, w, Bytes(700, 1), false);
     },
     {true}, kStateCorrupt, {25, 0},
     [](const std::string&, const std::string& t, const harness::Result&) {
         EXPECT_FALSE(Exists(t + "new.bin"));
         // The silent option gets no further either: a corrupt patch is an error and not a
         // question.
         EXPECT_TRUE(FilesLike(t, "new.").empty()) << "neither the base copy nor the output stays";
     }},
    {"an entry name with .. is refused",
     [](fixture::Package& p, const std::string&, const std::string&) {
         // The good entry comes first and is installed, so the name is refused only when its turn
         // comes.
         p.versions = {harness::Version({FileEntry("a.txt", kA), FileEntry("..\\evil.txt", kB)})};
     },
     {}, kStateInvalidData, {25, 0},
     [](const std::string& f, const std::string& t, const harness::Result& r) {
         EXPECT_EQ("..\\evil.txt", r.errorArgument);
         // The work folder is the parent of the target folder, which is where the two dots would
         // have led.
         EXPECT_FALSE(Exists(f + "evil.txt"));
         EXPECT_TRUE(FilesLike(f, "evil").empty());
     }},
    {"a refused name of an entry that writes nothing is passed over",
     [](fixture::Package& p, const std::string&, const std::string&) {
         // One entry is marked as not installed and the other is for another system. Neither
         // writes a file, so their names must not stop the installation.
         fixture::Entry beside = FileEntry("..\\tool.exe", {}, 0xFE000 | kEntryNotInstalled);
         beside.hasData = false;
         fixture::Entry other = FileEntry("..\\other.txt", kB, 0x2000);
         p.versions = {harness::Version({beside, other, FileEntry("a.txt", kA)})};
     },
     {}, 0, {0, 0, 25},
     [](const std::string& f, const std::string& t, const harness::Result&) {
         EXPECT_EQ(kA, ReadFileBytes(t + "a.txt"));
         EXPECT_FALSE(Exists(f + "other.txt"));
     }},
    {"an entry name with a drive is refused",
     [](fixture::Package& p, const std::string& f, const std::string&) {
         // The work folder's full path makes this an absolute name, which would ignore the target
         // folder altogether.
         p.versions = {harness::Version({FileEntry(f + "evil.txt", kB)})};
     },
     {}, kStateInvalidData, {0},
     [](const std::string& f, const std::string& t, const harness::Result&) {
         EXPECT_FALSE(Exists(f + "evil.txt"));
         // The empty prefix lists everything, so nothing at all may lie in the target folder.
         EXPECT_TRUE(FilesLike(t, "").empty());
     }},
};

TEST(Installations, FixturePackages)
{
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Folders are numbered by the row's position, so no case sees another's files. Inserting a
        // row renumbers those behind it.
        std::string folder = setuptest::FreshFolder("case" + std::to_string(n++));
        std::string target = folder + "target\\";
        fixture::Package p;
        // Only the path of the target folder is passed. A case that needs files there has to make
        // the folder itself.
        c.make(p, folder, target);
        harness::Result r = harness::Install(p, folder, c.options);
        EXPECT_EQ(c.errorState, r.errorState) << r.errorArgument;
        EXPECT_EQ(c.status, r.status);
        // Some rows have no check and are judged by error state and status alone.
        if (c.check)
            c.check(folder, target, r);
        // A check that stops at a failed assertion, or a row without one, could leave the file
        // held and disturb the next case.
        Release();
    }
}

// Aborts after the last entry but before the installation is completed, when the new uninstaller
// still waits under its temporary name.
TEST(Uninstaller, AnAbortedInstallationLeavesTheEarlierOneAsItWas)
{
    for (bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "a reinstallation" : "a first installation");
        std::string f = setuptest::FreshFolder(earlier ? "abort_again" : "abort_first");
        fixture::Package p;
        p.versions = {UninstallerVersion(p, UninstallerTexts(), {})};
        ASSERT_TRUE(harness::LoadPackage(p, f, {}));
        std::string t = harness::InstallFolder();
        if (earlier)
            EarlierInstallation(t, "earlier");
        ASSERT_TRUE(BeginInstall());
        ASSERT_EQ(1, InstallNextFile());
        // Copied before the abort, so the later check does not depend on what AbortInstall does
        // with the engine's name.
        std::string waiting = g_setup.uninstallerTemp;
        // The new uninstaller waits under a temporary name in both rounds, even when no earlier
        // one occupies its place.
        EXPECT_EQ(t + "Uninstal.$$A", waiting);
        EXPECT_EQ(NewUninstaller(UninstallerTexts()), ReadFileBytes(waiting));
        ASSERT_EQ(1, InstallNextFile());
        // Ordinary files go straight to their targets, so a.txt is in place while the uninstaller
        // still waits.
        EXPECT_EQ(kA, ReadFileBytes(t + "a.txt"));
        AbortInstall();
        EXPECT_FALSE(Exists(waiting));
        if (earlier) {
            EXPECT_EQ(EarlierUninstaller(), ReadFileBytes(t + "Uninstal.exe"));
            EXPECT_TRUE(OnlyTheUninstaller(t));
            EXPECT_EQ("earlier", TakeUninstallString());
        } else {
            // Without an earlier uninstaller nothing of that name may remain, unlike after a
            // failed first installation, which keeps the one it wrote.
            EXPECT_TRUE(FilesLike(t, "Uninstal.").empty());
        }
        harness::UnloadPackage();
    }
}

} // namespace

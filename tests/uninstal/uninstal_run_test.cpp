// The real uninstaller under Wine, on uninstallers made from fixture uninstall data: its start,
// questions (answered by finding each box by its caption and pressing a button), the removal of
// files, shortcuts, folders and registry entries, and the self-deletion.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <string.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fonts.h"
#include "guitest.h"
#include "uninstal_driver.h"
#include "self_delete.h"
#include "testio.h"
#include "uninstall_data.h"
#include "uninstall_writer.h"

using namespace driver;

namespace {

// Text 0 of Texts() and the caption shared by the uninstaller's boxes, so a box is told from
// another by the control id that is looked for along with it.
const char kCaption[] = "Fixture Uninstall";
// Lies outside the work folder, so TearDown does not remove it. The tests that create it under
// HKEY_CURRENT_USER must delete it or expect the uninstaller to.
const char kTestKey[] = "Software\\BorvaneUninstalTest";
// Under this key a value's name is the full path of a shared file, and its DWORD is the number of
// programs that use the file.
const char kSharedKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const int kDialogText = 1000;      // the static of dialog 109 and dialog 110
// The first and the last also serve to recognise a dialog: kYesToAll finds the write-protected
// question, kProgressBar the progress dialog.
const int kYesToAll = 1001, kNoToAll = 1002, kProgressBar = 1009;

// The builder's default texts with the title "Fixture"; text 8 and text 9 carry the path.
std::vector<std::string> Texts()
{
    // The order matters, because the tests pick texts by index: 1 is the confirmation, 2 the final
    // message, 9 the write-protected question and 15 the message about files in use. A text put in
    // between shifts those after it.
    return {
        kCaption,
        "This program will uninstall Fixture from your hard drive. Click OK to continue.",
        "Fixture has been successfully removed from your hard drive.",
        "&Yes",
        "Yes to &all",
        "&No",
        "No t&o all",
        "Out of memory!",
        "Invalid uninstall info in %s.",
        "The following file is write-protected:\n%s\nDo you want to remove it anyway?",
        "The following system file is apparently no longer used:\n%s\nDo you want to remove it?",
        "Removing files...",
        "Removing icons...",
        "Removing directories...",
        "Removing registry keys...",
        "Files are in use. Please close the application and retry.",
    };
}

// Writes a file, creating its folders.
void Touch(const std::string& path, const std::string& text = "x")
{
    // The search starts at 3 to skip the backslash of the drive root. For "C:\a\b.txt" the first
    // hit is at 4, which creates "C:\a"; the part after the last backslash is the file. A folder
    // that is already there just makes CreateDirectoryA fail, which is ignored.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    WriteFileBytes(path, text.data(), text.size());
}

// Replaces the file's attributes rather than adding to them. A test that writes the same file
// again must first set it back to FILE_ATTRIBUTE_NORMAL.
void MakeReadOnly(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
}

// A failed ASSERT returns from this helper alone, not from the test that calls it, and it needs a
// void function.
void SetShared(const std::string& path, DWORD count)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSharedKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueExA(key, path.c_str(), 0, REG_DWORD, (const BYTE*)&count, sizeof count);
    RegCloseKey(key);
}

// The count value of a shared file; -1 when there is none.
long GetShared(const std::string& path)
{
    // A value of another type is refused by RRF_RT_REG_DWORD and so reads as -1 too. A count of 0
    // is a real value and stays distinct from -1, which SharedCounts relies on.
    DWORD count = 0, size = sizeof count;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kSharedKey, path.c_str(), RRF_RT_REG_DWORD, nullptr,
                     &count, &size) != ERROR_SUCCESS)
        return -1;
    return (long)count;
}

// A key that cannot be opened for reading counts as missing, whatever the reason.
bool KeyExists(HKEY root, const std::string& key)
{
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// With no buffers RegGetValueA just reports whether the value is there. It opens the key itself,
// so a missing key gives false as well.
bool ValueExists(HKEY root, const std::string& key, const char* name)
{
    return RegGetValueA(root, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

// RegCreateKeyExA also creates the missing parents, so one call with a deep path builds the whole
// branch.
void SetValue(HKEY root, const std::string& key, const char* name)
{
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &h, nullptr));
    // The size of 2 covers the letter and the terminating null that a REG_SZ is stored with.
    RegSetValueExA(h, name, 0, REG_SZ, (const BYTE*)"v", 2);
    RegCloseKey(h);
}

// An install folder in the test's work folder, with the uninstaller made from the records in it.
class Installed : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is named after the running test, for example "Installed_SharedCounts", so
        // tests do not meet in one folder. A slash, as parameterized tests have in their names,
        // would split the name into two folders.
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        root = WorkDir() + name + "\\";
        // Clears what a run that was stopped before its TearDown may have left, since old files
        // would falsify the checks for existence.
        RemoveTree(root);
        dir = root + "Fixture\\";
        // CreateDirectoryA makes one level at a time, so the parent has to come first.
        CreateDirectoryA(root.c_str(), nullptr);
        CreateDirectoryA(dir.c_str(), nullptr);
        exe = dir + "Uninstal.exe";
    }
    // GoogleTest calls this after a failed ASSERT too, so the folder goes in that case as well.
    void TearDown() override { RemoveTree(root); }

    // Texts, then the records, then the final end record.
    void WriteUninstaller(const std::function<void(Bytes&)>& records,
                          const std::vector<std::string>& texts = Texts())
    {
        // The built program is the template and stays as it is; the copy with the records goes to
        // exe. Tests that loop over cases call this again, and it then replaces the uninstaller of
        // the case before.
        Bytes s;
        PutRecord(s, kRecordTextList, TextList(texts));
        records(s);
        // This flag marks the data as complete. With 0 in its place the uninstaller removes
        // nothing but itself, as UnfinishedDataRemovesOnlyTheUninstaller shows.
        PutEnd(s, kRecordFlagFinalUninstall);
        ASSERT_TRUE(WriteUninstallerFile(guitest::BinDir() + "Uninstal.exe", exe, s));
    }
    // The handle is null when the start fails, so tests check it before they pass it to Finish,
    // which gives the exit code.
    HANDLE Run(const std::string& args) { return Start(exe, args, dir); }
    // A quiet run without self-deletion that is not expected to ask anything.
    void RunQuietly(const char* args = "/X")
    {
        HANDLE p = Run(args);
        ASSERT_NE(nullptr, p);
        // Nobody presses a button here, so a question that came up unexpectedly would keep the
        // process from ending with 0.
        EXPECT_EQ(0u, Finish(p));
    }

    // root and dir end in a backslash, so names are appended directly. What must outlive the
    // removal or lie out of its reach, such as marker files, goes in root beside dir.
    std::string root, dir, exe;
};

// The records are well formed and list a.txt; what differs from the other tests is the false
// passed last to WriteUninstallerFile. The uninstaller must then end with -1 and leave the listed
// file alone.
TEST_F(Installed, NoDataExitsWithoutWindow)
{
    Bytes s;
    PutRecord(s, kRecordTextList, TextList(Texts()));
    PutRecord(s, kRecordFileList, FileList({{".", "a.txt", 0}}));
    PutEnd(s, kRecordFlagFinalUninstall);
    ASSERT_TRUE(WriteUninstallerFile(guitest::BinDir() + "Uninstal.exe", exe, s, false));
    Touch(dir + "a.txt");
    HANDLE p = Run("");
    ASSERT_NE(nullptr, p);
    // Exit codes are unsigned, so -1 arrives as 0xFFFFFFFF and the cast is needed for the
    // comparison.
    EXPECT_EQ((DWORD)-1, Finish(p, 10000));
    EXPECT_TRUE(Exists(dir + "a.txt"));
    EXPECT_TRUE(Exists(exe));
}

// The cases damage the data after an intact registry record. As the key has to survive, the
// uninstaller must check the whole data before it removes the first thing.
TEST_F(Installed, DamagedDataIsReportedAndNothingRemoved)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"file count past the body",
         [](Bytes& s) {
             Bytes list = FileList({{".", "a.txt", 0}});
             // The list starts with its count. It holds one file and now claims five, so reading
             // the second would run past the body.
             StoreU32(list.data(), 5);
             PutRecord(s, kRecordFileList, list);
         }},
        {"record past the end of the file",
         [](Bytes& s) {
             PutRecord(s, kRecordFileList, FileList({{".", "a.txt", 0}}));
             // A record header written by hand: its type, a zero and a length of 4000, with no
             // body after it.
             PutU16(s, kRecordRegistryList);
             PutU16(s, 0);
             PutU32(s, 4000);
         }},
        {"packed settings", [](Bytes& s) {
             // The settings are ordinary; the 1 passed last marks the record as packed, which the
             // uninstaller must refuse for this type.
             PutRecord(s, kRecordUninstallSettings, Settings(0, nullptr, nullptr), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes s;
        PutRecord(s, kRecordTextList, TextList(Texts()));
        // 0x80000001 is the numeric value of HKEY_CURRENT_USER, the form in which the records
        // store a root.
        PutRecord(s, kRecordRegistryList, RegistryList({{0x80000001, kTestKey}}));
        c.damage(s);
        ASSERT_TRUE(WriteUninstallerFile(guitest::BinDir() + "Uninstal.exe", exe, s));
        Touch(dir + "a.txt");
        SetValue(HKEY_CURRENT_USER, kTestKey, "Stays");
        HANDLE p = Run("/Q");
        ASSERT_NE(nullptr, p);
        // The message must appear in spite of "/Q", with the uninstaller's own path in place of
        // the %s of text 8.
        Answer(kCaption, IDOK, "Invalid uninstall info in " + exe + ".");
        EXPECT_EQ((DWORD)-1, Finish(p));
        EXPECT_TRUE(Exists(dir + "a.txt"));
        // A run with "/Q" normally ends in self-deletion; after bad data that must not happen
        // either.
        EXPECT_TRUE(Exists(exe));
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kTestKey));
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
}

// An installation that ended before it completed the uninstaller leaves the texts and an end
// record of flags 0: the uninstaller loads, removes nothing but itself.
TEST_F(Installed, UnfinishedDataRemovesOnlyTheUninstaller)
{
    Bytes s;
    PutRecord(s, kRecordTextList, TextList(Texts()));
    // WriteUninstaller would add the final flag, so this test puts its data together by hand.
    PutEnd(s, 0);
    ASSERT_TRUE(WriteUninstallerFile(guitest::BinDir() + "Uninstal.exe", exe, s));
    Touch(dir + "product.dat");
    HANDLE p = Run("/Q");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, Finish(p));
    // A running program cannot delete its own file, so this happens some time after the process
    // has ended and has to be waited for.
    EXPECT_TRUE(WaitUntilGone(exe, 30000));
    EXPECT_TRUE(Exists(dir + "product.dat"));
}

// Cancelling is an ordinary end with exit code 0, unlike the -1 for bad data.
TEST_F(Installed, CancelAtTheConfirmationRemovesNothing)
{
    WriteUninstaller([](Bytes& s) {
        PutRecord(s, kRecordFileList, FileList({{".", "a.txt", 0}, {".\\sub", "b.txt", 0}}));
    });
    Touch(dir + "a.txt");
    Touch(dir + "sub\\b.txt");
    HANDLE p = Run("");
    ASSERT_NE(nullptr, p);
    Answer(kCaption, IDCANCEL, Texts()[1]);
    EXPECT_EQ(0u, Finish(p));
    // The batch of a self-deletion would have removed the program within about a second.
    Sleep(3000);
    EXPECT_TRUE(Exists(dir + "a.txt"));
    EXPECT_TRUE(Exists(dir + "sub\\b.txt"));
    EXPECT_TRUE(Exists(exe));
}

// The whole interactive run: confirmation, a file in use until the second retry, the progress
// dialog behind the write-protected question, the final message and the self-deletion.
TEST_F(Installed, InteractiveRunRemovesEverythingAndItself)
{
    WriteUninstaller([](Bytes& s) {
        // Removed last first: the write-protected file is the fourth one.
        PutRecord(s, kRecordFileList, FileList({{".\\data", "locked.dat", 0},
                                                {".", "app.exe", kFileListCheckInUse},
                                                {".\\docs", "", 0},
                                                {".\\docs", "readme.txt", 0}}));
        PutRecord(s, kRecordRegistryList, RegistryList({{0x80000001, kTestKey}}));
    });
    Touch(dir + "app.exe");
    Touch(dir + "docs\\readme.txt");
    Touch(dir + "data\\locked.dat");
    MakeReadOnly(dir + "data\\locked.dat");
    // The value sits one level below the key that the record names, so the key can go only if its
    // whole tree is deleted.
    SetValue(HKEY_CURRENT_USER, std::string(kTestKey) + "\\Sub", "Value");
    // Keeps app.exe open, so the check asked for by kFileListCheckInUse finds it in use until
    // Release.
    HeldFile held(dir + "app.exe");

    HANDLE p = Run("");
    ASSERT_NE(nullptr, p);
    Answer(kCaption, IDOK, Texts()[1]);
    // Pressed while the file is still held, so the same message has to come back.
    Answer(kCaption, IDRETRY, Texts()[15]);
    HWND again = WaitForBox(kCaption, IDRETRY);    // still held: asked again
    ASSERT_NE(nullptr, again);
    // Answer would press at once, but the file has to be released between the box appearing and
    // the button. Hence the box is found, checked and pressed in separate steps here.
    EXPECT_EQ(Texts()[15], TextOf(again, kMessageText));
    held.Release();
    Press(again, IDRETRY);

    // The removal waits for the answer to this question, so the progress dialog holds still while
    // its text and position are read. The button must not be pressed before those checks.
    HWND question = WaitForBox(kCaption, kYesToAll);
    ASSERT_NE(nullptr, question);
    HWND progress = WaitForBox(kCaption, kProgressBar);
    ASSERT_NE(nullptr, progress);
    EXPECT_EQ("Removing files...", TextOf(progress, kDialogText));
    // Three of 4 files done, of a total of 1 registry entry + 2 x 4 files.
    EXPECT_EQ(2 * 100 / 9, (int)SendMessageA(GetDlgItem(progress, kProgressBar), PBM_GETPOS, 0, 0));
    EXPECT_EQ("The following file is write-protected:\n" + dir + "data\\locked.dat" +
                  "\nDo you want to remove it anyway?",
              TextOf(question, kDialogText));
    EXPECT_EQ("&Yes", TextOf(question, IDYES));
    EXPECT_EQ("Yes to &all", TextOf(question, kYesToAll));
    EXPECT_EQ("&No", TextOf(question, IDNO));
    EXPECT_EQ("No t&o all", TextOf(question, kNoToAll));
    // Both dialogs side by side for the screenshot.
    RECT r;
    // The question is placed 20 pixels below the progress dialog so that neither covers the other.
    // SWP_NOSIZE makes the two zeros for width and height count for nothing.
    GetWindowRect(progress, &r);
    SetWindowPos(question, nullptr, r.left, r.bottom + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Both windows must have drawn themselves after the move, or the screenshot could show them
    // half painted.
    guitest::WaitPainted(progress);
    guitest::WaitPainted(question);
    EXPECT_FALSE(guitest::SaveScreenshot("uninstal_progress_and_write_protected").empty());
    Press(question, IDYES);

    // By this message the listed files and registry keys are already dealt with; the program file
    // and its folder follow after the process has ended.
    Answer(kCaption, IDOK, Texts()[2]);
    EXPECT_EQ(0u, Finish(p));
    EXPECT_FALSE(Exists(dir + "app.exe"));
    EXPECT_FALSE(Exists(dir + "docs"));
    EXPECT_FALSE(Exists(dir + "data"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kTestKey));
    EXPECT_TRUE(WaitUntilGone(exe, 30000)) << "the uninstaller is still there";
    EXPECT_TRUE(WaitUntilGone(dir, 10000)) << "its folder is still there";
}

TEST_F(Installed, SharedCounts)
{
    std::string busy1 = dir + "busy1.dll", busy3 = dir + "busy3.dll";
    std::string three = dir + "three.dll", yes = dir + "yes.dll", no = dir + "no.dll";
    std::string none = dir + "nocount.dll";
    WriteUninstaller([](Bytes& s) {
        PutRecord(s, kRecordFileList,
                  FileList({{".", "three.dll", kFileListSharedCount},
                            {".", "yes.dll", kFileListSharedCount},
                            {".", "no.dll", kFileListSharedCount},
                            {".", "busy1.dll", kFileListSharedCount},
                            {".", "busy3.dll", kFileListSharedCount},
                            {".", "nocount.dll", kFileListSharedCount}}));
    });
    for (const std::string& f : {three, yes, no, busy1, busy3, none})
        Touch(f);
    SetShared(three, 3);
    SetShared(yes, 1);
    SetShared(no, 1);
    SetShared(busy1, 1);
    SetShared(busy3, 3);
    // Both files stay open for the whole run, until the test returns.
    HeldFile held1(busy1), held3(busy3);

    // Questions come last entry first, also in a quiet run.
    HANDLE p = Run("/X");
    ASSERT_NE(nullptr, p);
    std::string question = "The following system file is apparently no longer used:\n";
    std::string tail = "\nDo you want to remove it?";
    // nocount.dll has no value under the key and is treated like a file whose last user is
    // leaving.
    Answer(kCaption, IDYES, question + none + tail);
    // Between the two questions the uninstaller passes busy3.dll and busy1.dll, which must not
    // bring up a box.
    Answer(kCaption, IDNO, question + no + tail);
    Answer(kCaption, IDYES, question + yes + tail);
    EXPECT_EQ(0u, Finish(p));

    EXPECT_TRUE(Exists(three));
    EXPECT_EQ(2, GetShared(three));
    EXPECT_FALSE(Exists(yes));
    EXPECT_EQ(-1, GetShared(yes));
    EXPECT_TRUE(Exists(no));
    EXPECT_EQ(0, GetShared(no));
    EXPECT_TRUE(Exists(busy1));
    EXPECT_EQ(1, GetShared(busy1));
    EXPECT_TRUE(Exists(busy3));
    EXPECT_EQ(2, GetShared(busy3));
    EXPECT_FALSE(Exists(none));
    // The value of yes.dll was deleted by the uninstaller and nocount.dll never had one, so four
    // values are left to clear.
    for (const std::string& f : {three, no, busy1, busy3})
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kSharedKey, f.c_str());
}

// Each file is asked about until a "to all" answer settles the rest. In "one by one", d.txt gets
// No and stays, c.txt gets Yes and goes, b.txt gets "No to all" and stays, and a.txt stays without
// a question. That leaves a.txt, b.txt and d.txt.
TEST_F(Installed, WriteProtectedFiles)
{
    struct Case {
        const char* what;
        bool emptyText;
        std::vector<int> answers;      // in the order asked: d.txt first
        std::set<std::string> kept;
    } cases[] = {
        {"yes to all", false, {kYesToAll}, {}},
        {"no to all", false, {kNoToAll}, {"a.txt", "b.txt", "c.txt", "d.txt"}},
        {"one by one", false, {IDNO, IDYES, kNoToAll}, {"a.txt", "b.txt", "d.txt"}},
        {"yes, then yes to all", false, {IDYES, kYesToAll}, {}},
        {"no question without a text", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> texts = Texts();
        // Text 9 is the write-protected question. When it is empty the files are removed without
        // asking, so this case has neither answers nor kept files.
        if (c.emptyText)
            texts[9].clear();
        WriteUninstaller(
            [](Bytes& s) {
                PutRecord(s, kRecordFileList,
                          FileList({{".", "a.txt", 0},
                                    {".", "b.txt", 0},
                                    {".", "component.dll", kFileListUnregister},
                                    {".", "c.txt", 0},
                                    {".", "d.txt", 0}}));
            },
            texts);
        // component.dll holds just an "x" and cannot be loaded as a library, so its deletion must
        // not depend on unregistering having worked.
        for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt", "component.dll"}) {
            Touch(dir + f);
            MakeReadOnly(dir + f);
        }
        HANDLE p = Run("/X");
        ASSERT_NE(nullptr, p);
        // The reverse of the order in the file list, without component.dll, so that answer i
        // belongs to name i.
        const char* asked[] = {"d.txt", "c.txt", "b.txt", "a.txt"};
        for (size_t i = 0; i < c.answers.size(); ++i) {
            HWND box = WaitForBox(kCaption, kYesToAll);
            ASSERT_NE(nullptr, box);
            EXPECT_NE(std::string::npos, TextOf(box, kDialogText).find(dir + asked[i]));
            Press(box, c.answers[i]);
        }
        // A box too many would have no one to answer it and would hold up the exit.
        EXPECT_EQ(0u, Finish(p));
        // A registered component is made writable without a question.
        EXPECT_FALSE(Exists(dir + "component.dll"));
        for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt"})
            EXPECT_EQ(c.kept.count(f) == 1, Exists(dir + f)) << f;
        // Kept files are still read-only, and the next case has to write them anew. For files that
        // are gone the call fails without effect.
        for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt"})
            SetFileAttributesA((dir + f).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A registered component is unregistered before it is deleted; a font leaves the system's list
// of fonts; a font or component that is write-protected goes without a question.
TEST_F(Installed, ComponentsAndFonts)
{
    const char kFontsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    // Lies in root, so the removal in dir cannot take the proof away.
    std::string mark = root + "unregistered.mark";
    // A real library this time; the marker file checked below shows that it was called to
    // unregister.
    ASSERT_TRUE(CopyFileA((guitest::BinDir() + "uninstal_component.dll").c_str(),
                          (dir + "component.dll").c_str(), FALSE));
    // Wine maps drive Z: to the Unix root, so this needs the Liberation fonts installed on the
    // host.
    ASSERT_TRUE(CopyFileA("Z:\\usr\\share\\fonts\\truetype\\liberation\\LiberationSerif-Italic.ttf",
                          (dir + "fixture.ttf").c_str(), FALSE));
    MakeReadOnly(dir + "fixture.ttf");
    char name[kFontNameSize];
    GetTrueTypeFontName((dir + "fixture.ttf").c_str(), name);
    // The registry value below is built from this name, so a different font has to stop the test
    // here.
    ASSERT_STREQ("Liberation Serif Italic", name);
    std::string value = std::string(name) + " (TrueType)";
    HKEY fonts;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFontsKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &fonts, nullptr));
    // 12 bytes are the 11 characters of "fixture.ttf" and the terminating null.
    RegSetValueExA(fonts, value.c_str(), 0, REG_SZ, (const BYTE*)"fixture.ttf", 12);
    WriteUninstaller([](Bytes& s) {
        PutRecord(s, kRecordFileList, FileList({{".", "component.dll", kFileListUnregister},
                                                {".", "fixture.ttf", kFileListFont}}));
    });
    // A process gets a copy of its parent's environment at the start, so the variable has to be
    // set before Run and can be cleared straight after it. Later tests then do not inherit it.
    SetEnvironmentVariableA("UNINSTAL_TEST_MARK", mark.c_str());
    HANDLE p = Run("/X");
    SetEnvironmentVariableA("UNINSTAL_TEST_MARK", nullptr);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, Finish(p));
    EXPECT_TRUE(Exists(mark));
    EXPECT_FALSE(Exists(dir + "component.dll"));
    EXPECT_FALSE(Exists(dir + "fixture.ttf"));
    EXPECT_NE(ERROR_SUCCESS, RegQueryValueExA(fonts, value.c_str(), nullptr, nullptr, nullptr,
                                              nullptr));
    // Matters when the check above has failed: the value would otherwise stay in the registry for
    // later runs.
    RegDeleteValueA(fonts, value.c_str());
    RegCloseKey(fonts);
}

// Shortcuts go with their folders up to the levels count, but a protected folder stays even
// when it is empty.
TEST_F(Installed, ShortcutsAndProtectedFolders)
{
    // These are the real shell folders of the current user, not copies in the work folder, so the
    // test has to clean up after itself there.
    std::string programs = ShellFolder(CSIDL_PROGRAMS);
    std::string startup = ShellFolder(CSIDL_STARTUP);
    std::string quick = ShellFolder(CSIDL_APPDATA) + "\\Microsoft\\Internet Explorer\\Quick Launch";
    std::string menu = programs + "\\Fixture Co\\Fixture App";
    std::string other = programs + "\\Fixture Co\\Other";
    Touch(menu + "\\Fixture.lnk");
    Touch(other + "\\Other.lnk");      // keeps "Fixture Co" alive
    Touch(quick + "\\Fixture.lnk");
    Touch(startup + "\\Fixture.lnk");
    ASSERT_TRUE(Exists(quick + "\\Fixture.lnk"));
    WriteUninstaller([&](Bytes& s) {
        // Quick Launch and Startup are named here as well as in the shortcut list, so both ways of
        // removing folders have to spare them.
        PutRecord(s, kRecordFileList, FileList({{startup, "", 0}, {quick, "", 0}}));
        // The first number is the levels count. From "Fixture App", 5 reaches beyond Programs, so
        // it is not the count that saves that folder but its protection.
        PutRecord(s, kRecordShortcutList,
                  ShortcutList({{5, menu, "", "Fixture.lnk"},
                                {9, quick, "", "Fixture.lnk"},
                                {3, startup, "", "Fixture.lnk"}}));
    });
    RunQuietly();
    EXPECT_FALSE(Exists(menu));
    EXPECT_TRUE(Exists(other + "\\Other.lnk"));
    EXPECT_FALSE(Exists(quick + "\\Fixture.lnk"));
    EXPECT_FALSE(Exists(startup + "\\Fixture.lnk"));
    EXPECT_TRUE(Exists(programs));
    EXPECT_TRUE(Exists(quick));
    EXPECT_TRUE(Exists(startup));
    // Removes Other.lnk with its folder, so that nothing keeps "Fixture Co" alive in the second
    // half.
    RemoveTree(programs + "\\Fixture Co");

    // With the other menu entry gone, the company folder goes too, and Programs stays.
    Touch(menu + "\\Fixture.lnk");
    WriteUninstaller([&](Bytes& s) {
        PutRecord(s, kRecordShortcutList, ShortcutList(5, menu, "", "Fixture.lnk"));
    });
    RunQuietly();
    EXPECT_FALSE(Exists(programs + "\\Fixture Co"));
    EXPECT_TRUE(Exists(programs));
}

// The link exists in the second folder alone, so the uninstaller has to look there too. The count
// of 1 covers the link's own folder and one parent: below "Virtual", both "Fixture" and "Menu" go.
TEST_F(Installed, ShortcutSavedInASecondFolder)
{
    std::string first = root + "Menu\\Fixture", second = root + "Virtual\\Menu\\Fixture";
    Touch(second + "\\Fixture.lnk");
    CreateDirectoryA(first.c_str(), nullptr);
    WriteUninstaller([&](Bytes& s) {
        PutRecord(s, kRecordShortcutList, ShortcutList(1, first, second, "Fixture.lnk"));
    });
    RunQuietly();
    EXPECT_FALSE(Exists(second + "\\Fixture.lnk"));
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(root + "Menu"));
    EXPECT_FALSE(Exists(second));
    EXPECT_FALSE(Exists(root + "Virtual\\Menu"));
    EXPECT_TRUE(Exists(root + "Virtual"));   // beyond the levels count
}

// Entries are handled last first. deep2.txt goes while deep.txt still holds folder c; once
// deep.txt is gone, c, b and a follow in turn. The climb ends at the install folder, where the
// uninstaller itself still lies.
TEST_F(Installed, FileFoldersGoUpwardUntilOneIsNotEmpty)
{
    WriteUninstaller([](Bytes& s) {
        PutRecord(s, kRecordFileList, FileList({{".\\a\\b\\c", "deep.txt", 0},
                                                {".\\a\\b\\c", "deep2.txt", 0},
                                                {".\\keep", "kept.txt", 0},
                                                {".\\empty\\folder", "", 0}}));
    });
    Touch(dir + "a\\b\\c\\deep.txt");
    Touch(dir + "a\\b\\c\\deep2.txt");
    Touch(dir + "keep\\kept.txt");
    // Not in the file list, so it must survive and keep its folder with it.
    Touch(dir + "keep\\not-ours.txt");
    CreateDirectoryA((dir + "empty").c_str(), nullptr);
    CreateDirectoryA((dir + "empty\\folder").c_str(), nullptr);
    RunQuietly();
    EXPECT_FALSE(Exists(dir + "a"));
    EXPECT_FALSE(Exists(dir + "empty"));
    EXPECT_TRUE(Exists(dir + "keep\\not-ours.txt"));
    EXPECT_FALSE(Exists(dir + "keep\\kept.txt"));
    EXPECT_TRUE(Exists(exe));   // "/X": no self-deletion
}

// The items are extensions without the dot; "\x01" stands for files that have none and "*" for
// every file. Letter case does not count, as b.LOG shows, and folders that the sweep empties go
// too. In the first case "data" stays because keep.txt is still in it.
TEST_F(Installed, ExtensionSweep)
{
    // A folder below the install folder whose path is too long to be entered.
    std::string longFolder = dir + "long";
    // Adds 41 characters at a time until the path has at least 270, past the 260 of MAX_PATH,
    // while each single name stays short enough for the file system.
    while (longFolder.size() < 270)
        longFolder += "\\" + std::string(40, 'd');
    struct Case {
        const char* what;
        std::vector<std::string> items;
        std::set<std::string> gone;
    } cases[] = {
        {"log files", {"log"}, {"top.log", "logs\\a.log", "logs\\b.LOG", "logs", "deep"}},
        {"files without extension", {"\x01"}, {"README"}},
        {"every file",
         {"*"},
         {"top.log", "logs\\a.log", "logs\\b.LOG", "logs", "deep", "README", "data",
          "data\\keep.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* files[] = {"top.log", "logs\\a.log", "logs\\b.LOG", "deep\\x\\y\\z.log",
                               "data\\keep.txt", "README"};
        for (const char* f : files)
            Touch(dir + f);
        // Has a matching extension but lies beside the install folder, where the sweep must not
        // reach.
        Touch(root + "outside\\beside.log");
        // This prefix lets the wide functions take paths longer than MAX_PATH; the other helpers
        // here could not create such a folder.
        std::wstring wide = L"\\\\?\\";
        for (char ch : longFolder)
            wide += (wchar_t)ch;
        // In "\\?\C:\x" the root's backslash is at 6, so a search from 8 first stops at the end of
        // the first folder. The last folder has no backslash after it and needs the separate call
        // that follows the loop.
        for (size_t at = wide.find(L'\\', 8); at != std::wstring::npos; at = wide.find(L'\\', at + 1))
            CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
        CreateDirectoryW(wide.c_str(), nullptr);
        HANDLE h = CreateFileW((wide + L"\\hidden.log").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        // An open handle would itself protect the file and hide what the test wants to know.
        CloseHandle(h);

        WriteUninstaller([&](Bytes& s) {
            PutRecord(s, kRecordExtensionList, Extensions(c.items));
        });
        RunQuietly();
        for (const char* f : {"top.log", "logs\\a.log", "logs\\b.LOG", "logs", "deep",
                              "data\\keep.txt", "data", "README"})
            EXPECT_EQ(c.gone.count(f) == 0, Exists(dir + f)) << f;
        // Even "*" must spare the running uninstaller.
        EXPECT_TRUE(Exists(exe));
        EXPECT_TRUE(Exists(root + "outside\\beside.log"));
        // It matches "log" and "*", yet it stays because the sweep cannot enter its folder.
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((wide + L"\\hidden.log").c_str()));
        // The file has to go first, since a folder can be removed only when empty. The loop then
        // works from the deepest folder up; the 4 is the length of the prefix, and it stops after
        // removing "long", before the install folder itself.
        DeleteFileW((wide + L"\\hidden.log").c_str());
        // Back up to the install folder.
        for (size_t at = wide.size(); at > 4 + dir.size(); at = wide.rfind(L'\\', at - 1))
            RemoveDirectoryW(wide.substr(0, at).c_str());
        // Clears what the case left behind, so that the next one starts with the same set of
        // files.
        RemoveTree(dir + "logs");
        RemoveTree(dir + "deep");
        RemoveTree(dir + "data");
        DeleteFileA((dir + "top.log").c_str());
        DeleteFileA((dir + "README").c_str());
    }
}

// A plain path removes the key with everything below it, while a double backslash separates a key
// from the name of a single value in it. "Values\\Drop" as stored therefore takes Drop and leaves
// Keep.
TEST_F(Installed, RegistryKeysAndValues)
{
    std::string key = kTestKey;
    SetValue(HKEY_CURRENT_USER, key + "\\Tree\\Sub\\Deeper", "v");
    SetValue(HKEY_CURRENT_USER, key + "\\Tree", "v");
    SetValue(HKEY_CURRENT_USER, key + "\\Values", "Drop");
    SetValue(HKEY_CURRENT_USER, key + "\\Values", "Keep");
    SetValue(HKEY_CURRENT_USER, key + "\\NoRoot", "v");
    // The same path under the other root: the entry with 0x80000002, HKEY_LOCAL_MACHINE, must
    // remove this one and not the one of the current user.
    SetValue(HKEY_LOCAL_MACHINE, key + "\\Machine", "v");
    WriteUninstaller([&](Bytes& s) {
        PutRecord(s, kRecordRegistryList,
                  RegistryList({{0x80000001, key + "\\Tree"},
                                {0x80000001, key + "\\Values\\\\Drop"},
                                {0x80000001, key + "\\Nowhere\\\\Keep"},   // wrong key path
                                {0, key + "\\NoRoot"},                    // no root
                                {0x1234, key + "\\NoRoot"},               // not a root
                                {0x80000002, key},
                                {0x80000001, ""}}));
    });
    RunQuietly();
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key + "\\Tree"));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, key + "\\Values", "Drop"));
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, key + "\\Values", "Keep"));
    // Two entries name this key, one with root 0 and one with 0x1234; neither may fall back to a
    // default root.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key + "\\NoRoot"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key));
    RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
}

// "/Q" runs the program before and opens the document after the removal and deletes itself;
// "/X" does none of these. Neither asks or shows anything.
TEST_F(Installed, QuietAndRemoveOnlyRuns)
{
    // full tells whether the run is expected to start the program, open the document and delete
    // itself. The lower-case "/x" also checks that the switch is accepted in either case.
    struct Case {
        const char* args;
        bool full;
    } cases[] = {{"/Q", true}, {"/x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Both marks lie in root, so they outlast the install folder.
        std::string before = root + "before.mark", after = root + "after.mark";
        DeleteFileA(before.c_str());
        DeleteFileA(after.c_str());
        // The "/Q" case before has removed the folder with the uninstaller, so it has to be made
        // again.
        CreateDirectoryA(dir.c_str(), nullptr);
        CreateDirectoryA((dir + "tools").c_str(), nullptr);
        // The program is itself among the files to remove, so it has to run and end before its
        // file can be deleted.
        ASSERT_TRUE(CopyFileA((guitest::BinDir() + "uninstal_mark.exe").c_str(),
                              (dir + "tools\\mark.exe").c_str(), FALSE));
        // Opening a batch file runs it, so the mark appears only if the document was really
        // opened.
        Touch(root + "after.bat", "@echo done> \"" + after + "\"\r\n");
        std::string document = root + "after.bat";
        WriteUninstaller([&](Bytes& s) {
            PutRecord(s, kRecordFileList, FileList({{".\\tools", "mark.exe", 0},
                                                    {".", "app.txt", 0}}));
            PutRecord(s, kRecordUninstallSettings,
                      Settings(kUninstallWaitForProgram, "tools\\mark.exe", document.c_str()));
        });
        Touch(dir + "app.txt");
        // Reaches the marking program through the uninstaller, which hands its environment on.
        SetEnvironmentVariableA("UNINSTAL_TEST_MARK", before.c_str());
        HANDLE p = Run(c.args);
        SetEnvironmentVariableA("UNINSTAL_TEST_MARK", nullptr);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, Finish(p));
        EXPECT_FALSE(Exists(dir + "app.txt"));
        EXPECT_FALSE(Exists(dir + "tools"));
        // The before-removal program was waited for.
        EXPECT_EQ(c.full, Exists(before));
        if (c.full) {
            EXPECT_TRUE(WaitUntilGone(exe, 30000));
            EXPECT_TRUE(WaitUntilGone(dir, 10000));
            // The document is opened on its own, so the test polls for up to 15 seconds. The
            // unsigned difference stays right even when the tick count wraps round.
            DWORD start = GetTickCount();
            while (!Exists(after) && GetTickCount() - start < 15000)
                Sleep(100);
            EXPECT_TRUE(Exists(after));
        } else {
            // Something that must not happen cannot be waited for, so the run gets three seconds
            // in which a wrong self-deletion would show.
            Sleep(3000);
            EXPECT_TRUE(Exists(exe));
            EXPECT_FALSE(Exists(after));
        }
    }
}

// The batch gives up on a program file that can never be deleted, and deletes itself anyway.
TEST(UninstalSelfDeleteBatch, GivesUpOnAFileThatStays)
{
    // The uninstaller's own batch text; a read-only file is one that its "del" never deletes.
    std::string dir = WorkDir() + "stays\\";
    RemoveTree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    // The batch lies outside the folder that it tries to remove, as it must still be there to
    // finish its work.
    std::string program = dir + "Uninstal.exe", batch = WorkDir() + "stays.bat";
    Touch(program);
    MakeReadOnly(program);
    std::vector<char> text(8192);
    // The folder is passed without its trailing backslash, unlike dir itself.
    ASSERT_TRUE(FormatSelfDeleteBatch(text.data(), text.size(), program.c_str(),
                                      dir.substr(0, dir.size() - 1).c_str(), batch.c_str()));
    // The buffer is larger than the text, so the length is taken up to the terminating null.
    WriteFileBytes(batch, text.data(), strlen(text.data()));
    // "cmd.exe" is the fallback for an environment without COMSPEC.
    char comspec[MAX_PATH] = "cmd.exe";
    GetEnvironmentVariableA("COMSPEC", comspec, MAX_PATH);
    std::string line = "\"" + std::string(comspec) + "\" /C \"" + batch + "\"";
    // Its complaints about the file go nowhere.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // The child can use the handle only because it is marked inheritable. The test closes its own
    // copy after the start; the child keeps its own.
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, OPEN_EXISTING, 0, nullptr);
    guitest::StartOptions options;
    options.show = SW_HIDE;
    options.input = options.output = options.error = nul;
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(guitest::StartProcess("", line, &pi, options));
    CloseHandle(nul);
    CloseHandle(pi.hThread);
    // The batch tries for a while before it gives up, hence the long limit of two minutes.
    EXPECT_EQ("", guitest::WaitForExit(pi.hProcess, 120000).Failure());
    CloseHandle(pi.hProcess);
    EXPECT_TRUE(Exists(program));
    EXPECT_FALSE(Exists(batch));
    // The file is still read-only at this point and has to be made writable before the folder is
    // cleared. No fixture does this here.
    SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveTree(dir);
}

}  // namespace

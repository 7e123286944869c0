// The uninstaller's decisions, without windows: switches, texts, entry paths, shared counts,
// registry paths, the extension list, protected folders and the self-deletion batch text.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string.h>

#include <string>
#include <vector>

#include "load.h"
#include "progress.h"
#include "protected_folders.h"
#include "protected_keys.h"
#include "remove_files.h"
#include "remove_registry.h"
#include "self_delete.h"
#include "state.h"
#include "sweep.h"
#include "uninstall_writer.h"

namespace {

// Each row is one command line with the two flags the parser must give for it. /X is expected to
// set quiet as well, so a remove-only run asks nothing either. In "/Q-X" the Q sets quiet, the '-'
// ends that word's skipping, and the X then sets both flags.
TEST(UninstalSwitches, QuietAndRemoveOnly)
{
    struct Case {
        const char* line;
        int quiet, removeOnly;
    } cases[] = {
        {"", 0, 0},
        {"/Q", 1, 0},
        {"/q", 1, 0},
        {"-Q", 1, 0},
        {"  /Quiet", 1, 0},          // the rest of the word is skipped
        {"/X", 1, 1},
        {"-x", 1, 1},
        {"/Z /Q", 1, 0},             // unknown letters are ignored
        {"/Z", 0, 0},
        {"/Qx", 1, 0},               // only the first letter counts
        {"/Q-X", 1, 1},              // a '-' starts the next switch
        {"file /Q", 0, 0},           // text without '-' or '/' ends the parsing
        {"/Q file /X", 1, 0},
        {"/", 0, 0},
    };
    for (const Case& c : cases) {
        // Both flags start at 0 for each row, so nothing carries over from the row before. A row
        // that expects 0 therefore also passes when the parser leaves the variable alone.
        int quiet = 0, removeOnly = 0;
        ParseUninstallSwitches(c.line, &quiet, &removeOnly);
        EXPECT_EQ(c.quiet, quiet) << "\"" << c.line << "\"";
        EXPECT_EQ(c.removeOnly, removeOnly) << "\"" << c.line << "\"";
    }
}

// Loads a text list into the uninstaller's tables for the text routines.
class UninstalTexts : public ::testing::Test
{
protected:
    // Builds the smallest stream the loader takes here, one text list record and then the end, and
    // reads it into the global g_state.data, where the text routines look. The ASSERT leaves only
    // this helper when loading fails; the calling test goes on.
    void Load(const std::vector<std::string>& texts)
    {
        Bytes s;
        PutRecord(s, kRecordTextList, TextList(texts));
        PutEnd(s, 2);
        UninstallAllocator memory = {malloc, realloc, free};
        ASSERT_EQ(kUninstallLoadOk,
                  LoadUninstallStream(&g_state.data, &memory, s.data(), (uint32_t)s.size()));
    }
    // The test framework calls this after each test of the fixture. The formatting test also calls
    // it by hand after each row, so after its last row it runs twice in succession:
    // FreeUninstallTables must cope with tables that are already freed.
    void TearDown() override
    {
        // These must be the same functions that Load passed, because the blocks being freed came
        // from that malloc and realloc.
        UninstallAllocator memory = {malloc, realloc, free};
        FreeUninstallTables(&g_state.data, &memory);
    }
};

// Two texts are loaded, so indexes 0 and 1 exist. Whatever lies outside them, a negative index
// included, must give an empty string and not null: EXPECT_STREQ tells the two apart, and callers
// can use the result without a check.
TEST_F(UninstalTexts, MissingTextsAreEmpty)
{
    Load({"Caption", "Confirm"});
    EXPECT_STREQ("Caption", GetUninstallText(0, 0));
    EXPECT_STREQ("Confirm", GetUninstallText(0, 1));
    EXPECT_STREQ("", GetUninstallText(0, 2));
    EXPECT_STREQ("", GetUninstallText(0, 15));
    EXPECT_STREQ("", GetUninstallText(1, 0));
    EXPECT_STREQ("", GetUninstallText(0, -1));
}

// Only the first %s takes the path; a second one stays as text. A doubled percent sign becomes a
// single one in the row that also has a %s, but stays doubled in "%%d without a path", where there
// is no path to put in.
TEST_F(UninstalTexts, FormattingPutsThePathInAndNothingElse)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Remove %s?", "Remove C:\\App\\a.dll?"},
        {"No path here", "No path here"},
        {"100% sure, %s", "100% sure, C:\\App\\a.dll"},
        // An authored text is never a format string: other conversions stay as they are.
        {"%d %x %n %s %s", "%d %x %n C:\\App\\a.dll %s"},
        {"%% of %s", "% of C:\\App\\a.dll"},
        {"%%d without a path", "%%d without a path"},
        {"ends with %", "ends with %"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Load({c.text});
        char buffer[kMessageSize];
        // The filling makes a missing terminator show. In the row with the empty text the buffer
        // equals "" only if the function itself writes the zero byte.
        memset(buffer, '#', sizeof buffer);
        FormatUninstallText(buffer, 0, "C:\\App\\a.dll");
        EXPECT_STREQ(c.expected, buffer) << c.text;
        // Frees this row's tables before the next Load fills the same global ones; without it each
        // further row would load over tables still in use.
        TearDown();
    }
}

// The path of 2000 characters and the 9 of " and more" would make 2009, far more than the buffer
// holds. The text must be cut and still end in a zero byte.
TEST_F(UninstalTexts, FormattingIsCutToTheBuffer)
{
    Load({"%s and more"});
    std::string longPath(2000, 'p');
    // The 16 extra bytes belong to the test: they keep their '#' unless the function writes beyond
    // kMessageSize.
    char buffer[kMessageSize + 16];
    memset(buffer, '#', sizeof buffer);
    FormatUninstallText(buffer, 0, longPath.c_str());
    // A length of exactly kMessageSize - 1 shows that the text fills the buffer and that the
    // terminator is in its last byte.
    EXPECT_EQ(kMessageSize - 1, strlen(buffer));
    EXPECT_EQ('#', buffer[kMessageSize]);   // nothing written behind the 1024 bytes
}

TEST(UninstalEntries, FullPaths)
{
    // With this name the last row's path has 16 characters of installation folder, 4 of "sub\" and
    // 240 of name, 260 together, which must be refused. It is static, and the table keeps a
    // pointer into it.
    static const std::string longName(240, 'n');
    // A folder starting with "." is relative to the installation folder, others are taken as they
    // are. An empty name means the folder itself: "." alone keeps the trailing backslash of the
    // installation folder, while ".\sub\deeper" gets none. "C:\" and a file name are joined
    // without a second backslash.
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;   // "" when it does not fit
    } cases[] = {
        {".", "app.exe", "C:\\Apps\\Fixture\\app.exe"},
        {".", "", "C:\\Apps\\Fixture\\"},
        {".\\sub", "a.txt", "C:\\Apps\\Fixture\\sub\\a.txt"},
        {".\\sub\\deeper", "", "C:\\Apps\\Fixture\\sub\\deeper"},
        {"C:\\Windows\\Fonts", "f.ttf", "C:\\Windows\\Fonts\\f.ttf"},
        {"C:\\", "boot.ini", "C:\\boot.ini"},
        {"D:\\Shared", "", "D:\\Shared"},
        {".\\sub", longName.c_str(), ""},
    };
    for (const Case& c : cases) {
        UninstallFileItem entry = {c.folder, c.name, 0};
        char path[kPathSize];
        // Filled beforehand so that the empty string expected for a path that does not fit has to
        // come from the function. A path cut short would name some other file.
        memset(path, '#', sizeof path);
        bool fits = GetFileEntryPath(entry, "C:\\Apps\\Fixture\\", path);
        EXPECT_EQ(c.expected[0] != 0, fits) << c.folder << " | " << c.name;
        EXPECT_STREQ(c.expected, path) << c.folder << " | " << c.name;
    }
}

// The decision takes plain values and returns what to do, so it is tested without a registry or
// files. A count of 0 must stay 0 and not wrap round to 0xFFFFFFFF. For a file that cannot be
// removed, 3 becomes 2, but 1 is left as it is, since the file still stands there.
TEST(UninstalEntries, SharedCounts)
{
    struct Case {
        bool hasCount;
        DWORD count;
        bool removable;
        bool remove, write;
        DWORD newCount;
    } cases[] = {
        {true, 3, true, false, true, 2},    // still used by two others
        {true, 1, true, true, true, 0},     // the last user: removed (after the question)
        {true, 0, true, true, true, 0},
        {true, 1, false, false, false, 1},  // in use: kept, the count would become 0, so stays
        {true, 3, false, false, true, 2},   // in use: kept, count decreased
        {true, 0, false, false, false, 0},
        {false, 0, true, true, false, 0},   // no count value: removed when removable
        {false, 0, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SharedCountStep step = DecideSharedCount(c.hasCount, c.count, c.removable);
        SCOPED_TRACE(testing::Message() << "count " << c.count << " hasCount " << c.hasCount
                                        << " removable " << c.removable);
        EXPECT_EQ(c.remove, step.remove);
        EXPECT_EQ(c.write, step.writeCount);
        // The new count means something only when it is to be written, so the number in the other
        // rows is not compared.
        if (c.write) {
            EXPECT_EQ(c.newCount, step.newCount);
        }
    }
}

// The last backslash decides. When another one stands directly before it, the rest is a value
// name: Software\Fixture\\Setting gives a key length of 16 and the value "Setting". A doubled
// backslash earlier in the path does not count. Nothing after the doubled one gives an empty name,
// which in the registry is the key's default value.
TEST(UninstalEntries, RegistryPaths)
{
    struct Case {
        const char* path;
        bool isValue;
        const char* key;
        const char* value;
    } cases[] = {
        {"Software\\Fixture", false, "Software\\Fixture", nullptr},
        {"Software\\Fixture\\\\Setting", true, "Software\\Fixture", "Setting"},
        {"Software\\Fixture\\\\", true, "Software\\Fixture", ""},
        {"Software\\\\Fixture\\Sub", false, "Software\\\\Fixture\\Sub", nullptr},
        {"\\Key", false, "\\Key", nullptr},      // the last backslash is the first character
        {"\\\\Value", true, "", "Value"},
        {"Key", false, "Key", nullptr},
    };
    for (const Case& c : cases) {
        RegistryTarget t = ParseRegistryPath(c.path);
        EXPECT_EQ(c.isValue, t.isValue) << c.path;
        // The key is not ended by a zero byte within the path, so it is compared by its length
        // from the start of the path.
        EXPECT_EQ(std::string(c.key), std::string(c.path, t.keyLength)) << c.path;
        if (c.value) {
            EXPECT_STREQ(c.value, t.valueName) << c.path;
        }
    }
}

// The extension is what follows the last dot, compared without regard to case: "archive.old.log"
// matches log, "a.log.txt" does not, and neither does a file simply called "log".
TEST(UninstalSweep, ExtensionList)
{
    Bytes logs = Extensions({"log", "TMP"});
    Bytes all = Extensions({"*", "log"});
    Bytes starLater = Extensions({"log", "*"});
    // The item "\x01" stands for names without a dot, such as README. It can be combined with
    // ordinary extensions, as in the next list. The name "x." has a dot with nothing after it and
    // does not match.
    Bytes none = Extensions({"\x01"});
    Bytes noneAndBak = Extensions({"bak", "\x01"});
    struct Case {
        const Bytes* list;
        const char* name;
        bool match;
    } cases[] = {
        {&logs, "setup.log", true},
        {&logs, "SETUP.LOG", true},
        {&logs, "a.tmp", true},
        {&logs, "a.log.txt", false},
        {&logs, "log", false},
        {&logs, "a.logs", false},
        {&logs, "archive.old.log", true},
        {&all, "anything.dat", true},
        {&all, "README", true},
        {&starLater, "a.dat", false},    // "*" counts only as the first item
        {&starLater, "a.log", true},
        {&none, "README", true},
        {&none, "a.txt", false},
        {&noneAndBak, "x.bak", true},
        {&noneAndBak, "Makefile", true},
        {&noneAndBak, "x.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, MatchesExtensionList(c.name, c.list->data())) << c.name;
}

// The path starts empty and the call's result is not looked at, so a folder the system cannot give
// comes back as "". The create flag makes a folder that does not exist yet, so that its path is
// still returned.
std::string ShellFolder(int csidl)
{
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path);
    return path;
}

// The position is (base + item) x 100 / total, rounded down: 2 of 9 gives 22. In the last row
// 0x7FFFFFFF x 100 / 0x80000000 gives 99 only when the product is computed in more than 32 bits.
TEST(UninstalProgress, PositionOfAStep)
{
    struct Case {
        uint32_t total, base, item;
        int percent;   // -1: no position set
    } cases[] = {
        {10, 0, 0, 0},
        {10, 0, 5, 50},
        {9, 0, 2, 22},
        {10, 8, 3, 100},                  // clamped
        {0, 3, 1, -1},                    // no total: nothing is set
        {0x80000000u, 0x7FFFFFFFu, 0, 99}, // (base + item) x 100 passes 32 bits
    };
    for (const Case& c : cases) {
        g_state.progressTotal = c.total;
        // No real position is -1, so a value that is still -1 after the call shows that none was
        // set, as the row with a total of 0 expects.
        g_state.lastPercent = -1;
        SetStepProgress(c.base, c.item);
        EXPECT_EQ(c.percent, g_state.lastPercent) << c.total << " " << c.base << " " << c.item;
    }
    // g_state is shared by the tests of this program, so the total of the last row must not stay
    // behind.
    g_state.progressTotal = 0;
}

TEST(UninstalProtection, Folders)
{
    // Not put back at the end, so it stays 1 for the tests that run later in the same process.
    g_state.isNT = 1;
    // The folders are asked from the system, so the expectations hold wherever Windows and the
    // user's profile are.
    char windows[MAX_PATH], system[MAX_PATH], temp[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    GetSystemDirectoryA(system, MAX_PATH);
    GetTempPathA(MAX_PATH, temp);
    std::string appData = ShellFolder(CSIDL_APPDATA);
    // Quick Launch has no CSIDL of its own, so its path is put together from the application data
    // folder, for the user and for the whole machine.
    std::string quickLaunch = appData + "\\Microsoft\\Internet Explorer\\Quick Launch";
    std::string commonQuickLaunch =
        ShellFolder(CSIDL_COMMON_APPDATA) + "\\Microsoft\\Internet Explorer\\Quick Launch";
    std::string programs = ShellFolder(CSIDL_PROGRAMS);

    // A protected folder is protected itself, with or without a trailing backslash, but a
    // product's folder directly below it is not; otherwise nothing installed under Program Files
    // or the Start menu could be cleared away.
    struct Case {
        std::string path;
        bool protect;
    } cases[] = {
        {"C:", true},
        {"C:\\", true},
        {"C:\\a", false},
        {windows, true},
        {std::string(windows) + "\\", true},
        {system, true},
        {temp, true},                             // ends with a backslash
        {ShellFolder(CSIDL_DESKTOPDIRECTORY), true},
        {ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY), true},
        {ShellFolder(CSIDL_FONTS), true},
        {programs, true},
        {ShellFolder(CSIDL_COMMON_PROGRAMS), true},
        {ShellFolder(CSIDL_STARTMENU), true},
        {ShellFolder(CSIDL_COMMON_STARTMENU), true},
        {ShellFolder(CSIDL_STARTUP), true},
        {ShellFolder(CSIDL_COMMON_STARTUP), true},
        {appData, true},
        {quickLaunch, true},
        {commonQuickLaunch, true},
        {ShellFolder(CSIDL_COMMON_APPDATA), true},
        {ShellFolder(CSIDL_PERSONAL), true},
        {ShellFolder(CSIDL_LOCAL_APPDATA), true},
        {ShellFolder(CSIDL_PROFILE), true},
        {ShellFolder(CSIDL_PROGRAM_FILES), true},
        {ShellFolder(CSIDL_PROGRAM_FILES_COMMON), true},
        {programs + "\\Fixture", false},
        {appData + "\\Fixture", false},
        {ShellFolder(CSIDL_PROGRAM_FILES) + "\\Fixture", false},
        {std::string(windows) + "\\Fixture", false},
        {std::string(300, 'x'), true},            // too long to be checked: never removed
    };
    for (const Case& c : cases) {
        // An empty path means the system has no such folder here, and there is nothing to check.
        if (c.path.empty())
            continue;
        EXPECT_EQ(c.protect, IsProtectedFolder(c.path.c_str())) << c.path;
    }
    // Letter case does not matter.
    std::string upper = programs;
    // The cast keeps characters above 127 from reaching toupper as negative numbers, for which its
    // behaviour is undefined.
    for (char& ch : upper)
        ch = (char)toupper((unsigned char)ch);
    EXPECT_TRUE(IsProtectedFolder(upper.c_str())) << upper;
}

TEST(UninstalProtection, RegistryKeys)
{
    const uint32_t kCR = kRegistryRootClasses, kCU = kRegistryRootCurrentUser,
                   kLM = kRegistryRootLocalMachine, kU = kRegistryRootUsers;
    const char kCV[] = "Software\\Microsoft\\Windows\\CurrentVersion";
    // Protection covers a listed key and the keys above it, not those below: Uninstall is
    // protected, Uninstall\Hello Sample is not. Case and leading, trailing or doubled backslashes
    // make no difference. ControlSet counts as a control set only with digits after it. Under
    // HKEY_USERS the part after a user's SID is judged like the current user's keys, and after
    // SID_Classes like the classes root.
    struct Case {
        uint32_t root;
        std::string path;
        bool protect;
    } cases[] = {
        // The roots and the hives.
        {kLM, "", true},
        {kLM, "\\", true},
        {kCU, "", true},
        {kCR, "", true},
        {kU, "", true},
        {kLM, "SAM", true},
        {kLM, "Hardware", true},
        {kU, ".DEFAULT", true},
        {kU, "S-1-5-21-1-2-3-1000", true},
        // The software keys and the keys above the protected ones.
        {kLM, "Software", true},
        {kLM, "software\\", true},
        {kLM, "\\Software", true},
        {kCU, "Software", true},
        {kLM, "Software\\Microsoft", true},
        {kLM, "Software\\Microsoft\\Windows", true},
        {kLM, kCV, true},
        {kLM, std::string(kCV) + "\\Uninstall", true},
        {kLM, std::string(kCV) + "\\\\Uninstall\\", true},
        {kCU, std::string(kCV) + "\\UNINSTALL", true},
        {kLM, std::string(kCV) + "\\Run", true},
        {kCU, std::string(kCV) + "\\RunOnce", true},
        {kLM, std::string(kCV) + "\\SharedDLLs", true},
        {kLM, "Software\\Microsoft\\Windows NT\\CurrentVersion", true},
        {kLM, "Software\\Classes", true},
        {kCU, "Software\\Classes", true},
        {kLM, "Software\\Classes\\CLSID", true},
        {kLM, "Software\\Wow6432Node", true},
        {kLM, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", true},
        {kLM, "Software\\Policies", true},
        {kCU, "Control Panel", true},
        {kCU, "Environment", true},
        {kU, "S-1-5-21-1-2-3-1000\\Software", true},
        {kU, ".DEFAULT\\" + std::string(kCV) + "\\Run", true},
        // The system's control sets.
        {kLM, "System", true},
        {kLM, "System\\CurrentControlSet", true},
        {kLM, "System\\ControlSet001", true},
        {kLM, "System\\ControlSet002\\Services", true},
        {kLM, "System\\CurrentControlSet\\Control", true},
        // The classes that every program shares.
        {kCR, "CLSID", true},
        {kCR, "clsid\\", true},
        {kCR, "Interface", true},
        {kCR, "TypeLib", true},
        {kCR, "*", true},
        {kCR, ".exe", true},
        {kCR, "Wow6432Node\\CLSID", true},
        {kU, "S-1-5-21-1-2-3-1000_Classes", true},
        {kU, "S-1-5-21-1-2-3-1000_Classes\\CLSID", true},
        // An author's own keys, even directly under Software, and entries below the lists.
        {kLM, "Software\\Vendor", false},
        {kCU, "Software\\Hello Sample", false},
        {kLM, "Software\\Microsoft\\Vendor Add-in", false},
        {kLM, std::string(kCV) + "\\Uninstall\\Hello Sample", false},
        {kLM, std::string(kCV) + "\\App Paths\\hello.exe", false},
        {kLM, std::string(kCV) + "\\Explorer\\Hello", false},
        {kLM, "Software\\Wow6432Node\\Vendor", false},
        {kLM, "Software\\Classes\\.hello", false},
        {kLM, "Software\\Classes\\CLSID\\{00000000-1111-2222-3333-444444444444}", false},
        {kCR, ".hello", false},
        {kCR, "Hello.Document", false},
        {kCR, "CLSID\\{00000000-1111-2222-3333-444444444444}", false},
        {kLM, "System\\CurrentControlSet\\Services\\HelloService", false},
        {kLM, "System\\ControlSetX", false},
        {kLM, "System\\ControlSet", false},
        {kCU, "Hello Sample", false},
        {kU, "S-1-5-21-1-2-3-1000\\Software\\Vendor", false},
        // No predefined root: nothing to open, nothing to protect.
        {0, "Software", false},
        {0x80000005, "Software", false},
    };
    // The root is printed in hexadecimal because the table's paths repeat under different roots,
    // and the path alone would not tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.protect, IsProtectedRegistryKey(c.root, c.path.c_str()))
            << std::hex << c.root << " " << c.path;
}

TEST(UninstalSelfDelete, BatchText)
{
    char text[4096];
    // Must succeed before the text is compared, since the buffer is not initialised.
    ASSERT_TRUE(FormatSelfDeleteBatch(text, sizeof text, "C:\\PROGRA~1\\FIXTURE\\UNINST~1.EXE",
                                      "C:\\PROGRA~1\\FIXTURE", "C:\\TEMP\\delme1.bat"));
    // The batch counts by adding an x to n on each pass and gives up at kSelfDeleteTries of them,
    // so a file that stays locked cannot keep it running forever. The ping serves as a pause of
    // about a second. n is cleared first because it could be inherited from the environment. rmdir
    // without switches removes the folder only when it is empty, and the batch deletes itself last
    // because cmd reads it from disk while running it.
    std::string expected =
        "@echo off\r\n"
        "set n=\r\n"
        ":Repeat\r\n"
        "del \"C:\\PROGRA~1\\FIXTURE\\UNINST~1.EXE\"\r\n"
        "if not exist \"C:\\PROGRA~1\\FIXTURE\\UNINST~1.EXE\" goto Removed\r\n"
        "ping -n 2 127.0.0.1 >nul\r\n"
        "set n=%n%x\r\n"
        "if not \"%n%\"==\"" + std::string(kSelfDeleteTries, 'x') + "\" goto Repeat\r\n"
        ":Removed\r\n"
        "set n=\r\n"
        "rmdir \"C:\\PROGRA~1\\FIXTURE\"\r\n"
        "del \"C:\\TEMP\\delme1.bat\"\r\n";
    EXPECT_EQ(expected, text);
}

// In a batch file a single percent sign would begin a variable, so each one in a path must be
// doubled: 100% becomes 100%%. The quotes keep the spaces and the & from splitting the command.
TEST(UninstalSelfDelete, BatchPathsAreQuotedAndEscaped)
{
    char text[4096];
    ASSERT_TRUE(FormatSelfDeleteBatch(text, sizeof text, "C:\\My Apps\\100%\\un & co.exe",
                                      "C:\\My Apps\\100%", "C:\\T\\delme2.bat"));
    std::string s = text;
    // The search text runs from the command to the line end, so it also shows that the closing
    // quote comes directly after the path.
    EXPECT_NE(std::string::npos, s.find("del \"C:\\My Apps\\100%%\\un & co.exe\"\r\n")) << s;
    EXPECT_NE(std::string::npos, s.find("rmdir \"C:\\My Apps\\100%%\"\r\n")) << s;
}

// The path of 260 characters is needed in both the del and the "if not exist" line, which makes
// 520 and already exceeds the 500 bytes allowed. The function must then return false, so that no
// incomplete batch is taken for a good one.
TEST(UninstalSelfDelete, BatchThatDoesNotFit)
{
    std::string longPath(260, 'p');
    // Larger than the size passed on, so that a write past byte 500 lands in the test's own memory
    // and can be seen.
    char text[600];
    memset(text, '#', sizeof text);
    EXPECT_FALSE(FormatSelfDeleteBatch(text, 500, longPath.c_str(), longPath.c_str(), "b.bat"));
    EXPECT_EQ('#', text[500]);   // nothing written past the size given
}

}  // namespace

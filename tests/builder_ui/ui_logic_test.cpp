// The builder window's logic that needs no window: command line, anchoring, placement text,
// file-name helpers, start-up decisions, the unattended answers and the About box's credits.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "aboutdlg.h"
#include "anchor.h"
#include "cmdline.h"
#include "mainframe.h"
#include "quvapp.h"
#include "quvdoc.h"

namespace {

struct CommandLineCase
{
    std::vector<const char*> args;
    BOOL build, noRescan;
    const char* project;
    std::string output;
};

TEST(CommandLine, SwitchesAndPaths)
{
    // The output is made full against the current folder as it is read.
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof current, current);
    std::string here = std::string(current) + (current[strlen(current) - 1] == '\\' ? "" : "\\");
    std::string up = here.substr(0, here.rfind('\\', here.size() - 2) + 1);
    const CommandLineCase cases[] = {
        {{}, FALSE, FALSE, "", ""},
        {{"/B", "a.qpj", "/O", "out.exe"}, TRUE, FALSE, "a.qpj", here + "out.exe"},
        {{"/O", "out.exe", "/B", "a.qpj"}, TRUE, FALSE, "a.qpj", here + "out.exe"},
        {{"/B", "a.qpj", "/O", "..\\up.exe"}, TRUE, FALSE, "a.qpj", up + "up.exe"},
        {{"/B", "a.qpj", "/O", "\"C:\\Out Folder\\x.exe\""}, TRUE, FALSE, "a.qpj", "C:\\Out Folder\\x.exe"},
        // The only path is taken by "/O": no project.
        {{"/O", "a.qpj"}, FALSE, FALSE, "", here + "a.qpj"},
        {{"-z", "/r", "p.qpj"}, FALSE, TRUE, "p.qpj", ""},
        // Only the first letter counts; unknown and empty switches are ignored.
        {{"/Build", "/Zap", "/X", "/", "p.qpj"}, TRUE, TRUE, "p.qpj", ""},
        {{"\"C:\\My Projects\\p.qpj\""}, FALSE, FALSE, "C:\\My Projects\\p.qpj", ""},
        {{"  \"q.qpj\"  "}, FALSE, FALSE, "q.qpj", ""},
        // A lone double quote is both first and last character: an empty text.
        {{"\""}, FALSE, FALSE, "", ""},
        {{"\"half.qpj"}, FALSE, FALSE, "\"half.qpj", ""},
        // A later project replaces an earlier one.
        {{"a.qpj", "b.qpj"}, FALSE, FALSE, "b.qpj", ""},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv = {const_cast<char*>("Borvane.exe")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        CQuvCommandLineInfo info;
        CWinApp parser("ui_logic_test");
        parser.ParseCommandLine(info, (int)argv.size(), argv.data());
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        EXPECT_EQ(info.m_bBuild, c.build) << line;
        EXPECT_EQ(info.m_bNoRescan, c.noRescan) << line;
        EXPECT_STREQ((const char*)info.m_strProject, c.project) << line;
        EXPECT_STREQ((const char*)info.m_strOutput, c.output.c_str()) << line;
        EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileNew) << line;
    }
}

TEST(Anchor, FlagsMoveAndGrow)
{
    const RECT rc = {10, 20, 110, 70};
    struct Case
    {
        UINT flags;
        int dx, dy;
        RECT expected;
    } cases[] = {
        {0, 40, 30, {10, 20, 110, 70}},
        {1, 40, 30, {50, 20, 150, 70}},          // follows the right edge
        {3, 40, 30, {50, 50, 150, 100}},         // follows the bottom-right corner
        {48, 40, 30, {10, 20, 150, 100}},        // grows with the dialog
        {33, 40, 30, {50, 20, 150, 100}},        // right edge, grows downward
        {18, 40, 30, {10, 50, 150, 100}},        // bottom edge, grows to the right
        {0x0011, 40, 0, {50, 20, 190, 70}},      // left by dx, right by 2 dx
        {0x0100 | 0x0200, 41, 31, {30, 35, 130, 85}},
        {0x1000 | 0x2000, 41, 31, {10, 20, 130, 85}},
        {0x0100, -1, 0, {10, 20, 110, 70}},      // half of -1 is 0
        {0x0100, -3, 0, {9, 20, 109, 70}},       // half of -3 is -1
        {0x2000, 0, -5, {10, 20, 110, 68}},
    };
    for (const auto& c : cases) {
        RECT r = ApplyAnchor(rc, c.flags, c.dx, c.dy);
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << "flags " << c.flags << " dx " << c.dx << ": " << r.left << ","
                                                << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(WindowPlacement, StoredTextChecked)
{
    struct Case
    {
        const char* text;
        BOOL ok;
        RECT rc;
        BOOL max;
    } cases[] = {
        {"10,20,800,600,0", TRUE, {10, 20, 810, 620}, FALSE},
        {"10,20,800,600,1", TRUE, {10, 20, 810, 620}, TRUE},
        {"10,20,800,600", TRUE, {10, 20, 810, 620}, FALSE},
        {"-5,10,800,600,0", FALSE, {}, FALSE},
        {"992,10,100,100,0", FALSE, {}, FALSE},   // not left of the right edge minus 32
        {"991,10,100,100,0", TRUE, {991, 10, 1091, 110}, FALSE},
        {"10,737,100,100,0", FALSE, {}, FALSE},
        {"0,0,10,10,0", FALSE, {}, FALSE},        // too small to reach 32 pixels in
        {"abc", FALSE, {}, FALSE},
        {"", FALSE, {}, FALSE},
    };
    for (const auto& c : cases) {
        RECT rc = {-1, -1, -1, -1};
        BOOL max = 2;
        BOOL ok = ParseWindowPlacement(c.text, 1024, 768, rc, max);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok && c.ok) {
            EXPECT_TRUE(EqualRect(&rc, &c.rc)) << c.text;
            EXPECT_EQ(max, c.max) << c.text;
        }
    }
}

TEST(WindowPlacement, SavedInScreenCoordinates)
{
    // A taskbar on the left or at the top moves the work area: the placement's workspace
    // rectangle must be stored where the window really is, or it drifts on every run.
    const RECT normal = {100, 50, 700, 450};
    const POINT origins[] = {{0, 0}, {60, 0}, {0, 40}};
    for (POINT o : origins) {
        CString text = FormatWindowPlacement(normal, o, FALSE);
        RECT rc;
        BOOL max;
        ASSERT_TRUE(ParseWindowPlacement(text, 1024, 768, rc, max)) << (const char*)text;
        EXPECT_EQ(rc.left, normal.left + o.x);
        EXPECT_EQ(rc.top, normal.top + o.y);
        EXPECT_EQ(rc.right - rc.left, 600);
        EXPECT_EQ(rc.bottom - rc.top, 400);
    }
    EXPECT_STREQ((const char*)FormatWindowPlacement(normal, POINT{0, 0}, TRUE), "100,50,600,400,1");
}

TEST(FileNames, ReplaceFileExtension)
{
    const char* cases[][3] = {
        {"C:\\p\\a.qpj", ".001", "C:\\p\\a.001"},   {"C:\\p\\a.qpj", "txt", "C:\\p\\a.txt"},
        {"C:\\p\\a", ".qpj", "C:\\p\\a.qpj"},       {"C:\\p.d\\a", "qpj", "C:\\p.d\\a.qpj"},
        {"a.b.c", ".x", "a.b.x"},                   {"", ".qpj", ""},
    };
    for (const auto& c : cases) {
        CString path = c[0];
        ReplaceFileExtension(path, c[1]);
        EXPECT_STREQ((const char*)path, c[2]) << c[0] << " + " << c[1];
    }
}

TEST(StartUp, Decisions)
{
    EXPECT_EQ(ToolbarStateVersion("1033"), 67698689);
    EXPECT_TRUE(ShouldTakeAssociation("", "Parcelon.Settings", "Crateloft.Settings"));
    EXPECT_TRUE(ShouldTakeAssociation(NULL, "Parcelon.Settings", "Crateloft.Settings"));
    EXPECT_TRUE(ShouldTakeAssociation("Parcelon.Settings", "Parcelon.Settings", "Crateloft.Settings"));
    EXPECT_TRUE(ShouldTakeAssociation("Crateloft.Settings", "Parcelon.Settings", "Crateloft.Settings"));
    EXPECT_FALSE(ShouldTakeAssociation("Other.Project", "Parcelon.Settings", "Crateloft.Settings"));

    const char* help[][2] = {{"C:\\P\\BORVANE.HLP", "C:\\P\\BORVANE.chm"},
                             {"C:\\P\\Borvane.hlp", "C:\\P\\Borvane.hlp"},
                             {"C:\\P\\Borvane", "C:\\P\\Borvane"}};
    for (const auto& h : help)
        EXPECT_STREQ((const char*)HtmlHelpPath(h[0]), h[1]);

    const char* tools[][2] = {{"C:\\M\\m.exe \"%1\"", "C:\\M\\m.exe"},
                              {"C:\\M\\m.exe %1", "C:\\M\\m.exe %1"},
                              {" \"%1\"", " \"%1\""},
                              {"x \"%1\"", "x"}};
    for (const auto& t : tools)
        EXPECT_STREQ((const char*)CutFileArgument(t[0]), t[1]) << t[0];
}

TEST(Unattended, AnswersNeverWait)
{
    EXPECT_EQ(UnattendedAnswer(MB_OK | MB_ICONSTOP), IDOK);
    EXPECT_EQ(UnattendedAnswer(MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(UnattendedAnswer(MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(UnattendedAnswer(MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(UnattendedAnswer(MB_RETRYCANCEL), IDCANCEL);
    EXPECT_EQ(UnattendedAnswer(MB_ABORTRETRYIGNORE), IDABORT);
}

// The credits strings: leading blanks go, nothing is put between them, the first empty one ends them.
TEST(AboutCredits, JoinedStrings)
{
    EXPECT_EQ(JoinCreditsStrings({"  <b>A|", "\tb||", "c"}), "<b>A|b||c");
    EXPECT_EQ(JoinCreditsStrings({"one|", "", "never"}), "one|");
    EXPECT_EQ(JoinCreditsStrings({}), "");
}

struct WalkCase
{
    const char* text;
    int offset;
    int endY;
    std::vector<CreditsLine> drawn;
};

std::string Describe(const std::vector<CreditsLine>& lines)
{
    std::string text;
    for (const CreditsLine& line : lines)
        text += (line.bold ? "bold " : "") + line.text + " at " + std::to_string(line.y) + "; ";
    return text;
}

// Which lines a frame draws, where and in which font, and where the walk ends (bitmap 240 high).
TEST(AboutCredits, WalkedLines)
{
    const WalkCase cases[] = {
        // Just below the bottom edge: nothing is drawn yet.
        {"<b>Title|line", 240, 240, {}},
        {"<b>Title|line", 230, 246, {{"Title", true, 230}}},
        // The tag in capitals is bold too; an empty line between takes its 16 pixels.
        {"<B>Title||next", 100, 148, {{"Title", true, 100}, {"next", false, 132}}},
        // A line whose bottom is above the top is skipped; one that still reaches it is drawn.
        {"gone|half|full", -30, 18, {{"half", false, -14}, {"full", false, 2}}},
        // A tag alone leaves an empty line; a tag further in is text.
        {"<b>|a <b> b", 0, 32, {{"a <b> b", false, 16}}},
        // The walk stops at the bitmap's height, not at the end of the text.
        {"a|b|c|d", 200, 248, {{"a", false, 200}, {"b", false, 216}, {"c", false, 232}}},
        {"", 50, 50, {}},
    };
    for (const WalkCase& c : cases) {
        std::vector<CreditsLine> drawn;
        EXPECT_EQ(WalkCredits(c.text, c.offset, 240, &drawn), c.endY) << c.text << " at " << c.offset;
        EXPECT_EQ(Describe(drawn), Describe(c.drawn)) << c.text << " at " << c.offset;
    }
}

// The credits start again below the bottom once their end is more than 20 pixels above the top.
TEST(AboutCredits, RestartAfterScrollingOut)
{
    const struct
    {
        int offset, endY, next;
    } cases[] = {{-50, -20, -50}, {-51, -21, 240}, {-100, 30, -100}, {240, 240, 240}};
    for (const auto& c : cases)
        EXPECT_EQ(CreditsOffsetAfterFrame(c.offset, c.endY, 240), c.next) << c.offset << " " << c.endY;
    // A text of three lines walked frame after frame restarts when its last line is 21 above the top.
    int offset = 240;
    int frames = 0;
    for (; frames < 1000; frames++) {
        int next = CreditsOffsetAfterFrame(offset, WalkCredits("a|b|c", offset, 240, NULL), 240);
        if (next == 240 && offset != 240)
            break;
        offset = next - 1;
    }
    EXPECT_EQ(offset, -48 - 21);
}

}  // namespace

// Message boxes through the hook, exception reports, the resource module and the wait cursor.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "appsupport.h"
#include "exceptions.h"
#include "test_strings.h"

namespace {

// One message box request. The text is copied, so it can be examined after the caller's string is
// gone.
struct Asked
{
    std::string text;
    UINT type;
};

// The hook is a plain function pointer and cannot carry data, so its record and its answer are
// globals. SetUp resets both, which keeps one test's boxes out of the next.
std::vector<Asked> g_asked;
int g_answer = IDOK;

int RecordingHook(const char* text, UINT type)
{
    g_asked.push_back({text, type});
    return g_answer;
}

// Installs the recording hook for one test and puts the previous one back.
class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_asked.clear();
        g_answer = IDOK;
        // The setter returns the hook that was installed until now. TearDown puts it back, and it
        // runs even when an ASSERT ended the test early.
        previous = AfxSetMessageBoxHook(RecordingHook);
    }
    void TearDown() override { AfxSetMessageBoxHook(previous); }
    AfxMessageBoxHook previous = nullptr;
};

std::string MessageOf(const CException& e)
{
    char text[512];
    if (!e.GetErrorMessage(text, sizeof text))
        return "<none>";
    return text;
}

} // namespace

TEST_F(MessageBoxTest, AnsweredByTheHook)
{
    g_answer = IDYES;
    EXPECT_EQ(AfxMessageBox("Do you want to stop?", MB_YESNO | MB_ICONQUESTION), IDYES);
    g_answer = IDNO;
    // The string is looked up by its id before the hook is called, so the hook sees text in both
    // cases.
    EXPECT_EQ(AfxMessageBox(IDS_TEST_QUESTION, MB_YESNO | MB_ICONQUESTION), IDNO);
    // The hook's answer is returned as it is: IDNO comes back although this box, with its default
    // type MB_OK, has no such button.
    EXPECT_EQ(AfxMessageBox("Plain"), IDNO);
    // Ends the test when the count is wrong, because the entries are indexed below.
    ASSERT_EQ(g_asked.size(), 3u);
    EXPECT_EQ(g_asked[0].text, "Do you want to stop?");
    EXPECT_EQ(g_asked[0].type, (UINT)(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(g_asked[1].text, "Do you want to stop?"); // from the string table
    EXPECT_EQ(g_asked[2].type, (UINT)MB_OK);

    // The hook installed last answers; NULL puts the default back.
    EXPECT_EQ(AfxSetMessageBoxHook(nullptr), RecordingHook);
    // The default was active, so the recording hook is not what comes back. The call also installs
    // it again.
    EXPECT_NE(AfxSetMessageBoxHook(RecordingHook), RecordingHook);
}

TEST_F(MessageBoxTest, ExceptionReports)
{
    // The exceptions here are local objects that were never thrown, so they are reported without
    // calling Delete on them.
    CFileException missing(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, "C:\\Data\\Project.qpj");
    missing.ReportError();
    CUserException user;
    // A user exception has no message of its own: ReportError returns 0 and asks nothing through
    // the hook.
    EXPECT_EQ(user.ReportError(), 0);
    CArchiveException eof(CArchiveException::endOfFile, "C:\\Data\\Project.qpj");
    eof.ReportError(MB_OK | MB_ICONEXCLAMATION);
    CMemoryException memory;
    memory.ReportError();

    // Adds no message of its own, unlike the exception classes above. It shows the two fallbacks
    // of ReportError: a general sentence, or the string whose id the caller passes.
    class CSilentException : public CException
    {
    };
    CSilentException silent;
    silent.ReportError();
    silent.ReportError(MB_OK, IDS_TEST_GREETING);

    // The five are the missing file, the archive, the memory and the silent exception twice.
    ASSERT_EQ(g_asked.size(), 5u); // nothing for the user exception
    EXPECT_EQ(g_asked[0].text, "C:\\Data\\Project.qpj was not found.");
    EXPECT_EQ(g_asked[1].text, "An attempt was made to read C:\\Data\\Project.qpj past its end.");
    EXPECT_EQ(g_asked[1].type, (UINT)(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(g_asked[2].text, "Out of memory.");
    EXPECT_EQ(g_asked[3].text, "No error message is available.");
    EXPECT_EQ(g_asked[4].text, "Hello from the string table");
}

// An empty name is replaced by words that fit their place in the sentence: "An unnamed file" at
// the start, "an unnamed file" inside. The cause 99 is not a known one and gets the sentence for
// unexpected errors.
TEST(ExceptionTest, FileMessagesNameTheFile)
{
    struct
    {
        int cause;
        const char* name;
        const char* text;
    } cases[] = {
        {CFileException::fileNotFound, "a.txt", "a.txt was not found."},
        {CFileException::fileNotFound, "", "An unnamed file was not found."},
        {CFileException::accessDenied, "c:\\x.bin", "Access to c:\\x.bin was denied."},
        {CFileException::accessDenied, "", "Access to an unnamed file was denied."},
        {CFileException::sharingViolation, "s.qpj", "A sharing violation occurred while accessing s.qpj."},
        {CFileException::diskFull, "out.exe", "The disk is full while accessing out.exe."},
        {CFileException::badPath, "q:\\", "q:\\ contains an incorrect path."},
        {99, "odd.txt", "An unexpected error occurred while accessing odd.txt."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageOf(CFileException(c.cause, -1, c.name)), c.text);

    EXPECT_EQ(MessageOf(CUserException()), "<none>");

    // The text is cut to the buffer.
    char small[8];
    // Starts at a value other than 0, so the check below proves that GetErrorMessage wrote the
    // help context.
    UINT help = 5;
    // Eight bytes hold seven characters and the terminator, so "a.txt was not found." becomes
    // "a.txt w". Cutting the text still counts as success.
    EXPECT_TRUE(CFileException(CFileException::fileNotFound, -1, "a.txt").GetErrorMessage(small, sizeof small, &help));
    EXPECT_STREQ(small, "a.txt w");
    EXPECT_EQ(help, 0u);
}

// Several system codes may share a cause: a path not found and an invalid name both give badPath,
// access denied and write protection both give accessDenied. Lack of memory has no file cause of
// its own and becomes genericException.
TEST(ExceptionTest, OsErrorsMapToCauses)
{
    struct
    {
        LONG os;
        int cause;
    } cases[] = {
        {ERROR_SUCCESS, CFileException::none},
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_INVALID_NAME, CFileException::badPath},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_WRITE_PROTECT, CFileException::accessDenied},
        {ERROR_INVALID_HANDLE, CFileException::invalidFile},
        {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
        {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
        {ERROR_CRC, CFileException::hardIO},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_NOT_ENOUGH_MEMORY, CFileException::genericException},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(c.os), c.cause) << c.os;
}

TEST(ExceptionTest, ThrownAsPointersAndCaughtByBase)
{
    const struct
    {
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*raise)();
        const CRuntimeClass* kind;
    } cases[] = {
        {[] { AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, "f"); }, RUNTIME_CLASS(CFileException)},
        {[] { CFileException::ThrowOsError(ERROR_SHARING_VIOLATION, "f"); }, RUNTIME_CLASS(CFileException)},
        {[] { AfxThrowArchiveException(CArchiveException::badSchema, "f"); }, RUNTIME_CLASS(CArchiveException)},
        {[] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException)},
        {[] { AfxThrowUserException(); }, RUNTIME_CLASS(CUserException)},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.raise();
            // Records the failure and goes on, so that the remaining cases still run; FAIL would
            // leave the test here.
            ADD_FAILURE() << "no exception";
        }
        catch (CException* e)
        {
            // The handler knows only the base class, so the runtime class is what tells which kind
            // was thrown.
            EXPECT_EQ(e->GetRuntimeClass(), c.kind) << c.kind->m_lpszClassName;
            // These exceptions are thrown as pointers, so whoever catches one must release it, and
            // does so through Delete, which leaves it to the object whether its memory is freed.
            e->Delete();
        }
    }
    // ThrowOsError keeps three things: the cause mapped from the system code, the code itself and
    // the file name.
    try
    {
        CFileException::ThrowOsError(ERROR_SHARING_VIOLATION, "f.txt");
    }
    catch (CFileException* e)
    {
        EXPECT_EQ(e->m_cause, CFileException::sharingViolation);
        EXPECT_EQ(e->m_lOsError, ERROR_SHARING_VIOLATION);
        EXPECT_STREQ(e->m_strFileName, "f.txt");
        e->Delete();
    }
}

TEST(ResourceModuleTest, StringsComeFromTheResourceModule)
{
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleA(nullptr));
    CString s;
    EXPECT_TRUE(s.LoadString(IDS_TEST_GREETING));

    // Another module without this string.
    HMODULE other = GetModuleHandleA("kernel32.dll");
    AfxSetResourceHandle(other);
    EXPECT_EQ(AfxGetResourceHandle(), other);
    EXPECT_FALSE(s.LoadString(IDS_TEST_GREETING));
    // A null handle brings back the default, the program's own module, as the next load shows.
    // Left on the other module, later string lookups would fail.
    AfxSetResourceHandle(nullptr);
    EXPECT_TRUE(s.LoadString(IDS_TEST_GREETING));
}

// The first check depends on the executable's name and on AfxSetAppName not having been called
// earlier in the same process.
TEST(ResourceModuleTest, AppNameIsTheProgramName)
{
    EXPECT_STREQ(AfxGetAppName(), "classlib_test");
    AfxSetAppName("Borvane");
    EXPECT_STREQ(AfxGetAppName(), "Borvane");
}

TEST(WaitCursorTest, ShowsTheHourglassWhileItLives)
{
    // Cursors loaded without a module are shared system cursors: they can be compared by handle
    // and must not be destroyed.
    HCURSOR arrow = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, (LPCSTR)IDC_WAIT);
    // Sets a known cursor first, since the wait cursor's destructor at the end of the inner block
    // restores whatever was there before.
    SetCursor(arrow);
    {
        CWaitCursor hourglass;
        EXPECT_EQ(GetCursor(), wait);
    }
    EXPECT_EQ(GetCursor(), arrow);
}

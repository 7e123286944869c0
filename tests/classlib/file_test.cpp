// Disk files, memory files and folder enumeration; failures as CFileException.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <functional>
#include <set>
#include <string>
#include "file.h"

namespace {

// Creates the file or empties an old one, so leftovers of an earlier run do not matter. The
// terminator is not written. The file is closed when f goes out of scope, and the caller can open
// it again at once.
void WriteText(const char* name, const char* text)
{
    CFile f(name, CFile::modeCreate | CFile::modeWrite);
    f.Write(text, (UINT)strlen(text));
}

// Reads the whole file in one call, so it suits the small files of these tests. It denies other
// openers nothing, but it still fails while another handle holds the file exclusively.
std::string ReadText(const char* name)
{
    CFile f(name, CFile::modeRead | CFile::shareDenyNone);
    std::string s((size_t)f.GetLength(), '\0');
    // An empty file has nothing to read and leaves the string empty.
    if (!s.empty())
        f.Read(&s[0], (UINT)s.size());
    return s;
}

// The file exception that the action raises, or none (cause -2).
struct Failure
{
    // Stays -2 when the action raises nothing; it equals none of the causes the tests expect, so a
    // missing exception shows up as a mismatch.
    int cause = -2;
    LONG osError = 0;
    std::string fileName;
};

// Runs the action and turns a CFileException into plain values that can be compared after the
// exception is gone. Exceptions of other types pass through to the test framework.
Failure FailureOf(const std::function<void()>& action)
{
    Failure f;
    try
    {
        action();
    }
    catch (CFileException* e)
    {
        // The exception arrives by pointer and belongs to the catcher. Its fields, the file name
        // included, must be copied before Delete releases it.
        f.cause = e->m_cause;
        f.osError = e->m_lOsError;
        f.fileName = (const char*)e->m_strFileName;
        e->Delete();
    }
    return f;
}

// Resolves the name against the current folder. The file need not exist.
std::string FullPath(const char* name)
{
    char full[MAX_PATH];
    GetFullPathNameA(name, sizeof full, full, nullptr);
    return full;
}

} // namespace

TEST(FileTest, OpenModes)
{
    WriteText("modes.txt", "0123456789");
    EXPECT_EQ(ReadText("modes.txt"), "0123456789");
    {
        // Keeps the contents.
        CFile f("modes.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(f.GetLength(), 10u);
        // Opening leaves the position at 0, so without this step "ab" would overwrite "01" instead
        // of following the "9".
        f.SeekToEnd();
        f.Write("ab", 2);
    }
    EXPECT_EQ(ReadText("modes.txt"), "0123456789ab");
    {
        // modeCreate alone empties the file.
        CFile f("modes.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        // The file is already empty after opening, before anything is written.
        EXPECT_EQ(f.GetLength(), 0u);
    }
    EXPECT_EQ(ReadText("modes.txt"), "");
    {
        // With modeNoTruncate a missing file is still created. A file left by an earlier run holds
        // the same three bytes, and writing from position 0 gives the same contents.
        CFile f("nocreate.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        f.Write("new", 3);
    }
    EXPECT_EQ(ReadText("nocreate.txt"), "new");

    // A file opened for reading refuses writing.
    CFile f("modes.txt", CFile::modeRead);
    // Opening succeeded; it is the write that raises the exception.
    Failure fail = FailureOf([&] { f.Write("x", 1); });
    EXPECT_EQ(fail.cause, CFileException::accessDenied);
    // An exception from an open file carries the full path, although the file was opened by a
    // relative name. Failures to open give the name as it was passed.
    EXPECT_EQ(fail.fileName, FullPath("modes.txt"));
}

TEST(FileTest, PathsReadAndSeek)
{
    WriteText("seek.bin", "abcdefgh");
    CFile f;
    ASSERT_TRUE(f.Open("seek.bin", CFile::modeReadWrite | CFile::shareExclusive));
    EXPECT_EQ(std::string(f.GetFilePath()), FullPath("seek.bin"));
    EXPECT_STREQ(f.GetFileName(), "seek.bin");
    // Zeroed, so that the three bytes read below are followed by a terminator.
    char buf[4] = {};
    EXPECT_EQ(f.Seek(2, CFile::begin), 2u);
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_STREQ(buf, "cde");
    // The read moved the position from 2 to 5, and one back is 4.
    EXPECT_EQ(f.Seek(-1, CFile::current), 4u);
    // Two before the end of eight bytes is 6, which leaves two bytes for the next read.
    EXPECT_EQ(f.Seek(-2, CFile::end), 6u);
    EXPECT_EQ(f.Read(buf, 4), 2u); // short at the end
    EXPECT_EQ(f.Read(buf, 4), 0u);
    EXPECT_EQ(f.GetPosition(), 8u);
    f.SetLength(3);
    EXPECT_EQ(f.GetLength(), 3u);
    // A target before the start of the file is refused with an exception.
    EXPECT_EQ(FailureOf([&] { f.Seek(-10, CFile::begin); }).cause, CFileException::badSeek);
    // Must come before ReadText, which could not open the file while it is held exclusively.
    f.Close();
    EXPECT_EQ(f.m_hFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadText("seek.bin"), "abc");
}

TEST(FileTest, SizesAndPositionsBeyondFourGigabytes)
{
    // Cut to 32 bits this would be 10, so a size or position that loses its upper half differs
    // clearly.
    const ULONGLONG big = 0x100000000ull + 10; // sparse on the host file system
    {
        CFile f("large.bin", CFile::modeCreate | CFile::modeReadWrite);
        f.SetLength(big);
        EXPECT_EQ(f.GetLength(), big);
        EXPECT_EQ(f.Seek(-4, CFile::end), big - 4);
        // Fills the last four bytes and ends exactly at the old length, so the file does not grow.
        f.Write("tail", 4);
        EXPECT_EQ(f.GetPosition(), big);
        // Reaches the same place from the start, which needs an offset of more than 32 bits.
        EXPECT_EQ(f.Seek((LONGLONG)big - 4, CFile::begin), big - 4);
        char buf[5] = {};
        EXPECT_EQ(f.Read(buf, 4), 4u);
        EXPECT_STREQ(buf, "tail");
        CFileStatus st;
        ASSERT_TRUE(f.GetStatus(st));
        EXPECT_EQ(st.m_size, big);
    }
    // Asks again by name, after the block above has closed the file.
    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus("large.bin", st));
    EXPECT_EQ(st.m_size, big);
    CFile::Remove("large.bin");
}

TEST(FileTest, OpenFailuresGiveCauseAndName)
{
    WriteText("locked.txt", "x");
    // Stays open through the loop below, so that the "held exclusively" row meets a sharing
    // conflict.
    CFile holder("locked.txt", CFile::modeRead | CFile::shareExclusive);

    // The result is ignored because the folder may remain from an earlier run.
    CreateDirectoryA("a-folder", nullptr);

    // Each row gives both the general cause and the Windows error behind it. In the "held
    // exclusively" row shareDenyNone does not help, because the first opener's exclusive mode
    // decides.
    struct
    {
        const char* what;
        const char* name;
        UINT flags;
        int cause;
        LONG osError;
    } cases[] = {
        {"missing file", "no-such-file.txt", CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {"missing folder", "no-such-folder\\a.txt", CFile::modeRead, CFileException::badPath, ERROR_PATH_NOT_FOUND},
        {"held exclusively", "locked.txt", CFile::modeRead | CFile::shareDenyNone, CFileException::sharingViolation,
         ERROR_SHARING_VIOLATION},
        {"folder opened as a file", "a-folder", CFile::modeWrite, CFileException::accessDenied, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases)
    {
        CFile f;
        CFileException error;
        // Open reports failure by its result and fills the exception object that it is given,
        // without throwing.
        EXPECT_FALSE(f.Open(c.name, c.flags, &error)) << c.what;
        EXPECT_EQ(error.m_cause, c.cause) << c.what;
        EXPECT_EQ(error.m_lOsError, c.osError) << c.what;
        EXPECT_STREQ(error.m_strFileName, c.name) << c.what;
        EXPECT_EQ(f.m_hFile, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(f.Open(c.name, c.flags)) << c.what; // without an exception object

        // The constructor raises the same.
        Failure thrown = FailureOf([&] { CFile g(c.name, c.flags); });
        EXPECT_EQ(thrown.cause, c.cause) << c.what;
        EXPECT_EQ(thrown.osError, c.osError) << c.what;
        EXPECT_EQ(thrown.fileName, c.name) << c.what;
    }

    // Sharing that admits the holder's access works.
    holder.Close();
    // Sharing is checked in both directions: a new opener's access must be allowed by those
    // already there, and its own sharing mode must allow their access. Two readers that deny
    // writing fit together.
    CFile reader1("locked.txt", CFile::modeRead | CFile::shareDenyWrite);
    CFile reader2;
    EXPECT_TRUE(reader2.Open("locked.txt", CFile::modeRead | CFile::shareDenyWrite));
    CFile writer;
    CFileException error;
    // The writer denies nothing, but the readers deny writing, so it is refused.
    EXPECT_FALSE(writer.Open("locked.txt", CFile::modeWrite | CFile::shareDenyNone, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
}

TEST(FileTest, StatusRemoveAndRename)
{
    WriteText("status.txt", "12345");
    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus("status.txt", st));
    EXPECT_EQ(st.m_size, 5u);
    EXPECT_STREQ(st.m_szFullName, FullPath("status.txt").c_str());
    EXPECT_EQ(st.m_attribute & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The two halves are joined just to see that some time was filled in.
    EXPECT_NE(st.m_mtime.dwHighDateTime | st.m_mtime.dwLowDateTime, 0u);
    EXPECT_NE(st.m_ctime.dwHighDateTime | st.m_ctime.dwLowDateTime, 0u);

    CreateDirectoryA("statusdir", nullptr);
    ASSERT_TRUE(CFile::GetStatus("statusdir", st));
    EXPECT_NE(st.m_attribute & CFile::directory, 0u);
    EXPECT_FALSE(CFile::GetStatus("no-such-file.txt", st));
    EXPECT_FALSE(CFile::GetStatus("", st));

    // A target left by an earlier run would stand in the way of the rename.
    DeleteFileA("renamed.txt");
    CFile::Rename("status.txt", "renamed.txt");
    EXPECT_FALSE(CFile::GetStatus("status.txt", st));
    EXPECT_EQ(ReadText("renamed.txt"), "12345");

    // The first rename took the source away, so this one finds nothing, and the exception names
    // the source and not the target.
    Failure f = FailureOf([] { CFile::Rename("status.txt", "other.txt"); });
    EXPECT_EQ(f.cause, CFileException::fileNotFound);
    EXPECT_EQ(f.fileName, "status.txt");

    CFile::Remove("renamed.txt");
    f = FailureOf([] { CFile::Remove("renamed.txt"); });
    EXPECT_EQ(f.cause, CFileException::fileNotFound);
    EXPECT_EQ(f.osError, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(f.fileName, "renamed.txt");
}

TEST(MemFileTest, GrowsSeeksAndDetaches)
{
    // The argument is the step by which the memory grows; the first write of 1500 bytes needs more
    // than one step of 1024.
    CMemFile mem(1024);
    EXPECT_EQ(mem.GetLength(), 0u);
    std::string block(1500, 'k');
    mem.Write(block.data(), (UINT)block.size());
    mem.Write("end", 3);
    EXPECT_EQ(mem.GetLength(), 1503u);
    EXPECT_EQ(mem.GetPosition(), 1503u);

    mem.SeekToBegin();
    char buf[8] = {};
    EXPECT_EQ(mem.Read(buf, 2), 2u);
    EXPECT_STREQ(buf, "kk");
    EXPECT_EQ(mem.Seek(-3, CFile::end), 1500u);
    // Eight bytes are asked for but three are left, so the count tells how much of the buffer is
    // valid.
    EXPECT_EQ(mem.Read(buf, 8), 3u);
    EXPECT_EQ(std::string(buf, 3), "end");
    EXPECT_EQ(mem.Read(buf, 8), 0u);

    // Writing past the end fills the gap with zeros.
    mem.Seek(1505, CFile::begin);
    // The length was 1503, so bytes 1503 and 1504 form the gap, and the letter at 1505 makes the
    // length 1506.
    mem.Write("Z", 1);
    EXPECT_EQ(mem.GetLength(), 1506u);
    EXPECT_EQ(FailureOf([&] { mem.Seek(-1, CFile::begin); }).cause, CFileException::badSeek);

    // Drops the "Z" and one zero of the gap. The position lay beyond the new end and is pulled
    // back to it.
    mem.SetLength(1504);
    EXPECT_EQ(mem.GetPosition(), 1504u);
    // Read before Detach, which sets the length back to 0.
    ULONGLONG length = mem.GetLength();
    // The caller now owns the block and releases it with free.
    BYTE* bytes = mem.Detach();
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(length, 1504u);
    EXPECT_EQ(bytes[0], 'k');
    EXPECT_EQ(std::string((char*)bytes + 1500, 3), "end");
    // The one byte of the zero-filled gap that the shorter length kept.
    EXPECT_EQ(bytes[1503], 0);
    free(bytes);

    EXPECT_EQ(mem.GetLength(), 0u);
    EXPECT_EQ(mem.GetPosition(), 0u);
    EXPECT_EQ(mem.Detach(), nullptr);
    // After Detach the object starts again with no memory and can be written to.
    mem.Write("again", 5);
    EXPECT_EQ(mem.GetLength(), 5u);
}

TEST(FileFindTest, EnumeratesAFolder)
{
    CreateDirectoryA("findme", nullptr);
    CreateDirectoryA("findme\\sub", nullptr);
    WriteText("findme\\a.txt", "1");
    WriteText("findme\\b.dat", "4444");

    CFileFind find;
    ASSERT_TRUE(find.FindFile("findme\\*.*"));
    std::set<std::string> files, folders;
    int dots = 0;
    BOOL more = TRUE;
    while (more)
    {
        // Loads the next entry and tells whether another follows. FALSE therefore comes together
        // with the last entry, which must still be handled, so the result is tested after the
        // body.
        more = find.FindNextFile();
        if (find.IsDots())
        {
            ++dots;
            EXPECT_TRUE(find.IsDirectory());
            continue;
        }
        // The path is the folder part of the pattern with the name added, and stays relative as
        // the pattern was.
        EXPECT_EQ(std::string(find.GetFilePath()), "findme\\" + std::string(find.GetFileName()));
        if (find.IsDirectory())
            folders.insert((const char*)find.GetFileName());
        else
        {
            files.insert((const char*)find.GetFileName());
            EXPECT_EQ(find.GetLength(), find.GetFileName() == "a.txt" ? 1u : 4u);
            FILETIME t = {};
            EXPECT_TRUE(find.GetLastWriteTime(t));
            EXPECT_NE(t.dwHighDateTime | t.dwLowDateTime, 0u);
        }
    }
    find.Close();
    EXPECT_EQ(dots, 2);
    // Sets, because the order of enumeration is not part of the test.
    EXPECT_EQ(files, (std::set<std::string>{"a.txt", "b.dat"}));
    EXPECT_EQ(folders, (std::set<std::string>{"sub"}));

    // A pattern that names one file.
    ASSERT_TRUE(find.FindFile("findme\\*.dat"));
    EXPECT_FALSE(find.FindNextFile()); // the only match is also the last
    EXPECT_STREQ(find.GetFileName(), "b.dat");
    EXPECT_STREQ(find.GetFilePath(), "findme\\b.dat");
    EXPECT_FALSE(find.IsDirectory());
    // A further call past the last entry just gives FALSE again.
    EXPECT_FALSE(find.FindNextFile());

    // No match and a missing folder both give FALSE and raise nothing.
    EXPECT_FALSE(find.FindFile("findme\\*.none"));
    EXPECT_FALSE(find.FindFile("no-such-folder\\*.*"));
}

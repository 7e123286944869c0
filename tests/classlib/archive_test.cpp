// The archive's stored forms, byte by byte, and its errors.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <functional>
#include <string>
#include <vector>
#include "archive.h"
#include "collections.h"

namespace {

typedef std::vector<BYTE> Bytes;

// Runs the callback on a storing archive over a memory file and returns exactly the bytes it
// produced.
Bytes Store(const std::function<void(CArchive&)>& write, int bufSize = 4096)
{
    CMemFile mem;
    CArchive ar(&mem, CArchive::store, bufSize);
    write(ar);
    // Closing writes out what the archive still buffers; measured earlier, the file could be too
    // short.
    ar.Close();
    Bytes out((size_t)mem.GetLength());
    // Detach hands the memory block to the caller, who must free it. The length is taken before,
    // because the file no longer has the data afterwards.
    BYTE* p = mem.Detach();
    if (!out.empty())
        memcpy(out.data(), p, out.size());
    free(p);
    return out;
}

// Loads from the bytes; returns the number of bytes left unread.
size_t Load(const Bytes& in, const std::function<void(CArchive&)>& read, int bufSize = 4096)
{
    CMemFile mem;
    if (!in.empty())
        mem.Write(in.data(), (UINT)in.size());
    // Writing left the position at the end, so without this the archive would find nothing to
    // read.
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load, bufSize);
    read(ar);
    // Closing moves the file back over bytes that were buffered but not consumed, so the
    // difference below counts what the callback left unread and not what the buffer fetched.
    ar.Close();
    return (size_t)(mem.GetLength() - mem.GetPosition());
}

// The cause of the archive exception that loading raises, or -1 when it raises none.
int LoadFailure(const Bytes& in, const std::function<void(CArchive&)>& read)
{
    try
    {
        Load(in, read);
    }
    catch (CArchiveException* e)
    {
        // The cause is copied first, since the exception may be gone after Delete.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// Byte vectors are compared as hex text so that a failure prints readable bytes. Two digits, a
// space and the terminator fill the four characters of x.
std::string Hex(const Bytes& b)
{
    std::string s;
    char x[4];
    for (BYTE v : b)
    {
        wsprintfA(x, "%02X ", v);
        s += x;
    }
    return s;
}

} // namespace

// Lengths up to 254 take one byte. From 255 on, 0xFF comes first and a u16 follows; from 0xFFFE
// on, the u16 is 0xFFFF and a u32 follows. 0xFFFE already needs the long form, because as a u16 it
// is the marker for another character set: it is stored as FF FF FF FE FF 00 00.
TEST(ArchiveTest, StringLengthForms)
{
    struct
    {
        DWORD length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases)
    {
        std::string text(c.length, 'a');
        // A running alphabet shows shifted or missing characters that a row of equal letters would
        // hide. It has no zero byte, at which CString's constructor would stop.
        for (DWORD i = 0; i < c.length; ++i)
            text[i] = (char)('a' + i % 26);
        Bytes stored = Store([&](CArchive& ar) { ar << CString(text.c_str()); });
        // The iterators below step over the prefix, so the size has to be right before they are
        // used.
        ASSERT_EQ(stored.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(Hex(Bytes(stored.begin(), stored.begin() + c.prefix.size())), Hex(c.prefix)) << c.length;
        EXPECT_EQ(std::string(stored.begin() + c.prefix.size(), stored.end()), text) << c.length;

        // Starts with text in it, so that the case of length 0 proves that reading replaces the
        // old value.
        CString back("not read");
        EXPECT_EQ(Load(stored, [&](CArchive& ar) { ar >> back; }), 0u) << c.length;
        EXPECT_EQ(std::string(back), text) << c.length;
    }
}

// A count is a u16 up to 0xFFFE; from 0xFFFF on, the u16 0xFFFF is followed by a u32. Unlike a
// string length, 0xFFFE still fits the short form here.
TEST(ArchiveTest, CountForms)
{
    struct
    {
        DWORD_PTR count;
        Bytes stored;
    } cases[] = {
        {0, {0x00, 0x00}},
        {0x1234, {0x34, 0x12}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const auto& c : cases)
    {
        Bytes stored = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(Hex(stored), Hex(c.stored)) << c.count;
        DWORD_PTR back = 0;
        EXPECT_EQ(Load(stored, [&](CArchive& ar) { back = ar.ReadCount(); }), 0u);
        EXPECT_EQ(back, c.count);
    }
}

TEST(ArchiveTest, NumbersAreLittleEndianWithoutGaps)
{
    Bytes stored = Store([](CArchive& ar) {
        ar << (BYTE)0x01 << (WORD)0x0302 << (DWORD)0x07060504 << (LONG)-2 << (int)0x0B0A0908;
    });
    // 1 + 2 + 4 + 4 + 4 gives 15 bytes with no padding, and -2 is stored as FE FF FF FF.
    EXPECT_EQ(Hex(stored), Hex({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x09, 0x0A, 0x0B}));

    BYTE by;
    WORD w;
    DWORD dw;
    LONG l;
    int i;
    // The archive stores no type marks, so values must be read with the same types and in the same
    // order as they were written.
    EXPECT_EQ(Load(stored, [&](CArchive& ar) { ar >> by >> w >> dw >> l >> i; }), 0u);
    EXPECT_EQ(by, 0x01);
    EXPECT_EQ(w, 0x0302);
    EXPECT_EQ(dw, 0x07060504u);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(i, 0x0B0A0908);
}

TEST(ArchiveTest, StringAndByteArrays)
{
    Bytes stored = Store([](CArchive& ar) {
        CStringArray strings;
        strings.Add("one");
        strings.Add("");
        strings.Serialize(ar);
        CByteArray bytes;
        bytes.Add(0);
        bytes.Add(9);
        bytes.Add(2);
        bytes.Serialize(ar);
    });
    // Each array is a u16 count and then its elements: 02 00, then 03 "one", then 00 for the empty
    // string; after that 03 00 and the three raw bytes. A zero byte in the data is an ordinary
    // element.
    EXPECT_EQ(Hex(stored), Hex({0x02, 0x00, 0x03, 'o', 'n', 'e', 0x00, 0x03, 0x00, 0x00, 0x09, 0x02}));

    CStringArray strings;
    // Loading must replace the contents; were it to append, the size below would be 3.
    strings.Add("stale");
    CByteArray bytes;
    Load(stored, [&](CArchive& ar) {
        strings.Serialize(ar);
        bytes.Serialize(ar);
    });
    ASSERT_EQ(strings.GetSize(), 2);
    EXPECT_STREQ(strings[0], "one");
    EXPECT_STREQ(strings[1], "");
    ASSERT_EQ(bytes.GetSize(), 3);
    EXPECT_EQ(bytes[1], 9);
}

// The data ends at a different stage in each case: inside a number, inside a length, or inside the
// text or elements. The damaged length announces 0x7FFFFFF0 bytes with one present, and must end
// as end of file and not as a failed allocation.
TEST(ArchiveTest, ReadingPastTheEndRaisesEndOfFile)
{
    struct
    {
        const char* what;
        Bytes stored;
        std::function<void(CArchive&)> read;
    } cases[] = {
        {"DWORD from nothing", {}, [](CArchive& ar) { DWORD d; ar >> d; }},
        {"short WORD", {0x01}, [](CArchive& ar) { WORD w; ar >> w; }},
        {"string shorter than its length", {0x05, 'a', 'b', 'c'}, [](CArchive& ar) { CString s; ar >> s; }},
        {"string without its u16 length", {0xFF, 0x01}, [](CArchive& ar) { CString s; ar >> s; }},
        {"string without its u32 length", {0xFF, 0xFF, 0xFF, 0x01}, [](CArchive& ar) { CString s; ar >> s; }},
        {"huge damaged length", {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'x'}, [](CArchive& ar) { CString s; ar >> s; }},
        {"count without its u32", {0xFF, 0xFF, 0x01, 0x00}, [](CArchive& ar) { ar.ReadCount(); }},
        {"string array shorter than its count", {0x02, 0x00, 0x01, 'a'}, [](CArchive& ar) { CStringArray a; a.Serialize(ar); }},
        {"byte array shorter than its count", {0x04, 0x00, 0x01, 0x02}, [](CArchive& ar) { CByteArray a; a.Serialize(ar); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadFailure(c.stored, c.read), CArchiveException::endOfFile) << c.what;

    // The raw Read gives what there is without raising.
    BYTE buf[8];
    // Starts at a value that Read cannot return for eight bytes, so 3 must come from the call.
    UINT got = 99;
    Load({1, 2, 3}, [&](CArchive& ar) { got = ar.Read(buf, sizeof buf); });
    EXPECT_EQ(got, 3u);
}

// The bytes FF FE FF are the escape and the u16 0xFFFE, low byte first. A length of 1 and one
// character follow, so the data is not short and the marker itself is what gets refused.
TEST(ArchiveTest, OtherCharacterSetMarkerIsRefused)
{
    // A u16 length of 0xFFFE marks a string this system never writes.
    EXPECT_EQ(LoadFailure({0xFF, 0xFE, 0xFF, 0x01, 'a'}, [](CArchive& ar) { CString s; ar >> s; }),
              CArchiveException::badSchema);
}

// The cause names what the archive is: writing to a loading one raises readOnly, reading from a
// storing one raises writeOnly.
TEST(ArchiveTest, WrongDirectionIsRefused)
{
    EXPECT_EQ(LoadFailure({1, 2}, [](CArchive& ar) { ar << (BYTE)1; ar.Flush(); }), CArchiveException::readOnly);
    CMemFile mem;
    CArchive ar(&mem, CArchive::store);
    try
    {
        BYTE b;
        ar >> b;
        FAIL() << "no exception";
    }
    catch (CArchiveException* e)
    {
        EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
        e->Delete();
    }
}

// The buffer sizes asked for, 5 and 3, are below the smallest record of 6 bytes, a DWORD, an empty
// string's length byte and a BYTE, so values must survive being split between fills.
TEST(ArchiveTest, SmallBuffersOnADiskFile)
{
    const char* name = "buffered.bin";
    std::string big(1000, 'z');
    {
        CFile file(name, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, 5);
        // String lengths run from 0 to 637 in steps of 13, so from i = 20 on (260 characters) the
        // longer length prefix is used as well.
        for (int i = 0; i < 50; ++i)
            ar << (DWORD)i << CString(big.substr(0, (size_t)i * 13).c_str()) << (BYTE)i;
        ar.Write(big.data(), (UINT)big.size());
        ar << (WORD)0xBEEF;
        // The archive is closed before the file, as its last buffered bytes still have to be
        // written to it.
        ar.Close();
        file.Close();
    }
    CFile file(name, CFile::modeRead);
    CArchive ar(&file, CArchive::load, 3);
    for (int i = 0; i < 50; ++i)
    {
        DWORD d;
        CString s;
        BYTE b;
        ar >> d >> s >> b;
        // Stops at the first mismatch, because every later record would be read from a wrong
        // position.
        ASSERT_EQ(d, (DWORD)i);
        ASSERT_EQ(std::string(s), big.substr(0, (size_t)i * 13));
        ASSERT_EQ(b, (BYTE)i);
    }
    // The raw block was written without a length, so the reader has to know its size.
    std::string raw(big.size(), '\0');
    EXPECT_EQ(ar.Read(&raw[0], (UINT)raw.size()), big.size());
    EXPECT_EQ(raw, big);
    // Flushing a loading archive puts the file back at the first byte not read.
    BYTE first;
    ar >> first;
    ar.Flush();
    // The WORD 0xBEEF is stored as EF BE. One byte was taken, so the position is one before the
    // end and BE is left for the direct read.
    EXPECT_EQ(file.GetPosition(), file.GetLength() - 1);
    // Closing the archive leaves the file open, and the read below relies on that.
    ar.Close();
    BYTE second;
    EXPECT_EQ(file.Read(&second, 1), 1u);
    EXPECT_EQ(first, 0xEF);
    EXPECT_EQ(second, 0xBE);
}

TEST(ArchiveTest, EndOfFileNamesTheFile)
{
    const char* name = "short.bin";
    {
        CFile file(name, CFile::modeCreate | CFile::modeWrite);
        // The literal is split because "\x03ab" would take a and b as further hex digits. The
        // length byte promises three characters and two follow.
        file.Write("\x03" "ab", 3);
    }
    CFile file(name, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    EXPECT_EQ(ar.GetFile(), &file);
    EXPECT_TRUE(ar.IsLoading());
    EXPECT_FALSE(ar.IsStoring());
    try
    {
        CString s;
        ar >> s;
        FAIL() << "no exception";
    }
    catch (CArchiveException* e)
    {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        // The file was opened by a relative name, yet the exception carries the full path; the ten
        // characters compared next are the backslash and "short.bin".
        EXPECT_EQ(e->m_strFileName, file.GetFilePath());
        EXPECT_EQ(e->m_strFileName.Right(10), "\\short.bin");
        char text[300];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_NE(strstr(text, "short.bin"), nullptr) << text;
        e->Delete();
    }
}

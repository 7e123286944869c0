// CString: a table of operations with their results, including empty strings and positions
// outside the string.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "cstring.h"
#include "test_strings.h"

namespace {

// One row of the text table. The operation builds its own string and returns the result, so no row
// depends on what another left behind.
struct TextCase
{
    const char* what;
    std::function<CString()> op;
    const char* expected;
};

// Positions outside the string are clamped, not refused: Mid(4, 10) of "abcdef" has two characters
// left and gives "ef", and Mid(-2, 2) of "abc" starts at 0 but keeps its count, giving "ab". A
// negative count gives an empty string. Three rows ("append to itself", "assign own tail", "Format
// own text") read from the buffer that they also change, so the class must not release or
// overwrite the old text before it has used it. In the Format row, %05.2f pads 3.14 to five
// characters, "03.14", and %% leaves one percent sign.
const TextCase kTextCases[] = {
    {"Left within", [] { return CString("abcdef").Left(2); }, "ab"},
    {"Left beyond", [] { return CString("abc").Left(10); }, "abc"},
    {"Left negative", [] { return CString("abc").Left(-1); }, ""},
    {"Left of empty", [] { return CString().Left(3); }, ""},
    {"Mid from", [] { return CString("abcdef").Mid(2); }, "cdef"},
    {"Mid count", [] { return CString("abcdef").Mid(1, 3); }, "bcd"},
    {"Mid count beyond", [] { return CString("abcdef").Mid(4, 10); }, "ef"},
    {"Mid first beyond", [] { return CString("abc").Mid(5); }, ""},
    {"Mid first negative", [] { return CString("abc").Mid(-2, 2); }, "ab"},
    {"Mid negative count", [] { return CString("abc").Mid(1, -1); }, ""},
    {"Right within", [] { return CString("abcdef").Right(2); }, "ef"},
    {"Right beyond", [] { return CString("abc").Right(9); }, "abc"},
    {"Right zero", [] { return CString("abc").Right(0); }, ""},
    {"concatenate", [] { return CString("ab") + "cd" + 'e' + CString("f"); }, "abcdef"},
    {"char first", [] { return 'x' + CString("yz"); }, "xyz"},
    {"text first", [] { return "pre" + CString("fix"); }, "prefix"},
    {"append to itself", [] { CString s("ab"); s += s; return s; }, "abab"},
    {"assign own tail", [] { CString s("abcd"); s = (const char*)s + 2; return s; }, "cd"},
    {"repeat", [] { return CString('-', 3); }, "---"},
    {"counted", [] { return CString("abcdef", 3); }, "abc"},
    {"null text", [] { return CString((const char*)nullptr); }, ""},
    {"Replace text", [] { CString s("a.b.c"); s.Replace(".", "::"); return s; }, "a::b::c"},
    {"Replace by nothing", [] { CString s("a--b--"); s.Replace("--", ""); return s; }, "ab"},
    {"Replace grows", [] { CString s("aaa"); s.Replace("a", "aa"); return s; }, "aaaaaa"},
    {"Replace empty old", [] { CString s("abc"); s.Replace("", "x"); return s; }, "abc"},
    {"Replace char", [] { CString s("a/b/c"); s.Replace('/', '\\'); return s; }, "a\\b\\c"},
    {"MakeUpper", [] { CString s("Ab1.z"); return s.MakeUpper(); }, "AB1.Z"},
    {"MakeLower", [] { CString s("Ab1.Z"); return s.MakeLower(); }, "ab1.z"},
    {"MakeUpper accented", [] { CString s("\xe9t\xe9"); return s.MakeUpper(); }, "\xc9T\xc9"},
    {"TrimLeft", [] { CString s(" \t\r\nab c "); return s.TrimLeft(); }, "ab c "},
    {"TrimRight", [] { CString s(" ab c \t\r\n"); return s.TrimRight(); }, " ab c"},
    {"Trim", [] { CString s("  x  "); return s.Trim(); }, "x"},
    {"Trim all blank", [] { CString s(" \t "); return s.Trim(); }, ""},
    {"TrimLeft char", [] { CString s("\\\\a\\"); return s.TrimLeft('\\'); }, "a\\"},
    {"TrimRight char", [] { CString s("\\a\\\\"); return s.TrimRight('\\'); }, "\\a"},
    {"TrimRight set", [] { CString s("name.;,"); return s.TrimRight(";,."); }, "name"},
    {"TrimLeft set", [] { CString s("0012"); return s.TrimLeft("0"); }, "12"},
    {"Format", [] { CString s; s.Format("%s=%d %05.2f%%", "n", -4, 3.14159); return s; }, "n=-4 03.14%"},
    {"Format own text", [] { CString s("abc"); s.Format("[%s]", (const char*)s); return s; }, "[abc]"},
    {"Format empty", [] { CString s("old"); s.Format("%s", ""); return s; }, ""},
    {"SetAt", [] { CString s("abc"); s.SetAt(1, 'X'); return s; }, "aXc"},
    {"SetAt beyond", [] { CString s("abc"); s.SetAt(3, 'X'); s.SetAt(-1, 'X'); return s; }, "abc"},
    {"Empty", [] { CString s("abc"); s.Empty(); return s; }, ""},
    {"GetBuffer fill",
     [] {
         CString s("ab");
         char* p = s.GetBuffer(10);
         // The seven letters and the terminator take eight bytes, within the ten characters asked
         // for.
         lstrcpyA(p, "written");
         // Without an argument the new length has to come from the terminator that lstrcpyA wrote,
         // not from the size asked for.
         s.ReleaseBuffer();
         return s;
     },
     "written"},
    {"ReleaseBuffer length",
     [] {
         CString s;
         char* p = s.GetBuffer(8);
         // This fills the eight characters and writes no terminator, so ReleaseBuffer must be told
         // the length here.
         memcpy(p, "12345678", 8);
         // The text has to be ended after five characters, because "678" still follows in the
         // buffer.
         s.ReleaseBuffer(5);
         return s;
     },
     "12345"},
    {"GetBuffer keeps text",
     [] {
         CString s("keep");
         // Asking for fewer characters than the string holds must not shorten it. The pointer is
         // ignored because nothing is written.
         s.GetBuffer(2);
         s.ReleaseBuffer();
         return s;
     },
     "keep"},
};

} // namespace

TEST(CStringTest, TextOperations)
{
    // The temporary CString lives until the comparison is finished, so the pointer taken from it
    // stays valid. EXPECT_STREQ stops at the first null character, so these rows check the text
    // and not the stored length; GetLength has its own rows in the number table.
    for (const TextCase& c : kTextCases)
        EXPECT_STREQ((const char*)c.op(), c.expected) << c.what;
}

namespace {

// The same scheme for results that are numbers. Characters and truth values are turned into int,
// so one table serves them all.
struct NumberCase
{
    const char* what;
    std::function<int()> op;
    int expected;
};

// Positions count from 0 at the start of the string, even when the search starts later:
// Find("two", 5) in "one two two" gives 8, not 3. The start itself is searched, so Find('.', 3) in
// "a.b.c" gives 3. A start that is negative or past the last character gives -1, like a missing
// text, and GetAt outside the string gives 0. For unequal strings the Compare rows test just the
// sign, since the size of the result is not promised; their expected 1 means that "less than 0"
// was true.
const NumberCase kNumberCases[] = {
    {"GetLength", [] { return CString("abc").GetLength(); }, 3},
    {"GetLength empty", [] { return CString().GetLength(); }, 0},
    {"IsEmpty", [] { return (int)CString().IsEmpty(); }, 1},
    {"IsEmpty not", [] { return (int)CString("a").IsEmpty(); }, 0},
    {"GetAt", [] { return (int)CString("abc").GetAt(2); }, 'c'},
    {"GetAt beyond", [] { return (int)CString("abc").GetAt(3); }, 0},
    {"GetAt negative", [] { return (int)CString("abc").GetAt(-1); }, 0},
    {"index", [] { return (int)CString("abc")[1]; }, 'b'},
    {"Find char", [] { return CString("a.b.c").Find('.'); }, 1},
    {"Find char from", [] { return CString("a.b.c").Find('.', 2); }, 3},
    {"Find char start at match", [] { return CString("a.b.c").Find('.', 3); }, 3},
    {"Find char missing", [] { return CString("abc").Find('x'); }, -1},
    {"Find char start beyond", [] { return CString("abc").Find('a', 3); }, -1},
    {"Find char start negative", [] { return CString("abc").Find('a', -1); }, -1},
    {"Find char in empty", [] { return CString().Find('a'); }, -1},
    {"Find text", [] { return CString("one two two").Find("two"); }, 4},
    {"Find text from", [] { return CString("one two two").Find("two", 5); }, 8},
    {"Find text missing", [] { return CString("abc").Find("bd"); }, -1},
    {"Find text longer", [] { return CString("ab").Find("abc"); }, -1},
    {"Find text start beyond", [] { return CString("abc").Find("c", 9); }, -1},
    {"ReverseFind", [] { return CString("C:\\a\\b.txt").ReverseFind('\\'); }, 4},
    {"ReverseFind missing", [] { return CString("abc").ReverseFind('\\'); }, -1},
    {"ReverseFind empty", [] { return CString().ReverseFind('a'); }, -1},
    {"FindOneOf", [] { return CString("name.ext;x").FindOneOf(";."); }, 4},
    {"FindOneOf none", [] { return CString("abc").FindOneOf("xyz"); }, -1},
    {"FindOneOf empty set", [] { return CString("abc").FindOneOf(""); }, -1},
    {"Replace count", [] { CString s("a.b.c"); return s.Replace(".", "-"); }, 2},
    {"Replace char count", [] { CString s("aXbX"); return s.Replace('X', 'Y'); }, 2},
    {"Replace none", [] { CString s("abc"); return s.Replace("x", "y"); }, 0},
    {"Compare equal", [] { return CString("abc").Compare("abc"); }, 0},
    {"Compare less", [] { return CString("abc").Compare("abd") < 0; }, 1},
    {"Compare case", [] { return CString("ABC").Compare("abc") < 0; }, 1},
    {"Compare prefix", [] { return CString("ab").Compare("abc") < 0; }, 1},
    {"CompareNoCase equal", [] { return CString("C:\\Dir").CompareNoCase("c:\\dIR"); }, 0},
    {"CompareNoCase order", [] { return CString("abc").CompareNoCase("ABD") < 0; }, 1},
    {"CompareNoCase empty", [] { return CString().CompareNoCase("a") < 0; }, 1},
    {"equal operator", [] { return (int)(CString("a") == "a"); }, 1},
    {"equal operator strings", [] { return (int)(CString("a") == CString("A")); }, 0},
    {"unequal operator", [] { return (int)("a" != CString("b")); }, 1},
    {"less operator", [] { return (int)(CString("a") < CString("b")); }, 1},
    {"greater operator", [] { return (int)("b" > CString("a")); }, 1},
};

} // namespace

TEST(CStringTest, PositionsCountsAndComparisons)
{
    // A failed row does not stop the loop, and its label shows which one it was.
    for (const NumberCase& c : kNumberCases)
        EXPECT_EQ(c.op(), c.expected) << c.what;
}

TEST(CStringTest, CopiesAreIndependent)
{
    CString a("abc");
    // If the copy shares its buffer with the source, the first change to either must separate
    // them.
    CString b(a);
    // SetAt and MakeUpper both write in place, so either could reach the text of a if the buffer
    // were still shared.
    b.SetAt(0, 'X');
    b.MakeUpper();
    EXPECT_STREQ(a, "abc");
    EXPECT_STREQ(b, "XBC");
}

TEST(CStringTest, FormatLongText)
{
    // Long enough to show a fixed formatting buffer of a few thousand characters.
    std::string big(5000, 'q');
    CString s;
    s.Format("<%s>", big.c_str());
    // 5000 letters and the two brackets.
    EXPECT_EQ(s.GetLength(), 5002);
    // The closing bracket is written last, so it would be the first thing lost if the text were
    // cut.
    EXPECT_EQ(s.Right(2), "q>");
}

TEST(CStringTest, LoadStringFromTheProgramsTable)
{
    // Starting with a text shows that loading replaces the contents and does not append.
    CString s("previous");
    EXPECT_TRUE(s.LoadString(IDS_TEST_GREETING));
    EXPECT_STREQ(s, "Hello from the string table");

    CString format, text;
    // Fatal on failure, because the next call uses the loaded text as its format.
    ASSERT_TRUE(format.LoadString(IDS_TEST_FORMAT));
    text.Format(format, "Docs", 3);
    EXPECT_STREQ(text, "Docs has 3 files");

    // A failed load also clears the string: s still held the greeting before this call.
    EXPECT_FALSE(s.LoadString(IDS_TEST_MISSING));
    EXPECT_TRUE(s.IsEmpty());
}

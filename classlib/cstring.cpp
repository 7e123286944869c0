/*
 * Holds text in one std::string, m_s, and converts between its size_t positions and the int
 * positions of this interface, with npos becoming -1. Null text pointers count as empty text, and
 * positions and counts are limited before they reach m_s. The comparison operators go through
 * Compare and so see text only up to the first NUL, while lengths, copies and character searches
 * cover every byte. Each operator+ copies its left operand and applies +=. GetBuffer lengthens m_s
 * for direct writing, and a ReleaseBuffer call must follow to set the real length.
 */
#include "cstring.h"
#include <stdio.h>
#include <string.h>
#include <vector>
#include "appsupport.h"

namespace {

const char kWhiteSpace[] = " \t\r\n\v\f";

// Needs lo <= hi. Callers pass 0 and a length, so the result can be cast to size_t without a
// negative number turning into a huge one.
int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

CString::CString(const char* pch, int nLength)
{
    if (pch && nLength > 0)
        m_s.assign(pch, (size_t)nLength);
}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0)
        m_s.assign((size_t)nRepeat, ch);
}

CString& CString::operator=(const CString& other)
{
    m_s = other.m_s;
    return *this;
}

CString& CString::operator=(const char* psz)
{
    // psz may point into this string.
    m_s = std::string(psz ? psz : "");
    return *this;
}

CString& CString::operator=(char ch)
{
    m_s.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    m_s += other.m_s;
    return *this;
}

CString& CString::operator+=(const char* psz)
{
    // A null psz leaves the text unchanged. The temporary copy stays readable if psz points into
    // this string and m_s reallocates.
    if (psz)
        m_s += std::string(psz);
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_s += ch;
    return *this;
}

char CString::GetAt(int nIndex) const
{
    // The sign is tested before the cast, since -1 as size_t would be a huge index.
    return nIndex >= 0 && nIndex < GetLength() ? m_s[(size_t)nIndex] : '\0';
}

void CString::SetAt(int nIndex, char ch)
{
    if (nIndex >= 0 && nIndex < GetLength())
        m_s[(size_t)nIndex] = ch;
}

CString CString::Left(int nCount) const
{
    return CString(m_s.data(), Clamp(nCount, 0, GetLength()));
}

CString CString::Mid(int nFirst) const
{
    // The whole length is too large a count for any nFirst above 0; the two-argument form cuts it
    // to what remains.
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    // The start is limited first because the room for count depends on it: on "abcdef", Mid(4, 10)
    // gets first 4 and count 2, giving "ef". A negative start moves to 0 without shortening the
    // count, so Mid(-2, 3) gives "abc".
    int first = Clamp(nFirst, 0, GetLength());
    int count = Clamp(nCount, 0, GetLength() - first);
    return CString(m_s.data() + first, count);
}

CString CString::Right(int nCount) const
{
    int count = Clamp(nCount, 0, GetLength());
    return CString(m_s.data() + GetLength() - count, count);
}

int CString::Find(char ch, int nStart) const
{
    // A start equal to the length fails here, as no character is left to match. The substring form
    // accepts it, because an empty pszSub matches at the very end.
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    size_t p = m_s.find(ch, (size_t)nStart);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::Find(const char* pszSub, int nStart) const
{
    if (!pszSub || nStart < 0 || nStart > GetLength())
        return -1;
    size_t p = m_s.find(pszSub, (size_t)nStart);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::ReverseFind(char ch) const
{
    size_t p = m_s.rfind(ch);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::FindOneOf(const char* pszCharSet) const
{
    if (!pszCharSet || !*pszCharSet)
        return -1;
    size_t p = m_s.find_first_of(pszCharSet);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::Replace(char chOld, char chNew)
{
    int n = 0;
    for (char& c : m_s)
        if (c == chOld)
        {
            c = chNew;
            ++n;
        }
    return n;
}

int CString::Replace(const char* pszOld, const char* pszNew)
{
    // An empty pattern would match at pos without moving it forward, and the loop below would
    // never end.
    if (!pszOld || !*pszOld)
        return 0;
    std::string from(pszOld), to(pszNew ? pszNew : "");
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;)
    {
        // The search runs over the old text and resumes behind each match, so inserted text is not
        // searched again: replacing "a" by "aa" in "aba" gives "aabaa" and 2. Matches do not
        // overlap: replacing "aa" by "b" in "aaa" gives "ba" and 1.
        size_t hit = m_s.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_s, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        ++n;
    }
    // Without a match m_s stays untouched; otherwise the tail after the last match is still
    // missing from out.
    if (n)
    {
        out.append(m_s, pos, std::string::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Compare(const char* psz) const
{
    return strcmp(m_s.c_str(), psz ? psz : "");
}

int CString::CompareNoCase(const char* psz) const
{
    // Case is folded by the C runtime's locale, whereas MakeUpper and MakeLower use the Windows
    // functions, so the two can differ on letters beyond ASCII.
    return _stricmp(m_s.c_str(), psz ? psz : "");
}

CString& CString::MakeUpper()
{
    // Converts in place by length, so bytes after an embedded NUL are converted too.
    if (!m_s.empty())
        CharUpperBuffA(&m_s[0], (DWORD)m_s.size());
    return *this;
}

CString& CString::MakeLower()
{
    if (!m_s.empty())
        CharLowerBuffA(&m_s[0], (DWORD)m_s.size());
    return *this;
}

CString& CString::TrimLeft()
{
    return TrimLeft(kWhiteSpace);
}

CString& CString::TrimLeft(char chTarget)
{
    // p is the first character to keep: trimming 'x' from "xxab" gives p 2 and erases two bytes.
    // npos means that nothing is to be kept, so the whole text goes.
    size_t p = m_s.find_first_not_of(chTarget);
    m_s.erase(0, p == std::string::npos ? m_s.size() : p);
    return *this;
}

CString& CString::TrimLeft(const char* pszTargets)
{
    if (!pszTargets || !*pszTargets)
        return *this;
    size_t p = m_s.find_first_not_of(pszTargets);
    m_s.erase(0, p == std::string::npos ? m_s.size() : p);
    return *this;
}

CString& CString::TrimRight()
{
    return TrimRight(kWhiteSpace);
}

CString& CString::TrimRight(char chTarget)
{
    // p is the last character to keep: trimming 'x' from "abxx" gives p 1 and erases from 2 on.
    // npos erases from 0, which empties the string.
    size_t p = m_s.find_last_not_of(chTarget);
    m_s.erase(p == std::string::npos ? 0 : p + 1);
    return *this;
}

CString& CString::TrimRight(const char* pszTargets)
{
    if (!pszTargets || !*pszTargets)
        return *this;
    size_t p = m_s.find_last_not_of(pszTargets);
    m_s.erase(p == std::string::npos ? 0 : p + 1);
    return *this;
}

CString& CString::Trim()
{
    // Cutting the right end first leaves fewer bytes for TrimLeft to shift down.
    return TrimRight().TrimLeft();
}

void CString::Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(const char* pszFormat, va_list args)
{
    va_list count;
    // The measuring pass uses up its argument list, so it gets a copy and args stays unread for
    // the pass that writes.
    va_copy(count, args);
    int n = vsnprintf(nullptr, 0, pszFormat, count);
    va_end(count);
    // A negative n is a formatting error and 0 is an empty result; both leave the string empty.
    if (n <= 0)
    {
        m_s.clear();
        return;
    }
    // The arguments may point into this string: format into a separate buffer.
    std::vector<char> buf((size_t)n + 1);
    vsnprintf(buf.data(), buf.size(), pszFormat, args);
    m_s.assign(buf.data(), (size_t)n);
}

BOOL CString::LoadString(UINT nID)
{
    // A string table entry holds at most 65535 characters.
    std::vector<char> buf(65536);
    // The return value is the length without the terminator. It is 0 for an empty entry as well as
    // for a missing one, so both give FALSE.
    int n = ::LoadStringA(AfxGetResourceHandle(), nID, buf.data(), (int)buf.size());
    if (n <= 0)
    {
        m_s.clear();
        return FALSE;
    }
    m_s.assign(buf.data(), (size_t)n);
    return TRUE;
}

char* CString::GetBuffer(int nMinBufLength)
{
    // The added bytes are NULs and count as text for now: after GetBuffer(260) on "abc" GetLength
    // is 260 until ReleaseBuffer cuts it. A smaller or negative request never shortens the text.
    if (nMinBufLength > GetLength())
        m_s.resize((size_t)nMinBufLength);
    if (m_s.empty())
        m_s.reserve(1);
    // Valid only until the string is next changed. If the string is empty, this is its terminating
    // NUL and no text may be written there.
    return &m_s[0];
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = (int)strlen(m_s.c_str());
    // Can shorten but not lengthen: ReleaseBuffer(300) after GetBuffer(260) on a shorter text
    // leaves 260 bytes.
    m_s.resize((size_t)Clamp(nNewLength, 0, GetLength()));
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const char* b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

// A CString on the right converts to const char* for Compare, so two strings that differ only
// behind an embedded NUL are equal. A null pointer equals an empty string.
bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
bool operator!=(const CString& a, const char* b) { return a.Compare(b) != 0; }
bool operator!=(const char* a, const CString& b) { return b.Compare(a) != 0; }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
// Compare needs the CString as its object, so the operands are swapped and the sign test is
// reversed: a < b becomes b.Compare(a) > 0.
bool operator<(const char* a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, const char* b) { return a.Compare(b) > 0; }
bool operator>(const char* a, const CString& b) { return b.Compare(a) < 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator<=(const CString& a, const char* b) { return a.Compare(b) <= 0; }
bool operator<=(const char* a, const CString& b) { return b.Compare(a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
bool operator>=(const CString& a, const char* b) { return a.Compare(b) >= 0; }
bool operator>=(const char* a, const CString& b) { return b.Compare(a) <= 0; }

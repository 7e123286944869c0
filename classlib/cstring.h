// Single-byte (ANSI) text string of the builder.
#pragma once
#include <windows.h>
#include <stdarg.h>
#include <string>

// A string value. Positions and counts are in bytes. Out-of-range positions never fault:
// GetAt and operator[] give '\0' there, SetAt ignores them, Left/Mid/Right clamp their
// arguments. Pass a CString to Format's variable arguments as (LPCSTR)s.
class CString
{
public:
    CString() {}
    CString(const CString& other) : m_s(other.m_s) {}
    CString(const char* psz) : m_s(psz ? psz : "") {}
    CString(const char* pch, int nLength);
    CString(char ch, int nRepeat = 1);

    CString& operator=(const CString& other);
    CString& operator=(const char* psz);
    CString& operator=(char ch);

    CString& operator+=(const CString& other);
    CString& operator+=(const char* psz);
    CString& operator+=(char ch);

    int GetLength() const { return (int)m_s.size(); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int nIndex) const;
    void SetAt(int nIndex, char ch);
    char operator[](int nIndex) const { return GetAt(nIndex); }
    operator const char*() const { return m_s.c_str(); }

    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;

    // Index of the first match at or after nStart, or -1.
    int Find(char ch, int nStart = 0) const;
    int Find(const char* pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* pszCharSet) const;

    // Number of replacements made.
    int Replace(char chOld, char chNew);
    int Replace(const char* pszOld, const char* pszNew);

    // <0, 0, >0 like strcmp; CompareNoCase ignores the case of letters.
    int Compare(const char* psz) const;
    int CompareNoCase(const char* psz) const;

    CString& MakeUpper();
    CString& MakeLower();

    // Without an argument white space is trimmed; else the given character or any of the set.
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(const char* pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(const char* pszTargets);
    CString& Trim();

    // printf forms.
    void Format(const char* pszFormat, ...);
    void FormatV(const char* pszFormat, va_list args);

    // From the string table of the resource module (AfxGetResourceHandle). FALSE, and the
    // string empty, when the table has no such string.
    BOOL LoadString(UINT nID);

    // A writable buffer of at least nMinBufLength bytes (plus a terminating NUL) holding the
    // current text; ReleaseBuffer ends the writing and sets the length (-1: up to the first NUL).
    char* GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);

private:
    std::string m_s;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const char* b);
bool operator==(const char* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const char* b);
bool operator!=(const char* a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, const char* b);
bool operator<(const char* a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, const char* b);
bool operator>(const char* a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, const char* b);
bool operator<=(const char* a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, const char* b);
bool operator>=(const char* a, const CString& b);

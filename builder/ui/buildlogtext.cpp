/*
 * Turns build figures into log text and parses the typed part size. FormatBuildResult fills the
 * columns through FormatGroupedSize, and FormatSavedLogLine joins such texts, taking a filled
 * ratio as the sign of a result row. The functions keep no state and touch no window.
 */
#include "buildlogtext.h"

#include <stdio.h>
#include "engine_strings.h"

namespace {
// The list-change statuses after "Add".
const UINT IDS_BUILD_REMOVE = IDS_BUILD_ADD + 1;
const UINT IDS_BUILD_UPDATE = IDS_BUILD_ADD + 2;
}  // namespace

CString FormatGroupedSize(uint32_t nValue)
{
    if (nValue == 0)
        return CString();
    // Four groups hold the largest 32-bit value, 4,294,967,295. They are filled lowest first, so
    // 1005 is stored as 5, 1 and printed as "1,005".
    unsigned groups[4];
    int n = 0;
    do {
        groups[n++] = nValue % 1000;
        nValue /= 1000;
    } while (nValue);
    char text[32];
    int at = sprintf(text, "%d", (int)groups[n - 1]);
    for (int i = n - 2; i >= 0; i--)
        at += sprintf(text + at, ",%3.3d", (int)groups[i]);
    return text;
}

CBuildResultText FormatBuildResult(UINT nStatusId, uint32_t nSize, uint32_t nPackedSize)
{
    CBuildResultText result;
    result.size = FormatGroupedSize(nSize);
    if (nPackedSize != 0) {
        result.packed = FormatGroupedSize(nPackedSize);
        if (nSize != 0) {
            // The packed percentage is truncated before the subtraction, so 333 of 1000 bytes
            // gives 100 - 33 = 67%. A packed size well above the source gives a negative ratio.
            long long ratio = 100 - (long long)((double)nPackedSize * 100 / (double)nSize);
            if (ratio == 100)
                ratio = 99;
            result.ratio.Format("%lld%%", ratio);
        }
    } else {
        result.ratio = "-";
        bool listChange = nStatusId == IDS_BUILD_ADD || nStatusId == IDS_BUILD_REMOVE || nStatusId == IDS_BUILD_UPDATE;
        result.packed = listChange ? "0" : "-";
    }
    return result;
}

CString FormatSavedLogLine(const char* pszFile, const char* pszPacked, const char* pszSize, const char* pszRatio,
                           const CLogColumns& columns)
{
    CString line = pszFile;
    if (!line.IsEmpty() && pszRatio && pszRatio[0]) {
        if (columns.bPacked)
            line += CString("\t") + pszPacked;
        if (columns.bSize)
            line += CString("\t") + pszSize;
        if (columns.bRatio)
            line += CString("\t") + pszRatio;
    }
    return line;
}

BOOL ParseMaxPartSize(const char* pszText, DWORD& nKB)
{
    while (*pszText == ' ' || *pszText == '\t')
        pszText++;
    unsigned long long value = 0;
    if (*pszText < '0' || *pszText > '9') {
        nKB = 0;
        return TRUE;
    }
    for (; *pszText >= '0' && *pszText <= '9'; pszText++) {
        value = value * 10 + (unsigned)(*pszText - '0');
        // Tested after each digit, so a long number is refused before value can overflow; nKB then
        // stays unchanged.
        if (value > kMaxPartSizeKB)
            return FALSE;
    }
    nKB = (DWORD)value;
    return TRUE;
}

CString LogFileNameFor(const char* pszOutputPath)
{
    CString path = pszOutputPath;
    // A dot in a folder's name starts no extension.
    int dot = path.ReverseFind('.');
    // ReverseFind gives -1 for a missing separator, so the dot in a bare "setup.exe" still counts.
    if (dot >= 0 && dot > path.ReverseFind('\\') && dot > path.ReverseFind('/'))
        path = path.Left(dot);
    return path + ".txt";
}

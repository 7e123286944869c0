// The texts of the Build page's log: a file's result columns, the saved log's lines and the
// maximum part size typed by the author.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "cstring.h"

// Digits in groups of three joined by ","; 0 gives an empty text.
CString FormatGroupedSize(uint32_t nValue);

struct CBuildResultText
{
    CString size;
    CString packed;
    CString ratio;
};
// The Size, Packed and Ratio texts of a logged file: the ratio is the part of the source saved
// by packing (never 100%); a file without packed bytes shows "-" as its ratio and "0" as its
// packed size when its status is one of the list changes (Add, Remove, Update).
CBuildResultText FormatBuildResult(UINT nStatusId, uint32_t nSize, uint32_t nPackedSize);

// Which result columns are shown and saved.
struct CLogColumns
{
    BOOL bPacked;
    BOOL bSize;
    BOOL bRatio;
};
// One line of the saved log: the row's text, then (for a row with a ratio) the shown result
// columns, each after a tab, in the order Packed, Size, Ratio. No line break.
CString FormatSavedLogLine(const char* pszFile, const char* pszPacked, const char* pszSize, const char* pszRatio,
                           const CLogColumns& columns);

// The largest maximum part size in kilobytes: a part stays below 4 GiB.
const DWORD kMaxPartSizeKB = 4194303;
// The maximum part size as typed: anything that is not a number (a negative one included) is
// 0 (one output file); FALSE when the number is larger than kMaxPartSizeKB.
BOOL ParseMaxPartSize(const char* pszText, DWORD& nKB);

// The proposed name of the saved log: the output path up to its last '.' followed by ".txt".
CString LogFileNameFor(const char* pszOutputPath);

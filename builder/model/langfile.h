// Language text files: every wizard and uninstaller text of a version in one plain text file.
//
//   #04#            format line (before the first item only)
//   *GGII*          item line: group GG, text II
//   text lines      a line feed inside the text starts a new line
//   (empty line)    ends the item
//
// Lines end with CR LF when written; a reader also takes bare LF.
#pragma once
#include "classlib.h"
#include "recordarray.h"
#include "wiztexts.h"

#include <string>
#include <vector>

// A version's texts as CData holds them: one string array per group.
typedef CRecordArray<CStringArray> CTextGroups;

// The format that the writer gives every file.
const int kLanguageFileFormat = 4;

// Moves a group and text index read from a file of an older format to where that text is now:
// format 1 (and files without a format line) and 2 knew one page group less, format 1 one text
// less at the start of every page group, and formats 1 to 3 one message less before message 32.
void RemapTextPosition(int format, int& group, int& index);

// The lines of the language text file for these texts, without line ends: the format line, then
// for every text of every group in order (empty ones included) the item line, the text's lines
// and one empty line.
std::vector<std::string> FormatLanguageTextLines(const TextGroupList& texts);

// Lays the texts of a language text file (its whole contents) over the given texts. An item
// replaces a text only when that text is not empty; texts the file does not name keep their
// values, and lines that belong to no item are ignored. Empty lines inside a text are kept; the
// empty lines at the end of a text (the one that ends its item and any further) are dropped.
void ApplyLanguageText(const std::string& contents, TextGroupList& texts);

// Copies between a version's texts and the plain form above.
TextGroupList GetTextGroupList(const CTextGroups& groups);
void SetTextGroups(CTextGroups& groups, const TextGroupList& texts);

// Writes the texts as a language text file, line by line with CR LF, to an open file. An error
// of the file is shown in a message box with the file error's message; FALSE then.
BOOL WriteLanguageTextFile(CFile& file, const CTextGroups& texts);
// The same for a file created anew under this name (its creation errors are reported too).
BOOL WriteLanguageTextFile(const char* pszPath, const CTextGroups& texts);
// Lays a language text file over the texts; a file that cannot be opened or read changes
// nothing (FALSE).
BOOL ReadLanguageTextFile(const char* pszPath, CTextGroups& texts);

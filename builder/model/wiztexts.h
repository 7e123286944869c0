// Default wizard and uninstaller texts from the string table, and the one-line form of a text.
#pragma once
#include <string>
#include <vector>

#include "classlib.h"

// A version's texts: seven wizard page groups, the messages, the button labels and the
// uninstaller texts.
const int kTextGroupCount = 10;
// Group indexes that are not page types.
const int kMessageGroup = 7;
const int kButtonGroup = 8;
const int kUninstallerGroup = 9;

// One default text: the string id of the text and that of its usage description.
struct DefaultTextPair {
    unsigned textId;
    unsigned usageId;
};

// The default list of a group (0 to 9), ended by a pair whose text id is 0; null for other groups.
const DefaultTextPair* GetDefaultTextPairs(int group);
// Number of texts of a group (pairs before the end pair); 0 for groups outside 0 to 9.
int GetDefaultTextCount(int group);

// The default text of a group and index from the string table; empty for a group outside 0 to 9
// or an index outside the group.
CString GetDefaultPageText(int group, int index);

// Texts per group, as a version holds them; group n holds one string per default pair.
typedef std::vector<std::vector<std::string>> TextGroupList;

// Fills every group with its default texts and usage texts from the string table, then empties
// the texts that a new version starts without: text 3 and text 4 of the End page (the lines above
// its View button and Launch check box) and text 29 of the messages (the more-recent-file question).
void LoadDefaultTextGroups(TextGroupList& texts, TextGroupList& usage);

// The text with every line feed written as backslash and "n", carriage returns dropped.
CString EscapeNewlines(const char* text);
// The text with every backslash followed by "n" turned back into a line feed.
CString UnescapeNewlines(const char* text);

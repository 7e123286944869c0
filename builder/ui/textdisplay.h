// Texts shown on one line of a list and edited there.
#pragma once
#include "classlib.h"

// The display form of a text in a list: backslashes doubled, line breaks as "\n". StoredText
// reverses it; a backslash before any other character stays as it is.
CString DisplayText(const char* text);
CString StoredText(const char* display);

class CData;
class CMenu;
class CStringArray;

// What a list row shows for a text: its display form, or "<Empty>" for an empty or blank text.
CString ListText(const CString& strText);
// The text to store for a label typed in a list: empty for a blank label or "<Empty>" in any
// case, else the typed display form turned back.
CString TypedLabelToText(const char* pszTyped);
class CListCtrl;
class CWnd;

// The texts context menu ("Edit", and "Default" with the built-in and every other language) at
// the cursor, its commands going to pTarget; everything is grey while no row of the list is
// selected. The language file names behind the menu's commands go to names.
void TrackTextsMenu(CWnd* pTarget, const CListCtrl& list, CStringArray& names);
// Copies the texts of the list's selected rows from one group to another and shows them.
void CopySelectedTexts(CListCtrl& list, CStringArray& to, const CStringArray& from);
// Appends the language text files of the template folder (all but the built-in language) to a
// "Default" submenu, after a separator, with commands from firstId on; their file names go to
// names. Items with no room left in [firstId, lastId] are left out.
void AppendLanguageItems(CMenu* pDefault, CStringArray& names, UINT firstId, UINT lastId);
// Fills a version record with the texts a "Default" menu command stands for: the built-in
// texts, read over by the language file of command firstId + i when i is within names.
void LoadMenuTexts(CData& texts, UINT nId, UINT firstId, const CStringArray& names);

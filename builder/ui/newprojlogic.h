// The rules of the new-project wizard that need no window: where the title goes when it changes,
// the source folder and the files that must lie in it, the buttons each page enables, the
// screen resolution of a background picture, the template's common left and top pictures and
// the gradient of the Window page's mini preview.
#pragma once
#include <windows.h>
#include "classlib.h"

class CInstWizTemplate;
class CData;

// Wizard buttons as a mask (PSWIZB_BACK, PSWIZB_NEXT, PSWIZB_FINISH).
#define NPB_BACK 1
#define NPB_NEXT 2
#define NPB_FINISH 4

// Carries a changed product title into a folder: when the folder's last component (the text
// behind its last backslash, or the whole text without one) equals the old title without regard
// to case, it is replaced by the new title. TRUE when the folder changed. A folder of the
// author's own, whose last component is something else, is never touched; so an empty old title
// only fills a folder that ends with a backslash.
BOOL CarryTitleIntoFolder(CString& folder, const CString& oldTitle, const CString& newTitle);

// The source folder for a typed text: its full path (relative texts count from the current
// folder) ending with a backslash; empty for an empty text or one that makes no path.
CString MakeSourceFolder(const CString& text);
// Whether a folder exists (the process's current folder is not changed).
BOOL DirectoryExists(const char* pszFolder);
// Whether a file can be opened for reading with shared access.
BOOL FileReadable(const char* pszPath);

// When the path lies inside the folder (compared without regard to case; the folder with or
// without its trailing backslash), TRUE and the rest of the path behind the folder without a
// leading backslash.
BOOL RelativeTo(const CString& path, const CString& folder, CString& rest);

// Where a file chosen in the wizard lies relative to the source folder: the relative path in
// rest and TRUE when the scan of the folder will list it (inside the folder, not in a sub-folder
// unless sub-folders are included, no "." or ".." component).
BOOL LiesInSourceFolder(const CString& path, const CString& folder, BOOL bSubFolders, CString& rest);

// The desktop icon relative to the source folder, from a relative or a full path; FALSE when
// it lies where the scan of the folder does not list it.
BOOL IconInSourceFolder(const CString& icon, const CString& folder, BOOL bSubFolders, CString& rest);
// Whether the Shell page's program and desktop icon, and the End page options' files, lie where
// the scan of the version's first source folder lists them (unnamed ones always do). What the
// wizard accepts must be usable after Finish.
BOOL ShellChoicesLieInSource(const CData& data);
BOOL EndChoicesLieInSource(const CData& data);

// The names without extension of the files (not folders) that match a pattern.
void ListFileTitles(const CString& pattern, CStringArray& titles);
// Text nIndex of a group of the version's texts (empty when it has none), and setting it (a
// group that does not exist is left alone).
CString GetDataText(const CData& data, int nGroup, int nIndex);
void SetDataText(CData& data, int nGroup, int nIndex, const CString& text);
// A string of the resource module.
CString LoadText(UINT nId);

// The Shell page's buttons: Back and Next without a main program; with one, Next only when the
// shortcut has a name and the program can be read.
DWORD ShellPageButtons(const CString& program, const CString& shortcutName, BOOL bProgramReadable);
// The End page options page's buttons: a named file to view that cannot be read disables Next,
// and so does a named file to run that cannot be read.
DWORD EndOptionsButtons(const CString& viewFile, BOOL bViewReadable, const CString& runFile, BOOL bRunReadable);

// The screen resolution that a background picture of this size is meant for.
SIZE ChooseScreenResolution(int nWidth, int nHeight);

// The template's pictures (the common one and whether it can be edited: GetCommonBitmap and
// GetBitmapState). Every layout whose left (bLeft) or top picture is set or that has the column
// (row), and whose picture equals the old path without regard to case, gets the new path.
void ReplaceWizardBitmap(CInstWizTemplate& wizTemplate, BOOL bLeft, const CString& oldPath, const CString& newPath);
// The first layout (0-9) with a left column (top row) and its picture, or -1.
int FirstWizardBitmapPage(const CInstWizTemplate& wizTemplate, BOOL bLeft);

// The colour of pixel row i of h rows in a gradient from c1 to c2.
COLORREF GradientRowColor(COLORREF c1, COLORREF c2, int i, int h);

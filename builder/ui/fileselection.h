// What the Files page and its option sheet do with the files of a version, free of windows: the
// key that ties a row of the file list to its file, the list's order, and the edits that apply
// to every selected file at once.
#pragma once
#include <vector>
#include "data.h"

// One file of a version: the index of its source folder and its index in that folder's list.
struct FileRef
{
    int nFolder;
    int nFile;
};

// A row's key: the file's position counted over all folder lists in order (folder 0's files,
// then folder 1's, ...). Unlike a 16-bit packing it names every file of folders of any size.
DWORD_PTR FileRowKey(const CFolderLists& lists, int nFolder, int nFile);
// The file of a row key; FALSE when the key lies beyond the lists.
BOOL FileFromRowKey(const CFolderLists& lists, DWORD_PTR key, FileRef& ref);
// The item of a reference, or NULL when it lies beyond the lists.
CFileItem* GetFileItem(const CFolderLists& lists, const FileRef& ref);

// The order of the file list by relative paths: files directly in a source folder first (in the
// system's locale order, letter case counting), then by folder part and by name, letter case
// ignored. Negative, zero or positive.
int CompareRelativePaths(const char* pszA, const char* pszB);

// The common flags of the selection (bits set in every selected file) and the mask of options
// that can be edited: none without a selection, else all but FIO_SHAREDCOUNT while a selected
// file installs to the installation folder.
void GetCommonFlags(const CFolderLists& lists, const std::vector<FileRef>& sel, DWORD& dwValues, DWORD& dwMask);
// flags = set | (flags & ~clear) on every selected file.
void ApplyFlags(CFolderLists& lists, const std::vector<FileRef>& sel, DWORD dwSet, DWORD dwClear);
// The destination shared by the selection (-1 when they differ) and the first file's custom path,
// emptied when all have FDEST_OTHER with differing paths. FALSE without a selection.
BOOL GetCommonDestination(const CFolderLists& lists, const std::vector<FileRef>& sel, int& nCode, CString& path);

// The moment field (when to view or run) and the view bit of one file.
inline int FileMoment(DWORD dwFlags) { return (int)((dwFlags & FIO_WHENMASK) >> FIO_WHENSHIFT); }
// Gives the file the moment n from the View box (bView) or the Run box. Moment FIO_WHEN_ENDBUTTON
// belongs to one file per kind: every other file of the version holding it for that kind drops to
// moment 0 (their references are added to pChanged when given).
void SetFileMoment(CFolderLists& lists, const FileRef& ref, int nMoment, BOOL bView, std::vector<FileRef>* pChanged);

// The bits that checking one of the three exclusive "not installed" boxes, or one of the two
// "do not install if" boxes, clears; 0 for other bits.
DWORD ExclusiveFlagsOf(DWORD dwBit);

// A source folder as the version stores it: with a trailing backslash (an empty text stays empty).
CString WithBackslash(const char* pszFolder);
// The path of pszChosen relative to the first source folder that holds it (letter case ignored);
// FALSE when none does.
BOOL RelativeToSourceFolders(const CStringArray& folders, const char* pszChosen, CString& relative);

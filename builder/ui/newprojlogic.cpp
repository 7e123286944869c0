/*
 * Judges and adjusts the wizard's answers: paths, texts, button masks, picture sizes and colours.
 * The path checks build on one another: a prefix test cuts the source folder off a path, a second
 * step vets the components that remain, and the checks for a whole page feed it the folder and
 * sub-folder flag stored in CData. The button rules receive readability as an argument, so they do
 * no disk access themselves. Nothing is remembered between calls; results leave through return
 * values, reference parameters and the CData or template passed in.
 */
#include "newprojlogic.h"
#include "instwiz.h"
#include "data.h"

BOOL CarryTitleIntoFolder(CString& folder, const CString& oldTitle, const CString& newTitle)
{
    // Without a backslash ReverseFind gives -1, so start becomes 0 and the whole text is compared.
    int start = folder.ReverseFind('\\') + 1;
    if (folder.Mid(start).CompareNoCase(oldTitle) != 0)
        return FALSE;
    CString changed = folder.Left(start) + newTitle;
    // This comparison is case-sensitive, unlike the one above, so a title that changes only in
    // case still counts as a change.
    if (changed == folder)
        return FALSE;
    folder = changed;
    return TRUE;
}

CString MakeSourceFolder(const CString& text)
{
    if (text.IsEmpty())
        return CString();
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(text, sizeof full, full, NULL);
    // On success n excludes the terminator; when the buffer is too small it is the size needed, so
    // n >= sizeof full means full holds no usable path.
    if (n == 0 || n >= sizeof full)
        return CString();
    CString folder = full;
    if (folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    return folder;
}

BOOL DirectoryExists(const char* pszFolder)
{
    if (!pszFolder || !pszFolder[0])
        return FALSE;
    DWORD attributes = GetFileAttributesA(pszFolder);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled
    // out before the bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL FileReadable(const char* pszPath)
{
    HANDLE h = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    BY_HANDLE_FILE_INFORMATION info;
    BOOL bFile = GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    return bFile;
}

BOOL RelativeTo(const CString& path, const CString& folder, CString& rest)
{
    // The closing backslash keeps a sibling out: "C:\Src2\a.txt" does not begin with "C:\Src\".
    // The bare folder "C:\Src" is shorter than the base and fails too.
    CString base = folder;
    if (!base.IsEmpty() && base[base.GetLength() - 1] != '\\')
        base += '\\';
    int n = base.GetLength();
    if (n == 0 || path.GetLength() < n || path.Left(n).CompareNoCase(base) != 0)
        return FALSE;
    rest = path.Mid(n);
    while (!rest.IsEmpty() && rest[0] == '\\')
        rest = rest.Mid(1);
    return TRUE;
}

BOOL LiesInSourceFolder(const CString& path, const CString& folder, BOOL bSubFolders, CString& rest)
{
    CString inside;
    if (path.IsEmpty() || !RelativeTo(path, folder, inside) || inside.IsEmpty())
        return FALSE;
    // Every component must be a plain name: the scan lists no "." or ".." and no empty parts.
    int parts = 0;
    // The <= lets a trailing backslash produce one last empty part, which is refused: "docs\"
    // gives "docs", then "". "docs\a.txt" counts two parts and so needs bSubFolders.
    for (int start = 0; start <= inside.GetLength();) {
        int end = inside.Find('\\', start);
        if (end < 0)
            end = inside.GetLength();
        CString part = inside.Mid(start, end - start);
        if (part.IsEmpty() || part == "." || part == ".." || part.Find(':') >= 0 || part.Find('/') >= 0)
            return FALSE;
        parts++;
        start = end + 1;
    }
    if (parts > 1 && !bSubFolders)
        return FALSE;
    rest = inside;
    return TRUE;
}

BOOL IconInSourceFolder(const CString& icon, const CString& folder, BOOL bSubFolders, CString& rest)
{
    // A drive colon or a leading backslash marks a full path. Otherwise the icon is appended
    // directly, so folder must already end with a backslash.
    BOOL bFull = icon.GetLength() >= 2 && (icon[1] == ':' || icon[0] == '\\');
    return LiesInSourceFolder(bFull ? icon : folder + icon, folder, bSubFolders, rest);
}

BOOL ShellChoicesLieInSource(const CData& data)
{
    CString folder = data.GetSourceFolder(0), rest;
    const CString& program = data.m_strWizMainProgram;
    if (program.IsEmpty())
        return TRUE;
    if (!LiesInSourceFolder(program, folder, data.m_bIncludeSubFolders, rest))
        return FALSE;
    // The icon matters only when a program is named and the desktop shortcut is wanted.
    return !data.m_bWizDesktopShortcut || data.m_strWizIconFile.IsEmpty() ||
           IconInSourceFolder(data.m_strWizIconFile, folder, data.m_bIncludeSubFolders, rest);
}

BOOL EndChoicesLieInSource(const CData& data)
{
    CString folder = data.GetSourceFolder(0), rest;
    for (const CString* pFile : {&data.m_strWizFileToView, &data.m_strWizFileToRun})
        if (!pFile->IsEmpty() && !LiesInSourceFolder(*pFile, folder, data.m_bIncludeSubFolders, rest))
            return FALSE;
    return TRUE;
}

void ListFileTitles(const CString& pattern, CStringArray& titles)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString name = fd.cFileName;
        int dot = name.ReverseFind('.');
        // With dot > 0 a name such as ".cfg" stays whole, while "a.b.txt" becomes "a.b".
        titles.Add(dot > 0 ? name.Left(dot) : name);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

CString GetDataText(const CData& data, int nGroup, int nIndex)
{
    if (nGroup < 0 || nGroup >= data.m_texts.GetSize() || nIndex < 0)
        return CString();
    const CStringArray* pGroup = data.m_texts[nGroup];
    return nIndex < pGroup->GetSize() ? pGroup->GetAt(nIndex) : CString();
}

void SetDataText(CData& data, int nGroup, int nIndex, const CString& text)
{
    if (nGroup < 0 || nGroup >= data.m_texts.GetSize() || nIndex < 0)
        return;
    CStringArray* pGroup = data.m_texts[nGroup];
    // Growing to nIndex + 1 leaves empty texts in between: index 3 in a group of one text makes
    // four entries.
    if (nIndex >= pGroup->GetSize())
        pGroup->SetSize(nIndex + 1);
    pGroup->SetAt(nIndex, text);
}

CString LoadText(UINT nId)
{
    CString s;
    s.LoadString(nId);
    return s;
}

DWORD ShellPageButtons(const CString& program, const CString& shortcutName, BOOL bProgramReadable)
{
    if (program.IsEmpty())
        return NPB_BACK | NPB_NEXT;
    return !shortcutName.IsEmpty() && bProgramReadable ? NPB_BACK | NPB_NEXT : NPB_BACK;
}

DWORD EndOptionsButtons(const CString& viewFile, BOOL bViewReadable, const CString& runFile, BOOL bRunReadable)
{
    DWORD mask = NPB_BACK | NPB_NEXT;
    if (!viewFile.IsEmpty() && !bViewReadable)
        mask = NPB_BACK;
    if (!runFile.IsEmpty() && !bRunReadable)
        mask &= ~NPB_NEXT;
    return mask;
}

SIZE ChooseScreenResolution(int nWidth, int nHeight)
{
    if (nWidth <= 640 && nHeight <= 480)
        return {640, 480};
    if (nWidth <= 800 && nHeight <= 600)
        return {800, 600};
    if (nWidth <= 1024 && nHeight <= 768)
        return {1024, 768};
    if (nWidth <= 1280 && nHeight <= 1024)
        return {1280, 1024};
    // Both dimensions must fit a step, so 700x400 gets 800x600 and 1300x900 falls through to
    // 1400x1050. 1600x1200 is the ceiling for anything larger.
    if (nWidth > 1400 || nHeight > 1050)
        return {1600, 1200};
    return {1400, 1050};
}

// oldPath must not refer to a path inside t, since the first replacement would change what later
// layouts are compared with.
void ReplaceWizardBitmap(CInstWizTemplate& t, BOOL bLeft, const CString& oldPath, const CString& newPath)
{
    for (int i = 0; i < t.m_pages.GetSize(); i++) {
        CInstWizPageLayout* p = t.m_pages[i];
        CString& path = bLeft ? p->m_strLeftBitmap : p->m_strTopBitmap;
        int extent = bLeft ? p->m_nLeftWidth : p->m_nTopHeight;
        // With an empty oldPath the extent test matters: a layout that has the column or row but
        // no picture gets newPath, one with neither stays as it is.
        if ((!path.IsEmpty() || extent != 0) && path.CompareNoCase(oldPath) == 0)
            path = newPath;
    }
}

int FirstWizardBitmapPage(const CInstWizTemplate& t, BOOL bLeft)
{
    for (int i = 0; i < t.m_pages.GetSize() && i < 10; i++) {
        const CInstWizPageLayout* p = t.m_pages[i];
        if ((bLeft ? p->m_nLeftWidth : p->m_nTopHeight) != 0 &&
            !(bLeft ? p->m_strLeftBitmap : p->m_strTopBitmap).IsEmpty())
            return i;
    }
    return -1;
}

COLORREF GradientRowColor(COLORREF c1, COLORREF c2, int i, int h)
{
    if (h <= 0)
        return c1;
    int channel[3];
    for (int k = 0; k < 3; k++) {
        int a = (c1 >> (8 * k)) & 0xFF, b = (c2 >> (8 * k)) & 0xFF;
        // Signed arithmetic lets a channel fall as well as rise: from 200 to 100 over 4 rows, row
        // 1 is 200 + (-100) / 4 = 175. Row 0 is exactly c1, and row h - 1 stops just short of c2.
        channel[k] = a + (i * (b - a)) / h;
    }
    return RGB(channel[0], channel[1], channel[2]);
}

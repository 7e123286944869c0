// Language text files of a version: the files on disk, export and import.
#include "data.h"
#include "instwiz.h"
#include "langfile.h"
#include "wiztexts_ids.h"

// Copies with explicit lengths, so a text that contains a zero character is not cut short. An
// empty group keeps its slot, which keeps the group numbers the same on the way back through
// SetTextGroups.
TextGroupList GetTextGroupList(const CTextGroups& groups)
{
    TextGroupList texts(groups.GetSize());
    for (INT_PTR g = 0; g < groups.GetSize(); ++g) {
        const CStringArray& group = *groups.GetAt(g);
        for (INT_PTR i = 0; i < group.GetSize(); ++i)
            texts[g].push_back(std::string(group[i], group[i].GetLength()));
    }
    return texts;
}

void SetTextGroups(CTextGroups& groups, const TextGroupList& texts)
{
    groups.SetSize((INT_PTR)texts.size());
    for (size_t g = 0; g < texts.size(); ++g) {
        CStringArray& group = *groups[g];
        // The old strings go first; otherwise a group of three would hold six after being written
        // back.
        group.RemoveAll();
        for (const std::string& text : texts[g])
            group.Add(CString(text.data(), (int)text.size()));
    }
}

BOOL WriteLanguageTextFile(CFile& file, const CTextGroups& texts)
{
    try {
        for (const std::string& line : FormatLanguageTextLines(GetTextGroupList(texts))) {
            // CFile writes the bytes as they are, so the line end is added here.
            std::string withEnd = line + "\r\n";
            file.Write(withEnd.data(), (UINT)withEnd.size());
        }
        // Flushed inside the try, so that a late disk error is reported here too. The file stays
        // open; closing it is up to the caller.
        file.Flush();
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

BOOL WriteLanguageTextFile(const char* pszPath, const CTextGroups& texts)
{
    CFile file;
    CFileException error;
    if (!file.Open(pszPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error)) {
        error.ReportError();
        return FALSE;
    }
    if (!WriteLanguageTextFile(file, texts))
        return FALSE;
    // Closed explicitly, because Close can throw and its error then gets reported and gives FALSE.
    try {
        file.Close();
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

BOOL ReadLanguageTextFile(const char* pszPath, CTextGroups& texts)
{
    CFile file;
    // A file that cannot be opened gives FALSE without a message, which lets LoadDefaultTexts try
    // a "Default.txt" that may not exist.
    if (!file.Open(pszPath, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    std::string contents;
    try {
        char buffer[16384];
        UINT n;
        // Read returns 0 at the end of the file: 40000 bytes arrive as 16384, 16384 and 7232.
        while ((n = file.Read(buffer, sizeof buffer)) > 0)
            contents.append(buffer, n);
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    // The current texts are the base that the file is applied to. They are replaced only after the
    // whole file has been read, so a read error leaves them as they were.
    TextGroupList list = GetTextGroupList(texts);
    ApplyLanguageText(contents, list);
    SetTextGroups(texts, list);
    return TRUE;
}

void CData::ReadTextsFile(const char* pszPath)
{
    ReadLanguageTextFile(pszPath, m_texts);
}

void CData::ExportTexts()
{
    CString filter, name;
    filter.LoadString(IDS_TEXT_FILES_FILTER);
    name.LoadString(IDS_UNTITLED_TXT);
    CFileDialog dialog(FALSE, "txt", GetTemplateFolder() + name, OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                       filter);
    if (dialog.DoModal() != IDOK)
        return;
    WriteLanguageTextFile(dialog.GetPathName(), m_texts);
}

BOOL CData::ImportTexts()
{
    CString filter;
    filter.LoadString(IDS_TEXT_FILES_FILTER);
    CFileDialog dialog(TRUE, "txt", GetTemplateFolder() + "*.txt",
                       OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, filter);
    if (dialog.DoModal() != IDOK)
        return 0;
    ReadTextsFile(dialog.GetPathName());
    return 1;
}

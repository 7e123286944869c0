#include "textdisplay.h"
#include "controls.h"
#include "data.h"
#include "file.h"
#include "instwiz.h"
#include "optsheet.h"
#include "resource.h"
#include "uninstpage_ids.h"

CString DisplayText(const char* text)
{
    CString out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\\')
            out += "\\\\";
        else if (*p == '\n')
            out += "\\n";
        else if (*p != '\r')
            out += *p;
    }
    return out;
}

CString StoredText(const char* display)
{
    CString out;
    for (const char* p = display; *p; ++p) {
        if (p[0] == '\\' && p[1] == '\\') {
            out += '\\';
            ++p;
        } else if (p[0] == '\\' && p[1] == 'n') {
            out += '\n';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

CString ListText(const CString& strText)
{
    CString strTrimmed = strText;
    strTrimmed.Trim();
    if (strTrimmed.IsEmpty()) {
        CString strEmpty;
        strEmpty.LoadString(IDS_EMPTY_TEXT);
        return strEmpty;
    }
    return DisplayText(strText);
}

CString TypedLabelToText(const char* pszTyped)
{
    CString strTyped = pszTyped, strEmpty;
    strEmpty.LoadString(IDS_EMPTY_TEXT);
    CString strTrimmed = strTyped;
    strTrimmed.Trim();
    if (strTrimmed.IsEmpty() || strTyped.CompareNoCase(strEmpty) == 0)
        return CString();
    return StoredText(strTyped);
}

void AppendLanguageItems(CMenu* pDefault, CStringArray& names, UINT firstId, UINT lastId)
{
    names.RemoveAll();
    CString strBuiltIn;
    strBuiltIn.LoadString(IDS_BUILTIN_LANGUAGE);
    CFileFind finder;
    BOOL bMore = finder.FindFile(GetTemplateFolder() + "*.txt");
    while (bMore) {
        bMore = finder.FindNextFile();
        CString strName = finder.GetFileName(), strTitle = strName;
        int nDot = strTitle.ReverseFind('.');
        if (nDot >= 0)
            strTitle = strTitle.Left(nDot);
        if (finder.IsDots() || finder.IsDirectory() || strTitle.CompareNoCase(strBuiltIn) == 0)
            continue;
        if (firstId + (UINT)names.GetSize() > lastId)
            break;
        if (names.GetSize() == 0)
            pDefault->AppendMenu(MF_SEPARATOR, 0, NULL);
        pDefault->AppendMenu(MF_STRING, firstId + (UINT)names.GetSize(), strTitle);
        names.Add(strName);
    }
    finder.Close();
}

void LoadMenuTexts(CData& texts, UINT nId, UINT firstId, const CStringArray& names)
{
    UINT nLanguage = nId - firstId;
    if (nId < firstId || nLanguage >= (UINT)names.GetSize())
        return;
    CString strPath = GetTemplateFolder() + names.GetAt(nLanguage);
    if (strPath.Right(4).CompareNoCase(".txt") != 0)
        strPath += ".txt";
    texts.ReadTextsFile(strPath);
}

void TrackTextsMenu(CWnd* pTarget, const CListCtrl& list, CStringArray& names)
{
    CMenu menu;
    CMenu* pPopup = LoadContextPopup(menu, CONTEXT_MENU_TEXTS);
    CMenu* pDefault = pPopup ? pPopup->GetSubMenu(1) : NULL;
    if (!pPopup || !pDefault)
        return;
    AppendLanguageItems(pDefault, names, ID_TEXT_LANGUAGE_FIRST, ID_TEXT_LANGUAGE_LAST);
    if (list.GetNextItem(-1, LVNI_SELECTED) < 0) {
        pPopup->EnableMenuItem(ID_TEXT_EDIT, MF_BYCOMMAND | MF_GRAYED);
        for (UINT id = ID_TEXT_DEFAULT_LANGUAGE; id < ID_TEXT_LANGUAGE_FIRST + (UINT)names.GetSize(); id++)
            pDefault->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
    }
    TrackPopupAtCursor(pPopup, pTarget);
}

void CopySelectedTexts(CListCtrl& list, CStringArray& to, const CStringArray& from)
{
    for (int nRow = list.GetNextItem(-1, LVNI_SELECTED); nRow >= 0; nRow = list.GetNextItem(nRow, LVNI_SELECTED)) {
        if (nRow < to.GetSize() && nRow < from.GetSize()) {
            to.SetAt(nRow, from.GetAt(nRow));
            list.SetItemText(nRow, 0, ListText(from.GetAt(nRow)));
        }
    }
}

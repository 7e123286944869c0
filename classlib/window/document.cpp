#include "document.h"
#include "app.h"
#include "doctemplate.h"
#include "frame.h"
#include "view.h"
#include <algorithm>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() {}

CDocument::~CDocument()
{
    // Views outlive nothing: they only forget their document.
    for (CView* pView : m_views)
        pView->m_pDocument = NULL;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const char* pszTitle)
{
    m_strTitle = pszTitle;
    for (CView* pView : m_views)
        if (CFrameWnd* pFrame = pView->GetParentFrame())
            pFrame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(const char* pszPathName, BOOL bAddToMRU)
{
    char full[MAX_PATH];
    char* filePart = nullptr;
    DWORD n = ::GetFullPathNameA(pszPathName, sizeof full, full, &filePart);
    m_strPathName = n && n < sizeof full ? CString(full) : CString(pszPathName);
    int slash = m_strPathName.ReverseFind('\\');
    SetTitle(m_strPathName.Mid(slash + 1));
    if (bAddToMRU)
        if (CWinApp* pApp = AfxGetApp())
            pApp->AddToRecentFileList(m_strPathName);
}

BOOL CDocument::IsModified()
{
    return m_bModified;
}

void CDocument::SetModifiedFlag(BOOL bModified)
{
    m_bModified = bModified;
}

void CDocument::AddView(CView* pView)
{
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    auto it = std::find(m_views.begin(), m_views.end(), pView);
    if (it != m_views.end())
        m_views.erase(it);
    pView->m_pDocument = NULL;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    for (CView* pView : m_views)
        if (pView != pSender)
            pView->OnUpdate(pSender, lHint, pHint);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReportSaveLoadException(const char* pszPathName, CException* e, BOOL bSaving)
{
    if (e && e->IsKindOf(RUNTIME_CLASS(CUserException)))
        return; // reported already by whoever raised it
    char text[512] = "";
    if (e && e->GetErrorMessage(text, sizeof text) && text[0])
    {
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return;
    }
    CString message;
    message.Format(bSaving ? "Failed to save document %s." : "Failed to open document %s.", pszPathName);
    AfxMessageBox(message, MB_ICONEXCLAMATION);
}

BOOL CDocument::OnOpenDocument(const char* pszPathName)
{
    CFile file;
    CFileException fe;
    if (!file.Open(pszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe))
    {
        ReportSaveLoadException(pszPathName, &fe, FALSE);
        return FALSE;
    }
    DeleteContents();
    // While reading, the document holds neither the old data nor, on failure, whole new data.
    SetModifiedFlag(TRUE);
    try
    {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        Serialize(ar);
        ar.Close();
        file.Close();
    }
    catch (CException* e)
    {
        file.Abort();
        ReportSaveLoadException(pszPathName, e, FALSE);
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

namespace
{

// A new empty file in the folder of the path, for a save to write first; FALSE with the reason
// in *pError (naming the path) when none can be made.
BOOL MakeFileBeside(const char* pszPathName, CString& tempName, CFileException* pError)
{
    CString folder = pszPathName;
    int slash = std::max(folder.ReverseFind('\\'), folder.ReverseFind('/'));
    folder = slash >= 0 ? folder.Left(slash + 1) : CString(".");
    char name[MAX_PATH] = "";
    if (!::GetTempFileNameA(folder, "sav", 0, name))
    {
        LONG error = (LONG)::GetLastError();
        pError->m_cause = CFileException::OsErrorToException(error);
        pError->m_lOsError = error;
        pError->m_strFileName = pszPathName;
        return FALSE;
    }
    tempName = name;
    return TRUE;
}

} // namespace

CFile* CDocument::GetFile(const char* pszFileName, UINT nOpenFlags, CFileException* pError)
{
    CFile* pFile = new CFile;
    if (!pFile->Open(pszFileName, nOpenFlags, pError))
    {
        delete pFile;
        return NULL;
    }
    return pFile;
}

void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort)
{
    if (bAbort)
        pFile->Abort();
    else
        pFile->Close();
    delete pFile;
}

BOOL CDocument::OnSaveDocument(const char* pszPathName)
{
    // Writing over the old file would lose it to a full disk or a write error half-way: the
    // document goes to a new file beside it (same folder, so the replacement is a rename on the
    // same volume), and only a whole file takes the old one's place.
    CString tempName;
    CFileException fe;
    // Writing over a read-only file is refused, as opening it for writing would be; a rename
    // over it is not refused everywhere.
    DWORD attributes = ::GetFileAttributesA(pszPathName);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    {
        CFileException denied(CFileException::accessDenied, ERROR_ACCESS_DENIED, pszPathName);
        ReportSaveLoadException(pszPathName, &denied, TRUE);
        return FALSE;
    }
    if (!MakeFileBeside(pszPathName, tempName, &fe))
    {
        ReportSaveLoadException(pszPathName, &fe, TRUE);
        return FALSE;
    }
    CFile* pFile = GetFile(tempName, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &fe);
    if (!pFile)
    {
        ::DeleteFileA(tempName);
        fe.m_strFileName = pszPathName; // the author knows the document, not the new file
        ReportSaveLoadException(pszPathName, &fe, TRUE);
        return FALSE;
    }
    try
    {
        CArchive ar(pFile, CArchive::store | CArchive::bNoFlushOnDelete);
        Serialize(ar);
        ar.Close();
        // On the disk before it replaces the old file, so that a crash cannot leave neither.
        pFile->Flush();
        pFile->Close();
    }
    catch (CException* e)
    {
        ReleaseFile(pFile, TRUE);
        ::DeleteFileA(tempName);
        if (e->IsKindOf(RUNTIME_CLASS(CFileException)))
            static_cast<CFileException*>(e)->m_strFileName = pszPathName;
        ReportSaveLoadException(pszPathName, e, TRUE);
        e->Delete();
        return FALSE;
    }
    ReleaseFile(pFile, FALSE);
    if (!::MoveFileExA(tempName, pszPathName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        // A document that another program holds open stays as it was.
        LONG error = (LONG)::GetLastError();
        ::DeleteFileA(tempName);
        CFileException replaceError(CFileException::OsErrorToException(error), error, pszPathName);
        ReportSaveLoadException(pszPathName, &replaceError, TRUE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE; // not while the frames go
    std::vector<CView*> views = m_views;
    for (CView* pView : views)
        if (CFrameWnd* pFrame = pView->GetParentFrame())
            pFrame->DestroyWindow();
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName.Mid(m_strPathName.ReverseFind('\\') + 1);
    CString prompt;
    prompt.Format("Save changes to %s?", (const char*)name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION))
    {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::DoSave(const char* pszPathName, BOOL bReplace)
{
    CString newName = pszPathName;
    if (newName.IsEmpty())
    {
        newName = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        CWinApp* pApp = AfxGetApp();
        if (!pApp || !pApp->DoPromptFileName(newName, "Save As", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                                                                  OFN_OVERWRITEPROMPT, FALSE, m_pDocTemplate))
            return FALSE;
    }
    if (!OnSaveDocument(newName))
        return FALSE;
    if (bReplace)
        SetPathName(newName);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    return DoSave(m_strPathName.IsEmpty() ? NULL : (const char*)m_strPathName);
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    DoSave(NULL);
}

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

BOOL CDocument::OnSaveDocument(const char* pszPathName)
{
    CFile file;
    CFileException fe;
    if (!file.Open(pszPathName, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe))
    {
        ReportSaveLoadException(pszPathName, &fe, TRUE);
        return FALSE;
    }
    try
    {
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        Serialize(ar);
        ar.Close();
        file.Close();
    }
    catch (CException* e)
    {
        file.Abort();
        // A half-written file is no document: it goes.
        ::DeleteFileA(pszPathName);
        ReportSaveLoadException(pszPathName, e, TRUE);
        e->Delete();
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

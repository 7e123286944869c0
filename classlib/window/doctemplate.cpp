/*
 * Creates documents and their frames from runtime classes and keeps the list of a template's open
 * documents. CreateNewDocument registers what it makes, and CreateNewFrame hands the document and
 * view class on to the frame in a CCreateContext. A document's destructor calls back into
 * RemoveDocument, so the list can shrink while documents are being closed. The single-document
 * OpenDocumentFile ties these steps together: it reuses or creates the document and frame, fills
 * the document, and updates the frame last.
 */
#include "doctemplate.h"
#include "app.h"
#include "document.h"
#include "frame.h"
#include "view.h"
#include <algorithm>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
    m_strDocStrings.LoadString(nIDResource);
}

CDocTemplate::~CDocTemplate()
{
    std::vector<CDocument*> docs = m_docs;
    for (CDocument* pDoc : docs)
    {
        // Cleared first so that the document's destructor does not call RemoveDocument on a
        // template that is being destroyed.
        pDoc->m_pDocTemplate = NULL;
        delete pDoc;
    }
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString.Empty();
    int start = 0;
    // Skips one newline per part. In "App\nDoc\n\nText" index 1 starts at 4 and ends at 7, giving
    // "Doc"; index 2 starts and ends at 8, so it is empty and gives FALSE.
    for (int i = 0; i < (int)index; ++i)
    {
        start = m_strDocStrings.Find('\n', start);
        if (start < 0)
            return FALSE;
        ++start;
    }
    int end = m_strDocStrings.Find('\n', start);
    // The last part has no newline after it and takes the rest of the text.
    rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
    return !rString.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    m_docs.push_back(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    auto it = std::find(m_docs.begin(), m_docs.end(), pDoc);
    // A document that is not in the list is tolerated; its template pointer is cleared all the
    // same.
    if (it != m_docs.end())
        m_docs.erase(it);
    pDoc->m_pDocTemplate = NULL;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* pObject = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    CDocument* pDoc = pObject && pObject->IsKindOf(RUNTIME_CLASS(CDocument)) ? static_cast<CDocument*>(pObject)
                                                                             : nullptr;
    if (!pDoc)
    {
        // Reached when nothing was created or when the object is not a CDocument; deleting a null
        // pointer does nothing.
        delete pObject;
        return nullptr;
    }
    AddDocument(pDoc);
    return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd*)
{
    // Lives on the stack, so the frame may use it only while LoadFrame runs.
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* pObject = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    if (!pObject || !pObject->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
    {
        delete pObject;
        return nullptr;
    }
    CFrameWnd* pFrame = static_cast<CFrameWnd*>(pObject);
    // A frame that fails deletes itself with its window.
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, NULL, &context))
        return nullptr;
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString title;
    if (!GetDocString(title, docName))
        title = "Untitled";
    pDocument->SetTitle(title);
}

BOOL CDocTemplate::SaveAllModified()
{
    // Stops at the first document whose save is cancelled or fails; documents saved before it stay
    // saved.
    std::vector<CDocument*> docs = m_docs;
    for (CDocument* pDoc : docs)
        if (!pDoc->SaveModified())
            return FALSE;
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // OnCloseDocument can delete the document, which erases it from m_docs, so the loop needs its
    // own copy. Changes are not asked about here: call SaveAllModified first.
    std::vector<CDocument*> docs = m_docs;
    for (CDocument* pDoc : docs)
        pDoc->OnCloseDocument();
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* pszPathName, BOOL bMakeVisible)
{
    CDocument* pDocument = nullptr;
    CFrameWnd* pFrame = nullptr;
    BOOL bCreated = FALSE;
    if (!m_docs.empty())
    {
        pDocument = m_docs.front();
        // Asked before anything is altered, so a cancel leaves the current document and frame as
        // they were.
        if (!pDocument->SaveModified())
            return nullptr;
        if (pDocument->GetViewCount() > 0)
            pFrame = pDocument->GetView(0)->GetParentFrame();
    }
    else
    {
        pDocument = CreateNewDocument();
        if (!pDocument)
            return nullptr;
        // Decides the cleanup below: a document made by this call is deleted on failure, a reused
        // one is kept.
        bCreated = TRUE;
    }
    BOOL bFrameCreated = FALSE;
    if (!pFrame)
    {
        pFrame = CreateNewFrame(pDocument, nullptr);
        if (!pFrame)
        {
            if (bCreated)
                delete pDocument;
            return nullptr;
        }
        bFrameCreated = TRUE;
    }

    if (!pszPathName)
    {
        // Set before OnNewDocument so that an override can still replace the title.
        SetDefaultTitle(pDocument);
        if (!pDocument->OnNewDocument())
        {
            if (bCreated)
            {
                // The frame goes before the document, while its views can still reach it. A new
                // document always comes with a new frame, so bCreated is enough to decide this.
                pFrame->DestroyWindow();
                delete pDocument;
            }
            return nullptr;
        }
    }
    else
    {
        CWaitCursor wait;
        BOOL bWasModified = pDocument->IsModified();
        // Cleared so that the flag can tell how far a failed open got. OnOpenDocument sets it only
        // once the file is open and the old data is gone. If the file cannot be opened, the flag
        // stays FALSE and the old value is put back, for example TRUE after the user answered No
        // to saving.
        pDocument->SetModifiedFlag(FALSE);
        if (!pDocument->OnOpenDocument(pszPathName))
        {
            if (bCreated)
            {
                pFrame->DestroyWindow();
                delete pDocument;
            }
            else if (!pDocument->IsModified())
                pDocument->SetModifiedFlag(bWasModified); // the document was not touched
            else
            {
                // The failed read left partial data: start a new document instead.
                SetDefaultTitle(pDocument);
                pDocument->OnNewDocument();
            }
            // Still a failure for the caller, even when an empty document has taken the old one's
            // place.
            return nullptr;
        }
        // Only after a successful read, so a failed open changes neither the path nor the
        // recent-file list.
        pDocument->SetPathName(pszPathName);
    }

    // A new frame becomes the main window (when there is none) only now, after the document's New.
    CWinApp* pApp = AfxGetApp();
    if (bFrameCreated && pApp && !pApp->m_pMainWnd)
        pApp->m_pMainWnd = pFrame;
    // Runs for a reused frame too, since its views must show the new contents.
    InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
    return pDocument;
}

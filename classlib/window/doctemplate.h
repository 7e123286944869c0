// Document templates: which document, frame and view classes a kind of document uses, and its
// texts (one string resource of seven parts separated by "\n": window title, document name,
// new-file name, filter name, filter extension, file-type id, file-type name).
#pragma once
#include <windows.h>
#include <vector>
#include "window.h"

class CDocument;
class CFrameWnd;

// What a frame needs to create its view.
struct CCreateContext
{
    const CRuntimeClass* m_pNewViewClass = NULL;
    CDocument* m_pCurrentDoc = NULL;
    class CDocTemplate* m_pNewDocTemplate = NULL;
    CFrameWnd* m_pCurrentFrame = NULL;
};

class CDocTemplate : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex
    {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };

    ~CDocTemplate() override;

    // FALSE, and an empty text, when the part is missing.
    virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;
    UINT GetResourceId() const { return m_nIDResource; }

    int GetDocumentCount() const { return (int)m_docs.size(); }
    CDocument* GetDocument(int nIndex) const { return m_docs[nIndex]; }
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);

    // NULL path: a new document; else the file is opened. Returns the document or NULL.
    virtual CDocument* OpenDocumentFile(const char* pszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    // The title of a new document: the document name, else "Untitled".
    virtual void SetDefaultTitle(CDocument* pDocument);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);

protected:
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;
    std::vector<CDocument*> m_docs;
};

// One document at a time, in one frame: New and Open reuse the document after asking to save its
// changes.
class CSingleDocTemplate : public CDocTemplate
{
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                       const CRuntimeClass* pViewClass);
    CDocument* OpenDocumentFile(const char* pszPathName, BOOL bMakeVisible = TRUE) override;
};

// A document: the data of the program, its file path, title and modified flag, its views, and
// the New, Open, Save and close steps that ask to save changes.
#pragma once
#include <windows.h>
#include <vector>
#include "window.h"

class CDocTemplate;
class CView;

class CDocument : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    // Attributes.
    const CString& GetTitle() const { return m_strTitle; }
    // Sets the title and updates the titles of the frames showing the document.
    virtual void SetTitle(const char* pszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // The full path; the title becomes its file name; bAddToMRU: the path goes to the recent-file
    // list.
    virtual void SetPathName(const char* pszPathName, BOOL bAddToMRU = TRUE);
    // No path any more (the next Save asks for a name); the title stays.
    void ClearPathName() { m_strPathName.Empty(); }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL bModified = TRUE);

    // Views.
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    int GetViewCount() const { return (int)m_views.size(); }
    CView* GetView(int nIndex) const { return m_views[nIndex]; }
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = NULL);

    // Overridables.
    // Empties the document's data.
    virtual void DeleteContents() {}
    // Empties the data, no path, not modified. TRUE on success.
    virtual BOOL OnNewDocument();
    // Reads the file through Serialize; a failure is reported and gives FALSE (the data may be
    // partly read: the document is then marked modified).
    virtual BOOL OnOpenDocument(const char* pszPathName);
    // Writes the file through Serialize into a new file beside it, which replaces the old file
    // only when the whole document was written. A failure is reported, the new file deleted and
    // the old one left as it was; FALSE.
    virtual BOOL OnSaveDocument(const char* pszPathName);
    // The file that a save writes to, opened with these flags; NULL with the reason in *pError
    // when it cannot be opened. Tests give a file whose writes fail.
    virtual CFile* GetFile(const char* pszFileName, UINT nOpenFlags, CFileException* pError);
    // Closes (bAbort: without raising an error) and frees a file from GetFile.
    virtual void ReleaseFile(CFile* pFile, BOOL bAbort);
    // Closes the frames of the views and deletes a document made by its template.
    virtual void OnCloseDocument();
    // With changes: asks "Save changes to <title>?" (Yes, No, Cancel); Yes saves. FALSE when the
    // author cancelled or the save failed.
    virtual BOOL SaveModified();
    // Shows why a file could not be read or written.
    virtual void ReportSaveLoadException(const char* pszPathName, CException* e, BOOL bSaving);

    // Saves to the path, or asks for one (Save As) when pszPathName is NULL. bReplace: the path
    // becomes the document's.
    virtual BOOL DoSave(const char* pszPathName, BOOL bReplace = TRUE);
    // Save: to the document's path, or Save As without one.
    virtual BOOL DoFileSave();

    // Commands, then the template's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnFileSave();
    void OnFileSaveAs();

    BOOL m_bAutoDelete = TRUE;

protected:
    friend class CDocTemplate;
    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = NULL;
    std::vector<CView*> m_views;
    BOOL m_bModified = FALSE;
    DECLARE_MESSAGE_MAP()
};

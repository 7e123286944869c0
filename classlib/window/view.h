// A view: the child window of a frame that shows a document. Commands reach the view first,
// then its document.
#pragma once
#include <windows.h>
#include "window.h"

class CDocument;
class CDC;

class CView : public CWnd
{
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }

    // Paints the view (WM_PAINT); the base draws nothing.
    virtual void OnDraw(CDC* pDC);
    // First display with the document: OnUpdate.
    virtual void OnInitialUpdate();
    // The document changed: repaint.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void PostNcDestroy() override; // views are made with new and delete themselves

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnPaint();
    LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);

protected:
    CView() {}
    friend class CDocument;
    CDocument* m_pDocument = NULL;
    DECLARE_MESSAGE_MAP()
};

// An option sheet embedded in a page: fitted, with its tab control and active page, onto the
// rectangle of a hidden static control of the page.
#pragma once
#include "anchor.h"
#include "propsheet.h"

void FitSheetToPlace(CWnd* pPage, CPropertySheet* pSheet, int nPlaceId);

// The base of the pages of such a sheet: the page's own initialisation and anchor table, the
// anchors applied on resize, a refresh on every activation, and the help topic of its dialog.
class CEmbeddedOptPage : public CPropertyPage
{
public:
    explicit CEmbeddedOptPage(UINT nIDTemplate);

    virtual void UpdateFromData() {}
    // The page's dialog resource id (help contexts are built from it).
    virtual UINT GetDialogId() { return m_nIDTemplate; }
    virtual BOOL OnInitPage() { return TRUE; }
    virtual CAnchorItem* GetAnchorTable() { return NULL; }

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);

    BOOL m_bInitialised;
    CAnchorLayout m_layout;

protected:
    DECLARE_MESSAGE_MAP()
};

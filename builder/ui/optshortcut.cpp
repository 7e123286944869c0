// The Shortcut tab of the file option sheet: the desktop shortcut of one file.
#include "optsheet.h"
#include "filespage.h"
#include "fileitem.h"

// Shows and edits three desktop shortcut texts of the one selected file. UpdateFromSelection fills
// the controls from the file item under m_bFilling, and the change handlers pass the user's typing
// back through EditSingleText. With no single file selected, the fields are empty and disabled.
#define IDC_DESKTOP_NAME 1118
#define IDC_DESKTOP_ARGS 1119
#define IDC_DESKTOP_ICON 1120
#define IDC_ICON_BROWSE 1099

IMPLEMENT_DYNCREATE(CFileOptShortCut, COptPage)

BEGIN_MESSAGE_MAP(CFileOptShortCut, COptPage)
    ON_EN_CHANGE(IDC_DESKTOP_NAME, OnNameChanged)   // void OnNameChanged()
    ON_EN_CHANGE(IDC_DESKTOP_ARGS, OnArgsChanged)   // void OnArgsChanged()
    ON_EN_CHANGE(IDC_DESKTOP_ICON, OnIconChanged)   // void OnIconChanged()
    ON_BN_CLICKED(IDC_ICON_BROWSE, OnBrowseIcon)    // void OnBrowseIcon()
END_MESSAGE_MAP()

CFileOptShortCut::CFileOptShortCut(COptSheet* pSheet) : COptPage(pSheet, 442), m_bFilling(0) {}

void CFileOptShortCut::UpdateFromSelection()
{
    if (!m_hWnd)
        return;
    // Setting an edit control's text sends EN_CHANGE at once; the flag makes the three change
    // handlers ignore what this method writes itself.
    m_bFilling = 1;
    CFileItem* pItem = GetSingleItem();
    ShowField(IDC_DESKTOP_NAME, pItem ? (const char*)pItem->m_strDesktopName : "", pItem != NULL);
    ShowField(IDC_DESKTOP_ARGS, pItem ? (const char*)pItem->m_strDesktopArgs : "", pItem != NULL);
    ShowField(IDC_DESKTOP_ICON, pItem ? (const char*)pItem->m_strDesktopIcon : "", pItem != NULL);
    GetDlgItem(IDC_ICON_BROWSE)->EnableWindow(pItem != NULL);
    m_bFilling = 0;
}

void CFileOptShortCut::OnNameChanged()
{
    if (!m_bFilling)
        EditSingleText(&CFileItem::m_strDesktopName, IDC_DESKTOP_NAME);
}

void CFileOptShortCut::OnArgsChanged()
{
    if (!m_bFilling)
        EditSingleText(&CFileItem::m_strDesktopArgs, IDC_DESKTOP_ARGS);
}

void CFileOptShortCut::OnIconChanged()
{
    if (!m_bFilling)
        EditSingleText(&CFileItem::m_strDesktopIcon, IDC_DESKTOP_ICON);
}

void CFileOptShortCut::OnBrowseIcon()
{
    // Storing the chosen path is left to OnIconChanged, which runs because BrowseIconFile changes
    // the text while m_bFilling is 0.
    if (GetSingleItem())
        BrowseIconFile(this, GetData(), IDC_DESKTOP_ICON);
}

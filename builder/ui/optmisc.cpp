// The Misc tab of the file option sheet: files not installed or not removed, and when a file is
// not installed.
#include "optsheet.h"
#include "filespage.h"
#include "fileitem.h"

namespace {

// Pairs each check box with its file flag. A new box needs an id from 1123 to 1131, the range in
// the message map; an id in that range without a row here is ignored.
const struct
{
    int nId;
    DWORD dwBit;
} g_miscBoxes[] = {
    {1124, FIO_NOINSTALL}, {1123, FIO_NOUNINSTALL}, {1127, FIO_FOLDERONLY},
    {1129, FIO_SKIPIFEXISTS}, {1131, FIO_SKIPIFNEWER},
};

}  // namespace

IMPLEMENT_DYNCREATE(CFileOptMisc, COptPage)

BEGIN_MESSAGE_MAP(CFileOptMisc, COptPage)
    ON_COMMAND_RANGE(1123, 1131, OnBoxClicked)   // void OnBoxClicked(UINT)
END_MESSAGE_MAP()

CFileOptMisc::CFileOptMisc(COptSheet* pSheet) : COptPage(pSheet, 427) {}

void CFileOptMisc::UpdateFromSelection()
{
    if (!m_hWnd)
        return;
    // Both stay 0 without data, which leaves the boxes disabled and unchecked. A box is enabled
    // only if its bit is in dwMask.
    DWORD dwValues = 0, dwMask = 0;
    if (GetData())
        m_pSheet->GetFileFlags(dwValues, dwMask);
    for (const auto& b : g_miscBoxes) {
        GetDlgItem(b.nId)->EnableWindow((dwMask & b.dwBit) != 0);
        CheckDlgButton(b.nId, (dwValues & b.dwBit) ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CFileOptMisc::OnBoxClicked(UINT nId)
{
    if (!GetData())
        return;
    for (const auto& b : g_miscBoxes) {
        if ((UINT)b.nId != nId)
            continue;
        if (IsDlgButtonChecked(b.nId) != BST_CHECKED) {
            m_pSheet->SetFileFlags(0, b.dwBit);
            return;
        }
        // The flags that rule this one out are cleared in the same call that sets it, then in the
        // boxes. CheckDlgButton sends no click, so OnBoxClicked does not run again.
        DWORD dwOthers = ExclusiveFlagsOf(b.dwBit);
        m_pSheet->SetFileFlags(b.dwBit, dwOthers);
        for (const auto& other : g_miscBoxes)
            if (other.dwBit & dwOthers)
                CheckDlgButton(other.nId, BST_UNCHECKED);
        return;
    }
}

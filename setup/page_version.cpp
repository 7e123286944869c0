// The Version page: one radio button per version of the package; choosing one makes it the
// selected version at once, and the page shows that version's texts.
#include "pages.h"

#include "package.h"
#include "package_records.h"
#include "state.h"
#include "wizard.h"

namespace {

uint32_t VersionCount()
{
    uint32_t count = g_setup.context.versionCount;
    return count < kMaxVersions ? count : kMaxVersions;
}

void CheckSelectedVersion(HWND page)
{
    CheckRadioButton(page, kFirstVersionRadio, kLastVersionRadio,
                     kFirstVersionRadio + g_setup.context.selectedVersion);
}

// The radio buttons of the versions checked now: the first one selects its version.
void SelectCheckedVersion(HWND page)
{
    for (uint32_t i = 0; i < VersionCount(); ++i) {
        HWND radio = GetDlgItem(page, int(kFirstVersionRadio + i));
        if (!radio || SendMessageA(radio, BM_GETCHECK, 0, 0) != BST_CHECKED)
            continue;
        if (int(i) != g_setup.context.selectedVersion && SelectVersion(int(i))) {
            InitPage(page, kMaskBackNextCancel);
            FillTopRow(g_wizard.pageType);
        }
        return;
    }
}

}  // namespace

INT_PTR CALLBACK VersionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        CreatePage(page, wParam, lParam, kMaskBackNextCancel);
        for (uint32_t i = 0; i < VersionCount(); ++i) {
            const VersionSlot& version = g_setup.versions[i];
            const char* name =
                RecordStringField(version.record.data, version.record.length, kVersionName);
            HWND radio = GetDlgItem(page, int(kFirstVersionRadio + i));
            if (radio && name && name[0])
                SetWindowTextA(radio, name);
        }
        CheckSelectedVersion(page);
        FocusButton(g_wizard.nextButton);
        return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id >= kFirstVersionRadio && id <= kLastVersionRadio) {
            // Radio buttons without the automatic style are checked here.
            if (HIWORD(wParam) == BN_CLICKED && uint32_t(id - kFirstVersionRadio) < VersionCount())
                CheckRadioButton(page, kFirstVersionRadio, kLastVersionRadio, id);
            SelectCheckedVersion(page);
            return TRUE;
        }
        break;
    }
    }
    return PageBodyProc(page, message, wParam, lParam);
}

// The open and save dialogs, answered by a helper thread.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include "filedialog.h"
#include "guitest.h"

namespace {

std::string CurrentFolder()
{
    char dir[MAX_PATH];
    GetCurrentDirectoryA(sizeof dir, dir);
    return dir;
}

} // namespace

TEST(FileDialogTest, SaveWithFilterDefaultExtensionAndInitialFolder)
{
    std::string folder = CurrentFolder();
    // An existing file would bring up the overwrite question, which the helper thread does not
    // answer.
    DeleteFileA((folder + "\\MyProject.qpj").c_str());

    int filterCount = -1;
    std::string firstFilter;
    // DoModal keeps this thread busy until the dialog closes, so a second thread has to find the
    // dialog, read its filters and press the button.
    std::thread answer([&] {
        HWND dlg = guitest::WaitForWindow("#32770", "Save As");
        if (!dlg)
            return;
        HWND types = guitest::FindControl(dlg, cmb1);
        if (types)
        {
            filterCount = (int)SendMessageA(types, CB_GETCOUNT, 0, 0);
            char text[128] = "";
            SendMessageA(types, CB_GETLBTEXT, 0, (LPARAM)text);
            firstFilter = text;
        }
        // Posted, so the helper does not wait while the dialog handles the button.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDOK));
    });

    CFileDialog dlg(FALSE, "qpj", "MyProject", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "Project Files (*.qpj)|*.qpj|All Files (*.*)|*.*||");
    // The structure holds just the pointer, so folder must outlive DoModal.
    dlg.m_ofn.lpstrInitialDir = folder.c_str();
    INT_PTR result = dlg.DoModal();
    // Joined before the checks, because the helper writes the filter variables.
    answer.join();

    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(filterCount, 2);
    EXPECT_EQ(firstFilter, "Project Files (*.qpj)");
    // The name was given without an extension, so the default "qpj" has to be added.
    EXPECT_STRCASEEQ(dlg.GetPathName(), (folder + "\\MyProject.qpj").c_str());
    EXPECT_STREQ(dlg.GetFileName(), "MyProject.qpj");
    EXPECT_STREQ(dlg.GetFileExt(), "qpj");
}

TEST(FileDialogTest, CancelledOpen)
{
    std::thread answer([] {
        HWND dlg = guitest::WaitForWindow("#32770", "Open");
        if (dlg)
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDCANCEL));
    });
    // A single filter pair; the helper cancels, so no file needs to exist.
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "Icon Files(*.ico)|*.ico||");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    answer.join();
}

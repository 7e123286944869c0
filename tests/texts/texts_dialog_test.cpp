// Export Wizard Texts and Import Wizard Texts through the save and open dialogs, answered by a
// helper thread.
#include "data.h"
#include "langfile.h"

#include <gtest/gtest.h>

#include <thread>

#include "guitest.h"
#include "texts_test_support.h"

namespace {

// Waits for the dialog, notes the proposed file name, then chooses the file (or cancels when
// path is null).
void AnswerFileDialog(const char* title, const char* path, std::string* proposed)
{
    HWND dlg = guitest::WaitForWindow("#32770", title);
    if (!dlg)
        return;
    // File dialogs hold the name in a combo box or in a plain edit control, depending on their
    // style, so the edit is the fallback.
    HWND name = guitest::FindControl(dlg, cmb13);
    if (!name)
        name = guitest::FindControl(dlg, edt1);
    if (proposed && name)
        *proposed = guitest::GetText(name);
    if (path && name)
        guitest::SetText(name, path);
    int button = path ? IDOK : IDCANCEL;
    // Posting returns at once, so this thread can end while the dialog's own thread handles the
    // click.
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(dlg, button));
}

bool EndsWith(const std::string& s, const std::string& end)
{
    // The size test must come first: the subtraction is unsigned and would wrap for a string
    // shorter than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(TextsDialogs, ExportThenImport)
{
    std::string path = WorkPath("exported by dialog.txt");
    // A file left by an earlier run could otherwise satisfy the byte check below.
    DeleteFileA(path.c_str());
    CData source;
    (*source.m_texts[0])[0] = "Hello\n\nthere";
    (*source.m_texts[7])[29] = "Newer file?";

    std::string proposed;
    // The helper starts first because the export call blocks this thread while its dialog is open.
    // Join before reading proposed, which the helper writes without a lock.
    std::thread save(AnswerFileDialog, "Save As", path.c_str(), &proposed);
    source.ExportTexts();
    save.join();
    EXPECT_TRUE(EndsWith(proposed, "Untitled.txt")) << proposed;
    std::string bytes = ReadWholeFile(path);
    // Position 0 means the file starts with this text; each "\n" in the entry is expected as
    // "\r\n", so "Hello\n\nthere" spans three lines.
    EXPECT_EQ(0u, bytes.find("#04#\r\n*0000*\r\nHello\r\n\r\nthere\r\n\r\n*0001*\r\n")) << bytes.substr(0, 60);

    CData target;
    (*target.m_texts[7])[29] = "set, so that the file can replace it";
    std::thread open(AnswerFileDialog, "Open", path.c_str(), &proposed);
    EXPECT_EQ(1, target.ImportTexts());
    open.join();
    EXPECT_TRUE(EndsWith(proposed, "*.txt")) << proposed;
    // Comparing all groups also shows that the entry preset in target was overwritten.
    EXPECT_EQ(GetTextGroupList(source.m_texts), GetTextGroupList(target.m_texts));
}

TEST(TextsDialogs, CancelledImportChangesNothing)
{
    CData data;
    (*data.m_texts[1])[0] = "kept";
    TextGroupList before = GetTextGroupList(data.m_texts);
    // A null path makes the helper press Cancel, and a null proposed skips noting the name.
    std::thread cancel(AnswerFileDialog, "Open", nullptr, nullptr);
    EXPECT_EQ(0, data.ImportTexts());
    cancel.join();
    EXPECT_EQ(before, GetTextGroupList(data.m_texts));
}

TEST(TextsDialogs, CancelledExportWritesNothing)
{
    std::string path = WorkPath("Untitled.txt");
    DeleteFileA(path.c_str());
    CData data;
    std::thread cancel(AnswerFileDialog, "Save As", nullptr, nullptr);
    data.ExportTexts();
    cancel.join();
    // The path uses the name the export dialog proposes, so a file saved under it in the working
    // folder would be found here.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
}

}  // namespace

// The builder's frame with a new document in this test's own thread, for tests that drive the
// project sheet's pages like an author.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app.h"
#include "quvdoc.h"
#include "quvview.h"
#include "sheet.h"

#include <functional>
#include <vector>

#include "appsupport.h"

// An item of a pop-up menu as shown: a submenu's items follow its own entry, one level deeper.
struct ShownMenuItem
{
    UINT id;           // 0 for a separator, -1 for a submenu
    std::string text;
    bool grey;
    int depth;
};

// Records the texts of the class library's message boxes while it exists, answering OK.
class BoxRecorder
{
public:
    BoxRecorder();
    ~BoxRecorder();
    static std::vector<std::string>& Texts();

private:
    static int Record(const char* text, UINT);
    AfxMessageBoxHook m_previous;
};

// Waits for a dialog with this caption (shown by this process) and lets answer fill it in and
// close it; outcome stays "" when it came, else it says which did not come.
void AnswerDialog(const char* caption, std::function<void(HWND)> answer, std::string& outcome);
void PressOk(HWND dlg);
// Types a path into the file-name box of an open or save dialog.
void TypeFileName(HWND dlg, const std::string& path);
// Runs run, which opens an open or save dialog with this caption, and answers the dialog from
// another thread with the path; "" when the dialog came, else what did not come.
std::string RunChoosingFile(const char* caption, const std::string& path, const std::function<void()>& run);

class PageTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the tab active and returns its page window.
    HWND ShowPage(int nTab);
    HWND Control(HWND page, int id) { return GetDlgItem(page, id); }
    // Types into an edit box (its change notification follows).
    void Type(HWND page, int id, const char* text);
    // Types the keys one by one at the end of an edit box's text, as an author does: every key
    // changes the text and is followed by its own change notification.
    void TypeKeys(HWND page, int id, const char* keys);
    // Selects a row of a drop-down list as the user does.
    void Choose(HWND page, int id, int index);
    // Sends a command to a window, as a menu does.
    void Command(HWND window, UINT id);
    // Edits a list row's label in place and ends the edit by moving the focus away (or with Esc).
    void EditRow(HWND list, int row, const char* text, bool accept = true);
    // Ends a label edit that is open in edit.
    void EditOpen(HWND list, HWND edit, const char* text, bool accept);
    static std::string RowText(HWND list, int row);
    // Selects (and focuses) one row of a list view; row -1 clears the selection.
    static void SelectRow(HWND list, int row);
    // A right click on a list control of the page.
    void RightClick(HWND page, int id);
    // Runs open, which shows a pop-up menu at the cursor, and returns the menu's items as shown;
    // the menu is closed without a choice. Empty when no menu came.
    std::vector<ShownMenuItem> MenuShownBy(const std::function<void()>& open);
    void Pump();
    CData* Version() { return m_pSheet->GetCurrentData(); }
    // A fresh folder under the working directory, with a trailing backslash.
    std::string Folder(const char* name);

    CWinApp* m_pApp = nullptr;
    CFrameWnd* m_pFrame = nullptr;
    CQuvView* m_pView = nullptr;
    CQuvSheet* m_pSheet = nullptr;
    CQuvDoc* m_pDoc = nullptr;
};

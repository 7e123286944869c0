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

#include <vector>

#include "appsupport.h"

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
    // Selects a row of a drop-down list as the user does.
    void Choose(HWND page, int id, int index);
    // Sends a command to a window, as a menu does.
    void Command(HWND window, UINT id);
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

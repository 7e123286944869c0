// Walks the wizard of an installation program that runs as a process of its own, the way a
// person does: it waits for each page, tells the page by its controls, reads its texts, presses
// the buttons of the button bar and answers the message boxes, and saves a screenshot of a page
// when asked.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "guitest.h"

namespace walker {

// What a page is, told by its controls.
enum class PageKind {
    kText,         // texts only (Welcome, Information, Confirmation)
    kLicense,      // the agree and disagree radio buttons 1002 and 1003
    kDirectory,    // the folder box 1004
    kVersion,      // the version radio buttons from 1021
    kInstalling,   // the progress bar 1009
    kEnd,          // Next hidden
};
const char* KindName(PageKind kind);

struct Page {
    HWND body = nullptr;
    PageKind kind = PageKind::kText;
    std::string title;      // the top row's title (1046)
};

class Walker {
public:
    ~Walker();
    // Walks the wizard of a process that is already running (this test program's own wizard).
    void Attach(DWORD processId) { processId_ = processId; }
    // Starts the program (arguments appended); false when it cannot be started.
    bool Start(const std::string& program, const std::string& arguments = "");
    // Waits for a page body other than the last one returned (every page, also one shown again,
    // gets a new body), steady for a moment. false when the program ended or no new page came
    // within the timeout.
    bool WaitForPage(Page* page, DWORD timeoutMs = 30000);
    // The page shown now (without waiting); false when there is none.
    bool CurrentPage(Page* page);

    // A control of the current page body, or of the button bar for ids 1, 2 and 1045.
    HWND Control(int id) const;
    std::string Text(int id) const;
    // Presses a button (posted, so that a question it raises never blocks the walker).
    void Press(HWND button) const;
    void PressBar(int id) const;
    // Types a text into an edit box of the page (replacing what it holds).
    void Type(int id, const char* text) const;

    // A message box (or other dialog with the static 0xFFFF) of the program; null after the
    // timeout.
    HWND WaitForMessageBox(DWORD timeoutMs = 30000) const;
    std::string MessageText(HWND box) const;
    // Presses button id of the box and waits until it is gone from the screen.
    void Answer(HWND box, int id) const;

    // Saves a screenshot of the screen as build/screenshots/<name>.png; the path or "".
    std::string Screenshot(const std::string& name) const;

    // Waits for the program to end, as guitest::WaitForExit does: its exit code; after the
    // timeout the program is ended with what it started, and the result says so in words.
    guitest::ExitCode WaitForExit(DWORD timeoutMs = 30000);
    // Waits until what the program started and left running has ended too, as
    // guitest::WaitForStartedToEnd does (an uninstaller's clean-up that runs on after it).
    bool WaitForStartedToEnd(DWORD timeoutMs = 30000);
    // The program runs (an attached process always counts as running).
    bool Running() const;
    DWORD ProcessId() const { return processId_; }

private:
    HWND FindBar() const;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    HWND lastBody_ = nullptr;
};

}  // namespace walker

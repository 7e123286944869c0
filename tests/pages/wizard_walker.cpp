/*
 * Drives a wizard in another process by finding its windows through the process id, posting clicks
 * to its buttons and sending text to its boxes. Start or Attach must come first, because every
 * search goes by that id. The button bar and the message boxes are searched for afresh on each
 * call; only the body of the page last returned by WaitForPage is remembered. Page controls are
 * looked up in that body, so a caller takes each new page with WaitForPage before it touches the
 * page's controls.
 */
#include "wizard_walker.h"

#include <vector>

#include "guitest.h"

namespace walker {

namespace {

const int kNext = 1, kCancel = 2, kBack = 1045, kTitle = 1046;
// The id that a system message box gives to the static holding its text.
const int kMessageStatic = 0xFFFF;

// Handed through the LPARAM of the enumeration callbacks: processId is the filter, windows
// collects the result.
struct WindowList {
    DWORD processId;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM data)
{
    reinterpret_cast<WindowList*>(data)->windows.push_back(window);
    return TRUE;
}

// Hidden top-level windows are left out with all their children, but a hidden child of a visible
// window is collected. Callers that care about a child's visibility check it themselves.
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM data)
{
    WindowList* list = reinterpret_cast<WindowList*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == list->processId && IsWindowVisible(window)) {
        list->windows.push_back(window);
        EnumChildWindows(window, CollectChild, data);
    }
    return TRUE;
}

// Every visible top-level window of the process and all their descendants.
std::vector<HWND> ProcessWindows(DWORD processId)
{
    WindowList list{processId, {}};
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&list));
    return list.windows;
}

// #32770 is the system's window class for dialogs, message boxes included.
bool IsDialogWindow(HWND window)
{
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    return lstrcmpA(name, "#32770") == 0;
}

bool IsRadio(HWND control)
{
    // The button type is a value in the low style bits, not a flag, so it is masked out and
    // compared whole.
    LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

}  // namespace

// These names go into screenshot file names and are compared by the tests, so they differ from the
// enumerators in places: kLicense gives "licence", kDirectory gives "folder".
const char* KindName(PageKind kind)
{
    switch (kind) {
    case PageKind::kText: return "text";
    case PageKind::kLicense: return "licence";
    case PageKind::kDirectory: return "folder";
    case PageKind::kVersion: return "version";
    case PageKind::kInstalling: return "installing";
    case PageKind::kEnd: return "end";
    }
    return "?";
}

Walker::~Walker()
{
    // An attached walker holds no process handle, so its process is never ended here.
    if (process_) {
        // A program that still runs is ended with what it started; what a program that ended
        // left running (its clean-up) runs on.
        if (Running())
            guitest::EndStarted(process_, "at the end of its walk");
        CloseHandle(process_);
    }
}

bool Walker::Start(const std::string& program, const std::string& arguments)
{
    // The quotes keep a path with spaces in one piece: C:\a b\x.exe with /P 64 becomes "C:\a
    // b\x.exe" /P 64.
    std::string line = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
    PROCESS_INFORMATION pi;
    if (!guitest::StartProcess(program, line, &pi))
        return false;
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    processId_ = pi.dwProcessId;
    return true;
}

bool Walker::Running() const
{
    // Without a handle there is nothing to wait on, so an attached process counts as running for
    // as long as its id is set.
    if (!process_)
        return processId_ != 0;
    return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

HWND Walker::FindBar() const
{
    // The button bar: the dialog pane that holds Next and Cancel.
    for (HWND w : ProcessWindows(processId_)) {
        if (!IsDialogWindow(w))
            continue;
        HWND next = GetDlgItem(w, kNext), cancel = GetDlgItem(w, kCancel);
        // Ids 1 and 2 are also OK and Cancel in ordinary dialogs, so a parent and a Back button
        // are required too.
        if (next && cancel && GetParent(w) && GetDlgItem(w, kBack))
            return w;
    }
    return nullptr;
}

bool Walker::CurrentPage(Page* page)
{
    HWND bar = FindBar();
    if (!bar)
        return false;
    HWND wizard = GetParent(bar);
    // The page body: the dialog pane of the wizard that carries the page's controls.
    HWND body = nullptr;
    for (HWND child = GetWindow(wizard, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Skips the bar, hidden panes and the title row, which is known by its title control.
        if (child == bar || !IsDialogWindow(child) || !IsWindowVisible(child) ||
            GetDlgItem(child, kTitle))
            continue;
        if (GetWindow(child, GW_CHILD))
            body = child;
    }
    // No pane has controls at this moment, as between two pages; WaitForPage then simply looks
    // again.
    if (!body)
        return false;
    page->body = body;
    HWND title = nullptr;
    for (HWND child = GetWindow(wizard, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) && GetDlgItem(child, kTitle))
            title = GetDlgItem(child, kTitle);
    page->title = title ? guitest::GetText(title) : "";
    HWND next = GetDlgItem(bar, kNext);
    HWND agree = GetDlgItem(body, 1002), disagree = GetDlgItem(body, 1003);
    // The first match decides. A hidden Next means the End page only when none of the controls
    // tested before it is there, so a page with the progress bar is Installing whether Next shows
    // or not.
    if (GetDlgItem(body, 1009))
        page->kind = PageKind::kInstalling;
    else if (GetDlgItem(body, 1004))
        page->kind = PageKind::kDirectory;
    else if (GetDlgItem(body, 1021))
        page->kind = PageKind::kVersion;
    else if (agree && disagree && IsRadio(agree) && IsRadio(disagree))
        page->kind = PageKind::kLicense;
    else if (next && !IsWindowVisible(next))
        page->kind = PageKind::kEnd;
    else
        page->kind = PageKind::kText;
    return true;
}

bool Walker::WaitForPage(Page* page, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    while (GetTickCount() - start < timeoutMs) {
        Page now;
        if (CurrentPage(&now) && now.body != lastBody_) {
            // The Installing page may pass quickly: taken at once. Others when steady: the
            // same body a moment later, its texts filled.
            if (now.kind == PageKind::kInstalling) {
                *page = now;
                lastBody_ = now.body;
                return true;
            }
            // A body that is replaced or gone after this pause is not returned; the loop starts
            // over with what is shown then.
            Sleep(300);
            Page again;
            if (CurrentPage(&again) && again.body == now.body) {
                *page = again;
                lastBody_ = again.body;
                return true;
            }
        }
        if (!Running())
            return false;
        Sleep(50);
    }
    return false;
}

// Null when the bar is not found, when no page has been taken yet, or when the page has no such
// control. CurrentPage does not change which body is searched.
HWND Walker::Control(int id) const
{
    if (id == kNext || id == kCancel || id == kBack) {
        HWND bar = FindBar();
        return bar ? GetDlgItem(bar, id) : nullptr;
    }
    return lastBody_ ? GetDlgItem(lastBody_, id) : nullptr;
}

std::string Walker::Text(int id) const
{
    HWND control = Control(id);
    return control ? guitest::GetText(control) : "";
}

void Walker::Press(HWND button) const
{
    // A null button is ignored, so a missing one shows up only later, as a page or box that does
    // not come.
    if (button)
        PostMessageA(button, BM_CLICK, 0, 0);
}

void Walker::PressBar(int id) const
{
    Press(Control(id));
}

void Walker::Type(int id, const char* text) const
{
    HWND box = Control(id);
    if (!box)
        return;
    // Sent, not posted: the text is in the box before the caller presses Next.
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

HWND Walker::WaitForMessageBox(DWORD timeoutMs) const
{
    DWORD start = GetTickCount();
    do {
        // Page panes are dialogs as well, but child windows; the style test leaves them out. The
        // search runs at least once, even with a timeout of 0.
        for (HWND w : ProcessWindows(processId_))
            if (!(GetWindowLongA(w, GWL_STYLE) & WS_CHILD) && IsDialogWindow(w) &&
                GetDlgItem(w, kMessageStatic))
                return w;
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs && Running());
    return nullptr;
}

std::string Walker::MessageText(HWND box) const
{
    HWND text = GetDlgItem(box, kMessageStatic);
    return text ? guitest::GetText(text) : "";
}

void Walker::Answer(HWND box, int id) const
{
    Press(GetDlgItem(box, id));
    // The box is hidden as soon as it ends; it is destroyed a little later.
    DWORD start = GetTickCount();
    // Hidden is enough, as the search for boxes passes over hidden windows. After 5 seconds the
    // caller goes on even if the box still shows.
    while (IsWindow(box) && IsWindowVisible(box) && GetTickCount() - start < 5000)
        Sleep(20);
}

std::string Walker::Screenshot(const std::string& name) const
{
    return guitest::SaveScreenshot(name.c_str());
}

guitest::ExitCode Walker::WaitForExit(DWORD timeoutMs)
{
    // An attached process has no handle to wait on, so this returns at once with -1 and the
    // reason.
    if (!process_)
        return guitest::ExitCode((DWORD)-1, "the walker started no program that it could wait for");
    return guitest::WaitForExit(process_, timeoutMs);
}

bool Walker::WaitForStartedToEnd(DWORD timeoutMs)
{
    // False at once for a walker that started nothing.
    return process_ && guitest::WaitForStartedToEnd(process_, timeoutMs);
}

}  // namespace walker

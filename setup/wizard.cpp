// The wizard dialog, its panes and the page driver.
#include "wizard.h"

#include <commctrl.h>
#include <richedit.h>
#include <string.h>

#include "dib.h"
#include "markup.h"
#include "package_records.h"
#include "state.h"
#include "texts.h"

// The engine and finishing (their own files): one step of the installation, its end, and the
// installation without the Installing page.
int32_t InstallNextFile();
void FinishInstall();
void InstallSilently();

namespace {

const COLORREF kDefaultColour = 0xFFFFFFFF;

// Page flags of a page layout.
enum PageLayoutFlag : uint32_t {
    kLeftSeparator = 0x10,
    kLeftCentred = 0x20,
    kLeftFrame = 0x40,
    kTopSeparator = 0x100,
    kTopCentred = 0x200,
    kTopFrame = 0x400,
    kTopRightAligned = 0x800,
};

// Page flags of the version record that the driver reads.
const uint32_t kVersionInstallingHidden = 0x20;
const uint32_t kVersionStopBeforeEnd = 0x40;

// Wizard flags of the settings.
const uint32_t kWizardBarSeparator = 0x1;

uint32_t SettingsU32(uint32_t field)
{
    return LoadU32(setup.settings + field);
}

int32_t WizardWidth() { return int32_t(SettingsU32(kSettingsWizardWidth)); }
int32_t WizardHeight() { return int32_t(SettingsU32(kSettingsWizardHeight)); }
int32_t BarHeight() { return int32_t(SettingsU32(kSettingsBarHeight)); }

uint32_t LayoutU32(const uint8_t* layout, uint32_t field)
{
    return layout ? LoadU32(layout + field) : 0;
}

COLORREF LayoutColour(const uint8_t* layout, uint32_t field)
{
    return layout ? LoadU32(layout + field) : kDefaultColour;
}

int32_t LeftWidth(const uint8_t* layout) { return int32_t(LayoutU32(layout, kLayoutLeftWidth)); }
int32_t TopHeight(const uint8_t* layout) { return int32_t(LayoutU32(layout, kLayoutTopHeight)); }

HBRUSH MakeBrush(COLORREF colour, int systemColour)
{
    return CreateSolidBrush(colour == kDefaultColour ? GetSysColor(systemColour) : colour);
}

void DeleteBrush(HBRUSH& brush)
{
    if (brush)
        DeleteObject(brush);
    brush = nullptr;
}

const uint8_t* PageSequence()
{
    return setup.version + kVersionPageSequence;
}

uint8_t SequenceAt(int32_t position)
{
    if (position < 0 || uint32_t(position) >= kPageSequenceSize)
        return kPageSequenceEnd;
    return PageSequence()[position];
}

// Answers WM_CTLCOLOR* with a text and background colour (either may be -1, left alone);
// with both -1 the default handling.
INT_PTR AnswerControlColour(HDC dc, COLORREF text, COLORREF background, HBRUSH brush)
{
    if (text == kDefaultColour && background == kDefaultColour)
        return FALSE;
    if (text != kDefaultColour)
        SetTextColor(dc, text);
    if (background != kDefaultColour)
        SetBkColor(dc, background);
    return (INT_PTR)brush;
}

// Answers WM_CTLCOLOR* with only a background colour, unless it is -1.
INT_PTR AnswerBackground(HDC dc, COLORREF background, HBRUSH brush)
{
    if (background == kDefaultColour)
        return FALSE;
    SetBkColor(dc, background);
    return (INT_PTR)brush;
}

bool IsControlColourMessage(UINT message)
{
    return message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN ||
           message == WM_CTLCOLORMSGBOX || message == WM_CTLCOLORDLG ||
           message == WM_CTLCOLOREDIT;
}

const BITMAPINFOHEADER* LayoutBitmap(const uint8_t* layout, uint32_t field)
{
    uint32_t index = LayoutU32(layout, field);
    uint32_t available = 0;
    const uint8_t* dib =
        GetWizardBitmap(setup.wizardBitmaps, setup.wizardBitmapsLength, index, &available);
    return dib && GetDibBits(dib, available) ? (const BITMAPINFOHEADER*)dib : nullptr;
}

void PaintTopRow(HWND window)
{
    const uint8_t* layout = GetCurrentPageLayout();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    uint32_t flags = LayoutU32(layout, kLayoutFlags);
    RECT separator = {0, client.bottom - 2, client.right, client.bottom};
    const BITMAPINFOHEADER* bitmap = LayoutBitmap(layout, kLayoutTopBitmap);
    RECT bitmapRect = {0, 0, 0, 0};
    if (bitmap) {
        int32_t width = bitmap->biWidth, height = DibHeight(bitmap);
        int32_t margin = 0, y = 0;
        if (flags & kTopCentred) {
            int32_t d = (client.bottom - height) / 2;
            y = d;
            margin = d > 0 ? d : 0;
        }
        int32_t x = (flags & kTopRightAligned) ? client.right - width - margin : margin;
        bitmapRect = {x, y, x + width, y + height};
    }
    if (layout && (bitmap || (flags & kTopSeparator)))
        PaintPaneBitmap(dc, bitmap, &bitmapRect, (flags & kTopSeparator) ? &separator : nullptr,
                        LayoutColour(layout, kLayoutTopColour), (flags & kTopFrame) != 0);
    EndPaint(window, &ps);
}

void PaintLeftColumn(HWND window)
{
    const uint8_t* layout = GetCurrentPageLayout();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    uint32_t flags = LayoutU32(layout, kLayoutFlags);
    RECT separator = {client.right - 2, 0, client.right, client.bottom};
    const BITMAPINFOHEADER* bitmap = LayoutBitmap(layout, kLayoutLeftBitmap);
    RECT bitmapRect = {0, 0, 0, 0};
    if (bitmap) {
        int32_t width = bitmap->biWidth, height = DibHeight(bitmap);
        if (flags & kLeftCentred) {
            int32_t x = (client.right - width) / 2, y = (client.bottom - height) / 2;
            bitmapRect = {x, y, x + width, y + height};
        } else {
            bitmapRect = {0, 0, width < client.right ? width : client.right,
                          height < client.bottom ? height : client.bottom};
        }
    }
    if (layout && (bitmap || (flags & kLeftSeparator)))
        PaintPaneBitmap(dc, bitmap, &bitmapRect, (flags & kLeftSeparator) ? &separator : nullptr,
                        LayoutColour(layout, kLayoutLeftColour), (flags & kLeftFrame) != 0);
    EndPaint(window, &ps);
}

// Places the page body for the current layout: right of the left column, below the top row,
// above the button bar.
void PlacePageBody(HWND body, const uint8_t* layout)
{
    int32_t left = LeftWidth(layout), top = TopHeight(layout);
    MoveWindow(body, left, top, WizardWidth() - left, WizardHeight() - BarHeight() - top, FALSE);
}

// A button command that reaches the button bar and that the page did not handle.
void OnWizardButton(HWND bar, int id)
{
    switch (id) {
    case kButtonNext:
    case kButtonBack: {
        // Enter reaches the bar as Next even while the Next button is disabled.
        HWND button = GetDlgItem(bar, id);
        if (button && !IsWindowEnabled(button))
            return;
        wizard.pageResult = id;
        return;
    }
    case kButtonCancel:
        if (wizard.buttonMask & kButtonMaskCancelEnds) {
            wizard.pageResult = kPageCancel;
        } else if (ConfirmMessage(14, 15)) {
            wizard.pageResult = kPageCancel;
            setup.aborted = 1;
        }
        return;
    }
}

// Puts the title and subtitle of the page type into the top row.
void FillTopRow(int32_t type)
{
    const char* title = GetText(uint32_t(type), 0);
    if (title[0] == '<') {
        SetMarkupText(GetDlgItem(wizard.topPane, kTopTitle), title);
    } else {
        size_t length = strlen(title);
        char* bold = (char*)AllocMarkupMemory(length + 8);
        if (bold) {
            memcpy(bold, "<b>", 3);
            memcpy(bold + 3, title, length);
            memcpy(bold + 3 + length, "</b>", 5);
            SetMarkupText(GetDlgItem(wizard.topPane, kTopTitle), bold);
            FreeMarkupMemory(bold);
        }
    }
    SetMarkupText(GetDlgItem(wizard.topPane, kTopSubtitle), GetText(uint32_t(type), 1));
}

}  // namespace

const uint8_t* GetCurrentPageLayout()
{
    if (wizard.pageType < 0 || !setup.settings)
        return nullptr;
    return GetPageLayout(setup.settings, setup.settingsLength, uint32_t(wizard.pageType));
}

BOOL WindowCreatedHook(HWND, int)
{
    return TRUE;
}

BOOL KeepPage(HWND page)
{
    SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);
    return TRUE;
}

void DestroyChildWindows(HWND window)
{
    HWND child;
    while (window && (child = GetWindow(window, GW_CHILD)) != nullptr)
        DestroyWindow(child);
}

void SetChildFonts(HWND window, HFONT font)
{
    if (!window || !font)
        return;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageA(child, WM_SETFONT, (WPARAM)font, FALSE);
}

void CreateLayoutControls(HWND parent, uint32_t count, const uint8_t* templates,
                          COLORREF paneColour, COLORREF editColour)
{
    for (uint32_t i = 0; templates && i < count; ++i) {
        const uint8_t* t = templates + i * kControlTemplateSize;
        const char* windowClass;
        switch (LoadU16(t + kControlKind)) {
        case 1: windowClass = "STATIC"; break;
        case 2: windowClass = "EDIT"; break;
        case 3: case 4: case 5: case 6: windowClass = "BUTTON"; break;
        case 12: windowClass = PROGRESS_CLASSA; break;
        case 15: windowClass = setup.richEdit20 ? "RichEdit20A" : "RICHEDIT"; break;
        default: continue;
        }
        int32_t left = int32_t(LoadU32(t + kControlLeft)), top = int32_t(LoadU32(t + kControlTop));
        int32_t right = int32_t(LoadU32(t + kControlRight));
        int32_t bottom = int32_t(LoadU32(t + kControlBottom));
        HWND control = CreateWindowExA(LoadU32(t + kControlExStyle), windowClass, "",
                                       LoadU32(t + kControlStyle), left, top, right - left,
                                       bottom - top, parent,
                                       (HMENU)(UINT_PTR)LoadU16(t + kControlId), setup.instance,
                                       nullptr);
        if (!control)
            continue;
        if (wizard.font)
            SendMessageA(control, WM_SETFONT, (WPARAM)wizard.font, FALSE);
        if (LoadU16(t + kControlKind) != 15)
            continue;
        SetWindowLongPtrA(control, GWLP_USERDATA, GetWindowLongPtrA(control, GWLP_WNDPROC));
        SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)RichEditSubclassProc);
        bool editBackground = (LoadU32(t + kControlFlags) & 1) != 0;
        if (!editBackground)
            SendMessageA(control, EM_SETBKGNDCOLOR, 0,
                         paneColour == kDefaultColour ? GetSysColor(COLOR_BTNFACE) : paneColour);
        else if (editColour != kDefaultColour)
            SendMessageA(control, EM_SETBKGNDCOLOR, 0, editColour);
        LPARAM events = editBackground ? 0 : ENM_SELCHANGE;
        if (setup.richEdit20) {
            SendMessageA(control, EM_AUTOURLDETECT, TRUE, 0);
            events |= ENM_LINK;
        }
        SendMessageA(control, EM_SETEVENTMASK, 0, events);
    }
}

INT_PTR CALLBACK WizardDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        wizard.dialog = window;
        int32_t width = WizardWidth(), height = WizardHeight(), x = 0, y = 0;
        if (SettingsU32(kSettingsFlags) & kSetupFullScreen) {
            RECT background;
            GetWindowRect(wizard.mainWindow, &background);
            RECT outer = {0, 0, width, height};
            AdjustWindowRectEx(&outer, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE,
                               WS_EX_DLGMODALFRAME);
            width = outer.right - outer.left;
            height = outer.bottom - outer.top;
            int32_t limitX = background.right - background.left - width;
            int32_t limitY = background.bottom - background.top - height;
            x = wizard.screenCentreX - width / 2;
            y = wizard.screenCentreY - height / 2;
            if (x > limitX)
                x = limitX;
            if (y > limitY)
                y = limitY;
            if (x < 0 || limitX < 0)
                x = 0;
            if (y < 0 || limitY < 0)
                y = 0;
        }
        SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        LOGFONTA font;
        memcpy(&font, setup.settings + kSettingsFont, sizeof font);
        wizard.font = CreateFontIndirectA(&font);
        CreateDialogParamA(setup.instance, MAKEINTRESOURCEA(kTemplatePane), window,
                           HeaderPaneProc, 0);
        CreateDialogParamA(setup.instance, MAKEINTRESOURCEA(kTemplatePane), window,
                           LeftPaneProc, 0);
        CreateDialogParamA(setup.instance, MAKEINTRESOURCEA(kTemplateChildFrame), window,
                           ButtonBarProc, 0);
        PostMessageA(window, WM_NCACTIVATE, TRUE, 0);
        return TRUE;
    }
    case WM_COMMAND:
        // Enter and Escape go to the button bar as its own buttons would.
        if (wizard.buttonBar)
            PostMessageA(wizard.buttonBar, WM_COMMAND, wParam, lParam);
        return TRUE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            ShowWindow(wizard.mainWindow, SW_MINIMIZE);
            return FALSE;
        }
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            if (wizard.buttonBar)
                PostMessageA(wizard.buttonBar, WM_COMMAND, kButtonCancel, 0);
            else
                wizard.pageResult = kPageCancel;
            SetWindowLongPtrA(window, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (wizard.font)
            DeleteObject(wizard.font);
        wizard.font = nullptr;
        wizard.dialog = nullptr;
        return FALSE;
    }
    return OnRichEditNotify(window, message, wParam, lParam);
}

INT_PTR CALLBACK ButtonBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    COLORREF colour = SettingsU32(kSettingsBarColour);
    switch (message) {
    case WM_INITDIALOG: {
        wizard.buttonBar = window;
        wizard.barBrush = MakeBrush(colour, COLOR_BTNFACE);
        uint32_t count = SettingsU32(kSettingsBarCount);
        const uint8_t* controls = RecordPointer(setup.settings, setup.settingsLength,
                                                SettingsU32(kSettingsBarOffset));
        if (controls && uint64_t(count) * kControlTemplateSize <=
                            uint64_t(setup.settings + setup.settingsLength - controls))
            CreateLayoutControls(window, count, controls, colour, kDefaultColour);
        wizard.nextButton = GetDlgItem(window, kButtonNext);
        wizard.cancelButton = GetDlgItem(window, kButtonCancel);
        SetDlgItemTextA(window, kButtonBack, GetText(kTextGroupButtons, 0));
        SetDlgItemTextA(window, kButtonNext, GetText(kTextGroupButtons, 1));
        SetDlgItemTextA(window, kButtonCancel, GetText(kTextGroupButtons, 2));
        MoveWindow(window, 0, WizardHeight() - BarHeight(), WizardWidth(), BarHeight(), FALSE);
        WindowCreatedHook(window, kCreatedButtonBar);
        return TRUE;
    }
    case WM_PAINT: {
        if (!(SettingsU32(kSettingsWizardFlags) & kWizardBarSeparator))
            return FALSE;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        RECT separator = {0, 0, client.right, 2};
        PaintPaneBitmap(dc, nullptr, nullptr, &separator, colour, false);
        EndPaint(window, &ps);
        return TRUE;
    }
    case WM_COMMAND:
        if (wizard.pageBody && SendMessageA(wizard.pageBody, WM_COMMAND, wParam, lParam) != 0)
            return TRUE;
        OnWizardButton(window, LOWORD(wParam));
        return TRUE;
    case WM_DESTROY:
        DeleteBrush(wizard.barBrush);
        wizard.buttonBar = wizard.nextButton = wizard.cancelButton = nullptr;
        return FALSE;
    }
    if (IsControlColourMessage(message))
        return AnswerBackground((HDC)wParam, colour, wizard.barBrush);
    return OnRichEditNotify(window, message, wParam, lParam);
}

INT_PTR CALLBACK HeaderPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        wizard.topPane = window;
        ShowWindow(window, SW_HIDE);
        WindowCreatedHook(window, kCreatedTopRow);
        return TRUE;
    case WM_PAINT:
        PaintTopRow(window);
        return TRUE;
    case WM_DESTROY:
        DeleteBrush(wizard.topBrush);
        wizard.topPane = nullptr;
        return FALSE;
    }
    if (IsControlColourMessage(message)) {
        const uint8_t* layout = GetCurrentPageLayout();
        return AnswerControlColour((HDC)wParam, LayoutColour(layout, kLayoutTopTextColour),
                                   LayoutColour(layout, kLayoutTopColour), wizard.topBrush);
    }
    return OnRichEditNotify(window, message, wParam, lParam);
}

INT_PTR CALLBACK LeftPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        wizard.leftPane = window;
        ShowWindow(window, SW_HIDE);
        WindowCreatedHook(window, kCreatedLeftColumn);
        return TRUE;
    case WM_PAINT:
        PaintLeftColumn(window);
        return TRUE;
    case WM_DESTROY:
        DeleteBrush(wizard.leftBrush);
        wizard.leftPane = nullptr;
        return FALSE;
    }
    if (IsControlColourMessage(message))
        return AnswerBackground((HDC)wParam,
                                LayoutColour(GetCurrentPageLayout(), kLayoutLeftColour),
                                wizard.leftBrush);
    return OnRichEditNotify(window, message, wParam, lParam);
}

INT_PTR CALLBACK PageBodyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const uint8_t* layout = GetCurrentPageLayout();
    COLORREF background = LayoutColour(layout, kLayoutBackColour);
    COLORREF text = LayoutColour(layout, kLayoutTextColour);
    COLORREF edit = LayoutColour(layout, kLayoutEditColour);
    switch (message) {
    case WM_INITDIALOG:
        wizard.mainBrush = MakeBrush(background, COLOR_BTNFACE);
        wizard.editBrush = MakeBrush(edit, COLOR_WINDOW);
        wizard.pageBody = window;
        if (layout)
            CreateLayoutControls(window, LoadU16(layout + kLayoutMainCount),
                                 GetLayoutControl(layout, 0, false), background, edit);
        PlacePageBody(window, layout);
        return TRUE;
    case WM_CTLCOLOREDIT:
        return AnswerControlColour((HDC)wParam, text, edit, wizard.editBrush);
    case WM_DESTROY:
        DeleteBrush(wizard.mainBrush);
        DeleteBrush(wizard.editBrush);
        wizard.pageBody = nullptr;
        return FALSE;
    }
    if (IsControlColourMessage(message))
        return AnswerControlColour((HDC)wParam, text, background, wizard.mainBrush);
    return OnRichEditNotify(window, message, wParam, lParam);
}

void PumpMessages(bool wait)
{
    MSG msg;
    while (wait || PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            wizard.pageResult = kPageCancel;
            wait = false;
            continue;
        }
        HWND targets[] = {wizard.dialog, wizard.pageBody, wizard.buttonBar, wizard.topPane,
                          wizard.leftPane};
        bool taken = false;
        for (HWND target : targets)
            if (target && IsDialogMessageA(target, &msg)) {
                taken = true;
                break;
            }
        if (!taken) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (wizard.pageResult != kPageNone)
            wait = false;
    }
}

int32_t RunWizardPage(DLGPROC pageProc)
{
    const uint8_t* layout = GetCurrentPageLayout();
    DeleteBrush(wizard.topBrush);
    DestroyChildWindows(wizard.topPane);
    int32_t left = LeftWidth(layout), top = TopHeight(layout);
    if (top != 0) {
        COLORREF colour = LayoutColour(layout, kLayoutTopColour);
        wizard.topBrush = MakeBrush(colour, COLOR_BTNFACE);
        CreateLayoutControls(wizard.topPane, LoadU16(layout + kLayoutTopCount),
                             GetLayoutControl(layout, 0, true), colour, kDefaultColour);
        FillTopRow(wizard.pageType);
        MoveWindow(wizard.topPane, left, 0, WizardWidth() - left, top, FALSE);
        ShowWindow(wizard.topPane, SW_SHOW);
        UpdateWindow(wizard.topPane);
    } else {
        ShowWindow(wizard.topPane, SW_HIDE);
    }
    if (left != 0) {
        DeleteBrush(wizard.leftBrush);
        wizard.leftBrush = MakeBrush(LayoutColour(layout, kLayoutLeftColour), COLOR_BTNFACE);
        MoveWindow(wizard.leftPane, 0, 0, left, WizardHeight() - BarHeight(), FALSE);
        ShowWindow(wizard.leftPane, SW_SHOW);
        UpdateWindow(wizard.leftPane);
    } else {
        ShowWindow(wizard.leftPane, SW_HIDE);
    }
    HWND panes[] = {wizard.topPane, wizard.leftPane};
    for (HWND pane : panes)
        if (pane && IsWindowVisible(pane))
            InvalidateRect(pane, nullptr, TRUE);

    wizard.pageResult = kPageNone;
    HWND body = CreateDialogParamA(setup.instance, MAKEINTRESOURCEA(kTemplateChildFrame),
                                   wizard.dialog, pageProc, 0);
    if (!body)
        return kPageCancel;
    bool firstPass = true;
    while (wizard.pageResult == kPageNone) {
        PumpMessages(!setup.installing);
        if (!setup.installing || wizard.pageResult != kPageNone)
            continue;
        if (firstPass && wizard.pageBody)
            RedrawWindow(wizard.pageBody, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        firstPass = false;
        if (InstallNextFile() == 0)
            FinishInstall();
    }
    DestroyWindow(body);
    return wizard.pageResult != kPageNone ? wizard.pageResult : kPageCancel;
}

int GoToPageType(int32_t type)
{
    for (int32_t i = 0; i < int32_t(kPageSequenceSize); ++i) {
        uint8_t at = SequenceAt(i);
        if (at == kPageSequenceEnd)
            break;
        if (at == type) {
            wizard.pagePosition = i - 1;
            wizard.pageResult = kPageNext;
            return 0;
        }
    }
    return kPageSequenceEnd;
}

uint16_t RunWizard()
{
    const bool preview = setup.previewPage != kPreviewWholeWizard;
    uint32_t versionFlags = LoadU32(setup.version + kVersionPageFlags);
    // Direction of travel: a page type without a page is passed over in that direction.
    int32_t step = 1;
    for (;;) {
        int32_t type = preview ? setup.previewPage : SequenceAt(wizard.pagePosition);
        if (!preview && type == kPageSequenceEnd)
            break;
        wizard.pageType = type;
        DLGPROC proc = GetPageProc(type);
        int32_t result;
        if (proc) {
            result = RunWizardPage(proc);
        } else {
            result = step < 0 && wizard.pagePosition > 0 ? kPageBack : kPageNext;
        }
        if (preview)
            break;
        if (result == kPageNext) {
            step = 1;
            ++wizard.pagePosition;
            uint8_t next = SequenceAt(wizard.pagePosition);
            if (next == kPageSequenceEnd)
                break;
            if (next == kPageEnd && type != kPageInstalling &&
                (versionFlags & kVersionInstallingHidden) && setup.errorState == 0)
                InstallSilently();
            if (next == kPageEnd && (versionFlags & kVersionStopBeforeEnd) &&
                setup.errorState == 0)
                break;
        } else if (result == kPageCancel) {
            break;
        } else if (result == kPageBack) {
            step = -1;
            if (wizard.pagePosition > 0)
                --wizard.pagePosition;
        }
    }
    wizard.pageType = -1;
    return setup.previewPage;
}

// The wizard dialog, its panes and the page driver.
#include "wizard.h"

#include <commctrl.h>
#include <richedit.h>
#include <string.h>

#include "alloc.h"
#include "dib.h"
#include "finish.h"
#include "install.h"
#include "markup.h"
#include "package_records.h"
#include "state.h"
#include "pump.h"
#include "texts.h"
#include "ui.h"

namespace {

uint32_t SettingsU32(uint32_t field)
{
    return LoadU32(g_setup.settings.data + field);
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
    return layout ? LoadU32(layout + field) : kLayoutSystemColour;
}

int32_t LeftWidth(const uint8_t* layout) { return int32_t(LayoutU32(layout, kLayoutLeftWidth)); }
int32_t TopHeight(const uint8_t* layout) { return int32_t(LayoutU32(layout, kLayoutTopHeight)); }

HBRUSH MakeBrush(COLORREF colour, int systemColour)
{
    return CreateSolidBrush(colour == kLayoutSystemColour ? GetSysColor(systemColour) : colour);
}

void DeleteBrush(HBRUSH& brush)
{
    if (brush)
        DeleteObject(brush);
    brush = nullptr;
}

bool HasWizardRecords()
{
    return g_setup.settings.data && g_setup.settings.length >= kSetupSettingsHeadSize &&
           g_setup.currentRecord && g_setup.currentRecordLength >= kVersionRecordHeadSize;
}

const uint8_t* PageSequence()
{
    return g_setup.currentRecord + kVersionPageSequence;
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
    if (text == kLayoutSystemColour && background == kLayoutSystemColour)
        return FALSE;
    if (text != kLayoutSystemColour)
        SetTextColor(dc, text);
    if (background != kLayoutSystemColour)
        SetBkColor(dc, background);
    return (INT_PTR)brush;
}

// Answers WM_CTLCOLOR* with only a background colour, unless it is -1.
INT_PTR AnswerBackground(HDC dc, COLORREF background, HBRUSH brush)
{
    if (background == kLayoutSystemColour)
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
        GetWizardBitmap(g_setup.wizardBitmaps.data, g_setup.wizardBitmaps.length, index, &available);
    return dib && GetDibBits(dib, available) ? (const BITMAPINFOHEADER*)dib : nullptr;
}

// Where the top row's bitmap goes: with the centred flag its margin is half the room left in
// height (none when the bitmap is taller); left, or right-aligned.
RECT TopBitmapRect(const BITMAPINFOHEADER* bitmap, const RECT& client, uint32_t flags)
{
    int32_t width = bitmap->biWidth, height = DibHeight(bitmap);
    int32_t margin = 0, y = 0;
    if (flags & kLayoutTopCentred) {
        int32_t d = (client.bottom - height) / 2;
        y = d;
        margin = d > 0 ? d : 0;
    }
    int32_t x = (flags & kLayoutTopRightAligned) ? client.right - width - margin : margin;
    return {x, y, x + width, y + height};
}

// Where the left column's bitmap goes: centred with its full frame, or at the top-left corner
// with the frame clipped to the pane.
RECT LeftBitmapRect(const BITMAPINFOHEADER* bitmap, const RECT& client, uint32_t flags)
{
    int32_t width = bitmap->biWidth, height = DibHeight(bitmap);
    if (flags & kLayoutLeftCentred) {
        int32_t x = (client.right - width) / 2, y = (client.bottom - height) / 2;
        return {x, y, x + width, y + height};
    }
    return {0, 0, width < client.right ? width : client.right,
            height < client.bottom ? height : client.bottom};
}

// Paints the separator, bitmap and frame of the top row (along its bottom edge) or of the left
// column (along its right edge) from the current page's layout.
void PaintPane(HWND window, bool topRow)
{
    const uint8_t* layout = GetCurrentPageLayout();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    uint32_t flags = LayoutU32(layout, kLayoutFlags);
    bool separated = (flags & (topRow ? kLayoutTopSeparator : kLayoutLeftSeparator)) != 0;
    RECT separator = topRow ? RECT{0, client.bottom - 2, client.right, client.bottom}
                            : RECT{client.right - 2, 0, client.right, client.bottom};
    const BITMAPINFOHEADER* bitmap =
        LayoutBitmap(layout, topRow ? kLayoutTopBitmap : kLayoutLeftBitmap);
    RECT bitmapRect = {0, 0, 0, 0};
    if (bitmap)
        bitmapRect = topRow ? TopBitmapRect(bitmap, client, flags)
                            : LeftBitmapRect(bitmap, client, flags);
    if (layout && (bitmap || separated))
        PaintPaneBitmap(dc, bitmap, &bitmapRect, separated ? &separator : nullptr,
                        LayoutColour(layout, topRow ? kLayoutTopColour : kLayoutLeftColour),
                        (flags & (topRow ? kLayoutTopFrame : kLayoutLeftFrame)) != 0);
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
        g_setup.pageResult = id;
        return;
    }
    case kButtonCancel:
        if (g_wizard.buttonMask & kButtonMaskCancelEnds) {
            g_setup.pageResult = kPageCancel;
        } else if (ConfirmMessage(14, 15)) {
            g_setup.pageResult = kPageCancel;
            g_setup.aborted = 1;
        }
        return;
    }
}

}  // namespace

void CancelOnClose()
{
    // A question or another modal window open over the wizard has disabled its top-level window;
    // taskkill sends a close to each of the program's windows, and the first one asks already.
    HWND wizard = g_setup.context.wizardDialog;
    if (wizard && !IsWindowEnabled(GetAncestor(wizard, GA_ROOT)))
        return;
    // Sent, not posted: the question is open before the next close is looked at.
    if (g_wizard.buttonBar)
        SendMessageA(g_wizard.buttonBar, WM_COMMAND, kButtonCancel, 0);
    else
        g_setup.pageResult = kPageCancel;
}

// Puts the title and subtitle of the page type into the top row.
void FillTopRow(int32_t type)
{
    const char* title = GetText(uint32_t(type), 0);
    if (title[0] == '<') {
        SetMarkupText(GetDlgItem(g_wizard.topPane, kTopTitle), title);
    } else {
        size_t length = strlen(title);
        char* bold = nullptr;
        if (AllocRetry(length + 8, &bold)) {
            memcpy(bold, "<b>", 3);
            memcpy(bold + 3, title, length);
            memcpy(bold + 3 + length, "</b>", 5);
            SetMarkupText(GetDlgItem(g_wizard.topPane, kTopTitle), bold);
            FreeBlock(&bold);
        }
    }
    SetMarkupText(GetDlgItem(g_wizard.topPane, kTopSubtitle), GetText(uint32_t(type), 1));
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

INT_PTR CALLBACK WizardDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        g_setup.context.wizardDialog = window;
        int32_t width = WizardWidth(), height = WizardHeight(), x = 0, y = 0;
        if (SettingsU32(kSettingsFlags) & kSetupFullScreen) {
            RECT background;
            GetWindowRect(g_setup.context.mainWindow, &background);
            RECT outer = {0, 0, width, height};
            AdjustWindowRectEx(&outer, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE,
                               WS_EX_DLGMODALFRAME);
            width = outer.right - outer.left;
            height = outer.bottom - outer.top;
            int32_t limitX = background.right - background.left - width;
            int32_t limitY = background.bottom - background.top - height;
            x = g_wizard.screenCentreX - width / 2;
            y = g_wizard.screenCentreY - height / 2;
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
        memcpy(&font, g_setup.settings.data + kSettingsFont, sizeof font);
        g_wizardFont = CreateFontIndirectA(&font);
        CreateDialogParamA(g_setup.context.instance, MAKEINTRESOURCEA(kTemplatePane), window,
                           HeaderPaneProc, 0);
        CreateDialogParamA(g_setup.context.instance, MAKEINTRESOURCEA(kTemplatePane), window,
                           LeftPaneProc, 0);
        CreateDialogParamA(g_setup.context.instance, MAKEINTRESOURCEA(kTemplateChildFrame), window,
                           ButtonBarProc, 0);
        PostMessageA(window, WM_NCACTIVATE, TRUE, 0);
        return TRUE;
    }
    case WM_COMMAND:
        // Enter and Escape go to the button bar as its own buttons would.
        if (g_wizard.buttonBar)
            PostMessageA(g_wizard.buttonBar, WM_COMMAND, wParam, lParam);
        return TRUE;
    case WM_SYSCOMMAND:
        // The close box comes back here as WM_CLOSE.
        if ((wParam & 0xFFF0) == SC_MINIMIZE)
            ShowWindow(g_setup.context.mainWindow, SW_MINIMIZE);
        return FALSE;
    case WM_CLOSE:
        CancelOnClose();
        return TRUE;
    case WM_DESTROY:
        if (g_wizardFont)
            DeleteObject(g_wizardFont);
        g_wizardFont = nullptr;
        g_setup.context.wizardDialog = nullptr;
        return FALSE;
    }
    return OnRichEditNotify(window, message, wParam, lParam);
}

INT_PTR CALLBACK ButtonBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    COLORREF colour = SettingsU32(kSettingsBarColour);
    switch (message) {
    case WM_INITDIALOG: {
        g_wizard.buttonBar = window;
        g_wizard.barBrush = MakeBrush(colour, COLOR_BTNFACE);
        uint32_t count = SettingsU32(kSettingsBarCount);
        const uint8_t* controls = RecordPointer(g_setup.settings.data, g_setup.settings.length,
                                                SettingsU32(kSettingsBarOffset));
        if (controls && uint64_t(count) * kControlTemplateSize <=
                            uint64_t(g_setup.settings.data + g_setup.settings.length - controls))
            CreateLayoutControls(window, count, controls, colour, kLayoutSystemColour);
        g_wizard.nextButton = GetDlgItem(window, kButtonNext);
        g_wizard.cancelButton = GetDlgItem(window, kButtonCancel);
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
        if (g_wizard.pageBody && SendMessageA(g_wizard.pageBody, WM_COMMAND, wParam, lParam) != 0)
            return TRUE;
        OnWizardButton(window, LOWORD(wParam));
        return TRUE;
    case WM_DESTROY:
        DeleteBrush(g_wizard.barBrush);
        g_wizard.buttonBar = g_wizard.nextButton = g_wizard.cancelButton = nullptr;
        return FALSE;
    }
    if (IsControlColourMessage(message))
        return AnswerBackground((HDC)wParam, colour, g_wizard.barBrush);
    return OnRichEditNotify(window, message, wParam, lParam);
}

namespace {

// The top row and the left column: each hides itself at first, paints its separator and bitmap,
// owns its brush and answers control colours (the top row like the page body, the left column
// with its background colour only).
INT_PTR PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool topRow)
{
    HWND& pane = topRow ? g_wizard.topPane : g_wizard.leftPane;
    HBRUSH& brush = topRow ? g_wizard.topBrush : g_wizard.leftBrush;
    switch (message) {
    case WM_INITDIALOG:
        pane = window;
        ShowWindow(window, SW_HIDE);
        WindowCreatedHook(window, topRow ? kCreatedTopRow : kCreatedLeftColumn);
        return TRUE;
    case WM_PAINT:
        PaintPane(window, topRow);
        return TRUE;
    case WM_DESTROY:
        DeleteBrush(brush);
        pane = nullptr;
        return FALSE;
    }
    if (IsControlColourMessage(message)) {
        const uint8_t* layout = GetCurrentPageLayout();
        if (topRow)
            return AnswerControlColour((HDC)wParam, LayoutColour(layout, kLayoutTopTextColour),
                                       LayoutColour(layout, kLayoutTopColour), brush);
        return AnswerBackground((HDC)wParam, LayoutColour(layout, kLayoutLeftColour), brush);
    }
    return OnRichEditNotify(window, message, wParam, lParam);
}

}  // namespace

INT_PTR CALLBACK HeaderPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PaneProc(window, message, wParam, lParam, true);
}

INT_PTR CALLBACK LeftPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PaneProc(window, message, wParam, lParam, false);
}

INT_PTR CALLBACK PageBodyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const uint8_t* layout = GetCurrentPageLayout();
    COLORREF background = LayoutColour(layout, kLayoutBackColour);
    COLORREF text = LayoutColour(layout, kLayoutTextColour);
    COLORREF edit = LayoutColour(layout, kLayoutEditColour);
    switch (message) {
    case WM_INITDIALOG:
        g_wizard.mainBrush = MakeBrush(background, COLOR_BTNFACE);
        g_wizard.editBrush = MakeBrush(edit, COLOR_WINDOW);
        g_wizard.pageBody = window;
        if (layout)
            CreateLayoutControls(window, LoadU16(layout + kLayoutMainCount),
                                 GetLayoutControl(layout, 0, false), background, edit);
        PlacePageBody(window, layout);
        return TRUE;
    case WM_CTLCOLOREDIT:
        return AnswerControlColour((HDC)wParam, text, edit, g_wizard.editBrush);
    case WM_DESTROY:
        DeleteBrush(g_wizard.mainBrush);
        DeleteBrush(g_wizard.editBrush);
        g_wizard.pageBody = nullptr;
        if (window == g_wizard.progressPage)
            AttachProgressBar(nullptr);   // the attachment ends with the page
        return FALSE;
    }
    if (IsControlColourMessage(message))
        return AnswerControlColour((HDC)wParam, text, background, g_wizard.mainBrush);
    return OnRichEditNotify(window, message, wParam, lParam);
}

int32_t RunWizardPage(DLGPROC pageProc)
{
    const uint8_t* layout = GetCurrentPageLayout();
    DeleteBrush(g_wizard.topBrush);
    DestroyChildWindows(g_wizard.topPane);
    int32_t left = LeftWidth(layout), top = TopHeight(layout);
    if (top != 0) {
        COLORREF colour = LayoutColour(layout, kLayoutTopColour);
        g_wizard.topBrush = MakeBrush(colour, COLOR_BTNFACE);
        CreateLayoutControls(g_wizard.topPane, LoadU16(layout + kLayoutTopCount),
                             GetLayoutControl(layout, 0, true), colour, kLayoutSystemColour);
        FillTopRow(g_wizard.pageType);
        MoveWindow(g_wizard.topPane, left, 0, WizardWidth() - left, top, FALSE);
        ShowWindow(g_wizard.topPane, SW_SHOW);
        UpdateWindow(g_wizard.topPane);
    } else {
        ShowWindow(g_wizard.topPane, SW_HIDE);
    }
    if (left != 0) {
        DeleteBrush(g_wizard.leftBrush);
        g_wizard.leftBrush = MakeBrush(LayoutColour(layout, kLayoutLeftColour), COLOR_BTNFACE);
        MoveWindow(g_wizard.leftPane, 0, 0, left, WizardHeight() - BarHeight(), FALSE);
        ShowWindow(g_wizard.leftPane, SW_SHOW);
        UpdateWindow(g_wizard.leftPane);
    } else {
        ShowWindow(g_wizard.leftPane, SW_HIDE);
    }
    HWND panes[] = {g_wizard.topPane, g_wizard.leftPane};
    for (HWND pane : panes)
        if (pane && IsWindowVisible(pane))
            InvalidateRect(pane, nullptr, TRUE);

    g_setup.pageResult = kPageNone;
    HWND body = CreateDialogParamA(g_setup.context.instance, MAKEINTRESOURCEA(kTemplateChildFrame),
                                   g_setup.context.wizardDialog, pageProc, 0);
    if (!body)
        return kPageCancel;
    bool firstPass = true;
    while (g_setup.pageResult == kPageNone) {
        PumpMessages(!g_setup.installing);
        if (g_setup.installing && g_setup.pageResult == kPageNone) {
            if (firstPass && g_wizard.pageBody)
                RedrawWindow(g_wizard.pageBody, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            firstPass = false;
            if (InstallNextFile() == 0)
                FinishInstall();
        }
        // A Cancel confirmed between two files, or while one was unpacked, ends the installation
        // here, with the engine between files.
        if (g_setup.installing && IsInstallCancelled())
            AbortInstall();
    }
    DestroyWindow(body);
    return g_setup.pageResult != kPageNone ? g_setup.pageResult : kPageCancel;
}

int GoToPageType(int32_t type)
{
    for (int32_t i = 0; i < int32_t(kPageSequenceSize); ++i) {
        uint8_t at = SequenceAt(i);
        if (at == kPageSequenceEnd)
            break;
        if (at == type) {
            g_setup.context.pagePosition = i - 1;
            g_setup.pageResult = kPageNext;
            return 0;
        }
    }
    return kPageSequenceEnd;
}

uint16_t RunWizard()
{
    // The preview page counts only in a preview package (others carry no selector).
    const uint16_t previewPage = g_setup.context.preview ? g_setup.previewPage : kPreviewWholeWizard;
    const bool preview = previewPage != kPreviewWholeWizard;
    // Without settings or a whole version record there is no page to show.
    if (!HasWizardRecords())
        return previewPage;
    uint32_t versionFlags = LoadU32(g_setup.currentRecord + kVersionPageFlags);
    // Direction of travel: a page type without a page is passed over in that direction.
    int32_t step = 1;
    for (;;) {
        int32_t type = preview ? previewPage : SequenceAt(g_setup.context.pagePosition);
        if (!preview && type == kPageSequenceEnd)
            break;
        g_wizard.pageType = type;
        DLGPROC proc = GetPageProc(type);
        int32_t result;
        if (proc) {
            result = RunWizardPage(proc);
        } else {
            result = step < 0 && g_setup.context.pagePosition > 0 ? kPageBack : kPageNext;
        }
        if (preview)
            break;
        if (result == kPageNext) {
            step = 1;
            uint32_t position = ++g_setup.context.pagePosition;
            uint8_t next = SequenceAt(int32_t(position));
            if (next == kPageSequenceEnd)
                break;
            if (next == kPageEnd && type != kPageInstalling &&
                (versionFlags & kPageFlagInstallingHidden) && g_setup.context.errorState == 0) {
                // Installed without the Installing page; the wizard stays at the End page, which
                // reports a failure like any other (finishing moves the position only for the
                // Installing page). A Cancel from the button bar meanwhile ends the wizard.
                InstallSilently();
                g_setup.context.pagePosition = position;
                if (g_setup.pageResult == kPageCancel)
                    break;
            }
            if (next == kPageEnd && (versionFlags & kPageFlagStopBeforeEnd) &&
                g_setup.context.errorState == 0)
                break;
        } else if (result == kPageCancel) {
            break;
        } else if (result == kPageBack) {
            step = -1;
            if (g_setup.context.pagePosition > 0)
                --g_setup.context.pagePosition;
        }
    }
    g_wizard.pageType = -1;
    return previewPage;
}

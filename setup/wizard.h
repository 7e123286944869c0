// The wizard: one dialog carried by the background window, divided into a left column, a top
// row, the page body and a button bar, all rebuilt for every page from the package's page
// layouts; the page driver that walks the selected version's page sequence and runs each page
// with its own message loop; the message boxes of the installer's messages; the progress display
// of the Installing page.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "state.h"

// Dialog templates of the program's resources (empty frames, resized at run time).
enum WizardTemplate {
    kTemplateChildFrame = 112,    // small-window wizard dialog, button bar, every page body
    kTemplatePopupFrame = 113,    // full-screen wizard dialog
    kTemplateRestart = 131,       // the restart question
    kTemplatePane = 132,          // top row and left column
};

// Control ids the driver knows.
enum WizardControlId {
    kButtonNext = 1,
    kButtonCancel = 2,
    kButtonBack = 1045,
    kTopTitle = 1046,
    kTopSubtitle = 1047,
    kProgressFileName = 1008,
    kProgressBar = 1009,
    kProgressPercent = 1010,
};

// Button mask bits of EnableWizardButtons.
enum ButtonMaskBit : uint32_t {
    kButtonMaskBack = 0x1,
    kButtonMaskNext = 0x2,
    kButtonMaskCancel = 0x4,
    kButtonMaskCancelEnds = 0x100,   // Cancel ends the wizard without a question
};

// Page types.
enum PageType : int32_t {
    kPageWelcome = 0,
    kPageInformation = 1,
    kPageLicense = 2,
    kPageDirectory = 3,
    kPageConfirmation = 4,
    kPageInstalling = 5,
    kPageEnd = 6,
    kPageVersion = 10,
    kPageEmpty = 13,
};

// Kinds of WindowCreatedHook.
enum CreatedWindowKind {
    kCreatedTopRow = 0,
    kCreatedLeftColumn = 1,
    kCreatedPageBody = 2,
    kCreatedButtonBar = 3,
};

// Runs the whole wizard (or the single previewed page) and returns the preview page value.
uint16_t RunWizard();
// Shows one page of the current page type with the given procedure; returns its page result
// (1, 1045 or 2; 2 when the body cannot be created or the quit message arrives).
int32_t RunWizardPage(DLGPROC pageProc);
// 0 when the page sequence holds type (the running page ends with Next and the driver goes on at
// that type), 255 when it does not.
int GoToPageType(int32_t type);
// Answers a button command forwarded to a page as handled; returns TRUE.
BOOL KeepPage(HWND page);

// A request to close the background window or the wizard dialog (their close box, the task
// list's End task, taskkill) is the wizard's Cancel, with Cancel's question; while a modal window
// is open over the wizard it is left alone.
void CancelOnClose();

// Puts the title (bold unless it starts with a tag) and subtitle of the page type into the top
// row (also when a page changes the selected version).
void FillTopRow(int32_t type);

// The procedure of a page type, or null for a type without a page.
DLGPROC GetPageProc(int32_t type);

// Creates count controls from consecutive 32-byte templates on parent; colours as stored
// (-1 the system default; editColour -1 also for none).
void CreateLayoutControls(HWND parent, uint32_t count, const uint8_t* templates,
                          COLORREF paneColour, COLORREF editColour);
void DestroyChildWindows(HWND window);
void SetChildFonts(HWND window, HFONT font);
// Draws a DIB 1:1 at the bitmap rectangle's top-left, an optional frame on that rectangle's
// edges and an optional 2-pixel separator, in the dark and light shades of the pane colour.
void PaintPaneBitmap(HDC dc, const BITMAPINFOHEADER* bitmap, const RECT* bitmapRect,
                     const RECT* separator, COLORREF paneColour, bool frame);
void FillSolidRect(HDC dc, int x, int y, int width, int height, COLORREF colour);
// Called when a top row, left column, page body or button bar has been initialised.
BOOL WindowCreatedHook(HWND window, int kind);

// Message boxes with texts of the installer's messages (group 7).
int ShowMessage(const char* text, UINT style);
bool ConfirmMessage(uint32_t question, uint32_t followUp);
// Message n with the error argument in place of its first "%s" (as plain text), cut at the
// destination's capacity.
void FormatErrorMessage(char* destination, uint32_t capacity, uint32_t n);
void SetErrorArgument(const char* text);

// Progress display of the Installing page.
void AttachProgressBar(HWND page);
void SetProgressPercent(uint32_t percent);
void ShowCurrentFileName(const char* path);

// Shows a wizard text in a control (plain or formatted, with the page's default text colour).
void SetMarkupText(HWND control, const char* text);
// Frees the link targets of every control.
void FreeControlLinks();
// Link clicks and selection changes of rich-text controls; always FALSE.
BOOL OnRichEditNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

INT_PTR CALLBACK WizardDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK HeaderPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK LeftPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ButtonBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PageBodyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The current page type's layout, or null (no page runs, or the type has no layout slot).
const uint8_t* GetCurrentPageLayout();

// Marked-up wizard texts: the tags authors may write into any wizard text, how they are parsed
// into plain text with formatted runs and link targets, how the result is shown in a control
// (character formats in a rich-text control, the plain text anywhere else), the table that keeps
// the link targets of each control, and the window procedure put on every rich-text control.
//
// Tags, matched without regard to case, each with its close tag:
//   row 0 "<b>" "</b>" bold          row 6  "<black>" "</black>"  text colour 0x000000
//   row 1 "<i>" "</i>" italic        row 7  "<white>" "</white>"  text colour 0xFFFFFF
//   row 2 "<u>" "</u>" underline     row 8  "<red>"   "</red>"    text colour 0x0000FF
//   row 3 "<s>" "</s>" strike-out    row 9  "<green>" "</green>"  text colour 0x00FF00
//   row 4 "<link=TARGET>" "</link>"  row 10 "<blue>"  "</blue>"   text colour 0xFF0000
//   row 5 "<fontsize=POINTS>" "</font>"
// There is no escape for '<': a '<' that starts no tag (or a close tag of a row that is not
// open) stays in the text. Positions count one character per byte.
//
// Nothing here touches the installation program's globals: the builder's preview renders the
// same tags (without a link table), so this compiles into every program.
#pragma once

#include <windows.h>
#include <stdint.h>

const uint32_t kMarkupRowCount = 11;
const uint32_t kMarkupRowLink = 4;
const uint32_t kMarkupRowSize = 5;

// The character format of one tag row: CHARFORMAT mask, effect bits and text colour (colour
// rows only; -1 elsewhere).
struct MarkupFormat {
    uint32_t mask;
    uint32_t effects;
    COLORREF colour;
};
extern const MarkupFormat kMarkupFormats[kMarkupRowCount];

// A formatted range of the plain text [start, end); size is the font size in points that was
// current when the range closed (only row 5 uses it).
struct MarkupRun {
    uint32_t row;
    uint32_t start;
    uint32_t end;
    uint32_t size;
};

// A link list is a sequence of items {u32 start position in the plain text, target characters,
// NUL, padding to a multiple of 4 bytes from the item's start}, ended by a u32 0xFFFFFFFF.
const uint32_t kLinkListEnd = 0xFFFFFFFF;
// Bytes taken by one item whose target has n characters.
inline uint32_t LinkItemSize(uint32_t n) { return 4 + 4 * (n / 4 + 1); }

// The result of parsing one text. Runs are in the order in which they closed, then the rows
// still open at the end in row order. The link list is null when no link had a target.
struct ParsedMarkup {
    char* plain;
    uint32_t plainLength;
    MarkupRun* runs;
    uint32_t runCount;
    uint8_t* links;
    uint32_t linkCount;
};

// Parses text into out; false (and out empty) when memory runs out. Free with FreeParsedMarkup.
bool ParseMarkup(const char* text, ParsedMarkup* out);
// Frees what ParseMarkup allocated; the link list too unless it was handed over (set to null).
void FreeParsedMarkup(ParsedMarkup* parsed);

// The link targets of up to 50 controls; allocated at first use, ended by a null control (the
// 51st place always stays the end). The table owns every list it holds.
const uint32_t kMaxControlLinks = 50;
struct ControlLink {
    HWND control;
    uint8_t* list;
};
struct ControlLinkTable {
    ControlLink places[kMaxControlLinks + 1];
};

// Stores list for control, taking ownership: a place with the same control gets the new list
// (the old one is freed), else the first empty place. With all 50 places taken by other
// controls (or no memory for the table) the list is freed and false returned. Lists are blocks
// of AllocRetry (common/alloc.h).
bool SetControlLinks(ControlLinkTable** table, HWND control, uint8_t* list);
// The target of the control's link that starts exactly at position, or null.
const char* FindControlLink(const ControlLinkTable* table, HWND control, uint32_t position);
// Frees every list and the table; the table pointer becomes null.
void FreeControlLinks(ControlLinkTable** table);

// True for a control of window class "RichEdit20A" or "RICHEDIT" (letter case ignored).
bool IsRichTextControl(HWND control);

// Shows text in control: the plain text in any control; in a rich-text control also the
// character formats, the default text colour (-1 = none) over the whole text first, and the
// link targets, which go to *links (with links null they are dropped). A read-only rich-text
// control without links and without scroll bars or automatic scrolling is disabled (it then
// takes no caret or focus; RichTextSubclassProc paints it as enabled); with links it is enabled.
// Nothing happens without a control.
void ShowMarkupText(HWND control, const char* text, COLORREF defaultColour,
                    ControlLinkTable** links);

// Window procedure for rich-text controls; the previous procedure is kept in the control's user
// data (GWLP_USERDATA). Refuses the focus to a control that asks for selection-change events,
// and paints a disabled control as if it were enabled.
LRESULT CALLBACK RichEditSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

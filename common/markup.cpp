/*
 * Turns tagged text into plain text, format runs and link targets, and shows the result in a
 * control. ShowMarkupText drives the path: it parses, sets the plain text, applies the runs to a
 * rich-text control and hands the link list to the caller's table, then frees what is left. Runs
 * and links hold positions in the plain text, so they fit only the text they were parsed with.
 * FindControlLink later walks the stored lists by the same item size that the parser wrote them
 * with.
 */
#include "markup.h"

#include "alloc.h"

#include <richedit.h>
#include <string.h>

namespace {

struct MarkupTag {
    const char* open;
    const char* close;
};

// Indexed by the same row numbers as kMarkupFormats, so both tables must keep one order. The tags
// are in lower case because MatchesTag lowers only the text's letters. An opening tag that ends in
// '=' is followed by a value up to '>'.
const MarkupTag kTags[kMarkupRowCount] = {
    {"<b>", "</b>"},
    {"<i>", "</i>"},
    {"<u>", "</u>"},
    {"<s>", "</s>"},
    {"<link=", "</link>"},
    {"<fontsize=", "</font>"},
    {"<black>", "</black>"},
    {"<white>", "</white>"},
    {"<red>", "</red>"},
    {"<green>", "</green>"},
    {"<blue>", "</blue>"},
};

// Lies outside the 24-bit colours, so it cannot be mistaken for white, 0xFFFFFF.
const COLORREF kNoColour = 0xFFFFFFFF;

// Compares the tag with text over the tag's length, letter case ignored; the text's NUL never
// matches a tag character, so a tag cut by the end of the text does not match.
bool MatchesTag(const char* text, const char* tag)
{
    for (; *tag; ++tag, ++text) {
        char c = *text;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != *tag)
            return false;
    }
    return true;
}

// The position of the next '>' at or after p, or of the text's end.
const char* FindTagEnd(const char* p)
{
    while (*p && *p != '>')
        ++p;
    return p;
}

}  // namespace

const MarkupFormat kMarkupFormats[kMarkupRowCount] = {
    {CFM_BOLD, CFE_BOLD, kNoColour},
    {CFM_ITALIC, CFE_ITALIC, kNoColour},
    {CFM_UNDERLINE, CFE_UNDERLINE, kNoColour},
    {CFM_STRIKEOUT, CFE_STRIKEOUT, kNoColour},
    {CFM_LINK, CFE_LINK, kNoColour},
    {CFM_SIZE, 0, kNoColour},
    {CFM_COLOR, 0, 0x000000},
    {CFM_COLOR, 0, 0xFFFFFF},
    {CFM_COLOR, 0, 0x0000FF},
    {CFM_COLOR, 0, 0x00FF00},
    {CFM_COLOR, 0, 0xFF0000},
};

bool ParseMarkup(const char* text, ParsedMarkup* out)
{
    memset(out, 0, sizeof *out);
    if (!text)
        text = "";
    size_t length = strlen(text);
    // Every run but the 11 left open closes with a tag of at least 4 characters; every link
    // item (target + 8 bytes at most) stands for at least "<link=" + target + ">" + "</link>".
    size_t maxRuns = length / 4 + kMarkupRowCount;
    // Room for the text and its NUL, rounded up to 4 so that the runs behind it are aligned: a
    // length of 5 gives 8 bytes.
    size_t textBytes = (length + 1 + 3) & ~size_t(3);
    uint8_t* block = nullptr;
    uint8_t* links = nullptr;
    if (!AllocRetry(textBytes + maxRuns * sizeof(MarkupRun), &block) ||
        !AllocRetry(length + 4, &links)) {
        FreeBlock(&block);
        return false;
    }
    char* plain = (char*)block;
    MarkupRun* runs = (MarkupRun*)(block + textBytes);
    uint32_t plainLength = 0, runCount = 0, linkBytes = 0, linkCount = 0;
    int32_t openAt[kMarkupRowCount];
    // Position 0 is a valid start, so -1 marks a row that is not open.
    for (uint32_t row = 0; row < kMarkupRowCount; ++row)
        openAt[row] = -1;
    uint32_t size = 0;
    const char* target = nullptr;
    uint32_t targetLength = 0;

    const char* p = text;
    while (*p) {
        if (*p != '<') {
            plain[plainLength++] = *p++;
            continue;
        }
        bool taken = false;
        for (uint32_t row = 0; row < kMarkupRowCount && !taken; ++row) {
            if (MatchesTag(p, kTags[row].open)) {
                // A tag repeated while its row is open keeps the first start: "<b>a<b>b</b>" gives
                // one run from 0 to 2.
                if (openAt[row] < 0)
                    openAt[row] = int32_t(plainLength);
                p += strlen(kTags[row].open);
                if (row == kMarkupRowLink) {
                    // Every link tag replaces the pending target, also an empty one.
                    const char* end = FindTagEnd(p);
                    // Points into the caller's text; the characters are copied only when the link
                    // closes.
                    target = p;
                    targetLength = uint32_t(end - p);
                    p = *end ? end + 1 : end;
                } else if (row == kMarkupRowSize) {
                    size = 0;
                    const char* end = FindTagEnd(p);
                    // Characters other than digits are skipped, so "12pt" counts as 12. The value
                    // stays current after the close tag and goes into each run that closes later.
                    for (; p < end; ++p)
                        if (*p >= '0' && *p <= '9')
                            size = size * 10 + uint32_t(*p - '0');
                    if (*p)
                        ++p;
                }
                taken = true;
            } else if (MatchesTag(p, kTags[row].close) && openAt[row] >= 0) {
                // "<b>Hi</b>" gives the text "Hi" and the run {0, 0, 2, 0}. The end is the
                // position after the last character.
                runs[runCount++] = {row, uint32_t(openAt[row]), plainLength, size};
                // A link with an empty target still gets its run, but no item in the list.
                if (row == kMarkupRowLink && targetLength > 0) {
                    uint8_t* item = links + linkBytes;
                    uint32_t start = uint32_t(openAt[row]);
                    memcpy(item, &start, 4);
                    memcpy(item + 4, target, targetLength);
                    // Adds the NUL and the padding: a target of 3 characters takes 8 bytes with
                    // one zero, a target of 4 takes 12 bytes with four.
                    memset(item + 4 + targetLength, 0, LinkItemSize(targetLength) - 4 - targetLength);
                    linkBytes += LinkItemSize(targetLength);
                    ++linkCount;
                    targetLength = 0;
                }
                openAt[row] = -1;
                p += strlen(kTags[row].close);
                taken = true;
            }
        }
        if (!taken)
            plain[plainLength++] = *p++;   // the rest of such a tag stays text
    }
    // Rows never closed run to the end of the text.
    for (uint32_t row = 0; row < kMarkupRowCount; ++row)
        if (openAt[row] >= 0)
            runs[runCount++] = {row, uint32_t(openAt[row]), plainLength, size};
    plain[plainLength] = 0;

    out->plain = plain;
    out->plainLength = plainLength;
    out->runs = runs;
    out->runCount = runCount;
    if (linkCount) {
        uint32_t end = kLinkListEnd;
        // The end mark fits in the 4 bytes allocated beyond the text's length.
        memcpy(links + linkBytes, &end, 4);
        out->links = links;
        out->linkCount = linkCount;
    } else {
        FreeBlock(&links);
    }
    return true;
}

void FreeParsedMarkup(ParsedMarkup* parsed)
{
    FreeBlock(&parsed->plain);   // the runs share the text's block
    FreeBlock(&parsed->links);
    memset(parsed, 0, sizeof *parsed);
}

bool SetControlLinks(ControlLinkTable** table, HWND control, uint8_t* list)
{
    if (!*table) {
        // Zero-filled memory makes the first place the end of the table from the start.
        if (!CallocRetry(sizeof(ControlLinkTable), table)) {
            FreeBlock(&list);
            return false;
        }
    }
    ControlLink* places = (*table)->places;
    for (uint32_t i = 0; i < kMaxControlLinks; ++i) {
        if (places[i].control == control) {
            FreeBlock(&places[i].list);
            places[i].list = list;
            return true;
        }
        if (!places[i].control) {
            places[i] = {control, list};
            // Moves the end mark on; i is at most 49, so this reaches at most the spare last
            // place.
            places[i + 1] = {nullptr, nullptr};
            return true;
        }
    }
    FreeBlock(&list);
    return false;
}

const char* FindControlLink(const ControlLinkTable* table, HWND control, uint32_t position)
{
    if (!table || !control)
        return nullptr;
    for (uint32_t i = 0; i < kMaxControlLinks && table->places[i].control; ++i) {
        if (table->places[i].control != control)
            continue;
        const uint8_t* item = table->places[i].list;
        for (;;) {
            uint32_t start;
            memcpy(&start, item, 4);
            if (start == kLinkListEnd)
                return nullptr;
            const char* target = (const char*)item + 4;
            if (start == position)
                return target;
            // Targets hold no NUL, so strlen gives back the length the item was written with and
            // thus the step to the next one.
            item += LinkItemSize(uint32_t(strlen(target)));
        }
    }
    return nullptr;
}

void FreeControlLinks(ControlLinkTable** table)
{
    if (!*table)
        return;
    for (uint32_t i = 0; i < kMaxControlLinks && (*table)->places[i].control; ++i)
        FreeBlock(&(*table)->places[i].list);
    FreeBlock(table);
}

bool IsRichTextControl(HWND control)
{
    // A longer class name arrives cut to 15 characters, still longer than both names compared, so
    // it cannot match by accident.
    char name[16];
    if (!GetClassNameA(control, name, sizeof name))
        return false;
    return lstrcmpiA(name, "RichEdit20A") == 0 || lstrcmpiA(name, "RICHEDIT") == 0;
}

namespace {

void SelectRange(HWND control, LONG start, LONG end)
{
    CHARRANGE range = {start, end};
    SendMessageA(control, EM_EXSETSEL, 0, (LPARAM)&range);
}

void ApplyFormat(HWND control, uint32_t mask, uint32_t effects, LONG height, COLORREF colour)
{
    CHARFORMATA format;
    memset(&format, 0, sizeof format);
    format.cbSize = sizeof format;
    format.dwMask = mask;
    format.dwEffects = effects;
    format.yHeight = height;
    format.crTextColor = colour;
    SendMessageA(control, EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
}

void FormatRichText(HWND control, const ParsedMarkup& parsed, COLORREF defaultColour)
{
    if (parsed.runCount == 0 && defaultColour == kNoColour)
        return;
    LRESULT events = SendMessageA(control, EM_GETEVENTMASK, 0, 0);
    // The selections made below for formatting would otherwise be reported to the parent as
    // selection changes.
    if (events & ENM_SELCHANGE)
        SendMessageA(control, EM_SETEVENTMASK, 0, events & ~LRESULT(ENM_SELCHANGE));
    // Goes first so that the colour runs can override it.
    if (defaultColour != kNoColour) {
        SelectRange(control, 0, 0x7FFFFFFF);
        ApplyFormat(control, CFM_COLOR, 0, 0, defaultColour);
    }
    // Runs are applied in the order they closed, so where two set the same property the later one
    // decides.
    for (uint32_t i = 0; i < parsed.runCount; ++i) {
        const MarkupRun& run = parsed.runs[i];
        const MarkupFormat& f = kMarkupFormats[run.row];
        SelectRange(control, LONG(run.start), LONG(run.end));
        // Heights are in twips, 20 to the point: size 12 becomes 240. Rows without CFM_SIZE in the
        // mask ignore the height.
        ApplyFormat(control, f.mask, f.effects, LONG(run.size * 20), f.colour);
    }
    SendMessageA(control, EM_SETEVENTMASK, 0, events);
    SelectRange(control, 0, 0);
}

}  // namespace

void ShowMarkupText(HWND control, const char* text, COLORREF defaultColour,
                    ControlLinkTable** links)
{
    if (!control)
        return;
    ParsedMarkup parsed;
    if (!ParseMarkup(text, &parsed))
        return;
    // Must come before the formatting, since the runs select ranges of this text.
    SetWindowTextA(control, parsed.plain);
    if (IsRichTextControl(control)) {
        FormatRichText(control, parsed, defaultColour);
        if (parsed.links) {
            if (links) {
                SetControlLinks(links, control, parsed.links);   // the table owns it now
                // SetControlLinks takes the list even when it fails, and then frees it; without
                // this line FreeParsedMarkup would free it again.
                parsed.links = nullptr;
            }
            EnableWindow(control, TRUE);
        } else {
            LONG style = GetWindowLongA(control, GWL_STYLE);
            const LONG scrolling = WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL;
            if ((style & ES_READONLY) && !(style & scrolling))
                EnableWindow(control, FALSE);
        }
    }
    FreeParsedMarkup(&parsed);
}

LRESULT CALLBACK RichEditSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The previous procedure must be in the user data before this one can serve the control; until
    // then messages are answered with 0.
    WNDPROC previous = (WNDPROC)GetWindowLongPtrA(window, GWLP_USERDATA);
    if (!previous)
        return 0;
    switch (message) {
    case WM_SETFOCUS:
        // The control is asked through its previous procedure. Returning here keeps WM_SETFOCUS
        // from it, so it does not set up a caret.
        if (CallWindowProcA(previous, window, EM_GETEVENTMASK, 0, 0) & ENM_SELCHANGE)
            return 0;
        break;
    case WM_PAINT:
    case WM_ERASEBKGND:
        if (!IsWindowEnabled(window)) {
            // The control is enabled just for the length of the call, so that it draws in its
            // normal colours, and then disabled again.
            EnableWindow(window, TRUE);
            LRESULT result = CallWindowProcA(previous, window, message, wParam, lParam);
            EnableWindow(window, FALSE);
            // Switching the state can mark the window for repainting; without this, each WM_PAINT
            // could bring on the next.
            if (message == WM_PAINT)
                ValidateRect(window, nullptr);
            return result;
        }
        break;
    }
    return CallWindowProcA(previous, window, message, wParam, lParam);
}

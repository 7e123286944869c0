// Marked-up wizard texts in the wizard's controls, and link clicks in rich-text controls.
#include <windows.h>
#include <richedit.h>
#include <string.h>

#include "macros.h"
#include "markup.h"
#include "package_records.h"
#include "programs.h"
#include "state.h"
#include "wizard.h"

// The text colour depends on the pane that holds the control: top pane and page body have their
// own layout fields, and elsewhere the system colour stays. Links found in the text are collected
// in g_wizard.controlLinks for OpenLink.
void SetMarkupText(HWND control, const char* text)
{
    COLORREF colour = kLayoutSystemColour;
    const uint8_t* layout = GetCurrentPageLayout();
    if (layout && control) {
        HWND parent = GetParent(control);
        if (parent && parent == g_wizard.topPane)
            colour = LoadU32(layout + kLayoutTopTextColour);
        else if (parent && parent == g_wizard.pageBody)
            colour = LoadU32(layout + kLayoutTextColour);
    }
    ShowMarkupText(control, text, colour, &g_wizard.controlLinks);
}

void FreeControlLinks()
{
    // Calls the overload that takes the list, not itself.
    FreeControlLinks(&g_wizard.controlLinks);
}

namespace {

void OpenLink(const ENLINK* link)
{
    char target[500];
    // A link from the markup is found by its control and start position; otherwise the clicked
    // text itself is the target.
    const char* stored = FindControlLink(g_wizard.controlLinks, link->nmhdr.hwndFrom,
                                         uint32_t(link->chrg.cpMin));
    if (stored) {
        ExpandMacros(target, stored, sizeof target);
    } else {
        TEXTRANGEA range;
        range.chrg = link->chrg;
        // Cuts the range to 499 characters, leaving one byte of target for the NUL.
        if (range.chrg.cpMax - range.chrg.cpMin > LONG(sizeof target - 1))
            range.chrg.cpMax = range.chrg.cpMin + LONG(sizeof target - 1);
        range.lpstrText = target;
        target[0] = 0;
        if (SendMessageA(link->nmhdr.hwndFrom, EM_GETTEXTRANGE, 0, (LPARAM)&range) <= 0)
            return;
    }
    size_t length = strlen(target);
    // Only a dot exactly four characters from the end counts: "readme.txt" gives ".txt", while
    // "page.html" falls back to ".htm".
    const char* extension = length >= 4 && target[length - 4] == '.' ? target + length - 4 : ".htm";
    OpenDocument(target, extension);
}

}  // namespace

BOOL OnRichEditNotify(HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY || !lParam)
        return FALSE;
    const NMHDR* header = (const NMHDR*)lParam;
    if (!header->hwndFrom || (header->code != EN_LINK && header->code != EN_SELCHANGE))
        return FALSE;
    char name[16];
    // Comparing the first 8 characters without case accepts both "RichEdit20A" and "RICHEDIT", the
    // two classes CreateLayoutControls uses; a shorter class name is rejected first.
    if (GetClassNameA(header->hwndFrom, name, sizeof name) < 8 ||
        CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, name, 8, "RichEdit", 8) !=
            CSTR_EQUAL)
        return FALSE;
    if (header->code == EN_SELCHANGE) {
        // A start of -1 removes the selection, so the text reads like a label.
        SendMessageA(header->hwndFrom, EM_SETSEL, WPARAM(-1), 0);
        SendMessageA(header->hwndFrom, EM_HIDESELECTION, TRUE, 0);
    } else if (((const ENLINK*)lParam)->msg == WM_LBUTTONUP) {
        OpenLink((const ENLINK*)lParam);
    }
    // The result is FALSE even after a link was opened.
    return FALSE;
}

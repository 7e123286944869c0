// Controls of the wizard's panes, created from the package's 32-byte control templates, and
// the layout of the page that runs.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include "markup.h"
#include "package_records.h"
#include "state.h"
#include "ui.h"
#include "wizard.h"

// Null means that no page is current or no settings are loaded; SetMarkupText then keeps the
// system colour.
const uint8_t* GetCurrentPageLayout()
{
    if (g_wizard.pageType < 0 || !g_setup.settings.data)
        return nullptr;
    return GetPageLayout(g_setup.settings.data, g_setup.settings.length, uint32_t(g_wizard.pageType));
}

void DestroyChildWindows(HWND window)
{
    HWND child;
    // Asks for the first child anew each time, because a destroyed window can no longer lead to
    // its sibling.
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
        case 15: windowClass = g_startup.richEdit20 ? "RichEdit20A" : "RICHEDIT"; break;
        // This continues the for loop: a template of another kind creates no control.
        default: continue;
        }
        int32_t left = int32_t(LoadU32(t + kControlLeft)), top = int32_t(LoadU32(t + kControlTop));
        int32_t right = int32_t(LoadU32(t + kControlRight));
        int32_t bottom = int32_t(LoadU32(t + kControlBottom));
        // Templates store edges, the call takes sizes: left 10 and right 110 give a width of 100.
        // For a child window the menu argument carries the control id.
        HWND control = CreateWindowExA(LoadU32(t + kControlExStyle), windowClass, "",
                                       LoadU32(t + kControlStyle), left, top, right - left,
                                       bottom - top, parent,
                                       (HMENU)(UINT_PTR)LoadU16(t + kControlId), g_setup.context.instance,
                                       nullptr);
        if (!control)
            continue;
        if (g_wizardFont)
            SendMessageA(control, WM_SETFONT, (WPARAM)g_wizardFont, FALSE);
        // From here on only rich-text controls (kind 15) are set up.
        if (LoadU16(t + kControlKind) != 15)
            continue;
        // The previous procedure is stored before the replacement is installed, so it is already
        // there when the first message reaches RichEditSubclassProc.
        SetWindowLongPtrA(control, GWLP_USERDATA, GetWindowLongPtrA(control, GWLP_WNDPROC));
        SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)RichEditSubclassProc);
        bool editBackground = (LoadU32(t + kControlFlags) & kControlEditBackground) != 0;
        // Without its own edit background the control blends into the pane, with the system colour
        // resolved to the button face. With one, the system colour means leaving the control's
        // default alone.
        if (!editBackground)
            SendMessageA(control, EM_SETBKGNDCOLOR, 0,
                         paneColour == kLayoutSystemColour ? GetSysColor(COLOR_BTNFACE) : paneColour);
        else if (editColour != kLayoutSystemColour)
            SendMessageA(control, EM_SETBKGNDCOLOR, 0, editColour);
        // Selection changes are reported only for controls that blend into the pane;
        // OnRichEditNotify answers them by removing the selection. Link events need the newer
        // control. The mask is sent once, at the end, because each EM_SETEVENTMASK replaces the
        // previous one.
        LPARAM events = editBackground ? 0 : ENM_SELCHANGE;
        if (g_startup.richEdit20) {
            SendMessageA(control, EM_AUTOURLDETECT, TRUE, 0);
            events |= ENM_LINK;
        }
        SendMessageA(control, EM_SETEVENTMASK, 0, events);
    }
}


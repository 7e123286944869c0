/*
 * Keeps what a user has customised in an application (external tools, shortcut keys, bar layout)
 * in the registry below the application's profile path, and applies it again on load. The
 * workspace object creates the managers on request and holds them in global pointers, so the Init
 * and Enable calls must come before LoadState, which skips a manager that does not exist. Loading
 * and saving open one registry key per manager, hand it over and close it, while the frame handles
 * its bars itself from a path. Tools are found by command id, and shortcut changes replace the
 * frame's whole accelerator table. BCGCBCleanUp frees the managers, so saving has to happen before
 * it.
 */
#include "workspace.h"
#include "bars.h"
#include <stdio.h>

IMPLEMENT_DYNCREATE(CBCGUserTool, CObject)

CBCGUserToolsManager* g_pUserToolsManager = nullptr;
CBCGContextMenuManager* g_pContextMenuManager = nullptr;
CBCGKeyboardManager* g_pKeyboardManager = nullptr;

// ---- registry ----

CBCGRegistry::CBCGRegistry(BOOL bAdmin, BOOL bReadOnly)
    : m_hRoot(bAdmin ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER), m_bReadOnly(bReadOnly)
{
}

BOOL CBCGRegistry::DeleteKey(const char* pszPath)
{
    // A null path would make RegDeleteTree empty the root key itself, so it is refused before the
    // call, as is any deletion in read-only mode.
    if (m_bReadOnly || !pszPath || !*pszPath)
        return FALSE;
    // The tree's top key goes with it.
    return ::RegDeleteTreeA(m_hRoot, pszPath) == ERROR_SUCCESS;
}

// ---- user tools ----

BOOL CBCGUserTool::Invoke()
{
    // CreateProcess is tried first, with command and arguments joined by a blank: "notepad" and
    // "a.txt" become "notepad a.txt". Only when that fails does ShellExecute get the two parts
    // separately, which also opens things that are not executables, such as documents.
    if (m_strCommand.IsEmpty())
        return FALSE;
    // NULL lets the program inherit the current directory of this process.
    const char* dir = m_strInitialDirectory.IsEmpty() ? NULL : (const char*)m_strInitialDirectory;
    // A command that is only a program name goes through the shell (which also searches the
    // system folders); one with its own arguments starts as a process.
    CString command = m_strCommand;
    if (!m_strArguments.IsEmpty())
        command += " " + m_strArguments;
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi;
    // CreateProcess may write into its command line, so it gets the buffer of the local copy and
    // not the member. Both returned handles are closed at once because nobody waits for the
    // program; closing them does not end it.
    if (::CreateProcessA(NULL, command.GetBuffer(command.GetLength()), NULL, NULL, FALSE, 0, NULL, dir, &si, &pi))
    {
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        return TRUE;
    }
    // ShellExecute reports success by a value above 32; lower values are error codes.
    return (INT_PTR)::ShellExecuteA(NULL, NULL, m_strCommand, m_strArguments.IsEmpty() ? NULL : (const char*)m_strArguments,
                                    dir, SW_SHOWNORMAL) > 32;
}

// Both ends of the command range are inclusive, so 100 to 109 allows ten tools. A null class falls
// back to the plain tool class.
CBCGUserToolsManager::CBCGUserToolsManager(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast,
                                           const CRuntimeClass* pToolRTC)
    : m_uiCmdToolsDummy(uiCmdToolsDummy), m_uiCmdFirst(uiCmdFirst), m_uiCmdLast(uiCmdLast),
      m_pToolRTC(pToolRTC ? pToolRTC : RUNTIME_CLASS(CBCGUserTool))
{
}

CBCGUserToolsManager::~CBCGUserToolsManager()
{
    Clear();
}

// The manager owns its tools, so pointers obtained from GetTool or FindTool dangle after this
// call. LoadState uses it as well as the destructor.
void CBCGUserToolsManager::Clear()
{
    for (CBCGUserTool* pTool : m_tools)
        delete pTool;
    m_tools.clear();
}

CBCGUserTool* CBCGUserToolsManager::CreateNewTool()
{
    // The first command of the range that no tool holds.
    for (UINT id = m_uiCmdFirst; id <= m_uiCmdLast; ++id)
    {
        // Commands of removed tools are used again: with 100, 101 and 102 given out and 101
        // removed, the next tool gets 101, yet it still goes to the end of the list.
        if (FindTool(id))
            continue;
        CObject* pObject = m_pToolRTC->CreateObject();
        // The class is supplied by the caller, so the object's type is checked before the cast; a
        // foreign object is deleted and no tool is added.
        if (!pObject || !pObject->IsKindOf(RUNTIME_CLASS(CBCGUserTool)))
        {
            delete pObject;
            return nullptr;
        }
        CBCGUserTool* pTool = static_cast<CBCGUserTool*>(pObject);
        pTool->m_uiCmdId = id;
        m_tools.push_back(pTool);
        return pTool;
    }
    return nullptr;
}

// Deletes the tool as well as its list entry, so the caller must not use the pointer afterwards. A
// pointer that is not in the list is only compared, never dereferenced, and gives FALSE.
BOOL CBCGUserToolsManager::RemoveTool(CBCGUserTool* pTool)
{
    for (size_t i = 0; i < m_tools.size(); ++i)
        if (m_tools[i] == pTool)
        {
            delete pTool;
            m_tools.erase(m_tools.begin() + i);
            return TRUE;
        }
    return FALSE;
}

BOOL CBCGUserToolsManager::MoveTool(int iFrom, int iTo)
{
    int count = (int)m_tools.size();
    if (iFrom < 0 || iFrom >= count || iTo < 0 || iTo >= count)
        return FALSE;
    CBCGUserTool* pTool = m_tools[iFrom];
    // iTo is the final position, counted after the removal: moving 0 to 2 in A B C D leaves B C D,
    // then inserts to give B C A D. The last valid iTo equals the shortened list's size, which
    // appends.
    m_tools.erase(m_tools.begin() + iFrom);
    m_tools.insert(m_tools.begin() + iTo, pTool);
    return TRUE;
}

CBCGUserTool* CBCGUserToolsManager::FindTool(UINT uiCmdId) const
{
    for (CBCGUserTool* pTool : m_tools)
        if (pTool->m_uiCmdId == uiCmdId)
            return pTool;
    return nullptr;
}

BOOL CBCGUserToolsManager::InvokeTool(UINT uiCmdId)
{
    CBCGUserTool* pTool = FindTool(uiCmdId);
    return pTool && pTool->Invoke();
}

// Finds the first placeholder or tool item and replaces the whole adjacent run with the current
// tools, so it can be repeated on the same menu without piling up items. A menu holding neither is
// left as it is.
void CBCGUserToolsManager::UpdateMenu(HMENU hPopup)
{
    int count = ::GetMenuItemCount(hPopup);
    for (int pos = 0; pos < count; ++pos)
    {
        UINT id = ::GetMenuItemID(hPopup, pos);
        // GetMenuItemID returns -1 for an item that opens a submenu; the extra test keeps such an
        // item from being taken for a tool.
        if (id == m_uiCmdToolsDummy || (IsUserToolCmd(id) && id != (UINT)-1))
        {
            // The entry and the tools written last time make way for the current list.
            while (pos < ::GetMenuItemCount(hPopup))
            {
                // Each deletion moves the following items up, so the same position is examined
                // again until an item of another kind, or the end, is reached.
                UINT item = ::GetMenuItemID(hPopup, pos);
                if (item != m_uiCmdToolsDummy && !IsUserToolCmd(item))
                    break;
                ::DeleteMenu(hPopup, pos, MF_BYPOSITION);
            }
            for (size_t i = 0; i < m_tools.size(); ++i)
                ::InsertMenuA(hPopup, pos + (UINT)i, MF_BYPOSITION | MF_STRING, m_tools[i]->m_uiCmdId,
                              m_tools[i]->m_strLabel);
            return;
        }
    }
}

namespace {
CString ReadString(HKEY hKey, const char* pszName)
{
    char value[1024] = "";
    // One byte is held back for the terminator, since registry strings need not be stored with
    // one. Text that does not fit in 1023 bytes makes the query fail and reads as an empty string,
    // as does a value of another type.
    DWORD size = sizeof value - 1, type = 0;
    if (::RegQueryValueExA(hKey, pszName, NULL, &type, (BYTE*)value, &size) != ERROR_SUCCESS || type != REG_SZ)
        return CString();
    value[size < sizeof value ? size : sizeof value - 1] = '\0';
    return value;
}
// The stored length includes the terminating null, as REG_SZ data requires.
void WriteString(HKEY hKey, const char* pszName, const CString& value)
{
    ::RegSetValueExA(hKey, pszName, 0, REG_SZ, (const BYTE*)(const char*)value, (DWORD)value.GetLength() + 1);
}
} // namespace

BOOL CBCGUserToolsManager::LoadState(HKEY hKey)
{
    DWORD count = 0, size = sizeof count, type = 0;
    if (::RegQueryValueExA(hKey, "Count", NULL, &type, (BYTE*)&count, &size) != ERROR_SUCCESS || type != REG_DWORD)
        return FALSE;
    // The current tools are dropped only once "Count" has been read, so a key without it leaves
    // the list untouched.
    Clear();
    for (DWORD n = 0; n < count; ++n)
    {
        // Command ids are not stored; they are given out again in list order from the start of the
        // range. A stored count larger than the range simply ends the loop when no command is
        // free.
        CBCGUserTool* pTool = CreateNewTool();
        if (!pTool)
            break;
        char name[32];
        snprintf(name, sizeof name, "Label%lu", (unsigned long)n);
        pTool->m_strLabel = ReadString(hKey, name);
        snprintf(name, sizeof name, "Command%lu", (unsigned long)n);
        pTool->m_strCommand = ReadString(hKey, name);
        snprintf(name, sizeof name, "Arguments%lu", (unsigned long)n);
        pTool->m_strArguments = ReadString(hKey, name);
        snprintf(name, sizeof name, "Directory%lu", (unsigned long)n);
        pTool->m_strInitialDirectory = ReadString(hKey, name);
    }
    return TRUE;
}

BOOL CBCGUserToolsManager::SaveState(HKEY hKey) const
{
    DWORD count = (DWORD)m_tools.size();
    if (::RegSetValueExA(hKey, "Count", 0, REG_DWORD, (const BYTE*)&count, sizeof count) != ERROR_SUCCESS)
        return FALSE;
    // Entries left from a longer earlier list are not deleted, but LoadState reads only as many as
    // "Count" says.
    for (DWORD n = 0; n < count; ++n)
    {
        char name[32];
        snprintf(name, sizeof name, "Label%lu", (unsigned long)n);
        WriteString(hKey, name, m_tools[n]->m_strLabel);
        snprintf(name, sizeof name, "Command%lu", (unsigned long)n);
        WriteString(hKey, name, m_tools[n]->m_strCommand);
        snprintf(name, sizeof name, "Arguments%lu", (unsigned long)n);
        WriteString(hKey, name, m_tools[n]->m_strArguments);
        snprintf(name, sizeof name, "Directory%lu", (unsigned long)n);
        WriteString(hKey, name, m_tools[n]->m_strInitialDirectory);
    }
    return TRUE;
}

// ---- shortcut keys ----

namespace {
// The key part of an entry (what makes two entries the same key).
bool SameKey(const ACCEL& a, const ACCEL& b)
{
    // FNOINVERT is left out because it does not affect which key is pressed. FVIRTKEY is included
    // because it decides whether the key field is a virtual key code or a character.
    const BYTE mask = FVIRTKEY | FSHIFT | FCONTROL | FALT;
    return a.key == b.key && (a.fVirt & mask) == (b.fVirt & mask);
}
} // namespace

CBCGKeyboardManager::~CBCGKeyboardManager()
{
    if (m_hOwnTable)
        ::DestroyAcceleratorTable(m_hOwnTable);
}

std::vector<ACCEL> CBCGKeyboardManager::EntriesOf(HACCEL hAccel)
{
    // The first call, without a buffer, only returns the number of entries. A null table gives an
    // empty list.
    std::vector<ACCEL> keys;
    int count = hAccel ? ::CopyAcceleratorTableA(hAccel, NULL, 0) : 0;
    if (count > 0)
    {
        keys.resize(count);
        ::CopyAcceleratorTableA(hAccel, keys.data(), count);
    }
    return keys;
}

std::vector<ACCEL> CBCGKeyboardManager::GetKeys(CFrameWnd* pFrame, UINT nCmd) const
{
    std::vector<ACCEL> keys;
    for (const ACCEL& key : EntriesOf(pFrame->m_hAccelTable))
        if (key.cmd == nCmd)
            keys.push_back(key);
    return keys;
}

// Makes the given entries the frame's table and marks them as the user's. An empty list becomes a
// null handle, because an accelerator table cannot be created without entries.
void CBCGKeyboardManager::Apply(CFrameWnd* pFrame, const std::vector<ACCEL>& keys)
{
    HACCEL hTable = keys.empty() ? NULL : ::CreateAcceleratorTableA((ACCEL*)keys.data(), (int)keys.size());
    // The new table is created before anything is given up, so on failure the frame keeps its
    // working keys.
    if (!keys.empty() && !hTable)
        return;
    // The frame is switched over before the former table is destroyed, so it never holds a dead
    // handle. Only tables made here are destroyed; the one loaded from the resource is not
    // m_hOwnTable.
    pFrame->m_hAccelTable = hTable;
    if (m_hOwnTable)
        ::DestroyAcceleratorTable(m_hOwnTable);
    m_hOwnTable = hTable;
    m_keys = keys;
    m_bChanged = TRUE;
}

BOOL CBCGKeyboardManager::AssignKey(CFrameWnd* pFrame, const ACCEL& key)
{
    if (!pFrame || !key.key || !key.cmd)
        return FALSE;
    // The table is rebuilt without the entry for this key, whatever its command, and the new one
    // is appended. With virtual keys Ctrl+S for 10 and Ctrl+O for 11, assigning Ctrl+S to 20 gives
    // Ctrl+O for 11, Ctrl+S for 20.
    std::vector<ACCEL> keys;
    for (const ACCEL& entry : EntriesOf(pFrame->m_hAccelTable))
        if (!SameKey(entry, key))
            keys.push_back(entry);
    ACCEL added = key;
    added.fVirt |= FVIRTKEY | FNOINVERT;
    keys.push_back(added);
    Apply(pFrame, keys);
    return TRUE;
}

BOOL CBCGKeyboardManager::RemoveKey(CFrameWnd* pFrame, const ACCEL& key)
{
    if (!pFrame)
        return FALSE;
    std::vector<ACCEL> keys;
    BOOL found = FALSE;
    // Key and command must both match, so a key that now belongs to another command stays.
    for (const ACCEL& entry : EntriesOf(pFrame->m_hAccelTable))
        if (SameKey(entry, key) && entry.cmd == key.cmd)
            found = TRUE;
        else
            keys.push_back(entry);
    // A miss must not reach Apply, which would mark the keys as changed and have them stored.
    if (found)
        Apply(pFrame, keys);
    return found;
}

void CBCGKeyboardManager::ResetAll(CFrameWnd* pFrame, UINT nIDResource)
{
    if (m_hOwnTable)
        ::DestroyAcceleratorTable(m_hOwnTable);
    m_hOwnTable = NULL;
    m_keys.clear();
    // With the flag cleared, the next SaveState deletes the stored value, so the reset also holds
    // after a restart.
    m_bChanged = FALSE;
    pFrame->m_hAccelTable = ::LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
}

CString CBCGKeyboardManager::KeyName(const ACCEL& key)
{
    CString name;
    if (key.fVirt & FCONTROL)
        name += "Ctrl+";
    if (key.fVirt & FSHIFT)
        name += "Shift+";
    if (key.fVirt & FALT)
        name += "Alt+";
    char text[64] = "";
    if (!(key.fVirt & FVIRTKEY))
        text[0] = (char)key.key;
    else
    {
        // The key's name from its scan code; extended keys (arrows, Insert, ...) need bit 24.
        UINT scan = ::MapVirtualKeyA(key.key, 0);
        // GetKeyNameText expects the layout of a key message's lParam, with the scan code from bit
        // 16: F8 has scan code 0x42, giving 0x420000. Without bit 24, Insert would be named as its
        // numeric keypad twin.
        LONG lParam = (LONG)(scan << 16);
        if ((key.key >= VK_PRIOR && key.key <= VK_HELP) || key.key == VK_DIVIDE)
            lParam |= 1 << 24;
        if (!::GetKeyNameTextA(lParam, text, sizeof text))
            wsprintfA(text, "#%u", key.key);
    }
    return name + text;
}

BOOL CBCGKeyboardManager::LoadState(HKEY hKey, CFrameWnd* pFrame)
{
    // The size is queried first and must be a whole number of ACCEL entries, at most 4096 of them.
    // Size 0 is valid: it means the user removed every key, and Apply then leaves the frame
    // without a table.
    DWORD type = 0, size = 0;
    if (!pFrame || ::RegQueryValueExA(hKey, "Accelerators", NULL, &type, NULL, &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size % sizeof(ACCEL) != 0 || size > 4096 * sizeof(ACCEL))
        return FALSE;
    std::vector<ACCEL> keys(size / sizeof(ACCEL));
    if (size && ::RegQueryValueExA(hKey, "Accelerators", NULL, &type, (BYTE*)keys.data(), &size) != ERROR_SUCCESS)
        return FALSE;
    Apply(pFrame, keys);
    return TRUE;
}

BOOL CBCGKeyboardManager::SaveState(HKEY hKey) const
{
    // Nothing is stored while the keys are those of the resource.
    if (!m_bChanged)
    {
        ::RegDeleteValueA(hKey, "Accelerators");
        return TRUE;
    }
    return ::RegSetValueExA(hKey, "Accelerators", 0, REG_BINARY, (const BYTE*)m_keys.data(),
                            (DWORD)(m_keys.size() * sizeof(ACCEL))) == ERROR_SUCCESS;
}

// ---- popup menus ----

BOOL CBCGContextMenuManager::ShowPopupMenu(HMENU hMenuPopup, int x, int y, CWnd* pWndOwner)
{
    if (!hMenuPopup || !pWndOwner)
        return FALSE;
    // The coordinates are screen coordinates, and the call returns when the menu closes. Without
    // TPM_RETURNCMD the choice reaches the owner as a WM_COMMAND message, so the result does not
    // tell which item was picked.
    return ::TrackPopupMenu(hMenuPopup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, pWndOwner->m_hWnd, NULL);
}

// ---- workspace ----

CBCGWorkspace::CBCGWorkspace() {}

CBCGWorkspace::~CBCGWorkspace() {}

CBCGWorkspace* BCGGetWorkspace()
{
    // The application class has CWinApp and CBCGWorkspace as separate bases, so only a
    // dynamic_cast can cross from one to the other; it gives NULL when the application lacks the
    // workspace base.
    return dynamic_cast<CBCGWorkspace*>(AfxGetApp());
}

void CBCGWorkspace::SetRegistryBase(const char* pszSectionName)
{
    m_strRegSection = pszSectionName;
}

CString CBCGWorkspace::GetRegSectionPath(const char* pszSub) const
{
    // The application object must exist. With registry key "Key", profile "App", base "Base" and
    // sub "Bars" the path is Software\Key\App\Base\Bars; an empty base or sub is left out together
    // with its backslash.
    CWinApp* pApp = AfxGetApp();
    CString path = "Software\\" + pApp->m_strRegistryKey + "\\" + pApp->m_strProfileName;
    if (!m_strRegSection.IsEmpty())
        path += "\\" + m_strRegSection;
    if (pszSub && *pszSub)
        path += CString("\\") + pszSub;
    return path;
}

BOOL CBCGWorkspace::InitContextMenuManager()
{
    if (!g_pContextMenuManager)
        g_pContextMenuManager = new CBCGContextMenuManager;
    return TRUE;
}

BOOL CBCGWorkspace::InitKeyboardManager()
{
    if (!g_pKeyboardManager)
        g_pKeyboardManager = new CBCGKeyboardManager;
    return TRUE;
}

BOOL CBCGWorkspace::EnableUserTools(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast,
                                    const CRuntimeClass* pToolRTC)
{
    // A second call changes nothing and keeps the first command range, unlike the Init methods,
    // which report success when their manager already exists.
    if (g_pUserToolsManager)
        return FALSE;
    g_pUserToolsManager = new CBCGUserToolsManager(uiCmdToolsDummy, uiCmdFirst, uiCmdLast, pToolRTC);
    return TRUE;
}

BOOL CBCGWorkspace::LoadState(CBCGFrameWnd* pFrame)
{
    HKEY hKey;
    if (g_pUserToolsManager &&
        ::RegOpenKeyExA(HKEY_CURRENT_USER, GetRegSectionPath("UserTools"), 0, KEY_READ, &hKey) == ERROR_SUCCESS)
    {
        g_pUserToolsManager->LoadState(hKey);
        ::RegCloseKey(hKey);
    }
    if (g_pKeyboardManager && pFrame &&
        ::RegOpenKeyExA(HKEY_CURRENT_USER, GetRegSectionPath("Keyboard"), 0, KEY_READ, &hKey) == ERROR_SUCCESS)
    {
        g_pKeyboardManager->LoadState(hKey, pFrame);
        ::RegCloseKey(hKey);
    }
    // The result speaks for the bars alone: missing tool or keyboard keys are normal on a first
    // start and leave the defaults in place.
    return pFrame ? pFrame->LoadBarState(GetRegSectionPath("Bars")) : TRUE;
}

BOOL CBCGWorkspace::SaveState(CBCGFrameWnd* pFrame)
{
    HKEY hKey;
    if (g_pUserToolsManager && ::RegCreateKeyExA(HKEY_CURRENT_USER, GetRegSectionPath("UserTools"), 0, NULL, 0,
                                                 KEY_WRITE, NULL, &hKey, NULL) == ERROR_SUCCESS)
    {
        g_pUserToolsManager->SaveState(hKey);
        ::RegCloseKey(hKey);
    }
    // The key is opened even when no shortcut was changed, because the manager must then delete a
    // value stored earlier.
    if (g_pKeyboardManager && ::RegCreateKeyExA(HKEY_CURRENT_USER, GetRegSectionPath("Keyboard"), 0, NULL, 0,
                                                KEY_WRITE, NULL, &hKey, NULL) == ERROR_SUCCESS)
    {
        g_pKeyboardManager->SaveState(hKey);
        ::RegCloseKey(hKey);
    }
    return pFrame ? pFrame->SaveBarState(GetRegSectionPath("Bars")) : TRUE;
}

// Call it once the frame no longer translates keys, since deleting the keyboard manager destroys
// the table the frame may be using. Resetting the pointers makes a repeated call harmless and lets
// the managers be created anew.
void BCGCBCleanUp()
{
    delete g_pUserToolsManager;
    g_pUserToolsManager = nullptr;
    delete g_pContextMenuManager;
    g_pContextMenuManager = nullptr;
    delete g_pKeyboardManager;
    g_pKeyboardManager = nullptr;
}

// Checks of a project before it is built.
#include "build_engine.h"
#include "build_log.h"
#include "engine_strings.h"
#include "dataarray.h"
#include "paths.h"
#include "titlemacro.h"
#include "versionrecords.h"

namespace {

const char kNameForbidden[] = "\\/:*?<>|\"";
const char kFolderForbidden[] = "/:*?<>|\"";

void LogString(CBuildLog* log, UINT id)
{
    if (log) {
        CString text;
        text.LoadString(id);
        log->AddLine(text);
    }
}

void LogText(CBuildLog* log, const char* text)
{
    if (log)
        log->AddLine(text);
}

// A warning or an error that no message box names: a line that an unattended build says on the
// standard error as well.
void LogNotice(CBuildLog* log, const char* text)
{
    if (log)
        log->AddNotice(text);
}

void LogNotice(CBuildLog* log, UINT id)
{
    CString text;
    text.LoadString(id);
    LogNotice(log, (LPCSTR)text);
}

// A text of several lines (a message box's text) as one log line per line: a line break inside
// a line of the build log shows as a box.
void LogLines(CBuildLog* log, const CString& text)
{
    int start = 0;
    while (start <= text.GetLength()) {
        int end = text.Find('\n', start);
        if (end < 0)
            end = text.GetLength();
        CString line = text.Mid(start, end - start);
        line.TrimRight("\r");
        LogText(log, line);
        start = end + 1;
    }
}

// Where an installation program places a shortcut, and how long that folder's path is on a
// usual computer. The bound is the per-user folder of Windows Vista and later for a user name of
// 20 characters, the longest that Windows accepts: the longest of the usual locations (the
// folders for all users, and those of Windows XP, are shorter), so that a shortcut that fits
// there fits for every user. For the Programs folder:
// C:\Users\<20 characters>\AppData\Roaming\Microsoft\Windows\Start Menu\Programs.
struct ShortcutPlace
{
    const char* prefix;
    BOOL whole;    // the prefix is the whole folder text (no sub-folder behind it)
    int length;    // characters of the location's folder
};
const ShortcutPlace kShortcutPlaces[] = {
    {"#Start Menu#", FALSE, 74},
    {"#Startup#", TRUE, 91},
    {"#QuickLaunch#", TRUE, 86},
    {"#Desktop#", FALSE, 37},
};
const int kProgramsFolderLength = 83;
// The longest path that a shortcut file can have (a path buffer holds MAX_PATH characters with
// its terminating zero).
const int kShortcutPathLimit = MAX_PATH - 1;

// The length that the path of a shortcut file can reach on the end user's computer, as the
// installation program forms it: the location's folder, the sub-folder, the name and ".lnk".
int ShortcutPathLength(const CString& folderText, const CString& name)
{
    int base = kProgramsFolderLength;
    CString sub = folderText;
    for (const ShortcutPlace& place : kShortcutPlaces) {
        int n = lstrlenA(place.prefix);
        if (place.whole ? folderText.CompareNoCase(place.prefix) == 0
                        : folderText.Left(n).CompareNoCase(place.prefix) == 0) {
            base = place.length;
            sub = folderText.Mid(n);
            if (!sub.IsEmpty() && sub[0] == '\\')
                sub = sub.Mid(1);
            break;
        }
    }
    sub.TrimRight("\\");
    return base + (sub.IsEmpty() ? 0 : 1 + sub.GetLength()) + 1 + name.GetLength() + 4;
}

// Adds a warning line for each folder of the list (separated by ";", as the installation program
// reads it) in which the shortcut's path may be too long. Title macros are expanded first, as
// the build does.
void CheckShortcutPaths(CStringArray& warnings, const CData& version, CString folders, CString name)
{
    ExpandTitleMacro(folders, version.m_strTitle);
    ExpandTitleMacro(name, version.m_strTitle);
    int start = 0;
    for (;;) {
        int end = folders.Find(';', start);
        if (end < 0 && start == folders.GetLength() && start > 0)
            break; // an empty last part ends the list
        CString folder = end < 0 ? folders.Mid(start) : folders.Mid(start, end - start);
        int length = ShortcutPathLength(folder, name);
        if (length > kShortcutPathLimit) {
            CString shown = folder.IsEmpty() ? name : folder + "\\" + name;
            CString format, line;
            format.LoadString(IDS_BUILD_SHORTCUT_TOO_LONG);
            line.Format(format, (LPCSTR)shown, length, kShortcutPathLimit);
            // Once, however many versions or files name the same shortcut.
            BOOL known = FALSE;
            for (INT_PTR i = 0; i < warnings.GetSize() && !known; i++)
                known = warnings[i] == line;
            if (!known)
                warnings.Add(line);
        }
        if (end < 0)
            break;
        start = end + 1;
    }
}

// Shows message id formatted with the text when the text holds a forbidden character.
BOOL RefuseText(const CString& text, const char* forbidden, UINT id)
{
    if (text.FindOneOf(forbidden) < 0)
        return FALSE;
    CString format, message;
    format.LoadString(id);
    message.Format(format, (LPCSTR)text);
    AfxMessageBox(message, MB_OK | MB_ICONSTOP);
    return TRUE;
}

// The shortcut name or folder as the installation program gets it: with the title macro
// expanded, so that a title that holds a forbidden character is caught where it lands.
CString WithTitle(CString text, const CData& version)
{
    ExpandTitleMacro(text, version.m_strTitle);
    return text;
}

// The path macros that the installation program replaces by a full path. "#Date#" gives a number,
// an unknown token nothing, and the shortcut-folder tokens are no folders outside a shortcut's
// folder: a destination that begins with one of them would be relative.
const char* const kFolderMacros[] = {
    "#Windows#",   "#System#",      "#TempDir#",      "#CommonFiles#",     "#Program Files#",
    "#MyDocuments#", "#AppData#",   "#LocalAppData#", "#AllUsersAppData#", "#UserDir#",
    "#AllUsersDir#", "#InstallDir#", "#SourceDir#",
};

// Whether the installation program can place files in the custom destination folder on any
// computer: it begins with a folder macro, or it is a full path as the installation program
// itself requires after expanding the macros (a drive with its root, a network share). Any other
// folder (relative, "\Folder" on the current drive, "C:Folder" in the drive's current folder,
// empty) would depend on the folder that the installation program happens to be in, and it
// refuses such a folder.
BOOL IsPlaceableFolder(const CString& folder)
{
    for (const char* macro : kFolderMacros)
        if (folder.Left(lstrlenA(macro)).CompareNoCase(macro) == 0)
            return TRUE;
    return IsFullPath(folder);
}

BOOL InVersionLists(const CData& version, const CString& path)
{
    for (INT_PTR n = 0; n < version.m_fileLists.GetSize(); n++)
        if (version.m_fileLists[n]->Find(path))
            return TRUE;
    return FALSE;
}

// A menu folder that names one folder of its own (not a list, not a special folder); an empty
// one is the programs folder itself.
BOOL IsCountedFolder(const CString& folder)
{
    if (folder.FindOneOf(",;") >= 0)
        return FALSE;
    return folder.CompareNoCase("#Start Menu#") != 0 && folder.CompareNoCase("#Startup#") != 0 &&
           folder.CompareNoCase("#QuickLaunch#") != 0;
}

// A template without a single control: its dialogs could not be captured (no display), and an
// installer built from it would show a wizard without pages.
BOOL HasNoWizardControls(const CInstWizTemplate& tpl)
{
    if (tpl.m_barControls.GetSize())
        return FALSE;
    for (INT_PTR i = 0; i < tpl.m_pages.GetSize(); i++)
        if (tpl.m_pages[i]->m_controls.GetSize() || tpl.m_pages[i]->m_topControls.GetSize())
            return FALSE;
    return TRUE;
}

} // namespace

BOOL ValidateProject(CDataArray* project, CBuildLog* log)
{
    if (HasNoWizardControls(project->m_template)) {
        LogString(log, IDS_BUILD_NO_WIZARD_LAYOUT);
        AfxMessageBox(IDS_BUILD_NO_WIZARD_LAYOUT, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    const CDataList& versions = project->m_versions;

    // Errors.
    BOOL error = FALSE;
    BOOL samePathHeader = FALSE;
    for (INT_PTR v = 0; v < versions.GetSize(); v++) {
        const CData& version = *versions[v];
        const CFolderLists& lists = version.m_fileLists;
        for (INT_PTR a = 0; a < lists.GetSize(); a++)
            for (INT_PTR b = a + 1; b < lists.GetSize(); b++)
                for (INT_PTR i = 0; i < lists[a]->GetSize(); i++) {
                    const CFileItem& x = *lists[a]->GetAt(i);
                    if (!lists[b]->Find(x.m_strPath))
                        continue;
                    if (!samePathHeader) {
                        LogNotice(log, IDS_BUILD_SAME_PATH);
                        samePathHeader = TRUE;
                    }
                    LogNotice(log, x.m_strPath);
                    error = TRUE;
                }
    }
    for (INT_PTR v = 0; v < versions.GetSize(); v++) {
        const CData& version = *versions[v];
        for (INT_PTR n = 0; n < version.m_fileLists.GetSize(); n++) {
            const CFileItemArray& list = *version.m_fileLists[n];
            for (INT_PTR i = 0; i < list.GetSize(); i++) {
                const CFileItem& item = *list[i];
                if (!item.m_strMenuName.IsEmpty() && !item.m_strIconFile.IsEmpty() &&
                    !InVersionLists(version, item.m_strIconFile)) {
                    LogNotice(log, IDS_BUILD_ICON_NOT_IN_SOURCE);
                    LogNotice(log, item.m_strIconFile);
                    error = TRUE;
                }
                if (!item.m_strDesktopName.IsEmpty() && !item.m_strDesktopIcon.IsEmpty() &&
                    !InVersionLists(version, item.m_strDesktopIcon)) {
                    LogNotice(log, IDS_BUILD_ICON_NOT_IN_SOURCE);
                    LogNotice(log, item.m_strDesktopIcon);
                    error = TRUE;
                }
            }
        }
    }
    if (error) {
        AfxMessageBox(IDS_BUILD_CANNOT_BUILD, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // Registry keys the uninstaller could not take (the Uninstall entry is named by the title).
    for (INT_PTR v = 0; v < versions.GetSize(); v++) {
        CString overlong;
        if (FindOverlongRegistryKey(*versions[v], overlong)) {
            CString message = OverlongRegistryKeyMessage(*versions[v], overlong);
            LogLines(log, message);
            AfxMessageBox(message, MB_OK | MB_ICONSTOP);
            return FALSE;
        }
    }

    // Texts that cannot be shortcut names or folders; warnings are gathered on the way.
    BOOL uninstFolderEmpty = FALSE, foldersDiffer = FALSE, uninstFolderDiffers = FALSE;
    BOOL haveFirstFolder = FALSE;
    CString firstFolder;
    CStringArray longShortcuts;
    for (INT_PTR v = 0; v < versions.GetSize(); v++) {
        const CData& version = *versions[v];
        BOOL uninstShortcut =
            !version.m_strUninstallerName.IsEmpty() && !version.m_strUninstallerShortcut.IsEmpty();
        if (uninstShortcut) {
            if (RefuseText(WithTitle(version.m_strUninstallerShortcut, version), kNameForbidden,
                           IDS_BUILD_BAD_ICON_NAME))
                return FALSE;
            if (version.m_strUninstallerFolder.IsEmpty())
                uninstFolderEmpty = TRUE;
            else if (RefuseText(WithTitle(version.m_strUninstallerFolder, version),
                                kFolderForbidden, IDS_BUILD_BAD_ICON_FOLDER))
                return FALSE;
            CheckShortcutPaths(longShortcuts, version, version.m_strUninstallerFolder,
                               version.m_strUninstallerShortcut);
        }
        for (INT_PTR n = 0; n < version.m_fileLists.GetSize(); n++) {
            const CFileItemArray& list = *version.m_fileLists[n];
            for (INT_PTR i = 0; i < list.GetSize(); i++) {
                const CFileItem& item = *list[i];
                // A file that is not installed stays beside the installation program.
                if (item.m_nDestination == FDEST_OTHER && !(item.m_dwFlags & FIO_NOINSTALL)) {
                    CString folder = WithTitle(item.m_strCustomDest, version);
                    if (!IsPlaceableFolder(folder)) {
                        CString format, message;
                        format.LoadString(IDS_BUILD_BAD_CUSTOM_FOLDER);
                        message.Format(format, (LPCSTR)item.m_strPath, (LPCSTR)folder);
                        LogLines(log, message);
                        AfxMessageBox(message, MB_OK | MB_ICONSTOP);
                        return FALSE;
                    }
                }
                // The installation program makes no desktop shortcut whose name holds a folder,
                // a drive or a character that a file name cannot have.
                if (!item.m_strDesktopName.IsEmpty()) {
                    if (RefuseText(WithTitle(item.m_strDesktopName, version), kNameForbidden,
                                   IDS_BUILD_BAD_ICON_NAME))
                        return FALSE;
                    CheckShortcutPaths(longShortcuts, version, "#Desktop#", item.m_strDesktopName);
                }
                if (item.m_strMenuName.IsEmpty())
                    continue;
                if (RefuseText(WithTitle(item.m_strMenuName, version), kNameForbidden,
                               IDS_BUILD_BAD_ICON_NAME))
                    return FALSE;
                if (!item.m_strMenuFolder.IsEmpty() &&
                    RefuseText(WithTitle(item.m_strMenuFolder, version), kFolderForbidden,
                               IDS_BUILD_BAD_ICON_FOLDER))
                    return FALSE;
                CheckShortcutPaths(longShortcuts, version, item.m_strMenuFolder, item.m_strMenuName);
                if (!IsCountedFolder(item.m_strMenuFolder))
                    continue;
                if (!haveFirstFolder) {
                    firstFolder = item.m_strMenuFolder;
                    haveFirstFolder = TRUE;
                } else if (item.m_strMenuFolder.CompareNoCase(firstFolder) != 0) {
                    foldersDiffer = TRUE;
                }
                if (uninstShortcut && !version.m_strUninstallerFolder.IsEmpty() &&
                    item.m_strMenuFolder.CompareNoCase(version.m_strUninstallerFolder) != 0)
                    uninstFolderDiffers = TRUE;
            }
        }
    }

    // Warnings.
    if (uninstFolderEmpty)
        LogNotice(log, IDS_BUILD_UNINST_FOLDER_EMPTY);
    if (foldersDiffer)
        LogNotice(log, IDS_BUILD_FOLDERS_DIFFER);
    if (uninstFolderDiffers)
        LogNotice(log, IDS_BUILD_UNINST_FOLDER_DIFF);
    // The installation program skips a shortcut that it cannot make, and says nothing: the
    // author hears of it here.
    for (INT_PTR i = 0; i < longShortcuts.GetSize(); i++)
        LogNotice(log, longShortcuts[i]);
    if (uninstFolderEmpty || foldersDiffer || uninstFolderDiffers || longShortcuts.GetSize())
        return AfxMessageBox(IDS_BUILD_WARNINGS_CONTINUE, MB_YESNO | MB_ICONQUESTION) == IDYES;
    return TRUE;
}

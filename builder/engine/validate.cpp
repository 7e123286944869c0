// Checks of a project before it is built.
#include "build_engine.h"
#include "build_log.h"
#include "engine_strings.h"
#include "dataarray.h"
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
                        LogString(log, IDS_BUILD_SAME_PATH);
                        samePathHeader = TRUE;
                    }
                    LogText(log, x.m_strPath);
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
                    LogString(log, IDS_BUILD_ICON_NOT_IN_SOURCE);
                    LogText(log, item.m_strIconFile);
                    error = TRUE;
                }
                if (!item.m_strDesktopName.IsEmpty() && !item.m_strDesktopIcon.IsEmpty() &&
                    !InVersionLists(version, item.m_strDesktopIcon)) {
                    LogString(log, IDS_BUILD_ICON_NOT_IN_SOURCE);
                    LogText(log, item.m_strDesktopIcon);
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
            CString message = OverlongRegistryKeyMessage(overlong);
            LogText(log, message);
            AfxMessageBox(message, MB_OK | MB_ICONSTOP);
            return FALSE;
        }
    }

    // Texts that cannot be shortcut names or folders; warnings are gathered on the way.
    BOOL uninstFolderEmpty = FALSE, foldersDiffer = FALSE, uninstFolderDiffers = FALSE;
    BOOL haveFirstFolder = FALSE;
    CString firstFolder;
    for (INT_PTR v = 0; v < versions.GetSize(); v++) {
        const CData& version = *versions[v];
        BOOL uninstShortcut =
            !version.m_strUninstallerName.IsEmpty() && !version.m_strUninstallerShortcut.IsEmpty();
        if (uninstShortcut) {
            if (RefuseText(version.m_strUninstallerShortcut, kNameForbidden, IDS_BUILD_BAD_ICON_NAME))
                return FALSE;
            if (version.m_strUninstallerFolder.IsEmpty())
                uninstFolderEmpty = TRUE;
            else if (RefuseText(version.m_strUninstallerFolder, kFolderForbidden,
                                IDS_BUILD_BAD_ICON_FOLDER))
                return FALSE;
        }
        for (INT_PTR n = 0; n < version.m_fileLists.GetSize(); n++) {
            const CFileItemArray& list = *version.m_fileLists[n];
            for (INT_PTR i = 0; i < list.GetSize(); i++) {
                const CFileItem& item = *list[i];
                if (item.m_strMenuName.IsEmpty())
                    continue;
                if (RefuseText(item.m_strMenuName, kNameForbidden, IDS_BUILD_BAD_ICON_NAME))
                    return FALSE;
                if (!item.m_strMenuFolder.IsEmpty() &&
                    RefuseText(item.m_strMenuFolder, kFolderForbidden, IDS_BUILD_BAD_ICON_FOLDER))
                    return FALSE;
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
        LogString(log, IDS_BUILD_UNINST_FOLDER_EMPTY);
    if (foldersDiffer)
        LogString(log, IDS_BUILD_FOLDERS_DIFFER);
    if (uninstFolderDiffers)
        LogString(log, IDS_BUILD_UNINST_FOLDER_DIFF);
    if (uninstFolderEmpty || foldersDiffer || uninstFolderDiffers)
        return AfxMessageBox(IDS_BUILD_WARNINGS_CONTINUE, MB_YESNO | MB_ICONQUESTION) == IDYES;
    return TRUE;
}

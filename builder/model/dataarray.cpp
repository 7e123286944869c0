/*
 * Keeps a project's settings, versions and wizard template together and takes them through
 * defaults, copying and template files. Construction and Reset share SetDefaults, while the
 * template gets its defaults through its own Init. The copy constructor relies on the assignment
 * operator, so a field left out there is missing from both kinds of copy. Export and import hand
 * the template to its own file routines, and the folder of the last export is kept for the rest of
 * the run.
 */
#include "dataarray.h"

#include <string.h>
#include "relpath.h"
#include "wizardres.h"

IMPLEMENT_DYNCREATE(CDataArray, CObject)

namespace {
// Folder of the previous template export of this run.
CString g_strLastExportFolder;
}

void GetDefaultTitleFont(LOGFONTA& lf)
{
    ZeroMemory(&lf, sizeof lf);
    // A positive height asks for the height of the whole character cell.
    lf.lfHeight = 50;
    lf.lfWeight = FW_HEAVY;
    lf.lfItalic = 1;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = PROOF_QUALITY;
    lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
}

CDataArray::CDataArray() : m_bBatch(0)
{
    GetDefaultTitleFont(m_titleFont);
    SetDefaults();
}

// Copying the template here skips its default constructor, which captures dialogs and may read a
// template file; the assignment then fills the other fields.
CDataArray::CDataArray(const CDataArray& src)
    : CObject(), m_template(src.m_template), m_dwAttachedSize(0) // no built-in template to make
{
    *this = src;
}

// Everything that Reset sets, but the template (which constructs with its defaults).
void CDataArray::SetDefaults()
{
    m_nCurrent = 0;
    m_strBkdTitle.LoadString(IDS_MYPRODUCT);
    m_nWindowMode = WINMODE_SMALL;
    m_nReserved = 1;
    m_dwMaxPartSize = 0;
    m_dwCompression = 0;
    m_dwUninstallOthers = 0;
    m_crShadow = 0;
    m_crText = 0xFFFFFF;
    m_crBack1 = 0xFF0000;
    m_crBack2 = 0;
    m_dwWindowFlags = WF_DEFAULT;
    // Emptied first, so that a second Reset leaves three entries and not six.
    m_pageOrder.RemoveAll();
    m_pageOrder.Add(0);
    m_pageOrder.Add(1);
    m_pageOrder.Add(2);
    m_versions.RemoveAll();
    m_bitmaps.RemoveAll();
    m_strInstallerIcon.Empty();
    m_strUninstallerIcon.Empty();
    m_strAttachedFile.Empty();
    m_strOutputPath.Empty();
    for (CString& s : m_strReserved)
        s.Empty();
    m_pAttachedData.reset();
    m_dwAttachedSize = 0;
}

void CDataArray::Reset()
{
    SetDefaults();
    m_template.Init(IDS_DEFAULT);
}

CDataArray& CDataArray::operator=(const CDataArray& src)
{
    // Without this test the reset below would free the source's own attached data before it is
    // copied.
    if (&src == this)
        return *this;
    m_versions = src.m_versions;
    m_nCurrent = src.m_nCurrent;
    m_template = src.m_template;
    m_pageOrder.Copy(src.m_pageOrder);
    m_nWindowMode = src.m_nWindowMode;
    m_bitmaps = src.m_bitmaps;
    m_strBkdTitle = src.m_strBkdTitle;
    m_titleFont = src.m_titleFont;
    m_crShadow = src.m_crShadow;
    m_crText = src.m_crText;
    m_crBack1 = src.m_crBack1;
    m_crBack2 = src.m_crBack2;
    m_dwWindowFlags = src.m_dwWindowFlags;
    m_dwUninstallOthers = src.m_dwUninstallOthers;
    m_strAttachedFile = src.m_strAttachedFile;
    m_dwAttachedSize = src.m_dwAttachedSize;
    // The buffer has a single owner, so a copy needs its own; without data, or with size 0, it
    // stays null.
    m_pAttachedData.reset();
    if (src.m_pAttachedData && src.m_dwAttachedSize) {
        m_pAttachedData.reset(new BYTE[src.m_dwAttachedSize]);
        memcpy(m_pAttachedData.get(), src.m_pAttachedData.get(), src.m_dwAttachedSize);
    }
    for (int i = 0; i < 4; i++)
        m_strReserved[i] = src.m_strReserved[i];
    m_strInstallerIcon = src.m_strInstallerIcon;
    m_strUninstallerIcon = src.m_strUninstallerIcon;
    m_strOutputPath = src.m_strOutputPath;
    m_nReserved = src.m_nReserved;
    m_dwMaxPartSize = src.m_dwMaxPartSize;
    m_dwCompression = src.m_dwCompression;
    m_bBatch = src.m_bBatch;
    return *this;
}

CData* CDataArray::GetCurrentData() const
{
    // With no versions, index 0 fails the test 0 < 0 and the result is NULL.
    return m_nCurrent >= 0 && m_nCurrent < m_versions.GetSize() ? m_versions.GetAt(m_nCurrent) : NULL;
}

CString GetTemplateExportProposal()
{
    CString name;
    name.LoadString(IDS_TEMPLATE_UNTITLED);
    return (g_strLastExportFolder.IsEmpty() ? GetTemplateFolder() : g_strLastExportFolder) + name;
}

void CDataArray::ExportTemplate()
{
    CString filter;
    filter.LoadString(IDS_TEMPLATE_FILTER);
    CString proposal = GetTemplateExportProposal();
    CString folder = GetFolderOfPath(proposal);
    CFileDialog dlg(FALSE, "qtm", proposal, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
    // The structure keeps only the pointer, so folder has to live until DoModal returns.
    dlg.m_ofn.lpstrInitialDir = folder;
    if (dlg.DoModal() != IDOK)
        return;
    CString path = dlg.GetPathName();
    // Remembered before saving, so the next proposal uses this folder even when the save fails.
    g_strLastExportFolder = GetFolderOfPath(path);
    try {
        m_template.SaveToFile(path);
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    }
}

BOOL CDataArray::ImportTemplate()
{
    CString pattern = GetTemplateFolder() + "*.qtm";
    CFileDialog dlg(TRUE, "qtm", pattern, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    LoadTemplate(dlg.GetPathName());
    return TRUE;
}

void CDataArray::LoadTemplate(const char* pszPath)
{
    m_template.LoadFromFile(pszPath);
}

/*
 * Keeps the author's preferences as integers in the application's profile and runs the dialog that
 * edits them. A section object pairs key names with string table ids, so a value that was never
 * stored is read as the number in its default text. The dialog takes its values from both sections
 * when it is constructed, and they are written back only after OK. Reading and writing go through
 * AfxGetApp(), so the registry key must be set before the first use.
 */
#include "profile.h"

#include <stdlib.h>
#include "app.h"
#include "dialog.h"
#include "resource.h"

namespace {
// The order must match the PREF_ constants and the default ids below, since one index selects both
// key and default.
const char* const kGeneralKeys[3] = {"wizard", "rt_autosave", "v1comp"};
const UINT kGeneralDefaults[3] = {IDS_DEFAULT_WIZARD, IDS_DEFAULT_AUTOSAVE, IDS_DEFAULT_V1COMP};
const char* const kOutputKeys[3] = {"output_ratio", "output_packedsize", "output_originalsize"};
const UINT kOutputDefaults[3] = {IDS_DEFAULT_RATIO, IDS_DEFAULT_PACKED, IDS_DEFAULT_ORIGINAL};
}  // namespace

const CProfileSection g_generalPrefs("General", kGeneralKeys, kGeneralDefaults);
const CProfileSection g_outputPrefs("Output", kOutputKeys, kOutputDefaults);

CProfileSection::CProfileSection(const char* pszSection, const char* const pszKeys[3], const UINT defaultIds[3])
    : m_strSection(pszSection)
{
    // Only the ids are stored, because the global sections are constructed before the application
    // starts; the texts are loaded when a default is asked for.
    for (int i = 0; i < 3; i++) {
        m_strKeys[i] = pszKeys[i];
        m_nDefaultIds[i] = defaultIds[i];
    }
}

int CProfileSection::GetDefault(int nIndex) const
{
    CString text;
    // The text "1" gives 1; an empty or non-numeric text gives 0.
    text.LoadString(m_nDefaultIds[nIndex]);
    return atoi(text);
}

int CProfileSection::GetInt(int nIndex) const
{
    return (int)AfxGetApp()->GetProfileInt(m_strSection, m_strKeys[nIndex], GetDefault(nIndex));
}

void CProfileSection::SetInt(int nIndex, int nValue) const
{
    AfxGetApp()->WriteProfileInt(m_strSection, m_strKeys[nIndex], nValue);
}

namespace {

class CPrefsDlg : public CDialog
{
public:
    CPrefsDlg()
        : CDialog(IDD_PREFERENCES), m_nWizard(g_generalPrefs.GetInt(PREF_WIZARD)),
          m_nRatio(g_outputPrefs.GetInt(PREF_OUTPUT_RATIO)), m_nPacked(g_outputPrefs.GetInt(PREF_OUTPUT_PACKED)),
          m_nOriginal(g_outputPrefs.GetInt(PREF_OUTPUT_ORIGINAL))
    {
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Check(pDX, IDC_PREF_WIZARD, m_nWizard);
        DDX_Check(pDX, IDC_PREF_RATIO, m_nRatio);
        DDX_Check(pDX, IDC_PREF_PACKED, m_nPacked);
        DDX_Check(pDX, IDC_PREF_ORIGINAL, m_nOriginal);
    }

    int m_nWizard, m_nRatio, m_nPacked, m_nOriginal;
};

}  // namespace

BOOL RunPreferencesDialog()
{
    CPrefsDlg dlg;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    // The keys rt_autosave and v1comp have no box in this dialog and keep their stored values.
    g_generalPrefs.SetInt(PREF_WIZARD, dlg.m_nWizard);
    g_outputPrefs.SetInt(PREF_OUTPUT_RATIO, dlg.m_nRatio);
    g_outputPrefs.SetInt(PREF_OUTPUT_PACKED, dlg.m_nPacked);
    g_outputPrefs.SetInt(PREF_OUTPUT_ORIGINAL, dlg.m_nOriginal);
    return TRUE;
}

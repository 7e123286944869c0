// The author's preferences in the application's profile: two sections of three integer keys,
// each with its default in the string table.
#pragma once
#include <windows.h>
#include "cstring.h"

class CProfileSection
{
public:
    CProfileSection(const char* pszSection, const char* const pszKeys[3], const UINT defaultIds[3]);

    // The stored value, or the key's default.
    int GetInt(int nIndex) const;
    void SetInt(int nIndex, int nValue) const;
    // The decimal number of the key's default string.
    int GetDefault(int nIndex) const;

private:
    CString m_strSection;
    CString m_strKeys[3];
    UINT m_nDefaultIds[3];
};

// "General": wizard, rt_autosave, v1comp.
extern const CProfileSection g_generalPrefs;
// "Output": output_ratio, output_packedsize, output_originalsize.
extern const CProfileSection g_outputPrefs;

enum
{
    PREF_WIZARD = 0,
    PREF_OUTPUT_RATIO = 0,
    PREF_OUTPUT_PACKED = 1,
    PREF_OUTPUT_ORIGINAL = 2
};

// The Preferences dialog; TRUE when it was confirmed and the values were written.
BOOL RunPreferencesDialog();

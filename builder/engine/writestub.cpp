// The installer stub of a project.
#include "builder.h"
#include "stub.h"
#include "dataarray.h"
#include "titlemacro.h"

// The caption is text 0 of group 7 of the first version; a project without a version, that group
// or that text gives an empty string.
CString GetStubTitle(const CDataArray& project)
{
    const int TITLE_TEXT_GROUP = 7;
    CString text;
    if (project.m_versions.GetSize() == 0)
        return text;
    const CData* version = project.m_versions[0];
    if (version->m_texts.GetSize() <= TITLE_TEXT_GROUP)
        return text;
    const CStringArray* group = version->m_texts[TITLE_TEXT_GROUP];
    if (group->GetSize() == 0)
        return text;
    // Work on a copy, so that expanding the macro leaves the version's stored text as it is.
    text = (*group)[0];
    ExpandTitleMacro(text, version->m_strTitle);
    return text;
}

uint32_t CBuilder::WriteStub(CFile* pOutput, UINT nStubId, CDataArray* pProject)
{
    return WriteAdaptedStub(pOutput, nStubId, pProject->m_strInstallerIcon, GetStubTitle(*pProject));
}

// Default texts of a version.
#include "data.h"
#include "instwiz.h"
#include "langfile.h"
#include "wizardres.h"

// The texts and usage texts of the string table (the End page's View and Launch lines and the
// more-recent-file question start empty), then the language file "Default.txt" of the
// template folder laid over them when it exists.
void CData::LoadDefaultTexts()
{
    TextGroupList texts, usage;
    LoadDefaultTextGroups(texts, usage);
    SetTextGroups(m_texts, texts);
    SetTextGroups(m_usageTexts, usage);

    CString path = GetTemplateFolder();
    if (path.IsEmpty() || path[path.GetLength() - 1] != '\\')
        path += '\\';
    CString name;
    name.LoadString(IDS_DEFAULT);
    ReadTextsFile(path + name + ".txt");
}

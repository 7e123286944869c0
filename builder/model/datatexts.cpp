// Default texts of a version.
#include "data.h"

// Number of texts in each group: Welcome, Information, License, Directory, Confirmation,
// Installing, End, messages, buttons, uninstaller.
static const int kGroupSizes[TEXT_GROUP_COUNT] = {6, 4, 6, 9, 6, 4, 10, 33, 7, 15};

// Gives every group its number of texts. The texts themselves (string table and the language
// file Default.txt) come with the language-file module, which replaces this function.
void CData::LoadDefaultTexts()
{
    m_texts.SetSize(TEXT_GROUP_COUNT);
    m_usageTexts.SetSize(TEXT_GROUP_COUNT);
    for (int g = 0; g < TEXT_GROUP_COUNT; g++) {
        m_texts[g]->RemoveAll();
        m_usageTexts[g]->RemoveAll();
        m_texts[g]->SetSize(kGroupSizes[g]);
        m_usageTexts[g]->SetSize(kGroupSizes[g]);
    }
}

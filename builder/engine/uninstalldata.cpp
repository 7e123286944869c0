// The uninstaller's texts stream.
#include "uninstalldata.h"

#include "custom_exception.h"
#include "engine_strings.h"
#include "pack_writer.h"
#include "titlemacro.h"
#include "uninstall_data.h"

namespace {

// Expands and checks the texts in a list of its own before anything is written, so a build error
// leaves no part of this record in the output.
const int kUninstallerTextGroup = 9;

}  // namespace

void WriteUninstallTexts(CFile& out, const CData& version)
{
    CStringArray texts;
    if (kUninstallerTextGroup < version.m_texts.GetSize()) {
        const CStringArray& group = *version.m_texts.GetAt(kUninstallerTextGroup);
        for (INT_PTR i = 0; i < group.GetSize(); i++) {
            CString text = group.GetAt(i);
            ExpandTitleMacro(text, version.m_strTitle);
            // Measured after the expansion, because a long title can push a short text over the
            // limit.
            if (text.GetLength() > 0xFFFF) {
                ThrowBuildError(IDS_BUILD_UNINST_TEXT_LONG, (int)i, text.GetLength());
            }
            texts.Add(text);
        }
    }
    if (texts.GetSize() > 0xFFFF) {
        ThrowBuildError(IDS_BUILD_UNINST_TEXT_COUNT);
    }

    CPackWriter writer(&out);
    // Opens the record without a body; the counts and strings then go straight to out, and
    // CloseRecord must come before the end record.
    writer.Write(kRecordTextList, NULL, 0, CPackWriter::kNeverPack);
    PutU16(out, 1);
    PutU16(out, (WORD)texts.GetSize());
    for (INT_PTR i = 0; i < texts.GetSize(); i++)
        PutCountedString(out, texts.GetAt(i));
    writer.CloseRecord();
    writer.WriteHeader(kRecordEnd, 0, 0);
}

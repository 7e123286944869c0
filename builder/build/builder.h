// The builder of one installation program from a project.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "cstring.h"

class CFile;
class CDataArray;

class CBuilder
{
public:
    // Writes the installer stub (resource 500 or 501), restored and adapted to the project, to
    // the output at its current position: the project's installer icon (when set) replaces the
    // stub's icons, and the application title goes into its version texts. Returns the length
    // written, or 0 without writing anything when the stub cannot be restored.
    uint32_t WriteStub(CFile* pOutput, UINT nStubId, CDataArray* pProject);
};

// The title that the stub's version texts show: the first text of text group 7 (the application
// title text) of the project's first version, with the title macro expanded by the version's
// title; empty when the project has no version or the group no text.
CString GetStubTitle(const CDataArray& project);

// Writing the package records that describe the installation program as a whole: the settings
// with the page layouts and their controls, the wizard bitmaps, the full-screen background
// records, the preview selector.
#pragma once
#include <vector>

#include "classlib.h"
#include "dataarray.h"
#include "instwiz.h"
#include "pack_writer.h"

// One control as the package stores it (32 bytes).
void WriteInstWizControl(const CInstWizControl& control, CFile& file);
// Every control of the array, in order.
void WriteInstWizControls(const CInstWizControlArray& controls, CFile& file);

// SetupSettings flags for the project's window mode, window flags and options.
DWORD GetSetupSettingsFlags(const CDataArray& project);

// The SetupSettings record: the head, the button-bar controls and the layout of every written
// page (a page is written when it is the preview page, or when it has main-pane controls and
// occurs in a version's page sequence). The distinct bitmap files of the written pages are
// collected in bitmaps (letter case ignored), in the order in which the pages name them.
void WriteSetupSettings(CPackWriter& writer, const CDataArray& project, int previewPage,
                        CStringArray& bitmaps);

// A bitmap file that the package may carry: it opens, IsCompleteBitmapFile accepts it and
// CloseBitmapGap can place its pixels. The file's bytes, so placed, are returned in data; false
// (and data empty) otherwise.
bool ReadBitmapFile(const char* path, std::vector<BYTE>& data);

// The installation program reads a bitmap's pixels right behind its colour table (or bit-field
// masks; no table above 8 bits per pixel), where the builder's preview reads them at the offset
// that the file header gives. A file accepted by IsCompleteBitmapFile whose pixels lie elsewhere
// (a gap, or a colour table of more than 8 bits per pixel, which neither reader uses) is rewritten
// as file header, information header, table or masks and pixels, with the offset and the file
// size fixed and, above 8 bits per pixel, no colour table counted; a file already so laid out
// stays as it is. False, and the file unchanged, when the stated offset lies inside the table or
// the pixels do not fit behind it.
bool CloseBitmapGap(std::vector<BYTE>& file);

// The WizardBitmaps record of the bitmap list (each stored without its file header; a file that
// is not a complete bitmap keeps offset 0).
void WriteWizardBitmaps(CPackWriter& writer, const CStringArray& bitmaps);

// BackgroundSizes and one BackgroundBitmap per usable entry (a non-empty path naming a complete
// bitmap file); neither record without a usable entry.
void WriteBkdBitmapsToPackage(const CBkdBitmapArray& bitmaps, CPackWriter& writer);

// Empties the destination and appends a copy of every entry of the source, in order.
void CopyBkdBitmapArray(CBkdBitmapArray& destination, const CBkdBitmapArray& source);

// SetupSettings; WizardBitmaps when a written page names a bitmap; in full-screen mode the
// title with its style (when the title is not empty) and the background bitmaps.
void WriteProjectToPackage(CPackWriter& writer, const CDataArray& project, int previewPage);

// The PreviewSelector of a preview package, unpacked: page type (0xFFFF the whole wizard) and
// version index; file is the writer's output file.
void WritePreviewSelector(CPackWriter& writer, CFile& file, WORD pageType, WORD version);

// The part of the uninstall data that the builder prepares for each version's uninstaller entry:
// the uninstaller's texts as a small record stream.
#pragma once
#include "classlib.h"
#include "data.h"

// Writes, unpacked, a TextList record (list count 1, then the version's uninstaller texts in
// index order with the title macro expanded, each as a u16 length and its bytes) followed by an
// end record with flags 0. A text longer than 65,535 bytes stops the build.
void WriteUninstallTexts(CFile& out, const CData& version);

// Deletion by the ExtensionList: files that the product created below its install folder.
#pragma once

#include <stdint.h>

// True when the file name is selected by the list (NUL-terminated items ended by an empty one):
// a first item "*" selects every file; an item whose first byte is 1 selects names without a
// dot; any other item is an extension without its dot, compared without letter case.
bool MatchesExtensionList(const char* name, const uint8_t* list);

// When there is an extension list and the install folder is not protected: deletes the files it
// selects below the install folder and removes the folders that are empty afterwards.
void SweepInstallDir();
// Sweeps the folder at path (a 260-byte buffer, no trailing backslash, given back unchanged):
// full paths throughout, so no change of the current folder is needed. A folder that cannot be
// listed is skipped; links to other places are not followed; protected folders stay.
void SweepDirectory(char* path);

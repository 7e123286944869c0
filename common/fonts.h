// TrueType fonts of Setup and Uninstal: the font's full name from its name table, and adding or
// removing a font with its entry in the system's Fonts key.
#pragma once

const unsigned kFontNameSize = 520;

// The full font name (name id 4) of a TrueType file into name (kFontNameSize bytes); empty when
// the file cannot be read or has no "name" table among its first 40 tables. A Macintosh-platform
// name is taken as it stands (the last one wins); a file with only Windows-platform (Unicode)
// names gets the first of those, converted to the ANSI code page.
void GetTrueTypeFontName(const char* path, char* name);
// Adds the font resource; when the font has a name, sets the value "<name> (TrueType)" of the
// Fonts key to the file's name; tells every top-level window that the fonts changed.
void InstallFont(const char* path);
// Removes the font resource and (when the font has a name) its Fonts value; tells the windows.
void RemoveFont(const char* path);

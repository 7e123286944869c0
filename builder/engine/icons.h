// Icon files (".ico") and the icons of program images: validation of the author's icon files and
// replacement of a program's icon images by those of an icon file.
#pragma once
#include <windows.h>

// Replaces, inside the program image, every icon image for which the icon file has one of the
// same width and depth (48 x 48, 32 x 32 or 16 x 16 with 16 or 256 colours) that fits in the
// image's resource. An icon file that cannot be read shows the file error; one that is not an icon
// file with at least five images shows the invalid-icon message (IDS_INVALID_ICON_FILE); the image
// then keeps its icons.
void ReplaceExeIcons(BYTE* image, DWORD length, const char* iconPath);

// TRUE when the icon file holds at least five images of the accepted kinds. A file that cannot be
// opened shows the file error.
BOOL IsValidIconFile(const char* iconPath);

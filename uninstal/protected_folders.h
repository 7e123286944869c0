// Folders that the uninstaller never removes, even when they are empty.
#pragma once

// True for a path shorter than 4 characters, and for (compared without letter case, a trailing
// backslash ignored): the Windows and System folders; the desktop, the fonts folder, the Start
// menu with its Programs and Startup folders (the common ones too on Windows NT); the
// application-data folders and their Quick Launch folders; the program-files and common-files
// folders; the temporary folder, the documents folder, local application data and the user's
// own folder.
bool IsProtectedFolder(const char* path);

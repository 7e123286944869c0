// Web parts: file data that the package keeps outside the installer, fetched into a download
// folder ("qxtmp%d" in the temporary folder) under the name "<data offset>.bin" from the
// download base of the settings followed by the same name. The internet library is loaded by
// name from the system folder at the first download. A part is used only when it is complete:
// exactly the entry's packed length, received from a server that answered success.
#pragma once

#include <windows.h>
#include <stdint.h>

// Loads the internet library and opens the session once; the session, or null.
void* OpenInternet();
// Closes the session and frees the library (deferred to the end of a running transfer).
void CloseInternet();

// Fetches url into the local file: "file://" locations are copied, others are read through the
// internet library, with the progress moving from progressStart to progressEnd. true only when
// exactly expected bytes arrived (and an HTTP server answered 200); otherwise, also on Cancel,
// the local file is deleted and false returned.
bool DownloadFile(const char* local, const char* url, uint32_t expected, uint32_t progressStart,
                  uint32_t progressEnd);

// The local file of the entry's web part, fetched when it is not there yet: the open file, or
// INVALID_HANDLE_VALUE with error state 16 (or 17 when no download folder can be made; none
// after a Cancel).
HANDLE OpenExternalPart(const uint8_t* entry, uint32_t progressStart, uint32_t progressEnd);
// Deletes the entry's local part (one found unusable is fetched again next time).
void DiscardExternalPart(const uint8_t* entry);

// The part of a "file://" location that names a local file: from the drive letter in front of
// the first ":\" (after turning "/" into "\"), into path (size bytes). false when there is no
// drive letter in front of ":\" or the path does not fit.
bool ParseFileLocation(const char* location, char* path, uint32_t size);

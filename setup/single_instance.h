// One run of an installation program at a time: the background window of a running copy (class
// "RovelClass") answers message 0x8001 (wParam 1, lParam 2) with the RotateAddChecksum of the
// path its program ran from.
#pragma once

#include <windows.h>
#include <stdint.h>

const char kBackgroundClassName[] = "RovelClass";
const UINT kPathChecksumMessage = 0x8001;
const WPARAM kPathChecksumWParam = 1;
const LPARAM kPathChecksumLParam = 2;

// RotateAddChecksum over the characters of a path (without its terminating NUL).
uint32_t GetPathChecksum(const char* path);

// Looks for a running copy of the file whose path gives checksum. When there is one, brings its
// window to the top (restored when minimised, and its last active pop-up, normally the wizard,
// on top as well) and returns true.
bool ActivateRunningCopy(uint32_t checksum);

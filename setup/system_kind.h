// Which Windows the installation program runs on: one bit of OsMask, which file entries are
// matched against, and the platform flags that later steps read. Pure: the caller passes what
// GetVersionEx reported.
#pragma once

#include <stdint.h>

// OsMask bits (exactly one describes the running system).
enum OsMaskBit : uint32_t {
    kOsWindows95 = 0x2000,    // also: version unreadable, or an unknown platform
    kOsWindows98 = 0x4000,
    kOsWindowsMe = 0x8000,    // and later 9x
    kOsWindowsNt4 = 0x10000,  // and older NT
    kOsWindows2000 = 0x20000,
    kOsWindowsXp = 0x40000,   // and other NT 5.x
    kOsWindowsVista = 0x80000,  // and later
};

// Platform ids as GetVersionEx reports them.
const uint32_t kPlatform9x = 1;
const uint32_t kPlatformNt = 2;

struct SystemKind {
    uint32_t osMask;
    int32_t nt;       // the NT platform
    int32_t nt4;      // NT with major version 4
    int32_t vista;    // NT with major version above 5
};

// The running system from its platform id and version numbers. A platform id of 0 stands for a
// version that could not be read.
SystemKind RecognizeSystem(uint32_t platformId, uint32_t major, uint32_t minor);

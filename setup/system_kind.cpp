/*
 * Sorts the reported version numbers into one system bit by testing the platform first, then the
 * major and minor number, with Windows 95 as the answer that stands when no branch applies.
 */
#include "system_kind.h"

SystemKind RecognizeSystem(uint32_t platformId, uint32_t major, uint32_t minor)
{
    SystemKind kind = {kOsWindows95, 0, 0, 0};
    if (platformId == kPlatform9x) {
        if (major == 4) {
            // 98 reports 4.10, ME 4.90; 95 reports 4.0.
            if (minor > 89)
                kind.osMask = kOsWindowsMe;
            else if (minor != 0)
                kind.osMask = kOsWindows98;
        } else if (major > 4) {
            kind.osMask = kOsWindowsMe;
        }
    } else if (platformId == kPlatformNt) {
        kind.nt = 1;
        kind.osMask = kOsWindowsNt4;
        kind.nt4 = major == 4;
        if (major > 4) {
            // Any minor number but 0 under major 5 keeps this value, so 5.1 and 5.2 both count as
            // XP.
            kind.osMask = kOsWindowsXp;
            if (major == 5 && minor == 0)
                kind.osMask = kOsWindows2000;
            else if (major > 5) {
                kind.osMask = kOsWindowsVista;
                kind.vista = 1;
            }
        }
    }
    return kind;
}

// The uninstaller: reads the uninstall data appended to its own file and removes the product.
#include <windows.h>

#pragma pack(push, 1)
struct UninstallDataSlot
{
    WORD markerLow;   // the package marker, as its u16 and u32 halves
    DWORD markerHigh;
    DWORD dataOffset; // file offset of the uninstall data, written when the uninstaller is installed
};
#pragma pack(pop)

// The one place where the marker stands in this program's file: Setup finds the slot by it and
// writes the offset of the uninstall data after it.
volatile UninstallDataSlot g_dataSlot = { 0x7777, 0x48295467, 0 };

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return g_dataSlot.markerLow == 0x7777 ? 0 : 1;
}

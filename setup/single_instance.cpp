/*
 * Looks for a window of the background class, asks it for its path checksum and brings it forward
 * when the answer equals the caller's; another answer leaves that window alone.
 */
#include "single_instance.h"

#include <string.h>

#include "package_format.h"

uint32_t GetPathChecksum(const char* path)
{
    return RotateAddChecksum(0, path, strlen(path));
}

bool ActivateRunningCopy(uint32_t checksum)
{
    HWND window = FindWindowA(kBackgroundClassName, nullptr);
    if (!window)
        return false;
    LRESULT answer = SendMessageA(window, kPathChecksumMessage, kPathChecksumWParam,
                                  kPathChecksumLParam);
    if (static_cast<uint32_t>(answer) != checksum)
        return false;
    BringWindowToTop(window);
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    // GetLastActivePopup returns the window itself when it has no pop-up, hence the second test.
    HWND popup = GetLastActivePopup(window);
    if (popup && popup != window)
        BringWindowToTop(popup);
    return true;
}

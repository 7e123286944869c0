#include "cdrom_drive.h"

#include <windows.h>
#include <winioctl.h>

#include <vector>

namespace {

// Wine's mount-manager request that defines (or, with type DRIVE_NO_ROOT_DIR, removes) a drive
// letter for a Unix folder; the folder's Unix path follows the structure.
struct UnixDriveRequest {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
};
const DWORD kDefineUnixDrive =
    CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

// Wine's own converter from a Windows path to the Unix one.
typedef char*(CDECL* UnixFileNameProc)(const WCHAR*);

std::string UnixPath(const std::string& windowsPath)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    UnixFileNameProc convert =
        reinterpret_cast<UnixFileNameProc>(GetProcAddress(kernel, "wine_get_unix_file_name"));
    if (!convert)
        return "";
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
    char* unix = convert(wide);
    if (!unix)
        return "";
    std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

}  // namespace

bool CdromDrive::Define(char letter, const std::string& unixPath, unsigned type)
{
    HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
    if (manager == INVALID_HANDLE_VALUE)
        return false;
    std::vector<char> buffer(sizeof(UnixDriveRequest) + unixPath.size() + 1, 0);
    UnixDriveRequest* request = reinterpret_cast<UnixDriveRequest*>(buffer.data());
    request->size = static_cast<ULONG>(buffer.size());
    request->type = type;
    request->letter = static_cast<WCHAR>(letter);
    if (!unixPath.empty()) {
        request->mountPointOffset = sizeof(UnixDriveRequest);
        memcpy(buffer.data() + sizeof(UnixDriveRequest), unixPath.c_str(), unixPath.size() + 1);
    }
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(manager, kDefineUnixDrive, buffer.data(),
                              static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(manager);
    return ok != FALSE;
}

CdromDrive::CdromDrive(const std::string& folder)
{
    std::string unixPath = UnixPath(folder);
    if (unixPath.empty())
        return;
    DWORD used = GetLogicalDrives();
    for (char letter = 'r'; letter <= 'y'; ++letter) {
        if (used & (1u << (letter - 'a')))
            continue;
        if (Define(letter, unixPath, DRIVE_CDROM)) {
            m_root = std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":\\";
            return;
        }
    }
}

CdromDrive::~CdromDrive()
{
    if (!m_root.empty())
        Define(static_cast<char>(m_root[0] - 'A' + 'a'), "", DRIVE_NO_ROOT_DIR);
}

#include "mapped_drive.h"

#include <windows.h>
#include <winioctl.h>

#include <string.h>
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

// Wine's own converters between a Windows path and the Unix one; null elsewhere.
typedef char*(CDECL* UnixFileNameProc)(const WCHAR*);
typedef WCHAR*(CDECL* DosFileNameProc)(const char*);

UnixFileNameProc WineUnixFileName()
{
    return reinterpret_cast<UnixFileNameProc>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
}

DosFileNameProc WineDosFileName()
{
    return reinterpret_cast<DosFileNameProc>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name"));
}

std::string UnixPath(const std::string& windowsPath)
{
    UnixFileNameProc convert = WineUnixFileName();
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

bool DefineUnixDrive(char letter, const std::string& unixPath, unsigned type)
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

std::string DeviceName(char letter)
{
    return std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":";
}

// Whether this process names the Unix folder by a path on the drive. Each Wine process keeps its
// own table of the drives' roots and reads it again at most once a second; until then a drive
// that the mount manager has just defined or removed is not yet, or still, the one that this
// process's volume queries (the serial number of every file below the folder) and the paths it
// gives for open files go by.
bool NamedOnDrive(const std::string& unixPath, char letter)
{
    WCHAR* dos = WineDosFileName()(unixPath.c_str());
    if (!dos)
        return false;
    bool on = dos[0] != 0 && dos[1] == L':' && towlower(dos[0]) == static_cast<WCHAR>(letter);
    HeapFree(GetProcessHeap(), 0, dos);
    return on;
}

// Waits until this process names the folder by the drive (or, with named false, no longer does);
// false when it has not come to do so within a generous time.
bool WaitUntilNamedOnDrive(const std::string& unixPath, char letter, bool named)
{
    const ULONGLONG kLimitMs = 30000;
    for (ULONGLONG start = GetTickCount64(); NamedOnDrive(unixPath, letter) != named; Sleep(10)) {
        if (GetTickCount64() - start > kLimitMs)
            return false;
    }
    return true;
}

}  // namespace

bool MappedDrive::Define(char letter, const std::string& folder, unsigned type)
{
    if (m_wine) {
        std::string unixPath = UnixPath(folder);
        if (unixPath.empty() || !DefineUnixDrive(letter, unixPath, type))
            return false;
        if (!WaitUntilNamedOnDrive(unixPath, letter, true)) {
            DefineUnixDrive(letter, "", DRIVE_NO_ROOT_DIR);
            return false;
        }
        m_unixPath = unixPath;
        return true;
    }
    // subst makes fixed drives only.
    return type == DRIVE_FIXED && DefineDosDeviceA(0, DeviceName(letter).c_str(), folder.c_str()) != FALSE;
}

void MappedDrive::Remove(char letter, const std::string& unixPath)
{
    if (m_wine) {
        if (DefineUnixDrive(letter, "", DRIVE_NO_ROOT_DIR) && !unixPath.empty())
            WaitUntilNamedOnDrive(unixPath, letter, false);
    } else
        DefineDosDeviceA(DDD_REMOVE_DEFINITION, DeviceName(letter).c_str(), nullptr);
}

MappedDrive::MappedDrive(const std::string& folder, unsigned type, char first, char last,
                         const std::string& marker)
    : m_wine(WineUnixFileName() != nullptr)
{
    if (!marker.empty()) {
        DWORD used = GetLogicalDrives();
        for (char letter = first; letter <= last; ++letter) {
            std::string leftOver = DeviceName(letter) + "\\" + marker;
            if ((used & (1u << (letter - 'a'))) &&
                GetFileAttributesA(leftOver.c_str()) != INVALID_FILE_ATTRIBUTES)
                Remove(letter, "");
        }
    }
    DWORD used = GetLogicalDrives();
    for (char letter = first; letter <= last; ++letter) {
        if (used & (1u << (letter - 'a')))
            continue;
        if (Define(letter, folder, type)) {
            m_root = DeviceName(letter) + "\\";
            return;
        }
    }
}

MappedDrive::~MappedDrive()
{
    if (!m_root.empty())
        Remove(static_cast<char>(m_root[0] - 'A' + 'a'), m_unixPath);
}

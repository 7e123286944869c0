#include "paths.h"

#include <shlobj.h>
#include <string.h>

#include "alloc.h"
#include "results.h"

void AddBackslash(char* path)
{
    size_t n = strlen(path);
    if (n > 0 && path[n - 1] != '\\') {
        path[n] = '\\';
        path[n + 1] = 0;
    }
}

void RemoveBackslash(char* path)
{
    size_t n = strlen(path);
    if (n > 3 && path[n - 1] == '\\')
        path[n - 1] = 0;
}

bool MakeFullPath(char* path)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return false;
    memcpy(path, full, n + 1);
    return true;
}

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

bool IsFullPath(const char* path)
{
    char drive = char(path[0] | 0x20);
    if (drive >= 'a' && drive <= 'z' && path[1] == ':' && IsSeparator(path[2]))
        return true;
    return IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] && !IsSeparator(path[2]);
}

char* FindLastBackslash(char* path)
{
    return strrchr(path, '\\');
}

const char* FindLastBackslash(const char* path)
{
    return strrchr(path, '\\');
}

const char* FileNamePart(const char* path)
{
    const char* slash = strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

bool ReplaceExtension(char* path, const char* extension)
{
    char* dot = strrchr(path, '.');
    const char* slash = strrchr(path, '\\');
    char* at = dot && (!slash || dot > slash) ? dot : path + strlen(path);
    // The result must fit the path buffer; otherwise the path stays as it was.
    if (size_t(at - path) + strlen(extension) >= MAX_PATH)
        return false;
    strcpy(at, extension);
    return true;
}

namespace {

// The backslash that ends the root: the one behind the share of \\server\share\, the one of
// C:\, or the first backslash of any other path; null when there is none. Every later backslash
// ends one level below the root.
char* RootBackslash(char* path)
{
    if (path[0] == '\\' && path[1] == '\\') {
        char* p = strchr(path + 2, '\\');            // behind the server
        return p ? strchr(p + 1, '\\') : nullptr;     // behind the share
    }
    if (path[0] && path[1] == ':' && path[2] == '\\')
        return path + 2;
    return strchr(path, '\\');
}

bool EnterOrCreate(const char* folder)
{
    if (SetCurrentDirectoryA(folder))
        return true;
    CreateDirectoryA(folder, nullptr);
    return SetCurrentDirectoryA(folder) != 0;
}

} // namespace

int CreateFolderPath(const char* path)
{
    size_t length = strlen(path);
    char* work;
    if (!AllocRetry(length + 4 > MAX_PATH ? length + 4 : MAX_PATH, (void**)&work))
        return kFolderNoMemory;
    strcpy(work, path);
    // Only the part up to and including the last backslash names folders.
    char* last = strrchr(work, '\\');
    if (last)
        last[1] = 0;
    else
        work[0] = 0;

    int result = kFolderOk;
    char* root = RootBackslash(work);
    char* level = root ? strchr(root + 1, '\\') : nullptr;
    if (!level) {
        // No level below the root: the folder itself.
        RemoveBackslash(work);
        if (work[0] && GetFileAttributesA(work) == INVALID_FILE_ATTRIBUTES &&
            !CreateDirectoryA(work, nullptr))
            result = kFolderFailed;
    } else {
        for (; level; level = strchr(level + 1, '\\')) {
            *level = 0;
            if (!EnterOrCreate(work))
                result = kFolderFailed;
            *level = '\\';
        }
    }
    FreeBlock((void**)&work);
    return result;
}

bool GetSpecialFolderPath(char* path, int csidl)
{
    path[0] = 0;
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list)
        return false;
    BOOL ok = SHGetPathFromIDListA(list, path);
    CoTaskMemFree(list);
    if (!ok)
        path[0] = 0;
    return ok != 0;
}

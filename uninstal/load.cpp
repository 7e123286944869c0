// The uninstall data behind the program image, and the uninstaller's texts.
#include "load.h"

#include <string.h>

#include "alloc.h"
#include "file_io.h"
#include "results.h"
#include "state.h"

namespace {

// Loads the data stored behind the program image of the own file into the tables of g_state.data,
// and serves the uninstaller's texts from them. LoadUninstallData opens the file,
// ReadUninstallRecords passes the bytes on to the stream loader, and kMemory supplies the memory
// for loading and freeing alike. Messages take their wording from the same tables, so they must be
// built before FreeUninstallData runs.
void* AllocateBlock(size_t size)
{
    void* block;
    return AllocRetry(size, &block) ? block : 0;
}

void ReleaseBlock(void* block)
{
    FreeBlock(&block);
}

const UninstallAllocator kMemory = {AllocateBlock, ReallocRetry, ReleaseBlock};

// Reads the bytes from the data offset to the end of the own file into the tables: a
// kUninstallLoad result.
int ReadUninstallRecords(HANDLE file)
{
    uint32_t size = GetFileSizeKeepPosition(file);
    // Rejecting a size below the offset keeps the unsigned subtraction from wrapping: size 1000
    // with offset 1200 would give a length of 4294967096.
    if (size == INVALID_FILE_SIZE || size < g_state.dataOffset)
        return kUninstallLoadBadData;
    uint32_t length = size - g_state.dataOffset;
    uint8_t* bytes;
    if (!AllocRetry(length, &bytes))
        return kUninstallLoadNoMemory;
    int result = kUninstallLoadBadData;
    if (SeekFileFromStart(file, static_cast<int32_t>(g_state.dataOffset)) == g_state.dataOffset &&
        ReadFileBytes(file, bytes, length) == kFileOk)
        result = LoadUninstallStream(&g_state.data, &kMemory, bytes, length);
    // Released whether or not the load succeeded, so the tables must not point into this buffer.
    FreeBlock(&bytes);
    return result;
}

}  // namespace

void* ReallocRetry(void* block, size_t size)
{
    HANDLE heap = GetProcessHeap();
    if (size == 0)
        size = 1;
    // The block may move, so the caller must continue with the returned pointer; added bytes are
    // not zeroed.
    void* grown = HeapReAlloc(heap, 0, block, size);
    if (!grown) {
        HeapCompact(heap, 0);
        grown = HeapReAlloc(heap, 0, block, size);
    }
    return grown;
}

bool LoadUninstallData()
{
    if (g_state.dataOffset == 0 || !g_state.ownPath || !g_state.ownPath[0])
        return false;
    HANDLE file = OpenFileHandle(g_state.ownPath, kOpenRead);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    int result = ReadUninstallRecords(file);
    CloseFileHandle(file);
    if (result == kUninstallLoadOk)
        return true;
    // The texts read before the damage are still there to report it.
    char message[kMessageSize];
    // The load result doubles as the index of the text that reports it.
    FormatUninstallText(message, result, g_state.ownPath);
    ShowUninstallMessage(message, MB_OK | MB_ICONINFORMATION);
    FreeUninstallData();
    return false;
}

void FreeUninstallData()
{
    FreeUninstallTables(&g_state.data, &kMemory);
}

const char* GetUninstallText(int list, int index)
{
    // A negative index must be stopped before the cast, which would turn -1 into 4294967295.
    if (list != 0 || index < 0)
        return "";
    return GetUninstallTableText(&g_state.data, static_cast<uint32_t>(index));
}

void FormatUninstallText(char* buffer, int index, const char* argument)
{
    const char* text = GetUninstallText(0, index);
    // Without "%s" the text is copied unchanged, "%%" included. With it, "%s: 100%%" and the
    // argument "a.exe" give "a.exe: 100%".
    bool format = strstr(text, "%s") != 0;
    bool argumentDone = false;
    size_t used = 0;
    const size_t room = kMessageSize - 1;
    while (*text && used < room) {
        if (format && text[0] == '%' && text[1] == '%') {
            buffer[used++] = '%';
            text += 2;
        } else if (format && !argumentDone && text[0] == '%' && text[1] == 's') {
            // The argument is copied without being scanned, so a '%' in a path stays as it is.
            for (const char* a = argument ? argument : ""; *a && used < room; ++a)
                buffer[used++] = *a;
            argumentDone = true;
            text += 2;
        } else {
            buffer[used++] = *text++;
        }
    }
    buffer[used] = 0;
}

int ShowUninstallMessage(const char* text, UINT type)
{
    return MessageBoxA(g_state.owner, text, GetUninstallText(0, kTextCaption), type);
}

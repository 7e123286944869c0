// Downloads of web parts and their folder.
#include "download.h"

#include <wininet.h>
#include <string.h>

#include "file_io.h"
#include "install_steps.h"
#include "integration.h"
#include "messages.h"
#include "package_records.h"
#include "paths.h"
#include "pump.h"
#include "seams.h"
#include "state.h"
#include "system_library.h"

namespace {

typedef HINTERNET(WINAPI* OpenProc)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
typedef BOOL(WINAPI* CloseHandleProc)(HINTERNET);
typedef HINTERNET(WINAPI* OpenUrlProc)(HINTERNET, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
typedef BOOL(WINAPI* AvailableProc)(HINTERNET, LPDWORD, DWORD, DWORD_PTR);
typedef BOOL(WINAPI* ReadProc)(HINTERNET, LPVOID, DWORD, LPDWORD);
typedef BOOL(WINAPI* QueryInfoProc)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);

// g_setup.internetCalls in this order.
enum InternetCall { kOpen, kCloseHandle, kOpenUrl, kAvailable, kRead, kQueryInfo, kCallCount };
// OpenInternet stores the address of name i in slot i, so this list and InternetCall must change
// together.
const char* const kCallNames[kCallCount] = {
    "InternetOpenA", "InternetCloseHandle", "InternetOpenUrlA", "InternetQueryDataAvailable",
    "InternetReadFile", "HttpQueryInfoA"};

// T has to be the type that belongs to the slot; nothing checks it. The table is filled by
// OpenInternet, so a call is valid only after that has succeeded.
template <typename T> T Call(InternetCall which)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(g_setup.internetCalls[which]));
}

const uint32_t kBlockSize = 4096;
const char kFileScheme[] = "file://";
const uint32_t kFileSchemeLength = 7;

bool IsCancelled()
{
    return g_setup.pageResult == kPageCancel || g_setup.abortPending;
}

void ShowDownloadProgress(uint32_t percent)
{
    // Redraws only on a change, as many blocks can fall within one percent.
    if (percent == g_setup.progressPercent)
        return;
    g_setup.progressPercent = percent;
    SetProgressPercent(percent);
}

// An HTTP answer other than 200 is a failure; other schemes have no status to ask for.
bool ServerAnsweredSuccess(HINTERNET request)
{
    DWORD code = 0, size = sizeof code;
    if (!Call<QueryInfoProc>(kQueryInfo)(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                                         &code, &size, nullptr))
        return true;
    return code == HTTP_STATUS_OK;
}

// Reads the answer to url into the open file; the bytes received, or false on a failed request,
// read or write, on a failure status, on more bytes than expected, and on Cancel.
bool ReceiveUrl(HANDLE file, const char* url, uint32_t expected, uint32_t start, uint32_t end,
                uint32_t* received)
{
    // The session is shared and stays open for later parts; only the request is closed here.
    HINTERNET session = static_cast<HINTERNET>(OpenInternet());
    if (!session)
        return false;
    // Fetched afresh every time: a part that failed its check must not come back from a cache.
    HINTERNET request = Call<OpenUrlProc>(kOpenUrl)(
        session, url, nullptr, 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (!request)
        return false;
    bool ok = ServerAnsweredSuccess(request);
    uint8_t block[kBlockSize];
    // A failed availability query or an empty answer ends the loop with ok unchanged. Whether the
    // part is complete is decided in DownloadFile, which compares the byte count.
    while (ok) {
        DWORD available = 0;
        if (!Call<AvailableProc>(kAvailable)(request, &available, 0, 0) || available == 0)
            break;
        DWORD got = 0;
        if (!Call<ReadProc>(kRead)(request, block, available < kBlockSize ? available : kBlockSize,
                                   &got)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // received never exceeds expected, so the subtraction cannot wrap. With 10000 expected and
        // 8192 received, a block of 1808 bytes is accepted and one of 1809 fails before anything
        // of it is written.
        if (got > expected - *received || WriteFileBytes(file, block, got) != kFileOk) {
            ok = false;
            break;
        }
        *received += got;
        // The product is taken in 64 bits, as a large part would overflow 32. Bounds 20 to 60 with
        // 5000 of 20000 bytes received give 20 + 40 * 5000 / 20000 = 30.
        if (start != end && expected > 0)
            ShowDownloadProgress(start + uint32_t(uint64_t(end - start) * *received / expected));
        // Messages are handled after each block so that a Cancel can arrive; the flags are looked
        // at straight afterwards.
        PumpMessages();
        if (IsCancelled())
            ok = false;
    }
    Call<CloseHandleProc>(kCloseHandle)(request);
    return ok;
}

// Builds folder + "\" + offset + ".bin", or base + offset + ".bin", into a kPathSize buffer.
bool MakePartName(char* out, const char* prefix, const char* separator, uint32_t offset)
{
    // The longest tail is one separator, ten digits, ".bin" and the terminator: 16 bytes.
    char tail[24];
    wsprintfA(tail, "%s%u.bin", separator, offset);
    if (strlen(prefix) + strlen(tail) >= kPathSize)
        return false;
    strcpy(out, prefix);
    strcat(out, tail);
    return true;
}

// The download folder, made at the first use: the first "qxtmp%d" (1 to 998) in the temporary
// folder that can be created. false when none can.
bool EnsureDownloadFolder()
{
    if (g_setup.downloadFolder[0])
        return true;
    char temp[kPathSize];
    DWORD n = GetTempPathA(kPathSize, temp);
    // The 16 spare characters cover an added backslash, "qxtmp998" and the terminator.
    if (n == 0 || n + 16 >= kPathSize)
        return false;
    AddBackslash(temp);
    char folder[kPathSize];
    for (int i = 1; i <= 998; ++i) {
        wsprintfA(folder, "%sqxtmp%d", temp, i);
        if (CreateDirectoryA(folder, nullptr)) {
            strcpy(g_setup.downloadFolder, folder);
            return true;
        }
        // Only a taken name is worth another number; an error such as denied access would come
        // back for each of them.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

// The data offset names the part, so the same entry finds its file again later in the run.
bool LocalPartName(const uint8_t* entry, char* local)
{
    return MakePartName(local, g_setup.downloadFolder, "\\", LoadU32(entry + kEntryDataOffset));
}

} // namespace

void* OpenInternet()
{
    // Library and session are kept between calls, so repeated calls are cheap. If only the session
    // could not be opened, the next call tries that step again.
    if (!g_setup.internetLibrary) {
        g_setup.internetLibrary = LoadSystemLibrary("wininet.dll");
        if (!g_setup.internetLibrary)
            return nullptr;
        for (int i = 0; i < kCallCount; ++i) {
            g_setup.internetCalls[i] = GetProcAddress(g_setup.internetLibrary, kCallNames[i]);
            if (!g_setup.internetCalls[i]) {
                // Under ReceiveUrl downloadActive is already raised, so this call merely marks the
                // close as pending and DownloadFile carries it out once the transfer has returned.
                CloseInternet();
                return nullptr;
            }
        }
    }
    if (!g_setup.internetSession)
        g_setup.internetSession = Call<OpenProc>(kOpen)(GetInstallerMessage(0, "Setup"),
                                                         INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                                                         nullptr, 0);
    return g_setup.internetSession;
}

void CloseInternet()
{
    // ReceiveUrl pumps messages in the middle of a transfer, so a close may be requested while its
    // request is still open. Unloading the library then would pull the code from under the running
    // loop.
    if (g_setup.downloadActive) {
        g_setup.internetClosePending = 1;
        return;
    }
    g_setup.internetClosePending = 0;
    // The session has to go before the library, because the closing function lives in it. The
    // table is cleared last so that no pointer into the unloaded library remains.
    if (g_setup.internetSession && g_setup.internetCalls[kCloseHandle])
        Call<CloseHandleProc>(kCloseHandle)(static_cast<HINTERNET>(g_setup.internetSession));
    g_setup.internetSession = nullptr;
    if (g_setup.internetLibrary)
        FreeLibrary(g_setup.internetLibrary);
    g_setup.internetLibrary = nullptr;
    memset(g_setup.internetCalls, 0, sizeof g_setup.internetCalls);
}

// Finds the first colon followed by a slash and starts at the character before it, the drive
// letter. "/C:/pkg/1.bin" matches at index 2 and becomes "C:\pkg\1.bin". A location without a
// drive gives false.
bool ParseFileLocation(const char* location, char* path, uint32_t size)
{
    uint32_t length = uint32_t(strlen(location));
    for (uint32_t i = 1; i + 1 < length; ++i) {
        bool colon = location[i] == ':';
        bool slash = location[i + 1] == '/' || location[i + 1] == '\\';
        if (!colon || !slash)
            continue;
        uint32_t from = i - 1;
        if (length - from >= size)
            return false;
        // Runs up to and including length, so the terminator is copied too.
        for (uint32_t k = from; k <= length; ++k)
            path[k - from] = location[k] == '/' ? '\\' : location[k];
        return true;
    }
    return false;
}

bool DownloadFile(const char* local, const char* url, uint32_t expected, uint32_t start,
                  uint32_t end)
{
    bool ok;
    uint32_t received = 0;
    if (_strnicmp(url, kFileScheme, kFileSchemeLength) == 0) {
        char path[kPathSize];
        // FALSE lets the copy replace a file already standing at local.
        ok = ParseFileLocation(url + kFileSchemeLength, path, kPathSize) &&
             CopyFileA(path, local, FALSE);
        if (ok) {
            HANDLE file = OpenFileHandle(local, kOpenRead);
            received = file == INVALID_HANDLE_VALUE ? 0 : GetFileSizeKeepPosition(file);
            CloseFileHandle(file);
        }
    } else {
        HANDLE file = CreateFileHandle(local);
        ok = file != INVALID_HANDLE_VALUE;
        if (ok) {
            // Held above zero for the whole transfer so that CloseInternet defers itself; a close
            // requested meanwhile is made up for below, after the count has dropped and the file
            // is closed.
            g_setup.downloadActive++;
            ok = ReceiveUrl(file, url, expected, start, end, &received);
            g_setup.downloadActive--;
            CloseFileHandle(file);
            if (g_setup.internetClosePending)
                CloseInternet();
        }
    }
    // Only a whole part counts; a short or failed transfer leaves nothing behind.
    ok = ok && received == expected;
    if (!ok) {
        DeleteFileA(local);
        return false;
    }
    // Brings the bar to the end for file copies and empty parts too, which report nothing on the
    // way.
    ShowDownloadProgress(end);
    return true;
}

// The caller owns the returned handle. INVALID_HANDLE_VALUE comes with an error state, except
// after a Cancel, which sets none here.
HANDLE OpenExternalPart(const uint8_t* entry, uint32_t start, uint32_t end)
{
    if (!EnsureDownloadFolder()) {
        char temp[kPathSize];
        GetTempPathA(kPathSize, temp);
        SetError(kStateCannotCreate, temp);
        return INVALID_HANDLE_VALUE;
    }
    uint32_t offset = LoadU32(entry + kEntryDataOffset);
    uint32_t packed = LoadU32(entry + kEntryPackedLength);
    char local[kPathSize];
    if (!LocalPartName(entry, local)) {
        SetError(kStateCannotOpen, g_setup.downloadFolder);
        return INVALID_HANDLE_VALUE;
    }
    // A whole part fetched earlier in this run is used again; anything else is fetched afresh.
    HANDLE file = OpenFileHandle(local, kOpenRead);
    if (file != INVALID_HANDLE_VALUE) {
        // Size is the only test for reuse. A part of the right length with bad contents would be
        // taken again, so it has to be removed through DiscardExternalPart before a new attempt.
        if (GetFileSizeKeepPosition(file) == packed) {
            ShowDownloadProgress(end);
            return file;
        }
        CloseFileHandle(file);
        DeleteFileA(local);
    }
    const char* base = g_setup.settings.data
                           ? RecordStringField(g_setup.settings.data, g_setup.settings.length,
                                               kSettingsDownloadBase)
                           : nullptr;
    char url[kPathSize];
    // No separator is added, so the base must bring its own final slash. Offset 4096 asks for base
    // + "4096.bin" and is stored as "4096.bin" in the download folder.
    if (!base || !MakePartName(url, base, "", offset)) {
        SetError(kStateCannotOpen, base ? base : "");
        return INVALID_HANDLE_VALUE;
    }
    if (!DownloadFile(local, url, packed, start, end)) {
        if (!IsCancelled())
            SetError(kStateCannotOpen, url);
        return INVALID_HANDLE_VALUE;
    }
    file = OpenFileHandle(local, kOpenRead);
    if (file == INVALID_HANDLE_VALUE)
        SetError(kStateCannotOpen, local);
    return file;
}

void DiscardExternalPart(const uint8_t* entry)
{
    char local[kPathSize];
    // With no folder set, the name would start with a backslash and point to the root of the
    // current drive.
    if (g_setup.downloadFolder[0] && LocalPartName(entry, local))
        DeleteFileA(local);
}

void DeleteDownloadFolder()
{
    char* folder = g_setup.downloadFolder;
    if (!folder[0])
        return;
    char pattern[kPathSize];
    // The 7 stands for "\*.bin" and its terminator.
    if (strlen(folder) + 7 < kPathSize) {
        wsprintfA(pattern, "%s\\*.bin", folder);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern, &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                char path[kPathSize];
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    strlen(folder) + 1 + strlen(found.cFileName) < kPathSize) {
                    wsprintfA(path, "%s\\%s", folder, found.cFileName);
                    DeleteFileA(path);
                }
            } while (FindNextFileA(search, &found));
            // The search is closed before the folder is removed, as an open search can keep the
            // directory in use.
            FindClose(search);
        }
    }
    // Succeeds only on an empty folder, so anything other than the parts keeps it on disk. The
    // name is cleared either way, and a later download would make a new folder.
    RemoveDirectoryA(folder);
    folder[0] = 0;
}

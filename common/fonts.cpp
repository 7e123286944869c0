#include "fonts.h"

#include <windows.h>
#include <stdint.h>
#include <string.h>

#include "file_io.h"
#include "paths.h"

namespace {

const unsigned kMaxTables = 40;
const uint16_t kPlatformMacintosh = 1;
const uint16_t kPlatformWindows = 3;
const uint16_t kNameFullName = 4;

uint16_t BigU16(const uint8_t* p)
{
    return (uint16_t)((p[0] << 8) | p[1]);
}
uint32_t BigU32(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Reads n bytes at position; false when the file holds fewer.
bool ReadAt(HANDLE file, uint32_t position, void* buffer, uint32_t n)
{
    return SeekFileFromStart(file, (int32_t)position) == position &&
           ReadFileBytes(file, buffer, n) == kFileOk;
}

// The file position of the "name" table, or 0.
uint32_t FindNameTable(HANDLE file)
{
    uint8_t head[12];
    if (ReadFileBytes(file, head, sizeof head) != kFileOk)
        return 0;
    unsigned count = BigU16(head + 4);
    for (unsigned i = 0; i < count && i < kMaxTables; i++) {
        uint8_t record[16];
        if (ReadFileBytes(file, record, sizeof record) != kFileOk)
            return 0;
        if (memcmp(record, "name", 4) == 0)
            return BigU32(record + 8);
    }
    return 0;
}

// A Windows-platform name: UTF-16 big-endian, converted to the ANSI code page.
void ConvertWindowsName(const uint8_t* bytes, unsigned length, char* name)
{
    WCHAR wide[kFontNameSize / 2];
    unsigned n = length / 2;
    if (n >= kFontNameSize / 2)
        n = kFontNameSize / 2 - 1;
    for (unsigned i = 0; i < n; i++)
        wide[i] = (WCHAR)BigU16(bytes + 2 * i);
    int m = WideCharToMultiByte(CP_ACP, 0, wide, (int)n, name, kFontNameSize - 1, nullptr, nullptr);
    name[m > 0 ? m : 0] = 0;
}

} // namespace

void GetTrueTypeFontName(const char* path, char* name)
{
    name[0] = 0;
    HANDLE file = OpenFileHandle(path, kOpenRead);
    if (file == INVALID_HANDLE_VALUE)
        return;
    uint32_t table = FindNameTable(file);
    uint8_t head[6];
    if (table && ReadAt(file, table, head, sizeof head)) {
        unsigned count = BigU16(head + 2);
        uint32_t storage = table + BigU16(head + 4);
        bool haveMac = false, haveWindows = false;
        uint8_t bytes[kFontNameSize];
        for (unsigned i = 0; i < count; i++) {
            uint8_t record[12];
            if (!ReadAt(file, table + 6 + 12 * i, record, sizeof record))
                break;
            uint16_t platform = BigU16(record), id = BigU16(record + 6);
            unsigned length = BigU16(record + 8);
            if (id != kNameFullName || (platform == kPlatformWindows && (haveMac || haveWindows)))
                continue;
            if (platform != kPlatformMacintosh && platform != kPlatformWindows)
                continue;
            if (length > kFontNameSize - 1)
                length = kFontNameSize - 1;
            if (!ReadAt(file, storage + BigU16(record + 10), bytes, length))
                continue;
            if (platform == kPlatformMacintosh) {
                memcpy(name, bytes, length);
                name[length] = 0;
                haveMac = true;
            } else {
                ConvertWindowsName(bytes, length, name);
                haveWindows = name[0] != 0;
            }
        }
    }
    CloseFileHandle(file);
}

namespace {

// The system's Fonts key, opened for setting values; null when it cannot be opened.
HKEY OpenFontsKey()
{
    // The high bit of GetVersion is clear on the NT family.
    const char* path = (GetVersion() & 0x80000000u) == 0
                           ? "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                           : "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
    HKEY key;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS
               ? key
               : nullptr;
}

// "<name> (TrueType)", or false when the font has no name.
bool FontValueName(const char* path, char* value)
{
    GetTrueTypeFontName(path, value);
    if (!value[0])
        return false;
    strcat(value, " (TrueType)");
    return true;
}

// Tells every top-level window that the fonts changed. A window that does not answer must not hold
// up the installation or the removal, so each gets a bounded wait.
void AnnounceFontChange()
{
    const UINT kAnswerWaitMs = 2000;
    SendMessageTimeoutA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, kAnswerWaitMs, nullptr);
}

} // namespace

void InstallFont(const char* path)
{
    char value[kFontNameSize + 16];
    bool named = FontValueName(path, value);
    AddFontResourceA(path);
    HKEY key = named ? OpenFontsKey() : nullptr;
    if (key) {
        const char* file = FileNamePart(path);
        RegSetValueExA(key, value, 0, REG_SZ, (const BYTE*)file, (DWORD)strlen(file) + 1);
        RegCloseKey(key);
    }
    AnnounceFontChange();
}

void RemoveFont(const char* path)
{
    char value[kFontNameSize + 16];
    bool named = FontValueName(path, value);
    RemoveFontResourceA(path);
    HKEY key = named ? OpenFontsKey() : nullptr;
    if (key) {
        RegDeleteValueA(key, value);
        RegCloseKey(key);
    }
    AnnounceFontChange();
}

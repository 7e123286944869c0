/*
 * Reads, writes, copies and deletes files for the tests and builds byte vectors in memory. File
 * contents go through the C runtime in binary mode, while listing, attributes and times use the
 * ANSI Windows calls. Failures show as an empty or false result, or not at all, so a test has to
 * check what it needs. The folder helpers join paths by plain concatenation, which is why most of
 * them rely on the caller's trailing backslash. No state is kept between calls.
 */
#include "testio.h"

#include <windows.h>

#include <stdio.h>

#include <algorithm>

// An empty file and one that cannot be opened give the same result, so a test that must tell them
// apart needs a check of its own.
std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

void WriteFileBytes(const std::string& path, const void* bytes, size_t length)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    // An empty vector may hand over a null pointer, which fwrite must not get. The file is still
    // created or emptied, because opening it with "wb" has done that.
    if (length)
        fwrite(bytes, 1, length, f);
    fclose(f);
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    WriteFileBytes(path, bytes.data(), bytes.size());
}

void RemoveTree(const std::string& folder)
{
    std::string base = folder;
    if (!base.empty() && base.back() == '\\')
        base.pop_back();
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((base + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            // These two entries name the folder itself and its parent; following them would
            // recurse without end or delete outside the tree.
            if (name == "." || name == "..")
                continue;
            std::string path = base + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                // DeleteFileA refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    // Only an empty folder can be removed, so this comes after its contents are gone and after the
    // search handle, which keeps the folder in use, is closed.
    RemoveDirectoryA(base.c_str());
}

void AppendU16(std::vector<uint8_t>& bytes, uint16_t v)
{
    // Low byte first: 0x1234 is appended as 34 12.
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
}

void AppendU32(std::vector<uint8_t>& bytes, uint32_t v)
{
    AppendU16(bytes, uint16_t(v));
    AppendU16(bytes, uint16_t(v >> 16));
}

std::string CurrentFolder()
{
    char buf[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    // The call returns 0 on failure and the needed size when the buffer is too small; both give an
    // empty string here, and then a lone backslash as the result.
    std::string s(buf, n && n < sizeof buf ? n : 0);
    return !s.empty() && s.back() == '\\' ? s : s + "\\";
}

std::string MakeFoldersForPathLength(const std::string& top, size_t nameLength, size_t pathLength)
{
    std::string folder = top;
    while (folder.size() + nameLength < pathLength) {
        // What the next folder name may take once the file name and the new backslash are counted.
        // With a top of 10 characters, a name of 8 and a path of 150, room is 131, so 100 are used
        // and the folder grows to 111; then room is 30, the folder reaches 142, and 142 + 8 is
        // 150.
        size_t room = pathLength - nameLength - folder.size() - 1;
        // A name of one character at least: room 0 would make "\\".
        if (room == 0)
            return "";
        folder += std::string(room < 100 ? room : 100, 'f') + "\\";
        // This also fails for a folder that exists already, so a second call with the same top and
        // lengths returns "" unless the first folders were removed.
        if (!CreateDirectoryA(folder.c_str(), NULL))
            return "";
    }
    return folder.size() + nameLength == pathLength ? folder : "";
}

bool CopyFolderFiles(const std::string& from, const std::string& to)
{
    // The result is ignored because the folder may exist already; a folder that could not be made
    // shows up as failed copies below.
    CreateDirectoryA(to.c_str(), NULL);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((from + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // One failed copy does not stop the loop: the remaining files are still copied, and the
    // failure is kept for the result.
    bool copied = true;
    do
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !CopyFileA((from + fd.cFileName).c_str(), (to + fd.cFileName).c_str(), FALSE))
            copied = false;
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return copied;
}

std::vector<uint8_t> MakeBitmapFile(int32_t width, int32_t height, uint16_t bitCount, uint8_t fill)
{
    uint32_t colours = bitCount <= 8 ? (1u << bitCount) : 0;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is
    // 3, and the stride is 12 bytes for 9 bytes of colour.
    uint32_t stride = ((uint32_t)width * bitCount + 31) / 32 * 4;
    // A negative height marks a bitmap stored from the top row down; the header keeps the sign,
    // and the size needs the row count without it.
    uint32_t pixels = stride * (uint32_t)(height < 0 ? -height : height);
    uint32_t offBits = 14 + 40 + colours * 4;
    std::vector<uint8_t> f = {'B', 'M'};
    AppendU32(f, offBits + pixels);
    AppendU32(f, 0);
    AppendU32(f, offBits);
    AppendU32(f, 40);
    AppendU32(f, (uint32_t)width);
    AppendU32(f, (uint32_t)height);
    AppendU16(f, 1);
    AppendU16(f, bitCount);
    AppendU32(f, 0);
    AppendU32(f, pixels);
    AppendU32(f, 2835);
    AppendU32(f, 2835);
    AppendU32(f, 0);
    AppendU32(f, 0);
    // The headers written so far are exactly 14 + 40 bytes, so the bytes added here are the
    // palette and the pixels, all set to fill.
    f.resize(offBits + pixels, fill);
    return f;
}

std::map<std::string, std::vector<uint8_t>> FilesOf(const std::string& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files[found.cFileName] = ReadFileBytes(folder + found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    return files;
}

std::string Names(const std::map<std::string, std::vector<uint8_t>>& files)
{
    std::string text;
    for (const auto& file : files)
        text += file.first + " ";
    return text;
}

std::vector<std::string> TextLines(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::vector<std::string> lines;
    // "a\n\nb" gives "a", "" and "b". After "a\n" the position equals the size and the loop ends,
    // so no empty line follows.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    // Each step only shifts and XORs x with itself, so a seed of 0 would stay 0 and give nothing
    // but zero bytes. The same seed gives the same bytes in every run.
    uint32_t x = seed;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = (uint8_t)x;
    }
    return bytes;
}

bool CopyFileWithTime(const std::string& from, const std::string& to)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(from.c_str(), GetFileExInfoStandard, &data) ||
        !CopyFileA(from.c_str(), to.c_str(), FALSE))
        return false;
    HANDLE file = CreateFileA(to.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The null arguments leave the copy's creation and access times alone; only the last write
    // time is set, from the value read before the copy.
    bool set = SetFileTime(file, nullptr, nullptr, &data.ftLastWriteTime) != FALSE;
    CloseHandle(file);
    return set;
}

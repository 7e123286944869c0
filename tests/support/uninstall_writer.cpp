/*
 * Builds uninstall data in memory and attaches it to a program image. The list functions return
 * record bodies, PutRecord adds such a body to a stream behind its header, and PutEnd closes the
 * stream, which WriteUninstallerFile then appends to the image. Lengths and counts are cast to the
 * width of their field without a check, so a counted text must stay within 65535 characters.
 */
#include "uninstall_writer.h"

#include <string.h>

#include "package_format.h"
#include "testio.h"

void PutU16(Bytes& b, uint16_t v)
{
    // The old size is the offset of the new field; it is taken before resize, which may move the
    // buffer.
    size_t at = b.size();
    b.resize(at + 2);
    StoreU16(&b[at], v);
}

void PutU32(Bytes& b, uint32_t v)
{
    size_t at = b.size();
    b.resize(at + 4);
    StoreU32(&b[at], v);
}

void PutCounted(Bytes& b, const std::string& s)
{
    PutU16(b, (uint16_t)s.size());
    b.insert(b.end(), s.begin(), s.end());
}

void PutRecord(Bytes& stream, uint16_t id, const Bytes& body, uint16_t flags)
{
    PutU16(stream, id);
    PutU16(stream, flags);
    PutU32(stream, (uint32_t)body.size());
    stream.insert(stream.end(), body.begin(), body.end());
}

void PutEnd(Bytes& stream, uint16_t flags)
{
    PutU16(stream, kRecordEnd);
    PutU16(stream, flags);
    PutU32(stream, 0);
}

Bytes TextList(const std::vector<std::string>& texts, uint16_t lists)
{
    Bytes b;
    // This body has two 16-bit numbers in front, while the file, shortcut and registry lists start
    // with one 32-bit count.
    PutU16(b, lists);
    PutU16(b, (uint16_t)texts.size());
    for (const std::string& t : texts)
        PutCounted(b, t);
    return b;
}

Bytes FileList(const std::vector<FileItem>& items)
{
    Bytes b;
    PutU32(b, (uint32_t)items.size());
    for (const FileItem& i : items) {
        PutCounted(b, i.folder);
        PutCounted(b, i.name);
        b.push_back(i.flags);
    }
    return b;
}

Bytes ShortcutList(const std::vector<ShortcutItem>& items)
{
    Bytes b;
    PutU32(b, (uint32_t)items.size());
    for (const ShortcutItem& i : items) {
        b.push_back(i.levels);
        PutCounted(b, i.folder);
        PutCounted(b, i.second);
        PutCounted(b, i.name);
    }
    return b;
}

Bytes ShortcutList(uint8_t levels, const std::string& folder, const std::string& second,
                   const std::string& name)
{
    return ShortcutList(std::vector<ShortcutItem>{{levels, folder, second, name}});
}

Bytes RegistryList(const std::vector<std::pair<uint32_t, std::string>>& keys)
{
    Bytes b;
    PutU32(b, (uint32_t)keys.size());
    for (const auto& k : keys) {
        PutU32(b, k.first);
        PutCounted(b, k.second);
    }
    return b;
}

Bytes Settings(uint32_t flags, const char* before, const char* after)
{
    // Three 32-bit fields come first: the flags and the offsets of the two texts from the start of
    // the body. An offset stays 0 when its text is null. With "a.exe" and "b.txt" the offsets are
    // 12 and 18, as each text takes 6 bytes with its NUL.
    Bytes b(12, 0);
    StoreU32(&b[0], flags);
    if (before) {
        StoreU32(&b[4], (uint32_t)b.size());
        b.insert(b.end(), before, before + strlen(before) + 1);
    }
    if (after) {
        StoreU32(&b[8], (uint32_t)b.size());
        b.insert(b.end(), after, after + strlen(after) + 1);
    }
    return b;
}

Bytes Extensions(const std::vector<std::string>& items)
{
    Bytes b;
    for (const std::string& i : items) {
        b.insert(b.end(), i.begin(), i.end());
        b.push_back(0);
    }
    // An empty list is therefore a single zero byte.
    b.push_back(0);
    return b;
}

bool WriteUninstallerFile(const std::string& imagePath, const std::string& target,
                          const Bytes& stream, bool withOffset)
{
    Bytes file = ReadFileBytes(imagePath);
    if (file.empty())
        return false;
    uint8_t* marker = FindPackageMarker(file.data(), (uint32_t)file.size(), kPackageMarkerTag);
    // The 4-byte slot behind the marker must lie inside the image, or the store below would write
    // past the buffer.
    if (!marker || marker + kPackageMarkerSize + 4 > file.data() + file.size())
        return false;
    // The image's length is where the stream will start. The store has to come before the insert,
    // which changes the length and may move the buffer that marker points into.
    StoreU32(marker + kPackageMarkerSize, withOffset ? (uint32_t)file.size() : 0);
    file.insert(file.end(), stream.begin(), stream.end());
    WriteFileBytes(target, file);
    // WriteFileBytes reports no failure, so the file is read back and compared.
    return ReadFileBytes(target) == file;
}

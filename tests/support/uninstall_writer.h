// Test-side writer of the uninstall data: the records that the builder and the installation
// program append to the uninstaller, byte for byte, and uninstaller files made from them.
#pragma once
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

typedef std::vector<uint8_t> Bytes;

void PutU16(Bytes& b, uint16_t v);
void PutU32(Bytes& b, uint32_t v);
// A u16 length and the characters, without a NUL.
void PutCounted(Bytes& b, const std::string& s);

// A record header (id, flags, body length) and the body.
void PutRecord(Bytes& stream, uint16_t id, const Bytes& body, uint16_t flags = 0);
// The end record: flags 2 once the installation finished the data, 0 before.
void PutEnd(Bytes& stream, uint16_t flags);

// Record bodies.
Bytes TextList(const std::vector<std::string>& texts, uint16_t lists = 1);
struct FileItem {
    std::string folder, name;  // folder ".", ".\sub" or absolute; name empty for a folder entry
    uint8_t flags;             // FileListFlags
};
Bytes FileList(const std::vector<FileItem>& items);
struct ShortcutItem {
    uint8_t levels;
    std::string folder, second, name;
};
Bytes ShortcutList(const std::vector<ShortcutItem>& items);
Bytes ShortcutList(uint8_t levels, const std::string& folder, const std::string& second,
                   const std::string& name);
Bytes RegistryList(const std::vector<std::pair<uint32_t, std::string>>& keys);
// Settings flags, the before-removal program and the after-removal document (null: none).
Bytes Settings(uint32_t flags, const char* before, const char* after);
// The items, each NUL-terminated, and the empty item that ends the list.
Bytes Extensions(const std::vector<std::string>& items);

// Writes the uninstaller program at imagePath to target with the offset in its data slot set to
// the image's length, followed by the stream; an offset of 0 instead when withOffset is false.
// False when the image cannot be read, has no data slot, or target cannot be written.
bool WriteUninstallerFile(const std::string& imagePath, const std::string& target,
                          const Bytes& stream, bool withOffset = true);

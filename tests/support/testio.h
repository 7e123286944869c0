// Whole-file reads and writes for tests that prepare input files or check what a program wrote,
// the removal of a folder tree, and little-endian numbers appended to test records.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

// Every byte of the file; empty when it cannot be opened.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Replaces the file's contents with the bytes (the file is created when missing); does nothing
// when the file cannot be opened for writing.
void WriteFileBytes(const std::string& path, const void* bytes, size_t length);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Copies a file as the system's copy does, with its last write time; false when it could not.
bool CopyFileWithTime(const std::string& from, const std::string& to);

// Deletes the folder with everything in it (read-only files too); the path may end with a
// backslash or not.
void RemoveTree(const std::string& folder);
// The current folder, with a trailing backslash.
std::string CurrentFolder();
// Copies the files (not the sub-folders) of one folder into another, which is made when missing;
// both end with a backslash. False when the source folder cannot be listed or a file cannot be
// copied.
bool CopyFolderFiles(const std::string& from, const std::string& to);

// Makes folders of at most 100 characters each below top (which exists and ends with a
// backslash) until the deepest one, followed by a file name of nameLength characters, makes a
// path of pathLength characters; returns that folder, with its backslash, or "" when a folder
// cannot be made or top is too long already.
std::string MakeFoldersForPathLength(const std::string& top, size_t nameLength, size_t pathLength);

// Every file of a folder (sub-folders left out) by name, with its bytes; the folder ends with a
// backslash. Empty when it cannot be listed.
std::map<std::string, std::vector<uint8_t>> FilesOf(const std::string& folder);
// The names of those files in order, each followed by a space.
std::string Names(const std::map<std::string, std::vector<uint8_t>>& files);
// The lines of a text whose lines end with CR LF or LF, without their ends (a last line end starts
// no empty line).
std::vector<std::string> TextLines(std::string text);

// Bytes that no packer makes smaller (xorshift from the seed, which must not be 0).
std::vector<uint8_t> Noise(size_t n, uint32_t seed);

// Appends v to the bytes, little-endian.
void AppendU16(std::vector<uint8_t>& bytes, uint16_t v);
void AppendU32(std::vector<uint8_t>& bytes, uint32_t v);

// A .bmp file: file header, BITMAPINFOHEADER, palette for 8 bits or less, pixels (every byte of
// palette and pixels is fill).
std::vector<uint8_t> MakeBitmapFile(int32_t width, int32_t height, uint16_t bitCount, uint8_t fill);

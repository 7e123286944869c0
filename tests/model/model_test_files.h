// Helpers of the model tests: hand-made archive bytes, files, captured message boxes.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "testio.h"

typedef std::vector<unsigned char> Bytes;

// Writes fields the way the builder's archives store them, independently of the archive code.
struct ByteWriter
{
    Bytes b;
    ByteWriter& u8(unsigned v);
    ByteWriter& u16(unsigned v);
    ByteWriter& u32(unsigned long v);
    ByteWriter& i32(long v) { return u32((unsigned long)v); }
    ByteWriter& count(size_t n);
    ByteWriter& str(const std::string& s);
    ByteWriter& raw(const void* p, size_t n);
};

// Captures every message box of the class library while it exists (answers IDOK).
class MessageBoxCapture
{
public:
    MessageBoxCapture();
    ~MessageBoxCapture();
    static std::vector<std::string>& Messages();
};

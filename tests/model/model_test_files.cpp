/*
 * Builds test bytes by hand, low byte first, and collects the texts of message boxes. The writers
 * return the object, so fields can be chained in stored order. A capture empties the shared list
 * and sets the hook when created and removes the hook when destroyed, so captures must not
 * overlap.
 */
#include "model_test_files.h"

#include "classlib.h"

ByteWriter& ByteWriter::u8(unsigned v)
{
    b.push_back((unsigned char)v);
    return *this;
}

ByteWriter& ByteWriter::u16(unsigned v)
{
    return u8(v & 0xFF).u8((v >> 8) & 0xFF);
}

ByteWriter& ByteWriter::u32(unsigned long v)
{
    return u16(v & 0xFFFF).u16((v >> 16) & 0xFFFF);
}

ByteWriter& ByteWriter::count(size_t n)
{
    if (n < 0xFFFF)
        return u16((unsigned)n);
    return u16(0xFFFF).u32((unsigned long)n);
}

// 254 characters take one length byte, 255 take 0xFF and two more, and 65534 take 0xFF, 0xFFFF and
// four more.
ByteWriter& ByteWriter::str(const std::string& s)
{
    if (s.size() < 255)
        u8((unsigned)s.size());
    else if (s.size() < 0xFFFE)
        u8(0xFF).u16((unsigned)s.size());
    else
        u8(0xFF).u16(0xFFFF).u32((unsigned long)s.size());
    return raw(s.data(), s.size());
}

ByteWriter& ByteWriter::raw(const void* p, size_t n)
{
    const unsigned char* c = static_cast<const unsigned char*>(p);
    b.insert(b.end(), c, c + n);
    return *this;
}

static int CaptureHook(const char* text, UINT)
{
    MessageBoxCapture::Messages().push_back(text ? text : "");
    return IDOK;
}

MessageBoxCapture::MessageBoxCapture()
{
    Messages().clear();
    AfxSetMessageBoxHook(CaptureHook);
}

MessageBoxCapture::~MessageBoxCapture()
{
    AfxSetMessageBoxHook(NULL);
}

std::vector<std::string>& MessageBoxCapture::Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

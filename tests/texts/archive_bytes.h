// Builds the bytes of stored files field by field, in the builder's archive encoding, so that
// tests can make project files of any schema (and damaged ones) without the code under test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ArchiveBytes
{
public:
    ArchiveBytes& U8(uint8_t v)
    {
        m_bytes += (char)v;
        return *this;
    }
    ArchiveBytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    ArchiveBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    ArchiveBytes& Raw(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    ArchiveBytes& Zeros(size_t n)
    {
        m_bytes.append(n, '\0');
        return *this;
    }
    // A length (one byte below 255; else 0xFF and a u16 below 0xFFFE; else 0xFF, 0xFFFF and a
    // u32), then the bytes.
    ArchiveBytes& Str(const std::string& s)
    {
        if (s.size() < 255)
            U8((uint8_t)s.size());
        else if (s.size() < 0xFFFE)
            U8(0xFF).U16((uint16_t)s.size());
        else
            U8(0xFF).U16(0xFFFF).U32((uint32_t)s.size());
        return Raw(s);
    }
    // An array count: a u16 below 0xFFFF, else 0xFFFF and a u32.
    ArchiveBytes& Count(uint32_t n)
    {
        if (n < 0xFFFF)
            return U16((uint16_t)n);
        return U16(0xFFFF).U32(n);
    }
    ArchiveBytes& Strings(const std::vector<std::string>& list)
    {
        Count((uint32_t)list.size());
        for (const std::string& s : list)
            Str(s);
        return *this;
    }
    ArchiveBytes& Append(const ArchiveBytes& other) { return Raw(other.m_bytes); }

    const std::string& Bytes() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

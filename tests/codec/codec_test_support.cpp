/*
 * Supplies codec tests with repeatable sample data, whole-file disk access and a memory file that
 * fails on request. Raise turns the armed kind of failure into a file or archive exception. The
 * failing file's Read and Write call it before they reach the base class, so a failing call moves
 * no bytes.
 */
#include "codec_test_support.h"

#include <stdio.h>

std::vector<uint8_t> MakeData(DataKind kind, size_t size, uint32_t seed)
{
    std::vector<uint8_t> data(size);
    // The added constant gives seed 0 a nonzero state; a xorshift generator that starts at zero
    // yields only zeros.
    uint32_t x = seed * 2654435761u + 12345;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    if (kind == kRandom) {
        for (size_t i = 0; i < size; ++i)
            data[i] = (uint8_t)(next() >> 24);
        return data;
    }
    static const char* const words[] = {"install", "the ", "program", "files ", "folder",
                                        "version ", "setup", "data ", "of ", "and ", "\r\n"};
    size_t i = 0;
    while (i < size) {
        uint32_t r = next();
        // About one draw in eight gives a number from 0 to 999; the modulus 11 must match the
        // length of words.
        std::string w = (r & 7) == 0 ? std::to_string(r % 1000) + " " : words[(r >> 8) % 11];
        for (size_t k = 0; k < w.size() && i < size; ++k)
            data[i++] = (uint8_t)w[k];
    }
    return data;
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data)
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    if (!data.empty())
        file.Write(data.data(), (UINT)data.size());
    file.Close();
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    CFile file(path.c_str(), CFile::modeRead | CFile::shareDenyNone);
    std::vector<uint8_t> data((size_t)file.GetLength());
    if (!data.empty())
        file.Read(data.data(), (UINT)data.size());
    return data;
}

static void Raise(FailingFile::Failure failure)
{
    if (failure == FailingFile::kFileException)
        AfxThrowFileException(CFileException::hardIO);
    AfxThrowArchiveException(CArchiveException::genericException);
}

UINT FailingFile::Read(void* buffer, UINT count)
{
    // With readsBeforeFailure at 2, two reads succeed and the third raises, as does every later
    // one, because the counter stays at 0.
    if (failRead != kNone) {
        if (readsBeforeFailure == 0)
            Raise(failRead);
        --readsBeforeFailure;
    }
    return CMemFile::Read(buffer, count);
}

void FailingFile::Write(const void* buffer, UINT count)
{
    if (failWrite != kNone)
        Raise(failWrite);
    CMemFile::Write(buffer, count);
}

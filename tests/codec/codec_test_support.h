// Shared helpers of the codec tests: sample data, files on disk, files that fail on demand.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "classlib.h"

enum DataKind { kText, kRandom };

// Text-like data (words, numbers, line ends) or incompressible data, reproducible from seed.
std::vector<uint8_t> MakeData(DataKind kind, size_t size, uint32_t seed = 1);

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data);
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// A memory file whose reads or writes raise an exception once armed.
class FailingFile : public CMemFile
{
public:
    enum Failure { kNone, kFileException, kOtherException };
    Failure failRead = kNone;
    Failure failWrite = kNone;
    UINT readsBeforeFailure = 0; // successful reads left before the failure
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
};

// A memory file that counts its seeks.
class SeekCountingFile : public CMemFile
{
public:
    int seeks = 0;
    ULONGLONG Seek(LONGLONG offset, UINT from) override
    {
        ++seeks;
        return CMemFile::Seek(offset, from);
    }
};

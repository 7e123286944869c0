// Helpers of the record tests: writing records with the builder's writer and reading them back
// the way the installation program reads its package (packed bodies through Setup's decoder).
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib.h"
#include "pack_writer.h"
#include "testio.h"

struct ReadBackRecord {
    uint16_t id;
    uint16_t flags;
    std::vector<uint8_t> body; // unpacked
};

// Runs write on a record writer over a file, ends the stream with an end record, and reads
// every record back from the file. A record that cannot be read fails the test.
std::vector<ReadBackRecord> WriteAndReadBack(const std::function<void(CPackWriter&, CFile&)>& write);

// The records with this id, in stream order.
std::vector<const ReadBackRecord*> RecordsWithId(const std::vector<ReadBackRecord>& records,
                                                 uint16_t id);
// The single record with this id (fails the test when there is not exactly one).
const ReadBackRecord& OnlyRecord(const std::vector<ReadBackRecord>& records, uint16_t id);

// Test-side rewriting of a built installation program, for runs without the wizard: the
// package's SetupSettings get the silent flag (which the builder never sets), and every
// version's default install folder may be replaced. Everything else, the data area included,
// is copied as it stands; the rewritten records are stored unpacked.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// Writes the rewritten copy of from to to. installFolder replaces every version's default
// install folder when it is not empty. false (and a message in *error) when from is not a
// readable installation program or to cannot be written.
bool WriteSilentInstaller(const std::string& from, const std::string& to,
                          const std::string& installFolder, std::string* error);

// Stores the first record with the id of the installation program's package unpacked, in place
// (the data area follows the end record, so nothing else moves for the installation program),
// for tests that change a byte of its body. false when there is no such record or it cannot be
// unpacked.
bool StoreRecordUnpacked(std::vector<uint8_t>& program, uint16_t id);

// Test-side rewriting of a built installation program, for runs without the wizard: the
// package's SetupSettings get the silent flag (which the builder never sets), and every
// version's default install folder may be replaced. Everything else, the data area included,
// is copied as it stands; the rewritten records are stored unpacked.
#pragma once

#include <string>

// Writes the rewritten copy of from to to. installFolder replaces every version's default
// install folder when it is not empty. false (and a message in *error) when from is not a
// readable installation program or to cannot be written.
bool WriteSilentInstaller(const std::string& from, const std::string& to,
                          const std::string& installFolder, std::string* error);

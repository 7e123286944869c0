// A drive letter that Wine reports as a CD-ROM, mapped to a folder of the test, defined through
// Wine's mount manager for as long as the object lives.
#pragma once

#include <string>

#include "mapped_drive.h"

class CdromDrive {
public:
    // Maps the first free letter from R on to folder (a Windows path of the test).
    explicit CdromDrive(const std::string& folder);
    // The drive's root ("R:\"), or "" when no drive could be defined.
    const std::string& Root() const { return m_drive.Root(); }

private:
    MappedDrive m_drive;
};

// A drive letter that Wine reports as a CD-ROM, mapped to a folder of the test, defined through
// Wine's mount manager for as long as the object lives.
#pragma once

#include <string>

class CdromDrive {
public:
    // Maps the first free letter from R on to folder (a Windows path of the test).
    explicit CdromDrive(const std::string& folder);
    ~CdromDrive();
    // The drive's root ("R:\"), or "" when no drive could be defined.
    const std::string& Root() const { return m_root; }

private:
    bool Define(char letter, const std::string& unixPath, unsigned type);
    std::string m_root;
};

// A drive letter mapped to a folder of a test for as long as the object lives. Under Wine it is
// defined through Wine's mount manager (a link in the prefix's dosdevices, with a drive type);
// elsewhere as subst does (DefineDosDevice), for a fixed drive only. Under Wine the drive is
// mapped, and removed, only once this process itself names the folder by it, or no longer does:
// each Wine process reads the drives anew at most once a second.
#pragma once

#include <string>

class MappedDrive {
public:
    // Maps the first free letter from first to last (lower case) to folder (a Windows path).
    // When a marker is given, each letter of the range whose root holds a file of that name is
    // first removed: a mapping that an earlier run left (a test ended at its deadline, whose
    // destructors never ran) would otherwise stay in the prefix.
    MappedDrive(const std::string& folder, unsigned type, char first, char last,
                const std::string& marker = "");
    ~MappedDrive();
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;

    // The drive's root ("R:\"), or "" when no drive could be defined.
    const std::string& Root() const { return m_root; }

private:
    bool Define(char letter, const std::string& folder, unsigned type);
    // Removes the drive; under Wine waits until the Unix folder that it was mapped to (when
    // known) is named by it no more.
    void Remove(char letter, const std::string& unixPath);
    bool m_wine = false;
    std::string m_root;
    std::string m_unixPath;  // of the folder, under Wine
};

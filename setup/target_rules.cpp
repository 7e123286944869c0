/*
 * Checks entry names and does the arithmetic for temporary names and disk space from its arguments
 * alone, with no stored state. The name check cuts at either separator and judges each component
 * by itself. Free bytes become kilobytes before they are compared, and negative codes stand for no
 * usable figure.
 */
#include "target_rules.h"

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// A component of dots and blanks with two dots or more: the file system reads it as the parent
// folder (trailing dots and blanks are dropped from names).
bool IsParentLike(const char* begin, const char* end)
{
    int dots = 0;
    for (const char* p = begin; p != end; ++p) {
        if (*p == '.')
            ++dots;
        else if (*p != ' ')
            return false;
    }
    return dots >= 2;
}

} // namespace

bool IsSafeEntryName(const char* name)
{
    if (!name || !*name || IsSeparator(name[0]))
        return false;
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p == ':')
            return false;
        if (*p == 0 || IsSeparator(*p)) {
            // The ".." in "a\..\b" is caught here; an empty component has no dots and passes.
            if (IsParentLike(component, p))
                return false;
            if (*p == 0)
                return true;
            component = p + 1;
        }
    }
}

bool NextTemporaryName(char* path)
{
    char* last = path;
    if (!*last)
        return false;
    while (last[1])
        ++last;
    if (*last < 'A' || *last >= 'Z')
        return false;
    ++*last;
    return true;
}

int32_t FreeBytesToKb(uint64_t bytes)
{
    uint64_t kb = bytes / 1024;
    return kb > 0x7FFFFFFF ? kFreeSpaceTooLarge : int32_t(kb);
}

bool IsSpaceShort(uint64_t neededKb, int32_t freeKb)
{
    if (freeKb < 0)
        return false;
    // Equality counts as short: 100 KB needed with 100 KB free gives true.
    return neededKb >= uint64_t(freeKb);
}

uint64_t RoundToClusters(uint64_t size, uint32_t clusterBytes)
{
    if (clusterBytes <= 1)
        return size;
    // 5000 bytes in clusters of 4096: 9095 / 4096 is 2, hence 8192.
    return (size + clusterBytes - 1) / clusterBytes * clusterBytes;
}

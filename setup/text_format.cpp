/*
 * Shapes display text inside buffers that the caller supplies. Substitution makes one pass over
 * the message and never scans the inserted argument, so a "%s" within the argument stays literal.
 * Path shortening works in place and prefers to keep whole leading folders, falling back to the
 * bare end of the path.
 */
#include "text_format.h"

#include <string.h>

void SubstituteArgument(char* destination, uint32_t capacity, const char* text,
                        const char* argument)
{
    if (capacity == 0)
        return;
    if (!text)
        text = "";
    if (!argument)
        argument = "";
    uint32_t used = 0;
    bool substituted = false;
    auto append = [&](const char* s, size_t n) {
        // One byte stays reserved for the terminator.
        for (size_t i = 0; i < n && used + 1 < capacity; ++i)
            destination[used++] = s[i];
    };
    for (const char* p = text; *p; ++p) {
        if (!substituted && p[0] == '%' && p[1] == 's') {
            append(argument, strlen(argument));
            substituted = true;
            ++p;
        } else {
            append(p, 1);
        }
    }
    destination[used] = 0;
}

// With "C:\Program Files\Folder\file.txt" and n = 20 the head stays "C:\", since adding "Program
// Files\" would need 29 characters; the result is "C:\...\file.txt".
void CompactPathWithEllipsis(char* path, uint32_t n)
{
    const uint32_t length = uint32_t(strlen(path));
    if (length <= n)
        return;
    const char* first = strchr(path, '\\');
    const char* last = strrchr(path, '\\');
    const uint32_t tailLength = first ? uint32_t(length - (last - path)) : 0;
    if (first && last - first >= 4) {
        uint32_t head = uint32_t(first - path) + 1;
        if (head + 3 + tailLength <= n) {
            for (;;) {
                const char* next = strchr(path + head, '\\');
                if (!next || last - next < 4)
                    break;
                uint32_t extended = uint32_t(next - path) + 1;
                if (extended + 3 + tailLength > n)
                    break;
                head = extended;
            }
            // The distance of at least 4 checked above means the dots end at or before the last
            // backslash, so they cannot overwrite the tail before it is moved.
            memmove(path + head, "...", 3);
            memmove(path + head + 3, last, tailLength + 1);
            return;
        }
    }
    // Not even the shortest form fits: keep the end of the path, where the file name is.
    if (n < 3) {
        path[n] = 0;
        return;
    }
    memmove(path + 3, path + length - (n - 3), n - 3 + 1);
    memcpy(path, "...", 3);
}

#include "command_line.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char ToUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// Reads the switch letter at p (the character after '-' or '/', already passed) and what the
// switch takes from the same word; returns the position after what it took.
const char* ReadSwitch(char letter, const char* p, InstallerSwitches* switches, char* packagePath)
{
    switch (letter) {
    case 'A':
        switches->autorun = 1;
        break;
    case 'B':
        switches->afterRestartVersion = 0;
        if (IsDigit(*p)) {
            int32_t version = *p++ - '0';
            if (IsDigit(*p))
                version = version * 10 + (*p++ - '0');
            switches->afterRestartVersion = version;
        }
        break;
    case 'D':
        if (ToUpper(p[0]) == 'E' && ToUpper(p[1]) == 'L') {
            switches->deleteOwnFile = 1;
            p += 2;
        }
        break;
    case 'F':
        switches->registerUnchanged = 1;
        break;
    case 'N':
        switches->launch = 0;
        break;
    case 'R':
        if (*p == 0 || IsBlank(*p))
            switches->continueAfterDataErrors = 1;
        break;
    case 'S':
        p = ParseQuotedArgument(p, packagePath, kPackagePathSize);
        break;
    case 'V':
        switches->showWizard = 1;
        break;
    default:
        break;
    }
    return p;
}

}  // namespace

const char* ParseQuotedArgument(const char* text, char* dest, uint32_t capacity)
{
    const char* p = SkipBlanks(text);
    uint32_t kept = 0;
    if (*p == '"') {
        ++p;
        for (; *p && *p != '"'; ++p) {
            if (kept + 1 < capacity)
                dest[kept++] = *p;
        }
        if (*p == '"')
            ++p;
    } else {
        for (; *p && !IsBlank(*p); ++p) {
            if (kept + 1 < capacity)
                dest[kept++] = *p;
        }
    }
    if (capacity > 0)
        dest[kept] = 0;
    return p;
}

void ParseCommandLine(const char* text, InstallerSwitches* switches, char* packagePath)
{
    const char* p = SkipBlanks(text);
    while (*p == '-' || *p == '/') {
        // A switch letter at the very end of the text is no switch.
        char letter = ToUpper(p[1]);
        if (letter == 0)
            return;
        p = ReadSwitch(letter, p + 2, switches, packagePath);
        // The rest of the word is skipped; a '-' or '/' inside it starts the next switch.
        while (*p && !IsBlank(*p) && *p != '-' && *p != '/')
            ++p;
        if (*p == 0)
            return;
        if (IsBlank(*p))
            p = SkipBlanks(p);
    }
}

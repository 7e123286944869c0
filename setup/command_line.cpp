#include "command_line.h"

#include "state.h"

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

// Blanks and control characters around the program's name (any byte up to a space).
bool IsSpaceOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Reads the switch letter at p (the character after '-' or '/', already passed) and what the
// switch takes from the same word; returns the position after what it took.
const char* ReadSwitch(char letter, const char* p)
{
    switch (letter) {
    case 'A':
        g_setup.autorun = 1;
        break;
    case 'B':
        g_setup.restartVersion = 0;
        if (IsDigit(*p)) {
            int version = *p++ - '0';
            if (IsDigit(*p))
                version = version * 10 + (*p++ - '0');
            g_setup.restartVersion = version;
        }
        break;
    case 'D':
        if (ToUpper(p[0]) == 'E' && ToUpper(p[1]) == 'L') {
            g_setup.tempCopy = 1;
            p += 2;
        }
        break;
    case 'F':
        g_setup.registerUnchanged = 1;
        break;
    case 'N':
        g_setup.launch = 0;
        break;
    case 'R':
        if (*p == 0 || IsBlank(*p))
            g_setup.continueAfterErrors = 1;
        break;
    case 'S':
        p = ParseQuotedArgument(p, g_setup.packagePath, kPathSize);
        break;
    case 'V':
        g_setup.showWizard = 1;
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

void ParseCommandLine(const char* text)
{
    const char* p = SkipBlanks(text);
    while (*p == '-' || *p == '/') {
        // A switch letter at the very end of the text is no switch.
        char letter = ToUpper(p[1]);
        if (letter == 0)
            return;
        p = ReadSwitch(letter, p + 2);
        // The rest of the word is skipped; a '-' or '/' inside it starts the next switch.
        while (*p && !IsBlank(*p) && *p != '-' && *p != '/')
            ++p;
        if (*p == 0)
            return;
        if (IsBlank(*p))
            p = SkipBlanks(p);
    }
}

const char* SkipProgramName(const char* commandLine)
{
    const char* p = commandLine;
    bool quoted = false;
    while (*p && (quoted || !IsSpaceOrControl(*p))) {
        if (*p == '"')
            quoted = !quoted;
        ++p;
    }
    while (*p && IsSpaceOrControl(*p))
        ++p;
    return p;
}

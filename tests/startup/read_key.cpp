// read_key KEY [VALUE]: the main job's look at the registry, in place of reg.exe, whose output
// cannot tell a key without values or subkeys from a read that never happened, and whose words
// for a missing key depend on the language. KEY is a full path whose root is named in full
// (HKEY_LOCAL_MACHINE\..., HKEY_CURRENT_USER\...).
//   without VALUE: prints the full path of every subkey of KEY, one per line;
//   with VALUE:    prints the text of KEY's string value VALUE.
// Exit code 0 when KEY was read; 2, printing nothing, when KEY does not exist; 1, with the
// system's reason on the standard error, for every other failure (a missing VALUE among them).
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

const struct
{
    const char* name;
    HKEY key;
} kRoots[] = {{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_CURRENT_USER", HKEY_CURRENT_USER}};

int Fail(const char* what, const char* key, LONG error)
{
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, (DWORD)error,
                   0, text, sizeof text, nullptr);
    for (char* c = text; *c; c++)
        if (*c == '\r' || *c == '\n')
            *c = ' ';
    fprintf(stderr, "read_key: %s %s: error %ld %s\n", what, key, error, text);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: read_key KEY [VALUE]\n");
        return 1;
    }
    const char* path = argv[1];
    const char* slash = strchr(path, '\\');
    std::string rootName = slash ? std::string(path, slash - path) : std::string(path);
    HKEY root = nullptr;
    for (const auto& r : kRoots)
        if (_stricmp(rootName.c_str(), r.name) == 0)
            root = r.key;
    if (!root) {
        fprintf(stderr, "read_key: %s names no root that this tool reads\n", path);
        return 1;
    }
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(root, slash ? slash + 1 : "", 0, KEY_READ, &key);
    if (result == ERROR_FILE_NOT_FOUND)
        return 2;
    if (result != ERROR_SUCCESS)
        return Fail("cannot open", path, result);

    if (argc == 3) {
        DWORD type = 0, size = 0;
        result = RegQueryValueExA(key, argv[2], nullptr, &type, nullptr, &size);
        std::string text(size + 1, '\0');
        if (result == ERROR_SUCCESS)
            result = RegQueryValueExA(key, argv[2], nullptr, &type, (BYTE*)&text[0], &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS)
            return Fail("cannot read the value", (std::string(path) + " " + argv[2]).c_str(), result);
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            fprintf(stderr, "read_key: %s %s is no string (type %lu)\n", path, argv[2], type);
            return 1;
        }
        printf("%s\n", text.c_str());
    } else {
        for (DWORD i = 0;; i++) {
            char name[256];
            DWORD length = sizeof name;
            result = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (result == ERROR_NO_MORE_ITEMS)
                break;
            if (result != ERROR_SUCCESS) {
                RegCloseKey(key);
                return Fail("cannot list", path, result);
            }
            printf("%s\\%s\n", path, name);
        }
        RegCloseKey(key);
    }
    if (fflush(stdout) != 0) {
        fprintf(stderr, "read_key: the standard output could not be written\n");
        return 1;
    }
    return 0;
}

// TrueType names and the Fonts registry values, with small hand-made font files: an offset
// table, table records and a name table (all big-endian), without any glyphs.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "fonts.h"
#include "testio.h"

namespace {

// Builds TrueType files in memory that hold just enough tables to carry a name, writes them to
// disk and checks which name the font code finds and which Fonts registry value it sets. MakeFont
// lays out the bytes through Big16 and Big32; FontName stores them as font.ttf and returns what
// GetTrueTypeFontName reads. The last test installs and removes such a file and looks the value up
// with FontsValue.
struct Name {
    uint16_t platform;
    uint16_t id;
    std::string text;   // Windows-platform names are stored as UTF-16 big-endian
};

void Big16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
}
void Big32(std::vector<uint8_t>& b, uint32_t v)
{
    Big16(b, (uint16_t)(v >> 16));
    Big16(b, (uint16_t)v);
}

// A font file with `before` other tables in front of its name table (no name table at all when
// names is empty and withNameTable is false).
std::vector<uint8_t> MakeFont(const std::vector<Name>& names, unsigned before = 0,
                              bool withNameTable = true)
{
    unsigned tables = before + (withNameTable ? 1 : 0);
    std::vector<uint8_t> font;
    Big32(font, 0x00010000);
    Big16(font, (uint16_t)tables);
    // Three search fields, left at zero, complete the 12-byte header: 4 + 2 + 3 * 2.
    Big16(font, 0);
    Big16(font, 0);
    Big16(font, 0);
    // Table data starts behind the header and one 16-byte record per table; with 39 tables in
    // front of the name table this is 12 + 16 * 40 = 652.
    uint32_t nameOffset = 12 + 16 * tables;
    for (unsigned i = 0; i < before; i++) {
        // The tags run from "glya" to "glyz" and then repeat, so none of them reads "name".
        font.insert(font.end(), {'g', 'l', 'y', (uint8_t)('a' + i % 26)});
        Big32(font, 0);
        Big32(font, nameOffset);
        Big32(font, 0);
    }
    if (!withNameTable)
        return font;
    font.insert(font.end(), {'n', 'a', 'm', 'e'});
    Big32(font, 0);
    Big32(font, nameOffset);
    // The record states a length of 0, yet the names are expected to be found, so the reader
    // cannot depend on this field.
    Big32(font, 0);

    std::vector<uint8_t> storage;
    Big16(font, 0);
    Big16(font, (uint16_t)names.size());
    // Offset of the text storage from the start of the name table: 6 header bytes and 12 per name,
    // so 30 for two names.
    Big16(font, (uint16_t)(6 + 12 * names.size()));
    for (const Name& n : names) {
        std::vector<uint8_t> bytes;
        for (char c : n.text) {
            // UTF-16 big-endian puts the high byte first, and it is 0 for the ASCII texts used
            // here.
            if (n.platform == 3)
                bytes.push_back(0);
            bytes.push_back((uint8_t)c);
        }
        Big16(font, n.platform);
        Big16(font, n.platform == 3 ? 1 : 0);
        Big16(font, n.platform == 3 ? 0x409 : 0);
        Big16(font, n.id);
        Big16(font, (uint16_t)bytes.size());
        // The text's offset within the storage, so it must be taken before the bytes are appended.
        // "Family" gets 0 and a second name behind it gets 6.
        Big16(font, (uint16_t)storage.size());
        storage.insert(storage.end(), bytes.begin(), bytes.end());
    }
    font.insert(font.end(), storage.begin(), storage.end());
    return font;
}

std::string FontName(const std::vector<uint8_t>& font)
{
    WriteFileBytes("font.ttf", font);
    char name[kFontNameSize];
    // A result without its terminating NUL would show up as trailing "#" characters.
    memset(name, '#', sizeof name);
    GetTrueTypeFontName("font.ttf", name);
    return name;
}

TEST(TrueTypeNames, FullNameFromTheNameTable)
{
    // Id 4 is the full name and id 1 the family name, which does not stand in for it. With 39
    // other tables the name table is the 40th and is found; with 40 it is the 41st and is not. The
    // file cut short has 10 bytes, less than the 12-byte header.
    const struct {
        const char* what;
        std::vector<uint8_t> font;
        const char* expected;
    } cases[] = {
        {"Macintosh full name", MakeFont({{1, 1, "Family"}, {1, 4, "Mac Font"}}), "Mac Font"},
        {"the last Macintosh name wins", MakeFont({{1, 4, "First"}, {1, 4, "Second"}}), "Second"},
        {"Windows names only", MakeFont({{3, 1, "Family"}, {3, 4, "Win Font"}}), "Win Font"},
        {"Macintosh before Windows", MakeFont({{3, 4, "Win Font"}, {1, 4, "Mac Font"}}),
         "Mac Font"},
        {"no full name", MakeFont({{1, 1, "Family"}}), ""},
        {"name table as the 40th table", MakeFont({{1, 4, "Late"}}, 39), "Late"},
        {"name table beyond the first 40", MakeFont({{1, 4, "Too late"}}, 40), ""},
        {"no name table", MakeFont({}, 3, false), ""},
        {"cut short", std::vector<uint8_t>(10, 0), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, FontName(c.font)) << c.what;

    // A file that cannot be opened must empty the buffer and not leave the marker in it.
    char name[kFontNameSize] = "marker";
    GetTrueTypeFontName("missing.ttf", name);
    EXPECT_STREQ("", name);
}

const char kFontsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

std::string FontsValue(const char* name)
{
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "<no key>";
    LONG r = RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)value, &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? value : "<none>";
}

TEST(TrueTypeNames, InstallAndRemoveKeepTheFontsValue)
{
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::string path = std::string(folder) + "\\winonly.ttf";
    WriteFileBytes(path, MakeFont({{3, 4, "Borvane Win Only"}}));
    InstallFont(path.c_str());
    // The value's name is the font's name with " (TrueType)" behind it, and its data is the file
    // name without the folder.
    EXPECT_EQ("winonly.ttf", FontsValue("Borvane Win Only (TrueType)"));
    RemoveFont(path.c_str());
    EXPECT_EQ("<none>", FontsValue("Borvane Win Only (TrueType)"));

    // Without a name only the font resource is handled.
    std::string nameless = std::string(folder) + "\\nameless.ttf";
    WriteFileBytes(nameless, MakeFont({}, 2, false));
    InstallFont(nameless.c_str());
    // An empty name would otherwise have created a value called just " (TrueType)".
    EXPECT_EQ("<none>", FontsValue(" (TrueType)"));
}

}  // namespace

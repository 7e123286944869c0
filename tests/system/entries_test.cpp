// The version's entry lists: their stored form, and INI values, registry values and text-file
// edits applied by an installation.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "entry_lists.h"
#include "install_harness.h"
#include "package_format.h"
#include "setup_test_support.h"
#include "system_support.h"
#include "testio.h"

using systest::ReadText;
using systest::RegValue;
using systest::WriteText;

namespace {

// The registry test works in a subkey of this key under HKEY_CURRENT_USER and deletes only that
// subkey.
const char kKey[] = "Software\\Borvane Tests\\Entries";

// The tests' folders end with a backslash, but an expanded "#InstallDir#" is expected without one;
// this turns the first form into the second.
std::string NoBackslash(std::string folder)
{
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

TEST(EntryLists, StoredScrambledAndReadBackEntryByEntry)
{
    std::vector<uint8_t> stored = fixture::IniEntryListBody(
        {{1, "a.ini", "Section", "Key", "Value"}, {0, "#Windows#\\b.ini", "S", "K", ""}});
    std::vector<uint8_t> plain = stored;
    UnscrambleEntryList(kRecordIniEntryList, plain.data(), (uint32_t)plain.size());
    EXPECT_NE(stored, plain);
    // The first text starts at byte 3, behind the 16-bit count and the first entry's flags byte.
    EXPECT_EQ(std::string((const char*)plain.data() + 3), "a.ini") << "readable once unscrambled";
    // Each list has its own constant: another list's unscrambling gives other bytes.
    std::vector<uint8_t> other = stored;
    UnscrambleEntryList(kRecordRegistryEntryList, other.data(), (uint32_t)other.size());
    EXPECT_NE(other, plain);

    // The body cut at every length: only whole entries are read, never past the cut.
    const size_t firstEnd = 2 + 1 + 6 + 8 + 4 + 6;
    // firstEnd is 27: 2 bytes of count, 1 of flags, and "a.ini", "Section", "Key" and "Value" with
    // their NULs. The second entry takes 22 more, so cuts of 0 to 26 give no entry, 27 to 48 give
    // one, and only the whole 49 bytes give both.
    for (size_t cut = 0; cut <= plain.size(); ++cut) {
        // Each cut gets a vector of its own length, so the bytes behind the cut are not there to
        // be read by mistake.
        std::vector<uint8_t> body(plain.begin(), plain.begin() + cut);
        EntryListCursor cursor;
        // The result is not checked here, because a cut of 0 or 1 byte does not even hold the
        // count; the loop must then simply find no entry.
        BeginEntryList(body.data(), (uint32_t)body.size(), &cursor);
        IniEntry e;
        int read = 0;
        while (NextIniEntry(cursor, &e)) {
            ++read;
            // The value is the last text of an INI entry, so when it ends within the cut the whole
            // entry does.
            EXPECT_LE((const uint8_t*)e.value + strlen(e.value), body.data() + cut);
        }
        int expected = cut == plain.size() ? 2 : cut >= firstEnd ? 1 : 0;
        EXPECT_EQ(read, expected) << "cut at " << cut;
    }

    // The other two layouts.
    std::vector<uint8_t> reg = fixture::RegistryEntryListBody({{2, 6, "Key\\Sub", "Name", "12"}});
    UnscrambleEntryList(kRecordRegistryEntryList, reg.data(), (uint32_t)reg.size());
    EntryListCursor cursor;
    ASSERT_TRUE(BeginEntryList(reg.data(), (uint32_t)reg.size(), &cursor));
    RegistryEntry r;
    ASSERT_TRUE(NextRegistryEntry(cursor, &r));
    EXPECT_EQ(r.root, 2u);
    EXPECT_EQ(r.flags, 6);
    EXPECT_STREQ(r.key, "Key\\Sub");
    EXPECT_STREQ(r.name, "Name");
    EXPECT_STREQ(r.data, "12");
    EXPECT_FALSE(NextRegistryEntry(cursor, &r));

    std::vector<uint8_t> text =
        fixture::TextFileEditListBody({{kTextBehindSearch, kTextAppend, "f.txt", "new", "ab\0c"}});
    UnscrambleEntryList(kRecordTextFileEditList, text.data(), (uint32_t)text.size());
    ASSERT_TRUE(BeginEntryList(text.data(), (uint32_t)text.size(), &cursor));
    TextFileEdit t;
    ASSERT_TRUE(NextTextFileEdit(cursor, &t));
    EXPECT_EQ(t.position, kTextBehindSearch);
    EXPECT_EQ(t.flags, kTextAppend);
    EXPECT_STREQ(t.file, "f.txt");
    EXPECT_STREQ(t.text, "new");
    // Compared with its stored length and not as a C string, so a wrong searchLength fails too.
    EXPECT_EQ(std::string((const char*)t.search, t.searchLength), std::string("ab", 2));
}

TEST(EntryLists, AListIsTakenOnlyWhenItsEntriesFillTheRecord)
{
    // Each list holds exactly two entries, which the count changes below rely on: 1 leaves bytes
    // over, and 3 asks for an entry that is not there.
    struct List {
        uint16_t id;
        std::vector<uint8_t> stored;
    } lists[] = {
        {kRecordIniEntryList, fixture::IniEntryListBody({{0, "a.ini", "S", "K", "V"},
                                                         {1, "b.ini", "S", "K", ""}})},
        {kRecordRegistryEntryList, fixture::RegistryEntryListBody({{2, 0, "Key", "N", "1"},
                                                                   {1, 4, "Key\\Sub", "", ""}})},
        {kRecordTextFileEditList,
         fixture::TextFileEditListBody({{0, kTextAppend, "f.txt", "x", ""},
                                        {kTextBehindSearch, 0, "g.txt", "y", "find"}})},
    };
    // Changes the unscrambled body and stores it scrambled again.
    auto changed = [](uint16_t id, std::vector<uint8_t> body,
                      const std::function<void(std::vector<uint8_t>&)>& change) {
        // The faults are aimed at plain fields such as the count in the first two bytes, so the
        // body is unscrambled, changed and scrambled again at its new length. It is a copy, so the
        // list's own bytes stay as they are for the next fault.
        UnscrambleEntryList(id, body.data(), (uint32_t)body.size());
        change(body);
        ScrambleEntryList(id, body.data(), (uint32_t)body.size());
        return body;
    };
    for (const List& l : lists) {
        SCOPED_TRACE(l.id);
        std::vector<uint8_t> body = l.stored;
        EXPECT_TRUE(EntryListFillsBody(l.id, body.data(), (uint32_t)body.size()));
        EXPECT_EQ(body, l.stored) << "the check leaves the stored bytes as they were";
        const struct {
            const char* what;
            std::function<void(std::vector<uint8_t>&)> change;
        } faults[] = {
            {"a byte behind the entries", [](std::vector<uint8_t>& b) { b.push_back(0); }},
            {"the count lowered", [](std::vector<uint8_t>& b) { StoreU16(b.data(), 1); }},
            {"the count raised", [](std::vector<uint8_t>& b) { StoreU16(b.data(), 3); }},
            {"the last entry cut", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        };
        for (const auto& f : faults) {
            std::vector<uint8_t> bad = changed(l.id, l.stored, f.change);
            EXPECT_FALSE(EntryListFillsBody(l.id, bad.data(), (uint32_t)bad.size())) << f.what;
        }
    }
    // A list without entries is just its count of 0 and is accepted at 2 bytes; a single byte
    // cannot hold a count and is refused.
    std::vector<uint8_t> empty = {0, 0};
    ScrambleEntryList(kRecordIniEntryList, empty.data(), 2);
    EXPECT_TRUE(EntryListFillsBody(kRecordIniEntryList, empty.data(), 2));
    EXPECT_FALSE(EntryListFillsBody(kRecordIniEntryList, empty.data(), 1));
}

class Entries : public systest::FolderTest {
protected:
    // Wraps the version in a package of its own and installs it in the test's folder, so each test
    // only has to fill in the entry lists it is about.
    harness::Result Install(fixture::Version version)
    {
        fixture::Package package;
        package.versions = {version};
        return harness::Install(package, folder_);
    }
};

TEST_F(Entries, IniValuesWrittenUnlessPresent)
{
    const std::string kept = "an existing value well beyond twenty characters";
    std::string ini = "[Main]\r\nKeep=" + kept + "\r\nEmpty=\r\n";
    // The INI file is installed by the same package, so Keep and Empty exist only if the files are
    // written before the INI entries are applied.
    fixture::Version v = harness::Version(
        {harness::FileEntry("conf\\app.ini", std::vector<uint8_t>(ini.begin(), ini.end()))});
    // With kIniOnlyWhenMissing a key with an empty value counts as missing, so Empty is filled
    // while Keep stays. A plain relative name is taken from the installation folder, and the
    // upper-case one reaches the same file.
    v.iniEntries = fixture::IniEntryListBody({
        {0, "conf\\app.ini", "Main", "Folder", "#InstallDir#\\data"},
        {kIniOnlyWhenMissing, "conf\\app.ini", "Main", "Keep", "replaced"},
        {kIniOnlyWhenMissing, "conf\\app.ini", "Main", "Empty", "filled"},
        {kIniOnlyWhenMissing, "CONF\\APP.INI", "Main", "New", "added"},
        {0, "#InstallDir#\\other.ini", "Other", "Key", "Value"},
    });
    harness::Result r = Install(v);
    ASSERT_EQ(r.errorState, 0) << r.errorArgument;
    std::string app = target_ + "conf\\app.ini";
    char value[512];
    struct {
        std::string file, section, key, expected;
    } cases[] = {
        {app, "Main", "Folder", NoBackslash(target_) + "\\data"},
        {app, "Main", "Keep", kept},
        {app, "Main", "Empty", "filled"},
        {app, "Main", "New", "added"},
        {target_ + "other.ini", "Other", "Key", "Value"},
    };
    for (const auto& c : cases) {
        GetPrivateProfileStringA(c.section.c_str(), c.key.c_str(), "<none>", value, sizeof value,
                                 c.file.c_str());
        EXPECT_EQ(value, c.expected) << c.key;
    }
}

TEST_F(Entries, RegistryValuesWrittenAndDeleted)
{
    std::string key = std::string(kKey) + "\\Values";
    // Removes what an interrupted run may have left; an old value would otherwise make an
    // only-when-missing entry skip its write.
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    const std::string longValue(300, 'k');
    // These values are there before the installation. The entries below must keep the long string
    // and the 9, fill the empty string and the 0, and delete Gone and the tree.
    systest::RegSetString(HKEY_CURRENT_USER, key, "KeepString", longValue);
    systest::RegSetString(HKEY_CURRENT_USER, key, "EmptyString", "");
    systest::RegSetNumber(HKEY_CURRENT_USER, key, "ZeroNumber", 0);
    systest::RegSetNumber(HKEY_CURRENT_USER, key, "SetNumber", 9);
    systest::RegSetString(HKEY_CURRENT_USER, key, "Gone", "old");
    systest::RegSetString(HKEY_CURRENT_USER, key + "\\Tree\\Deeper\\Deepest", "x", "y");

    const uint8_t missing = kRegistryOnlyWhenMissing, number = kRegistryNumber;
    fixture::Version v = harness::Version({});
    // The first number selects the root; 1 is the current user, and the unassigned 7 is expected
    // to end up there too. An empty name means the key's default value, but together with
    // kRegistryDelete it means the whole key with its subkeys. Numbers are read as decimal: "0x10"
    // stops at the x and gives 0. With the missing flag, an empty string or a 0 counts as missing.
    v.registryEntries = fixture::RegistryEntryListBody({
        {1, 0, key, "Text", "#InstallDir#"},
        {1, number, key, "Number", "42"},
        {1, number, key, "Hex", "0x10"},
        {1, missing, key, "KeepString", "new"},
        {1, missing, key, "EmptyString", "filled"},
        {1, missing | number, key, "ZeroNumber", "5"},
        {1, missing | number, key, "SetNumber", "5"},
        {1, 0, key, "", "default"},
        {1, kRegistryDelete, key, "Gone", ""},
        {1, kRegistryDelete, key + "\\Tree", "", ""},
        {1, missing, key + "\\Created\\Deep", "Value", "made"},
        {7, 0, key, "OtherRoot", "current user"},
    });
    harness::Result r = Install(v);
    ASSERT_EQ(r.errorState, 0) << r.errorArgument;
    struct {
        std::string key, name, expected;
    } cases[] = {
        {key, "Text", NoBackslash(target_)},
        {key, "Number", "<dword 42>"},
        {key, "Hex", "<dword 0>"},
        {key, "KeepString", longValue},
        {key, "EmptyString", "filled"},
        {key, "ZeroNumber", "<dword 5>"},
        {key, "SetNumber", "<dword 9>"},
        {key, "", "default"},
        {key, "Gone", "<missing>"},
        {key + "\\Created\\Deep", "Value", "made"},
        {key, "OtherRoot", "current user"},
    };
    // Every value is looked up under HKEY_CURRENT_USER, including the one stored for root 7. The
    // bracketed texts are how RegValue shows a number or a missing value, so type and content are
    // checked in one comparison.
    for (const auto& c : cases)
        EXPECT_EQ(RegValue(HKEY_CURRENT_USER, c.key, c.name), c.expected) << c.name;
    EXPECT_FALSE(systest::RegKeyExists(HKEY_CURRENT_USER, key + "\\Tree")) << "with its subkeys";
    // Deleting the subkey must not take its parent along.
    EXPECT_TRUE(systest::RegKeyExists(HKEY_CURRENT_USER, key));
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
}

TEST_F(Entries, TextFileEdits)
{
    // A search text that straddles the end of the first 32 KB window.
    std::string big(40000, 'x');
    // MARK takes the bytes 32766 to 32769 and the window ends at 32768, so "MA" lies before the
    // border and "RK" behind it.
    big.replace(32766, 4, "MARK");
    // Without kTextAppend the new text overwrites from its position: at 3, "abc" replaces "345";
    // at 2 in "0123", "abcdef" replaces "23" and makes the file longer. kTextEndLastLine adds CR
    // LF only if the last line has no end yet. A search edit overwrites directly behind the first
    // match, so only the first "key=" gets NEW, and an absent or empty search text changes
    // nothing.
    struct {
        const char* file;
        const char* before;   // null: the file does not exist
        fixture::TextFileEdit edit;
        // A missing file is created only by an append that has text to write. The null of
        // macro.txt is an exception: its text depends on the target folder, so the loop below
        // compares it separately.
        const char* after;    // null: the file does not exist afterwards
    } cases[] = {
        {"append.txt", "line", {0, kTextAppend | kTextEndLastLine, "", "added", ""}, "line\r\nadded"},
        {"append_plain.txt", "line", {0, kTextAppend, "", "added", ""}, "lineadded"},
        {"append_ended.txt", "line\r\n", {0, kTextAppend | kTextEndLastLine, "", "added", ""},
         "line\r\nadded"},
        {"append_new.txt", nullptr, {0, kTextAppend, "", "added", ""}, "added"},
        {"not_appending.txt", nullptr, {0, 0, "", "added", ""}, nullptr},
        {"fixed.txt", "0123456789", {3, 0, "", "abc", ""}, "012abc6789"},
        {"grows.txt", "0123", {2, 0, "", "abcdef", ""}, "01abcdef"},
        {"search.txt", "key=old;key=other", {kTextBehindSearch, 0, "", "NEW", "key="},
         "key=NEW;key=other"},
        {"no_match.txt", "nothing here", {kTextBehindSearch, 0, "", "NEW", "absent"}, "nothing here"},
        {"empty_search.txt", "abc", {kTextBehindSearch, 0, "", "NEW", ""}, "abc"},
        {"empty_text.txt", nullptr, {0, kTextAppend, "", "", ""}, nullptr},
        {"macro.txt", "", {0, kTextAppend, "", "#InstallDir#", ""}, nullptr},
    };
    std::vector<fixture::TextFileEdit> edits;
    // Not const, because the file name left empty in the table is filled in here with the install
    // folder in front.
    for (auto& c : cases) {
        if (c.before)
            WriteText(target_ + c.file, c.before);
        c.edit.file = std::string("#InstallDir#\\") + c.file;
        edits.push_back(c.edit);
    }
    WriteText(target_ + "big.txt", big);
    edits.push_back({kTextBehindSearch, 0, "#InstallDir#\\big.txt", "!!", "MARK"});

    fixture::Version v = harness::Version({});
    v.textFileEdits = fixture::TextFileEditListBody(edits);
    harness::Result r = Install(v);
    // Edits that find no match, no file or no text are part of this run, so they must not count as
    // errors.
    ASSERT_EQ(r.errorState, 0) << r.errorArgument;
    for (const auto& c : cases) {
        std::string path = target_ + c.file;
        // This has to come before the check for a null after, which would otherwise demand that
        // the file does not exist.
        if (std::string(c.file) == "macro.txt") {
            EXPECT_EQ(ReadText(path), NoBackslash(target_));
            continue;
        }
        if (!c.after) {
            EXPECT_FALSE(systest::Exists(path)) << c.file;
            continue;
        }
        EXPECT_EQ(ReadText(path), c.after) << c.file;
    }
    // MARK ends at 32769, so the two new characters belong at 32770 and 32771. The string is
    // changed only now, after its first form was written to disk, and serves as the expected
    // content.
    big.replace(32770, 2, "!!");
    EXPECT_EQ(ReadText(target_ + "big.txt"), big) << "found across the window's end";
}

}  // namespace

// The builder's version record and version uninstall data, read back through the installation
// program's and the uninstaller's readers.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "custom_exception.h"
#include "dataarray.h"
#include "engine_strings.h"
#include "package_records.h"
#include "record_test_support.h"
#include "uninstall_data.h"
#include "versionrecords.h"

namespace {

// The two texts set here are the ones whose absence drops pages 1 and 2, so a project starts with
// neither page missing for want of text.
std::unique_ptr<CDataArray> MakeProject()
{
    std::unique_ptr<CDataArray> p(new CDataArray);
    p->m_versions.Add(new CData);
    CData& v = *p->m_versions.GetAt(0);
    (*v.m_texts[1])[2] = "Read this.";
    (*v.m_texts[2])[3] = "License.";
    return p;
}

// Only the body is returned, so the kVersion offsets used by the tests count from the first byte
// of the vector.
std::vector<uint8_t> VersionRecord(const CDataArray& p, int version = 0)
{
    std::vector<ReadBackRecord> records = WriteAndReadBack([&](CPackWriter& w, CFile&) {
        WriteVersionRecord(w, *p.m_versions.GetAt(version), p);
    });
    return OnlyRecord(records, kRecordVersionRecord).body;
}

// The bytes are joined as decimal numbers, so a mismatch prints the whole sequence rather than one
// differing byte.
std::string Sequence(const uint8_t* s)
{
    std::string text;
    for (uint32_t i = 0; i < kPageSequenceSize; i++) {
        if (!text.empty())
            text += ",";
        text += std::to_string(s[i]);
    }
    return text;
}

// The flags are assigned, not merged, so a test controls each bit. The item lands in the version's
// first file list, in call order.
CFileItem* AddItem(CData& v, const char* path, DWORD flags)
{
    CFileItem* item = new CFileItem(path);
    item->m_dwFlags = flags;
    v.m_fileLists.GetAt(0)->Add(item);
    return item;
}

}  // namespace

TEST(PageSequence, OrderHiddenPagesAndTexts)
{
    struct Case {
        // The order covers just the first three pages, and pages 3 to 6 follow in fixed order: {2,
        // 1, 0} gives 2,1,0,3,4,5,6. An empty order counts as 0,1,2. The value 255 ends the
        // sequence and zeros fill the rest.
        std::vector<BYTE> order;
        // Bit n hides page n, so bits 3 and 5 leave 0,1,2,4,6. Bit 6 has no effect, which is why
        // 0x7F still leaves page 6. PAGEFLAG_TITLEINCAPTION hides nothing.
        DWORD pageFlags;
        // Page 1 needs this text and page 2 the license. Spaces, tabs and line breaks alone count
        // as no text, so " \r\n\t " drops page 1.
        const char* information;
        const char* license;
        const char* expected;
    } cases[] = {
        {{0, 1, 2}, 0, "x", "y", "0,1,2,3,4,5,6,255,0,0,0,0,0,0,0,0,0,0"},
        {{2, 1, 0}, 0, "x", "y", "2,1,0,3,4,5,6,255,0,0,0,0,0,0,0,0,0,0"},
        {{0, 1, 2}, 0x7F, "x", "y", "6,255,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},   // End stays
        {{0, 1, 2}, 1u << 6, "x", "y", "0,1,2,3,4,5,6,255,0,0,0,0,0,0,0,0,0,0"},
        {{0, 1, 2}, (1u << 3) | (1u << 5), "x", "y", "0,1,2,4,6,255,0,0,0,0,0,0,0,0,0,0,0,0"},
        {{0, 1, 2}, 0, " \r\n\t ", "y", "0,2,3,4,5,6,255,0,0,0,0,0,0,0,0,0,0,0"},
        {{0, 1, 2}, 0, "x", "", "0,1,3,4,5,6,255,0,0,0,0,0,0,0,0,0,0,0"},
        {{}, 0, "x", "y", "0,1,2,3,4,5,6,255,0,0,0,0,0,0,0,0,0,0"},
        {{0, 1, 2}, PAGEFLAG_TITLEINCAPTION, "", "", "0,3,4,5,6,255,0,0,0,0,0,0,0,0,0,0,0,0"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDataArray> p = MakeProject();
        p->m_pageOrder.RemoveAll();
        for (BYTE t : c.order)
            p->m_pageOrder.Add(t);
        CData& v = *p->m_versions.GetAt(0);
        v.m_dwPageFlags = c.pageFlags;
        (*v.m_texts[1])[2] = c.information;
        (*v.m_texts[2])[3] = c.license;
        BYTE seq[18];
        // The filler makes a byte that GetPageSequence leaves unwritten show up as 204 instead of
        // passing for one of the expected zeros. The buffer must hold kPageSequenceSize bytes,
        // since Sequence reads that many.
        memset(seq, 0xCC, sizeof seq);
        GetPageSequence(v, *p, seq);
        EXPECT_EQ(c.expected, Sequence(seq)) << std::hex << c.pageFlags;
        // The record carries the same sequence.
        std::vector<uint8_t> r = VersionRecord(*p);
        EXPECT_EQ(c.expected, Sequence(r.data() + kVersionPageSequence));
    }
}

TEST(VersionRecord, HeadStringsAndTheirOffsets)
{
    std::unique_ptr<CDataArray> p = MakeProject();
    CData& v = *p->m_versions.GetAt(0);
    v.m_strTitle = "my app";
    v.m_strName = "Standard";
    // Only #Title is expanded while building. #Program Files# has to reach the record unchanged,
    // as the expected folder below shows.
    v.m_strInstallFolder = "#Program Files#\\#Title";
    // VF_RESERVED is set on purpose: the record must carry the other two flags without it.
    v.m_dwFlags = VF_CHANGEFOLDER | VF_CONTROLPANEL | VF_RESERVED;
    v.m_dwPageFlags = PAGEFLAG_TITLEINCAPTION | 0x8;
    v.m_nFolderRoot = 4;
    v.m_strFolderKey = "Software\\Me";
    v.m_strFolderValue = "Dir\\UserDir";
    v.m_strFolderIniFile = "me.ini";
    v.m_strFolderIniSection = "Paths";
    v.m_strFolderIniEntry = "Dir";

    std::vector<uint8_t> r = VersionRecord(*p);
    ASSERT_GE(r.size(), kVersionRecordHeadSize);
    const uint8_t* b = r.data();
    uint32_t n = (uint32_t)r.size();
    EXPECT_EQ(VF_CHANGEFOLDER | VF_CONTROLPANEL, LoadU16(b + kVersionFlags));
    EXPECT_EQ(PAGEFLAG_TITLEINCAPTION | 0x8, LoadU32(b + kVersionPageFlags));
    // String fields hold offsets from the start of the record, so the first string sits exactly at
    // the head size.
    EXPECT_EQ(kVersionRecordHeadSize, LoadU32(b + kVersionTitle));   // strings follow the head
    EXPECT_STREQ("my app", RecordStringField(b, n, kVersionTitle));
    EXPECT_STREQ("Standard", RecordStringField(b, n, kVersionName));
    EXPECT_STREQ("#Program Files#\\My app", RecordStringField(b, n, kVersionInstallFolder));
    EXPECT_EQ(4u, LoadU32(b + kVersionFolderRoot));
    EXPECT_STREQ("Software\\Me", RecordStringField(b, n, kVersionFolderKey));
    EXPECT_STREQ("Dir\\UserDir", RecordStringField(b, n, kVersionFolderValue));
    EXPECT_STREQ("me.ini", RecordStringField(b, n, kVersionIniFile));
    EXPECT_STREQ("Paths", RecordStringField(b, n, kVersionIniSection));
    EXPECT_STREQ("Dir", RecordStringField(b, n, kVersionIniKey));
    // The strings lie in the stated order, then the groups.
    EXPECT_LT(LoadU32(b + kVersionTitle), LoadU32(b + kVersionName));
    // The order is checked through the offsets, because reading each string by its own field would
    // succeed in any order.
    EXPECT_LT(LoadU32(b + kVersionName), LoadU32(b + kVersionInstallFolder));
    EXPECT_LT(LoadU32(b + kVersionFolderValue), LoadU32(b + kVersionIniFile));
    EXPECT_LT(LoadU32(b + kVersionIniKey), LoadU32(b + kVersionTextGroups));
    EXPECT_EQ(0, LoadU16(b + 2));
    // These words of the head stay 0 even though the version has its folder, registry and INI
    // settings filled in.
    for (uint32_t f : {8u, 16u, 20u, 28u, 36u, 52u})
        EXPECT_EQ(0u, LoadU32(b + f)) << f;
    // Groups 10 to 12 have a slot in the head but no data, which an offset of 0 expresses. An
    // empty group differs: it has an offset and a count of 0.
    for (uint32_t g = 10; g < 13; g++)
        EXPECT_EQ(0u, LoadU32(b + kVersionTextGroups + 4 * g));
    for (uint32_t i = kVersionReserved; i < kVersionRecordHeadSize; i++)
        EXPECT_EQ(0, b[i]);
}

TEST(VersionRecord, FolderRecordWrittenOnlyWhenComplete)
{
    struct Case {
        // The registry value depends on the key: "v" without a key is dropped, while "k" without a
        // value is still written. The INI part needs file, section and entry together, so "f", "s"
        // and an empty entry write none of the three.
        const char *key, *value, *file, *section, *entry;
        bool root, keyWritten, valueWritten, ini;
    } cases[] = {
        {"", "v", "f", "", "e", false, false, false, false},   // INI without section
        {"k", "", "f", "s", "", true, true, false, false},
        {"k", "v", "f", "s", "e", true, true, true, true},
        {"", "", "", "s", "e", false, false, false, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDataArray> p = MakeProject();
        CData& v = *p->m_versions.GetAt(0);
        v.m_strInstallFolder.Empty();
        // The root is 2 in each case, so a 0 in the record can come only from the missing key.
        v.m_nFolderRoot = 2;
        v.m_strFolderKey = c.key;
        v.m_strFolderValue = c.value;
        v.m_strFolderIniFile = c.file;
        v.m_strFolderIniSection = c.section;
        v.m_strFolderIniEntry = c.entry;
        std::vector<uint8_t> r = VersionRecord(*p);
        const uint8_t* b = r.data();
        EXPECT_EQ(c.root ? 2u : 0u, LoadU32(b + kVersionFolderRoot)) << c.key << c.file;
        EXPECT_EQ(c.keyWritten, LoadU32(b + kVersionFolderKey) != 0);
        EXPECT_EQ(c.valueWritten, LoadU32(b + kVersionFolderValue) != 0);
        for (uint32_t f : {kVersionIniFile, kVersionIniSection, kVersionIniKey})
            EXPECT_EQ(c.ini, LoadU32(b + f) != 0) << c.key << c.file;
        // An empty string is stored as offset 0, not as an offset to an empty text.
        EXPECT_EQ(0u, LoadU32(b + kVersionInstallFolder));
    }
}

TEST(VersionRecord, TextsAreExpandedNormalisedAndLookedUpByGroup)
{
    struct Case {
        // Expansion is a single pass: a title of "#title" is inserted and not expanded again. With
        // an empty title, #Title raises the letter that follows it instead, so "#Titlefoo" becomes
        // "Foo". The all-capital #TITLE is not a placeholder.
        const char* title;
        // CR LF pairs become LF, but a lone CR stays. A text of spaces alone is stored empty,
        // whereas "\r\n" survives as "\n" and the spaces around "x" are kept.
        const char* text;
        const char* stored;
    } cases[] = {
        {"my app", "Welcome to #Title", "Welcome to My app"},
        {"my app", "#title setup", "my app setup"},
        {"my app", "#TITLE stays", "#TITLE stays"},
        {"#title", "Welcome to #Title and #title", "Welcome to #Title and #title"},
        {"", "#Titlefoo", "Foo"},
        {"", "ends with #Title", "ends with "},
        {"", "#Title", ""},
        {"x", "   ", ""},
        {"x", "a\r\nb", "a\nb"},
        {"x", "a\rb\n\r\n", "a\rb\n\n"},
        {"x", "\r\n", "\n"},
        {"x", " x ", " x "},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDataArray> p = MakeProject();
        CData& v = *p->m_versions.GetAt(0);
        v.m_strTitle = c.title;
        (*v.m_texts[0])[2] = c.text;
        std::vector<uint8_t> r = VersionRecord(*p);
        EXPECT_STREQ(c.stored, GetVersionText(r.data(), (uint32_t)r.size(), 0, 2))
            << c.title << " / " << c.text;
    }
}

TEST(VersionRecord, GroupsCountsBlankStringsAndGroupNine)
{
    std::unique_ptr<CDataArray> p = MakeProject();
    CData& v = *p->m_versions.GetAt(0);
    for (int g = 0; g < TEXT_GROUP_COUNT; g++) {
        // Existing strings are overwritten and none added, so the group sizes remain those of the
        // version and can be compared with the stored counts.
        for (INT_PTR j = 0; j < v.m_texts[g]->GetSize(); j++)
            (*v.m_texts[g])[j].Format("g%d s%d", g, (int)j);
    }
    (*v.m_texts[3])[1] = "  ";
    std::vector<uint8_t> r = VersionRecord(*p);
    const uint8_t* b = r.data();
    uint32_t n = (uint32_t)r.size();
    for (uint32_t g = 0; g < 10; g++) {
        uint32_t offset = LoadU32(b + kVersionTextGroups + 4 * g);
        ASSERT_NE(0u, offset);
        // Group 9 is filled like the others yet gets a count of 0 here. Its texts travel in the
        // stream written by WriteUninstallTexts.
        uint32_t expected = g == 9 ? 0 : (uint32_t)v.m_texts[g]->GetSize();
        EXPECT_EQ(expected, LoadU16(b + offset)) << g;
    }
    // A blank string is a single NUL: the next string starts right behind it.
    const char* blank = GetVersionText(b, n, 3, 1);
    EXPECT_STREQ("", blank);
    EXPECT_EQ(blank + 1, GetVersionText(b, n, 3, 2));
    EXPECT_STREQ("g7 s32", GetVersionText(b, n, 7, 32));
    EXPECT_STREQ("", GetVersionText(b, n, 9, 0));
    // The reader answers an index past the count, or a group past the last slot, with an empty
    // string. Callers therefore need no check of their own.
    EXPECT_STREQ("", GetVersionText(b, n, 6, 99));
    EXPECT_STREQ("", GetVersionText(b, n, 13, 0));
    // Groups follow each other; the last one ends the record.
    EXPECT_EQ(n, LoadU32(b + kVersionTextGroups + 4 * 9) + 2);
}

TEST(VersionRecord, EndPageViewAndLaunchTexts)
{
    struct Case {
        // The top byte of the item flags gives the moment, and only 4 concerns the end page. With
        // FIO_VIEW the item sets 0x40 and fills the view text, without it 0x80 and the launch
        // text. Both kinds together give 0xC0.
        DWORD item1, item2;
        // Only the file name enters the view text: "docs\\read%dme.txt" yields "View
        // read%dme.txt". The percent signs in the names prove that the name is inserted as plain
        // text and never interpreted as a format.
        const char* path;
        WORD flags;
        const char* view;
        const char* launch;
    } cases[] = {
        {0, 0, "", 0, "", ""},
        {(4u << 24) | FIO_VIEW, 0, "docs\\read%dme.txt", 0x40, "View read%dme.txt", ""},
        {(4u << 24), 0, "", 0x80, "", "Launch"},
        {(4u << 24), (4u << 24) | FIO_VIEW, "a\\%s.txt", 0xC0, "View %s.txt", "Launch"},
        {(2u << 24) | FIO_VIEW, 0, "", 0, "", ""},   // another moment
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDataArray> p = MakeProject();
        CData& v = *p->m_versions.GetAt(0);
        // With no flags of its own in the version, the flags read back are just those derived from
        // the file items.
        v.m_dwFlags = 0;
        (*v.m_texts[6])[6] = "View %s";
        (*v.m_texts[6])[7] = "Launch";
        AddItem(v, "prog.exe", c.item1);
        AddItem(v, c.path[0] ? c.path : "other.txt", c.item2);
        // The first item was added as prog.exe. When it is the one to view, it takes the path of
        // the case so that the expected name can appear.
        if (c.item1 & FIO_VIEW)
            v.m_fileLists.GetAt(0)->GetAt(0)->m_strPath = c.path;
        std::vector<uint8_t> r = VersionRecord(*p);
        EXPECT_EQ(c.flags, LoadU16(r.data() + kVersionFlags)) << c.path;
        EXPECT_STREQ(c.view, GetVersionText(r.data(), (uint32_t)r.size(), 6, 6)) << c.path;
        EXPECT_STREQ(c.launch, GetVersionText(r.data(), (uint32_t)r.size(), 6, 7)) << c.path;
    }
}

namespace {

// Counts the blocks currently held. Reallocation leaves it alone, because a resized block is still
// one block; that holds only while the pointer passed in is a live block.
int g_live = 0;
void* CountedAllocate(size_t n)
{
    ++g_live;
    return malloc(n);
}
void* CountedReallocate(void* p, size_t n) { return realloc(p, n); }
void CountedRelease(void* p)
{
    --g_live;
    free(p);
}
const UninstallAllocator kMemory = {CountedAllocate, CountedReallocate, CountedRelease};

// The VersionUninstallData body and its two records as their headers give them.
struct Fragment {
    std::vector<uint8_t> body;
    std::vector<PackageRecordHeader> headers;
};
// The uninstall data is a record whose body is itself a run of records, so the body is walked a
// second time to collect the inner headers.
Fragment UninstallFragment(const CDataArray& p)
{
    std::vector<ReadBackRecord> records = WriteAndReadBack([&](CPackWriter& w, CFile&) {
        WriteVersionUninstallData(w, *p.m_versions.GetAt(0), p.m_template);
    });
    Fragment f;
    f.body = OnlyRecord(records, kRecordVersionUninstallData).body;
    // The cursor points into f.body, so the body must be in place first and must not change size
    // during the walk.
    RecordCursor cursor = {f.body.data(), (uint32_t)f.body.size(), 0};
    PackageRecordHeader h;
    const uint8_t* body;
    // The walk stops at the first result other than a record, be it the end or damaged data. The
    // position check after it tells the two apart.
    while (NextRecord(cursor, &h, &body) == kWalkRecord)
        f.headers.push_back(h);
    EXPECT_EQ(f.body.size(), cursor.position) << "the fragment is whole records";
    return f;
}

}  // namespace

TEST(VersionUninstallData, SettingsAndRegistryKeysUnpackedAndReadable)
{
    std::unique_ptr<CDataArray> p = MakeProject();
    CData& v = *p->m_versions.GetAt(0);
    // The title also names the program's own Uninstall key, the last entry expected below.
    v.m_strTitle = "My app";
    v.m_dwFlags = VF_CONTROLPANEL;
    v.m_dwUninstallSettings = UNINST_WAITRUN;
    v.m_strRunBeforeRemoval = "cleanup.exe";
    v.m_strOpenAfterRemoval = "";
    p->m_template.m_dwFlags = WIZTPL_VISUALSTYLES;
    v.m_removeKeys.Add("HKEY_LOCAL_MACHINE\\Software\\My app");
    v.m_removeKeys.Add("hkey_current_user/Software/Odd");
    v.m_removeKeys.Add("HKEY_CURRENT_USER/Software\\Mixed");   // the backslash decides
    v.m_removeKeys.Add("HKEY_USERS\\.DEFAULT\\Me\\\\Value");
    v.m_removeKeys.Add("Elsewhere\\Key");
    v.m_removeKeys.Add("HKEY_CLASSES_ROOT");

    Fragment f = UninstallFragment(*p);
    ASSERT_EQ(2u, f.headers.size());
    EXPECT_EQ(kRecordUninstallSettings, f.headers[0].id);
    EXPECT_EQ(kRecordRegistryList, f.headers[1].id);
    for (const PackageRecordHeader& h : f.headers)
        EXPECT_EQ(0, h.flags) << "never packed";
    // A fixed part of 12 bytes, then "cleanup.exe" with its NUL, another 12. The empty second
    // string adds nothing.
    EXPECT_EQ(12u + 12u, f.headers[0].size);

    // What Setup appends: the fragment as it stands, then its end record.
    std::vector<uint8_t> stream = f.body;
    stream.insert(stream.end(), {0x7F, 0x7F, 2, 0, 0, 0, 0, 0});
    UninstallTables t = {};
    // Reset directly before the load, so the balance checked at the end covers this load and its
    // release alone.
    g_live = 0;
    ASSERT_EQ(kUninstallLoadOk, LoadUninstallStream(&t, &kMemory, stream.data(), (uint32_t)stream.size()));
    EXPECT_EQ(kUninstallWaitForProgram | kUninstallKeepVisualStyles, GetUninstallSettingsFlags(&t));
    EXPECT_STREQ("cleanup.exe", GetUninstallSettingsString(&t, kUninstallSettingsRunBefore));
    // A string that was not set reads back as null, not as an empty text, so the two cases must
    // not be treated alike.
    EXPECT_EQ(nullptr, GetUninstallSettingsString(&t, kUninstallSettingsOpenAfter));
    // Root names match in any case. The text is split at a backslash, and at a slash only if it
    // has no backslash: "HKEY_CURRENT_USER/Software" is no root, so that entry keeps its full text
    // with root 0. A root name alone gives an empty path, and doubled backslashes stay.
    const struct {
        uint32_t root;
        const char* path;
    } expected[] = {
        {kRegistryRootLocalMachine, "Software\\My app"},
        {kRegistryRootCurrentUser, "Software/Odd"},
        {0, "HKEY_CURRENT_USER/Software\\Mixed"},
        {kRegistryRootUsers, ".DEFAULT\\Me\\\\Value"},
        {0, "Elsewhere\\Key"},
        {kRegistryRootClasses, ""},
        {kRegistryRootLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\My app"},
    };
    // Six keys from the list plus the program's own entry, which VF_CONTROLPANEL adds behind them.
    ASSERT_EQ(7u, t.registryCount);
    for (uint32_t i = 0; i < 7; i++) {
        EXPECT_EQ(expected[i].root, t.registry[i]->root) << i;
        EXPECT_STREQ(expected[i].path, t.registry[i]->path) << i;
    }
    FreeUninstallTables(&t, &kMemory);
    EXPECT_EQ(0, g_live);
}

TEST(VersionUninstallData, RegistryListOnlyWithKeysOrTheProgramsEntry)
{
    struct Case {
        // The program's entry needs both VF_CONTROLPANEL and a title. Without a title its path
        // would end at the Uninstall key that all programs share. A listed key is enough by itself
        // to bring the second record.
        DWORD flags;
        const char* title;
        bool key;
        size_t records;
    } cases[] = {
        {0, "T", false, 1}, {VF_CONTROLPANEL, "", false, 1}, {VF_CONTROLPANEL, "T", false, 2},
        {0, "", true, 2},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDataArray> p = MakeProject();
        CData& v = *p->m_versions.GetAt(0);
        v.m_dwFlags = c.flags;
        v.m_strTitle = c.title;
        v.m_strRunBeforeRemoval.Empty();
        v.m_strOpenAfterRemoval.Empty();
        if (c.key)
            v.m_removeKeys.Add("HKEY_CURRENT_USER\\Software\\T");
        Fragment f = UninstallFragment(*p);
        EXPECT_EQ(c.records, f.headers.size()) << c.flags << c.title;
        ASSERT_FALSE(f.headers.empty());
        EXPECT_EQ(12u, f.headers[0].size);
        // The 8 skips the header of the settings record, which opens the fragment. The field
        // offsets count from the body behind it.
        EXPECT_EQ(0u, LoadU32(&f.body[8 + kUninstallSettingsRunBefore])) << "no program";
        EXPECT_EQ(0u, LoadU32(&f.body[8 + kUninstallSettingsOpenAfter])) << "no document";
    }
}

TEST(VersionUninstallData, KeyTooLongForTheUninstallerStopsTheBuild)
{
    std::unique_ptr<CDataArray> p = MakeProject();
    CData& v = *p->m_versions.GetAt(0);
    // Clearing the flags keeps the program's own entry out, so only the listed keys can cause the
    // exception.
    v.m_dwFlags = 0;
    // The limit of 259 characters applies to the path without its root: this entry is 277
    // characters long in full and still passes.
    v.m_removeKeys.Add("HKEY_CURRENT_USER\\" + CString('k', 259));
    CDWordArray roots;
    CStringArray paths;
    EXPECT_NO_THROW(GetRegistryListEntries(v, roots, paths));
    v.m_removeKeys.Add("HKEY_CURRENT_USER\\" + CString('k', 260));
    bool thrown = false;
    try {
        GetRegistryListEntries(v, roots, paths);
    } catch (cCustomException* e) {
        thrown = true;
        char text[512];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        CString format, expected;
        ASSERT_TRUE(format.LoadString(IDS_BUILD_KEY_TOO_LONG));
        // The message gives the actual length, the limit and the path without its root name, in
        // that order.
        expected.Format(format, 260, 259, (LPCSTR)CString('k', 260));
        EXPECT_STREQ((LPCSTR)expected, text);
        // MFC exceptions are caught by pointer, and the handler that ends their journey has to
        // release them with Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    // The validation finds the same key before anything is written.
    CString overlong;
    // This check reports through its return value instead of throwing, and hands back the path
    // without the root. It must apply the same limit as GetRegistryListEntries: the 259-character
    // key, listed first, is passed over.
    EXPECT_TRUE(FindOverlongRegistryKey(v, overlong));
    EXPECT_STREQ((LPCSTR)CString('k', 260), (LPCSTR)overlong);
}

// The project file: the layout written, round trips, every older schema, damaged files.
#include "projectfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "archive_bytes.h"
#include "langfile.h"
#include "texts_test_support.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers

std::string MemFileBytes(CMemFile& mf)
{
    // The length is read before Detach, because Detach hands the buffer over and leaves the memory
    // file empty.
    ULONGLONG n = mf.GetLength();
    BYTE* p = mf.Detach();
    // A memory file to which nothing was written has no buffer, so the check keeps a null pointer
    // out of the string constructor. The explicit length matters as well, since the stored bytes
    // contain NULs.
    std::string bytes(p ? (const char*)p : "", (size_t)n);
    // Detach passes ownership to the caller, and CMemFile allocates its buffer with malloc, so it
    // must be released with free and not with delete.
    free(p);
    return bytes;
}

// The record is taken by non-const reference because one Serialize method serves both directions,
// storing or loading according to the archive.
template <class T> std::string StoredBytes(T& record)
{
    CMemFile mf;
    CArchive ar(&mf, CArchive::store);
    record.Serialize(ar);
    // Closing the archive flushes its buffer into the memory file. Bytes taken before this call
    // could lack the end of the record.
    ar.Close();
    return MemFileBytes(mf);
}

// Loads one record from bytes; tells whether every byte was read.
template <class T> bool LoadRecord(const std::string& bytes, T& record)
{
    CMemFile mf;
    mf.Write(bytes.data(), (UINT)bytes.size());
    // Writing leaves the file position behind the last byte, so without this step the archive
    // would start reading at the end.
    mf.SeekToBegin();
    CArchive ar(&mf, CArchive::load);
    record.Serialize(ar);
    // A loading archive reads ahead into its buffer. Close moves the file position back over what
    // was not consumed, which makes the position below the number of bytes the record really read.
    ar.Close();
    // False means that the record stopped before the end of its bytes. Reading beyond them raises
    // an archive exception instead, which reaches the caller.
    return mf.GetPosition() == bytes.size();
}

// The stored LOGFONT: the face name NUL-padded to its 32 bytes.
std::string FontBytes(const LOGFONTA& lf)
{
    // The padding is done on a copy, so a test can build the expected bytes and still have the
    // project's own font unchanged.
    LOGFONTA padded = lf;
    // The bounded search also copes with a face name that fills the array without a terminator: n
    // is then 32 and nothing is cleared.
    size_t n = strnlen(padded.lfFaceName, LF_FACESIZE);
    memset(padded.lfFaceName + n, 0, LF_FACESIZE - n);
    return std::string((const char*)&padded, sizeof padded);
}

// All values differ from the font a project gets when its file stores none (Arial, height 50), so
// a test can tell a font that was read from the default one.
LOGFONTA CourierFont()
{
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = -24;
    lf.lfWeight = 700;
    lf.lfUnderline = 1;
    lf.lfCharSet = 0;
    strcpy(lf.lfFaceName, "Courier New");
    return lf;
}

// The value as the project file stores it below the folder dir: ".\" and the rest.
std::string Rel(const std::string& value, const std::string& dir)
{
    // The comparison ignores case and dir must end with a backslash, since only the text behind
    // dir is kept. With dir "C:\work\", "C:\Work\out\a.exe" becomes ".\out\a.exe", and the folder
    // itself becomes ".\".
    if (!dir.empty() && value.size() >= dir.size() && _strnicmp(value.c_str(), dir.c_str(), dir.size()) == 0)
        return ".\\" + value.substr(dir.size());
    // A path outside the folder, or one equal to none of its beginning, stays absolute, such as
    // "E:\data\" for a project on another drive.
    return value;
}

std::string S(const CString& s)
{
    return Str(s);
}

int Kind(DWORD flags)
{
    // Masking first keeps the neighbouring flag bits out of the result. The End page test relies
    // on a word built with 4u << 24 giving 4.
    return (int)((flags & FIO_WHENMASK) >> FIO_WHENSHIFT);
}

// ---------------------------------------------------------------------------------------------
// The current layout, written field by field from the project's values.

ArchiveBytes ExpectedItem(const CFileItem& it)
{
    // The bytes are spelled out here and do not come from CFileItem::Serialize, so a changed
    // order, width or schema number there shows up as a difference. The path comes before the
    // schema number. The scratch member is left out because it is not stored.
    ArchiveBytes b;
    b.Str(S(it.m_strPath)).U32(0x700A).Str(S(it.m_strMenuFolder)).Str(S(it.m_strMenuName));
    b.Str(S(it.m_strMenuArgs)).U32(it.m_nIconIndex).Str(S(it.m_strIconFile)).Str(S(it.m_strDesktopName));
    b.Str(S(it.m_strDesktopArgs)).Str(S(it.m_strDesktopIcon)).U32(it.m_dwFlags).U32(it.m_nReserved);
    b.U32(it.m_nDestination).Str(S(it.m_strCustomDest)).Str(S(it.m_strRunArgs));
    return b;
}

ArchiveBytes ExpectedStrings(const CStringArray& a)
{
    // The same form, a count and then the strings, serves the reserved list, each text group and
    // the registry keys to remove.
    ArchiveBytes b;
    b.Count((uint32_t)a.GetSize());
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        b.Str(S(a[i]));
    return b;
}

ArchiveBytes ExpectedVersion(const CData& d, const std::string& dir)
{
    // Among the paths of a version only the source folders are made relative to dir. File items,
    // the installation folder and the uninstaller's values are expected just as they are in
    // memory.
    ArchiveBytes b;
    b.U32(0x1000E).Str(S(d.m_strName)).Str(S(d.m_strReservedA)).U32(d.m_dwReservedA);
    b.Append(ExpectedStrings(d.m_reservedList)).U32(d.m_dwReservedB).U32(d.m_bIncludeSubFolders);
    // The number of folders is a plain 16-bit word, unlike the other lists here, which start with
    // an archive count.
    b.U16((uint16_t)d.m_sourceFolders.GetSize());
    for (INT_PTR i = 0; i < d.m_sourceFolders.GetSize(); ++i)
        b.Str(Rel(S(d.m_sourceFolders[i]), dir));
    // The file lists carry a count of their own although list l belongs to folder l. A file can
    // therefore hold two counts that disagree, which the RepairedFiles test builds on purpose.
    b.Count((uint32_t)d.m_fileLists.GetSize());
    for (INT_PTR l = 0; l < d.m_fileLists.GetSize(); ++l) {
        const CFileItemArray& list = *d.m_fileLists.GetAt(l);
        b.Count((uint32_t)list.GetSize());
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            b.Append(ExpectedItem(*list.GetAt(i)));
    }
    b.Str(S(d.m_strTitle));
    // Texts are two levels deep: the number of groups, then for each group its own count and
    // strings. A group's position in this sequence is its number.
    b.Count((uint32_t)d.m_texts.GetSize());
    for (INT_PTR g = 0; g < d.m_texts.GetSize(); ++g)
        b.Append(ExpectedStrings(*d.m_texts.GetAt(g)));
    b.U32(d.m_dwPageFlags).Str(S(d.m_strUninstallerName)).Str(S(d.m_strUninstallerFolder));
    b.Str(S(d.m_strUninstallerShortcut)).Str(S(d.m_strReservedB)).Append(ExpectedStrings(d.m_removeKeys));
    b.U32(d.m_dwUninstallSettings).Str(S(d.m_strRunBeforeRemoval)).Str(S(d.m_strOpenAfterRemoval));
    // The flag word is written as it stands, including the bit 0x100. That bit goes only when the
    // file is loaded.
    b.U32(d.m_dwFlags).Str(S(d.m_strInstallFolder)).U32(d.m_nFolderRoot).Str(S(d.m_strFolderKey));
    b.Str(S(d.m_strFolderValue)).Str(S(d.m_strFolderIniFile)).Str(S(d.m_strFolderIniSection));
    b.Str(S(d.m_strFolderIniEntry));
    // The three legacy lists end the record. Saving still writes their contents, and it is loading
    // that empties them, so a project loaded before has three zero counts here.
    b.Count((uint32_t)d.m_legacyIni.GetSize());
    for (INT_PTR i = 0; i < d.m_legacyIni.GetSize(); ++i) {
        const CIniInfo& r = *d.m_legacyIni.GetAt(i);
        b.U32(0x3001).Str(S(r.m_strFirst)).Str(S(r.m_strSecond)).Str(S(r.m_strThird)).Str(S(r.m_strFourth));
        b.U32(r.m_nFlags);
    }
    b.Count((uint32_t)d.m_legacyReg.GetSize());
    for (INT_PTR i = 0; i < d.m_legacyReg.GetSize(); ++i) {
        const CRegInfo& r = *d.m_legacyReg.GetAt(i);
        b.U32(0x3002).U32(r.m_nRoot).Str(S(r.m_strKey)).Str(S(r.m_strValueName)).Str(S(r.m_strValue));
        b.U32(r.m_nFlags);
    }
    b.Count((uint32_t)d.m_legacyFiles.GetSize());
    for (INT_PTR i = 0; i < d.m_legacyFiles.GetSize(); ++i) {
        const CFileInfo& r = *d.m_legacyFiles.GetAt(i);
        b.U32(0x3001).Str(S(r.m_strFirst)).U32(r.m_nFirst).Str(S(r.m_strSecond)).Str(S(r.m_strThird));
        b.U32(r.m_nSecond).U32(r.m_nThird);
    }
    return b;
}

// The project is not const because its template goes through StoredBytes, which calls Serialize on
// it. builderVersion is a parameter so that the expected bytes do not come from the function the
// builder itself uses.
ArchiveBytes ExpectedProject(CDataArray& p, const std::string& dir, DWORD builderVersion)
{
    ArchiveBytes b;
    // The header is four characters, the builder's file version and the project schema, in that
    // order. Files without the magic start directly with the schema.
    b.Raw("Qx  ").U32(builderVersion).U32(0x2000C);
    b.Str(Rel(S(p.m_strInstallerIcon), dir)).Str(Rel(S(p.m_strUninstallerIcon), dir));
    b.Count((uint32_t)p.m_bitmaps.GetSize());
    for (INT_PTR i = 0; i < p.m_bitmaps.GetSize(); ++i) {
        const CBkdBitmap& bmp = *p.m_bitmaps[i];
        b.U32(0x6001).Str(Rel(S(bmp.m_strPath), dir)).U32(bmp.m_nWidth).U32(bmp.m_nHeight);
    }
    b.Str(S(p.m_strBkdTitle)).Str(Rel(S(p.m_strAttachedFile), dir));
    // The stored size depends on the path: with no attached file it is 0 and no data follows, even
    // when m_dwAttachedSize still holds an older number.
    DWORD attached = p.m_strAttachedFile.IsEmpty() ? 0 : p.m_dwAttachedSize;
    b.U32(attached).Raw(std::string((const char*)p.m_pAttachedData.get(), attached));
    for (const CString& r : p.m_strReserved)
        b.Str(S(r));
    b.U32(p.m_nWindowMode).Str(Rel(S(p.m_strOutputPath), dir)).U32(p.m_nReserved);
    b.U32(p.m_dwMaxPartSize).U32(p.m_dwCompression).U32(p.m_dwUninstallOthers);
    b.U32(p.m_crShadow).U32(p.m_crText).U32(p.m_crBack1).U32(p.m_crBack2).U32(p.m_dwWindowFlags);
    // The font goes through FontBytes because the structure in memory can have leftover characters
    // behind the name's terminator. The template's layout is not spelled out here, so this test
    // only checks that its bytes sit at the right place.
    b.Raw(FontBytes(p.m_titleFont)).Raw(StoredBytes(p.m_template));
    b.Count((uint32_t)p.m_pageOrder.GetSize());
    for (INT_PTR i = 0; i < p.m_pageOrder.GetSize(); ++i)
        b.U8(p.m_pageOrder[i]);
    // Every version is expected in the saved file, while loading keeps just the first one. The
    // round trip works because FillProject makes a single version.
    b.Count((uint32_t)p.m_versions.GetSize());
    for (INT_PTR i = 0; i < p.m_versions.GetSize(); ++i)
        b.Append(ExpectedVersion(*p.m_versions[i], dir));
    return b;
}

// ---------------------------------------------------------------------------------------------
// A project with every field set.

void FillItem(CFileItem& it, const char* path)
{
    it.m_strPath = path;
    it.m_strMenuFolder = "Prod\\Tools";
    it.m_strMenuName = "Tool";
    it.m_strMenuArgs = "-x";
    it.m_nIconIndex = 2;
    it.m_strIconFile = "tool.ico";
    it.m_strDesktopName = "Tool on desktop";
    it.m_strDesktopArgs = "-y";
    it.m_strDesktopIcon = "d.ico";
    // This value has neither 0x10 nor 0x200000, the two bits that loading clears, so the item's
    // flags must come back unchanged.
    it.m_dwFlags = 0x9C0FF5C2;
    it.m_nReserved = 9;
    it.m_nDestination = FDEST_OTHER;
    it.m_strCustomDest = "C:\\Custom\\#Date#";
    it.m_strRunArgs = "/s";
    // This member is set so that the tests can prove it is lost: it is missing from the expected
    // bytes and must be empty after loading.
    it.m_strScratch = "not stored";
}

// Fields that loading empties are set too when withDropped is true.
void FillProject(CDataArray& p, const std::string& dir, bool withDropped)
{
    // Starting from the reset state makes two calls with the same arguments give equal projects.
    // The round trip test needs that, as it compares one filled project with another that was
    // saved and loaded.
    p.Reset();
    // Paths below dir and paths on other drives are mixed on purpose, so that both the relative
    // and the absolute form occur for icons, bitmaps and source folders.
    p.m_strInstallerIcon = (dir + "icons\\setup.ico").c_str();
    p.m_strUninstallerIcon = "D:\\other\\remove.ico";
    p.m_bitmaps.Add(new CBkdBitmap((dir + "bk.bmp").c_str(), 800, 600));
    p.m_bitmaps.Add(new CBkdBitmap("E:\\pictures\\big.bmp", 1024, 768));
    p.m_strBkdTitle = "Background title";
    p.m_strAttachedFile = (dir + "attached.bin").c_str();
    p.m_dwAttachedSize = 300;
    // The array must hold as many bytes as m_dwAttachedSize says, because saving and
    // ExpectedProject both take that many from it. The smart pointer owns it and needs new[] here.
    p.m_pAttachedData.reset(new BYTE[300]);
    // The values wrap at 256, so index 37 gives 259 - 256 = 3. Zero bytes occur at 0 and 256,
    // which would expose code that treats the data as a C string.
    for (int i = 0; i < 300; ++i)
        p.m_pAttachedData[i] = (BYTE)(i * 7);
    if (withDropped)
        for (int i = 0; i < 4; ++i)
            p.m_strReserved[i].Format("reserved %d", i + 1);
    p.m_nWindowMode = WINMODE_FULLSCREEN;
    p.m_strOutputPath = (dir + "out\\setup.exe").c_str();
    p.m_nReserved = 4;
    p.m_dwMaxPartSize = 1440;
    p.m_dwCompression = COMPRESS_ZLIBONLY;
    p.m_dwUninstallOthers = 1;
    p.m_crShadow = 0x101010;
    p.m_crText = 0x202020;
    p.m_crBack1 = 0x303030;
    p.m_crBack2 = 0x404040;
    p.m_dwWindowFlags = 0x1BAD;
    p.m_titleFont = CourierFont();
    // The change is relative to the default width, so a template that was merely reset on loading
    // would not match the saved one.
    p.m_template.m_nWidth += 20;
    p.m_template.m_pages[0]->m_strLeftBitmap = "C:\\bitmaps\\left.bmp";
    p.m_pageOrder.RemoveAll();
    // The order is neither ascending nor complete, and every number is at most 9, so loading must
    // keep all four pages exactly in this sequence.
    for (BYTE b : {BYTE(2), BYTE(0), BYTE(9), BYTE(1)})
        p.m_pageOrder.Add(b);

    CData& d = *p.m_versions.AddNew();
    d.m_strName = "Full";
    d.m_dwReservedA = 0x11;
    d.m_dwReservedB = 0x12;
    if (withDropped) {
        d.m_strReservedA = "reserved A";
        d.m_reservedList.Add("reserved list");
        d.m_strReservedB = "reserved B";
        d.m_strRunBeforeRemoval = "pre.exe";
        d.m_strOpenAfterRemoval = "bye.txt";
        // Loading clears 0x100, so 0x12D comes back as 0x2D. The other branch sets 0x2D directly,
        // which makes the project filled without dropped fields the expected result of the load.
        d.m_dwFlags = 0x12D;
        CIniInfo* ini = d.m_legacyIni.AddNew();
        ini->m_strFirst = "a";
        ini->m_nFlags = 3;
        CRegInfo* reg = d.m_legacyReg.AddNew();
        reg->m_strValue = "1";
        reg->m_nFlags = REGINFO_DWORD;
        CFileInfo* fi = d.m_legacyFiles.AddNew();
        fi->m_strThird = "third";
    } else {
        d.m_dwFlags = 0x2D;
    }
    d.m_bIncludeSubFolders = 0;
    // Folders and lists are both emptied and refilled with two entries each, because entry l of
    // one belongs to entry l of the other. The project's own folder is the first, so its stored
    // form is just ".\".
    d.m_sourceFolders.RemoveAll();
    d.m_sourceFolders.Add(dir.c_str());
    d.m_sourceFolders.Add("E:\\data\\");
    d.m_fileLists.RemoveAll();
    CFileItemArray& list0 = *d.m_fileLists.AddNew();
    FillItem(*list0.AddNew(), "bin\\tool.exe");
    FillItem(*list0.AddNew(), "readme.txt");
    // The second item differs from the first in its destination and has no custom folder, so
    // values mixed up between neighbouring items would show.
    list0[1]->m_nDestination = FDEST_APPDATA;
    list0[1]->m_strCustomDest = "";
    FillItem(*d.m_fileLists.AddNew()->AddNew(), "data.dat");
    d.m_strTitle = "Product";
    (*d.m_texts[2])[3] = "LICENSE\n\nParagraph one.\n\nParagraph two.";
    (*d.m_texts[6])[3] = "Click to view:";
    (*d.m_texts[9])[14] = "";
    d.m_dwPageFlags = 0x20000205;
    d.m_dwUninstallSettings = UNINST_WAITRUN;
    d.m_strUninstallerName = "Remove.exe";
    d.m_strUninstallerFolder = "Prod";
    d.m_strUninstallerShortcut = "Uninstall Prod";
    d.m_removeKeys.Add("HKEY_CURRENT_USER\\Software\\Prod");
    d.m_removeKeys.Add("HKEY_LOCAL_MACHINE\\Software\\Prod");
    d.m_strInstallFolder = "#Program Files#\\Prod";
    d.m_nFolderRoot = 4;
    d.m_strFolderKey = "Software\\Prod";
    d.m_strFolderValue = "Path";
    d.m_strFolderIniFile = "prod.ini";
    d.m_strFolderIniSection = "Setup";
    d.m_strFolderIniEntry = "Dir";
}

// The builder's file version comes from the version resource of this test program.
TEST(ProjectFile, BuilderFileVersion)
{
    // The tests below pass the same number to ExpectedProject. When the version resource of the
    // test program changes, these calls have to change with it.
    EXPECT_EQ(0x00030004u, GetBuilderFileVersion());
}

// The project goes through three saves. The first is compared with the full project, the second,
// made from the loaded one, with a project that lacks the dropped fields, and the third with the
// second byte for byte.
TEST(ProjectFile, WrittenLayoutAndRoundTrip)
{
    std::string path = WorkPath("full.qpj");
    std::string dir = FolderOf(path);
    CDataArray project;
    FillProject(project, dir, true);
    MessageCapture capture;
    ASSERT_TRUE(SaveProjectFile(project, path.c_str()));
    std::string first = ReadWholeFile(path);
    EXPECT_EQ(ExpectedProject(project, dir, 0x00030004).Bytes(), first);
    // The byte 0x11 is the string's length prefix: ".\icons\setup.ico" has 17 characters. This
    // checks the relative form directly, without going through Rel.
    EXPECT_NE(std::string::npos, first.find("\x11.\\icons\\setup.ico"));

    CDataArray loaded;
    ASSERT_TRUE(LoadProjectFile(loaded, path.c_str()));
    EXPECT_TRUE(MessageCapture::Messages().empty());

    // What loading empties.
    CData& d = *loaded.m_versions[0];
    for (const CString& r : loaded.m_strReserved)
        EXPECT_EQ("", S(r));
    EXPECT_EQ("", S(d.m_strReservedA));
    EXPECT_EQ(0, d.m_reservedList.GetSize());
    EXPECT_EQ("", S(d.m_strReservedB));
    EXPECT_EQ("", S(d.m_strRunBeforeRemoval));
    EXPECT_EQ("", S(d.m_strOpenAfterRemoval));
    EXPECT_EQ(0, d.m_legacyIni.GetSize());
    EXPECT_EQ(0, d.m_legacyReg.GetSize());
    EXPECT_EQ(0, d.m_legacyFiles.GetSize());
    EXPECT_EQ(0x2Du, d.m_dwFlags);
    // Paths below the project's folder come back absolute; the folder itself too.
    EXPECT_EQ(dir, S(d.m_sourceFolders[0]));
    EXPECT_EQ(dir + "icons\\setup.ico", S(loaded.m_strInstallerIcon));
    EXPECT_EQ("D:\\other\\remove.ico", S(loaded.m_strUninstallerIcon));
    EXPECT_EQ(dir + "bk.bmp", S(loaded.m_bitmaps[0]->m_strPath));
    // Loading must leave the list with its lookup index already built, as nothing in this test
    // asks for a search before this check.
    EXPECT_EQ(1u, (unsigned)d.m_fileLists[0]->HasIndex());
    EXPECT_EQ("", S(d.m_fileLists[0]->GetAt(0)->m_strScratch));
    // Both the version's texts and its usage texts are compared as whole lists, so changed texts,
    // the emptied one and the untouched defaults are all covered.
    EXPECT_EQ(GetTextGroupList(project.m_versions[0]->m_texts), GetTextGroupList(d.m_texts));
    EXPECT_EQ(GetTextGroupList(project.m_versions[0]->m_usageTexts), GetTextGroupList(d.m_usageTexts));

    // Everything else is as it was: the file of the loaded project is the file of the original
    // without the emptied fields, and saving it again changes nothing.
    CDataArray kept;
    FillProject(kept, dir, false);
    std::string path2 = WorkPath("full2.qpj");
    ASSERT_TRUE(SaveProjectFile(loaded, path2.c_str()));
    std::string second = ReadWholeFile(path2);
    EXPECT_EQ(ExpectedProject(kept, dir, 0x00030004).Bytes(), second);

    // Loading and saving to the same path must reach a fixed point: once the dropped fields are
    // gone, a further round changes no byte.
    CDataArray again;
    ASSERT_TRUE(LoadProjectFile(again, path2.c_str()));
    ASSERT_TRUE(SaveProjectFile(again, path2.c_str()));
    EXPECT_EQ(second, ReadWholeFile(path2));
    EXPECT_TRUE(MessageCapture::Messages().empty());
}

// A face name chosen over a longer one leaves bytes behind its terminator; the file holds the
// name NUL-padded all the same.
TEST(ProjectFile, TitleFontFaceIsStoredNulPadded)
{
    std::string path = WorkPath("font.qpj");
    std::string dir = FolderOf(path);
    CDataArray project;
    FillProject(project, dir, false);
    strcpy(project.m_titleFont.lfFaceName, "Arial"); // over "Courier New"
    // This guards the test's own setup. "Arial" and its terminator take indexes 0 to 5, so index 6
    // still holds the "r" of "Courier". Without such a leftover the test would pass even if the
    // padding were missing.
    ASSERT_NE('\0', project.m_titleFont.lfFaceName[6]);
    MessageCapture capture;
    ASSERT_TRUE(SaveProjectFile(project, path.c_str()));
    std::string bytes = ReadWholeFile(path);
    EXPECT_EQ(ExpectedProject(project, dir, 0x00030004).Bytes(), bytes);
    // The name's 5 characters and 27 NULs make up the 32 bytes of the face name field.
    EXPECT_NE(std::string::npos, bytes.find(std::string("Arial") + std::string(27, '\0')));
}

// ---------------------------------------------------------------------------------------------
// Older schemas, built field by field from the layout tables.

const uint32_t kOldWords[8] = {2, 1, 1, 2, 2, 0, 0x7F, 0xDEAD};

// A file item of schema v: destination 2 and view from the End page, shared count, not
// installed and registered through the old word list; from 0x7005 the stored flags 0x10200050
// (0x10 and 0x200000 are dropped on loading); from 0x7007 destination 1.
ArchiveBytes OldItem(uint32_t v, const char* menuFolder = "Tools")
{
    ArchiveBytes b;
    b.Str("bin\\tool.exe").U32(v);
    // Before 0x7007 the item's settings are a list of separate words that loading folds into the
    // flags and the destination. Up to 0x7000 two more numbers precede all eight words.
    if (v < 0x7007) {
        int n;
        if (v <= 0x7000) {
            b.U32(0x1234).U32(8);
            n = 8;
        } else {
            // Later schemas store a fixed number of words without writing it. Schema 0x7003, for
            // example, has the first six of kOldWords, and 0x7005 and 0x7006 have seven like
            // 0x7004.
            n = v == 0x7001 ? 2 : v == 0x7002 ? 5 : v == 0x7003 ? 6 : 7;
        }
        for (int k = 0; k < n; ++k)
            b.U32(kOldWords[k]);
    }
    b.Str(menuFolder).Str("Tool").Str("-m").U32(3);
    if (v >= 0x7008)
        b.Str("tool.ico");
    if (v >= 0x7001)
        b.Str("Tool D").Str("-d");
    if (v >= 0x7008)
        b.Str("d.ico");
    // In 0x7005 and 0x7006 this word stands beside the old word list. Without its two dropped bits
    // it is 0x10000040, and joined with 0x0C0FF502 from the words it gives the 0x1C0FF542 that the
    // table expects.
    if (v >= 0x7005)
        b.U32(0x10200050);
    if (v >= 0x7009)
        b.U32(7);
    if (v >= 0x7007)
        b.U32(1).Str("C:\\Other").Str("-r");
    return b;
}

TEST(ProjectFile, FileItemSchemas)
{
    // The first and last rows lie outside the known range: 0x6FFF is read like 0x7000 and 0x700B
    // like 0x700A, so a file item refuses no schema. Each expected flag word contains 0x000FE000,
    // also where the file does not store it, and 0x2 is set up to 0x7008 but not from 0x7009.
    const struct {
        uint32_t schema;
        DWORD flags;
        int destination;
        const char* iconFile;
        const char* desktopName;
        const char* desktopIcon;
        int reserved;
        const char* customDest;
        const char* runArgs;
    } rows[] = {
        {0x6FFF, 0x0C0FF502, 2, "", "", "", 0, "", ""},
        {0x7000, 0x0C0FF502, 2, "", "", "", 0, "", ""},
        // Two words: the missing W3 counts as 0, "do not uninstall".
        {0x7001, 0x0C0FE082, 2, "", "Tool D", "", 0, "", ""},
        {0x7002, 0x0C0FF502, 2, "", "Tool D", "", 0, "", ""},
        {0x7003, 0x0C0FF502, 2, "", "Tool D", "", 0, "", ""},
        {0x7004, 0x0C0FF502, 2, "", "Tool D", "", 0, "", ""},
        {0x7005, 0x1C0FF542, 2, "", "Tool D", "", 0, "", ""},
        {0x7006, 0x1C0FF542, 2, "", "Tool D", "", 0, "", ""},
        {0x7007, 0x100FE042, 1, "", "Tool D", "", 0, "C:\\Other", "-r"},
        {0x7008, 0x100FE042, 1, "tool.ico", "Tool D", "d.ico", 0, "C:\\Other", "-r"},
        {0x7009, 0x100FE040, 1, "tool.ico", "Tool D", "d.ico", 7, "C:\\Other", "-r"},
        {0x700A, 0x100FE040, 1, "tool.ico", "Tool D", "d.ico", 7, "C:\\Other", "-r"},
        {0x700B, 0x100FE040, 1, "tool.ico", "Tool D", "d.ico", 7, "C:\\Other", "-r"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << "schema 0x" << r.schema);
        CFileItem item;
        // A true result shows that the loader took exactly the fields of this schema. One field
        // too many or too few would shift everything that follows in a real project file.
        EXPECT_TRUE(LoadRecord(OldItem(r.schema).Bytes(), item));
        EXPECT_EQ("bin\\tool.exe", S(item.m_strPath));
        EXPECT_EQ("Tools", S(item.m_strMenuFolder));
        EXPECT_EQ("Tool", S(item.m_strMenuName));
        EXPECT_EQ("-m", S(item.m_strMenuArgs));
        EXPECT_EQ(3, item.m_nIconIndex);
        EXPECT_EQ(r.flags, item.m_dwFlags);
        EXPECT_EQ(r.destination, item.m_nDestination);
        EXPECT_EQ(r.iconFile, S(item.m_strIconFile));
        EXPECT_EQ(r.desktopName, S(item.m_strDesktopName));
        // The desktop arguments came into the file together with the desktop name, in 0x7001, so a
        // row without the name must not have them either.
        EXPECT_EQ(r.desktopName[0] ? "-d" : "", S(item.m_strDesktopArgs));
        EXPECT_EQ(r.desktopIcon, S(item.m_strDesktopIcon));
        EXPECT_EQ(r.reserved, item.m_nReserved);
        EXPECT_EQ(r.customDest, S(item.m_strCustomDest));
        EXPECT_EQ(r.runArgs, S(item.m_strRunArgs));
    }
}

TEST(ProjectFile, FileItemCleanUps)
{
    // The marker is removed only at the start of the folder, in any case of letters, together with
    // one backslash behind it. A second backslash stays, and a marker further on is ordinary text.
    const struct {
        const char* menuFolder;
        const char* expected;
    } folders[] = {
        {"#AllUsers#\\Tools", "Tools"}, {"#allusers#Tools", "Tools"}, {"#ALLUSERS#\\\\Tools", "\\Tools"},
        {"#AllUsers#", ""},            {"Tools\\#AllUsers#", "Tools\\#AllUsers#"},
    };
    for (const auto& f : folders) {
        CFileItem item;
        EXPECT_TRUE(LoadRecord(OldItem(0x700A, f.menuFolder).Bytes(), item));
        EXPECT_EQ(f.expected, S(item.m_strMenuFolder)) << f.menuFolder;
    }

    // Destinations: 6 becomes 5; codes that no table knows are the installation folder.
    const struct {
        // The codes are stored unsigned but held as int. 0xFFFFFFFF and 0x80000000 become negative
        // there, so a check against the upper limit alone would let them through.
        uint32_t stored;
        int expected;
    } destinations[] = {{6, 5}, {10, 10}, {11, 0}, {99, 0}, {0xFFFFFFFF, 0}, {0x80000000, 0}};
    for (const auto& d : destinations) {
        CFileItem source;
        FillItem(source, "a.txt");
        ArchiveBytes b = ExpectedItem(source);
        std::string bytes = b.Bytes();
        // The destination is the u32 before the two last strings.
        size_t at = bytes.size() - (1 + source.m_strCustomDest.GetLength()) - (1 + source.m_strRunArgs.GetLength()) - 4;
        // The item's last strings are short, so each has one length byte. For "C:\Custom\#Date#"
        // and "/s" they take 17 and 3 bytes, and with the 4 bytes of the number the position is 24
        // bytes before the end.
        memcpy(&bytes[at], &d.stored, 4);
        CFileItem item;
        EXPECT_TRUE(LoadRecord(bytes, item));
        EXPECT_EQ(d.expected, item.m_nDestination) << d.stored;
        EXPECT_EQ("a.txt", S(item.m_strPath));
    }
}

TEST(ProjectFile, SmallRecordSchemas)
{
    {
        // In schema 0x3001 the value's type is a prefix of its text. Loading takes "dword:" away,
        // in whatever case it is written, and sets the flag instead.
        CRegInfo reg;
        ArchiveBytes b;
        b.U32(0x3001).U32(2).Str("Software\\X").Str("Count").Str("dword:1").U32(0);
        EXPECT_TRUE(LoadRecord(b.Bytes(), reg));
        EXPECT_EQ("1", S(reg.m_strValue));
        EXPECT_EQ(REGINFO_DWORD, reg.m_nFlags);
        EXPECT_EQ(2, reg.m_nRoot);
    }
    {
        // From 0x3002 the flags tell the type, so the same prefix is part of the value and must
        // stay, with the flags left at 0.
        CRegInfo reg;
        ArchiveBytes b;
        b.U32(0x3002).U32(1).Str("K").Str("V").Str("DWORD:1").U32(0);
        EXPECT_TRUE(LoadRecord(b.Bytes(), reg));
        EXPECT_EQ("DWORD:1", S(reg.m_strValue));
        EXPECT_EQ(0, reg.m_nFlags);
    }
    {
        CBkdBitmap bmp;
        ArchiveBytes b;
        b.U32(0x6001).Str("C:\\b.bmp").U32(1280).U32(1024);
        EXPECT_TRUE(LoadRecord(b.Bytes(), bmp));
        EXPECT_EQ("C:\\b.bmp", S(bmp.m_strPath));
        EXPECT_EQ(1280, bmp.m_nWidth);
        EXPECT_EQ(1024, bmp.m_nHeight);
    }
    {
        CFileInfo fi;
        ArchiveBytes b;
        b.U32(0x3001).Str("one").U32(5).Str("two").Str("three").U32(6).U32(7);
        EXPECT_TRUE(LoadRecord(b.Bytes(), fi));
        EXPECT_EQ("two", S(fi.m_strSecond));
        EXPECT_EQ(7, fi.m_nThird);
    }
    // Refused schemas: each record's own message, then the load ends without another one.
    const struct {
        // The record types number their schemas separately. 0x3002 is current for a registry
        // record and refused for the ini and file records. The registry record also refuses a
        // number below its range, 0x3000.
        const char* record;
        uint32_t schema;
        const char* message;
    } refused[] = {
        {"bitmap", 0x6002, "Incorrect version"}, {"ini", 0x3002, "Incorrect version"},
        {"reg", 0x3003, "Incorrect version!"},   {"reg", 0x3000, "Incorrect version!"},
        {"file", 0x3002, "Incorrect version!"},
    };
    for (const auto& r : refused) {
        ArchiveBytes b;
        // The zeros give the loader enough to read on, so a failure here comes from the schema
        // check and not from the end of the data.
        b.U32(r.schema).Zeros(64);
        MessageCapture capture;
        bool userException = false;
        // The template function needs the record's type at compile time, so the name in the row
        // selects one of four calls.
        try {
            if (std::string(r.record) == "bitmap") {
                CBkdBitmap rec;
                LoadRecord(b.Bytes(), rec);
            } else if (std::string(r.record) == "ini") {
                CIniInfo rec;
                LoadRecord(b.Bytes(), rec);
            } else if (std::string(r.record) == "reg") {
                CRegInfo rec;
                LoadRecord(b.Bytes(), rec);
            } else {
                CFileInfo rec;
                LoadRecord(b.Bytes(), rec);
            }
        } catch (CException* e) {
            // A user exception means that the message has already been shown. Code that catches it
            // must end the load without reporting again, which is why its kind is checked here.
            userException = e->IsKindOf(RUNTIME_CLASS(CUserException));
            // The class library's exceptions are caught by pointer, and the handler that ends them
            // has to call Delete.
            e->Delete();
        }
        EXPECT_TRUE(userException) << r.record;
        EXPECT_EQ(std::vector<std::string>{r.message}, MessageCapture::Messages()) << r.record;
    }
}

// With the default arguments the flags load as 0x100FE040, because loading adds 0x000FE000.
// Destination 1 is a known code and stays as it is.
ArchiveBytes Item700A(uint32_t flags = 0x10000040, uint32_t destination = 1)
{
    ArchiveBytes b;
    b.Str("bin\\tool.exe").U32(0x700A).Str("").Str("").Str("").U32(0).Str("").Str("").Str("").Str("");
    b.U32(flags).U32(0).U32(destination).Str("").Str("");
    return b;
}

ArchiveBytes LegacyRecords()
{
    // One record of each legacy kind, all in their oldest schema. Loading throws them away but
    // must still read them completely, since they end each version record and the next version
    // follows directly.
    ArchiveBytes b;
    b.Count(1).U32(0x3001).Str("a").Str("b").Str("c").Str("d").U32(0);
    b.Count(1).U32(0x3001).U32(1).Str("k").Str("v").Str("DWORD:1").U32(0);
    b.Count(1).U32(0x3001).Str("f").U32(1).Str("g").Str("h").U32(2).U32(3);
    return b;
}

// A version record of schema s with the given stored text groups.
ArchiveBytes OldVersion(uint32_t s, const ArchiveBytes& texts, const ArchiveBytes& list)
{
    // Each condition adds or replaces fields exactly where the layout of that schema has them.
    // Optional fields get values of their own, so one that is read from the wrong place gives a
    // visibly wrong result.
    ArchiveBytes b;
    b.U32(s);
    if (s >= 0x10002)
        b.Str("Pro").Str("resA");
    if (s >= 0x10006)
        b.U32(11).Strings({"r1"});
    if (s >= 0x1000B)
        b.U32(12);
    // Before 0x10008 a version had a single folder, followed by the subfolder flag and one list.
    // Later the flag comes first, then a 16-bit folder count and the folders, then the counted
    // lists. The second folder gets an empty list so that both counts are 2.
    if (s < 0x10008)
        b.Str("C:\\src\\").U32(0).Append(list);
    else
        b.U32(0).U16(2).Str("C:\\src\\").Str("D:\\more\\").Count(2).Append(list).Count(0);
    b.Str("Title").Append(texts);
    if (s >= 0x10009)
        b.U32(0x205);
    b.Str("Remove.exe").Str("Prod").Str("Uninstall");
    if (s >= 0x10005)
        b.Str("resB");
    b.Strings({"HKEY_CURRENT_USER\\Software\\Prod"});
    if (s >= 0x1000C)
        b.U32(1).Str("pre.exe").Str("post.txt");
    // The meaning of this word changed in 0x10003. The old value 1 loads as 0x22. The newer 0x10D
    // loses 0x100, and files before 0x10009 also gain 0x20, which gives 0x2D there and 0x0D from
    // 0x10009 on.
    b.U32(s >= 0x10003 ? 0x10D : 1);
    b.Str("C:\\Inst");
    if (s >= 0x10001)
        b.U32(2).Str("Key").Str("Val").Str("a.ini").Str("Sec").Str("Ent");
    return b.Append(LegacyRecords());
}

ArchiveBytes OneItemList()
{
    ArchiveBytes b;
    return b.Count(1).Append(Item700A());
}

ArchiveBytes NoTexts()
{
    ArchiveBytes b;
    return b.Count(0);
}

TEST(ProjectFile, VersionSchemas)
{
    // Neighbouring rows differ only where a schema brought a field in, and the older rows show the
    // value loading uses instead. Page flags, for example, are 0x20000000 until 0x10009 stores
    // them.
    const struct {
        uint32_t schema;
        const char* name;
        DWORD wordA, wordB;
        int folders;
        DWORD pageFlags, uninstallSettings, flags;
        int root;
    } rows[] = {
        {0x10000, "Default", 0, 0, 1, 0x20000000, 0, 0x22, 0},
        {0x10001, "Default", 0, 0, 1, 0x20000000, 0, 0x22, 2},
        {0x10002, "Pro", 0, 0, 1, 0x20000000, 0, 0x22, 2},
        {0x10003, "Pro", 0, 0, 1, 0x20000000, 0, 0x2D, 2},
        {0x10004, "Pro", 0, 0, 1, 0x20000000, 0, 0x2D, 2},
        {0x10005, "Pro", 0, 0, 1, 0x20000000, 0, 0x2D, 2},
        {0x10006, "Pro", 11, 0, 1, 0x20000000, 0, 0x2D, 2},
        {0x10007, "Pro", 11, 0, 1, 0x20000000, 0, 0x2D, 2},
        {0x10008, "Pro", 11, 0, 2, 0x20000000, 0, 0x2D, 2},
        {0x10009, "Pro", 11, 0, 2, 0x205, 0, 0x0D, 2},
        {0x1000A, "Pro", 11, 0, 2, 0x205, 0, 0x0D, 2},
        {0x1000B, "Pro", 11, 12, 2, 0x205, 0, 0x0D, 2},
        {0x1000C, "Pro", 11, 12, 2, 0x205, 1, 0x0D, 2},
        {0x1000D, "Pro", 11, 12, 2, 0x205, 1, 0x0D, 2},
        {0x1000E, "Pro", 11, 12, 2, 0x205, 1, 0x0D, 2},
    };
    TextGroupList defaults, usage;
    LoadDefaultTextGroups(defaults, usage);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << "schema 0x" << r.schema);
        CData d;
        // The member is set to 1 beforehand because it is not in the file. The check at the end of
        // the loop then proves that loading clears it instead of merely leaving a fresh object's
        // 0.
        d.m_bBuildWhenShown = 1;
        EXPECT_TRUE(LoadRecord(OldVersion(r.schema, NoTexts(), OneItemList()).Bytes(), d));
        EXPECT_EQ(r.name, S(d.m_strName));
        EXPECT_EQ("", S(d.m_strReservedA));
        EXPECT_EQ(0, d.m_reservedList.GetSize());
        EXPECT_EQ(r.wordA, d.m_dwReservedA);
        EXPECT_EQ(r.wordB, d.m_dwReservedB);
        EXPECT_EQ(0, d.m_bIncludeSubFolders);
        // These checks must stop the test on failure, as the lines below index both arrays.
        ASSERT_EQ(r.folders, d.m_sourceFolders.GetSize());
        ASSERT_EQ(r.folders, d.m_fileLists.GetSize());
        EXPECT_EQ("C:\\src\\", S(d.m_sourceFolders[0]));
        ASSERT_EQ(1, d.m_fileLists[0]->GetSize());
        EXPECT_EQ(0x100FE040u, d.m_fileLists[0]->GetAt(0)->m_dwFlags);
        // The stored path is "bin\tool.exe", so finding it in capitals shows that the search
        // ignores case and works on a list that was just loaded.
        EXPECT_NE(nullptr, d.m_fileLists[0]->Find("BIN\\TOOL.EXE"));
        EXPECT_EQ("Title", S(d.m_strTitle));
        // The record stores no text groups at all, and every group must then be filled with its
        // default texts.
        EXPECT_EQ(defaults, GetTextGroupList(d.m_texts));
        EXPECT_EQ(usage, GetTextGroupList(d.m_usageTexts));
        EXPECT_EQ(r.pageFlags, d.m_dwPageFlags);
        EXPECT_EQ("Remove.exe", S(d.m_strUninstallerName));
        EXPECT_EQ("Prod", S(d.m_strUninstallerFolder));
        EXPECT_EQ("Uninstall", S(d.m_strUninstallerShortcut));
        EXPECT_EQ("", S(d.m_strReservedB));
        ASSERT_EQ(1, d.m_removeKeys.GetSize());
        EXPECT_EQ(r.uninstallSettings, d.m_dwUninstallSettings);
        EXPECT_EQ("", S(d.m_strRunBeforeRemoval));
        EXPECT_EQ("", S(d.m_strOpenAfterRemoval));
        EXPECT_EQ(r.flags, d.m_dwFlags);
        EXPECT_EQ("C:\\Inst", S(d.m_strInstallFolder));
        EXPECT_EQ(r.root, d.m_nFolderRoot);
        // A root other than 0 marks the rows from 0x10001 on, which are also the ones that store
        // the registry and ini names of the folder lookup.
        EXPECT_EQ(r.root ? "Ent" : "", S(d.m_strFolderIniEntry));
        EXPECT_EQ(0, d.m_legacyIni.GetSize());
        EXPECT_EQ(0, d.m_legacyReg.GetSize());
        EXPECT_EQ(0, d.m_legacyFiles.GetSize());
        EXPECT_EQ(0, d.m_bBuildWhenShown);
    }
    // A version flag word of 0 in the oldest schemas leaves only the Control Panel entry.
    ArchiveBytes zeroFlags;
    // The fields are those of schema 0x10000: folder, subfolder flag, an empty list, title, no
    // texts, three uninstaller strings, no keys, flags, installation folder and the legacy
    // records. The subfolder flag is 1 here, while the table above stores 0.
    zeroFlags.U32(0x10000).Str("C:\\src\\").U32(1).Count(0).Str("T").Count(0).Str("").Str("").Str("");
    zeroFlags.Count(0).U32(0).Str("C:\\Inst").Append(LegacyRecords());
    CData d;
    EXPECT_TRUE(LoadRecord(zeroFlags.Bytes(), d));
    EXPECT_EQ(0x20u, d.m_dwFlags);
}

// Stored text groups of older versions move to where those texts are now.
TEST(ProjectFile, VersionTextRemapping)
{
    // In 0x10008, group 2 is now group 3, and its text 1 and those after it have moved up by one.
    // Stored group 9 would become group 10, which does not exist, so its texts are lost. The row
    // with twelve texts for group 3 shows that texts beyond the group's nine places are ignored.
    const struct {
        uint32_t schema;
        int storedGroup, count, targetGroup;
        std::vector<int> targets; // target index of stored text j; -1 when it has no place
    } rows[] = {
        {0x10008, 0, 5, 0, {0, 2, 3, 4, 5}},
        {0x10008, 2, 5, 3, {0, 2, 3, 4, 5}},
        {0x10008, 7, 7, 8, {0, 1, 2, 3, 4, 5, 6}},
        {0x10008, 9, 3, -1, {-1, -1, -1}},
        {0x10009, 2, 5, 3, {0, 1, 2, 3, 4}},
        {0x10009, 1, 4, 1, {0, 1, 2, 3}},
        {0x1000A, 2, 6, 2, {0, 1, 2, 3, 4, 5}},
        {0x1000E, 3, 12, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, -1, -1}},
        // Projects saved before the uninstaller's in-use question had a text of its own: their
        // fifteen texts are kept and the sixteenth is the default.
        {0x1000E, 9, 15, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    };
    TextGroupList defaults, usage;
    LoadDefaultTextGroups(defaults, usage);
    // Message 32 of an older file would move to 33, behind the last message, so it has no target.
    // The messages before it keep their index.
    std::vector<int> messages(33);
    for (int j = 0; j < 33; ++j)
        messages[j] = j < 32 ? j : -1;
    std::vector<int> allMessages(33);
    for (int j = 0; j < 33; ++j)
        allMessages[j] = j;

    // Stores one group with recognisable texts behind empty groups, because a group's number is
    // its position in the file. The groups after it are not stored at all, so the same load also
    // covers a file with too few groups.
    auto check = [&](uint32_t schema, int storedGroup, int count, int targetGroup, const std::vector<int>& targets) {
        SCOPED_TRACE(testing::Message() << std::hex << "schema 0x" << schema << std::dec << " group "
                                        << storedGroup);
        ArchiveBytes texts;
        texts.Count(storedGroup + 1);
        for (int k = 0; k < storedGroup; ++k)
            texts.Count(0);
        std::vector<std::string> stored;
        for (int j = 0; j < count; ++j)
            stored.push_back("stored " + std::to_string(j));
        texts.Strings(stored);
        CData d;
        EXPECT_TRUE(LoadRecord(OldVersion(schema, texts, OneItemList()).Bytes(), d));
        // The expected list starts from the defaults. A stored text that lands in a wrong place
        // therefore fails the comparison twice: where it went and where it is missing.
        TextGroupList expected = defaults;
        for (int j = 0; j < count; ++j)
            if (targets[j] >= 0)
                expected[targetGroup][targets[j]] = stored[j];
        EXPECT_EQ(expected, GetTextGroupList(d.m_texts));
        // This is the first string behind the texts, so it shows that texts without a place were
        // still read and did not shift the rest.
        EXPECT_EQ("Remove.exe", S(d.m_strUninstallerName));
    };
    for (const auto& r : rows)
        check(r.schema, r.storedGroup, r.count, r.targetGroup, r.targets);
    ASSERT_EQ(16u, defaults[9].size());
    EXPECT_EQ("Files are in use. Please close the application and retry.", defaults[9][15]);
    // Messages: one was added before message 32.
    check(0x10008, 6, 33, 7, messages);
    // Here the messages are already stored as group 7, yet message 32 is still dropped. Only
    // schema 0x1000E, checked last, keeps all 33.
    check(0x1000A, 7, 33, 7, messages);
    check(0x1000D, 7, 33, 7, messages);
    check(0x1000E, 7, 33, 7, allMessages);
}

// Before the End page had its View and Launch texts, a file opened from an End page button whose
// text is empty is opened when the installer exits.
TEST(ProjectFile, OldEndPageFilesWithoutTheirText)
{
    for (uint32_t schema : {0x10008u, 0x10009u}) {
        SCOPED_TRACE(testing::Message() << std::hex << "schema 0x" << schema);
        // Stored End page texts: the View text (stored index 5 before 0x10009, then 6) empty.
        std::vector<std::string> end = {"End", "Done", "ok", "a", "b", "", "Launch it", "x"};
        // Both variants end up with an empty text 6 and "Launch it" as text 7. In 0x10008 they are
        // stored at 5 and 6 and move up by one, in 0x10009 they are stored where they belong.
        if (schema >= 0x10009)
            end = {"End", "Done", "ok", "a", "b", "c", "", "Launch it"};
        ArchiveBytes texts;
        // Five empty groups come first, so the End page texts are stored as group 5, which both
        // schemas map to group 6.
        texts.Count(6).Count(0).Count(0).Count(0).Count(0).Count(0).Strings(end);
        ArchiveBytes list;
        list.Count(3);
        list.Append(Item700A(FIO_VIEW | (4u << 24)));    // viewed from the View button
        list.Append(Item700A(4u << 24));                 // run from the Launch check box
        list.Append(Item700A(FIO_VIEW | (2u << 24)));    // viewed while the End page shows
        CData d;
        EXPECT_TRUE(LoadRecord(OldVersion(schema, texts, list).Bytes(), d));
        EXPECT_EQ("", S((*d.m_texts[6])[6]));
        EXPECT_EQ("Launch it", S((*d.m_texts[6])[7]));
        const CFileItemArray& items = *d.m_fileLists[0];
        // Only the first item may change, and only before 0x10009: its button has no text, so 4
        // becomes 3. The second keeps 4 because the Launch text is set, and the third is not
        // opened from a button.
        EXPECT_EQ(schema < 0x10009 ? 3 : 4, Kind(items.GetAt(0)->m_dwFlags));
        EXPECT_EQ(4, Kind(items.GetAt(1)->m_dwFlags));
        EXPECT_EQ(2, Kind(items.GetAt(2)->m_dwFlags));
    }
}

// ---------------------------------------------------------------------------------------------
// Project layouts

std::string ConvertedTemplateBytes(const char* leftBitmap)
{
    // Project schemas before 0x20006 hold no template, just a left bitmap, and loading builds the
    // template from it. These steps give the expected result, with a different initial template
    // for the case without a bitmap.
    CInstWizTemplate tpl;
    tpl.Init(leftBitmap[0] ? 1330 : 1329);
    if (leftBitmap[0])
        tpl.SetLeftBitmap(142, leftBitmap);
    return StoredBytes(tpl);
}

std::string WiderTemplateBytes()
{
    // A width set by hand tells a template that was read from the file apart from one that loading
    // built itself.
    CInstWizTemplate tpl;
    tpl.m_nWidth = 500;
    return StoredBytes(tpl);
}

ArchiveBytes CurrentVersion(const char* name)
{
    // A small version record in the current schema. The tests add up its size to find where the
    // versions begin in a whole project, so they go on working when a value in it changes length.
    ArchiveBytes b;
    b.U32(0x1000E).Str(name).Str("").U32(0).Count(0).U32(0).U32(1).U16(1).Str("C:\\src\\");
    b.Count(1).Append(OneItemList()).Str("Title").Count(0).U32(0).Str("Uninstal.exe").Str("").Str("");
    b.Str("").Count(0).U32(0).Str("").Str("").U32(0x22).Str("C:\\Inst").U32(0);
    b.Str("").Str("").Str("").Str("").Str("").Count(0).Count(0).Count(0);
    return b;
}

ArchiveBytes OldProject(uint32_t s, bool magic, const char* leftBitmap = "C:\\bmp\\left.bmp")
{
    ArchiveBytes b;
    // The magic and the builder version only go in front. Everything from the schema on is the
    // same, so one set of expectations serves both forms.
    if (magic)
        b.Raw("Qx  ").U32(0x00010002);
    b.U32(s);
    if (s < 0x20006)
        b.Str(leftBitmap);
    if (s >= 0x20007)
        b.Str("C:\\icons\\setup.ico").Str("C:\\icons\\remove.ico");
    // Before 0x20005 there was one background bitmap, stored as a bare path. Loading turns it into
    // a list of one and gives it the size 640 by 480.
    if (s < 0x20005)
        b.Str("C:\\bmp\\bk.bmp");
    else
        b.Count(1).U32(0x6001).Str("C:\\bmp\\bk2.bmp").U32(800).U32(600);
    b.Str("BT").Str("C:\\att.bin");
    // From 0x2000B the attached file's contents are in the project, size first. Older files have
    // only its path, and the loaded size is then 0.
    if (s >= 0x2000B)
        b.U32(3).Raw("abc");
    if (s >= 0x20009)
        b.Str("r1").Str("r2");
    if (s >= 0x2000A)
        b.Str("r3").Str("r4");
    b.U32(2).Str("C:\\out\\setup.exe").U32(5);
    if (s >= 0x20008)
        b.U32(1440);
    if (s >= 0x20009)
        b.U32(2);
    b.U32(1);
    if (s >= 0x20002)
        b.U32(0x112233).U32(0x445566);
    if (s >= 0x20004)
        b.U32(0x778899).U32(0xAABBCC).U32(0x80A);
    if (s >= 0x20001)
        b.Raw(FontBytes(CourierFont()));
    if (s >= 0x20006)
        b.Raw(WiderTemplateBytes());
    // The numbers 12 and 255 are beyond the last page, 9. Loading drops them and keeps the order
    // of the rest: 2, 0, 1.
    if (s >= 0x2000C)
        b.Count(5).U8(2).U8(12).U8(0).U8(255).U8(1);
    // The second version must be dropped on loading. Its different name shows that it is the first
    // one that stays.
    b.Count(2).Append(CurrentVersion("First")).Append(CurrentVersion("Second"));
    return b;
}

// Checks the rules that hold after every load, also a failed one: one current version, a list for
// each folder, ten text groups, and destinations and pages within their ranges. A failing ASSERT
// ends only this function, and the calling test goes on.
void ExpectUsable(CDataArray& p)
{
    ASSERT_EQ(1, p.m_versions.GetSize());
    EXPECT_EQ(0, p.m_nCurrent);
    CData& d = *p.m_versions[0];
    // Code that walks the folders uses the same index for the lists, so unequal sizes would lead
    // it past the end of one array.
    EXPECT_EQ(d.m_sourceFolders.GetSize(), d.m_fileLists.GetSize());
    EXPECT_EQ(10, d.m_texts.GetSize());
    for (INT_PTR l = 0; l < d.m_fileLists.GetSize(); ++l)
        for (INT_PTR i = 0; i < d.m_fileLists[l]->GetSize(); ++i) {
            int dest = d.m_fileLists[l]->GetAt(i)->m_nDestination;
            EXPECT_TRUE(dest >= 0 && dest <= 10) << dest;
        }
    for (INT_PTR i = 0; i < p.m_pageOrder.GetSize(); ++i)
        EXPECT_LE(p.m_pageOrder[i], 9);
}

// Each call overwrites the file of the same name, so loads with the default name depend on nothing
// an earlier case left behind.
bool LoadBytes(CDataArray& p, const std::string& bytes, const char* name = "project.qpj")
{
    std::string path = WorkPath(name);
    WriteWholeFile(path, bytes);
    return LoadProjectFile(p, path.c_str()) != FALSE;
}

TEST(ProjectFile, ProjectSchemas)
{
    const std::string converted = ConvertedTemplateBytes("C:\\bmp\\left.bmp");
    const std::string wider = WiderTemplateBytes();
    // Each of the 13 schemas is loaded with and without the magic. The conditional values below
    // are what the file stored from the schema that brought a field in, and loading's own defaults
    // before it.
    for (uint32_t s = 0x20000; s <= 0x2000C; ++s) {
        for (bool magic : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << "schema 0x" << s << (magic ? " with magic" : ""));
            CDataArray p;
            MessageCapture capture;
            ASSERT_TRUE(LoadBytes(p, OldProject(s, magic).Bytes()));
            EXPECT_TRUE(MessageCapture::Messages().empty());
            ExpectUsable(p);
            EXPECT_EQ("First", S(p.m_versions[0]->m_strName));
            EXPECT_EQ(s >= 0x20007 ? "C:\\icons\\setup.ico" : "", S(p.m_strInstallerIcon));
            EXPECT_EQ(s >= 0x20007 ? "C:\\icons\\remove.ico" : "", S(p.m_strUninstallerIcon));
            ASSERT_EQ(1, p.m_bitmaps.GetSize());
            EXPECT_EQ(s >= 0x20005 ? "C:\\bmp\\bk2.bmp" : "C:\\bmp\\bk.bmp", S(p.m_bitmaps[0]->m_strPath));
            EXPECT_EQ(s >= 0x20005 ? 800 : 640, p.m_bitmaps[0]->m_nWidth);
            EXPECT_EQ(s >= 0x20005 ? 600 : 480, p.m_bitmaps[0]->m_nHeight);
            EXPECT_EQ("BT", S(p.m_strBkdTitle));
            EXPECT_EQ("C:\\att.bin", S(p.m_strAttachedFile));
            EXPECT_EQ(s >= 0x2000B ? 3u : 0u, p.m_dwAttachedSize);
            if (s >= 0x2000B) {
                EXPECT_EQ(0, memcmp(p.m_pAttachedData.get(), "abc", 3));
            }
            for (const CString& r : p.m_strReserved)
                EXPECT_EQ("", S(r));
            EXPECT_EQ(WINMODE_FULLSCREEN, p.m_nWindowMode);
            EXPECT_EQ("C:\\out\\setup.exe", S(p.m_strOutputPath));
            EXPECT_EQ(5, p.m_nReserved);
            EXPECT_EQ(s >= 0x20008 ? 1440u : 0u, p.m_dwMaxPartSize);
            EXPECT_EQ(s >= 0x20009 ? 2u : 0u, p.m_dwCompression);
            EXPECT_EQ(1u, p.m_dwUninstallOthers);
            EXPECT_EQ(s >= 0x20002 ? 0x112233u : 0u, p.m_crShadow);
            EXPECT_EQ(s >= 0x20002 ? 0x445566u : 0xFFFFFFu, p.m_crText);
            EXPECT_EQ(s >= 0x20004 ? 0x778899u : 0xFF0000u, p.m_crBack1);
            EXPECT_EQ(s >= 0x20004 ? 0xAABBCCu : 0u, p.m_crBack2);
            EXPECT_EQ(s >= 0x20004 ? 0x80Au : 133u, p.m_dwWindowFlags);
            EXPECT_STREQ(s >= 0x20001 ? "Courier New" : "Arial", p.m_titleFont.lfFaceName);
            EXPECT_EQ(s >= 0x20001 ? -24 : 50, p.m_titleFont.lfHeight);
            EXPECT_EQ(s >= 0x20006 ? wider : converted, StoredBytes(p.m_template));
            std::vector<int> order;
            for (INT_PTR i = 0; i < p.m_pageOrder.GetSize(); ++i)
                order.push_back(p.m_pageOrder[i]);
            // Without a stored order the project gets pages 0, 1 and 2, while the stored one keeps
            // its sequence with the unknown numbers removed.
            EXPECT_EQ(s >= 0x2000C ? std::vector<int>({2, 0, 1}) : std::vector<int>({0, 1, 2}), order);
        }
    }
}

TEST(ProjectFile, OldTemplateWithoutLeftBitmap)
{
    CDataArray p;
    ASSERT_TRUE(LoadBytes(p, OldProject(0x20003, false, "").Bytes()));
    EXPECT_EQ(ConvertedTemplateBytes(""), StoredBytes(p.m_template));
    EXPECT_EQ("", S(p.m_template.m_pages[0]->m_strLeftBitmap));
    CDataArray q;
    ASSERT_TRUE(LoadBytes(q, OldProject(0x20003, false).Bytes()));
    EXPECT_EQ("C:\\bmp\\left.bmp", S(q.m_template.m_pages[0]->m_strLeftBitmap));
    // The conversion sets the width of the left part along with the bitmap, so the page must have
    // 142 here.
    EXPECT_EQ(142, q.m_template.m_pages[0]->m_nLeftWidth);
}

ArchiveBytes SingleLayout(uint32_t s)
{
    ArchiveBytes texts;
    // Stored groups in the oldest layout: messages stored as group 6 land in group 7 unmoved.
    std::vector<std::string> messages;
    for (int j = 0; j < 33; ++j)
        messages.push_back("m" + std::to_string(j));
    // Ten groups are written: group 0, five empty ones, the messages as group 6, two empty ones
    // and group 9. "W1" at index 1 moves to index 2 of group 0, and "lost" has no group to go to.
    texts.Count(10).Strings({"Hello", "W1"});
    for (int k = 1; k < 6; ++k)
        texts.Count(0);
    texts.Strings(messages).Count(0).Count(0).Strings({"lost"});

    ArchiveBytes b;
    // This layout has a single version and the project's own fields in one sequence, so it starts
    // with the source folder and ends with the output path and one number.
    b.U32(s).Str("C:\\src\\").U32(0).Append(OneItemList()).Str("Old title").Append(texts);
    b.Str("Remove.exe").Str("Prod").Str("Uninstall").Strings({"HKEY_CURRENT_USER\\Software\\Prod"});
    b.Str("C:\\bmp\\left.bmp").Str("C:\\bmp\\bk.bmp").Str("BT").Str("C:\\att.bin").U32(2);
    if (s >= 0x10003)
        b.U32(0x112233).U32(0x445566);
    // Schemas 0x10000 and 0x10001 store neither the font nor the newer flag word. Their flag word
    // of 0 loads as 0x20, while 0x10D loads as 0x2D.
    if (s >= 0x10002)
        b.Raw(FontBytes(CourierFont())).U32(0x10D);
    else
        b.U32(0);
    b.Str("C:\\Inst");
    if (s >= 0x10001)
        b.U32(2).Str("Key").Str("Val").Str("a.ini").Str("Sec").Str("Ent");
    return b.Str("C:\\out\\setup.exe").U32(5);
}

TEST(ProjectFile, SingleVersionLayout)
{
    const std::string converted = ConvertedTemplateBytes("C:\\bmp\\left.bmp");
    TextGroupList defaults, usage;
    LoadDefaultTextGroups(defaults, usage);
    // These schema numbers overlap those of the version records, but here they stand at the start
    // of the file and select the whole single-version layout.
    for (uint32_t s = 0x10000; s <= 0x10003; ++s) {
        SCOPED_TRACE(testing::Message() << std::hex << "schema 0x" << s);
        CDataArray p;
        MessageCapture capture;
        ASSERT_TRUE(LoadBytes(p, SingleLayout(s).Bytes()));
        EXPECT_TRUE(MessageCapture::Messages().empty());
        ExpectUsable(p);
        CData& d = *p.m_versions[0];
        EXPECT_EQ("Default", S(d.m_strName));
        ASSERT_EQ(1, d.m_sourceFolders.GetSize());
        EXPECT_EQ("C:\\src\\", S(d.m_sourceFolders[0]));
        EXPECT_EQ(0, d.m_bIncludeSubFolders);
        EXPECT_EQ(1, d.m_fileLists[0]->GetSize());
        EXPECT_EQ("Old title", S(d.m_strTitle));
        TextGroupList expected = defaults;
        expected[0][0] = "Hello";
        expected[0][2] = "W1";
        // All 33 messages arrive, the last one included. A version record of schema 0x10008 also
        // stores its messages as group 6 but loses message 32, so the two layouts must not share
        // one mapping.
        for (int j = 0; j < 33; ++j)
            expected[7][j] = "m" + std::to_string(j);
        EXPECT_EQ(expected, GetTextGroupList(d.m_texts));
        EXPECT_EQ(0x20000000u, d.m_dwPageFlags);
        EXPECT_EQ("Remove.exe", S(d.m_strUninstallerName));
        EXPECT_EQ(1, d.m_removeKeys.GetSize());
        EXPECT_EQ(0u, d.m_dwUninstallSettings);
        EXPECT_EQ(s >= 0x10002 ? 0x2Du : 0x20u, d.m_dwFlags);
        EXPECT_EQ("C:\\Inst", S(d.m_strInstallFolder));
        EXPECT_EQ(s >= 0x10001 ? 2 : 0, d.m_nFolderRoot);
        EXPECT_EQ(s >= 0x10001 ? "Sec" : "", S(d.m_strFolderIniSection));

        EXPECT_EQ("", S(p.m_strInstallerIcon));
        ASSERT_EQ(1, p.m_bitmaps.GetSize());
        EXPECT_EQ("C:\\bmp\\bk.bmp", S(p.m_bitmaps[0]->m_strPath));
        EXPECT_EQ(640, p.m_bitmaps[0]->m_nWidth);
        EXPECT_EQ("BT", S(p.m_strBkdTitle));
        EXPECT_EQ("C:\\att.bin", S(p.m_strAttachedFile));
        EXPECT_EQ(2, p.m_nWindowMode);
        EXPECT_EQ(s >= 0x10003 ? 0x112233u : 0u, p.m_crShadow);
        EXPECT_EQ(s >= 0x10003 ? 0x445566u : 0xFFFFFFu, p.m_crText);
        EXPECT_EQ(0xFF0000u, p.m_crBack1);
        EXPECT_EQ(0u, p.m_crBack2);
        EXPECT_EQ(133u, p.m_dwWindowFlags);
        EXPECT_STREQ(s >= 0x10002 ? "Courier New" : "Arial", p.m_titleFont.lfFaceName);
        EXPECT_EQ("C:\\out\\setup.exe", S(p.m_strOutputPath));
        EXPECT_EQ(5, p.m_nReserved);
        EXPECT_EQ(0u, p.m_dwMaxPartSize);
        EXPECT_EQ(0u, p.m_dwCompression);
        EXPECT_EQ(converted, StoredBytes(p.m_template));
        EXPECT_EQ(3, p.m_pageOrder.GetSize());
    }
}

// "Qxv " is read like "Qx  "; saving writes "Qx  " and one version.
TEST(ProjectFile, OtherMagicAndSecondVersion)
{
    std::string bytes = OldProject(0x2000C, true).Bytes();
    // Index 2 is the first of the magic's two spaces.
    bytes[2] = 'v';
    CDataArray p;
    ASSERT_TRUE(LoadBytes(p, bytes));
    // The file holds two versions and one is left, so the file saved next contains just that one.
    EXPECT_EQ(1, p.m_versions.GetSize());
    std::string path = WorkPath("resaved.qpj");
    ASSERT_TRUE(SaveProjectFile(p, path.c_str()));
    std::string saved = ReadWholeFile(path);
    EXPECT_EQ("Qx  ", saved.substr(0, 4));
    CDataArray q;
    ASSERT_TRUE(LoadProjectFile(q, path.c_str()));
    EXPECT_EQ("First", S(q.m_versions[0]->m_strName));
}

// ---------------------------------------------------------------------------------------------
// Damaged files

TEST(ProjectFile, RefusedFiles)
{
    std::string current = OldProject(0x2000C, true).Bytes();
    // Both version records stand at the end of the file, so taking their sizes off its length
    // gives the start of the first one, where its schema number is.
    size_t versionAt = current.size() - CurrentVersion("First").Size() - CurrentVersion("Second").Size();
    auto withVersionSchema = [&](uint32_t schema) {
        std::string b = current;
        memcpy(&b[versionAt], &schema, 4);
        return b;
    };
    // The message tells how far loading came. Without the magic, a first word that is no known
    // schema means that this is no project file. Behind the magic, or inside a version, an unknown
    // schema counts as a wrong version. Trailing zeros keep the end of the file from being the
    // reason.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } rows[] = {
        {"wrong magic", "Qy  " + current.substr(4), "Invalid file or format not supported."},
        {"text file", "Hello, world\r\n", "Invalid file or format not supported."},
        {"schema after the single layout", ArchiveBytes().U32(0x10004).Zeros(100).Bytes(),
         "Invalid file or format not supported."},
        {"schema after the current one", ArchiveBytes().U32(0x2000D).Zeros(100).Bytes(),
         "Invalid file or format not supported."},
        {"schema before all", ArchiveBytes().U32(0xFFFF).Zeros(100).Bytes(), "Invalid file or format not supported."},
        {"magic with a newer schema", ArchiveBytes().Raw("Qx  ").U32(0).U32(0x2000D).Zeros(100).Bytes(),
         "Incorrect version!"},
        {"magic with a schema between", ArchiveBytes().Raw("Qx  ").U32(0).U32(0x10004).Zeros(100).Bytes(),
         "Incorrect version!"},
        {"newer version record", withVersionSchema(0x1000F), "Incorrect version!"},
        {"older version record", withVersionSchema(0xFFFF), "Incorrect version!"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        CDataArray p;
        MessageCapture capture;
        EXPECT_FALSE(LoadBytes(p, r.bytes));
        EXPECT_EQ(std::vector<std::string>{r.message}, MessageCapture::Messages());
        // A refused file must still leave a project that the program can go on with, also when the
        // load failed as late as the version record.
        ExpectUsable(p);
    }
}

// A file cut anywhere gives the class library's end-of-file message and a usable project.
TEST(ProjectFile, TruncatedFiles)
{
    std::string path = WorkPath("whole.qpj");
    CDataArray full;
    FillProject(full, FolderOf(path), true);
    ASSERT_TRUE(SaveProjectFile(full, path.c_str()));
    std::string bytes = ReadWholeFile(path);
    std::vector<size_t> cuts;
    // Loading resets the project's wizard template, which takes a while: the cuts are every
    // other byte of the header and then spread over the file.
    for (size_t n = 0; n < 40; n += 2)
        cuts.push_back(n);
    // The step grows with the file, so this loop adds at most 40 cuts. A file of 4000 bytes, for
    // example, is cut every 101 bytes.
    for (size_t n = 40; n < bytes.size(); n += 1 + bytes.size() / 40)
        cuts.push_back(n);
    // A file that lacks only its last byte is the hardest case to notice, and the even steps above
    // may miss it.
    cuts.push_back(bytes.size() - 1);
    for (size_t n : cuts) {
        SCOPED_TRACE(testing::Message() << "cut at " << n << " of " << bytes.size());
        CDataArray p;
        MessageCapture capture;
        EXPECT_FALSE(LoadBytes(p, bytes.substr(0, n), "cut.qpj"));
        ASSERT_EQ(1u, MessageCapture::Messages().size());
        // Only a part of the message is compared, as the rest of it can name the file. Even a cut
        // at 0 must give this message and not the one for an unknown format.
        EXPECT_NE(std::string::npos, MessageCapture::Messages()[0].find("past its end")) << MessageCapture::Messages()[0];
        ExpectUsable(p);
    }
}

// Counts that disagree, unknown codes and a project without versions are repaired on loading.
TEST(ProjectFile, RepairedFiles)
{
    // Everything of a current project up to its versions.
    std::string base = OldProject(0x2000C, true).Bytes();
    // The count of two versions takes 2 bytes, and the two records follow. What is left before
    // them is the head that every case puts in front of its own versions.
    size_t versions = 2 + CurrentVersion("First").Size() + CurrentVersion("Second").Size();
    std::string head = base.substr(0, base.size() - versions);
    auto project = [&](const ArchiveBytes& versions) { return head + versions.Bytes(); };
    // Builds a current version record whose folder and list counts can be set independently. Each
    // list holds one item, so a list that was stored can be told from an empty one that loading
    // added.
    auto versionWith = [](uint16_t folders, int lists, uint32_t destination) {
        ArchiveBytes b;
        b.U32(0x1000E).Str("V").Str("").U32(0).Count(0).U32(0).U32(1).U16(folders);
        for (int i = 0; i < folders; ++i)
            b.Str("C:\\src" + std::to_string(i) + "\\");
        b.Count(lists);
        for (int i = 0; i < lists; ++i)
            b.Count(1).Append(Item700A(0x10000040, destination));
        b.Str("Title").Count(0).U32(0).Str("Uninstal.exe").Str("").Str("").Str("").Count(0).U32(0);
        b.Str("").Str("").U32(0x22).Str("C:\\Inst").U32(0).Str("").Str("").Str("").Str("").Str("");
        return b.Count(0).Count(0).Count(0);
    };
    // The number of folders decides: missing lists are added empty and surplus ones dropped. A
    // firstListItems of -1 means that no list is left to look at, and 0 that the list exists but
    // is empty, as in the version made for a file without any.
    const struct {
        const char* name;
        ArchiveBytes versions;
        int folders;
        int firstListItems;
        int destination;
    } rows[] = {
        {"more folders than lists", ArchiveBytes().Count(1).Append(versionWith(3, 1, 1)), 3, 1, 1},
        {"more lists than folders", ArchiveBytes().Count(1).Append(versionWith(1, 3, 1)), 1, 1, 1},
        {"lists without folders", ArchiveBytes().Count(1).Append(versionWith(0, 2, 1)), 0, -1, 0},
        {"unknown destination", ArchiveBytes().Count(1).Append(versionWith(1, 1, 57)), 1, 1, 0},
        {"no version", ArchiveBytes().Count(0), 1, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        CDataArray p;
        MessageCapture capture;
        EXPECT_TRUE(LoadBytes(p, project(r.versions)));
        EXPECT_EQ(std::vector<std::string>(), MessageCapture::Messages());
        ExpectUsable(p);
        CData& d = *p.m_versions[0];
        EXPECT_EQ(r.folders, d.m_sourceFolders.GetSize());
        if (r.firstListItems >= 0) {
            ASSERT_LT(0, d.m_fileLists.GetSize());
            ASSERT_EQ(r.firstListItems, d.m_fileLists[0]->GetSize());
            // Lists after the first can only be ones that loading added, since the surplus stored
            // ones are gone.
            for (INT_PTR l = 1; l < d.m_fileLists.GetSize(); ++l)
                EXPECT_EQ(0, d.m_fileLists[l]->GetSize());
            if (r.firstListItems) {
                EXPECT_EQ(r.destination, d.m_fileLists[0]->GetAt(0)->m_nDestination);
            }
        }
        // The repaired project saves and loads again.
        std::string path = WorkPath("repaired.qpj");
        // Saving writes the corrected counts, and loading the result again shows that the repair
        // left nothing the loader refuses.
        ASSERT_TRUE(SaveProjectFile(p, path.c_str()));
        CDataArray q;
        EXPECT_TRUE(LoadProjectFile(q, path.c_str()));
    }
}

// Lengths and counts far beyond the file end at the file's end, without a huge allocation.
TEST(ProjectFile, HugeCountsEndAtTheFileEnd)
{
    ArchiveBytes attached;
    attached.Raw("Qx  ").U32(0).U32(0x2000C).Str("").Str("").Count(0).Str("BT").Str("C:\\a.bin");
    // The attached size claims almost 4 GB and 100 bytes follow, so the size cannot be used for an
    // allocation before the data is there.
    attached.U32(0xFFFFFFF0).Zeros(100);
    ArchiveBytes bitmaps;
    // The count claims over four billion bitmaps, of which one is stored. Loading has to read them
    // one at a time until the file ends.
    bitmaps.Raw("Qx  ").U32(0).U32(0x2000C).Str("").Str("").Count(0xFFFFFFFF).U32(0x6001).Str("a").U32(1).U32(1);
    ArchiveBytes title;
    // This is the long form of an archive string's length: a byte 0xFF, a word 0xFFFF and then 32
    // bits, here 0x7FFFFFFF with 10 bytes behind them.
    title.Raw("Qx  ").U32(0).U32(0x2000C).Str("").Str("").Count(0).U8(0xFF).U16(0xFFFF).U32(0x7FFFFFFF).Zeros(10);
    for (const ArchiveBytes* b : {&attached, &bitmaps, &title}) {
        CDataArray p;
        MessageCapture capture;
        EXPECT_FALSE(LoadBytes(p, b->Bytes()));
        ASSERT_EQ(1u, MessageCapture::Messages().size());
        EXPECT_NE(std::string::npos, MessageCapture::Messages()[0].find("past its end"));
        ExpectUsable(p);
    }
}

TEST(ProjectFile, MissingFileIsReported)
{
    CDataArray p;
    MessageCapture capture;
    EXPECT_FALSE(LoadProjectFile(p, WorkPath("no such project.qpj").c_str()));
    ASSERT_EQ(1u, MessageCapture::Messages().size());
    // The message must name the file, so that the user can see which one could not be opened.
    EXPECT_NE(std::string::npos, MessageCapture::Messages()[0].find("no such project.qpj"));
    // Even when nothing could be read, the project has its one default version and can be used.
    ExpectUsable(p);
}

}  // namespace

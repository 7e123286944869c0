// The project file: Serialize of the project, its versions, file items and small records.
#include "projectfile.h"

#include <string.h>
#include <vector>

#include "data.h"
#include "fileitem.h"
#include "instwiz.h"
#include "relpath.h"
#include "smallrecords.h"
#include "wizardres.h"
#include "wiztexts_ids.h"

namespace {

// Tells the author why the file is refused (a string of the table) and ends the load without a
// further message.
[[noreturn]] void RefuseFile(UINT nMessageId)
{
    // The exception unwinds to the catch in LoadProjectFile, which aborts the archive and returns
    // FALSE. What was read before the refusal stays in the project, and RepairProject then evens
    // it out.
    AfxMessageBox(nMessageId, MB_OK);
    AfxThrowUserException();
}

DWORD ReadDword(CArchive& ar)
{
    // Signed members are stored through a DWORD cast and cast back by the caller, so -1 travels as
    // 0xFFFFFFFF and returns as -1. At the end of the file the archive throws, so no caller has to
    // test the result.
    DWORD dw;
    ar >> dw;
    return dw;
}

void ReadExactly(CArchive& ar, void* pBuf, UINT nCount)
{
    // CArchive::Read returns a smaller count at the end of the file instead of throwing, as the >>
    // operators do. Without this test a truncated file would leave the rest of the buffer unset
    // and the load would go on.
    if (ar.Read(pBuf, nCount) != nCount)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.GetFile()->GetFilePath());
}

// The LOGFONT exactly as Win32 lays it out: 60 bytes.
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is stored as 60 bytes");

// The face name is stored NUL-padded: what a font dialog left behind its terminator is not kept.
void WriteFont(CArchive& ar, const LOGFONTA& lf)
{
    // Works on a copy because the caller's font must not change. For "Arial" n is 5 and the
    // remaining 27 of the 32 characters are cleared; a name that fills the field without a
    // terminator gives n = 32 and clears nothing.
    LOGFONTA stored = lf;
    size_t n = strnlen(stored.lfFaceName, LF_FACESIZE);
    memset(stored.lfFaceName + n, 0, LF_FACESIZE - n);
    ar.Write(&stored, sizeof stored);
}

void ReadFont(CArchive& ar, LOGFONTA& lf)
{
    ReadExactly(ar, &lf, sizeof lf);
    lf.lfFaceName[LF_FACESIZE - 1] = '\0'; // a damaged name still ends inside the field
}

// Reads the stored text groups of a version and lays them over its (default) texts. Older
// layouts knew one page group less (groups from 2 on move up by one), one text less at the start
// of every page group (texts from 1 on move up by one, not in the messages, buttons and
// uninstaller texts) and one message less before message 32.
void ReadStoredTexts(CArchive& ar, CData& data, bool bShiftGroups, bool bShiftTexts, bool bShiftMessages)
{
    // The count is read here instead of through the array's own Serialize, so that the default
    // groups in m_texts stay in place and are overwritten text by text. Texts that the file does
    // not hold keep their defaults.
    DWORD_PTR nGroups = ar.ReadCount();
    for (DWORD_PTR k = 0; k < nGroups; ++k) {
        CStringArray stored;
        // The group is read in full before its place is decided: a group that is then dropped must
        // still be consumed, or what follows would be read from the wrong position.
        stored.Serialize(ar);
        // From here on g is the group's present place, and the tests below use it rather than k.
        // With all three shifts on, stored group 6, text 32 becomes group 7, text 33: the group
        // moves up, the page shift skips group 7, and the message shift adds one.
        DWORD_PTR g = k;
        if (bShiftGroups && k >= 2)
            ++g;
        // A group that has no place any more is read past and dropped.
        if (g >= (DWORD_PTR)data.m_texts.GetSize())
            continue;
        CStringArray& target = *data.m_texts[(INT_PTR)g];
        // Extra stored texts are ignored. An empty stored text does replace the default, which
        // MoveEndPageFilesToExit depends on when it looks for empty texts.
        INT_PTR n = stored.GetSize() < target.GetSize() ? stored.GetSize() : target.GetSize();
        for (INT_PTR j = 0; j < n; ++j) {
            INT_PTR t = j;
            if (bShiftTexts && j >= 1 && g != 7 && g != 8 && g != 9)
                ++t;
            if (bShiftMessages && g == 7 && j >= 32)
                ++t;
            // A shift can push the last text one past the end: in a page group of 8 texts, stored
            // text 7 would go to 8 and is dropped.
            if (t < target.GetSize())
                target[t] = stored[j];
        }
    }
}

// In files from before the End page had its View and Launch texts, a file shown from the End
// page's button or check box whose text is empty is shown when the installer exits instead.
void MoveEndPageFilesToExit(CData& data)
{
    // The indices are the present ones, so this must run after ReadStoredTexts has shifted the old
    // texts: in the files concerned, stored group 5, texts 5 and 6 arrive at group 6, texts 6 and
    // 7.
    if (data.m_texts.GetSize() <= 6 || data.m_texts[6]->GetSize() <= 7)
        return;
    BOOL bNoView = (*data.m_texts[6])[6].IsEmpty();
    BOOL bNoLaunch = (*data.m_texts[6])[7].IsEmpty();
    if (!bNoView && !bNoLaunch)
        return;
    for (INT_PTR l = 0; l < data.m_fileLists.GetSize(); ++l) {
        CFileItemArray& list = *data.m_fileLists[l];
        for (INT_PTR i = 0; i < list.GetSize(); ++i) {
            CFileItem& item = *list[i];
            if (((item.m_dwFlags & FIO_WHENMASK) >> FIO_WHENSHIFT) != FIO_WHEN_ENDBUTTON)
                continue;
            // FIO_VIEW decides which of the two texts governs the item: text 6 for a file that is
            // viewed, text 7 for one that is launched. An item whose own text is filled keeps its
            // setting even when the other text is empty.
            BOOL bTextEmpty = (item.m_dwFlags & FIO_VIEW) ? bNoView : bNoLaunch;
            // The field is cleared before the new value goes in; a plain OR would mix the two
            // codes into a third.
            if (bTextEmpty)
                item.m_dwFlags = (item.m_dwFlags & ~FIO_WHENMASK) | (FIO_WHEN_ONEXIT << FIO_WHENSHIFT);
        }
    }
}

// As many file lists as source folders: missing lists are added empty, extra ones dropped.
void MatchListsToFolders(CData& data)
{
    // List i belongs to source folder i, so the surplus goes from the end: with 2 folders and 5
    // lists, lists 2 to 4 are removed and the first two keep their folders.
    INT_PTR nFolders = data.m_sourceFolders.GetSize();
    if (data.m_fileLists.GetSize() > nFolders)
        data.m_fileLists.RemoveAt(nFolders, data.m_fileLists.GetSize() - nFolders);
    while (data.m_fileLists.GetSize() < nFolders)
        data.m_fileLists.AddNew();
}

// Used on loading an item and again by RepairProject. The test takes the valid codes as one
// unbroken range, so a destination added beyond FDEST_APPDATA is reset to the installation folder
// until the upper bound moves with it.
int ClampDestination(int nCode)
{
    // An unknown code is the installation folder, never some other known place.
    if (nCode < FDEST_INSTALLDIR || nCode > FDEST_APPDATA)
        return FDEST_INSTALLDIR;
    return nCode;
}

// Projects from before the stored template get one of the classic templates; an old left-pane
// bitmap becomes the left column of every page.
void ConvertOldTemplate(CInstWizTemplate& tpl, const CString& strLeftBitmap)
{
    if (strLeftBitmap.IsEmpty()) {
        tpl.Init(IDS_TEMPLATE_CLASSIC_NOBITMAP);
        return;
    }
    tpl.Init(IDS_TEMPLATE_CLASSIC_BITMAP);
    // An empty path on the first page means that Init produced a template without a left column
    // there, so one has to be made, which also widens the wizard. A template that already has the
    // column gets just its bitmap path replaced; SetLeftBitmap would widen it a second time.
    if (tpl.m_pages.GetSize() > 0 && tpl.m_pages[0]->m_strLeftBitmap.IsEmpty())
        tpl.SetLeftBitmap(OLD_LEFT_BITMAP_WIDTH, strLeftBitmap);
    else
        tpl.ReplaceLeftBitmap(strLeftBitmap);
}

void RemoveBadPageOrder(CByteArray& order)
{
    // Runs backwards so that a removal does not move entries still to be looked at: {0, 12, 13, 2}
    // becomes {0, 2}. Entries are unsigned bytes, so the upper bound suffices. Duplicates and an
    // empty order are left as they are.
    for (INT_PTR i = order.GetSize() - 1; i >= 0; --i)
        if (order[i] > 9)
            order.RemoveAt(i);
}

void SetDefaultPageOrder(CByteArray& order)
{
    // Emptied first, since the array may already hold an order when a file without a stored one is
    // loaded.
    order.RemoveAll();
    order.Add(0);
    order.Add(1);
    order.Add(2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Small records

void CBkdBitmap::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The schema leads the record so that the loader can refuse it before reading a field. A
        // change of the fields below needs a new number and a branch for the old layout, because
        // the loader accepts this one value.
        ar << (DWORD)BKDBITMAP_SCHEMA;
        SerializeRelativePath(ar, m_strPath);
        ar << (DWORD)m_nWidth << (DWORD)m_nHeight;
        return;
    }
    if (ReadDword(ar) != BKDBITMAP_SCHEMA)
        RefuseFile(IDS_INCORRECT_VERSION);
    SerializeRelativePath(ar, m_strPath);
    m_nWidth = (int)ReadDword(ar);
    m_nHeight = (int)ReadDword(ar);
}

void CIniInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << (DWORD)INIINFO_SCHEMA << m_strFirst << m_strSecond << m_strThird << m_strFourth
           << (DWORD)m_nFlags;
        return;
    }
    if (ReadDword(ar) != INIINFO_SCHEMA)
        RefuseFile(IDS_INCORRECT_VERSION);
    // No length or count separates the fields, so this order must stay the mirror of the storing
    // branch above.
    ar >> m_strFirst >> m_strSecond >> m_strThird >> m_strFourth;
    m_nFlags = (int)ReadDword(ar);
}

void CRegInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << (DWORD)REGINFO_SCHEMA << (DWORD)m_nRoot << m_strKey << m_strValueName << m_strValue
           << (DWORD)m_nFlags;
        return;
    }
    DWORD schema = ReadDword(ar);
    // Both schemas have the same fields in the same order and differ in how a DWORD value is
    // marked, so one reading sequence serves them and the old marking is converted at the end.
    if (schema != 0x3001 && schema != REGINFO_SCHEMA)
        RefuseFile(IDS_INCORRECT_VERSION_BANG);
    m_nRoot = (int)ReadDword(ar);
    ar >> m_strKey >> m_strValueName >> m_strValue;
    m_nFlags = (int)ReadDword(ar);
    // The first schema marked a DWORD value by a prefix.
    if (schema == 0x3001 && m_strValue.Left(6).CompareNoCase("DWORD:") == 0) {
        // "DWORD:42" becomes "42" with REGINFO_DWORD set. The prefix is six characters long and is
        // matched in any letter case.
        m_strValue = m_strValue.Mid(6);
        m_nFlags |= REGINFO_DWORD;
    }
}

void CFileInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << (DWORD)FILEINFO_SCHEMA << m_strFirst << (DWORD)m_nFirst << m_strSecond << m_strThird
           << (DWORD)m_nSecond << (DWORD)m_nThird;
        return;
    }
    if (ReadDword(ar) != FILEINFO_SCHEMA)
        RefuseFile(IDS_INCORRECT_VERSION_BANG);
    // Strings and numbers alternate in this record, so the reads are split to follow the stored
    // order: string, number, two strings, two numbers.
    ar >> m_strFirst;
    m_nFirst = (int)ReadDword(ar);
    ar >> m_strSecond >> m_strThird;
    m_nSecond = (int)ReadDword(ar);
    m_nThird = (int)ReadDword(ar);
}

// ---------------------------------------------------------------------------------------------
// File item

void CFileItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The path stands before the schema, unlike in the other records here, and the loader has
        // to read it before it knows which layout follows.
        ar << m_strPath << (DWORD)FILEITEM_SCHEMA;
        ar << m_strMenuFolder << m_strMenuName << m_strMenuArgs << (DWORD)m_nIconIndex;
        ar << m_strIconFile << m_strDesktopName << m_strDesktopArgs << m_strDesktopIcon;
        ar << m_dwFlags << (DWORD)m_nReserved << (DWORD)m_nDestination << m_strCustomDest
           << m_strRunArgs;
        return;
    }

    // The schema is not checked: anything below 0x7007 is an old one.
    ar >> m_strPath;
    DWORD v = ReadDword(ar);

    // Old schemas keep most options in a list of words.
    DWORD w[7] = {0, 0, 0, 0, 0, 0, 0x7F};
    // Words that the file does not hold keep their initial values. A 0x7001 item stores two words,
    // so w[3] stays 0 and is translated below like a stored 0.
    if (v < 0x7007) {
        DWORD nWords;
        if (v <= 0x7000) {
            // The oldest layout has one extra number, which is skipped, and then gives its own
            // word count; the later ones have a fixed count per schema.
            ReadDword(ar);
            nWords = ReadDword(ar);
        } else if (v == 0x7001) {
            nWords = 2;
        } else if (v == 0x7002) {
            nWords = 5;
        } else if (v == 0x7003) {
            nWords = 6;
        } else {
            nWords = 7;
        }
        for (DWORD k = 0; k < nWords; ++k) {
            // Words beyond the seventh are read and dropped, so that the strings after the list
            // are found at the right position. An absurd count ends with the archive's exception
            // at the end of the file.
            DWORD word = ReadDword(ar);
            if (k < 7)
                w[k] = word;
        }
    }

    ar >> m_strMenuFolder >> m_strMenuName >> m_strMenuArgs;
    m_nIconIndex = (int)ReadDword(ar);
    // Cleared first because older schemas lack some of these strings, and the item must not keep
    // earlier values for them.
    m_strIconFile.Empty();
    m_strDesktopName.Empty();
    m_strDesktopArgs.Empty();
    m_strDesktopIcon.Empty();
    // Later schemas inserted fields between existing ones, hence the alternating tests: the icon
    // file (0x7008) comes before the desktop name and arguments (0x7001), and the desktop icon
    // (0x7008) after them.
    if (v >= 0x7008)
        ar >> m_strIconFile;
    if (v >= 0x7001)
        ar >> m_strDesktopName >> m_strDesktopArgs;
    if (v >= 0x7008)
        ar >> m_strDesktopIcon;
    // Schemas 0x7005 and 0x7006 have both stored flags and the word list, so the translation below
    // adds its bits to the flags read here instead of assigning them.
    m_dwFlags = v >= 0x7005 ? ReadDword(ar) : FIO_ALWAYS;
    m_nReserved = v >= 0x7009 ? (int)ReadDword(ar) : 0;

    if (v >= 0x7007) {
        m_nDestination = (int)ReadDword(ar);
        ar >> m_strCustomDest >> m_strRunArgs;
    } else {
        // The old destination code is taken over as it is; the merge and the clamp further down
        // apply to it as they do to a newer one.
        m_nDestination = (int)w[0];
        if (w[1] == 1)
            m_dwFlags |= FIO_VIEW | (FIO_WHEN_ENDBUTTON << FIO_WHENSHIFT);
        else if (w[1] == 2)
            m_dwFlags |= FIO_WHEN_ENDBUTTON << FIO_WHENSHIFT;
        // Value 1 is the plain case and sets no flag; 0, 2 and 3 exclude one another, so at most
        // one of these bits comes from this word.
        if (w[3] == 0)
            m_dwFlags |= FIO_NOUNINSTALL;
        else if (w[3] == 2)
            m_dwFlags |= FIO_NOINSTALL;
        else if (w[3] == 3)
            m_dwFlags |= FIO_FOLDERONLY;
        if (w[4] == 1)
            m_dwFlags |= FIO_SCREENSAVER;
        else if (w[4] == 2)
            m_dwFlags |= FIO_REGISTER;
        if (w[2] == 1)
            m_dwFlags |= FIO_SHAREDCOUNT;
        m_strCustomDest.Empty();
        m_strRunArgs.Empty();
    }

    // Shortcuts for all users are no longer a folder prefix.
    if (m_strMenuFolder.Left(10).CompareNoCase("#AllUsers#") == 0) {
        // "#AllUsers#\Tools" loses its ten-character prefix and then the leading backslash,
        // leaving "Tools". "#AllUsers#" alone leaves an empty folder.
        m_strMenuFolder = m_strMenuFolder.Mid(10);
        if (m_strMenuFolder.Left(1) == "\\")
            m_strMenuFolder = m_strMenuFolder.Mid(1);
    }
    // Merged before the clamp, so that the common desktop ends as the desktop whether or not its
    // code lies in the range that the clamp accepts.
    if (m_nDestination == FDEST_COMMONDESKTOP)
        m_nDestination = FDEST_DESKTOP;
    // A damaged file cannot give a code that the destination tables do not have.
    m_nDestination = ClampDestination(m_nDestination);
    // These bits are dropped whatever the schema, so a file that still carries them loses them at
    // the next save. FIO_ALWAYS is set after the mask, so every loaded item has it.
    m_dwFlags &= ~(0x10 | 0x20 | FIO_WEBPART | FIO_MENUALLUSERS | FIO_DESKTOPALLUSERS | FIO_WAITEXTRA |
                   0x40000000);
    m_dwFlags |= FIO_ALWAYS;
    // Tested on the final destination, hence after the clamp. From schema 0x7009 on the stored bit
    // counts, so a choice made since then is not overruled.
    if (v < 0x7009 && (m_nDestination == FDEST_WINDOWS || m_nDestination == FDEST_SYSTEM))
        m_dwFlags |= FIO_SKIPIFNEWER;
}

// ---------------------------------------------------------------------------------------------
// Version

void CData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << (DWORD)VERSION_SCHEMA << m_strName << m_strReservedA << m_dwReservedA;
        m_reservedList.Serialize(ar);
        ar << m_dwReservedB << (DWORD)m_bIncludeSubFolders;
        ar << (WORD)m_sourceFolders.GetSize();
        for (INT_PTR i = 0; i < m_sourceFolders.GetSize(); ++i) {
            // A copy is passed because SerializeRelativePath takes the string by reference for
            // both directions; the folder held in memory stays untouched whatever the call does to
            // its argument.
            CString folder = m_sourceFolders[i];
            SerializeRelativePath(ar, folder);
        }
        m_fileLists.Serialize(ar);
        ar << m_strTitle;
        m_texts.Serialize(ar);
        ar << m_dwPageFlags;
        ar << m_strUninstallerName << m_strUninstallerFolder << m_strUninstallerShortcut << m_strReservedB;
        m_removeKeys.Serialize(ar);
        ar << m_dwUninstallSettings << m_strRunBeforeRemoval << m_strOpenAfterRemoval;
        ar << m_dwFlags << m_strInstallFolder << (DWORD)m_nFolderRoot;
        ar << m_strFolderKey << m_strFolderValue << m_strFolderIniFile << m_strFolderIniSection
           << m_strFolderIniEntry;
        m_legacyIni.Serialize(ar);
        m_legacyReg.Serialize(ar);
        m_legacyFiles.Serialize(ar);
        return;
    }

    DWORD s = ReadDword(ar);
    // A schema above the current one is refused too: the tests below know the fields that were
    // added up to VERSION_SCHEMA and would misread a longer record.
    if (s < 0x10000 || s > VERSION_SCHEMA)
        RefuseFile(IDS_INCORRECT_VERSION_BANG);

    // A file below 0x10002 has no name, and the version keeps the one it was created with.
    if (s >= 0x10002)
        ar >> m_strName >> m_strReservedA;
    m_dwReservedA = 0;
    if (s >= 0x10006) {
        m_dwReservedA = ReadDword(ar);
        m_reservedList.Serialize(ar);
    }
    m_dwReservedB = s >= 0x1000B ? ReadDword(ar) : 0;
    // The string and the list were read just to get past them and are not kept, whereas the two
    // reserved numbers survive and are written again by the next save.
    m_strReservedA.Empty();
    m_reservedList.RemoveAll();

    m_sourceFolders.RemoveAll();
    m_fileLists.RemoveAll();
    // The old layout has exactly one folder, stored as a plain string before the subfolder flag,
    // and one file list without a count in front. It becomes folder 0 with list 0.
    if (s < 0x10008) {
        CString folder;
        ar >> folder;
        m_sourceFolders.Add(folder);
        m_bIncludeSubFolders = (int)ReadDword(ar);
        m_fileLists.AddNew()->Serialize(ar);
    } else {
        m_bIncludeSubFolders = (int)ReadDword(ar);
        WORD nFolders;
        ar >> nFolders;
        for (WORD i = 0; i < nFolders; ++i) {
            CString folder;
            SerializeRelativePath(ar, folder);
            m_sourceFolders.Add(folder);
        }
        m_fileLists.Serialize(ar);
        // Folders and lists carry separate counts in the file, so a damaged one can make them
        // differ; code that pairs them by index needs them equal.
        MatchListsToFolders(*this);
    }

    ar >> m_strTitle;
    // Must precede ReadStoredTexts, which writes into the groups and texts that exist and adds
    // none. On an empty m_texts the stored texts would all be dropped.
    LoadDefaultTexts();
    // Each shift has its own limit. Schema 0x10009, for example, moves the groups (below 0x1000A)
    // and the messages (below 0x1000E) but not the page texts.
    ReadStoredTexts(ar, *this, s < 0x1000A, s < 0x10009, s < 0x1000E);
    if (s < 0x10009)
        MoveEndPageFilesToExit(*this);

    m_dwPageFlags = s >= 0x10009 ? ReadDword(ar) : PAGEFLAG_TITLEINCAPTION;
    ar >> m_strUninstallerName >> m_strUninstallerFolder >> m_strUninstallerShortcut;
    if (s >= 0x10005)
        ar >> m_strReservedB;
    m_removeKeys.Serialize(ar);
    if (s >= 0x1000C) {
        m_dwUninstallSettings = ReadDword(ar);
        ar >> m_strRunBeforeRemoval >> m_strOpenAfterRemoval;
    }
    // These three strings are read to keep the position in the archive and do not survive loading;
    // m_dwUninstallSettings does.
    m_strReservedB.Empty();
    m_strRunBeforeRemoval.Empty();
    m_strOpenAfterRemoval.Empty();

    // Before 0x10003 this number was a yes or no, not a set of bits: any nonzero value gives
    // VF_DEFAULT, zero gives VF_CONTROLPANEL alone.
    if (s >= 0x10003)
        m_dwFlags = ReadDword(ar);
    else
        m_dwFlags = ReadDword(ar) ? VF_DEFAULT : VF_CONTROLPANEL;
    m_dwFlags &= ~VF_RESERVED;
    if (s < 0x10009)
        m_dwFlags |= VF_CONTROLPANEL;

    ar >> m_strInstallFolder;
    if (s >= 0x10001) {
        m_nFolderRoot = (int)ReadDword(ar);
        ar >> m_strFolderKey >> m_strFolderValue >> m_strFolderIniFile >> m_strFolderIniSection >>
            m_strFolderIniEntry;
    }

    // The three arrays are still part of the layout and must be read through, though their
    // contents are dropped right after. Saving therefore writes them empty after a load.
    m_legacyIni.Serialize(ar);
    m_legacyReg.Serialize(ar);
    m_legacyFiles.Serialize(ar);
    m_legacyIni.RemoveAll();
    m_legacyReg.RemoveAll();
    m_legacyFiles.RemoveAll();

    m_bBuildWhenShown = 0;
}

// ---------------------------------------------------------------------------------------------
// Project

namespace {

// The single-version layout (schemas 0x10000 to 0x10003): one version and the project's
// settings in one sequence.
void LoadSingleVersionLayout(CArchive& ar, CDataArray& project, DWORD s)
{
    // Members that this layout has no field for and that are not set here, such as the page order
    // and the attached data, keep what LoadProjectFile's Reset gave them.
    project.m_versions.RemoveAll();
    CData& data = *project.m_versions.AddNew();

    CString folder;
    ar >> folder;
    data.m_sourceFolders.RemoveAll();
    data.m_sourceFolders.Add(folder);
    data.m_bIncludeSubFolders = (int)ReadDword(ar);
    data.m_fileLists.RemoveAll();
    data.m_fileLists.AddNew()->Serialize(ar);

    ar >> data.m_strTitle;
    data.LoadDefaultTexts();
    ReadStoredTexts(ar, data, true, true, false);
    data.m_dwPageFlags = PAGEFLAG_TITLEINCAPTION;

    ar >> data.m_strUninstallerName >> data.m_strUninstallerFolder >> data.m_strUninstallerShortcut;
    data.m_removeKeys.Serialize(ar);
    data.m_dwUninstallSettings = 0;

    CString leftBitmap;
    // Held in a local until the end, since the template that takes it is built by
    // ConvertOldTemplate after the reading is done.
    ar >> leftBitmap;

    project.m_strInstallerIcon.Empty();
    project.m_strUninstallerIcon.Empty();
    project.m_bitmaps.RemoveAll();
    CString bitmap;
    ar >> bitmap;
    if (!bitmap.IsEmpty())
        project.m_bitmaps.Add(new CBkdBitmap(bitmap, 640, 480));

    ar >> project.m_strBkdTitle;
    SerializeRelativePath(ar, project.m_strAttachedFile);
    project.m_nWindowMode = (int)ReadDword(ar);

    if (s >= 0x10003) {
        project.m_crShadow = ReadDword(ar);
        project.m_crText = ReadDword(ar);
    } else {
        project.m_crShadow = 0;
        project.m_crText = 0xFFFFFF;
    }
    // A COLORREF holds blue in its high byte, so 0xFF0000 is blue and the second colour is black.
    // CDataArray::Serialize gives the same defaults to files below 0x20004.
    project.m_crBack1 = 0xFF0000;
    project.m_crBack2 = 0;
    project.m_dwWindowFlags = WF_OLDPROJECT;

    // The font and the real flag bits came with the same schema; a file below 0x10002 has the yes
    // or no number here and no font in front of it.
    if (s >= 0x10002) {
        ReadFont(ar, project.m_titleFont);
        data.m_dwFlags = ReadDword(ar) | VF_CONTROLPANEL;
    } else {
        data.m_dwFlags = ReadDword(ar) ? VF_DEFAULT : VF_CONTROLPANEL;
        GetDefaultTitleFont(project.m_titleFont);
    }
    data.m_dwFlags &= ~VF_RESERVED;

    ar >> data.m_strInstallFolder;
    if (s >= 0x10001) {
        data.m_nFolderRoot = (int)ReadDword(ar);
        ar >> data.m_strFolderKey >> data.m_strFolderValue >> data.m_strFolderIniFile >>
            data.m_strFolderIniSection >> data.m_strFolderIniEntry;
    }

    SerializeRelativePath(ar, project.m_strOutputPath);
    project.m_nReserved = (int)ReadDword(ar);
    project.m_dwMaxPartSize = 0;
    project.m_dwCompression = 0;

    ConvertOldTemplate(project.m_template, leftBitmap);
    project.m_nCurrent = 0;
}

void ReadAttachedData(CArchive& ar, CDataArray& project, DWORD nSize)
{
    // Cleared before reading, so that an exception midway leaves no data with size 0, not old data
    // beside a new size.
    project.m_pAttachedData.reset();
    project.m_dwAttachedSize = 0;
    if (nSize == 0)
        return;
    // In pieces, so that a damaged size ends at the end of the file, not in a huge allocation.
    std::vector<BYTE> bytes;
    const DWORD piece = 1u << 20;
    for (DWORD done = 0; done < nSize;) {
        // A size of 2.5 MB is read as two full pieces and a rest of half a piece. The buffer grows
        // just before each read, so a false size stops at the first piece that the file cannot
        // fill.
        DWORD m = nSize - done < piece ? nSize - done : piece;
        bytes.resize((size_t)done + m);
        ReadExactly(ar, bytes.data() + done, m);
        done += m;
    }
    // The project receives the bytes and their size after the last piece has arrived; until then
    // it holds neither.
    project.m_pAttachedData.reset(new BYTE[nSize]);
    memcpy(project.m_pAttachedData.get(), bytes.data(), nSize);
    project.m_dwAttachedSize = nSize;
}

}  // namespace

void CDataArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << (DWORD)PROJECT_MAGIC << GetBuilderFileVersion() << (DWORD)PROJECT_SCHEMA;
        SerializeRelativePath(ar, m_strInstallerIcon);
        SerializeRelativePath(ar, m_strUninstallerIcon);
        m_bitmaps.Serialize(ar);
        ar << m_strBkdTitle;
        SerializeRelativePath(ar, m_strAttachedFile);
        // Without a file name or without loaded bytes the size is written as 0 and no bytes
        // follow, which ReadAttachedData takes as no data.
        DWORD nAttached = m_strAttachedFile.IsEmpty() || !m_pAttachedData ? 0 : m_dwAttachedSize;
        ar << nAttached;
        if (nAttached)
            ar.Write(m_pAttachedData.get(), nAttached);
        for (CString& s : m_strReserved)
            ar << s;
        ar << (DWORD)m_nWindowMode;
        SerializeRelativePath(ar, m_strOutputPath);
        ar << (DWORD)m_nReserved << m_dwMaxPartSize << m_dwCompression << m_dwUninstallOthers;
        ar << (DWORD)m_crShadow << (DWORD)m_crText << (DWORD)m_crBack1 << (DWORD)m_crBack2
           << m_dwWindowFlags;
        WriteFont(ar, m_titleFont);
        m_template.Serialize(ar);
        m_pageOrder.Serialize(ar);
        m_versions.Serialize(ar);
        return;
    }

    // Newer files start with a magic number, the builder's version and then the schema; older ones
    // start with the schema itself. A first number that is neither is reported as an invalid
    // project, while a magic followed by an unknown schema is reported below as a wrong version.
    DWORD first = ReadDword(ar);
    DWORD s;
    if (first == PROJECT_MAGIC || first == PROJECT_MAGIC_V) {
        ReadDword(ar); // the file version of the builder that wrote it
        s = ReadDword(ar);
    } else {
        s = first;
        if (!(s >= 0x10000 && s <= 0x10003) && !(s >= 0x20000 && s <= PROJECT_SCHEMA))
            RefuseFile(IDS_INVALID_PROJECT_FILE);
    }
    if (s >= 0x10000 && s <= 0x10003) {
        LoadSingleVersionLayout(ar, *this, s);
        return;
    }
    if (s < 0x20000 || s > PROJECT_SCHEMA)
        RefuseFile(IDS_INCORRECT_VERSION_BANG);

    // Layouts below 0x20006 have no stored template and put the left bitmap first;
    // ConvertOldTemplate uses it once the rest of the settings are read.
    CString leftBitmap;
    if (s < 0x20006)
        ar >> leftBitmap;

    m_strInstallerIcon.Empty();
    m_strUninstallerIcon.Empty();
    if (s >= 0x20007) {
        SerializeRelativePath(ar, m_strInstallerIcon);
        SerializeRelativePath(ar, m_strUninstallerIcon);
    }

    m_bitmaps.RemoveAll();
    if (s < 0x20005) {
        CString bitmap;
        ar >> bitmap;
        if (!bitmap.IsEmpty())
            m_bitmaps.Add(new CBkdBitmap(bitmap, 640, 480));
    } else {
        m_bitmaps.Serialize(ar);
    }

    ar >> m_strBkdTitle;
    SerializeRelativePath(ar, m_strAttachedFile);
    // The size is read as the argument, before the call starts on the bytes behind it.
    if (s >= 0x2000B)
        ReadAttachedData(ar, *this, ReadDword(ar));

    if (s >= 0x20009)
        ar >> m_strReserved[0] >> m_strReserved[1];
    if (s >= 0x2000A)
        ar >> m_strReserved[2] >> m_strReserved[3];
    // The four strings were read for their place in the file and are emptied, so the next save
    // writes them empty.
    for (CString& r : m_strReserved)
        r.Empty();

    m_nWindowMode = (int)ReadDword(ar);
    // Window mode 2 is folded into full screen on loading, so the rest of the program does not
    // meet it from a file of these layouts.
    if (m_nWindowMode == 2)
        m_nWindowMode = WINMODE_FULLSCREEN;

    SerializeRelativePath(ar, m_strOutputPath);
    m_nReserved = (int)ReadDword(ar);
    m_dwMaxPartSize = s >= 0x20008 ? ReadDword(ar) : 0;
    m_dwCompression = s >= 0x20009 ? ReadDword(ar) : 0;
    m_dwUninstallOthers = ReadDword(ar);

    if (s >= 0x20002) {
        m_crShadow = ReadDword(ar);
        m_crText = ReadDword(ar);
    } else {
        m_crShadow = 0;
        m_crText = 0xFFFFFF;
    }
    if (s >= 0x20004) {
        m_crBack1 = ReadDword(ar);
        m_crBack2 = ReadDword(ar);
        m_dwWindowFlags = ReadDword(ar);
    } else {
        m_crBack1 = 0xFF0000;
        m_crBack2 = 0;
        m_dwWindowFlags = WF_OLDPROJECT;
    }
    if (s >= 0x20001)
        ReadFont(ar, m_titleFont);
    else
        GetDefaultTitleFont(m_titleFont);

    if (s >= 0x20006)
        m_template.Serialize(ar);
    else
        ConvertOldTemplate(m_template, leftBitmap);

    if (s >= 0x2000C) {
        m_pageOrder.Serialize(ar);
        RemoveBadPageOrder(m_pageOrder);
    } else {
        SetDefaultPageOrder(m_pageOrder);
    }

    // A package holds at most PACKAGE_MAX_VERSIONS versions, so no project file holds more. The
    // count is checked before a version is read: every version costs its default texts, and a
    // damaged or hostile file could otherwise ask for tens of thousands of them.
    m_versions.RemoveAll();
    // Together with the loop this reads what m_versions.Serialize wrote, count first, but leaves
    // room for the limit between the count and the first version.
    DWORD_PTR nVersions = ar.ReadCount();
    if (nVersions > PACKAGE_MAX_VERSIONS)
        RefuseFile(IDS_INVALID_PROJECT_FILE);
    for (DWORD_PTR v = 0; v < nVersions; ++v)
        m_versions.AddNew()->Serialize(ar);
    // Every version is read, so a damaged later one still fails the load, but just the first is
    // kept: of three versions, RemoveAt(1, 2) drops the last two.
    if (m_versions.GetSize() > 1)
        m_versions.RemoveAt(1, m_versions.GetSize() - 1);
    // A project is never left without a version.
    if (m_versions.GetSize() == 0)
        m_versions.AddNew();
    m_nCurrent = 0;
}

// ---------------------------------------------------------------------------------------------

DWORD GetBuilderFileVersion()
{
    // NULL names the running program's own module. Type 16 is RT_VERSION, the version resource. A
    // missing resource gives 0, which does no harm in a project file because the loader skips the
    // number.
    HMODULE hModule = GetModuleHandleA(NULL);
    HRSRC hInfo = FindResourceA(hModule, MAKEINTRESOURCEA(VS_VERSION_INFO), MAKEINTRESOURCEA(16));
    if (!hInfo)
        return 0;
    DWORD nSize = SizeofResource(hModule, hInfo);
    HGLOBAL hData = LoadResource(hModule, hInfo);
    const BYTE* p = hData ? (const BYTE*)LockResource(hData) : NULL;
    if (!p)
        return 0;
    // The fixed part starts with its signature, on a four-byte boundary.
    for (DWORD off = 0; off + sizeof(VS_FIXEDFILEINFO) <= nSize; off += 4) {
        const VS_FIXEDFILEINFO* info = (const VS_FIXEDFILEINFO*)(p + off);
        if (info->dwSignature == 0xFEEF04BD)
            return info->dwFileVersionLS;
    }
    return 0;
}

// Restores the rules that the rest of the builder counts on: exactly one version, as many file
// lists as folders, known destinations, page numbers up to 9 and version 0 as the current one. It
// runs after failed loads too, and a second run changes nothing.
void RepairProject(CDataArray& project)
{
    if (project.m_versions.GetSize() > 1)
        project.m_versions.RemoveAt(1, project.m_versions.GetSize() - 1);
    if (project.m_versions.GetSize() == 0)
        project.m_versions.AddNew();
    for (INT_PTR v = 0; v < project.m_versions.GetSize(); ++v) {
        CData& data = *project.m_versions[v];
        MatchListsToFolders(data);
        for (INT_PTR l = 0; l < data.m_fileLists.GetSize(); ++l) {
            CFileItemArray& list = *data.m_fileLists[l];
            for (INT_PTR i = 0; i < list.GetSize(); ++i)
                list[i]->m_nDestination = ClampDestination(list[i]->m_nDestination);
        }
    }
    RemoveBadPageOrder(project.m_pageOrder);
    project.m_nCurrent = 0;
}

BOOL LoadProjectFile(CDataArray& project, const char* pszPath)
{
    // Happens before the file is opened, so the previous project is gone even when the open fails.
    // It also supplies the values for fields that an old layout does not store.
    project.Reset();
    BOOL bOk = FALSE;
    CFile file;
    CFileException error;
    if (!file.Open(pszPath, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        error.ReportError();
    } else {
        CArchive ar(&file, CArchive::load);
        try {
            project.Serialize(ar);
            ar.Close();
            bOk = TRUE;
        } catch (CException* e) {
            // Detaches the archive from the file without throwing, so that its destructor does
            // nothing more. The exception is caught by pointer and has to be released with Delete.
            ar.Abort();
            e->ReportError();
            e->Delete();
        }
        // The archive is closed or aborted by now, so its destructor, which runs after this line,
        // no longer uses the file. Abort closes the file without raising an exception.
        file.Abort();
    }
    // Needed on failure as well: a load that broke off can leave no version or unequal lists, and
    // the caller goes on using the project whatever the result.
    RepairProject(project);
    return bOk;
}

BOOL SaveProjectFile(CDataArray& project, const char* pszPath)
{
    CFile file;
    CFileException error;
    if (!file.Open(pszPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error)) {
        error.ReportError();
        return FALSE;
    }
    // With bNoFlushOnDelete the destructor does not write out the buffer, which could throw during
    // cleanup. The explicit Close below is therefore what brings the last bytes to the file.
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
    try {
        project.Serialize(ar);
        // The archive is closed first because it still holds buffered data for the file. Both
        // calls stand inside the try, since a full disk may show itself only at this point.
        ar.Close();
        file.Close();
    } catch (CException* e) {
        // After both Aborts neither destructor has anything left to write or close, so no second
        // exception can arise while the first is reported.
        ar.Abort();
        file.Abort();
        e->ReportError();
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

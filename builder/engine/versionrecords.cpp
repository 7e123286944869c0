// Writing a version's VersionRecord and VersionUninstallData.
#include "versionrecords.h"

#include "custom_exception.h"
#include "engine_strings.h"
#include "fileitem.h"
#include "package_records.h"
#include "uninstall_data.h"

namespace {

// Turns one version's settings into two package records, written in a fixed order by
// WriteVersionToPackage. The version record is a head of fixed size whose fields hold offsets to
// strings and text groups appended behind it. The uninstall record wraps smaller records that are
// first put together in memory. The registry paths come from one helper, so the check for overlong
// keys and the writing work on the same list.
const int kBaseOrderLength = 7;   // page types 0 to 6
const int kInformationPage = 1;
const int kLicensePage = 2;
const int kEndPage = 6;
const int kEndPageViewText = 6;   // group 6: the View button's text, "%s" = the file's name
const int kEndPageLaunchText = 7; // group 6: the Launch check box's text

// Gives an empty string for a group or index out of range and for a null group, so callers need no
// checks of their own.
CString GetTextString(const CData& version, int group, int index)
{
    if (group < 0 || group >= version.m_texts.GetSize())
        return CString();
    const CStringArray* texts = version.m_texts.GetAt(group);
    if (!texts || index < 0 || index >= texts->GetSize())
        return CString();
    return texts->GetAt(index);
}

// A text of nothing but white space counts as missing; the trimming touches only a copy.
bool HasText(const CData& version, int group, int index)
{
    CString text = GetTextString(version, group, index);
    text.Trim();
    return !text.IsEmpty();
}

// A record body made of a fixed head and data of varying length. The constructor writes a zeroed
// head to the file as a placeholder, so a position in the file is already an offset from the start
// of the body: with a head of 100 bytes, the first string lands at offset 100. The real head is
// kept in m_head until Store.
class RecordBuffer
{
public:
    explicit RecordBuffer(DWORD headSize) : m_head(headSize, 0)
    {
        m_file.Write(m_head.data(), (UINT)m_head.size());
    }
    // The pointer stays good for the object's life, because m_head is never resized after
    // construction.
    BYTE* Head() { return m_head.data(); }
    DWORD Position() const { return (DWORD)m_file.GetPosition(); }
    void Write(const void* data, UINT n) { m_file.Write(data, n); }
    // Appends the string with its NUL and stores its offset in the head field.
    void PutString(DWORD field, const CString& text)
    {
        // The offset is read before the write moves the position. A field that is never set stays
        // 0, which cannot be mistaken for a string's offset, as the head lies there.
        StoreU32(Head() + field, Position());
        Write((LPCSTR)text, (UINT)text.GetLength() + 1);
    }
    // Call it last: only here do the fields set through Head() replace the placeholder in the
    // file. Both seeks are needed, one to overwrite the head and one to read the body from its
    // start.
    void Store(CPackWriter& writer, uint16_t id)
    {
        m_file.SeekToBegin();
        m_file.Write(m_head.data(), (UINT)m_head.size());
        std::vector<BYTE> bytes((size_t)m_file.GetLength());
        m_file.SeekToBegin();
        m_file.Read(bytes.data(), (UINT)bytes.size());
        writer.Write(id, bytes.data(), (uint32_t)bytes.size(), 0);
    }

private:
    std::vector<BYTE> m_head;
    CMemFile m_file;
};

// The program-moment-4 items of the version: the first one to view, and whether any one runs.
void FindEndPageItems(const CData& version, CString& viewFile, bool& view, bool& launch)
{
    view = launch = false;
    for (INT_PTR f = 0; f < version.m_fileLists.GetSize(); f++) {
        const CFileItemArray& items = *version.m_fileLists.GetAt(f);
        for (INT_PTR i = 0; i < items.GetSize(); i++) {
            const CFileItem& item = *items.GetAt(i);
            if (((item.m_dwFlags & FIO_WHENMASK) >> FIO_WHENSHIFT) != FIO_WHEN_ENDBUTTON)
                continue;
            if (item.m_dwFlags & FIO_VIEW) {
                // Only the first item to view gives the file name; later ones change nothing.
                if (!view)
                    viewFile = item.m_strPath;
                view = true;
            } else {
                launch = true;
            }
            // Nothing further can change the results once both are set.
            if (view && launch)
                return;
        }
    }
}

}  // namespace

// Lists the page types to show, in order, and closes them with the end mark. At most seven types
// and the mark are stored, and the bytes behind them stay zero.
void GetPageSequence(const CData& version, const CDataArray& project, BYTE sequence[18])
{
    BYTE order[kBaseOrderLength];
    for (int i = 0; i < kBaseOrderLength; i++)
        order[i] = (BYTE)i;
    // A shorter project order replaces only the front of the default: 0, 2, 1 gives 0, 2, 1, 3, 4,
    // 5, 6.
    for (INT_PTR i = 0; i < project.m_pageOrder.GetSize() && i < kBaseOrderLength; i++)
        order[i] = project.m_pageOrder.GetAt(i);

    memset(sequence, 0, kPageSequenceSize);
    int n = 0;
    for (int i = 0; i < kBaseOrderLength; i++) {
        int t = order[i];
        // A set bit drops the page of that number, so 0x10 drops page 4. The end page ignores its
        // bit, and the test against 32 keeps the shift within the width of the flags.
        if (t != kEndPage && t < 32 && (version.m_dwPageFlags & (1u << t)))
            continue;
        // This page and the license page are dropped when their main text is blank, even if their
        // flag bits are clear.
        if (t == kInformationPage && !HasText(version, 1, 2))
            continue;
        if (t == kLicensePage && !HasText(version, 2, 3))
            continue;
        sequence[n++] = (BYTE)t;
    }
    sequence[n] = kPageSequenceEnd;
}

// Replaces only the pair; a lone carriage return or line feed stays as it is.
void NormalizeLineBreaks(CString& text)
{
    text.Replace("\r\n", "\n");
}

void WriteVersionRecord(CPackWriter& writer, const CData& version, const CDataArray& project)
{
    RecordBuffer record(kVersionRecordHeadSize);
    BYTE* head = record.Head();

    CString viewFile;
    bool view, launch;
    // Has to run before the flags and the text groups are written, since both depend on its
    // results.
    FindEndPageItems(version, viewFile, view, launch);
    // The mask lets through just these bits; other flags of the version do not reach the record.
    WORD flags = (WORD)(version.m_dwFlags & (kVersionFullSizeCheck | kVersionChangeFolder |
                                             kVersionWriteRegistry | kVersionWriteIni |
                                             kVersionAddToExisting |
                                             kVersionInstalledProgramsEntry));
    if (view)
        flags |= kVersionViewButton;
    if (launch)
        flags |= kVersionLaunchCheckBox;
    StoreU16(head + kVersionFlags, flags);
    StoreU32(head + kVersionPageFlags, version.m_dwPageFlags);

    const CString& title = version.m_strTitle;
    if (!title.IsEmpty())
        record.PutString(kVersionTitle, title);
    if (!version.m_strName.IsEmpty())
        record.PutString(kVersionName, version.m_strName);
    CString folder = version.m_strInstallFolder;
    ExpandTitleMacro(folder, title);
    if (!folder.IsEmpty())
        record.PutString(kVersionInstallFolder, folder);
    // The root and the value mean nothing without a key, so they are stored only together with
    // one.
    if (!version.m_strFolderKey.IsEmpty()) {
        StoreU32(head + kVersionFolderRoot, (DWORD)version.m_nFolderRoot);
        record.PutString(kVersionFolderKey, version.m_strFolderKey);
        if (!version.m_strFolderValue.IsEmpty())
            record.PutString(kVersionFolderValue, version.m_strFolderValue);
    }
    // All three parts are written or none, so the record never holds half of an INI location.
    if (!version.m_strFolderIniFile.IsEmpty() && !version.m_strFolderIniSection.IsEmpty() &&
        !version.m_strFolderIniEntry.IsEmpty()) {
        record.PutString(kVersionIniFile, version.m_strFolderIniFile);
        record.PutString(kVersionIniSection, version.m_strFolderIniSection);
        record.PutString(kVersionIniKey, version.m_strFolderIniEntry);
    }

    GetPageSequence(version, project, head + kVersionPageSequence);

    // For "docs\readme.txt" the backslash is at 4 and the name starts at 5. Without a backslash
    // ReverseFind gives -1, and Mid(0) keeps the whole text.
    CString viewName = viewFile.Mid(viewFile.ReverseFind('\\') + 1);
    for (UINT g = 0; g < kWrittenTextGroupCount; g++) {
        // The offset leads to the group's u16 count. It is stored for a missing group as well,
        // which then has a count of 0.
        StoreU32(head + kVersionTextGroups + 4 * g, record.Position());
        const CStringArray* texts = (INT_PTR)g < version.m_texts.GetSize() ? version.m_texts.GetAt(g) : NULL;
        WORD count = (g == kTextGroupUninstaller || !texts) ? 0 : (WORD)texts->GetSize();
        BYTE b[2];
        StoreU16(b, count);
        record.Write(b, 2);
        for (WORD j = 0; j < count; j++) {
            CString text = texts->GetAt(j);
            if (g == kTextGroupEnd && j == kEndPageViewText) {
                // The file's name goes in as plain text, whatever characters it holds.
                if (view)
                    text.Replace("%s", viewName);
                else
                    text.Empty();
            } else if (g == kTextGroupEnd && j == kEndPageLaunchText && !launch) {
                text.Empty();
            }
            ExpandTitleMacro(text, title);
            NormalizeLineBreaks(text);
            // Only spaces are trimmed, and only in the copy: a text of spaces becomes empty, while
            // one with a line break or indented words keeps its spaces.
            CString blank = text;
            blank.TrimLeft(' ');
            blank.TrimRight(' ');
            if (blank.IsEmpty())
                text.Empty();
            // An emptied text still takes one NUL, so the texts behind it keep their index.
            record.Write((LPCSTR)text, (UINT)text.GetLength() + 1);
        }
    }
    record.Store(writer, kRecordVersionRecord);
}

// Builds the settings body as a zeroed head with the strings behind it; an empty string leaves its
// offset at 0.
std::vector<BYTE> GetUninstallSettingsBody(const CData& version, const CInstWizTemplate& tpl)
{
    std::vector<BYTE> body(kUninstallSettingsHeadSize, 0);
    DWORD flags = 0;
    if (version.m_dwUninstallSettings & UNINST_WAITRUN)
        flags |= kUninstallWaitForProgram;
    if (tpl.m_dwFlags & WIZTPL_VISUALSTYLES)
        flags |= kUninstallKeepVisualStyles;
    StoreU32(body.data() + kUninstallSettingsFlags, flags);
    const struct {
        DWORD field;
        const CString* text;
    } strings[] = {
        {kUninstallSettingsRunBefore, &version.m_strRunBeforeRemoval},
        {kUninstallSettingsOpenAfter, &version.m_strOpenAfterRemoval},
    };
    for (const auto& s : strings) {
        if (s.text->IsEmpty())
            continue;
        // The size before the insertion is the string's offset. body.data() is fetched anew each
        // time, because the insertion may move the vector's memory.
        StoreU32(body.data() + s.field, (DWORD)body.size());
        LPCSTR p = *s.text;
        body.insert(body.end(), p, p + s.text->GetLength() + 1);
    }
    return body;
}

// The key of the list of installed programs; the entry of a version is named by its title.
static const char kInstalledProgramsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Fills two parallel lists, splitting each key into root and path: "HKEY_USERS\A\B" gives the
// users root and "A\B". A key with an unknown first part gets root 0 and keeps its whole text as
// the path. A slash separates only when the key has no backslash.
static void ListRegistryEntries(const CData& version, CDWordArray& roots, CStringArray& paths)
{
    static const struct {
        const char* name;
        DWORD root;
    } rootNames[] = {
        {"HKEY_CLASSES_ROOT", kRegistryRootClasses},
        {"HKEY_CURRENT_USER", kRegistryRootCurrentUser},
        {"HKEY_LOCAL_MACHINE", kRegistryRootLocalMachine},
        {"HKEY_USERS", kRegistryRootUsers},
    };
    roots.RemoveAll();
    paths.RemoveAll();
    for (INT_PTR i = 0; i < version.m_removeKeys.GetSize(); i++) {
        CString key = version.m_removeKeys.GetAt(i);
        int separator = key.Find('\\');
        if (separator < 0)
            separator = key.Find('/');
        CString prefix = separator < 0 ? key : key.Left(separator);
        DWORD root = 0;
        CString path = key;
        for (const auto& r : rootNames) {
            if (prefix.CompareNoCase(r.name) == 0) {
                root = r.root;
                path = separator < 0 ? CString() : key.Mid(separator + 1);
                break;
            }
        }
        roots.Add(root);
        paths.Add(path);
    }
    // This entry comes after the keys from the version's own list.
    if ((version.m_dwFlags & VF_CONTROLPANEL) && !version.m_strTitle.IsEmpty()) {
        roots.Add(kRegistryRootLocalMachine);
        paths.Add(kInstalledProgramsKey + version.m_strTitle);
    }
}

// Measures the paths without their root names and stops at the first that is too long. A length
// equal to the limit is already refused, so the longest accepted path is one less. Without a hit,
// path is left unchanged.
BOOL FindOverlongRegistryKey(const CData& version, CString& path)
{
    CDWordArray roots;
    CStringArray paths;
    ListRegistryEntries(version, roots, paths);
    for (INT_PTR i = 0; i < paths.GetSize(); i++) {
        if ((DWORD)paths.GetAt(i).GetLength() >= kUninstallMaxString) {
            path = paths.GetAt(i);
            return TRUE;
        }
    }
    return FALSE;
}

CString OverlongRegistryKeyMessage(const CData& version, const CString& path)
{
    CString format, message;
    // The entry in the list of installed programs is the author's title, not a key they typed:
    // the message speaks of the title.
    if ((version.m_dwFlags & VF_CONTROLPANEL) && !version.m_strTitle.IsEmpty() &&
        path == kInstalledProgramsKey + version.m_strTitle) {
        format.LoadString(IDS_BUILD_TITLE_TOO_LONG);
        // The fixed part has 52 characters, so the title may have the limit less 53.
        int room = (int)kUninstallMaxString - 1 - lstrlenA(kInstalledProgramsKey);
        message.Format(format, version.m_strTitle.GetLength(), room, (LPCSTR)version.m_strTitle);
        return message;
    }
    format.LoadString(IDS_BUILD_KEY_TOO_LONG);
    message.Format(format, path.GetLength(), (int)kUninstallMaxString - 1, (LPCSTR)path);
    return message;
}

// Makes the same check that ValidateProject makes, and throws before either list is filled. The
// exception is thrown as a pointer, so whoever catches it must delete it.
void GetRegistryListEntries(const CData& version, CDWordArray& roots, CStringArray& paths)
{
    CString overlong;
    if (FindOverlongRegistryKey(version, overlong)) {
        cCustomException* e = new cCustomException(0);
        e->m_strText = OverlongRegistryKeyMessage(version, overlong);
        throw e;
    }
    ListRegistryEntries(version, roots, paths);
}

void WriteVersionUninstallData(CPackWriter& writer, const CData& version,
                               const CInstWizTemplate& tpl)
{
    CMemFile fragment;
    CPackWriter inner(&fragment);

    // The uninstaller reads these bodies as they stand: they are never packed.
    std::vector<BYTE> settings = GetUninstallSettingsBody(version, tpl);
    // The header goes out without a body, the body is then written to the fragment directly, and
    // CloseRecord must follow before the next record starts.
    inner.Write(kRecordUninstallSettings, NULL, 0, CPackWriter::kNeverPack);
    fragment.Write(settings.data(), (UINT)settings.size());
    inner.CloseRecord();

    CDWordArray roots;
    CStringArray paths;
    GetRegistryListEntries(version, roots, paths);
    // Without entries the record is left out altogether, not written with a count of 0.
    if (paths.GetSize() > 0) {
        inner.Write(kRecordRegistryList, NULL, 0, CPackWriter::kNeverPack);
        PutU32(fragment, (DWORD)paths.GetSize());
        for (INT_PTR i = 0; i < paths.GetSize(); i++) {
            PutU32(fragment, roots.GetAt(i));
            PutCountedString(fragment, paths.GetAt(i));
        }
        inner.CloseRecord();
    }

    std::vector<BYTE> bytes = MemFileBytes(fragment);
    writer.Write(kRecordVersionUninstallData, bytes.data(), (uint32_t)bytes.size(), 0);
}

void WriteVersionToPackage(CPackWriter& writer, const CData& version, const CDataArray& project)
{
    // An overlong registry key throws only in the second call, when the version record has already
    // been written.
    WriteVersionRecord(writer, version, project);
    WriteVersionUninstallData(writer, version, project.m_template);
}

// Writing file entries.
#include "fileentries.h"

#include <vector>

#include "custom_exception.h"
#include "engine_strings.h"
#include "package_records.h"
#include "titlemacro.h"
#include "versioninfo.h"

// Computes the version and flag values of a file entry and writes the entry as a fixed part,
// optional blocks and NUL-terminated strings. The bits returned with the version block feed the
// entry flags, and those flags later decide which optional blocks WriteFileEntry adds, so flags
// and block contents have to come from the same source file. Finished entries collect in a list
// file, which WriteFileEntryList turns into one record with the count in front.
DWORD GetFileVersionBlock(const char* path, BYTE block[20], HANDLE open)
{
    // Read from the file's own bytes: the file is the author's, not trusted, and is never handed
    // to the system's loader or version routines.
    FileVersionValues values;
    if (!ReadFileVersionValues(path, values, open))
        return 0;
    // The block is written only after a successful read, and clearing it leaves the fifth word 0
    // when the file has no translation.
    memset(block, 0, kFileVersionBlockSize);
    StoreU32(block, values.fileVersionMS);
    StoreU32(block + 4, values.fileVersionLS);
    StoreU32(block + 8, values.productVersionMS);
    StoreU32(block + 12, values.productVersionLS);
    DWORD bits = kEntryCompareVersions;
    if (values.hasTranslation) {
        StoreU32(block + 16, values.translation);
        bits |= kEntryTranslationKnown;
    }
    return bits;
}

DWORD GetFileEntryFlags(DWORD itemFlags, DWORD versionBits, bool haveTimes)
{
    const DWORD neverSet = kEntryTranslationKnown | kEntryHasTimes | kEntryNoCancelQuestion |
                           kEntryFromSourceFolder | kEntryWebPart | kEntryMenuAllUsers |
                           kEntryDesktopAllUsers;
    DWORD flags = itemFlags & ~neverSet;
    // The file's bits replace the item's. An item with 0x2 and version bits 0x6 ends with 0x6;
    // with version bits 0 it loses 0x2 too, so no version block is written for a file without
    // version information.
    if (flags & kEntryCompareVersions)
        flags = (flags & ~kEntryVersionBlockFlags) | (versionBits & kEntryVersionBlockFlags);
    if (haveTimes)
        flags |= kEntryHasTimes;
    return flags;
}

DWORD GetFileEntrySecondFlags(const CFileItem& item, const char* sourcePath, DWORD entryFlags)
{
    DWORD flags = (DWORD)item.m_nReserved & ~(DWORD)(kEntryMenuShowMask | kEntryDesktopShowMask);
    DWORD attributes = GetFileAttributesA(sourcePath);
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass for read-only without the first
    // test.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        flags |= kEntryReadOnly;
    if (entryFlags & kEntryRegister) {
        CString path(sourcePath);
        CString extension = path.Right(4);
        if (extension.CompareNoCase(".reg") == 0)
            flags |= kEntryRegistryScript;
        else if (extension.CompareNoCase(".tlb") == 0)
            flags |= kEntryTypeLibrary;
    }
    return flags;
}

void WriteFileEntry(CFile& list, const CData& version, const CFileItem& item,
                    const FileEntryValues& values)
{
    const CString& title = version.m_strTitle;
    // A string left empty is still written as a single NUL, so the strings after it keep their
    // positions.
    CString strings[10];
    WORD iconIndex = 0;
    strings[kEntryRelativePath] = item.m_strPath;
    if (!item.m_strMenuName.IsEmpty()) {
        strings[kEntryMenuFolders] = item.m_strMenuFolder;
        // The suffix is added before the title macro is expanded, so it stays at the end of the
        // expanded name.
        strings[kEntryMenuName] = item.m_strMenuName + ".lnk";
        strings[kEntryMenuArgs] = item.m_strMenuArgs;
        strings[kEntryMenuIcon] = item.m_strIconFile;
        iconIndex = (WORD)item.m_nIconIndex;
        ExpandTitleMacro(strings[kEntryMenuFolders], title);
        ExpandTitleMacro(strings[kEntryMenuName], title);
    }
    if (!item.m_strDesktopName.IsEmpty()) {
        strings[kEntryDesktopName] = item.m_strDesktopName + ".lnk";
        strings[kEntryDesktopArgs] = item.m_strDesktopArgs;
        strings[kEntryDesktopIcon] = item.m_strDesktopIcon;
        ExpandTitleMacro(strings[kEntryDesktopName], title);
    }
    strings[kEntryRunArgs] = item.m_strRunArgs;
    UINT stringCount = kFileEntryStringCount;
    if ((DWORD)item.m_nDestination == kFolderTypeCustom) {
        strings[kEntryCustomFolder] = item.m_strCustomDest;
        ExpandTitleMacro(strings[kEntryCustomFolder], title);
        stringCount++;
    }

    // The sum has to match what is written below, byte for byte, as it becomes the entry's length
    // field. It is kept in 64 bits and compared before the cast to WORD, and an entry that is too
    // long throws before anything reaches the list.
    ULONGLONG length = kFileEntryFixedSize;
    if (values.flags & kEntryVersionBlockFlags)
        length += kFileVersionBlockSize;
    if (values.flags & kEntryHasTimes)
        length += kFileTimesSize;
    for (UINT s = 0; s < stringCount; s++)
        length += (ULONGLONG)strings[s].GetLength() + 1;
    if (length > kFileEntryMaxLength) {
        ThrowBuildError(IDS_BUILD_ENTRY_TOO_LONG, (LPCSTR)item.m_strPath, (unsigned)length,
                        (unsigned)kFileEntryMaxLength);
    }

    // Starting from zeros gives any byte that no field fills a fixed value.
    BYTE fixed[kFileEntryFixedSize] = {};
    StoreU16(fixed + kEntryLength, (WORD)length);
    StoreU16(fixed + kEntryKind, values.kind);
    StoreU16(fixed + kEntryIconIndex, iconIndex);
    StoreU32(fixed + kEntryDataOffset, values.offset);
    StoreU32(fixed + kEntryPackedLength, values.packedLength);
    StoreU32(fixed + kEntryFileSize, values.size);
    StoreU32(fixed + kEntryChecksum, values.checksum);
    StoreU32(fixed + kEntryFlags, values.flags);
    StoreU32(fixed + kEntrySecondFlags, values.secondFlags);
    StoreU32(fixed + kEntryFolderType, (DWORD)item.m_nDestination);
    StoreU16(fixed + kEntryBaseVersion, values.baseVersion);
    StoreU32(fixed + kEntryBaseEntry, values.baseEntry);
    list.Write(fixed, sizeof fixed);
    // The optional blocks go between the fixed part and the strings, under the same flag tests as
    // in the length sum; a change to one place needs the other.
    if (values.flags & kEntryVersionBlockFlags)
        list.Write(values.versionBlock, kFileVersionBlockSize);
    if (values.flags & kEntryHasTimes) {
        BYTE times[kFileTimesSize];
        for (int t = 0; t < 3; t++) {
            // Each time takes 8 bytes, low half first, so the third one starts at byte 16.
            StoreU32(times + 8 * t, values.times[t].dwLowDateTime);
            StoreU32(times + 8 * t + 4, values.times[t].dwHighDateTime);
        }
        list.Write(times, sizeof times);
    }
    for (UINT s = 0; s < stringCount; s++)
        list.Write((LPCSTR)strings[s], (UINT)strings[s].GetLength() + 1);
}

void WriteFileEntryList(CPackWriter& writer, DWORD count, CMemFile& entries)
{
    std::vector<BYTE> body(4 + (size_t)entries.GetLength());
    StoreU32(body.data(), count);
    // Writing the entries left the position at their end, and reading has to start from the first
    // one.
    entries.SeekToBegin();
    // With no entries the body is just the 4-byte count, and there is nothing to read.
    if (body.size() > 4)
        entries.Read(body.data() + 4, (UINT)(body.size() - 4));
    writer.Write(kRecordFileEntryList, body.data(), (uint32_t)body.size(), 0);
}

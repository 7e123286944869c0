// The build of an installation program: the stub, the package's header records, the file lists
// and the data area, packed through a temporary file.
#include "builder.h"
#include "build_engine.h"
#include "build_log.h"
#include "build_strings.h"
#include "codec.h"
#include "custom_exception.h"
#include "dataarray.h"
#include "engine_strings.h"
#include "exefile.h"
#include "fileentries.h"
#include "headerrecords.h"
#include "pack_writer.h"
#include "versionrecords.h"

#include <math.h>
#include <memory>
#include <vector>

namespace {

const int kMaxVersions = 16;
const uint32_t kNoOffset = 0xFFFFFFFF;

// A name's data in one version.
struct Slot
{
    uint32_t state;  // 0 no entry, 1 entry without data, 2 data in the data area
    uint32_t offset;
    uint32_t packed;
    uint32_t size;
    // The length and checksum of the bytes that were packed (state 2); an identical file that
    // shares the data has the same.
    uint32_t length;
    uint32_t checksum;
};

void AddStringLine(CBuildLog* log, UINT id, int value)
{
    CString format, line;
    format.LoadString(id);
    line.Format(format, value);
    log->AddLine(line);
}

CString StringFromTable(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

double GetTotalSourceSize(CDataArray* project, SourceLengths* lengths)
{
    double total = 0;
    for (INT_PTR v = 0; v < project->m_versions.GetSize(); v++) {
        const CData& version = *project->m_versions[v];
        for (INT_PTR n = 0; n < version.m_fileLists.GetSize(); n++) {
            CString folder = version.GetSourceFolder((int)n);
            const CFileItemArray& list = *version.m_fileLists[n];
            for (INT_PTR i = 0; i < list.GetSize(); i++) {
                uint32_t length = GetFileLength(folder + list[i]->m_strPath);
                if (lengths)
                    (*lengths)[list[i]] = length;
                total += length;
            }
        }
    }
    return total;
}

int FilesDiffer(const char* pathA, const char* pathB)
{
    CFile a, b;
    if (!a.Open(pathA, CFile::modeRead | CFile::shareDenyNone) ||
        !b.Open(pathB, CFile::modeRead | CFile::shareDenyNone))
        return 1;
    try {
        if (a.GetLength() != b.GetLength())
            return 1;
        std::vector<BYTE> bufA(32768), bufB(32768);
        for (;;) {
            UINT na = a.Read(bufA.data(), 32768);
            UINT nb = b.Read(bufB.data(), 32768);
            if (na != nb || memcmp(bufA.data(), bufB.data(), na) != 0)
                return 1;
            if (na == 0)
                return 0;
        }
    } catch (CException* e) {
        e->Delete();
        return 1;
    }
}

UINT ChooseStubId(double totalSourceSize, int versionCount)
{
    double average = totalSourceSize / versionCount;
    if (std::isfinite(average) && average < 10000000.0)
        return 501;
    return 500;
}

ULONGLONG PackedSizeBound(ULONGLONG size)
{
    // The zlib stream's worst case (stored blocks), its header and check, the method byte.
    return size + (size >> 12) + (size >> 14) + (size >> 25) + 13 + 6 + 1;
}

void CBuilder::AddFileEntry(CMemFile* pList, int nVersion, const CFileItem& item,
                            uint32_t checksum, uint32_t size, uint32_t offset, uint32_t packed,
                            uint32_t flags, uint32_t flags2, uint16_t kind,
                            const BYTE* versionBlock, const BYTE* fileTimes, uint32_t position)
{
    FileEntryValues values;
    memset(&values, 0, sizeof values);
    values.checksum = checksum;
    values.size = size;
    values.offset = offset;
    values.packedLength = packed;
    values.flags = flags;
    values.secondFlags = flags2;
    values.kind = kind;
    values.baseVersion = (WORD)nVersion;
    values.baseEntry = position;
    if (versionBlock)
        memcpy(values.versionBlock, versionBlock, sizeof values.versionBlock);
    if (fileTimes)
        memcpy(values.times, fileTimes, sizeof values.times);
    WriteFileEntry(*pList, *m_pProject->m_versions[nVersion], item, values);
}

BOOL CBuilder::Validate(CDataArray* pProject, CBuildLog* pLog)
{
    return ValidateProject(pProject, pLog);
}

void CBuilder::OrderSetupFiles(CDataArray* pProject, CStringItemArray& names)
{
    ::OrderSetupFiles(pProject, names);
}

int CBuilder::CopyToDestination(CDataArray*, CFile* pOutput, const char* pszTempPath,
                                ULONGLONG& programSize, DWORD dwMaxPartKB)
{
    return CopyDataArea(*pOutput, pszTempPath, programSize, dwMaxPartKB);
}

void CBuilder::Build(CDataArray* pProject, CBuildLog* pLog)
{
    CWaitCursor wait;
    m_nTotalUnpacked = m_nTotalPacked = m_nFileCount = 0;
    m_bCancelled = FALSE;
    m_dwLastPump = 0;
    m_pProject = pProject;
    m_pLog = pLog;

    CString outputPath = pProject->m_strOutputPath;
    BOOL multiFile = pProject->m_dwMaxPartSize != 0 || IsRemovableOutput(outputPath);
    const int versionCount = (int)pProject->m_versions.GetSize();

    // Limits of the package format, checked before anything is written.
    if (versionCount > kMaxVersions) {
        AfxMessageBox(IDS_BUILD_TOO_MANY_VERSIONS, MB_OK | MB_ICONSTOP);
        return;
    }
    if (!Validate(pProject, pLog))
        return;
    BOOL shareIdentical = !multiFile && pProject->m_dwCompression != COMPRESS_ZLIBONLY;
    if (PackedDataBound(pProject, shareIdentical) > 0xFFFFFFFFull) {
        AfxMessageBox(IDS_BUILD_TOO_LARGE, MB_OK | MB_ICONSTOP);
        return;
    }
    CreateProgress();

    char tempFolder[MAX_PATH + 2] = "";
    char tempPath[MAX_PATH] = "";
    DWORD n = GetTempPathA(MAX_PATH, tempFolder);
    if (n > 0 && n < MAX_PATH && tempFolder[n - 1] != '\\')
        lstrcatA(tempFolder, "\\");
    if (n == 0 || n >= MAX_PATH || !GetTempFileNameA(tempFolder, "imp", 0, tempPath)) {
        DestroyProgress();
        AfxMessageBox(IDS_BUILD_NO_TEMP_FILE, MB_OK | MB_ICONSTOP);
        DeleteFileA(outputPath);
        return;
    }

    std::unique_ptr<CFile> output, temp;
    std::vector<std::unique_ptr<CMemFile>> lists;
    std::vector<DWORD> counts(versionCount, 0);
    CStringItemArray names;
    int volumes = -1; // set once the data area has been copied
    BOOL keepOutput = FALSE;

    try {
        output.reset(new CFile(outputPath, CFile::modeCreate | CFile::modeWrite |
                                               CFile::shareDenyWrite));
        temp.reset(new CFile(tempPath, CFile::modeCreate | CFile::modeWrite |
                                           CFile::shareDenyWrite));
        for (int v = 0; v < versionCount; v++)
            lists.emplace_back(new CMemFile(1024));
        OrderSetupFiles(pProject, names);

        SourceLengths lengths;
        double total = GetTotalSourceSize(pProject, &lengths);
        UINT stubId = ChooseStubId(total, versionCount);
        uint32_t stubLength = WriteStub(output.get(), stubId, pProject);
        if (stubLength == 0)
            throw new cCustomException(IDS_BUILD_NO_STUB);
        WORD markerWord = kPackageMarkerWord;
        DWORD markerTag = kPackageMarkerTag;
        output->Write(&markerWord, 2);
        output->Write(&markerTag, 4);

        CPackWriter writer(output.get());
        WriteProjectToPackage(writer, *pProject, -1);

        BOOL entryWritten = FALSE;
        BOOL anyUninstaller = FALSE;
        for (int v = 0; v < versionCount; v++)
            if (!pProject->m_versions[v]->m_strUninstallerName.IsEmpty())
                anyUninstaller = TRUE;
        if (anyUninstaller) {
            std::vector<CMemFile*> listPointers;
            for (auto& list : lists)
                listPointers.push_back(list.get());
            WriteUninstaller(pProject, output.get(), temp.get(), counts.data(),
                             listPointers.data());
            entryWritten = TRUE;
        }

        // The files, name by name; within a name, version by version.
        const INT_PTR nameCount = names.GetSize();
        std::vector<Slot> slots((size_t)nameCount * (versionCount ? versionCount : 1));
        auto slot = [&](INT_PTR j, int v) -> Slot& { return slots[(size_t)j * versionCount + v]; };
        double passed = 0;
        for (INT_PTR j = 0; j < nameCount; j++) {
            const CString& name = names[j]->m_str;
            uint32_t nameUnpacked = 0, namePacked = 0;
            BOOL logged = FALSE;

            // The lengths that the total counted (the same files: the item found is the one
            // listed for its folder).
            double sizeJ = 0;
            for (int v = 0; v < versionCount; v++) {
                int folder;
                const CData& version = *pProject->m_versions[v];
                if (const CFileItem* found = version.FindFile(name, folder)) {
                    auto known = lengths.find(found);
                    sizeJ += known != lengths.end()
                                 ? known->second
                                 : GetFileLength(version.GetSourceFolder(folder) + name);
                }
            }
            // A project without any bytes has nothing to show between 0 and the end.
            int start = total > 0 ? (int)(1 / total * passed * 10000) : 10000;
            passed += sizeJ;
            int end = total > 0 ? (int)(1 / total * passed * 10000) : 10000;

            for (int v = 0; v < versionCount; v++) {
                Slot& s = slot(j, v);
                s.state = 0;
                s.offset = kNoOffset;
                s.packed = 0;
                s.size = 0;
                s.length = 0;
                s.checksum = 0;

                m_nStepStart = start + (end - start) * v / versionCount;
                m_nStepEnd = start + (end - start) * (v + 1) / versionCount;
                m_nLastPosition = m_nStepStart;
                ShowProgress(m_nStepStart);
                PumpMessagesIfDue();

                const CData& version = *pProject->m_versions[v];
                int folder;
                CFileItem* item = version.FindFile(name, folder);
                if (!item)
                    continue;
                CString source = version.GetSourceFolder(folder) + name;
                CFileStatus status;
                if (CFile::GetStatus(source, status))
                    s.size = (uint32_t)status.m_size;

                DWORD itemFlags = item->m_dwFlags;
                BOOL withData = FALSE;
                if (itemFlags & FIO_NOINSTALL) {
                    if (item->m_strMenuName.IsEmpty() && item->m_strDesktopName.IsEmpty() &&
                        (itemFlags & FIO_WHENMASK) == 0)
                        continue;
                } else if (!(itemFlags & FIO_FOLDERONLY)) {
                    withData = TRUE;
                }

                if (!logged) {
                    pLog->AddLine(name);
                    logged = TRUE;
                }

                if (withData) {
                    BOOL shared = FALSE;
                    if (!multiFile && pProject->m_dwCompression != COMPRESS_ZLIBONLY) {
                        for (INT_PTR i = 0; i < j && !shared; i++) {
                            const Slot& earlier = slot(i, v);
                            if (earlier.state != 2 || earlier.size != s.size)
                                continue;
                            int earlierFolder;
                            if (!version.FindFile(names[i]->m_str, earlierFolder))
                                continue;
                            CString earlierPath =
                                version.GetSourceFolder(earlierFolder) + names[i]->m_str;
                            if (FilesDiffer(earlierPath, source) == 0) {
                                s.state = 2;
                                s.offset = earlier.offset;
                                s.packed = earlier.packed;
                                s.length = earlier.length;
                                s.checksum = earlier.checksum;
                                shared = TRUE;
                            }
                        }
                    }
                    if (!shared) {
                        s.state = 2;
                        ULONGLONG offset = temp->GetPosition();
                        CFile in(source, CFile::modeRead | CFile::shareDenyNone);
                        ULONGLONG length = in.GetLength();
                        if (offset > 0xFFFFFFFFull || length > 0xFFFFFFFFull)
                            throw new cCustomException(IDS_BUILD_TOO_LARGE);
                        s.offset = (uint32_t)offset;
                        m_nCurrentSize = (uint32_t)length;
                        m_nTotalUnpacked += m_nCurrentSize;
                        nameUnpacked += m_nCurrentSize;
                        // The packer's read of the source gives the entry's checksum too.
                        s.length = m_nCurrentSize;
                        int result = PackStream(temp.get(), &in, m_nCurrentSize, ProgressCallback,
                                                this, pProject->m_dwCompression == COMPRESS_ZLIBONLY,
                                                &s.checksum);
                        if (m_bCancelled)
                            AfxThrowUserException();
                        if (result != 0)
                            throw new cCustomException(IDS_INTERNAL_COMPRESSION_ERROR);
                        in.Close();
                        ULONGLONG after = temp->GetPosition();
                        if (after > 0xFFFFFFFFull)
                            throw new cCustomException(IDS_BUILD_TOO_LARGE);
                        s.packed = (uint32_t)(after - offset);
                        m_nTotalPacked += s.packed;
                        namePacked += s.packed;
                        m_nFileCount++;
                    }

                    FILETIME times[3];
                    bool haveTimes = GetFileTimes(source, times);
                    BYTE versionBlock[20] = {0};
                    DWORD versionBits = 0;
                    if (itemFlags & FIO_SKIPIFNEWER)
                        versionBits = GetFileVersionBlock(source, versionBlock);
                    DWORD registerFlags = itemFlags;
                    if ((registerFlags & FIO_REGISTER) && !IsSelfRegistering(source))
                        registerFlags &= ~(DWORD)FIO_REGISTER;
                    DWORD flags = GetFileEntryFlags(registerFlags, versionBits, haveTimes);
                    DWORD flags2 = GetFileEntrySecondFlags(*item, source, flags);
                    AddFileEntry(lists[v].get(), v, *item, s.checksum, s.length, s.offset,
                                 s.packed, flags, flags2, 0, versionBlock, (const BYTE*)times,
                                 counts[v]);
                } else {
                    s.state = 1;
                    AddFileEntry(lists[v].get(), v, *item, 0, 0, 0, 0, itemFlags & 0xFFDFE3B1,
                                 (DWORD)item->m_nReserved, 0, nullptr, nullptr, counts[v]);
                }
                counts[v]++;
                entryWritten = TRUE;
            }
            if (logged)
                pLog->SetResult(IDS_BUILD_ADD, nameUnpacked, namePacked);
        }

        // Version records and file lists.
        for (int v = 0; v < versionCount; v++) {
            WriteVersionToPackage(writer, *pProject->m_versions[v], *pProject);
            WriteFileEntryList(writer, counts[v], *lists[v]);
        }

        // The end record and the data area.
        ULONGLONG dataLength = temp->GetLength();
        temp->Close();
        writer.WriteHeader(kRecordEnd, (uint32_t)dataLength, 0);
        ULONGLONG programSize = output->GetPosition();
        if (dataLength == 0) {
            DWORD zero = 0;
            output->Write(&zero, 4);
            programSize += 4;
            volumes = 0;
        } else {
            volumes = CopyToDestination(pProject, output.get(), tempPath, programSize,
                                        pProject->m_dwMaxPartSize);
            programSize += dataLength;
        }
        if (output->m_hFile != INVALID_HANDLE_VALUE)
            output->Close();
        keepOutput = TRUE;

        if (!entryWritten &&
            AfxMessageBox(IDS_BUILD_NO_FILE, MB_YESNO | MB_ICONINFORMATION) != IDYES) {
            keepOutput = FALSE;
        } else {
            pLog->AddLine("");
            pLog->AddLine(StringFromTable(IDS_BUILD_RESULT));
            AddStringLine(pLog, IDS_BUILD_FILE_COUNT, (int)m_nFileCount);
            AddStringLine(pLog, IDS_BUILD_TOTAL_UNPACKED, (int)m_nTotalUnpacked);
            AddStringLine(pLog, IDS_BUILD_TOTAL_PACKED, (int)m_nTotalPacked);
            AddStringLine(pLog, IDS_BUILD_PROGRAM_SIZE, (int)(uint32_t)programSize);
        }
    } catch (CUserException* e) {
        e->Delete();
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    } catch (...) {
        pLog->AddLine("");
        pLog->AddLine(StringFromTable(IDS_BUILD_INTERNAL_ERROR));
    }

    if (output)
        output->Abort();
    if (temp)
        temp->Abort();
    if (!keepOutput && volumes <= 0)
        DeleteFileA(outputPath);

    DestroyProgress();
    DeleteFileA(tempPath);
}

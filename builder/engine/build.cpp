// The build of an installation program: the stub, the package's header records, the file lists
// and the data area, packed through a temporary file.
#include "builder.h"
#include "build_engine.h"
#include "build_log.h"
#include "build_marks.h"
#include "build_records.h"
#include "build_strings.h"
#include "codec.h"
#include "custom_exception.h"
#include "dataarray.h"
#include "engine_strings.h"
#include "exefile.h"
#include "fileentries.h"
#include "headerrecords.h"
#include "pack_writer.h"
#include "placeid.h"
#include "relpath.h"
#include "source_file.h"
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
    // The length, checksum and digest of the bytes that were packed (state 2); a file that
    // shares the data gave the same when it was read.
    uint32_t length;
    uint32_t checksum;
    ReadDigest digest;
};

void AddStringLine(CBuildLog* log, UINT id, int value)
{
    CString format, line;
    format.LoadString(id);
    line.Format(format, value);
    log->AddLine(line);
}

// A message box that names a path, with the OK button and the stop icon.
void ShowPathError(UINT id, const char* path)
{
    CString format, message;
    format.LoadString(id);
    message.Format(format, path);
    AfxMessageBox(message, MB_OK | MB_ICONSTOP);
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
    return CopyDataArea(*pOutput, pszTempPath, programSize, dwMaxPartKB, m_pStage);
}

struct CBuilder::BuildWork
{
    CString outputPath;
    std::unique_ptr<COutputFiles> outputFiles;     // the output and its volumes
    // The record of the build's temporary files, which the next build reads when this one is
    // killed; it outlives the stage.
    std::unique_ptr<CBuildRecord> record;
    // The new output and volumes under temporary names until the build has succeeded; none when
    // the output lies on a removable disk, where the build asks for the next disk as it writes.
    std::unique_ptr<COutputStage> stage;
    BOOL multiFile = FALSE;
    int versionCount = 0;
    char tempPath[MAX_PATH] = "";
    std::unique_ptr<CFile> output, temp;
    std::vector<std::unique_ptr<CMemFile>> lists; // one file entry list per version
    std::vector<DWORD> counts;                     // the entries of each list
    CStringItemArray names;                        // every relative path once, in build order
    std::vector<Slot> slots;                       // name j of version v at j * versionCount + v
    SourceLengths lengths;                         // what the total counted, file by file
    double total = 0;                              // the source bytes of the whole build
    double passed = 0;                             // the source bytes of the names done
    BOOL entryWritten = FALSE;
    ULONGLONG programSize = 0;
    int volumes = -1; // set once the data area has been copied
    BOOL placed = FALSE; // the output and its volumes are in place

    Slot& slot(INT_PTR j, int v) { return slots[(size_t)j * versionCount + v]; }
};

BOOL CBuilder::Build(CDataArray* pProject, CBuildLog* pLog)
{
    CWaitCursor wait;
    m_nTotalUnpacked = m_nTotalPacked = m_nFileCount = 0;
    m_bCancelled = FALSE;
    m_bStopped = FALSE;
    m_dwLastPump = 0;
    m_pProject = pProject;
    m_pLog = pLog;

    BuildWork work;
    // The output as its folder lists it, so that its volumes and the earlier files that it
    // replaces are named alike whatever spelling the project gives it (an 8.3 name, another
    // letter case, a relative path).
    work.outputPath = ListedPath(pProject->m_strOutputPath);
    // Whether the output really is split is decided when the data area is copied.
    work.multiFile = pProject->m_dwMaxPartSize != 0 || IsRemovableOutput(work.outputPath);
    work.versionCount = (int)pProject->m_versions.GetSize();
    work.counts.assign(work.versionCount, 0);

    if (!CheckProject(work) || !CheckOutputPath(work))
        return FALSE;
    CreateProgress();
    // What killed builds left is settled first: their data files, and on a disk that is not
    // removable their files in the output's folder (which a removable disk's build writes in
    // place, unrecorded).
    work.record.reset(new CBuildRecord);
    BOOL removable = IsRemovableOutput(work.outputPath);
    // While the build waits for another build's placing into the folder, the window answers, and
    // its Cancel ends the wait as it ends the build elsewhere.
    struct PumpWhileWaiting
    {
        explicit PumpWhileWaiting(CBuilder* builder)
        {
            SetPlacingWaitPump([](void* user) { static_cast<CBuilder*>(user)->PumpMessages(); }, builder);
        }
        ~PumpWhileWaiting() { SetPlacingWaitPump(nullptr, nullptr); }
    } pumping(this);
    if (!SettleAtStart(work, removable)) {
        DestroyProgress();
        return FALSE;
    }
    if (!CreateTempDataFile(work)) {
        DestroyProgress();
        // Nothing was opened: an earlier installation program and its volumes stay as they are.
        AfxMessageBox(IDS_BUILD_NO_TEMP_FILE, MB_OK | MB_ICONSTOP);
        SettleUnplaced(work, removable);
        return FALSE;
    }
    try {
        OpenOutputAndLists(work);
        WriteStubAndMarker(work);
        WriteHeaderRecords(work);
        // The output is not written while the files are packed: a file under its temporary name
        // is the build's own meanwhile only with the length that it has now.
        if (work.stage)
            work.record->NoteUnchanged(work.output->GetFilePath(), work.output->m_hFile);
        PackFiles(work);
        WriteVersionRecords(work);
        if (work.stage)
            work.stage->Wrote(work.output->GetFilePath());
        WriteDataArea(work);
        FinishBuild(work);
    } catch (CUserException* e) {
        e->Delete();
    } catch (CException* e) {
        ReportBuildError(work, e);
        e->Delete();
    } catch (...) {
        pLog->AddLine("");
        pLog->AddLine(StringFromTable(IDS_BUILD_INTERNAL_ERROR));
        // Said as every other failure is, so that an unattended build says it on the standard
        // error too.
        AfxMessageBox(IDS_BUILD_INTERNAL_ERROR, MB_OK | MB_ICONSTOP);
    }
    CleanUpBuild(work);
    if (!work.placed)
        SettleUnplaced(work, removable);
    return work.placed;
}

BOOL CBuilder::SettleAtStart(BuildWork& work, BOOL removable)
{
    try {
        work.record->SettleKilled(removable ? CString() : GetFolderOfPath(work.outputPath), m_pLog,
                                  removable ? CString() : work.outputPath);
        return TRUE;
    } catch (CUserException* e) {
        e->Delete();
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    }
    return FALSE;
}

void CBuilder::SettleUnplaced(BuildWork& work, BOOL removable)
{
    // An incomplete program of the output, which this build meant to replace, stays so: the
    // build says it now, with the files that stay, as it ends without its own in place. A
    // settling that ends in its wait for the folder's lock (cancelled, or the lock not to be had,
    // said) is left to the next build.
    if (removable)
        return;
    try {
        work.record->SettleKilled(GetFolderOfPath(work.outputPath), m_pLog, work.outputPath,
                                  CBuildRecord::kBuildFails);
    } catch (CUserException* e) {
        e->Delete();
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
    }
}

void CBuilder::ReportBuildError(BuildWork& work, CException* e)
{
    CFileException* fileError = dynamic_cast<CFileException*>(e);
    if (!fileError || !work.stage) {
        e->ReportError();
        return;
    }
    // A file of the build is named as the author knows it, not by its temporary name; where the
    // build could not write it, the message says that the earlier files were kept.
    CString name = work.stage->FinalNameOf(fileError->m_strFileName);
    fileError->m_strFileName = name;
    BOOL own = work.outputFiles && work.outputFiles->Holds(name);
    if (own && fileError->m_cause == CFileException::diskFull)
        AfxMessageBox(work.stage->Explain(IDS_BUILD_DISK_FULL_KEPT, name, IDS_BUILD_EARLIER_KEPT_ROOM),
                      MB_OK | MB_ICONSTOP);
    else if (own && fileError->m_cause == CFileException::accessDenied)
        AfxMessageBox(work.stage->Explain(IDS_BUILD_CANNOT_WRITE, name), MB_OK | MB_ICONSTOP);
    else
        e->ReportError();
}

BOOL CBuilder::CheckProject(BuildWork& work)
{
    // Limits of the package format, checked before anything is written.
    if (work.versionCount > kMaxVersions) {
        AfxMessageBox(IDS_BUILD_TOO_MANY_VERSIONS, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (!Validate(m_pProject, m_pLog))
        return FALSE;
    BOOL shareIdentical = !work.multiFile && m_pProject->m_dwCompression != COMPRESS_ZLIBONLY;
    if (PackedDataBound(m_pProject, shareIdentical) > 0xFFFFFFFFull) {
        AfxMessageBox(IDS_BUILD_TOO_LARGE, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

BOOL CBuilder::CheckOutputPath(BuildWork& work)
{
    DWORD outputAttributes = GetFileAttributesA(work.outputPath);
    if (outputAttributes != INVALID_FILE_ATTRIBUTES && (outputAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ShowPathError(IDS_BUILD_OUTPUT_IS_FOLDER, work.outputPath);
        return FALSE;
    }
    CString folder = GetFolderOfPath(work.outputPath);
    DWORD attributes = folder.IsEmpty() ? 0 : GetFileAttributesA(folder);
    DWORD error = GetLastError();
    if (attributes == INVALID_FILE_ATTRIBUTES &&
        (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
        ShowPathError(IDS_BUILD_OUTPUT_NO_FOLDER, folder);
        return FALSE;
    }
    return TRUE;
}

BOOL CBuilder::CreateTempDataFile(BuildWork& work)
{
    char tempFolder[MAX_PATH + 2] = "";
    DWORD n = GetTempPathA(MAX_PATH, tempFolder);
    if (n == 0 || n >= MAX_PATH)
        return FALSE;
    if (tempFolder[n - 1] != '\\')
        lstrcatA(tempFolder, "\\");
    // The system's form of name with numbers of the build's own: the name is recorded before
    // the file is made (a killed build's data file is deleted by the next build).
    static UINT s_next = GetTickCount() ^ (GetCurrentProcessId() << 4);
    for (UINT tried = 0; tried < 0xFFFF; tried++) {
        UINT unique = s_next++ % 0xFFFF + 1;
        if (GetTempFileNameA(tempFolder, "imp", unique, work.tempPath) == 0)
            return FALSE;
        DWORD error = work.record->MakeFile(work.tempPath, CBuildRecord::kData);
        if (error == ERROR_SUCCESS)
            return TRUE;
        if (error != ERROR_FILE_EXISTS)
            break;
    }
    work.tempPath[0] = 0;
    return FALSE;
}

void CBuilder::OpenOutputAndLists(BuildWork& work)
{
    // A removable disk is written as the build goes: the build asks for the next disk when one
    // is full, and what it wrote there stays. Everywhere else the earlier installation program
    // and its volumes stay as they are until the new ones are complete.
    CString outputPath = work.outputPath;
    work.outputFiles.reset(new COutputFiles(work.outputPath));
    if (!IsRemovableOutput(work.outputPath)) {
        work.stage.reset(new COutputStage(work.outputPath, *work.record));
        outputPath = work.stage->Add(work.outputPath);
    }
    m_pStage = work.stage.get();
    work.output.reset(new CFile(outputPath, CFile::modeCreate | CFile::modeWrite |
                                                CFile::shareDenyWrite));
    work.temp.reset(new CFile(work.tempPath, CFile::modeCreate | CFile::modeWrite |
                                                 CFile::shareDenyWrite));
    // On a removable disk no volume of an earlier build stays beside the new output (a copy of
    // the disk would carry it); those that this build needs are written anew.
    if (!work.stage)
        DeleteEarlierVolumes(work.outputPath, m_pLog);
    for (int v = 0; v < work.versionCount; v++)
        work.lists.emplace_back(new CMemFile(1024));
    OrderSetupFiles(m_pProject, work.names);
}

void CBuilder::WriteStubAndMarker(BuildWork& work)
{
    work.total = GetTotalSourceSize(m_pProject, &work.lengths);
    UINT stubId = ChooseStubId(work.total, work.versionCount);
    if (WriteStub(work.output.get(), stubId, m_pProject) == 0)
        throw new cCustomException(IDS_BUILD_NO_STUB);
    WORD markerWord = kPackageMarkerWord;
    DWORD markerTag = kPackageMarkerTag;
    work.output->Write(&markerWord, 2);
    work.output->Write(&markerTag, 4);
}

void CBuilder::WriteHeaderRecords(BuildWork& work)
{
    CPackWriter writer(work.output.get());
    WriteProjectToPackage(writer, *m_pProject, -1);

    BOOL anyUninstaller = FALSE;
    for (int v = 0; v < work.versionCount; v++)
        if (!m_pProject->m_versions[v]->m_strUninstallerName.IsEmpty())
            anyUninstaller = TRUE;
    if (!anyUninstaller)
        return;
    std::vector<CMemFile*> listPointers;
    for (auto& list : work.lists)
        listPointers.push_back(list.get());
    WriteUninstaller(m_pProject, work.output.get(), work.temp.get(), work.counts.data(),
                     listPointers.data());
    work.entryWritten = TRUE;
}

void CBuilder::PackFiles(BuildWork& work)
{
    const INT_PTR nameCount = work.names.GetSize();
    work.slots.assign((size_t)nameCount * (work.versionCount ? work.versionCount : 1), Slot());
    work.passed = 0;
    for (INT_PTR j = 0; j < nameCount; j++)
        PackName(work, j);
}

void CBuilder::PackName(BuildWork& work, INT_PTR j)
{
    const CString& name = work.names[j]->m_str;
    uint32_t nameUnpacked = 0, namePacked = 0;
    BOOL logged = FALSE;

    // The progress range of the name: the lengths that the total counted (the same files: the
    // item found is the one listed for its folder).
    double sizeJ = 0;
    for (int v = 0; v < work.versionCount; v++) {
        int folder;
        const CData& version = *m_pProject->m_versions[v];
        if (const CFileItem* found = version.FindFile(name, folder)) {
            auto known = work.lengths.find(found);
            sizeJ += known != work.lengths.end()
                         ? known->second
                         : GetFileLength(version.GetSourceFolder(folder) + name);
        }
    }
    // A project without any bytes has nothing to show between 0 and the end.
    int start = work.total > 0 ? (int)(1 / work.total * work.passed * 10000) : 10000;
    work.passed += sizeJ;
    int end = work.total > 0 ? (int)(1 / work.total * work.passed * 10000) : 10000;

    for (int v = 0; v < work.versionCount; v++) {
        Slot& s = work.slot(j, v);
        s.state = 0;
        s.offset = kNoOffset;
        s.packed = 0;
        s.length = 0;
        s.checksum = 0;
        s.digest = ReadDigest();

        m_nStepStart = start + (end - start) * v / work.versionCount;
        m_nStepEnd = start + (end - start) * (v + 1) / work.versionCount;
        m_nLastPosition = m_nStepStart;
        ShowProgress(m_nStepStart);
        PumpMessagesIfDue();

        AddNameEntry(work, j, v, logged, nameUnpacked, namePacked);
    }
    if (logged)
        m_pLog->SetResult(IDS_BUILD_ADD, nameUnpacked, namePacked);
}

void CBuilder::AddNameEntry(BuildWork& work, INT_PTR j, int v, BOOL& bLogged,
                            uint32_t& nUnpacked, uint32_t& nPacked)
{
    const CString& name = work.names[j]->m_str;
    const CData& version = *m_pProject->m_versions[v];
    int folder;
    CFileItem* item = version.FindFile(name, folder);
    if (!item)
        return;
    Slot& s = work.slot(j, v);
    CString source = version.GetSourceFolder(folder) + name;
    // A version may list the output or its volumes under a name that another version's file
    // shares: they are never packed, under any name, and neither are the files that builds
    // write under temporary names beside them.
    if (work.outputFiles->Holds(source))
        return;

    // The kind of entry, from the item's options.
    DWORD itemFlags = item->m_dwFlags;
    BOOL withData = FALSE;
    if (itemFlags & FIO_NOINSTALL) {
        if (item->m_strMenuName.IsEmpty() && item->m_strDesktopName.IsEmpty() &&
            (itemFlags & FIO_WHENMASK) == 0)
            return;
    } else if (!(itemFlags & FIO_FOLDERONLY)) {
        withData = TRUE;
    }

    // The name is logged before any packing.
    if (!bLogged) {
        m_pLog->AddLine(name);
        bLogged = TRUE;
    }

    if (withData) {
        SourceMoment moment;
        TakeSource(work, j, v, source, itemFlags, moment, nUnpacked, nPacked);
        DWORD registerFlags = itemFlags;
        if ((registerFlags & FIO_REGISTER) && !moment.selfRegistering)
            registerFlags &= ~(DWORD)FIO_REGISTER;
        DWORD flags = GetFileEntryFlags(registerFlags, moment.versionBits, true);
        DWORD flags2 = GetFileEntrySecondFlags(*item, source, flags);
        AddFileEntry(work.lists[v].get(), v, *item, s.checksum, s.length, s.offset, s.packed,
                     flags, flags2, 0, moment.versionBlock, (const BYTE*)moment.times,
                     work.counts[v]);
    } else {
        s.state = 1;
        // Without data the entry keeps no bit that speaks of data, version or registration.
        AddFileEntry(work.lists[v].get(), v, *item, 0, 0, 0, 0, itemFlags & 0xFFDFE3B1,
                     (DWORD)item->m_nReserved, 0, nullptr, nullptr, work.counts[v]);
    }
    work.counts[v]++;
    work.entryWritten = TRUE;
}

void CBuilder::TakeSource(BuildWork& work, INT_PTR j, int v, const CString& source,
                          DWORD itemFlags, SourceMoment& moment, uint32_t& nUnpacked,
                          uint32_t& nPacked)
{
    Slot& s = work.slot(j, v);
    for (int tried = 1;; tried++) {
        // What a read that did not hold still added is taken back before the next.
        ULONGLONG mark = work.temp->GetPosition();
        uint32_t totals[5] = {m_nTotalUnpacked, m_nTotalPacked, m_nFileCount, nUnpacked, nPacked};
        CSourceFile file(source);
        bool steady = true;
        if (!ShareEarlierData(work, j, v, file, steady))
            steady = PackSource(work, j, v, file, nUnpacked, nPacked);
        file.GetTimes(moment.times);
        memset(moment.versionBlock, 0, sizeof moment.versionBlock);
        moment.versionBits = 0;
        if (itemFlags & FIO_SKIPIFNEWER)
            moment.versionBits = file.GetVersionBlock(moment.versionBlock);
        moment.selfRegistering = (itemFlags & FIO_REGISTER) ? file.IsSelfRegistering() : FALSE;
        // Asked last: the file held still through every read of it above.
        if (steady && file.HeldStill())
            return;
        work.temp->SetLength(mark);
        work.temp->Seek((LONGLONG)mark, CFile::begin);
        m_nTotalUnpacked = totals[0];
        m_nTotalPacked = totals[1];
        m_nFileCount = totals[2];
        nUnpacked = totals[3];
        nPacked = totals[4];
        s.state = 0;
        s.offset = kNoOffset;
        s.packed = s.length = s.checksum = 0;
        if (tried == kSourceReadTries)
            ThrowBuildError(IDS_BUILD_SOURCE_CHANGING, (LPCSTR)source, tried);
        m_nLastPosition = m_nStepStart;
    }
}

BOOL CBuilder::ShareEarlierData(BuildWork& work, INT_PTR j, int v, CSourceFile& file,
                                bool& steady)
{
    // Volumes and zlib-only packing keep every file's data of its own.
    if (work.multiFile || m_pProject->m_dwCompression == COMPRESS_ZLIBONLY)
        return FALSE;
    uint32_t length = file.Length();
    auto candidate = [&](const Slot& earlier) {
        return earlier.state == 2 && earlier.length == length;
    };
    INT_PTR i = 0;
    while (i < j && !candidate(work.slot(i, v)))
        i++;
    if (i == j)
        return FALSE;
    // The data packed for an earlier name is shared only when it is this source's content as
    // this build reads it now, whatever the earlier name's file holds by now.
    SourceRead read = file.ReadWhole();
    if (read.count != length) {
        steady = false;
        return TRUE;
    }
    Slot& s = work.slot(j, v);
    for (; i < j; i++) {
        const Slot& earlier = work.slot(i, v);
        if (candidate(earlier) && earlier.checksum == read.checksum && earlier.digest == read.digest) {
            s.state = 2;
            s.offset = earlier.offset;
            s.packed = earlier.packed;
            s.length = earlier.length;
            s.checksum = earlier.checksum;
            s.digest = earlier.digest;
            return TRUE;
        }
    }
    return FALSE;
}

bool CBuilder::PackSource(BuildWork& work, INT_PTR j, int v, CSourceFile& file,
                          uint32_t& nUnpacked, uint32_t& nPacked)
{
    Slot& s = work.slot(j, v);
    s.state = 2;
    ULONGLONG offset = work.temp->GetPosition();
    uint32_t length = file.Length();
    if (offset > 0xFFFFFFFFull)
        throw new cCustomException(IDS_BUILD_TOO_LARGE);
    s.offset = (uint32_t)offset;
    m_nCurrentSize = length;
    m_nTotalUnpacked += m_nCurrentSize;
    nUnpacked += m_nCurrentSize;
    // The entry's length, checksum and data come from the same reads of the source: the packer
    // reads it once per trial and says whether every read gave the same length bytes.
    file.File().SeekToBegin();
    SourceReads reads;
    int result = PackStream(work.temp.get(), &file.File(), m_nCurrentSize, ProgressCallback, this,
                            m_pProject->m_dwCompression == COMPRESS_ZLIBONLY, &reads);
    if (m_bCancelled)
        AfxThrowUserException();
    if (result != 0)
        throw new cCustomException(IDS_INTERNAL_COMPRESSION_ERROR);
    s.length = m_nCurrentSize;
    s.checksum = reads.read.checksum;
    s.digest = reads.read.digest;
    ULONGLONG after = work.temp->GetPosition();
    if (after > 0xFFFFFFFFull)
        throw new cCustomException(IDS_BUILD_TOO_LARGE);
    s.packed = (uint32_t)(after - offset);
    m_nTotalPacked += s.packed;
    nPacked += s.packed;
    m_nFileCount++;
    return reads.steady;
}

void CBuilder::WriteVersionRecords(BuildWork& work)
{
    CPackWriter writer(work.output.get());
    for (int v = 0; v < work.versionCount; v++) {
        WriteVersionToPackage(writer, *m_pProject->m_versions[v], *m_pProject);
        WriteFileEntryList(writer, work.counts[v], *work.lists[v]);
    }
}

void CBuilder::WriteDataArea(BuildWork& work)
{
    CPackWriter writer(work.output.get());
    ULONGLONG dataLength = work.temp->GetLength();
    work.temp->Close();
    work.record->NoteUnchanged(work.tempPath);
    writer.WriteHeader(kRecordEnd, (uint32_t)dataLength, 0);
    work.programSize = work.output->GetPosition();
    if (dataLength == 0) {
        DWORD zero = 0;
        work.output->Write(&zero, 4);
        work.programSize += 4;
        work.volumes = 0;
    } else {
        work.volumes = CopyToDestination(m_pProject, work.output.get(), work.tempPath,
                                         work.programSize, m_pProject->m_dwMaxPartSize);
        work.programSize += dataLength;
    }
    if (work.output->m_hFile != INVALID_HANDLE_VALUE) {
        CString path = work.output->GetFilePath();
        work.output->Close();
        if (work.stage)
            work.stage->Finished(path);
    }
}

void CBuilder::FinishBuild(BuildWork& work)
{
    if (!work.entryWritten &&
        AfxMessageBox(IDS_BUILD_NO_FILE, MB_YESNO | MB_ICONINFORMATION) != IDYES) {
        return;
    }
    if (work.stage)
        work.stage->PlaceAll(m_pLog);
    work.placed = TRUE;
    m_pLog->AddLine("");
    m_pLog->AddLine(StringFromTable(IDS_BUILD_RESULT));
    AddStringLine(m_pLog, IDS_BUILD_FILE_COUNT, (int)m_nFileCount);
    AddStringLine(m_pLog, IDS_BUILD_TOTAL_UNPACKED, (int)m_nTotalUnpacked);
    AddStringLine(m_pLog, IDS_BUILD_TOTAL_PACKED, (int)m_nTotalPacked);
    AddStringLine(m_pLog, IDS_BUILD_PROGRAM_SIZE, (int)(uint32_t)work.programSize);
}

void CBuilder::CleanUpBuild(BuildWork& work)
{
    if (work.output)
        work.output->Abort();
    if (work.temp)
        work.temp->Abort();
    if (work.stage) {
        // What a build that did not succeed wrote goes; the earlier files were never touched.
        work.stage->Discard();
    } else if (!work.placed && work.volumes <= 0 && work.output) {
        // On a removable disk, volume files already written keep the output that they
        // continue; an output that this build never opened (created or emptied) is an earlier
        // build's, and stays.
        DeleteFileA(work.outputPath);
    }
    m_pStage = nullptr;
    DestroyProgress();
    if (work.tempPath[0] && (DeleteFileA(work.tempPath) || GetLastError() == ERROR_FILE_NOT_FOUND))
        work.record->Forget(work.tempPath);
}

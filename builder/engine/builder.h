// The builder of one installation program from a project.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "cstring.h"
#include "stringitem.h"

class CFile;
class CDataArray;
class CBuildLog;
class CMemFile;
class CFileItem;
class COutputStage;
class CSourceFile;
class CException;

class CBuilder
{
public:
    // Writes the installer stub (resource 500 or 501), restored and adapted to the project, to
    // the output at its current position: the project's installer icon (when set) replaces the
    // stub's icons, and the application title goes into its version texts. Returns the length
    // written, or 0 without writing anything when the stub cannot be restored.
    uint32_t WriteStub(CFile* pOutput, UINT nStubId, CDataArray* pProject);

    // ---- Build engine ----
    CBuilder();
    // Destroys the progress controls when they still exist.
    ~CBuilder();
    CBuilder(const CBuilder&) = delete;
    CBuilder& operator=(const CBuilder&) = delete;

    // Builds the installation program named by the project's output path: the stub, the
    // package's header records, the file lists and the data area (with its volume files).
    // Reports to the log. The new output and its volumes are put in place only when the whole
    // build has succeeded: a build that fails (with its message), is cancelled or is stopped
    // leaves the output's folder as it was. TRUE when the output and its volumes were put in
    // place: the build's own result, whatever another program does to the files meanwhile.
    BOOL Build(CDataArray* pProject, CBuildLog* pLog);
    // Writes a preview installation program (the header records, no files) to the path and
    // starts it. page: a wizard page type, or -1 for the whole wizard.
    void Preview(CDataArray* pProject, const char* pszPath, int nPage);

    BOOL Validate(CDataArray* pProject, CBuildLog* pLog);
    void OrderSetupFiles(CDataArray* pProject, CStringItemArray& names);
    // The uninstaller's program image record, its texts in the data area and its entry at the
    // head of every version that has an uninstaller.
    void WriteUninstaller(CDataArray* pProject, CFile* pOutput, CFile* pTemp, DWORD* pCounts,
                          CMemFile** ppLists);
    int CopyToDestination(CDataArray* pProject, CFile* pOutput, const char* pszTempPath,
                          ULONGLONG& programSize, DWORD dwMaxPartKB);

    // Progress in the main window's status bar (build_progress.h), positions 0..10000.
    void CreateProgress();
    void DestroyProgress();
    // Shows a position in the bar, the percent text and the caller's display hook.
    void ShowProgress(int nPosition);
    // Moves to the position of nDone source bytes inside the current step; pumps messages
    // when the position changes.
    void SetProgress(uint32_t nDone);
    // The packer's progress callback; pUser is the builder.
    static void ProgressCallback(uint32_t nProgress, void* pUser);
    // Dispatches the pending messages; Escape or the cancel request asks whether to stop. Only
    // No keeps the build: any other end of the question (Yes, a box closed without an answer)
    // and the application's quit message raise the user exception. The question takes the
    // request, so that one made while it is open is asked about next.
    void PumpMessages();
    // PumpMessages, unless messages were pumped less than m_dwPumpInterval milliseconds ago:
    // the look at the message queue is a round trip to the window system, which costs more
    // than the packing of a small file between two positions, and more often than every 20 ms
    // the window neither repaints visibly sooner nor answers the Cancel button noticeably
    // faster.
    void PumpMessagesIfDue();

    // Appends one file entry to a version's list: the item's fields with the values the build
    // computed (versionBlock: 20 bytes, fileTimes: three FILETIMEs; either may be null).
    void AddFileEntry(CMemFile* pList, int nVersion, const CFileItem& item, uint32_t checksum,
                      uint32_t size, uint32_t offset, uint32_t packed, uint32_t flags,
                      uint32_t flags2, uint16_t kind, const BYTE* versionBlock,
                      const BYTE* fileTimes, uint32_t position);

    CDataArray* m_pProject;
    CBuildLog* m_pLog;
    HWND m_hProgressBar;
    HWND m_hPercentText;
    int m_nStepStart;
    int m_nStepEnd;
    int m_nLastPosition;
    volatile uint32_t m_nCancelRequest; // set by the caller's Cancel command, taken by the question
    // The stop questions asked so far, and the number of the last one that the author answered
    // No (0: none). A caller that asked the build to stop for a reason of its own (the
    // application is to close) notes m_nStopQuestions when it asks, and learns from
    // DeclinedStopAfter whether the author kept the build after that.
    uint32_t m_nStopQuestions;
    uint32_t m_nLastDeclined;
    BOOL DeclinedStopAfter(uint32_t nQuestionsAsked) const { return m_nLastDeclined > nQuestionsAsked; }
    uint32_t m_nCurrentSize;
    uint32_t m_nTotalUnpacked;
    uint32_t m_nTotalPacked;
    uint32_t m_nFileCount;
    BOOL m_bCancelled; // a cancel was raised inside the packer, which only reports a failure
    BOOL m_bStopped;   // the stop question or the application's quit message ended the build
    DWORD m_dwLastPump;     // tick count of the last PumpMessagesIfDue that pumped; 0: none yet
    DWORD m_dwPumpInterval; // 20 ms after construction
    // Where CopyToDestination writes the volumes of the build that runs (the build's own; none
    // for an output on a removable disk, whose volumes are written in place).
    COutputStage* m_pStage;

private:
    // ---- The steps of Build, in the order in which it runs them ----
    // The working data of one build: output and temporary data file, name list, slot table,
    // entry lists and counts, progress totals (build.cpp).
    struct BuildWork;
    // The project's limits, its validation and the bound of its packed data; FALSE refuses the
    // build before anything is created.
    BOOL CheckProject(BuildWork& work);
    // An output path that names a folder, or whose folder does not exist, refuses the build with
    // a message that says so.
    BOOL CheckOutputPath(BuildWork& work);
    // Creates the temporary data file in the system's temporary folder; FALSE when it cannot.
    BOOL CreateTempDataFile(BuildWork& work);
    // Opens the output and the temporary data file, makes the empty entry lists and the name
    // list in build order.
    void OpenOutputAndLists(BuildWork& work);
    // The installer stub and the package marker; the stub that cannot be restored ends the
    // build with its message.
    void WriteStubAndMarker(BuildWork& work);
    // The project-wide header records, then the uninstaller when a version has one.
    void WriteHeaderRecords(BuildWork& work);
    // Every name of the name list in order: its data packed into the temporary data file (or
    // shared, or none) and its entry in each version that lists it.
    void PackFiles(BuildWork& work);
    void PackName(BuildWork& work, INT_PTR j);
    // The entry of name j in version v; adds the name's packed and unpacked bytes to the sums.
    void AddNameEntry(BuildWork& work, INT_PTR j, int v, BOOL& bLogged, uint32_t& nUnpacked,
                      uint32_t& nPacked);
    // What an entry says of its source besides its data, read with the data as one moment.
    struct SourceMoment
    {
        FILETIME times[3];
        BYTE versionBlock[20];
        DWORD versionBits;
        BOOL selfRegistering;
    };
    // The data of name j's source in version v (shared or packed) and the rest of its entry,
    // from one open file that held still while it was read; a source that changed under each of
    // kSourceReadTries reads ends the build with a message naming it.
    void TakeSource(BuildWork& work, INT_PTR j, int v, const CString& source, DWORD itemFlags,
                    SourceMoment& moment, uint32_t& nUnpacked, uint32_t& nPacked);
    // Gives slot (j, v) the data of an earlier name of version v whose packed bytes are this
    // source's as it reads now; FALSE when none. A read cut short returns TRUE with steady
    // false: the slot is not to be kept.
    BOOL ShareEarlierData(BuildWork& work, INT_PTR j, int v, CSourceFile& file, bool& steady);
    // Packs the source into the temporary data file and records its place in slot (j, v);
    // false when its reads did not all give the same bytes (the slot is not to be kept).
    bool PackSource(BuildWork& work, INT_PTR j, int v, CSourceFile& file, uint32_t& nUnpacked,
                    uint32_t& nPacked);
    // Each version's records and its file entry list.
    void WriteVersionRecords(BuildWork& work);
    // The end record and the data area, continued in volume files when needed.
    void WriteDataArea(BuildWork& work);
    // Without any entry, asks whether to keep the output; puts the output and its volumes in
    // place, then logs the summary.
    void FinishBuild(BuildWork& work);
    // After a success or any failure: what a build that did not succeed wrote deleted (on a
    // removable disk the output unless volumes continue it), the progress and the temporary
    // data file gone.
    void CleanUpBuild(BuildWork& work);
    // As the build begins: what killed builds left is settled (their data files, and, but on a
    // removable disk, their files in the output's folder). FALSE when the build ends there: it was
    // cancelled while it waited for the folder's placing lock, or the lock was not to be had (said).
    BOOL SettleAtStart(BuildWork& work, BOOL removable);
    // After a build that did not put its files in place: what killed builds of its output left is
    // settled once more, and an incomplete program of it said to stay so (not on a removable disk).
    void SettleUnplaced(BuildWork& work, BOOL removable);
    // Says the error that ended the build. A file of the build is named by its final name; one
    // that the full disk or its folder's rights kept from being written is said to have left the
    // earlier files as they were.
    void ReportBuildError(BuildWork& work, CException* e);
};

// The title that the stub's version texts show: the first text of text group 7 (the application
// title text) of the project's first version, with the title macro expanded by the version's
// title; empty when the project has no version or the group no text.
CString GetStubTitle(const CDataArray& project);

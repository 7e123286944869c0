// The installation engine: copies the selected version's files to their targets, one entry per
// call, so that the wizard stays responsive between files.
//
// Calling order: BeginInstall once (when the Installing page opens, or from InstallSilently);
// while the installing flag is set, pending messages are dispatched and InstallNextFile is
// called; when it returns 0, FinishInstall runs (it commits the kept-back files on success with
// CommitDelayedFiles and discards them after a failure with DeleteDelayedFiles). A confirmed
// Cancel calls AbortInstall and sets the page result to 2.
//
// Every file is first written under a temporary name next to its target (the target's extension
// replaced by ".$$A", the last letter increased while that name is taken), checked against the
// size and RotateAddChecksum of its entry, and only then put in the target's place: at once, or
// at the next restart when the target is in use. An old target is never lost: when it cannot be
// replaced it stays as it was and the entry gets status 27 (error state 22). The uninstaller that
// receives the lists of what was installed stays under its temporary name until FinishInstall
// (finish.h), so that an earlier installation's uninstaller keeps its place, and keeps removing
// that product, until this installation has succeeded.
//
// Results: the error state (g_setup.context.errorState: a message number of InstallerMessages,
// 0 = none; the names are in state.h) and its argument (g_setup.errorArgument); in a silent
// installation the error state is the exit code. An entry whose name would leave its target
// folder stops the installation with kStateInvalidData; a stream that unpacks to more than its
// entry's size is stopped there and refused (kStateInvalidData).
//
// Routines that other parts of the program carry out (the wizard's progress display and folder
// check, FinishInstall, registration, downloads, plug-in hooks) are declared in seams.h and
// plugin.h.
#pragma once

#include <stdint.h>

// EntryStatus: the run-time state kept in the kind field of each FileEntry while installing.
// Only 23, 25, 500 and 501 are recorded for the uninstaller.
enum EntryStatus : uint16_t {
    kStatusNotProcessed = 0,   // not processed, skipped, or the uninstaller entry
    kStatusReplaced = 23,      // an existing target was replaced (or an identical one in use kept)
    kStatusInstalledNew = 25,  // installed where no target existed
    kStatusAccessDenied = 27,  // the target cannot be replaced (error)
    kStatusAtRestart = 500,    // the replacement is scheduled for the next restart
    kStatusUnchanged = 501,    // the target was already identical (or present) and left alone
    kStatusKeptBack = 502,     // waits under its temporary name until CommitDelayedFiles
};
// Whether an entry of this status is recorded in the uninstaller's file list.
bool IsRecordedStatus(uint16_t status);
// The kept-back temporary file of an entry lives in g_setup.keptBack[entry index] (the record's
// run-time slot holds no pointer), owned until CommitDelayedFiles or DeleteDelayedFiles.

// Bits of CheckSpaceAndFilesInUse.
const uint32_t kCheckNoSpace = 1;
const uint32_t kCheckTargetInUse = 2;

// Checks, questions, download queue and plug-in hook 3, then opens the data area. Non-zero when
// the installation may start (the installing flag is then set); 0 with the error state set (or
// left 0 when a plug-in refused without one).
int BeginInstall();
// Handles the next entry (or the next queued download): 1 when one step was done, 0 when the
// version is finished, the installation failed (error state set) or was cancelled.
int InstallNextFile();
// A whole installation without the Installing page: BeginInstall, then InstallNextFile until it
// returns 0 with pending messages dispatched between calls, then FinishInstall (which aborts an
// installation that the user cancelled meanwhile). When BeginInstall fails the error state stays
// for the exit code and FinishInstall does not run.
void InstallSilently();
// The user confirmed Cancel while the installation runs: the page result is Cancel and no error
// state is set. The engine then starts no further file (the one being unpacked stops and is
// discarded; one that was registering or waiting for a program is finished first), and the
// installation is aborted (AbortInstall), never finished: nothing is registered for it.
bool IsInstallCancelled();
// Stops an installation (Cancel on the Installing page): closes the data area, tells the plug-in
// (hook 4 with -1), closes the internet connection, discards the kept-back files and the
// uninstaller waiting under its temporary name (an earlier uninstaller stays as it was) and
// clears the installing flag.
void AbortInstall();

// The SetupSettings required file exists (a file search, wildcards allowed), or none is named.
bool CheckRequiredFile();
// Space and in-use check over the version's entries: kCheckNoSpace and/or kCheckTargetInUse (the
// first file in use becomes the error argument). Sets the write-protected-targets flag when an
// existing target (not a font) is read-only.
uint32_t CheckSpaceAndFilesInUse();
// Free space of the folder's drive in KB; kFreeSpaceUnknown (-1) when it cannot be found,
// kFreeSpaceTooLarge (-2) when it does not fit an i32 (2 TB and more). clusterKb (may be null)
// receives the cluster size in KB (1 when unknown).
int32_t GetFreeDiskSpaceKb(const char* folder, uint32_t* clusterKb);
// The free-space query that the folder checks and the Directory page use: GetFreeDiskSpaceKb
// (tests put a stand-in here to play a full disk).
typedef int32_t (*FreeSpaceQuery)(const char* folder, uint32_t* clusterKb);
extern FreeSpaceQuery g_freeSpaceQuery;
// Copies the file relativeName that lies beside the package (the package path's folder) onto
// tempPath, overwriting it and making the copy writable. false with error state 1000 (the system
// error kept, the relative name as argument).
bool CopyExternalFile(const char* tempPath, const char* packagePath, const char* relativeName);
// After a size or checksum mismatch: true to go on ("/R" always goes on); otherwise message 32
// with the target path is asked, and No sets error state 21.
bool ConfirmDataError();
// Puts the kept-back files in place (or schedules them for the restart), unregistering and
// registering components around the replacement; stops placing files once an error state is set
// and deletes the rest. Frees every kept-back name.
void CommitDelayedFiles();
// Deletes and frees every kept-back file (after a failure or an abort).
void DeleteDelayedFiles();
// Adds a web-part entry to the download queue once.
void QueueDownload(uint8_t* entry);

// The steps of a build that do not need a builder's state: validation, the order of the files,
// the copy of the data area into the output and its volume files.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "classlib.h"
#include "placeid.h"
#include "stringitem.h"

class CDataArray;
class CBuildLog;
class CBuildRecord;

// Checks the project before a build: errors are logged and refuse the build with a message box,
// shortcut texts with forbidden characters are refused at once, warnings are logged and ask
// whether to go on. TRUE when the build may go on.
BOOL ValidateProject(CDataArray* project, CBuildLog* log);

// Appends every relative file path of the project once to the empty list, in the order in which
// the build writes the files: runtime libraries first, then the libraries that the project's
// programs and components import, ahead of the files that need them; the others in the order
// of the versions, source folders and file lists. The output file and its volumes
// (COutputFiles) and the system's kernel32, user32 and gdi32 libraries meant for the System
// folder are left out.
void OrderSetupFiles(CDataArray* project, CStringItemArray& names);

// Dependency groups (element 0 a file name, then the names it depends on): each group moves in
// front of the earlier groups that depend on it, in one pass.
void OrderDependencyGroups(CRecordArray<CStringArray>& groups);

// The path with its extension (after the last dot of the last component) replaced; ext may be
// given with or without its dot.
CString ReplaceFileExtension(const CString& path, const char* ext);

// How the data area is spread over files.
enum { SPAN_SINGLE = 0, SPAN_SIZE = 1, SPAN_DISK = 2 };

// The system services that the copy uses for the output drive; tests replace them.
struct VolumeSystem
{
    UINT (*driveType)(const char* root);
    BOOL (*freeSpace)(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* freeClusters);
    // Plain write without exceptions (a full disk writes less or fails).
    BOOL (*write)(HANDLE file, const void* data, DWORD count, DWORD* written);
};
// Installs services (null members: the system's own) and returns the previous ones.
VolumeSystem SetVolumeSystem(const VolumeSystem& system);

// "X:\" for a path with a drive letter, otherwise the whole path (a drive query then fails).
CString GetOutputDrive(const char* outputPath);
// The output drive is removable or a CD-ROM drive.
BOOL IsRemovableOutput(const char* outputPath);
// Volume k of the output: the output path up to the last dot of its last name (the whole path
// when that has none) followed by ".D%2.2d", as the installation program names it.
CString GetVolumeName(const char* outputPath, int k);
// Deletes the volume files of an earlier build of this output (.D01 to .D99), read-only ones
// too: a build that writes fewer volumes than the one before leaves none of them beside the new
// output. A folder with a volume's name is left alone; a volume file that cannot be deleted
// (held open) is named in the log, when there is one.
void DeleteEarlierVolumes(const char* outputPath, CBuildLog* log);

// The length of the path's root: 3 for "X:\", up to the backslash after the share's name for
// "\\server\share\"; 0 for a path with neither.
int PathRootLength(const char* path);

// The full path of a file with every name in it as its folder lists it: long names for 8.3 ones
// and the letter case of each file and folder that exists. Names that do not exist (yet) stay as
// given; the path as it is when it cannot be made full or its long form would be too long.
CString ListedPath(const char* path);

// Whether a file's name (without its folder) has the form of the temporary names that a build
// gives its files in the output's folder: "~bv", one to four hexadecimal digits and, optionally,
// ".tmp" ("~bv3f", "~bv03fa", "~bv03fa.tmp"), or the short forms "~b" and one digit ("~b3") and
// "~" and one digit ("~3"), any letter case.
BOOL IsStageFileName(const char* name);

// The files that a build of the output writes: the output and its volumes, as the file system
// knows them (CPlace), whatever name a source folder gives them, and the files of a build's
// temporary form (IsStageFileName) in the output's folder, whoever left them there.
class COutputFiles
{
public:
    explicit COutputFiles(const char* outputPath);
    // Whether the path names the output, one of its volumes (a last name of the output's, or its
    // volume extension; other paths are told at once, without asking the file system) or a file
    // of a build's temporary form in the output's folder.
    BOOL Holds(const char* path) const;

private:
    CString m_outputPath;
    CPlace m_output;
    CPlace m_folder;
};
// The files that one build writes into the output's folder (the output and its volumes), each
// under a temporary name of its own in that folder until the whole build has succeeded: then
// PlaceAll puts them in place together, so that a build that fails, is cancelled or is stopped
// leaves the folder as it was. Putting a file in place is a rename in one folder; no data is
// copied. A temporary name is never longer than the final name that it stands for (when that has
// two characters or more), so that it fits wherever the final name fits.
//
// Every temporary file, and every earlier file moved aside, is recorded in the build's record
// (CBuildRecord, build_records.h) before it is made or moved, with what identifies it at once
// after, and forgotten once it is gone: the next build into the folder settles what a build whose
// process was killed left, and touches nothing that is not provably that build's own.
// A step of a placing (PlaceAll), in the order taken: its beginning, before it waits for its
// turn (path: the output), each earlier file moved aside (path: the name that it had), then each
// new file put in place (path: its final name).
enum PlacingStep { kPlacingBegins, kPlacingMovedAside, kPlacingPutInPlace };
// Told after each step of a placing of this process, once the step is made and recorded. None in
// the builder; a test program ends its own process there to leave what a killed build leaves.
typedef void (*PlacingObserver)(PlacingStep step, const char* path);
void SetPlacingObserver(PlacingObserver observer);

class COutputStage
{
public:
    // The stage of a build into the output (a full path, as ListedPath gives it), recording in
    // the build's record (which outlives it).
    COutputStage(const char* outputPath, CBuildRecord& record);
    // Discards what was not put in place.
    ~COutputStage();
    COutputStage(const COutputStage&) = delete;
    COutputStage& operator=(const COutputStage&) = delete;

    // A new empty file in the output's folder that is to become finalPath (the output first,
    // then volume 1, 2, ... in order); returns its path. Raises the file exception naming
    // finalPath when the file cannot be made, and the build exception naming a volume whose path
    // is too long for the system.
    CString Add(const char* finalPath);
    // The final name of a file added, given its temporary name; any other path as it is.
    CString FinalNameOf(const char* path) const;
    // The output's own path, after which its volumes are named.
    const CString& OutputPath() const { return m_outputPath; }
    // Puts every file added (each complete and closed) in place. Each earlier file of those
    // names, and each volume of an earlier build beyond the new ones, is first checked for use
    // (opened for deleting, then for writing, sharing everything, so that a build that only reads
    // it holds nothing back): one in use (a running installation program, a file another program
    // holds open without letting it be moved) or that cannot be written raises the build
    // exception naming it, with nothing moved. Then they are moved aside, the new files put in place, and the earlier files
    // deleted; a file that cannot be moved or a folder with one of the names raises the build
    // exception naming it, with the earlier files put back and the new ones still staged. A
    // moved file that cannot be put back or deleted is named in the log (and deleted by the next
    // build into the folder). Other builds of this computer into the same folder do not put
    // their files in place meanwhile; what builds of this output killed since this one started
    // left is settled first (CBuildRecord::SettleKilled), and the earlier files are recorded,
    // each with its identity, before the first one moves.
    void PlaceAll(CBuildLog* log);
    // Deletes the files added that were not put in place.
    void Discard();
    // The build has finished writing the file added under path (closed it for good): its length
    // and write time are recorded, so that no other file is taken for it.
    void Finished(const char* path);
    // The build has just written the file added under path, and may write it again.
    void Wrote(const char* path);
    // Whether an earlier installation program lies at the output's path.
    BOOL HasEarlier() const;
    // The text of id with name put in, followed where an earlier installation program is there
    // by the words of earlierId (0: that it was left as it was).
    CString Explain(UINT id, const char* name, UINT earlierId = 0) const;

private:
    struct Staged
    {
        CString temp, final;
        BOOL placed;
    };
    struct Moved
    {
        CString original, backup;
        DWORD attributes;
        BOOL readOnly;
    };
    // Gives a file a temporary name in the output's folder that is no longer than the final name
    // (when that has two characters or more): take makes or moves the file there (0, or the
    // system's error: ERROR_FILE_EXISTS when the name is taken, and the next name is tried). Its
    // path in name. The first other error of take, or ERROR_FILENAME_EXCED_RANGE for a name that
    // does not fit, else 0. Where every name of that length is taken and builds' files (this
    // build's own, builds that run now or were killed) hold some of them, a name of the longest
    // form where that fits. Where no name is left, as the names are then: ERROR_BUSY when builds
    // that run now hold some of them; kNamesLeftByKilledBuilds (output_stage.cpp) when killed
    // builds do; ERROR_FILE_EXISTS when other files alone take them.
    DWORD NewName(const CString& finalPath, CString& name, const std::function<DWORD(const CString&)>& take);
    // Who held names of a form as a search last looked at them.
    struct Held
    {
        BOOL builds = FALSE, running = FALSE, killed = FALSE;
    };
    // Searches the names of one form in the folder (prefix, digits hexadecimal digits, suffix),
    // leaving out those that the builds' records hold, as each round of the search reads them,
    // and those that a file has; as NewName, with ERROR_FILE_EXISTS when none is left. held: who
    // held names of the form as the last round found them.
    DWORD Search(const CString& prefix, int digits, const char* suffix, CString& name,
                 const std::function<DWORD(const CString&)>& take, Held& held) const;
    // Moves the files that were moved aside back to their names, the last one first.
    void PutBack(std::vector<Moved>& aside, CBuildLog* log);

    CString m_outputPath;
    CString m_folder;
    std::vector<Staged> m_files;
    CBuildRecord& m_record;
    // The forms of temporary names ("~bv2": prefix, digits, suffix) that this build found full,
    // some of their names held by builds: its later files take the longest form at once.
    std::set<std::string> m_full;
};
// The system's text for an error code, without its line break ("System error N." when the
// system has none).
CString SystemErrorText(DWORD error);

// SPAN_SIZE with a maximum part size; SPAN_DISK when the output drive is removable and its
// free space is too small for the data; SPAN_SINGLE otherwise.
int ChooseSpanMode(const char* outputPath, DWORD maxPartKB, ULONGLONG dataLength);

// Appends the data area held by the temporary file to the output (open for writing at its end):
// a u32 head with the bytes that the file holds, then the data; with a maximum part size, or on
// a removable drive that is too small, continued in volume files with their own heads. Every
// volume is closed; the output is closed when the data continued in a volume, else it stays
// open at its end. programSize grows by 4 for each head. Returns the number of volume files.
// A refused disk raises the user exception; file errors raise the file exception.
// With a stage, the output is the stage's first file and every volume is a file added to it
// (named after the stage's output); without one the volumes are written in place, beside the
// output file's own path.
int CopyDataArea(CFile& output, const char* tempPath, ULONGLONG& programSize, DWORD maxPartKB,
                 COutputStage* stage = nullptr);
// A moment of CopyDataArea in a file of a stage (path: its temporary name): a write into it made
// and recorded (the head's too), or the file closed for good, before its length and write time
// are recorded. None in the builder; a test ends the copy there, as a build killed there ends.
enum DataAreaStep { kDataWritten, kDataFileClosed };
typedef void (*DataAreaObserver)(DataAreaStep step, const char* path);
void SetDataAreaObserver(DataAreaObserver observer);

class CData;
class CFileItem;

// The length of each file item's source file.
typedef std::unordered_map<const CFileItem*, uint32_t> SourceLengths;

// The sum, over every version, source folder and item of its file list, of the length of the
// source file (items of every kind; a file of two versions counts twice). With lengths, each
// item's length is recorded there as well.
double GetTotalSourceSize(CDataArray* project, SourceLengths* lengths = nullptr);
// 0 when both files open, have the same length and the same bytes; 1 otherwise.
int FilesDiffer(const char* pathA, const char* pathB);
// The stub that a build uses: 501 below an average of 10,000,000 source bytes per version, else
// 500 (also without versions).
UINT ChooseStubId(double totalSourceSize, int versionCount);
// Most bytes that a packed stream of a file of this size can take.
ULONGLONG PackedSizeBound(ULONGLONG size);
// Most bytes the packed data of the project's files can take: files that are not installed or
// only have their folder made are not counted, and with bShareIdentical an identical file of
// the same version counts once.
ULONGLONG PackedDataBound(CDataArray* project, BOOL bShareIdentical);

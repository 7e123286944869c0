// The builder's records of the temporary files of its builds, so that the next build can settle
// what a build whose process was killed left, and never takes another file for one of them.
//
// They lie under HKEY_CURRENT_USER\Software\Vantorel\Parcelon\Build files, a key for each build
// ("PID-TIME", of its process and start), with these values:
//   Folder      the output's folder (a full path ending in a backslash), where its files lie;
//   Output      the installation program that its new files make up (the first new file's path);
//   Phase       how far its placing went (DWORD: 0 writing, 1 placing, 2 placed; 3 replaced:
//               its program was made whole since by another build, and what the record still
//               names are leftovers that could not be deleted then, for a later build to delete);
//   Way         which way its placing is finished, once that is decided (DWORD: 1 forward, the
//               new files put in place; 2 back, the earlier files put back). The build itself
//               decides it when it places or rolls back; the next build when it finds the build
//               killed. It stays until the placing is finished, so that what is left is never
//               decided again from what a user may have removed since;
//   ~bv3f, ...  one for each of its temporary files in that folder, named by the file's name;
//   Earlier 1, ... one for each earlier file that its placing replaces (the earlier program's
//               whole set), with the file's identity, recorded before the first one is moved
//               aside: the earlier program is whole again only when each one is there, in place
//               or moved aside. A record of an earlier form, without them, knows only the moved;
//   Data file   its temporary data file ("imp....tmp" in the system's temporary folder).
// A file's value is a text of seven fields parted by one blank, "-" for a field not known yet:
//   new 01DD8DBB2B001AEC 5A000000 0000000000A72307 0000000000001A00 01DD8DBB2BAD71EC C:\Out\P.exe
// what the file is (new: a new file of the build; earlier: an earlier file moved aside; data: the
// data file), when its name was taken (FILETIME, UTC), the file's identity (its volume's serial
// number, its index on the volume and, once the build no longer writes it, its length and last
// write time), then the path that it stands for (for the data file, its own path). A length not
// known beside a known write time says that the build was still writing the file, and last wrote
// it no later than that time: a file saved under its name since is later, whatever index the
// file system gives it (Wine on ext4 gives a new file the index of one just deleted). A record
// of an earlier form, with the index alone, is still read as it was written.
//
// A file is made only after its name was recorded (with CREATE_NEW, so that it is new), and its
// identity is recorded at once after. A file under a recorded name is taken for the build's own
// only when it has the recorded identity or, when the build was killed before it recorded it,
// when it is empty and was last written within moments of the name being taken, as the file
// that the build made then is. Any other file (another program's, one that took the name since,
// one of a record without identity) is never deleted, moved or packed: it is named in the log.
// New files put in place stay recorded until the placing is finished: until then the next build
// tells them, in place, from any other file.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "build_marks.h"
#include "classlib.h"
#include "record_text.h"

class CBuildLog;

// The record of one build and the mark that tells other builds that it runs (build_marks.h). A build whose
// process is killed leaves its record; the next build settles it (SettleKilled).
class CBuildRecord
{
public:
    // What a recorded file is (record_text.h).
    typedef buildrecords::Kind Kind;
    static constexpr Kind kNew = buildrecords::kNew, kEarlier = buildrecords::kEarlier,
                          kData = buildrecords::kData;
    // How far a build's placing went: writing its files (nothing of the earlier build moved),
    // placing them (the new files are complete; earlier files are being moved aside and the new
    // ones put in place), placed (every new file is in place; the earlier ones are to be deleted).
    enum Phase { kWriting = 0, kPlacing = 1, kPlaced = 2, kReplaced = 3 };

    // A record of this process and moment, which no other build, running or killed, has; it
    // runs until it is destroyed. Nothing is written until a file is made.
    CBuildRecord();
    // Its running mark let go. What it still names stays recorded, as a killed build's would.
    ~CBuildRecord() = default;
    CBuildRecord(const CBuildRecord&) = delete;
    CBuildRecord& operator=(const CBuildRecord&) = delete;

    // Settles what builds that no longer run left: their data files, wherever they are, and,
    // when folder (the output's, ending in a backslash) is not empty, their files in it, one way
    // and whole: forward (every new file put in place, the earlier ones deleted) when every new
    // file of a placing is there; else back (the new files deleted, the earlier ones put back)
    // when every earlier file is there (each of the earlier program's whole set, where the record
    // has it, moved aside or still in place); else nothing is moved, and the log says that the
    // installation program there is incomplete. A way once taken is recorded and kept while it
    // can be finished; a placing finished says which program is in place, whole. Only files that
    // are provably theirs are touched. A record goes once its placing is finished, or its folder
    // is gone. In the log: what was done (settled lines), each file under a recorded name that
    // is not the build's, each file of theirs that could not be settled, and each other file of
    // the temporary form in the folder (IsStageFileName). Builds of this computer into the folder
    // do not place their files meanwhile.
    // When the calling build settles: as it begins; about to place its files, and once they are
    // in place (both under its placing lock); when it fails. At the later ones only the killed builds of output
    // (the calling build's own) are settled, those killed since it began, and the folder is not
    // scanned again. Once the calling build's files are in place, what such a build left under
    // temporary names that could not be settled one way whole is deleted, its record with it:
    // that program is replaced. Not before: a build that fails earlier leaves the incomplete
    // program, its files and its record as it found them, and has said that it is incomplete.
    // A build that ends without putting its files in place (it failed, or was stopped) settles once
    // more (kBuildFails), so that an incomplete program of its output, which it meant to replace,
    // is said to stay incomplete, with its files. Such a program is said to be incomplete once a
    // build: one that writes it anew says, as it begins, that it found it so, and that it must be
    // built again only when it fails to replace it. A record of an incomplete program goes once
    // the program is whole again (the calling build's own placed, or the placing of a later build
    // of it finished forward), with what it left under temporary names, or once none of its files
    // is there any more or the earlier program is back whole as recorded (nothing is touched then).
    // A file of such a program that cannot be deleted once it is whole again (held open) stays,
    // named as a leftover of the whole program; its record keeps it alone (kReplaced), and a later
    // build deletes it. A file that this build or one that still runs holds (Holds) is never taken
    // for a killed build's, whatever a record says of its name, nor named; a file of the folder
    // is judged by the records as they are when it is, not as they were read before. Each line
    // is said once a build, however often the build settles.
    enum Moment { kBuildBegins, kBuildPlaces, kBuildPlaced, kBuildFails };
    void SettleKilled(const CString& folder, CBuildLog* log, const CString& output = CString(),
                      Moment moment = kBuildBegins);

    // Makes a new empty file at path (kNew: in the output's folder, standing for finalPath;
    // kData: the data file), recorded before it is made and its identity at once after. 0, or
    // the system's error (ERROR_FILE_EXISTS when the name is taken), with nothing recorded.
    DWORD MakeFile(const CString& path, Kind kind, const CString& finalPath = CString());
    // Moves the earlier file original to path in its folder, a name that no file has; the move
    // is recorded with the file's identity before it is made. 0 or the system's error, with the
    // file where it was and nothing recorded.
    DWORD MoveAside(const CString& original, const CString& path);
    // The build no longer writes the file (until NoteWriting): its length is recorded and, when
    // no handle of it is open (open is NULL), its last write time too. A file still open may get
    // a later write time when it is closed. Called as soon as the build has finished a file. A
    // file that is not under its name now (its folder renamed away meanwhile) is recorded as
    // written no later than now, its length not known.
    void NoteUnchanged(const CString& path, HANDLE open = NULL);
    // The build has just written the file and may write it again: its length is no longer known,
    // and the time now is recorded as the latest at which it wrote it.
    void NoteWriting(const CString& path);
    // The file is gone (deleted, or put in place): no longer recorded. The record goes with the
    // last file that it names.
    void Forget(const CString& path);
    // Whether this build or another that still runs holds the file at path: a data file (data) by
    // its path; a file of the output's folder (folder) by its name there, whatever name the build
    // gives the folder. Asked of the records as they are now: a build records a name before it
    // makes the file, and until the file is gone.
    BOOL Holds(const CString& path, BOOL data, const CString& folder) const;
    // Who holds a name of the output's folder: this build, another that still runs, or one that
    // was killed (its record is there, its files are the next build's to settle).
    enum Holder { kHeldByThisBuild, kHeldByRunning, kHeldByKilled };
    // The names (upper case) of the files that the builds' records, this build's own among them,
    // name in the folder, each with who holds it; read from the records as they are now.
    std::map<std::string, Holder> NamesRecordedIn(const CString& folder) const;

    // The earlier files that the placing replaces, each recorded with its identity (files whose
    // identity cannot be read are left out); called before the first one is moved aside.
    void NoteEarlier(const std::vector<CString>& paths);
    // The earlier program is no longer to be put back whole (it was, or the new one is in
    // place): what NoteEarlier recorded goes.
    void ForgetEarlier();
    // How far the placing went.
    void SetPhase(Phase phase);
    // Which way a placing is finished.
    enum Way { kUndecided = 0, kForward = 1, kBack = 2 };
    void SetWay(Way way);

    // What the record says of one file (the text of its value; record_text.h).
    typedef buildrecords::Entry Entry;
    static constexpr ULONGLONG kUnknown = buildrecords::kUnknown;

private:
    // Writes the file's value (and, for a file of the output's folder, the folder).
    void Write(const CString& path, const Entry& entry);
    // Writes a number of the record's (its phase, its way), when the record is there.
    void WriteDword(const char* name, DWORD value);

    CString m_name;   // the key of this build's record under the records' key
    BOOL m_outputNoted = FALSE; // the Output value is written
    int m_earlierNoted = 0; // the Earlier values written
    CRunningMark m_running; // tells other builds that this one runs
    std::map<std::string, Entry> m_noted; // what it records, by the file's upper-case path
    std::set<std::string> m_toldIncomplete; // records of incomplete programs of its output, said so
    std::set<std::string> m_said; // the lines that its settlings said: each is said once a build
    // What NamesRecordedIn read of another build's record, used again while the record's names
    // are as they were (its key's last write time and counts), so that a build's look at the
    // names held costs a question for each record, not a walk of every file that it names.
    struct NamesRead
    {
        ULONGLONG state[3] = {0, 0, 0};
        CString folder;                 // the folder asked about
        BOOL here = FALSE;              // the record's folder is that one
        std::vector<std::string> names; // its names of the temporary form there (upper case)
    };
    mutable std::map<std::string, NamesRead> m_namesRead; // by the record's name
};

// Told as a build reads another build's record, once it has opened the record's key and before it
// reads its values (recordName: the key's name under the records' key). None in the builder; a
// test deletes or changes the record there, as a build that ends or settles it may at that moment.
typedef void (*RecordReadObserver)(const char* recordName);
void SetRecordReadObserver(RecordReadObserver observer);
// Told as a build lists the records' keys, after each name that it listed (recordName). None in
// the builder; a test deletes another record there, as a build that ends may at that moment.
typedef void (*RecordListObserver)(const char* recordName);
void SetRecordListObserver(RecordListObserver observer);

// Whether the file is a temporary file of a build (running, or killed and not settled yet), as
// its build's record and the file's identity prove: the scan of a source folder never lists one.
// Told at once for a name that is not of the temporary form.
BOOL IsBuildTemporaryFile(const char* path);

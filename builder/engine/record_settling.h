// The settling of what a killed build left in an output's folder, from its record: where each of
// its files is, which way its placing is finished (forward, the new program in place; back, the
// earlier one), what becomes of an incomplete program, and what is said of it.
#pragma once
#include <set>
#include <string>
#include "record_store.h"

class CBuildLog;

namespace buildrecords {

// What a settling knows beside the records: the calling build (whose own files, and those of the
// builds that still run, are never taken for a killed build's), what it says, and the names of
// the folder's files that it leaves or has named.
struct Settling
{
    const CBuildRecord& self;
    CString folder;      // the folder settled ("" for none)
    CBuildLog* log;
    std::set<std::string> unsettled, named;

    // Whether the calling build or a running one holds the file: it is theirs, whatever a killed
    // build's record says of its name.
    BOOL Held(const RecordedFile& file) const
    {
        return self.Holds(file.temp, file.entry.kind == CBuildRecord::kData, folder);
    }
};


// Which program a settled placing left in place, whole.
enum Whole { kWholeNone, kWholeNew, kWholeEarlier };

// How SettleRecord left a killed build's record.
enum Left
{
    kLeftNothing,    // it names no file any more: the record goes
    kLeftFiles,      // it still names files (some could not be settled, or were not to be)
    kLeftIncomplete  // its placing can be finished neither way: the program there is incomplete
};


// What SettleIncomplete says of an incomplete program that it leaves: that it is incomplete and
// must be built again, with each file that stays (kSayIncomplete); that the calling build found it
// so and makes it anew (kSayFound, where the calling build writes that program); nothing, where
// the calling build has said so already (kSayNothing).
enum Say { kSayIncomplete, kSayFound, kSayNothing };

// How SettleIncomplete left the record of an incomplete program.
enum Stays
{
    kStaysNone,        // the record goes
    kStaysIncomplete,  // the program is still incomplete, and the record names its files
    kStaysLeftovers    // the program is whole again, but files that it left could not be deleted
};

// The installation program that a killed build's files make up, as a line can name it.
CString OutputOf(const BuildRecord& record);

// Whether the record's folder is the folder (ending in a backslash), however either spells it: the
// same text, or two names of one folder, as the file system tells them apart from a folder of
// another volume that has the same serial number and index (a file of the record that is there
// is the file that the folder's name reaches). A record none of whose files is there is of every
// folder of the same serial number and index.
BOOL IsRecordOfFolder(const BuildRecord& record, const CString& folder);

// Whether the record's files are those of the output (its program or volumes), however either
// spells the folder (IsRecordOfFolder).
BOOL IsOfOutput(const BuildRecord& record, const CString& output);

// Settles the files that a killed build's record names (files in the folder only when settle is
// set); the names of the folder's files that are the build's and stay, and those named as not
// the build's, are gathered in the settling. replacing: the calling build of output has put its
// files in place. whole: which program the finished placing left in place, whole (the new one is
// said here; the earlier one by the caller, which alone knows whether it is still whole or the
// incomplete program that another killed build left); keeps: set when a data file that it names
// stays. A record of an incomplete program is left as it is, and nothing is said of it:
// SettleIncomplete does. A file that the calling build or a running one holds is neither touched
// nor named. A record of a program made whole since (kReplaced) has its leftovers deleted.
Left SettleRecord(CRecordKey& key, const BuildRecord& record, BOOL settle, const CString& output, BOOL replacing,
                  Settling& settling, Whole& whole, BOOL& keeps);

// Settles the record of an incomplete program (SettleRecord left it kLeftIncomplete). replaced:
// that program is whole again since (the calling build put its own in place, or the placing of a
// later build of it was finished forward): what the killed build left under temporary names is
// deleted, and the record goes; a file that cannot be deleted now (held open) stays, named as a
// leftover of the program that is whole, and the record keeps it alone, for a later build to
// delete. Otherwise, where none of its files is there any more, or the earlier program is back
// whole as recorded (a user's clean-up), the record goes and nothing is touched; else it stays,
// and the program is said to be incomplete as say says.
Stays SettleIncomplete(CRecordKey& key, const BuildRecord& record, BOOL replaced, Say say, Settling& settling);

}  // namespace buildrecords

// The data-area reader: the files' data behind the package header, continued in volume files
// ("setup.D01", "setup.D02", ...). It seeks to a data-area offset, reads across volume
// boundaries, opens the next volume (asking for the next disk when this run is a temporary copy)
// and keeps the windows alive while it reads. Its state lives in g_setup (state.h).
//
// The decoders pull their bytes through ReadPackageData from a PackageSource: the data area, or
// a plain file (the package file while its records are read, a downloaded web part).
#pragma once

#include <windows.h>
#include <stdint.h>

struct PackageSource {
    HANDLE file;     // a plain file; unused for the data area
    bool dataArea;   // read from the data area across its volumes
};
inline PackageSource FileSource(HANDLE file)
{
    PackageSource s = {file, false};
    return s;
}
inline PackageSource DataAreaSource()
{
    PackageSource s = {INVALID_HANDLE_VALUE, true};
    return s;
}

// Opens the program file as the data handle for the first file's data: volume 0, the volume
// path copied from the package path again, positioned behind the main file's u32 data length,
// with the header reader's start values. kStateNone, or kStateCannotOpen (error argument: the
// path).
int OpenDataArea();
// Closes the data handle (it is invalid afterwards).
void CloseDataArea();

// Positions the data area at offset, opening later volumes as needed (an offset in an earlier
// volume, or a data area not opened yet, starts from the program file: OpenDataArea; when that
// fails its error state is set). kSeekOk; kSeekCancelled
// when the user gave up at the disk prompt. A volume that is missing without a way to ask sets
// error state kStateCorrupt with the volume path as its argument and gives kSeekOk: the
// following read fails.
int SeekPackageData(uint32_t offset);

// Reads exactly count bytes: kReadOk or kReadFailed. From the data area the read runs across
// volumes; from a file it is a plain read. Window messages are processed once each 4096 bytes.
int ReadPackageData(PackageSource source, void* buffer, uint32_t count);

// Closes the data handle and opens the next volume, positioned behind its u32 piece length; the
// new data handle, or INVALID_HANDLE_VALUE (also when the user cancelled at the disk prompt:
// then the page result is Cancel, the error state kStateCancelled, the aborted flag and
// abortPending are set; the installation engine carries out the abort once the read returns).
HANDLE OpenNextVolume();

// The error state for a decoder's UnpackResult, with the error argument set: no memory ->
// kStateNoMemory (name), read error -> kStateCorrupt (name), write error -> kStateCannotWrite
// (secondName), anything else -> kStateInvalidData (name). A null name gives an empty argument.
// A read error of the data area at a volume file that could not be opened names that file.
int UnpackErrorToState(int unpackResult, const char* name, const char* secondName);

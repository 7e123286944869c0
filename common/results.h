// Named results of the routines shared by Setup and Uninstal. The numbers are the programs' own
// return conventions; giving them names keeps a file error and a decoder error from being mixed up.
#pragma once

// ReadFileBytes and WriteFileBytes.
enum FileResult {
    kFileOk = 0,
    kFileReadError = 1,   // a failed or short read
    kFileWriteError = 2,  // the write failed
    kFileDiskFull = 3,    // fewer bytes were written than asked (disk full)
};

// CreateFolderPath.
enum FolderResult {
    kFolderOk = 0,
    kFolderFailed = 1,     // a level could not be created
    kFolderNoMemory = -1,  // no working memory
};

// OpenFileHandle modes.
enum FileMode {
    kOpenRead = 0,       // read; others may read
    kOpenWrite = 1,      // write; no sharing
    kOpenReadWrite = 2,  // read and write; others may read
};

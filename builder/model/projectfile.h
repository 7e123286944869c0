// The project file (".qpj"): the stored form of a project and everything it holds.
//
// Saving always writes the current layout: the magic "Qx  ", the builder's file version and
// schema 0x2000C, then the project's fields, the wizard template and the versions. Loading reads
// every older layout too (a single-version layout 0x10000 to 0x10003, and 0x20000 to 0x2000B,
// with version records from 0x10000 and file records from 0x7000) and upgrades them field by
// field. Loading drops every version after the first and empties the fields that nothing uses
// any more (reserved strings and lists, the programs to run around removal, legacy records).
#pragma once
#include "dataarray.h"

#define PROJECT_MAGIC         0x20207851 // "Qx  "
#define PROJECT_MAGIC_V       0x20767851 // "Qxv ", read like "Qx  "
#define PROJECT_SCHEMA        0x2000C
#define VERSION_SCHEMA        0x1000E
#define FILEITEM_SCHEMA       0x700A
#define BKDBITMAP_SCHEMA      0x6001
#define INIINFO_SCHEMA        0x3001
#define REGINFO_SCHEMA        0x3002
#define FILEINFO_SCHEMA       0x3001

// The most versions a package, and so a project file, holds. A project file that counts more is
// refused with "Invalid file or format not supported." before any version is read.
#define PACKAGE_MAX_VERSIONS  16

// Width of the left column that a project's old left-pane bitmap gets in the converted template.
#define OLD_LEFT_BITMAP_WIDTH 142

// The second half of the running builder's four-part file version (third part in the high
// word, fourth in the low word); 0 when the program has no version resource.
DWORD GetBuilderFileVersion();

// Makes a project usable whatever a load left in it: exactly one version (a default one when
// the file gave none), in every version as many file lists as source folders (padded with empty
// lists or cut), known destination codes, page-order bytes 0 to 9, current version 0.
void RepairProject(CDataArray& project);

// Resets the project and reads the project file into it. Any failure is shown in a message box
// (a refused schema with its own message, a damaged or short file with the class library's
// error) and gives FALSE; the project is repaired in every case and holds what was read.
BOOL LoadProjectFile(CDataArray& project, const char* pszPath);
// Writes the project file (created anew). Errors are shown in a message box; FALSE then.
BOOL SaveProjectFile(CDataArray& project, const char* pszPath);

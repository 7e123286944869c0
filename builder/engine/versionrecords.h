// Writing a version's records: the VersionRecord with its page sequence and wizard texts, and
// the VersionUninstallData with the uninstaller's settings and registry keys.
#pragma once
#include <vector>

#include "classlib.h"
#include "data.h"
#include "dataarray.h"
#include "pack_writer.h"
#include "titlemacro.h"

// The wizard's page order for the version: the project's page order over the base order 0 to 6,
// hidden pages left out (the End page never), the Information and License pages only with a
// text, ended by 255 and filled with 0 up to 18 bytes.
void GetPageSequence(const CData& version, const CDataArray& project, BYTE sequence[18]);

// Every CR LF pair becomes a single LF.
void NormalizeLineBreaks(CString& text);

// The VersionRecord of the version.
void WriteVersionRecord(CPackWriter& writer, const CData& version, const CDataArray& project);

// The body of the UninstallSettings record: flags (wait for the before-removal program; keep
// visual styles as the wizard template does), the two offsets and their strings.
std::vector<BYTE> GetUninstallSettingsBody(const CData& version, const CInstWizTemplate& tpl);

// The RegistryList entries as (root, path) pairs: the version's keys to remove, then the entry in
// the list of installed programs. A path of 260 characters or more stops the build.
void GetRegistryListEntries(const CData& version, CDWordArray& roots, CStringArray& paths);

// The first RegistryList path of the version that the uninstaller would refuse (260 characters
// or more, as the Uninstall entry made from a long title); FALSE when there is none.
BOOL FindOverlongRegistryKey(const CData& version, CString& path);
// The message that refuses such a path of the version; for the entry made from the title, one
// that speaks of the title. Its line break separates the explanation from the text in question.
CString OverlongRegistryKeyMessage(const CData& version, const CString& path);

// The VersionUninstallData record: an unpacked UninstallSettings record and, when there are keys
// to remove, an unpacked RegistryList record, stored together as one record.
void WriteVersionUninstallData(CPackWriter& writer, const CData& version,
                               const CInstWizTemplate& tpl);

// The version's VersionRecord, then its VersionUninstallData.
void WriteVersionToPackage(CPackWriter& writer, const CData& version, const CDataArray& project);

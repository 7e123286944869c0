// The end of every installation, successful or not: kept-back files put in place or discarded,
// the plug-in told, the uninstaller completed with the lists of what was installed (its data
// ends with an end record of flags 2 only then), the product entered in the system's list of
// installed programs, the install folder recorded, the version's entries applied and the
// programs of the first moment run. And the removal of the package's other installed versions.
#pragma once

#include <windows.h>
#include <stdint.h>

// Completes the installation (called when InstallNextFile returned 0, never after AbortInstall
// alone). An installation that the user cancelled (IsInstallCancelled, also during the
// kept-back files) is aborted instead.
//
// The uninstaller: the one that this installation wrote waits under its temporary name
// (g_setup.uninstallerTemp); one that it adds to (or left unchanged) is copied to a temporary
// name first. After a successful installation that file is completed and then takes the
// uninstaller's place: at once, or, when the earlier uninstaller there is in use, at the next
// restart (the restart is then needed); where no file stood it is put in place first and
// completed there. The Uninstall key is written only for an uninstaller that was completed and
// put in place or scheduled; otherwise none is written (a key that this installation created is
// deleted again, an earlier one keeps naming the earlier uninstaller, which stays) and the rest
// of finishing runs (no error state: the product is installed). After a failure the new
// uninstaller stays only where no file stood; an earlier uninstaller is never touched.
void FinishInstall();

// Writes the FileList entry of the target path (g_setup.targetPath): its folder (relative to the
// uninstaller's folder when it lies inside it), its name and flags. kFileOk, or the failed
// write's FileResult; an entry whose fields the uninstaller could not read (260 bytes or more) is
// not written (kFileOk).
int WriteUninstallFileEntry(HANDLE file, uint8_t flags);

// Completes the uninstaller file: a FileList record of the current version's installed entries
// over the end record that closes the file, the ShortcutList of the shortcuts made, the
// version's prepared uninstall records and a final end record (flags 2). uninstallKey (may be
// null) is the key of the system's list of installed programs, and root the predefined key it
// was written under: the copied RegistryList names that root for it. false when the file does
// not end with an end record or a write fails. The shortcuts are made in every case (recorded
// only behind a written FileList).
bool CompleteUninstaller(HANDLE file, const char* uninstallKey, HKEY root);

// Runs the uninstallers ("/X") of the package's other versions that are installed.
void UninstallOtherVersions();

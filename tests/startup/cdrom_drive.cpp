/*
 * Gives MappedDrive the CD-ROM type and letters r and y.
 */
#include "cdrom_drive.h"

#include <windows.h>

CdromDrive::CdromDrive(const std::string& folder) : m_drive(folder, DRIVE_CDROM, 'r', 'y') {}

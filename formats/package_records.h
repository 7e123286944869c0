// Layouts of the package's header, version and file-entry records, and the routines with which
// the installation program reads them: offsets inside records, page layouts, wizard texts, file
// entries and their strings, the background bitmap for a screen, and data-area addressing.
// Pure byte-level code: no platform calls, no class library, no exceptions.
//
// Offsets stored in a record count from the first byte of the record's unpacked body; 0 means
// absent. They stay offsets in memory: RecordPointer and RecordString resolve them against the
// body, so the stored bytes are the same on 32-bit and 64-bit builds.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "package_format.h"

// The address of byte offset within a body of length bytes; null when the offset is 0 or lies
// outside the body.
const uint8_t* RecordPointer(const void* body, uint32_t length, uint32_t offset);
// The NUL-terminated string at offset; null when the offset is 0, lies outside the body or the
// string's NUL does not lie inside it.
const char* RecordString(const void* body, uint32_t length, uint32_t offset);
// The string at the offset stored in the u32 field at fieldOffset (null as above, and also when
// the field itself does not lie inside the body).
const char* RecordStringField(const void* body, uint32_t length, uint32_t fieldOffset);

// ---- Wizard controls and page layouts ---------------------------------------------------------

// One child control of a wizard pane, 32 bytes.
enum ControlTemplateField : uint32_t {
    kControlKind = 0,      // u16
    kControlId = 2,        // u16
    kControlStyle = 4,     // u32
    kControlExStyle = 8,   // u32
    kControlFlags = 12,    // u32; kControlEditBackground
    kControlLeft = 16,     // i32 left, top, right, bottom
    kControlTop = 20,
    kControlRight = 24,
    kControlBottom = 28,
};
const uint32_t kControlTemplateSize = 32;
// Control flag: rich text with the edit-box background, link events only.
const uint32_t kControlEditBackground = 0x1;

// One page type's layout, a 56-byte head followed by its controls.
enum PageLayoutField : uint32_t {
    kLayoutFlags = 0,
    kLayoutBackColour = 4,
    kLayoutTextColour = 8,
    kLayoutEditColour = 12,
    kLayoutLeftWidth = 16,
    kLayoutLeftColour = 20,
    kLayoutLeftBitmap = 24,    // 1-based index into WizardBitmaps, 0 = none
    kLayoutTopHeight = 28,
    kLayoutTopColour = 32,
    kLayoutTopTextColour = 36,
    kLayoutTopBitmap = 40,     // 1-based index into WizardBitmaps, 0 = none
    kLayoutMainCount = 44,     // u16
    kLayoutTopCount = 46,      // u16; 0 when the top row has height 0
    kLayoutMainOffset = 48,    // from the head's first byte; always 56
    kLayoutTopOffset = 52,     // 56 + 32 x main count; 0 when the top row has height 0
};
const uint32_t kPageLayoutHeadSize = 56;

// A colour field of a page layout holding this takes the system's colour for that part.
const uint32_t kLayoutSystemColour = 0xFFFFFFFF;

// Page layout flags (kLayoutFlags).
enum PageLayoutFlag : uint32_t {
    kLayoutLeftSeparator = 0x10,
    kLayoutLeftCentred = 0x20,
    kLayoutLeftFrame = 0x40,
    kLayoutTopSeparator = 0x100,
    kLayoutTopCentred = 0x200,
    kLayoutTopFrame = 0x400,
    kLayoutTopRightAligned = 0x800,
};

// ---- SetupSettings (id 0x1435) --------------------------------------------------------------

enum SetupSettingsField : uint32_t {
    kSettingsFlags = 0,
    kSettingsColour1 = 4,
    kSettingsColour2 = 8,
    kSettingsWizardWidth = 12,
    kSettingsWizardHeight = 16,
    kSettingsWizardFlags = 20,
    kSettingsFont = 24,          // LOGFONT, 60 bytes
    kSettingsBarColour = 84,
    kSettingsBarHeight = 88,
    kSettingsBarCount = 92,
    kSettingsBarOffset = 96,
    kSettingsAutorunRoot = 100,
    kSettingsAutorunKey = 104,
    kSettingsRequiredFile = 108,
    kSettingsDownloadBase = 112,
    kSettingsReserved = 116,     // 10 bytes
    kSettingsLayouts = 126,      // 13 x u32, the PageLayout of page types 0 to 12
};
const uint32_t kSetupSettingsHeadSize = 178;
// Wizard flags (kSettingsWizardFlags).
const uint32_t kWizardBarSeparator = 0x1;
const uint32_t kLogFontSize = 60;
const uint32_t kLayoutSlotCount = 13;

// SetupSettings flags.
enum SetupSettingsFlag : uint32_t {
    kSetupUninstallOthers = 0x1,
    kSetupFullScreen = 0x2,
    kSetupGradient = 0x4,
    kSetupMaximised = 0x8,
    kSetupCaption = 0x10,
    kSetupStretch = 0x20,
    kSetupTiled = 0x40,
    kSetupCentreHorizontally = 0x100,
    kSetupAlignRight = 0x200,
    kSetupCentreVertically = 0x1000,
    kSetupAlignBottom = 0x2000,
    kSetupSilent = 0x4000,
    kSetupSilentAsksRestart = 0x8000,
    kSetupAlwaysSet = 0x1000000,
};

// The layout of a page type: its head, with room for the head and its main-pane controls inside
// the settings body (and for the top-row controls when the head names them); null when the slot
// is 0, the page type is 13 or more, or the layout does not fit.
const uint8_t* GetPageLayout(const void* settings, uint32_t length, uint32_t pageType);
// Control i of the page's main pane (top row: topRow true), or null when i is not below the count.
const uint8_t* GetLayoutControl(const uint8_t* layout, uint32_t i, bool topRow);

// ---- WizardBitmaps (id 0x1436) --------------------------------------------------------------

// Bitmap index (1-based, as the page layouts store it): its BITMAPINFOHEADER, palette and
// pixels, and the bytes left in the record from there; null for index 0, an index above the
// count, a bitmap that was not stored (offset 0) or an offset outside the record.
const uint8_t* GetWizardBitmap(const void* bitmaps, uint32_t length, uint32_t index,
                               uint32_t* available);

// A bitmap file the builder will store: at least the 14-byte file header and a 40-byte
// BITMAPINFOHEADER with positive width and height, a bit count and compression that go together,
// and the whole colour table and pixel data (placed right after the colour table) in the file.
bool IsCompleteBitmapFile(const void* file, uint32_t length);
const uint32_t kBitmapFileHeaderSize = 14;
const uint32_t kBitmapInfoHeaderSize = 40;

// ---- Background (ids 0x1444, 0x1437, 0x143D) ------------------------------------------------

// The index of the BackgroundBitmap record meant for a screen of this size, from the body of a
// BackgroundSizes record (u32 count, then count pairs of u32 width and height): an exact fit,
// else the smallest pair that covers the screen in at least one dimension, else the largest
// pair smaller than the screen. -1 without pairs. Pairs beyond the body are not looked at.
int ChooseBackgroundBitmap(const void* sizes, uint32_t length, uint32_t screenWidth,
                           uint32_t screenHeight);

enum BackgroundTitleStyleField : uint32_t {
    kTitleShadowColour = 0,
    kTitleTextColour = 4,
    kTitleRightAligned = 8,
    kTitleFont = 12,   // LOGFONT, 60 bytes
};
const uint32_t kBackgroundTitleStyleSize = 72;

// ---- PreviewSelector (id 0x143B), PluginImage (id 0x1439) ------------------------------------

const uint32_t kPreviewSelectorSize = 4;   // u16 page type (0xFFFF whole wizard), u16 version
const uint16_t kPreviewWholeWizard = 0xFFFF;
const uint32_t kPluginImageReserved = 4;   // u32 0 in front of the library image

// A PluginImage body as Setup keeps it: with 4 bytes or more, the reserved u32 is removed by
// moving the library image down; returns the new length (a shorter body is left as it is).
uint32_t StripPluginImageReserved(uint8_t* body, uint32_t length);

// UninstallerImage: the uninstaller program with its UninstallDataOffset (the u32 behind its
// package marker) set to value; false when the image holds no marker with room for the u32.
bool SetUninstallDataOffset(void* image, uint32_t length, uint32_t value);
// An uninstaller image as the builder stores it: a Windows program (the "MZ" header whose
// e_lfanew leads to the "PE" signature inside the image) carrying the package marker, whose
// UninstallDataOffset slot holds the image's own length, since the uninstall data is appended
// right behind it.
bool IsUninstallerImage(const void* image, uint32_t length);

// ---- VersionRecord (id 0x143E) --------------------------------------------------------------

enum VersionRecordField : uint32_t {
    kVersionFlags = 0,           // u16
    kVersionPageFlags = 4,
    kVersionTitle = 12,
    kVersionName = 24,
    kVersionInstallFolder = 32,
    kVersionFolderRoot = 40,
    kVersionFolderKey = 44,
    kVersionFolderValue = 48,
    kVersionIniFile = 56,
    kVersionIniSection = 60,
    kVersionIniKey = 64,
    kVersionPageSequence = 68,   // 18 bytes
    kVersionTextGroups = 86,     // 13 x u32
    kVersionReserved = 138,      // 8 bytes
};
const uint32_t kVersionRecordHeadSize = 146;
const uint32_t kPageSequenceSize = 18;
const uint8_t kPageSequenceEnd = 255;
const uint32_t kTextGroupSlotCount = 13;
const uint32_t kWrittenTextGroupCount = 10;  // groups 0 to 9

// Version flags.
enum VersionFlag : uint16_t {
    kVersionFullSizeCheck = 0x1,
    kVersionChangeFolder = 0x2,
    kVersionWriteRegistry = 0x4,
    kVersionWriteIni = 0x8,
    kVersionAddToExisting = 0x10,
    kVersionInstalledProgramsEntry = 0x20,
    kVersionViewButton = 0x40,
    kVersionLaunchCheckBox = 0x80,
};
// Page flags (kVersionPageFlags).
enum VersionPageFlag : uint32_t {
    kPageFlagInstallingHidden = 0x20,
    kPageFlagStopBeforeEnd = 0x40,
    kPageFlagTitleInCaption = 0x20000000,
};

// Text groups.
enum TextGroupNumber : uint32_t {
    kTextGroupEnd = 6,
    kTextGroupMessages = 7,
    kTextGroupButtons = 8,
    kTextGroupUninstaller = 9,   // always empty
    kTextGroupVersionPage = 10,
};

// String index of a version's text group: "" when the group is 13 or more, its offset is 0 or
// outside the record, or index is not below its count (or the group runs past the record).
const char* GetVersionText(const void* record, uint32_t length, uint32_t group, uint32_t index);

// ---- FileEntryList (id 0x143A) ---------------------------------------------------------------

enum FileEntryField : uint32_t {
    kEntryLength = 0,        // u16
    kEntryKind = 2,          // u16; Setup keeps its EntryStatus here while installing
    kEntryIconIndex = 4,     // u16
    kEntryDataOffset = 6,
    kEntryPackedLength = 10,
    kEntryReserved = 14,     // Setup's run-time state; an index or value, never a pointer
    kEntryFileSize = 18,
    kEntryChecksum = 22,
    kEntryFlags = 26,
    kEntrySecondFlags = 30,
    kEntryFolderType = 34,
    kEntryBaseVersion = 38,  // u16
    kEntryBaseEntry = 40,
};
const uint32_t kFileEntryFixedSize = 44;
const uint32_t kFileVersionBlockSize = 20;
const uint32_t kFileTimesSize = 24;
const uint32_t kFileEntryMaxLength = 0xFFFF;
const uint32_t kFileEntryStringCount = 9;   // strings 0 to 8; string 9 only for folder type 8
const uint32_t kFolderTypeCustom = 8;

// Entry kinds.
const uint16_t kEntryKindDelta = 0x1;
const uint16_t kEntryKindUninstaller = 0x2;

// FileEntryFlags.
enum FileEntryFlag : uint32_t {
    kEntryCheckInUse = 0x1,
    kEntryCompareVersions = 0x2,
    kEntryTranslationKnown = 0x4,
    kEntryHasTimes = 0x8,
    kEntryNoCancelQuestion = 0x10,
    kEntryFromSourceFolder = 0x20,
    kEntryOnlyIfMissing = 0x40,
    kEntryNotRecorded = 0x80,
    kEntryNotInstalled = 0x100,
    kEntryFolderOnly = 0x200,
    kEntrySharedCount = 0x400,
    kEntryScreenSaver = 0x800,
    kEntryRegister = 0x1000,
    kEntryOsMask = 0xFE000,
    kEntryWebPart = 0x200000,
    kEntryMenuAllUsers = 0x400000,
    kEntryDesktopAllUsers = 0x800000,
    kEntryMomentMask = 0x7000000,
    kEntryView = 0x8000000,
    kEntryWait = 0x10000000,
    kEntryDeleteAfterRun = 0x20000000,
    kEntryAsk = 0x40000000,
    kEntryAfterRestart = 0x80000000,
};
const uint32_t kEntryMomentShift = 24;
const uint32_t kEntryVersionBlockFlags = kEntryCompareVersions | kEntryTranslationKnown;

// Second flags.
enum FileEntrySecondFlag : uint32_t {
    kEntryMenuShowMask = 0x3,
    kEntryDesktopShowMask = 0xC,
    kEntryReadOnly = 0x1000,
    kEntryRegistryScript = 0x2000,
    kEntryTypeLibrary = 0x4000,
};

// Entry strings.
enum FileEntryString : uint32_t {
    kEntryRelativePath = 0,
    kEntryMenuFolders = 1,
    kEntryMenuName = 2,
    kEntryMenuArgs = 3,
    kEntryMenuIcon = 4,
    kEntryDesktopName = 5,
    kEntryDesktopArgs = 6,
    kEntryDesktopIcon = 7,
    kEntryRunArgs = 8,
    kEntryCustomFolder = 9,
};

// The entry that follows: the entry's address plus its stored length.
const uint8_t* NextFileEntry(const uint8_t* entry);
// Offset of string 0: 44, plus the version block when the flags have 0x2 or 0x4, plus the times
// when they have 0x8.
uint32_t FileEntryStringsOffset(const uint8_t* entry);
// String n: skips the fixed part, the version block, the times and n strings.
const char* GetFileEntryString(const uint8_t* entry, uint32_t n);
// The list's entries fill the record body exactly: every entry at least as long as its fixed
// part, version block and times, its strings (9, or 10 for folder type 8) ending exactly at its
// stated length, and the last entry ending exactly at the body's end. A length that was damaged
// would otherwise let the walk go on through bytes that are not entries. The first entry (or
// null when the count is 0) is returned through first. false when an entry does not fit or bytes
// are left over.
bool CheckFileEntryList(const void* list, uint32_t length, uint32_t* count,
                        const uint8_t** first);

// ---- Data area and volumes -------------------------------------------------------------------

// Where a data-area offset lies: the piece (0 the program file, k volume k) and the file position
// inside that piece's file: behind the piece's u32 length, and in the program file behind the
// data start (the position of the main file's u32 length). pieceLengths holds L0, L1, ...; false
// when the offset lies beyond the last piece.
bool LocateDataOffset(uint32_t offset, const uint32_t* pieceLengths, uint32_t pieceCount,
                      uint32_t dataStart, uint32_t* piece, uint32_t* filePosition);
// The extension of volume k (1 to 99) as the format ".D%2.2d" gives it: ".D01", ".D02", ...;
// buffer holds at least 14 bytes.
void FormatVolumeExtension(char* buffer, uint32_t volume);

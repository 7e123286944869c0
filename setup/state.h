// The installation program's one block of global state. Every field is zero at start unless its
// comment names a default (set by InitSetupState). Each concern owns the fields of its section;
// the others read them.
#pragma once

#include <windows.h>
#include <stdint.h>

const uint32_t kMaxVersions = 16;
const uint32_t kPathSize = MAX_PATH;   // 260

// ---- Named results ------------------------------------------------------------------------

// Error states: the number of the message of InstallerMessages that reports them.
enum ErrorState {
    kStateNone = 0,
    kStateNoMemory = 12,       // "Out of memory!"
    kStateCancelled = 15,      // the user cancelled the installation
    kStateCannotOpen = 16,     // "Cannot open the following file:\n%s"
    kStateCorrupt = 18,        // "File corrupt or unreadable:\n%s"
    kStateCannotWrite = 19,    // "Cannot write to the following file:\n%s"
    kStateInvalidData = 31,    // "This file contains invalid data."
};

// Error states of the installation engine.
enum InstallErrorState {
    kStateTargetInUse = 10,    // "The following file is in use:\n\n%s\n\nPlease close it and retry."
    kStateNoSpace = 11,        // "There is not enough disk space in the target directory. ..."
    kStateCannotCreate = 17,   // "Cannot create the following file:\n%s"
    kStateDiskFull = 20,       // the disk is full while a file is written
    kStateChecksum = 21,       // "CRC error - cannot install the following file:\n%s"
    kStateAccessDenied = 22,   // "The access to the following file is denied:\n%s"
    kStateRequiredFile = 35,   // the required file named in the settings is missing
    kStateSystemError = 1000,  // the system's text for the kept error code
};

// Messages of InstallerMessages (text group 7) that are not error states.
enum InstallerMessage {
    kMessageCancelQuestion = 13,  // "...Are you sure you want to cancel?"
    kMessageInsertDisk = 28,      // "Please insert disk number %d."
};

// ReadPackageRecord.
enum RecordResult {
    kRecordOk = 0,
    kRecordReadError = 1,
    kRecordNoMemory = 5,
    kRecordDataError = 31,
};

// ReadPackageData and the data-area reader's reads.
enum ReadResult {
    kReadOk = 0,
    kReadFailed = 1,   // a failed or short read, or no next volume
};

// SeekPackageData.
enum SeekResult {
    kSeekOk = 0,
    kSeekCancelled = 15,   // the user gave up at the disk prompt
};

// The wizard's page results.
enum PageResult {
    kPageNone = 0,
    kPageNext = 1,
    kPageCancel = 2,
    kPageBack = 1045,
};

// ---- The block that a plug-in sees ------------------------------------------------------------

// Its fields in their order; those that hold a handle or a pointer are pointer-sized (u32 on the
// 32-bit build, exactly 18 u32 there).
struct PluginContext {
    HINSTANCE instance;
    HWND mainWindow;            // the background window
    HWND wizardDialog;
    uint32_t reserved1;
    uint32_t pluginDataLength;  // PluginData record (0x1446)
    uint8_t* pluginData;
    uint32_t versionCount;
    int32_t selectedVersion;    // -1 before a version is selected (set by InitSetupState)
    char* installFolder;        // -> SetupState::installFolder
    char* errorArgument;        // -> SetupState::errorArgument
    uint32_t preview;           // the package is a preview (PreviewSelector)
    uint32_t rebootNeeded;
    uint32_t silent;            // the package is marked silent and "/V" was not given
    uint32_t errorState;        // an ErrorState (or 1000 for a system error text)
    uint32_t lastSystemError;
    char* packagePath;          // -> SetupState::packagePath
    uint32_t reserved2;
    uint32_t pagePosition;      // position in the version's page sequence
};
#ifndef _WIN64
static_assert(sizeof(PluginContext) == 18 * 4, "the 32-bit plug-in context is 18 u32 fields");
#endif

// ---- The package's records, per version -------------------------------------------------------

// A record body as read (unpacked); offsets inside it stay offsets (see package_records.h).
struct RecordBlock {
    uint8_t* data;
    uint32_t length;
};

struct VersionSlot {
    RecordBlock record;          // VersionRecord (0x143E)
    RecordBlock fileList;        // FileEntryList (0x143A)
    RecordBlock uninstallData;   // VersionUninstallData (0x1445)
    RecordBlock iniEntries;      // IniEntryList (0x1440)
    RecordBlock registryEntries; // RegistryEntryList (0x1441)
    RecordBlock textFileEdits;   // TextFileEditList (0x1442)
    char* folder;                // kPathSize bytes: the version's installation folder
};

// ---- The whole state ---------------------------------------------------------------------------

struct SetupState {
    // Start-up: command line and system.
    char packagePath[kPathSize];   // the own program file, or the file named by "/S"
    uint32_t pathChecksum;
    uint32_t osMask;
    int isNT, isNT4, isVista;
    int screenWidth, screenHeight;
    int autorun;                   // "/A"
    int restartVersion;            // "/B" n (1-based), 0 = none
    int tempCopy;                  // "/DEL": running as the temporary copy; may ask for disks
    int registerUnchanged;         // "/F"
    int continueAfterErrors;       // "/R"
    int showWizard;                // "/V"
    int launch;                    // 1 at start; "/N" clears it
    int aborted;                   // the installation was cancelled or failed

    // Shared with a plug-in.
    PluginContext context;
    char installFolder[kPathSize];   // the current installation folder
    char errorArgument[kPathSize];   // replaces "%s" in the error message
    char targetPath[2 * kPathSize];  // written by ResolveTargetPath

    // The wizard.
    int pageResult;                  // a PageResult
    uint16_t previewPage;            // PreviewSelector page type, 0xFFFF the whole wizard
    uint16_t previewVersion;         // PreviewSelector version index

    // Package reader.
    char volumePath[kPathSize];      // working copy of the package path; volumes replace its extension
    uint32_t packageStart;           // file offset right behind the package marker
    uint8_t* searchBuffer;           // the marker search's buffer, kept until exit
    uint32_t searchLength;
    RecordBlock settings;            // SetupSettings (0x1435)
    RecordBlock wizardBitmaps;       // WizardBitmaps (0x1436)
    RecordBlock backgroundBitmap;    // the chosen BackgroundBitmap (0x1437)
    RecordBlock backgroundTitle;     // BackgroundTitle (0x1438)
    RecordBlock backgroundTitleStyle;// BackgroundTitleStyle (0x143D)
    RecordBlock uninstallerImage;    // UninstallerImage (0x143F)
    RecordBlock pluginImage;         // PluginImage (0x1439), without its reserved u32
    VersionSlot versions[kMaxVersions];
    const uint8_t* currentRecord;    // the current version's VersionRecord body, or null
    uint32_t currentRecordLength;
    const uint8_t* firstEntry;       // the current version's first FileEntry, or null
    uint32_t entryCount;
    uint32_t headerEnd;              // data start + 4: stub and header records of a continuation copy

    // Data-area reader.
    HANDLE dataHandle;               // INVALID_HANDLE_VALUE when closed (set by InitSetupState)
    uint32_t volumeNumber;           // 0 the program file, k volume k
    uint32_t pieceLength;            // the u32 at the start of the current piece
    uint32_t bytesRemaining;         // bytes of the current piece not yet read
    uint32_t earlierTotal;           // data-area offset of the current piece's first byte
    uint32_t dataStart;              // file offset of the main file's u32 data length
    int32_t pumpBudget;              // bytes left before window messages are processed again
    int abortPending;                // an abort asked for during a read; the engine carries it out

    // ---- Installation engine (install*.cpp, target.cpp, delta.cpp) --------------------------
    const uint8_t* installEntry;      // the entry being installed (in the version's FileEntryList)
    int32_t installIndex;            // its index; -1 before the first entry
    uint32_t installCount;           // entries of the version
    char tempPath[kPathSize];        // the temporary file being written, empty when none
    char uninstallerPath[kPathSize]; // target of the version's uninstaller entry, or empty
    char uninstallerFolder[kPathSize]; // that path up to and including its last backslash
    const uint8_t* uninstallerEntry; // the version's uninstaller entry, or null
    char uninstallerTemp[kPathSize]; // the uninstaller being completed, under its temporary name
                                     // until FinishInstall puts it in place; empty when none
    int installing;                  // set by BeginInstall, cleared by FinishInstall, AbortInstall
    int requiredFileChecked;         // the required file was found
    int folderSpaceChecked;          // install folder, free space and files in use were checked
    int writeProtectedTargets;       // an existing target is read-only (Confirmation page asks)
    int downloadPass;                // web parts are fetched before the files are installed
    const uint8_t** downloadQueue;   // web-part entries to fetch, ended by null
    uint32_t queueRead, queueWrite;  // positions in the queue
    uint32_t queuedLength;           // packed bytes queued
    uint32_t fetchedLength;          // packed bytes fetched so far
    char downloadFolder[kPathSize];
    const uint8_t* screenSaverEntry; // the last installed entry with flag 0x800
    int cancelPassthrough;           // an entry with flag 0x10 was installed
    char** keptBack;                 // per entry index: the kept-back temporary file, or null
    int targetRefusal;               // why ResolveTargetPath left the target empty (0: it did not)
    uint32_t progressPercent;        // last progress shown

    // ---- Downloads of web parts (download.cpp) -----------------------------------------------
    HMODULE internetLibrary;         // "wininet.dll", loaded at the first download
    FARPROC internetCalls[6];        // its entry points (download.cpp names them)
    void* internetSession;           // the session handle, or null
    int downloadActive;              // a transfer is running: CloseInternet waits for its end
    int internetClosePending;        // CloseInternet was asked for during a transfer

    // ---- Plug-in (plugin.cpp) ------------------------------------------------------------------
    HMODULE pluginModule;            // the loaded plug-in library, or null
    char pluginPath[kPathSize];      // its temporary file, empty when none
};

extern SetupState g_setup;

// ---- Start-up and shut-down (startup.cpp, setup.cpp) --------------------------------------------

struct StartupState {
    HMODULE richEditModule;      // "RICHED20.DLL", else "RICHED32.DLL"; may be null
    int richEdit20;              // RICHED20.DLL loaded: rich-text controls use its window class
    int packageRead;             // ReadPackageHeader succeeded: ReleasePackage frees the records
    int failed;                  // a step ends the run with exit code -1
    uint32_t runOnceCounter;     // next "QxLaunch%3.3d" number to try; shared with the delayed
                                 // registrations, which use the same RunOnce names
};
extern StartupState g_startup;

// The defaults of a fresh run: every field zero except the selected version (-1), the data
// handle (invalid), the Launch flag (1) and the context's pointers to the shared buffers.
void InitSetupState();

// ---- The wizard frame, page driver, marked-up text and background window ----------------------
// (The page result, preview page, page position, error argument, installing flag, progress
// percentage and the main window and wizard dialog handles are the fields above, the rich-edit
// flag is start-up's; the wizard's font is g_wizardFont, common/ui.h.)

struct ControlLinkTable;

struct WizardState {
    HWND topPane;
    HWND leftPane;
    HWND buttonBar;
    HWND nextButton;        // id 1 of the button bar
    HWND cancelButton;      // id 2 of the button bar
    HWND pageBody;          // the current page's body
    HBRUSH topBrush;        // each pane owns its brush
    HBRUSH leftBrush;
    HBRUSH barBrush;
    HBRUSH mainBrush;
    HBRUSH editBrush;
    int32_t pageType;       // -1 while no page runs
    uint32_t buttonMask;    // the last mask given to EnableWizardButtons
    int32_t screenCentreX;  // half the screen, set with the background window
    int32_t screenCentreY;
    HWND progressPage;      // the Installing page attached to the progress display
    HWND progressBar;
    ControlLinkTable* controlLinks;
};

extern WizardState g_wizard;

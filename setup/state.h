// The installation program's global state: one block, zero at start except where a default is
// named. Each section belongs to one concern of the program.
#pragma once

#include <windows.h>
#include <stdint.h>

struct ControlLinkTable;

// ---- Package records and run state that the wizard reads ---------------------------------------
// (Filled by the package reader, start-up and the engine.)

struct InstallerState {
    HINSTANCE instance;
    // Records of the package; each body as read, with its length.
    const uint8_t* settings;
    uint32_t settingsLength;
    const uint8_t* wizardBitmaps;
    uint32_t wizardBitmapsLength;
    const uint8_t* backgroundBitmap;      // the record chosen for this screen, or null
    uint32_t backgroundBitmapLength;
    const char* backgroundTitle;
    const uint8_t* backgroundTitleStyle;
    uint32_t backgroundTitleStyleLength;
    const uint8_t* version;                // the selected version's record
    uint32_t versionLength;
    uint16_t previewPage;                  // kPreviewWholeWizard unless a single page is previewed
    int32_t screenWidth;
    int32_t screenHeight;
    uint32_t pathChecksum;
    int32_t nt4;
    int32_t richEdit20;
    int32_t aborted;
    int32_t installing;                    // the engine turns page loops into polling loops
    uint32_t errorState;
};
extern InstallerState setup;

// ---- Wizard frame, page driver, marked-up text and background window -------------------------

struct WizardState {
    HWND mainWindow;        // the background window
    HWND dialog;            // the wizard dialog
    HWND topPane;
    HWND leftPane;
    HWND buttonBar;
    HWND nextButton;        // id 1 of the button bar
    HWND cancelButton;      // id 2 of the button bar
    HWND pageBody;          // the current page's body
    HFONT font;             // owned by the wizard dialog
    HBRUSH topBrush;        // each pane owns its brush
    HBRUSH leftBrush;
    HBRUSH barBrush;
    HBRUSH mainBrush;
    HBRUSH editBrush;
    int32_t pageType;       // -1 while no page runs
    int32_t pagePosition;   // index into the page sequence
    int32_t pageResult;     // 0 none yet, 1 Next, 1045 Back, 2 Cancel
    uint32_t buttonMask;    // last mask given to EnableWizardButtons
    int32_t screenCentreX;
    int32_t screenCentreY;
    HWND progressPage;      // the Installing page attached to the progress display
    HWND progressBar;
    uint32_t progressPercent;
    ControlLinkTable* controlLinks;
    char errorArgument[260];
};
extern WizardState wizard;

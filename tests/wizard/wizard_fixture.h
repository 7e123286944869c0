// Packages for the wizard tests: settings with the button bar and page layouts built byte by
// byte, wizard bitmaps, background records; written as an installation program with the test
// package writer and read back by the package reader into the installation program's globals.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "package_fixture.h"

const COLORREF kSystemColour = 0xFFFFFFFF;

struct FixtureControl {
    uint16_t kind;
    uint16_t id;
    uint32_t style;
    uint32_t exStyle;
    uint32_t flags;
    int32_t left, top, right, bottom;
};

struct FixturePage {
    uint32_t flags = 0xF70;
    COLORREF back = kSystemColour;
    COLORREF text = kSystemColour;
    COLORREF edit = kSystemColour;
    std::vector<FixtureControl> main;
    int32_t leftWidth = 0;
    COLORREF leftColour = kSystemColour;
    uint32_t leftBitmap = 0;
    int32_t topHeight = 0;
    COLORREF topColour = kSystemColour;
    COLORREF topText = kSystemColour;
    uint32_t topBitmap = 0;
    std::vector<FixtureControl> top;
};

struct FixtureSettings {
    uint32_t flags = 0x1000000;
    COLORREF colour1 = 0;
    COLORREF colour2 = 0;
    int32_t width = 480;
    int32_t height = 360;
    uint32_t wizardFlags = 1;
    LOGFONTA font = {};
    COLORREF barColour = kSystemColour;
    int32_t barHeight = 48;
    std::vector<FixtureControl> bar;
    std::map<int, FixturePage> pages;   // page type -> layout
};

// The usual controls: Back, Next and Cancel in the bar; title 1046 and subtitle 1047 of a top row.
std::vector<FixtureControl> StandardButtonBar(int32_t width, int32_t height);
std::vector<FixtureControl> StandardTopRow(int32_t width);
LOGFONTA ArialFont(int32_t height);
// Settings of the default size with Arial at 13 pixels and the standard button bar, no pages.
FixtureSettings StandardSettings();

std::vector<uint8_t> BuildSettings(const FixtureSettings& settings);

// A 24-bit bottom-up DIB (header and pixels) of one colour, with an optional other colour on
// its border pixels.
std::vector<uint8_t> MakeDib(int32_t width, int32_t height, COLORREF colour,
                             COLORREF border = 0xFFFFFFFF);
// The WizardBitmaps record of the DIBs (bitmap index i + 1).
std::vector<uint8_t> BuildWizardBitmaps(const std::vector<std::vector<uint8_t>>& dibs);

// The BackgroundTitleStyle record.
std::vector<uint8_t> BuildTitleStyle(COLORREF shadow, COLORREF text, bool rightAligned,
                                     const LOGFONTA& font);

// A .bmp file (14-byte file header, then the DIB), as a BackgroundBitmap record holds it.
std::vector<uint8_t> MakeBitmapFile(const std::vector<uint8_t>& dib);

// Writes the package as the program file name (in the current folder), resets the installation
// program's globals, reads the package with the package reader (false when it refuses it),
// loads rich edit 2.0 and registers the background window class (once per process).
bool LoadWizardPackage(fixture::Package& package, const char* name);
// The same for an installation program that exists already (full path).
bool ReadWizardPackage(const std::string& path);
// Destroys the background window (if any) and dispatches messages until its quit message;
// false when none arrives within two seconds.
bool DestroyMainWindowAndWait();

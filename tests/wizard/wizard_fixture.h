// Package records for the wizard tests, built byte by byte: settings with the button bar and
// page layouts, a version record with its page sequence and texts, wizard bitmaps, background
// records; and the installation program's globals pointed at them.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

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

std::vector<uint8_t> BuildSettings(const FixtureSettings& settings);

// A version record: page flags, page sequence (up to 17 types; 255 is added) and text groups
// (group -> strings).
std::vector<uint8_t> BuildVersion(uint32_t pageFlags, const std::vector<uint8_t>& sequence,
                                  const std::map<int, std::vector<std::string>>& groups);

// A 24-bit bottom-up DIB (header and pixels) of one colour, with an optional other colour on
// its border pixels.
std::vector<uint8_t> MakeDib(int32_t width, int32_t height, COLORREF colour,
                             COLORREF border = 0xFFFFFFFF);
// The WizardBitmaps record of the DIBs (bitmap index i + 1).
std::vector<uint8_t> BuildWizardBitmaps(const std::vector<std::vector<uint8_t>>& dibs);

// The BackgroundTitleStyle record.
std::vector<uint8_t> BuildTitleStyle(COLORREF shadow, COLORREF text, bool rightAligned,
                                     const LOGFONTA& font);

// Everything a wizard run reads, kept alive for the globals that point into it.
struct WizardFixture {
    std::vector<uint8_t> settings;
    std::vector<uint8_t> version;
    std::vector<uint8_t> bitmaps;
    std::vector<uint8_t> background;   // a BackgroundBitmap record: 14-byte file header, DIB
    std::string title;
    std::vector<uint8_t> titleStyle;
};

// Points the installation program's globals at the fixture, resets the wizard's state and
// registers the background window class (once per process).
void InstallFixture(const WizardFixture& fixture, uint16_t previewPage = 0xFFFF);
// Destroys the background window (if any) and dispatches until its quit message.
void CloseMainWindow();

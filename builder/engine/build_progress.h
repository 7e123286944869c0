// Where a build shows its progress: the main window's status bar when the application has one,
// and a display hook through which a caller without windows follows the build.
#pragma once
#include <windows.h>

class CBuilder;

// The status bar whose first pane receives the progress bar and the percent text; NULL (the
// default) while the application has no main window.
void SetBuildStatusBar(HWND hStatusBar);
HWND GetBuildStatusBar();

// Called whenever the shown position changes (0..10000), after the controls are updated.
typedef void (*BuildProgressDisplay)(CBuilder* builder, int position, void* user);
void SetBuildProgressDisplay(BuildProgressDisplay display, void* user);

// The percent text of a position: "%2.2d.%2.2d %%" of position / 100 and position % 100.
void FormatProgressPercent(int position, char* text, int size);

// The position at the fraction done of the range [start, end): start + (end - start) * done /
// size, truncated, at most 10000; end when size is 0.
int ProgressPosition(int start, int end, uint32_t done, uint32_t size);

// Removal of the recorded shortcuts and of the folders that held them.
#pragma once

// Deletes every recorded shortcut (in its folder, and in the second folder where the system
// saved it there instead). Moves the progress after each entry.
void RemoveShortcuts();
// Removes each shortcut's folder and, up to its levels count, the folders above it, each only
// when it is empty; stops at a protected folder. Moves the progress after each entry.
void RemoveShortcutFolders();

// Deletion of the uninstaller's own file and folder after it has ended.
#pragma once

#include <stddef.h>

// How often the batch file tries to delete the uninstaller (about a second apart) before it
// gives up on a file that cannot be deleted.
const int kSelfDeleteTries = 30;

// The batch text that deletes the program file as soon as it is free (at most kSelfDeleteTries
// tries), then removes the folder (when empty) and deletes the batch file itself. Every path is
// quoted and its '%' doubled. False when the text does not fit into size bytes.
bool FormatSelfDeleteBatch(char* text, size_t size, const char* program, const char* folder,
                           const char* batch);

// Writes that batch file for the own file and the install folder into the temporary folder and
// starts it, hidden, through the command interpreter named by COMSPEC (cmd.exe without one;
// command.com on Windows 95). Nothing happens when no batch file can be made.
void DeleteSelf();

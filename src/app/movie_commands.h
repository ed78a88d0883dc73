#pragma once
// The Tools > Movie commands and the File menu's Reset, without a toolkit: each command and
// the update that enables or checks its item go into the window's command table, so menus,
// keys and tests reach the same code. Every command drives the movie engine; nothing here
// keeps movie state of its own except the read-only choice of the next movie.

#include "app/command_hooks.h"
#include "app/command_table.h"

// The read-only choice for the next movie played from the Play Movie dialog; the
// "Read-Only Mode" item shows it as its check mark while no movie is open.
extern bool nextMovieReadOnly;

// Adds the movie commands to the table; the Play Movie and Record Movie dialogs come from
// the hooks.
void addMovieCommands(CommandTable& table, const CommandHooks& hooks);

// Reset with a game loaded: a movie that plays restarts (XOR edit mode instead puts
// the reset into the movie input), a movie that records stores the reset in its next frame;
// without a movie, or with a finished one, the machine resets at once and "Reset" shows.
void resetGameCommand();

#pragma once
// The main window's commands as data: an id or a range of ids maps to what the command does
// and to the update that enables, checks or renames its menu item. Menus, keys and tests all
// reach a command through the same table; a command runs only when its update leaves it
// enabled, and an id nobody registered reports disabled. The table also knows which items
// carry a check or radio mark, so the window builds them checkable without a list of its own.
//
// A new command: its id is named in command_ids.h; its rules go into its menu's
// *_commands.cpp (add / addToggle / addChoice, with kNeedsGame and kCheckable as needed),
// registered by that file's add...Commands(table, hooks); whatever it asks of the user or
// the window goes through a CommandHooks member (command_hooks.h), which the window answers
// in MainWndHooks.cpp and tests/app/recording_hooks.h records. A dialog has its own file
// pair in src/app/dialogs and calls applyDialogTexts once built; nothing needs preparing
// before it is shown modally (the application's modal hook does that for every dialog).

#include <functional>
#include <string>
#include <vector>

#include "gba/types.h"

struct CommandUiState {
    bool enabled = true;
    bool checked = false;
    bool hasText = false; // the update renamed the item (the window adds the shortcut text)
    std::string text;
    void setText(std::string t) {
        text = std::move(t);
        hasText = true;
    }
};

// Registration options, or-ed together.
enum CommandOption : unsigned {
    kCommandPlain = 0,
    kNeedsGame = 1u << 0, // disabled (and refused) while no game is loaded
    kCheckable = 1u << 1, // the item carries a check or radio mark
};

class CommandTable {
public:
    using Execute = std::function<void(int id)>;
    using Update = std::function<void(int id, CommandUiState& state)>;
    using After = std::function<void()>;

    // A later registration of an id wins over an earlier one.
    void add(int id, Execute execute, Update update = {}, unsigned options = kCommandPlain);
    void addRange(int first, int last, Execute execute, Update update = {},
                  unsigned options = kCommandPlain);
    // A checkable item over a flag: the command flips the flag, then runs `after`; the mark
    // shows the flag.
    void addToggle(int id, bool& flag, After after = {}, unsigned options = kCommandPlain);
    void addToggle(int id, u8& flag, After after = {}, unsigned options = kCommandPlain);
    // A radio item: the command stores `value` in `field`, then runs `after`; the mark shows
    // field == value.
    void addChoice(int id, int& field, int value, After after = {},
                   unsigned options = kCommandPlain);

    bool handles(int id) const;
    // The item's state: disabled for an id without a command, else what the update says
    // (enabled and unchecked without one), disabled too while a game-gated command has no
    // game.
    CommandUiState update(int id) const;
    // Runs the command when its update leaves it enabled; true when it ran.
    bool execute(int id) const;
    // True when the item of the id carries a check or radio mark.
    bool isCheckable(int id) const;

private:
    struct Entry {
        int first, last;
        Execute execute;
        Update update;
        unsigned options;
    };
    const Entry* find(int id) const;
    std::vector<Entry> entries_;
};

#pragma once
// The main window's commands as data: an id or a range of ids maps to what the command does
// and to the update that enables, checks or renames its menu item. Menus, keys and tests all
// reach a command through the same table; a command runs only when its update leaves it
// enabled, and an id nobody registered reports disabled.

#include <functional>
#include <string>
#include <vector>

struct CommandUiState {
    bool enabled = true;
    bool checked = false;
    bool hasText = false; // the update renamed the item
    std::string text;
    void setText(std::string t) {
        text = std::move(t);
        hasText = true;
    }
};

class CommandTable {
public:
    using Execute = std::function<void(int id)>;
    using Update = std::function<void(int id, CommandUiState& state)>;

    // A later registration of an id wins over an earlier one.
    void add(int id, Execute execute, Update update = {});
    void addRange(int first, int last, Execute execute, Update update = {});

    bool handles(int id) const;
    // The item's state: disabled for an id without a command, else what the update says
    // (enabled and unchecked without one).
    CommandUiState update(int id) const;
    // Runs the command when its update leaves it enabled; true when it ran.
    bool execute(int id) const;

private:
    struct Entry {
        int first, last;
        Execute execute;
        Update update;
    };
    const Entry* find(int id) const;
    std::vector<Entry> entries_;
};

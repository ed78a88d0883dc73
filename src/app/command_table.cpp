/*
 * Keeps commands as id ranges in the order they were registered. The add functions end in
 * addRange, and the queries go through find, which searches from the newest entry back. execute
 * consults update first, so a disabled command is refused however it was reached. Toggles and
 * choices hold references to their flag or field, which must outlive the table.
 */
#include "app/command_table.h"

#include "services/system.h"

void CommandTable::add(int id, Execute execute, Update update, unsigned options) {
    addRange(id, id, std::move(execute), std::move(update), options);
}

void CommandTable::addRange(int first, int last, Execute execute, Update update, unsigned options) {
    entries_.push_back({first, last, std::move(execute), std::move(update), options});
}

void CommandTable::addToggle(int id, bool& flag, After after, unsigned options) {
    add(
        id,
        [&flag, after](int) {
            flag = !flag;
            if (after) after();
        },
        [&flag](int, CommandUiState& s) { s.checked = flag; }, options | kCheckable);
}

void CommandTable::addToggle(int id, u8& flag, After after, unsigned options) {
    add(
        id,
        [&flag, after](int) {
            // A nonzero value counts as set: 5 becomes 0, then 1.
            flag = flag ? 0 : 1;
            if (after) after();
        },
        [&flag](int, CommandUiState& s) { s.checked = flag != 0; }, options | kCheckable);
}

void CommandTable::addChoice(int id, int& field, int value, After after, unsigned options) {
    add(
        id,
        [&field, value, after](int) {
            field = value;
            if (after) after();
        },
        [&field, value](int, CommandUiState& s) { s.checked = field == value; },
        options | kCheckable);
}

const CommandTable::Entry* CommandTable::find(int id) const {
    // With 10-20 registered first and 15 later, 15 finds the later entry and 16 the range. An
    // entry without an execute function is skipped, so an older one behind it still answers.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (id >= it->first && id <= it->last && it->execute) return &*it;
    return nullptr;
}

bool CommandTable::handles(int id) const {
    return find(id) != nullptr;
}

CommandUiState CommandTable::update(int id) const {
    CommandUiState state;
    const Entry* e = find(id);
    if (!e) {
        state.enabled = false;
        return state;
    }
    if (e->update) e->update(id, state);
    // Comes after the entry's own update, so that one cannot enable a command that lacks its game.
    if ((e->options & kNeedsGame) && !romLoaded) state.enabled = false;
    return state;
}

bool CommandTable::execute(int id) const {
    const Entry* e = find(id);
    if (!e || !update(id).enabled) return false;
    e->execute(id);
    return true;
}

bool CommandTable::isCheckable(int id) const {
    const Entry* e = find(id);
    return e && (e->options & kCheckable);
}

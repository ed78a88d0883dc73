#include "app/command_table.h"

void CommandTable::add(int id, Execute execute, Update update) {
    addRange(id, id, std::move(execute), std::move(update));
}

void CommandTable::addRange(int first, int last, Execute execute, Update update) {
    entries_.push_back({first, last, std::move(execute), std::move(update)});
}

const CommandTable::Entry* CommandTable::find(int id) const {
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
    return state;
}

bool CommandTable::execute(int id) const {
    const Entry* e = find(id);
    if (!e || !update(id).enabled) return false;
    e->execute(id);
    return true;
}

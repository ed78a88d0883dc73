/*
 * Routes the two RAM tool commands to hooks that each handler holds by copy, where an unset hook
 * does nothing, and opens the watch window before loading a dropped list.
 */
#include "app/ram_tool_commands.h"

#include "app/command_ids.h"
#include "app/ram_watch.h"
#include "services/system.h"

void addRamToolCommands(CommandTable& c, const CommandHooks& hooks) {
    c.add(cmd::RamSearch, [hooks](int) {
        if (hooks.openRamSearch) hooks.openRamSearch();
    });
    c.add(cmd::RamWatch, [hooks](int) {
        if (hooks.openRamWatch) hooks.openRamWatch();
    });
}

bool openDroppedWatchList(const std::string& path) {
    if (!romLoaded) return false;
    const CommandHooks& hooks = installedCommandHooks();
    if (hooks.openRamWatch) hooks.openRamWatch();
    return loadWatchFile(true, path);
}

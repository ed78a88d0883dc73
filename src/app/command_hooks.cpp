/*
 * Lets shell code that calls plain function pointers reach the std::function members of one
 * CommandHooks struct. Installing keeps a copy of the struct in `installed` and points a shell
 * hook at its forwarder here when the matching member is set, at null otherwise. The forwarders
 * look the member up in that copy at call time.
 */
#include "app/command_hooks.h"

#include "app/ArchiveFile.h"
#include "app/drivers/DisplayShared.h"
#include "app/game_files.h"
#include "app/language.h"
#include "app/rom_session.h"

namespace {

CommandHooks installed; // not saved: the window's hooks while it exists

int chooseArchiveMember(const ArchiveFile& file, const std::vector<ArchiveCandidate>& candidates) {
    return installed.chooseArchiveMember(file, candidates);
}
bool archiveWarning(const std::string& text, const std::string& caption, bool okCancel) {
    return installed.archiveWarning(text, caption, okCancel);
}
bool chooseLanguage() {
    return installed.chooseLanguage();
}
void reloadMenu() {
    installed.reloadMenu();
}
void redraw() {
    installed.redraw();
}
int chooseCodeFileGame(const std::string& path, int gameCount) {
    return installed.chooseCodeFileGame(path, gameCount);
}
PackedScreenMode pickDirectDrawMode(DisplayDriverGuid** driver) {
    return installed.pickDirectDrawMode(driver);
}

} // namespace

void installCommandHooks(const CommandHooks& hooks) {
    // Copied before the pointers are set, so a forwarder reached through them finds its member
    // filled.
    installed = hooks;
    archiveMemberChooser = hooks.chooseArchiveMember ? chooseArchiveMember : nullptr;
    archiveWarningBox = hooks.archiveWarning ? archiveWarning : nullptr;
    languageChooser = hooks.chooseLanguage ? chooseLanguage : nullptr;
    menuReloader = hooks.reloadMenu ? reloadMenu : nullptr;
    romSessionHooks.redraw = hooks.redraw ? redraw : nullptr;
    codeFileGameChooser = hooks.chooseCodeFileGame ? chooseCodeFileGame : nullptr;
    displaySettings.pickDirectDrawMode = hooks.pickDirectDrawMode ? pickDirectDrawMode : nullptr;
}

void clearCommandHooks() {
    // An empty struct fails the tests above, which nulls the pointers and empties the stored copy
    // as well.
    installCommandHooks({});
}

const CommandHooks& installedCommandHooks() {
    return installed;
}

#include "app/help_commands.h"

#include "app/command_ids.h"

void addHelpCommands(CommandTable& c, const CommandHooks& hooks) {
    // The address is the build's; the desktop's opener shows it, the result is not checked.
    c.add(cmd::Faq, [hooks](int) {
        if (hooks.openFaqPage) hooks.openFaqPage();
    });
    c.add(cmd::BugReport, [hooks](int) {
        if (hooks.showDialog) hooks.showDialog(CommandDialog::BugReport);
    });
    c.add(cmd::About, [hooks](int) {
        if (hooks.showDialog) hooks.showDialog(CommandDialog::About);
    });
}

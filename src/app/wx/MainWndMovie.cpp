// The main window's Tools > Movie commands: the command table gets them from the toolkit-free
// movie commands; the window only supplies the two dialogs.
#include "app/dialogs/MovieCreate.h"
#include "app/dialogs/MovieOpen.h"
#include "app/movie_commands.h"
#include "app/wx/MainWnd.h"

void MainWnd::registerMovieCommands() {
    MovieCommandHooks hooks;
    hooks.openPlayMovieDialog = [this] {
        prepareForDialog();
        MovieOpen dialog(this);
        dialog.ShowModal();
    };
    hooks.openRecordMovieDialog = [this] {
        prepareForDialog();
        MovieCreate dialog(this);
        dialog.ShowModal();
    };
    addMovieCommands(commands, hooks);
    for (int id : movieCheckItemIds())
        checkItems_.insert(id);
}

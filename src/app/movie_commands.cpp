/*
 * Binds the movie menu's commands to the movie engine, each with a handler and, where needed, a
 * function that sets its enabled and checked state. addMovieCommands fills the table, and the
 * lambdas then read the engine's state each time they run, so the menu follows the movie without
 * being told of changes. The helpers above it add the checks and messages for the user. The reset
 * command stands apart because a movie changes what a reset means.
 */
#include "app/movie_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/language.h"
#include "gba/machine_ops.h"
#include "services/movie/movie_editing.h"
#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/system.h"

bool nextMovieReadOnly = true; // not saved: chosen in the Play Movie dialog each time

namespace {

void message(const char* text) {
    postScreenMessage(0, text, 3000);
}

bool gameLoaded() {
    return romLoaded != 0;
}

// The conversion of a revision-0 movie; returns the engine's result after reporting a
// movie too new to convert.
int convertOpenMovie() {
    const int rc = upgradeMovieRevision();
    if (rc == -2)
        showErrorBox(0, "Cannot convert from ZUF revision %u", unsigned(getMovieRevision()));
    return rc;
}

void resumeOrExitRecording() {
    // Recording is tested first, so this command acts as a switch: it leaves recording if one
    // runs, and otherwise tries to enter it at the current frame.
    if (isMovieRecording()) {
        // Recording stops and the movie plays on read-only from this frame.
        resumeMoviePlayback();
    } else if (isMovieFrameInRange()) {
        // Counts a re-record; a movie whose file is read-only says it cannot be toggled.
        resumeMovieRecording();
    } else {
        message("Cannot resume recording now");
    }
}

void editOneFrame(bool insert) {
    if (isMovieReadOnly()) {
        message("Cannot operate on this mode");
        return;
    }
    // Only the newer-revision result is reported here; other results pass without a message.
    const int rc = insert ? insertMovieFrame() : deleteMovieFrame();
    if (rc == kMovieEditNewerRevision)
        showErrorBox(0, "Cannot convert from ZUF revision %u", unsigned(getMovieRevision()));
}

void truncateOpenMovie() {
    if (isMovieReadOnly()) {
        message("Cannot truncate movie on this mode");
        return;
    }
    truncateMovie();
}

} // namespace

// With a movie active the reset goes through the movie: normal playback starts over, while
// recording and XOR mode request a reset from the engine. The machine is reset directly only when
// no movie plays or records.
void resetGameCommand() {
    if (!gameLoaded()) return;
    if (isMoviePlaying()) {
        if (isMovieXorMode())
            requestMovieReset();
        else
            restartMoviePlayback();
    } else if (isMovieRecording()) {
        requestMovieReset();
    } else {
        if (activeMachine.reset) activeMachine.reset();
        message(loadResourceString(75).c_str());
    }
}

void addMovieCommands(CommandTable& c, const CommandHooks& hooks) {
    const auto whenActive = [](int, CommandUiState& s) { s.enabled = isMovieActive(); };
    const auto never = [](int, CommandUiState& s) { s.enabled = false; };
    // The hooks are copied into each handler, so the caller's object may go away after this call.
    // A missing showDialog makes the command do nothing.
    const auto dialog = [hooks](CommandDialog which) {
        return [hooks, which](int) {
            if (hooks.showDialog) hooks.showDialog(which);
        };
    };

    c.add(cmd::PlayMovie, dialog(CommandDialog::PlayMovie), {}, kNeedsGame);
    c.add(cmd::RecordNewMovie, dialog(CommandDialog::RecordMovie), {}, kNeedsGame);
    c.add(
        cmd::WatchFromBeginning, [](int) { restartMoviePlayback(); }, whenActive);
    c.add(
        cmd::ResumeExitRecording, [](int) { resumeOrExitRecording(); }, whenActive);
    c.add(
        cmd::MovieReadOnly, [](int) { toggleMovieReadOnly(); },
        [](int, CommandUiState& s) {
            s.enabled = isMovieActive();
            // Without a movie the mark shows the setting for the next one, though the entry is
            // disabled. With a movie it shows that movie's own flag.
            s.checked = isMovieActive() ? currentMovie.readOnly != 0 : nextMovieReadOnly;
        },
        kCheckable);

    c.add(
        cmd::NextEditMode, [](int) { cycleMovieEditMode(); }, whenActive);
    c.addRange(
        cmd::EditModeDiscard, cmd::EditModeXor,
        [](int id) { setMovieEditMode(MovieEditMode(id - cmd::EditModeDiscard)); },
        [](int id, CommandUiState& s) {
            s.enabled = id != cmd::EditModeInsert && isMovieActive();
            s.checked =
                isMovieActive() && getMovieEditMode() == MovieEditMode(id - cmd::EditModeDiscard);
        },
        kCheckable);

    c.addToggle(cmd::MovieEndPause, movieOnEndPause);
    // These four write different values to one variable, so choosing one replaces another. Pausing
    // at the end has its own variable.
    const struct {
        int id;
        MovieEndBehaviour behaviour;
    } endChoices[] = {{cmd::MovieEndClose, MOVIE_END_STOP},
                      {cmd::MovieEndWatchAgain, MOVIE_END_RESTART},
                      {cmd::MovieEndAppend, MOVIE_END_APPEND},
                      {cmd::MovieEndLeaveOpen, MOVIE_END_KEEP}};
    for (const auto& choice : endChoices)
        c.addChoice(choice.id, movieOnEndBehavior, choice.behaviour);

    c.add(
        cmd::StopMovie,
        [](int) {
            // whenActive only sets the state of the entry. This check keeps the message from
            // appearing when the handler runs without a movie.
            if (!isMovieActive()) return;
            setMovieMode(MOVIE_INACTIVE);
            message("Movie stop");
        },
        whenActive, kNeedsGame);

    c.add(
        cmd::ConvertMovie,
        [](int) {
            const int rc = convertOpenMovie();
            // For -2 convertOpenMovie has already shown an error box, so a second message is left
            // out.
            if (rc != -2) message(rc == 1 ? "Movie converted" : "Nothing to convert");
        },
        whenActive);
    c.addToggle(cmd::AutoConvertMovie, autoConvertMovieWhenPlaying, [] {
        // Switching the option off converts nothing; while it is on, the open movie is converted
        // at once.
        if (!autoConvertMovieWhenPlaying) return;
        const int rc = convertOpenMovie();
        if (rc != -2) message(rc == 1 ? "Movie converted" : "Auto movie conversion enabled");
    });
    c.add(
        cmd::FixMovieHeader, [](int) { repairMovieHeader(); }, whenActive);
    c.add(
        cmd::InsertMovieFrame, [](int) { editOneFrame(true); }, whenActive);
    c.add(
        cmd::DeleteMovieFrame, [](int) { editOneFrame(false); }, whenActive);
    c.add(
        cmd::InsertMovieFrames, [](int) {}, never);
    c.add(
        cmd::DeleteMovieFrames, [](int) {}, never);
    c.add(
        cmd::TruncateMovie, [](int) { truncateOpenMovie(); }, whenActive);
    c.addToggle(cmd::AssociateMovieWithStates, appCore.asscWithSaveState);
}

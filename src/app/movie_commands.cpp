#include "app/movie_commands.h"

#include "app/AppCore.h"
#include "app/language.h"
#include "gba/machine_ops.h"
#include "services/movie/movie_editing.h"
#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/system.h"

bool nextMovieReadOnly = true; // not saved: chosen in the Play Movie dialog each time

namespace {

constexpr int kPlayMovie = 40253;
constexpr int kWatchFromBeginning = 40387;
constexpr int kRecordMovie = 40251;
constexpr int kResumeExitRecording = 40388;
constexpr int kReadOnlyMode = 40385;
constexpr int kNextEditMode = 42441;
constexpr int kDiscardMode = 42442;   // .. 42445: the edit modes in their order
constexpr int kInsertMode = 42444;    // the engine reserves insert mode: never chosen here
constexpr int kEndPause = 40487;      // When Movie Ends
constexpr int kEndCloseMovie = 40490; // movieOnEndBehavior 0
constexpr int kEndWatchAgain = 40488; // 1
constexpr int kEndAppend = 40489;     // 2
constexpr int kEndLeaveOpen = 40491;  // 3
constexpr int kStopMovie = 40254;
constexpr int kConvertMovie = 40501;
constexpr int kAutoConvert = 40541;
constexpr int kFixHeader = 40507;
constexpr int kInsertFrame = 42450;
constexpr int kDeleteFrame = 42451;
constexpr int kInsertFrames = 42452; // not offered
constexpr int kDeleteFrames = 42453; // not offered
constexpr int kTruncateMovie = 40504;
constexpr int kAssociateWithStates = 42412;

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

const std::vector<int>& movieCheckItemIds() {
    static const std::vector<int> ids = {// not saved: constant
                                         kReadOnlyMode,  kDiscardMode,     kDiscardMode + 1,
                                         kInsertMode,    kDiscardMode + 3, kEndPause,
                                         kEndCloseMovie, kEndWatchAgain,   kEndAppend,
                                         kEndLeaveOpen,  kAutoConvert,     kAssociateWithStates};
    return ids;
}

void addMovieCommands(CommandTable& c, const MovieCommandHooks& hooks) {
    const auto whenGame = [](int, CommandUiState& s) { s.enabled = gameLoaded(); };
    const auto whenActive = [](int, CommandUiState& s) { s.enabled = isMovieActive(); };
    const auto never = [](int, CommandUiState& s) { s.enabled = false; };

    c.add(
        kPlayMovie,
        [hooks](int) {
            if (hooks.openPlayMovieDialog) hooks.openPlayMovieDialog();
        },
        whenGame);
    c.add(
        kRecordMovie,
        [hooks](int) {
            if (hooks.openRecordMovieDialog) hooks.openRecordMovieDialog();
        },
        whenGame);
    c.add(
        kWatchFromBeginning, [](int) { restartMoviePlayback(); }, whenActive);
    c.add(
        kResumeExitRecording, [](int) { resumeOrExitRecording(); }, whenActive);
    c.add(
        kReadOnlyMode, [](int) { toggleMovieReadOnly(); },
        [](int, CommandUiState& s) {
            s.enabled = isMovieActive();
            s.checked = isMovieActive() ? currentMovie.readOnly != 0 : nextMovieReadOnly;
        });

    c.add(
        kNextEditMode, [](int) { cycleMovieEditMode(); }, whenActive);
    c.addRange(
        kDiscardMode, kDiscardMode + 3,
        [](int id) { setMovieEditMode(MovieEditMode(id - kDiscardMode)); },
        [](int id, CommandUiState& s) {
            s.enabled = id != kInsertMode && isMovieActive();
            s.checked = isMovieActive() && getMovieEditMode() == MovieEditMode(id - kDiscardMode);
        });

    c.add(
        kEndPause, [](int) { movieOnEndPause = movieOnEndPause ? 0 : 1; },
        [](int, CommandUiState& s) { s.checked = movieOnEndPause != 0; });
    const struct {
        int id;
        MovieEndBehaviour behaviour;
    } endChoices[] = {{kEndCloseMovie, MOVIE_END_STOP},
                      {kEndWatchAgain, MOVIE_END_RESTART},
                      {kEndAppend, MOVIE_END_APPEND},
                      {kEndLeaveOpen, MOVIE_END_KEEP}};
    for (const auto& choice : endChoices) {
        const s32 value = choice.behaviour;
        c.add(
            choice.id, [value](int) { movieOnEndBehavior = value; },
            [value](int, CommandUiState& s) { s.checked = movieOnEndBehavior == value; });
    }

    c.add(
        kStopMovie,
        [](int) {
            if (!isMovieActive()) return;
            setMovieMode(MOVIE_INACTIVE);
            message("Movie stop");
        },
        [](int, CommandUiState& s) { s.enabled = gameLoaded() && isMovieActive(); });

    c.add(
        kConvertMovie,
        [](int) {
            const int rc = convertOpenMovie();
            if (rc != -2) message(rc == 1 ? "Movie converted" : "Nothing to convert");
        },
        whenActive);
    c.add(
        kAutoConvert,
        [](int) {
            autoConvertMovieWhenPlaying = autoConvertMovieWhenPlaying ? 0 : 1;
            if (!autoConvertMovieWhenPlaying) return;
            const int rc = convertOpenMovie();
            if (rc != -2) message(rc == 1 ? "Movie converted" : "Auto movie conversion enabled");
        },
        [](int, CommandUiState& s) { s.checked = autoConvertMovieWhenPlaying != 0; });
    c.add(
        kFixHeader, [](int) { repairMovieHeader(); }, whenActive);
    c.add(
        kInsertFrame, [](int) { editOneFrame(true); }, whenActive);
    c.add(
        kDeleteFrame, [](int) { editOneFrame(false); }, whenActive);
    c.add(
        kInsertFrames, [](int) {}, never);
    c.add(
        kDeleteFrames, [](int) {}, never);
    c.add(
        kTruncateMovie, [](int) { truncateOpenMovie(); }, whenActive);
    c.add(
        kAssociateWithStates, [](int) { appCore.asscWithSaveState = !appCore.asscWithSaveState; },
        [](int, CommandUiState& s) { s.checked = appCore.asscWithSaveState; });
}

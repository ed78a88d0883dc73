/*
 * Takes a dropped movie from file name to playback. The header is read first, since it decides
 * which kind of game to ask for; the loaded game is then compared with the movie until it matches
 * or the user gives an answer that ends the loop, and movie_dialogs does the actual start.
 */
#include "app/movie_drop_commands.h"

#include "app/AppCore.h"
#include "app/emulation_commands.h"
#include "app/file_commands.h"
#include "app/movie_dialogs.h"
#include "app/rom_session.h"
#include "services/movie/movie_engine.h"
#include "services/shell_services.h"
#include "services/system.h"

// Lowers ASCII letters only, on a copy: "GAME.ZUF" counts. Names under four characters are refused
// before substr could start out of range.
bool isMovieFile(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext == ".zuf";
}

std::string romMismatchQuestion(const MovieFileInfo& info) {
    const PlayMovieView view = describeMovieFile(info);
    return view.movieRomLine + "\n" + view.yourRomLine + "\nstill want to play the movie?";
}

bool playDroppedMovie(const CommandHooks& hooks, const std::string& path) {
    MovieFileInfo info;
    if (readMovieFileInfo(path.c_str(), &info) != kMovieHeaderOk) return false;
    // A GBA movie says so in bit 0 of its system flags; any other is a Game Boy movie.
    const bool gameBoyMovie = !(info.header.systemFlags & 1);
    if (!romLoaded) {
        if (!chooseRomFile(hooks, gameBoyMovie) || !openRomFile(false)) return false;
    }
    while (!movieRomMatches(info)) {
        const RomMismatchAnswer answer =
            hooks.askAbortRetryIgnore
                ? hooks.askAbortRetryIgnore(romMismatchQuestion(info), "ROM Mismatch")
                : RomMismatchAnswer::Abort;
        if (answer == RomMismatchAnswer::Ignore) break;
        if (answer == RomMismatchAnswer::Abort) return false;
        if (!chooseRomFile(hooks, gameBoyMovie)) return false;
        // Stopped only once a new game has been picked, so cancelling the file choice leaves the
        // open movie running.
        if (isMovieActive()) {
            setMovieMode(MOVIE_INACTIVE);
            postScreenMessage(0, "Movie stop", 3000);
        }
        if (!openRomFile(false)) return false;
    }
    // Play Movie's own road: the BIOS the movie needs, the engine's start and its errors.
    PlayMovieForm form;
    form.physicalPath = form.logicalName = path;
    form.readOnly = true;
    // Handing back the texts exactly as read makes startPlaybackFromForm see no edit and keep the
    // file's own metadata bytes.
    form.author = movieMetadataAuthor(info.metadata);
    form.description = movieMetadataDescription(info.metadata);
    return startPlaybackFromForm(form, [&hooks] { chooseBiosFileCommand(hooks); });
}

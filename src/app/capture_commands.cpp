/*
 * Starts and stops the AVI and WAV recordings and ties them to menu commands. The two recording
 * commands look at a flag in appCore to decide whether to start or stop, and the same flag picks
 * the menu text. The start and stop routines keep three things in step: that flag, the recorder
 * behind shellPorts, and soundRecordingActive, which noteRecordingsChanged works out afresh after
 * a change.
 */
#include "app/capture_commands.h"

#include "app/AppCore.h"
#include "app/command_ids.h"
#include "app/frame_services.h"
#include "app/game_files.h"
#include "app/language.h"
#include "app/shell_ports.h"
#include "services/movie/movie_engine.h"
#include "services/sound_output.h"
#include "services/system.h"

namespace {

FileChoice recordingFileChoice(const char* directoryKey, const char* suffix, int filterId,
                               int titleId, const char* defaultExtension) {
    FileChoice choice;
    choice.initialName = buildGameFilePath(recordingBaseName(), directoryKey, suffix);
    choice.filterId = filterId;
    choice.filterIndex = 1;
    choice.defaultExtension = defaultExtension;
    // The same suffix ends the proposed name, so the proposal fits the extension offered.
    choice.extensions = {suffix};
    choice.initialDirectory = getConfiguredDirectory(directoryKey);
    choice.titleId = titleId;
    choice.save = true;
    return choice;
}

} // namespace

std::string recordingBaseName() {
    if (isMovieActive()) {
        const std::string movie = getMovieFileName();
        const size_t dot = movie.rfind('.');
        // For "/a.b/run" the dot lies before the slash and the path comes back whole;
        // "/a.b/run.vbm" gives "/a.b/run".
        const size_t slash = movie.find_last_of("/\\");
        // A dot in a folder name is not the extension's.
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            return movie.substr(0, dot);
        return movie;
    }
    return appCore.loadedRomFileName;
}

void noteRecordingsChanged() {
    const AppCore& a = appCore;
    // Computed from all three flags rather than set by each caller, so stopping WAV while AVI
    // still records leaves it on.
    soundRecordingActive = u8(a.aviCapture || a.wavCapture || a.videoLogAudio);
}

bool startAviRecording(const CommandHooks& hooks) {
    AppCore& a = appCore;
    if (!hooks.chooseFile) return false;
    const ChosenFile chosen =
        hooks.chooseFile(recordingFileChoice("aviRecordDir", ".avi", 134, 135, "AVI"));
    if (chosen.path.empty()) return false;
    a.aviFileName = chosen.path;
    a.aviCapture = true;
    // A writer already open is kept. Without a capture port the flag stays on with no writer, so
    // code that uses the writer must test shellPorts.avi as well.
    if (!shellPorts.avi && shellPorts.capture) {
        int width = 0, height = 0;
        getSystemScreenSize(width, height);
        shellPorts.avi = shellPorts.capture->openAvi(a.aviFileName, width, height);
        // The writer told the user what failed (a cancelled codec choice tells nothing).
        if (!shellPorts.avi) a.aviCapture = false;
    }
    // Also runs after a failed open, when aviCapture has been switched off again.
    noteRecordingsChanged();
    return a.aviCapture;
}

void stopAviRecording() {
    if (shellPorts.capture) shellPorts.capture->closeAvi();
    shellPorts.avi = nullptr;
    appCore.aviCapture = false;
    noteRecordingsChanged();
}

void startWavRecording(const std::string& path) {
    appCore.wavCapture = true;
    if (shellPorts.capture) shellPorts.capture->startWav(path);
    noteRecordingsChanged();
}

void stopWavRecording() {
    if (shellPorts.capture) shellPorts.capture->stopWav();
    appCore.wavCapture = false;
    noteRecordingsChanged();
}

// The handlers that need hooks hold their own copy, so they do not depend on the caller's object
// staying alive.
void addCaptureCommands(CommandTable& c, const CommandHooks& hooks) {
    c.add(
        cmd::AviRecording,
        [hooks](int) {
            if (appCore.aviCapture)
                stopAviRecording();
            else
                startAviRecording(hooks);
        },
        [](int, CommandUiState& s) {
            s.setText(loadResourceString(appCore.aviCapture ? 188 : 187));
        },
        kNeedsGame);
    c.add(
        cmd::PauseAviRecording,
        [](int) {
            if (appCore.aviCapture && shellPorts.avi)
                shellPorts.avi->setPaused(!shellPorts.avi->isPaused());
        },
        [](int, CommandUiState& s) {
            const bool paused = appCore.aviCapture && shellPorts.avi && shellPorts.avi->isPaused();
            s.setText(loadResourceString(paused ? 190 : 189));
            s.enabled = appCore.aviCapture;
        },
        kNeedsGame);
    c.add(
        cmd::WavRecording,
        [hooks](int) {
            if (appCore.wavCapture) {
                stopWavRecording();
                return;
            }
            if (!hooks.chooseFile) return;
            const ChosenFile chosen =
                hooks.chooseFile(recordingFileChoice("soundRecordDir", ".wav", 120, 121, "WAV"));
            // An empty path means no file was chosen, and the recording state stays as it was.
            if (!chosen.path.empty()) startWavRecording(chosen.path);
        },
        [](int, CommandUiState& s) {
            s.setText(loadResourceString(appCore.wavCapture ? 192 : 191));
        },
        kNeedsGame);
}

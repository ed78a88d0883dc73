#pragma once
// A CommandHooks whose every member records its call in `calls` and gives the answer the
// test set beforehand, so a command file's rules are checked without a window.

#include <functional>
#include <string>
#include <vector>

#include "app/command_hooks.h"

struct RecordingHooks {
    std::vector<std::string> calls;
    std::vector<FileChoice> fileChoices;      // every file dialog asked for
    std::vector<std::string> questions;       // the text of every question
    std::vector<CommandDialog> dialogs;       // every dialog shown
    std::vector<DebugWindow> debugWindows;    // every debugging window opened
    std::vector<int> videoModes;              // every applyVideoMode
    std::vector<std::function<void()>> later; // work handed to runLater, not yet run
    ChosenFile file;                          // what chooseFile answers
    bool answer = true;                       // what the questions answer
    int rewindResult = -1;                    // what editRewindSettings answers
    bool keepMode = true;                     // what keepVideoMode answers
    bool languageChosen = false;              // what chooseLanguage answers
    IDisplay* runningDisplay = nullptr;       // what display answers
    int throttleResult = 0;                   // what chooseThrottle answers
    bool ctrl = false;                        // what ctrlHeld answers
    // What editGbColors does to the copy it is given; its answer is true when set.
    std::function<void(GbColorsEdit&)> gbColorsEditor;
    bool gdbConnects = false; // what connectGdb answers
    // What askAbortRetryIgnore answers, first to last (Abort once they run out).
    std::vector<RomMismatchAnswer> abortRetryIgnore;

    bool called(const std::string& name) const {
        for (const auto& c : calls)
            if (c == name) return true;
        return false;
    }
    void runLater() {
        auto work = std::move(later);
        later.clear();
        for (auto& w : work)
            w();
    }

    CommandHooks hooks() {
        CommandHooks h;
        h.chooseFile = [this](const FileChoice& c) {
            calls.push_back("chooseFile");
            fileChoices.push_back(c);
            return file;
        };
        const auto question = [this](const char* name) {
            return [this, name](const std::string& text, const std::string&) {
                calls.push_back(name);
                questions.push_back(text);
                return answer;
            };
        };
        h.askYesNo = question("askYesNo");
        h.askOkCancel = question("askOkCancel");
        h.askAbortRetryIgnore = [this](const std::string& text, const std::string& caption) {
            calls.push_back("askAbortRetryIgnore " + caption);
            questions.push_back(text);
            if (abortRetryIgnore.empty()) return RomMismatchAnswer::Abort;
            const RomMismatchAnswer a = abortRetryIgnore.front();
            abortRetryIgnore.erase(abortRetryIgnore.begin());
            return a;
        };
        h.showDialog = [this](CommandDialog d) {
            calls.push_back("showDialog");
            dialogs.push_back(d);
        };
        h.showCheatSearch = [this](bool modal) {
            calls.push_back(modal ? "showCheatSearch modal" : "showCheatSearch");
        };
        h.openDebugWindow = [this](DebugWindow w) {
            calls.push_back("openDebugWindow");
            debugWindows.push_back(w);
        };
        h.editRewindSettings = [this] {
            calls.push_back("editRewindSettings");
            return rewindResult;
        };
        h.exportSharkSnapshot = [this](const std::string& path, const std::string& title) {
            calls.push_back("exportSharkSnapshot " + path + " " + title);
        };
        h.keepVideoMode = [this] {
            calls.push_back("keepVideoMode");
            return keepMode;
        };
        h.chooseLanguage = [this] {
            calls.push_back("chooseLanguage");
            return languageChosen;
        };
        h.chooseThrottle = [this] {
            calls.push_back("chooseThrottle");
            return throttleResult;
        };
        h.editGbColors = [this](GbColorsEdit& edit) {
            calls.push_back("editGbColors");
            if (!gbColorsEditor) return false;
            gbColorsEditor(edit);
            return true;
        };
        h.ctrlHeld = [this] { return ctrl; };
        h.closeWindow = [this] { calls.push_back("closeWindow"); };
        h.openRamSearch = [this] { calls.push_back("openRamSearch"); };
        h.openRamWatch = [this] { calls.push_back("openRamWatch"); };
        h.toggleMenuBar = [this] { calls.push_back("toggleMenuBar"); };
        h.hideMenuBar = [this] { calls.push_back("hideMenuBar"); };
        h.connectGdb = [this] {
            calls.push_back("connectGdb");
            return gdbConnects;
        };
        h.setStayOnTop = [this](bool onTop) {
            calls.push_back(onTop ? "setStayOnTop on" : "setStayOnTop off");
        };
        h.setTitle = [this](const std::string& t) { calls.push_back("setTitle " + t); };
        h.applyVideoMode = [this](int mode) {
            calls.push_back("applyVideoMode");
            videoModes.push_back(mode);
        };
        h.changeRenderMethod = [this] { calls.push_back("changeRenderMethod"); };
        h.display = [this] { return runningDisplay; };
        h.syncDriverSettings = [this] { calls.push_back("syncDriverSettings"); };
        h.openFaqPage = [this] { calls.push_back("openFaqPage"); };
        h.runLater = [this](std::function<void()> work) { later.push_back(std::move(work)); };
        h.reloadMenu = [this] { calls.push_back("reloadMenu"); };
        h.redraw = [this] { calls.push_back("redraw"); };
        return h;
    }
};

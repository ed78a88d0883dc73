/*
 * Turns command-line text into settings of appCore and the frame-skip globals. The parser walks
 * the tokens, learns from kOptions which values an option takes, and passes them to applyOption.
 * Options that stand over a stored preference go through overrideForRun, which notes the old and
 * the new value in runOverrides. When preferences are written, that list lets the old values be
 * put back for the moment of writing. It holds references to the settings, so these must outlive
 * it.
 */
#include "app/command_line.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/AppCore.h"
#include "app/error_box.h"
#include "app/game_files.h"
#include "app/preferences.h"
#include "services/shell_settings.h"

namespace {

// Ignores case and needs both strings to end together: "-PLAY" matches "-play", "-playx" does not.
bool sameOption(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// Leading decimal digits like atoi; anything else reads as 0, huge values saturate.
int readNumber(const std::string& text) {
    // Read wider than int so that the limit can be applied afterwards: 3000000000 becomes
    // 2147483647 instead of wrapping.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

int clampTo(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Tells "-3" from an option name: a digit must follow the minus directly, so "-" and "-rom" are
// not numbers.
bool isNegativeNumber(const std::string& t) {
    return t.size() >= 2 && t[0] == '-' && std::isdigit(static_cast<unsigned char>(t[1]));
}

// What must follow an option. The parser reports a missing value for the kinds that need one;
// OptionalText accepts its absence.
enum class Value { None, Text, Number, TextAndNumber, OptionalText };

struct Option {
    const char* name;
    Value value;
};

// The parser takes the kind of value from here and applyOption chooses the effect by the same
// name, so a new option needs an entry in both. "-h" has none and is handled where the lookup
// fails.
constexpr Option kOptions[] = {
    {"-rom", Value::Text},
    {"-bios", Value::Text},
    {"-frameskip", Value::Number},
    {"-throttle", Value::Number},
    {"-throttleKeepPitch", Value::Number},
    {"-synchronize", Value::Number},
    {"-hideborder", Value::Number},
    {"-play", Value::TextAndNumber},
    {"-videoLog", Value::OptionalText},
    {"-logDebug", Value::None},
    {"-logToFile", Value::None},
    {"-outputWAV", Value::Text},
    {"-outputAVI", Value::None},
    {"-quitAfter", Value::Number},
    {"-pauseAt", Value::Number},
    {"-videoScale", Value::Number},
    {"-hideMenu", Value::None},
};

// An option that overrides a stored preference for this run only: what the preference held
// before, and what the option set, so the stored value can be written back at exit unless
// the user changed the setting meanwhile.
struct RunOverride {
    // Compared by address to recognise a second override of the same variable.
    const void* variable;
    // True writes the stored value into the variable, false this run's value.
    std::function<void(bool toStored)> set;
    std::function<bool()> unchanged; // the variable still holds the option's value
};
std::vector<RunOverride> runOverrides; // not saved: the options of this run

// Keeps one record per variable. With 100 stored, "-throttle 50 -throttle 200" first records 100
// and 50; the second call puts 100 back, drops that record and records 100 and 200, so 50 is not
// mistaken for the stored value.
template <class T> void overrideForRun(T& variable, const T& value) {
    for (RunOverride& o : runOverrides)
        if (o.variable == &variable) {
            // Given again: the stored value is still the one from before the first.
            o.set(true);
            // The erase invalidates the loop's iterators and `o`, so the loop has to end right
            // after it.
            runOverrides.erase(runOverrides.begin() + (&o - runOverrides.data()));
            break;
        }
    // Shared because both lambdas use the pair after this call has returned, and copying a
    // std::function copies its captures.
    auto values = std::make_shared<std::pair<T, T>>(variable, value); // stored, this run's
    runOverrides.push_back({&variable,
                            [&variable, values](bool toStored) {
                                variable = toStored ? values->first : values->second;
                            },
                            [&variable, values] { return variable == values->second; }});
    variable = value;
}

// Expects a name from kOptions and as many values as its kind calls for; the parser checks that
// before calling.
void applyOption(const char* name, const std::vector<std::string>& values) {
    AppCore& a = appCore;
    auto is = [&](const char* n) { return sameOption(name, n); };
    const std::string v0 = values.empty() ? "" : values[0];
    if (is("-rom")) {
        a.romFileName = v0;
        resolveFilePath(a.romFileName);
    } else if (is("-bios")) {
        std::string path = v0;
        resolveFilePath(path);
        overrideForRun(a.biosFileName, path);
    } else if (is("-frameskip")) {
        // "-frameskip -3" gives 0 and "-frameskip 12" gives 9. The two globals get separate
        // records, so a change the user makes to one leaves the other's stored value protected.
        const int skip = clampTo(readNumber(v0), 0, 9);
        overrideForRun(frameSkip, skip);
        overrideForRun(gbFrameSkip, skip);
    } else if (is("-throttle")) {
        overrideForRun(a.throttle, clampTo(readNumber(v0), 5, 1000));
    } else if (is("-throttleKeepPitch")) {
        overrideForRun(a.accuratePitchThrottle, readNumber(v0) != 0);
    } else if (is("-synchronize")) {
        // The cast gives both arguments one type, which the template needs to deduce T.
        overrideForRun(synchronize, u8(readNumber(v0) != 0));
    } else if (is("-hideborder")) {
        a.hideBorderRequest = readNumber(v0) != 0;
    } else if (is("-play")) {
        a.cmdPlayMoviePath = v0;
        resolvePlayMoviePath();
        // The second value exists: the parser takes both values of "-play" or reports an error.
        a.cmdPlayMovieReadOnly = readNumber(values[1]) != 0;
    } else if (is("-videoLog")) {
        a.videoLogMode = 2;
        a.videoLogVideo = a.videoLogAudio = true;
        if (!values.empty()) a.encoderCommandLine = v0;
    } else if (is("-logDebug")) {
        a.encoderProgressToScreen = true;
    } else if (is("-logToFile")) {
        a.encoderOutputToFile = true;
    } else if (is("-outputWAV")) {
        a.cmdOutputWavPath = v0;
    } else if (is("-outputAVI")) {
        a.cmdOutputAviPending = true;
    } else if (is("-quitAfter")) {
        a.quitAfterFrame = readNumber(v0);
    } else if (is("-pauseAt")) {
        a.pauseAtFrame = readNumber(v0);
    } else if (is("-videoScale")) {
        // Scales 1 to 4 become modes 0 to 3: "3" gives 2, and "7" is limited to 4 and gives 3.
        overrideForRun(a.videoMode, clampTo(readNumber(v0), 1, 4) - 1);
    } else if (is("-hideMenu")) {
        a.hideMenuFromCommandLine = true;
    }
}

} // namespace

// `-play "my film.zuf" 1` gives three tokens. A quote inside a word is an ordinary character, so
// `a"b c"` splits into `a"b` and `c"`, while `""` gives an empty token.
std::vector<std::string> tokenizeCommandLine(const std::string& text) {
    std::vector<std::string> tokens;
    size_t i = 0;
    const size_t n = text.size();
    auto space = [&](size_t at) { return std::isspace(static_cast<unsigned char>(text[at])); };
    for (;;) {
        while (i < n && space(i))
            i++;
        if (i >= n) break;
        if (text[i] == '"') {
            if (i + 1 == n) break;
            const size_t close = text.find('"', i + 1);
            const size_t end = close == std::string::npos ? n : close;
            tokens.push_back(text.substr(i + 1, end - i - 1));
            // Steps past the closing quote; without one, i stays at n so that it does not run
            // beyond the text.
            i = end == n ? n : end + 1;
        } else {
            const size_t start = i;
            while (i < n && !space(i))
                i++;
            tokens.push_back(text.substr(start, i - start));
        }
    }
    return tokens;
}

std::string commandLineHelpText() {
    return "Valid commands:\n"
           "-h \t\t\t displays this help\n"
           "-rom filename \t\t opens the given ROM\n"
           "-bios filename \t\t use the given GBA BIOS\n"
           "-play filename val \t\t plays the given ZUF movie (val: 1 = read-only, 0 = editable)\n"
           "-outputWAV filename \t outputs WAV audio to the given file\n"
           "-outputAVI \t\t outputs an AVI (you are prompted for location and codec)\n"
           "-frameskip val \t\t sets the frameskip amount to the given value\n"
           "-synchronize val \t\t limits running speed to sound playing speed, (0 = off, 1 = on)\n"
           "-throttle val \t\t sets the throttle speed to the given percentage\n"
           "-hideborder val \t\t hides SGB border, if any (0 = show, 1 = hide)\n"
           "-throttleKeepPitch val \t if throttle and synch, don't change sound freq (0 = off, "
           "1 = on)\n"
           "-quitAfter val \t\t close program when frame counter == val\n"
           "-pauseAt val \t\t pause (movie) once when frame counter == val\n"
           "-videoScale val \t\t sets the video size (val = 1 for 1X, 2 for 2X, 3 for 3X, or 4 "
           "for 4X)\n"
           "-hideMenu \t\t hides the menu until program exit\n"
           "\n"
           "-videoLog args \t does video and audio logging with the given arguments through "
           "mencoder\n"
           "-logToFile \t tells logging to use fopen/fclose of args, if logging is enabled\n"
           "-logDebug  \t tells logging to output debug info to screen, if logging is enabled\n";
}

// ROM names are accepted until the first option, the last one winning. After that a token that is
// neither an option nor a value is an error: in "-rom a.gba b.gba", argument 2 is reported as
// invalid.
CommandLineOutcome parseCommandLine(const std::vector<std::string>& tokens) {
    CommandLineOutcome out;
    AppCore& a = appCore;
    bool optionSeen = false;
    for (size_t i = 0; i < tokens.size(); i++) {
        const std::string& token = tokens[i];
        if (!optionSeen && (token.empty() || token[0] != '-')) {
            a.romFileName = token;
            a.loadedRomFileName.clear();
            restorePreferences();
            // The variables have just been read again, so records from before hold outdated values
            // and must not be written back.
            runOverrides.clear();
            continue;
        }
        if (!optionSeen) {
            optionSeen = true;
            restorePreferences();
            runOverrides.clear();
        }
        const Option* option = nullptr;
        for (const Option& o : kOptions)
            if (sameOption(token, o.name)) option = &o;
        if (!option) {
            // "-h" also arrives here, but with status 0 and no error line, so its message is the
            // help text alone.
            out.exitNow = true;
            out.exitStatus = sameOption(token, "-h") ? 0 : 1;
            if (out.exitStatus)
                out.message =
                    formatTextF("Invalid commandline argument %d: %s\n", int(i), token.c_str());
            break;
        }
        // The pending flags are set before the values are read, as the option promises.
        if (sameOption(token, "-play")) a.cmdPlayMoviePending = true;
        if (sameOption(token, "-outputWAV")) a.cmdOutputWavPending = true;
        // A text value may not start with '-', so "-rom -bios x" reports a missing value for
        // "-rom" instead of opening a file called "-bios". An empty token counts as a value.
        auto valueAt = [&](size_t at, bool number) {
            if (at >= tokens.size()) return false;
            const std::string& t = tokens[at];
            return t.empty() || t[0] != '-' || (number && isNegativeNumber(t));
        };
        std::vector<std::string> values;
        bool missing = false;
        switch (option->value) {
        case Value::None: break;
        case Value::Text:
        case Value::Number:
            if (valueAt(i + 1, option->value == Value::Number))
                values.push_back(tokens[++i]);
            else
                missing = true;
            break;
        case Value::TextAndNumber:
            // Both are checked before either is taken, so i still points at the option when the
            // error message is built.
            if (valueAt(i + 1, false) && valueAt(i + 2, true)) {
                values.push_back(tokens[++i]);
                values.push_back(tokens[++i]);
            } else {
                missing = true;
            }
            break;
        case Value::OptionalText:
            // Without a value nothing is consumed, and the next token is read as an option.
            if (valueAt(i + 1, false)) values.push_back(tokens[++i]);
            break;
        }
        if (missing) {
            out.exitNow = true;
            out.exitStatus = 1;
            out.message =
                formatTextF("Not enough arguments for arg %d: %s\n", int(i), token.c_str());
            break;
        }
        // Takes effect at once; an error further along does not undo it.
        applyOption(option->name, values);
    }
    if (out.exitNow) out.message += commandLineHelpText();
    return out;
}

// With 100 stored and "-throttle 50" given, 100 is written and the running program gets 50 back.
// Had the user moved it to 80, the record would be passed over and 80 written.
void storePreferencesOfTheUser() {
    // Points into runOverrides, which must not change size before the last loop is done.
    std::vector<RunOverride*> undone;
    for (RunOverride& o : runOverrides)
        if (o.unchanged()) {
            o.set(true);
            undone.push_back(&o);
        }
    storePreferences();
    // Leaves the program running with the options' values, as before the call.
    for (RunOverride* o : undone)
        o->set(false);
}

CommandLineOutcome runCommandLine(const std::vector<std::string>& tokens) {
    CommandLineOutcome out = parseCommandLine(tokens);
    if (out.exitNow) {
        std::fputs(out.message.c_str(), stderr);
        showInformationBox(out.message, "Commandline Help");
    }
    return out;
}

// Looks at the first token alone and leaves exitStatus untouched when it returns false. "--help"
// is known only here; parseCommandLine treats it as an unknown option.
bool answerHelpWithoutWindow(const std::vector<std::string>& tokens, int& exitStatus) {
    if (tokens.empty() || (!sameOption(tokens[0], "-h") && !sameOption(tokens[0], "--help")))
        return false;
    std::fputs(commandLineHelpText().c_str(), stdout);
    exitStatus = 0;
    return true;
}

#pragma once
// The program's command line: a leading ROM name and options that override the stored
// preferences for this run. Parsing fills appCore (and the frame-skip globals); the caller
// opens the ROM afterwards when appCore.romFileName is set.

#include <string>
#include <vector>

// Splits a command-line text: white space separates tokens; a token that starts with a
// double quote runs to the next double quote (or the end), and a lone quote at the very
// end gives no token.
std::vector<std::string> tokenizeCommandLine(const std::string& text);

// The help text: the valid options, one per line.
std::string commandLineHelpText();

struct CommandLineOutcome {
    bool exitNow = false; // help or an error: the program ends without running
    int exitStatus = 0;   // 0 for "-h", 1 for an error
    std::string message;  // the error line (when any) followed by the help text
};

// Parses the tokens (without the program name). The preferences are read again before the
// first ROM name or option is applied, so options win over stored values. Errors (an
// unknown option, "-h", a missing value) end the parse; a value must not start with '-',
// except the negative number of a numeric option ("-frameskip -3").
CommandLineOutcome parseCommandLine(const std::vector<std::string>& tokens);

// Writes the preferences at exit: a value an option set for this run goes back as it was
// stored, unless the user changed that setting during the run (then the user's choice is
// written as usual).
void storePreferencesOfTheUser();

// Parses, and on an exit outcome shows the help box ("Commandline Help") and writes the
// same text to standard error. Returns the outcome for the caller to exit with.
CommandLineOutcome runCommandLine(const std::vector<std::string>& tokens);

// Before any window exists: "-h" or "--help" as the first argument prints the help text to
// standard output and gives the exit status 0, so `zub --help` works without a display.
// Nothing for other command lines (the window parses them after start-up).
bool answerHelpWithoutWindow(const std::vector<std::string>& tokens, int& exitStatus);

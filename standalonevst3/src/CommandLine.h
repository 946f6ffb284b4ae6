#pragma once
// The command line of the standalone program: "--dead-line <seconds>", "--plugin-path <path>",
// "--valgrind-test"; other tokens are ignored.
#include <string>
#include <vector>

namespace Tessoly::Standalone {

// Longest deadline: seconds × 1000 must fit a JUCE timer interval (int milliseconds).
constexpr int kMaxDeadlineSeconds = 2147483;

struct CommandLineOptions {
    // Seconds until the program quits; 0 = none.
    int deadlineSeconds = 0;
    bool valgrindTest = false;
    bool pluginPathGiven = false;
    std::string pluginPath;
    // What was wrong with the command line; empty when it was understood.
    std::string error;
};

// Tokens split at blanks; a double-quoted section belongs to its token and loses its quotes, so a
// quoted path with spaces is one token.
std::vector<std::string> SplitCommandLine(const std::string& text);

// An optional sign and the leading digits (0 when there are none), clamped to the int range.
long long ParseLeadingInteger(const std::string& text);

// The options of a command line; the last "--plugin-path" wins. The deadline is a whole number
// of seconds written with digits only ("abc", "-3", "1e1", "1.5" are errors); 0 means none, larger
// ones are clamped to kMaxDeadlineSeconds.
CommandLineOptions ParseCommandLine(const std::string& text);

} // namespace Tessoly::Standalone

/*
 * Turns the host's command line into options in two passes: the text is first split into tokens,
 * then the tokens are walked in order, and an option that takes a value consumes the token after
 * it. Bad deadline input is reported through the error field and never stops the walk.
 */
#include "standalonevst3/src/CommandLine.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <climits>

namespace Tessoly::Standalone {

std::vector<std::string> SplitCommandLine(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string token;
    bool inQuotes = false;
    bool hasToken = false;
    for (const char c : text) {
        if (c == '"') {
            inQuotes = !inQuotes;
            // Set by the quote itself, so that "" yields an empty token instead of vanishing.
            hasToken = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (hasToken)
                tokens.push_back(token);
            token.clear();
            hasToken = false;
        } else {
            token += c;
            hasToken = true;
        }
    }
    // Emits the last token, also when its quote was never closed.
    if (hasToken)
        tokens.push_back(token);
    return tokens;
}

long long ParseLeadingInteger(const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value stays below about ten times INT_MAX and cannot
        // overflow however long the number is.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return negative ? -value : value;
}

CommandLineOptions ParseCommandLine(const std::string& text)
{
    CommandLineOptions options;
    const std::vector<std::string> tokens = SplitCommandLine(text);
    CLog* log = CLog::GetInstance();
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const bool hasNext = i + 1 < tokens.size();
        if (token == "--dead-line") {
            const std::string value = hasNext ? tokens[i + 1] : std::string();
            const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
            // Only the first error is kept.
            if (!digits && options.error.empty())
                options.error = "--dead-line needs a whole number of seconds, not \"" + value + "\"";
            const long long seconds = digits ? ParseLeadingInteger(value) : 0;
            // "9999999" becomes 2147483; a refused value becomes 0, no deadline.
            options.deadlineSeconds = static_cast<int>(std::clamp<long long>(seconds, 0, kMaxDeadlineSeconds));
            log->Debug("init", "HOST --dead-line option with: ", value);
            // The value is skipped even when refused, so it is never read as an option itself.
            i += hasNext ? 1 : 0;
        } else if (token == "--plugin-path") {
            options.pluginPath = hasNext ? tokens[i + 1] : std::string();
            // Tells a missing or empty path from an option that was not given.
            options.pluginPathGiven = true;
            log->Debug("init", "HOST --plugin-path option with: ", options.pluginPath);
            i += hasNext ? 1 : 0;
        } else if (token == "--valgrind-test") {
            options.valgrindTest = true;
            log->Debug("init", "HOST --valgrind-test");
        }
    }
    return options;
}

} // namespace Tessoly::Standalone

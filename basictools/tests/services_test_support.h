#pragma once
// Test helpers for the foundation services: a log listener that keeps the lines of the enabled
// categories, and a temporary folder tree.
#include "basictools/CLog.h"
#include "basictools/tests/support/LogLines.h"
#include "basictools/tests/support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace servicestest {

class TempTree {
public:
    const std::string& Root() const { return mFolder.Path(); }
    std::string Path(const std::string& relative) const { return mFolder.File(relative); }
    // Writes a file, creating its folders.
    std::string Write(const std::string& relative, const std::string& text) const
    {
        const std::string path = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

private:
    Tessoly::Testing::TempFolder mFolder{"zemsvc"};
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Configures the log engine with the given "log.conf" text and collects every line it passes.
class LogCapture : public Tessoly::Testing::LogLines {
public:
    explicit LogCapture(const std::string& conf = "description debug\ntiming debug\n") : LogLines(conf) {}

    // The message text of a line: what follows the last " | " of the prefix.
    static std::string Message(const std::string& line)
    {
        size_t at = 0;
        for (int i = 0; i < 4; ++i) {
            const size_t next = line.find(" | ", at);
            if (next == std::string::npos)
                return line;
            at = next + 3;
        }
        std::string message = line.substr(at);
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        return message;
    }
};

} // namespace servicestest

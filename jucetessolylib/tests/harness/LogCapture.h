#pragma once
// Collects the log lines a test provokes: installs a log configuration of its own ("category
// level" lines, as in log.conf) and the log engine's output listener for its lifetime, then
// restores a silent configuration. Lines arrive on whatever thread logs them.
#include "basictools/CLog.h"

#include <mutex>
#include <string>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

class LogCapture : public CLog::Output {
public:
    // Every category of the UI library at `level` ("debug" .. "error", or "except").
    static std::string AllUiCategories(const std::string& level);

    explicit LogCapture(const std::string& conf = AllUiCategories("debug"));
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Append(const std::string& line) override;

    std::vector<std::string> Lines() const;
    // Lines containing `text`.
    size_t Count(const std::string& text) const;
    bool Contains(const std::string& text) const { return Count(text) > 0; }
    void Clear();

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly

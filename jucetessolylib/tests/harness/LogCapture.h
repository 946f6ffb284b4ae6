#pragma once
// Collects the log lines a test provokes: installs a log configuration of its own ("category
// level" lines, as in log.conf) and the log engine's output listener for its lifetime, then
// restores a silent configuration. Lines arrive on whatever thread logs them.
#include "basictools/tests/support/LogLines.h"

#include <string>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

class LogCapture : public Tessoly::Testing::LogLines {
public:
    // Every category of the UI library at `level` ("debug" .. "error", or "except").
    static std::string AllUiCategories(const std::string& level);

    explicit LogCapture(const std::string& conf = AllUiCategories("debug")) : LogLines(conf) {}
};

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly

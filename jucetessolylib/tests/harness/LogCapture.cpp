/*
 * Builds a capture's default log configuration as one "category level" line per category: "debug"
 * gives "gui debug", "gui_event debug" and so on.
 */
#include "jucetessolylib/tests/harness/LogCapture.h"

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

std::string LogCapture::AllUiCategories(const std::string& level)
{
    std::string conf;
    for (const char* category : {"gui", "gui_event", "description", "internal", "midi", "parameters"})
        conf += std::string(category) + " " + level + "\n";
    return conf;
}

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly

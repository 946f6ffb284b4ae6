#include "jucetessolylib/tests/harness/LogCapture.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

namespace {
std::string WriteConf(const std::string& text) {
    std::string pattern = "/tmp/zem_widget_logconf_XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0)
        ::close(fd);
    std::ofstream(pattern, std::ios::binary | std::ios::trunc) << text;
    return pattern;
}

void LoadConfText(const std::string& text) {
    const std::string path = WriteConf(text);
    CLog::GetInstance()->LoadConf(path);
    ::unlink(path.c_str());
}
} // namespace

std::string LogCapture::AllUiCategories(const std::string& level) {
    std::string conf;
    for (const char* category : {"gui", "gui_event", "description", "internal", "midi", "parameters"})
        conf += std::string(category) + " " + level + "\n";
    return conf;
}

LogCapture::LogCapture(const std::string& conf) {
    LoadConfText(conf);
    CLog::GetInstance()->SetOutput(this);
}

LogCapture::~LogCapture() {
    CLog::GetInstance()->SetOutput(nullptr);
    LoadConfText("");
}

void LogCapture::Append(const std::string& line) {
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.push_back(line);
}

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
}

size_t LogCapture::Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mMutex);
    size_t n = 0;
    for (const auto& line : mLines)
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.clear();
}

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly

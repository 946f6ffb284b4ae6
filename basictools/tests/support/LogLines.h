// The log lines that pass a configuration ("category level" lines), collected while this object
// lives. At the end the output is let go and an empty configuration is loaded, so that the
// next test starts from the engine's defaults.
#pragma once

#include "basictools/CLog.h"
#include "basictools/tests/support/TempFolder.h"

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace Tessoly {
namespace Testing {

class LogLines : public CLog::Output {
public:
    explicit LogLines(const std::string& conf)
    {
        Configure(conf);
        CLog::GetInstance()->SetOutput(this);
    }
    ~LogLines()
    {
        CLog::GetInstance()->SetOutput(nullptr);
        Configure("");
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    void Append(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    // Every line, one after the other.
    std::string Text() const
    {
        std::string text;
        for (const std::string& line : Lines())
            text += line;
        return text;
    }
    // The lines that hold `text`, and how many there are.
    std::vector<std::string> Matching(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }
    size_t Count(const std::string& text) const { return Matching(text).size(); }
    bool Contains(const std::string& text) const { return Count(text) > 0; }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    void Configure(const std::string& conf)
    {
        const std::string path = mFolder.File("log.conf");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << conf;
        CLog::GetInstance()->LoadConf(path);
    }

    TempFolder mFolder{"zemlogconf"};
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace Testing
} // namespace Tessoly

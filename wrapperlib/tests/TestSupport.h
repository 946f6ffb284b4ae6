#pragma once
// Helpers shared by the plug-in core tests: a private data folder, fixture files written on
// the fly, and a listener that collects log lines.
#include "basictools/CLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace TestSupport {

// A fresh folder below the system's temporary folder, removed by nobody (tests are short).
inline std::string MakeTempFolder(const std::string& tag)
{
    std::string pattern = "/tmp/zem_wrapperlib_" + tag + "_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made != nullptr ? std::string(made) : std::string("/tmp");
}

inline std::string WriteFile(const std::string& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

// Points the data folder at a private one before the log engine or the resource search
// exist, so a developer's own "log.conf" never reaches the tests.
inline const std::string& PrivateDataFolder()
{
    static const std::string folder = [] {
        const std::string f = MakeTempFolder("data");
        setenv("TESSOLY_DATA_DIR", (f + "/").c_str(), 1);
        return f;
    }();
    return folder;
}

// Collects every log line that passes the given configuration ("category level" lines).
class LogCapture : public CLog::Output {
public:
    explicit LogCapture(const std::string& conf)
    {
        const std::string path = WriteFile(MakeTempFolder("conf"), "log.conf", conf);
        CLog::GetInstance()->LoadConf(path);
        CLog::GetInstance()->SetOutput(this);
    }
    ~LogCapture()
    {
        CLog::GetInstance()->SetOutput(nullptr);
        const std::string path = WriteFile(MakeTempFolder("conf"), "log.conf", "");
        CLog::GetInstance()->LoadConf(path);
    }

    void Append(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    size_t Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        size_t n = 0;
        for (const auto& l : mLines)
            if (l.find(text) != std::string::npos)
                ++n;
        return n;
    }
    bool Contains(const std::string& text) const { return Count(text) > 0; }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// The text of a CException without its "(file::Line n)" tail.
inline std::string MessageOf(const std::exception& e)
{
    const std::string text = e.what();
    const size_t open = text.rfind('(');
    return open == std::string::npos ? text : text.substr(0, open);
}

} // namespace TestSupport

#pragma once
// What the smart-component tests share: a log capture with every UI category at debug, in a
// data folder of its own so no installed "log.conf" decides what is logged.
#include "basictools/CLog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace smarttest {

// A fresh folder below /tmp, removed with its content at the end.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/zem-smart-XXXXXX";
        const char* made = mkdtemp(pattern);
        mPath = made ? made : "";
    }
    ~TempDir() {
        if (!mPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    }
    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

class LogCapture : public CLog::Output {
public:
    LogCapture() {
        const std::string conf = mDir.File("capture.conf");
        std::ofstream(conf) << "gui debug\ngui_event debug\ndescription debug\ninternal debug\nmidi debug\n"
                               "parameters debug\n";
        CLog::GetInstance()->LoadConf(conf);
        CLog::GetInstance()->SetOutput(this);
    }
    ~LogCapture() { CLog::GetInstance()->SetOutput(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Append(const std::string& line) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    size_t Count(const std::string& text) const {
        std::lock_guard<std::mutex> lock(mMutex);
        size_t count = 0;
        for (const std::string& line : mLines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    bool Contains(const std::string& text) const { return Count(text) > 0; }
    void Clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    TempDir mDir;
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace smarttest

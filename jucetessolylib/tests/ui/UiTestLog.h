#pragma once
// Test helper: collects the log lines of the UI categories while it lives (its own log
// configuration at "debug"), then leaves the log silent again.
#include "basictools/CLog.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace Tessoly::JuceTessolyLib::Testing {

class UiTestLog : public CLog::Output {
public:
    UiTestLog() {
        LoadConf("gui debug\ngui_event debug\ndescription debug\ninternal debug\nmidi debug\nparameters debug\n");
        CLog::GetInstance()->SetOutput(this);
    }
    ~UiTestLog() {
        CLog::GetInstance()->SetOutput(nullptr);
        LoadConf("");
    }
    UiTestLog(const UiTestLog&) = delete;
    UiTestLog& operator=(const UiTestLog&) = delete;

    void Append(const std::string& line) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    // Lines holding `text`.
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
    static void LoadConf(const std::string& text) {
        char path[] = "/tmp/zem_ui_logconf_XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0)
            return;
        ::close(fd);
        std::ofstream(path, std::ios::trunc) << text;
        CLog::GetInstance()->LoadConf(path);
        ::unlink(path);
    }

    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace Tessoly::JuceTessolyLib::Testing

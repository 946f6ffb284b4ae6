#pragma once
// Shared by the bridge's tests: a private home and data folder (so only what a test installs is
// found), installing the built module or a VST2 effect where the bridge looks, a log capture,
// and signal checks for rendered audio.
#include "basictools/CLog.h"
#include "basictools/tests/support/TempFolder.h"
#include "platform/aax/host/AaxTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace BridgeTest {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed when the test program ends.
inline std::string MakeTempFolder(const std::string& tag)
{
    const std::string made = Tessoly::Testing::MakeProgramTempFolder("zem_plugbridge_" + tag + "_");
    return !made.empty() ? made : std::string("/tmp");
}

// A fresh HOME and data folder, set before anything reads them, removed when the program ends.
inline const std::string& PrivateHome()
{
    static const std::string home = [] {
        const std::string h = MakeTempFolder("home");
        setenv("HOME", h.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        fs::create_directories(h + "/data");
        setenv("TESSOLY_DATA_DIR", (h + "/data/").c_str(), 1);
        return h;
    }();
    return home;
}

// Keeps a library mapped until the program ends, however often the code under test loads and
// unloads it. glibc keeps the calling thread's block of a library's thread-local data after
// the library is unloaded, which the leak checker would report once per unload.
inline void HoldLibrary(const std::string& path) { dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE); }

// The built module installed into ~/.vst3 as a bundle whose files link to the built ones (the
// module is large: a copy per test program would fill the disk); returns its binary folder.
inline std::string InstallVst3Bundle()
{
    const fs::path binaries = fs::path(PrivateHome()) / ".vst3" / "Zem V.vst3" / "Contents" / "x86_64-linux";
    if (!fs::exists(binaries / "Zem V.so")) {
        fs::create_directories(binaries);
        for (const char* f : {"Zem V.so", "ZemProcessor.so", "Zem V.xml", "plugin.prefmidi.xml"})
            if (fs::exists(fs::path(ZEM_BUNDLE_DIR) / f))
                fs::create_symlink(fs::path(ZEM_BUNDLE_DIR) / f, binaries / f);
    }
    HoldLibrary((binaries / "Zem V.so").string());
    return binaries.string();
}

// ~/.vst/"Zem V.so" made to be `library` (a link), where the VST2 bridge looks.
inline void InstallVst2(const std::string& library)
{
    const fs::path folder = fs::path(PrivateHome()) / ".vst";
    fs::create_directories(folder);
    fs::remove(folder / "Zem V.so");
    fs::create_symlink(library, folder / "Zem V.so");
}

// ~/.vst made a link to the installed bundle's binary folder: the module's own VST2 entry, with
// its engine beside it.
inline void InstallModuleAsVst2()
{
    const std::string binaries = InstallVst3Bundle();
    const fs::path folder = fs::path(PrivateHome()) / ".vst";
    fs::remove_all(folder);
    fs::create_directory_symlink(binaries, folder);
}

inline std::string WriteLogConf(const std::string& text)
{
    const std::string path = PrivateHome() + "/data/log.conf";
    std::ofstream(path) << text;
    return path;
}

// Collects the lines of the test program's own log engine (the bridge code linked in).
class LogCapture : public CLog::Output {
public:
    explicit LogCapture(const std::string& conf)
    {
        CLog::GetInstance()->LoadConf(WriteLogConf(conf));
        CLog::GetInstance()->SetOutput(this);
    }
    ~LogCapture()
    {
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::GetInstance()->LoadConf(WriteLogConf(""));
    }
    void Append(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    size_t Count(const std::string& text)
    {
        CLog::GetInstance()->Flush();
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<size_t>(std::count_if(
            mLines.begin(), mLines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    bool Contains(const std::string& text) { return Count(text) > 0; }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

inline AAX_CMidiPacket Packet(uint32_t at, unsigned char status, unsigned char d1, unsigned char d2 = 0,
                              bool live = true)
{
    AAX_CMidiPacket p;
    p.mTimestamp = at;
    p.mLength = 3;
    p.mData[0] = status;
    p.mData[1] = d1;
    p.mData[2] = d2;
    p.mIsImmediate = live;
    return p;
}

inline bool AllFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

inline float Peak(const std::vector<float>& x, size_t from = 0)
{
    float peak = 0.f;
    for (size_t i = from; i < x.size(); ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// The fundamental by autocorrelation, searched between `low` and `high` Hz.
inline double Fundamental(const std::vector<float>& x, double rate, double low = 50.0, double high = 2000.0)
{
    const size_t minLag = static_cast<size_t>(rate / high), maxLag = static_cast<size_t>(rate / low);
    if (x.size() < maxLag * 2)
        return 0;
    const size_t n = x.size() - maxLag;
    std::vector<double> r(maxLag + 1, 0.0);
    for (size_t lag = minLag; lag <= maxLag; ++lag)
        for (size_t i = 0; i < n; ++i)
            r[lag] += static_cast<double>(x[i]) * x[i + lag];
    // The first lag that comes close to the best one: the period, not a multiple of it.
    const double best = *std::max_element(r.begin() + static_cast<long>(minLag), r.end());
    size_t lag = minLag;
    while (lag < maxLag && !(r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]))
        ++lag;
    // Parabolic refinement of the peak.
    const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
    const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
    return rate / (static_cast<double>(lag) + shift);
}

// The largest sample step at the given block joins, and the largest anywhere else.
struct Steps {
    float atJoins = 0, elsewhere = 0;
};
inline Steps StepsAtJoins(const std::vector<float>& x, const std::vector<size_t>& joins)
{
    Steps s;
    for (size_t i = 1; i < x.size(); ++i) {
        const float d = std::fabs(x[i] - x[i - 1]);
        if (std::find(joins.begin(), joins.end(), i) != joins.end())
            s.atJoins = std::max(s.atJoins, d);
        else
            s.elsewhere = std::max(s.elsewhere, d);
    }
    return s;
}

} // namespace BridgeTest

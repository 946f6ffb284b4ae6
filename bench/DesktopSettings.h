#pragma once
// A settings manager of the bench's own, like the one every desktop session runs: it owns the
// screen's XSETTINGS selection on the bench's display and publishes a theme name and a window
// scale there, so that a toolkit starting on the display reads them from the X server. On a bare
// X server (Xvfb) nothing owns the selection and JUCE asks the desktop's configuration programs
// instead, at every start.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace EditorBench {

// One setting as the XSETTINGS property holds it: an integer or a string, under a name such as
// "Net/ThemeName".
struct DesktopSetting {
    std::string name;
    bool isString = false;
    int32_t integer = 0;
    std::string text;
};

// The settings as the property's bytes, in this machine's byte order: the header (byte order,
// serial, count), then per setting its type, name, last-change serial and value, each part
// padded to four bytes.
std::vector<unsigned char> EncodeDesktopSettings(const std::vector<DesktopSetting>& settings, uint32_t serial);

// What a desktop publishes that JUCE reads at its start: a light theme and no window scaling.
std::vector<DesktopSetting> TypicalDesktopSettings();

class DesktopSettingsManager {
public:
    // Owns the default screen's selection and announces itself, unless the display cannot be
    // opened or another manager owns the selection already (then Owns() is false).
    explicit DesktopSettingsManager(const std::vector<DesktopSetting>& settings = TypicalDesktopSettings());
    // Gives the selection up, synchronously: the display is bare again when it returns.
    ~DesktopSettingsManager();
    DesktopSettingsManager(const DesktopSettingsManager&) = delete;
    DesktopSettingsManager& operator=(const DesktopSettingsManager&) = delete;

    bool Owns() const { return mOwns; }

    // Whether any client owns the default screen's settings selection on the display.
    static bool DisplayHasManager();

private:
    struct Connection;
    std::unique_ptr<Connection> mConnection;
    bool mOwns = false;
};

} // namespace EditorBench

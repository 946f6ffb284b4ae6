#pragma once
// Shared fixtures of the preset browser tests: a preset manager over a temporary preset root
// with a small library (factory and user banks, a multi-linked preset), a parameter bridge over
// three parameters that counts loads, a toolbar built as the layout would build it, a script
// that answers the modal dialogs the toolbar opens, and a flat text view of popup menus.
#include "jucetessolylib/src/Preset/PresetStore.h"
#include "jucetessolylib/src/PresetBrowser/TessolyToolbarPreset.h"
#include "jucetessolylib/src/dialogs/TessolyDialog.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/ModalFakes.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PresetBrowserTesting {

using namespace Tessoly::JuceTessolyLib;

constexpr uint32_t kDrive = 0;
constexpr uint32_t kUpper = 1;
constexpr uint32_t kLower = 2;

// Three host parameters by name, with their defaults; counts whole-preset loads.
class FakeParams : public IPresetParamWrapper {
public:
    explicit FakeParams(IPresetManager* manager) : IPresetParamWrapper(manager) {}
    void ApplyParam(const PresetData& preset, uint32_t id) override
    {
        const auto it = preset.mHostValues.find(mNames.at(id));
        if (it != preset.mHostValues.end())
            mValues[id] = it->second;
    }
    void StoreParam(PresetData& preset, uint32_t id) override { preset.mHostValues[mNames.at(id)] = mValues[id]; }
    std::string GetParamName(uint32_t id) override { return mNames.at(id); }
    int32_t GetParamSingleIndex(uint32_t id) override { return id == kUpper ? 0 : (id == kLower ? 1 : -1); }
    std::vector<uint32_t> GetParamIds() override { return {kDrive, kUpper, kLower}; }
    std::map<std::string, float> GetHostDefaults() override { return mDefaults; }
    void SelectForPresetLoad() override { ++mLoads; }

    std::map<uint32_t, std::string> mNames{{kDrive, "Drive"}, {kUpper, "Upper"}, {kLower, "Lower"}};
    std::map<uint32_t, float> mValues{{kDrive, 0.0f}, {kUpper, 0.0f}, {kLower, 0.0f}};
    std::map<std::string, float> mDefaults{{"Drive", 0.5f}, {"Upper", 0.5f}, {"Lower", 0.5f}};
    int mLoads = 0;
};

PresetData MakePreset(const std::string& bank, const std::string& name, const std::string& type, bool factory,
                      float drive);

// The library: Factory "Jazz" {Init, Blues (Lead), Gospel (Pad)}, Factory "Rock" {Drive
// (Lead)}, User "Mine" {Soft (Pad), Warm (Lead), Combo (multi-linked: Soft + Blues)}.
class PresetManagerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Seed(const PresetData& preset);
    void LoadCurrent(const std::string& bank, const std::string& name);
    std::string UserFile(const std::string& bank, const std::string& name) const;
    FakeParams& Params() { return *static_cast<FakeParams*>(mManager.GetPresetParamWrapper()); }

    juce::File mRoot;
    PresetStore mManager;
};

// Answers the dialogs opened while it lives, one handler per dialog in order; a dialog with
// no handler left is cancelled. Records every dialog's title and message.
class DialogScript : private juce::Timer {
public:
    using Handler = std::function<void(TessolyDialog&)>;
    DialogScript();
    ~DialogScript() override;
    void Then(Handler handler) { mHandlers.push_back(std::move(handler)); }
    const std::vector<std::string>& Titles() const { return mTitles; }
    const std::vector<std::string>& Messages() const { return mMessages; }
    size_t Pending() const { return mHandlers.size(); }

    static Handler Ok();
    static Handler Cancel();
    // Types the three fields of the save dialog (bank and type only when given), then "Ok".
    static Handler SaveAs(const std::string& bank, const std::string& type, const std::string& name);
    static Handler Check(std::function<void(TessolyDialog&)> check, Handler then);

private:
    void timerCallback() override;
    std::deque<Handler> mHandlers;
    std::vector<std::string> mTitles;
    std::vector<std::string> mMessages;
    // Safe: the next dialog may be built where the last one was.
    juce::Component::SafePointer<TessolyDialog> mLast;
};

// A toolbar with every button (New optional), as the builder makes it.
std::unique_ptr<TessolyToolbarPreset> MakeToolbar(IPresetManager& manager, bool withNew = true,
                                                  const std::string& attributes = "");

// One line per item of a menu and its submenus: "Jazz/Lead/Blues", ticked items end with
// " [x]", section headers are "# Factory", separators "---", ids as " =<id>" when asked.
std::vector<std::string> Flatten(const juce::PopupMenu& menu, bool withIds = false);
bool Contains(const std::vector<std::string>& lines, const std::string& line);

} // namespace PresetBrowserTesting

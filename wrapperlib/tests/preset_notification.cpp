#include "jucetessolylib/src/Preset/PresetStore.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using namespace Tessoly::JuceTessolyLib;

namespace {
struct StateRecorder : IPresetManager::IListener {
    std::vector<std::string> ids;
    void PresetListChanged() override {}
    void CurrentPresetChanged() override {}
    void PresetStateChanged(const PresetDataId& id) override { ids.push_back(id.mName); }
};
} // namespace

// State notifications are posted and read when delivered: two posted back to back both report
// the later id; without listeners nothing is posted at all.
TEST(PresetNotifications, PostedAndReadAtDelivery)
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    {
        PresetStore manager;
        manager.NotifyPresetStateChanged(PresetDataId("b", "ignored", "t"));
        EXPECT_FALSE(manager.HasPostedStateNotification());
        EXPECT_EQ(manager.GetLastStateId(), PresetDataId());

        StateRecorder recorder;
        manager.AddListener(&recorder);
        manager.NotifyPresetStateChanged(PresetDataId("b", "Single", "t"));
        manager.NotifyPresetStateChanged(PresetDataId("b", "Whole", "t"));
        EXPECT_TRUE(recorder.ids.empty()) << "never inside the call";
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        EXPECT_EQ(recorder.ids, (std::vector<std::string>{"Whole", "Whole"}));

        // A notification still queued when the manager goes away is dropped.
        manager.NotifyPresetStateChanged(PresetDataId("b", "Late", "t"));
        manager.RemoveListener(&recorder);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    juce::MessageManager::deleteInstance();
}

// Listeners hear when the modified state changes, not at every edit: a swept control would
// otherwise post a message per value.
TEST(PresetNotifications, OnlyAChangeOfTheModifiedStateIsPosted)
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    {
        PresetStore manager;
        StateRecorder recorder;
        manager.AddListener(&recorder);
        PresetData clean;
        clean.mId = PresetDataId("b", "Clean", "t");
        manager.SetCurrentMulti(clean, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        recorder.ids.clear();

        for (uint32_t edit = 0; edit < 5; ++edit)
            manager.SetParameterModified(edit);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        EXPECT_EQ(recorder.ids, (std::vector<std::string>{"Clean"}));
        EXPECT_EQ(manager.GetModifiedMark(), "*");

        // Made clean again, the next edit is told once more.
        recorder.ids.clear();
        manager.SetCurrentMulti(clean, false);
        manager.MarkCurrentModified();
        manager.MarkCurrentModified();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        EXPECT_EQ(recorder.ids, (std::vector<std::string>{"Clean", "Clean"}));
        manager.RemoveListener(&recorder);
    }
    juce::MessageManager::deleteInstance();
}

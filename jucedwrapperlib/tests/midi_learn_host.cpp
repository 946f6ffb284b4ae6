// MIDI learn in a running instance: the built module with the instrument's real layout in our
// X11 host, learn switched on and a drawbar chosen with a real pointer (XTest), then control
// changes arriving at the host's MIDI input, which delivers them as a host does (through the
// controller's MIDI mapping, to the controller and with the next block to the processor). The
// learned controller then plays the drawbar: the host is told and the organ sounds louder.
#include "harness/EditorBundle.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

using namespace Steinberg;
using EditorTest::Point;
using Edit = Tessoly::Vst3::Host::ComponentHandler::Edit;

namespace {

// From the layout: the toolbar's LEARN switch (toolbar (742, 11) + switch (4, 2), 88 x 28) and the
// first upper drawbar (page (34, 100) + drawbar (14, 36), 36 x 260).
constexpr Point kLearnSwitch{790, 27};
constexpr Point kUpperDrawbar1{66, 180};
constexpr int kBlock = 256;
constexpr int kUpperChannel = 0;
constexpr int kNote = 60;
constexpr int kLearnedController = 7;
// How long the host's loop runs after a click.
constexpr int kClickSettleMs = 300;

double Rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

class MidiLearnHostTest : public EditorTest::InstrumentEditorTest {
protected:
    void SetUp() override
    {
        InstrumentEditorTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Controller()->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mMapping)), kResultOk);
    }
    void TearDown() override
    {
        if (mMapping != nullptr)
            mMapping->release();
        InstrumentEditorTest::TearDown();
    }

    void Click(Point at) { InstrumentEditorTest::Click(at, kClickSettleMs); }

    // The host's own change of a parameter: to the controller and to the processor.
    void HostSets(Vst::ParamID id, double value)
    {
        Controller()->setParamNormalized(id, value);
        mEditor->Plugin().mChanges.AddChange(id, 0, value);
    }

    // The host's MIDI input: a control change through the controller's MIDI mapping, to the
    // controller and to the processor's next block, which is rendered. The controller's own
    // edits that follow go to the processor with the block after, as a host forwards them.
    bool ReceiveControlChange(int channel, int controller, int value)
    {
        Vst::ParamID id = Vst::kNoParamId;
        if (mMapping->getMidiControllerAssignment(0, static_cast<int16>(channel),
                                                  static_cast<Vst::CtrlNumber>(controller), id) != kResultOk)
            return false;
        mEditor->Plugin().mHandler.Clear();
        mEditor->Plugin().mOutputCount = 0;
        HostSets(id, value / 127.0);
        mEditor->Plugin().Process(kBlock);
        for (const Edit& e : mEditor->Plugin().mHandler.Edits())
            if (e.kind == Edit::Kind::kPerform)
                mEditor->Plugin().mChanges.AddChange(e.id, 0, e.value);
        mEditor->Frame().Pump(100);
        return true;
    }

    // Pumps until the controller shows `value` for `id` (the processor's report arrives on its
    // working thread), at most two seconds.
    bool ControllerShows(Vst::ParamID id, double value)
    {
        for (int i = 0; i < 100; ++i) {
            if (Controller()->getParamNormalized(id) == value)
                return true;
            mEditor->Frame().Pump(20);
        }
        return false;
    }

    double RenderedLevel()
    {
        std::vector<float> left;
        mEditor->Plugin().Render(kBlock * 8, kBlock, left); // the level settles
        left.clear();
        mEditor->Plugin().Render(kBlock * 16, kBlock, left);
        return Rms(left);
    }

    Vst::IMidiMapping* mMapping = nullptr;
};

TEST_F(MidiLearnHostTest, AControllerLearnedInTheEditorPlaysTheDrawbarOfTheRunningInstance)
{
    const Vst::ParamID upper1 = IdOf("UpperFt1");
    // Only the learned drawbar can sound.
    for (const char* name :
         {"UpperFt1", "UpperFt2", "UpperFt3", "UpperFt4", "UpperFt5", "UpperFt6", "UpperFt7", "UpperFt8"})
        HostSets(IdOf(name), 0.0);
    mEditor->Plugin().mEvents.AddNoteOn(0, kUpperChannel, kNote, 1.0f);
    const double silent = RenderedLevel();

    Click(kLearnSwitch);
    Click(kUpperDrawbar1);
    HostSets(upper1, 0.0); // the click on a drawbar may have moved it
    RenderedLevel();
    ASSERT_TRUE(ReceiveControlChange(kUpperChannel, kLearnedController, 64)); // learned, plays nothing yet
    Click(kLearnSwitch);
    std::filesystem::create_directories(ZEM_TEST_OUTPUT_DIR);
    mEditor->Window().SaveScreenshot(std::string(ZEM_TEST_OUTPUT_DIR) + "/midi_learn_host_learned.png");

    ASSERT_TRUE(ReceiveControlChange(kUpperChannel, kLearnedController, 127));
    EXPECT_TRUE(ControllerShows(upper1, 1.0));
    EXPECT_EQ(mEditor->Plugin().OutputsOf(upper1), std::vector<double>{1.0})
        << "the processor applies the move and tells the host once";
    size_t performs = 0;
    for (const Edit& e : mEditor->Plugin().mHandler.Edits())
        performs += e.kind == Edit::Kind::kPerform && e.id == upper1 ? 1 : 0;
    EXPECT_EQ(performs, 0u) << "nothing is sent back to apply it again";
    const double loud = RenderedLevel();
    EXPECT_GT(loud, silent * 4 + 1e-4) << "silent " << silent << ", loud " << loud;

    // Another controller plays nothing; moving the learned one down quietens the organ again.
    ASSERT_TRUE(ReceiveControlChange(kUpperChannel, kLearnedController + 1, 0));
    EXPECT_TRUE(mEditor->Plugin().OutputsOf(upper1).empty());
    EXPECT_DOUBLE_EQ(Controller()->getParamNormalized(upper1), 1.0);
    ASSERT_TRUE(ReceiveControlChange(kUpperChannel, kLearnedController, 0));
    EXPECT_TRUE(ControllerShows(upper1, 0.0));
    EXPECT_LT(RenderedLevel(), loud / 4);
}

} // namespace

// The hosted module's editor in the test host's X11 window, under Xvfb: opening, closing and
// reopening through the AAX GUI object and its 50 ms ticks. The editor must embed each time.
#include "BridgeTestSupport.h"

#include "plugbridge/src/Plugbridge_Parameters.h"
#include "plugbridge/src/vst3/CFakeHostVST3.h"
#include "plugbridge/src/vst3/CPlugFrame.h"

#include "platform/aax/AAX_Exports.h"
#include "platform/aax/host/X11ViewContainer.h"

#include <chrono>
#include <thread>

using namespace BridgeTest;
using namespace Tessoly::AaxTestHost;
using Tessoly::Plugbridge::CFakeHostVST3;
using Tessoly::Plugbridge::Plugbridge_Parameters;

namespace {

TEST(EditorInWindow, OpensClosesAndReopensInTheX11Container)
{
    InstallVst3Bundle();
    const EffectRecord effect = DescribeWith(&GetEffectDescriptions).effects.at(0);
    Instance instance(effect);
    auto* hosted =
        dynamic_cast<CFakeHostVST3*>(dynamic_cast<Plugbridge_Parameters*>(instance.Parameters())->GetFakeHost());
    ASSERT_NE(hosted, nullptr);
    ASSERT_TRUE(instance.CreateGui());
    LogCapture log("gui error\n");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("opening " + std::to_string(round + 1));
        X11ViewContainer window;
        ASSERT_TRUE(window.IsOpen()) << "needs an X display (run under xvfb-run)";
        ASSERT_EQ(instance.OpenEditor(&window), AAX_SUCCESS);
        for (int tick = 0; tick < 4; ++tick)
            instance.Idle();
        std::printf("editor view %s, %d child windows, %d X errors, %zu handlers, %zu timers\n",
                    hosted->Editor().HasView() ? "embedded" : "absent", window.CountChildren(),
                    X11ViewContainer::CountXErrors(),
                    hosted->Editor().Frame() ? hosted->Editor().Frame()->CountHandlers() : 0u,
                    hosted->Editor().Frame() ? hosted->Editor().Frame()->CountTimers() : 0u);
        // The module's editor is embedded: a child window of ours, sized by the view.
        ASSERT_TRUE(hosted->Editor().HasView()) << "the module gave no editor view";
        EXPECT_TRUE(hosted->Editor().IsAttached());
        EXPECT_EQ(log.Count("Standard View not created by Controller"), 0u);
        EXPECT_GE(window.CountChildren(), 1);
        EXPECT_FALSE(window.Sizes().empty());
        AAX_Point size;
        size.horz = -1.f;
        instance.Gui()->GetViewSize(&size);
        EXPECT_GT(size.horz, 0.f);
        EXPECT_GT(size.vert, 0.f);
        for (int tick = 0; tick < 10; ++tick) {
            instance.Idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(window.SaveSnapshot("editor_in_aax_window_" + std::to_string(round + 1) + ".png"));
        ASSERT_EQ(instance.CloseEditor(), AAX_SUCCESS);
        EXPECT_FALSE(hosted->Editor().HasView());
        EXPECT_EQ(window.CountChildren(), 0);
        instance.Idle();
    }
    // The instance still plays after its editor came and went.
    instance.MidiIn().SetPackets({Packet(0, 0x90, 60, 100)});
    Instance::RunBlock({&instance}, 512);
    EXPECT_TRUE(AllFinite(instance.Output(0)));
}

} // namespace

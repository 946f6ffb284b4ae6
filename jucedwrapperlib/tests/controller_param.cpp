// The GUI parameter controllers over a real edit controller: value texts, edits towards the
// host, changes posted to the message thread (never echoed to the widget that made them), the
// MIDI-learn label and overlay, and messages that outlive their controller.
#include "BuilderFixture.h"

#include "jucedwrapperlib/src/JucedGuiParamController.h"

#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"

#include "basictools/CException.h"
#include "jucetessolylib/src/TColour.h"
#include "wrapperlib/src/Midi/IMidiAssignmentManager.h"
#include "wrapperlib/src/Params/InternalParamIds.h"

#include <mutex>
#include <thread>

using namespace BuilderTest;
using Tessoly::JucedWrapperLib::JucedGuiParamController;
using Tessoly::JuceTessolyLib::DeclarativeUI::IViewControlled;
using Edit = Tessoly::Vst3::Host::ComponentHandler::Edit;
namespace Ids = Tessoly::WrapperLib::InternalParamIds;

namespace {

// A widget that counts how often it is told to refresh.
class ProbeWidget : public SmartComponent, public IViewControlled {
public:
    // The bases are built first, so the size is set on a widget that already knows its builder and
    // parameter.
    ProbeWidget(JucedUIBuilder& builder, uint32_t paramId, int width = 100, int height = 50)
        : SmartComponent("Probe"), IViewControlled(&builder, paramId, this)
    {
        setSize(width, height);
    }
    // The id is ignored because a probe has a single parameter, so the count is the total of
    // refreshes. It is a plain int, to be read and reset on the test's thread.
    void UpdateFromParameter(uint32_t) override { ++mRefreshes; }

    // Casting to a reference makes a controller of another type throw std::bad_cast instead of
    // giving a null pointer. Index 0 is the probe's one parameter.
    JucedGuiParamController& Controller()
    {
        return dynamic_cast<JucedGuiParamController&>(*GetParameterController(GetParamId(0)));
    }
    int mRefreshes = 0;
};

// The edit controller's MIDI configuration, recording on which thread each assignment is read.
class ThreadRecordingMidi : public Tessoly::WrapperLib::IMidiAssignmentManager {
public:
    // Keeps a reference to the real manager, which must outlive this wrapper. Calls are forwarded
    // unchanged; reading an assignment is the one that also leaves a record.
    explicit ThreadRecordingMidi(Tessoly::WrapperLib::IMidiAssignmentManager& real) : mReal(real) {}
    void SetLastSelectedParameterId(uint32_t id, bool unassign, void* context) override
    {
        mReal.SetLastSelectedParameterId(id, unassign, context);
    }
    bool IsMidiAssignOn() override { return mReal.IsMidiAssignOn(); }
    int32_t GetMIDICCAssignedToParam(int32_t id, int32_t& controller, int32_t& channel) override
    {
        {
            // The lock covers just the record and is released before the real manager is called,
            // so mMutex is never held during foreign code.
            std::lock_guard<std::mutex> lock(mMutex);
            mReaders.push_back(std::this_thread::get_id());
        }
        return mReal.GetMIDICCAssignedToParam(id, controller, channel);
    }
    void SetMIDICCAssignedFlag(bool assigned, int32_t controller, int32_t channel) override
    {
        mReal.SetMIDICCAssignedFlag(assigned, controller, channel);
    }
    bool SetMIDICCAssigned(int32_t id, int32_t controller, int32_t channel) override
    {
        return mReal.SetMIDICCAssigned(id, controller, channel);
    }
    bool IsBankSelectController(int32_t controller, int32_t value) override
    {
        return mReal.IsBankSelectController(controller, value);
    }
    // Returns a copy made under the lock, so a test can walk the list while another thread may
    // still add to it.
    std::vector<std::thread::id> Readers()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mReaders;
    }

private:
    Tessoly::WrapperLib::IMidiAssignmentManager& mReal;
    std::mutex mMutex;
    std::vector<std::thread::id> mReaders;
};

// Hands the recording wrapper to whoever asks this manager for the MIDI configuration. Calls made
// straight on the edit controller bypass the wrapper but change the same assignments, so a test
// can assign without adding to the record itself.
class RecordingMidiManager : public CountingParamManager {
public:
    RecordingMidiManager(BaseController& controller)
        : CountingParamManager(controller), mMidi(*controller.GetMidiAssignmentManager())
    {}
    // Points into this object, so the manager must outlive every controller built on it.
    IMidiAssignmentManager* GetMidiAssignmentManager() override { return &mMidi; }
    ThreadRecordingMidi mMidi;
};

class ControllerTest : public BuilderFixture {
protected:
    // Sets a parameter by its internal id. The tests switch MIDI learn with it, 1 for on and 0 for
    // off, and call Dispatch() before they look at the widgets.
    void SetInternal(uint32_t id, float value)
    {
        mController->SetParamValue(Tessoly::WrapperLib::kNotifyHost, id, ParamValue::FromFloat(value));
    }
};

TEST_F(ControllerTest, ValueTextsOfDiscreteAndContinuousParameters)
{
    ProbeWidget fx(*mBuilder, kFxType);
    struct Case {
        double value;
        const char* text;
    };
    // 0.99 and 1.0 must give the same last item: the top of the range may not index one past the
    // seven items.
    for (const Case& c : {Case{0.0, "Off"}, Case{0.3, "Phaser"}, Case{0.99, "Wah"}, Case{1.0, "Wah"}}) {
        mController->setParamNormalized(kFxType, c.value);
        // Read without a Dispatch() in between: the text comes from the parameter's present value
        // and does not wait for a posted message.
        EXPECT_EQ(fx.Controller().GetValueText(), c.text) << c.value;
    }
    ProbeWidget swell(*mBuilder, kSwell);
    mController->setParamNormalized(kSwell, 0.5);
    // The normalized 0.5 is printed with six decimals and the unit, not scaled to 50.
    EXPECT_EQ(swell.Controller().GetValueText(), "0.500000 %");
    // Without a widget's view a continuous parameter has no text.
    auto bare = mBuilder->CreateParameterController(kSwell, nullptr, nullptr);
    EXPECT_EQ(bare->GetValueText(), "");
    // The name needs no view, unlike the text above.
    EXPECT_EQ(bare->GetName(), "Swell");
    EXPECT_EQ(fx.Controller().GetItemCount(), 7);
    EXPECT_TRUE(fx.Controller().HasItems());
}

TEST_F(ControllerTest, AnIdWithoutParameterRegistersNothing)
{
    // The count is compared across the failed calls because a controller that registered and then
    // threw would leave a listener behind with no object to serve it. The last id has the high bit
    // set, as internal ids do, yet belongs to no parameter.
    const int registered = mManager->mRegistered;
    for (uint32_t id : {0xFFFFFFFFu, 100000u, 0x80001000u})
        EXPECT_THROW(mBuilder->CreateParameterController(id, nullptr, nullptr), Tessoly::CException) << id;
    EXPECT_EQ(mManager->mRegistered, registered);
}

TEST_F(ControllerTest, TheMidiLabelFollowsTheWidgetsSize)
{
    ProbeWidget widget(*mBuilder, kSwell, 100, 50);
    const juce::Component& label = widget.Controller().GetLabel();
    EXPECT_EQ(label.getParentComponent(), &widget);
    // The label is a strip 15 pixels high along the bottom edge, as wide as the widget: y is 50 -
    // 15 = 35 here, and 80 - 15 = 65 after the resize.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(0, 35, 100, 15));
    // No Dispatch() follows, so the label has to move within setSize() itself.
    widget.setSize(200, 80);
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(0, 65, 200, 15));
    EXPECT_FALSE(label.isVisible());
}

TEST_F(ControllerTest, HostChangesArePostedToTheMessageThread)
{
    ProbeWidget widget(*mBuilder, kSwell);
    // Delivers whatever construction may have queued, so that the count starts clean and the later
    // 1 belongs to the host's change alone.
    Dispatch();
    widget.mRefreshes = 0;
    mController->setParamNormalized(kSwell, 0.3);
    EXPECT_EQ(widget.mRefreshes, 0) << "a widget is never touched inside the notification";
    Dispatch();
    EXPECT_EQ(widget.mRefreshes, 1);
}

TEST_F(ControllerTest, AnEditReachesTheHostAndOtherWidgetsButIsNotEchoed)
{
    // Two widgets on one parameter, each with its own controller: an edit made through one must
    // reach the other by the posted route.
    ProbeWidget turned(*mBuilder, kSwell);
    ProbeWidget other(*mBuilder, kSwell);
    Dispatch();
    turned.mRefreshes = other.mRefreshes = 0;
    mHandler.Clear();

    JucedGuiParamController& controller = turned.Controller();
    controller.BeginEdit();
    for (float v : {0.40f, 0.45f, 0.50f})
        controller.SetValueFromGui(v, false);
    controller.EndEdit();
    const std::vector<Edit> edits = mHandler.Edits();
    // One begin, three values and one end make five records, so edits[3] is the third value, 0.50.
    ASSERT_EQ(edits.size(), 5u);
    EXPECT_EQ(edits.front().kind, Edit::Kind::kBegin);
    EXPECT_EQ(edits.back().kind, Edit::Kind::kEnd);
    EXPECT_NEAR(edits[3].value, 0.50, 1e-6);
    Dispatch();
    EXPECT_EQ(turned.mRefreshes, 0);
    // Posted changes are not merged: three values give the other widget three refreshes, even
    // though they are delivered in a single Dispatch().
    EXPECT_EQ(other.mRefreshes, 3);
    // With notify the widget is refreshed at once, before the call returns.
    controller.SetValueFromGui(0.6f, true);
    // Checked before any Dispatch(), so this refresh can only come from the call itself.
    EXPECT_EQ(turned.mRefreshes, 1);
}

TEST_F(ControllerTest, LearnModeShowsTheLabelAndTheOverlay)
{
    ProbeWidget widget(*mBuilder, kSwell);
    JucedGuiParamController& controller = widget.Controller();
    juce::Image image(juce::Image::ARGB, 100, 50, true);
    juce::Graphics g(image);
    // The return value tells whether an overlay was drawn; the image merely gives the Graphics a
    // target, and its pixels are not examined.
    EXPECT_FALSE(controller.PaintMidiOverlay(g));

    SetInternal(Ids::kParamIdMidiAssign, 1.f);
    Dispatch();
    EXPECT_TRUE(controller.GetLabel().isVisible());
    EXPECT_TRUE(controller.PaintMidiOverlay(g));

    // The factory configuration may assign the swell already: start from none.
    const auto swell = static_cast<int32_t>(kSwell);
    int32_t number = 0;
    int32_t channel = 0;
    // The comma expression first reads the assignment into number and channel, then tests number,
    // where -1 means none. Each pass clears one assignment, as a parameter may have several. The
    // bound of 8 keeps the loop from hanging if clearing has no effect.
    for (int i = 0; i < 8 && (mController->GetMIDICCAssignedToParam(swell, number, channel), number != -1); ++i)
        mController->SetMIDICCAssigned(swell, -1, -1);
    Dispatch();
    EXPECT_EQ(controller.GetLabelText(), "");
    // Channels are counted from 0 in the call and from 1 in the text, so channel 0 shows as [1].
    ASSERT_TRUE(mController->SetMIDICCAssigned(swell, 74, 0));
    Dispatch();
    EXPECT_EQ(controller.GetLabelText(), "74[1]");
    ASSERT_TRUE(mController->SetMIDICCAssigned(swell, -1, -1));
    Dispatch();
    EXPECT_EQ(controller.GetLabelText(), "");
    EXPECT_TRUE(controller.GetLabel().isVisible()) << "the label stays while learning";

    SetInternal(Ids::kParamIdMidiAssign, 0.f);
    Dispatch();
    // Leaving learn mode hides the label and stops the overlay, whatever the assignment is.
    EXPECT_FALSE(controller.GetLabel().isVisible());
    EXPECT_FALSE(controller.PaintMidiOverlay(g));
}

// The text can be checked without a widget or controller because the function is static. Channel
// 15 prints as 16, numbers above 127 print like the rest, and an unassigned parameter gives an
// empty text.
TEST_F(ControllerTest, AssignmentTexts)
{
    EXPECT_EQ(JucedGuiParamController::AssignmentText(74, 0, true), "74[1]");
    EXPECT_EQ(JucedGuiParamController::AssignmentText(128, 15, true), "128[16]");
    EXPECT_EQ(JucedGuiParamController::AssignmentText(129, 2, true), "129[3]");
    EXPECT_EQ(JucedGuiParamController::AssignmentText(-1, 0, false), "");
}

TEST_F(ControllerTest, MessagesQueuedForADestroyedControllerAreDropped)
{
    // Held by pointer so that it can be destroyed midway, between the posting of messages and
    // their delivery.
    auto widget = std::make_unique<ProbeWidget>(*mBuilder, kSwell);
    const int registered = mManager->mRegistered;
    const int unregistered = mManager->mUnregistered;
    // Queues both kinds of message, a value change and a learn switch, while the controller is
    // alive; neither is dispatched until it is gone.
    mController->setParamNormalized(kSwell, 0.1);
    SetInternal(Ids::kParamIdMidiAssign, 1.f);
    widget.reset();
    EXPECT_EQ(mManager->mUnregistered - unregistered, 1) << "the controller stops listening";
    EXPECT_EQ(mManager->mRegistered, registered);
    Dispatch(); // nothing may reach the freed controller or widget
    // A second change after the destruction covers the other path: a listener still registered
    // would be called from inside this notification.
    mController->setParamNormalized(kSwell, 0.2);
    Dispatch();
    SetInternal(Ids::kParamIdMidiAssign, 0.f);
}

} // namespace

namespace {

// The MIDI configuration is announced from a worker thread (as the processor's learn does): the
// notification only posts, and the configuration is read, and the label set, by the message loop.
TEST_F(ControllerTest, AnAssignmentAnnouncedFromAnotherThreadIsReadOnTheMessageThread)
{
    // A second manager on the same edit controller, needed because the fixture's own does not
    // record readers.
    RecordingMidiManager manager(*mController);
    SmartComponent widget("Drawbar");
    widget.setSize(60, 120);
    // Built directly so that it uses the recording manager. The declaration order matters: the
    // controller is destroyed first, while the widget and manager it points to still exist.
    JucedGuiParamController controller(&manager, kSwell, &widget, nullptr);
    const auto swell = static_cast<int32_t>(kSwell);
    int32_t number = 0;
    int32_t channel = 0;
    for (int i = 0; i < 8 && (mController->GetMIDICCAssignedToParam(swell, number, channel), number != -1); ++i)
        mController->SetMIDICCAssigned(swell, -1, -1);
    Dispatch();
    // Readings made during set-up are left out; the checks below look only at entries from this
    // index on.
    const size_t before = manager.mMidi.Readers().size();

    std::thread announcer([&] { mController->SetMIDICCAssigned(swell, 7, 0); });
    // Once joined, the notification has run to its end while this thread dispatched nothing, so a
    // reading recorded by now could only have been made inside it.
    announcer.join();
    EXPECT_EQ(manager.mMidi.Readers().size(), before) << "nothing is read in the notification";
    EXPECT_EQ(controller.GetLabelText(), "");

    Dispatch();
    EXPECT_EQ(controller.GetLabelText(), "7[1]");
    const std::vector<std::thread::id> readers = manager.mMidi.Readers();
    // Guards the loop below, which would pass without checking anything if no reading had been
    // added.
    ASSERT_GT(readers.size(), before);
    for (size_t i = before; i < readers.size(); ++i)
        EXPECT_EQ(readers[i], std::this_thread::get_id()) << "read " << i << " off the message thread";
}

TEST_F(ControllerTest, TheMidiLabelIsDrawnInTheLightLabelColour)
{
    ProbeWidget widget(*mBuilder, kSwell, 60, 40);
    JucedGuiParamController& controller = widget.Controller();
    SetInternal(Ids::kParamIdMidiAssign, 1.f);
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(kSwell), 7, 0));
    Dispatch();
    // Stops here if the text is absent, since the search below would then measure bare background.
    ASSERT_EQ(controller.GetLabelText(), "7[1]");

    // On a dark face the label's brightest pixels are the table's light label colour.
    const juce::Colour expected =
        Tessoly::JuceTessolyLib::TColour::GetInstance()->GetColour(Tessoly::Layout::kColourLabelActiveBlue);
    // The size of the label, 60 wide like the widget and 15 high, so its text is drawn without
    // offset.
    juce::Image image(juce::Image::ARGB, 60, 15, true);
    {
        // The inner block ends the Graphics before the pixels are read, so that all drawing has
        // reached the image.
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff101010));
        // GetLabel() gives a const reference, while painting a component is a non-const call.
        const_cast<juce::Component&>(controller.GetLabel()).paintEntireComponent(g, false);
    }
    // Glyph edges are blended with the background, so the brightest pixel is the one closest to
    // the pure text colour. On a tie the first one found is kept.
    float brightest = 0.f;
    juce::Colour found;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > brightest) {
                brightest = image.getPixelAt(x, y).getBrightness();
                found = image.getPixelAt(x, y);
            }
    // The background has a brightness of only 16 / 255, about 0.06, so a pixel above 0.7 must
    // belong to the text.
    EXPECT_GT(brightest, 0.7f) << "the label text must stand out from the dark widget";
    // Hue is compared, with a margin, because blending can shift the exact colour even at the
    // brightest pixel.
    EXPECT_NEAR(found.getHue(), expected.getHue(), 0.05f);
    juce::PNGImageFormat png;
    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile("midi_cc_label.png"));
    // A JUCE file stream starts at the end of an existing file, so it is rewound and truncated to
    // replace an earlier picture. The PNG, enlarged four times, is for looking at; failing to
    // write it does not fail the test.
    if (out.openedOk() && out.setPosition(0) && out.truncate().wasOk())
        png.writeImageToStream(image.rescaled(240, 60, juce::Graphics::lowResamplingQuality), out);
    SetInternal(Ids::kParamIdMidiAssign, 0.f);
}

} // namespace

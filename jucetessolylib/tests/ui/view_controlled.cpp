// The parameter binding of widgets: list positions, notify flags, the current parameter,
// rebinding to a list, the owner's slots and the controllers' lifetime.
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "jucetessolylib/tests/ui/smart_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Tessoly::JuceTessolyLib::IParameterController;
using Tessoly::JuceTessolyLib::DeclarativeUI::IParameterControllerGenerator;
using Tessoly::JuceTessolyLib::DeclarativeUI::IViewControlled;
using Tessoly::JuceTessolyLib::DeclarativeUI::SignalConnector;
using Tessoly::JuceTessolyLib::DeclarativeUI::SignalInt;
using Tessoly::JuceTessolyLib::DeclarativeUI::SignalIntInt;
using Tessoly::JuceTessolyLib::DeclarativeUI::Signals;
using Tessoly::JuceTessolyLib::DeclarativeUI::SignalVoid;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;
namespace SignalType = Tessoly::JuceTessolyLib::DeclarativeUI::SignalType;

// The values written to each parameter and the controllers alive, shared by the fakes.
struct Model {
    // Reading an id that was never written inserts it with 0, so a fresh controller reports 0.
    std::map<uint32_t, float> values;
    std::map<uint32_t, std::vector<float>> writes;
    // Raised and lowered by the fakes' constructor and destructor, so a leaked or doubled
    // controller shows as a wrong count.
    int liveControllers = 0;
};

// Holds a reference to the generator's model, so the generator must outlive its controllers.
class FakeController : public IParameterController {
public:
    FakeController(uint32_t id, Model& model) : IParameterController(id), mModel(model) { ++mModel.liveControllers; }
    ~FakeController() override { --mModel.liveControllers; }
    float GetValue() const override { return mModel.values[GetParamId()]; }
    std::string GetValueBytes() const override { return {}; }
    bool HasName() const override { return true; }
    // Even ids have four items and odd ids none, so the id alone decides whether a parameter is a
    // list: 4 is, 5 is not.
    bool HasItems() const override { return GetParamId() % 2 == 0; }
    int32_t GetItemCount() const override { return HasItems() ? 4 : 0; }
    bool IsResetable() const override { return false; }
    float GetResetValue() const override { return 0.0f; }
    // The id is part of the name and the value text, so a test can tell which controller answered.
    std::string GetName() const override { return "P" + std::to_string(GetParamId()); }
    std::string GetValueText() const override { return "text of " + GetName(); }
    std::string GetUnitText() const override { return {}; }
    std::vector<std::string> GetItemTexts() const override { return {}; }
    Tessoly::MappingTools::Mapping GetMapping() const override { return {}; }
    bool IsDataParam() const override { return false; }
    int32_t GetDataSize() const override { return 4; }
    bool BeginEdit() override { return true; }
    bool EndEdit() override { return true; }
    bool SelectForMidiLearn(bool) override { return true; }
    bool PaintMidiOverlay(juce::Graphics&) override { return false; }
    void SetValueFromGui(float value, bool) override
    {
        mModel.values[GetParamId()] = value;
        mModel.writes[GetParamId()].push_back(value);
    }
    void SetDataFromGui(const std::string&, bool) override {}

private:
    Model& mModel;
};

class FakeGenerator : public IParameterControllerGenerator {
public:
    std::unique_ptr<IParameterController> CreateParameterController(uint32_t id, SmartComponent*,
                                                                    IViewControlled*) override
    {
        return std::make_unique<FakeController>(id, mModel);
    }
    // Public, so tests can set values and count controllers without going through a widget.
    Model mModel;
};

// A widget as the library builds them: a component that is also a binding.
class Widget : public SmartComponent, public IViewControlled {
public:
    // SmartComponent is the first base and so already built when the binding receives `this` as
    // its owner; the error for an empty list can therefore contain the name "Widget".
    Widget(FakeGenerator* generator, std::vector<uint32_t> ids)
        : SmartComponent("Widget"), IViewControlled(generator, ids, this)
    {}
    Widget(FakeGenerator* generator, uint32_t id) : SmartComponent("Widget"), IViewControlled(generator, id, this) {}
    // A virtual call made while the binding's constructor runs does not reach this override, so
    // the list holds later refreshes only.
    void UpdateFromParameter(uint32_t id) override { mUpdates.push_back(id); }
    std::vector<uint32_t> mUpdates;
};

// A binding without an owner component, as the parameter-driven tab group has.
class Ownerless : public IViewControlled {
public:
    Ownerless(FakeGenerator* generator, std::vector<uint32_t> ids) : IViewControlled(generator, ids, nullptr) {}
    void UpdateFromParameter(uint32_t) override {}
};

class Switches : public Signals {
public:
    // The signals are members and already built when the body registers their addresses, which
    // stay valid as long as this object does.
    Switches()
    {
        RegisterSignal("Switch", SignalType::kInt, &mSwitch);
        RegisterSignal("All", SignalType::kVoid, &mAll);
        RegisterSignal("Idx", SignalType::kIntInt, &mIdx);
    }
    SignalInt mSwitch;
    SignalVoid mAll;
    SignalIntInt mIdx;
};

// Flags by list position, not by the order the ids were given in: for {7, 3, 5}, the result
// {false, false, true} means that 7 is notified.
std::vector<bool> Flags(const IViewControlled& v)
{
    std::vector<bool> flags;
    for (int32_t i = 0; i < v.GetParamCount(); ++i)
        flags.push_back(v.IsParamNotified(i));
    return flags;
}

class ViewControlledTest : public ::testing::Test {
protected:
    // Gives an empty string when nothing is thrown, so a comparison with an expected message fails
    // in that case too.
    std::string ThrownBy(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    juce::ScopedJuceInitialiser_GUI mJuce;
    smarttest::LogCapture mLog;
    // Widgets are locals of the test bodies and end before this member, which keeps their
    // controllers' reference to the model valid.
    FakeGenerator mGenerator;
};

TEST_F(ViewControlledTest, PositionsFollowAscendingIdsAndOnlyTheFirstGivenIsNotified)
{
    // Sorted to 3, 5, 7. The first id given is 7, so the notify flag lands on position 2.
    Widget w(&mGenerator, {7, 3, 5});
    EXPECT_EQ(w.GetParamCount(), 3);
    EXPECT_EQ(w.GetParamId(0), 3u);
    EXPECT_EQ(w.GetParamId(1), 5u);
    EXPECT_EQ(w.GetParamId(2), 7u);
    EXPECT_EQ(w.GetParamIndex(7), 2);
    EXPECT_EQ(Flags(w), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(w.GetParamId(3), IViewControlled::kNoParamId);
    EXPECT_TRUE(mLog.Contains("Cannot found index 3 on the parameter controller list (size:3)"));
    // The id is logged as an unsigned number: 0x80000001 appears as 2147483649, not as a negative
    // value.
    EXPECT_EQ(w.GetParamIndex(0x80000001u), -1);
    EXPECT_TRUE(mLog.Contains("Cannot found param id 2147483649 on the parameter controller list (size:3)"));
    EXPECT_EQ(w.GetCurrentParamIndex(), -1);
}

TEST_F(ViewControlledTest, InternalIdsSortAfterHostIdsAndARepeatedIdKeepsOneController)
{
    // Ids compare as unsigned, giving 2, 4, 0x80000005; a signed comparison would put the last one
    // first. The repeated 4 takes one position and one controller.
    Widget w(&mGenerator, {0x80000005u, 4, 2, 4});
    EXPECT_EQ(w.GetParamCount(), 3);
    EXPECT_EQ(w.GetParamId(2), 0x80000005u);
    EXPECT_EQ(mGenerator.mModel.liveControllers, 3);
    // The flag of 4 ends as its last occurrence set it.
    EXPECT_EQ(Flags(w), (std::vector<bool>{false, false, true}));
}

TEST_F(ViewControlledTest, LookupsFallBackToTheLowestIdOrFollowTheCurrentParameter)
{
    Widget single(&mGenerator, 9u);
    IParameterController* only = single.GetParameterController(9);
    // An unknown id still gives a controller, so a caller cannot use this lookup to test whether
    // an id is bound.
    EXPECT_EQ(single.GetParameterController(12345), only);

    Widget w(&mGenerator, {7, 3, 5});
    EXPECT_EQ(w.GetParameterController(5)->GetParamId(), 5u);
    EXPECT_EQ(w.GetParameterController(99)->GetParamId(), 3u);
    // Position 1 is id 5. From here the current parameter answers each lookup, even for 3 and 7,
    // which are in the list and were found by id before.
    w.SetCurrentParamIndex(1);
    for (uint32_t any : {0u, 3u, 7u, 99u})
        EXPECT_EQ(w.GetParameterController(any)->GetParamId(), 5u) << any;
    EXPECT_EQ(w.GetParamName(0), "P5");
    EXPECT_EQ(w.GetParamValueText(0), "text of P5");
    EXPECT_FALSE(w.IsParamDiscrete(0));
}

TEST_F(ViewControlledTest, SetCurrentParamIndexClampsNotifiesOneAndRefreshes)
{
    struct Case {
        int32_t index;
        int32_t current;
        std::vector<bool> flags;
        const char* log;
    };
    // An index outside the list is moved to the nearest end, 5 to 2 and -1 to 0, but no position
    // is notified then. Current parameter and notify flags can therefore disagree.
    const std::vector<Case> cases = {
        {1, 1, {false, true, false}, nullptr},
        {5, 2, {false, false, false}, "Cannot found index 5 on the parameter controller list (size:3)"},
        {-1, 0, {false, false, false}, "Cannot found index -1 on the parameter controller list (size:3)"},
    };
    for (const Case& c : cases) {
        // A new widget for each case, since the current index and the flags would carry over.
        Widget w(&mGenerator, {7, 3, 5});
        mLog.Clear();
        w.SetCurrentParamIndex(c.index);
        EXPECT_EQ(w.GetCurrentParamIndex(), c.current) << c.index;
        EXPECT_EQ(Flags(w), c.flags) << c.index;
        // Exactly one refresh, made with 0 and not with the id of the new current parameter.
        EXPECT_EQ(w.mUpdates, std::vector<uint32_t>{0}) << c.index;
        if (c.log) {
            EXPECT_TRUE(mLog.Contains(c.log)) << c.index;
        }
    }
}

TEST_F(ViewControlledTest, TheOwnersSlotsChooseWhichParametersAreWritten)
{
    Switches switches;
    Widget w(&mGenerator, {7, 3, 5});
    ASSERT_TRUE(SignalConnector::Connect(&switches, "Switch", &w, "SwitchParam"));
    ASSERT_TRUE(SignalConnector::Connect(&switches, "All", &w, "Parameter_NotifyAll"));
    ASSERT_TRUE(SignalConnector::Connect(&switches, "Idx", &w, "Parameter_NotifyIdx"));
    EXPECT_TRUE(w.HasSignal("ParameterValueChanged"));

    // Sets each notify flag but chooses no current parameter, so the index stays at -1.
    switches.mAll();
    EXPECT_EQ(w.GetCurrentParamIndex(), -1);
    w.SetValueOnAllControllers(0.5f, false);
    for (uint32_t id : {3u, 5u, 7u})
        EXPECT_EQ(mGenerator.mModel.values[id], 0.5f) << id;

    // Selects position 0, id 3, and leaves it as the one notified. The next write puts 0.25 into
    // 3, while 5 and 7 keep 0.5.
    switches.mSwitch(0);
    w.SetValueOnAllControllers(0.25f, false);
    EXPECT_EQ(mGenerator.mModel.values[3], 0.25f);
    EXPECT_EQ(mGenerator.mModel.values[5], 0.5f);
    EXPECT_EQ(mGenerator.mModel.values[7], 0.5f);

    // The arguments are position and on/off: the first call turns 7 on, the second turns 3 off,
    // and the other flags stay as they were.
    switches.mIdx(2, 1);
    switches.mIdx(0, 0);
    EXPECT_EQ(Flags(w), (std::vector<bool>{false, false, true}));
    // The switch left position 0 current, so 0.75 goes to id 3 although its flag is now off: this
    // write follows the current parameter, not the flags.
    w.SetValueFromGui(0, 0.75f); // the current parameter, whatever the id
    EXPECT_EQ(mGenerator.mModel.values[3], 0.75f);
}

TEST_F(ViewControlledTest, AttachMultipleParamIdKeepsTheDefaultParameterCurrent)
{
    Widget w(&mGenerator, 5u);
    // The new list sorts to 5, 9. The widget's former parameter 5 becomes current and notified,
    // although 9 was given first.
    w.AttachMultipleParamId({9, 5});
    EXPECT_EQ(w.GetParamCount(), 2);
    EXPECT_EQ(w.GetCurrentParamIndex(), 0);
    EXPECT_EQ(Flags(w), (std::vector<bool>{true, false}));
    EXPECT_EQ(w.GetParameterController(9)->GetParamId(), 5u);
    // Three would mean that the first controller of 5 lives on beside the new pair.
    EXPECT_EQ(mGenerator.mModel.liveControllers, 2);
}

TEST_F(ViewControlledTest, AttachMultipleParamIdRefusesWhatItCannotRebind)
{
    Widget missing(&mGenerator, 5u);
    // The list must contain the parameter the widget already has. The logged size of 2 shows that
    // 5 was looked up in the new list {8, 9}.
    const std::string text = ThrownBy([&] { missing.AttachMultipleParamId({8, 9}); });
    EXPECT_EQ(text.rfind("Default Parameter (P5) not found ", 0), 0u) << text;
    EXPECT_TRUE(mLog.Contains("Cannot found param id 5 on the parameter controller list (size:2)"));

    Widget two(&mGenerator, {1, 2});
    // Comparing the pointer afterwards shows that the refused call kept the same controller, not
    // just one with an equal id.
    IParameterController* before = two.GetParameterController(1);
    const std::string refused = ThrownBy([&] { two.AttachMultipleParamId({1, 2, 3}); });
    EXPECT_EQ(refused.rfind("AttachMultipleParamId can be done only for controller with one parameter defined", 0), 0u);
    EXPECT_EQ(two.GetParamCount(), 2);
    EXPECT_EQ(two.GetParameterController(1), before);
}

TEST_F(ViewControlledTest, ConstructionNeedsAGeneratorAndParameters)
{
    // rfind from position 0 tests for a prefix, so the rest of the message after the bracket stays
    // open.
    EXPECT_EQ(ThrownBy([] {
                  Ownerless v(nullptr, {1});
              }).rfind("Init failed, ParameterController Generator is null for component (", 0),
              0u);
    EXPECT_EQ(
        ThrownBy([&] { Ownerless v(&mGenerator, {}); }).rfind("Init failed, no param id defined for component(", 0),
        0u);
    EXPECT_EQ(ThrownBy([&] {
                  // The vector is spelled out because a bare {} would choose the constructor for a
                  // single id and bind parameter 0.
                  Widget w(&mGenerator, std::vector<uint32_t>{});
              }).rfind("Init failed, no param id defined for componentWidget(", 0),
              0u);
    EXPECT_EQ(mGenerator.mModel.liveControllers, 0);
}

TEST_F(ViewControlledTest, ValueTextHasSixDecimalsAndControllersEndWithTheBinding)
{
    {
        // The inner scope destroys the widget before the last count is taken.
        Widget w(&mGenerator, 3u);
        mGenerator.mModel.values[3] = 0.25f;
        EXPECT_EQ(w.GetValueAsText(3), "0.250000");
        EXPECT_EQ(mGenerator.mModel.liveControllers, 1);
    }
    EXPECT_EQ(mGenerator.mModel.liveControllers, 0);
}

// After the widget is gone, an emission to its former slots reaches nothing.
TEST_F(ViewControlledTest, SlotsOfADestroyedWidgetAreNotCalled)
{
    Switches switches;
    auto w = std::make_unique<Widget>(&mGenerator, std::vector<uint32_t>{1, 2});
    ASSERT_TRUE(SignalConnector::Connect(&switches, "Switch", w.get(), "SwitchParam"));
    // Shows that the connection works while the widget lives; otherwise the silence after its end
    // would prove nothing.
    switches.mSwitch(1);
    EXPECT_EQ(w->GetCurrentParamIndex(), 1);
    w.reset();
    // A connection that outlived the widget would call into a destroyed object here.
    switches.mSwitch(0);
    EXPECT_EQ(mGenerator.mModel.liveControllers, 0);
}

} // namespace

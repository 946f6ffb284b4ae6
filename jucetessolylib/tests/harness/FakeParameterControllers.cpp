/*
 * Keeps parameter values, a call journal and gesture counts in one State object that the
 * generator, its controllers and queued notifications reach through smart pointers. A controller
 * holds no parameter data: it reads a locked copy from State and journals edits before acting on
 * them. A new value goes through Store and then PostNotification, which refreshes the bound views
 * later, on the message thread. The mutex guards the model, journal, counts and overlay settings;
 * the set of controllers is outside it, so creating and destroying controllers belongs on the
 * message thread.
 */
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"

#include "basictools/math/IndexConversions.h"

#include <cstdio>
#include <map>
#include <set>
#include <thread>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

class FakeParameterController;

struct FakeParameterControllerGenerator::State {
    mutable std::mutex mutex;
    std::map<uint32_t, FakeParameter> parameters;
    std::vector<ControllerCall> calls;
    // Begin calls minus End calls for each id. Record never leaves a count below zero; a surplus
    // End goes to endsWithoutBegin instead.
    std::map<uint32_t, int> openGestures;
    int endsWithoutBegin = 0;
    bool journalling = true;
    bool midiLearn = false;
    juce::Colour overlayColour;
    // Message thread only.
    std::set<FakeParameterController*> controllers;

    // Returns a copy, so the caller can go on using it while another thread stores a new value.
    // Looking up with find keeps a read of an undefined id from adding an entry.
    FakeParameter Read(uint32_t id) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = parameters.find(id);
        return it != parameters.end() ? it->second : FakeParameter{};
    }
    void Record(const ControllerCall& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (call.kind == ControllerCall::Kind::kBeginEdit)
            ++openGestures[call.paramId];
        // The decrement sits behind the kind test, so only End calls reach it. An End at count 0
        // gives -1, which adds one to endsWithoutBegin and puts the count back to 0; a later Begin
        // then counts as 1 instead of cancelling the stray End.
        if (call.kind == ControllerCall::Kind::kEndEdit && --openGestures[call.paramId] < 0) {
            ++endsWithoutBegin;
            openGestures[call.paramId] = 0;
        }
        // Tested after the counting, so gesture counts stay right while journalling is off.
        if (journalling)
            calls.push_back(call);
    }
    // Changes the value alone and keeps the other fields; an undefined id gets an entry with
    // default fields. The value is stored as given, without clamping.
    void Store(uint32_t id, float value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        parameters[id].value = value;
    }
    // Posts the refresh of every widget of `id` except `except` to the message thread.
    static void PostNotification(const std::shared_ptr<State>& state, uint32_t id, FakeParameterController* except);
};

class FakeParameterController : public IParameterController {
public:
    FakeParameterController(uint32_t id, std::shared_ptr<FakeParameterControllerGenerator::State> state,
                            DeclarativeUI::IViewControlled* view)
        : IParameterController(id), mState(std::move(state)), mView(view)
    {
        mState->controllers.insert(this);
    }
    // Leaving the set is what tells an already queued refresh that this pointer must no longer be
    // used.
    ~FakeParameterController() override { mState->controllers.erase(this); }

    DeclarativeUI::IViewControlled* GetView() const { return mView; }

    float GetValue() const override { return Param().value; }
    std::string GetValueBytes() const override
    {
        const float v = GetValue();
        return std::string(reinterpret_cast<const char*>(&v), sizeof(v));
    }
    bool HasName() const override { return Param().valid && !Param().name.empty(); }
    bool HasItems() const override { return !Param().items.empty(); }
    int32_t GetItemCount() const override { return static_cast<int32_t>(Param().items.size()); }
    bool IsResetable() const override { return Param().resetable; }
    float GetResetValue() const override { return Param().resetValue; }
    std::string GetName() const override { return Param().name; }
    // A discrete parameter answers with the item its normalized value falls on. A continuous one
    // has its view format the value, so without a view it has no text.
    std::string GetValueText() const override
    {
        // One copy for the whole method, so value, items and unit belong to the same moment; each
        // call of Param locks and reads anew.
        const FakeParameter p = Param();
        if (!p.items.empty()) {
            const int32_t n = static_cast<int32_t>(p.items.size());
            const int32_t k = MappingTools::NormalizedToIndex(p.value, n);
            return k >= 0 && k < n ? p.items[static_cast<size_t>(k)] : std::string();
        }
        if (mView == nullptr)
            return std::string();
        const std::string value = mView->GetValueAsText(GetParamId());
        return p.unit.empty() ? value : value + " " + p.unit;
    }
    std::string GetUnitText() const override { return Param().unit; }
    std::vector<std::string> GetItemTexts() const override { return Param().items; }
    MappingTools::Mapping GetMapping() const override { return Param().mapping; }
    bool IsDataParam() const override { return false; }
    int32_t GetDataSize() const override { return static_cast<int32_t>(sizeof(float)); }

    bool BeginEdit() override
    {
        Record(ControllerCall::Kind::kBeginEdit);
        return true;
    }
    bool EndEdit() override
    {
        Record(ControllerCall::Kind::kEndEdit);
        return true;
    }
    bool SelectForMidiLearn(bool rightButton) override
    {
        Record(ControllerCall::Kind::kSelectForMidiLearn, 0.0f, rightButton);
        return true;
    }
    bool LearnsOnPress() const override
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        return mState->midiLearn;
    }
    bool PaintMidiOverlay(juce::Graphics& g) override
    {
        Record(ControllerCall::Kind::kPaintMidiOverlay);
        bool on = false;
        juce::Colour colour;
        {
            // Record takes this same non-recursive mutex, so it has to stay outside this scope.
            // Copying both settings here lets the drawing call run unlocked.
            std::lock_guard<std::mutex> lock(mState->mutex);
            on = mState->midiLearn;
            colour = mState->overlayColour;
        }
        if (on)
            g.setColour(colour);
        return on;
    }
    // Stores the value before any view is refreshed, so a view that reads back through its
    // controller gets the new one. The other views follow later through the message queue, while
    // this controller's own view is updated at once, and only if notify is set.
    void SetValueFromGui(float value, bool notify) override
    {
        Record(ControllerCall::Kind::kSetValueFromGui, value, notify);
        mState->Store(GetParamId(), value);
        FakeParameterControllerGenerator::State::PostNotification(mState, GetParamId(), this);
        if (notify && mView != nullptr)
            mView->UpdateFromParameter(GetParamId());
    }
    // Journals the number of bytes, not their content, and leaves the parameter model as it was.
    // Three bytes are recorded as value 3.
    void SetDataFromGui(const std::string& bytes, bool notify) override
    {
        Record(ControllerCall::Kind::kSetDataFromGui, static_cast<float>(bytes.size()), notify);
        if (notify && mView != nullptr)
            mView->UpdateFromParameter(GetParamId());
    }

private:
    FakeParameter Param() const { return mState->Read(GetParamId()); }
    void Record(ControllerCall::Kind kind, float value = 0.0f, bool flag = false)
    {
        mState->Record(ControllerCall{kind, GetParamId(), value, flag});
    }

    std::shared_ptr<FakeParameterControllerGenerator::State> mState;
    // Not owned and may be null. It has to outlive this controller, since refreshes call it
    // directly.
    DeclarativeUI::IViewControlled* mView;
};

void FakeParameterControllerGenerator::State::PostNotification(const std::shared_ptr<State>& state, uint32_t id,
                                                               FakeParameterController* except)
{
    // The queued call holds a weak pointer, so it does not prolong the life of State and does
    // nothing once the last owner is gone. The locked pointer then keeps State alive through the
    // loop, even if a refresh destroys that owner.
    std::weak_ptr<State> weak = state;
    juce::MessageManager::callAsync([weak, id, except] {
        const auto live = weak.lock();
        if (live == nullptr)
            return;
        // Controllers may go away while we notify; look each one up again.
        const std::set<FakeParameterController*> snapshot = live->controllers;
        // The set lookup must come before GetParamId: an earlier refresh may have destroyed this
        // controller, and its pointer may then be compared but not dereferenced. Controllers
        // created during the loop are not in the snapshot and get no refresh from it.
        for (FakeParameterController* controller : snapshot)
            if (controller != except && live->controllers.count(controller) != 0 && controller->GetParamId() == id &&
                controller->GetView() != nullptr)
                controller->GetView()->UpdateFromParameter(id);
    });
}

std::string ControllerCall::Text(bool withId) const
{
    char buffer[64];
    switch (kind) {
    case Kind::kBeginEdit: std::snprintf(buffer, sizeof(buffer), "Begin"); break;
    case Kind::kEndEdit: std::snprintf(buffer, sizeof(buffer), "End"); break;
    case Kind::kSetValueFromGui:
        // Four fixed decimals make the text easy to compare: 0.7f prints as 0.7000 although a
        // float cannot hold 0.7 exactly.
        std::snprintf(buffer, sizeof(buffer), flag ? "Set(%.4f,notify)" : "Set(%.4f)", static_cast<double>(value));
        break;
    case Kind::kSetDataFromGui: std::snprintf(buffer, sizeof(buffer), "Data(%d bytes)", static_cast<int>(value)); break;
    case Kind::kSelectForMidiLearn: std::snprintf(buffer, sizeof(buffer), flag ? "Learn(right)" : "Learn(left)"); break;
    case Kind::kPaintMidiOverlay: std::snprintf(buffer, sizeof(buffer), "Overlay"); break;
    }
    return withId ? std::to_string(paramId) + ":" + buffer : std::string(buffer);
}

FakeParameterControllerGenerator::FakeParameterControllerGenerator() : mState(std::make_shared<State>()) {}

FakeParameterControllerGenerator::~FakeParameterControllerGenerator() = default;

// Replaces the whole entry and posts nothing, so widgets already bound are not told of the new
// definition.
void FakeParameterControllerGenerator::Define(uint32_t id, const FakeParameter& parameter)
{
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->parameters[id] = parameter;
}

void FakeParameterControllerGenerator::DefineContinuous(uint32_t id, float value, const std::string& name)
{
    FakeParameter p;
    p.name = name;
    p.value = value;
    Define(id, p);
}

// The value is normalized, not an item index; GetValueText converts it. An itemCount of 0 or less
// leaves the list empty, which makes the parameter continuous.
void FakeParameterControllerGenerator::DefineDiscrete(uint32_t id, int itemCount, float value, const std::string& name)
{
    FakeParameter p;
    p.name = name;
    p.value = value;
    for (int i = 0; i < itemCount; ++i)
        p.items.push_back("Item " + std::to_string(i));
    Define(id, p);
}

FakeParameter FakeParameterControllerGenerator::Get(uint32_t id) const { return mState->Read(id); }

float FakeParameterControllerGenerator::GetValue(uint32_t id) const { return Get(id).value; }

void FakeParameterControllerGenerator::PushChange(uint32_t id, float value)
{
    mState->Store(id, value);
    // Null excludes no controller, so every bound view of this id is refreshed.
    State::PostNotification(mState, id, nullptr);
}

void FakeParameterControllerGenerator::PushChangeFromOtherThread(uint32_t id, float value)
{
    std::thread pusher([this, id, value] { PushChange(id, value); });
    // After the join the value is stored and the refresh is posted, but views change only once the
    // message loop runs.
    pusher.join();
}

void FakeParameterControllerGenerator::SetMidiLearnMode(bool on, juce::Colour colour)
{
    // Both settings change under one lock, so a paint cannot pair the new mode with the old
    // colour.
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->midiLearn = on;
    mState->overlayColour = colour;
}

std::vector<ControllerCall> FakeParameterControllerGenerator::Calls(bool withOverlay) const
{
    std::lock_guard<std::mutex> lock(mState->mutex);
    std::vector<ControllerCall> out;
    for (const auto& call : mState->calls)
        if (withOverlay || call.kind != ControllerCall::Kind::kPaintMidiOverlay)
            out.push_back(call);
    return out;
}

std::vector<std::string> FakeParameterControllerGenerator::Journal(bool withOverlay, bool withId) const
{
    std::vector<std::string> out;
    for (const auto& call : Calls(withOverlay))
        out.push_back(call.Text(withId));
    return out;
}

void FakeParameterControllerGenerator::ClearJournal()
{
    std::lock_guard<std::mutex> lock(mState->mutex);
    // Gesture counts are kept, so OpenGestures still covers calls made before the clear.
    mState->calls.clear();
}

void FakeParameterControllerGenerator::SetJournalling(bool on)
{
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->journalling = on;
}

int FakeParameterControllerGenerator::OpenGestures() const
{
    std::lock_guard<std::mutex> lock(mState->mutex);
    // Stray Ends and open Begins add up and never cancel out. Begin on 1, then End on 2, gives one
    // stray plus one open: 2.
    int open = mState->endsWithoutBegin;
    for (const auto& entry : mState->openGestures)
        open += entry.second;
    return open;
}

int FakeParameterControllerGenerator::LiveControllers() const { return static_cast<int>(mState->controllers.size()); }

std::unique_ptr<IParameterController> FakeParameterControllerGenerator::CreateParameterController(
    uint32_t paramId, DeclarativeUI::SmartComponent*, DeclarativeUI::IViewControlled* view)
{
    return std::make_unique<FakeParameterController>(paramId, mState, view);
}

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly

#pragma once
// A hosted plug-in of the tests' making behind IFakeHost: it reports what the test sets, records
// what the bridge asks of it, keeps a state in the bridge's VST3 chunk layout, and can be told
// to throw from its processing. Plus an AAX effect record whose parameters procedure builds the
// bridge around the next scripted host.
#include "BridgeTestSupport.h"

#include "plugbridge/src/AlgorithmContext.h"
#include "plugbridge/src/ChunkFormat.h"
#include "plugbridge/src/IFakeHost.h"
#include "plugbridge/src/Plugbridge_Parameters.h"

#include "basictools/CException.h"
#include "platform/aax/AAX_Exports.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace BridgeTest {

using namespace Tessoly::Plugbridge;

struct Script {
    std::string vendor = "Tessoly";
    int32_t uniqueId = 0;
    std::vector<std::string> names = {"Drawbar 1", "Drawbar 2", "Volume"};
    std::vector<float> defaults = {0.25f, 0.5f, 0.75f};
    enum class Throw { kNone, kSystem, kStd, kOther } throws = Throw::kNone;
    float level = 0.5f; // written to the main outputs by each block
    std::vector<uint8_t> component = {1, 2, 3, 4, 5};
    std::vector<uint8_t> controller = {9, 8, 7};
    std::function<void()> duringSetState;
    double restoredValue = 0.33; // what every parameter holds after a state was applied
};

struct Calls {
    int created = 0, quit = 0, processed = 0, setStates = 0;
    std::vector<std::pair<int32_t, double>> toController, toProcessor;
};

class ScriptedHost : public IFakeHost {
public:
    ScriptedHost(Script& script, Calls& calls)
        : IFakeHost(nullptr), mScript(script), mCalls(calls), mCurrent(script.defaults.begin(), script.defaults.end())
    {}

    void Create() override { ++mCalls.created; }
    void SetupProcessing(double, int32_t) override {}
    void Quit() override { ++mCalls.quit; }
    std::string GetVendorString() override { return mScript.vendor; }
    std::string GetVendorVersion() override { return "1.0.0"; }
    int32_t GetUniqueID() override { return mScript.uniqueId; }
    int32_t GetParameterCount() override { return static_cast<int32_t>(mScript.names.size()); }
    bool GetParameterInfo(int32_t i, std::string& name, float& value) override
    {
        name = mScript.names.at(static_cast<size_t>(i));
        value = mScript.defaults.at(static_cast<size_t>(i));
        return true;
    }
    bool GetCurrentValue(int32_t i, double& value) override
    {
        value = mCurrent.at(static_cast<size_t>(i));
        return true;
    }
    void Process(AlgorithmContext& context) override
    {
        switch (mScript.throws) {
        case Script::Throw::kSystem: throw Tessoly::CException("scripted", __FILE__, __LINE__);
        case Script::Throw::kStd: throw std::runtime_error("scripted");
        case Script::Throw::kOther: throw 24;
        case Script::Throw::kNone: break;
        }
        ++mCalls.processed;
        for (int c = 0; c < 2; ++c)
            std::fill(context.mOutputs[c], context.mOutputs[c] + *context.mBufferLength, mScript.level);
    }
    void AddInputChangeForProcessing(int32_t i, double v) override { mCalls.toProcessor.emplace_back(i, v); }
    void SetControllerParameter(int32_t i, double v) override
    {
        mCalls.toController.emplace_back(i, v);
        mCurrent.at(static_cast<size_t>(i)) = v;
    }
    void CloseEditor() override {}
    void CreateGUI(AAX_IViewContainer*) override {}
    void GetViewSize(float&, float&) override {}
    bool GetState(uint32_t& size, void* data, uint64_t capacity) override
    {
        const auto n = static_cast<uint32_t>(mScript.component.size());
        const auto m = static_cast<uint32_t>(mScript.controller.size());
        size = Vst3ChunkSize(n, m);
        return data == nullptr ||
               WriteVst3Chunk(mScript.component.data(), n, mScript.controller.data(), m, data, capacity);
    }
    bool SetState(uint32_t size, const void* data) override
    {
        Vst3ChunkView view;
        if (!ReadVst3Chunk(data, size, view))
            return false;
        if (mScript.duringSetState)
            mScript.duringSetState();
        ++mCalls.setStates;
        mScript.component.assign(view.component, view.component + view.componentBytes);
        mScript.controller.assign(view.controller, view.controller + view.controllerBytes);
        std::fill(mCurrent.begin(), mCurrent.end(), mScript.restoredValue);
        return true;
    }

private:
    Script& mScript;
    Calls& mCalls;
    std::vector<double> mCurrent;
};

// The next Plugbridge_Parameters the effect record's procedure creates is built on this script.
inline Script* gNextScript = nullptr;
inline Calls* gNextCalls = nullptr;

inline AAX_IEffectParameters* CreateScriptedParameters()
{
    return new Plugbridge_Parameters(std::make_unique<ScriptedHost>(*gNextScript, *gNextCalls));
}

// The bridge's own description (linked into the test), with the parameters procedure replaced.
inline const Tessoly::AaxTestHost::EffectRecord& ScriptedEffect()
{
    static const Tessoly::AaxTestHost::EffectRecord effect = [] {
        auto d = Tessoly::AaxTestHost::DescribeWith(&GetEffectDescriptions);
        auto e = d.effects.at(0);
        e.procs[kAAX_ProcPtrID_Create_EffectParameters] = reinterpret_cast<void*>(&CreateScriptedParameters);
        return e;
    }();
    return effect;
}

// One AAX instance over a scripted host.
struct ScriptedInstance {
    Script script;
    Calls calls;
    std::unique_ptr<Tessoly::AaxTestHost::Instance> instance;

    explicit ScriptedInstance(Script s = {}) : script(std::move(s))
    {
        PrivateHome();
        gNextScript = &script;
        gNextCalls = &calls;
        instance = std::make_unique<Tessoly::AaxTestHost::Instance>(ScriptedEffect());
    }
    Plugbridge_Parameters& Parameters() { return *dynamic_cast<Plugbridge_Parameters*>(instance->Parameters()); }
    Tessoly::AaxTestHost::Instance& operator*() { return *instance; }
    Tessoly::AaxTestHost::Instance* operator->() { return instance.get(); }
};

} // namespace BridgeTest

// The organ engine behind the engine interface: one instance per plug-in engine. It owns the
// stored parameter values, the routing of MIDI notes to the three sections, the glides, the
// organ and the effect section, and renders blocks split at the sample offsets of their
// parameter changes and MIDI events.
//
// The effect section (kParamReverb..kParamVerbModel, kParamSwell..kParamAmpMic) belongs to
// EffectChain: the processor stores those values (GetParameter reads them back) and hands each
// one to the chain, ApplyParameter for immediate changes and GlideParameter for timed ones
// inside Process.
#pragma once

#include "wrapperlib/src/TessolyProcessor/TessolyProcessorInterface.h"

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/GlideList.h"
#include "soundengine/src/NoteRouter.h"
#include "soundengine/src/Organ.h"
#include "soundengine/src/RandomGenerator.h"

#include <memory>

namespace Tessoly {
namespace Processor {

class EffectChain;

class OrganProcessor : public IProcessor {
public:
    static constexpr uint32_t kOutputCapacity = 112;
    static constexpr uint32_t kRandomSeed = 806361461u;
    static constexpr float kMaxSampleRate = 1536000.0f;

    OrganProcessor();
    ~OrganProcessor() override;

    const ProcessorInfo* GetInfo() override { return &mInfo; }
    bool Process(TessolyProcessData* data) override;
    bool SetUpProcessing(const float* sampleRate) override;
    bool Initialize(IProcessorHandler* handler) override;
    bool Terminate() override { return true; }
    bool SetState(const void* data, uint64_t size) override;
    bool GetState(void** data, uint64_t* size) override;
    bool GetParameter(uint32_t index, float* value) override;
    bool SetParameter(uint32_t index, float value) override;
    bool GetParameterInfo(uint32_t index, ProcessorParamInfo* info) override;

    // Acts on a normalised value (clamped to 0..1 first) and stores it; false for an index of
    // kParameterCount or more.
    bool ApplyParameter(uint32_t index, float value);

    // Held chords from precomputed sums (default) or key by key; the samples are the same.
    void SetSteadySums(bool on) { mOrgan.SetSteadySums(on); }

    float SampleRate() const { return mRate; }
    const Organ& GetOrgan() const { return mOrgan; }
    const NoteRouter& Router() const { return mRouter; }
    const GlideList& Glides() const { return mGlides; }
    const EffectChain* Effects() const { return mEffects.get(); }

private:
    void SendMessage(const char* text, int32_t kind);
    void ReleaseAllKeys(bool resetPercussion);
    void Retrigger();
    void ReportKey(int section, int key, float value);
    void ApplyKeyParameter(uint32_t index, float value);
    void ApplyTimed(uint32_t index, float value);
    void ApplyMidi(const TessolyMIDIPacket& packet);
    void RenderStretch(float* left, float* right, uint32_t count);

    ProcessorInfo mInfo;
    IProcessorHandler* mHandler = nullptr;
    float mRate = 44100.0f;
    float mValues[kParameterCount] = {};
    ParameterPacket mOutput[kOutputCapacity];
    uint32_t mOutputCount = 0;
    bool mInvalidReported = false;
    RandomGenerator mRandom;
    NoteRouter mRouter;
    GlideList mGlides;
    Organ mOrgan;
    std::unique_ptr<EffectChain> mEffects;
};

} // namespace Processor
} // namespace Tessoly

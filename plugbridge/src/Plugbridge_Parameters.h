#pragma once
// The bridge's effect-parameters object, one per AAX instance: finds the plug-in module,
// creates and checks the hosted plug-in, mirrors its parameters as AAX parameters (plus
// "Master Bypass"), forwards AAX changes to it, and keeps its state in the chunk "ZemA".
#include "plugbridge/src/AudioGate.h"

#include "platform/aax/AAX_CEffectParameters.h"

#include <atomic>
#include <memory>
#include <string>

namespace Tessoly::Plugbridge {

class IFakeHost;

class Plugbridge_Parameters : public AAX_CEffectParameters {
public:
    static constexpr const char* kBypassId = "MasterBypassID";
    static constexpr AAX_CTypeID kChunkId = AAX_FourCC('Z', 'e', 'm', 'A');

    static AAX_IEffectParameters* Create();

    // `modulePath` empty: the module is searched in its install locations.
    explicit Plugbridge_Parameters(const std::string& modulePath = {});
    // Takes a hosted plug-in made elsewhere (tests), checked as one found on disk.
    explicit Plugbridge_Parameters(std::unique_ptr<IFakeHost> host);
    ~Plugbridge_Parameters() override;

    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkId) const override;
    AAX_Result GetChunkSize(AAX_CTypeID chunkId, uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
    AAX_Result TimerWakeup() override;

    // Used by the process procedure (audio thread) and the GUI.
    IFakeHost* GetFakeHost() const { return mFakeHost.get(); }
    bool IsRestoring() const { return mRestoring.load(); }
    AudioGate& Gate() { return mGate; }
    // The host's rate and longest block, for the hosted plug-in's set-up.
    float HostSampleRate() const;
    int32_t HostMaxBlock() const;

protected:
    AAX_Result EffectInit() override;

private:
    void LoadLogConfiguration();
    void LogBundleInfo(const std::string& extension) const;
    std::string FindModule(const std::string& extension) const;
    void CreateFakeHost(const std::string& modulePath, const std::string& extension);
    void CheckFakeHost();
    void AddHostedParameters();
    // The AAX parameters take the values the plug-in holds (after its state was restored).
    void MirrorHostedValues();
    // The index an AAX id names, -1 for anything but "0".."n-1".
    int32_t HostedIndex(AAX_CParamID id) const;

    std::unique_ptr<IFakeHost> mFakeHost;
    std::atomic<bool> mRestoring{false};
    AudioGate mGate;
    int32_t mHostedCount = 0;
};

} // namespace Tessoly::Plugbridge

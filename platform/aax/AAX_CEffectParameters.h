#pragma once
// Stand-in for the AAX platform: the effect-parameters base a plug-in derives from — parameter
// manager, packet dispatcher (parameter values posted into the algorithm context) and the
// base's own parameter chunk. Not the SDK; written from what the bridge uses of it.
#include "platform/aax/AAX_IEffectParameters.h"

#include <memory>
#include <string>
#include <vector>

class AAX_IAutomationDelegate;

// Owns the parameters of one instance, in the order they were added.
class AAX_CParameterManager {
public:
    void AddParameter(AAX_IParameter* parameter); // takes ownership
    int32_t NumParameters() const { return static_cast<int32_t>(mParameters.size()); }
    AAX_IParameter* GetParameter(int32_t index) const;
    AAX_IParameter* GetParameterByID(AAX_CParamID id) const;

private:
    std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
};

// Sends a parameter's value as one 4-byte packet to a data-in port whenever it changes:
// discrete parameters as the int32 step, continuous ones as float bits.
class AAX_CPacketDispatcher {
public:
    void Initialize(AAX_IController* controller) { mController = controller; }
    AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field);
    void Dispatch(const AAX_IParameter& parameter) const;

private:
    struct Entry {
        std::string id;
        AAX_CFieldIndex field;
    };
    AAX_IController* mController = nullptr;
    std::vector<Entry> mEntries;
};

class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
    // The base's own chunk: every parameter's identifier and normalised value.
    static constexpr AAX_CTypeID kParameterChunkId = AAX_FourCC('e', 'l', 'c', 'k');

    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;

    AAX_Result Initialize(AAX_IController* controller) override;
    AAX_Result Uninitialize() override;

    AAX_Result GetNumberOfParameters(int32_t* count) const override;
    AAX_IParameter* GetParameterByIndex(int32_t index) override { return mParameterManager.GetParameter(index); }
    AAX_IParameter* GetParameterByID(AAX_CParamID id) override { return mParameterManager.GetParameterByID(id); }
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;

    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;

    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkId) const override;
    AAX_Result GetChunkSize(AAX_CTypeID chunkId, uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) const override;

    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }

    // The plug-in's own edits, sent to the host as automation requests.
    AAX_Result TouchParameter(AAX_CParamID id);
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value);
    AAX_Result ReleaseParameter(AAX_CParamID id);

protected:
    // Declares the parameters; called once by Initialize.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
    AAX_IController* Controller() const { return mController; }

    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;

private:
    std::vector<char> SaveParameterChunk() const;
    AAX_IAutomationDelegate* Automation() const;

    AAX_IController* mController = nullptr;
};

#pragma once
// Stand-in for the AAX platform: the effect-parameters and GUI interfaces the host calls on a
// plug-in instance, and the parameter interface the host reads. All calls on the host's main
// thread.
#include "platform/aax/AAX.h"

class AAX_IController;
class AAX_IViewContainer;

class AAX_IParameter {
public:
    virtual ~AAX_IParameter() = default;
    virtual AAX_CParamID Identifier() const = 0;
    virtual const char* Name() const = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual bool Automatable() const = 0;
    virtual double GetNormalizedValue() const = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    // Sets the value without telling the host (the host's own update).
    virtual void UpdateNormalizedValue(double value) = 0;
    virtual void SetNumberOfSteps(uint32_t steps) = 0;
    virtual uint32_t GetNumberOfSteps() const = 0;
    // The display text of a normalised value; false when it does not fit `size` bytes.
    virtual bool GetNormalizedValueString(double value, char* text, size_t size) const = 0;
};

class AAX_IEffectParameters {
public:
    virtual ~AAX_IEffectParameters() = default;
    virtual AAX_Result Initialize(AAX_IController* controller) = 0;
    virtual AAX_Result Uninitialize() = 0;

    virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
    virtual AAX_IParameter* GetParameterByIndex(int32_t index) = 0;
    virtual AAX_IParameter* GetParameterByID(AAX_CParamID id) = 0;
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) = 0;

    virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const = 0;

    virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkId) const = 0;
    virtual AAX_Result GetChunkSize(AAX_CTypeID chunkId, uint32_t* size) const = 0;
    virtual AAX_Result GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const = 0;
    virtual AAX_Result SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) = 0;
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) const = 0;

    // Called by the host about every 50 ms on its main thread.
    virtual AAX_Result TimerWakeup() = 0;
};

class AAX_IEffectGUI {
public:
    virtual ~AAX_IEffectGUI() = default;
    virtual AAX_Result Initialize(AAX_IController* controller) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // A container opens the editor window; null closes it.
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
    virtual AAX_Result TimerWakeup() = 0;
    virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;
};

// The creation procedures an effect registers under kAAX_ProcPtrID_Create_*.
using AAX_CreateEffectParametersProc = AAX_IEffectParameters* (*)();
using AAX_CreateEffectGUIProc = AAX_IEffectGUI* (*)();

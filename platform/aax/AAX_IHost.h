#pragma once
// Stand-in for the AAX platform: what the host offers a running instance — the controller with
// its automation delegate, the transport, MIDI nodes and the view container of an editor window.
#include "platform/aax/AAX.h"

class AAX_IEffectParameters;

// Transport of the host as the algorithm reads it through the transport MIDI node.
class AAX_ITransport {
public:
    virtual ~AAX_ITransport() = default;
    virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
    virtual AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
    // Ticks: 960000 per quarter note.
    virtual AAX_Result GetCurrentTickPosition(int64_t* ticks) const = 0;
    virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* sample) const = 0;
};

class AAX_IMIDINode {
public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    virtual AAX_ITransport* GetTransport() = 0;
    virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
};

// The plug-in's requests to automate its parameters; the host answers a set request later with
// UpdateParameterNormalizedValue.
class AAX_IAutomationDelegate {
public:
    virtual ~AAX_IAutomationDelegate() = default;
    virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
    virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) = 0;
    virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;
};

class AAX_IController {
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(float* rate) const = 0;
    // The longest block the host will ever ask the algorithm to process.
    virtual AAX_Result GetMaxBufferLength(int32_t* samples) const = 0;
    // Copies a packet into the data-in port `field` of this instance's algorithm context.
    virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) = 0;
    virtual AAX_IAutomationDelegate* GetAutomationDelegate() = 0;
    // The effect-parameters object of the instance this controller belongs to.
    virtual AAX_IEffectParameters* GetEffectParameters() = 0;
    virtual AAX_ITransport* GetTransport() = 0;
};

// A native window the host gives an editor.
class AAX_IViewContainer {
public:
    virtual ~AAX_IViewContainer() = default;
    virtual int32_t GetType() = 0; // AAX_EViewContainer_Type
    virtual void* GetPtr() = 0;    // the native window (an X11 window id for the X11 type)
    virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
};

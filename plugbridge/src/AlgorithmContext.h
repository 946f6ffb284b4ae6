#pragma once
// The record the AAX host builds for each instance and hands to the process procedure: one
// pointer-sized slot per field, in this order (field index = position).
#include "platform/aax/AAX.h"
#include "platform/aax/AAX_IHost.h"

namespace Tessoly::Plugbridge {

class Plugbridge_Parameters;

struct AlgorithmContext {
    int32_t* mBypass;   // non-zero while "Master Bypass" is on
    float* mSampleRate; // Hz
    AAX_IMIDINode* mMidiInput;
    AAX_IMIDINode* mMidiOutput; // declared, never posted to
    AAX_IMIDINode* mTransportNode;
    float** mInputs;                  // kInputChannels buffers
    float** mOutputs;                 // kOutputChannels buffers
    int32_t* mBufferLength;           // samples in this block
    Plugbridge_Parameters** mPrivate; // written by ResetFieldData
};

// Channels behind the audio fields, as the stems describe them: a stereo input, the main stereo
// output and 16 stereo aux stems.
constexpr int kStereoChannels = 2;
constexpr int kAuxOutputStems = 16;
constexpr int kInputChannels = kStereoChannels;
constexpr int kOutputChannels = kStereoChannels + kAuxOutputStems * kStereoChannels;
constexpr int32_t kPrivateDataSize = 8;
constexpr uint32_t kBypassPacketSize = 4;
constexpr uint32_t kAllMidiChannels = 0xFFFF;

constexpr AAX_CFieldIndex kFieldBypass = AAX_FIELD_INDEX(AlgorithmContext, mBypass);
constexpr AAX_CFieldIndex kFieldSampleRate = AAX_FIELD_INDEX(AlgorithmContext, mSampleRate);
constexpr AAX_CFieldIndex kFieldMidiInput = AAX_FIELD_INDEX(AlgorithmContext, mMidiInput);
constexpr AAX_CFieldIndex kFieldMidiOutput = AAX_FIELD_INDEX(AlgorithmContext, mMidiOutput);
constexpr AAX_CFieldIndex kFieldTransport = AAX_FIELD_INDEX(AlgorithmContext, mTransportNode);
constexpr AAX_CFieldIndex kFieldInputs = AAX_FIELD_INDEX(AlgorithmContext, mInputs);
constexpr AAX_CFieldIndex kFieldOutputs = AAX_FIELD_INDEX(AlgorithmContext, mOutputs);
constexpr AAX_CFieldIndex kFieldBufferLength = AAX_FIELD_INDEX(AlgorithmContext, mBufferLength);
constexpr AAX_CFieldIndex kFieldPrivateData = AAX_FIELD_INDEX(AlgorithmContext, mPrivate);

} // namespace Tessoly::Plugbridge

#pragma once
// The bridge's interface over one hosted plug-in: one implementation per plug-in standard
// (CFakeHostVST3, CFakeHostVST2). Parameter indexes are the plug-in's own, 0..n-1. Process runs
// on the host's audio thread, everything else on its main thread.
#include "platform/aax/AAX.h"

#include <cstdint>
#include <string>

class AAX_IViewContainer;

namespace Tessoly::Plugbridge {

class Plugbridge_Parameters;
struct AlgorithmContext;

class IFakeHost {
public:
    explicit IFakeHost(Plugbridge_Parameters* owner) : mOwner(owner) {}
    virtual ~IFakeHost() = default;
    IFakeHost(const IFakeHost&) = delete;
    IFakeHost& operator=(const IFakeHost&) = delete;

    virtual void Create() = 0;
    // The host's sample rate and longest block; the plug-in is set up again when they differ
    // from its current set-up. Main thread.
    virtual void SetupProcessing(double sampleRate, int32_t maxBlock) = 0;
    virtual void Quit() = 0;
    virtual std::string GetVendorString() = 0;
    virtual std::string GetVendorVersion() = 0;
    virtual int32_t GetUniqueID() = 0;
    virtual int32_t GetParameterCount() = 0;
    // Name and reported value (VST3: the default, VST2: the current value).
    virtual bool GetParameterInfo(int32_t index, std::string& name, float& value) = 0;
    // The value the plug-in holds now; what a host update is compared with.
    virtual bool GetCurrentValue(int32_t index, double& value) = 0;
    // One block; the outputs arrive zeroed.
    virtual void Process(AlgorithmContext& context) = 0;
    virtual void AddInputChangeForProcessing(int32_t index, double value) = 0;
    virtual void SetControllerParameter(int32_t index, double value) = 0;
    virtual void CloseEditor() = 0;
    virtual void CreateGUI(AAX_IViewContainer* container) = 0;
    virtual void GetViewSize(float& width, float& height) = 0;
    // The editor window's timer.
    virtual AAX_Result TimerWakeup() { return AAX_SUCCESS; }
    // The effect's 50 ms main-thread timer.
    virtual void Idle() {}
    // The chunk's size (content + 60) in `size`; with `data`, writes the data area, but only
    // when it fits `capacity` bytes (false and nothing written otherwise).
    virtual bool GetState(uint32_t& size, void* data, uint64_t capacity) = 0;
    // Applies a data area of `size` bytes; false (nothing changed) when it is refused.
    virtual bool SetState(uint32_t size, const void* data) = 0;

protected:
    Plugbridge_Parameters* Owner() const { return mOwner; }

private:
    Plugbridge_Parameters* mOwner;
};

} // namespace Tessoly::Plugbridge

#pragma once
// A test host that plays the AAX host's role for a plug-in built on our AAX stand-in: it loads
// the library, records its description, creates instances with an algorithm context laid out
// from that description, runs blocks with MIDI and transport scripts, and offers an automation
// sink, a chunk store and the 50 ms idle tick. Single-threaded: tests call blocks and ticks in
// the order a host's audio and main threads would.
#include "platform/aax/AAX_IDescription.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/aax/AAX_IHost.h"
#include "platform/aax/host/HostServices.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly::AaxTestHost {

// One Add... call on a component descriptor; `args` hold its numbers in call order.
struct FieldRecord {
    std::string kind; // "audio_in", "audio_out", "buffer_length", "sample_rate", "midi_node",
                      // "data_in_port", "private_data", "aux_output_stem"
    AAX_CFieldIndex field = -1;
    std::vector<int64_t> args;
    std::string name;
};

struct ComponentRecord {
    std::vector<FieldRecord> calls;
    bool propertyMapGiven = false;
    std::vector<std::pair<int32_t, int32_t>> properties; // in the order they were added
    AAX_CProcessProc processProc = nullptr;
    bool processProcOptionsGiven = false; // an init or background procedure, or an id output
    int32_t Property(AAX_EProperty id, int32_t fallback) const;
    const FieldRecord* Field(const std::string& kind, size_t nth = 0) const;
};

struct EffectRecord {
    std::string id;
    std::vector<std::string> names;
    std::vector<uint32_t> categories;
    std::map<AAX_CProcPtrID, void*> procs;
    std::vector<ComponentRecord> components;
};

struct Description {
    AAX_Result result = AAX_SUCCESS;
    std::string manufacturer;
    std::vector<std::string> packages;
    uint32_t packageVersion = 0;
    std::vector<EffectRecord> effects;
};

// What the recording descriptors refuse to give, to try the plug-in's failure paths.
struct DescribeOptions {
    bool noEffectDescriptor = false;
    bool noComponentDescriptor = false;
    bool noPropertyMap = false;
};

// Records the description a description entry gives (a plug-in linked into the test itself).
using DescriptionEntry = AAX_Result (*)(AAX_ICollection* collection);
Description DescribeWith(DescriptionEntry entry, const DescribeOptions& options = {});

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool Load(const std::string& path, std::string& error);
    void Unload();
    Description Describe(const DescribeOptions& options = {});
    bool CanUnloadNow() const;
    void* Symbol(const char* name) const;

private:
    void* mHandle = nullptr;
};

// The bytes of one saved chunk, header included.
using ChunkStore = std::map<AAX_CTypeID, std::vector<char>>;

class Instance {
public:
    // Creates the effect parameters through the effect's procedure and initialises them.
    // `reportedMaxBlock` (0: maxBlock) is what the controller tells the plug-in, so a test can
    // play blocks longer than the plug-in was told to expect.
    Instance(const EffectRecord& effect, float sampleRate = 48000.f, int32_t maxBlock = 1024,
             int32_t reportedMaxBlock = 0);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    AAX_IEffectParameters* Parameters() const { return mParameters; }
    Transport& HostTransport() { return mTransport; }
    MidiNode& MidiIn() { return mMidiIn; }
    void SetSampleRate(float rate) { mSampleRate = rate; }
    int InputChannels() const { return static_cast<int>(mInputs.size()); }
    int OutputChannels() const { return static_cast<int>(mOutputs.size()); }
    std::vector<float>& Input(int channel) { return mInputs[static_cast<size_t>(channel)]; }
    const std::vector<float>& Output(int channel) const { return mOutputs[static_cast<size_t>(channel)]; }
    // What the host leaves in the output buffers before a block.
    static constexpr float kUntouched = 12345.f;

    // Sets the block length, fills the outputs with kUntouched; the context is ready after this.
    void PrepareBlock(int32_t samples);
    void* Context() { return mSlots.data(); }
    const ComponentRecord& Component() const { return mComponent; }

    // Runs one block of `samples` for all instances (same effect) through the process procedure.
    static void RunBlock(const std::vector<Instance*>& instances, int32_t samples);
    // The 50 ms main-thread tick: answers pending set requests, then the effect's and the
    // editor's timers.
    void Idle();

    // Automation sink.
    const std::vector<AutomationEvent>& Automation() const { return mController.Events(); }
    void ClearAutomation() { mController.ClearEvents(); }
    AAX_Result Automate(const char* id, double value); // the host plays automation

    // Chunk store: every chunk the effect lists, saved the way a host saves a session.
    ChunkStore SaveChunks();
    AAX_Result RestoreChunks(const ChunkStore& store);
    // One chunk saved into a buffer of exactly the reported size.
    AAX_Result SaveChunk(AAX_CTypeID id, std::vector<char>& bytes);

    // Editor window.
    bool CreateGui();
    AAX_IEffectGUI* Gui() const { return mGui; }
    AAX_Result OpenEditor(AAX_IViewContainer* container);
    AAX_Result CloseEditor();

    int32_t BypassPort() const { return mBypassPort; }

private:
    void BuildContext();

    const EffectRecord& mEffect;
    ComponentRecord mComponent;
    float mSampleRate;
    int32_t mMaxBlock;
    int32_t mReportedMaxBlock;
    Transport mTransport;
    MidiNode mMidiIn{&mTransport}, mMidiOut{&mTransport}, mTransportNode{&mTransport};
    InstanceController mController{mSampleRate, mReportedMaxBlock, &mTransport};
    std::vector<std::vector<float>> mInputs, mOutputs;
    std::vector<float*> mInputPointers, mOutputPointers;
    int32_t mBufferLength = 0;
    int32_t mBypassPort = 0;
    std::vector<char> mPrivateData;
    std::vector<void*> mSlots;
    AAX_IEffectParameters* mParameters = nullptr;
    AAX_IEffectGUI* mGui = nullptr;
};

} // namespace Tessoly::AaxTestHost

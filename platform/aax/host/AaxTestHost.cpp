/*
 * Loads a plug-in library, lets it describe itself into recording descriptors, and runs instances
 * built from those records. A component's record is copied into its effect, and the effect's into
 * the collection, at the moment each is handed over, so later additions to a descriptor are not
 * seen. An instance turns the field calls of its first component into a table of pointers, one
 * slot per field index, which the process procedure receives as its context. Parameter changes the
 * plug-in asks for wait in the controller until Idle delivers them. The library must stay loaded
 * while recorded procedures or instances are in use, because they point into it.
 */
#include "platform/aax/host/AaxTestHost.h"

#include "platform/aax/AAX_Exports.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace Tessoly::AaxTestHost {

namespace {

constexpr size_t kChunkNameBytes = sizeof(AAX_SPlugInChunk::fName);

// Writes straight into the owning component's record, so the component must outlive the map.
class RecordingPropertyMap : public AAX_IPropertyMap {
public:
    explicit RecordingPropertyMap(ComponentRecord& record) : mRecord(record) {}
    AAX_Result AddProperty(AAX_EProperty id, AAX_CPropertyValue value) override
    {
        // A repeated id is appended, not replaced, and lookups take the first match: adding 5 and
        // then 7 under one id reads back 5.
        mRecord.properties.emplace_back(id, value);
        return AAX_SUCCESS;
    }
    bool GetProperty(AAX_EProperty id, AAX_CPropertyValue* value) const override
    {
        for (const auto& [key, v] : mRecord.properties)
            if (key == id && value != nullptr) {
                *value = v;
                return true;
            }
        return false;
    }

private:
    ComponentRecord& mRecord;
};

class RecordingComponent : public AAX_IComponentDescriptor {
public:
    RecordingComponent(const DescribeOptions& options) : mOptions(options) {}
    ComponentRecord record;

    AAX_Result AddAudioIn(AAX_CFieldIndex f) override { return Add("audio_in", f, {}); }
    AAX_Result AddAudioOut(AAX_CFieldIndex f) override { return Add("audio_out", f, {}); }
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex f) override { return Add("buffer_length", f, {}); }
    AAX_Result AddSampleRate(AAX_CFieldIndex f) override { return Add("sample_rate", f, {}); }
    AAX_Result AddMIDINode(AAX_CFieldIndex f, AAX_EMIDINodeType type, const char* name, uint32_t mask) override
    {
        return Add("midi_node", f, {type, mask}, name);
    }
    AAX_Result AddDataInPort(AAX_CFieldIndex f, uint32_t size, AAX_EDataInPortType type) override
    {
        return Add("data_in_port", f, {size, type});
    }
    AAX_Result AddPrivateData(AAX_CFieldIndex f, int32_t size, uint32_t options) override
    {
        return Add("private_data", f, {size, options});
    }
    AAX_Result AddAuxOutputStem(AAX_CFieldIndex f, uint32_t format, const char* name) override
    {
        return Add("aux_output_stem", f, {format}, name);
    }
    AAX_IPropertyMap* NewPropertyMap() override
    {
        if (mOptions.noPropertyMap)
            return nullptr;
        record.propertyMapGiven = true;
        // The component keeps only the latest map. Asking again destroys the earlier one, though
        // its properties stay because they live in the record.
        mMap = std::make_unique<RecordingPropertyMap>(record);
        return mMap.get();
    }
    AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties, AAX_CInstanceInitProc init,
                                     AAX_CBackgroundProc background, AAX_CTypeID* procId) override
    {
        // Accepts only the map this component handed out last. While none exists, mMap is null and
        // a null `properties` matches it.
        if (properties != mMap.get() || proc == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        record.processProc = proc;
        // Only the fact that an optional argument was given is kept; the init and background
        // procedures are not stored or run.
        record.processProcOptionsGiven = init != nullptr || background != nullptr || procId != nullptr;
        return AAX_SUCCESS;
    }

private:
    // Shared by the Add calls above. The order of `args` matters, since BuildContext reads the
    // first one as the size, node type or stem format. A null name becomes an empty string.
    AAX_Result Add(const char* kind, AAX_CFieldIndex f, std::vector<int64_t> args, const char* name = nullptr)
    {
        record.calls.push_back({kind, f, std::move(args), name != nullptr ? name : ""});
        return AAX_SUCCESS;
    }
    const DescribeOptions& mOptions;
    std::unique_ptr<RecordingPropertyMap> mMap;
};

class RecordingEffect : public AAX_IEffectDescriptor {
public:
    explicit RecordingEffect(const DescribeOptions& options) : mOptions(options) {}
    EffectRecord record;

    AAX_IComponentDescriptor* NewComponentDescriptor() override
    {
        if (mOptions.noComponentDescriptor)
            return nullptr;
        // Held through unique_ptr so that the address given to the plug-in stays valid when the
        // vector grows.
        mComponents.push_back(std::make_unique<RecordingComponent>(mOptions));
        return mComponents.back().get();
    }
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override
    {
        // Matches by address, so a null pointer or a descriptor from elsewhere is refused. The
        // copy is taken here, which means fields, properties and the process procedure must be
        // added before this call.
        for (const auto& c : mComponents)
            if (c.get() == component) {
                record.components.push_back(c->record);
                return AAX_SUCCESS;
            }
        return AAX_ERROR_NULL_OBJECT;
    }
    AAX_Result AddName(const char* name) override
    {
        record.names.emplace_back(name != nullptr ? name : "");
        return AAX_SUCCESS;
    }
    AAX_Result AddCategory(uint32_t category) override
    {
        record.categories.push_back(category);
        return AAX_SUCCESS;
    }
    AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID id) override
    {
        // Registering the same id twice keeps the last procedure.
        record.procs[id] = proc;
        return AAX_SUCCESS;
    }

private:
    const DescribeOptions& mOptions;
    std::vector<std::unique_ptr<RecordingComponent>> mComponents;
};

class RecordingCollection : public AAX_ICollection {
public:
    explicit RecordingCollection(const DescribeOptions& options) : mOptions(options) {}
    Description description;

    AAX_IEffectDescriptor* NewDescriptor() override
    {
        if (mOptions.noEffectDescriptor)
            return nullptr;
        mEffects.push_back(std::make_unique<RecordingEffect>(mOptions));
        return mEffects.back().get();
    }
    AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor* descriptor) override
    {
        for (const auto& e : mEffects)
            if (e.get() == descriptor) {
                // The id is set before the copy so that the copy carries it.
                e->record.id = id != nullptr ? id : "";
                description.effects.push_back(e->record);
                return AAX_SUCCESS;
            }
        return AAX_ERROR_NULL_OBJECT;
    }
    AAX_Result SetManufacturerName(const char* name) override
    {
        description.manufacturer = name != nullptr ? name : "";
        return AAX_SUCCESS;
    }
    AAX_Result AddPackageName(const char* name) override
    {
        description.packages.emplace_back(name != nullptr ? name : "");
        return AAX_SUCCESS;
    }
    AAX_Result SetPackageVersion(uint32_t version) override
    {
        description.packageVersion = version;
        return AAX_SUCCESS;
    }

private:
    const DescribeOptions& mOptions;
    std::vector<std::unique_ptr<RecordingEffect>> mEffects;
};

} // namespace

// ---- records ------------------------------------------------------------------------------

int32_t ComponentRecord::Property(AAX_EProperty id, int32_t fallback) const
{
    for (const auto& [key, value] : properties)
        if (key == id)
            return value;
    return fallback;
}

const FieldRecord* ComponentRecord::Field(const std::string& kind, size_t nth) const
{
    // The kind is tested first, so `nth` counts down only on matching calls: with nth = 1, the
    // first match lowers it to 0 and the second is returned.
    for (const auto& c : calls)
        if (c.kind == kind && nth-- == 0)
            return &c;
    return nullptr;
}

// ---- library ------------------------------------------------------------------------------

PluginLibrary::~PluginLibrary() { Unload(); }

bool PluginLibrary::Load(const std::string& path, std::string& error)
{
    // Drops a library loaded earlier, so one object holds one handle at most.
    Unload();
    // RTLD_NOW resolves the symbols here, so an unresolved one fails the load instead of a later
    // call. RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded afterwards.
    mHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        // dlerror may return null, hence the fallback text.
        const char* text = ::dlerror();
        error = text != nullptr ? text : "cannot load " + path;
        return false;
    }
    auto startup = reinterpret_cast<ACFStartupProc>(Symbol("ACFStartup"));
    if (startup == nullptr || startup(nullptr) != AAX_SUCCESS) {
        error = "ACFStartup missing or failed in " + path;
        Unload();
        return false;
    }
    return true;
}

void PluginLibrary::Unload()
{
    if (mHandle == nullptr)
        return;
    // Shutdown has to run before dlclose, as its code may be unmapped afterwards. Clearing the
    // handle makes a second Unload, such as the destructor's, do nothing.
    if (auto shutdown = reinterpret_cast<ACFShutdownProc>(Symbol("ACFShutdown")))
        shutdown(nullptr);
    ::dlclose(mHandle);
    mHandle = nullptr;
}

void* PluginLibrary::Symbol(const char* name) const { return mHandle != nullptr ? ::dlsym(mHandle, name) : nullptr; }

Description PluginLibrary::Describe(const DescribeOptions& options)
{
    RecordingCollection collection(options);
    auto reg = reinterpret_cast<ACFRegisterPluginProc>(Symbol("ACFRegisterPlugin"));
    // A missing export is reported as a null-object error. When registration fails, whatever was
    // recorded up to then is still returned beside the error.
    collection.description.result = reg != nullptr ? reg(nullptr, &collection) : AAX_ERROR_NULL_OBJECT;
    return collection.description;
}

Description DescribeWith(DescriptionEntry entry, const DescribeOptions& options)
{
    RecordingCollection collection(options);
    collection.description.result = entry != nullptr ? entry(&collection) : AAX_ERROR_NULL_OBJECT;
    return collection.description;
}

bool PluginLibrary::CanUnloadNow() const
{
    auto can = reinterpret_cast<ACFCanUnloadNowProc>(Symbol("ACFCanUnloadNow"));
    // A library without this export counts as not ready to unload.
    return can != nullptr && can(nullptr) == AAX_SUCCESS;
}

// ---- instance -----------------------------------------------------------------------------

Instance::Instance(const EffectRecord& effect, float sampleRate, int32_t maxBlock, int32_t reportedMaxBlock)
    : mEffect(effect), mSampleRate(sampleRate), mMaxBlock(maxBlock),
      mReportedMaxBlock(reportedMaxBlock > 0 ? reportedMaxBlock : maxBlock)
{
    // Without components mComponent stays at its defaults: no fields, no process procedure, and
    // stereo input and output buffers.
    if (!effect.components.empty())
        mComponent = effect.components.front();
    // Must come before the plug-in's objects exist: it registers the data-in ports, and the
    // controller refuses packets for ports it does not know.
    BuildContext();
    const auto create = effect.procs.find(kAAX_ProcPtrID_Create_EffectParameters);
    if (create == effect.procs.end())
        return;
    mParameters = reinterpret_cast<AAX_CreateEffectParametersProc>(create->second)();
    if (mParameters == nullptr)
        return;
    // Set before Initialize so that a plug-in asking the controller for its parameters during that
    // call gets them.
    mController.SetEffectParameters(mParameters);
    mParameters->Initialize(&mController);
    // Lets the plug-in fill its private data once it is initialised and before the first block.
    if (const FieldRecord* priv = mComponent.Field("private_data"))
        mParameters->ResetFieldData(priv->field, mPrivateData.data(), static_cast<uint32_t>(mPrivateData.size()));
}

Instance::~Instance()
{
    // The editor goes before the parameters, the reverse of their creation, so that it can still
    // reach them while it shuts down.
    if (mGui != nullptr) {
        mGui->Uninitialize();
        delete mGui;
    }
    if (mParameters != nullptr) {
        mParameters->Uninitialize();
        delete mParameters;
    }
}

void Instance::BuildContext()
{
    // Starting at -1 gives an empty table when there are no fields. A highest index of 6 gives 7
    // slots, and indexes nobody declared stay null.
    AAX_CFieldIndex last = -1;
    for (const auto& c : mComponent.calls)
        last = std::max(last, c.field);
    mSlots.assign(static_cast<size_t>(last + 1), nullptr);
    const int inputs = AAX_STEM_FORMAT_CHANNEL_COUNT(
        static_cast<uint32_t>(mComponent.Property(AAX_eProperty_InputStemFormat, AAX_eStemFormat_Stereo)));
    int outputs = AAX_STEM_FORMAT_CHANNEL_COUNT(
        static_cast<uint32_t>(mComponent.Property(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Stereo)));
    // Aux stems extend the same output array after the main channels: a stereo main output and one
    // mono stem give 2 + 1 = 3 buffers.
    for (const auto& c : mComponent.calls)
        if (c.kind == "aux_output_stem")
            outputs += AAX_STEM_FORMAT_CHANNEL_COUNT(static_cast<uint32_t>(c.args[0]));
    mInputs.assign(static_cast<size_t>(inputs), std::vector<float>(static_cast<size_t>(mMaxBlock), 0.f));
    mOutputs.assign(static_cast<size_t>(outputs), std::vector<float>(static_cast<size_t>(mMaxBlock), kUntouched));
    for (auto& b : mInputs)
        mInputPointers.push_back(b.data());
    for (auto& b : mOutputs)
        mOutputPointers.push_back(b.data());

    // Slots are filled last because they hold the addresses of the pointer arrays, which a further
    // push_back could move.
    for (const auto& c : mComponent.calls) {
        void*& slot = mSlots[static_cast<size_t>(c.field)];
        if (c.kind == "audio_in")
            slot = mInputPointers.data();
        else if (c.kind == "audio_out")
            slot = mOutputPointers.data();
        else if (c.kind == "buffer_length")
            slot = &mBufferLength;
        else if (c.kind == "sample_rate")
            slot = &mSampleRate;
        else if (c.kind == "data_in_port") {
            // Each data-in port leads to the same integer. Giving the controller its address lets
            // a posted packet land where the algorithm reads it.
            slot = &mBypassPort;
            mController.AddPort(c.field, &mBypassPort);
        } else if (c.kind == "private_data") {
            // A negative size becomes 0. The slot is taken after the assign, since resizing the
            // vector would move its data.
            mPrivateData.assign(static_cast<size_t>(std::max<int64_t>(c.args[0], 0)), 0);
            slot = mPrivateData.data();
        } else if (c.kind == "midi_node") {
            const int64_t type = c.args[0];
            // The cast to the interface comes before the conversion to void*, so the slot holds
            // the address of the AAX_IMIDINode part that the plug-in reads back. Types other than
            // local input and output get the transport node.
            slot = type == AAX_eMIDINodeType_LocalInput    ? static_cast<AAX_IMIDINode*>(&mMidiIn)
                   : type == AAX_eMIDINodeType_LocalOutput ? static_cast<AAX_IMIDINode*>(&mMidiOut)
                                                           : static_cast<AAX_IMIDINode*>(&mTransportNode);
        }
    }
}

void Instance::PrepareBlock(int32_t samples)
{
    // Held to the allocated buffer size, not the reported one: 2000 samples with a maximum of 1024
    // become 1024.
    mBufferLength = std::clamp(samples, 0, mMaxBlock);
    // Fills the whole buffer and not just the block, so writes beyond the block length show up
    // too.
    for (auto& b : mOutputs)
        std::fill(b.begin(), b.end(), kUntouched);
}

void Instance::RunBlock(const std::vector<Instance*>& instances, int32_t samples)
{
    if (instances.empty() || instances.front()->mComponent.processProc == nullptr)
        return;
    std::vector<void*> contexts;
    for (Instance* i : instances) {
        i->PrepareBlock(samples);
        contexts.push_back(i->Context());
    }
    // One call handles the whole batch, passing the begin and end of an array of context pointers.
    // The first instance's procedure serves them all.
    instances.front()->mComponent.processProc(contexts.data(), contexts.data() + contexts.size());
    for (Instance* i : instances) {
        // Clearing the input makes each packet reach one block only, and packets for the next
        // block must be set after this call.
        i->mMidiIn.SetPackets({});
        i->mTransport.Advance(samples, i->mSampleRate);
    }
}

void Instance::Idle()
{
    // Taking the list first means that requests posted during these updates wait for the next
    // tick. Timers run after the updates and so see the new values.
    const auto pending = mController.TakePendingSets();
    if (mParameters != nullptr) {
        for (const auto& [id, value] : pending)
            mParameters->UpdateParameterNormalizedValue(id.c_str(), value, AAX_eUpdateSource_Parameter);
        mParameters->TimerWakeup();
    }
    if (mGui != nullptr)
        mGui->TimerWakeup();
}

AAX_Result Instance::Automate(const char* id, double value)
{
    // Applies the value at once, without passing through the controller's queue or event list.
    return mParameters != nullptr ? mParameters->UpdateParameterNormalizedValue(id, value, AAX_eUpdateSource_Parameter)
                                  : AAX_ERROR_NULL_OBJECT;
}

AAX_Result Instance::SaveChunk(AAX_CTypeID id, std::vector<char>& bytes)
{
    uint32_t size = 0;
    // Needs an instance whose parameters were created.
    AAX_Result r = mParameters->GetChunkSize(id, &size);
    if (r != AAX_SUCCESS)
        return r;
    // Zeroed, so payload bytes the plug-in leaves alone have a fixed value. The header is filled
    // in before GetChunk, which can read the size and id from it.
    bytes.assign(kAAX_ChunkHeaderSize + size, 0);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
    chunk->fSize = static_cast<int32_t>(size);
    chunk->fChunkID = id;
    // Six bytes are the five letters and the terminator; the assertion below keeps the copy inside
    // the field.
    std::memcpy(chunk->fName, "chunk", 6);
    static_assert(kChunkNameBytes >= 6);
    r = mParameters->GetChunk(id, chunk);
    return r;
}

ChunkStore Instance::SaveChunks()
{
    ChunkStore store;
    int32_t count = 0;
    if (mParameters == nullptr || mParameters->GetNumberOfChunks(&count) != AAX_SUCCESS)
        return store;
    for (int32_t i = 0; i < count; ++i) {
        AAX_CTypeID id = 0;
        std::vector<char> bytes;
        // A chunk that fails to save is left out while the others are still stored.
        if (mParameters->GetChunkIDFromIndex(i, &id) == AAX_SUCCESS && SaveChunk(id, bytes) == AAX_SUCCESS)
            store[id] = std::move(bytes);
    }
    return store;
}

AAX_Result Instance::RestoreChunks(const ChunkStore& store)
{
    AAX_Result result = AAX_SUCCESS;
    // Goes in order of chunk id, not in the order the plug-in lists them. A failure does not stop
    // the rest, and the last error is returned.
    for (const auto& [id, bytes] : store) {
        // An entry too short to hold a header is skipped without affecting the result, since
        // reading its header would run past the buffer.
        if (bytes.size() < kAAX_ChunkHeaderSize)
            continue;
        const AAX_Result r = mParameters->SetChunk(id, reinterpret_cast<const AAX_SPlugInChunk*>(bytes.data()));
        if (r != AAX_SUCCESS)
            result = r;
    }
    return result;
}

bool Instance::CreateGui()
{
    const auto create = mEffect.procs.find(kAAX_ProcPtrID_Create_EffectGUI);
    // An existing editor is kept, so calling this again returns true without creating another.
    if (mGui != nullptr || create == mEffect.procs.end())
        return mGui != nullptr;
    mGui = reinterpret_cast<AAX_CreateEffectGUIProc>(create->second)();
    if (mGui != nullptr)
        mGui->Initialize(&mController);
    return mGui != nullptr;
}

AAX_Result Instance::OpenEditor(AAX_IViewContainer* container)
{
    return mGui != nullptr ? mGui->SetViewContainer(container) : AAX_ERROR_NULL_OBJECT;
}

// A null container detaches the window but keeps the editor object, so OpenEditor can be called
// again.
AAX_Result Instance::CloseEditor() { return mGui != nullptr ? mGui->SetViewContainer(nullptr) : AAX_ERROR_NULL_OBJECT; }

} // namespace Tessoly::AaxTestHost

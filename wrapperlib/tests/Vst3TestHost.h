#pragma once
// A VST3 host of our own for the module tests: copies the built bundle into a private folder
// (so nothing a test writes lands in the build tree), loads it with dlopen, creates and
// connects processor and controller, and renders blocks with our own parameter-change and
// event-list classes.
#include "TestSupport.h"

#include "platform/vst3/host/ComponentHandler.h"
#include "platform/vst3/host/EventList.h"
#include "platform/vst3/host/ModuleLoader.h"
#include "platform/vst3/host/ParameterChanges.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <dirent.h>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace TestHost {

namespace fs = std::filesystem;
using namespace Steinberg;

inline int ThreadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    return n;
}

// The built bundle placed once per test process into a private folder.
inline const std::string& PrivateBundle()
{
    static const std::string path = [] {
        TestSupport::PrivateDataFolder();
        const fs::path root = TestSupport::MakeTempFolder("bundle");
        const fs::path source = fs::path(ZEM_BUNDLE_DIR).parent_path().parent_path(); // "Zem V.vst3"
        const fs::path target = root / "Zem V.vst3";
        fs::create_directories(target / "Contents" / "x86_64-linux");
        for (const char* f : {"Zem V.so", "ZemProcessor.so", "Zem V.xml", "plugin.prefmidi.xml"})
            TestSupport::PlaceBundleFile(fs::path(ZEM_BUNDLE_DIR) / f, target / "Contents" / "x86_64-linux" / f);
        if (fs::exists(source / "Contents" / "preset"))
            fs::copy(source / "Contents" / "preset", target / "Contents" / "preset", fs::copy_options::recursive);
        return target.string();
    }();
    return path;
}

inline std::string ModulePath() { return PrivateBundle() + "/Contents/x86_64-linux/Zem V.so"; }

// Connects two connection points both ways, like a host without proxies.
inline void Connect(FUnknown* a, FUnknown* b)
{
    FUnknownPtr<Vst::IConnectionPoint> pa(a);
    FUnknownPtr<Vst::IConnectionPoint> pb(b);
    if (pa && pb) {
        pa->connect(pb);
        pb->connect(pa);
    }
}

inline void Disconnect(FUnknown* a, FUnknown* b)
{
    FUnknownPtr<Vst::IConnectionPoint> pa(a);
    FUnknownPtr<Vst::IConnectionPoint> pb(b);
    if (pa && pb) {
        pa->disconnect(pb);
        pb->disconnect(pa);
    }
}

// How a host delivers a mapped MIDI controller (the helper parameter the controller names):
// to the processor in the next block only (as Ardour does), to the controller only, or to both.
enum class MappedDelivery { kProcessorOnly, kControllerOnly, kBoth };

// One instance of the plug-in: processor and controller, initialised and connected.
class Instance {
public:
    // What the processor reported in its blocks' output changes, oldest first (fixed room, so
    // recording allocates nothing in Process).
    struct OutputChange {
        Vst::ParamID mId;
        double mValue;
    };
    static constexpr size_t kOutputRoom = 256;

    Instance(IPluginFactory* factory, Vst::HostApplication* host, double rate = 48000.0, int32 maxBlock = 512)
        : mHost(host)
    {
        PClassInfo info;
        factory->getClassInfo(0, &info);
        factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent));
        factory->getClassInfo(1, &info);
        factory->createInstance(info.cid, Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
        if (!mComponent || !mController)
            return;
        mComponentResult = mComponent->initialize(host);
        mControllerResult = mController->initialize(host);
        mController->setComponentHandler(&mHandler);
        mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
        Connect(mComponent, mController);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, rate};
        mProcessor->setupProcessing(setup);
        mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
        mLeft.assign(static_cast<size_t>(maxBlock), 0.f);
        mRight.assign(static_cast<size_t>(maxBlock), 0.f);
    }

    ~Instance()
    {
        if (mProcessor) {
            mProcessor->setProcessing(false);
            mComponent->setActive(false);
        }
        if (mComponent && mController)
            Disconnect(mComponent, mController);
        if (mProcessor)
            mProcessor->release();
        if (mController) {
            mController->setComponentHandler(nullptr);
            mController->terminate();
            mController->release();
        }
        if (mComponent) {
            mComponent->terminate();
            mComponent->release();
        }
    }

    bool Ok() const
    {
        return mComponent && mController && mComponentResult == kResultOk && mControllerResult == kResultOk;
    }

    // Renders n samples (n <= max block); events and changes are the next block's.
    void Process(int32 n)
    {
        float* channels[2] = {mLeft.data(), mRight.data()};
        Vst::AudioBusBuffers out{};
        out.numChannels = 2;
        out.channelBuffers32 = channels;
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = n;
        data.numOutputs = 1;
        data.outputs = &out;
        data.inputParameterChanges = &mChanges;
        data.inputEvents = &mEvents;
        data.outputParameterChanges = &mOutputChanges;
        mOutputChanges.Clear();
        mLastResult = mProcessor->process(data);
        mChanges.Clear();
        mEvents.Clear();
        for (int32 q = 0; q < mOutputChanges.getParameterCount(); ++q) {
            Vst::IParamValueQueue* queue = mOutputChanges.getParameterData(q);
            for (int32 i = 0; queue != nullptr && i < queue->getPointCount(); ++i) {
                int32 offset = 0;
                Vst::ParamValue value = 0.0;
                if (queue->getPoint(i, offset, value) == kResultOk && mOutputCount < kOutputRoom)
                    mOutputs[mOutputCount++] = {queue->getParameterId(), value};
                if (mForwardOutputChanges)
                    mController->setParamNormalized(queue->getParameterId(), value);
            }
        }
    }

    // A mapped MIDI controller moved to `value` (0..1), delivered as `delivery` says; a change
    // for the processor enters the next block at `offset`. False when the controller maps
    // nothing to it.
    bool MoveController(MappedDelivery delivery, int16 channel, int16 controller, double value, int32 offset = 0)
    {
        FUnknownPtr<Vst::IMidiMapping> mapping(mController);
        Vst::ParamID id = 0;
        if (!mapping || mapping->getMidiControllerAssignment(0, channel, controller, id) != kResultOk)
            return false;
        if (delivery != MappedDelivery::kControllerOnly)
            mChanges.AddChange(id, offset, value);
        if (delivery != MappedDelivery::kProcessorOnly)
            mController->setParamNormalized(id, value);
        return true;
    }

    // The output changes of one parameter reported so far.
    std::vector<double> OutputsOf(Vst::ParamID id) const
    {
        std::vector<double> values;
        for (size_t i = 0; i < mOutputCount; ++i)
            if (mOutputs[i].mId == id)
                values.push_back(mOutputs[i].mValue);
        return values;
    }

    // Renders `total` samples in blocks, appending the left and right channels.
    void Render(int32 total, int32 block, std::vector<float>& left, std::vector<float>* right = nullptr)
    {
        for (int32 done = 0; done < total; done += block) {
            const int32 n = std::min(block, total - done);
            Process(n);
            left.insert(left.end(), mLeft.begin(), mLeft.begin() + n);
            if (right)
                right->insert(right->end(), mRight.begin(), mRight.begin() + n);
        }
    }

    std::vector<uint8_t> ComponentState()
    {
        auto* stream = new MemoryStream();
        mComponent->getState(stream);
        std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(stream->getData()),
                                   reinterpret_cast<uint8_t*>(stream->getData()) + stream->getSize());
        stream->release();
        return bytes;
    }

    std::vector<uint8_t> ControllerState()
    {
        auto* stream = new MemoryStream();
        mController->getState(stream);
        std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(stream->getData()),
                                   reinterpret_cast<uint8_t*>(stream->getData()) + stream->getSize());
        stream->release();
        return bytes;
    }

    static MemoryStream* StreamOf(const std::vector<uint8_t>& bytes)
    {
        auto* stream = new MemoryStream();
        int32 written = 0;
        stream->write(const_cast<uint8_t*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        return stream;
    }

    tresult SetComponentState(const std::vector<uint8_t>& bytes)
    {
        MemoryStream* s = StreamOf(bytes);
        const tresult r = mComponent->setState(s);
        s->release();
        return r;
    }

    tresult SetControllerState(const std::vector<uint8_t>& bytes)
    {
        MemoryStream* s = StreamOf(bytes);
        const tresult r = mController->setState(s);
        s->release();
        return r;
    }

    Vst::IComponent* mComponent = nullptr;
    Vst::IEditController* mController = nullptr;
    Vst::IAudioProcessor* mProcessor = nullptr;
    Tessoly::Vst3::Host::ComponentHandler mHandler;
    Tessoly::Vst3::Host::ParameterChanges mChanges;
    Tessoly::Vst3::Host::ParameterChanges mOutputChanges;
    OutputChange mOutputs[kOutputRoom] = {};
    size_t mOutputCount = 0;
    // Whether the host tells the controller of the processor's output changes (Ardour's way
    // is not assumed: the plug-in must not rely on it).
    bool mForwardOutputChanges = false;
    Tessoly::Vst3::Host::EventList mEvents;
    std::vector<float> mLeft;
    std::vector<float> mRight;
    tresult mComponentResult = kResultFalse;
    tresult mControllerResult = kResultFalse;
    tresult mLastResult = kResultOk;

private:
    Vst::HostApplication* mHost;
};

// A loader of the module at `path` that is never unloaded (the caller keeps it for the
// process), or null with `error` set.
inline Tessoly::Vst3::Host::ModuleLoader* LoadModuleForGood(const std::string& path, std::string& error)
{
    auto* loader = new Tessoly::Vst3::Host::ModuleLoader();
    if (!loader->Load(path, error)) {
        delete loader;
        return nullptr;
    }
    return loader;
}

// The module, loaded once per test process and kept loaded: its process-wide caches stay
// reachable, so the leak checker sees only what an instance really loses. The engine library
// is loaded and unloaded by each instance, as in a host: the leak checker sees everything it
// leaves behind.
inline Tessoly::Vst3::Host::ModuleLoader* SharedLoader(std::string& error)
{
    static Tessoly::Vst3::Host::ModuleLoader* loader = LoadModuleForGood(ModulePath(), error);
    return loader;
}

// The factory of the shared module for one test.
class Module {
public:
    Module()
    {
        Tessoly::Vst3::Host::ModuleLoader* loader = SharedLoader(mError);
        mLoaded = loader != nullptr;
        if (mLoaded)
            mFactory = loader->CreateFactory();
    }
    ~Module()
    {
        if (mFactory)
            mFactory->release();
    }
    IPluginFactory* CreateFactory() const
    {
        return mLoaded ? SharedLoader(const_cast<std::string&>(mError))->CreateFactory() : nullptr;
    }
    IPluginFactory* mFactory = nullptr;
    bool mLoaded = false;
    std::string mError;
};

} // namespace TestHost

#pragma once
// Hosts one sound engine: loads its library, creates its factory and processor, caches its
// parameter descriptions, turns plug-in values into engine values, forwards the engine
// operations and serves as the engine's callback object.
#include "wrapperlib/src/Params/ParameterDescriptor.h"
#include "wrapperlib/src/TessolyProcessor/LibraryHolder.h"
#include "wrapperlib/src/TessolyProcessor/TessolyProcessorInterface.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class PlugInHandler : public Processor::IProcessorHandler, public Processor::IProcessor {
public:
    // Why a plug-in value could not become an engine packet.
    enum class PacketResult { kOk, kNoParamInfo, kUnknownIndex, kCannotMap };

    explicit PlugInHandler(const std::string& name);
    ~PlugInHandler() override;
    PlugInHandler(const PlugInHandler&) = delete;
    PlugInHandler& operator=(const PlugInHandler&) = delete;

    bool LoadEngine(const std::string& path);
    const std::string& GetName() const { return mName; }
    const std::string& GetLibraryPath() const { return mLibraryPath; }
    bool IsInitialized() const { return mInitialized; }
    bool FindParameterIndex(const std::string& name, uint32_t& index) const;

    // The packet for a plug-in value; false (logged) when the engine has no such parameter or
    // the value cannot be mapped: such a packet is never sent.
    bool CreateParameterPacket(const ParameterDescriptor& descriptor, float value,
                               Processor::ParameterPacket& packet) const;
    // The same without logging or allocating, for the audio thread.
    PacketResult MakeParameterPacket(const ParameterDescriptor& descriptor, float value,
                                     Processor::ParameterPacket& packet) const;
    static bool ScaleParamValueToIProcessor(const ParameterDescriptor& descriptor, float value,
                                            const Processor::ProcessorParamInfo& info, float& out);

    // IProcessor
    const Processor::ProcessorInfo* GetInfo() override;
    bool Process(Processor::TessolyProcessData* data) override;
    bool SetUpProcessing(const float* sampleRate) override;
    bool Initialize(Processor::IProcessorHandler* ignored) override;
    bool Terminate() override;
    bool SetState(const void* data, uint64_t size) override;
    bool GetState(void** data, uint64_t* size) override;
    bool GetParameter(uint32_t index, float* value) override;
    bool SetParameter(uint32_t index, float value) override;
    bool GetParameterInfo(uint32_t index, Processor::ProcessorParamInfo* info) override;

    // IProcessorHandler
    void Log(const char* text, int32_t kind) override;
    void DumpData(const void* data, uint64_t size) override;

    static Processor::ProcessorParamInfo PrefilledParamInfo();

private:
    enum class ScaleResult { kOk, kItemOutOfList, kValueOutOfEngine };
    static ScaleResult Scale(const ParameterDescriptor& descriptor, float value,
                             const Processor::ProcessorParamInfo& info, float& out, int32_t& item, int32_t& mapped,
                             int32_t& valuesNb);

    std::unique_ptr<LibraryHolder> mLibrary;
    std::unique_ptr<Processor::IProcessor> mEngine;
    std::unique_ptr<Processor::IProcessorFactory> mFactory;
    std::string mLibraryPath;
    std::string mName;
    std::vector<Processor::ProcessorParamInfo> mParamInfos;
    std::map<std::string, uint32_t> mParamIndexes;
    bool mInitialized = false;
    Processor::ProcessorInfo mInfo{0, 0, 0};
};

} // namespace WrapperLib
} // namespace Tessoly

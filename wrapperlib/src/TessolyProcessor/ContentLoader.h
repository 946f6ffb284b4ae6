#pragma once
// Reads the content description once per process: the engine processors, the host-visible and
// internal parameters with their item lists, the reserved controllers and the hidden MIDI CC
// helper parameters. Everything is read and checked first and published only when complete.
#include "basictools/MultiThreadLoader.h"
#include "basictools/xml_tools.h"
#include "wrapperlib/src/Params/ParameterDescriptor.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class ContentLoader : public Tessoly::MultiThreadLoader {
public:
    // A shared list of items: the texts and the engine value of each.
    struct ItemList {
        std::vector<std::string> mTexts;
        std::vector<int32_t> mValues;
    };
    using ItemLists = std::map<std::string, ItemList>;
    using ParamEntry = std::pair<int32_t, ParameterDescriptor>;

    static constexpr uint32_t kMidiChannels = 16;
    static constexpr uint32_t kMidiControllers = 128;

    ContentLoader() = default;
    using MultiThreadLoader::Load;

    // The current pass holds at least one parameter.
    bool HasParameters() const { return !mParams.empty() || !mVst.empty() || !mInternal.empty(); }

protected:
    int32_t Load() override;

private:
    struct Processor {
        std::string mLibraryPath;
        std::string mInstanceName;
        std::string mLibraryFileName;
    };

    void ReadProcessor(const XmlNode* element);
    void ReadItemList(const XmlNode* element, const ItemLists& lists, ParameterDescriptor& descriptor) const;
    std::vector<ParamEntry> ReadParamsTags(const XmlNode* element, const ItemLists& lists, const std::string& kind,
                                           const std::string& prefix, int depth) const;
    std::vector<ParamEntry> ReadBlock(const XmlNode* block, const ItemLists& lists, const std::string& kind,
                                      const std::string& prefix, int32_t entriesSoFar, int depth) const;
    ParamEntry ReadParam(const XmlNode* element, const ItemLists& lists, const std::string& kind,
                         const std::string& prefix) const;
    // The index of a processor instance; throws for a name no "processor" element gave.
    int32_t ProcessorIndex(const std::string& instance) const;
    void ReadParamSection(const XmlNode* root, const char* node, bool vst, std::set<std::string>& names);
    void PublishDescriptors(bool vst, std::set<std::string>& names);
    bool CheckMandatoryInternalParams() const;
    void Publish() const;

    std::map<int32_t, ParameterDescriptor> mParams;
    ItemLists mItemLists;
    std::vector<Processor> mProcessors;
    std::vector<ParameterDescriptor> mVst;
    std::vector<ParameterDescriptor> mInternal;
    uint8_t mVersion[3] = {255, 255, 255};
};

} // namespace WrapperLib
} // namespace Tessoly

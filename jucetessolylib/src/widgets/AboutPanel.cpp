#include "jucetessolylib/src/widgets/AboutPanel.h"

// The build system passes the version, revision and time of the build; a build without them
// (an IDE compiling the file alone) shows placeholders.
#ifndef ZEM_ABOUT_VERSION
#define ZEM_ABOUT_VERSION "0.0.0"
#endif
#ifndef ZEM_ABOUT_REVISION
#define ZEM_ABOUT_REVISION "0000000"
#endif
#ifndef ZEM_ABOUT_BUILD_TIME
#define ZEM_ABOUT_BUILD_TIME "00000000-00h00m00_000"
#endif

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr int kBitsPerByte = 8;
} // namespace

AboutPanel::AboutPanel(const std::string& name) : TTopLevelComponent(name) {}

AboutPanel::~AboutPanel() = default;

std::vector<std::pair<std::string, std::string>> AboutPanel::BuildTexts()
{
    return {{"_Version", ZEM_ABOUT_VERSION},
            {"_Build", ZEM_ABOUT_REVISION},
            {"_BuildArch", std::to_string(sizeof(void*) * kBitsPerByte)},
            {"_BuildTime", ZEM_ABOUT_BUILD_TIME}};
}

void AboutPanel::InitAfterChildrenBuilt()
{
    TTopLevelComponent::InitAfterChildrenBuilt();
    const std::string name = getName().toStdString();
    for (const auto& [suffix, text] : BuildTexts()) {
        if (SmartComponent* child = FindChild(name + suffix, true))
            child->SetText(text); // repaints
    }
}

void AboutPanel::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) { CloseComponent(std::string()); }

} // namespace JuceTessolyLib
} // namespace Tessoly

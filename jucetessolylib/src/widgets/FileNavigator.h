#pragma once
// Picks a file (or a folder) with the system's chooser and steps to the next or previous one
// of the same folder with two buttons; every accepted choice goes out as "FileChanged".
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/widgets/Button.h"

#include "basictools/xml_tools.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tessoly {
namespace JuceTessolyLib {

using FileNavigatorMode = int32_t;
namespace FileNavigation {
constexpr FileNavigatorMode kFiles = 0;
constexpr FileNavigatorMode kFolders = 1;
constexpr const char* kChooserTitle = "Please select the moose you want to load...";
constexpr const char* kNoFileText = "Click to choose a file";
} // namespace FileNavigation

class FileNavigator : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
public:
    FileNavigator(const std::string& name, FileNavigatorMode mode, const std::string& wildcard);
    ~FileNavigator() override;

    // Factory of "file_navigator": "wildcard" (default "*"), "mode" (default 0; a text that is
    // not an integer throws the standard conversion error).
    static std::unique_ptr<FileNavigator> CreateFromXML(const XmlNode* node, const std::string& title);

    bool BrowseFile();
    bool SetFile(const std::string& path, bool emit);
    bool SelectNextFile(int step);
    bool NextFile() { return SelectNextFile(1); }
    bool PreviousFile() { return SelectNextFile(-1); }

    const std::string& GetCurrentFile() const { return mCurrentFile; }
    DeclarativeUI::SignalString& GetFileChangedSignal() { return mFileChangedSignal; }

    void InitAfterChildrenBuilt() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    FileNavigatorMode mMode;
    DeclarativeUI::SmartComponent* mFileSelector = nullptr;
    Button* mNextFile = nullptr;
    Button* mPreviousFile = nullptr;
    std::string mWildcard;
    std::string mCurrentFile;
    DeclarativeUI::SignalString mFileChangedSignal;
};

} // namespace JuceTessolyLib
} // namespace Tessoly

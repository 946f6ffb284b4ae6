/*
 * Keeps one current path and offers two ways to change it: the system chooser and stepping through
 * the folder that holds the path. Clicks on the child controls lead to BrowseFile or
 * SelectNextFile, and both end in SetFile, which checks the path against the mode, stores it,
 * updates the selector's text and emits the signal. The controls are found by name once the
 * children are built. Their pointers are cleared when a control is deleted, so each use tests for
 * null.
 */
#include "jucetessolylib/src/widgets/FileNavigator.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"
#include "jucetessolylib/src/widgets/ModalRunners.h"

#include "basictools/CLog.h"

#include <boost/filesystem.hpp>

#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

namespace fs = boost::filesystem;

namespace {
constexpr const char* kGui = "gui";
constexpr const char* kFileSelector = "file_selector";
constexpr const char* kNext = "next_file";
constexpr const char* kPrevious = "previous_file";

// The error_code overload reports an unreadable or missing path as "not a folder" instead of
// throwing.
bool IsFolder(const fs::path& path)
{
    boost::system::error_code error;
    return fs::is_directory(path, error);
}
bool Exists(const fs::path& path)
{
    boost::system::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(path, error)) || fs::exists(path, error);
}
} // namespace

FileNavigator::FileNavigator(const std::string& name, FileNavigatorMode mode, const std::string& wildcard)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mMode(mode), mWildcard(wildcard)
{
    RegisterSignal(Layout::kSignalFileChanged, DeclarativeUI::SignalType::kString, &mFileChangedSignal);
}

FileNavigator::~FileNavigator()
{
    // Controls deleted earlier were set to null by onSmartComponentDeleted, so RemoveListener
    // reaches living ones alone. The casts give the list a single element type.
    for (SmartComponent* control :
         {mFileSelector, static_cast<SmartComponent*>(mNextFile), static_cast<SmartComponent*>(mPreviousFile)})
        if (control != nullptr)
            control->RemoveListener(this);
}

std::unique_ptr<FileNavigator> FileNavigator::CreateFromXML(const XmlNode* node, const std::string& title)
{
    std::string wildcard = "*";
    FileNavigatorMode mode = FileNavigation::kFiles;
    if (node != nullptr) {
        if (const XmlAttribute* a = DeclarativeUI::FindAttribute(node, Layout::kAttrWildcard))
            wildcard = a->value();
        if (const XmlAttribute* a = DeclarativeUI::FindAttribute(node, Layout::kAttrMode))
            mode = std::stoi(a->value());
    }
    return std::make_unique<FileNavigator>(title, mode, wildcard);
}

void FileNavigator::InitAfterChildrenBuilt()
{
    // Each control is optional: a missing child, or a step control that is no Button, leaves a
    // null pointer and its action is simply not offered by click.
    mFileSelector = FindChild(kFileSelector, false);
    mNextFile = dynamic_cast<Button*>(FindChild(kNext, false));
    mPreviousFile = dynamic_cast<Button*>(FindChild(kPrevious, false));
    for (SmartComponent* control :
         {mFileSelector, static_cast<SmartComponent*>(mNextFile), static_cast<SmartComponent*>(mPreviousFile)})
        if (control != nullptr)
            control->AddListener(this);
}

void FileNavigator::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    GuardCallback(this, "onSmartComponentClicked", [&] {
        if (component == nullptr)
            return;
        if (component == mFileSelector)
            BrowseFile();
        else if (component == mNextFile)
            SelectNextFile(1);
        else if (component == mPreviousFile)
            SelectNextFile(-1);
    });
}

void FileNavigator::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mFileSelector)
        mFileSelector = nullptr;
    if (component == mNextFile)
        mNextFile = nullptr;
    if (component == mPreviousFile)
        mPreviousFile = nullptr;
}

bool FileNavigator::BrowseFile()
{
    if (mMode != FileNavigation::kFiles && mMode != FileNavigation::kFolders)
        return false;
    FileChooserRunner::Request request;
    request.title = FileNavigation::kChooserTitle;
    request.initialFileOrFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    request.filePatterns = juce::String::fromUTF8(mWildcard.c_str());
    request.chooseFolders = mMode == FileNavigation::kFolders;
    // The chooser is modal, and the widget may be gone when it returns. Mode and wildcard were
    // copied into the request beforehand.
    juce::Component::SafePointer<juce::Component> alive(this);
    const juce::Array<juce::File> chosen = FileChooserRunner::Get().Run(request);
    if (alive == nullptr || chosen.isEmpty())
        return false;
    return SetFile(chosen.getFirst().getFullPathName().toStdString(), true);
}

// Returns true when the path was accepted. A path that fails the checks leaves the current file
// and the shown text untouched. An empty path is the exception: it clears both, then returns false
// without emitting.
bool FileNavigator::SetFile(const std::string& path, bool emit)
{
    if (path.empty()) {
        mCurrentFile.clear();
        if (mFileSelector != nullptr) {
            mFileSelector->SetText(FileNavigation::kNoFileText);
            mFileSelector->repaint();
        }
    }
    const fs::path p(path);
    const bool folder = IsFolder(p);
    if (mMode == FileNavigation::kFolders && !folder)
        return false;
    if (mMode == FileNavigation::kFiles && folder)
        return false;
    if (path.empty() || !Exists(p))
        return false;
    // Stored before the signal goes out, so a slot that calls GetCurrentFile gets the new path.
    // The signal comes last because a slot may delete this widget.
    mCurrentFile = path;
    if (mFileSelector != nullptr) {
        mFileSelector->SetText(p.filename().string());
        mFileSelector->repaint();
    }
    if (emit)
        mFileChangedSignal(path);
    return true;
}

bool FileNavigator::SelectNextFile(int step)
{
    if (mCurrentFile.empty())
        return false;
    if (mMode != FileNavigation::kFiles && mMode != FileNavigation::kFolders)
        return false;
    const fs::path folder = fs::path(mCurrentFile).parent_path();
    if (!IsFolder(folder))
        return false;
    std::vector<std::string> candidates;
    // Stays -1 when the current file is not among the candidates, for example after it was
    // removed; a step of 1 then lands on index 0, the first candidate.
    int position = -1;
    try {
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Folder mode collects the subfolders. File mode searches the wildcard text for the
            // extension including its dot, so ".wav" is found in "*.wav;*.aif".
            const bool isFolder = IsFolder(entry.path());
            bool take = false;
            if (mMode == FileNavigation::kFolders)
                take = isFolder;
            else
                take = !isFolder && mWildcard.find(entry.path().extension().string()) != std::string::npos;
            if (!take)
                continue;
            // Taken before push_back, so the size equals the index this entry is about to get.
            // Candidates keep the order in which the iterator delivers them.
            if (entry.path().string() == mCurrentFile)
                position = static_cast<int>(candidates.size());
            candidates.push_back(entry.path().string());
        }
    } catch (const std::exception&) {
        // The error is logged and not passed on; candidates gathered before it are still used.
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION,
                                   "an error occured while trying to iter through the path: ", folder.string());
    }
    const int n = static_cast<int>(candidates.size());
    if (n == 0)
        return false;
    int index = position + step;
    // In C++ the remainder of a negative number is not positive, so the index is raised first.
    // With 3 candidates, stepping back from 0 gives -1 and then 2, and stepping on from 2 gives 3
    // % 3 = 0.
    while (index < 0)
        index += n;
    index %= n;
    // A folder with a single candidate selects that same file again and emits the signal once
    // more.
    return SetFile(candidates[static_cast<size_t>(index)], true);
}

} // namespace JuceTessolyLib
} // namespace Tessoly

/*
 * Keeps a growing list of processors in which an entry's id is also its position, so a stored id
 * can be passed back to GetDescriptor. Lookups by position or by name return references into the
 * list, or a default entry with id -1 when nothing matches. AddDescriptor may move the entries
 * when the list grows, so finish adding before holding on to a reference.
 */
#include "wrapperlib/src/Params/ProcessorDescriptors.h"

#include "basictools/CLog.h"

namespace Tessoly {
namespace WrapperLib {

bool ProcessorDescriptors::AddDescriptor(const std::string& libraryPath, const std::string& instanceName,
                                         const std::string& libraryFileName)
{
    if (libraryPath.empty() || instanceName.empty()) {
        CLog::GetInstance()->Error("description", ZEM_LOG_LOCATION, "empty id or type of descriptor");
        return false;
    }
    ProcessorDescriptor d;
    d.mLibraryPath = libraryPath;
    d.mProcessorInstanceName = instanceName;
    // Taken before the push_back, so the id equals the index the entry is about to get: 0 for the
    // first, 2 for the third.
    d.mProcessorId = static_cast<int32_t>(mDescriptors.size());
    d.mLibraryFileName = libraryFileName;
    mDescriptors.push_back(d);
    return true;
}

const ProcessorDescriptor& ProcessorDescriptors::GetDescriptor(const int32_t& index) const
{
    if (index >= 0 && static_cast<size_t>(index) < mDescriptors.size())
        return mDescriptors[index];
    CLog::GetInstance()->Error("description", ZEM_LOG_LOCATION, "parameter not found");
    return mFallback;
}

const ProcessorDescriptor& ProcessorDescriptors::FindDescriptor(const std::string& instanceName) const
{
    // AddDescriptor accepts repeated names, and the earliest entry wins here. A miss is not
    // logged, unlike in GetDescriptor; the caller can tell it by an id of -1.
    for (const auto& d : mDescriptors)
        if (d.mProcessorInstanceName == instanceName)
            return d;
    return mFallback;
}

std::string ProcessorDescriptors::ToString() const
{
    std::string text;
    for (size_t i = 0; i < mDescriptors.size(); ++i) {
        const auto& d = mDescriptors[i];
        text += "ProcessorDescriptor idx" + std::to_string(i) + " Type:" + d.mLibraryPath +
                " Name:" + d.mProcessorInstanceName + " Id:" + std::to_string(d.mProcessorId) + "\n";
    }
    return text;
}

} // namespace WrapperLib
} // namespace Tessoly

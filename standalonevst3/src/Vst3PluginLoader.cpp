/*
 * Brings the hosted component and its controller to life on first demand and takes them down in
 * the matching order. Both getters lead to createInstances, which runs once and records how far it
 * got in a set of flags. The getters hand out pointers only if that run succeeded completely,
 * while releaseInstances uses the flags to undo exactly the steps that were taken. The factory and
 * the host context are held as plain pointers, so they must stay valid while instances are
 * created.
 */
#include "standalonevst3/src/Vst3PluginLoader.h"

#include "basictools/CLog.h"

#include <cstring>

using namespace Steinberg;

namespace Tessoly::Standalone {

Vst3PluginLoader::Vst3PluginLoader(IPluginFactory* factory, const PClassInfo& info, FUnknown* hostContext)
    : mFactory(factory), mClassInfo(info), mHostContext(hostContext)
{}

Vst3PluginLoader::~Vst3PluginLoader()
{
    CLog::GetInstance()->Error("exit", ZEM_LOG_LOCATION, "~Vst3PluginLoader");
    releaseInstances();
}

Vst::IComponent* Vst3PluginLoader::getComponent()
{
    if (!mCreated && !createInstances())
        CLog::GetInstance()->Error("exit", "HOST error on widget creation");
    return mUsable ? mComponent : nullptr;
}

Vst::IEditController* Vst3PluginLoader::getController()
{
    // Creation goes through getComponent, so either getter may be called first.
    if (!mCreated)
        getComponent();
    if (!mUsable || mController == nullptr) {
        CLog::GetInstance()->Error("exit", "HOST - no controller");
        return nullptr;
    }
    return mController;
}

bool Vst3PluginLoader::createInstances()
{
    if (mCreated)
        return mUsable;
    // Set before the first attempt, so a failure is not tried again. releaseInstances leaves it
    // set, and the getters return null from then on.
    mCreated = true;
    CLog* log = CLog::GetInstance();
    if (mFactory == nullptr ||
        mFactory->createInstance(mClassInfo.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent)) !=
            kResultOk ||
        mComponent == nullptr) {
        // A failed call may have left something in the pointer, and releaseInstances would release
        // it.
        mComponent = nullptr;
        log->Error("init", "HOST Failed to create instance of PROCESSOR");
        return false;
    }
    // A failure here does not stop the controller from being created; it only keeps mUsable false.
    mComponentInitialised = mComponent->initialize(mHostContext) == kResultOk;
    if (!mComponentInitialised)
        log->Error("init", "HOST component initialize failed");

    void* self = nullptr;
    if (mComponent->queryInterface(Vst::IEditController::iid, &self) == kResultOk && self != nullptr) {
        // The reference queryInterface added is the one releaseInstances gives back.
        mController = static_cast<Vst::IEditController*>(self);
        // One object serves both roles, so the component's initialize and terminate cover the
        // controller too.
        mControllerIsComponent = true;
    } else {
        TUID controllerId{};
        static const TUID kNone{};
        if (mComponent->getControllerClassId(controllerId) == kResultOk &&
            std::memcmp(controllerId, kNone, sizeof(TUID)) != 0) {
            if (mFactory->createInstance(controllerId, Vst::IEditController::iid,
                                         reinterpret_cast<void**>(&mController)) != kResultOk ||
                mController == nullptr) {
                mController = nullptr;
                log->Error("init", "HOST Failed to create instance of CONTROLLER");
            } else {
                mControllerInitialised = mController->initialize(mHostContext) == kResultOk;
                if (!mControllerInitialised)
                    log->Error("init", "HOST controller initialize failed");
            }
        }
    }
    ZEM_ASSERT_LOG_ONLY(mController != nullptr, "init");
    // If a separate controller fails to initialise, both getters return null although both objects
    // exist. releaseInstances then releases that controller without terminating it.
    mUsable = mComponentInitialised && mController != nullptr && (mControllerIsComponent || mControllerInitialised);
    return mUsable;
}

void Vst3PluginLoader::releaseInstances()
{
    // A separate controller goes first, while the component still exists.
    if (mController != nullptr && !mControllerIsComponent) {
        if (mControllerInitialised)
            mController->terminate();
        mController->release();
    }
    if (mComponent != nullptr) {
        if (mComponentInitialised)
            mComponent->terminate();
        // A combined object is terminated once but released twice: for the reference from
        // queryInterface and for the one from createInstance.
        if (mControllerIsComponent && mController != nullptr)
            mController->release();
        mComponent->release();
    }
    // Clearing the pointers and flags makes a second call, such as the one from the destructor, do
    // nothing.
    mController = nullptr;
    mComponent = nullptr;
    mControllerIsComponent = false;
    mComponentInitialised = false;
    mControllerInitialised = false;
    mUsable = false;
}

} // namespace Tessoly::Standalone

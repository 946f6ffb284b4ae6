#pragma once
// What the builder keeps of one action of the layout description: the object it owns (none for
// a connection) and the signal and slot registries through which other actions reach it.
#include "jucetessolylib/src/DeclarativeUI/Builder/UIBuilder.h"

#include <memory>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

struct UIBuilder::ActionEntry {
    std::shared_ptr<void> mObject;
    Signals* mSignals = nullptr;
    Slots* mSlots = nullptr;
};

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI

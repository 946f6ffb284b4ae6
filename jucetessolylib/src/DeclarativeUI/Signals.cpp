#include "jucetessolylib/src/DeclarativeUI/Signals.h"

#include "basictools/CLog.h"

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace {
constexpr const char* kInternal = "internal";
constexpr const char* kDescription = "description";
} // namespace

// ---- Signals ------------------------------------------------------------------------------

Signals::~Signals() = default;

void Signals::AddEntry(SignalSlotEntry entry)
{
    if (mSignalEntries.count(entry.name) != 0) {
        CLog::GetInstance()->Warning(kInternal, "signal is registered for the second time : ", entry.name);
        return;
    }
    std::string name = entry.name;
    mSignalEntries.emplace(std::move(name), std::move(entry));
}

void Signals::LogSignalMismatch(const std::string& name, int typeCode)
{
    CLog::GetInstance()->Error(kInternal, "signal ", name, " refused: type code ", typeCode,
                               " does not match its parameter list");
}

bool Signals::GetSignal(const std::string& name, SignalSlotEntry& entry) const
{
    const auto found = mSignalEntries.find(name);
    if (found == mSignalEntries.end()) {
        CLog::GetInstance()->Warning(kInternal, "this signal is not registered: ", name);
        return false;
    }
    entry = found->second;
    return true;
}

bool Signals::HasSignal(const std::string& name) const { return mSignalEntries.count(name) != 0; }

// ---- Slots --------------------------------------------------------------------------------

Slots::Slots() : mLifeToken(std::make_shared<const Slots*>(this)) {}

Slots::~Slots() = default;

void Slots::DropConnections() { mLifeToken = std::make_shared<const Slots*>(this); }

void Slots::AddEntry(SignalSlotEntry entry)
{
    if (mSlotEntries.count(entry.name) != 0) {
        CLog::GetInstance()->Warning(kInternal, "slot is registered for the second time : ", entry.name);
        return;
    }
    std::string name = entry.name;
    mSlotEntries.emplace(std::move(name), std::move(entry));
}

void Slots::LogCallableMismatch(const std::string& name, int typeCode)
{
    CLog::GetInstance()->Error(kInternal, "slot ", name,
                               " refused: its callable does not take the parameters of type code ", typeCode);
}

bool Slots::GetSlot(const std::string& name, SignalSlotEntry& entry) const
{
    const auto found = mSlotEntries.find(name);
    if (found == mSlotEntries.end()) {
        CLog::GetInstance()->Warning(kInternal, "this slot is not registered: ", name);
        return false;
    }
    entry = found->second;
    return true;
}

bool Slots::HasSlot(const std::string& name) const { return mSlotEntries.count(name) != 0; }

// ---- SignalConnector ----------------------------------------------------------------------

SignalConnector::SignalConnector(Signals* source, Slots* destination) : mSignals(source), mSlots(destination) {}

SignalConnector::~SignalConnector() = default;

bool SignalConnector::Connect(Signals* source, const std::string& signalName, Slots* destination,
                              const std::string& slotName)
{
    return SignalConnector(source, destination).Connect(signalName, slotName);
}

bool SignalConnector::Connect(const std::string& signalName, const std::string& slotName)
{
    SignalSlotEntry signalEntry;
    SignalSlotEntry slotEntry;
    if (mSignals == nullptr || mSlots == nullptr || !mSignals->GetSignal(signalName, signalEntry) ||
        !mSlots->GetSlot(slotName, slotEntry)) {
        CLog::GetInstance()->Error(kDescription, "This signal or slot does not exist in this component");
        return false;
    }
    if (signalEntry.typeCode != slotEntry.typeCode) {
        CLog::GetInstance()->Error(kDescription, "This signal type is not compatible with this slot type");
        return false;
    }
    switch (signalEntry.typeCode) {
    case SignalType::kVoid: return ConnectTyped<SignatureVoid>(signalEntry, slotEntry);
    case SignalType::kInt: return ConnectTyped<SignatureInt>(signalEntry, slotEntry);
    case SignalType::kIntInt: return ConnectTyped<SignatureIntInt>(signalEntry, slotEntry);
    case SignalType::kString: return ConnectTyped<SignatureString>(signalEntry, slotEntry);
    case SignalType::kStringString: return ConnectTyped<SignatureStringString>(signalEntry, slotEntry);
    case SignalType::kStringInt: return ConnectTyped<SignatureStringInt>(signalEntry, slotEntry);
    case SignalType::kDouble: return ConnectTyped<SignatureDouble>(signalEntry, slotEntry);
    case SignalType::kDoubleDouble: return ConnectTyped<SignatureDoubleDouble>(signalEntry, slotEntry);
    default: CLog::GetInstance()->Error(kDescription, "This signal type does not exist"); return false;
    }
}

template <class Signature>
bool SignalConnector::ConnectTyped(const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry)
{
    using Signal = boost::signals2::signal<Signature>;
    Signal* const* signal = boost::any_cast<Signal*>(&signalEntry.heldValue);
    if (signal == nullptr || *signal == nullptr) {
        CLog::GetInstance()->Error(kInternal, "any_cast<boost::signals2::signal<??? *> failed ");
        return false;
    }
    const auto* callable = boost::any_cast<std::function<Signature>>(&slotEntry.heldValue);
    if (callable == nullptr || !*callable) {
        CLog::GetInstance()->Error(kInternal, "any_cast<boost::signals2::slot<??? *> failed ");
        return false;
    }
    const ConnectionKey key{slotEntry.name, mSlots, signalEntry.name, mSignals};
    auto& connections = mSignals->mConnections;
    const auto existing = connections.find(key);
    if (existing != connections.end()) {
        // A key whose slot owner has gone (possibly a new object at the same address now) no
        // longer counts.
        if (existing->second.connected()) {
            CLog::GetInstance()->Error(kInternal, "connection already exists");
            return false;
        }
        connections.erase(existing);
    }
    typename Signal::slot_type slot(*callable);
    slot.track_foreign(std::weak_ptr<const Slots*>(mSlots->mLifeToken));
    connections.emplace(key, (*signal)->connect(slot, boost::signals2::at_back));
    return true;
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI

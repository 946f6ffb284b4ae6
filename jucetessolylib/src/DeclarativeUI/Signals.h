#pragma once
// Named signals and slots of the editor's objects. `Signals` lists the signals an object can
// emit, `Slots` the callables it offers; `SignalConnector` joins one to the other by name when
// their type codes agree, so the layout description can wire components it only knows by name.
// The owner emits by calling its own signal object; the registries play no part in emission.
//
// A connection tracks the lifetime of the slot registry that offered the callable: once that
// registry is destroyed (or its owner calls DropConnections) the slot is never called again,
// even by an emission already running, and its connection key stops counting as existing.
#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

// Type codes of signals and slots, compared between registries; a signal joins only a slot of
// the same code. Texts are passed as read-only references.
namespace SignalType {
constexpr int kVoid = 0;         // ()
constexpr int kInt = 1;          // (int)
constexpr int kIntInt = 2;       // (int, int)
constexpr int kString = 3;       // (const std::string&)
constexpr int kStringString = 4; // (const std::string&, const std::string&)
constexpr int kStringInt = 5;    // (const std::string&, int)
constexpr int kDouble = 6;       // (double)
constexpr int kDoubleDouble = 7; // (double, double)
} // namespace SignalType

using SignatureVoid = void();
using SignatureInt = void(int);
using SignatureIntInt = void(int, int);
using SignatureString = void(const std::string&);
using SignatureStringString = void(const std::string&, const std::string&);
using SignatureStringInt = void(const std::string&, int);
using SignatureDouble = void(double);
using SignatureDoubleDouble = void(double, double);

// The signal objects an owner declares as members, one per parameter list.
using SignalVoid = boost::signals2::signal<SignatureVoid>;
using SignalInt = boost::signals2::signal<SignatureInt>;
using SignalIntInt = boost::signals2::signal<SignatureIntInt>;
using SignalString = boost::signals2::signal<SignatureString>;
using SignalStringString = boost::signals2::signal<SignatureStringString>;
using SignalStringInt = boost::signals2::signal<SignatureStringInt>;
using SignalDouble = boost::signals2::signal<SignatureDouble>;
using SignalDoubleDouble = boost::signals2::signal<SignatureDoubleDouble>;

// The type code of a parameter list; -1 for one no code stands for.
template <class Signature>
inline constexpr int kTypeCodeOf = -1;
template <>
inline constexpr int kTypeCodeOf<SignatureVoid> = SignalType::kVoid;
template <>
inline constexpr int kTypeCodeOf<SignatureInt> = SignalType::kInt;
template <>
inline constexpr int kTypeCodeOf<SignatureIntInt> = SignalType::kIntInt;
template <>
inline constexpr int kTypeCodeOf<SignatureString> = SignalType::kString;
template <>
inline constexpr int kTypeCodeOf<SignatureStringString> = SignalType::kStringString;
template <>
inline constexpr int kTypeCodeOf<SignatureStringInt> = SignalType::kStringInt;
template <>
inline constexpr int kTypeCodeOf<SignatureDouble> = SignalType::kDouble;
template <>
inline constexpr int kTypeCodeOf<SignatureDoubleDouble> = SignalType::kDoubleDouble;

// One registered signal or slot. `heldValue` holds, for a signal, a pointer to the owner's
// signal object of the code's parameter list (not owned); for a slot, a std::function of it.
struct SignalSlotEntry {
    std::string name;
    int typeCode = -1;
    boost::any heldValue;
};

class Slots;
class Signals;

// Identity of one connection; ordered by signal owner, signal name, slot owner, slot name.
struct ConnectionKey {
    std::string slotName;
    const Slots* slotOwner = nullptr;
    std::string signalName;
    const Signals* signalOwner = nullptr;

    bool operator<(const ConnectionKey& other) const
    {
        return std::tie(signalOwner, signalName, slotOwner, slotName) <
               std::tie(other.signalOwner, other.signalName, other.slotOwner, other.slotName);
    }
};

// The signals an object can emit, by name.
class Signals {
public:
    Signals() = default;
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;
    virtual ~Signals();

    // Registers `signal` (owned by the caller, which must outlive this registry's use of it)
    // under `name`. A name registered before keeps its first entry (warning logged); a code
    // that is not the code of the signal's parameter list is refused (error logged).
    template <class Signature>
    void RegisterSignal(const std::string& name, int typeCode, boost::signals2::signal<Signature>* signal);

    // Copies the entry of `name` into `entry`; false (warning logged, `entry` untouched) when
    // no signal of that name is registered.
    bool GetSignal(const std::string& name, SignalSlotEntry& entry) const;
    bool HasSignal(const std::string& name) const;

private:
    friend class SignalConnector;
    void AddEntry(SignalSlotEntry entry);
    static void LogSignalMismatch(const std::string& name, int typeCode);

    std::map<std::string, SignalSlotEntry> mSignalEntries;
    // Handles observe their connections; dropping one disconnects nothing.
    std::map<ConnectionKey, boost::signals2::connection> mConnections;
};

// The slots an object offers, by name.
class Slots {
public:
    Slots();
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    virtual ~Slots();

    // Registers a copy of `callable` under `name` as a slot of `typeCode`. The callable must be
    // invocable with the code's parameters (checked at compile time for every code the callable
    // fits, at run time for the code given: a mismatch is refused with an error logged). A
    // name registered before keeps its first entry (warning logged).
    template <class Callable>
    void RegisterSlot(const std::string& name, int typeCode, Callable callable);

    bool GetSlot(const std::string& name, SignalSlotEntry& entry) const;
    // True when a slot of that name is registered; logs nothing.
    bool HasSlot(const std::string& name) const;

protected:
    // Ends every connection to this object's slots at once. An owner calls it first in its
    // destructor so that no emission reaches a half-destroyed object; the registry stays
    // usable and later connections work normally.
    void DropConnections();

private:
    friend class SignalConnector;
    void AddEntry(SignalSlotEntry entry);
    template <class Signature, class Callable>
    void RegisterTyped(const std::string& name, Callable& callable);
    static void LogCallableMismatch(const std::string& name, int typeCode);

    std::map<std::string, SignalSlotEntry> mSlotEntries;
    // Alive as long as connections to these slots may run; connections track it.
    std::shared_ptr<const Slots*> mLifeToken;
};

// Joins a named signal of one object to a named slot of another. Owns nothing; normally a
// short-lived local object.
class SignalConnector {
public:
    SignalConnector(Signals* source, Slots* destination);
    virtual ~SignalConnector();

    // True when the connection was made; false on every failure, which is logged.
    bool Connect(const std::string& signalName, const std::string& slotName);
    // The same in one call, for code that wires its own children.
    static bool Connect(Signals* source, const std::string& signalName, Slots* destination,
                        const std::string& slotName);

private:
    template <class Signature>
    bool ConnectTyped(const SignalSlotEntry& signalEntry, const SignalSlotEntry& slotEntry);

    Signals* mSignals;
    Slots* mSlots;
};

// ---- templates ----------------------------------------------------------------------------

template <class Signature>
void Signals::RegisterSignal(const std::string& name, int typeCode, boost::signals2::signal<Signature>* signal)
{
    static_assert(kTypeCodeOf<Signature> >= 0, "no type code for this signal's parameter list");
    if (typeCode != kTypeCodeOf<Signature> || signal == nullptr) {
        LogSignalMismatch(name, typeCode);
        return;
    }
    AddEntry(SignalSlotEntry{name, typeCode, boost::any(signal)});
}

template <class Signature, class Callable>
void Slots::RegisterTyped(const std::string& name, Callable& callable)
{
    if constexpr (std::is_constructible_v<std::function<Signature>, Callable>) {
        std::function<Signature> function(std::move(callable));
        if (function) {
            AddEntry(SignalSlotEntry{name, kTypeCodeOf<Signature>, boost::any(std::move(function))});
            return;
        }
    }
    LogCallableMismatch(name, kTypeCodeOf<Signature>);
}

template <class Callable>
void Slots::RegisterSlot(const std::string& name, int typeCode, Callable callable)
{
    switch (typeCode) {
    case SignalType::kVoid: RegisterTyped<SignatureVoid>(name, callable); break;
    case SignalType::kInt: RegisterTyped<SignatureInt>(name, callable); break;
    case SignalType::kIntInt: RegisterTyped<SignatureIntInt>(name, callable); break;
    case SignalType::kString: RegisterTyped<SignatureString>(name, callable); break;
    case SignalType::kStringString: RegisterTyped<SignatureStringString>(name, callable); break;
    case SignalType::kStringInt: RegisterTyped<SignatureStringInt>(name, callable); break;
    case SignalType::kDouble: RegisterTyped<SignatureDouble>(name, callable); break;
    case SignalType::kDoubleDouble: RegisterTyped<SignatureDoubleDouble>(name, callable); break;
    default: LogCallableMismatch(name, typeCode); break;
    }
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI

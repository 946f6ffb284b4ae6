// Signal and slot registries and the connector: registration rules, the failures of Connect with
// their log lines, emission order, every type code, and slot owners that go away.
#include "jucetessolylib/src/DeclarativeUI/Signals.h"
#include "jucetessolylib/tests/ui/UiTestLog.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

using namespace Tessoly::JuceTessolyLib::DeclarativeUI;
using Tessoly::JuceTessolyLib::Testing::UiTestLog;

namespace {

// An object with one signal of each parameter list, registered under the list's own name.
struct Emitter : Signals {
    SignalVoid sVoid;
    SignalInt sInt;
    SignalIntInt sIntInt;
    SignalString sString;
    SignalStringString sStringString;
    SignalStringInt sStringInt;
    SignalDouble sDouble;
    SignalDoubleDouble sDoubleDouble;
    // Left out of the constructor's registrations, so a test can offer it under a name that is
    // already taken.
    SignalString sSecondString;

    Emitter()
    {
        // The registry stores the address of the member, not a copy of the signal, so an emitter
        // has to stay where it is as long as its entries are in use. The code passed here must
        // match the member's parameter list, or the registration is refused.
        RegisterSignal("Void", SignalType::kVoid, &sVoid);
        RegisterSignal("Int", SignalType::kInt, &sInt);
        RegisterSignal("IntInt", SignalType::kIntInt, &sIntInt);
        RegisterSignal("String", SignalType::kString, &sString);
        RegisterSignal("StringString", SignalType::kStringString, &sStringString);
        RegisterSignal("StringInt", SignalType::kStringInt, &sStringInt);
        RegisterSignal("Double", SignalType::kDouble, &sDouble);
        RegisterSignal("DoubleDouble", SignalType::kDoubleDouble, &sDoubleDouble);
    }
};

// An object whose slots append what they receive, tagged with its name, to a shared journal.
struct Receiver : Slots {
    std::string mName;
    // Held by reference so that several receivers write into one list and their relative order
    // shows. The vector must outlive every receiver that refers to it.
    std::vector<std::string>& mJournal;

    Receiver(std::string name, std::vector<std::string>& journal) : mName(std::move(name)), mJournal(journal)
    {
        // Each slot captures this, so a receiver must not be copied or moved: the copied callables
        // would still write through the old object.
        RegisterSlot("Void", SignalType::kVoid, [this] { Note("void"); });
        RegisterSlot("Int", SignalType::kInt, [this](int a) { Note(std::to_string(a)); });
        RegisterSlot("IntInt", SignalType::kIntInt,
                     [this](int a, int b) { Note(std::to_string(a) + "," + std::to_string(b)); });
        RegisterSlot("String", SignalType::kString, [this](const std::string& a) { Note(a); });
        RegisterSlot("StringString", SignalType::kStringString,
                     [this](const std::string& a, const std::string& b) { Note(a + "," + b); });
        RegisterSlot("StringInt", SignalType::kStringInt,
                     [this](const std::string& a, int b) { Note(a + "," + std::to_string(b)); });
        // std::to_string prints a double with six decimals, which is why 0.5 arrives in the
        // journal as "0.500000".
        RegisterSlot("Double", SignalType::kDouble, [this](double a) { Note(std::to_string(a)); });
        RegisterSlot("DoubleDouble", SignalType::kDoubleDouble,
                     [this](double a, double b) { Note(std::to_string(a) + "," + std::to_string(b)); });
    }
    void Note(const std::string& text) { mJournal.push_back(mName + ":" + text); }
    // Lets a test cut the connections while the receiver and its registered slots live on.
    void Drop() { DropConnections(); }
};

TEST(Signals, EveryTypeCodeConnectsAndDeliversItsArguments)
{
    std::vector<std::string> journal;
    Emitter source;
    Receiver dest("d", journal);
    SignalConnector connector(&source, &dest);
    // Signals and slots carry the same names in both helpers, so one string serves for both ends.
    for (const char* name : {"Void", "Int", "IntInt", "String", "StringString", "StringInt", "Double", "DoubleDouble"})
        ASSERT_TRUE(connector.Connect(name, name)) << name;

    source.sVoid();
    source.sInt(-7);
    source.sIntInt(1, 2);
    source.sString("text");
    source.sStringString("a", "b");
    source.sStringInt("a", 3);
    source.sDouble(0.5);
    source.sDoubleDouble(0.25, 4.0);
    // One entry per emission, in the order of the calls above. A swapped pair of arguments would
    // show, because the two values always differ: sIntInt(1, 2) must give "1,2".
    const std::vector<std::string> expected = {"d:void", "d:-7",  "d:1,2",      "d:text",
                                               "d:a,b",  "d:a,3", "d:0.500000", "d:0.250000,4.000000"};
    EXPECT_EQ(journal, expected);
}

TEST(Signals, ASecondRegistrationUnderOneNameKeepsTheFirst)
{
    UiTestLog log;
    std::vector<std::string> journal;
    Emitter source;
    // Same name and same type code, so only the name can be the reason for keeping the first
    // entry.
    source.RegisterSignal("String", SignalType::kString, &source.sSecondString);
    Receiver dest("d", journal);
    dest.RegisterSlot("String", SignalType::kString, [&](const std::string&) { journal.push_back("second slot"); });
    EXPECT_EQ(log.Count("signal is registered for the second time : String"), 1u);
    EXPECT_EQ(log.Count("slot is registered for the second time : String"), 1u);

    ASSERT_TRUE(SignalConnector(&source, &dest).Connect("String", "String"));
    // The signal that lost the name still exists and can be emitted, but nothing is joined to it.
    // Only "kept" travels through the connection, and it runs the receiver's own slot, not the one
    // that would write "second slot".
    source.sSecondString("lost");
    source.sString("kept");
    EXPECT_EQ(journal, std::vector<std::string>{"d:kept"});
}

TEST(Signals, ACodeThatIsNotTheParameterListsIsRefused)
{
    UiTestLog log;
    Emitter source;
    SignalInt wrong;
    // The code says string while the object is a SignalInt. The mismatch is caught at
    // registration, so no entry is left for a later Connect to cast wrongly.
    source.RegisterSignal("WrongCode", SignalType::kString, &wrong);
    Slots slots;
    slots.RegisterSlot("WrongSlot", SignalType::kString, [](int) {});
    // Here the code itself is refused: 8 is not accepted, even with a callable that takes no
    // arguments.
    slots.RegisterSlot("UnknownCode", 8, [] {});

    SignalSlotEntry entry;
    EXPECT_FALSE(source.GetSignal("WrongCode", entry));
    EXPECT_FALSE(slots.HasSlot("WrongSlot"));
    EXPECT_FALSE(slots.HasSlot("UnknownCode"));
    EXPECT_TRUE(log.Contains("signal WrongCode refused"));
    EXPECT_TRUE(log.Contains("slot WrongSlot refused"));
}

TEST(Signals, LookupsCopyTheEntryOrLeaveItUntouched)
{
    UiTestLog log;
    Emitter source;
    SignalSlotEntry entry;
    ASSERT_TRUE(source.GetSignal("Double", entry));
    EXPECT_EQ(entry.name, "Double");
    EXPECT_EQ(entry.typeCode, SignalType::kDouble);
    // The entry holds a pointer to the signal inside a boost::any. The cast must name the exact
    // pointer type, SignalDouble*, or any_cast throws.
    EXPECT_EQ(boost::any_cast<SignalDouble*>(entry.heldValue), &source.sDouble);

    // A marker in the reused entry: if a failed lookup cleared or overwrote its argument, the name
    // would change.
    entry.name = "untouched";
    EXPECT_FALSE(source.GetSignal("Nope", entry));
    EXPECT_EQ(entry.name, "untouched");
    EXPECT_TRUE(log.Contains("this signal is not registered: Nope"));

    std::vector<std::string> journal;
    Receiver dest("d", journal);
    // Drops the line logged by the failed signal lookup, so the next check sees only what HasSlot
    // writes.
    log.Clear();
    EXPECT_FALSE(dest.HasSlot("Nope"));
    EXPECT_FALSE(log.Contains("not registered")); // HasSlot is silent
    EXPECT_FALSE(dest.GetSlot("Nope", entry));
    EXPECT_TRUE(log.Contains("this slot is not registered: Nope"));
}

struct ConnectFailure {
    const char* signal;
    const char* slot;
    const char* message;
    // Null when the row has no such line to check.
    const char* notLogged; // a line that must not appear
};

TEST(Signals, FailedConnectionsAreLoggedAndJoinNothing)
{
    // The rows cover a missing signal, a missing slot, and two pairs whose ends both exist but
    // differ in type. Int to Double is among them because a plain C++ call would convert the
    // value, while the connector demands equal types.
    const ConnectFailure cases[] = {
        {"Nope", "String", "This signal or slot does not exist in this component", "this slot is not registered"},
        {"String", "Nope", "this slot is not registered: Nope", nullptr},
        {"String", "Int", "This signal type is not compatible with this slot type", nullptr},
        {"Int", "Double", "This signal type is not compatible with this slot type", nullptr},
    };
    for (const ConnectFailure& c : cases) {
        UiTestLog log;
        std::vector<std::string> journal;
        Emitter source;
        Receiver dest("d", journal);
        EXPECT_FALSE(SignalConnector(&source, &dest).Connect(c.signal, c.slot)) << c.signal << "->" << c.slot;
        EXPECT_TRUE(log.Contains(c.message)) << c.signal << "->" << c.slot;
        if (c.notLogged != nullptr) {
            EXPECT_FALSE(log.Contains(c.notLogged)) << c.signal << "->" << c.slot;
        }
        // Both signals that occur in the rows are emitted, so a connection made despite the false
        // result would leave an entry in the journal.
        source.sString("s");
        source.sInt(1);
        EXPECT_TRUE(journal.empty());
    }
}

TEST(Signals, ARepeatedConnectionFailsAndTheSlotRunsOnce)
{
    UiTestLog log;
    std::vector<std::string> journal;
    Emitter source;
    Receiver dest("d", journal);
    // The first connection goes through the static form and the second through a separate
    // connector object. The duplicate is still found, so the check cannot depend on state kept in
    // one connector.
    ASSERT_TRUE(SignalConnector::Connect(&source, "Int", &dest, "Int"));
    EXPECT_FALSE(SignalConnector(&source, &dest).Connect("Int", "Int"));
    EXPECT_TRUE(log.Contains("connection already exists"));
    source.sInt(5);
    // A single entry shows that the refused attempt neither added a second call nor removed the
    // first connection.
    EXPECT_EQ(journal, std::vector<std::string>{"d:5"});
}

TEST(Signals, SlotsRunInTheOrderTheirConnectionsWereMade)
{
    std::vector<std::string> journal;
    Emitter source;
    Receiver a("a", journal), b("b", journal), c("c", journal);
    // Joined as c, a, b, which is neither the order of declaration nor of names, so the expected
    // journal can only come from the order of connecting.
    for (Receiver* dest : {&c, &a, &b})
        ASSERT_TRUE(SignalConnector(&source, dest).Connect("String", "String"));
    source.sString("x");
    EXPECT_EQ(journal, (std::vector<std::string>{"c:x", "a:x", "b:x"}));
}

TEST(Signals, ASlotOfADestroyedOwnerIsNeverCalled)
{
    std::vector<std::string> journal;
    Emitter source;
    // Held by pointer so that it can be destroyed while the source and its connection are still in
    // use.
    auto dest = std::make_unique<Receiver>("gone", journal);
    Receiver stays("stays", journal);
    ASSERT_TRUE(SignalConnector(&source, dest.get()).Connect("Int", "Int"));
    ASSERT_TRUE(SignalConnector(&source, &stays).Connect("Int", "Int"));
    dest.reset();
    source.sInt(1);
    // The surviving receiver is also proof that the emission took place and that the dead owner
    // did not stop it.
    EXPECT_EQ(journal, std::vector<std::string>{"stays:1"});
}

TEST(Signals, AnOwnerDestroyedByAnEarlierSlotOfTheSameEmissionIsNotCalled)
{
    std::vector<std::string> journal;
    Emitter source;
    auto victim = std::make_unique<Receiver>("victim", journal);
    Slots killer;
    // Captures the pointer by reference, so running the slot destroys the victim in the middle of
    // the emission.
    killer.RegisterSlot("Kill", SignalType::kVoid, [&] { victim.reset(); });
    // Must be connected before the victim, since slots run in the order of their connections. The
    // other way round, the victim would be called while still alive.
    ASSERT_TRUE(SignalConnector(&source, &killer).Connect("Void", "Kill"));
    ASSERT_TRUE(SignalConnector(&source, victim.get()).Connect("Void", "Void"));
    source.sVoid();
    // Proves that the killing slot ran; without this check an emission that reached nobody would
    // also leave the journal empty.
    EXPECT_EQ(victim, nullptr);
    EXPECT_TRUE(journal.empty());
}

TEST(Signals, ANewOwnerAtAReusedAddressConnectsAfresh)
{
    UiTestLog log;
    std::vector<std::string> journal;
    Emitter source;
    // A fixed, suitably aligned buffer makes the address reuse certain, where two heap allocations
    // would leave it to chance.
    alignas(Receiver) unsigned char storage[sizeof(Receiver)];
    auto* first = new (storage) Receiver("first", journal);
    ASSERT_TRUE(SignalConnector(&source, first).Connect("Int", "Int"));
    // Ends the object's life but keeps the memory, so the next receiver can be built at the same
    // place.
    first->~Receiver();

    auto* second = new (storage) Receiver("second", journal);
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(storage));
    EXPECT_TRUE(SignalConnector(&source, second).Connect("Int", "Int"));
    EXPECT_FALSE(log.Contains("connection already exists"));
    source.sInt(2);
    // One entry, tagged with the new name: the old connection did not come back to life for the
    // object now at that address.
    EXPECT_EQ(journal, std::vector<std::string>{"second:2"});
    // Nothing else destroys an object made by placement new, and its destructor has to run before
    // the buffer goes out of scope.
    second->~Receiver();
}

TEST(Signals, DroppedConnectionsStopAtOnceAndTheSlotsCanBeJoinedAgain)
{
    std::vector<std::string> journal;
    Emitter source;
    Receiver dest("d", journal);
    ASSERT_TRUE(SignalConnector(&source, &dest).Connect("Int", "Int"));
    dest.Drop();
    source.sInt(1);
    EXPECT_TRUE(journal.empty());
    // Joining works without registering anything again, so dropping the connections leaves the
    // slot registrations in place.
    ASSERT_TRUE(SignalConnector(&source, &dest).Connect("Int", "Int"));
    source.sInt(2);
    EXPECT_EQ(journal, std::vector<std::string>{"d:2"});
}

TEST(Signals, AConnectorWithoutAnEndFails)
{
    UiTestLog log;
    Emitter source;
    // "Int" is a registered signal, so the missing slot end alone causes this failure. The next
    // call has neither end, and both must log the same line, hence the count of two.
    EXPECT_FALSE(SignalConnector(&source, nullptr).Connect("Int", "Int"));
    EXPECT_FALSE(SignalConnector(nullptr, nullptr).Connect("Int", "Int"));
    EXPECT_EQ(log.Count("This signal or slot does not exist in this component"), 2u);
}

} // namespace

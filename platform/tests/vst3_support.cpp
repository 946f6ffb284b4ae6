/*
 * Exercises the VST3 support classes one at a time: the parameter change list, the event list, the
 * plug-in factory and the SDK's atomic reference counting. The container tests use capacities of
 * two to four, so the full case comes after a few calls, and then read the contents back through
 * the SDK interface methods. The last test instead puts one counter under contention and inspects
 * what every add returned.
 */
#include "platform/vst3/PluginFactory.h"
#include "platform/vst3/host/EventList.h"
#include "platform/vst3/host/ParameterChanges.h"

#include "base/source/fobject.h"

#include "basictools/tests/support/Contended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tessoly::Vst3::Host::EventList;
using Tessoly::Vst3::Host::ParameterChanges;

TEST(ParameterChanges, PointsStaySortedAndSameOffsetReplaces)
{
    // Four queues of three points each; only one queue is used here, so the limit that is met is
    // the three points.
    ParameterChanges changes(4, 3);
    ASSERT_TRUE(changes.AddChange(7, 100, 0.5));
    ASSERT_TRUE(changes.AddChange(7, 10, 0.1));
    // Offset 100 is already present, so 0.9 replaces 0.5 without using a point. That leaves the
    // third place for offset 50.
    ASSERT_TRUE(changes.AddChange(7, 100, 0.9));
    ASSERT_TRUE(changes.AddChange(7, 50, 0.3));
    EXPECT_FALSE(changes.AddChange(7, 60, 0.4)) << "queue of 3 points is full";
    ASSERT_EQ(changes.getParameterCount(), 1);
    IParamValueQueue* q = changes.getParameterData(0);
    ASSERT_EQ(q->getPointCount(), 3);
    const int32 offsets[] = {10, 50, 100};
    const double values[] = {0.1, 0.3, 0.9};
    for (int32 i = 0; i < 3; ++i) {
        // Neither start value occurs in the queue, so a getPoint that reported success without
        // writing would fail the comparisons.
        int32 off = -1;
        ParamValue v = -1;
        ASSERT_EQ(q->getPoint(i, off, v), kResultOk);
        EXPECT_EQ(off, offsets[i]);
        EXPECT_DOUBLE_EQ(v, values[i]);
    }
    int32 off;
    ParamValue v;
    EXPECT_NE(q->getPoint(3, off, v), kResultOk);
    EXPECT_NE(q->getPoint(-1, off, v), kResultOk);
}

TEST(ParameterChanges, CapacityOfQueuesAndClearReuses)
{
    ParameterChanges changes(2, 2);
    EXPECT_TRUE(changes.AddChange(1, 0, 0.0));
    EXPECT_TRUE(changes.AddChange(2, 0, 0.0));
    // Ids 1 and 2 hold one queue each. A third id is refused although both queues still have room
    // for points.
    EXPECT_FALSE(changes.AddChange(3, 0, 0.0));
    changes.Clear();
    EXPECT_EQ(changes.getParameterCount(), 0);
    EXPECT_TRUE(changes.AddChange(3, 5, 1.0));
    // Queue 0 belonged to id 1 before the clear. It must now answer to id 3 and hold the new point
    // alone.
    EXPECT_EQ(changes.getParameterData(0)->getParameterId(), 3u);
    EXPECT_EQ(changes.getParameterData(0)->getPointCount(), 1);
    EXPECT_EQ(changes.getParameterData(1), nullptr);
}

TEST(EventList, HoldsUpToCapacity)
{
    EventList events(2);
    EXPECT_TRUE(events.AddNoteOn(3, 0, 60, 0.8f));
    EXPECT_TRUE(events.AddNoteOff(9, 0, 60));
    // A refused event must leave the two stored ones intact and in order, which the reads below
    // confirm.
    EXPECT_FALSE(events.AddNoteOn(10, 0, 61, 1.f));
    Event e{};
    ASSERT_EQ(events.getEvent(0, e), kResultOk);
    EXPECT_EQ(e.type, Event::kNoteOnEvent);
    EXPECT_EQ(e.sampleOffset, 3);
    EXPECT_EQ(e.noteOn.pitch, 60);
    ASSERT_EQ(events.getEvent(1, e), kResultOk);
    EXPECT_EQ(e.type, Event::kNoteOffEvent);
    EXPECT_NE(events.getEvent(2, e), kResultOk);
}

namespace {
class Dummy : public FObject {
public:
    static FUnknown* Create(void*) { return static_cast<FObject*>(new Dummy); }
};
} // namespace

TEST(PluginFactory, ListsAndCreatesRegisteredClasses)
{
    // The factory is reference counted, so the test gives it up with release() and not with
    // delete.
    auto* factory =
        new Tessoly::Vst3::PluginFactory(PFactoryInfo("Vendor", "https://example.invalid", "mailto:a@b", 16));
    const TUID cid = INLINE_UID(1, 2, 3, 4);
    PClassInfo2 info(cid, PClassInfo::kManyInstances, "Audio Module Class", "Name", 1, "Instrument|Synth", "", "1.0.0",
                     "VST 3.5.2");
    EXPECT_TRUE(factory->RegisterClass(info, &Dummy::Create));
    EXPECT_FALSE(factory->RegisterClass(info, &Dummy::Create)) << "duplicate class id";
    EXPECT_EQ(factory->countClasses(), 1);

    PClassInfoW infoW;
    ASSERT_EQ(factory->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_STREQ(infoW.subCategories, "Instrument|Synth");
    EXPECT_EQ(infoW.name[0], u'N');
    // One class is registered, so index 1 is the first one out of range.
    EXPECT_NE(factory->getClassInfo2(1, &info), kResultOk);

    void* obj = nullptr;
    EXPECT_EQ(factory->createInstance(cid, FUnknown::iid, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    static_cast<FUnknown*>(obj)->release();
    // obj still holds the pointer released above, so the null check below shows that a failed
    // creation clears it.
    const TUID other = INLINE_UID(9, 9, 9, 9);
    EXPECT_NE(factory->createInstance(other, FUnknown::iid, &obj), kResultOk);
    EXPECT_EQ(obj, nullptr);
    factory->release();
}

// Reference counts change on several threads at once (a message the host's thread releases while
// the sender's pointer goes): each change must return the count it made itself, or two last
// releases can both read zero and delete twice.
TEST(ReferenceCount, EachAddReturnsTheCountItMadeUnderContention)
{
    constexpr int kThreads = 4;
    constexpr int kAdds = 50000;
    int32 count = 0;
    const std::vector<int32> all = Tessoly::Testing::SortedResultsOfContendedCalls<int32>(
        kThreads, kAdds, [&count] { return FUnknownPrivate::atomicAdd(count, 1); });
    const int wrong = Tessoly::Testing::CountsNotEachReturnedOnce(all);
    // The final count of 200000 would also be right if an add returned a value read separately, so
    // the returned values are checked on their own.
    EXPECT_EQ(count, kThreads * kAdds);
    EXPECT_EQ(wrong, 0) << "counts returned by more than one add (or by none)";
}

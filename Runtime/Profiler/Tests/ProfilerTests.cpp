/*
 * Exercises the profiler through its public calls: the category table, marker creation, the
 * listeners for categories, markers and frames, and the chain of event records hung on a marker.
 * The fixture builds a core before each of its tests and destroys it afterwards. Listeners are
 * free functions that receive a userData pointer to a struct on the test's stack and note there
 * what they heard, so the assertions read that struct once the call has returned. Markers outlive
 * the core and pile up across tests, so the tests compare against an earlier list size or count
 * one descriptor instead of expecting a fixed total.
 */
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Profiler/Profiler.h"

// Made during static initialisation, before any profiler core exists.
static const ProfilerMarkerDesc* s_StaticMarker;
// The constructor stores the new descriptor through the slot address. The slot itself has no
// initialiser, so it is zeroed before any constructor runs and nothing resets it afterwards.
static ProfilerMarkerInfo s_StaticMarkerInfo(&s_StaticMarker, kProfilerCategoryRendering, "RenderLoopDevice.Idle", 0);

namespace
{
// Gives each test a core of its own, so listeners left registered by one test are gone before the
// next. gtest runs TearDown even when the assertion in SetUp fails, so the core is cleaned up in
// that case too.
class ProfilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeProfilerCore();
        m_Core = GetProfilerCorePtr();
        ASSERT_NE(nullptr, m_Core);
    }
    void TearDown() override { CleanupProfilerCore(); }

    // Borrowed from the profiler, not owned. It dangles once TearDown has destroyed the core.
    ProfilerCore* m_Core = nullptr;
};

TEST(ProfilerCategoryTest, TableHasTwentyNineNamedCategories)
{
    ASSERT_EQ(29, kProfilerCategoryCount);
    const ProfilerCategory* categories = GetProfilerCategories();
    std::set<std::string> names;
    std::set<uint32_t> colors;
    for (int id = 0; id < kProfilerCategoryCount; ++id)
    {
        ASSERT_NE(nullptr, categories[id].name);
        EXPECT_NE('\0', categories[id].name[0]) << id;
        // The lowest byte is the alpha channel, so a value such as 0x102030FF passes and
        // 0x10203080 fails.
        EXPECT_EQ(0xFFu, categories[id].color & 0xFF) << "opaque colour for " << categories[id].name;
        names.insert(categories[id].name);
        colors.insert(categories[id].color);
        // Addresses are compared, so the lookup has to hand back the table's own entry and not an
        // equal copy.
        EXPECT_EQ(&categories[id], &GetProfilerCategory(static_cast<uint16_t>(id)));
    }
    // A set drops duplicates, so its size reaches 29 only if no two categories share a name. The
    // same holds for the colours.
    EXPECT_EQ(29u, names.size()) << "names are unique";
    EXPECT_EQ(29u, colors.size()) << "colours are unique";
    EXPECT_STREQ("Rendering", categories[kProfilerCategoryRendering].name);
    EXPECT_STREQ("Profiler", categories[kProfilerCategoryProfiler].name);
    EXPECT_STREQ("Frame", categories[kProfilerCategoryFrame].name);
    EXPECT_STREQ("Other", categories[kProfilerCategoryOther].name);
    // These two ids are pinned as plain numbers. Inserting a category ahead of them shifts the
    // values and fails here even if the table is still consistent.
    EXPECT_EQ(17, kProfilerCategoryProfiler);
    EXPECT_EQ(22, kProfilerCategoryFrame);
}

TEST(ProfilerCategoryTest, UnknownIdAnswersOther)
{
    // Valid ids run from 0 to 28, so 29 is the first one past the end and 0xFFFF is the largest a
    // uint16_t can hold.
    EXPECT_EQ(&GetProfilerCategories()[kProfilerCategoryOther], &GetProfilerCategory(29));
    EXPECT_EQ(&GetProfilerCategories()[kProfilerCategoryOther], &GetProfilerCategory(0xFFFF));
}

TEST(ProfilerMarkerTest, MarkerFromStaticInitialisationExists)
{
    ASSERT_NE(nullptr, s_StaticMarker);
    EXPECT_EQ(s_StaticMarker, s_StaticMarkerInfo.GetMarker());
    EXPECT_STREQ("RenderLoopDevice.Idle", s_StaticMarker->name);
    EXPECT_EQ(kProfilerCategoryRendering, s_StaticMarker->categoryId);
    EXPECT_EQ(0, s_StaticMarker->flags);
    // A new marker has no event records, which is the state in which emitting an event calls
    // nobody.
    EXPECT_EQ(nullptr, s_StaticMarker->eventChain.load());
}

TEST(ProfilerMarkerTest, MarkerKeepsItsOwnCopyOfTheName)
{
    char name[] = "Test.CopiedName";
    const ProfilerMarkerDesc* marker = nullptr;
    ProfilerMarkerInfo info(&marker, kProfilerCategoryScripts, name, 0x21);
    // Overwrites the 15 characters and leaves the terminator. A marker that had kept the caller's
    // pointer would now read as fifteen x's instead of its name.
    std::memset(name, 'x', sizeof(name) - 1);
    ASSERT_NE(nullptr, marker);
    EXPECT_EQ(marker, info.GetMarker());
    EXPECT_STREQ("Test.CopiedName", marker->name);
    EXPECT_EQ(kProfilerCategoryScripts, marker->categoryId);
    EXPECT_EQ(0x21, marker->flags);

    // The slot is optional. Without one the descriptor is reachable only through GetMarker.
    ProfilerMarkerInfo withoutSlot(nullptr, kProfilerCategoryAudio, "Test.NoSlot", 0);
    ASSERT_NE(nullptr, withoutSlot.GetMarker());
    EXPECT_NE(marker, withoutSlot.GetMarker());
}

TEST(ProfilerMarkerTest, BadCategoryOrMissingNameIsLoggedAndRepaired)
{
    LogCapture log;
    // 29 is one past the last category. The marker is still created, filed under Other, and the
    // error text must name it so that the culprit can be found.
    ProfilerMarkerInfo badCategory(nullptr, 29, "Test.BadCategory", 0);
    EXPECT_EQ(kProfilerCategoryOther, badCategory.GetMarker()->categoryId);
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("Test.BadCategory"));

    // A null name becomes an empty string, so readers of the descriptor never meet a null pointer
    // here, and the valid category is kept.
    ProfilerMarkerInfo noName(nullptr, kProfilerCategoryInput, nullptr, 0);
    EXPECT_STREQ("", noName.GetMarker()->name);
    EXPECT_EQ(kProfilerCategoryInput, noName.GetMarker()->categoryId);
    // The capture has been running since the start of the test, so this total is one error for the
    // category plus one for the name.
    EXPECT_EQ(2u, log.Count(kLogTypeError));
}

// Listener state: what it was called with, in order.
struct Heard
{
    std::vector<uint16_t> categories;
    std::vector<const ProfilerMarkerDesc*> markers;
    std::vector<std::string> frames;
};

void OnCategory(void* userData, uint16_t categoryId, const ProfilerCategory& category)
{
    Heard* heard = static_cast<Heard*>(userData);
    // Checks on each call that the id and the reference describe the same table entry.
    EXPECT_EQ(&GetProfilerCategories()[categoryId], &category);
    heard->categories.push_back(categoryId);
}

void OnMarker(void* userData, const ProfilerMarkerDesc* marker)
{
    static_cast<Heard*>(userData)->markers.push_back(marker);
}

// Matches descriptors by address, not by name, so two markers with equal names would be counted
// apart.
size_t CountOf(const std::vector<const ProfilerMarkerDesc*>& markers, const ProfilerMarkerDesc* marker)
{
    size_t count = 0;
    for (const ProfilerMarkerDesc* m : markers)
        count += m == marker ? 1 : 0;
    return count;
}

TEST(ProfilerCoreTest, CoreIsAbsentUntilInitialisedAndMarkersOutliveIt)
{
    // Starts from a known state whatever ran before. The second call below shows that cleaning up
    // without a core is harmless.
    CleanupProfilerCore();
    EXPECT_EQ(nullptr, GetProfilerCorePtr());
    CleanupProfilerCore();

    // No core exists to announce this marker, yet a listener registered later must still be told
    // of it.
    ProfilerMarkerInfo madeWithoutCore(nullptr, kProfilerCategoryLoading, "Test.MadeWithoutCore", 0);

    InitializeProfilerCore();
    ProfilerCore* core = GetProfilerCorePtr();
    ASSERT_NE(nullptr, core);
    InitializeProfilerCore();
    EXPECT_EQ(core, GetProfilerCorePtr()) << "a second initialisation keeps the core";

    Heard heard;
    ASSERT_TRUE(core->AddMarkerCreatedCallback(&OnMarker, &heard));
    EXPECT_EQ(1u, CountOf(heard.markers, madeWithoutCore.GetMarker()));
    EXPECT_EQ(1u, CountOf(heard.markers, s_StaticMarker));

    // Destroying the core drops its listeners; a new core starts without them.
    CleanupProfilerCore();
    InitializeProfilerCore();
    // The list already holds the markers replayed at registration, so only growth from this size
    // would show that the old listener is still attached.
    const size_t heardBefore = heard.markers.size();
    ProfilerMarkerInfo later(nullptr, kProfilerCategoryLoading, "Test.AfterNewCore", 0);
    EXPECT_EQ(heardBefore, heard.markers.size());
    CleanupProfilerCore();
}

TEST_F(ProfilerTest, CategoryListenerHearsEveryCategoryAtOnce)
{
    Heard heard;
    // The replay takes place inside the registration call, so all 29 ids are already recorded, in
    // ascending order, when it returns.
    ASSERT_TRUE(m_Core->AddCategoryCreatedCallback(&OnCategory, &heard));
    ASSERT_EQ(29u, heard.categories.size());
    for (uint16_t id = 0; id < 29; ++id)
        EXPECT_EQ(id, heard.categories[id]);
    EXPECT_FALSE(m_Core->AddCategoryCreatedCallback(nullptr, &heard));
}

// A registration is identified by the pair of function and userData. The same function is
// registered twice here, and removing one pair must leave the other in place.
TEST_F(ProfilerTest, ListenersAreRemovedByCallbackAndUserData)
{
    Heard first, second;
    ASSERT_TRUE(m_Core->AddCategoryCreatedCallback(&OnCategory, &first));
    ASSERT_TRUE(m_Core->AddCategoryCreatedCallback(&OnCategory, &second));
    ASSERT_TRUE(m_Core->AddMarkerCreatedCallback(&OnMarker, &first));
    ASSERT_TRUE(m_Core->AddMarkerCreatedCallback(&OnMarker, &second));

    EXPECT_TRUE(m_Core->RemoveMarkerCreatedCallback(&OnMarker, &first));
    EXPECT_FALSE(m_Core->RemoveMarkerCreatedCallback(&OnMarker, &first)) << "already removed";
    EXPECT_FALSE(m_Core->RemoveMarkerCreatedCallback(&OnMarker, nullptr)) << "never registered";
    EXPECT_TRUE(m_Core->RemoveCategoryCreatedCallback(&OnCategory, &second));
    EXPECT_FALSE(m_Core->RemoveCategoryCreatedCallback(&OnCategory, &second));

    // Both lists were filled by the replay at registration, so the sizes are taken now and only
    // the change is tested.
    const size_t firstBefore = first.markers.size(), secondBefore = second.markers.size();
    ProfilerMarkerInfo marker(nullptr, kProfilerCategoryUI, "Test.AfterRemoval", 0);
    EXPECT_EQ(firstBefore, first.markers.size());
    ASSERT_EQ(secondBefore + 1, second.markers.size());
    EXPECT_EQ(marker.GetMarker(), second.markers.back());
}

TEST_F(ProfilerTest, MarkerListenerHearsExistingMarkersAtOnceThenNewOnes)
{
    ProfilerMarkerInfo a(nullptr, kProfilerCategoryPhysics, "Test.ExistingA", 0);
    ProfilerMarkerInfo b(nullptr, kProfilerCategoryPhysics, "Test.ExistingB", 0);
    Heard heard;
    ASSERT_TRUE(m_Core->AddMarkerCreatedCallback(&OnMarker, &heard));
    // At least the static marker and the two above must be there. Earlier tests may have added
    // more, so the exact number is not fixed.
    ASSERT_GE(heard.markers.size(), 3u);
    // The newest markers come last in the replay, which puts the first of the pair at size - 2
    // whatever came before.
    EXPECT_EQ(a.GetMarker(), heard.markers[heard.markers.size() - 2]) << "in creation order";
    EXPECT_EQ(b.GetMarker(), heard.markers.back());
    EXPECT_EQ(1u, CountOf(heard.markers, s_StaticMarker));

    const size_t before = heard.markers.size();
    ProfilerMarkerInfo c(nullptr, kProfilerCategoryPhysics, "Test.New", 0);
    ASSERT_EQ(before + 1, heard.markers.size());
    EXPECT_EQ(c.GetMarker(), heard.markers.back());
}

struct SelfRemoving
{
    ProfilerCore* core;
    int calls = 0;
};

// Unregisters while the core is still in the middle of calling it. The count then shows whether
// any further call got through.
void RemoveSelfOnFirstMarker(void* userData, const ProfilerMarkerDesc*)
{
    SelfRemoving* state = static_cast<SelfRemoving*>(userData);
    ++state->calls;
    state->core->RemoveMarkerCreatedCallback(&RemoveSelfOnFirstMarker, state);
}

void RemoveSelfOnFirstCategory(void* userData, uint16_t, const ProfilerCategory&)
{
    SelfRemoving* state = static_cast<SelfRemoving*>(userData);
    ++state->calls;
    state->core->RemoveCategoryCreatedCallback(&RemoveSelfOnFirstCategory, state);
}

// The replay has at least two markers to deliver, the static one and the one made here, and 29
// categories. A count of 1 therefore proves that removal stops the replay part way, not just later
// announcements.
TEST_F(ProfilerTest, ListenerRemovedDuringItsFirstCallsIsNotCalledAgain)
{
    ProfilerMarkerInfo existing(nullptr, kProfilerCategoryAnimation, "Test.ExistingForSelfRemoval", 0);
    SelfRemoving markerState{m_Core};
    ASSERT_TRUE(m_Core->AddMarkerCreatedCallback(&RemoveSelfOnFirstMarker, &markerState));
    EXPECT_EQ(1, markerState.calls);
    ProfilerMarkerInfo later(nullptr, kProfilerCategoryAnimation, "Test.AfterSelfRemoval", 0);
    EXPECT_EQ(1, markerState.calls);

    SelfRemoving categoryState{m_Core};
    ASSERT_TRUE(m_Core->AddCategoryCreatedCallback(&RemoveSelfOnFirstCategory, &categoryState));
    EXPECT_EQ(1, categoryState.calls);
}

struct MarkerMaker
{
    Heard heard;
    bool making = false;
    // Owns the marker made inside the callback so that the test can ask for its descriptor
    // afterwards.
    std::unique_ptr<ProfilerMarkerInfo> made;
};

// Makes one marker of its own while it hears of the first; it hears of that
// one too, while it is being made.
void MakeMarkerWhileListening(void* userData, const ProfilerMarkerDesc* marker)
{
    MarkerMaker* maker = static_cast<MarkerMaker*>(userData);
    maker->heard.markers.push_back(marker);
    if (maker->making)
        return;
    // Must be set before the marker is made. The constructor calls this function again, and
    // without the flag each nested call would make another marker without end.
    maker->making = true;
    maker->made = std::make_unique<ProfilerMarkerInfo>(nullptr, kProfilerCategoryOther, "Test.MadeByListener", 0);
}

TEST_F(ProfilerTest, ListenerMayMakeMarkersAndHearsEachOnce)
{
    MarkerMaker maker;
    ASSERT_TRUE(m_Core->AddMarkerCreatedCallback(&MakeMarkerWhileListening, &maker));
    ASSERT_NE(nullptr, maker.made);
    // The new marker is announced while the replay of existing ones is still running. It must not
    // turn up a second time when the replay goes on.
    EXPECT_EQ(1u, CountOf(maker.heard.markers, maker.made->GetMarker()));
    EXPECT_EQ(1u, CountOf(maker.heard.markers, s_StaticMarker));
}

struct EventLog
{
    struct Event
    {
        int listener;
        const ProfilerMarkerDesc* marker;
        uint16_t type;
        uint16_t dataCount;
        // Only the pointer is kept, so it can be compared but is good for reading only while the
        // emitter's array is alive.
        const ProfilerMarkerData* data;
    };
    std::vector<Event> events;
};

struct EventListener
{
    EventLog* log;
    int id;
};

void OnEvent(const ProfilerMarkerDesc* marker, uint16_t type, uint16_t dataCount, const ProfilerMarkerData* data, void* userData)
{
    EventListener* listener = static_cast<EventListener*>(userData);
    listener->log->events.push_back({listener->id, marker, type, dataCount, data});
}

TEST_F(ProfilerTest, MarkerEventsWalkTheChainFromItsHead)
{
    ProfilerMarkerInfo info(nullptr, kProfilerCategoryJobs, "Test.Events", 0);
    const ProfilerMarkerDesc* marker = info.GetMarker();
    EventLog log;
    EventListener one{&log, 1}, two{&log, 2};
    // The records themselves are the links of the chain, so the caller keeps them alive and in
    // place until they have been removed.
    ProfilerMarkerEventRecord first{&OnEvent, &one, nullptr};
    ProfilerMarkerEventRecord second{&OnEvent, &two, nullptr};

    // With an empty chain a sample is a no-op.
    ProfilerBeginSample(marker);
    EXPECT_TRUE(log.events.empty());

    m_Core->AddMarkerEventRecord(marker, &first);
    m_Core->AddMarkerEventRecord(marker, &second);
    EXPECT_EQ(&second, marker->eventChain.load()) << "the newest record heads the chain";

    const ProfilerMarkerData data[2] = {};
    ProfilerEmitMarkerEvent(marker, kProfilerMarkerEventSingle, 2, data);
    ASSERT_EQ(2u, log.events.size());
    // New records go in at the head, so the one added second is called first.
    EXPECT_EQ(2, log.events[0].listener);
    EXPECT_EQ(1, log.events[1].listener);
    for (const EventLog::Event& event : log.events)
    {
        EXPECT_EQ(marker, event.marker);
        EXPECT_EQ(kProfilerMarkerEventSingle, event.type);
        EXPECT_EQ(2, event.dataCount);
        // The same pointer arrives, so the data is passed through without being copied.
        EXPECT_EQ(data, event.data);
    }

    EXPECT_TRUE(m_Core->RemoveMarkerEventRecord(marker, &second));
    EXPECT_FALSE(m_Core->RemoveMarkerEventRecord(marker, &second));
    EXPECT_FALSE(m_Core->RemoveMarkerEventRecord(s_StaticMarker, &first)) << "not on that marker's chain";
    log.events.clear();
    {
        // The scope emits Begin when constructed and End when destroyed. The braces end it before
        // the log is read.
        ProfilerMarkerScope scope(marker);
    }
    ASSERT_EQ(2u, log.events.size());
    EXPECT_EQ(1, log.events[0].listener);
    EXPECT_EQ(kProfilerMarkerEventBegin, log.events[0].type);
    EXPECT_EQ(kProfilerMarkerEventEnd, log.events[1].type);
    EXPECT_EQ(0, log.events[1].dataCount);

    EXPECT_TRUE(m_Core->RemoveMarkerEventRecord(marker, &first));
    EXPECT_EQ(nullptr, marker->eventChain.load());
    // Emitting on a null marker has to return quietly. There is nothing to assert beyond not
    // crashing.
    ProfilerEmitMarkerEvent(nullptr, kProfilerMarkerEventBegin);
}

TEST_F(ProfilerTest, LongChainCallsEveryRecord)
{
    ProfilerMarkerInfo info(nullptr, kProfilerCategoryJobs, "Test.LongChain", 0);
    EventLog log;
    // Both vectors get their full size up front. The chain and the userData hold addresses of
    // elements, which growing the vectors would invalidate.
    std::vector<EventListener> listeners(40);
    std::vector<ProfilerMarkerEventRecord> records(40);
    for (int i = 0; i < 40; ++i)
    {
        listeners[i] = {&log, i};
        records[i] = {&OnEvent, &listeners[i], nullptr};
        m_Core->AddMarkerEventRecord(info.GetMarker(), &records[i]);
    }
    ProfilerEmitMarkerEvent(info.GetMarker(), kProfilerMarkerEventSingle);
    ASSERT_EQ(40u, log.events.size());
    // The newest is called first, so events[0] comes from listener 39 and events[39] from listener
    // 0.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(39 - i, log.events[i].listener);
    // Removal starts with the oldest record, so each one is found at the tail after walking the
    // rest. It also has to happen before the vectors die, because the marker outlives them.
    for (ProfilerMarkerEventRecord& record : records)
        EXPECT_TRUE(m_Core->RemoveMarkerEventRecord(info.GetMarker(), &record));
}

struct Unlinker
{
    ProfilerCore* core;
    ProfilerMarkerEventRecord record;
    int calls = 0;
};

void UnlinkSelf(const ProfilerMarkerDesc* marker, uint16_t, uint16_t, const ProfilerMarkerData*, void* userData)
{
    Unlinker* unlinker = static_cast<Unlinker*>(userData);
    ++unlinker->calls;
    // Unlinking comes before the nested event. In the other order the event would call this
    // function again before it was unlinked, without end.
    unlinker->core->RemoveMarkerEventRecord(marker, &unlinker->record);
    ProfilerEmitMarkerEvent(marker, kProfilerMarkerEventSingle);
}

TEST_F(ProfilerTest, EventCallbackMayUnlinkItsRecordAndEmitEvents)
{
    ProfilerMarkerInfo info(nullptr, kProfilerCategoryJobs, "Test.Unlink", 0);
    Unlinker unlinker{m_Core, {}};
    // The record carries the address of the object that contains it, so it can be filled in only
    // once that object exists.
    unlinker.record = {&UnlinkSelf, &unlinker, nullptr};
    m_Core->AddMarkerEventRecord(info.GetMarker(), &unlinker.record);
    ProfilerBeginSample(info.GetMarker());
    ProfilerEndSample(info.GetMarker());
    // Begin makes the single call. The nested event and the End both find the chain empty.
    EXPECT_EQ(1, unlinker.calls);
}

// Serves as a callback that was never registered, to show that matching userData alone does not
// remove a listener.
void OnFrame(void* userData)
{
    Heard* heard = static_cast<Heard*>(userData);
    heard->frames.push_back("frame");
}

struct FrameOrder
{
    std::vector<int>* order;
    int id;
};

void RecordFrameOrder(void* userData)
{
    FrameOrder* entry = static_cast<FrameOrder*>(userData);
    entry->order->push_back(entry->id);
}

TEST_F(ProfilerTest, FrameListenersRunInRegistrationOrderUntilRemoved)
{
    std::vector<int> order;
    FrameOrder a{&order, 1}, b{&order, 2}, c{&order, 3};
    // With no listener registered this must do nothing.
    m_Core->InvokeFrameCallbacks();
    ASSERT_TRUE(m_Core->AddFrameCallback(&RecordFrameOrder, &a));
    ASSERT_TRUE(m_Core->AddFrameCallback(&RecordFrameOrder, &b));
    ASSERT_TRUE(m_Core->AddFrameCallback(&RecordFrameOrder, &c));
    EXPECT_FALSE(m_Core->AddFrameCallback(nullptr, &a));
    m_Core->InvokeFrameCallbacks();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);

    EXPECT_TRUE(m_Core->RemoveFrameCallback(&RecordFrameOrder, &b));
    EXPECT_FALSE(m_Core->RemoveFrameCallback(&RecordFrameOrder, &b));
    EXPECT_FALSE(m_Core->RemoveFrameCallback(&OnFrame, &a));
    order.clear();
    m_Core->InvokeFrameCallbacks();
    // Taking out the middle listener keeps the others in their order, so 1, 2, 3 becomes 1, 3.
    EXPECT_EQ((std::vector<int>{1, 3}), order);
}
} // namespace

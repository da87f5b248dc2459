/*
 * Creates real objects and checks the object model around them: instance ids, the packed flags,
 * creation by type, event callbacks, type searches and destruction. The registry, the type records
 * and the test classes' counters are shared by the whole process, so the tests delete what they
 * create and compare counters with a value read just before. That clean-up matters most to the
 * type searches, which expect exact result counts. The last test goes further and renumbers the
 * type registry while objects are alive.
 */
#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class ObjectTest : public testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelForTests(); }
};

TEST_F(ObjectTest, RunTimeIDsAreNegativeEvenAndNeverReusedWhileAlive)
{
    // The set keeps the ids of deleted objects too, so the second loop fails if an id freed by a
    // deletion comes back, not only if two live objects share one.
    std::set<InstanceID> ids;
    std::vector<TestAsset*> objects;
    for (int i = 0; i < 100; ++i)
    {
        TestAsset* asset = CreateObjectFromCode<TestAsset>();
        EXPECT_LT(asset->GetInstanceID(), 0);
        EXPECT_EQ(asset->GetInstanceID() % 2, 0);
        EXPECT_TRUE(ids.insert(asset->GetInstanceID()).second);
        objects.push_back(asset);
    }
    // The id is copied now because index 10 is even and its object is deleted by the next loop.
    const InstanceID kept = objects[10]->GetInstanceID();
    for (size_t i = 0; i < objects.size(); i += 2)
        Object::DeleteInstance(objects[i]);
    for (int i = 0; i < 50; ++i)
    {
        TestAsset* asset = CreateObjectFromCode<TestAsset>();
        EXPECT_TRUE(ids.insert(asset->GetInstanceID()).second) << "an id is handed out once";
        Object::DeleteInstance(asset);
    }
    // Run-time ids go down in steps of two: if objects[10] got -22, objects[11] got -24. The
    // survivor must still be found under its id after the deletions around it, while the deleted
    // neighbour's id finds nothing.
    EXPECT_EQ(objects[11]->GetInstanceID(), kept - 2);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(objects[11]->GetInstanceID()), objects[11]);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(kept), nullptr);
    for (size_t i = 1; i < objects.size(); i += 2)
        Object::DeleteInstance(objects[i]);
}

TEST_F(ObjectTest, FlagsWordHoldsLabelHideFlagsPersistenceAndTypeIndex)
{
    TestDerivedAsset* asset = CreateObjectFromCode<TestDerivedAsset>(kMemTexture);
    EXPECT_EQ(asset->GetMemoryLabel(), kMemTexture);
    EXPECT_EQ(asset->GetRuntimeTypeIndex(), TypeOf<TestDerivedAsset>()->runtimeTypeIndex);
    EXPECT_EQ(asset->GetType(), TypeOf<TestDerivedAsset>());

    asset->SetHideFlags(kHideFlagsHiddenObject);
    EXPECT_EQ(asset->GetHideFlags(), 61u);
    // 0xFF has eight bits set and the field holds seven, so the top one is dropped: 255 & 127 =
    // 127. The label and type index are read again below to show that the surplus bit and the
    // persistence bit did not spill into them.
    asset->SetHideFlags(0xFFu);
    EXPECT_EQ(asset->GetHideFlags(), 0x7Fu) << "seven bits";
    asset->SetIsPersistent(true);
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_EQ(asset->GetMemoryLabel(), kMemTexture);
    EXPECT_EQ(asset->GetRuntimeTypeIndex(), TypeOf<TestDerivedAsset>()->runtimeTypeIndex);
    // Persistence is cleared before the deletion, since deleting a persistent object also reports
    // it to the installed loader.
    asset->SetIsPersistent(false);
    asset->SetHideFlags(0);
    EXPECT_FALSE(asset->IsPersistent());

    EXPECT_TRUE(asset->IsDerivedFrom<NamedObject>());
    EXPECT_TRUE(asset->IsDerivedFrom<Object>());
    EXPECT_FALSE(asset->IsDerivedFrom<TestComponentLike>());
    Object::DeleteInstance(asset);
}

// The first argument is the base the caller requires, the second the type to make. Objects made
// here are not deleted one by one; the search at the end collects them.
TEST_F(ObjectTest, CreateInstanceOfTypeChecksTheRequiredBase)
{
    const int destructed = TestAsset::s_Destructed;
    Object* made = Object::CreateInstanceOfType(TypeOf<NamedObject>(), TypeOf<TestDerivedAsset>());
    ASSERT_NE(made, nullptr);
    EXPECT_LT(made->GetInstanceID(), 0);
    EXPECT_EQ(made->GetRuntimeTypeIndex(), TypeOf<TestDerivedAsset>()->runtimeTypeIndex);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(made->GetInstanceID()), made);

    const size_t registered = GetRegisteredObjectCount();
    // TestAsset does not derive from TestComponentLike. The check comes after construction, so the
    // refusal shows as one more destructor call and an unchanged registry count, not as an object
    // that was never made.
    EXPECT_EQ(Object::CreateInstanceOfType(TypeOf<TestComponentLike>(), TypeOf<TestAsset>()), nullptr);
    EXPECT_EQ(TestAsset::s_Destructed, destructed + 1) << "made, then destroyed again";
    EXPECT_EQ(GetRegisteredObjectCount(), registered);

    // The new object's pointer is not kept, so it stays registered until the sweep at the end of
    // the test.
    EXPECT_EQ(Object::CreateInstanceOfType(TypeOf<Object>(), TypeOf<NamedObject>()) != nullptr, true);
    EXPECT_EQ(Object::CreateInstanceOfType(TypeOf<Object>(), TypeOf<Object>()), nullptr) << "abstract: no factory";
    EXPECT_EQ(Object::CreateInstanceOfType(TypeOf<Object>(), nullptr), nullptr);

    // An explicit id replaces the generated negative one, and the label is passed on to the new
    // object.
    Object* withID = Object::CreateInstanceOfType(TypeOf<Object>(), TypeOf<TestAsset>(), 4242, kMemTexture);
    ASSERT_NE(withID, nullptr);
    EXPECT_EQ(withID->GetInstanceID(), 4242);
    EXPECT_EQ(withID->GetMemoryLabel(), kMemTexture);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(4242), withID);
    {
        LogCapture log;
        // Asking for an id that is in use gives null and an error in the log. The object already
        // holding 4242 must keep its registration, which is checked after the block.
        EXPECT_EQ(Object::CreateInstanceOfType(TypeOf<Object>(), TypeOf<TestAsset>(), 4242), nullptr);
        EXPECT_TRUE(log.Contains("Instance id 4242 is already registered"));
    }
    EXPECT_EQ(InstanceIDToObjectIfLoaded(4242), withID);

    dynamic_array<Object*> named(kMemTempAlloc);
    // All three survivors derive from NamedObject, so one search finds them, including the one
    // without a pointer. They are gathered first and deleted afterwards, so the search is over
    // before the registry changes; the order does not matter, hence no sorting.
    Object::FindAllObjectsOfType(TypeOf<NamedObject>(), named, false);
    for (Object* object : named)
        Object::DeleteInstance(object);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(4242), nullptr);
}

struct EventRecord
{
    void* userData;
    Object* object;
    int32_t code;
};
// Callbacks are plain functions and cannot capture a test's locals, so they record here. The list
// outlives each test and has to be cleared before every step whose events are counted.
std::vector<EventRecord> s_ObjectEvents;

void RecordObjectEvent(void* userData, Object* object, int32_t code)
{
    s_ObjectEvents.push_back(EventRecord{userData, object, code});
}

// Unregisters itself while the object is still going through its callbacks. A registration is
// identified by function and user data together, so the same userData must be handed back.
void RemoveSelfOnEvent(void* userData, Object* object, int32_t code)
{
    RecordObjectEvent(userData, object, code);
    object->RemoveEventCallback(&RemoveSelfOnEvent, userData);
}

TEST_F(ObjectTest, DestroyingCallsTheEventCallbacksWithCode2)
{
    // Only the addresses of these two are used, as distinct user data; their values are never
    // read.
    int first = 0, second = 0;
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    asset->AddEventCallback(&RecordObjectEvent, &first);
    asset->AddEventCallback(&RemoveSelfOnEvent, &second);
    EXPECT_TRUE(asset->HasEventCallback(&RecordObjectEvent, &first));
    EXPECT_FALSE(asset->HasEventCallback(&RecordObjectEvent, &second));

    s_ObjectEvents.clear();
    // Both callbacks must run even though the second removes itself during the call. Afterwards
    // only the first is left, which is why the deletion below yields one event instead of two.
    asset->InvokeEventCallbacks(kObjectEventBecameVisible);
    ASSERT_EQ(s_ObjectEvents.size(), 2u);
    EXPECT_FALSE(asset->HasEventCallback(&RemoveSelfOnEvent, &second));

    s_ObjectEvents.clear();
    const int prepared = TestAsset::s_Prepared;
    Object::DeleteInstance(asset);
    ASSERT_EQ(s_ObjectEvents.size(), 1u);
    EXPECT_EQ(s_ObjectEvents[0].userData, &first);
    EXPECT_EQ(s_ObjectEvents[0].object, asset);
    EXPECT_EQ(s_ObjectEvents[0].code, 2);
    EXPECT_EQ(TestAsset::s_Prepared, prepared + 1);

    TestAsset* other = CreateObjectFromCode<TestAsset>();
    other->AddEventCallback(&RecordObjectEvent, &first);
    other->RemoveEventCallback(&RecordObjectEvent, &first);
    s_ObjectEvents.clear();
    Object::DeleteInstance(other);
    EXPECT_TRUE(s_ObjectEvents.empty());
    Object::DeleteInstance(nullptr);
}

// A search for a type also returns objects of derived types, so the TestDerivedAsset counts as a
// TestAsset. The expected sizes hold only if no earlier test left such objects behind.
TEST_F(ObjectTest, FindAllObjectsOfTypeCollectsTheTypesRange)
{
    TestAsset* a = CreateObjectFromCode<TestAsset>();
    TestDerivedAsset* b = CreateObjectFromCode<TestDerivedAsset>();
    TestComponentLike* c = CreateObjectFromCode<TestComponentLike>();

    dynamic_array<Object*> assets(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<TestAsset>(), assets, true);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0], b) << "sorted by instance id; b's is lower";
    EXPECT_EQ(assets[1], a);

    dynamic_array<InstanceID> ids(kMemTempAlloc);
    // All three classes fall under EditorExtension. Ids descend, so the object made last sorts
    // first: with a = -10, b = -12 and c = -14 the result is -14, -12, -10.
    Object::FindAllObjectIDsOfType(TypeOf<EditorExtension>(), ids, true);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], c->GetInstanceID());

    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
    Object::DeleteInstance(c);
}

TEST_F(ObjectTest, UnloadObjectLockedDestroysUnderTheHeldLock)
{
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    const InstanceID id = asset->GetInstanceID();
    // The lock is taken once and held across the look-ups and the unload. UnloadObjectLocked
    // relies on the caller's lock, and the map may only be read while it is held.
    LockObjectRegistry();
    EXPECT_NE(GetInstanceIDMapLocked().Find(id), GetInstanceIDMapLocked().end());
    UnloadObjectLocked(asset);
    EXPECT_EQ(GetInstanceIDMapLocked().Find(id), GetInstanceIDMapLocked().end());
    UnloadObjectLocked(nullptr);
    UnlockObjectRegistry();
}

TEST_F(ObjectTest, ZeroRegisteredInstanceIDsClearsOnlyRegisteredOnes)
{
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    // -123456 is negative and even like a run-time id, yet it must survive: what decides is
    // whether the id is registered, not how it looks. The array is rewritten in place.
    InstanceID ids[] = {asset->GetInstanceID(), 6000, -123456};
    {
        ObjectRegistryLock lock;
        Object::ZeroRegisteredInstanceIDs(ids, 3);
    }
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 6000);
    EXPECT_EQ(ids[2], -123456);
    Object::DeleteInstance(asset);
}

TEST_F(ObjectTest, NamedObjectStoresItsNameUnderItsLabel)
{
    TestAsset* asset = CreateObjectFromCode<TestAsset>(kMemMesh);
    EXPECT_STREQ(asset->GetName(), "");
    asset->SetName("Body");
    EXPECT_STREQ(asset->GetName(), "Body");
    asset->SetName("A name long enough to leave the inline storage");
    EXPECT_STREQ(asset->GetName(), "A name long enough to leave the inline storage");
    // A null name is stored as an empty string, so GetName still returns a readable string. It
    // follows the long name, so the change from separate storage back to empty is covered as well.
    asset->SetName(nullptr);
    EXPECT_STREQ(asset->GetName(), "");
    Object* base = asset;
    base->SetName("Virtual");
    EXPECT_STREQ(base->GetName(), "Virtual");
    Object::DeleteInstance(asset);
}

TEST_F(ObjectTest, WorldPlayingFlag)
{
    EXPECT_FALSE(IsWorldPlaying());
    SetIsWorldPlaying(true);
    EXPECT_TRUE(IsWorldPlaying());
    EXPECT_TRUE(IsWorldPlayingForward());
    // The flag is global and this test expects it to start false, so it is put back.
    SetIsWorldPlaying(false);
}
} // namespace

namespace
{
// Registered inside the test, after objects exist; its name files it before
// the test classes, so their runtime indices move.
class AaaLateRegisteredObject : public Object
{
    VELTO_DECLARE_OBJECT_CLASS(AaaLateRegisteredObject, Object)

public:
    AaaLateRegisteredObject(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};

TEST(ObjectTypeIndexTest, AClassRegisteredWhileObjectsLiveKeepsTheirTypesWhenTheRegistryIsNumberedAgain)
{
    EnsureObjectModelForTests();
    TestDerivedAsset* derived = CreateObjectFromCode<TestDerivedAsset>();
    TestComponentLike* component = CreateObjectFromCode<TestComponentLike>();
    // The index is remembered so that the assertion after the renumbering can prove it moved; had
    // it stayed the same, the checks that follow would pass without testing anything.
    const uint32_t before = TypeOf<TestDerivedAsset>()->GetRuntimeTypeIndex();

    RegisterObjectClass<AaaLateRegisteredObject>(900090, "AaaLateRegisteredObject", "", "Tests");
    InitializeTypeRegistry();
    ASSERT_NE(TypeOf<TestDerivedAsset>()->GetRuntimeTypeIndex(), before) << "the numbering moved";

    // Objects carry their type index in the flags word. Those alive during the renumbering must
    // follow the new numbers, or IsDerivedFrom would compare an old index with the new range of
    // some other class.
    EXPECT_EQ(derived->GetRuntimeTypeIndex(), TypeOf<TestDerivedAsset>()->GetRuntimeTypeIndex());
    EXPECT_TRUE(derived->IsDerivedFrom<TestDerivedAsset>());
    EXPECT_TRUE(derived->IsDerivedFrom<TestAsset>());
    EXPECT_FALSE(derived->IsDerivedFrom<AaaLateRegisteredObject>());
    EXPECT_TRUE(component->IsDerivedFrom<TestComponentLike>());
    EXPECT_FALSE(component->IsDerivedFrom<TestAsset>());
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<TestDerivedAsset>(), found);
    // Counts this one object instead of checking the result's size, so other objects of the type
    // would not disturb the test.
    EXPECT_EQ(std::count(found.begin(), found.end(), derived), 1);

    Object* late = CreateObjectFromCode<AaaLateRegisteredObject>();
    EXPECT_TRUE(late->IsDerivedFrom<AaaLateRegisteredObject>());
    Object::DeleteInstance(late);
    Object::DeleteInstance(component);
    Object::DeleteInstance(derived);
}
} // namespace

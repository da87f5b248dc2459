/*
 * Checks the order in which an AwakeQueue wakes loaded objects: by the rank of their type, then by
 * instance ID or, in script order, by insertion and a per-object order number. The test classes
 * log their wake-ups in static lists, so a test fills a queue, runs it and compares the log with
 * an expected list. Type ranks outlive a test as well, so a test that changes one relies on
 * TearDown to set it again. Objects from Make belong to the fixture, while an object that has to
 * die midway is created directly and deleted by the test.
 */
#include <gtest/gtest.h>

#include <map>

#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/ObjectRegistryGeneration.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

namespace
{
class AwakeQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePersistentTestClasses();
        RegisterAwakeQueueIndices();
        // Both lists are static and would still hold the entries of the test that ran before.
        PersistentTestObject::s_Awakened.clear();
        PersistentTestObject::s_GuardFlagsSeen.clear();
    }
    void TearDown() override
    {
        // Several tests give this type another rank. Setting 21 here rather than in the tests also
        // covers one that stops early at a failed ASSERT.
        SetTypeAwakeOrder(TypeOf<PersistentTestRankedObject>(), 21, 0);
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
    }
    // Creates an object that the fixture owns. A test must not delete it, or TearDown would delete
    // the same pointer a second time.
    template <class T> T* Make()
    {
        T* object = CreateObjectFromCode<T>();
        m_Objects.push_back(object);
        return object;
    }

    std::vector<Object*> m_Objects;
    Seam<ScriptExecutionOrderServices>::ScopedOverride m_ScriptExecutionOrderServicesSeam;
};

// The order numbers that ScriptOrderOf answers from, by instance ID. The query gets no user data,
// so the map has to be static, and the test that fills it also clears it.
std::map<InstanceID, int>& ScriptOrders()
{
    static std::map<InstanceID, int> orders;
    return orders;
}
// Answers false and leaves order untouched for an object without an entry, which keeps "no order"
// apart from an order of 0.
bool ScriptOrderOf(Object& object, int& order)
{
    const auto found = ScriptOrders().find(object.GetInstanceID());
    if (found == ScriptOrders().end())
        return false;
    order = found->second;
    return true;
}
} // namespace

TEST_F(AwakeQueueTest, RanksOfTheEngineKinds)
{
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<GameObject>()), 1);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<Transform>()), 2);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<RectTransform>()), 2);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<TestPlainComponent>()), 16);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<TestBehaviour>()), 16);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<TagManager>()), 0);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<TestAsset>()), 7);
    // The table matches the exact type only.
    SetTypeAwakeOrder(TypeOf<PersistentTestRankedObject>(), 5, 0);
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<PersistentTestRankedObject>()), 5);
    // The derived class was just given rank 5, yet its base class keeps 7.
    EXPECT_EQ(GetAwakeQueueIndex(TypeOf<PersistentTestObject>()), 7);
}

TEST_F(AwakeQueueTest, AwakeAllGoesByRankThenAscendingIdAndSkipsDestroyedObjects)
{
    SetTypeAwakeOrder(TypeOf<PersistentTestRankedObject>(), 3, 0);
    PersistentTestObject* plainA = Make<PersistentTestObject>();
    PersistentTestRankedObject* ranked = Make<PersistentTestRankedObject>();
    PersistentTestObject* plainB = Make<PersistentTestObject>();
    PersistentTestObject* destroyed = CreateObjectFromCode<PersistentTestObject>();
    AwakeQueue queue;
    queue.Add(*plainA);
    queue.Add(*destroyed);
    // Added third but woken first, because its rank 3 comes before the 7 of the plain objects.
    queue.Add(*ranked);
    queue.Add(*plainB);
    // Deleted while its entry is still queued, so four additions lead to three wake-ups.
    Object::DeleteInstance(destroyed);
    queue.AwakeAll();
    // Run-time ids fall as objects are made: plainB < plainA.
    const std::vector<InstanceID> expected = {ranked->GetInstanceID(), plainB->GetInstanceID(), plainA->GetInstanceID()};
    EXPECT_EQ(PersistentTestObject::s_Awakened, expected);
    EXPECT_EQ(plainA->lastAwakeMode, kAwakeLoadedByPersistentManager);
}

TEST_F(AwakeQueueTest, ABatchNotedAsRegisteredIsFoundByIdAgainOnceTheRegistryChanged)
{
    PersistentTestObject* kept = Make<PersistentTestObject>();
    PersistentTestObject* replaced = CreateObjectFromCode<PersistentTestObject>();
    const InstanceID replacedID = replaced->GetInstanceID();
    AwakeQueue queue;
    queue.Add(*kept);
    queue.Add(*replaced);
    // Ties the queued pointers to the current state of the registry. The deletion and creations
    // below change that state, so the pointer to replaced is stale when AwakeAll runs.
    queue.NoteRegisteredAtGeneration(GetObjectRegistryGeneration());
    // The queued object goes, another object takes its block and a third
    // takes its id: the awake pass must reach the third by the id.
    Object::DeleteInstance(replaced);
    Make<PersistentTestObject>();
    PersistentTestObject* successor =
        static_cast<PersistentTestObject*>(Object::CreateInstanceOfType(TypeOf<PersistentTestObject>(), TypeOf<PersistentTestObject>(), replacedID));
    ASSERT_NE(successor, nullptr);
    m_Objects.push_back(successor);
    queue.AwakeAll();
    // replaced was made after kept, so its ID is the lower one and comes first.
    const std::vector<InstanceID> expected = {replacedID, kept->GetInstanceID()};
    EXPECT_EQ(PersistentTestObject::s_Awakened, expected);
    EXPECT_EQ(successor->lastAwakeMode, kAwakeLoadedByPersistentManager);

    // Unchanged, the queued objects are taken as they are.
    PersistentTestObject::s_Awakened.clear();
    AwakeQueue again;
    again.Add(*kept);
    again.Add(*successor);
    // Taken after the last creation, so the generation is still the same when AwakeAll runs.
    again.NoteRegisteredAtGeneration(GetObjectRegistryGeneration());
    again.AwakeAll();
    EXPECT_EQ(PersistentTestObject::s_Awakened, expected);
}

TEST_F(AwakeQueueTest, GameObjectRankRefusesMessagesAndRestoresTheGuardFlags)
{
    SetTypeAwakeOrder(TypeOf<PersistentTestRankedObject>(), 1, 0);
    PersistentTestRankedObject* object = Make<PersistentTestRankedObject>();
    PersistentTestObject* other = Make<PersistentTestObject>();
    AwakeQueue queue;
    queue.Add(*object);
    queue.Add(*other);
    // A nonzero value tells restoring the caller's flags apart from merely clearing them.
    const uint32_t previous = SetMessageGuardFlags(2);
    queue.AwakeAll();
    EXPECT_EQ(GetMessageGuardFlags(), 2u);
    SetMessageGuardFlags(previous);
    // The object of rank 1 sees 4 while it wakes. The one of rank 7 already sees the caller's 2
    // again, so the change ends with that rank.
    const std::vector<uint32_t> expected = {4, 2};
    EXPECT_EQ(PersistentTestObject::s_GuardFlagsSeen, expected);
}

TEST_F(AwakeQueueTest, ScriptOrderSortsOnlyTheScriptRank)
{
    SetTypeAwakeOrder(TypeOf<PersistentTestRankedObject>(), 20, 0);
    m_ScriptExecutionOrderServicesSeam->query = &ScriptOrderOf;
    PersistentTestRankedObject* first = Make<PersistentTestRankedObject>();
    PersistentTestRankedObject* second = Make<PersistentTestRankedObject>();
    PersistentTestRankedObject* early = Make<PersistentTestRankedObject>();
    PersistentTestObject* plainA = Make<PersistentTestObject>();
    PersistentTestObject* plainB = Make<PersistentTestObject>();
    // early goes before the other two because -100 is below 0. first and second tie, and first,
    // made earlier, has the higher ID.
    ScriptOrders() = {{first->GetInstanceID(), 0}, {second->GetInstanceID(), 0}, {early->GetInstanceID(), -100}};
    AwakeQueue queue;
    queue.Add(*plainB);
    queue.Add(*first);
    queue.Add(*second);
    queue.Add(*early);
    // Added last, yet woken before the three script objects, since rank 7 is below 20.
    queue.Add(*plainA);
    queue.AwakeAllInScriptOrder(kAwakeActivationChanged);
    // Below rank 20 in insertion order; among equal orders the higher id first.
    const std::vector<InstanceID> expected = {plainB->GetInstanceID(), plainA->GetInstanceID(), early->GetInstanceID(), first->GetInstanceID(),
                                              second->GetInstanceID()};
    EXPECT_EQ(PersistentTestObject::s_Awakened, expected);
    EXPECT_EQ(first->lastAwakeMode, kAwakeActivationChanged);
    ScriptOrders().clear();
}

#include <gtest/gtest.h>

#include <set>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Serialize/Persistent/CloneObject.h"
#include "Runtime/Serialize/Persistent/RemapFunctors.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

namespace
{
class CloneAndCollectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePersistentTestClasses();
        RegisterAwakeQueueIndices();
    }
};

struct RecordingFunctor : GenerateIDFunctor
{
    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        return instanceID + 1000;
    }
    std::vector<std::pair<int32_t, FieldMetaFlags>> seen;
};
} // namespace

TEST_F(CloneAndCollectTest, CollectorVisitsEachObjectOfACycleOnce)
{
    PersistentTestObject* a = CreateObjectFromCode<PersistentTestObject>();
    PersistentTestObject* b = CreateObjectFromCode<PersistentTestObject>();
    PersistentTestObject* alone = CreateObjectFromCode<PersistentTestObject>();
    a->m_Other = b;
    b->m_Other = a;
    std::set<InstanceID> ids;
    CollectReferencedInstanceIDs(*a, ids);
    EXPECT_EQ(ids, (std::set<InstanceID>{a->GetInstanceID(), b->GetInstanceID()}));
    ids.clear();
    CollectReferencedInstanceIDs(*alone, ids);
    EXPECT_EQ(ids, std::set<InstanceID>{alone->GetInstanceID()});
    for (Object* object : {static_cast<Object*>(a), static_cast<Object*>(b), static_cast<Object*>(alone)})
        Object::DeleteInstance(object);
}

TEST_F(CloneAndCollectTest, RemapVisitsPointersWithTheirFlagsAndWritesBackOnlyWhenAsked)
{
    PersistentTestObject* object = CreateObjectFromCode<PersistentTestObject>();
    object->m_Other = PPtr<Object>::FromInstanceID(40);
    RecordingFunctor functor;
    PPtrRemapTransfer readOnly(kNoTransferFlags, false);
    readOnly.SetGenerateIDFunctor(&functor);
    object->DispatchTransferRemapPPtrs(readOnly);
    ASSERT_EQ(functor.seen.size(), 1u);
    EXPECT_EQ(functor.seen[0].first, 40);
    EXPECT_EQ(functor.seen[0].second, kStrongPPtrFlag);
    EXPECT_EQ(object->m_Other.GetInstanceID(), 40);
    PPtrRemapTransfer writing(kNoTransferFlags, true);
    writing.SetGenerateIDFunctor(&functor);
    object->DispatchTransferRemapPPtrs(writing);
    EXPECT_EQ(object->m_Other.GetInstanceID(), 1040);
    Object::DeleteInstance(object);
}

TEST_F(CloneAndCollectTest, CloneOfAHierarchyPointsIntoTheCopy)
{
    TestAsset* outside = CreateObjectFromCode<TestAsset>();
    GameObject& root = MakeTestGameObject("Root");
    GameObject& child = MakeTestChild(root, "Child");
    child.GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    PersistentTestLink* rootLink = CreateObjectFromCode<PersistentTestLink>();
    root.AddComponentInternal(rootLink);
    rootLink->m_Target = &child;
    PersistentTestLink* childLink = CreateObjectFromCode<PersistentTestLink>();
    child.AddComponentInternal(childLink);
    childLink->m_Target = outside;

    Object* result = CloneObject(root);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->IsDerivedFrom<GameObject>());
    GameObject& copy = *static_cast<GameObject*>(result);
    EXPECT_STREQ(copy.GetName(), "Root(Clone)");
    EXPECT_STREQ(root.GetName(), "Root");
    ASSERT_EQ(copy.GetTransform().GetChildrenCount(), 1u);
    GameObject& childCopy = copy.GetTransform().GetChild(0).GetGameObject();
    EXPECT_NE(&childCopy, &child);
    EXPECT_STREQ(childCopy.GetName(), "Child");
    EXPECT_EQ(childCopy.GetTransform().GetLocalPosition().y, 2.0f);
    PersistentTestLink* rootLinkCopy = copy.QueryComponent<PersistentTestLink>();
    ASSERT_NE(rootLinkCopy, nullptr);
    EXPECT_EQ(rootLinkCopy->GetGameObjectPtr(), &copy);
    EXPECT_EQ(rootLinkCopy->m_Target.GetInstanceID(), childCopy.GetInstanceID());
    EXPECT_EQ(childCopy.QueryComponent<PersistentTestLink>()->m_Target.GetInstanceID(), outside->GetInstanceID());
    EXPECT_TRUE(copy.IsActive());
    EXPECT_NE(std::find(rootLinkCopy->awakeModes.begin(), rootLinkCopy->awakeModes.end(), kAwakeCreatedFromCode), rootLinkCopy->awakeModes.end());

    // A component clones its whole game object and answers its own copy.
    Object* linkCopy = CloneObject(*childLink);
    ASSERT_NE(linkCopy, nullptr);
    EXPECT_TRUE(linkCopy->IsDerivedFrom<PersistentTestLink>());
    EXPECT_NE(linkCopy, childLink);
    GameObject* linkOwner = static_cast<PersistentTestLink*>(linkCopy)->GetGameObjectPtr();
    ASSERT_NE(linkOwner, nullptr);
    EXPECT_STREQ(linkOwner->GetName(), "Child(Clone)");

    const Vector3f position(5, 6, 7);
    Object* placed = InstantiateObject(child, &position, nullptr);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(static_cast<GameObject*>(placed)->GetTransform().GetPosition().z, 7.0f);

    DestroyObjectImmediate(placed);
    DestroyObjectImmediate(linkOwner);
    DestroyObjectImmediate(&copy);
    DestroyObjectImmediate(&root);
    Object::DeleteInstance(outside);
}

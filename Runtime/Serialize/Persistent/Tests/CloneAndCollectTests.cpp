/*
 * Covers three operations that follow the references an object holds: collecting the IDs reachable
 * from it, passing its pointers through a remapping functor, and cloning it. In a clone,
 * references into the copied tree move to the copies, while references out of it stay as they are.
 * Each test builds a small graph of objects, runs the operation and compares the result with the
 * source. The fixture registers the test classes and awake ranks but deletes nothing, so each test
 * destroys what it made, clones included.
 */
#include <gtest/gtest.h>

#include <set>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Serialize/Persistent/CloneObject.h"
#include "Runtime/Serialize/Persistent/RemapFunctors.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"
#include "Runtime/Transform/RectTransform.h"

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

// Records what the remap walk hands over and answers the ID plus 1000, so that a pointer that was
// written back can be recognised: 40 becomes 1040.
struct RecordingFunctor : GenerateIDFunctor
{
    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        return instanceID + 1000;
    }
    // Holds the IDs as they were before remapping, in the order of the visits.
    std::vector<std::pair<int32_t, FieldMetaFlags>> seen;
};

// The values that place a rect transform in its parent. They are initialised by position in the
// tests, so the member order matters: in {{0, 0}, {1, 0}, {0, 2}, {0, 150}, {0.5f, 1}} the third
// pair is the anchored position and the fourth the size delta.
struct RectValues
{
    Vector2f anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
};

// A game object whose transform is a rect transform with the values, under
// the parent when there is one.
RectTransform& MakeRectObject(const char* name, RectTransform* parent, const RectValues& values)
{
    GameObject& gameObject = MakeTestGameObject(name);
    RectTransform* rect = CreateObjectFromCode<RectTransform>();
    gameObject.ReplaceTransform(rect);
    rect->Reset();
    if (parent != nullptr)
        rect->SetParent(parent, kLocalPositionStays);
    rect->SetAnchorMin(values.anchorMin);
    rect->SetAnchorMax(values.anchorMax);
    rect->SetPivot(values.pivot);
    rect->SetSizeDelta(values.sizeDelta);
    // The anchored position is the offset of the pivot from the anchors, so it is set once both
    // are in place.
    rect->SetAnchoredPosition(values.anchoredPosition);
    return *rect;
}
} // namespace

TEST_F(CloneAndCollectTest, CollectorVisitsEachObjectOfACycleOnce)
{
    PersistentTestObject* a = CreateObjectFromCode<PersistentTestObject>();
    PersistentTestObject* b = CreateObjectFromCode<PersistentTestObject>();
    PersistentTestObject* alone = CreateObjectFromCode<PersistentTestObject>();
    // With a and b naming each other, a walk that did not remember the IDs it had visited would
    // never end.
    a->m_Other = b;
    b->m_Other = a;
    std::set<InstanceID> ids;
    CollectReferencedInstanceIDs(*a, ids);
    EXPECT_EQ(ids, (std::set<InstanceID>{a->GetInstanceID(), b->GetInstanceID()}));
    ids.clear();
    CollectReferencedInstanceIDs(*alone, ids);
    // The starting object belongs to the result even when it refers to nothing.
    EXPECT_EQ(ids, std::set<InstanceID>{alone->GetInstanceID()});
    for (Object* object : {static_cast<Object*>(a), static_cast<Object*>(b), static_cast<Object*>(alone)})
        Object::DeleteInstance(object);
}

TEST_F(CloneAndCollectTest, RemapVisitsPointersWithTheirFlagsAndWritesBackOnlyWhenAsked)
{
    PersistentTestObject* object = CreateObjectFromCode<PersistentTestObject>();
    // A bare ID is enough, because the walk deals in IDs. No object 40 is made for it.
    object->m_Other = PPtr<Object>::FromInstanceID(40);
    RecordingFunctor functor;
    // The second argument decides about writing back. With false the functor is still called, but
    // its answer 1040 is dropped and m_Other stays at 40.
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
    // This target lies inside the tree that is cloned, so the copied link has to name the child's
    // copy.
    rootLink->m_Target = &child;
    PersistentTestLink* childLink = CreateObjectFromCode<PersistentTestLink>();
    child.AddComponentInternal(childLink);
    // This target lies outside the tree, so the copied link has to keep the very same ID.
    childLink->m_Target = outside;

    Object* result = CloneObject(root);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->IsDerivedFrom<GameObject>());
    GameObject& copy = *static_cast<GameObject*>(result);
    // Only the top object of a clone gets the suffix; the copied child is still called "Child".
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
    // The copy may wake in more than one mode, so the list is searched for this mode instead of
    // being compared whole.
    EXPECT_NE(std::find(rootLinkCopy->awakeModes.begin(), rootLinkCopy->awakeModes.end(), kAwakeCreatedFromCode), rootLinkCopy->awakeModes.end());

    // A component clones its whole game object and answers its own copy.
    Object* linkCopy = CloneObject(*childLink);
    ASSERT_NE(linkCopy, nullptr);
    EXPECT_TRUE(linkCopy->IsDerivedFrom<PersistentTestLink>());
    EXPECT_NE(linkCopy, childLink);
    // CloneObject answered the component, so its game object is fetched here, both to check the
    // name and to destroy the whole clone later.
    GameObject* linkOwner = static_cast<PersistentTestLink*>(linkCopy)->GetGameObjectPtr();
    ASSERT_NE(linkOwner, nullptr);
    EXPECT_STREQ(linkOwner->GetName(), "Child(Clone)");

    const Vector3f position(5, 6, 7);
    // The given position takes the place of the child's own (1, 2, 3).
    Object* placed = InstantiateObject(child, &position, nullptr);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(static_cast<GameObject*>(placed)->GetTransform().GetPosition().z, 7.0f);

    DestroyObjectImmediate(placed);
    // Destroying the owner takes linkCopy along. The asset goes last because the links refer to
    // it.
    DestroyObjectImmediate(linkOwner);
    DestroyObjectImmediate(&copy);
    DestroyObjectImmediate(&root);
    Object::DeleteInstance(outside);
}

TEST_F(CloneAndCollectTest, ACopiedTreeOfRectTransformsKeepsEveryRectAndIsPlacedUnderItsNewParent)
{
    // A list hung below its owner's bottom edge, a content strip at its top
    // and an item across the content's middle, under a 400 x 200 canvas.
    const RectValues values[] = {
        {{0, 0}, {1, 0}, {0, 2}, {0, 150}, {0.5f, 1}},
        {{0, 1}, {1, 1}, {0, 0}, {0, 28}, {0.5f, 1}},
        {{0, 0.5f}, {1, 0.5f}, {3, -4}, {-10, 20}, {0.25f, 0.5f}},
    };
    // Coinciding anchors make the size delta the actual size, so the canvas is 400 x 200 without
    // needing a parent.
    RectTransform& canvas = MakeRectObject("Canvas", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}, {0.5f, 0.5f}});
    RectTransform& list = MakeRectObject("List", &canvas, values[0]);
    RectTransform& content = MakeRectObject("Content", &list, values[1]);
    RectTransform& item = MakeRectObject("Item", &content, values[2]);
    // The layout that follows from them: the list spans the canvas's width
    // with its top 2 above the canvas's bottom edge.
    EXPECT_EQ(list.GetRect().width, 400.0f);
    // The canvas's pivot is at its centre, which puts its bottom edge at -100. The list's pivot is
    // on its own top edge, 2 above that: -100 + 2 = -98.
    EXPECT_EQ(list.GetLocalPosition().y, -98.0f);

    Object* result = CloneObject(list.GetGameObject());
    ASSERT_NE(result, nullptr);
    RectTransform* listCopy = static_cast<GameObject*>(result)->QueryComponent<RectTransform>();
    ASSERT_NE(listCopy, nullptr);
    // A stretched width comes from the parent, so the copy can only match its source under the
    // same canvas, 400 wide.
    listCopy->SetParent(&canvas, kLocalPositionStays);
    ASSERT_EQ(listCopy->GetChildrenCount(), 1u);
    ASSERT_TRUE(listCopy->GetChild(0).IsDerivedFrom<RectTransform>());
    RectTransform& contentCopy = static_cast<RectTransform&>(listCopy->GetChild(0));
    ASSERT_EQ(contentCopy.GetChildrenCount(), 1u);
    ASSERT_TRUE(contentCopy.GetChild(0).IsDerivedFrom<RectTransform>());
    RectTransform& itemCopy = static_cast<RectTransform&>(contentCopy.GetChild(0));

    RectTransform* const sources[] = {&list, &content, &item};
    RectTransform* const copies[] = {listCopy, &contentCopy, &itemCopy};
    // The item spans the content's 400 with a size delta of -10, which gives 390. Its vertical
    // anchors coincide, so its height is the plain 20. The list and the content add 0 to the 400
    // of their parents.
    const float widths[] = {400.0f, 400.0f, 390.0f};
    const float heights[] = {150.0f, 28.0f, 20.0f};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(sources[i]->GetGameObject().GetName());
        RectTransform& copy = *copies[i];
        EXPECT_EQ(copy.GetAnchorMin(), values[i].anchorMin);
        EXPECT_EQ(copy.GetAnchorMax(), values[i].anchorMax);
        EXPECT_EQ(copy.GetAnchoredPosition(), values[i].anchoredPosition);
        EXPECT_EQ(copy.GetSizeDelta(), values[i].sizeDelta);
        EXPECT_EQ(copy.GetPivot(), values[i].pivot);
        const Rectf rect = copy.GetRect();
        // Comparing with the source alone would miss a layout that is wrong in the same way in
        // both, hence the worked-out widths and heights as well.
        const Rectf expected = sources[i]->GetRect();
        EXPECT_EQ(rect.width, widths[i]);
        EXPECT_EQ(rect.height, heights[i]);
        EXPECT_EQ(rect.x, expected.x);
        EXPECT_EQ(rect.y, expected.y);
        EXPECT_EQ(rect.width, expected.width);
        EXPECT_EQ(rect.height, expected.height);
        EXPECT_EQ(copy.GetLocalPosition(), sources[i]->GetLocalPosition());
        // World positions can be compared directly because both trees hang from the same canvas.
        EXPECT_EQ(copy.GetPosition(), sources[i]->GetPosition());
    }
    // The copy now hangs under the canvas, so it goes first. In the other order the canvas would
    // take it along and result would dangle.
    DestroyObjectImmediate(result);
    DestroyObjectImmediate(&canvas.GetGameObject());
}

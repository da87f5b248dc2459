#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Transform/Transform.h"

// Random re-parenting, reordering and destruction keep every hierarchy's
// arrays in step with the Transform objects.

namespace
{
void CollectDepthFirst(Transform& transform, std::vector<Transform*>& out)
{
    out.push_back(&transform);
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
        CollectDepthFirst(transform.GetChild(c), out);
}

// Each mode-2 move shifts a subtree by its new parent's position and each
// mode-1 move turns that shift into a local offset, so positions wander far
// from the origin: world values are compared relative to their magnitude.
// Scales are kept to mirrors (magnitude 1), as random moves under scaled
// parents would also let the scales drift without bound.
float RelativeTolerance(const Matrix4x4f& m)
{
    float largest = 1.0f;
    for (int i = 0; i < 16; ++i)
        largest = std::max(largest, std::fabs(m.m_Data[i]));
    return 1e-4f * largest;
}

// The hierarchy of a root holds its tree in depth-first child order, with
// matching parents, descendant counts and world matrices.
void ExpectHierarchyMatchesTree(Transform& root)
{
    std::vector<Transform*> tree;
    CollectDepthFirst(root, tree);
    TransformAccess rootAccess = root.GetTransformAccess();
    const TransformHierarchy& h = *rootAccess.hierarchy;
    ASSERT_EQ(0, rootAccess.index);
    ASSERT_EQ(tree.size(), h.transformCount);
    std::vector<Matrix4x4f> matrices(h.capacity);
    TransformHierarchyOps::CalculateAllGlobalMatrices(h, matrices.data());
    int32_t slot = 0;
    for (Transform* t : tree)
    {
        ASSERT_GE(slot, 0);
        TransformAccess access = t->GetTransformAccessNoSync();
        ASSERT_EQ(&h, access.hierarchy);
        ASSERT_EQ(slot, access.index);
        ASSERT_EQ(t, h.mainThreadOnlyTransformPointers[slot]);
        int32_t parentSlot = t->GetParent() != nullptr ? t->GetParent()->GetTransformAccessNoSync().index : -1;
        EXPECT_EQ(parentSlot, h.parentIndices[slot]);
        std::vector<Transform*> subtree;
        CollectDepthFirst(*t, subtree);
        EXPECT_EQ(static_cast<int32_t>(subtree.size()) - 1, h.descendantCounts[slot]);
        Matrix4x4f single = CalculateGlobalMatrix(h, slot);
        float tolerance = RelativeTolerance(single);
        EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(single, matrices[slot], tolerance));
        Vector3f position = t->GetPosition();
        EXPECT_NEAR(single.GetPosition().x, position.x, tolerance);
        EXPECT_NEAR(single.GetPosition().y, position.y, tolerance);
        EXPECT_NEAR(single.GetPosition().z, position.z, tolerance);
        slot = h.nextIndices[slot];
    }
    EXPECT_EQ(-1, slot);
}

TEST(TransformHierarchy, RandomEditsKeepTheArraysInStepWithTheObjects)
{
    EnsureObjectModelForTests();
    std::mt19937 random(2024);
    std::vector<GameObject*> objects;
    for (int i = 0; i < 60; ++i)
    {
        GameObject& gameObject = MakeTestGameObject("Node");
        Transform& t = gameObject.GetTransform();
        t.SetLocalPosition(Vector3f(static_cast<float>(i % 5), static_cast<float>(i % 3), 1.0f));
        t.SetLocalScale(Vector3f(1.0f, (i % 5 == 0) ? -1.0f : 1.0f, (i % 7 == 0) ? -1.0f : 1.0f));
        objects.push_back(&gameObject);
    }
    auto pick = [&]() -> GameObject& { return *objects[std::uniform_int_distribution<size_t>(0, objects.size() - 1)(random)]; };
    for (int step = 0; step < 1500; ++step)
    {
        int action = std::uniform_int_distribution<int>(0, 9)(random);
        Transform& t = pick().GetTransform();
        if (action < 6)
        {
            Transform* parent = action == 0 ? nullptr : &pick().GetTransform();
            t.SetParent(parent, action % 2 == 0 ? kWorldPositionStays : kLocalPositionStays);
        }
        else if (action < 8)
            t.SetSiblingIndex(std::uniform_int_distribution<int>(-1, 5)(random));
        else if (action == 8)
            t.SetLocalRotation(Quaternionf(0.1f * (step % 7), 0.3f, 0.0f, 1.0f));
        else if (objects.size() > 20)
        {
            // Destroy a leaf's game object.
            if (t.GetChildrenCount() == 0)
            {
                GameObject* doomed = &t.GetGameObject();
                objects.erase(std::find(objects.begin(), objects.end(), doomed));
                ASSERT_TRUE(DestroyObjectChecked(doomed));
            }
        }
        if (step % 100 == 99)
        {
            for (GameObject* gameObject : objects)
                if (gameObject->GetTransform().GetParent() == nullptr)
                    ExpectHierarchyMatchesTree(gameObject->GetTransform());
        }
    }
    for (GameObject* gameObject : objects)
        if (gameObject->GetTransform().GetParent() == nullptr)
            ExpectHierarchyMatchesTree(gameObject->GetTransform());
    std::vector<GameObject*> roots;
    for (GameObject* gameObject : objects)
        if (gameObject->GetTransform().GetParent() == nullptr)
            roots.push_back(gameObject);
    for (GameObject* root : roots)
        DestroyObjectChecked(root);
}
} // namespace

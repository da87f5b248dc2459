/*
 * Tests when the manager prepares a renderer's record, when it throws the record away, and which
 * renderers a pass updates. A typical test builds a small figure from a list of parent indices,
 * runs UpdateFrame with a frame number, and reads the slot's flags, its record or the renderer's
 * last update frame. Records are made during a pass, so tests that need one run a frame first.
 * Several tests also check the manager's interest in the root transform, which has to last as long
 * as some record uses that root as its key.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/Tests/SkinnedMeshTestSupport.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
class SkinnedMeshManagerTest : public SkinnedMeshTest
{
public:
    // Public because the case lambdas call it through a SkinnedMeshManagerTest reference, and a
    // derived test class cannot reach a protected member that way.
    GameObject& MakeObject(const char* name) { return NewGameObject(name); }

protected:
    // A second renderer on a child of the figure's root, over the same bones
    // and mesh: both records get the root as their key.
    SkinnedMeshRenderer& AddSecondRenderer(SkinnedFigure& figure)
    {
        GameObject& body = MakeTestChild(*figure.root, "Body");
        SkinnedMeshRenderer& second = Add<SkinnedMeshRenderer>(body);
        second.SetBones(figure.renderer->GetBones().data(), figure.renderer->GetBones().size());
        second.SetMesh(figure.mesh);
        return second;
    }
    // Valid only while the renderer is registered: the slot is -1 otherwise, and the cast would
    // make it a huge index.
    static uint32_t SlotOf(const SkinnedMeshRenderer& renderer) { return static_cast<uint32_t>(renderer.GetManagerSlot()); }
    static bool RootInterested(GameObject& gameObject)
    {
        return GetTransformHierarchyChangeDispatch().IsSystemInterested(gameObject.GetTransform().GetTransformAccess(), Manager().GetRootSystem());
    }
};

TEST_F(SkinnedMeshManagerTest, TheExampleKeysLandInTheirBuckets)
{
    // Fixed expected values, so any change to the hash shows up here even if lookups would still
    // agree with each other.
    EXPECT_EQ(SkinnedMeshRendererManager::HashRootKey(1), 438);
    EXPECT_EQ(SkinnedMeshRendererManager::HashRootKey(2), 76);
    EXPECT_EQ(SkinnedMeshRendererManager::HashRootKey(100), 724);
}

TEST_F(SkinnedMeshManagerTest, APreparedRecordResolvesBonesToNodesFromTheTopDown)
{
    // Root -> 0 -> 1 -> 2, and 3 under 0.
    SkinnedFigure figure = MakeFigure({-1, 0, 1, 0});
    // The order is bone 2, a missing bone, then bone 3. Bones 0 and 1 are not in the list and get
    // nodes only because they lie on the way to the root.
    const std::vector<PPtr<Transform>> bones = {PPtr<Transform>(&figure.bones[2]->GetTransform()), PPtr<Transform>(),
                                                PPtr<Transform>(&figure.bones[3]->GetTransform())};
    figure.renderer->SetBones(bones.data(), bones.size());
    UpdateFrame(1);
    const uint32_t slot = SlotOf(*figure.renderer);
    EXPECT_FALSE(Manager().IsDirty(slot));
    const PreparedSkinnedRenderer* record = Manager().GetPrepared(slot);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->rootKey, figure.root->GetInstanceID()) << "the common ancestor of the renderer and its bones";
    // Bone 2's chain (root, 0, 1, 2) numbered 1 to 4, then bone 3 as 5.
    ASSERT_EQ(record->nodeCount, 6u);
    EXPECT_EQ(record->boneCount, 3);
    EXPECT_EQ(record->boneNode[0], 4);
    EXPECT_EQ(record->boneNode[1], 0) << "a missing bone uses the virtual root";
    EXPECT_EQ(record->boneNode[2], 5);
    // Read as node to parent: the virtual root 0 points to itself, the figure's root 1 to 0, bone
    // 0 (node 2) to 1, bone 1 (node 3) to 2, bone 2 (node 4) to 3 and bone 3 (node 5) to 2. Apart
    // from node 0, a parent has a lower number than its child, so one forward walk meets parents
    // first.
    const int32_t expectedParents[6] = {0, 0, 1, 2, 3, 2};
    for (uint32_t k = 0; k < record->nodeCount; ++k)
        EXPECT_EQ(record->parentNode[k], expectedParents[k]) << "node " << k;
    EXPECT_EQ(record->transformIndex[5], figure.bones[3]->GetTransform().GetTransformAccess().index);
    EXPECT_EQ(record->anyBonePresent, 1);
}

TEST_F(SkinnedMeshManagerTest, ABoneInAnotherHierarchyKeepsTheRendererOnTheSlowPath)
{
    SkinnedFigure figure = MakeFigure({-1, 0});
    // A new object without a parent is the root of a hierarchy of its own, so one record cannot
    // cover both bones.
    GameObject& outside = NewGameObject("Outside");
    outside.GetTransform().SetLocalPosition(Vector3f(5, 0, 0));
    const std::vector<PPtr<Transform>> bones = {PPtr<Transform>(&figure.bones[0]->GetTransform()), PPtr<Transform>(&outside.GetTransform())};
    figure.renderer->SetBones(bones.data(), bones.size());
    figure.renderer->BecameVisible();
    const uint32_t slot = SlotOf(*figure.renderer);
    // Nothing moves between these passes, so the stamps for frames 2 and 3 cannot come from a
    // transform change.
    for (uint32_t frame = 1; frame <= 3; ++frame)
    {
        SCOPED_TRACE(frame);
        UpdateFrame(frame);
        EXPECT_TRUE(Manager().IsDirty(slot)) << "never prepared";
        EXPECT_EQ(Manager().GetPrepared(slot), nullptr);
        EXPECT_EQ(figure.renderer->GetLastTransformUpdateFrame(), static_cast<int32_t>(frame)) << "updated every pass";
    }
    Matrix4x4f matrices[2];
    // Bone matrices must be right without a prepared record too, including the one for the bone
    // outside the figure.
    ASSERT_TRUE(Manager().CalculateBoneWorldMatrices(*figure.renderer, matrices, 2));
    ExpectMatrixNear(matrices[0], figure.bones[0]->GetTransform().GetLocalToWorldMatrix());
    ExpectMatrixNear(matrices[1], outside.GetTransform().GetLocalToWorldMatrix());
    figure.renderer->BecameInvisible();
}

TEST_F(SkinnedMeshManagerTest, ARootBoneUpdatesAnInvisibleRendererEveryFrame)
{
    SkinnedFigure withRoot = MakeFigure({-1, 0}, 3, 2, true, true, "WithRoot");
    withRoot.renderer->SetRootBone(&withRoot.bones[0]->GetTransform());
    // The control case: the same figure without a root bone, and neither renderer is made visible.
    // Over the three passes the one with a root bone is updated in frames 1 and 2, while this one
    // is updated in frames 1 and 3.
    SkinnedFigure plain = MakeFigure({-1, 0}, 3, 2, true, true, "Plain");
    EXPECT_TRUE(Manager().IsAlwaysUpdated(SlotOf(*withRoot.renderer)));
    EXPECT_FALSE(Manager().IsAlwaysUpdated(SlotOf(*plain.renderer)));
    UpdateFrame(1);
    EXPECT_EQ(withRoot.renderer->GetLastTransformUpdateFrame(), 1);
    EXPECT_EQ(plain.renderer->GetLastTransformUpdateFrame(), 1) << "entering the scene marks it changed";
    UpdateFrame(2);
    EXPECT_EQ(withRoot.renderer->GetLastTransformUpdateFrame(), 2);
    EXPECT_EQ(plain.renderer->GetLastTransformUpdateFrame(), 1) << "nothing changed";
    plain.root->GetTransform().SetLocalPosition(Vector3f(0, 0, 3));
    UpdateFrame(3);
    EXPECT_EQ(plain.renderer->GetLastTransformUpdateFrame(), 3) << "its transform changed";
    // Had the set kept its entries, later passes would go on updating renderers that no longer ask
    // for it.
    EXPECT_EQ(Manager().GetUpdateThisFrameCount(), 0u) << "the pass empties the set";
}

TEST_F(SkinnedMeshManagerTest, TwoRecordsWithOneRootKeepTheRootInterestUntilTheSecondGoes)
{
    SkinnedFigure figure = MakeFigure({-1, 0});
    SkinnedMeshRenderer& second = AddSecondRenderer(figure);
    UpdateFrame(1);
    ASSERT_NE(Manager().GetPrepared(SlotOf(*figure.renderer)), nullptr);
    ASSERT_NE(Manager().GetPrepared(SlotOf(second)), nullptr);
    EXPECT_EQ(Manager().GetPrepared(SlotOf(second))->rootKey, figure.root->GetInstanceID());
    EXPECT_TRUE(RootInterested(*figure.root));
    // Both records share one key, so dropping the first must not end the interest. Otherwise
    // changes below the root would go unnoticed for the second renderer.
    Manager().InvalidateRenderer(*figure.renderer);
    EXPECT_TRUE(RootInterested(*figure.root)) << "the second record still needs it";
    Manager().InvalidateRenderer(second);
    EXPECT_FALSE(RootInterested(*figure.root));
}

TEST_F(SkinnedMeshManagerTest, ARemovedRenderersSlotIsReusedWithOnlyTheDirtyBit)
{
    SkinnedFigure figure = MakeFigure({-1, 0});
    // Sets the offscreen and visible flags on purpose, so that there is something to be cleared
    // when the slot changes hands.
    figure.renderer->SetUpdateWhenOffscreen(true);
    figure.renderer->BecameVisible();
    UpdateFrame(1);
    // Taken now because deactivation sets the renderer's own slot to -1.
    const uint32_t slot = SlotOf(*figure.renderer);
    EXPECT_TRUE(Manager().IsVisible(slot));
    EXPECT_FALSE(Manager().IsDirty(slot));
    figure.root->Deactivate(kNormalDeactivate);
    EXPECT_EQ(figure.renderer->GetManagerSlot(), -1);

    GameObject& other = NewGameObject("Other");
    SkinnedMeshRenderer& next = Add<SkinnedMeshRenderer>(other);
    // An assertion, since the checks below say nothing about reuse unless the new renderer really
    // got the old slot. A flag left over from the old renderer would make the manager treat the
    // new one as visible or always updated.
    ASSERT_EQ(SlotOf(next), slot);
    EXPECT_TRUE(Manager().IsDirty(slot));
    EXPECT_FALSE(Manager().IsVisible(slot));
    EXPECT_FALSE(Manager().IsOffscreen(slot));
    EXPECT_FALSE(Manager().IsAlwaysUpdated(slot));
    EXPECT_FALSE(Manager().IsUpdatedThisFrame(slot));
    EXPECT_EQ(Manager().GetPrepared(slot), nullptr);
    EXPECT_EQ(Manager().GetRenderer(slot), &next);
}

// A change matters if it moves or removes a transform that the records were built from. Attaching
// an unrelated object under a bone, or moving things outside the figure, leaves the recorded chain
// intact, so those cases expect the records to survive.
TEST_F(SkinnedMeshManagerTest, StructuralChangesBelowTheRootKeyInvalidateEveryRendererSharingIt)
{
    struct Case
    {
        const char* name;
        bool invalidates;
        std::function<void(SkinnedMeshManagerTest&, SkinnedFigure&, GameObject& elsewhere)> change;
    };
    const Case cases[] = {
        {"a bone re-parented out of the figure", true,
         [](SkinnedMeshManagerTest&, SkinnedFigure& figure, GameObject& elsewhere)
         { figure.bones[2]->GetTransform().SetParent(&elsewhere.GetTransform()); }},
        {"a leaf bone destroyed", true, [](SkinnedMeshManagerTest&, SkinnedFigure& figure, GameObject&) { DestroyObjectChecked(figure.bones[2]); }},
        {"the root key's transform re-parented", true,
         [](SkinnedMeshManagerTest&, SkinnedFigure& figure, GameObject& elsewhere)
         { figure.root->GetTransform().SetParent(&elsewhere.GetTransform()); }},
        {"an object from elsewhere attached under a bone", false,
         [](SkinnedMeshManagerTest& test, SkinnedFigure& figure, GameObject&)
         { test.MakeObject("Prop").GetTransform().SetParent(&figure.bones[1]->GetTransform()); }},
        {"an object outside the figure re-parented", false,
         [](SkinnedMeshManagerTest& test, SkinnedFigure&, GameObject& elsewhere)
         { MakeTestChild(elsewhere, "Leaf").GetTransform().SetParent(&test.MakeObject("Far").GetTransform()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the changes destroy or move parts of the figure.
        SkinnedFigure figure = MakeFigure({-1, 0, 1});
        SkinnedMeshRenderer& second = AddSecondRenderer(figure);
        GameObject& elsewhere = NewGameObject("Elsewhere");
        UpdateFrame(1);
        // Both renderers have to be clean before the change, or the dirty flags read afterwards
        // would prove nothing.
        ASSERT_FALSE(Manager().IsDirty(SlotOf(*figure.renderer)));
        ASSERT_FALSE(Manager().IsDirty(SlotOf(second)));
        c.change(*this, figure, elsewhere);
        EXPECT_EQ(Manager().IsDirty(SlotOf(*figure.renderer)), c.invalidates);
        EXPECT_EQ(Manager().IsDirty(SlotOf(second)), c.invalidates);
        // Flag and record must agree: a dirty slot has lost its record, and a clean one still has
        // it.
        EXPECT_EQ(Manager().GetPrepared(SlotOf(second)) == nullptr, c.invalidates);
        if (c.invalidates)
        {
            // Both records with this key are gone, so the interest in the root must be gone as
            // well.
            EXPECT_FALSE(RootInterested(*figure.root));
        }
    }
}
// Deleting the component outright (no deactivation first) must not leave the
// manager pointing at it: the next pass runs over what is left.
TEST_F(SkinnedMeshManagerTest, ARendererDeletedWhileInTheSceneLeavesTheManager)
{
    SkinnedFigure figure = MakeFigure({-1, 0});
    figure.renderer->BecameVisible();
    UpdateFrame(1);
    // Read before the deletion, after which figure.renderer must not be dereferenced.
    const uint32_t slot = SlotOf(*figure.renderer);
    ASSERT_NE(Manager().GetPrepared(slot), nullptr);
    Object::DeleteInstance(figure.renderer);
    EXPECT_EQ(Manager().GetRenderer(slot), nullptr);
    EXPECT_EQ(Manager().GetPrepared(slot), nullptr);
    EXPECT_FALSE(RootInterested(*figure.root));
    // Both calls walk the manager's slots after the deletion, so a leftover pointer would be used
    // here.
    UpdateFrame(2);
    Manager().UpdateAllSkinnedMeshes(1, nullptr);
}
TEST_F(SkinnedMeshManagerTest, DestroyingTheRootKeysTransformInvalidatesEveryRendererSharingIt)
{
    // The root bone is the first bone: the key is its game object, below the
    // renderers' own.
    SkinnedFigure figure = MakeFigure({-1, 0, 1});
    SkinnedMeshRenderer& second = AddSecondRenderer(figure);
    figure.renderer->SetRootBone(&figure.bones[0]->GetTransform());
    second.SetRootBone(&figure.bones[0]->GetTransform());
    UpdateFrame(1);
    ASSERT_NE(Manager().GetPrepared(SlotOf(*figure.renderer)), nullptr);
    ASSERT_NE(Manager().GetPrepared(SlotOf(second)), nullptr);
    // Confirms that the key moved from the figure's root down to the first bone; without that, the
    // destruction below would not hit the key itself.
    EXPECT_EQ(Manager().GetPrepared(SlotOf(second))->rootKey, figure.bones[0]->GetInstanceID());
    DestroyObjectChecked(figure.bones[0]);
    EXPECT_TRUE(Manager().IsDirty(SlotOf(*figure.renderer)));
    EXPECT_TRUE(Manager().IsDirty(SlotOf(second)));
    // The renderers sit above the destroyed bone and survive it, so the pass must still update
    // them.
    UpdateFrame(2);
    EXPECT_EQ(figure.renderer->GetLastTransformUpdateFrame(), 2) << "still updated, now without its bones";
}
} // namespace

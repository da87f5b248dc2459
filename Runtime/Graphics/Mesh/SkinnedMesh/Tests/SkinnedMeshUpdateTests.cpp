/*
 * Tests how the skinned mesh manager turns bone poses into matrices, bounds and the list of
 * renderers to skin. The manager has two ways to the same result: a prepared record, made by a
 * frame update or by PrepareDirtyRenderers, and a slower walk over the bones, used once
 * InvalidateRenderer has dropped that record. Several tests switch between the two this way and
 * assert which one is active before they compare. The others cover the previous-frame matrix, the
 * blend shape limits and which renderers a skinning step picks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/SkinnedMesh/Tests/SkinnedMeshTestSupport.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"

namespace
{
class SkinnedMeshUpdateTest : public SkinnedMeshTest
{
protected:
    static void ExpectBoundsNear(const AABB& actual, const AABB& expected, float tolerance = 1e-5f)
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(actual.GetCenter()[i], expected.GetCenter()[i], tolerance) << "centre " << i;
            EXPECT_NEAR(actual.GetExtent()[i], expected.GetExtent()[i], tolerance) << "extent " << i;
        }
    }
    // World space to the root's space with the root's scale left out. It depends on the root's
    // current pose, so it has to be taken after the root was moved.
    static Matrix4x4f Base(const SkinnedFigure& figure) { return figure.root->GetTransform().GetWorldToLocalMatrixNoScale(); }
};

TEST_F(SkinnedMeshUpdateTest, AMissingBonesSkinMatrixIsTheBaseTimesItsBindPose)
{
    SkinnedFigure figure = MakeFigure({-1, 0});
    // The second bone is replaced by null, while the mesh keeps its two bind poses, so index 1 has
    // a bind pose but no transform.
    const std::vector<PPtr<Transform>> bones = {PPtr<Transform>(&figure.bones[0]->GetTransform()), PPtr<Transform>()};
    figure.renderer->SetBones(bones.data(), bones.size());
    // With the root moved and turned, the base is no longer the identity. Otherwise a result that
    // left the base out would pass as well.
    figure.root->GetTransform().SetLocalPosition(Vector3f(3, 1, -2));
    figure.root->GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(0.2f, 0.5f, 0), 0));
    const Matrix4x4f base = Base(figure);
    const Matrix4x4f* bindPoses = figure.mesh->GetBindPoses().data();
    for (bool prepared : {true, false})
    {
        SCOPED_TRACE(prepared ? "prepared" : "bone by bone");
        if (prepared)
            UpdateFrame(1);
        else
            Manager().InvalidateRenderer(*figure.renderer);
        // Without this check the loop could take the same path twice and still pass.
        ASSERT_EQ(Manager().GetPrepared(static_cast<uint32_t>(figure.renderer->GetManagerSlot())) != nullptr, prepared);
        Matrix4x4f skin[2];
        ASSERT_TRUE(Manager().CalculateSkinMatrices(*figure.renderer, base, bindPoses, skin, 2));
        // A missing bone counts as an identity world matrix, so base * identity * bind pose leaves
        // base * bind pose. The world matrices further down show the identity directly.
        ExpectMatrixNear(skin[1], base * bindPoses[1]);
        ExpectMatrixNear(skin[0], base * figure.bones[0]->GetTransform().GetLocalToWorldMatrix() * bindPoses[0]);
        Matrix4x4f world[2];
        ASSERT_TRUE(Manager().CalculateBoneWorldMatrices(*figure.renderer, world, 2));
        ExpectMatrixNear(world[1], Matrix4x4f::identity);
    }
    Matrix4x4f tooMany[3];
    EXPECT_FALSE(Manager().CalculateSkinMatrices(*figure.renderer, base, nullptr, tooMany, 3)) << "more matrices than bones";
}

TEST_F(SkinnedMeshUpdateTest, ThePreviousMatrixRollsOncePerFrameIndex)
{
    SkinnedFigure figure = MakeFigure({-1, 0});
    figure.renderer->SetRootBone(&figure.bones[0]->GetTransform());
    // A reference, not a copy, so the checks below see what each update wrote.
    TransformInfo& info = figure.renderer->GetRendererData().transformInfo;
    figure.root->GetTransform().SetLocalPosition(Vector3f(1, 0, 0));
    UpdateFrame(5);
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), info.worldMatrix.GetPosition()) << "the first update after entering the scene";
    EXPECT_EQ(info.frameStamp, 5u);
    const Vector3f first = info.worldMatrix.GetPosition();

    figure.root->GetTransform().SetLocalPosition(Vector3f(2, 0, 0));
    UpdateFrame(6);
    // The root goes from x = 1 in frame 5 to 2 and then 3, both in frame 6. The second pass moves
    // the current matrix on to 3, but the previous one must stay at frame 5's position. Rolling on
    // each pass would leave it at 2, and motion would be measured from within the same frame.
    figure.root->GetTransform().SetLocalPosition(Vector3f(3, 0, 0));
    UpdateFrame(6);
    EXPECT_EQ(info.worldMatrix.GetPosition(), first + Vector3f(2, 0, 0)) << "the second pass still updates";
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), first) << "but the previous matrix rolled once";
    EXPECT_EQ(figure.renderer->GetLastTransformUpdateFrame(), 6);
}

TEST_F(SkinnedMeshUpdateTest, TheBlendShapeClampFollowsThePlayerSettingAtEverySkinningStep)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The limits are read from the manager after a skinning step, so each check needs a step
    // before it. This one runs before any settings object is made here.
    Manager().UpdateAllSkinnedMeshes(1, nullptr);
    EXPECT_EQ(Manager().GetMinBlendShapeWeight(), -kInfinity) << "no settings: unclamped";
    EXPECT_EQ(Manager().GetMaxBlendShapeWeight(), kInfinity);
    PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>();
    // Going on, off and on again shows that the limits follow the setting both ways and do not
    // stick at the first value read.
    for (bool clamp : {true, false, true})
    {
        SCOPED_TRACE(clamp);
        // The record holds a single named field, so reading it into the settings changes the clamp
        // through the same route as stored data.
        StoredSettings<OneField<bool>> stored;
        stored.fields.name = "legacyClampBlendShapeWeights";
        stored.fields.value = clamp;
        SafeReadStoredInto(stored, *settings);
        ASSERT_EQ(settings->GetLegacyClampBlendShapeWeights(), clamp);
        Manager().UpdateAllSkinnedMeshes(1, nullptr);
        EXPECT_EQ(Manager().GetMinBlendShapeWeight(), clamp ? 0.0f : -kInfinity);
        EXPECT_EQ(Manager().GetMaxBlendShapeWeight(), clamp ? 1.0f : kInfinity);
    }
    // Removed so that later tests start without player settings again, as the first check here
    // expects.
    Object::DeleteInstance(settings);
}

TEST_F(SkinnedMeshUpdateTest, TheSkinningStepTakesTheVisibleAndOffscreenRenderersInSlotOrder)
{
    SkinnedFigure hidden = MakeFigure({-1}, 3, 1, true, true, "Hidden");
    SkinnedFigure offscreen = MakeFigure({-1}, 3, 1, true, true, "Offscreen");
    SkinnedFigure visible = MakeFigure({-1}, 3, 1, true, true, "Visible");
    offscreen.renderer->SetUpdateWhenOffscreen(true);
    visible.renderer->BecameVisible();
    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    Manager().UpdateAllSkinnedMeshes(0, &skinned);
    EXPECT_TRUE(skinned.empty()) << "mode 0 takes none";
    Manager().UpdateAllSkinnedMeshes(1, &skinned);
    ASSERT_EQ(skinned.size(), 2u);
    // The slots are read rather than assumed, because the order of creation need not be the order
    // of slots.
    const bool offscreenFirst = offscreen.renderer->GetManagerSlot() < visible.renderer->GetManagerSlot();
    EXPECT_EQ(skinned[0], offscreenFirst ? offscreen.renderer : visible.renderer);
    EXPECT_EQ(skinned[1], offscreenFirst ? visible.renderer : offscreen.renderer);
    // Skinning may still be running in a job, so the test waits for it before it looks at the
    // buffers.
    visible.renderer->WaitForSkinning();
    EXPECT_NE(visible.renderer->GetSkinnedVertexBuffer(), nullptr);
    EXPECT_EQ(hidden.renderer->GetSkinnedVertexBuffer(), nullptr);
    visible.renderer->BecameInvisible();
}

// A figure of branching bones in random poses: the prepared path (from the
// hierarchy's records) and the slow path (bone by bone, through the
// transforms) agree on bone matrices, skin matrices and bounds.
TEST_F(SkinnedMeshUpdateTest, ThePreparedAndTheSlowPathAgreeInRandomPoses)
{
    // A small biped: hips, spine, chest, neck, head; two arms of three; two legs of three.
    SkinnedFigure figure = MakeFigure({-1, 0, 1, 2, 3, 2, 5, 6, 2, 8, 9, 0, 11, 12, 0, 14, 15}, 4, 4);
    // Bounds are compared too, so the renderer is set to update even while nothing has made it
    // visible.
    figure.renderer->SetUpdateWhenOffscreen(true);
    const int32_t count = static_cast<int32_t>(figure.bones.size());
    const uint32_t slot = static_cast<uint32_t>(figure.renderer->GetManagerSlot());
    const Matrix4x4f* bindPoses = figure.mesh->GetBindPoses().data();
    // The fixed seed repeats the same sequence of numbers on each run, so a failing pose number
    // can be reproduced.
    std::mt19937 random(20261219);
    std::uniform_real_distribution<float> angle(-1.2f, 1.2f);
    std::uniform_real_distribution<float> offset(-2.0f, 2.0f);
    std::uniform_real_distribution<float> scale(0.5f, 1.5f);
    for (int pose = 0; pose < 20; ++pose)
    {
        SCOPED_TRACE(pose);
        for (GameObject* bone : figure.bones)
            bone->GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(angle(random), angle(random), angle(random)), 0));
        Transform& root = figure.root->GetTransform();
        root.SetLocalPosition(Vector3f(offset(random), offset(random), offset(random)));
        root.SetLocalRotation(EulerToQuaternion(Vector3f(angle(random), angle(random), angle(random)), 0));
        // Odd poses draw a new, uneven scale and even ones keep the last, so only pose 0 runs
        // unscaled. This lets the transform type and the scaled matrices be compared as well.
        if (pose % 2 == 1)
            root.SetLocalScale(Vector3f(scale(random), scale(random), scale(random)));
        Manager().PrepareDirtyRenderers();
        // If no record existed, both halves below would take the slow path and agree without
        // testing anything.
        ASSERT_NE(Manager().GetPrepared(slot), nullptr);
        const Matrix4x4f base = Base(figure);

        std::vector<Matrix4x4f> preparedBones(static_cast<size_t>(count));
        std::vector<Matrix4x4f> preparedSkin(static_cast<size_t>(count));
        ASSERT_TRUE(Manager().CalculateBoneWorldMatrices(*figure.renderer, preparedBones.data(), count));
        ASSERT_TRUE(Manager().CalculateSkinMatrices(*figure.renderer, base, bindPoses, preparedSkin.data(), count));
        // A copy, so the prepared result lands here and the renderer's own data stays free for the
        // slow path. The prepared values must all be collected before the record is invalidated
        // below.
        TransformInfo prepared = figure.renderer->GetRendererData().transformInfo;
        Manager().UpdateRendererTransform(*figure.renderer, prepared, nullptr);

        Manager().InvalidateRenderer(*figure.renderer);
        std::vector<Matrix4x4f> slowBones(static_cast<size_t>(count));
        std::vector<Matrix4x4f> slowSkin(static_cast<size_t>(count));
        ASSERT_TRUE(Manager().CalculateBoneWorldMatrices(*figure.renderer, slowBones.data(), count));
        ASSERT_TRUE(Manager().CalculateSkinMatrices(*figure.renderer, base, bindPoses, slowSkin.data(), count));
        // Writes into the renderer's own data, this time without a record, for comparison with the
        // copy taken above.
        figure.renderer->UpdateTransformInfo();
        const TransformInfo& slow = figure.renderer->GetRendererData().transformInfo;

        for (int32_t i = 0; i < count; ++i)
        {
            SCOPED_TRACE(i);
            ExpectMatrixNear(preparedBones[static_cast<size_t>(i)], slowBones[static_cast<size_t>(i)]);
            ExpectMatrixNear(preparedSkin[static_cast<size_t>(i)], slowSkin[static_cast<size_t>(i)]);
        }
        ExpectMatrixNear(prepared.worldMatrix, slow.worldMatrix);
        EXPECT_EQ(prepared.transformType, slow.transformType);
        ExpectBoundsNear(prepared.worldAABB, slow.worldAABB);
        ExpectBoundsNear(prepared.localAABB, slow.localAABB);
    }
}

TEST_F(SkinnedMeshUpdateTest, BoundsWithoutAnyValidBoneBoxKeepThePreviousBounds)
{
    SkinnedFigure figure = MakeFigure({-1, 0});
    figure.renderer->SetUpdateWhenOffscreen(true);
    UpdateFrame(1);
    const uint32_t slot = static_cast<uint32_t>(figure.renderer->GetManagerSlot());
    ASSERT_NE(Manager().GetPrepared(slot), nullptr);
    TransformInfo info = figure.renderer->GetRendererData().transformInfo;
    // Marker boxes, different from each other and from the scene entry's, so that a box
    // overwritten or copied into the wrong place shows up.
    info.worldAABB = AABB(Vector3f(7, 7, 7), Vector3f(1, 1, 1));
    info.localAABB = AABB(Vector3f(3, 3, 3), Vector3f(2, 2, 2));
    // Every vertex bound to nothing: each bone's box is empty.
    std::vector<BoneWeights4> weights(figure.mesh->GetVertexCount(), BoneWeights4{{0, 0, 0, 0}, {0, 0, 0, 0}});
    figure.mesh->SetBoneWeights(weights.data(), static_cast<uint32_t>(weights.size()));
    // The record from the first update was built with the old weights. It has to be dropped and
    // prepared again before the empty boxes count.
    Manager().InvalidateRenderer(*figure.renderer);
    Manager().PrepareDirtyRenderers();
    const PreparedSkinnedRenderer* record = Manager().GetPrepared(slot);
    ASSERT_NE(record, nullptr);
    // A record exists but lists no bone boxes. That is the case under test, as opposed to having
    // no record at all.
    ASSERT_EQ(record->boundsCount, 0u);
    AABB sceneEntry(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    // With no box to merge, neither the info nor the scene entry may be written. An empty union
    // stored here would replace usable bounds with meaningless ones.
    Manager().UpdateRendererTransform(*figure.renderer, info, &sceneEntry);
    EXPECT_EQ(info.worldAABB, AABB(Vector3f(7, 7, 7), Vector3f(1, 1, 1)));
    EXPECT_EQ(info.localAABB, AABB(Vector3f(3, 3, 3), Vector3f(2, 2, 2)));
    EXPECT_EQ(sceneEntry, AABB(Vector3f(9, 9, 9), Vector3f(9, 9, 9)));
}
} // namespace

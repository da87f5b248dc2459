/*
 * Drives mesh renderers through the per-frame transform update and checks the records it leaves
 * behind. Each test builds objects with a mesh, moves or toggles them, runs an update under a
 * chosen frame number, and then reads the renderer's TransformInfo and, in several tests, its box
 * in the renderer scene. The frame number is an input of its own: running twice with one number
 * stands for two updates within a frame, which decides whether the previous matrix moves on. The
 * update system, the renderer scene and the registered count are reached through global accessors,
 * so expectations are tied to the renderers a test made itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Graphics/Mesh/MeshRenderer/Tests/MeshRendererTestSupport.h"
#include "Runtime/Graphics/RendererUpdates/RendererTransformUpdates.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class MeshRendererUpdateTest : public MeshRendererTest
{
protected:
    // Both components exist before the mesh is set on the filter, so the renderer learns of its
    // mesh through the filter and not at creation. The tests need a renderer that is already in
    // the scene, which the expectation confirms before it is handed out.
    MeshRenderer& NewRenderer(Mesh& mesh, GameObject& gameObject)
    {
        MeshFilter& filter = Add<MeshFilter>(gameObject);
        MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
        filter.SetMesh(&mesh);
        EXPECT_TRUE(renderer.IsInScene());
        return renderer;
    }
    // The context value has to be set before UpdateAll, because it is the number that ends up in
    // frameStamp and that tells a new frame from a repeated update.
    static void UpdateFrame(uint32_t frame)
    {
        GetRendererTypeUpdates().SetContextValue(frame);
        GetRendererTypeUpdates().UpdateAll(nullptr);
    }
    // Compares with an absolute tolerance, which suits the small values used with it. Where
    // coordinates reach 1e4 or exact bits matter, the tests compare bytes instead.
    static void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual.m_Data[i], expected.m_Data[i], 1e-5f) << "element " << i;
    }
};

TEST_F(MeshRendererUpdateTest, WorldBoundsAreTheLocalBoundsThroughTheWorldMatrix)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = MakeTestChild(parent, "Child");
    Mesh& mesh = NewTwoPartMesh();
    MeshRenderer& renderer = NewRenderer(mesh, child);
    // A quarter turn about z, a non-uniform scale and a translation split
    // over parent and child.
    parent.GetTransform().SetLocalPosition(Vector3f(10, 0, 30));
    // The parent has neither turn nor scale, so the two translations simply add up to (10, 20,
    // 30). The turn and scale set next are the child's own and do not act on its position.
    child.GetTransform().SetLocalPosition(Vector3f(0, 20, 0));
    // The angle is a rounded half pi, so the matrix elements that should be zero can come out
    // slightly off. That is why the boxes below are compared with a tolerance.
    child.GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 1.5707963f), 0));
    child.GetTransform().SetLocalScale(Vector3f(2, 3, 4));
    UpdateFrame(7);

    const TransformInfo& info = renderer.GetRendererData().transformInfo;
    ExpectMatrixNear(info.worldMatrix, child.GetTransform().GetLocalToWorldMatrix());
    // Local bounds: centre (2, 1, 0), extents (2, 1, 0). Columns (0, 2, 0),
    // (-3, 0, 0), (0, 0, 4): centre (10 - 3, 20 + 4, 30), extents
    // |col 0| * 2 + |col 1| * 1.
    EXPECT_NEAR(info.worldAABB.GetCenter().x, 7.0f, 1e-5f);
    EXPECT_NEAR(info.worldAABB.GetCenter().y, 24.0f, 1e-5f);
    EXPECT_NEAR(info.worldAABB.GetCenter().z, 30.0f, 1e-5f);
    EXPECT_NEAR(info.worldAABB.GetExtent().x, 3.0f, 1e-5f);
    EXPECT_NEAR(info.worldAABB.GetExtent().y, 4.0f, 1e-5f);
    // The mesh is flat in z, so the scale of 4 on that axis multiplies an extent of zero.
    EXPECT_NEAR(info.worldAABB.GetExtent().z, 0.0f, 1e-5f);
    EXPECT_EQ(info.transformType, static_cast<uint32_t>(kNonUniformScaleTransform));
    // The scene keeps its boxes in an array indexed by the renderer's scene handle. Both copies
    // must hold the same result, so they are compared exactly and not within a tolerance.
    const AABB& sceneBounds = GetRendererScene().GetBounds()[renderer.GetRendererSceneHandle()];
    EXPECT_EQ(sceneBounds.GetCenter(), info.worldAABB.GetCenter()) << "the scene's box follows";
    EXPECT_EQ(sceneBounds.GetExtent(), info.worldAABB.GetExtent());
}

TEST_F(MeshRendererUpdateTest, ThePreviousMatrixIsTheNewOneOnEntryThenLagsAFrame)
{
    GameObject& gameObject = NewGameObject();
    Mesh& mesh = NewTwoPartMesh();
    MeshRenderer& renderer = NewRenderer(mesh, gameObject);
    Transform& transform = gameObject.GetTransform();
    transform.SetLocalPosition(Vector3f(1, 0, 0));
    UpdateFrame(3);
    // Held by reference, so the later checks read the record as each update leaves it, including
    // after the renderer has left and re-entered the scene.
    const TransformInfo& info = renderer.GetRendererData().transformInfo;
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(1, 0, 0));
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), Vector3f(1, 0, 0)) << "first update after entering the scene";
    EXPECT_EQ(info.frameStamp, 3u);
    EXPECT_EQ(renderer.GetLastTransformUpdateFrame(), 3);

    transform.SetLocalPosition(Vector3f(2, 0, 0));
    // A new frame number makes the matrix of frame 3, at x = 1, the previous one before the new
    // matrix at x = 2 is stored.
    UpdateFrame(4);
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(2, 0, 0));
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), Vector3f(1, 0, 0));
    EXPECT_EQ(info.frameStamp, 4u);

    // A second move within the frame keeps the frame's previous matrix.
    transform.SetLocalPosition(Vector3f(5, 0, 0));
    // The frame number is repeated on purpose. An update that took the current matrix as the
    // previous one regardless of the frame would leave x = 2 in prevWorldMatrix here, where 1 is
    // expected.
    UpdateFrame(4);
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(5, 0, 0));
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), Vector3f(1, 0, 0));

    // Leaving and entering the scene starts afresh.
    renderer.SetEnabled(false);
    // Without the fresh start, frame 5 would report the matrix from before the renderer was
    // disabled, at x = 5, as the previous one. Re-entry makes both matrices the new one at x = 6,
    // so no motion is recorded across the gap.
    renderer.SetEnabled(true);
    transform.SetLocalPosition(Vector3f(6, 0, 0));
    UpdateFrame(5);
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), Vector3f(6, 0, 0));
}

TEST_F(MeshRendererUpdateTest, BoundsChangesAreRecomputedBeforeTheNextUpdateAndOnDemand)
{
    GameObject& gameObject = NewGameObject();
    gameObject.GetTransform().SetLocalPosition(Vector3f(0, 0, 5));
    Mesh& mesh = NewTwoPartMesh();
    MeshRenderer& renderer = NewRenderer(mesh, gameObject);
    // Settles the record first: the local centre (2, 1, 0) moved by (0, 0, 5) gives (2, 1, 5).
    // From here on the transform stays put, so a later change of the box can come from the mesh
    // alone.
    UpdateFrame(1);
    EXPECT_EQ(renderer.GetRendererData().transformInfo.worldAABB.GetCenter(), Vector3f(2, 1, 5));

    // A new local box marks the renderer; the single refresh brings it up
    // to date.
    const Vector3f shifted[6] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 1, 0),
                                 Vector3f(4, 0, 0), Vector3f(5, 0, 0), Vector3f(4, 2, 0)};
    // The six positions span x from 1 to 5 and y from 0 to 2, so the new local centre is (3, 1,
    // 0), which becomes (3, 1, 5) in the world.
    mesh.SetVertices(shifted, 6);
    mesh.RecalculateBounds();
    // Refreshes this one renderer without running the whole frame's update, the way a caller would
    // that needs its box right away. The frame number is still 1.
    GetRendererTypeUpdates().UpdateRenderer(renderer, nullptr);
    EXPECT_EQ(renderer.GetRendererData().transformInfo.worldAABB.GetCenter(), Vector3f(3, 1, 5));
    EXPECT_TRUE(GetRendererTypeUpdates().IsRendererUpToDate(renderer));
}
TEST_F(MeshRendererUpdateTest, BatchedRenderersFollowTheirBatchRootOrTheIdentityTransform)
{
    GameObject& root = NewGameObject("BatchRoot");
    root.GetTransform().SetLocalPosition(Vector3f(0, 10, 0));
    GameObject& elsewhere = NewGameObject("Elsewhere");
    elsewhere.GetTransform().SetLocalPosition(Vector3f(5, 0, 0));
    GameObject& unloadedRoot = NewGameObject("UnloadedRoot");
    unloadedRoot.GetTransform().SetLocalPosition(Vector3f(7, 0, 0));
    Mesh& mesh = NewTwoPartMesh();

    // These renderers get their mesh by instance ID and have no filter. Their own objects sit away
    // from the origin, so using the wrong transform would show up in the results.
    BatchedTestMeshRenderer& inOther = Add<BatchedTestMeshRenderer>(elsewhere);
    inOther.SetMeshID(mesh.GetInstanceID());
    inOther.SetBatch(&root.GetTransform(), 1, 1);
    BatchedTestMeshRenderer& noRoot = Add<BatchedTestMeshRenderer>(unloadedRoot);
    noRoot.SetMeshID(mesh.GetInstanceID());
    noRoot.SetBatch(nullptr, 0, 2);
    // A lower bound and not an exact count, since the number covers every registered renderer and
    // not just the two made here.
    EXPECT_GE(MeshRenderer::GetRegisteredCount(), 2) << "the deferred list has room for both";
    UpdateFrame(20);

    // The renderer moved in its own hierarchy, its root in another: the
    // finishing pass placed it in the root's space.
    const TransformInfo& batched = inOther.GetRendererData().transformInfo;
    EXPECT_EQ(batched.worldMatrix.GetPosition(), Vector3f(0, 10, 0));
    // The batch's local box is centred at (3.5, 1, 0), not at the whole mesh's (2, 1, 0), and the
    // root adds (0, 10, 0). Had the renderer's own position (5, 0, 0) been used, x would be 8.5
    // and y 1.
    EXPECT_EQ(batched.worldAABB.GetCenter(), Vector3f(3.5f, 11, 0));
    EXPECT_EQ(GetRendererScene().GetBounds()[inOther.GetRendererSceneHandle()].GetCenter(), Vector3f(3.5f, 11, 0));
    // Without a loaded root the geometry is in world space already.
    EXPECT_EQ(noRoot.GetRendererData().transformInfo.worldMatrix.GetPosition(), Vector3f::zero);
    // The object's own position (7, 0, 0) must not show either: with it x would be 9. The box is
    // the whole mesh's local box unchanged.
    EXPECT_EQ(noRoot.GetRendererData().transformInfo.worldAABB.GetCenter(), Vector3f(2, 1, 0));
}

// Every renderer in the scene is its transform's listener for the update,
// wherever the transform's slot goes; the frame's update gives each moved
// renderer in the scene the matrix and boxes of its transform and leaves
// renderers out of the scene as they were.
TEST_F(MeshRendererUpdateTest, TheUpdateReachesTheRenderersOfMovedTransformsAcrossReparentingAndSceneChanges)
{
    // Listeners are registered per system, so a transform's slot and this handle together identify
    // the renderer that hears about its changes.
    const TransformChangeSystemHandle system = GetRendererTypeUpdates().GetSystem(kRendererMesh);
    Mesh& mesh = NewTwoPartMesh();
    GameObject& top = NewGameObject("Top");
    GameObject& middle = MakeTestChild(top, "Middle");
    GameObject& leaf = MakeTestChild(middle, "Leaf");
    GameObject& doomed = MakeTestChild(top, "Doomed");
    GameObject& other = NewGameObject("Other");
    GameObject& off = NewGameObject("Off");
    MeshRenderer& topRenderer = NewRenderer(mesh, top);
    MeshRenderer& middleRenderer = NewRenderer(mesh, middle);
    MeshRenderer& leafRenderer = NewRenderer(mesh, leaf);
    NewRenderer(mesh, doomed);
    MeshRenderer& offRenderer = NewRenderer(mesh, off);
    // Disabled before the first update, so this renderer is out of the scene for both updates
    // while its transform still moves.
    offRenderer.SetEnabled(false);
    middle.GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 0.5f), 0));
    leaf.GetTransform().SetLocalScale(Vector3f(1, 2, 3));
    // Brings the records up to date, so the differences seen after frame 2 come from the changes
    // below.
    UpdateFrame(1);

    // Within the next frame: the middle and its leaf move under another
    // root, whose arrays grow; the doomed renderer's slot is taken by a new
    // child that gets a renderer of its own; every root moves; a renderer
    // leaves the scene after its transform moved.
    middle.GetTransform().SetParent(&other.GetTransform(), kLocalPositionStays);
    for (int i = 0; i < 12; ++i)
        MakeTestChild(other, "Filler");
    // Taken while the object still exists, because it is needed for the comparison after the
    // object is destroyed.
    const TransformAccess doomedAccess = doomed.GetTransform().GetTransformAccess();
    ASSERT_TRUE(DestroyObjectChecked(&doomed));
    GameObject& newcomer = MakeTestChild(top, "Newcomer");
    // Fatal on failure, since the test would otherwise no longer cover a reused slot. A listener
    // left behind by the destroyed renderer would be found under this very slot.
    ASSERT_EQ(newcomer.GetTransform().GetTransformAccess(), doomedAccess) << "the fixture reuses the freed slot";
    top.GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    other.GetTransform().SetLocalPosition(Vector3f(-4, 0, 8));
    off.GetTransform().SetLocalPosition(Vector3f(0, 9, 0));
    leaf.GetTransform().SetLocalPosition(Vector3f(0, 0, 2));
    // The order matters: the leaf moves while it is still in the scene, so a change is already
    // pending when it leaves. The update must not deliver that change to it.
    leafRenderer.SetEnabled(false);
    MeshRenderer& newcomerRenderer = NewRenderer(mesh, newcomer);
    // Copied by value after the renderer left the scene and before the update, so the comparison
    // below covers what UpdateFrame(2) does and not what disabling does.
    const TransformInfo leafBefore = leafRenderer.GetRendererData().transformInfo;
    const TransformInfo offBefore = offRenderer.GetRendererData().transformInfo;
    UpdateFrame(2);

    for (MeshRenderer* renderer : {&topRenderer, &middleRenderer, &newcomerRenderer})
    {
        SCOPED_TRACE(renderer->GetGameObject().GetName());
        const TransformAccess access = renderer->GetTransform().GetTransformAccess();
        // The cast matters because converting to a base class can change the address, and the
        // listener is registered as a BaseRenderer.
        EXPECT_EQ(GetTransformChangeDispatch().GetSystemListener(access, system), static_cast<BaseRenderer*>(renderer));
        const TransformInfo& info = renderer->GetRendererData().transformInfo;
        const Matrix4x4f world = renderer->GetTransform().GetLocalToWorldMatrix();
        ExpectMatrixNear(info.worldMatrix, world);
        EXPECT_EQ(info.frameStamp, 2u);
        // The expected box is rebuilt from the record's local box and the transform's own matrix,
        // so the stored world box is not checked against the stored world matrix.
        const AABB expected = TransformRendererBounds(info.localAABB, world);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(info.worldAABB.GetCenter()[axis], expected.GetCenter()[axis], 1e-5f);
            EXPECT_NEAR(info.worldAABB.GetExtent()[axis], expected.GetExtent()[axis], 1e-5f);
        }
        const AABB& sceneBounds = GetRendererScene().GetBounds()[renderer->GetRendererSceneHandle()];
        EXPECT_EQ(sceneBounds.GetCenter(), info.worldAABB.GetCenter());
        EXPECT_EQ(sceneBounds.GetExtent(), info.worldAABB.GetExtent());
    }
    for (auto [renderer, before] : {std::pair{&leafRenderer, &leafBefore}, std::pair{&offRenderer, &offBefore}})
    {
        SCOPED_TRACE(renderer->GetGameObject().GetName());
        EXPECT_EQ(GetTransformChangeDispatch().GetSystemListener(renderer->GetTransform().GetTransformAccess(), system), nullptr);
        // Comparing the whole record's bytes also catches a changed stamp or previous matrix, for
        // instance a frameStamp that became 2 although the matrix stayed the same.
        EXPECT_EQ(0, std::memcmp(&renderer->GetRendererData().transformInfo, before, sizeof(TransformInfo))) << "out of the scene";
    }
}

// A renderer on a hierarchy's root gets the very bits the hierarchy's own
// composition gives: the world matrix of CalculateGlobalMatrix (its fourth
// row's zeros +0 under a negative scale too), the box of
// TransformRendererBounds through that matrix in its record and in the
// scene, and the previous matrix of the frame rules; a child of the same
// root beside it takes the same composition through its parent.
TEST_F(MeshRendererUpdateTest, ARootRenderersRecordsAreBitForBitThoseOfItsHierarchysComposition)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        Vector3f euler;
        Vector3f scale;
        uint32_t type;
    };
    // The type follows from the scale. Equal factors other than 1 are uniform, and an odd number
    // of negative factors adds the odd-negative flag. So (2, 3, -4) carries both the non-uniform
    // and the odd-negative flag, while (-1, -1, -1) has unit length on each axis and carries the
    // odd-negative flag alone.
    const Case cases[] = {
        {"unit scale, no turn", Vector3f(3, -2, 7), Vector3f(0, 0, 0), Vector3f(1, 1, 1), kNoScaleTransform},
        {"turned, uniform scale", Vector3f(0.1f, 0.2f, 0.3f), Vector3f(0.3f, -1.1f, 2.5f), Vector3f(2.5f, 2.5f, 2.5f),
         kUniformScaleTransform},
        {"turned, non-uniform scale", Vector3f(-40, 12.5f, 0.001f), Vector3f(1.2f, 0.7f, -0.4f), Vector3f(0.5f, 3, 7),
         kNonUniformScaleTransform},
        {"one axis mirrored", Vector3f(1e4f, -1e4f, 5), Vector3f(-0.6f, 0.2f, 0.9f), Vector3f(2, 3, -4),
         kNonUniformScaleTransform | kOddNegativeScaleTransform},
        {"every axis mirrored", Vector3f(0, 0, 0), Vector3f(2.0f, 1.0f, 0.5f), Vector3f(-1, -1, -1),
         kOddNegativeScaleTransform},
        {"flattened", Vector3f(5, 6, 7), Vector3f(0.9f, 0.0f, 1.3f), Vector3f(0, 2, 1), kNonUniformScaleTransform},
    };
    Mesh& mesh = NewTwoPartMesh();
    // Runs on through the rows so that no row reuses an earlier row's number. The first row
    // updates in frames 41, 42 and 42, the second in 43, 44 and 44.
    uint32_t frame = 40;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        GameObject& root = NewGameObject("Root");
        GameObject& child = MakeTestChild(root, "Child");
        MeshRenderer& rootRenderer = NewRenderer(mesh, root);
        MeshRenderer& childRenderer = NewRenderer(mesh, child);
        Transform& transform = root.GetTransform();
        // A translation alone adds no scale, so the child is expected to have the same
        // transformType as its root.
        child.GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
        // The first update after entering the scene, a later frame's and a
        // second one within that frame.
        const Matrix4x4f* previous = nullptr;
        Matrix4x4f last;
        for (int step = 0; step < 3; ++step)
        {
            // The shifts are 0, 0.75 and 1.5, so each step after the first changes both position
            // and turn, and a stale matrix cannot pass for the new one.
            const float shift = static_cast<float>(step) * 0.75f;
            transform.SetLocalPosition(row.position + Vector3f(shift, 0, -shift));
            transform.SetLocalRotation(EulerToQuaternion(row.euler + Vector3f(0, shift, 0), 0));
            transform.SetLocalScale(row.scale);
            if (step < 2)
                ++frame;
            UpdateFrame(frame);
            for (MeshRenderer* renderer : {&rootRenderer, &childRenderer})
            {
                SCOPED_TRACE(testing::Message() << renderer->GetGameObject().GetName() << ", step " << step);
                const TransformAccess access = renderer->GetTransform().GetTransformAccess();
                const TransformInfo& info = renderer->GetRendererData().transformInfo;
                const Matrix4x4f world = CalculateGlobalMatrix(*access.hierarchy, access.index);
                const AABB box = TransformRendererBounds(info.localAABB, world);
                // Bytes are compared because float equality treats -0 and +0 as equal, and the
                // sign of the zeros in the fourth row is part of what is tested.
                EXPECT_EQ(0, std::memcmp(&info.worldMatrix, &world, sizeof(world))) << "world matrix";
                EXPECT_EQ(0, std::memcmp(&info.worldAABB, &box, sizeof(box))) << "world box";
                EXPECT_EQ(0, std::memcmp(&GetRendererScene().GetBounds()[renderer->GetRendererSceneHandle()], &box, sizeof(box)))
                    << "the scene's box";
                EXPECT_EQ(info.frameStamp, frame);
                EXPECT_EQ(info.transformType, row.type);
                // The previous matrix is tracked for the root alone; the child's checks end here.
                if (renderer != &rootRenderer)
                    continue;
                // Entering: the new matrix; then the last frame's, kept
                // through a second update within a frame.
                const Matrix4x4f& expectedPrevious = previous == nullptr ? world : *previous;
                EXPECT_EQ(0, std::memcmp(&info.prevWorldMatrix, &expectedPrevious, sizeof(Matrix4x4f))) << "previous matrix";
                // Stored at step 0 and then left alone. Step 1 must report this matrix as the
                // previous one, and step 2, being in the same frame as step 1, must still report
                // it. The copy is needed because world ends with this pass of the loop.
                if (step == 0)
                {
                    last = world;
                    previous = &last;
                }
            }
        }
    }
}

TEST_F(MeshRendererUpdateTest, RenderersInTheSceneAreCounted)
{
    // The count spans all registered renderers, so the test works with differences from this
    // starting value.
    const int32_t before = MeshRenderer::GetRegisteredCount();
    GameObject& gameObject = NewGameObject();
    Mesh& mesh = NewTwoPartMesh();
    MeshRenderer& renderer = NewRenderer(mesh, gameObject);
    EXPECT_EQ(MeshRenderer::GetRegisteredCount(), before + 1);
    renderer.SetEnabled(false);
    EXPECT_EQ(MeshRenderer::GetRegisteredCount(), before);
}
} // namespace

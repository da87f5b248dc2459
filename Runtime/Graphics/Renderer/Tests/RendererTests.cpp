/*
 * Checks a renderer's own record and how its setters reach the scene, the sorting key, the
 * property sheets and the render nodes. The tests drive renderers made by the fixture and compare
 * packed values as whole numbers, so a changed default or bit position shows up here. The scene
 * tests rest on one rule: a renderer has a node only while it is enabled, visible and on an active
 * game object, and an addition waits while the scene is locked. The sheet and node tests count
 * references, and a reference taken by a test is released before it ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Renderer/Tests/RendererTestSupport.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
TEST_F(RendererTest, NewRendererRecordAndFields)
{
    TestSceneRenderer& renderer = MakeRenderer();
    const RendererData& data = renderer.GetRendererData();
    // Mesh type, cast and receive shadows, per-object motion, both probe
    // usages 1, dynamic occludee.
    EXPECT_EQ(data.flags, 1u | 0x40540u | (1u << 13) | (1u << 15));
    // Each half of the key is a signed 16-bit value plus 0x8000, the layer in the high half and
    // the order in the low one, so layer 0 and order 0 give 0x80008000.
    EXPECT_EQ(data.sortingKey, 0x80008000u);
    EXPECT_EQ(data.lightmapIndex, 0xFFFF);
    EXPECT_EQ(data.lightmapST, Vector4f(1, 1, 0, 0));
    EXPECT_TRUE(renderer.GetEnabled());
    EXPECT_TRUE(renderer.HasEnabledFlag());
    EXPECT_TRUE(renderer.GetVisibleFlag());
    EXPECT_EQ(renderer.GetMaterialCount(), 0);
    EXPECT_EQ(renderer.GetSortingOrder(), 0);
    EXPECT_TRUE(renderer.IsDerivedFrom<Renderer>());

    // Resetting a renderer (as adding it to a game object does) leaves one
    // material slot: a new renderer's is empty, a used one keeps its first.
    renderer.ResetExtra();
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0), kInstanceIDNone);
    renderer.SetMaterialCount(3);
    // The material's ID comes first and the slot second: ID 7 goes into slot 0, which is the slot
    // the reset keeps.
    renderer.SetMaterial(7, 0);
    renderer.ResetExtra();
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0), 7);
}

TEST_F(RendererTest, SceneMembershipFollowsEnabledVisibleAndActive)
{
    // The locked field holds back additions while the flags are being set; inScene is the state
    // expected once the lock is gone. Only the two rows with enabled, visible and active all true
    // end in the scene.
    struct Case
    {
        bool enabled;
        bool visible;
        bool active;
        bool locked;
        bool inScene;
    };
    const Case cases[] = {
        {true, true, true, false, true},   {false, true, true, false, false},   {true, false, true, false, false},
        {true, true, false, false, false}, {false, false, false, false, false}, {true, true, true, true, true},
    };
    RendererScene& scene = GetRendererScene();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.enabled << c.visible << c.active << c.locked);
        TestSceneRenderer& renderer = MakeRenderer(c.active);
        // A renderer added to an active game object joined on its own; start
        // from outside the scene.
        renderer.SetEnabled(false);
        ASSERT_FALSE(renderer.IsInScene());
        // The lock comes after the removal above, so the only change left pending is the addition
        // that enabling asks for.
        if (c.locked)
            scene.SetPreventAddRemoveRenderer(true);
        // Visibility is set while the renderer is still disabled, so that enabling it is the step
        // that decides on membership.
        renderer.SetVisibleFlag(c.visible);
        renderer.SetEnabled(c.enabled);
        if (c.locked)
        {
            // Deferred: outside the scene until the lock goes and the scene
            // replays the addition.
            EXPECT_FALSE(renderer.IsInScene());
            EXPECT_EQ(scene.GetPendingAdditionCount(), 1u);
            scene.SetPreventAddRemoveRenderer(false);
            scene.ApplyPendingAddRemoveNodes();
        }
        EXPECT_EQ(renderer.IsInScene(), c.inScene);
        if (c.inScene)
        {
            // The renderer's handle is its index in the scene's node array, valid only while it is
            // in the scene.
            const SceneNode& node = scene.GetNodes()[renderer.GetRendererSceneHandle()];
            EXPECT_EQ(node.renderer, static_cast<BaseRenderer*>(&renderer));
            EXPECT_EQ(node.flags & kSceneNodeCastShadowsMask, 1u << kSceneNodeCastShadowsShift);
            EXPECT_EQ(node.dynamicOccludee, 1);
            EXPECT_EQ(renderer.GetLastTransformUpdateFrame(), -1);
        }
        // Renderers of earlier cases live until teardown, so each has to leave here for the node
        // count to be 0 in every round.
        renderer.SetEnabled(false);
        EXPECT_FALSE(renderer.IsInScene());
        EXPECT_EQ(scene.GetNodeCount(), 0u);
    }
}

TEST_F(RendererTest, DeactivatingTheGameObjectAndDisablingASeenRendererLeaveTheScene)
{
    RendererScene& scene = GetRendererScene();
    TestSceneRenderer& renderer = MakeRenderer();
    ASSERT_TRUE(renderer.IsInScene());
    // Stands in for a camera seeing the renderer, so that there is a visible bit for the removal
    // to clear.
    renderer.BecameVisible();
    EXPECT_NE(renderer.GetFlags() & kRendererVisibleFlag, 0u);
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_EQ(scene.GetNodeCount(), 0u);
    // Leaving the scene while seen is becoming invisible.
    EXPECT_EQ(renderer.GetFlags() & kRendererVisibleFlag, 0u);

    renderer.SetEnabled(true);
    ASSERT_TRUE(renderer.IsInScene());
    // The enabled flag stays set here: the game object's state alone takes the renderer out, and
    // activating it brings the renderer back without another SetEnabled.
    renderer.GetGameObject().Deactivate(kNormalDeactivate);
    EXPECT_FALSE(renderer.IsInScene());
    renderer.GetGameObject().Activate();
    EXPECT_TRUE(renderer.IsInScene());
}

TEST_F(RendererTest, MaterialCountKeepsTheStaticBatchWithinIt)
{
    TestSceneRenderer& renderer = MakeRenderer();
    renderer.SetMaterialCount(4);
    renderer.SetMaterial(11, 3);
    renderer.GetStaticBatchInfo() = StaticBatchInfo{1, 3};
    // The same count changes nothing, not even an oversized batch.
    renderer.GetStaticBatchInfo().subMeshCount = 9;
    renderer.SetMaterialCount(4);
    EXPECT_EQ(renderer.GetStaticBatchInfo().subMeshCount, 9);
    // The limit is the material count itself, 4, not what is left after firstSubMesh: a count of 9
    // starting at 1 becomes 4, not 3.
    renderer.CheckConsistency();
    EXPECT_EQ(renderer.GetStaticBatchInfo().subMeshCount, 4);

    // Shrinking from 4 to 2 drops the material in slot 3 and lowers the batch count to 2, while
    // firstSubMesh keeps its 1.
    renderer.SetMaterialCount(2);
    EXPECT_EQ(renderer.GetMaterialCount(), 2);
    EXPECT_EQ(renderer.GetStaticBatchInfo().subMeshCount, 2);
    EXPECT_EQ(renderer.GetStaticBatchInfo().firstSubMesh, 1);
    // Growing again revives nothing: slot 3 reads none instead of its earlier 11, and the batch
    // count stays 2.
    renderer.SetMaterialCount(5);
    EXPECT_EQ(renderer.GetMaterial(3), kInstanceIDNone);
    EXPECT_EQ(renderer.GetStaticBatchInfo().subMeshCount, 2);

    renderer.ClearStaticBatchInfo();
    EXPECT_EQ(renderer.GetStaticBatchInfo().subMeshCount, 0);
    EXPECT_EQ(renderer.GetStaticBatchInfo().firstSubMesh, 0);
}

TEST_F(RendererTest, MaterialIndexOutsideTheListReadsNoneAndRefusesWrites)
{
    TestSceneRenderer& renderer = MakeRenderer();
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(7, 1);
    EXPECT_EQ(renderer.GetMaterial(1), 7);
    EXPECT_EQ(renderer.GetMaterialInstanceID(1), 7);
    // With two materials the valid indices are 0 and 1, so 2 and -1 test both ends. Reads outside
    // answer none without touching the list.
    EXPECT_EQ(renderer.GetMaterial(2), kInstanceIDNone);
    EXPECT_EQ(renderer.GetMaterial(-1), kInstanceIDNone);
    {
        LogCapture capture;
        renderer.SetMaterial(5, 2);
        renderer.SetMaterial(5, -1);
        // One error for each refused write; the list is neither grown nor changed, as the checks
        // below show.
        EXPECT_EQ(capture.Count(kLogTypeError, "Material index out of range of the renderer's materials"), 2u);
    }
    EXPECT_EQ(renderer.GetMaterialCount(), 2);
    EXPECT_EQ(renderer.GetMaterial(0), kInstanceIDNone);
}

TEST_F(RendererTest, SortingOrderAndLayerRewriteTheKey)
{
    TestSceneRenderer& renderer = MakeRenderer();
    renderer.SetSortingOrder(-1);
    renderer.SetSortingLayer(-1);
    // -1 plus 0x8000 is 0x7FFF in both halves. The offset makes signed values compare correctly as
    // unsigned ones, so -1 sorts before 0.
    EXPECT_EQ(renderer.GetRendererData().sortingKey, 0x7FFF7FFFu);
    renderer.SetSortingOrder(32767);
    renderer.SetSortingLayer(0);
    // Order 32767 plus 32768 is 0xFFFF, the largest low half, and does not carry into the layer's
    // half.
    EXPECT_EQ(renderer.GetRendererData().sortingKey, 0x8000FFFFu);
}

TEST_F(RendererTest, WritablePropertySheetIsPrivateAndClearedWithTheOthers)
{
    TestSceneRenderer& renderer = MakeRenderer();
    ShaderPropertySheet* sheet = renderer.GetWritablePropertySheet();
    ASSERT_NE(sheet, nullptr);
    // With the renderer as its sole holder, the sheet is handed out again without a copy.
    EXPECT_EQ(renderer.GetWritablePropertySheet(), sheet);
    // Shared with a node: writing makes a copy and lets the shared one go.
    sheet->AddRef();
    // The test's reference makes two holders. The renderer moves to a copy and gives up its
    // reference, which leaves the old sheet with a count of 1, the test's own.
    ShaderPropertySheet* copy = renderer.GetWritablePropertySheet();
    EXPECT_NE(copy, sheet);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release();
    renderer.ClearPropertySheets();
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr);
}
TEST_F(RendererTest, ReleasingTheCustomPropertiesLeavesASharingHolderItsSheet)
{
    TestSceneRenderer& renderer = MakeRenderer();
    renderer.ReleaseCustomProperties();
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr) << "nothing to release";
    ShaderPropertySheet* sheet = renderer.GetWritablePropertySheet();
    // Raises the count to 2, so the sheet outlives the renderer's release and its count can still
    // be read.
    sheet->AddRef();
    renderer.ReleaseCustomProperties();
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 1) << "the other holder's reference";
    sheet->Release();
    // The next write starts from an empty sheet of its own.
    EXPECT_NE(renderer.GetWritablePropertySheet(), nullptr);
    renderer.ClearPropertySheets();
}

TEST_F(RendererTest, FillRenderNodeWritesTheNodeAtTheContextsIndex)
{
    TestSceneRenderer& renderer = MakeRenderer();
    renderer.GetGameObject().SetLayer(6);
    ShaderPropertySheet* sheet = renderer.GetWritablePropertySheet();
    RenderNodeQueue queue(kMemDefault);
    PagedBuffer buffer(queue.GetPageAllocator());
    // Sized before the reference to node 1 is taken, since a later resize could move the nodes and
    // leave the reference dangling.
    queue.GetNodes().resize_initialized(2);
    RenderNode& node = queue.GetNode(1);
    // Leftover values from an earlier use of the node: the fill has to overwrite both, or the
    // queue would keep a callback that isn't this renderer's.
    node.drawCallback = reinterpret_cast<RenderNodeDrawCallback>(1);
    node.drawFlags = 3;

    // Fade 0.5, node index 1 and the page buffer. Index 1 rather than 0 shows that the fill
    // follows the context and doesn't just write the first node.
    const RenderNodeFillContext context{0.5f, 1, &buffer};
    EXPECT_EQ(renderer.FillRenderNode(queue, context), 1u);
    EXPECT_EQ(node.renderer, static_cast<BaseRenderer*>(&renderer));
    EXPECT_EQ(node.layer, 6);
    EXPECT_EQ(node.lodFade, 0.5f);
    EXPECT_EQ(node.instanceID, renderer.GetInstanceID());
    EXPECT_EQ(node.propertySheets, sheet);
    // The renderer holds one reference and the node another, which keeps the sheet alive while the
    // node is queued. Clearing the queue gives the node's back, and the count returns to 1.
    EXPECT_EQ(sheet->GetRefCount(), 2);
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
    // No light probes: usage 1 finds none, and the hint follows.
    EXPECT_EQ(node.lightProbeTetrahedron, -1);
    EXPECT_EQ(renderer.GetLightProbeSearchHint(), -1);
    EXPECT_EQ(node.drawCallback, nullptr);
    EXPECT_EQ(node.drawFlags, 0u);
    queue.Clear(false);
    EXPECT_EQ(sheet->GetRefCount(), 1);
}
} // namespace

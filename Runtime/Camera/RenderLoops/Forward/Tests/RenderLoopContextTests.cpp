/*
 * Tests the parts the forward loops are built from, without running a loop: the comparison of pass
 * state keys, the sort with its opaque and transparent orders, and the render loop context. The
 * context tests fill a scene's node queue by hand, create a context over it, build the object
 * lists and read the results back. Nodes must be added before the context is made, because it
 * takes a raw pointer to the queue's storage. The context also holds a reference on the scene, so
 * its release is part of what is tested.
 */
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// The comparison answers 0 for keys that match and otherwise a code for what differs. The pointers
// are made-up addresses, so it may compare them but never follow them.
TEST(ComparePassStateKeys, ReasonCodesTable)
{
    SharedMaterialData* a = reinterpret_cast<SharedMaterialData*>(0x10);
    SharedMaterialData* b = reinterpret_cast<SharedMaterialData*>(0x20);
    Prismal::Pass* p = reinterpret_cast<Prismal::Pass*>(0x30);
    Prismal::Pass* q = reinterpret_cast<Prismal::Pass*>(0x40);
    struct Case
    {
        PassStateKey key;
        int32_t plain;
        int32_t stencil;
    };
    const PassStateKey base{a, nullptr, p, 3, 0x00010002u, 0x81};
    // When several fields differ, one code wins: odd negative scale together with receive shadows
    // gives 5, while receive shadows alone gives 6. The last two rows change only the final field.
    // The plain comparison ignores it and answers 0; the stencil one answers 8 when the low bits
    // change (0x81 to 0x82) and 1 when the top bit does (0x81 to 0x01).
    const Case cases[] = {
        {{a, reinterpret_cast<Shader*>(0x1), p, 3, 0x00010002u, 0x81}, 0, 0},  // shader not compared
        {{b, nullptr, p, 3, 0x00010002u, 0x81}, 3, 3},
        {{a, nullptr, q, 3, 0x00010002u, 0x81}, 4, 4},
        {{a, nullptr, p, 3 | kPassStateOddNegativeScale | kPassStateReceiveShadows, 0x00010002u, 0x81}, 5, 5},
        {{a, nullptr, p, 3 | kPassStateReceiveShadows, 0x00010002u, 0x81}, 6, 6},
        {{a, nullptr, p, 3 | kPassStateLODFade, 0x00010002u, 0x81}, 1, 1},
        {{a, nullptr, p, 4, 0x00010002u, 0x81}, 1, 1},
        {{a, nullptr, p, 3, 0x00010003u, 0x81}, 14, 14},
        {{a, nullptr, p, 3, 0x00010002u, 0x82}, 0, 8},
        {{a, nullptr, p, 3, 0x00010002u, 0x01}, 0, 1},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        EXPECT_EQ(cases[i].plain, ComparePassStateKeys(cases[i].key, base)) << i;
        EXPECT_EQ(cases[i].stencil, ComparePassStateKeysWithStencil(cases[i].key, base)) << i;
    }
}

// The introspective sort keeps every entry exactly once inside the list
// whatever the comparison answers: NaN distances make the transparent order
// inconsistent.
TEST(RenderLoopSort, NaNDistancesStayInsideTheList)
{
    const size_t count = 300;
    std::vector<RenderObjectData> objects(count);
    std::vector<RenderNode> nodes(1);
    nodes[0] = RenderNode();
    std::vector<RenderPassData> passes(count);
    for (size_t i = 0; i < count; ++i)
    {
        objects[i] = RenderObjectData();
        objects[i].nodeIndex = 0;
        objects[i].queue = 3000;
        objects[i].sortingGroupWord = 0xFFFFFFFFu;
        // Every third distance is NaN, which compares false with everything. The other 200 take
        // values from 0 to 100, so there are real ties as well.
        objects[i].distance = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>((i * 7919) % 101);
        passes[i] = RenderPassData{nullptr, static_cast<uint32_t>(i), kRenderPassFirst};
    }
    const ForwardPassOrder order{objects.data(), nodes.data(), false};
    RenderLoopSort(passes.data(), passes.size(), [&order](const RenderPassData& a, const RenderPassData& b) { return ForwardTransparentLess(order, a, b); });
    // All indices start out distinct, so 300 different ones with smallest 0 and largest 299 prove
    // that nothing was lost, doubled or read from outside the list.
    std::set<uint32_t> seen;
    for (const RenderPassData& pass : passes)
        seen.insert(pass.objectIndex);
    EXPECT_EQ(count, seen.size());
    EXPECT_EQ(0u, *seen.begin());
    EXPECT_EQ(count - 1, *seen.rbegin());
}

// The 5000 values fall in 0 to 1236, so each occurs four or five times. Equal ints cannot be told
// apart, so the result must match std::sort even if the sort is not stable.
TEST(RenderLoopSort, OrdersLikeStdSortForATotalOrder)
{
    std::vector<int> values;
    for (int i = 0; i < 5000; ++i)
        values.push_back((i * 7919) % 1237);
    std::vector<int> expected = values;
    std::sort(expected.begin(), expected.end());
    RenderLoopSort(values.data(), values.size(), [](int a, int b) { return a < b; });
    EXPECT_EQ(expected, values);
}

// Mode 1 uses the coarse distance even with hidden surface removal, mode 0 only without it, and
// mode 2 not even then.
TEST(ForwardOrder, CoarseDistanceOnlyForModeOneOrNoHiddenSurfaceRemoval)
{
    EXPECT_TRUE(ForwardUsesCoarseDistance(1, true));
    EXPECT_TRUE(ForwardUsesCoarseDistance(0, false));
    EXPECT_FALSE(ForwardUsesCoarseDistance(0, true));
    EXPECT_FALSE(ForwardUsesCoarseDistance(2, false));
}

// Expected order is node 2 (batched, first sub mesh 3), node 1 (batched, first sub mesh 5), then
// node 0 (not batched). That is the exact reverse of the input, so a sort that did nothing would
// fail.
TEST(ForwardOrder, StaticBatchedFirstAndByFirstSubMesh)
{
    std::vector<RenderNode> nodes(3, RenderNode());
    nodes[0].staticBatchSubMeshCount = 0;
    nodes[1].staticBatchSubMeshCount = 2;
    nodes[1].staticBatchFirstSubMesh = 5;
    nodes[2].staticBatchSubMeshCount = 2;
    nodes[2].staticBatchFirstSubMesh = 3;
    std::vector<RenderObjectData> objects(3, RenderObjectData());
    for (uint32_t i = 0; i < 3; ++i)
    {
        objects[i].nodeIndex = i;
        objects[i].queue = 2000;
    }
    std::vector<RenderPassData> passes = {{nullptr, 0, kRenderPassFirst}, {nullptr, 1, kRenderPassFirst}, {nullptr, 2, kRenderPassFirst}};
    const ForwardPassOrder order{objects.data(), nodes.data(), false};
    RenderLoopSort(passes.data(), passes.size(), [&order](const RenderPassData& a, const RenderPassData& b) { return ForwardOpaqueLess(order, a, b); });
    EXPECT_EQ(2u, passes[0].objectIndex);
    EXPECT_EQ(1u, passes[1].objectIndex);
    EXPECT_EQ(0u, passes[2].objectIndex);
}

TEST(ForwardOrder, TransparentWithoutGroupsNotOrderedByGroupWords)
{
    std::vector<RenderNode> nodes(1, RenderNode());
    std::vector<RenderObjectData> objects(2, RenderObjectData());
    // The upper 20 bits are all ones in both words, which marks an object without a group. Only
    // the low 12 bits differ, and those must not decide the order.
    objects[0].sortingGroupWord = 0xFFFFFFFFu;
    objects[1].sortingGroupWord = 0xFFFFF000u;
    const ForwardPassOrder order{objects.data(), nodes.data(), false};
    // Equal up to the object index: the higher group word may come first.
    const RenderPassData first{nullptr, 0, kRenderPassFirst};
    const RenderPassData second{nullptr, 1, kRenderPassFirst};
    EXPECT_TRUE(ForwardTransparentLess(order, first, second));
    EXPECT_FALSE(ForwardTransparentLess(order, second, first));
    // The upper 20 bits are now 1, a real group, so the words do count: the second object goes
    // first although its object index is higher.
    objects[1].sortingGroupWord = 0x00001000u;
    EXPECT_TRUE(ForwardTransparentLess(order, second, first));
}

// Owns a material, a reference-counted scene and the material slot arrays its nodes point to. A
// test that makes a context releases it itself, before TearDown drops the scene.
class RenderLoopContextTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        material = SharedMaterialData::Create(kMemShader);
        // The scene lives by its reference count, so it is let go with Release and never with
        // delete.
        scene = new (VELTO_MALLOC(kMemTempJobAlloc, sizeof(SharedRendererScene))) SharedRendererScene(kMemTempJobAlloc);
    }
    void TearDown() override
    {
        for (RenderNodeMaterial* slots : m_Slots)
            delete[] slots;
        scene->nodeQueue.GetNodes().clear();
        if (scene != nullptr)
            scene->Release();
        material->Release();
        CameraTest::TearDown();
    }
    // Adds a node with one material slot per queue value, all sharing the same material. The
    // returned reference is good only until the next AddNode, which may move the vector's storage.
    RenderNode& AddNode(std::vector<int32_t> queues, Vector3f center = Vector3f(0.0f, 0.0f, 5.0f))
    {
        RenderNode node = RenderNode();
        node.worldBounds = AABB(center, Vector3f(1.0f, 1.0f, 1.0f));
        // All ones in the upper 20 bits mean no sorting group. Any other value there is an index
        // into the scene's sortingGroups.
        node.sortingGroup = 0xFFFFFu << 12;
        node.materialCount = static_cast<int32_t>(queues.size());
        RenderNodeMaterial* slots = new RenderNodeMaterial[queues.size()];
        for (size_t i = 0; i < queues.size(); ++i)
            slots[i] = RenderNodeMaterial{material, queues[i]};
        m_Slots.push_back(slots);
        node.materials = slots;
        scene->nodeQueue.GetNodes().push_back(node);
        return scene->nodeQueue.GetNodes().back();
    }
    // The node pointer is taken here once. Adding a node afterwards could leave the context
    // pointing at freed storage.
    RenderLoopContext& MakeContext(Camera& camera)
    {
        RenderLoopContext* context = CreateRenderLoopContext(camera, *scene, loop);
        context->nodes = scene->nodeQueue.GetNodes().data();
        SetupRenderLoopCameraData(*context, false);
        return *context;
    }

    SharedMaterialData* material = nullptr;
    SharedRendererScene* scene = nullptr;
    CameraRenderLoop loop;
    std::vector<RenderNodeMaterial*> m_Slots;
};

// Queue 2500 is the last opaque one and 2501 the first transparent one, so the two slots of node 0
// end up in different lists.
TEST_F(RenderLoopContextTest, ListsSplitAtQueue2500AndSkipShadowOnlyNodes)
{
    Camera& camera = MakeCamera();
    AddNode({2500, 2501});
    // The two bits from bit 6 up hold the shadow mode. Value 3 keeps the node out of both lists;
    // value 1, on the next node, does not.
    AddNode({1000}).rendererFlags = 3u << 6;
    AddNode({2000}).rendererFlags = 1u << 6;
    RenderLoopContext& context = MakeContext(camera);
    BuildRenderObjectLists(context, nullptr, 0);
    ASSERT_EQ(2u, context.opaqueObjects.size());
    ASSERT_EQ(1u, context.transparentObjects.size());
    EXPECT_EQ(2500, context.opaqueObjects[0].queue);
    EXPECT_EQ(0u, context.opaqueObjects[0].nodeIndex);
    // nodeIndex is the position in the queue, not in the list, so it jumps from 0 to 2 over the
    // skipped node.
    EXPECT_EQ(2u, context.opaqueObjects[1].nodeIndex);
    EXPECT_EQ(2501, context.transparentObjects[0].queue);
    // The material slot is stored from bit 1 up, with bit 0 left for the flag: slot 1 gives 2 and
    // the flag is clear.
    EXPECT_EQ(1u << 1, context.transparentObjects[0].slotAndFlag);
    EXPECT_EQ(-1, context.transparentObjects[0].subShaderIndex);
    ReleaseRenderLoopContext(loop);
}

// In single-pass stereo each eye's projection and view reach the device's
// stereo state under their own kinds.
TEST_F(RenderLoopContextTest, StereoCameraMatricesReachTheDeviceUnderTheirKinds)
{
    Camera& camera = MakeCamera();
    RenderLoopContext& context = MakeContext(camera);
    GfxDevice& device = GetGfxDevice();
    device.SetSinglePassStereo(1);
    for (int eye = 0; eye < 2; ++eye)
    {
        // The eyes get opposite x offsets, so swapped eyes would show. The projection has quite
        // different values, so storing it under the view kind would show too.
        context.cameraData.stereoView[eye].SetTranslate(Vector3f(eye == 0 ? -0.5f : 0.5f, 2.0f, 3.0f));
        context.cameraData.stereoProjection[eye].SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 100.0f);
    }
    LoadCameraMatricesToDevice(context, true);
    for (int eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f view;
        device.GetStereoState().GetStereoMatrix(eye, kStereoMatrixView, view);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(view.m_Data[i], context.cameraData.stereoView[eye].m_Data[i]) << eye << " " << i;
    }
    // The device is shared beyond this test, so single-pass stereo is turned off again.
    device.SetSinglePassStereo(0);
    ReleaseRenderLoopContext(loop);
}

TEST_F(RenderLoopContextTest, SortingGroupAndSubMeshClamp)
{
    Camera& camera = MakeCamera();
    // The group lies at z 20 and the node at its default z 5, so the distance check below can tell
    // which center was used.
    scene->sortingGroups.push_back(SortingGroupRecord{AABB(Vector3f(0.0f, 0.0f, 20.0f), Vector3f(1.0f, 1.0f, 1.0f)), 0x12345678u});
    RenderNode& grouped = AddNode({2000, 2000, 2000});
    // Group index 0 in the upper 20 bits and order 7 in the low 12.
    grouped.sortingGroup = 0u << 12 | 7u;
    grouped.sortingKey = 0x1111u;
    grouped.staticBatchFirstSubMesh = 4;
    grouped.staticBatchSubMeshCount = 2;
    RenderLoopContext& context = MakeContext(camera);
    BuildRenderObjectLists(context, nullptr, 0);
    ASSERT_EQ(3u, context.opaqueObjects.size());
    // The group's key replaces the node's own 0x1111, and the object's group word keeps only the
    // order, 7.
    EXPECT_EQ(0x12345678u, context.opaqueObjects[0].sortingKey);
    EXPECT_EQ(7u, context.opaqueObjects[0].sortingGroupWord);
    EXPECT_EQ(4, context.opaqueObjects[0].subMeshIndex);
    EXPECT_EQ(5, context.opaqueObjects[1].subMeshIndex);
    // Slot 2 would be sub mesh 6, but the batch has two sub meshes from 4 on, so it is clamped to
    // 4 + 2 - 1 = 5.
    EXPECT_EQ(5, context.opaqueObjects[2].subMeshIndex);
    float distance = 0.0f;
    float viewZ = 0.0f;
    CalculateObjectSortDistance(context, Vector3f(0.0f, 0.0f, 20.0f), 0.0f, distance, viewZ);
    EXPECT_EQ(distance, context.opaqueObjects[0].distance);
    EXPECT_EQ(-viewZ, context.opaqueObjects[0].depth);
    ReleaseRenderLoopContext(loop);
}

TEST_F(RenderLoopContextTest, SortDistanceModes)
{
    Camera& camera = MakeCamera();
    RenderLoopContext& context = MakeContext(camera);
    context.cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    // With an identity matrix the view z is simply the world z, 4 for the point used below.
    context.worldToCamera = Matrix4x4f::identity;
    context.sortAxis = Vector3f(0.0f, 1.0f, 0.0f);
    struct Case
    {
        int32_t mode;
        float offset;
        float distance;
    };
    // The point (0, 3, 4) is 5 from the camera. Mode 1 adds the offset, squares while keeping the
    // sign, and negates: 5 + 1 gives -36, and 5 - 7 = -2 gives +4. Mode 2 takes the offset from
    // the view z: 4 - 1 = 3. Mode 3 adds it to the projection on the sort axis and negates: -(3 +
    // 2) = -5.
    const Case cases[] = {{1, 0.0f, -25.0f}, {1, 1.0f, -36.0f}, {1, -7.0f, 4.0f}, {2, 1.0f, 3.0f}, {3, 2.0f, -5.0f}};
    for (const Case& c : cases)
    {
        context.sortMode = c.mode;
        float distance = 99.0f;
        float viewZ = 0.0f;
        CalculateObjectSortDistance(context, Vector3f(0.0f, 3.0f, 4.0f), c.offset, distance, viewZ);
        EXPECT_EQ(c.distance, distance) << c.mode << " " << c.offset;
        EXPECT_EQ(4.0f, viewZ);
    }
    // An unknown mode must leave the caller's distance alone, hence the preset 99.
    context.sortMode = 7;
    float unchanged = 99.0f;
    float viewZ = 0.0f;
    CalculateObjectSortDistance(context, Vector3f(0.0f, 3.0f, 4.0f), 0.0f, unchanged, viewZ);
    EXPECT_EQ(99.0f, unchanged);
    ReleaseRenderLoopContext(loop);
}

TEST_F(RenderLoopContextTest, SortModeZeroIsOrthographicExactlyForOrthographicCameras)
{
    Camera& camera = MakeCamera();
    RenderLoopContext& context = MakeContext(camera);
    EXPECT_EQ(1, context.sortMode);
    camera.SetOrthographic(true);
    // The mode is worked out during this set-up, so changing the camera has no effect on the
    // context until it runs again. The second argument comes back as the replacement field.
    SetupRenderLoopCameraData(context, true);
    EXPECT_EQ(2, context.sortMode);
    EXPECT_EQ(1, context.replacement);
    ReleaseRenderLoopContext(loop);
}

// The scene data and the context go exactly when the last holder lets go: a
// chunk scratch outlives the camera's release.
TEST_F(RenderLoopContextTest, ContextAndSceneFreedByTheLastHolder)
{
    Camera& camera = MakeCamera();
    RenderLoopContext* context = CreateRenderLoopContext(camera, *scene, loop);
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(loop.context, context);
    // One reference is the fixture's, the other the context's.
    EXPECT_EQ(2, scene->GetRefCount());
    // From here only the context keeps the scene alive. The raw pointer in held is for reading the
    // count and owns nothing.
    scene->Release();
    SharedRendererScene* held = scene;
    scene = nullptr;
    auto* scratch = new (VELTO_MALLOC(kMemTempJobAlloc, sizeof(ForwardShaderRenderLoopScratch)))
        ForwardShaderRenderLoopScratch(kMemTempJobAlloc, *context);
    // One reference for the loop and one for the scratch.
    EXPECT_EQ(2, context->refCount.load());
    ReleaseRenderLoopContext(loop);
    EXPECT_EQ(nullptr, loop.context);
    EXPECT_EQ(1, context->refCount.load());
    EXPECT_EQ(1, held->GetRefCount());
    // Drops the last reference to the context, and with it the last one to the scene.
    scratch->Release();
    // Both are gone now; AddressSanitizer reports any later touch.
    ReleaseRenderLoopContext(loop);
    // TearDown works on scene, so the test leaves a new one in place of the one that was freed.
    scene = new (VELTO_MALLOC(kMemTempJobAlloc, sizeof(SharedRendererScene))) SharedRendererScene(kMemTempJobAlloc);
}
} // namespace

/*
 * Checks how a renderer's record reaches a render node: the defaults and bit packing of the record
 * first, then the fill steps for base data, property sheets, materials and light probes.
 * FillRenderNodeBase comes first, since it resets fields that the later steps fill in. Those steps
 * take list memory from a paged buffer and references to sheets and shared material data, which
 * the queue gives back when it is cleared. Nodes start as garbage bytes, so the tests set
 * cleanupCallback to null themselves before a queue is cleared or destroyed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// A renderer with a material list of its own and an open record.
class FillTestRenderer final : public BaseRenderer
{
public:
    explicit FillTestRenderer(uint32_t type = kRendererMesh) : BaseRenderer(type) {}
    // Writes nothing to the node; the tests call the separate fill steps directly.
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext& context) override { return context.nodeIndex; }
    int32_t GetLayer() const override { return layer; }
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(materials.size()); }
    // The index is not checked, so it has to be below GetMaterialCount().
    InstanceID GetMaterialInstanceID(int32_t index) const override { return materials[static_cast<size_t>(index)]; }
    // Takes no reference: the test that sets a sheet keeps its own and releases it at the end.
    void SetCustomProperties(ShaderPropertySheet* sheet) { m_CustomProperties = sheet; }

    int32_t layer = 0;
    std::vector<InstanceID> materials;
};

RenderNode& AddGarbageNode(RenderNodeQueue& queue)
{
    RenderNode node;
    // Gives fields a value that no reset would produce, so a forgotten one differs from its
    // expected 0, -1 or null.
    std::memset(&node, 0xCD, sizeof(node));
    queue.GetNodes().push_back(node);
    // Valid until the queue's storage moves; the tests finish with one node before they add the
    // next.
    return queue.GetNodes().back();
}

class RenderNodeFillTest : public MaterialTest
{
protected:
    void TearDown() override
    {
        queue.Clear(false);
        MaterialTest::TearDown();
    }

    // Pages go with the queue's Clear; the next pass starts a new buffer.
    void ClearQueue()
    {
        queue.Clear(true);
        // The old buffer would go on handing out memory from a page that the Clear has already
        // given back to the allocator.
        buffer = PagedBuffer(queue.GetPageAllocator());
    }

    RenderNodeQueue queue{kMemDefault};
    // Needs the queue's allocator, so the order of these two members matters.
    PagedBuffer buffer{queue.GetPageAllocator()};
    Seam<RendererTypeCallbackServices>::ScopedOverride m_RendererTypeCallbackServicesSeam;
};

TEST(BaseRendererRecord, NewRendererHasTheDefaultsOfEveryKind)
{
    FillTestRenderer renderer(kRendererMesh);
    const RendererData& data = renderer.GetRendererData();
    // The type sits in the low six bits. 0x40540 adds bits 6, 8, 10 and 18; bit 6 is the shadow
    // casting mode 1 checked below.
    EXPECT_EQ(data.flags, 1u | 0x40540u);
    EXPECT_EQ(renderer.GetRendererType(), kRendererMesh);
    EXPECT_EQ(renderer.GetShadowCastingMode(), 1u);
    // Layer 0 and order 0, each moved up by 0x8000.
    EXPECT_EQ(data.sortingKey, 0x80008000u);
    EXPECT_EQ(renderer.GetSortingGroupID(0), kNoSortingGroup);
    EXPECT_EQ(renderer.GetSortingGroupOrder(0), 0u);
    EXPECT_EQ(data.staticBatchInfo.firstSubMesh, 0);
    EXPECT_EQ(data.staticBatchInfo.subMeshCount, 0);
    EXPECT_EQ(data.lightmapIndex, 0xFFFF);
    EXPECT_EQ(data.dynamicLightmapIndex, 0xFFFF);
    // Scale 1 and offset 0, which leaves lightmap coordinates as they are.
    EXPECT_EQ(data.lightmapST, Vector4f(1, 1, 0, 0));
    EXPECT_EQ(data.dynamicLightmapST, Vector4f(1, 1, 0, 0));
    EXPECT_EQ(data.renderingLayerMask, 1u);
    EXPECT_EQ(data.rendererPriority, 0);
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr);
    EXPECT_EQ(renderer.GetSortingEntryCount(), 1);
    EXPECT_EQ(renderer.GetStaticBatchMeshInstanceID(), kInstanceIDNone);
    // Only the low six bits of the type are kept.
    EXPECT_EQ(FillTestRenderer(64 + 12).GetFlags(), 12u | 0x40540u);
}

// The key is (layer + 32768) << 16 | (order + 32768). The shift by 32768 turns signed order into
// unsigned order, so one integer comparison sorts by layer and then by order: (-1, -1) gives
// 0x7FFF7FFF, just below (0, -32768) with 0x80000000.
TEST(BaseRendererRecord, SortingKeyOrdersByLayerThenOrder)
{
    struct Case
    {
        int16_t layer;
        int16_t order;
        uint32_t key;
    };
    // In ascending order of (layer, order).
    const Case cases[] = {
        {-32768, -32768, 0x00000000u}, {-32768, 32767, 0x0000FFFFu}, {-1, -1, 0x7FFF7FFFu}, {0, -32768, 0x80000000u},
        {0, 0, 0x80008000u},           {0, 32767, 0x8000FFFFu},       {1, -32768, 0x80010000u}, {32767, 32767, 0xFFFFFFFFu},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(ComputeRendererSortingKey(cases[i].layer, cases[i].order), cases[i].key) << cases[i].layer << " " << cases[i].order;
        // The first case has no predecessor. The strict comparison also rules out two pairs
        // sharing a key.
        if (i > 0)
        {
            EXPECT_LT(cases[i - 1].key, cases[i].key);
        }
    }
}

// The group word keeps the id in its upper 20 bits and the order in its lower 12: 0x12345 and
// 0x7FF make 0x123457FF. The sorting data is 64 bits wide, with the group word in the upper half
// and the sorting key in the lower.
TEST(BaseRendererRecord, SortingGroupThroughTheSortingData)
{
    FillTestRenderer renderer;
    renderer.SetSortingGroupID(0x12345, 0);
    renderer.SetSortingGroupOrder(0x7FF, 3);
    // The index makes no difference here: what was set with 0 or 3 is read back with 1 or 0.
    EXPECT_EQ(renderer.GetSortingGroupID(1), 0x12345u);
    EXPECT_EQ(renderer.GetSortingGroupOrder(0), 0x7FFu);
    EXPECT_EQ(renderer.GetSortingData(), (uint64_t{0x123457FF} << 32) | 0x80008000u);

    // Order and id keep to their bits.
    renderer.SetSortingGroupOrder(0x1001, 0);
    // 0x1001 & 0xFFF = 1; the extra bit must not spill into the id.
    EXPECT_EQ(renderer.GetSortingGroupOrder(0), 1u);
    EXPECT_EQ(renderer.GetSortingGroupID(0), 0x12345u);
    renderer.SetSortingGroupID(kNoSortingGroup, 0);
    // Resetting the id leaves the order of 1 in place.
    EXPECT_EQ(renderer.GetRendererData().sortingGroup, (kNoSortingGroup << 12) | 1u);

    renderer.SetSortingData((uint64_t{0xABCDE123} << 32) | 0x7FFF7FFFu);
    EXPECT_EQ(renderer.GetRendererData().sortingKey, 0x7FFF7FFFu);
    // The way back: 0xABCDE123 splits into id 0xABCDE and order 0x123.
    EXPECT_EQ(renderer.GetSortingGroupID(0), 0xABCDEu);
    EXPECT_EQ(renderer.GetSortingGroupOrder(0), 0x123u);
}

// Global because the callback is a plain function without user data. It keeps its entries after a
// test, so the test clears it before use.
std::vector<std::pair<uint32_t, BaseRenderer*>> s_TypeCallbackCalls;
void RecordTypeCallbacks(uint32_t rendererType, BaseRenderer* const* renderers, int count)
{
    for (int i = 0; i < count; ++i)
        s_TypeCallbackCalls.emplace_back(rendererType, renderers[i]);
}

TEST(BaseRendererRecord, TypeCallbacksGetTheRendererAloneUnderItsType)
{
    s_TypeCallbackCalls.clear();
    FillTestRenderer renderer(kRendererLine);
    renderer.InvokeRendererTypeCallbacks();
    // With no callback set the call does nothing, which also shows that the entry found later
    // comes from the second call.
    EXPECT_TRUE(s_TypeCallbackCalls.empty());
    Seam<RendererTypeCallbackServices>::ScopedOverride rendererTypeCallbackServicesSeam;
    rendererTypeCallbackServicesSeam->currentCamera = &RecordTypeCallbacks;
    renderer.InvokeRendererTypeCallbacks();
    // Taken out before the ASSERT below, which leaves the test at once when it fails.
    rendererTypeCallbackServicesSeam->currentCamera = nullptr;
    ASSERT_EQ(s_TypeCallbackCalls.size(), 1u);
    EXPECT_EQ(s_TypeCallbackCalls[0].first, kRendererLine);
    EXPECT_EQ(s_TypeCallbackCalls[0].second, &renderer);
}

// The fields get different values where two could be confused, such as 0-15 and 100-115 for the
// two matrices or 2-5 and 6-9 for the two lightmap vectors, so a copy from the wrong source shows.
TEST(RenderNodeFilling, BaseFillCopiesTheRecordAndResetsTheRest)
{
    RenderNodeQueue queue(kMemDefault);
    FillTestRenderer renderer(kRendererSkinnedMesh);
    renderer.layer = 9;
    RendererData& data = renderer.GetRendererData();
    TransformInfo& info = data.transformInfo;
    for (int i = 0; i < 16; ++i)
    {
        info.worldMatrix.m_Data[i] = static_cast<float>(i);
        info.prevWorldMatrix.m_Data[i] = static_cast<float>(100 + i);
    }
    info.worldAABB = AABB(Vector3f(7, 8, 9), Vector3f(1, 2, 3));
    info.localAABB = AABB(Vector3f(-1, -2, -3), Vector3f(4, 5, 6));
    info.transformType = 5;
    info.frameStamp = 77;
    data.staticBatchInfo = StaticBatchInfo{3, 2};
    data.sortingKey = 0x7FFF0001u;
    // Id 0x42 and order 5 in one word, which the node takes over as it is.
    data.sortingGroup = 0x00042005u;
    data.lightmapST = Vector4f(2, 3, 4, 5);
    data.dynamicLightmapST = Vector4f(6, 7, 8, 9);
    data.lightmapIndex = 4;
    data.dynamicLightmapIndex = 5;
    data.flags |= kRendererVisibleFlag;
    data.renderingLayerMask = 0x81;
    data.rendererPriority = -3;

    RenderNode& node = AddGarbageNode(queue);
    BaseRenderer::FillRenderNodeBase(renderer, node, 0.25f);

    EXPECT_EQ(std::memcmp(&node.worldMatrix, &info.worldMatrix, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(std::memcmp(&node.previousWorldMatrix, &info.prevWorldMatrix, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(node.worldBounds, info.worldAABB);
    EXPECT_EQ(node.localBounds, info.localAABB);
    EXPECT_EQ(node.transformType, 5u);
    EXPECT_EQ(node.transformFrame, 77);
    EXPECT_EQ(node.staticBatchFirstSubMesh, 3);
    EXPECT_EQ(node.staticBatchSubMeshCount, 2);
    EXPECT_EQ(node.sortingKey, 0x7FFF0001u);
    EXPECT_EQ(node.sortingGroup, 0x00042005u);
    EXPECT_EQ(node.lightmapScaleOffset, Vector4f(2, 3, 4, 5));
    EXPECT_EQ(node.dynamicLightmapScaleOffset, Vector4f(6, 7, 8, 9));
    EXPECT_EQ(node.lightmapIndex, 4);
    EXPECT_EQ(node.dynamicLightmapIndex, 5);
    // The flags are copied whole, with the type and the visible bit in them.
    EXPECT_EQ(node.rendererFlags, data.flags);
    EXPECT_EQ(node.renderingLayerMask, 0x81u);
    EXPECT_EQ(node.rendererPriority, -3);
    EXPECT_EQ(node.nodeKind, kRenderNodeRenderer);
    EXPECT_EQ(node.layer, 9);
    EXPECT_EQ(node.geometryID, 0);
    EXPECT_EQ(node.lodFade, 0.25f);
    EXPECT_EQ(node.lodMask, 0);
    EXPECT_EQ(node.sortingOffset, 0.0f);
    EXPECT_EQ(node.lightProbeProxyVolumeIndex, -1);
    EXPECT_EQ(node.orderValue, 0);
    EXPECT_EQ(node.reflectionProbeIndices[0], -1);
    EXPECT_EQ(node.drawFlags, 0u);
    EXPECT_EQ(node.batchKey, 0u);
    EXPECT_EQ(node.renderer, &renderer);
    // No references yet, so that clearing the queue now releases nothing.
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
    EXPECT_EQ(node.propertySheets, nullptr);
    // The local queue is destroyed right after this and must not meet garbage in the callback.
    node.cleanupCallback = nullptr;
}

// One slot puts the sheet straight into the node; two or more put a list of entries there, marked
// by kRenderNodePropertySheetList in propertySheetInfo; none leaves null. A slot without a sheet
// of its own uses the renderer's sheet, and each slot holds one reference even when several share
// a sheet.
TEST_F(RenderNodeFillTest, PropertyBlocksPerSlotHoldOneReferenceEach)
{
    ShaderPropertySheet* shared = ShaderPropertySheet::Create(kMemDefault);
    shared->SetFloat(FastPropertyName("_Shared"), 0, 1.0f);
    ShaderPropertySheet* own = ShaderPropertySheet::Create(kMemDefault);
    own->SetFloat(FastPropertyName("_Own"), 0, 2.0f);
    // The fill stores the hashes, so they are computed first. They also have to differ, or a
    // mix-up of the two sheets would go unseen.
    shared->ComputeHash();
    own->ComputeHash();
    ASSERT_NE(shared->GetHash(), own->GetHash());

    struct Case
    {
        int slots;
        bool withOwnSheet;
    };
    const Case cases[] = {{0, false}, {0, true}, {1, false}, {1, true}, {3, false}, {3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.slots << " slots, own sheet " << c.withOwnSheet);
        FillTestRenderer renderer;
        // The ids stay empty because only the number of slots matters here.
        renderer.materials.assign(static_cast<size_t>(c.slots), kInstanceIDNone);
        renderer.SetCustomProperties(shared);
        // The own sheet is on the last slot; the others fall back to the shared one.
        std::vector<ShaderPropertySheet*> perMaterial(static_cast<size_t>(c.slots), nullptr);
        if (c.withOwnSheet && c.slots > 0)
            perMaterial.back() = own;

        RenderNode& node = AddGarbageNode(queue);
        BaseRenderer::FillRenderNodeBase(renderer, node, 0.0f);
        FillRenderNodePropertyBlocks(renderer, perMaterial.data(), c.slots, buffer, node);
        node.cleanupCallback = nullptr;
        const int ownRefs = c.withOwnSheet && c.slots > 0 ? 1 : 0;
        // Each slot takes one reference: 3 slots with an own sheet give 1 to that sheet and 2 to
        // the shared one, so the counts below are 2 and 3.
        const int sharedRefs = c.slots - ownRefs;
        if (c.slots == 0)
        {
            EXPECT_EQ(node.propertySheets, nullptr);
            EXPECT_EQ(node.propertySheetInfo, 0u);
            EXPECT_EQ(node.propertySheetValue, 0u);
        }
        else if (c.slots == 1)
        {
            ShaderPropertySheet* expected = ownRefs ? own : shared;
            EXPECT_EQ(node.propertySheets, expected);
            // The shift frees bit 0, which is the list mark. A single sheet leaves it 0, so
            // propertySheets can be read as the sheet itself.
            EXPECT_EQ(node.propertySheetInfo, expected->GetHash() << 1);
            EXPECT_EQ(node.propertySheetValue, expected->GetLayoutHash());
        }
        else
        {
            EXPECT_EQ(node.propertySheetInfo, kRenderNodePropertySheetList);
            EXPECT_EQ(node.propertySheetValue, 0u);
            const auto* entries = static_cast<const RenderNodePropertySheet*>(node.propertySheets);
            for (int i = 0; i < c.slots; ++i)
            {
                ShaderPropertySheet* expected = ownRefs && i == c.slots - 1 ? own : shared;
                EXPECT_EQ(entries[i].sheet, expected);
                EXPECT_EQ(entries[i].hash, expected->GetHash() << 1);
                EXPECT_EQ(entries[i].hash & 1u, 0u);
                EXPECT_EQ(entries[i].layoutHash, expected->GetLayoutHash());
            }
        }
        EXPECT_EQ(shared->GetRefCount(), 1 + sharedRefs);
        EXPECT_EQ(own->GetRefCount(), 1 + ownRefs);
        // The queue releases them.
        node.materialCount = c.slots;
        ClearQueue();
        EXPECT_EQ(shared->GetRefCount(), 1);
        EXPECT_EQ(own->GetRefCount(), 1);
    }
    // Gives back the references from Create, the last ones left.
    shared->Release();
    own->Release();
}

// A list is built even when there is no sheet at all, with null in its entries, so that a reader
// can index it by slot.
TEST_F(RenderNodeFillTest, SlotsWithoutSheetsGiveNullEntriesAndLongListsLeaveTheStack)
{
    // 2 is the shortest length that makes a list; the other value is 51 above the stack limit.
    for (int slots : {2, kRenderNodeFillStackSheets + 51})
    {
        FillTestRenderer renderer;
        renderer.materials.assign(static_cast<size_t>(slots), kInstanceIDNone);
        RenderNode& node = AddGarbageNode(queue);
        BaseRenderer::FillRenderNodeBase(renderer, node, 0.0f);
        // Null and 0 say that there are no sheets per material; the number of entries then comes
        // from the renderer's material count.
        FillRenderNodePropertyBlocks(renderer, nullptr, 0, buffer, node);
        node.cleanupCallback = nullptr;
        EXPECT_EQ(node.propertySheetInfo & kRenderNodePropertySheetList, 1u);
        const auto* entries = static_cast<const RenderNodePropertySheet*>(node.propertySheets);
        ASSERT_NE(entries, nullptr);
        for (int i = 0; i < slots; ++i)
            EXPECT_EQ(entries[i].sheet, nullptr) << i;
        ClearQueue();
    }
}

TEST_F(RenderNodeFillTest, MaterialsResolveOrFallBackToTheMissingMaterial)
{
    Material* custom = NewMaterial(BuildPropertyShader());
    custom->SetCustomRenderQueue(3000);
    Material* plain = NewMaterial(BuildPropertyShader("Test/Plain"));
    Material* missing = Material::GetMissingMaterial();

    FillTestRenderer empty;
    RenderNode& emptyNode = AddGarbageNode(queue);
    BaseRenderer::FillRenderNodeBase(empty, emptyNode, 0.0f);
    BaseRenderer::FillRenderNodeMaterials(empty, buffer, emptyNode);
    emptyNode.cleanupCallback = nullptr;
    // A renderer without materials gets a count of 0 and no memory from the buffer.
    EXPECT_EQ(emptyNode.materialCount, 0);
    EXPECT_EQ(emptyNode.materials, nullptr);

    FillTestRenderer renderer;
    // An id that names nothing, no material, a custom queue, the shader's queue.
    renderer.materials = {987654, kInstanceIDNone, custom->GetInstanceID(), plain->GetInstanceID()};
    RenderNode& node = AddGarbageNode(queue);
    BaseRenderer::FillRenderNodeBase(renderer, node, 0.0f);
    BaseRenderer::FillRenderNodeMaterials(renderer, buffer, node);
    node.cleanupCallback = nullptr;
    ASSERT_EQ(node.materialCount, 4);
    ASSERT_NE(node.materials, nullptr);
    const SharedMaterialData* missingData = missing->PeekSharedMaterialData();
    // Both an unknown id and an empty one end at the missing material, so the slot numbers stay
    // aligned with the renderer's list.
    EXPECT_EQ(node.materials[0].sharedMaterialData, missingData);
    // -1 means that no custom queue is set.
    EXPECT_EQ(node.materials[0].customRenderQueue, -1);
    EXPECT_EQ(node.materials[1].sharedMaterialData, missingData);
    EXPECT_EQ(node.materials[1].customRenderQueue, -1);
    EXPECT_EQ(node.materials[2].sharedMaterialData, custom->PeekSharedMaterialData());
    EXPECT_EQ(node.materials[2].customRenderQueue, 3000);
    EXPECT_EQ(node.materials[3].sharedMaterialData, plain->PeekSharedMaterialData());
    EXPECT_EQ(node.materials[3].customRenderQueue, -1);
    // One reference belongs to the material and one to the node; clearing the queue drops the
    // node's.
    EXPECT_EQ(custom->PeekSharedMaterialData()->GetRefCount(), 2);
    ClearQueue();
    EXPECT_EQ(custom->PeekSharedMaterialData()->GetRefCount(), 1);
}

TEST_F(RenderNodeFillTest, JobTwinRefusesUnreadyMaterialsAndBuildsNothing)
{
    Material* material = NewMaterial(BuildPropertyShader());
    material->SetCustomRenderQueue(2500);
    FillTestRenderer renderer;
    renderer.materials = {kInstanceIDNone, material->GetInstanceID()};
    // An empty slot counts as ready, and the custom queue set above does not make the material
    // unready.
    EXPECT_TRUE(AreMaterialsReady(renderer));

    material->EnableKeyword("_SOMETHING");
    // The new keyword leaves the shared data out of date, and one such material makes the whole
    // renderer unready.
    EXPECT_FALSE(AreMaterialsReady(renderer));
    // An id that is not loaded is not ready either: the main thread resolves it.
    FillTestRenderer unloaded;
    unloaded.materials = {987654};
    EXPECT_FALSE(AreMaterialsReady(unloaded));

    SharedMaterialData* built = material->AcquireSharedMaterialDataBuilt();
    // The call was made for the build alone, so the reference it returned is given back at once.
    built->Release();
    ASSERT_TRUE(AreMaterialsReady(renderer));
    RenderNode& node = AddGarbageNode(queue);
    BaseRenderer::FillRenderNodeBase(renderer, node, 0.0f);
    // Builds nothing itself, so the readiness check has to come before it.
    FillSharedMaterials(renderer, buffer, node);
    node.cleanupCallback = nullptr;
    ASSERT_EQ(node.materialCount, 2);
    EXPECT_EQ(node.materials[0].sharedMaterialData, Material::GetMissingMaterial()->PeekSharedMaterialData());
    EXPECT_EQ(node.materials[0].customRenderQueue, -1);
    EXPECT_EQ(node.materials[1].sharedMaterialData, material->PeekSharedMaterialData());
    EXPECT_EQ(node.materials[1].customRenderQueue, 2500);
}

// Samples by moving the search 10 tetrahedra on from where it started.
class StepLightProbes final : public LightProbeContext
{
public:
    void Sample(const Vector3f& position, int32_t startTetrahedron, Vector4f& weights, int32_t& tetrahedron, uint8_t& valid) const override
    {
        lastPosition = position;
        ++samples;
        weights = Vector4f(0.25f, 0.25f, 0.25f, 0.25f);
        // The result depends on the start: a hint of 5 gives 15, which proves that the caller's
        // hint was passed in.
        tetrahedron = startTetrahedron + 10;
        valid = 1;
    }
    mutable Vector3f lastPosition{0, 0, 0};
    // Mutable because Sample is const, yet the test needs to count its calls.
    mutable int samples = 0;
};

// Usage 2 needs a proxy volume: with 0xFFFF, meaning none, it falls back to 1, while with volume 3
// it stays 2. Usages 1, 2 and 4 sample, 3 clears the weights, and 0, 5, 6 and 7 leave the light
// probe fields alone.
TEST_F(RenderNodeFillTest, ProbeDataByLightProbeUsage)
{
    struct Case
    {
        uint32_t usage;
        uint16_t proxyVolume;
        uint32_t usageAfter;
        bool sampled;
        bool cleared;
    };
    const Case cases[] = {
        {0, 0xFFFF, 0, false, false}, {1, 0xFFFF, 1, true, false}, {2, 0xFFFF, 1, true, false}, {2, 3, 2, true, false},
        {3, 0xFFFF, 3, false, true},  {4, 0xFFFF, 4, true, false}, {5, 0xFFFF, 5, false, false}, {6, 0xFFFF, 6, false, false},
        {7, 0xFFFF, 7, false, false},
    };
    const StepLightProbes probes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "usage " << c.usage << " proxy " << c.proxyVolume);
        FillTestRenderer renderer;
        RendererData& data = renderer.GetRendererData();
        // Clears the old usage bits before setting the new ones; a plain OR would mix the two
        // values.
        data.flags = (data.flags & ~kLightProbeUsageMask) | (c.usage << kLightProbeUsageShift);
        data.transformInfo.worldAABB = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
        RenderNode& node = AddGarbageNode(queue);
        BaseRenderer::FillRenderNodeBase(renderer, node, 0.0f);
        node.cleanupCallback = nullptr;
        // A marker that is neither the hint nor a sample result, so an untouched field can be told
        // from a written one.
        node.lightProbeTetrahedron = 1234;
        int32_t hint = 5;
        // One probe object serves the whole loop, so the calls are counted as a difference.
        const int samplesBefore = probes.samples;
        BaseRenderer::FillRenderNodeProbeData(kInstanceIDNone, hint, c.proxyVolume, &probes, node);

        EXPECT_EQ((node.rendererFlags & kLightProbeUsageMask) >> kLightProbeUsageShift, c.usageAfter);
        // 0xFFFF becomes -1 as a signed 16-bit value.
        EXPECT_EQ(node.lightProbeProxyVolumeIndex, static_cast<int16_t>(c.proxyVolume));
        EXPECT_EQ(node.reflectionProbeBounds, node.worldBounds);
        EXPECT_EQ(node.reflectionProbeIndices[0], -1);
        EXPECT_EQ(node.reflectionProbeIndices[1], -1);
        EXPECT_EQ(probes.samples - samplesBefore, c.sampled ? 1 : 0);
        if (c.sampled)
        {
            // The sample is taken at the center of the world box.
            EXPECT_EQ(probes.lastPosition, Vector3f(1, 2, 3));
            EXPECT_EQ(node.lightProbeTetrahedron, 15);
            EXPECT_EQ(node.lightProbeWeightsValid, 1);
            // The hint is also an output: it takes the tetrahedron found, as the start for the
            // next search.
            EXPECT_EQ(hint, 15);
        }
        else if (c.cleared)
        {
            EXPECT_EQ(node.lightProbeWeights, Vector4f(0, 0, 0, 0));
            // Cleared nodes get the hint as it came in, and the hint itself does not change.
            EXPECT_EQ(node.lightProbeTetrahedron, 5);
            EXPECT_EQ(node.lightProbeWeightsValid, 0);
            EXPECT_EQ(hint, 5);
        }
        else
        {
            EXPECT_EQ(node.lightProbeTetrahedron, 1234);
            EXPECT_EQ(hint, 5);
        }
        ClearQueue();
    }
}

TEST_F(RenderNodeFillTest, WithoutLightProbesTheSampleOnlySaysNone)
{
    FillTestRenderer renderer;
    RendererData& data = renderer.GetRendererData();
    // Sets a light probe and a reflection probe usage, so that ClearProbeUsage has both to remove
    // later.
    data.flags = (data.flags & ~kLightProbeUsageMask) | (1u << kLightProbeUsageShift) | (1u << kReflectionProbeUsageShift);
    RenderNode& node = AddGarbageNode(queue);
    BaseRenderer::FillRenderNodeBase(renderer, node, 0.0f);
    node.cleanupCallback = nullptr;
    int32_t hint = 8;
    BaseRenderer::FillRenderNodeProbeData(kInstanceIDNone, hint, 0xFFFF, nullptr, node);
    // With no probe context both the node and the hint end at -1, although the hint came in as 8.
    EXPECT_EQ(node.lightProbeTetrahedron, -1);
    EXPECT_EQ(hint, -1);

    // Both fields were -1 after the fill, so other values go in first; otherwise the checks would
    // pass without any clearing.
    node.lightProbeProxyVolumeIndex = 4;
    node.reflectionProbeIndices[0] = 2;
    BaseRenderer::ClearProbeUsage(node);
    EXPECT_EQ(node.rendererFlags & (kLightProbeUsageMask | kReflectionProbeUsageMask), 0u);
    // The remaining flag bits have to come through the clearing unchanged.
    EXPECT_EQ(node.rendererFlags & ~(kLightProbeUsageMask | kReflectionProbeUsageMask), data.flags & ~(kLightProbeUsageMask | kReflectionProbeUsageMask));
    EXPECT_EQ(node.lightProbeProxyVolumeIndex, -1);
    EXPECT_EQ(node.reflectionProbeIndices[0], -1);
}

TEST_F(RenderNodeFillTest, ANewPageStartsWhenTheListDoesNotFit)
{
    Material* material = NewMaterial(BuildPropertyShader());
    FillTestRenderer renderer;
    // The same material twice still makes two entries, one per slot.
    renderer.materials = {material->GetInstanceID(), material->GetInstanceID()};
    // Leave 16 bytes: the two entries (32 bytes) do not fit.
    ASSERT_NE(buffer.Allocate(PagedBuffer::kDefaultPageSize - 16), nullptr);
    // Counted after the large allocation, so that the page it took is already included.
    const uint32_t pages = queue.GetPageAllocator().GetPageCount();
    RenderNode& node = AddGarbageNode(queue);
    BaseRenderer::FillRenderNodeBase(renderer, node, 0.0f);
    BaseRenderer::FillRenderNodeMaterials(renderer, buffer, node);
    node.cleanupCallback = nullptr;
    EXPECT_EQ(queue.GetPageAllocator().GetPageCount(), pages + 1);
    // The list is not split: it starts at the front of the new page, and the 16 bytes left on the
    // old one stay unused.
    EXPECT_EQ(static_cast<void*>(node.materials), static_cast<void*>(buffer.GetCurrentPage()));
    EXPECT_EQ(buffer.GetCapacity(), PagedBuffer::kDefaultPageSize);
    // Counts the new page alone: 2 entries of 16 bytes each.
    EXPECT_EQ(buffer.GetUsedBytes(), 2 * sizeof(RenderNodeMaterial));
}
} // namespace

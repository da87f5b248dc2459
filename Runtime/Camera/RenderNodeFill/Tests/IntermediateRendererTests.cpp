/*
 * Checks renderers that live for a short time and the list that holds them, from construction and
 * Initialize to the filled node and destruction. A subclass writes its number to a journal when it
 * dies, so ownership shows as the content and order of a vector. The fill fixture starts from
 * nodes of garbage bytes and follows a sheet's reference count through fill, queue clear and
 * delete. The list fixture adds initialized renderers, compares nodes and bounds index by index,
 * and uses the journal to see which renderers a refused Add or a Resize destroys and which it
 * leaves alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/RenderNodeFill/IntermediateRenderer.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Notes its number in the journal when destroyed.
class JournaledIntermediateRenderer final : public IntermediateRenderer
{
public:
    JournaledIntermediateRenderer(int number, std::vector<int>& journal) : m_Number(number), m_Journal(journal) {}
    ~JournaledIntermediateRenderer() override { m_Journal.push_back(m_Number); }
    // Stores the pointer without AddRef. The caller takes the reference first, since the renderer
    // gives one up when it is destroyed.
    void SetPropertySheet(ShaderPropertySheet* sheet) { m_CustomProperties = sheet; }

private:
    int m_Number;
    // A reference, so the vector has to outlive the renderers that write to it; tests declare it
    // before them.
    std::vector<int>& m_Journal;
};

// The two vectors are center and extent, not minimum and maximum.
const AABB kUnitBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
const AABB kEmptyBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

Matrix4x4f MoveAndScale()
{
    // No rotation, so each axis maps on its own: a point is scaled and then moved, while an extent
    // is only scaled.
    Matrix4x4f matrix;
    matrix.SetTRS(Vector3f(10.0f, 20.0f, 30.0f), Quaternionf::identity(), Vector3f(2.0f, 3.0f, 4.0f));
    return matrix;
}

TEST(IntermediateRenderer, ANewRendererIsTypeTwelveWithNoMaterialAndNoSheet)
{
    std::vector<int> journal;
    JournaledIntermediateRenderer renderer(0, journal);
    EXPECT_EQ(renderer.GetRendererType(), kRendererIntermediate);
    EXPECT_EQ(renderer.GetRendererType(), 12u);
    EXPECT_EQ(renderer.GetMaterial(), kInstanceIDNone);
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetCustomProperties(), nullptr);
    EXPECT_EQ(renderer.GetLayer(), 0);
}

TEST(IntermediateRenderer, InitializeStoresMaterialLayerAndShadowFlags)
{
    struct Case
    {
        // A layer above 31 becomes 0 instead of being masked: 1000 & 31 would give 8 and
        // 0xFFFFFFFF & 31 would give 31, yet both cases expect 0.
        uint32_t layer;
        int32_t storedLayer;
        uint32_t shadows;
        bool receive;
    } cases[] = {
        {0, 0, 0, false}, {5, 5, 1, true}, {31, 31, 2, false}, {32, 0, 3, true}, {1000, 0, 1, false}, {0xFFFFFFFFu, 0, 0, true},
    };
    std::vector<int> journal;
    for (const Case& c : cases)
    {
        JournaledIntermediateRenderer renderer(0, journal);
        // Bits 9-11 (motion vectors) go with the replaced range; the others stay.
        renderer.GetRendererData().flags |= 0x7u << 9 | 1u << 20;
        renderer.Initialize(Matrix4x4f::identity, kUnitBox, 4242, c.layer, c.shadows, c.receive);
        EXPECT_EQ(renderer.GetMaterial(), 4242) << c.layer;
        EXPECT_EQ(renderer.GetMaterialInstanceID(0), 4242) << c.layer;
        EXPECT_EQ(renderer.GetLayer(), c.storedLayer) << c.layer;
        const uint32_t flags = renderer.GetFlags();
        EXPECT_EQ(renderer.GetShadowCastingMode(), c.shadows) << c.layer;
        // Bit 8 is the receive flag, next to the motion vector bits 9-11 that the loop set
        // beforehand and that must read 0 now.
        EXPECT_EQ((flags >> 8) & 1u, c.receive ? 1u : 0u) << c.layer;
        EXPECT_EQ((flags >> 9) & 7u, 0u) << c.layer;
        EXPECT_EQ(flags & kRendererVisibleFlag, kRendererVisibleFlag) << c.layer;
        EXPECT_EQ(flags & kRendererTypeMask, 12u) << c.layer;
        EXPECT_EQ(flags & (1u << 20), 1u << 20) << c.layer;
        EXPECT_EQ(flags & (1u << 18), 1u << 18) << "dynamic occludee kept";
    }
}

TEST(IntermediateRenderer, FiniteBoundsAreTransformedAndOthersBecomeAnEmptyBoxAtTheOrigin)
{
    std::vector<int> journal;
    JournaledIntermediateRenderer renderer(0, journal);
    const AABB local(Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.5f, 0.5f, 0.5f));
    renderer.Initialize(MoveAndScale(), local, 1, 0, 1, true);
    const TransformInfo& transform = renderer.GetTransformInfo();
    EXPECT_EQ(transform.localAABB, local);
    // Center 1 * (2, 3, 4) + (10, 20, 30) = (12, 23, 34); extent 0.5 * (2, 3, 4) = (1, 1.5, 2).
    EXPECT_EQ(transform.worldAABB, AABB(Vector3f(12.0f, 23.0f, 34.0f), Vector3f(1.0f, 1.5f, 2.0f)));
    EXPECT_EQ(transform.transformType, static_cast<uint32_t>(ComputeTransformType(MoveAndScale(), 1e-5f)));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(transform.worldMatrix[i], MoveAndScale()[i]);
        // The previous matrix gets the same value as the current one, so a renderer starts without
        // apparent movement.
        EXPECT_EQ(transform.prevWorldMatrix[i], MoveAndScale()[i]);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int component = 0; component < 6; ++component)
        for (float bad : {nan, -inf, inf})
        {
            AABB box = local;
            // Components 0-2 index the center and 3-5 the extent, taking x, y and z as three
            // adjacent floats: component 4 is the extent's y. One bad value is enough to empty
            // both boxes.
            float* values = component < 3 ? &box.m_Center.x : &box.m_Extent.x;
            values[component % 3] = bad;
            renderer.Initialize(MoveAndScale(), box, 1, 0, 1, true);
            EXPECT_EQ(renderer.GetTransformInfo().localAABB, kEmptyBox) << component;
            EXPECT_EQ(renderer.GetTransformInfo().worldAABB, kEmptyBox) << component;
        }
}

class IntermediateRendererFillTest : public MaterialTest
{
protected:
    void TearDown() override
    {
        // The queue lets go of its nodes before the base class tears down what they may refer to.
        queue.Clear(false);
        MaterialTest::TearDown();
    }

    RenderNode& AddGarbageNode()
    {
        RenderNode node;
        // With 0xCD in each byte, a pointer or counter that the fill forgets is neither null nor
        // zero and fails the checks.
        std::memset(&node, 0xCD, sizeof(node));
        queue.GetNodes().push_back(node);
        // Points into the queue's own storage, which a later push_back may move, so take it after
        // the last add.
        return queue.GetNodes().back();
    }

    RenderNodeQueue queue{kMemDefault};
    // Built from the queue's page allocator, so it has to be declared after the queue.
    PagedBuffer buffer{queue.GetPageAllocator()};
};

TEST_F(IntermediateRendererFillTest, TheNodeDrawsWithTheMaterialAndTheSheetAndNothingElseOfTheRenderer)
{
    Material* material = NewMaterial(BuildPropertyShader());
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemDefault);
    std::vector<int> journal;
    auto* renderer = new JournaledIntermediateRenderer(1, journal);
    renderer->Initialize(MoveAndScale(), kUnitBox, material->GetInstanceID(), 7, 2, false);
    // Create gave the test one reference; this second one is for the renderer.
    sheet->AddRef();
    renderer->SetPropertySheet(sheet);
    ASSERT_EQ(sheet->GetRefCount(), 2);

    AddGarbageNode();
    RenderNode& node = AddGarbageNode();
    // Index 1 names the second garbage node, so a fill that wrote to the front of the queue would
    // be noticed.
    const RenderNodeFillContext context{0.25f, 1, &buffer, nullptr};
    ASSERT_EQ(renderer->FillRenderNode(queue, context), 1u);
    EXPECT_EQ(node.renderer, renderer);
    EXPECT_EQ(node.layer, 7);
    EXPECT_EQ(node.lodFade, 0.25f);
    EXPECT_EQ(node.lodMask, 0);
    EXPECT_EQ(node.instanceID, 0);
    EXPECT_EQ(node.worldBounds, renderer->GetTransformInfo().worldAABB);
    EXPECT_EQ(node.rendererFlags & kReflectionProbeUsageMask, 0u);
    EXPECT_EQ(node.rendererFlags & kLightProbeUsageMask, 0u);
    EXPECT_EQ(node.propertySheets, sheet);
    // One reference each for the test, the renderer and the node.
    EXPECT_EQ(sheet->GetRefCount(), 3);
    ASSERT_EQ(node.materialCount, 1);
    EXPECT_EQ(node.materials[0].sharedMaterialData, material->PeekSharedMaterialData());
    EXPECT_EQ(node.typeData, nullptr);
    EXPECT_EQ(node.drawCallback, nullptr);
    EXPECT_EQ(node.secondDrawCallback, nullptr);
    EXPECT_EQ(node.multiDrawCallback, nullptr);
    EXPECT_EQ(node.cleanupCallback, nullptr);
    EXPECT_EQ(node.drawFlags, 0u);
    EXPECT_EQ(node.batchKey, 0u);
    // The front node still holds 0xCD bytes, which Clear(true) could take for pointers to release,
    // so it leaves first. The erase shifts the storage: node must not be used from here on.
    queue.GetNodes().erase(queue.GetNodes().begin());
    queue.Clear(true);
    EXPECT_EQ(sheet->GetRefCount(), 2);

    // The renderer's own reference goes with it.
    delete renderer;
    EXPECT_EQ(journal, (std::vector<int>{1}));
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release();
}

// The list a transient renderer joins.
class IntermediateRendererListTest : public testing::Test
{
protected:
    JournaledIntermediateRenderer* Make(int number, uint32_t layer = 0, uint32_t shadows = 1, const AABB& local = kUnitBox)
    {
        // The caller owns the result until an Add succeeds.
        auto* renderer = new JournaledIntermediateRenderer(number, journal);
        renderer->Initialize(MoveAndScale(), local, 1, layer, shadows, true);
        return renderer;
    }

    std::vector<int> journal;
    // Declared after the journal and so destroyed before it: a renderer that dies with the list
    // can still write its number.
    IntermediateRenderers list;
};

TEST_F(IntermediateRendererListTest, AddFillsTheNodeFromTheRendererAndItsWorldBox)
{
    struct Case
    {
        uint32_t layer;
        uint32_t shadows;
        AABB local;
        int32_t nodeLayer;
        AABB bounds;
    } cases[] = {
        {3, 0, kUnitBox, 3, AABB(Vector3f(10.0f, 20.0f, 30.0f), Vector3f(2.0f, 3.0f, 4.0f))},
        {32, 1, kUnitBox, 0, AABB(Vector3f(10.0f, 20.0f, 30.0f), Vector3f(2.0f, 3.0f, 4.0f))},
        {31, 3, AABB(Vector3f(std::nanf(""), 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), 31, kEmptyBox},
    };
    // Rises by one with each Add, so the value in loadedScene also proves that the nodes keep the
    // order of the adds.
    int64_t mask = 0x11;
    for (const Case& c : cases)
        ASSERT_TRUE(list.Add(Make(static_cast<int>(c.layer), c.layer, c.shadows, c.local), mask++));
    ASSERT_EQ(list.GetCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const SceneNode& node = list.GetNodes()[i];
        EXPECT_EQ(node.loadedScene, 0x11 + static_cast<int64_t>(i));
        EXPECT_EQ(node.layer, cases[i].nodeLayer) << i;
        // The shadow mode takes the top two bits: mode 1 gives 0x40000000 and mode 3 gives
        // 0xC0000000.
        EXPECT_EQ(node.flags, cases[i].shadows << 30) << i;
        EXPECT_EQ(node.staticIndex, -1);
        EXPECT_EQ(node.lodDataIndex, 0);
        EXPECT_EQ(node.lodMask, 0);
        EXPECT_EQ(node.dynamicOccludee, 1);
        EXPECT_EQ(list.GetBounds()[i], cases[i].bounds) << i;
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(IntermediateRendererListTest, AnAddWhileACameraRendersIsRefusedOncePerCallAndChangesNothing)
{
    ASSERT_TRUE(list.Add(Make(0, 4), 1));
    // The lock is a count: +1 here is taken back by -1 below.
    list.AddLock(1);
    JournaledIntermediateRenderer* refused = Make(9, 8);
    {
        LogCapture log;
        EXPECT_FALSE(list.Add(refused, 2));
        EXPECT_FALSE(list.Add(refused, 2));
        EXPECT_EQ(log.Messages(kLogTypeError),
                  (std::vector<std::string>{kIntermediateRendererAddRefusedMessage, kIntermediateRendererAddRefusedMessage}));
    }
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetNodes()[0].layer, 4);
    EXPECT_EQ(list.GetNodes()[0].loadedScene, 1);
    EXPECT_EQ(list.GetBounds()[0], AABB(Vector3f(10.0f, 20.0f, 30.0f), Vector3f(2.0f, 3.0f, 4.0f)));
    list.AddLock(-1);
    // The refused renderer is still the caller's.
    EXPECT_TRUE(journal.empty());
    delete refused;
    EXPECT_EQ(journal, (std::vector<int>{9}));
}

TEST_F(IntermediateRendererListTest, ResizeDestroysExactlyTheRenderersItCuts)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(list.Add(Make(i), 0));
    // A null renderer is accepted and still takes a node, with an empty box as its bounds.
    ASSERT_TRUE(list.Add(nullptr, 0));
    EXPECT_EQ(list.GetBounds()[4], kEmptyBox);

    // The size equals the count, so nothing is cut.
    list.Resize(5);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(list.GetCount(), 5u);
    list.Resize(2);
    // Nodes 2, 3 and 4 go, in rising order; node 4 has no renderer and leaves no entry.
    EXPECT_EQ(journal, (std::vector<int>{2, 3}));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetNodes()[1].renderer->GetLayer(), 0);

    // Growing adds nodes without renderer, which the next cut skips.
    list.Resize(4);
    ASSERT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.GetNodes()[3].renderer, nullptr);
    EXPECT_EQ(list.GetBounds()[3], kEmptyBox);
    list.Resize(0);
    // The journal grows by 0 and 1 only, as nodes 2 and 3 were the empty ones.
    EXPECT_EQ(journal, (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(list.GetCount(), 0u);
}
} // namespace

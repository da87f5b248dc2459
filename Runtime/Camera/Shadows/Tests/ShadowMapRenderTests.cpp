/*
 * Draws shadow maps on a recording device and checks what was sent to it: viewports, scissors,
 * clears, light events, batches and statistics. A test gets a header from MakeHeader, adds
 * casters, and calls Render, which culls, empties the device log and then draws, so the log holds
 * the drawing alone. One test checks the caster sort key by itself, without a header. The last
 * fixture blocks the job workers, so a map can also be requested while its culling job is still
 * queued.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Shadows/Tests/ShadowTestSupport.h"
#include "Runtime/GfxDevice/GfxRecordedCall.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

using namespace ShadowTesting;

namespace
{
class ShadowMapRenderTest : public ShadowTest
{
protected:
    // Counts exact matches only; a scissor that differs by one texel is not counted.
    int CountScissor(const RectInt& rect) const
    {
        int count = 0;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpSetScissorRect && call.Get<const RectInt&>(0) == rect)
                ++count;
        return count;
    }
    std::vector<RectInt> Viewports() const
    {
        std::vector<RectInt> rects;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpSetViewport)
                rects.push_back(call.Get<const RectInt&>(0));
        return rects;
    }
    // The order matters: culling fills the header that the drawing reads, and clearing the log
    // between the two keeps culling out of the counts. It does not clear m_Events, so a test that
    // renders twice has to do that itself. Textures are noted for TearDown, except a null one.
    RenderTexture* Render(ShadowMapJobHeader& header)
    {
        Cull(header);
        m_Device.ClearLog();
        RenderTexture* texture = RenderShadowMap(header, context, 0);
        if (texture != nullptr)
            m_Textures.push_back(texture);
        return texture;
    }
    void TearDown() override
    {
        // Temporary textures go back to the pool while the base fixture is still up.
        for (RenderTexture* texture : m_Textures)
            GetRenderBufferManager()->ReleaseTempBuffer(texture);
        ShadowTest::TearDown();
    }

    ShaderPassContext context{kMemShader};
    std::vector<RenderTexture*> m_Textures;
};
} // namespace

TEST_F(ShadowMapRenderTest, AFourCascadeAtlasRendersOnePassPerTileWithoutScissor)
{
    ShadowMapJobHeader& header = *MakeHeader(kLightDirectional, 4, 1);
    AddCaster(header, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(3.0f, 1.0f, 3.0f)), CasterShader());
    RenderTexture* texture = Render(header);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), std::string("Shadowmap"));
    EXPECT_EQ(GetLastShadowMapRenderStats().passes, 4);
    // Four 512 tiles fill the 1024 atlas, left to right and then the next row. The comparison is
    // ordered, so it checks the order of the passes too.
    const std::vector<RectInt> expected = {RectInt(0, 0, 512, 512), RectInt(512, 0, 512, 512), RectInt(0, 512, 512, 512),
                                           RectInt(512, 512, 512, 512)};
    std::vector<RectInt> tiles;
    // Viewports of another width are left out, so just the tile passes are compared.
    for (const RectInt& rect : Viewports())
        if (rect.width == 512)
            tiles.push_back(rect);
    EXPECT_EQ(tiles, expected);
    // The second tile, for instance, would have had the scissor (513, 1, 510, 510).
    for (const RectInt& tile : expected)
        EXPECT_EQ(CountScissor(RectInt(tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2)), 0);
    // Cascade k has the mask 64 << k, and 64 + 128 + 256 + 512 = 960. Events 0 and 1 enclose the
    // whole map with that sum, while 4 and 5 come once per cascade with its own bit.
    const std::vector<std::string> events = {"event 0 mask 960", "event 4 mask 64",  "event 5 mask 64",  "event 4 mask 128", "event 5 mask 128",
                                             "event 4 mask 256", "event 5 mask 256", "event 4 mask 512", "event 5 mask 512", "event 1 mask 960"};
    EXPECT_EQ(m_Events, events);
}

TEST_F(ShadowMapRenderTest, ASingleCascadeKeepsAOneTexelBorderThroughTheScissor)
{
    ShadowMapJobHeader& header = *MakeHeader(kLightDirectional, 1, 1);
    AddCaster(header, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(3.0f, 1.0f, 3.0f)), CasterShader());
    ASSERT_NE(Render(header), nullptr);
    EXPECT_EQ(GetLastShadowMapRenderStats().passes, 1);
    // One texel off each side of the 1024 map: offset 1 and size 1024 - 2 = 1022.
    EXPECT_EQ(CountScissor(RectInt(1, 1, 1022, 1022)), 1);
    // The clear (colour, depth and stencil) comes before the border's
    // scissor, which is lifted again after the pass.
    int clearAt = -1;
    // For all three positions -1 means not found. The clear keeps its first position, the other
    // two their last.
    int scissorAt = -1;
    int disableAt = -1;
    for (size_t i = 0; i < m_Device.GetLog().size(); ++i)
    {
        const GfxRecordedCall& call = m_Device.GetCall(i);
        if (call.GetOperation() == kGfxOpClear && clearAt < 0)
            clearAt = static_cast<int>(i);
        if (call.GetOperation() == kGfxOpSetScissorRect && call.Get<const RectInt&>(0) == RectInt(1, 1, 1022, 1022))
            scissorAt = static_cast<int>(i);
        if (call.GetOperation() == kGfxOpDisableScissor)
            disableAt = static_cast<int>(i);
    }
    EXPECT_LT(scissorAt, disableAt);
    // Needed beside the next check, which a missing clear would pass with -1.
    EXPECT_GE(clearAt, 0);
    EXPECT_LT(clearAt, scissorAt);
    EXPECT_EQ(RenderLoopTesting::s_BatcherCalls.size(), 1u);
}

TEST_F(ShadowMapRenderTest, APointLightRendersSixFacesAndPassesWithoutCastersStillClearAndRunTheirEvents)
{
    ShadowMapJobHeader& header = *MakeHeader(kLightPoint);
    // Only the face below the light sees it.
    AddCaster(header, AABB(Vector3f(0.0f, 2.0f, -5.0f), Vector3f(0.5f, 0.5f, 0.5f)), CasterShader());
    // The device's counter may already have a value, so the test compares the increase.
    const int32_t casters = m_Device.GetFrameStats().shadowCasters;
    ASSERT_NE(Render(header), nullptr);
    EXPECT_EQ(GetLastShadowMapRenderStats().passes, 6);
    EXPECT_EQ(GetLastShadowMapRenderStats().casterDraws, 1);
    EXPECT_EQ(m_Device.GetFrameStats().shadowCasters, casters + 1) << "the collected caster, once for the six faces";
    EXPECT_EQ(m_Device.CountCalls(kGfxOpClear), 6);
    // Counts the strings that start with "event 4 ": searching backwards from position 0 can match
    // nowhere else. The five faces without a caster have to contribute one each as well.
    int passEvents = 0;
    for (const std::string& event : m_Events)
        passEvents += event.rfind("event 4 ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(passEvents, 6);
    // Six faces take the six lowest bits: 1 + 2 + 4 + 8 + 16 + 32 = 63.
    EXPECT_EQ(m_Events.front(), "event 0 mask 63");
    EXPECT_EQ(m_Events.back(), "event 1 mask 63");
    EXPECT_EQ(RenderLoopTesting::s_BatcherCalls.size(), 1u);
    // The point light's own vectors.
    const BuiltinShaderValues& builtins = m_Device.GetBuiltinShaderValues();
    EXPECT_FLOAT_EQ(builtins.vectors[42].w, 1.0f / 20.0f);
    EXPECT_FLOAT_EQ(builtins.vectors[43].w, 0.97f);
}

namespace
{
// Each billboard call as an event beside the light's, and the views set.
std::vector<std::string>* s_BillboardEvents = nullptr;
std::vector<Matrix4x4f> s_BillboardViews;
// The callbacks capture nothing and reach the test through the two statics above, so
// s_BillboardEvents must point at a list before a map is drawn.
ShadowBillboardServices RecordingShadowBillboards()
{
    ShadowBillboardServices services;
    services.save = [](void*, ShaderPassContext&)
    {
        s_BillboardEvents->push_back("billboards saved");
        return true;
    };
    services.set = [](void*, const Matrix4x4f& view, const Vector3f& position)
    {
        s_BillboardViews.push_back(view);
        // The conversion to int drops fractions, which keeps the text exact for the whole-number
        // positions used here.
        s_BillboardEvents->push_back("billboards set at " + std::to_string(static_cast<int>(position.x)) + " " +
                                     std::to_string(static_cast<int>(position.y)) + " " + std::to_string(static_cast<int>(position.z)));
    };
    services.restore = [](void*) { s_BillboardEvents->push_back("billboards restored"); };
    return services;
}
} // namespace

TEST_F(ShadowMapRenderTest, EachShadowViewSetsTheBillboardValuesAndTheCamerasComeBackBeforeTheLastEvent)
{
    Seam<ShadowBillboardServices>::ScopedOverride seam(RecordingShadowBillboards());
    // Billboard calls go into the same list as the light events, so one comparison checks how they
    // interleave.
    s_BillboardEvents = &m_Events;

    ShadowMapJobHeader& directional = *MakeHeader(kLightDirectional, 2, 1);
    AddCaster(directional, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(3.0f, 1.0f, 3.0f)), CasterShader());
    // A static outlives the tests, so views from an earlier drawing are removed first.
    s_BillboardViews.clear();
    ASSERT_NE(Render(directional), nullptr);
    // With two cascades the outer events still carry 960; just the passes are limited to 64 and
    // 128. Saving and restoring happen once per map, setting once per pass.
    const std::vector<std::string> cascades = {"event 0 mask 960",       "billboards saved",  "billboards set at 0 0 0", "event 4 mask 64",
                                               "event 5 mask 64",        "billboards set at 0 0 0", "event 4 mask 128", "event 5 mask 128",
                                               "billboards restored",    "event 1 mask 960"};
    EXPECT_EQ(m_Events, cascades);
    ASSERT_EQ(s_BillboardViews.size(), 2u);
    // Compares all 16 elements exactly: each pass must hand over the view its own cascade got from
    // culling, in cascade order.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(s_BillboardViews[k].GetPtr()[i], directional.cascades[k].view.GetPtr()[i]) << k;

    m_Events.clear();
    ShadowMapJobHeader& point = *MakeHeader(kLightPoint);
    ASSERT_NE(Render(point), nullptr);
    int sets = 0;
    for (const std::string& event : m_Events)
        sets += event == "billboards set at 0 10 -5" ? 1 : 0;
    EXPECT_EQ(sets, 6) << "one per face, at the light (0, 10, -5)";
    // Guards the accesses below, which take the second event and the last but one.
    ASSERT_GE(m_Events.size(), 3u);
    EXPECT_EQ(m_Events[1], "billboards saved");
    EXPECT_EQ(m_Events[m_Events.size() - 2], "billboards restored");
    // The list belongs to this fixture and goes with it, so the static must not keep its address.
    s_BillboardEvents = nullptr;
}

TEST_F(ShadowMapRenderTest, NoTextureFromThePoolGivesNullAndNothingRendered)
{
    ShadowMapJobHeader& header = *MakeHeader(kLightPoint);
    AddCaster(header, AABB(Vector3f(0.0f, 2.0f, -5.0f), Vector3f(0.5f, 0.5f, 0.5f)), CasterShader());
    // A cube of unequal sides is refused by the pool.
    header.height = 512;
    EXPECT_EQ(Render(header), nullptr);
    // Not even event 0 was run, so the texture has to be obtained before the first event.
    EXPECT_TRUE(m_Events.empty());
    EXPECT_TRUE(RenderLoopTesting::s_BatcherCalls.empty());
}

TEST_F(ShadowMapRenderTest, CastersAreInstancedWithDynamicBatchingOff)
{
    // Instancing is switched on before the shader and the header are made.
    UseInstancing();
    Shader* shader = CasterShader(true);
    ShadowMapJobHeader& header = *MakeHeader(kLightDirectional, 1, 0);
    const uint32_t flags = kRenderNodeDrawMayBatch | kRenderNodeDrawMayInstance;
    // Has to come first: the second caster takes the material data that this one leaves at the
    // back of m_Materials.
    AddCaster(header, AABB(Vector3f(-1.0f, 0.0f, -5.0f), Vector3f(0.5f, 0.5f, 0.5f)), shader, flags);
    // Both nodes share the material's data for one instanced batch.
    AddCaster(header, AABB(Vector3f(1.0f, 0.0f, -5.0f), Vector3f(0.5f, 0.5f, 0.5f)), shader, flags, 1, m_Materials.back());
    ASSERT_NE(Render(header), nullptr);
    // A single entry stands for both casters; drawn apart they would leave two.
    EXPECT_EQ(Calls(), "M0x2 ");
}

TEST_F(ShadowMapRenderTest, TwoSidedCastersSortLastAndSwitchTheCullOverrideOnce)
{
    Shader* shader = CasterShader();
    ShadowMapJobHeader& header = *MakeHeader(kLightSpot);
    // Nodes 0 and 2 are two-sided and node 1 is not. Drawn in the order added, the override would
    // switch 0, -1, 0, -1; sorted, it switches once and back.
    AddCaster(header, AABB(Vector3f(0.0f, 2.0f, -5.0f), Vector3f(0.5f, 0.5f, 0.5f)), shader, kRenderNodeDrawMayBatch, 2);
    AddCaster(header, AABB(Vector3f(0.2f, 2.0f, -5.0f), Vector3f(0.5f, 0.5f, 0.5f)), shader);
    AddCaster(header, AABB(Vector3f(-0.2f, 2.0f, -5.0f), Vector3f(0.5f, 0.5f, 0.5f)), shader, kRenderNodeDrawMayBatch, 2);
    ASSERT_NE(Render(header), nullptr);
    std::vector<int> cullModes;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpSetForcedCullMode)
            cullModes.push_back(call.Get<int>(0));
    // Off for the two two-sided casters (drawn last, together), then back
    // to the passes' own at the end of the job.
    EXPECT_EQ(cullModes, (std::vector<int>{0, -1}));
    ASSERT_FALSE(RenderLoopTesting::s_BatcherCalls.empty());
    EXPECT_EQ(RenderLoopTesting::s_BatcherCalls[0].nodeIndex, 1u);
    // The 1 directly after the first letter is the node number, so node 1 is in the first draw.
    EXPECT_EQ(Calls().find('1'), 1u) << Calls();
}

// Reads the key field by field: 14 bits of depth at the bottom, the sub-item's 3 from bit 16, the
// geometry ID from bit 24 and the two-sided state in bit 63. Higher fields outweigh lower ones
// when sorting, so depth decides only between casters whose state is equal.
TEST(ShadowCasterSortKey, PutsStateBitsAboveTheDepth)
{
    RenderNode node = {};
    node.worldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    node.geometryID = 0x12345;
    node.transformType = 4;
    node.rendererFlags = 2u << 6;
    ShadowCasterSubItem item = {3, 0, nullptr, nullptr};
    Matrix4x4f projection;
    projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    const uint64_t key = CalculateShadowCasterSortKey(node, item, projection);
    EXPECT_EQ(key & 0x3FFFu, 0u);
    EXPECT_EQ(key >> 16 & 0xFFu, 3u);
    // The field has 15 bits, so 0x12345 loses its bit 16 and leaves 0x2345.
    EXPECT_EQ(key >> 24 & 0x7FFFu, 0x2345u);
    EXPECT_EQ(key >> 39 & 1u, 1u);
    EXPECT_EQ(key >> 63, 1u);
    // Moving the centre from 0 to -0.5 changes the depth from 0 to 8191: 0.5 * 16383 is 8191.5,
    // cut to a whole number.
    node.worldBounds.m_Center.z = -0.5f;
    // z / w = 0.5 under this projection.
    EXPECT_EQ(CalculateShadowCasterSortKey(node, item, projection) & 0x3FFFu, static_cast<uint64_t>(0.5f * 16383.0f));
    // For a static batch the low 24 bits hold the first submesh instead: the result is 7, with
    // both the depth and the sub-item's 3 gone.
    node.staticBatchSubMeshCount = 2;
    node.staticBatchFirstSubMesh = 7;
    EXPECT_EQ(CalculateShadowCasterSortKey(node, item, projection) & 0xFFFFFFu, 7u);
}

namespace
{
// The same on a job system of two workers that the test can keep busy, so a
// light's culling job is still queued when its map is taken and runs only
// where the map's fence waits for it, as on a loaded machine.
class ShadowMapRenderOnWorkersTest : public ShadowMapRenderTest
{
protected:
    static constexpr int kWorkers = 2;

    void SetUp() override
    {
        // Queues first here and last in TearDown, since the base fixture already culls through
        // jobs.
        CreateJobQueues(kWorkers);
        ShadowMapRenderTest::SetUp();
    }
    void TearDown() override
    {
        // The workers have to be free before anything else is torn down: the holding jobs use this
        // object, and the queues cannot stop while they spin.
        ReleaseWorkers();
        ShadowMapRenderTest::TearDown();
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    // Returns true once both workers sit in a holding job, and false after 60 seconds. In the
    // second case the jobs may still start later, which is harmless because TearDown clears the
    // flag and waits for them.
    bool HoldWorkers()
    {
        for (JobFence& fence : m_Holds)
            ScheduleJob(fence, &Hold, this);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_Held.load() != kWorkers)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void ReleaseWorkers()
    {
        m_Holding.store(false);
        for (JobFence& fence : m_Holds)
            SyncFence(fence);
    }

private:
    static void Hold(void* data)
    {
        ShadowMapRenderOnWorkersTest& test = *static_cast<ShadowMapRenderOnWorkersTest*>(data);
        // Reported before the loop, so that HoldWorkers can see the worker as taken while it
        // spins.
        test.m_Held.fetch_add(1);
        while (test.m_Holding.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::atomic<int> m_Held{0};
    std::atomic<bool> m_Holding{true};
    // One fence per holding job; ReleaseWorkers waits on them before the fixture's members go
    // away.
    JobFence m_Holds[kWorkers];
};
} // namespace

// The map's filter follows the light whether or not its culling job (which
// copies the light's values into the header) has run when the map is taken:
// bilinear for a soft light or cascades in the tier, point otherwise.
TEST_F(ShadowMapRenderOnWorkersTest, TheMapsFilterFollowsTheLightWhetherOrNotItsCullingJobHasRun)
{
    ASSERT_EQ(GetJobWorkerThreadCount(), kWorkers);
    // The workers stay blocked through all five cases, so a scheduled culling job cannot finish
    // early and hide the order being tested.
    ASSERT_TRUE(HoldWorkers()) << "the workers never took the holding jobs";
    struct Case
    {
        const char* name;
        int32_t shadowType;
        bool cascadesInTier;
        bool culledFirst;
        int expectedFilter;
    };
    // The last case is the one that separates the two conditions: a hard light still gets filter
    // 1, because of the tier alone.
    const Case cases[] = {
        {"soft, culled", 2, false, true, 1},
        {"soft, culling job still queued", 2, false, false, 1},
        {"hard, culled", 1, false, true, 0},
        {"hard, culling job still queued", 1, false, false, 0},
        {"hard, cascades in the tier, culling job still queued", 1, true, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShadowMapJobHeader& header = *MakeHeader(kLightDirectional);
        // Set on the light and not on the header's copy, which is filled by the culling job. With
        // that job still queued, the filter must not be chosen from the unfilled copy.
        header.light->shadows.type = c.shadowType;
        header.cascadesInTier = c.cascadesInTier;
        AddCaster(header, AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(3.0f, 1.0f, 3.0f)), CasterShader());
        if (c.culledFirst)
            Cull(header);
        else
            ScheduleShadowMapCullJob(header);
        // Called directly because Render would cull first and so remove the queued cases. The
        // texture therefore has to be noted for TearDown by hand, after the null check.
        RenderTexture* texture = RenderShadowMap(header, context, 0);
        ASSERT_NE(texture, nullptr);
        m_Textures.push_back(texture);
        EXPECT_EQ(texture->GetSettings().m_FilterMode, c.expectedFilter);
        // The map itself was drawn from the culled header.
        EXPECT_EQ(GetLastShadowMapRenderStats().passes, 1);
    }
}

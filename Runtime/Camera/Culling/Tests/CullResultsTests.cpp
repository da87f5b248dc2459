/*
 * Checks what a cull's results own, in which order they wait for their jobs, and how the shared
 * renderer scene is made from them and outlives them. The fixture runs the job queues and replaces
 * the light and scene services with doubles that count calls in statics, which SetUp clears.
 * FillCull writes a finished cull by hand, so the scene tests start from known lists without any
 * culling. Opaque engine objects such as lights and lightmap data are stood in for by addresses of
 * test variables, which the doubles cast back or compare. The later tests need no fixture and
 * cover node producers, type callbacks, camera info, list allocation, culling parameters and
 * occlusion data.
 */
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/OcclusionInterface.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/OcclusionCullingData.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Jobs/JobBatch.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// A renderer whose node fill writes its box, layer and itself into the node.
class CullResultsTestRenderer : public BaseRenderer
{
public:
    explicit CullResultsTestRenderer(const AABB& bounds, uint32_t type = kRendererMesh) : BaseRenderer(type), m_Bounds(bounds) {}
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override
    {
        // Lets a test prove that the visible renderers were filled exactly as often as they should
        // be.
        ++fills;
        RenderNode& node = queue.GetNode(context.nodeIndex);
        // The preparation double sizes the node array without initializing it, so the node is
        // reset before single fields are set.
        node = RenderNode{};
        node.worldMatrix = Matrix4x4f::identity;
        // The matrix only translates to the box centre, and the local box has the same extent
        // around the origin; the matrix applied to the local box therefore gives the world box.
        node.worldMatrix.SetPosition(m_Bounds.m_Center);
        node.worldBounds = m_Bounds;
        node.localBounds = AABB(Vector3f(0, 0, 0), m_Bounds.m_Extent);
        node.lightmapIndex = kNoLightmapIndex;
        node.dynamicLightmapIndex = kNoLightmapIndex;
        node.rendererFlags = GetFlags();
        node.renderer = this;
        // Returning the slot index reports success; the preparation double takes 0xFFFFFFFF as no
        // node.
        return context.nodeIndex;
    }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }

    int fills = 0;

private:
    AABB m_Bounds;
};

// The node preparation double: one node per visible entry of every set, in
// set order, filled through the renderer's own fill.
int s_PreparedCalls = 0;
// The options of the latest call, compared with the flags the scene is expected to pass.
int32_t s_PreparedOptions = 0;
void CullResultsTestPrepareNodes(CullResults& results, int32_t options, RenderNodeQueue& queue)
{
    ++s_PreparedCalls;
    s_PreparedOptions = options;
    // The sum of the list sizes is the upper bound of the node count. The array gets this size
    // before any fill, because a fill writes straight into its slot. FillCull's lists give 3 + 1 =
    // 4.
    size_t total = 0;
    for (const IndexList& list : results.visibilityLists)
        total += static_cast<size_t>(list.size);
    queue.GetNodes().resize_uninitialized(total);
    uint32_t next = 0;
    for (int set = 0; set < kRendererCullListCount; ++set)
    {
        const IndexList& list = results.visibilityLists[set];
        // List entries are indices into this set's nodes, not renderers: entries 0, 2, 3 pick
        // nodes 0, 2 and 3.
        const SceneNode* nodes = results.parameters.renderers[set].nodes;
        for (int32_t i = 0; i < list.size; ++i)
        {
            // next is the slot to fill. It moves on only after a successful fill, so a renderer
            // that declines leaves its slot to the one after it and the nodes stay without gaps.
            RenderNodeFillContext context{0.0f, next, nullptr};
            if (nodes[list.indices[i]].renderer->FillRenderNode(queue, context) != 0xFFFFFFFFu)
                ++next;
        }
    }
    // Cuts off the slots that declined renderers left unused at the end.
    queue.GetNodes().resize_uninitialized(next);
    queue.preparedCount = static_cast<int32_t>(next);
}

// Light records counted through the light services.
struct CullResultsTestLight
{
    // Starts at one, the reference that the cull results holding the light give back when they are
    // destroyed.
    std::atomic<int> references{1};
};
LightRenderData* CullResultsLightHandle(CullResultsTestLight& light)
{
    // The handle is just the counter's address. The retain and release doubles turn it back into
    // the counter.
    return reinterpret_cast<LightRenderData*>(&light);
}
void CullResultsRetainLight(LightRenderData* light)
{
    reinterpret_cast<CullResultsTestLight*>(light)->references.fetch_add(1);
}
void CullResultsReleaseLight(LightRenderData* light)
{
    reinterpret_cast<CullResultsTestLight*>(light)->references.fetch_sub(1);
}

// What the lightmap and lighting services were asked.
struct CullResultsServiceCalls
{
    int lightingData = 0;
    int proxyVolumes = 0;
    int sortingGroups = 0;
    int acquired = 0;
    int released = 0;
};
CullResultsServiceCalls s_ServiceCalls;
// Its address alone serves as the lightmap scene data; the value is not read.
int s_LightmapSceneDataTag = 0;
LightmapSceneData* CullResultsLightmapData()
{
    return reinterpret_cast<LightmapSceneData*>(&s_LightmapSceneDataTag);
}

class CullResultsTest : public ::testing::Test
{
protected:
    // The overrides are fixture members, and gtest builds a new fixture for each test, so what one
    // test sets in them does not stay for the next.
    Seam<ReflectionProbeTables>::ScopedOverride m_ReflectionProbeTablesSeam;

    Seam<LightRenderDataServices>::ScopedOverride m_LightRenderDataServicesSeam;
    Seam<SharedRendererSceneServices>::ScopedOverride m_SharedRendererSceneServicesSeam;

protected:
    void SetUp() override
    {
        // The queues must exist before a scene is made, since that can schedule the per-object
        // list jobs. Results that live in a test body are destroyed before TearDown, while the
        // queues still run.
        CreateJobQueues(3);
        LightRenderDataServices& lights = *m_LightRenderDataServicesSeam;
        lights.retain = CullResultsRetainLight;
        lights.release = CullResultsReleaseLight;
        SharedRendererSceneServices& services = *m_SharedRendererSceneServicesSeam;
        services.prepareSceneRenderNodes = CullResultsTestPrepareNodes;
        // Statics outlive a single test, so the counters are cleared here and each test can expect
        // absolute numbers.
        s_PreparedCalls = 0;
        s_PreparedOptions = 0;
        s_ServiceCalls = CullResultsServiceCalls();
    }
    void TearDown() override
    {
        DestroyJobQueues();
    }

    // Four renderers in set 1 of which 0, 2 and 3 are visible, and one in
    // set 2, visible; two lights (a directional and a point light) and one
    // reflection probe.
    void FillCull(CullResults& results)
    {
        for (int i = 0; i < 4; ++i)
        {
            m_Nodes[i].renderer = &m_Renderers[i];
            // Boxes of half size 1 at x = 0, 3, 6 and 9: the first spans -1 to 1, the next 2 to 4,
            // so neighbours are 1 apart.
            m_Bounds[i] = AABB(Vector3f(static_cast<float>(i) * 3.0f, 0, 0), Vector3f(1, 1, 1));
        }
        m_IntermediateNode.renderer = &m_Intermediate;
        // The parameters keep pointers to the fixture's arrays, so the results must not be used
        // after the fixture is gone.
        results.parameters.renderers[kCullDynamicRenderers] = RendererCullData{m_Bounds, m_Nodes, 4};
        results.parameters.renderers[kCullSceneIntermediateRenderers] = RendererCullData{&m_IntermediateBounds, &m_IntermediateNode, 1};
        // The room of each set's list by set number: 4 for set 1, 1 for set 2, none for the
        // others.
        const size_t sizes[kRendererCullListCount] = {0, 4, 1, 0, 0, 0};
        results.AllocateVisibilityLists(sizes);
        IndexList& dynamicList = results.visibilityLists[kCullDynamicRenderers];
        // Ascending node indices with 1 left out, as a cull that rejected the second renderer
        // would leave them.
        dynamicList.indices[0] = 0;
        dynamicList.indices[1] = 2;
        dynamicList.indices[2] = 3;
        dynamicList.size = 3;
        results.visibilityLists[kCullSceneIntermediateRenderers].indices[0] = 0;
        results.visibilityLists[kCullSceneIntermediateRenderers].size = 1;
        results.parameters.renderingPath = 1;

        VisibleLight directional;
        // No retain here: the counter's initial reference becomes the one that the results hold.
        directional.lightData = CullResultsLightHandle(m_Lights[0]);
        directional.lightType = kLightDirectional;
        directional.cullingMask = 0xFFFFFFFFu;
        directional.importance = 1.0f;
        VisibleLight point;
        point.lightData = CullResultsLightHandle(m_Lights[1]);
        point.lightType = kLightPoint;
        point.cullingMask = 0xFFFFFFFFu;
        point.importance = 1.0f;
        point.position = Vector3f(0, 0, 0);
        point.range = 2.0f;
        // The box around the light's sphere: half size 2 equals the range. It meets the first
        // renderer's box and the intermediate one, but not those at x = 6 and 9.
        point.bounds = AABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
        results.visibleLights.push_back(directional);
        results.visibleLights.push_back(point);
        // The block's counts must agree with the lights pushed above, one directional and one
        // point.
        results.lightsBlock.directionalCount = 1;
        results.lightsBlock.pointCount = 1;
        results.lightsBlock.hasMainLight = 1;

        VisibleReflectionProbe probe;
        probe.bounds = AABB(Vector3f(0, 0, 0), Vector3f(4, 4, 4));
        probe.tableIndex = 0;
        probe.visible = 1;
        results.visibleReflectionProbes.push_back(probe);
        // Marks the results as culled, which a run of the culling jobs would otherwise have to do;
        // new results start at 0.
        results.isCulled = 1;
    }

    CullResultsTestRenderer m_Renderers[4] = {
        CullResultsTestRenderer(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))),
        CullResultsTestRenderer(AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1))),
        CullResultsTestRenderer(AABB(Vector3f(6, 0, 0), Vector3f(1, 1, 1))),
        CullResultsTestRenderer(AABB(Vector3f(9, 0, 0), Vector3f(1, 1, 1))),
    };
    // Its box is the same as m_IntermediateBounds, so the node it fills and the bounds in the
    // culling parameters agree.
    CullResultsTestRenderer m_Intermediate{AABB(Vector3f(0, 1, 0), Vector3f(0.5f, 0.5f, 0.5f)), kRendererIntermediate};
    SceneNode m_Nodes[4];
    AABB m_Bounds[4];
    SceneNode m_IntermediateNode;
    AABB m_IntermediateBounds{Vector3f(0, 1, 0), Vector3f(0.5f, 0.5f, 0.5f)};
    CullResultsTestLight m_Lights[2];
};

TEST_F(CullResultsTest, TheSharedScenesActiveLightsAreReportedOnceWhenItIsMade)
{
    // The service entry is a plain function pointer, so the lambda cannot capture and counts in
    // statics. They are cleared by hand, as a repeated run in one process would find the old
    // values.
    static int s_Reports = 0;
    static size_t s_Lights = 0;
    s_Reports = 0;
    s_Lights = 0;
    m_SharedRendererSceneServicesSeam->reportActiveLights = [](const SharedRendererScene& scene)
    {
        ++s_Reports;
        s_Lights = scene.visibleLights.size();
    };
    CullResults* results = CreateCullResults();
    FillCull(*results);
    // The first call makes the scene and reports it; the second finds it already there and must
    // not report again.
    results->GetOrCreateSharedRendererScene();
    results->GetOrCreateSharedRendererScene();
    EXPECT_EQ(s_Reports, 1);
    // Both lights were already in the scene when the report came, so the report follows the
    // copying of the lights.
    EXPECT_EQ(s_Lights, 2u);
    DestroyCullResults(results);
}

TEST_F(CullResultsTest, SharedSceneIsMadeOnceWithNodesPreparedOnceAndLightsReferenced)
{
    CullResults* results = CreateCullResults();
    FillCull(*results);
    SharedRendererScene& scene = results->GetOrCreateSharedRendererScene();
    SharedRendererScene& again = results->GetOrCreateSharedRendererScene();

    // Two calls give the same object, which the results also keep in their pointer.
    EXPECT_EQ(&scene, &again);
    EXPECT_EQ(results->sharedRendererScene, &scene);
    EXPECT_EQ(s_PreparedCalls, 1);
    // Both flags are expected: the scene asks for projector nodes and for probe data.
    EXPECT_EQ(s_PreparedOptions, kPrepareAppendProjectorNodes | kPrepareFillProbeData);
    ASSERT_EQ(scene.nodeQueue.GetNodeCount(), 4u);
    // Set order first, then list order: the three survivors of set 1, then the one of set 2.
    // Renderer 1 was not visible and has no node.
    const BaseRenderer* expected[] = {&m_Renderers[0], &m_Renderers[2], &m_Renderers[3], &m_Intermediate};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(scene.nodeQueue.GetNode(static_cast<uint32_t>(i)).renderer, expected[i]) << i;
    // Four fills in total for four nodes: the second call for the scene filled nothing again.
    EXPECT_EQ(m_Renderers[0].fills + m_Renderers[1].fills + m_Renderers[2].fills + m_Renderers[3].fills + m_Intermediate.fills, 4);
    // The scene is made with one reference, and the results hold it; handing out a C++ reference
    // adds none.
    EXPECT_EQ(scene.GetRefCount(), 1);

    // The cull's reference and one per copied light.
    ASSERT_EQ(scene.visibleLights.size(), 2u);
    EXPECT_EQ(scene.lightsBlock.directionalCount, 1);
    EXPECT_EQ(scene.lightsBlock.pointCount, 1);
    EXPECT_EQ(m_Lights[0].references.load(), 2);
    EXPECT_EQ(m_Lights[1].references.load(), 2);
    ASSERT_EQ(scene.visibleReflectionProbes.size(), 1u);
    EXPECT_EQ(scene.visibleReflectionProbes[0].visible, 1);

    // A render loop keeps the scene beyond the cull results.
    scene.AddRef();
    // Drops the results' reference to the scene (2 to 1) and their reference to each light (2 to
    // 1). The scene's own copies keep the lights alive.
    DestroyCullResults(results);
    EXPECT_EQ(scene.GetRefCount(), 1);
    EXPECT_EQ(m_Lights[0].references.load(), 1);
    EXPECT_EQ(m_Lights[1].references.load(), 1);
    // The light records are the scene's copies, so they stay readable after the results are gone.
    EXPECT_EQ(scene.visibleLights[1].lightType, kLightPoint);
    // The last reference: the scene is destroyed and frees itself, so nothing may touch it below.
    // The light counters belong to the fixture and can still be read.
    scene.Release();
    EXPECT_EQ(m_Lights[0].references.load(), 0);
    EXPECT_EQ(m_Lights[1].references.load(), 0);
}

TEST_F(CullResultsTest, PerObjectListsAreScheduledOnlyWhenAsked)
{
    for (const uint8_t perObject : {uint8_t{1}, uint8_t{0}})
    {
        SCOPED_TRACE(static_cast<int>(perObject));
        // Made anew in each pass, because a scene is made once per results and would keep the
        // lists of the first pass.
        CullResults results;
        FillCull(results);
        // Must be set before the scene is made, as the list jobs are scheduled while making it.
        results.parameters.perObjectLists = perObject;
        SharedRendererScene& scene = results.GetOrCreateSharedRendererScene();
        if (perObject == 0)
        {
            // Without the request there is no job, so the lists can be checked at once without a
            // wait.
            EXPECT_TRUE(scene.objectLightsFence.IsEmpty());
            EXPECT_TRUE(scene.objectProbesFence.IsEmpty());
            EXPECT_TRUE(scene.objectLights.offsets.empty());
            EXPECT_TRUE(scene.objectLights.entries.empty());
            EXPECT_TRUE(scene.objectProbes.offsets.empty());
            EXPECT_TRUE(scene.objectProbes.indices.empty());
            continue;
        }
        // The fences are still set, so the jobs were scheduled and nothing has waited for them
        // yet.
        EXPECT_FALSE(scene.objectLightsFence.IsEmpty());
        EXPECT_FALSE(scene.objectProbesFence.IsEmpty());
        // The jobs write the offsets and entries, so both fences are synced before the lists are
        // read.
        SyncFence(scene.objectLightsFence);
        SyncFence(scene.objectProbesFence);
        // Forward path: every node gets a list; the directional light lights
        // all four, the point light reaches the nodes at x = 0 and the
        // transient one above it.
        ASSERT_EQ(scene.objectLights.offsets.size(), 5u);
        // The nodes are renderers 0, 2, 3 and the intermediate one, at x = 0, 6, 9 and 0. The
        // first and last get both lights, the middle two just the directional one.
        const uint32_t expectedLights[] = {2, 1, 1, 2};
        for (uint32_t node = 0; node < 4; ++node)
            EXPECT_EQ(scene.objectLights.GetNodeEnd(node) - scene.objectLights.GetNodeBegin(node), expectedLights[node]) << node;
        // There is one offset more than there are nodes, and each node's list ends where the next
        // begins: 0, 2, 3, 4, 6. The last offset is therefore the total number of entries.
        EXPECT_EQ(scene.objectLights.offsets[4], 6u);
        ASSERT_EQ(scene.objectProbes.offsets.size(), 5u);
    }
}

TEST_F(CullResultsTest, SharedSceneSnapshotsTheProbeTablesAndAsksTheSceneServices)
{
    // A second override on top of the fixture's; it ends with this test.
    Seam<SharedRendererSceneServices>::ScopedOverride sharedRendererSceneServicesSeam;
    SharedRendererSceneServices& services = *sharedRendererSceneServicesSeam;
    // These lambdas capture nothing, so they convert to the function pointers of the services and
    // count in the shared static.
    services.fillRendererLightingData = [](SharedRendererScene&) { ++s_ServiceCalls.lightingData; };
    services.copyLightProbeProxyVolumes = [](SharedRendererScene&) { ++s_ServiceCalls.proxyVolumes; };
    services.copySortingGroups = [](SharedRendererScene&) { ++s_ServiceCalls.sortingGroups; };
    services.acquireLightmapSceneData = []
    {
        ++s_ServiceCalls.acquired;
        return CullResultsLightmapData();
    };
    services.releaseLightmapSceneData = [](LightmapSceneData* data)
    {
        // What is released must be the very pointer that the acquire call handed out.
        EXPECT_EQ(data, CullResultsLightmapData());
        ++s_ServiceCalls.released;
    };
    // The answer ends up in the scene's realtimeGI, checked below as 1.
    services.isRealtimeGIEnabled = [](const LightmapSceneData&) { return true; };

    // Declared before its override, so the tables outlive the time in which they are installed.
    ReflectionProbeTables tables;
    tables.bounds.push_back(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    tables.data.emplace_back();
    // 77 marks the state at the time the scene is made; the live table is changed to 78
    // afterwards.
    tables.data[0].textureID = 77;
    Seam<ReflectionProbeTables>::ScopedOverride reflectionProbeTablesSeam(&tables);

    CullResults* results = CreateCullResults();
    FillCull(*results);
    SharedRendererScene& scene = results->GetOrCreateSharedRendererScene();
    // The manager rebuilds its tables; the snapshot stays.
    tables.data[0].textureID = 78;
    // Clearing the live array shows that the snapshot holds its own bounds and not a view of
    // these.
    tables.bounds.clear();
    ASSERT_EQ(scene.reflectionProbes.GetCount(), 1u);
    EXPECT_EQ(scene.reflectionProbes.data[0].textureID, 77);
    ASSERT_EQ(scene.reflectionProbes.bounds.size(), 1u);
    EXPECT_EQ(scene.reflectionProbes.bounds[0].m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(scene.lightmapSceneData, CullResultsLightmapData());
    EXPECT_EQ(scene.realtimeGI, 1);
    // One more request, after which each service must still have been called just once.
    results->GetOrCreateSharedRendererScene();
    EXPECT_EQ(s_ServiceCalls.lightingData, 1);
    EXPECT_EQ(s_ServiceCalls.proxyVolumes, 1);
    EXPECT_EQ(s_ServiceCalls.sortingGroups, 1);
    EXPECT_EQ(s_ServiceCalls.acquired, 1);
    // Nothing is released as long as the scene lives.
    EXPECT_EQ(s_ServiceCalls.released, 0);

    // The results held the sole reference, so the scene is destroyed here and gives back its
    // lightmap data.
    results->ReleaseSharedRendererScene();
    EXPECT_EQ(results->sharedRendererScene, nullptr);
    EXPECT_EQ(s_ServiceCalls.released, 1);
    // The pointer was cleared with the release, so destroying the results must not release the
    // scene a second time; the count stays at 1.
    DestroyCullResults(results);
    EXPECT_EQ(s_ServiceCalls.released, 1);
}

TEST_F(CullResultsTest, WithoutServicesTheSharedSceneHasNoNodes)
{
    Seam<SharedRendererSceneServices>::ScopedOverride sharedRendererSceneServicesSeam;
    // A default set has every entry null, including the node preparation that the fixture
    // installed.
    sharedRendererSceneServicesSeam.Install(SharedRendererSceneServices());
    CullResults results;
    FillCull(results);
    SharedRendererScene& scene = results.GetOrCreateSharedRendererScene();
    EXPECT_EQ(scene.nodeQueue.GetNodeCount(), 0u);
    // Per-object lists are on by default, yet with no nodes to list for, no light job is
    // scheduled.
    EXPECT_TRUE(scene.objectLightsFence.IsEmpty());
    // The lights come from the cull results and not from a service, so they are still copied.
    EXPECT_EQ(scene.visibleLights.size(), 2u);
    EXPECT_EQ(scene.lightmapSceneData, nullptr);
    EXPECT_EQ(scene.realtimeGI, 0);
}

// A fence whose job records its name when it runs.
struct CullResultsRecordedJob
{
    // Appended to without a lock, which needs the jobs to run one at a time, as they do in the
    // test below.
    std::vector<std::string>* order;
    const char* name;
};
void CullResultsRecordJob(void* data)
{
    const CullResultsRecordedJob& job = *static_cast<const CullResultsRecordedJob*>(data);
    job.order->push_back(job.name);
}

TEST_F(CullResultsTest, SyncFencesWaitsInItsOrderAndSkipsEmptyFences)
{
    std::vector<std::string> order;
    CullResults results;
    // Sized before the slots take addresses of its fences; growing the array later could move
    // them. Two entries also make the order among the lights visible.
    results.shadowedLights.resize_initialized(2);
    struct Slot
    {
        JobFence* fence;
        const char* name;
    };
    // Scheduled in another order than the one they are waited in; the
    // batch is never kicked, so each job runs when its fence is waited for.
    const Slot slots[] = {
        {&results.visibleListsFence, "visible lists"},
        {&results.shadowedLights[1].casterCullingFence, "caster 1"},
        {&results.reflectionProbeCullingFinishFence, "probe finish"},
        {&results.lightCullingFence, "lights"},
        {&results.rendererCullingFence, "renderers"},
        {&results.shadowCasterCullingFence, "shadow casters"},
        {&results.lightCullingFinishFence, "light finish"},
        {&results.reflectionProbeCullingFence, "probes"},
        {&results.shadowedLights[0].casterCullingFence, "caster 0"},
        {&results.occlusionCullingFence, "occlusion"},
    };
    std::vector<CullResultsRecordedJob> jobs;
    // The scheduled jobs get pointers to the elements, so the vector must not reallocate while it
    // is filled.
    jobs.reserve(std::size(slots));
    {
        JobBatch batch(64, kJobFlagNoQueueDependency);
        for (const Slot& slot : slots)
        {
            jobs.push_back(CullResultsRecordedJob{&order, slot.name});
            // The empty fence means no dependency: nothing but the order of the waits decides the
            // order of the jobs.
            batch.ScheduleJobDepends(*slot.fence, CullResultsRecordJob, &jobs.back(), JobFence());
        }
        // Called inside the batch's scope, so the jobs are still pending when the waits begin.
        results.SyncFences();
    }
    // The per-light fences come late and in light order, and the visible lists come last. The
    // light finish fence is waited for before the light culling fence, while the probes go the
    // other way round.
    const std::vector<std::string> expected = {"renderers", "occlusion",    "shadow casters", "light finish", "lights",
                                               "probes",    "probe finish", "caster 0",       "caster 1",     "visible lists"};
    EXPECT_EQ(order, expected);
    // A synced fence is left empty, so waiting for the results again would find nothing to do.
    for (const Slot& slot : slots)
        EXPECT_TRUE(slot.fence->IsEmpty()) << slot.name;
}

TEST_F(CullResultsTest, ACullThatNeverRanDestroysWithoutWaiting)
{
    CullResults* results = CreateCullResults();
    for (const IndexList& list : results->visibilityLists)
    {
        // New results own no list memory; it comes with AllocateVisibilityLists.
        EXPECT_EQ(list.indices, nullptr);
        EXPECT_EQ(list.size, 0);
    }
    EXPECT_TRUE(results->rendererCullingFence.IsEmpty());
    EXPECT_EQ(results->sharedRendererScene, nullptr);
    EXPECT_EQ(results->isCulled, 0);
    // Per-object lists and shadows are on unless the caller turns them off, and no layer distance
    // culling is set.
    EXPECT_EQ(results->parameters.perObjectLists, 1);
    EXPECT_EQ(results->parameters.shadows, 1);
    EXPECT_EQ(results->parameters.layerCull, kLayerCullNone);
    // The per-type arrays must carry the temporary job label, here checked on one type.
    EXPECT_EQ(results->visibleRenderersByType[kRendererLine].get_memory_label().identifier, kMemTempJobAlloc.identifier);
    DestroyCullResults(results);
    // Null is accepted, so a caller need not test its pointer first.
    DestroyCullResults(nullptr);
}

// A job that writes the list it culls into, to show destruction waits.
struct CullResultsWritingJob
{
    IndexList* list;
    std::atomic<int>* ran;
};
void CullResultsWriteList(void* data)
{
    CullResultsWritingJob& job = *static_cast<CullResultsWritingJob*>(data);
    // Writes the full reserved room, so a destruction that did not wait would free memory still
    // being written.
    for (int32_t i = 0; i < job.list->reservedSize; ++i)
        job.list->indices[i] = i;
    job.list->size = job.list->reservedSize;
    // Raised last, so a count of 1 means that the whole list had been written.
    job.ran->fetch_add(1);
}

// Counts releases in the order they happen.
class CullResultsTestProducer : public RenderNodeProducer
{
public:
    CullResultsTestProducer(int32_t adds, std::vector<std::string>* log, const char* name) : m_Adds(adds), m_Log(log), m_Name(name) {}
    // A fixed number, the same that AddNodes puts on top of the running count.
    int32_t GetNodeCount() const override { return m_Adds; }
    int32_t AddNodes(RenderNodeQueue&, int32_t nodeCount, const CullingLODData*, void* context0, void* context1) override
    {
        // Logs the running count it was handed and whether both context pointers were equal, which
        // shows that each of them arrived.
        m_Log->push_back(std::string(m_Name) + " add " + std::to_string(nodeCount) + (context0 == context1 ? " same" : " apart"));
        // Returns the new running count and leaves the queue untouched, as the test is about the
        // calls and not the nodes.
        return nodeCount + m_Adds;
    }
    // Only logs: the producers live on the test's stack and must not delete themselves.
    void Release() override { m_Log->push_back(std::string(m_Name) + " release"); }

private:
    int32_t m_Adds;
    std::vector<std::string>* m_Log;
    const char* m_Name;
};

TEST_F(CullResultsTest, DestructionWaitsAndReleasesWhatTheCullHolds)
{
    // The counter, the log and the producers stand outside the inner scope, because the
    // destruction of the results still uses them and the checks come after it.
    std::atomic<int> ran{0};
    std::vector<std::string> log;
    CullResultsTestProducer first(2, &log, "first");
    CullResultsTestProducer second(0, &log, "second");
    {
        // The job outlives the results, whose destruction waits for it.
        CullResultsWritingJob job{nullptr, &ran};
        CullResults results;
        // One list per non-zero size; the job fills the 700 entries of set 1.
        const size_t sizes[kRendererCullListCount] = {8, 700, 0, 3, 0, 0};
        results.AllocateVisibilityLists(sizes);
        // The list exists only after the allocation, so the pointer is set now, before the job can
        // run.
        job.list = &results.visibilityLists[1];
        ScheduleJob(results.rendererCullingFence, CullResultsWriteList, &job);
        results.visibleLights.emplace_back();
        // The results take over the counter's single reference, so it must read 0 after their
        // destruction.
        results.visibleLights[0].lightData = CullResultsLightHandle(m_Lights[0]);
        results.shadowedLights.emplace_back();
        const size_t casterSizes[kRendererCullListCount] = {1, 2, 3, 4, 5, 6};
        AllocateShadowCasterLists(results.shadowedLights[0], casterSizes);
        results.nodeProducers.push_back(&first);
        results.nodeProducers.push_back(&second);
        // The results free this block themselves, so it is allocated by hand under the temporary
        // job label with the type's alignment and filled by placement new.
        void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), alignof(ShadowCullData));
        results.shadowCullData = new (memory) ShadowCullData();
    }
    // No fence was synced here, so the destructor's wait is what guarantees the finished job.
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(m_Lights[0].references.load(), 0);
    // Each producer is released once, in list order, and none was asked for nodes.
    const std::vector<std::string> expected = {"first release", "second release"};
    EXPECT_EQ(log, expected);
}

TEST(CullResultsNodeProducers, CalledInOrderWithTheRunningCountThenReleased)
{
    std::vector<std::string> log;
    CullResultsTestProducer first(2, &log, "first");
    CullResultsTestProducer second(0, &log, "second");
    CullResultsTestProducer third(5, &log, "third");
    RenderNodeProducerList producers{kMemTempJobAlloc};
    RenderNodeQueue queue(kMemTempJobAlloc);
    int context = 0;

    // With no producers the starting count comes back unchanged.
    EXPECT_EQ(InvokeNodeProducers(producers, queue, 10, nullptr, &context, nullptr), 10);
    producers.push_back(&first);
    producers.push_back(&second);
    producers.push_back(&third);
    // Each producer gets the count the one before returned: 10 becomes 12, the second adds 0 and
    // leaves 12, the third makes it 17.
    EXPECT_EQ(InvokeNodeProducers(producers, queue, 10, nullptr, &context, &context), 17);
    // Releases in list order and empties the list, so no producer is called or released again
    // through it.
    ReleaseNodeProducers(producers);
    EXPECT_TRUE(producers.empty());
    // All additions come before the first release. Same stands for the one context address passed
    // in both places.
    const std::vector<std::string> expected = {"first add 10 same", "second add 12 same", "third add 12 same",
                                               "first release",     "second release",     "third release"};
    EXPECT_EQ(log, expected);
}

// The per-type callbacks a test registered, with what they were handed.
struct CullResultsTypeCall
{
    int type;
    std::vector<BaseRenderer*> renderers;
    uint8_t source;
};
std::vector<CullResultsTypeCall> s_TypeCalls;
// The callback is not told which type it serves, so the type is a template parameter: each one is
// a separate function with its own address to register.
template <int Type> void CullResultsRecordTypeCall(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera)
{
    // Copies the pointers out, so the record does not depend on the caller's array after the call.
    s_TypeCalls.push_back(CullResultsTypeCall{Type, std::vector<BaseRenderer*>(renderers, renderers + count), camera.source});
}

TEST(CullResultsTypeCallbacks, OnlyTypesWithVisibleRenderersAreCalled)
{
    s_TypeCalls.clear();
    // Shared by the whole process, so what is registered here must be taken out again before the
    // test ends.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.visibleRenderersType1.Register(&CullResultsRecordTypeCall<1>);
    callbacks.visibleRenderersType3.Register(&CullResultsRecordTypeCall<3>);
    // Types 3 and 13 have a callback but no visible renderer, so they must not show up among the
    // calls.
    callbacks.visibleRenderersType6.Register(&CullResultsRecordTypeCall<6>);
    callbacks.visibleRenderersType13.Register(&CullResultsRecordTypeCall<13>);

    CullResultsTestRenderer a(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    CullResultsTestRenderer b(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    CullResultsTestRenderer line(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), kRendererLine);
    CullResults results;
    // The array a renderer stands in decides its callback: the same renderer is put into a second
    // type's array below.
    results.visibleRenderersByType[kRendererMesh].push_back(&a);
    results.visibleRenderersByType[kRendererMesh].push_back(&b);
    results.visibleRenderersByType[kRendererLine].push_back(&line);
    // A type without callbacks: nothing to call.
    results.visibleRenderersByType[kRendererSkinnedMesh].push_back(&a);
    ShadowCullData block;
    InvokeRendererTypeCallbacksForCull(results.visibleRenderersByType, CullingCameraInfo::FromShadowCullData(block, Matrix4x4f::identity));

    // Unregistered before the checks, since a failing ASSERT leaves the test at once and would
    // leave the callbacks behind.
    callbacks.visibleRenderersType1.Unregister(&CullResultsRecordTypeCall<1>);
    callbacks.visibleRenderersType3.Unregister(&CullResultsRecordTypeCall<3>);
    callbacks.visibleRenderersType6.Unregister(&CullResultsRecordTypeCall<6>);
    callbacks.visibleRenderersType13.Unregister(&CullResultsRecordTypeCall<13>);
    // Two calls, in type order: 1 with both renderers in one call, then 6.
    ASSERT_EQ(s_TypeCalls.size(), 2u);
    EXPECT_EQ(s_TypeCalls[0].type, 1);
    EXPECT_EQ(s_TypeCalls[0].renderers, (std::vector<BaseRenderer*>{&a, &b}));
    EXPECT_EQ(s_TypeCalls[0].source, kCullingCameraInfoFromShadowCullData);
    EXPECT_EQ(s_TypeCalls[1].type, 6);
    EXPECT_EQ(s_TypeCalls[1].renderers, (std::vector<BaseRenderer*>{&line}));
}

TEST(CullResultsCameraInfo, FromAShadowCullBlock)
{
    ShadowCullData block;
    // Turned 90 degrees about y and placed at (1, 2, 3).
    block.cameraMatrix = Matrix4x4f::identity;
    // The third column, the camera's forward axis, becomes (1, 0, 0), and its right axis becomes
    // (0, 0, -1).
    block.cameraMatrix.Get(0, 0) = 0.0f;
    block.cameraMatrix.Get(0, 2) = 1.0f;
    block.cameraMatrix.Get(2, 0) = -1.0f;
    block.cameraMatrix.Get(2, 2) = 0.0f;
    block.cameraMatrix.SetPosition(Vector3f(1, 2, 3));
    // One odd entry marks this matrix and another marks the view matrix below, so a mix-up of the
    // two would show.
    block.worldToClipMatrix.Get(0, 3) = 4.0f;
    block.cameraEulerAngles = Vector3f(0.0f, 90.0f, 0.0f);
    block.cameraVelocity = Vector3f(0.5f, 0.0f, -1.0f);
    block.nearClip = 0.25f;
    block.farClip = 80.0f;
    block.farPlaneWidth = 120.0f;
    block.orthographic = 1;
    Matrix4x4f view = Matrix4x4f::identity;
    view.Get(1, 3) = 7.0f;

    // The block's own worldToCameraMatrix is still identity, so the values expected below can only
    // come from inverting cameraMatrix.
    const CullingCameraInfo info = CullingCameraInfo::FromShadowCullData(block, view);
    EXPECT_EQ(info.cameraType, 1);
    EXPECT_EQ(info.source, kCullingCameraInfoFromShadowCullData);
    EXPECT_EQ(info.viewMatrix.Get(1, 3), 7.0f);
    EXPECT_EQ(info.worldToClipMatrix.Get(0, 3), 4.0f);
    // The world-to-camera matrix takes the camera's position to the origin
    // and its forward axis (world -x after the turn... here +x) back to z.
    const Vector3f origin = info.worldToCameraMatrix.MultiplyPoint3(Vector3f(1, 2, 3));
    EXPECT_NEAR(origin.x, 0.0f, 1e-6f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-6f);
    EXPECT_NEAR(origin.z, 0.0f, 1e-6f);
    // One unit ahead of the camera along its forward axis, so its depth in camera space is +1.
    const Vector3f ahead = info.worldToCameraMatrix.MultiplyPoint3(Vector3f(2, 2, 3));
    EXPECT_NEAR(ahead.z, 1.0f, 1e-6f);
    // A turn by an angle about y is the quaternion (0, sin(angle/2), 0, cos(angle/2)). For 90
    // degrees both are the square root of 0.5, about 0.7071.
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(info.rotation.x, 0.0f, 1e-6f);
    EXPECT_NEAR(info.rotation.y, half, 1e-6f);
    EXPECT_NEAR(info.rotation.z, 0.0f, 1e-6f);
    EXPECT_NEAR(info.rotation.w, half, 1e-6f);
    // Plain copies of the block's values, so they are compared exactly and without a tolerance.
    EXPECT_EQ(info.velocity, Vector3f(0.5f, 0.0f, -1.0f));
    EXPECT_EQ(info.nearClip, 0.25f);
    EXPECT_EQ(info.farClip, 80.0f);
    EXPECT_EQ(info.farPlaneWidth, 120.0f);
    EXPECT_EQ(info.orthographic, 1);
}

TEST(CullResultsAllocators, ListsAreEmptyAlignedAndSizedAsAsked)
{
    // 33 is an odd size on purpose of the check below: the reserved size must be the one asked
    // for, not a rounded one.
    IndexList list = AllocateIndexList(33);
    ASSERT_NE(list.indices, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list.indices) % kCullingIndexListAlignment, 0u);
    EXPECT_EQ(list.size, 0);
    EXPECT_EQ(list.reservedSize, 33);
    // A non-zero size makes the reset by FreeIndexList visible.
    list.size = 5;
    FreeIndexList(list);
    EXPECT_EQ(list.indices, nullptr);
    EXPECT_EQ(list.size, 0);
    EXPECT_EQ(list.reservedSize, 0);
    // Freeing an emptied list again must do no harm, as its pointer is null by then.
    FreeIndexList(list);
    // Zero entries give a null list without a block.
    const IndexList none = AllocateIndexList(0);
    EXPECT_EQ(none.indices, nullptr);
    EXPECT_EQ(none.reservedSize, 0);

    ShadowedLightCullRecord record;
    // A different size for each set, so a list given to the wrong set would be noticed.
    const size_t sizes[kRendererCullListCount] = {0, 1, 2, 300, 4, 5};
    AllocateShadowCasterLists(record, sizes);
    for (int set = 0; set < kRendererCullListCount; ++set)
    {
        EXPECT_EQ(record.casterLists[set].reservedSize, static_cast<int32_t>(sizes[set])) << set;
        EXPECT_EQ(record.casterLists[set].size, 0) << set;
        // This record belongs to no cull results, so the test frees its lists itself.
        FreeIndexList(record.casterLists[set]);
    }
}

// An occlusion module whose data has a fixed cell count.
class CullResultsOcclusionDouble : public IOcclusion
{
public:
    int32_t GetCellCount(const OcclusionCullingData&) override { return 7; }
    OcclusionVisibility* CreateVisibility(const OcclusionCullingData&, int32_t* buffer) override
    {
        // Keeps the buffer so the test can compare it with the list of set 0; the handle returned
        // is only the address of a tag.
        visibilityBuffer = buffer;
        return reinterpret_cast<OcclusionVisibility*>(&m_Tag);
    }
    void ReleaseVisibility(OcclusionVisibility* visibility) override
    {
        EXPECT_EQ(visibility, reinterpret_cast<OcclusionVisibility*>(&m_Tag));
        ++visibilitiesReleased;
    }
    void ReleaseQuery(OcclusionQuery*) override { ++queriesReleased; }
    // No culling runs in these tests, so a null query is enough.
    OcclusionQuery* CreateQuery(const CullingParameters&) override { return nullptr; }
    void CullNodes(OcclusionQuery*, const SceneNode*, IndexList&) override {}

    int32_t* visibilityBuffer = nullptr;
    int visibilitiesReleased = 0;
    int queriesReleased = 0;

private:
    int m_Tag = 0;
};

TEST(CullResultsAllocators, OcclusionVisibilityOwnsTheStaticList)
{
    // Set 0 asks for 50 entries, which differs from the module's 7 cells and tells the two sources
    // of the list apart.
    const size_t sizes[kRendererCullListCount] = {50, 4, 0, 0, 2, 0};
    {
        // No occlusion data: no handle, and set 0 gets its list from the sizes.
        CullResults results;
        // Filled in first to show that CreateOcclusionVisibility clears the light counts, even
        // when it gets no occlusion data.
        results.lightsBlock.directionalCount = 2;
        results.lightsBlock.fadingPointCount = 1;
        results.CreateOcclusionVisibility(nullptr);
        EXPECT_EQ(results.occlusionVisibility, nullptr);
        EXPECT_EQ(results.lightsBlock.GetTotalCount(), 0);
        results.AllocateVisibilityLists(sizes);
        EXPECT_EQ(results.visibilityLists[0].reservedSize, 50);
        EXPECT_EQ(results.visibilityLists[4].reservedSize, 2);
        // A set that asks for no entries is left without memory.
        EXPECT_EQ(results.visibilityLists[2].indices, nullptr);
    }

    CullResultsOcclusionDouble occlusion;
    {
        // Installed before the results are made and removed after they are destroyed, so their
        // releases still reach the double.
        Seam<IOcclusion>::ScopedOverride installed(&occlusion);
        OcclusionCullingData data;
        CullResults results;
        results.CreateOcclusionVisibility(&data);
        ASSERT_NE(results.occlusionVisibility, nullptr);
        // Set 0's list has one entry per cell, 7, and its memory is the buffer the handle was
        // created with.
        EXPECT_EQ(results.visibilityLists[0].reservedSize, 7);
        EXPECT_EQ(occlusion.visibilityBuffer, results.visibilityLists[0].indices);
        // The 50 asked for set 0 is ignored: replacing the list would pull the buffer from under
        // the visibility handle. The other sets get their lists as usual.
        results.AllocateVisibilityLists(sizes);
        EXPECT_EQ(results.visibilityLists[0].reservedSize, 7);
        EXPECT_EQ(results.visibilityLists[1].reservedSize, 4);
        results.shadowedLights.emplace_back();
        // Any non-null address will do as a query, since the double counts the release without
        // looking at it.
        results.shadowedLights[0].occlusionQuery = reinterpret_cast<OcclusionQuery*>(&data);
    }
    // The results are gone here; the handle and the light's query were each given back once.
    EXPECT_EQ(occlusion.visibilitiesReleased, 1);
    EXPECT_EQ(occlusion.queriesReleased, 1);
}

TEST(CullResultsParameters, SetCameraDataWritesTheViewAndResetsTheDistanceMode)
{
    CullingParameters parameters;
    // Set beforehand to show what the call does to earlier values: the mode goes back to none
    // while the distance of layer 3 stays at 12.
    parameters.layerCull = kLayerCullSpherical;
    parameters.layerFarCullDistances[3] = 12.0f;
    LODParameters lod;
    lod.isOrthographic = 1;
    lod.cameraPosition = Vector3f(1, 2, 3);
    lod.fieldOfView = 40.0f;
    lod.orthoSize = 2.5f;
    lod.cameraPixelHeight = 480;
    Plane planes[12];
    for (int i = 0; i < 12; ++i)
        planes[i] = Plane{Vector3f(0, 0, 1), static_cast<float>(i)};

    // 6 of the 12 planes are passed on, so slot 5 holds the last one.
    parameters.SetCameraData(lod, 0x0000FF0Fu, 3u, planes, 6);
    EXPECT_EQ(parameters.lodParameters.isOrthographic, 1);
    EXPECT_EQ(parameters.lodParameters.cameraPosition, Vector3f(1, 2, 3));
    EXPECT_EQ(parameters.lodParameters.fieldOfView, 40.0f);
    EXPECT_EQ(parameters.lodParameters.orthoSize, 2.5f);
    EXPECT_EQ(parameters.lodParameters.cameraPixelHeight, 480);
    EXPECT_EQ(parameters.cullingMask, 0x0000FF0Fu);
    EXPECT_EQ(parameters.sceneMask, 3u);
    EXPECT_EQ(parameters.cullingPlaneCount, 6);
    EXPECT_EQ(parameters.cullingPlanes[5].d, 5.0f);
    EXPECT_EQ(parameters.layerCull, kLayerCullNone);
    EXPECT_EQ(parameters.layerFarCullDistances[3], 12.0f);

    // More planes than a cull holds keep the first ten.
    parameters.SetCameraData(lod, 1u, 1u, planes, 12);
    EXPECT_EQ(parameters.cullingPlaneCount, kMaxCullingPlanes);
    // Slot 9 holds plane 9: the planes are cut off at the end and keep their places.
    EXPECT_EQ(parameters.cullingPlanes[9].d, 9.0f);
    // A negative count is taken as none, so the count is clamped at both ends.
    parameters.SetCameraData(lod, 1u, 1u, planes, -1);
    EXPECT_EQ(parameters.cullingPlaneCount, 0);
}

GUID CullResultsGuid(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    GUID guid;
    guid.data[0] = a;
    guid.data[1] = b;
    guid.data[2] = c;
    guid.data[3] = d;
    return guid;
}

TEST(CullResultsOcclusionData, FindSceneAndTotalSize)
{
    // Both functions are static and take null data, giving no scene and a size of 0.
    EXPECT_EQ(OcclusionCullingData::FindScene(nullptr, CullResultsGuid(1, 2, 3, 4)), nullptr);
    EXPECT_EQ(OcclusionCullingData::GetTotalSize(nullptr), 0u);
    OcclusionCullingData data;
    EXPECT_EQ(OcclusionCullingData::FindScene(&data, GUID()), nullptr);
    EXPECT_EQ(OcclusionCullingData::GetTotalSize(&data), 0u);

    // Entries 0 and 2 share one GUID. The lookup must return the first of them, while the total
    // counts both.
    data.scenes.push_back(OcclusionScene{CullResultsGuid(1, 2, 3, 4), 100});
    data.scenes.push_back(OcclusionScene{CullResultsGuid(1, 2, 3, 5), 20});
    data.scenes.push_back(OcclusionScene{CullResultsGuid(1, 2, 3, 4), 3});
    struct Case
    {
        GUID guid;
        // The index of the scene expected to be found, or -1 for none.
        int expected;
    };
    // The misses change one word, the first or the third, and the first two cases differ in the
    // last, so a comparison that left out one of these words would fail.
    const Case cases[] = {
        {CullResultsGuid(1, 2, 3, 4), 0},
        {CullResultsGuid(1, 2, 3, 5), 1},
        {CullResultsGuid(0, 2, 3, 4), -1},
        {CullResultsGuid(1, 2, 9, 4), -1},
        {GUID(), -1},
    };
    for (const Case& c : cases)
    {
        const OcclusionScene* found = OcclusionCullingData::FindScene(&data, c.guid);
        if (c.expected < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, &data.scenes[static_cast<size_t>(c.expected)]);
    }
    // 100 + 20 + 3, the repeated GUID included.
    EXPECT_EQ(OcclusionCullingData::GetTotalSize(&data), 123u);
    // Nothing has installed occlusion settings here, so the getter gives null.
    EXPECT_EQ(GetOcclusionCullingSettings(), nullptr);
}
} // namespace

/*
 * Checks one CullScene call step by step: how the scan is split, what the lists hold, which lights
 * and probes survive and in what order the steps run. Replacement functions for the light module
 * and the global callbacks write short strings to a shared journal, which the tests compare with
 * the expected sequence. The fixture owns renderers, lights and results; a test adds its objects,
 * calls MakeResults, adjusts the parameters, culls, and waits for a fence before it reads what the
 * light or probe jobs write. Reference counts on the test lights show who still holds them.
 */
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ReflectionProbeTables.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Camera/SceneCulling/Tests/SceneCullingTestSupport.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// What the cull did, in order, from any thread.
std::mutex s_JournalMutex;
// Note appends under the mutex, but the tests read and clear it without, so a job that notes must
// have ended by then.
std::vector<std::string> s_Journal;
void Note(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(s_JournalMutex);
    s_Journal.push_back(entry);
}

// A scene renderer that notes when the "OnWillRenderObject" scripts look
// for its game object, and fills a node with its id.
class SceneCullingTestRenderer : public SceneCullingTestRendererBase
{
public:
    using SceneCullingTestRendererBase::SceneCullingTestRendererBase;
    GameObject* GetRendererGameObject() const override
    {
        Note("will-render " + std::to_string(GetID()));
        return nullptr;
    }
    void BecameVisible() override { Note("visible " + std::to_string(GetID())); }
};

// A light of the light-module double: its type, shadow type and reference
// count stand for the light's shared record.
class SceneCullingTestLight : public LightListEntry
{
public:
    SceneCullingTestLight(int32_t lightType, int32_t shadows, int32_t id) : type(lightType), shadowType(shadows), instanceID(id) {}
    Transform* GetLightTransform() const override { return nullptr; }
    // The light's own address passes for the shared record and From turns it back. The pointer may
    // go only to code that treats it as a handle, such as the retain, release and shadow functions
    // below; reading it as a real LightRenderData would be undefined.
    LightRenderData* Handle() { return reinterpret_cast<LightRenderData*>(this); }
    static SceneCullingTestLight& From(const LightRenderData* light)
    {
        return *reinterpret_cast<SceneCullingTestLight*>(const_cast<LightRenderData*>(light));
    }

    int32_t type;
    int32_t shadowType;
    int32_t instanceID;
    // Starts at one for the owner, so a balanced cull ends at one again. Atomic because the
    // finishing job gives references back while the main thread may take some.
    std::atomic<int> references{1};
};

void RetainTestLight(LightRenderData* light)
{
    ++SceneCullingTestLight::From(light).references;
}
void ReleaseTestLight(LightRenderData* light)
{
    --SceneCullingTestLight::From(light).references;
}
bool TestLightHasShadows(const LightRenderData* light)
{
    return SceneCullingTestLight::From(light).shadowType != 0;
}

// The reference taken here belongs to the record and is given back with the cull results. Both
// flag bytes are set, so the light's shadow type alone decides whether it gets a shadowed slot.
VisibleLight MakeActiveLight(SceneCullingTestLight& light)
{
    VisibleLight record;
    record.lightData = light.Handle();
    RetainTestLight(record.lightData);
    record.lightType = light.type;
    record.visible = 1;
    record.castsVisibleShadows = 1;
    return record;
}

// The light module's part: every collected light is visible; the culling
// job notes itself, the finishing step adds the spot and point records.
bool CollectTestLight(LightListEntry& entry, const CullResults&, CollectedLight& collected)
{
    SceneCullingTestLight& light = static_cast<SceneCullingTestLight&>(entry);
    collected.lightType = light.type;
    collected.instanceID = light.instanceID;
    // Directional and area lights leave the pointer null and take no reference, as CollectedLight
    // requires. An area light still returns true, which leaves it to the cull to report and drop
    // it.
    if (light.type == kLightSpot || light.type == kLightPoint)
    {
        collected.light = light.Handle();
        RetainTestLight(collected.light);
        collected.boundingSphere = Vector4f(0, 0, 0, 5);
        collected.fullShadows = light.shadowType != 0 ? 1 : 0;
    }
    return true;
}
void SetupTestDirectionalLights(CullResults& results, const CollectedLight* lights, int32_t count)
{
    // The search has no early exit, so ids must be unique, or one light would get two records.
    // AddLight sees to that by counting up from 500.
    for (int32_t i = 0; i < count; ++i)
    {
        // The collected record holds no reference: find the light by id.
        for (LightListEntry& entry : GetLightManager()->GetAllLights())
            if (static_cast<SceneCullingTestLight&>(entry).instanceID == lights[i].instanceID)
                results.visibleLights.push_back(MakeActiveLight(static_cast<SceneCullingTestLight&>(entry)));
    }
    results.lightsBlock.directionalCount = count;
}
void LightCullingTestJob(void*)
{
    Note("light culling job");
}
void ScheduleTestLightCulling(LightCullingBlock&, JobFence& fence)
{
    // The job goes behind the caller's fence, which the finishing step has to wait for; the
    // journal then shows the job's note first.
    ScheduleJob(fence, &LightCullingTestJob, nullptr);
}
void FinishTestLightCulling(LightCullingBlock& block)
{
    // Each record takes its own reference, apart from the one held since collection. The records
    // land behind the directional ones, which were added before this job ran.
    for (int32_t i = 0; i < block.count; ++i)
        block.results->visibleLights.push_back(MakeActiveLight(SceneCullingTestLight::From(block.lights[i])));
    block.results->lightsBlock.spotCount = block.count;
    Note("finish lights");
}
void ScheduleTestShadowCasterCulling(CullResults&, int32_t first, int32_t end)
{
    Note("casters " + std::to_string(first) + ".." + std::to_string(end));
}

void NoteSceneCulled(const IndexList* visibleLists, const RendererCullData*)
{
    Note("scene culled " + std::to_string(visibleLists[kCullDynamicRenderers].size));
}
void NoteVisibleMeshRenderers(BaseRenderer* const*, int, const CullingCameraInfo&) {}
void NoteRangeCulled(const SceneNode*, const AABB*, IndexList&, void*)
{
    Note("culled");
}
RendererTypeUpdateContext* NoteTypeUpdate(void*)
{
    Note("type update");
    return nullptr;
}

class SceneCullingTest : public ::testing::Test
{
    Seam<LightRenderDataServices>::ScopedOverride m_LightRenderDataServicesSeam;
    Seam<SceneCullingServices>::ScopedOverride m_SceneCullingServicesSeam;

protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        CreateJobQueues(3);
        LightManager::Initialize();
        // The scene hears the cull first, as it does in the player.
        GetRendererScene();
        s_Journal.clear();
        GetGlobalCallbacks().sceneCulled.Register(&NoteSceneCulled);
    }
    void TearDown() override
    {
        // The results go first: their light records give references back through the release
        // entry, which must still be installed, on lights that must still exist.
        results.reset();
        // The scene and the light manager hold the objects by address, so these are taken out of
        // both before the vectors free them.
        for (auto& renderer : renderers)
            GetRendererScene().RemoveRenderer(renderer->GetRendererSceneHandle());
        renderers.clear();
        for (auto& light : lights)
            GetLightManager()->RemoveLight(*light);
        GetGlobalCallbacks().sceneCulled.Unregister(&NoteSceneCulled);
        m_SceneCullingServicesSeam.Install(SceneCullingServices());
        m_LightRenderDataServicesSeam.Install(LightRenderDataServices());
        LightManager::Cleanup();
        ShutdownJobQueues();
        DestroyJobQueues();
        // Freed last, once the manager is gone and no job can still reach a light through its
        // handle.
        lights.clear();
    }

    // The id is the position in the vector, so the first renderer is 0 and ids follow the order of
    // adding. Renderers must be added before MakeResults, which takes the scene's node count as it
    // is then.
    SceneCullingTestRenderer& AddRenderer(uint32_t type, bool willRender = false)
    {
        renderers.push_back(std::make_unique<SceneCullingTestRenderer>(type, static_cast<int32_t>(renderers.size())));
        SceneCullingTestRenderer& renderer = *renderers.back();
        renderer.SetRendererSceneHandle(GetRendererScene().AddRenderer(&renderer));
        if (willRender)
            GetRendererScene().GetNodes()[renderer.GetRendererSceneHandle()].flags |= kSceneNodeHasWillRenderObject;
        return renderer;
    }
    SceneCullingTestLight& AddLight(int32_t type, int32_t shadowType)
    {
        lights.push_back(std::make_unique<SceneCullingTestLight>(type, shadowType, 500 + static_cast<int32_t>(lights.size())));
        GetLightManager()->AddLight(*lights.back());
        return *lights.back();
    }
    // Entries not set here, such as the preparation and release ones, may stay null. The reference
    // functions belong to a second table and have to match the handles CollectTestLight hands out.
    void InstallLightModuleDouble()
    {
        SceneCullingServices& services = *m_SceneCullingServicesSeam;
        services.collectLight = &CollectTestLight;
        services.setupDirectionalLights = &SetupTestDirectionalLights;
        services.scheduleLightCulling = &ScheduleTestLightCulling;
        services.finishLightCulling = &FinishTestLightCulling;
        services.scheduleShadowCasterCulling = &ScheduleTestShadowCasterCulling;
        LightRenderDataServices& lightData = *m_LightRenderDataServicesSeam;
        lightData.retain = &RetainTestLight;
        lightData.release = &ReleaseTestLight;
        lightData.hasShadows = &TestLightHasShadows;
    }

    // Fresh cull results over the renderer scene's dynamic nodes.
    CullResults& MakeResults()
    {
        results = std::make_unique<CullResults>();
        RendererScene& scene = GetRendererScene();
        results->parameters.renderers[kCullDynamicRenderers] =
            RendererCullData{scene.GetDynamicBounds(), scene.GetDynamicNodes(), scene.GetDynamicNodeCount()};
        results->parameters.cullLights = 1;
        results->parameters.renderingPath = 1;
        size_t sizes[kRendererCullListCount] = {};
        sizes[kCullDynamicRenderers] = scene.GetDynamicNodeCount();
        results->AllocateVisibilityLists(sizes);
        // Adding renderers asks for their game objects too.
        s_Journal.clear();
        return *results;
    }

    std::vector<std::unique_ptr<SceneCullingTestRenderer>> renderers;
    std::vector<std::unique_ptr<SceneCullingTestLight>> lights;
    std::unique_ptr<CullResults> results;
};

TEST(SceneCullingScan, RangesOfAtLeastFiveHundredAndNoneForAnEmptyList)
{
    CreateJobQueues(3);
    struct Case
    {
        int32_t visible;
        int32_t ranges;
    };
    // No more ranges than whole 500s allow (rounded up), eight at most with
    // three workers; together they cover the list.
    const Case cases[] = {{0, 0}, {-3, 0}, {1, 1}, {499, 1}, {500, 1}, {1000, 2}, {1499, 3}, {2400, 5}, {100000, 8}};
    // 2400 entries are 4.8 times 500 and make five ranges; 100000 would make 200 and stops at
    // eight. A negative count behaves like an empty list.
    for (const Case& c : cases)
    {
        JobRange ranges[kMaxJobRanges];
        ASSERT_EQ(c.ranges, SplitPostCullingScan(c.visible, ranges)) << c.visible;
        int32_t covered = 0;
        for (int32_t r = 0; r < c.ranges; ++r)
        {
            EXPECT_EQ(covered, ranges[r].start) << c.visible;
            covered += ranges[r].count;
        }
        EXPECT_EQ(c.visible > 0 ? c.visible : 0, covered) << c.visible;
    }
    ShutdownJobQueues();
    DestroyJobQueues();
}

TEST_F(SceneCullingTest, EmptyVisibleListsLeaveEveryListEmptyAndStillTellTheScene)
{
    GetGlobalCallbacks().visibleRenderersType1.Register(&NoteVisibleMeshRenderers);
    CullResults& cull = MakeResults();
    CullScene(cull);
    GetGlobalCallbacks().visibleRenderersType1.Unregister(&NoteVisibleMeshRenderers);

    EXPECT_EQ(std::vector<std::string>{"scene culled 0"}, s_Journal);
    EXPECT_TRUE(cull.willRenderObjectRenderers.empty());
    for (const VisibleRendererList& list : cull.visibleRenderersByType)
        EXPECT_TRUE(list.empty());
    // With no range there is no scan job, so the fence was never set.
    EXPECT_TRUE(cull.visibleListsFence.IsEmpty());
}

TEST_F(SceneCullingTest, ScanFillsBothListsInVisibleOrderOverSeveralRanges)
{
    // 2,400 visible renderers (five scan ranges): meshes, whose type asked
    // for its visible renderers, and lines, whose type did not; every third
    // wants "OnWillRenderObject".
    std::vector<BaseRenderer*> expectedWillRender;
    std::vector<BaseRenderer*> expectedMeshes;
    for (int i = 0; i < 2400; ++i)
    {
        // Indices 4, 9, 14 and so on are lines: 480 lines and 1920 meshes. Index 9 is a line that
        // wants the script, so it must be in the first list and in no type list.
        const uint32_t type = i % 5 == 4 ? kRendererLine : kRendererMesh;
        SceneCullingTestRenderer& renderer = AddRenderer(type, i % 3 == 0);
        if (i % 3 == 0)
            expectedWillRender.push_back(&renderer);
        if (type == kRendererMesh)
            expectedMeshes.push_back(&renderer);
    }
    GetGlobalCallbacks().visibleRenderersType1.Register(&NoteVisibleMeshRenderers);
    CullResults& cull = MakeResults();
    cull.parameters.cullLights = 0;
    CullScene(cull);
    GetGlobalCallbacks().visibleRenderersType1.Unregister(&NoteVisibleMeshRenderers);

    EXPECT_EQ(2400, cull.visibilityLists[kCullDynamicRenderers].size);
    // Order counts as well as content: the parts of the five ranges have to be joined by range,
    // whichever job ends first.
    EXPECT_TRUE(std::vector<BaseRenderer*>(cull.willRenderObjectRenderers.begin(), cull.willRenderObjectRenderers.end()) ==
                expectedWillRender);
    EXPECT_TRUE(std::vector<BaseRenderer*>(cull.visibleRenderersByType[kRendererMesh].begin(),
                                           cull.visibleRenderersByType[kRendererMesh].end()) == expectedMeshes);
    EXPECT_TRUE(cull.visibleRenderersByType[kRendererLine].empty());
    EXPECT_EQ(renderers[0].get(), cull.willRenderObjectRenderers[0]);
    EXPECT_EQ(renderers[0].get(), cull.visibleRenderersByType[kRendererMesh][0]);
}

TEST_F(SceneCullingTest, OnWillRenderObjectRunsAfterRendererCullingAndBeforeTheTypeUpdates)
{
    constexpr uint32_t kUpdatedType = kRendererQuadTreeBatchedNode;
    GetRendererTypeUpdates().RegisterRendererType(kUpdatedType, 0, nullptr, &NoteTypeUpdate, nullptr, nullptr);
    AddRenderer(kRendererMesh, true);
    CullResults& cull = MakeResults();
    cull.parameters.rangeCallback = &NoteRangeCulled;
    CullScene(cull);
    GetRendererTypeUpdates().UnregisterRendererType(kUpdatedType);

    // The 0 in "visible" and "will-render" is the renderer's id, the 1 in "scene culled" the
    // number visible. One node makes one range, hence a single "culled".
    EXPECT_EQ((std::vector<std::string>{"culled", "visible 0", "scene culled 1", "will-render 0", "type update"}), s_Journal);
}

TEST_F(SceneCullingTest, NoLightAndNoLightCullingCallbackLeaveTheActiveLightCountsAtZero)
{
    Seam<SceneCullingServices>::ScopedOverride sceneCullingServicesSeam;
    struct Case
    {
        const char* name;
        bool lightModule;
        bool lightInManager;
    };
    // Without the light module a light in the manager cannot be collected.
    const Case cases[] = {{"no light", true, false}, {"no light module", false, true}};
    // The order of the cases matters: a light stays in the manager until TearDown, so the case
    // with no light has to come first.
    for (const Case& c : cases)
    {
        if (c.lightModule)
            InstallLightModuleDouble();
        if (c.lightInManager)
            AddLight(kLightDirectional, 1);
        CullResults& cull = MakeResults();
        // Six stale lights are planted, so a total of zero shows that the cull resets the counts
        // even when it collects nothing.
        cull.lightsBlock.directionalCount = 3;
        cull.lightsBlock.spotCount = 2;
        cull.lightsBlock.pointCount = 1;
        CullScene(cull);
        EXPECT_EQ(0, cull.lightsBlock.GetTotalCount()) << c.name;
        EXPECT_TRUE(cull.lightCullingFinishFence.IsEmpty()) << c.name;
        EXPECT_TRUE(cull.visibleLights.empty()) << c.name;
        results.reset();
        sceneCullingServicesSeam.Install(SceneCullingServices());
    }
}

TEST_F(SceneCullingTest, LightsGetShadowedSlotsAndAnAreaLightIsReportedAndLeftOut)
{
    InstallLightModuleDouble();
    // Ids are 500, 501 and 502 in order of adding. The directional and area lights have shadows,
    // the spot light has none.
    SceneCullingTestLight& directional = AddLight(kLightDirectional, 1);
    SceneCullingTestLight& area = AddLight(kLightRectangle, 1);
    SceneCullingTestLight& spot = AddLight(kLightSpot, 0);
    CullResults& cull = MakeResults();
    {
        LogCapture log;
        CullScene(cull);
        // The finishing job adds the spot record and may still run when CullScene returns. Nothing
        // below may read the lights before this wait, and it stays inside the capture so that
        // messages from the job are caught too.
        SyncFence(cull.lightCullingFinishFence);
        const std::vector<LogCapture::Entry> entries = log.Records();
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ("Unsupported light type", entries[0].message);
        EXPECT_EQ(area.instanceID, entries[0].instanceID);
    }
    ASSERT_EQ(2u, cull.visibleLights.size());
    EXPECT_EQ(directional.Handle(), cull.visibleLights[0].lightData);
    EXPECT_EQ(0, cull.visibleLights[0].shadowedLightIndex);
    EXPECT_EQ(spot.Handle(), cull.visibleLights[1].lightData);
    EXPECT_EQ(-1, cull.visibleLights[1].shadowedLightIndex);
    ASSERT_EQ(1u, cull.shadowedLights.size());
    EXPECT_EQ(0, cull.shadowedLights[0].visibleLightIndex);
    EXPECT_EQ(std::vector<uint8_t>{0}, std::vector<uint8_t>(cull.fullShadowLights.begin(), cull.fullShadowLights.end()));
    // The collected spot reference is back; the cull's records hold one each.
    EXPECT_EQ(2, spot.references.load());
    // The directional light was collected without a reference, so this is 1 plus its record; the
    // area light below got neither. By comparison the spot light went from 1 to 2 at collection, 3
    // with its record and 2 after the release.
    EXPECT_EQ(2, directional.references.load());
    EXPECT_EQ(1, area.references.load());

    // Caster culling for the directional light once (the finishing step
    // found no new shadowed light), the finishing step after the culling.
    std::vector<std::string> casters;
    // The size stands for not found. A missing culling note fails the less-than check below, a
    // missing finishing note the not-equal one.
    size_t culled = s_Journal.size(), finished = s_Journal.size();
    for (size_t i = 0; i < s_Journal.size(); ++i)
    {
        if (s_Journal[i].rfind("casters", 0) == 0)
            casters.push_back(s_Journal[i]);
        if (s_Journal[i] == "light culling job")
            culled = i;
        if (s_Journal[i] == "finish lights")
            finished = i;
    }
    EXPECT_EQ(std::vector<std::string>{"casters 0..1"}, casters);
    EXPECT_LT(culled, finished);
    EXPECT_NE(s_Journal.size(), finished);
    results.reset();
    EXPECT_EQ(1, spot.references.load());
    EXPECT_EQ(1, directional.references.load());
}

TEST_F(SceneCullingTest, AssignShadowedLightSlotsNeedsBothFlagBytesAndAShadowType)
{
    InstallLightModuleDouble();
    struct Case
    {
        uint8_t visible;
        uint8_t castsVisibleShadows;
        int32_t shadowType;
        int32_t expected;
    };
    // The first case gets 0, the number of records before the append; each of the others lacks one
    // of the three conditions.
    const Case cases[] = {{1, 1, 2, 0}, {1, 1, 0, -1}, {0, 1, 1, -1}, {1, 0, 1, -1}};
    for (const Case& c : cases)
    {
        SceneCullingTestLight light(kLightSpot, c.shadowType, 1);
        dynamic_array<VisibleLight> active(kMemTempJobAlloc);
        dynamic_array<ShadowedLightCullRecord> shadowed(kMemTempJobAlloc);
        VisibleLight record;
        record.lightData = light.Handle();
        record.visible = c.visible;
        record.castsVisibleShadows = c.castsVisibleShadows;
        // Neither 0 nor -1, so an index left alone can be told from one that was assigned.
        record.shadowedLightIndex = 7;
        active.push_back(record);
        active.push_back(record);
        // Only [1, 2) is assigned; the first record keeps its index.
        AssignShadowedLightSlots(active, shadowed, 1, 2);
        EXPECT_EQ(7, active[0].shadowedLightIndex);
        EXPECT_EQ(c.expected, active[1].shadowedLightIndex);
        ASSERT_EQ(c.expected < 0 ? 0u : 1u, shadowed.size());
        if (!shadowed.empty())
        {
            EXPECT_EQ(1, shadowed[0].visibleLightIndex);
            // An empty box has its minimum above its maximum, unlike a zero-sized one at the
            // origin, which would count as a point.
            EXPECT_GT(shadowed[0].receiverBounds.m_Min.x, shadowed[0].receiverBounds.m_Max.x);
        }
    }
}

TEST_F(SceneCullingTest, ReflectionProbesOutsideTheCamerasLayersAreNeverCulledNorUsed)
{
    ReflectionProbeTables tables;
    // The camera's mask below is bit 4: the first probe shares no bit with it, the second matches
    // exactly and the third through one of its two bits.
    const int32_t masks[3] = {1 << 0, 1 << 4, (1 << 4) | (1 << 9)};
    for (int32_t mask : masks)
    {
        tables.bounds.push_back(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        ReflectionProbeDataRecord record;
        record.cullingMask = mask;
        record.sceneHandle = 0x8000000000000000ull;
        tables.data.push_back(record);
    }
    // Optional so that the override can end before the test does; it points at the local tables,
    // so it must not outlive them.
    std::optional<Seam<ReflectionProbeTables>::ScopedOverride> reflectionProbeTablesSeam(std::in_place, &tables);
    CullResults& cull = MakeResults();
    cull.parameters.cullLights = 0;
    cull.parameters.cullReflectionProbes = 1;
    cull.parameters.cullingMask = 1u << 4;
    CullScene(cull);
    // The wait comes before the override ends, because the probe jobs may read the tables until
    // this fence is done.
    SyncFence(cull.reflectionProbeCullingFinishFence);
    reflectionProbeTablesSeam.reset();

    ASSERT_EQ(2u, cull.visibleReflectionProbes.size());
    // Indices keep counting the skipped probe: they refer to the full tables, not to the visible
    // list.
    EXPECT_EQ(1, cull.visibleReflectionProbes[0].tableIndex);
    EXPECT_EQ(2, cull.visibleReflectionProbes[1].tableIndex);
    EXPECT_EQ(1, cull.visibleReflectionProbes[0].visible);
}

TEST_F(SceneCullingTest, TheSharedSceneIsPreparedFromTheCullThroughTheInstalledService)
{
    Seam<SharedRendererSceneServices>::ScopedOverride sharedRendererSceneServicesSeam;
    InstallSceneCullingServices();
    AddRenderer(kRendererMesh);
    AddRenderer(kRendererMesh);
    AddRenderer(kRendererLine);
    CullResults& cull = MakeResults();
    cull.parameters.cullLights = 0;
    CullScene(cull);
    SharedRendererScene& scene = cull.GetOrCreateSharedRendererScene();
    ASSERT_EQ(3u, scene.nodeQueue.GetNodeCount());
    // Ids were given in order of adding, so node i holding id i shows that visible order is kept.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<int32_t>(i), scene.nodeQueue.GetNode(i).instanceID);
    EXPECT_EQ(3, scene.nodeQueue.preparedCount);
    sharedRendererSceneServicesSeam.Install(SharedRendererSceneServices());
}
} // namespace

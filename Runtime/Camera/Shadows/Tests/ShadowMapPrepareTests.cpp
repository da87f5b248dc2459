/*
 * Sets up cull results for a single light and checks what PrepareShadowMapJob makes of them: a
 * header with a given cascade count, size and format, or null when there is no shadow to draw.
 * MakeCull builds the light's record, renderers and scene nodes, and Prepare passes them on with
 * fixed bounds. Nodes and lists refer to each other by raw pointer, so the fixture keeps them for
 * the whole test. A second fixture adds a job system whose two workers can be blocked, to check
 * that releasing a header does not depend on them.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Camera/Shadows/Tests/ShadowTestSupport.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

using namespace ShadowTesting;

namespace
{
// A renderer whose node is a caster of the test's material at its box.
class CasterRenderer : public BaseRenderer
{
public:
    CasterRenderer(const AABB& box, RenderNodeMaterial* slot) : BaseRenderer(kRendererMesh), m_Box(box), m_Slot(slot) {}
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override
    {
        RenderNode& node = queue.GetNode(context.nodeIndex);
        // Starts from defaults, so fields not set below keep nothing of what the slot held before.
        node = RenderNode{};
        node.worldMatrix = Matrix4x4f::identity;
        node.worldBounds = m_Box;
        node.materialCount = 1;
        // The node points at the fixture's slot rather than at a copy, so the slot has to outlive
        // the node.
        node.materials = m_Slot;
        node.rendererFlags = 1u << 6;
        node.drawCallback = &RenderLoopTesting::RecordDraw;
        node.multiDrawCallback = &RenderLoopTesting::RecordMultiDraw;
        // A filled node takes its own reference to the shared data, besides the fixture's.
        m_Slot->sharedMaterialData->AddRef();
        return context.nodeIndex;
    }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 1; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }

private:
    AABB m_Box;
    // Not owned: the address of the fixture's m_Slot, shared by the renderers MakeCull adds.
    RenderNodeMaterial* m_Slot;
};

// Puts quality and graphics settings into the manager slots. One light lives from SetUp to
// TearDown, and MakeCull changes just its type, so a test can read its reference count to see
// whether a header holds it: 1 is the fixture alone, 2 is fixture and header.
class ShadowMapPrepareTest : public ShadowTest
{
protected:
    void SetUp() override
    {
        ShadowTest::SetUp();
        quality = CreateObjectFromCode<QualitySettings>();
        m_Created.push_back(quality);
        QualitySetting level;
        level.shadows = 2;
        level.shadowResolution = 3;
        // Gives cascadeCount 2 with the default camera. The orthographic test raises it to 4
        // through GetLevels()[0] and still expects 1.
        level.shadowCascades = 2;
        level.shadowDistance = 20.0f;
        quality->GetLevels().push_back(level);
        quality->SetCurrentIndexNoApply(0);
        SetManagerInSlot(kQualitySettingsSlot, quality);
        graphics = CreateObjectFromCode<GraphicsSettings>();
        m_Created.push_back(graphics);
        // Set in tiers 0, 1 and 2, so it makes no difference which of them is active.
        for (int tier = 0; tier < 3; ++tier)
            graphics->GetTierSettingsAt(tier).useCascadedShadowMaps = true;
        SetManagerInSlot(kGraphicsSettingsSlot, graphics);
        m_Light = MakeLightData(kLightDirectional);
    }
    void TearDown() override
    {
        delete results;
        m_Light->Release();
        // The slots are emptied before the base teardown, so they no longer refer to the objects
        // listed in m_Created.
        SetManagerInSlot(kQualitySettingsSlot, nullptr);
        SetManagerInSlot(kGraphicsSettingsSlot, nullptr);
        ShadowTest::TearDown();
    }

    // Cull results with one shadowed light record whose casters are the
    // renderers of set 0.
    VisibleLight& MakeCull(int32_t lightType, int casterCount, const ShadowCullData& camera = MakeCameraData())
    {
        // A test may call this again: the old results go, but renderers, nodes and bounds stay in
        // their lists while the caster indices restart at 0. NothingToShadowGivesNoHeader asks for
        // 0 casters first, so index 0 is still its one caster.
        delete results;
        results = new CullResults();
        m_Light->type = lightType;
        // The camera data is copied into job memory here, so a test has to change its camera
        // before this call.
        void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), alignof(ShadowCullData));
        results->shadowCullData = new (memory) ShadowCullData(camera);
        SharedMaterialData* data = SharedMaterialData::Create(kMemShader);
        data->shader = CasterShader();
        m_Materials.push_back(data);
        m_Slot = RenderNodeMaterial{data, -1};
        for (int i = 0; i < casterCount; ++i)
        {
            const AABB box(Vector3f(static_cast<float>(i), 0.0f, -5.0f), Vector3f(0.5f, 0.5f, 0.5f));
            // Held by unique_ptr, so the raw pointer in the scene node stays good when this vector
            // grows.
            m_Renderers.push_back(std::make_unique<CasterRenderer>(box, &m_Slot));
            SceneNode node;
            node.renderer = m_Renderers.back().get();
            node.flags = 1u << kSceneNodeCastShadowsShift;
            m_SceneNodes.push_back(node);
            m_Bounds.push_back(box);
        }
        // Has to follow the loop: push_back may move the storage, and pointers taken earlier would
        // dangle.
        results->parameters.renderers[0] = RendererCullData{m_Bounds.data(), m_SceneNodes.data(), m_SceneNodes.size()};
        results->shadowedLights.resize_initialized(1);
        ShadowedLightCullRecord& record = results->shadowedLights[0];
        size_t sizes[kRendererCullListCount] = {};
        // Room is asked for in list 0 alone, and the loop below appends without a check, so this
        // must match its count. Three casters give indices 0, 1, 2 and size 3.
        sizes[0] = static_cast<size_t>(casterCount);
        AllocateShadowCasterLists(record, sizes);
        for (int i = 0; i < casterCount; ++i)
            record.casterLists[0].indices[record.casterLists[0].size++] = i;
        m_Visible = VisibleLight();
        m_Visible.lightData = m_Light;
        m_Visible.lightType = lightType;
        m_Visible.shadowedLightIndex = 0;
        m_Visible.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        return m_Visible;
    }
    ShadowMapJobHeader* Prepare()
    {
        // The box runs from -5 to 5 in x and y and from -10 to 0 in z, which takes in casters
        // centred at x 0, 1, 2 and z -5.
        ShadowMapJobHeader* header = PrepareShadowMapJob(*results, m_Visible, MinMaxAABB(Vector3f(-5, -5, -10), Vector3f(5, 5, 0)));
        if (header != nullptr)
            m_Headers.push_back(header);
        return header;
    }

    QualitySettings* quality = nullptr;
    GraphicsSettings* graphics = nullptr;
    CullResults* results = nullptr;
    LightRenderData* m_Light = nullptr;
    VisibleLight m_Visible;
    RenderNodeMaterial m_Slot{nullptr, -1};
    std::vector<std::unique_ptr<CasterRenderer>> m_Renderers;
    std::vector<SceneNode> m_SceneNodes;
    std::vector<AABB> m_Bounds;
};
} // namespace

TEST_F(ShadowMapPrepareTest, TwoCascadesOnA2048MapGiveA2048By1024TargetAndTheJobRuns)
{
    MakeCull(kLightDirectional, 3);
    ShadowMapJobHeader* header = Prepare();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->cascadeCount, 2);
    EXPECT_EQ(header->width, 2048);
    EXPECT_EQ(header->height, 1024);
    EXPECT_EQ(header->format, kShadowMapFormatShadowmap);
    EXPECT_EQ(header->nodeCount, 3);
    // Size, format and node count can be read as soon as Prepare returns; caster ranges and
    // cascades are read after waiting for the cull job.
    SyncFence(header->cullFence);
    EXPECT_EQ(header->casterRanges.size(), 3u);
    EXPECT_TRUE(header->cascades[0].valid);
    // The render loop's hold and the release job's; the latter is gone
    // once the job has run.
    EXPECT_GE(header->GetRefCount(), 1);
}

TEST_F(ShadowMapPrepareTest, AnOrthographicCameraGetsOneCascadeWhateverTheQualitySays)
{
    ShadowCullData camera = MakeCameraData();
    camera.orthographic = 1;
    // Differs from both the 2 of SetUp and the expected 1, so the result cannot come from the
    // quality level.
    quality->GetLevels()[0].shadowCascades = 4;
    MakeCull(kLightDirectional, 1, camera);
    ShadowMapJobHeader* header = Prepare();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->cascadeCount, 1);
    EXPECT_EQ(header->height, header->width);
}

TEST_F(ShadowMapPrepareTest, NothingToShadowGivesNoHeader)
{
    MakeCull(kLightDirectional, 0);
    EXPECT_EQ(Prepare(), nullptr);
    MakeCull(kLightDirectional, 1);
    // Now there is a caster but the bounds are default-built. Prepare passes a fixed box, hence
    // the direct call.
    EXPECT_EQ(PrepareShadowMapJob(*results, m_Visible, MinMaxAABB()), nullptr);
}

TEST_F(ShadowMapPrepareTest, APointLightWithoutPointShadowSupportGetsNoHeaderAndNoJobs)
{
    ShadowDeviceCaps caps = MakeCaps();
    caps.pointLightShadows = false;
    ScopedShadowDeviceCapsOverride noPointShadows(caps);
    MakeCull(kLightPoint, 2);
    EXPECT_EQ(Prepare(), nullptr);
    // Just the fixture's reference is left: neither a header nor a queued job holds the light.
    EXPECT_EQ(m_Light->GetRefCount(), 1);
}

TEST_F(ShadowMapPrepareTest, APointLightTakesACubeOfTheComparisonFormat)
{
    MakeCull(kLightPoint, 1);
    ShadowMapJobHeader* header = Prepare();
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->cube);
    EXPECT_EQ(header->format, kShadowMapFormatShadowmap);
    EXPECT_EQ(header->width, header->height);
}

namespace
{
// The same, on a job system of two workers that the test can keep busy.
class ShadowMapPrepareOnWorkersTest : public ShadowMapPrepareTest
{
protected:
    static constexpr int kWorkers = 2;

    void SetUp() override
    {
        // The queues exist before the base fixture is set up and go after it is torn down, so jobs
        // can run throughout its life.
        CreateJobQueues(kWorkers);
        ShadowMapPrepareTest::SetUp();
    }
    void TearDown() override
    {
        // Comes first because the holding jobs read this fixture's members and a blocked worker
        // would never let the queues shut down. It also covers a test that stopped at a failed
        // ASSERT.
        ReleaseWorkers();
        ShadowMapPrepareTest::TearDown();
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    // Every worker runs a job that holds it until ReleaseWorkers: what is
    // scheduled meanwhile runs only where a thread waits for it.
    bool HoldWorkers()
    {
        // One job per worker. A held job never returns to its worker, so two started jobs mean two
        // occupied workers.
        for (JobFence& fence : m_Holds)
            ScheduleJob(fence, &Hold, this);
        // The count is polled because waiting on the fences would not end until ReleaseWorkers.
        // The time limit turns a stuck job system into a failed test instead of a hang.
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
        // The flag has to drop before the fences are waited for, or the jobs would spin on. It is
        // not raised again, so a fixture can hold its workers once.
        m_Holding.store(false);
        for (JobFence& fence : m_Holds)
            SyncFence(fence);
    }

private:
    static void Hold(void* data)
    {
        ShadowMapPrepareOnWorkersTest& test = *static_cast<ShadowMapPrepareOnWorkersTest*>(data);
        test.m_Held.fetch_add(1);
        while (test.m_Holding.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Atomic because the workers and the test thread use them at the same time.
    std::atomic<int> m_Held{0};
    std::atomic<bool> m_Holding{true};
    JobFence m_Holds[kWorkers];
};
} // namespace

// The render loop's release is the header's end whatever the workers are
// doing: its job memory (one frame's) is back when the release returns, even
// when no worker got to the jobs the preparation scheduled.
TEST_F(ShadowMapPrepareOnWorkersTest, TheLoopsReleaseFreesTheHeaderWhileEveryWorkerIsBusy)
{
    ASSERT_EQ(GetJobWorkerThreadCount(), kWorkers);
    MakeCull(kLightDirectional, 3);
    ASSERT_TRUE(HoldWorkers()) << "the workers never took the holding jobs";
    // Taken after MakeCull, whose camera copy also lives in this memory, so the difference comes
    // from the preparation alone.
    const int64_t blocksBefore = GetMemoryManager().GetAllocationCount(kMemTempJobAlloc);
    // Not through Prepare, which would keep the header in m_Headers although this test releases it
    // itself.
    ShadowMapJobHeader* header = PrepareShadowMapJob(*results, m_Visible, MinMaxAABB(Vector3f(-5, -5, -10), Vector3f(5, 5, 0)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(m_Light->GetRefCount(), 2) << "the header holds the light";
    EXPECT_GT(GetMemoryManager().GetAllocationCount(kMemTempJobAlloc), blocksBefore);
    ReleaseShadowMapJob(header);
    EXPECT_EQ(m_Light->GetRefCount(), 1) << "the header still holds the light after the loop's release";
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemTempJobAlloc), blocksBefore) << "job memory of the header is still held";
}

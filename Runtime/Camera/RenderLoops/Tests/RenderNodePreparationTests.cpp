/*
 * Checks how visible entries become queue nodes, in jobs, on the main thread, from extra sources
 * and from projectors, and how the parts are packed without gaps. The scene tests run Begin and
 * End and then read the marks left in each node: instanceID for the entry, drawFlags for the path
 * and batchKey for the main thread. The fixture registers callbacks for two types and leaves a
 * third without, while the last test calls the combine step directly on ranges it sets by hand.
 */
#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderNodePreparationTestSupport.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

using namespace preparation_test;

namespace
{
// Types no module of this program registers.
constexpr uint32_t kDeferringType = 8;
constexpr uint32_t kJobType = 9;
// Not registered anywhere in these tests, so its entries go through the renderer's own
// FillRenderNode.
constexpr uint32_t kPlainType = 10;

class RenderNodePreparationTest : public ::testing::Test
{
    Seam<PrepareRenderNodesServices>::ScopedOverride m_PrepareRenderNodesServicesSeam;

protected:
    void SetUp() override
    {
        // Recorded before any node is filled, because MarkNode compares the filling thread with it
        // to set batchKey.
        MainThread() = std::this_thread::get_id();
        CreateJobQueues(3);
        // The first callback is the main-thread one and the second runs in jobs; the pair differs
        // only in the first template argument.
        RegisterRendererPrepareCallbacks(kDeferringType, &PrepareTestRun<false, true>, &PrepareTestRun<true, true>);
        RegisterRendererPrepareCallbacks(kJobType, &PrepareTestRun<false, false>, &PrepareTestRun<true, false>);
    }
    void TearDown() override
    {
        // Registration is by type and not tied to the fixture object, so it has to be undone here.
        // This includes the test that registers kJobType again with context hooks.
        RegisterRendererPrepareCallbacks(kDeferringType, nullptr, nullptr);
        RegisterRendererPrepareCallbacks(kJobType, nullptr, nullptr);
        m_PrepareRenderNodesServicesSeam.Install(PrepareRenderNodesServices());
        queue.Clear(false);
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    // Ids in queue order, so that a test can check where a node ended up as well as that it
    // exists.
    std::vector<int32_t> NodeIDs() const
    {
        std::vector<int32_t> ids;
        for (size_t i = 0; i < queue.GetNodeCount(); ++i)
            ids.push_back(queue.GetNode(static_cast<uint32_t>(i)).instanceID);
        return ids;
    }

    TestScene scene;
    RenderNodeQueue queue{kMemRenderer};
};

// A source that adds `count` nodes with ids from 1000 and records the
// contexts it was handed.
class TestNodeSource : public RenderNodeProducer
{
public:
    explicit TestNodeSource(int32_t count) : m_Count(count) {}
    int32_t GetNodeCount() const override { return m_Count; }
    // Writes from nodeCount, the first free index, and returns the new count. It does not grow the
    // queue, so the caller must have announced at least m_Count extra nodes to Begin.
    int32_t AddNodes(RenderNodeQueue& queue, int32_t nodeCount, const CullingLODData*, void* context0, void* context1) override
    {
        lightingData = context0;
        pagedBuffer = context1;
        for (int32_t i = 0; i < m_Count; ++i)
            MarkNode(queue.GetNode(static_cast<uint32_t>(nodeCount + i)), nullptr, 1000 + i, kFilledOnMainThread);
        return nodeCount + m_Count;
    }
    void Release() override {}

    // Starts as a marker that is neither null nor a test's record, so a null found here later was
    // really handed over.
    void* lightingData = reinterpret_cast<void*>(1);
    void* pagedBuffer = nullptr;

private:
    int32_t m_Count;
};

// Two projectors: the first touches a prepared node, the second none.
int32_t TwoProjectors()
{
    return 2;
}
// Returns how many nodes it wrote at index. The 0 for the second projector leaves one reserved
// slot unused, which End has to cut off.
int32_t AddFirstProjectorOnly(int32_t projector, RenderNodeQueue& queue, int32_t index, PagedBuffer& /*buffer*/)
{
    if (projector != 0)
        return 0;
    MarkNode(queue.GetNode(static_cast<uint32_t>(index)), nullptr, 2000, kFilledOnMainThread);
    queue.GetNode(static_cast<uint32_t>(index)).nodeKind = kRenderNodeProjector;
    return 1;
}

TEST_F(RenderNodePreparationTest, NothingVisibleAndNoExtraNodesGivesNullAndFalseWithTheQueueUntouched)
{
    IndexList lists[kPrepareRenderNodesListCount];
    RendererCullData arrays[kPrepareRenderNodesListCount];
    scene.Bind(lists, arrays);
    // The projector option alone does not start a preparation: Begin returns null without
    // reserving nodes, and End accepts that null and returns false.
    PrepareRenderNodesData* data = BeginPrepareRenderNodes(queue, lists, arrays, nullptr, 0, kPrepareAppendProjectorNodes);
    EXPECT_EQ(nullptr, data);
    EXPECT_FALSE(EndPrepareRenderNodes(data, nullptr));
    EXPECT_EQ(0u, queue.GetNodeCount());
    EXPECT_EQ(0u, queue.GetNodes().capacity());
    EXPECT_EQ(0, queue.preparedCount);
    EXPECT_EQ(0, queue.extraCount);
}

TEST_F(RenderNodePreparationTest, ExtraNodesAloneRunNoJobAndStillAppendSourcesAndProjectors)
{
    Seam<PrepareRenderNodesServices>::ScopedOverride prepareRenderNodesServicesSeam;
    PrepareRenderNodesServices& services = *prepareRenderNodesServicesSeam;
    services.getProjectorCount = &TwoProjectors;
    services.addProjectorRenderNode = &AddFirstProjectorOnly;
    TestNodeSource source(2);
    RenderNodeProducerList sources;
    sources.push_back(&source);

    IndexList lists[kPrepareRenderNodesListCount];
    RendererCullData arrays[kPrepareRenderNodesListCount];
    scene.Bind(lists, arrays);
    PrepareRenderNodesData* data = BeginPrepareRenderNodes(queue, lists, arrays, nullptr, 2, kPrepareAppendProjectorNodes);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(0, data->jobCount);
    EXPECT_TRUE(data->fence.IsEmpty());
    // Reserved exactly: two announced nodes and two projectors.
    EXPECT_EQ(4u, queue.GetNodeCount());
    EXPECT_EQ(4u, queue.GetNodes().capacity());
    EXPECT_TRUE(EndPrepareRenderNodes(data, &sources));

    // The source fills indices 0 and 1, the projector index 2, and the fourth reserved node is
    // gone. Source nodes count as prepared, the projector's node as extra.
    EXPECT_EQ((std::vector<int32_t>{1000, 1001, 2000}), NodeIDs());
    EXPECT_EQ(2, queue.preparedCount);
    EXPECT_EQ(1, queue.extraCount);
    // Without the probe option the sources get no lighting data, and always
    // the first context's pages.
    EXPECT_EQ(nullptr, source.lightingData);
    EXPECT_NE(nullptr, source.pagedBuffer);
}

TEST_F(RenderNodePreparationTest, JobsAndDeferredEntriesGiveContiguousNodesJobNodesFirstThenMainThreadInRecordingOrder)
{
    // 700 entries over three lists (six jobs of at least 128 with three
    // workers); the deferring type leaves every odd position to the main
    // thread, a few entries are removal pending.
    std::set<int32_t> expected;
    // Pending entries are 7, 57 up to 257 in list 0, six of 300, and 3, 43 up to 243 in list 1,
    // seven of 250. That leaves 687 expected nodes out of 700 entries.
    for (int i = 0; i < 300; ++i)
        scene.Add(0, kDeferringType, i % 50 == 7);
    for (int i = 0; i < 250; ++i)
        scene.Add(1, i < 120 ? kJobType : kDeferringType, i % 40 == 3);
    for (int i = 0; i < 150; ++i)
        scene.Add(2, kJobType);
    // Ids follow the order of the Add calls, here list after list, so counting the entries in that
    // order recovers each one's id.
    for (int list = 0, id = 0; list < 3; ++list)
        for (const SceneNode& node : scene.nodes[list])
        {
            if ((node.flags & kSceneNodeRemovalPending) == 0)
                expected.insert(id);
            ++id;
        }

    IndexList lists[kPrepareRenderNodesListCount];
    RendererCullData arrays[kPrepareRenderNodesListCount];
    scene.Bind(lists, arrays);
    PrepareRenderNodesData* data = BeginPrepareRenderNodes(queue, lists, arrays, nullptr, 0, 0);
    ASSERT_NE(nullptr, data);
    EXPECT_GE(data->jobCount, 3);
    // Until End runs, the queue is sized for every visible entry, pending ones included. End then
    // shrinks it to the nodes really written.
    EXPECT_EQ(700u, queue.GetNodeCount());
    EXPECT_TRUE(EndPrepareRenderNodes(data, nullptr));

    const std::vector<int32_t> ids = NodeIDs();
    ASSERT_EQ(expected.size(), ids.size());
    EXPECT_EQ(expected, std::set<int32_t>(ids.begin(), ids.end())) << "a hole or an entry twice";
    EXPECT_EQ(static_cast<int32_t>(ids.size()), queue.preparedCount);
    EXPECT_EQ(0, queue.extraCount);

    // Job nodes form an unbroken front part. The first node with another mark begins the
    // main-thread part, and the loop below accepts no job node after it.
    size_t firstMain = 0;
    while (firstMain < ids.size() && queue.GetNode(static_cast<uint32_t>(firstMain)).drawFlags == kFilledInJob)
        ++firstMain;
    std::vector<int32_t> mainIDs;
    for (size_t i = firstMain; i < ids.size(); ++i)
    {
        const RenderNode& node = queue.GetNode(static_cast<uint32_t>(i));
        EXPECT_EQ(kFilledOnMainThread, node.drawFlags) << "a job node after the main-thread nodes at " << i;
        EXPECT_EQ(1u, node.batchKey);
        mainIDs.push_back(node.instanceID);
    }
    // Odd positions of the deferring type: lists 0 (all) and 1 (from 120).
    size_t deferred = 0;
    // List 1 starts at global position 300, an even number, so i has the same parity as the
    // position the callback tests. The counts are 150 - 6 = 144 and 65 - 4 = 61, together 205
    // main-thread nodes.
    for (int i = 0; i < 300; ++i)
        deferred += (i & 1) != 0 && i % 50 != 7 ? 1 : 0;
    for (int i = 120; i < 250; ++i)
        deferred += (i & 1) != 0 && i % 40 != 3 ? 1 : 0;
    EXPECT_EQ(deferred, mainIDs.size());
    EXPECT_TRUE(std::is_sorted(mainIDs.begin(), mainIDs.end())) << "main-thread nodes out of job and recording order";
}

TEST_F(RenderNodePreparationTest, TypeWithoutCallbacksIsFilledWhollyOnTheMainThreadInListOrder)
{
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < 200; ++i)
            scene.Add(list, kPlainType, i == 11);
    EXPECT_TRUE(PrepareTestScene(scene, queue));

    const std::vector<int32_t> ids = NodeIDs();
    // Entry 11 is pending in both lists, which gives the missing ids 11 and 200 + 11 = 211 and
    // leaves 398 of 400.
    ASSERT_EQ(398u, ids.size());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), 11));
    EXPECT_EQ(ids.end(), std::find(ids.begin(), ids.end(), 211));
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(kFilledByRendererFill, queue.GetNode(static_cast<uint32_t>(i)).drawFlags);
        EXPECT_EQ(1u, queue.GetNode(static_cast<uint32_t>(i)).batchKey);
    }
}

TEST_F(RenderNodePreparationTest, RemovalPendingEntriesGiveNoNodeOnEitherPath)
{
    struct Case
    {
        uint32_t type;
        const char* path;
    };
    const Case cases[] = {{kJobType, "job"}, {kDeferringType, "deferred"}, {kPlainType, "default steps"}};
    for (const Case& c : cases)
    {
        TestScene only;
        for (int i = 0; i < 4; ++i)
            only.Add(0, c.type, true);
        RenderNodeQueue empty(kMemRenderer);
        // The visible list has four entries here, yet a preparation that ends without a single
        // node still reports false.
        EXPECT_FALSE(PrepareTestScene(only, empty)) << c.path;
        EXPECT_EQ(0u, empty.GetNodeCount()) << c.path;
        EXPECT_EQ(0, empty.preparedCount) << c.path;
    }
}

// The lighting-data seam: a marker record, counted when freed.
int s_LightingDataFreed = 0;
RendererLightingData* MakeTestLightingData()
{
    // The counter's address stands for the record. These tests only pass it on and compare it, so
    // it needs no real contents.
    return reinterpret_cast<RendererLightingData*>(&s_LightingDataFreed);
}
void FreeTestLightingData(RendererLightingData* data)
{
    EXPECT_EQ(MakeTestLightingData(), data);
    ++s_LightingDataFreed;
}

TEST_F(RenderNodePreparationTest, TheFramesLightingDataReachesTheSourcesOnlyWithTheProbeOption)
{
    Seam<PrepareRenderNodesServices>::ScopedOverride prepareRenderNodesServicesSeam;
    PrepareRenderNodesServices& services = *prepareRenderNodesServicesSeam;
    services.createRendererLightingData = &MakeTestLightingData;
    services.destroyRendererLightingData = &FreeTestLightingData;
    scene.Add(0, kJobType);
    struct Case
    {
        int32_t options;
        void* expected;
    };
    const Case cases[] = {{kPrepareFillProbeData, MakeTestLightingData()}, {0, nullptr}};
    for (const Case& c : cases)
    {
        s_LightingDataFreed = 0;
        TestNodeSource source(1);
        RenderNodeProducerList sources;
        sources.push_back(&source);
        RenderNodeQueue fresh(kMemRenderer);
        // One extra node is announced to match the one node the source adds.
        EXPECT_TRUE(PrepareTestScene(scene, fresh, 1, c.options, &sources));
        EXPECT_EQ(c.expected, source.lightingData) << c.options;
        // Freed once in both cases: the record is made for every preparation, and the option only
        // decides whether the sources see it.
        EXPECT_EQ(1, s_LightingDataFreed) << c.options;
        EXPECT_EQ((std::vector<int32_t>{0, 1000}), std::vector<int32_t>({fresh.GetNode(0).instanceID, fresh.GetNode(1).instanceID}));
        fresh.Clear(false);
    }
}

int s_Created = 0;
int s_Destroyed = 0;
void* s_DestroyedContext = nullptr;
void* CreateTestTypeContext(const PrepareRenderNodesData& data)
{
    ++s_Created;
    // Made before the preparation holds anything.
    EXPECT_EQ(nullptr, data.queue);
    // A recognisable address, which the destroy hook has to get back.
    return &s_Created;
}
void DestroyTestTypeContext(void* context)
{
    ++s_Destroyed;
    s_DestroyedContext = context;
}

TEST_F(RenderNodePreparationTest, ContextHooksRunOncePerPreparationAroundIt)
{
    // Replaces the fixture's registration of kJobType with one that also has the two context
    // hooks.
    RegisterRendererPrepareCallbacks(kJobType, &PrepareTestRun<false, false>, &PrepareTestRun<true, false>, &CreateTestTypeContext,
                                     &DestroyTestTypeContext);
    s_Created = s_Destroyed = 0;
    scene.Add(0, kJobType);
    EXPECT_TRUE(PrepareTestScene(scene, queue));
    EXPECT_EQ(1, s_Created);
    EXPECT_EQ(1, s_Destroyed);
    EXPECT_EQ(static_cast<void*>(&s_Created), s_DestroyedContext);
}

TEST(RenderNodePreparationCombine, ClosesGapsWithNodesFromTheEndOfLaterJobs)
{
    // Four ranges of 10, written 10, 3, 0 and 6: the second range's gap
    // takes all six of the last job's nodes from its end; the third wrote
    // none, so the prepared count ends after the second range's nine.
    RenderNodeQueue queue(kMemRenderer);
    queue.GetNodes().resize_uninitialized(40);
    PrepareRenderNodesData data;
    data.queue = &queue;
    data.jobCount = 4;
    const int32_t written[4] = {10, 3, 0, 6};
    for (int32_t job = 0; job < 4; ++job)
    {
        data.ranges[job] = JobRange{job * 10, 10, 4};
        // outputIndex is an absolute queue index, one past the last node written: 10, 13, 20 and
        // 36 for the four jobs.
        data.contexts[job].outputIndex = job * 10 + written[job];
        for (int32_t i = 0; i < written[job]; ++i)
            queue.GetNode(static_cast<uint32_t>(job * 10 + i)).instanceID = job * 10 + i;
    }
    // Slots 13 to 18 take nodes 35 down to 30, so the count is 10 + 3 + 6 = 19 and slot 19 stays
    // outside it. The moved nodes come out in reverse order because they are taken from the end.
    CombinePrepareRenderNodesJob(&data);
    EXPECT_EQ(19, queue.preparedCount);
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < 19; ++i)
        ids.push_back(queue.GetNode(i).instanceID);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 35, 34, 33, 32, 31, 30}), ids);
    // Only instanceID was ever set in these uninitialized nodes, so none is left in the queue when
    // it is destroyed.
    queue.GetNodes().resize_uninitialized(0);
}
} // namespace

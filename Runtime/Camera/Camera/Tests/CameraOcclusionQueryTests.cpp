/*
 * Tests how a cull's occlusion query is divided into jobs, combined and released, using a module
 * double in place of the real one. The fixture installs the double and puts cull results into the
 * state the query expects. ScheduleCameraOcclusionQuery then creates one query object per job,
 * runs the jobs, and either combines their results or turns occlusion off. The double writes two
 * logs, which the tests compare with exact expected calls after waiting on the fence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/OcclusionInterface.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Jobs/JobQueue.h"

// A cull's visibility query split over jobs, with an occlusion module double
// that hands out numbered query objects and records what it is asked.
namespace
{
using Strings = std::vector<std::string>;

// The number itself is used as the pointer value. Such a pointer may be compared and turned back
// into its number but never dereferenced.
OcclusionQuery* QueryNumber(intptr_t number)
{
    return reinterpret_cast<OcclusionQuery*>(number);
}
intptr_t NumberOf(const OcclusionQuery* query)
{
    return reinterpret_cast<intptr_t>(query);
}

// Keeps creation, combining and release in m_Calls, where order matters, and the job runs in
// m_Queries, whose order depends on the threads. Overrides the query path does not need return
// zero or null, or do nothing.
class RecordingOcclusion final : public IOcclusion
{
public:
    int32_t GetCellCount(const OcclusionCullingData&) override { return 0; }
    OcclusionVisibility* CreateVisibility(const OcclusionCullingData&, int32_t*) override { return nullptr; }
    void ReleaseVisibility(OcclusionVisibility*) override { Note("release visibility"); }
    void ReleaseQuery(OcclusionQuery* query) override { Note("release " + std::to_string(NumberOf(query))); }
    OcclusionQuery* CreateQuery(const CullingParameters&) override { return nullptr; }
    void CullNodes(OcclusionQuery*, const SceneNode*, IndexList&) override {}

    OcclusionQuery* CreateVisibilityQuery(const OcclusionCullingData* data, int32_t mode) override
    {
        EXPECT_EQ(m_Data, data);
        EXPECT_EQ(2, mode);
        Note("create " + std::to_string(m_NextQuery));
        return QueryNumber(m_NextQuery++);
    }
    uint8_t RunVisibilityQuery(OcclusionQuery* query, const CullingParameters&, int32_t jobIndex, int32_t jobCount) override
    {
        // Jobs may run on several worker threads at once, so the log needs the lock.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Queries.push_back("query " + std::to_string(NumberOf(query)) + " job " + std::to_string(jobIndex) + "/" + std::to_string(jobCount));
        // A nonzero result reports failure. The default m_FailingJob of -1 matches no job index,
        // so all jobs succeed.
        return jobIndex == m_FailingJob ? 1 : 0;
    }
    void CombineVisibilityQueries(OcclusionVisibility* visibility, const OcclusionCullingData* data, OcclusionQuery* const* queries,
                                  int32_t jobCount) override
    {
        EXPECT_EQ(m_Visibility, visibility);
        EXPECT_EQ(m_Data, data);
        std::string text = "combine";
        for (int32_t job = 0; job < jobCount; ++job)
            text.append(" ").append(std::to_string(NumberOf(queries[job])));
        Note(text);
    }

    void Note(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.push_back(call);
    }
    Strings SortedQueries()
    {
        // Jobs finish in no fixed order, so the log is sorted before comparing. Text order equals
        // number order here because the query numbers stay below ten. It takes no lock, so call it
        // after the fence has been waited on.
        std::sort(m_Queries.begin(), m_Queries.end());
        return m_Queries;
    }

    // Made-up non-null addresses that are only compared, to prove the same pointers reach the
    // module.
    const OcclusionCullingData* m_Data = reinterpret_cast<const OcclusionCullingData*>(0x40);
    OcclusionVisibility* m_Visibility = reinterpret_cast<OcclusionVisibility*>(0x80);
    int32_t m_FailingJob = -1;
    intptr_t m_NextQuery = 1;
    std::mutex m_Mutex;
    Strings m_Calls;
    Strings m_Queries;
};

class CameraOcclusionQueryTest : public ::testing::Test
{
protected:
    void SetUp() override { m_OcclusionSeam.Install(&m_Occlusion); }
    // Cull results in the state a cull leaves them in before its query.
    void Prepare(CullResults& results)
    {
        results.useOcclusionCulling = 1;
        results.occlusionVisibility = m_Occlusion.m_Visibility;
        results.parameters.occlusionData = m_Occlusion.m_Data;
    }

    // Declared before the seam so that it is destroyed after it; the installed pointer never
    // outlives the double.
    RecordingOcclusion m_Occlusion;
    Seam<IOcclusion>::ScopedOverride m_OcclusionSeam;
};

TEST_F(CameraOcclusionQueryTest, TheJobCountFollowsTheWorkersAndTheSingleJobWordAndAFailedJobDropsOcclusion)
{
    struct Case
    {
        int workers;
        bool singleJob;
        int32_t failingJob;
        Strings calls;
        Strings queries;
        uint8_t useOcclusion;
    };
    // Two workers give one job and four give six, unless the single-job flag forces one. After a
    // combine, queries 2 to 6 are released and query 1 is kept. If job 3 fails, the combine is
    // skipped, the same five are still released, and occlusion is switched off.
    const Case cases[] = {
        {2, false, -1, {"create 1", "combine 1"}, {"query 1 job 0/1"}, 1},
        {4, true, -1, {"create 1", "combine 1"}, {"query 1 job 0/1"}, 1},
        {4,
         false,
         -1,
         {"create 1", "create 2", "create 3", "create 4", "create 5", "create 6", "combine 1 2 3 4 5 6", "release 2", "release 3", "release 4",
          "release 5", "release 6"},
         {"query 1 job 0/6", "query 2 job 1/6", "query 3 job 2/6", "query 4 job 3/6", "query 5 job 4/6", "query 6 job 5/6"},
         1},
        {4,
         false,
         3,
         {"create 1", "create 2", "create 3", "create 4", "create 5", "create 6", "release 2", "release 3", "release 4", "release 5",
          "release 6"},
         {"query 1 job 0/6", "query 2 job 1/6", "query 3 job 2/6", "query 4 job 3/6", "query 5 job 4/6", "query 6 job 5/6"},
         0},
        {2, false, 0, {"create 1"}, {"query 1 job 0/1"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.workers) + " workers, single job " + std::to_string(c.singleJob) + ", failing job " +
                     std::to_string(c.failingJob));
        CreateJobQueues(c.workers);
        m_Occlusion.m_Calls.clear();
        m_Occlusion.m_Queries.clear();
        // Restarts the numbering so that the expected texts begin at query 1 in all cases.
        m_Occlusion.m_NextQuery = 1;
        m_Occlusion.m_FailingJob = c.failingJob;
        {
            // Lives in an inner scope so that its destructor runs before the release calls are
            // checked below.
            CullResults results;
            Prepare(results);
            ScheduleCameraOcclusionQuery(results, c.singleJob);
            // Waits for the jobs and the combining step; the logs and the results may not be read
            // earlier.
            SyncFence(results.occlusionCullingFence);
            EXPECT_EQ(c.calls, m_Occlusion.m_Calls);
            EXPECT_EQ(c.queries, m_Occlusion.SortedQueries());
            EXPECT_EQ(c.useOcclusion, results.useOcclusionCulling);
            EXPECT_EQ(QueryNumber(1), results.occlusionQueries[0]) << "job 0's object stays with the results";
            for (int job = 1; job < CullResults::kMaxOcclusionQueryJobs; ++job)
                EXPECT_EQ(nullptr, results.occlusionQueries[job]);
            // Drops the calls checked so far, leaving just those made by the destructor.
            m_Occlusion.m_Calls.clear();
        }
        EXPECT_EQ((Strings{"release visibility", "release 1"}), m_Occlusion.m_Calls) << "the results release job 0's object";
        // The worker count is fixed when the queues are created, so they are taken down before the
        // next case makes its own.
        ShutdownJobQueues();
        DestroyJobQueues();
    }
}

TEST_F(CameraOcclusionQueryTest, NothingIsQueriedWithoutOcclusionInUseOrWithoutAModule)
{
    CreateJobQueues(4);
    {
        // Plain results without the fixture's preparation: occlusion is not in use, so no job may
        // be set up even though a module is installed.
        CullResults results;
        ScheduleCameraOcclusionQuery(results, false);
        SyncFence(results.occlusionCullingFence);
        EXPECT_EQ(0, results.occlusionQueryJobCount);
    }
    EXPECT_TRUE(m_Occlusion.m_Calls.empty());

    m_OcclusionSeam.Install(nullptr);
    CullResults results;
    Prepare(results);
    // Undoes part of the preparation, since with no module installed there is no visibility object
    // to hold.
    results.occlusionVisibility = nullptr;
    ScheduleCameraOcclusionQuery(results, false);
    SyncFence(results.occlusionCullingFence);
    // A missing module is not treated like a failed job: the flag stays set and simply no query is
    // created.
    EXPECT_EQ(1, results.useOcclusionCulling);
    EXPECT_EQ(nullptr, results.occlusionQueries[0]);
    EXPECT_TRUE(m_Occlusion.m_Calls.empty());
    ShutdownJobQueues();
    DestroyJobQueues();
}
} // namespace

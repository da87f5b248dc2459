/*
 * Evaluates culling groups against a volume of one plane and checks the state bytes and the events
 * that come out. A state byte holds the distance band in its low bits and 0x80 for visible.
 * MakeGroup fills and registers a group, Evaluate runs the whole list for one camera, and
 * RecordDelivery keeps what the handler receives in s_Deliveries, which SetUp empties before a
 * fixture test. The module's own test goes through its registration instead of the fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/CullingGroup/CullingGroup.h"
#include "Runtime/Camera/CullingGroup/CullingGroupModule.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
constexpr InstanceID kCamera = 12;
constexpr InstanceID kOtherCamera = 14;

struct Delivery
{
    CullingGroup* group;
    std::vector<CullingGroupEvent> events;
};
std::vector<Delivery> s_Deliveries;

// Records empty batches too, since some tests count the calls and not just the events. The events
// are copied out of the handler's array.
void RecordDelivery(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
{
    s_Deliveries.push_back(Delivery{&group, std::vector<CullingGroupEvent>(events, events + count)});
}

// One plane: everything at x > 0 is in front.
CullingParameters HalfSpaceParameters()
{
    CullingParameters parameters;
    parameters.cullingPlanes[0] = Plane{Vector3f(1, 0, 0), 0.0f};
    parameters.cullingPlaneCount = 1;
    return parameters;
}

class CullingGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Deliveries.clear();
        CreateCullingGroupList();
    }
    void TearDown() override
    {
        // Groups go before the list, because destroying a registered group takes it out of that
        // list.
        for (CullingGroup* group : m_Groups)
            DestroyCullingGroup(group);
        DestroyCullingGroupList();
    }
    // The fixture owns the group through m_Groups; a test that destroys one itself must erase it
    // there, or TearDown destroys it again.
    CullingGroup& MakeGroup(InstanceID camera, std::vector<CullingGroupSphere> spheres, std::vector<float> bands = {})
    {
        CullingGroup* group = NewCullingGroup();
        group->m_TargetCamera = camera;
        group->SetBoundingSpheres(spheres.data(), static_cast<int32_t>(spheres.size()));
        group->SetBoundingDistances(bands.data(), static_cast<int32_t>(bands.size()));
        group->SetRegistered(true);
        m_Groups.push_back(group);
        return *group;
    }
    void Evaluate(InstanceID camera)
    {
        CullResults results;
        JobFence fence;
        EvaluateCullingGroups(*GetCullingGroupList(), HalfSpaceParameters(), camera, results, fence, &RecordDelivery);
    }
    std::vector<CullingGroup*> m_Groups;
};

TEST_F(CullingGroupTest, UnregisteringMovesTheLastGroupIntoTheFreedPlace)
{
    CullingGroup& a = MakeGroup(kCamera, {});
    CullingGroup& b = MakeGroup(kCamera, {});
    CullingGroup& c = MakeGroup(kCamera, {});
    // The places are a 0, b 1, c 2; removing a puts c at 0 and leaves b at 1.
    a.SetRegistered(false);
    EXPECT_EQ(-1, a.GetIndex());
    EXPECT_EQ(0, c.GetIndex());
    EXPECT_EQ(1, b.GetIndex());
    ASSERT_EQ(2u, GetCullingGroupList()->size());
    EXPECT_EQ(&c, (*GetCullingGroupList())[0]);
    // Repeated calls change nothing: a is already out and c already in.
    a.SetRegistered(false);
    c.SetRegistered(true);
    EXPECT_EQ(2u, GetCullingGroupList()->size());
}

TEST_F(CullingGroupTest, SpheresNotWhollyBehindAPlaneAreVisible)
{
    // The plane test compares x + radius with 0: 5 + 1 = 6 and -0.5 + 1 = 0.5 are visible, -5 + 1
    // = -4 is not, and -1 + 1 = 0, a sphere that just touches the plane, counts as behind.
    CullingGroup& group =
        MakeGroup(kCamera, {{Vector3f(5, 0, 0), 1}, {Vector3f(-5, 0, 0), 1}, {Vector3f(-0.5f, 0, 0), 1}, {Vector3f(-1, 0, 0), 1}});
    Evaluate(kCamera);
    EXPECT_EQ((std::vector<uint8_t>{0x80, 0x00, 0x80, 0x00}), std::vector<uint8_t>(group.m_States.begin(), group.m_States.end()));
}

TEST_F(CullingGroupTest, AGroupOfAnotherCameraGetsItsBandsWithTheVisibleBitClearedAndNoEvents)
{
    // Bands at 2 and 10: squared distance minus squared radius against 4 and 100.
    CullingGroup& group = MakeGroup(kOtherCamera, {{Vector3f(1, 0, 0), 0.5f}, {Vector3f(5, 0, 0), 1}, {Vector3f(20, 0, 0), 1}}, {2, 10});
    // Starts as visible, so that the cleared bit shows.
    group.m_States[0] = 0x80;
    Evaluate(kCamera);
    // 1 - 0.25 = 0.75 lies in band 0, 25 - 1 = 24 in band 1 and 400 - 1 = 399 past both distances,
    // giving 2.
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2}), std::vector<uint8_t>(group.m_States.begin(), group.m_States.end()));
    EXPECT_TRUE(s_Deliveries.empty());
}

TEST_F(CullingGroupTest, BecomingVisibleAndChangingBandInOneCullIsOneEventOfTheFirstBatch)
{
    CullingGroup& group = MakeGroup(kCamera, {{Vector3f(5, 0, 0), 1}, {Vector3f(-5, 0, 0), 1}}, {2, 10});
    // Equal current and previous states give a known start, invisible in band 0, so the cull
    // reports the move to 0x81 as a single event.
    group.m_States[0] = group.m_PreviousStates[0] = 0;
    Evaluate(kCamera);
    ASSERT_EQ(2u, s_Deliveries.size());
    ASSERT_EQ(1u, s_Deliveries[0].events.size());
    EXPECT_EQ(0, s_Deliveries[0].events[0].index);
    EXPECT_EQ(0, s_Deliveries[0].events[0].previousState);
    EXPECT_EQ(0x81, s_Deliveries[0].events[0].currentState);
    // The invisible sphere moved from band 0 to 1: the second batch.
    ASSERT_EQ(1u, s_Deliveries[1].events.size());
    EXPECT_EQ(1, s_Deliveries[1].events[0].index);
    EXPECT_EQ(1, s_Deliveries[1].events[0].currentState);

    // Nothing changed: both deliveries again, empty.
    s_Deliveries.clear();
    Evaluate(kCamera);
    ASSERT_EQ(2u, s_Deliveries.size());
    EXPECT_TRUE(s_Deliveries[0].events.empty());
    EXPECT_TRUE(s_Deliveries[1].events.empty());
}

TEST_F(CullingGroupTest, AGroupWithoutSpheresHasNoJobButItsCameraStillMakesTwoEmptyDeliveries)
{
    EXPECT_EQ(0, CullingGroupJobCount(0, 4));
    CullingGroup& group = MakeGroup(kCamera, {});
    MakeGroup(kOtherCamera, {});
    Evaluate(kCamera);
    ASSERT_EQ(2u, s_Deliveries.size());
    for (const Delivery& delivery : s_Deliveries)
    {
        EXPECT_EQ(&group, delivery.group);
        EXPECT_TRUE(delivery.events.empty());
    }
}

TEST_F(CullingGroupTest, BeyondTheLastBandASphereIsInvisibleUnlessTheGroupSaysOtherwise)
{
    // The one band ends at 10: 25 - 1 = 24 is below 100 and stays in band 0, while 2500 - 1 = 2499
    // is past it and gets band 1, with 0x80 only when the flag is set.
    CullingGroup& group = MakeGroup(kCamera, {{Vector3f(5, 0, 0), 1}, {Vector3f(50, 0, 0), 1}}, {10});
    group.m_VisibleBeyondLastBand = 0;
    Evaluate(kCamera);
    EXPECT_EQ((std::vector<uint8_t>{0x80, 0x01}), std::vector<uint8_t>(group.m_States.begin(), group.m_States.end()));
    group.m_VisibleBeyondLastBand = 1;
    Evaluate(kCamera);
    EXPECT_EQ((std::vector<uint8_t>{0x80, 0x81}), std::vector<uint8_t>(group.m_States.begin(), group.m_States.end()));
}

TEST_F(CullingGroupTest, DistancesAreMeasuredFromTheReferencePoint)
{
    // With radius 0 the squared distance alone counts: 25 against 4 gives band 1, and measured
    // from x = 4 it is 1, which gives band 0.
    CullingGroup& group = MakeGroup(kOtherCamera, {{Vector3f(5, 0, 0), 0}}, {2});
    Evaluate(kCamera);
    EXPECT_EQ(1, group.m_States[0]);
    group.m_ReferencePoint = Vector3f(4, 0, 0);
    EXPECT_EQ(Vector3f(4, 0, 0), group.GetReferencePoint());
    Evaluate(kCamera);
    EXPECT_EQ(0, group.m_States[0]);
}

TEST(CullingGroupJobsTest, TheJobCountFollowsTheSpheresAndTheWorkers)
{
    // Without workers everything is one job. Otherwise 256 spheres still fit one job and 257 take
    // two; 2000 would fill eight, but one worker limits them to four, and 100000 stop at eight
    // with three workers and at sixteen with thirty.
    struct Case
    {
        int32_t spheres, workers, jobs;
    } cases[] = {{1, 0, 1}, {5000, 0, 1}, {1, 3, 1}, {256, 3, 1}, {257, 3, 2}, {2000, 1, 4}, {100000, 30, 16}, {100000, 3, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(c.jobs, CullingGroupJobCount(c.spheres, c.workers)) << c.spheres << " spheres, " << c.workers << " workers";
}

TEST_F(CullingGroupTest, GroupsSpanningSeveralJobsGetEverySphereEvaluatedOnce)
{
    CreateJobQueues(2);
    // 300, 1 and 500 spheres over 4 jobs of 201: the first and last groups
    // span two or three jobs.
    std::vector<std::vector<CullingGroupSphere>> sets(3);
    const size_t sizes[] = {300, 1, 500};
    // Every third sphere, from the first on, is behind the plane; y varies but has no effect on a
    // plane facing x.
    for (size_t s = 0; s < 3; ++s)
        for (size_t i = 0; i < sizes[s]; ++i)
            sets[s].push_back({Vector3f(i % 3 == 0 ? -5.0f : 5.0f, float(i), 0), 1});
    CullingGroup* groups[3];
    for (size_t s = 0; s < 3; ++s)
        groups[s] = &MakeGroup(kCamera, sets[s]);
    Evaluate(kCamera);
    // The queues go before the checks, since a failing ASSERT leaves the test at once.
    ShutdownJobQueues();
    DestroyJobQueues();
    for (size_t s = 0; s < 3; ++s)
        for (size_t i = 0; i < sizes[s]; ++i)
            ASSERT_EQ(i % 3 == 0 ? 0 : 0x80, groups[s]->m_States[i]) << "group " << s << " sphere " << i;
}

TEST_F(CullingGroupTest, AHandlerDisposingOfItsGroupEndsThatGroupsDelivery)
{
    static std::vector<CullingGroup*>* s_Owned;
    static CullingGroup* s_Disposed;
    // The handler captures nothing, so it reaches the fixture's vector and the chosen group
    // through statics.
    s_Owned = &m_Groups;
    s_Disposed = &MakeGroup(kCamera, {{Vector3f(5, 0, 0), 1}});
    CullingGroup& second = MakeGroup(kCamera, {{Vector3f(5, 0, 0), 1}});
    CullResults results;
    JobFence fence;
    EvaluateCullingGroups(*GetCullingGroupList(), HalfSpaceParameters(), kCamera, results, fence,
                          [](CullingGroup& group, const CullingGroupEvent* events, int32_t count)
                          {
                              RecordDelivery(group, events, count);
                              if (&group == s_Disposed)
                              {
                                  std::erase(*s_Owned, &group);
                                  DestroyCullingGroup(&group);
                              }
                          });
    // The first group's visible batch, then the second (moved into its place).
    ASSERT_EQ(3u, s_Deliveries.size());
    EXPECT_EQ(&second, s_Deliveries[1].group);
    EXPECT_EQ(&second, s_Deliveries[2].group);
}

TEST(CullingGroupModuleTest, FillsTheCamerasCullingGroupServicesAndMakesTheList)
{
    Seam<CameraCullingGroupServices>::ScopedOverride seam;
    ModuleRegistration registration("CullingGroup");
    // The loops below run the registered functions by hand, start-up before shutdown.
    RegisterCullingGroupModule(registration);
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();
    EXPECT_NE(nullptr, GetCameraCullingGroupServices().evaluateCullingGroups);
    EXPECT_NE(nullptr, GetCullingGroupList());
    for (ModuleRegistration::Function shutdown : registration.GetShutdowns())
        shutdown();
    EXPECT_EQ(nullptr, GetCullingGroupList());
}
} // namespace

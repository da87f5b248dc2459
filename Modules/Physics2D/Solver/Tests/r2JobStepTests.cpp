/*
 * Runs the job form of the 2D world step, whole and in single stages, and compares it with
 * hand-worked results, with the serial step, or with itself under other worker counts. Most tests
 * switch the job form on through the shared solver settings, start a given number of workers,
 * build a small scene and call either Step or one stage directly. Listener calls, contact flags,
 * island indices and counters of the world then show what the stage did. As the settings are
 * global, they must be set before the step or task that reads them, and guards hold them for the
 * length of a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Modules/Physics2D/Solver/Tests/r2JobTestSupport.h"
#include "Modules/Physics2D/Solver/r2Island.h"
#include "Modules/Physics2D/Solver/r2IslandJobs.h"
#include "Modules/Physics2D/Solver/r2Tasks.h"

namespace jt = r2jobtests;

namespace
{
// The job forms on, with the given workers, for one test.
class JobFormTest : public testing::Test
{
protected:
    // The job forms on, with the given workers (none at all for -1).
    void StartJobs(int workers, bool sorting = true)
    {
        // With -1 no guard is made, yet the switches below are still set, so the job form runs
        // without a job system. 0 does make one, with no workers.
        if (workers >= 0)
            m_Jobs = std::make_unique<jt::JobSystemGuard>(workers);
        r2GetSolverSettings().jobOptions.useMultithreading = true;
        r2GetSolverSettings().jobOptions.useConsistencySorting = sorting;
    }
    void TearDown() override { m_Jobs.reset(); }

    // Declared before m_Jobs and so destroyed after it: the settings guard outlasts the job system
    // that ran under those settings.
    jt::SettingsGuard m_Settings;
    std::unique_ptr<jt::JobSystemGuard> m_Jobs;
};

// Listener calls as text, in the order they came.
class RecordingListener : public r2ContactListener
{
public:
    // User data is read as a C string at the time of the call, so fixtures must be named before
    // the stage that reports them. The text is built at once, so it stays valid if the contact is
    // destroyed later.
    void BeginContact(r2Contact* contact) override { calls.push_back("begin " + Name(contact)); }
    void EndContact(r2Contact* contact) override { calls.push_back("end " + Name(contact)); }
    void PreSolve(r2Contact* contact, const r2Manifold*) override { calls.push_back("presolve " + Name(contact)); }
    // Kept apart from the texts, so that a test can compare the whole list in calls without
    // post-solve reports in it, and can count or clear the reports by themselves.
    void PostSolve(r2Contact* contact, const r2ContactImpulse*) override { postSolved.push_back(contact); }

    static std::string Name(const r2Contact* contact)
    {
        const char* a = static_cast<const char*>(contact->GetFixtureA()->GetUserData());
        const char* b = static_cast<const char*>(contact->GetFixtureB()->GetUserData());
        std::string first = a ? a : "?";
        std::string second = b ? b : "?";
        // Which fixture of a pair is A is not fixed, so the names are put in alphabetical order:
        // wall and bullet give "bullet-wall" either way round.
        return first < second ? first + "-" + second : second + "-" + first;
    }

    std::vector<std::string> calls;
    std::vector<r2Contact*> postSolved;
};

// Builds the step data for tests that call a stage without going through Step. dt must not be
// zero, as it is divided by here. The iteration counts match the 8 and 3 passed to Step elsewhere,
// and a dtRatio of 1 stands for an unchanged step length.
r2TimeStep StepOf(float dt)
{
    r2TimeStep step;
    step.dt = dt;
    step.inv_dt = 1.0f / dt;
    step.dtRatio = 1.0f;
    step.velocityIterations = 8;
    step.positionIterations = 3;
    step.warmStarting = true;
    return step;
}
} // namespace

// Ranges and stages.

TEST_F(JobFormTest, ContactRangesFollowTheWorkerCountAndTheItemsPerJob)
{
    struct Case
    {
        int workers;
        int maxJobs;
    };
    // At 50 contacts a job, 1,000 contacts could fill 20 jobs, more than any limit in the table.
    // The number of workers is therefore what holds the job count down.
    for (const Case c : {Case{0, 1}, Case{1, 4}, Case{3, 8}})
    {
        StartJobs(c.workers);
        r2GetSolverSettings().jobOptions.collideContactsPerJob = 50;
        r2World world(r2Vec2(0.0f, 0.0f));
        // 1,001 sleeping circles in a row, each overlapping the next: 1,000 contacts.
        for (int i = 0; i < 1001; ++i)
            jt::AddCircle(jt::AddBody(world, r2_dynamicBody, r2Vec2(0.8f * float(i), 0.0f), false, false), 0.5f);
        // The step makes the contacts. The circles are 0.8 apart with a radius of 0.5, so
        // neighbours overlap, while the next but one is 1.6 away and out of reach.
        world.Step(8, 3, jt::kDt);
        ASSERT_EQ(world.GetContactCount(), 1000);

        r2ContactsCollideTask task(&world, world.GetContactManager().m_DiscreteContacts);
        task.Execute();
        task.Wait();
        EXPECT_LE(task.GetJobCount(), c.maxJobs) << c.workers << " workers";
        EXPECT_GE(task.GetJobCount(), 1);
        // A range has to start where the one before it ended. Together with the total of 1,000
        // this shows that no contact is left out or handled twice.
        int64_t covered = 0;
        for (int32_t r = 0; r < task.GetJobCount(); ++r)
        {
            EXPECT_EQ(task.GetRange(unsigned(r)).start, covered);
            covered += task.GetRange(unsigned(r)).count;
        }
        EXPECT_EQ(covered, 1000);
        // Dropped before the next pass, because StartJobs builds the new guard before it lets go
        // of the old one, and two job systems would exist at once.
        m_Jobs.reset();
    }
}

TEST_F(JobFormTest, TheNewContactSearchEmptiesTheMoveBufferAndMakesOneContactPerPairInBothForms)
{
    for (const bool sorting : {true, false})
    {
        StartJobs(1, sorting);
        // One move-buffer entry per range.
        r2GetSolverSettings().jobOptions.newContactsPerJob = 1;
        r2World world(r2Vec2(0.0f, -10.0f));
        jt::AddCircle(jt::AddBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f)), 0.5f);
        jt::AddCircle(jt::AddBody(world, r2_dynamicBody, r2Vec2(0.6f, 0.0f)), 0.5f);
        jt::AddCircle(jt::AddBody(world, r2_dynamicBody, r2Vec2(50.0f, 0.0f)), 0.5f);
        // Creating the fixtures put the three proxies into the move buffer. Both circles of the
        // overlapping pair are in it, in different ranges, so the pair can be found from either
        // side and must still give one contact.
        ASSERT_EQ(world.GetContactManager().m_BroadPhase.GetMoveBuffer().size(), 3u);

        world.FindNewContactsJobs();
        EXPECT_EQ(world.GetContactCount(), 1) << "sorting " << sorting;
        EXPECT_TRUE(world.GetContactManager().m_BroadPhase.GetMoveBuffer().empty());

        // A buffer whose entries find nothing new is emptied all the same.
        world.GetContactManager().m_BroadPhase.TouchProxy(0);
        // The touched proxy is searched again, but its pair already has a contact, so the count
        // stays at 1.
        world.FindNewContactsJobs();
        EXPECT_EQ(world.GetContactCount(), 1);
        EXPECT_TRUE(world.GetContactManager().m_BroadPhase.GetMoveBuffer().empty());
        // And an empty one leaves everything as it is.
        world.FindNewContactsJobs();
        EXPECT_EQ(world.GetContactCount(), 1);
        m_Jobs.reset();
    }
}

TEST_F(JobFormTest, TheNarrowPhaseLeavesSleepingAndKeptDisabledContactsAsTheyAre)
{
    StartJobs(2);
    r2World world(r2Vec2(0.0f, -10.0f));
    r2Body* ground = jt::AddGround(world);
    r2Body* box = jt::AddBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.5f));
    jt::AddBox(box, 0.5f, 0.5f);
    // These steps make the contact and its manifold, which the later direct calls to the narrow
    // phase need.
    for (int i = 0; i < 3; ++i)
        world.Step(8, 3, jt::kDt);
    ASSERT_EQ(world.GetContactCount(), 1);
    r2Contact* contact = world.GetContactList();
    ASSERT_TRUE(contact->IsTouching());

    // Asleep on static ground: manifold and flags stay.
    box->SetAwake(false);
    // A value set by hand that has to be read back unchanged. The flags are saved after the body
    // was put to sleep, so the comparison covers the narrow phase alone.
    contact->GetManifold()->points[0].normalImpulse = 123.0f;
    const uint32_t flags = contact->m_Flags;
    world.CollideJobs();
    EXPECT_EQ(contact->GetManifold()->points[0].normalImpulse, 123.0f);
    EXPECT_EQ(contact->m_Flags, flags);
    EXPECT_FALSE(box->IsAwake());
    // The static ground does not count as awake either, so the contact has no awake body and is
    // passed over.
    EXPECT_FALSE(ground->IsAwake());

    // Kept disabled: updated, never enabled again.
    box->SetAwake(true);
    // With the box awake the contact is processed again, which IsTouching shows. The flag is what
    // stops the update from switching the contact back on.
    contact->m_Flags |= r2Contact::e_keptDisabledFlag;
    contact->SetEnabled(false);
    world.CollideJobs();
    EXPECT_FALSE(contact->IsEnabled());
    EXPECT_TRUE(contact->IsTouching());
    // The request bits carry work between the stages of the narrow phase, and none may be left
    // over when it returns.
    EXPECT_EQ(contact->m_Flags & r2Contact::e_requestFlags, 0u);
}

TEST_F(JobFormTest, ASensorThatStartsOverlappingBeginsWithoutPreSolveOrWakingItsBody)
{
    StartJobs(1);
    r2World world(r2Vec2(0.0f, 0.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    // The sleeping sensor has a radius of 1 and the small ball sits inside it from the start. The
    // ball is awake, which is why the contact is looked at even though the sensor's body sleeps.
    r2Body* sleeper = jt::AddBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f), false, false);
    jt::AddCircle(sleeper, 1.0f, true)->m_UserData = const_cast<char*>("sensor");
    r2Body* mover = jt::AddBody(world, r2_dynamicBody, r2Vec2(0.5f, 0.0f));
    jt::AddCircle(mover, 0.25f)->m_UserData = const_cast<char*>("ball");

    world.FindNewContactsJobs();
    ASSERT_EQ(world.GetContactCount(), 1);
    world.CollideJobs();
    // The whole list is compared, so a pre-solve call for the sensor would fail the test as well
    // as a missing begin.
    EXPECT_EQ(listener.calls, std::vector<std::string>({"begin ball-sensor"}));
    EXPECT_FALSE(sleeper->IsAwake());
    EXPECT_TRUE(world.GetContactList()->IsTouching());
}

TEST_F(JobFormTest, TheDiscreteArraysListenerCallsComeBeforeTheContinuousArrays)
{
    StartJobs(2);
    r2World world(r2Vec2(0.0f, 0.0f));
    RecordingListener listener;
    world.SetContactListener(&listener);
    // The bullet pair is made first, so it leads the contact list.
    r2Body* wall = jt::AddBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
    jt::AddBox(wall, 0.5f, 0.5f)->m_UserData = const_cast<char*>("wall");
    jt::AddCircle(jt::AddBody(world, r2_dynamicBody, r2Vec2(0.7f, 0.0f), true), 0.25f)->m_UserData = const_cast<char*>("bullet");
    // Searching before the second pair exists settles the order in which the contacts are made.
    // Both circles reach 0.05 into their boxes, so both contacts begin in the same narrow phase.
    world.FindNewContactsJobs();
    r2Body* floor = jt::AddBody(world, r2_staticBody, r2Vec2(10.0f, 0.0f));
    jt::AddBox(floor, 0.5f, 0.5f)->m_UserData = const_cast<char*>("floor");
    jt::AddCircle(jt::AddBody(world, r2_dynamicBody, r2Vec2(10.7f, 0.0f)), 0.25f)->m_UserData = const_cast<char*>("ball");
    world.FindNewContactsJobs();
    // One contact in each array is what makes the expected order tell the arrays apart: the
    // bullet's contact is older, yet its calls must come second.
    ASSERT_EQ(world.GetContactManager().m_ContinuousContacts.size(), 1u);
    ASSERT_EQ(world.GetContactManager().m_DiscreteContacts.size(), 1u);

    world.CollideJobs();
    EXPECT_EQ(listener.calls,
              std::vector<std::string>({"begin ball-floor", "presolve ball-floor", "begin bullet-wall", "presolve bullet-wall"}));
}

// Island solver.

namespace
{
// Each contact as (first body, second body, island flag), and each body's
// island flag, by the bodies' places in the body list.
std::vector<int> IslandFlags(r2World& world)
{
    // A body's place in the list stands for the body, so two worlds that were built by the same
    // calls can be compared although their pointers differ.
    std::vector<const r2Body*> bodies;
    std::vector<int> flags;
    for (const r2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        bodies.push_back(b);
        flags.push_back((b->m_Flags & r2Body::e_islandFlag) != 0 ? 1 : 0);
    }
    auto place = [&bodies](const r2Body* body) { return int(std::find(bodies.begin(), bodies.end(), body) - bodies.begin()); };
    std::vector<std::vector<int>> contacts;
    for (r2Contact* c = world.GetContactManager().m_ContactList; c != nullptr; c = c->GetNext())
    {
        const int a = place(c->GetFixtureA()->GetBody());
        const int b = place(c->GetFixtureB()->GetBody());
        // The smaller place goes first, since A and B may be swapped between the two forms.
        contacts.push_back({std::min(a, b), std::max(a, b), (c->m_Flags & r2Contact::e_islandFlag) != 0 ? 1 : 0});
    }
    // Sorting takes the order of the contact list out of the comparison. The result holds one flag
    // per body, followed by three numbers per contact.
    std::sort(contacts.begin(), contacts.end());
    for (const std::vector<int>& contact : contacts)
        flags.insert(flags.end(), contact.begin(), contact.end());
    return flags;
}
} // namespace

// The island flags are cleared with the narrow phase only when the discrete
// solve follows: a step that does not solve (the last one ended inside its
// continuous phase, or dt is 0) leaves the flags of the last solve, as the
// serial step does, and a step that solves sets those of its islands again.
TEST_F(JobFormTest, TheNarrowPhaseClearsIslandFlagsOnlyBeforeASolve)
{
    StartJobs(4);
    struct Case
    {
        const char* name;
        bool stepComplete;
        float dt;
    };
    const Case cases[] = {
        {"a step that solves", true, jt::kDt},
        {"a step after one left incomplete", false, jt::kDt},
        {"a step of no time", true, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Two equal worlds, one stepped by the serial form and one by the job form. The switch is
        // global, so it has to be set anew before each Step.
        r2World serial(r2Vec2(0.0f, -10.0f));
        r2World jobs(r2Vec2(0.0f, -10.0f));
        for (r2World* world : {&serial, &jobs})
        {
            // Without sleeping, no body drops out of the islands, so both worlds still have
            // islands to flag when the last step is taken.
            world->m_AllowSleep = false;
            jt::AddGround(*world);
            jt::AddPyramid(*world, 4, -10.0f);
            jt::AddPyramid(*world, 3, 10.0f);
        }
        for (int i = 0; i < 3; ++i)
        {
            r2GetSolverSettings().jobOptions.useMultithreading = false;
            serial.Step(8, 3, jt::kDt);
            r2GetSolverSettings().jobOptions.useMultithreading = true;
            jobs.Step(8, 3, jt::kDt);
        }
        // The last solve left island flags on the pyramids' contacts.
        const std::vector<int> before = IslandFlags(jobs);
        ASSERT_TRUE(before == IslandFlags(serial)) << c.name;
        ASSERT_NE(std::count(before.begin(), before.end(), 1), 0) << c.name;
        // Set by hand in both worlds, so that the next step starts as if the one before had or had
        // not finished its continuous phase.
        serial.m_StepComplete = c.stepComplete;
        jobs.m_StepComplete = c.stepComplete;
        r2GetSolverSettings().jobOptions.useMultithreading = false;
        serial.Step(8, 3, c.dt);
        r2GetSolverSettings().jobOptions.useMultithreading = true;
        jobs.Step(8, 3, c.dt);
        EXPECT_TRUE(IslandFlags(jobs) == IslandFlags(serial)) << c.name;
    }
}

// The job step clears every body's force and torque at its end when the
// world clears forces, and leaves them when it does not, as the serial step
// does; a sensor that starts overlapping in the step still begins then.
TEST_F(JobFormTest, TheStepsEndClearsEveryBodysForcesOnlyWhenTheWorldClearsThem)
{
    StartJobs(4);
    for (const bool clearing : {true, false})
    {
        r2World world(r2Vec2(0.0f, -10.0f));
        RecordingListener listener;
        world.SetContactListener(&listener);
        // The flag is on in a new world, so it needs to be taken away for the second pass.
        if (!clearing)
            world.m_Flags &= ~uint32_t(r2World::e_clearForces);
        jt::AddGround(world);
        std::vector<r2Body*> bodies;
        // More bodies than one force job takes, so that several share them.
        for (int i = 0; i < 600; ++i)
        {
            // The circles are 0.2 apart and 0.1 wide and hang at a height of 20 to 26, so they
            // touch neither each other nor the ground during the step.
            r2Body* box = jt::AddBody(world, r2_dynamicBody, r2Vec2(-50.0f + 0.2f * float(i), 20.0f + float(i % 7)));
            jt::AddCircle(box, 0.05f);
            bodies.push_back(box);
        }
        bodies.push_back(jt::AddBody(world, r2_kinematicBody, r2Vec2(70.0f, 10.0f)));
        bodies.push_back(jt::AddBody(world, r2_staticBody, r2Vec2(80.0f, 10.0f)));
        // The sensor box overlaps the resting box from the beginning, so its begin call is due in
        // the very step whose end clears the forces.
        r2Body* sensorBody = jt::AddBody(world, r2_staticBody, r2Vec2(0.0f, 0.6f));
        jt::AddBox(sensorBody, 1.0f, 0.5f, true)->m_UserData = const_cast<char*>("sensor");
        r2Body* resting = jt::AddBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.5f));
        jt::AddBox(resting, 0.5f, 0.5f)->m_UserData = const_cast<char*>("box");
        bodies.push_back(resting);
        for (r2Body* body : bodies)
        {
            // Written straight into the fields, so that the kinematic and the static body hold a
            // force too and the clearing is checked for all three types.
            body->m_Force = r2Vec2(3.0f, -2.0f);
            body->m_Torque = 1.5f;
        }
        world.Step(8, 3, jt::kDt);
        // Counts the bodies whose three values are exactly as they were set. The list has 603
        // bodies, and the answer must be none of them or all, never a part, as a skipped range
        // would give.
        int kept = 0;
        for (r2Body* body : bodies)
            kept += body->m_Force.x == 3.0f && body->m_Force.y == -2.0f && body->m_Torque == 1.5f ? 1 : 0;
        EXPECT_EQ(kept, clearing ? 0 : int(bodies.size())) << (clearing ? "clearing" : "not clearing");
        if (clearing)
        {
            // A count of zero says only that the values changed, so they are also checked to be
            // zero.
            for (r2Body* body : bodies)
                EXPECT_TRUE(body->m_Force.x == 0.0f && body->m_Force.y == 0.0f && body->m_Torque == 0.0f);
        }
        EXPECT_NE(std::find(listener.calls.begin(), listener.calls.end(), "begin box-sensor"), listener.calls.end())
            << (clearing ? "clearing" : "not clearing");
    }
}

TEST(IslandCost, ScalesBodiesContactsAndJoints)
{
    r2JobOptions options;
    options.islandSolverBodyCostScale = 1;
    options.islandSolverContactCostScale = 10;
    options.islandSolverJointCostScale = 10;
    // 10 * 1 for the bodies, 12 * 10 for the contacts and 2 * 10 for the joints make 150.
    EXPECT_EQ(r2IslandCost(options, 10, 12, 2), 150);
}

namespace
{
// Three boxes resting apart on one ground: three islands sharing a static body.
struct ThreeIslands
{
    // The world keeps a pointer to the listener, so the listener has to outlive this object; the
    // tests declare it first. The boxes stand 4 apart and are 1 wide, so they share the ground and
    // nothing else.
    explicit ThreeIslands(RecordingListener* listener) : world(r2Vec2(0.0f, -10.0f))
    {
        world.SetContactListener(listener);
        ground = jt::AddGround(world);
        for (int i = 0; i < 3; ++i)
        {
            boxes[i] = jt::AddBody(world, r2_dynamicBody, r2Vec2(-4.0f + 4.0f * float(i), 0.5f));
            jt::AddBox(boxes[i], 0.5f, 0.5f);
        }
    }
    // The island index the ground had in the contact with box i.
    int32_t GroundIndex(int i) const
    {
        // The first contact is enough, as a box touches nothing but the ground. The indices are
        // those written by the last step. -2 is returned when the box has no contact, which no
        // expected value matches.
        for (const r2ContactEdge* edge = boxes[i]->GetContactList(); edge != nullptr; edge = edge->next)
        {
            const r2Contact* c = edge->contact;
            return c->GetFixtureA()->GetBody() == ground ? c->m_IslandIndexA : c->m_IslandIndexB;
        }
        return -2;
    }
    int32_t BoxIndex(int i) const
    {
        // Needs a step to have made the contact, since the edge is used without a check. The box
        // is on whichever side the ground is not.
        const r2Contact* c = boxes[i]->GetContactList()->contact;
        return c->GetFixtureA()->GetBody() == ground ? c->m_IslandIndexB : c->m_IslandIndexA;
    }
    r2World world;
    r2Body* ground;
    r2Body* boxes[3];
};
} // namespace

TEST_F(JobFormTest, TheCostThresholdDecidesHowIslandsGatherIntoBatches)
{
    StartJobs(2);
    RecordingListener listener;

    // With a threshold of 1 a single island is already costly enough to close its batch, so three
    // islands give three batches.
    r2GetSolverSettings().jobOptions.islandSolverCostThreshold = 1;
    ThreeIslands apart(&listener);
    apart.world.Step(8, 3, jt::kDt);
    apart.world.Step(8, 3, jt::kDt);
    EXPECT_EQ(apart.world.m_BatchCount, 3);
    // A static body is entered once in each batch it touches.
    for (int i = 0; i < 3; ++i)
    {
        // Each batch numbers its bodies from zero: the box comes first and the ground, reached
        // through the contact, second.
        EXPECT_EQ(apart.BoxIndex(i), 0);
        EXPECT_EQ(apart.GroundIndex(i), 1);
    }

    // A threshold that is never reached leaves all three islands in one batch.
    r2GetSolverSettings().jobOptions.islandSolverCostThreshold = 1000000;
    ThreeIslands together(&listener);
    together.world.Step(8, 3, jt::kDt);
    // Drops the reports of the first step, so that the count at the end belongs to the second step
    // alone.
    listener.postSolved.clear();
    together.world.Step(8, 3, jt::kDt);
    EXPECT_EQ(together.world.m_BatchCount, 1);
    // Once within one batch, whichever island reached it first.
    const int32_t groundIndex = together.GroundIndex(0);
    std::vector<int32_t> boxIndices;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(together.GroundIndex(i), groundIndex);
        boxIndices.push_back(together.BoxIndex(i));
    }
    std::sort(boxIndices.begin(), boxIndices.end());
    // The first island enters its box as 0 and the ground as 1. The next two find the ground
    // already there and add only their boxes, as 2 and 3. The indices are sorted because it is not
    // fixed which box comes first.
    EXPECT_EQ(boxIndices, std::vector<int32_t>({0, 2, 3}));
    // Post-solve reports come from the batch, one per contact.
    EXPECT_EQ(listener.postSolved.size(), 3u);
}

TEST_F(JobFormTest, HundredsOfBatchesAtOnceAreSolvedAndReleased)
{
    StartJobs(2);
    r2GetSolverSettings().jobOptions.islandSolverCostThreshold = 1;
    r2World world(r2Vec2(0.0f, -10.0f));
    jt::AddGround(world, 0.0f, 400.0f);
    // The boxes are 2.6 apart and 1 wide, so no two share an island, and with a threshold of 1
    // this gives 300 batches. They start 0.1 above their resting height and must end close to 0.5,
    // which shows that every batch was really solved.
    for (int i = 0; i < 300; ++i)
        jt::AddBox(jt::AddBody(world, r2_dynamicBody, r2Vec2(-390.0f + 2.6f * float(i), 0.6f)), 0.5f, 0.5f);
    for (int i = 0; i < 30; ++i)
        world.Step(8, 3, jt::kDt);
    EXPECT_EQ(world.m_BatchCount, 300);
    for (const r2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        if (b->GetType() == r2_dynamicBody)
        {
            EXPECT_NEAR(b->GetPosition().y, 0.5f, 0.02f);
        }
    }
}

TEST_F(JobFormTest, ABatchTaskWithNothingToDoPassesItsDependencyOn)
{
    StartJobs(1);
    r2World world(r2Vec2(0.0f, -10.0f));
    r2Body* body = jt::AddBody(world, r2_dynamicBody, r2Vec2(0.0f, 5.0f));
    jt::AddBox(body, 0.5f, 0.5f);
    r2Body* bodies[1] = {body};
    r2Position positions[1];
    r2Velocity velocities[1];

    JobFence dependency;
    // A job that does nothing gives the chain a fence of its own to begin with. A task that hands
    // it on can then be told from one that scheduled a job by comparing fences.
    ScheduleJob(
        dependency, [](void*) {}, nullptr, kJobFlagSubmitAtOnce);
    r2IslandBatch* batch = r2CreateIslandBatch(&world, StepOf(jt::kDt), bodies, 1, nullptr, 0, nullptr, 0, positions, velocities);
    // The tasks run in a chain, each after the one before (as the step
    // schedules them): a task with nothing to do hands its dependency on.
    std::vector<int> skipped;
    JobFence chain = dependency;
    for (int i = 0; i < kIslandBatchTaskCount; ++i)
    {
        const JobFence next = batch->tasks[i]->Schedule(chain);
        // Schedule returns the very fence it was given when the task has no work. The tasks are
        // listed by number from one, hence i + 1.
        if (next == chain)
            skipped.push_back(i + 1);
        chain = next;
    }
    // Without contacts: the constraint fill and masses, warm start, impulse
    // store and post-solve records.
    EXPECT_EQ(skipped, std::vector<int>({2, 3, 4, 7, 11}));
    // The scheduled jobs are gathered in the batch's jobBatch and are kicked before their fences
    // are waited on.
    batch->jobBatch.KickJobs();
    SyncFence(dependency);
    // All tasks must have finished before the batch is destroyed, as their jobs work on its data.
    for (r2BatchTask* task : batch->tasks)
        SyncFence(task->m_Fence);
    r2DestroyIslandBatch(batch);
    // The body started at rest, so a downward speed means that the remaining tasks ran in order
    // and wrote gravity's effect back to it.
    EXPECT_LT(body->GetLinearVelocity().y, 0.0f);

    // Warm starting off skips the warm start even with contacts.
    r2TimeStep cold = StepOf(jt::kDt);
    cold.warmStarting = false;
    // One contact is counted, so a missing contact can no longer be the reason for the skip. The
    // pointer may be null because no task of this batch is ever run.
    r2Contact* noContacts[1] = {nullptr};
    r2IslandBatch* coldBatch = r2CreateIslandBatch(&world, cold, bodies, 1, noContacts, 1, nullptr, 0, positions, velocities);
    // Task 4 in the list above is the warm start, at index 3.
    EXPECT_EQ(coldBatch->tasks[3]->Schedule(dependency), dependency);
    r2DestroyIslandBatch(coldBatch);
}

TEST_F(JobFormTest, ABatchsConstraintArraysAreAlignedAndApartInOneBlockOfTheirSize)
{
    StartJobs(1);
    r2World world(r2Vec2(0.0f, -10.0f));
    r2Body* body = jt::AddBody(world, r2_dynamicBody, r2Vec2(0.0f, 5.0f));
    r2Body* bodies[1] = {body};
    r2Position positions[1];
    r2Velocity velocities[1];

    // Counts whose arrays end off a 16-byte boundary, and one larger than
    // the solver's scratch stack.
    for (const int32_t count : {1, 3, 7, 1200})
    {
        // The pointers stay null, since the batch is made and destroyed without running its tasks;
        // what matters here is the count the arrays are sized by.
        std::vector<r2Contact*> contacts(size_t(count), nullptr);
        r2IslandBatch* batch =
            r2CreateIslandBatch(&world, StepOf(jt::kDt), bodies, 1, contacts.data(), count, nullptr, 0, positions, velocities);
        char* const arrays[3] = {reinterpret_cast<char*>(batch->positionConstraints), reinterpret_cast<char*>(batch->velocityConstraints),
                                 reinterpret_cast<char*>(batch->postSolveRecords)};
        const size_t bytes[3] = {size_t(count) * sizeof(r2ContactPositionConstraint), size_t(count) * sizeof(r2ContactVelocityConstraint),
                                 size_t(count) * sizeof(r2PostSolveRecord)};
        // Each array is filled over its full length with its own byte value, 0x41, 0x42 or 0x43.
        // All three are filled before any is read back, so an overlap would show as foreign bytes
        // in an array filled earlier.
        for (int a = 0; a < 3; ++a)
        {
            ASSERT_NE(arrays[a], nullptr) << count << " contacts, array " << a;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(arrays[a]) % 16, 0u) << count << " contacts, array " << a;
            std::memset(arrays[a], 0x41 + a, bytes[a]);
        }
        // Each array still holds its own bytes after all three were filled.
        for (int a = 0; a < 3; ++a)
        {
            const bool own = std::all_of(arrays[a], arrays[a] + bytes[a], [a](char c) { return c == char(0x41 + a); });
            EXPECT_TRUE(own) << count << " contacts, array " << a;
        }
        r2DestroyIslandBatch(batch);
    }

    // With no contacts there is nothing to lay out, so the three pointers are null and must not be
    // used.
    r2IslandBatch* empty = r2CreateIslandBatch(&world, StepOf(jt::kDt), bodies, 1, nullptr, 0, nullptr, 0, positions, velocities);
    EXPECT_EQ(empty->positionConstraints, nullptr);
    EXPECT_EQ(empty->velocityConstraints, nullptr);
    EXPECT_EQ(empty->postSolveRecords, nullptr);
    r2DestroyIslandBatch(empty);
}

TEST_F(JobFormTest, WithoutSleepingNoBodySleepsAndSleepTimesStayZero)
{
    StartJobs(2);
    for (const bool allowSleep : {false, true})
    {
        r2World world(r2Vec2(0.0f, -10.0f));
        world.m_AllowSleep = allowSleep;
        jt::AddGround(world);
        r2Body* box = jt::AddBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.5f));
        jt::AddBox(box, 0.5f, 0.5f);
        for (int i = 0; i < 120; ++i)
            world.Step(8, 3, jt::kDt);
        // 120 steps are enough for the resting box to fall asleep when it may. When it may not, it
        // stays awake and its sleep time does not even start to run.
        EXPECT_EQ(box->IsAwake(), !allowSleep) << allowSleep;
        if (!allowSleep)
        {
            EXPECT_EQ(box->m_SleepTime, 0.0f);
        }
    }
}

TEST_F(JobFormTest, AStackSettlesWithAndWithoutAJobSystem)
{
    // -1 runs the job form with no job system, 0 with one that has no workers, and 3 with real
    // workers. All have to give a stable stack.
    for (const int workers : {-1, 0, 3})
    {
        StartJobs(workers);
        r2World world(r2Vec2(0.0f, -10.0f));
        jt::AddGround(world);
        jt::AddPyramid(world, 6);
        for (int i = 0; i < 240; ++i)
            world.Step(8, 3, jt::kDt);
        for (const r2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
        {
            if (b->GetType() != r2_dynamicBody)
                continue;
            // The bounds are wide on purpose, as the exact resting places are not what is checked:
            // a box below 0.45 would have sunk into the ground, and one above 6.5 would have been
            // thrown upwards.
            EXPECT_GT(b->GetPosition().y, 0.45f);
            EXPECT_LT(b->GetPosition().y, 6.5f);
            EXPECT_LT(std::fabs(b->GetLinearVelocity().y), 0.1f);
        }
        m_Jobs.reset();
    }
}

// Continuous phase.

TEST_F(JobFormTest, WithoutContinuousContactsThePhaseEndsAtOnce)
{
    StartJobs(2);
    r2World world(r2Vec2(0.0f, -10.0f));
    jt::AddGround(world);
    jt::AddBox(jt::AddBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.5f)), 0.5f, 0.5f);
    world.Step(8, 3, jt::kDt);
    // Both fields get values that the call has to replace. Without them the test would pass even
    // if an early return left the world untouched.
    world.m_StepComplete = false;
    world.m_ToiEventCount = 5;
    world.SolveTOIJobs(StepOf(jt::kDt));
    EXPECT_TRUE(world.m_StepComplete);
    EXPECT_EQ(world.m_ToiEventCount, 0);
}

namespace
{
// Bullets beside walls, each contact made but not touching.
struct BulletsBesideWalls
{
    explicit BulletsBesideWalls(int count) : world(r2Vec2(0.0f, 0.0f))
    {
        for (int i = 0; i < count; ++i)
        {
            r2Body* wall = jt::AddBody(world, r2_staticBody, r2Vec2(10.0f * float(i), 0.0f));
            jt::AddBox(wall, 0.5f, 0.5f);
            // The bullet's edge is 0.8 - 0.25 - 0.5 = 0.05 away from the wall: near enough for the
            // search to make a contact, too far for the shapes to touch. Scenes are 10 apart, so a
            // bullet has a contact with its own wall and no other.
            bullets.push_back(jt::AddBody(world, r2_dynamicBody, r2Vec2(10.0f * float(i) + 0.8f, 0.0f), true));
            jt::AddCircle(bullets.back(), 0.25f);
        }
        world.FindNewContactsJobs();
    }
    // Contact of bullet i with a cached time of impact.
    r2Contact* CachedContact(int i, float time, int events = 0)
    {
        r2Contact* contact = bullets[size_t(i)]->GetContactList()->contact;
        contact->SetEnabled(true);
        // Marks the time in m_Toi as already computed, so the search takes the given value instead
        // of working it out from the shapes. All four fields are set again on each call, which
        // lets one scene serve several cases.
        contact->m_Flags |= r2Contact::e_toiFlag;
        contact->m_Toi = time;
        contact->m_ToiCount = events;
        return contact;
    }
    r2World world;
    std::vector<r2Body*> bullets;
};
} // namespace

TEST_F(JobFormTest, TheEarliestImpactSearchSkipsSpentContactsAndTakesTheLowerRangeOnTies)
{
    StartJobs(1);
    // One contact per range, so the three contacts land in three ranges and a tie between contacts
    // becomes a tie between ranges.
    r2GetSolverSettings().jobOptions.findNearestContactsPerJob = 1;
    BulletsBesideWalls scene(3);
    dynamic_array<r2Contact*>& contacts = scene.world.GetContactManager().m_ContinuousContacts;
    ASSERT_EQ(contacts.size(), 3u);

    struct Case
    {
        float times[3];
        int events[3];
        int expected;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.7f}, {0, 0, 0}, 0},       // a tie goes to the lower range
        {{0.6f, 0.5f, 0.5f}, {0, 0, 0}, 1},       // the earliest wins
        {{0.2f, 0.5f, 0.7f}, {9, 0, 0}, 1},       // 9 events: left out
        {{0.2f, 0.5f, 0.7f}, {8, 0, 0}, 0},       // 8 events: still in
        {{0.9999990f, 1.0f, 1.0f}, {0, 0, 0}, -1} // too close to the end
    };
    for (const Case& c : cases)
    {
        r2Contact* cached[3];
        for (int i = 0; i < 3; ++i)
            cached[i] = scene.CachedContact(i, c.times[i], c.events[i]);
        // Reset for each case, because Reduce sets it when no contact is left to handle.
        scene.world.m_StepComplete = false;
        r2FindMinimumContactTask search(&scene.world, contacts);
        search.Execute();
        EXPECT_EQ(search.GetJobCount(), 3);
        // Returns true when no range found a usable contact. m_MinContact is looked at only in the
        // other case.
        const bool none = search.Reduce();
        EXPECT_EQ(none, c.expected < 0);
        EXPECT_EQ(scene.world.m_StepComplete, c.expected < 0);
        if (c.expected >= 0)
        {
            EXPECT_EQ(search.m_MinContact, cached[c.expected]);
        }
    }
}

TEST_F(JobFormTest, AContactThatStopsTouchingAtItsImpactIsDisabledAndItsBodiesPutBack)
{
    StartJobs(2);
    BulletsBesideWalls scene(1);
    r2Body* bullet = scene.bullets[0];
    // The bullet starts 0.05 further out and moves to its present place. At the cached time of 0.5
    // it is still 0.075 away from the wall, so the cached impact turns out to be no touch at all.
    bullet->m_Sweep.c0 = bullet->m_Sweep.c + r2Vec2(0.05f, 0.0f);
    const r2Sweep sweep = bullet->m_Sweep;
    const r2Transform xf = bullet->GetTransform();
    r2Contact* contact = scene.CachedContact(0, 0.5f);
    scene.world.m_StepComplete = false;

    scene.world.SolveTOIJobs(StepOf(jt::kDt));
    EXPECT_FALSE(contact->IsEnabled());
    // Compared byte by byte: the sweep and the transform must be the saved ones again, not values
    // close to them.
    EXPECT_EQ(std::memcmp(&bullet->m_Sweep, &sweep, sizeof(sweep)), 0);
    EXPECT_EQ(std::memcmp(&bullet->GetTransform(), &xf, sizeof(xf)), 0);
    // A contact that did not touch is no event. Once it is disabled nothing is left to search, so
    // the phase ends as complete.
    EXPECT_EQ(scene.world.m_ToiEventCount, 0);
    EXPECT_TRUE(scene.world.m_StepComplete);
}

namespace
{
// A wide bullet falling onto 40 thin static plates laid side by side: all 40
// contacts meet it at the same time. The discrete step alone carries it
// through the plates and makes the contacts.
struct BulletOverPlates
{
    explicit BulletOverPlates(r2ContactListener* listener) : world(r2Vec2(0.0f, 0.0f))
    {
        world.SetContactListener(listener);
        // The plates are 0.48 wide and 0.5 apart, reaching from -9.99 to 9.99, so the bullet, 20
        // wide, lies over all of them.
        for (int i = 0; i < 40; ++i)
            jt::AddBox(jt::AddBody(world, r2_staticBody, r2Vec2(-9.75f + 0.5f * float(i), 0.0f)), 0.24f, 0.05f);
        bullet = jt::AddBody(world, r2_dynamicBody, r2Vec2(0.0f, 1.0f), true);
        jt::AddBox(bullet, 10.0f, 0.25f);
        bullet->SetLinearVelocity(r2Vec2(0.0f, -120.0f));
        // Keeps Step from running the continuous phase, so that the bullet ends below the plates
        // and the test can call that phase itself.
        world.m_ContinuousPhysics = false;
        world.Step(8, 3, jt::kDt);
    }
    r2World world;
    r2Body* bullet;
};
} // namespace

TEST_F(JobFormTest, TimeOfImpactIslandsStayWithinTheirLimitsAndStopTheBullet)
{
    StartJobs(3);
    RecordingListener listener;
    BulletOverPlates scene(&listener);
    // The bullet must really have passed through and have all 40 contacts, or the limits below
    // would not be put to use.
    ASSERT_LT(scene.bullet->GetPosition().y, 0.0f);
    ASSERT_EQ(scene.world.GetContactManager().m_ContinuousContacts.size(), 40u);

    // Forgets what the step in the constructor reported, so that only the continuous phase is
    // counted.
    listener.postSolved.clear();
    scene.world.SolveTOIJobs(StepOf(jt::kDt));
    // The check below allows 32 contacts per event, fewer than the 40 that meet the bullet at the
    // same time, so an island that took them all would exceed it.
    ASSERT_GE(scene.world.m_ToiEventCount, 1);
    // Each event's island reports its contacts once.
    EXPECT_LE(listener.postSolved.size(), size_t(32) * size_t(scene.world.m_ToiEventCount));
    // The bullet had ended below the plates, so a height above zero means it was moved back to the
    // time of impact.
    EXPECT_GT(scene.bullet->GetPosition().y, 0.0f);
    EXPECT_TRUE(scene.world.m_StepComplete);
}

TEST_F(JobFormTest, WithSubSteppingOneEventEndsThePhaseAndTheNextStepKeepsItsFlags)
{
    StartJobs(2);
    RecordingListener listener;
    BulletOverPlates scene(&listener);
    scene.world.m_SubStepping = true;
    scene.world.SolveTOIJobs(StepOf(jt::kDt));
    // Plenty of contacts are still waiting, but sub-stepping stops after one event and leaves the
    // step marked as incomplete.
    EXPECT_EQ(scene.world.m_ToiEventCount, 1);
    EXPECT_FALSE(scene.world.m_StepComplete);

    // Without the clearing, a contact's event count carries over.
    int32_t events = 0;
    for (r2Contact* contact : scene.world.GetContactManager().m_ContinuousContacts)
        events += contact->m_ToiCount;
    EXPECT_EQ(events, 1);
    // The step is still incomplete, so this call goes on from the contacts' stored state instead
    // of clearing it. m_ToiEventCount covers this call alone, and the sum over the contacts
    // therefore is the earlier 1 plus the new events.
    scene.world.SolveTOIJobs(StepOf(jt::kDt));
    events = 0;
    for (r2Contact* contact : scene.world.GetContactManager().m_ContinuousContacts)
        events += contact->m_ToiCount;
    EXPECT_EQ(events, 1 + scene.world.m_ToiEventCount);
}

// Determinism.

namespace
{
std::vector<uint32_t> RunMixedScene(int workers)
{
    // Declared before the world, so the world is destroyed while the job system still exists. The
    // switches in the shared settings are left to the caller.
    jt::JobSystemGuard jobs(workers);
    r2World world(r2Vec2(0.0f, -10.0f));
    // Sleeping depends on how bodies fall into ranges, and so on the workers.
    world.m_AllowSleep = false;
    jt::BuildMixedScene(world);
    for (int i = 0; i < 600; ++i)
        world.Step(8, 3, jt::kDt);
    // The state is returned as raw 32-bit words, so the comparison is for equal bits and not for
    // nearly equal floats.
    return jt::Snapshot(world);
}
} // namespace

TEST(JobFormDeterminism, TheJobFormGivesTheSameBitsWithAnyNumberOfWorkers)
{
    // This test does not use the fixture, so it holds its own settings guard.
    jt::SettingsGuard settings;
    r2GetSolverSettings().jobOptions.useMultithreading = true;
    r2GetSolverSettings().jobOptions.useConsistencySorting = true;

    std::vector<uint32_t> reference;
    for (const int workers : {0, 1, 2, 3, 7})
    {
        // Two runs per worker count, since jobs can be spread over the threads differently from
        // run to run even when the count is the same.
        for (int run = 0; run < 2; ++run)
        {
            const std::vector<uint32_t> bits = RunMixedScene(workers);
            // The first run, with 0 workers, becomes the reference, and the other nine are
            // compared with it.
            if (reference.empty())
                reference = bits;
            else
                EXPECT_TRUE(bits == reference) << workers << " workers, run " << run;
        }
    }
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Modules/Physics2D/Solver/Tests/r2JobTestSupport.h"
#include "Modules/Physics2D/Solver/r2IslandJobs.h"

namespace jt = r2jobtests;

// The contact colouring of a large batch.

namespace
{
struct ColouredPairs
{
    std::vector<int32_t> order;
    std::vector<uint8_t> fixed;
    r2ContactColouring colouring;
};

// Colours the pairs over bodyCount entries, the listed ones fixed; with
// `groups`, the pairs it gives a group take the group's colour.
ColouredPairs Colour(const std::vector<int32_t>& pairs, int32_t bodyCount, const std::vector<int32_t>& fixedEntries = {},
                     const std::vector<uint8_t>* groups = nullptr)
{
    ColouredPairs result;
    result.order.assign(pairs.size() / 2, -1);
    result.fixed.assign(size_t(bodyCount), 0);
    for (const int32_t entry : fixedEntries)
        result.fixed[size_t(entry)] = 1;
    std::vector<uint32_t> masks(size_t(bodyCount), 0xffffffffu);
    result.colouring.order = result.order.data();
    result.colouring.fixedEntries = result.fixed.data();
    r2ColourPairs(pairs.data(), int32_t(pairs.size() / 2), bodyCount, masks.data(), result.colouring,
                  groups != nullptr ? groups->data() : nullptr);
    return result;
}

// What is wrong with a colouring, or empty: every pair in exactly one slot,
// colours contiguous and in pair order, and no moving entry twice in a
// colour other than the shared one and the groups.
std::string Fault(const std::vector<int32_t>& pairs, const ColouredPairs& coloured)
{
    const r2ContactColouring& colouring = coloured.colouring;
    const int32_t count = int32_t(pairs.size() / 2);
    if (colouring.colourStarts[0] != 0 || colouring.colourStarts[colouring.colourCount] != count)
        return "the colours do not cover the slots";
    std::set<int32_t> seen;
    for (int32_t c = 0; c < colouring.colourCount; ++c)
    {
        const int32_t begin = colouring.colourStarts[c];
        const int32_t end = colouring.colourStarts[c + 1];
        if (end <= begin)
            return "colour " + std::to_string(c) + " is empty";
        std::set<int32_t> bodies;
        for (int32_t slot = begin; slot < end; ++slot)
        {
            const int32_t pair = coloured.order[size_t(slot)];
            if (pair < 0 || pair >= count || !seen.insert(pair).second)
                return "pair " + std::to_string(pair) + " in slot " + std::to_string(slot) + " is not there exactly once";
            if (slot > begin && pair < coloured.order[size_t(slot - 1)])
                return "colour " + std::to_string(c) + " is out of pair order";
            if (c == colouring.sharedColour || c < colouring.groupedColours)
                continue;
            for (const int32_t entry : {pairs[size_t(2 * pair)], pairs[size_t(2 * pair + 1)]})
            {
                if (coloured.fixed[size_t(entry)] == 0 && !bodies.insert(entry).second)
                    return "body " + std::to_string(entry) + " twice in colour " + std::to_string(c);
            }
        }
    }
    if (int32_t(seen.size()) != count)
        return "a pair has no slot";
    return "";
}
// A pyramid's rows over entry 0, a static ground: each box on the two below
// it; *entries receives the number of entries.
std::vector<int32_t> PyramidPairs(int32_t baseBoxes, int32_t* entries)
{
    std::vector<int32_t> pyramid;
    int32_t next = 1;
    std::vector<int32_t> below;
    for (int32_t i = 0; i < baseBoxes; ++i)
    {
        below.push_back(next);
        pyramid.insert(pyramid.end(), {0, next++});
    }
    while (below.size() > 1)
    {
        std::vector<int32_t> row;
        for (size_t i = 0; i + 1 < below.size(); ++i)
        {
            pyramid.insert(pyramid.end(), {below[i], next});
            pyramid.insert(pyramid.end(), {next, below[i + 1]});
            row.push_back(next++);
        }
        below = row;
    }
    *entries = next;
    return pyramid;
}
} // namespace

TEST(ContactColouring, NoColourHoldsAMovingBodyTwiceAndEveryContactHasOneSlot)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> pairs;
        int32_t bodyCount;
        std::vector<int32_t> fixed;
        int32_t colours;
        bool shared;
    };
    std::vector<Case> cases;
    // A chain 0-1-2-3-4: alternate links share a colour.
    cases.push_back({"chain", {0, 1, 1, 2, 2, 3, 3, 4}, 5, {}, 2, false});
    // Forty bodies on one static ground: all in one colour.
    std::vector<int32_t> onGround;
    for (int32_t i = 1; i <= 40; ++i)
        onGround.insert(onGround.end(), {0, i});
    cases.push_back({"on a static ground", onGround, 41, {0}, 1, false});
    // Forty bodies on one moving hub: the colours run out and the rest share
    // the last one.
    cases.push_back({"on a moving hub", onGround, 41, {}, kMaxContactColours, true});
    int32_t next = 0;
    const std::vector<int32_t> pyramid = PyramidPairs(6, &next);
    cases.push_back({"pyramid", pyramid, next, {0}, 4, false});
    cases.push_back({"nothing", {}, 3, {}, 0, false});

    for (const Case& c : cases)
    {
        const ColouredPairs coloured = Colour(c.pairs, c.bodyCount, c.fixed);
        EXPECT_EQ(Fault(c.pairs, coloured), "") << c.name;
        EXPECT_EQ(coloured.colouring.colourCount, c.colours) << c.name;
        EXPECT_EQ(coloured.colouring.sharedColour >= 0, c.shared) << c.name;
    }
    // The hub's shared colour holds the nine contacts left over, in order.
    const ColouredPairs hub = Colour(onGround, 41);
    ASSERT_EQ(hub.colouring.sharedColour, kMaxContactColours - 1);
    const int32_t sharedBegin = hub.colouring.colourStarts[hub.colouring.sharedColour];
    EXPECT_EQ(hub.colouring.colourStarts[hub.colouring.sharedColour + 1] - sharedBegin, 40 - (kMaxContactColours - 1));
    EXPECT_EQ(hub.order[size_t(sharedBegin)], kMaxContactColours - 1);
}

// A batch cut into strips: the pairs inside a strip go, in pair order, to
// the first colour, those between strips j and j + 1 to the second (even j)
// or the third (odd j), each group's pairs free to share bodies; only the
// pairs between strips further apart are coloured, none with a moving body
// twice in a colour.
TEST(ContactColouring, GroupedPairsKeepTheirGroupsColourAndOnlyTheOthersAreColoured)
{
    int32_t entries = 0;
    const std::vector<int32_t> pyramid = PyramidPairs(8, &entries);
    const int32_t pairCount = int32_t(pyramid.size() / 2);
    struct Case
    {
        const char* name;
        // The strip of moving entry e is e * strips / entries.
        int32_t strips;
        // Colours beyond the groups.
        int32_t coloured;
    };
    const Case cases[] = {{"one strip", 1, 0}, {"two strips", 2, 0}, {"three strips", 3, 0}, {"a strip per entry", 1000, 4}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> groups(size_t(pairCount), 0);
        std::vector<std::vector<int32_t>> grouped(kGroupedColours);
        for (int32_t i = 0; i < pairCount; ++i)
        {
            const int32_t a = pyramid[size_t(2 * i)];
            const int32_t b = pyramid[size_t(2 * i + 1)];
            const int64_t stripA = int64_t(a) * c.strips / entries;
            const int64_t stripB = int64_t(b) * c.strips / entries;
            // Entry 0 is the static ground, in every strip.
            if (a == 0 || b == 0 || stripA == stripB)
                groups[size_t(i)] = 1;
            else if (std::abs(stripA - stripB) == 1)
                groups[size_t(i)] = uint8_t(2 + std::min(stripA, stripB) % 2);
            if (groups[size_t(i)] != 0)
                grouped[size_t(groups[size_t(i)] - 1)].push_back(i);
        }
        const ColouredPairs coloured = Colour(pyramid, entries, {0}, &groups);
        EXPECT_EQ(Fault(pyramid, coloured), "") << c.name;
        const r2ContactColouring& colouring = coloured.colouring;
        // The boxes on the ground are inside a strip in every case.
        ASSERT_EQ(colouring.innerColour, 0) << c.name;
        int32_t colour = 0;
        for (const std::vector<int32_t>& group : grouped)
        {
            if (group.empty())
                continue;
            ASSERT_LT(colour, colouring.groupedColours) << c.name;
            const std::vector<int32_t> slots(coloured.order.begin() + colouring.colourStarts[colour],
                                             coloured.order.begin() + colouring.colourStarts[colour + 1]);
            EXPECT_EQ(slots, group) << c.name << ", colour " << colour;
            ++colour;
        }
        EXPECT_EQ(colouring.groupedColours, colour) << c.name;
        EXPECT_EQ(colouring.colourCount - colouring.groupedColours, c.coloured) << c.name;
    }
    // No pair in a group: no inner colour, and the pyramid's four colours.
    const std::vector<uint8_t> none(size_t(pairCount), 0);
    const ColouredPairs apart = Colour(pyramid, entries, {0}, &none);
    EXPECT_EQ(Fault(pyramid, apart), "");
    EXPECT_EQ(apart.colouring.innerColour, -1);
    EXPECT_EQ(apart.colouring.groupedColours, 0);
    EXPECT_EQ(apart.colouring.colourCount, 4);
}

// The job form's bits across worker counts, on the scenes of the step's
// benchmark and on a scene whose joints share a coloured batch.

namespace
{
enum class Scene
{
    OnePyramid,
    SixteenPyramids,
    TwoLargePyramids,
    JointsInOneBatch,
};

void BuildScene(r2World& world, Scene scene)
{
    switch (scene)
    {
    case Scene::OnePyramid:
        jt::AddGround(world);
        jt::AddPyramid(world, 30);
        break;
    case Scene::SixteenPyramids:
        jt::AddGround(world, 0.0f, 130.0f);
        for (int p = 0; p < 16; ++p)
            jt::AddPyramid(world, 12, (float(p) - 7.5f) * 14.7f);
        break;
    case Scene::TwoLargePyramids:
        // Two coloured batches whose phases run at the same time.
        jt::AddGround(world, 0.0f, 80.0f);
        jt::AddPyramid(world, 25, -20.0f);
        jt::AddPyramid(world, 25, 20.0f);
        break;
    case Scene::JointsInOneBatch:
        // The mixed scene (a 20-row pyramid, balls, a chain and bullets) with
        // every island in one batch: the chain's joints are solved beside the
        // coloured contacts.
        jt::BuildMixedScene(world);
        break;
    }
}

std::vector<uint32_t> RunScene(Scene scene, int workers, int steps, int* coloured)
{
    jt::JobSystemGuard jobs(workers);
    r2World world(r2Vec2(0.0f, -10.0f));
    // Sleep is decided per range, and ranges follow the workers.
    world.m_AllowSleep = false;
    BuildScene(world, scene);
    *coloured = 0;
    for (int i = 0; i < steps; ++i)
    {
        world.Step(8, 3, jt::kDt);
        *coloured = std::max(*coloured, world.m_ColouredBatchCount);
    }
    return jt::Snapshot(world);
}
} // namespace

TEST(JobFormDeterminism, LargeIslandsGiveTheSameBitsWithAnyNumberOfWorkers)
{
    struct Case
    {
        const char* name;
        Scene scene;
        int steps;
        int64_t costThreshold;
        int colouredBatches;
    };
    const Case cases[] = {
        {"one pyramid of 30 rows", Scene::OnePyramid, 200, 100, 1},
        {"16 pyramids of 12 rows", Scene::SixteenPyramids, 120, 100, 0},
        {"16 pyramids of 12 rows in one batch", Scene::SixteenPyramids, 120, 1000000000, 1},
        {"two pyramids of 25 rows", Scene::TwoLargePyramids, 120, 100, 2},
        {"joints beside a coloured batch", Scene::JointsInOneBatch, 300, 1000000000, 1},
    };
    for (const Case& c : cases)
    {
        jt::SettingsGuard settings;
        r2GetSolverSettings().jobOptions.useMultithreading = true;
        r2GetSolverSettings().jobOptions.useConsistencySorting = true;
        r2GetSolverSettings().jobOptions.islandSolverCostThreshold = int32_t(c.costThreshold);
        std::vector<uint32_t> reference;
        for (const int workers : {0, 1, 2, 4, 8})
        {
            int coloured = 0;
            const std::vector<uint32_t> bits = RunScene(c.scene, workers, c.steps, &coloured);
            EXPECT_EQ(coloured, c.colouredBatches) << c.name << ", " << workers << " workers";
            if (reference.empty())
                reference = bits;
            else
                EXPECT_TRUE(bits == reference) << c.name << ", " << workers << " workers";
        }
    }
}

// The one large island solved in strips on the workers comes to rest as it
// stands: after five seconds every box of a 30-row pyramid is still over the
// place it started at, upright, and sunk by less than a third of a box.
TEST(JobFormDeterminism, APyramidSolvedInStripsStandsWhereItWasBuilt)
{
    jt::SettingsGuard settings;
    r2GetSolverSettings().jobOptions.useMultithreading = true;
    jt::JobSystemGuard jobs(4);
    r2World world(r2Vec2(0.0f, -10.0f));
    world.m_AllowSleep = false;
    jt::AddGround(world);
    jt::AddPyramid(world, 30);
    std::vector<r2Vec2> starts;
    for (r2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
        starts.push_back(b->GetPosition());
    int coloured = 0;
    for (int i = 0; i < 300; ++i)
    {
        world.Step(8, 3, jt::kDt);
        coloured = std::max(coloured, world.m_ColouredBatchCount);
    }
    EXPECT_EQ(coloured, 1);
    float drift = 0.0f;
    float sink = 0.0f;
    float tilt = 0.0f;
    size_t i = 0;
    for (r2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext(), ++i)
    {
        if (b->GetType() != r2_dynamicBody)
            continue;
        drift = std::max(drift, std::fabs(b->GetPosition().x - starts[i].x));
        sink = std::max(sink, starts[i].y - b->GetPosition().y);
        tilt = std::max(tilt, std::fabs(b->GetAngle()));
    }
    // The serial step leaves this pyramid within 0.11 of its columns, 0.17
    // lower and 0.015 from upright.
    EXPECT_LT(drift, 0.2f);
    EXPECT_LT(sink, 0.3f);
    EXPECT_LT(tilt, 0.05f);
}

// Islands solved side by side, each in its own batch and below the coloured
// size, in the serial step's order: with sleeping off and nothing fast
// enough for the continuous phase, the bits are the serial step's.
TEST(JobFormDeterminism, SmallIslandsOnTheWorkersGiveTheSerialStepsBits)
{
    jt::SettingsGuard settings;
    r2GetSolverSettings().jobOptions.useConsistencySorting = true;
    int coloured = 0;
    r2GetSolverSettings().jobOptions.useMultithreading = false;
    const std::vector<uint32_t> serial = RunScene(Scene::SixteenPyramids, 4, 120, &coloured);
    r2GetSolverSettings().jobOptions.useMultithreading = true;
    const std::vector<uint32_t> jobs = RunScene(Scene::SixteenPyramids, 4, 120, &coloured);
    EXPECT_EQ(coloured, 0);
    ASSERT_EQ(jobs.size(), serial.size());
    size_t differing = 0;
    for (size_t i = 0; i < serial.size(); ++i)
        differing += jobs[i] != serial[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "of " << serial.size() << " words";
}

// Fixture bounds after a job step: the jobs that write a batch's poses back
// bring its bodies' fixture bounds up to date, and the proxies that left
// their fat boxes move in the broad phase once every batch is done.

namespace
{
// Small pyramids of three rows dropped from staggered heights on a wide
// ground, far enough apart to be islands of their own: they fall through
// their fat boxes, land and bounce, so proxies of several batches move in
// the same step.
void BuildFallingPyramids(r2World& world, int pyramids)
{
    jt::AddGround(world, 0.0f, 130.0f);
    for (int p = 0; p < pyramids; ++p)
    {
        const float x = (float(p) - 0.5f * float(pyramids - 1)) * 14.7f;
        const float lift = 2.0f + 1.3f * float(p % 5);
        for (int row = 0; row < 3; ++row)
        {
            for (int i = 0; i < 3 - row; ++i)
            {
                const r2Vec2 position(x + (float(i) - 0.5f * float(2 - row)) * 1.05f + 0.1f * float(row), lift + 0.5f + 1.02f * float(row));
                jt::AddBox(jt::AddBody(world, r2_dynamicBody, position), 0.5f, 0.5f);
            }
        }
    }
}

// The first fixture proxy whose bounds are not the union of its shape at
// the body's sweep start and at its transform, or that lies outside its fat
// box; empty when there is none.
std::string StaleProxy(r2World& world)
{
    const r2DynamicTree& tree = world.GetContactManager().m_BroadPhase.GetTree();
    int index = 0;
    for (r2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext(), ++index)
    {
        if (b->GetType() != r2_dynamicBody)
            continue;
        r2Transform start;
        start.q.Set(b->m_Sweep.a0);
        start.p = b->m_Sweep.c0 - r2Mul(start.q, b->m_Sweep.localCenter);
        for (r2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            for (int32_t i = 0; i < f->m_ProxyCount; ++i)
            {
                const r2FixtureProxy& proxy = f->m_Proxies[i];
                r2AABB first;
                r2AABB last;
                f->GetShape()->ComputeAABB(&first, start, proxy.childIndex, true);
                f->GetShape()->ComputeAABB(&last, b->GetTransform(), proxy.childIndex, true);
                r2AABB expected;
                expected.Combine(first, last);
                if (std::memcmp(&expected, &proxy.aabb, sizeof(r2AABB)) != 0)
                    return "body " + std::to_string(index) + ": bounds not its sweep's";
                if (!tree.GetFatAABB(proxy.proxyId).Contains(proxy.aabb))
                    return "body " + std::to_string(index) + ": outside its fat box";
            }
        }
    }
    return "";
}

// Each node of the broad phase's tree as raw words: the same words mean
// the same proxies moved in the same order.
std::vector<uint32_t> TreeWords(r2World& world)
{
    const r2DynamicTree& tree = world.GetContactManager().m_BroadPhase.GetTree();
    std::vector<uint32_t> words{uint32_t(tree.GetRoot()), uint32_t(tree.GetNodeCount())};
    for (int32_t n = 0; n < tree.GetNodeCapacity(); ++n)
    {
        const r2TreeNode& node = tree.GetNodes()[n];
        uint32_t aabb[4];
        std::memcpy(aabb, &node.aabb, sizeof(aabb));
        words.insert(words.end(), aabb, aabb + 4);
        words.insert(words.end(), {uint32_t(node.parent), uint32_t(node.child1), uint32_t(node.child2), uint32_t(node.height)});
    }
    return words;
}
} // namespace

TEST(JobFormFixtureBounds, EverySolvedBodysBoundsFollowItsSweepAndLieInsideTheirFatBoxes)
{
    struct Case
    {
        const char* name;
        bool pyramid;
        int32_t costThreshold;
        int colouredBatches;
    };
    const Case cases[] = {
        {"16 falling pyramids, a batch each", false, 100, 0},
        {"16 falling pyramids in one batch", false, 1000000000, 0},
        {"boxes dropped on a pyramid of 30 rows", true, 100, 1},
    };
    for (const Case& c : cases)
    {
        jt::SettingsGuard settings;
        r2GetSolverSettings().jobOptions.useMultithreading = true;
        r2GetSolverSettings().jobOptions.islandSolverCostThreshold = c.costThreshold;
        jt::JobSystemGuard jobs(4);
        r2World world(r2Vec2(0.0f, -10.0f));
        world.m_AllowSleep = false;
        if (c.pyramid)
        {
            jt::AddGround(world);
            jt::AddPyramid(world, 30);
            for (int i = 0; i < 12; ++i)
                jt::AddBox(jt::AddBody(world, r2_dynamicBody, r2Vec2(-12.0f + 2.1f * float(i), 34.0f + 0.7f * float(i % 3))), 0.4f, 0.4f);
        }
        else
        {
            BuildFallingPyramids(world, 16);
        }
        int coloured = 0;
        int movingSteps = 0;
        std::vector<uint32_t> before = TreeWords(world);
        for (int step = 0; step < 150; ++step)
        {
            world.Step(8, 3, jt::kDt);
            coloured = std::max(coloured, world.m_ColouredBatchCount);
            const std::string stale = StaleProxy(world);
            ASSERT_EQ(stale, "") << c.name << ", step " << step;
            std::vector<uint32_t> after = TreeWords(world);
            movingSteps += after != before ? 1 : 0;
            before = std::move(after);
        }
        EXPECT_EQ(coloured, c.colouredBatches) << c.name;
        // The scene moves proxies in the broad phase in many of its steps.
        EXPECT_GT(movingSteps, 20) << c.name;
    }
}

// Without consistency sorting the moves are applied in the moving body
// array's order, as the serial step applies them: the tree is the serial
// step's after every step, however the batches' jobs finished.
TEST(JobFormFixtureBounds, ProxiesOfManyBatchesMoveInTheSerialStepsOrder)
{
    for (const int32_t costThreshold : {100, 1000000000})
    {
        jt::SettingsGuard settings;
        r2GetSolverSettings().jobOptions.useConsistencySorting = false;
        r2GetSolverSettings().jobOptions.islandSolverCostThreshold = costThreshold;
        jt::JobSystemGuard jobs(4);
        r2World serial(r2Vec2(0.0f, -10.0f));
        r2World stepped(r2Vec2(0.0f, -10.0f));
        for (r2World* world : {&serial, &stepped})
        {
            world->m_AllowSleep = false;
            BuildFallingPyramids(*world, 16);
        }
        for (int step = 0; step < 150; ++step)
        {
            r2GetSolverSettings().jobOptions.useMultithreading = false;
            serial.Step(8, 3, jt::kDt);
            r2GetSolverSettings().jobOptions.useMultithreading = true;
            stepped.Step(8, 3, jt::kDt);
            ASSERT_TRUE(TreeWords(stepped) == TreeWords(serial)) << "threshold " << costThreshold << ", step " << step;
        }
    }
}

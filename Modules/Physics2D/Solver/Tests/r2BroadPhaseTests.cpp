/*
 * Checks the pair finding of the broad phase and the shape of its dynamic tree, both against
 * hand-worked numbers and under seeded random load. Small logger structs stand in for the callers:
 * UpdatePairs, Query and RayCast call back into them, and the tests then read what was recorded.
 * Proxies are created, moved or touched first and UpdatePairs runs afterwards, since it works from
 * the buffer those calls fill. The random tests keep their own copy of the tight boxes and compare
 * the tree with it, so a lost leaf or a missing pair shows up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Modules/Physics2D/Solver/r2BroadPhase.h"

namespace
{
// Takes the lower corner first and the upper corner second; nothing sorts them, so callers must
// keep x0 <= x1 and y0 <= y1.
r2AABB Box(float x0, float y0, float x1, float y1)
{
    r2AABB b;
    b.lowerBound = r2Vec2(x0, y0);
    b.upperBound = r2Vec2(x1, y1);
    return b;
}

// Receiver for UpdatePairs. It is handed the user data of the two proxies, not their ids, and
// keeps call order and repeats, so tests can check sorting and duplicates.
struct PairLog
{
    void AddPair(void* a, void* b) { pairs.emplace_back(a, b); }
    std::vector<std::pair<void*, void*>> pairs;
};

struct QueryLog
{
    // Returning true asks the query to go on, so ids ends up holding every leaf reported rather
    // than the first.
    bool QueryCallback(int32_t id)
    {
        ids.push_back(id);
        return true;
    }
    std::vector<int32_t> ids;
};

// Answers a fixed value for every leaf and records what it was asked.
struct RayLog
{
    // The returned value steers the cast: 0 ends it, a positive fraction becomes the new ray
    // length, a negative one leaves the length alone. The incoming maxFraction is logged before
    // answering, so it shows the length left by earlier answers.
    float RayCastCallback(const r2RayCastInput& input, int32_t id)
    {
        ids.push_back(id);
        fractions.push_back(input.maxFraction);
        return answer(id);
    }
    std::function<float(int32_t)> answer;
    std::vector<int32_t> ids;
    std::vector<float> fractions;
};

// Only the addresses of these elements are used, as distinct user data; the values are never read.
int data[8];

TEST(r2BroadPhaseTest, SmallMovesKeepTheFatBoxAndLargeOnesStretchItAlongTheMotion)
{
    r2BroadPhase broadPhase;
    const int32_t id = broadPhase.CreateProxy(Box(0, 0, 1, 1), &data[0]);
    PairLog log;
    // Creating a proxy already lists it as moved, so the buffer has to be drained here or the
    // later emptiness checks could not tell a move from the creation.
    broadPhase.UpdatePairs(&log);
    EXPECT_TRUE(broadPhase.GetMoveBuffer().empty());

    // The fat box is the tight box grown by 0.1 on each side, so 0..1 becomes -0.1..1.1.
    const r2AABB before = broadPhase.GetFatAABB(id);
    EXPECT_FLOAT_EQ(before.lowerBound.x, -0.1f);
    EXPECT_FLOAT_EQ(before.upperBound.y, 1.1f);
    // The moved box spans 0.05..1.05 by -0.05..0.95, still inside the fat box, so the tree is left
    // alone and no new pair search is asked for.
    broadPhase.MoveProxy(id, Box(0.05f, -0.05f, 1.05f, 0.95f), r2Vec2(0.05f, -0.05f));
    EXPECT_TRUE(broadPhase.GetMoveBuffer().empty());
    EXPECT_EQ(broadPhase.GetFatAABB(id).lowerBound, before.lowerBound);
    EXPECT_EQ(broadPhase.GetFatAABB(id).upperBound, before.upperBound);

    // This box leaves the fat box, so a new one is made: margin 0.1 on every side, then twice the
    // displacement added on the side moved towards. On the left that is -1 - 0.1 - 2 = -3.1; the
    // right side, away from the motion, gets the margin only.
    broadPhase.MoveProxy(id, Box(-1, 0, 0, 1), r2Vec2(-1, 0));
    ASSERT_EQ(broadPhase.GetMoveBuffer().size(), 1u);
    const r2AABB fat = broadPhase.GetFatAABB(id);
    EXPECT_FLOAT_EQ(fat.lowerBound.x, -1.0f - 2.1f);
    EXPECT_FLOAT_EQ(fat.upperBound.x, 0.0f + 0.1f);
    EXPECT_FLOAT_EQ(fat.lowerBound.y, -0.1f);
    EXPECT_FLOAT_EQ(fat.upperBound.y, 1.1f);
}

TEST(r2BroadPhaseTest, TwoMovedOverlappingProxiesMakeOnePairWithTheSmallerIdFirst)
{
    r2BroadPhase broadPhase;
    const int32_t a = broadPhase.CreateProxy(Box(0, 0, 1, 1), &data[0]);
    const int32_t b = broadPhase.CreateProxy(Box(0.5f, 0.5f, 1.5f, 1.5f), &data[1]);
    broadPhase.CreateProxy(Box(10, 10, 11, 11), &data[2]);
    // The order checks below only mean something if the first proxy really has the smaller id.
    ASSERT_LT(a, b);
    PairLog log;
    broadPhase.UpdatePairs(&log);
    ASSERT_EQ(log.pairs.size(), 1u);
    EXPECT_EQ(log.pairs[0].first, &data[0]);
    EXPECT_EQ(log.pairs[0].second, &data[1]);

    // Moved again in the other order: the pair still leads with the smaller id.
    log.pairs.clear();
    // Both proxies are now in the buffer, so the pair can be found from either side; it must still
    // be reported once.
    broadPhase.TouchProxy(b);
    broadPhase.TouchProxy(a);
    broadPhase.UpdatePairs(&log);
    ASSERT_EQ(log.pairs.size(), 1u);
    EXPECT_EQ(log.pairs[0].first, &data[0]);
    EXPECT_TRUE(broadPhase.TestOverlap(a, b));
}

TEST(r2BroadPhaseTest, PairsComeSortedByFirstThenSecondId)
{
    r2BroadPhase broadPhase;
    for (int i = 0; i < 4; ++i)
        broadPhase.CreateProxy(Box(0, 0, 1, 1), &data[i]);
    PairLog log;
    broadPhase.UpdatePairs(&log);
    // Four boxes in the same place give 4 * 3 / 2 = 6 pairs. They were created in index order, so
    // the order of the data addresses mirrors the order of the ids.
    const std::vector<std::pair<void*, void*>> expected = {{&data[0], &data[1]}, {&data[0], &data[2]}, {&data[0], &data[3]},
                                                           {&data[1], &data[2]}, {&data[1], &data[3]}, {&data[2], &data[3]}};
    EXPECT_EQ(log.pairs, expected);
}

TEST(r2BroadPhaseTest, DestroyingAProxyListedTwiceLeavesNoEntryOfIt)
{
    r2BroadPhase broadPhase;
    const int32_t a = broadPhase.CreateProxy(Box(0, 0, 1, 1), &data[0]);
    const int32_t b = broadPhase.CreateProxy(Box(5, 5, 6, 6), &data[1]);
    broadPhase.TouchProxy(a);
    broadPhase.TouchProxy(b);
    broadPhase.TouchProxy(a);
    broadPhase.DestroyProxy(a);
    const dynamic_array<int32_t>& moves = broadPhase.GetMoveBuffer();
    // Creation lists a proxy once and each touch lists it again, so before the destroy the buffer
    // holds a, b, a, b, a. Entries of the destroyed id must all go, because the id is reused at
    // once and a leftover would then refer to another proxy.
    EXPECT_EQ(std::count(moves.begin(), moves.end(), a), 0);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), b), 2);
    EXPECT_EQ(broadPhase.GetProxyCount(), 1);
    // The freed id is the next one handed out.
    EXPECT_EQ(broadPhase.CreateProxy(Box(0, 0, 1, 1), &data[2]), a);
}

TEST(r2DynamicTreeTest, TheNinthProxyDoublesAFreshPoolTo32Nodes)
{
    r2DynamicTree tree;
    EXPECT_EQ(tree.GetNodeCapacity(), 16);
    for (int i = 0; i < 8; ++i)
        tree.CreateProxy(Box(float(i) * 3, 0, float(i) * 3 + 1, 1), nullptr);
    // A binary tree with n leaves has n - 1 inner nodes, 2n - 1 in all: 8 leaves need 15 nodes and
    // fit in 16, while the ninth needs 17 and forces the pool to grow.
    EXPECT_EQ(tree.GetNodeCount(), 15);
    EXPECT_EQ(tree.GetNodeCapacity(), 16);
    tree.CreateProxy(Box(30, 0, 31, 1), nullptr);
    EXPECT_EQ(tree.GetNodeCount(), 17);
    EXPECT_EQ(tree.GetNodeCapacity(), 32);
}

TEST(r2DynamicTreeTest, AQueryTouchingOnlyAFatBoxEdgeReportsTheLeaf)
{
    r2DynamicTree tree;
    const int32_t id = tree.CreateProxy(Box(0, 0, 1, 1), nullptr);
    tree.CreateProxy(Box(5, 5, 6, 6), nullptr);
    QueryLog log;
    // The fat box ends at x = 1.1, exactly where the query begins: touching counts as overlap.
    // Starting at 1.11 misses it, and the second proxy is too far away to answer either.
    tree.Query(&log, Box(1.1f, 0.5f, 2, 0.6f));
    EXPECT_EQ(log.ids, std::vector<int32_t>{id});
    log.ids.clear();
    tree.Query(&log, Box(1.11f, 0.5f, 2, 0.6f));
    EXPECT_TRUE(log.ids.empty());
}

TEST(r2DynamicTreeTest, RayCastStopsOnZeroAndSkipsLeavesBeyondAShortenedRay)
{
    // Boxes along the x axis at 2, 4, 6 and 8.
    r2DynamicTree tree;
    std::vector<int32_t> ids;
    for (int i = 1; i <= 4; ++i)
        ids.push_back(tree.CreateProxy(Box(2.0f * float(i), -0.5f, 2.0f * float(i) + 0.5f, 0.5f), nullptr));
    r2RayCastInput input;
    input.p1 = r2Vec2(0, 0);
    input.p2 = r2Vec2(10, 0);
    input.maxFraction = 1.0f;

    RayLog all;
    all.answer = [](int32_t) { return 1.0f; };
    tree.RayCast(&all, input);
    EXPECT_EQ(all.ids.size(), 4u);

    RayLog stop;
    stop.answer = [](int32_t) { return 0.0f; };
    tree.RayCast(&stop, input);
    EXPECT_EQ(stop.ids.size(), 1u);

    // Each leaf answers the fraction at which the ray reaches its box, so a
    // leaf is asked only when it starts nearer than every leaf asked before.
    RayLog nearest;
    // Undoes the 0.1 margin and divides by the ray length of 10, so the box at x = 2 answers 0.2
    // and the one at 8 answers 0.8. The visiting order is up to the tree; only the strict decrease
    // and the nearest leaf coming last are fixed.
    nearest.answer = [&](int32_t id) { return (tree.GetFatAABB(id).lowerBound.x + 0.1f) / 10.0f; };
    tree.RayCast(&nearest, input);
    ASSERT_FALSE(nearest.ids.empty());
    EXPECT_EQ(nearest.ids.back(), ids[0]);
    for (size_t i = 1; i < nearest.ids.size(); ++i)
        EXPECT_LT(tree.GetFatAABB(nearest.ids[i]).lowerBound.x, tree.GetFatAABB(nearest.ids[i - 1]).lowerBound.x);

    // A negative answer leaves the ray whole.
    RayLog ignore;
    ignore.answer = [](int32_t) { return -1.0f; };
    tree.RayCast(&ignore, input);
    EXPECT_EQ(ignore.ids.size(), 4u);
    for (float fraction : ignore.fractions)
        EXPECT_EQ(fraction, 1.0f);
}

// Heights, parents and fat boxes of every inner node, checked by a walk.
int32_t CheckSubtree(const r2DynamicTree& tree, int32_t index, int32_t parent, int* leaves)
{
    // Recursion passes the expected parent down and returns the height up, so each link is checked
    // in both directions. The caller sets the leaf counter to 0 and the root's parent is
    // r2_nullNode.
    const r2TreeNode& node = tree.GetNodes()[index];
    EXPECT_EQ(node.parent, parent);
    if (node.IsLeaf())
    {
        EXPECT_EQ(node.height, 0);
        EXPECT_EQ(node.child2, r2_nullNode);
        ++*leaves;
        return 0;
    }
    const int32_t height1 = CheckSubtree(tree, node.child1, index, leaves);
    const int32_t height2 = CheckSubtree(tree, node.child2, index, leaves);
    EXPECT_EQ(node.height, 1 + std::max(height1, height2));
    r2AABB combined;
    // Exact equality works because combining takes minima and maxima, which copy existing bounds
    // without rounding.
    combined.Combine(tree.GetNodes()[node.child1].aabb, tree.GetNodes()[node.child2].aabb);
    EXPECT_EQ(node.aabb.lowerBound, combined.lowerBound);
    EXPECT_EQ(node.aabb.upperBound, combined.upperBound);
    // Nodes are recycled between leaves and inner nodes, so user data left from an earlier leaf
    // would show here.
    EXPECT_EQ(node.userData, nullptr);
    return node.height;
}

TEST(r2DynamicTreeTest, RotationsKeepATreeOfBoxesInARowShallow)
{
    r2DynamicTree tree;
    // Boxes arrive from left to right, an order in which a tree without rebalancing could grow
    // deeper with every insertion.
    for (int i = 0; i < 1024; ++i)
        tree.CreateProxy(Box(2.0f * float(i), 0, 2.0f * float(i) + 1, 1), nullptr);
    int leaves = 0;
    CheckSubtree(tree, tree.GetRoot(), r2_nullNode, &leaves);
    EXPECT_EQ(leaves, 1024);
    // 1,024 leaves fit in ten levels.
    EXPECT_LE(tree.GetHeight(), 12);
}

TEST(r2DynamicTreeTest, RandomCreateMoveAndDestroyKeepTheTreeWhole)
{
    r2DynamicTree tree;
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::uniform_real_distribution<float> step(-2.0f, 2.0f);
    std::vector<std::pair<int32_t, r2AABB>> live;
    for (int operation = 0; operation < 10000; ++operation)
    {
        const unsigned choice = random() % 3;
        // Creating while fewer than 4 are live keeps the modulo and the indexing below off an
        // empty list, and guarantees a root for the final walk.
        if (choice == 0 || live.size() < 4)
        {
            const float x = coordinate(random), y = coordinate(random);
            const r2AABB box = Box(x, y, x + 1.0f, y + 1.0f);
            // The non-null user data lets CheckSubtree notice a former leaf reused as an inner
            // node without being cleared.
            live.emplace_back(tree.CreateProxy(box, &live), box);
        }
        else if (choice == 1)
        {
            // Bound by reference, so the shift is stored in the list and the next move starts from
            // the current tight box.
            auto& [id, box] = live[random() % live.size()];
            const r2Vec2 d(step(random), step(random));
            box.lowerBound += d;
            box.upperBound += d;
            tree.MoveProxy(id, box, d);
            EXPECT_TRUE(tree.GetFatAABB(id).Contains(box));
        }
        else
        {
            const size_t index = random() % live.size();
            tree.DestroyProxy(live[index].first);
            // The last entry fills the gap, since the order of the list carries no meaning.
            live[index] = live.back();
            live.pop_back();
        }
    }
    int leaves = 0;
    CheckSubtree(tree, tree.GetRoot(), r2_nullNode, &leaves);
    EXPECT_EQ(size_t(leaves), live.size());
    EXPECT_EQ(tree.GetNodeCount(), 2 * int32_t(live.size()) - 1);
    for (const auto& [id, box] : live)
        EXPECT_TRUE(tree.GetFatAABB(id).Contains(box));
    // Rotations keep a random tree far below its leaf count in height.
    EXPECT_LT(tree.GetHeight(), 40);
}

// Wandering boxes: the pairs handed over, kept while their fat boxes overlap
// (as the contact manager keeps them), always include every pair of boxes
// that overlap.
TEST(r2BroadPhaseTest, WanderingBoxesNeverLoseAnOverlappingPair)
{
    struct Live
    {
        // The pointers are really box indices cast at creation, index 0 being a null pointer. A
        // set absorbs pairs that are reported again in later frames.
        void AddPair(void* a, void* b) { pairs.insert({reinterpret_cast<intptr_t>(a), reinterpret_cast<intptr_t>(b)}); }
        std::set<std::pair<intptr_t, intptr_t>> pairs;
    };

    constexpr int kCount = 150;
    std::mt19937 random(42);
    std::uniform_real_distribution<float> place(0.0f, 20.0f);
    // One step is at most 0.08 per axis, below the 0.1 margin, so many moves leave the fat box as
    // it is and the pair must survive without being reported anew.
    std::uniform_real_distribution<float> step(-0.08f, 0.08f);
    r2BroadPhase broadPhase;
    std::vector<r2AABB> boxes(kCount);
    std::vector<int32_t> proxies(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        const float x = place(random), y = place(random);
        boxes[i] = Box(x, y, x + 1.0f, y + 1.0f);
        proxies[i] = broadPhase.CreateProxy(boxes[i], reinterpret_cast<void*>(intptr_t(i)));
    }
    Live live;
    for (int frame = 0; frame < 60; ++frame)
    {
        for (int i = 0; i < kCount; ++i)
        {
            const r2Vec2 d(step(random), step(random));
            boxes[i].lowerBound += d;
            boxes[i].upperBound += d;
            broadPhase.MoveProxy(proxies[i], boxes[i], d);
        }
        broadPhase.UpdatePairs(&live);
        // Pruning goes by fat boxes, not tight ones. A pair whose tight boxes part for a while
        // stays listed; dropping it then would lose it, because the proxies may meet again without
        // leaving their fat boxes.
        for (auto it = live.pairs.begin(); it != live.pairs.end();)
            it = broadPhase.TestOverlap(proxies[it->first], proxies[it->second]) ? std::next(it) : live.pairs.erase(it);
        for (int i = 0; i < kCount; ++i)
        {
            for (int j = i + 1; j < kCount; ++j)
            {
                if (r2TestOverlap(boxes[i], boxes[j]))
                {
                    // Either order is accepted, as pairs lead with the smaller proxy id, which
                    // need not follow the box index.
                    ASSERT_TRUE(live.pairs.count({i, j}) || live.pairs.count({j, i})) << frame << ": " << i << ", " << j;
                }
            }
        }
    }
    // Keeps the loop from passing merely because hardly any boxes met.
    EXPECT_GT(live.pairs.size(), 10u);
}
} // namespace

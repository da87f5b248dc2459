/*
 * Tests the solver that joins several FABRIK chains at one root, from its validity check through
 * set-up and the separate stages to whole updates. The chain records name their children by index,
 * and chains that are nobody's child are the top chains that pull the root. Most stage tests set
 * work positions by hand and then read back work positions, targets or bone transforms, which
 * shows what a stage computes apart from what it writes. Warnings are shown once until
 * ResetWarningShown is called, so tests that expect one reset it first.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Components/FabrikRootChain.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Solvers/FabrikRootSolver.h"
#include "App/Posing/Tests/FabrikRootTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"

namespace posingtest
{
namespace
{
using Posing::FabrikRootChain;
using Posing::FabrikRootSolver;
using RecordList = std::vector<managed::Ref<FabrikRootChain>>;
using VeltoEngine::Vector3;
namespace KitTexts = Posing::KitTexts;

// Three straight chains of three bones from the body: "Arm" along +x,
// "Leg" along -y, "Tail" along -z, each one unit a bone.
class FabrikRootSolverTest : public FabrikRootTest
{
protected:
    // The base set-up makes the body and must run before chains are added. The order of adding
    // does not fix the chain indices; those come from the record list each test passes.
    void SetUp() override
    {
        FabrikRootTest::SetUp();
        m_Arm = &AddChain("Arm", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
        m_Leg = &AddChain("Leg", {{0, 0, 0}, {0, -1, 0}, {0, -2, 0}});
        m_Tail = &AddChain("Tail", {{0, 0, 0}, {0, 0, -1}, {0, 0, -2}});
    }
    // A solver on the records, set up on the body.
    managed::Ref<FabrikRootSolver> SetUpRoot(const RecordList& records)
    {
        managed::Ref<FabrikRootSolver> solver = MakeRootSolver(records);
        solver->Initialize(TransformShell(*m_Body).Get());
        return solver;
    }

    // Held while tests add more chains, so the references AddChain returns must stay valid as the
    // fixture's collection grows.
    const Chain* m_Arm = nullptr;
    const Chain* m_Leg = nullptr;
    const Chain* m_Tail = nullptr;
};

TEST_F(FabrikRootSolverTest, TheCheckStopsAtTheFirstFaultWithItsWarning)
{
    const struct Case
    {
        const char* name;
        // Built when its case runs and not with the table, so a chain added inside a case does not
        // exist for the cases before it.
        std::function<RecordList()> records;
        std::string warning;
    } cases[] = {
        {"no chains", [] { return RecordList{}; }, KitTexts::kRootNoChains},
        {"a chain without component",
         [&] {
             return RecordList{Record(m_Arm), Record(nullptr)};
         },
         KitTexts::kRootChainNoComponent},
        {"a missing chain record",
         [&] {
             // A null record gives the same warning as a record without a component, and must not
             // be dereferenced on the way.
             return RecordList{Record(m_Arm), nullptr};
         },
         KitTexts::kRootChainNoComponent},
        {"a chain whose solver has no bones",
         [&]
         {
             const Chain& bare = AddChain("Bare", {});
             return RecordList{Record(m_Arm), Record(&bare)};
         },
         KitTexts::kChainNoBones},
        {"one component in two chains",
         [&] {
             // The leg stands at places 0 and 2 with the arm between them, so comparing neighbours
             // alone would not find the repeat.
             return RecordList{Record(m_Leg), Record(m_Arm), Record(m_Leg)};
         },
         std::string("Leg") + KitTexts::kRootComponentTwice},
        {"a negative child index",
         [&] {
             return RecordList{Record(m_Arm, 1, 1, {-1}), Record(m_Leg)};
         },
         "Arm (chain 0) has a negative child index."},
        {"a chain listing itself",
         [&] {
             // Child indices count places in this list: the leg is at place 1, so its child index
             // 1 is itself.
             return RecordList{Record(m_Arm), Record(m_Leg, 1, 1, {1})};
         },
         "Leg (chain 1) lists itself as its own child."},
        {"an index equal to the number of chains",
         [&] {
             // Two records have the indices 0 and 1, so 2 is the first index out of range.
             return RecordList{Record(m_Arm, 1, 1, {2}), Record(m_Leg)};
         },
         "Arm (chain 0) has a child index beyond the last chain."},
        {"two chains each other's children",
         [&] {
             // A loop of two chains has its own warning, which names both of them, unlike the
             // longer loop further down.
             return RecordList{Record(m_Arm, 1, 1, {1}), Record(m_Leg, 1, 1, {0})};
         },
         "FABRIK root solver: the chains of Leg and Arm are each other's children."},
        {"a child listed twice",
         [&] {
             // The two mentions of 2 are apart in the list, and the warning names the repeated
             // index as well as the chain.
             return RecordList{Record(m_Arm, 1, 1, {2, 1, 2}), Record(m_Leg), Record(m_Tail)};
         },
         "FABRIK root solver: child index 2 is listed more than once by the chain of Arm"},
        {"a loop of three chains under a top chain",
         [&]
         {
             // The head leads to the arm, the arm to the leg, the leg to the tail, and the tail
             // back to the arm. The head is outside the loop, so the search has to start from a
             // chain that is not in it, and the warning names the arm.
             const Chain& head = AddChain("Head", {{0, 0, 0}, {0, 1, 0}});
             return RecordList{Record(&head, 1, 1, {1}), Record(m_Arm, 1, 1, {2}), Record(m_Leg, 1, 1, {3}), Record(m_Tail, 1, 1, {1})};
         },
         "FABRIK root solver: the child indices form a loop through the chain of Arm: a chain cannot continue itself."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<FabrikRootSolver> solver = MakeRootSolver(c.records());
        // CheckValid is called here without Initialize, so the root must be set by hand; otherwise
        // the check could fail on the missing root and not on the chains.
        solver->root = TransformShell(*m_Body);
        {
            LogCapture log;
            // Without the flag the check still returns its verdict but composes and logs nothing.
            EXPECT_FALSE(solver->CheckValid(false));
            EXPECT_TRUE(log.records.empty()) << "nothing composed without the log flag";
        }
        // Clears the once-only mark so that the warning expected next is not held back by one
        // shown earlier.
        Posing::testing::ResetWarningShown();
        {
            LogCapture log;
            EXPECT_FALSE(solver->CheckValid(true));
            ASSERT_EQ(log.records.size(), 1u);
            EXPECT_EQ(log.records[0].message, c.warning);
            EXPECT_EQ(log.records[0].type, kLogTypeWarning);
        }
        Posing::testing::ResetWarningShown();
        // Set-up runs the same check and must stop before it disables a component, or a failed
        // solver would leave chains that nobody solves.
        solver->Initialize(TransformShell(*m_Body).Get());
        EXPECT_FALSE(solver->get_IsInitialized());
        for (const Chain& chain : m_Chains)
            EXPECT_TRUE(chain.component->get_enabled()) << "no chain is taken over by a set-up that failed";
        // Set-up may have shown its warning too, so the mark is cleared again for the next case.
        Posing::testing::ResetWarningShown();
    }

    // A tree (the arm continued by the leg) and a second top chain pass.
    managed::Ref<FabrikRootSolver> solver = MakeRootSolver({Record(m_Arm, 1, 1, {1}), Record(m_Leg), Record(m_Tail)});
    // The arm at place 0 has the leg as its child, and the tail is a second top chain, so several
    // top chains are as valid as one.
    solver->root = TransformShell(*m_Body);
    LogCapture log;
    EXPECT_TRUE(solver->CheckValid(true));
    EXPECT_TRUE(log.records.empty());
}

TEST_F(FabrikRootSolverTest, SetUpWithNoRootReportsTheErrorAndStaysIdle)
{
    // The chain itself is valid, so the single message can come from the missing root alone, and
    // the arm must stay enabled.
    managed::Ref<FabrikRootSolver> solver = MakeRootSolver({Record(m_Arm)});
    LogCapture log;
    solver->Initialize(nullptr);
    EXPECT_FALSE(solver->get_IsInitialized());
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, KitTexts::kSolverMissingRoot);
    EXPECT_TRUE(m_Arm->component->get_enabled());
}

TEST_F(FabrikRootSolverTest, SetUpTakesOverTheChainsFindsTheTopChainsAndStoresTheRestPose)
{
    // Moved before set-up, so that the stored rest position differs from the origin and a value
    // left at zero would be noticed.
    m_Body->GetTransform().SetPosition(Vector3f(0.5f, 1, 0));
    managed::Ref<FabrikRootSolver> solver = SetUpRoot({Record(m_Arm, 1, 1, {2}), Record(m_Leg), Record(m_Tail)});
    ASSERT_TRUE(solver->get_IsInitialized());
    for (const Chain* chain : {m_Arm, m_Leg, m_Tail})
    {
        EXPECT_FALSE(chain->component->get_enabled()) << "disabled, so only the root solver solves it";
        EXPECT_TRUE(chain->Solver().get_IsInitialized());
        // The owner is the chain component's own transform, not the body passed to the root
        // solver.
        EXPECT_EQ(chain->Solver().get_RootOwner().Get(), Posing::TransformOf(chain->component.Get()).Get())
            << "set up on its own component";
    }
    // A chain is a top chain when no record lists its index: here just 2 is listed, by the arm,
    // which leaves 0 and 1.
    ASSERT_EQ(solver->isTopChain->GetLength(), 3);
    EXPECT_TRUE((*solver->isTopChain)[0]);
    EXPECT_TRUE((*solver->isTopChain)[1]) << "the leg is nobody's child";
    EXPECT_FALSE((*solver->isTopChain)[2]) << "the tail continues the arm";
    EXPECT_TRUE(solver->rootRestLocalPosition == Vector3(0.5f, 1, 0));

    // The rest pose comes back: the root's local position and every chain's
    // bones.
    const ChainPoseRecord rest = [&]
    {
        // Recorded after set-up and before anything moves, so it is the pose FixTransforms has to
        // bring back.
        ChainPoseRecord pose;
        for (const Chain* chain : {m_Arm, m_Leg, m_Tail})
            for (GameObject* bone : chain->bones)
                pose.Add(*TransformShell(*bone));
        return pose;
    }();
    // Three different disturbances follow: the root's position, a middle bone's rotation and an
    // end bone's local position, so restoring just one kind would fail.
    m_Body->GetTransform().SetPosition(Vector3f(3, 2, 1));
    TransformShell(*m_Leg->bones[1])->set_localRotation(VeltoEngine::Quaternion::Euler(0, 0, 30));
    TransformShell(*m_Tail->bones[2])->set_localPosition(Vector3(0, 1, 0));
    solver->FixTransforms();
    EXPECT_TRUE(BodyPosition() == Vector3(0.5f, 1, 0));
    ChainPoseRecord after;
    for (const Chain* chain : {m_Arm, m_Leg, m_Tail})
        for (GameObject* bone : chain->bones)
            after.Add(*TransformShell(*bone));
    for (size_t i = 0; i < rest.positions.size(); ++i)
    {
        EXPECT_TRUE(after.positions[i] == rest.positions[i]) << "bone " << i;
        // The absolute value is taken because a quaternion and its negative are the same rotation.
        EXPECT_GT(std::fabs(VeltoEngine::Quaternion::Dot(after.rotations[i], rest.rotations[i])), 0.99999f) << "bone " << i;
    }
}

TEST_F(FabrikRootSolverTest, PointsAreTheChainsPointsChainByChain)
{
    // Four bones against the arm's three, so a fixed number of points a chain would give a wrong
    // count or a wrong place.
    const Chain& fin = AddChain("Fin", {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}});
    managed::Ref<FabrikRootSolver> solver = SetUpRoot({Record(m_Arm), Record(&fin)});
    managed::Ref<Posing::PointBaseArray> points = solver->CollectPoints();
    ASSERT_EQ(points->GetLength(), 7);
    for (int32_t i = 0; i < 7; ++i)
    {
        // Points 0 to 2 are the arm's and 3 to 6 the fin's; point 5, for example, is fin bone 2.
        GameObject* bone = i < 3 ? m_Arm->bones[i] : fin.bones[i - 3];
        EXPECT_EQ((*points)[i]->transform.Get(), TransformShell(*bone).Get()) << "point " << i;
    }
    // Compares pointers: the search must return the chain solver's own point, not a copy of it.
    EXPECT_EQ(solver->FindPoint(TransformShell(*fin.bones[2]).Get()).Get(), (*fin.Solver().bones)[2].Get());
    EXPECT_EQ(solver->FindPoint(TransformShell(*m_Arm->bones[0]).Get()).Get(), (*m_Arm->Solver().bones)[0].Get());
    EXPECT_EQ(solver->FindPoint(TransformShell(*m_Leg->bones[1]).Get()).Get(), nullptr) << "not a chain of this solver";
    EXPECT_EQ(solver->FindPoint(TransformShell(*m_Body).Get()).Get(), nullptr);

    // Asked before a valid set-up, a chain without a component adds nothing.
    managed::Ref<FabrikRootSolver> unset = MakeRootSolver({Record(nullptr), Record(m_Leg)});
    // The record without a component counts for nothing, which leaves the leg's three points.
    EXPECT_EQ(unset->CollectPoints()->GetLength(), 3);
    EXPECT_EQ(unset->FindPoint(TransformShell(*m_Leg->bones[2]).Get()).Get(), (*m_Leg->Solver().bones)[2].Get());
}

TEST_F(FabrikRootSolverTest, TheRootCentroidByPullAndHold)
{
    // The body at (0,1,0); the arm and the leg are top chains, the tail a
    // child of the arm, with first bones worked to (2,1,0), (0,1,4) and far
    // away.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case
    {
        const char* name;
        // The first three are the pulls of the records and the last is the solver's own hold on
        // the root.
        float armPull, legPull, tailPull, hold;
        Vector3 centroid;
    } cases[] = {
        {"two top chains pulling 1 each: their mean", 1, 1, 1, 0, Vector3(1, 1, 2)},
        {"pulls above 1 are normalized", 2, 2, 1, 0, Vector3(1, 1, 2)},
        {"one pull of 0.5 moves halfway", 0.5f, 0, 1, 0, Vector3(1, 1, 0)},
        {"a child's pull does not count", 0.5f, 0, 8, 0, Vector3(1, 1, 0)},
        {"no pull leaves the root", 0, 0, 1, 0, Vector3(0, 1, 0)},
        {"a hold of 1 keeps the root", 1, 1, 1, 1, Vector3(0, 1, 0)},
        {"a hold above 1 keeps the root", 1, 1, 1, 3, Vector3(0, 1, 0)},
        {"a hold of 0.5 keeps it halfway", 1, 1, 1, 0.5f, Vector3(0.5f, 1, 1)},
        {"a negative hold counts as 0", 1, 1, 1, -2, Vector3(1, 1, 2)},
        {"a NaN hold counts as 0", 1, 1, 1, nan, Vector3(1, 1, 2)},
    };
    m_Body->GetTransform().SetPosition(Vector3f(0, 1, 0));
    // Each top chain adds its pull times the gap from the body to its first bone: (2, 0, 0) for
    // the arm and (0, 0, 4) for the leg. A pull sum above 1 is divided out, so 1 and 1 give (1, 0,
    // 2), while a lone 0.5 stays as it is and gives (1, 0, 0). The hold then scales the move, and
    // 0.5 leaves (0.5, 0, 1).
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<FabrikRootSolver> solver =
            SetUpRoot({Record(m_Arm, c.armPull, 1, {2}), Record(m_Leg, c.legPull), Record(m_Tail, c.tailPull)});
        ASSERT_TRUE(solver->get_IsInitialized());
        // Work positions are set after set-up, since that is when the chains' solvers get their
        // starting state; the bones themselves do not move.
        m_Arm->SetWork(0, Vector3(2, 1, 0));
        m_Leg->SetWork(0, Vector3(0, 1, 4));
        // Placed far off so that even a small share of the tail's pull would push the centroid
        // well outside the tolerance.
        m_Tail->SetWork(0, Vector3(50, 60, 70));
        solver->rootHold = c.hold;
        const Vector3 centroid = solver->ComputeRootCentroid();
        EXPECT_TRUE(NearlyAt(centroid, c.centroid, 1e-6f)) << Show(centroid);
        EXPECT_TRUE(BodyPosition() == Vector3(0, 1, 0)) << "computing moves nothing";
    }
}

TEST_F(FabrikRootSolverTest, AChainsTargetIsPulledByItsChildrenAgainstItsPin)
{
    // The arm's own target (0,0,2); its children the leg and the tail, their
    // first bones worked to (4,0,0) and (0,4,0).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case
    {
        const char* name;
        // The pin belongs to the arm, the parent; the two pulls belong to its children.
        float pin, legPull, tailPull;
        Vector3 target;
    } cases[] = {
        {"pin 0, two pulls of 1: the children's mean", 0, 1, 1, Vector3(2, 2, 0)},
        {"pin 0, one pull of 0.25: a quarter of the way", 0, 0.25f, 0, Vector3(1, 0, 1.5f)},
        {"pin 0.5: halfway back to the own target", 0.5f, 1, 1, Vector3(1, 1, 1)},
        {"pin 1 (the default): the own target", 1, 1, 1, Vector3(0, 0, 2)},
        {"pin above 1: the own target", 4, 1, 1, Vector3(0, 0, 2)},
        {"children that do not pull: the own target", 0, 0, 0, Vector3(0, 0, 2)},
        {"a NaN pin counts as 0", nan, 1, 1, Vector3(2, 2, 0)},
    };
    // The children draw the target from (0, 0, 2) by pull times gap, normalized when the pulls
    // exceed 1: a lone 0.25 toward (4, 0, 0) gives (1, 0, 1.5). The pin then blends back to the
    // own target, so 0.5 between (2, 2, 0) and (0, 0, 2) gives (1, 1, 1).
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        managed::Ref<FabrikRootSolver> solver =
            SetUpRoot({Record(m_Arm, 1, c.pin, {1, 2}), Record(m_Leg, c.legPull), Record(m_Tail, c.tailPull)});
        ASSERT_TRUE(solver->get_IsInitialized());
        m_Arm->Solver().targetPosition = Vector3(0, 0, 2);
        m_Leg->SetWork(0, Vector3(4, 0, 0));
        m_Tail->SetWork(0, Vector3(0, 4, 0));
        // The whole chain array is passed because a record knows its children just by their index
        // in it.
        const Vector3 target = (*solver->chains)[0]->PulledTarget(solver->chains.Get());
        EXPECT_TRUE(NearlyAt(target, c.target, 1e-6f)) << Show(target);
    }
}

TEST_F(FabrikRootSolverTest, TheForwardStageRunsTheChildrenFirstAndReachesForTheirPull)
{
    // A hand continuing the arm from its end: (2,0,0), (2,1,0), (2,2,0),
    // reaching straight on to (2,3,0).
    const Chain& hand = AddChain("Hand", {{2, 0, 0}, {2, 1, 0}, {2, 2, 0}}, m_Arm->bones[2]);
    for (float pin : {0.0f, 1.0f})
    {
        SCOPED_TRACE(pin == 0.0f ? "pulled by the hand" : "pinned");
        managed::Ref<FabrikRootSolver> solver = SetUpRoot({Record(m_Arm, 1, pin, {1}), Record(&hand)});
        ASSERT_TRUE(solver->get_IsInitialized());
        hand.Solver().targetPosition = Vector3(2, 3, 0);
        // Taken before the stage, to show below that the bone transforms have not moved.
        const Vector3 handEnd = hand.Position(2);
        (*solver->chains)[0]->ForwardStage(solver->chains.Get());
        // The forward pass starts at the last bone, on the target, and places the others back
        // toward the first at one unit each, which takes the hand's first bone from (2, 0, 0) to
        // (2, 1, 0).
        EXPECT_TRUE(NearlyAt(hand.Work(2), Vector3(2, 3, 0))) << Show(hand.Work(2));
        EXPECT_TRUE(NearlyAt(hand.Work(1), Vector3(2, 2, 0))) << Show(hand.Work(1));
        EXPECT_TRUE(NearlyAt(hand.Work(0), Vector3(2, 1, 0))) << Show(hand.Work(0));
        // The arm's end reaches for the hand's first bone as just worked, or
        // stays on its own target.
        const Vector3 armEnd = pin == 0.0f ? Vector3(2, 1, 0) : Vector3(2, 0, 0);
        // Solving the arm before the hand would make it reach for the hand's old first bone at (2,
        // 0, 0), and the pulled case would end at the same place as the pinned one.
        EXPECT_TRUE(NearlyAt(m_Arm->Work(2), armEnd)) << Show(m_Arm->Work(2));
        // The middle bone's exact place depends on the arm's direction, so just its distance to
        // the end is checked.
        EXPECT_NEAR(PointDistance(m_Arm->Work(1), m_Arm->Work(2)), 1.0f, 1e-5f);
        EXPECT_TRUE(hand.Position(2) == handEnd) << "forward stages write nothing";
    }
}

TEST_F(FabrikRootSolverTest, TheBackwardStageHandsEachChildItsParentsLastBoneTransform)
{
    // The arm along +x, the hand on from its end along +y. Without limits the
    // arm's pass writes rotations only, so with its lengths doubled its last
    // work position, (4,0,0), lies beyond where its last bone ends, (2,0,0).
    const Chain& hand = AddChain("Hand", {{2, 0, 0}, {2, 1, 0}, {2, 2, 0}}, m_Arm->bones[2]);
    managed::Ref<FabrikRootSolver> solver = SetUpRoot({Record(m_Arm, 1, 1, {1}), Record(&hand)});
    ASSERT_TRUE(solver->get_IsInitialized());
    // With the limits on, the pass may write more than rotations, and the gap between work
    // position and bone that this test needs could close.
    m_Arm->Solver().applyRotationLimits = false;
    (*m_Arm->Solver().bones)[0]->length = 2;
    (*m_Arm->Solver().bones)[1]->length = 2;
    m_Arm->SetWork(2, Vector3(3, 0, 0));
    (*solver->chains)[0]->BackwardStage(solver->chains.Get(), Vector3(0, 0, 0));
    // From the root at the origin two doubled lengths reach (4, 0, 0), though the bones still end
    // at (2, 0, 0).
    EXPECT_TRUE(NearlyAt(m_Arm->Work(2), Vector3(4, 0, 0))) << Show(m_Arm->Work(2));
    EXPECT_TRUE(NearlyAt(m_Arm->Position(2), Vector3(2, 0, 0))) << Show(m_Arm->Position(2));
    // The hand starts at the arm's last bone as it stands after the arm's pass; taking the work
    // position would have pulled it to (4, 0, 0).
    EXPECT_TRUE(NearlyAt(hand.Position(0), Vector3(2, 0, 0))) << Show(hand.Position(0));
    EXPECT_TRUE(NearlyAt(hand.Position(2), Vector3(2, 2, 0))) << Show(hand.Position(2));
}

TEST_F(FabrikRootSolverTest, AnUpdateMovesTheRootWhereTheChainsPullIt)
{
    // The arm alone reaches for (5,0,0), three units beyond its end. Each
    // iteration moves the body by pull times the gap between it and the arm's
    // worked first bone, (3,0,0): with pull 0.5 the gap halves each time.
    const struct Case
    {
        const char* name;
        float pull, hold;
        int32_t iterations;
        // The x the body is expected to reach; y and z stay 0 because the arm and its target lie
        // on the x axis.
        float body;
    } cases[] = {
        {"pull 1 moves the body all the way", 1, 0, 4, 3}, {"pull 0.5 over 4 iterations", 0.5f, 0, 4, 2.8125f},
        {"pull 0.5 over 1 iteration", 0.5f, 0, 1, 1.5f},   {"a hold of 1 keeps the body", 1, 1, 4, 0},
        {"no iterations solve nothing", 1, 0, 0, 0},
    };
    // With a gap of 3 and a pull of 0.5 the body goes to 1.5, 2.25, 2.625 and 2.8125 over four
    // iterations, and stops at 1.5 after one.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share the body, and set-up stores its position as the rest position, so it is
        // put back at the origin first.
        m_Body->GetTransform().SetPosition(Vector3f(0, 0, 0));
        managed::Ref<FabrikRootSolver> solver = SetUpRoot({Record(m_Arm, c.pull)});
        ASSERT_TRUE(solver->get_IsInitialized());
        solver->rootHold = c.hold;
        solver->iterations = c.iterations;
        m_Arm->Solver().targetPosition = Vector3(5, 0, 0);
        solver->Update();
        EXPECT_TRUE(NearlyAt(BodyPosition(), Vector3(c.body, 0, 0))) << Show(BodyPosition());
        // In each case the end lies two units beyond the body, which puts bone i at body + i: a
        // body at 1.5 has its bones at 1.5, 2.5 and 3.5.
        const float end = c.iterations == 0 ? 2 : c.body + 2;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(NearlyAt(m_Arm->Position(i), Vector3(c.body + static_cast<float>(i) * (end - c.body) / 2, 0, 0)))
                << "bone " << i << " at " << Show(m_Arm->Position(i));
        // Every later update starts from the rest pose only when the owner
        // restores it.
        solver->FixTransforms();
        // Holds because set-up ran with the body at the origin; the restore goes back to that
        // position, not to the one before the update.
        EXPECT_TRUE(BodyPosition() == Vector3(0, 0, 0));
    }
}

TEST_F(FabrikRootSolverTest, TwoTopChainsMeetAtTheRootAndKeepTheirLengths)
{
    managed::Ref<FabrikRootSolver> solver = SetUpRoot({Record(m_Arm), Record(m_Leg, 1, 1, {2}), Record(m_Tail)});
    ASSERT_TRUE(solver->get_IsInitialized());
    // More than four units from the body, while the arm is two units long, so the target is out of
    // reach unless the root moves.
    m_Arm->Solver().targetPosition = Vector3(4, 1, 0);
    m_Leg->Solver().targetPosition = Vector3(0.5f, -1.5f, 0.5f);
    m_Tail->Solver().targetPosition = Vector3(1, -2, -1.5f);
    // The chains pull against each other, so the solver gets many iterations to settle within the
    // tolerances below.
    solver->iterations = 20;
    solver->Update();
    // The body has moved toward the arm's far target, and every top chain
    // starts at it.
    EXPECT_GT(BodyPosition().x, 0.1f);
    // The tail is left out here: it is the leg's child and starts at the leg's end, not at the
    // body.
    for (const Chain* chain : {m_Arm, m_Leg})
        EXPECT_TRUE(NearlyAt(chain->Position(0), BodyPosition(), 1e-4f)) << Show(chain->Position(0));
    EXPECT_TRUE(NearlyAt(m_Tail->Position(0), m_Leg->Position(2), 1e-4f)) << "the tail starts at the leg's end";
    // The loop compares bones 0 and 1, then 1 and 2; solving must turn the bones without
    // stretching them.
    for (const Chain* chain : {m_Arm, m_Leg, m_Tail})
        for (size_t i = 0; i + 1 < 3; ++i)
            EXPECT_NEAR(PointDistance(chain->Position(i), chain->Position(i + 1)), 1.0f, 1e-4f);
}

TEST_F(FabrikRootSolverTest, WeightZeroSetsTheChainWeightsOnceThenRests)
{
    managed::Ref<FabrikRootSolver> solver = SetUpRoot({Record(m_Arm), Record(m_Leg)});
    ASSERT_TRUE(solver->get_IsInitialized());
    m_Arm->Solver().targetPosition = Vector3(5, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A negative weight and NaN must end as 0 and take the same path as 0 itself.
    for (float weight : {0.0f, -1.0f, nan})
    {
        SCOPED_TRACE(std::to_string(weight));
        // Cleared for each weight, since a solver already resting would skip the writes this pass
        // checks.
        solver->restingAtZeroWeight = false;
        // Written straight to the field, so the bad value reaches Update and has to be dealt with
        // there.
        solver->targetWeight = weight;
        solver->Update();
        EXPECT_EQ(solver->targetWeight, 0.0f);
        EXPECT_TRUE(solver->restingAtZeroWeight);
        EXPECT_EQ(m_Arm->Solver().targetWeight, 0.0f);
        EXPECT_EQ(m_Leg->Solver().targetWeight, 0.0f);
        EXPECT_TRUE(BodyPosition() == Vector3(0, 0, 0));

        // Resting: later updates at 0 touch nothing.
        m_Arm->Solver().targetWeight = 1;
        solver->Update();
        EXPECT_EQ(m_Arm->Solver().targetWeight, 1.0f);
        EXPECT_TRUE(BodyPosition() == Vector3(0, 0, 0));
    }

    // Goes through the setter, unlike the loop above; the chains must then see a weight of 1, not
    // 1.7.
    solver->set_TargetWeight(1.7f);
    // One iteration keeps the expected body position simple enough to work out by hand.
    solver->iterations = 1;
    solver->Update();
    EXPECT_FALSE(solver->restingAtZeroWeight);
    EXPECT_EQ(m_Arm->Solver().targetWeight, 1.0f);
    EXPECT_EQ(m_Leg->Solver().targetWeight, 1.0f);
    // The arm's end reaches (5,0,0) and its first bone (3,0,0); the leg stays
    // on its own end, its first bone at the origin: the body goes to the mean.
    EXPECT_TRUE(NearlyAt(BodyPosition(), Vector3(1.5f, 0, 0))) << Show(BodyPosition());

    // Puts the body back at the origin, because the figures for half weight below start from the
    // rest pose.
    solver->FixTransforms();
    solver->set_TargetWeight(0.5f);
    solver->Update();
    // The chains take the root's weight as it is; the arm then aims halfway from its end at (2, 0,
    // 0) to its target, and the body goes to the mean of 1.5 and the leg's 0.
    EXPECT_EQ(m_Arm->Solver().targetWeight, 0.5f);
    // Halfway to (5,0,0) is (3.5,0,0), which puts the first bone at (1.5,0,0).
    EXPECT_TRUE(NearlyAt(BodyPosition(), Vector3(0.75f, 0, 0))) << Show(BodyPosition());
}

TEST_F(FabrikRootSolverTest, AnInfinitePullLeavesTheRootWhereItIs)
{
    // An infinite pull passes the set-up, so it is the update that has to cope with it.
    managed::Ref<FabrikRootSolver> solver = SetUpRoot({Record(m_Arm, std::numeric_limits<float>::infinity())});
    ASSERT_TRUE(solver->get_IsInitialized());
    m_Arm->Solver().targetPosition = Vector3(5, 0, 0);
    // Makes sure the warning counted below is not held back by an earlier one.
    Posing::testing::ResetWarningShown();
    LogCapture log;
    solver->Update();
    EXPECT_TRUE(BodyPosition() == Vector3(0, 0, 0));
    ChainPoseRecord pose;
    for (GameObject* bone : m_Arm->bones)
        pose.Add(*TransformShell(*bone));
    // Checks the whole pose for NaN and infinity, as a bad root position would spread to the bones
    // below it.
    EXPECT_TRUE(pose.Finite());
    EXPECT_TRUE(m_Arm->Position(2) == Vector3(2, 0, 0)) << "nothing written";
    // One message for the whole update, which reports the goal as not finite instead of writing it
    // to the transforms.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, KitTexts::kSolverGoalNotFinite);
}

TEST_F(FabrikRootSolverTest, AChainWhoseSolverIsNotSetUpOnlyWarnsInItsStages)
{
    // Builds the records alone, with no root solver and no Initialize, so the arm's own solver has
    // not been set up when the stages run.
    managed::Ref<Posing::FabrikRootChainArray> chains = Records({Record(m_Arm, 1, 0)});
    const ChainPoseRecord before = [&]
    {
        ChainPoseRecord pose;
        for (GameObject* bone : m_Arm->bones)
            pose.Add(*TransformShell(*bone));
        return pose;
    }();
    // Earlier tests may already have shown this warning, and the count below expects to see it.
    Posing::testing::ResetWarningShown();
    LogCapture log;
    (*chains)[0]->ForwardStage(chains.Get());
    (*chains)[0]->BackwardStage(chains.Get(), Vector3(1, 1, 1));
    // The backward stage was given a start of (1, 1, 1), away from the arm's first bone, so a pass
    // that did run would have changed this pose.
    ChainPoseRecord after;
    for (GameObject* bone : m_Arm->bones)
        after.Add(*TransformShell(*bone));
    // A comparison by bits also catches a bone that was written back with almost the same value.
    EXPECT_TRUE(after.SameBitsAs(before));
    ASSERT_EQ(log.records.size(), 1u) << "one warning per run";
    EXPECT_EQ(log.records[0].message, KitTexts::kFabrikPassBeforeSetUp);
}
} // namespace
} // namespace posingtest

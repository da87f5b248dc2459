/*
 * Solves a biped figure for a table of limb, spine and look-at goals and measures where its bones
 * end up. Run builds a new figure, records its rest joints and bone lengths, lets the case set its
 * goals, solves once, then applies the common checks before the case's own. The case functions
 * capture nothing, so what one measures before the solve reaches its later check through the
 * fixture's fields. The second test skips Run and compares the poses of two successive solves for
 * goals where the bend direction is hard to determine.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/BipedIkTestSupport.h"
#include "App/Shared/BipedFigure.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::LimbSolver;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

Vector3 ConvergeAdd(Vector3 a, Vector3 b)
{
    return a + b;
}

Vector3 ConvergeSub(Vector3 a, Vector3 b)
{
    return a - b;
}

// Distance from the point to the line through a and b.
float ConvergeDistanceToLine(Vector3 point, Vector3 a, Vector3 b)
{
    // The line has no ends, so a point behind a or past b can still measure 0. A check that needs
    // a direction has to test it separately.
    const Vector3 along = Vector3::Normalize(ConvergeSub(b, a));
    const Vector3 offset = ConvergeSub(point, a);
    // Takes away the part of the offset that runs along the line and measures the rest. With a =
    // (0,0,0), b = (2,0,0) and point (3,4,0), the dot product is 3, (0,4,0) remains and the
    // distance is 4.
    return Vector3::Magnitude(ConvergeSub(offset, along * Vector3::Dot(offset, along)));
}

// A limb's local pose, which only its solver writes.
struct ConvergeLimbState
{
    Vector3 positions[3];
    Quaternion rotations[3];

    // Compares bytes rather than values, so there is no tolerance: even 0.0 turning into -0.0
    // counts as a change.
    bool operator==(const ConvergeLimbState& other) const { return std::memcmp(this, &other, sizeof other) == 0; }
};

// The figure driven as the app drives it, every case from a new figure:
// one goal or target changed, one UpdateSolver, then the case's checks.
// Every case also checks that the pose is finite and that no bone changed
// its length.
class BipedIkConvergenceTest : public BipedIkTest
{
public:
    using BipedIkTest::FigureBones;
    using BipedIkTest::FigurePose;
    using BipedIkTest::m_Component;
    using BipedIkTest::m_Set;
    using BipedIkTest::m_Solvers;

    struct Case
    {
        const char* name;
        std::function<void(BipedIkConvergenceTest&)> arrange;
        // Runs after the solve and Run's common checks. An empty check leaves the case with those
        // alone, which suits goals with no single right pose to compare against.
        std::function<void(BipedIkConvergenceTest&)> check;
    };

    // Goals 0 and 1 are the legs, 2 is the left arm and 3 the right arm.
    Ref<LimbSolver> Limb(int goal) { return m_Component->GetLimbSolver(goal); }
    ConvergeLimbState LimbState(int goal)
    {
        Ref<LimbSolver> limb = Limb(goal);
        ConvergeLimbState state;
        VeltoEngine::Transform* bones[3] = {limb->bone1->transform.Get(), limb->bone2->transform.Get(), limb->bone3->transform.Get()};
        for (int i = 0; i < 3; ++i)
        {
            // Local values are stored because a turning chest moves the arm in world space without
            // the arm's own solver having done anything.
            state.positions[i] = bones[i]->get_localPosition();
            state.rotations[i] = bones[i]->get_localRotation();
        }
        return state;
    }
    Vector3 End(int goal) { return Limb(goal)->bone3->transform->get_position(); }
    Vector3 Middle(int goal) { return Limb(goal)->bone2->transform->get_position(); }
    Vector3 First(int goal) { return Limb(goal)->bone1->transform->get_position(); }
    float Reach(int goal)
    {
        // The limb's full length as the sum of its two bones, for example 0.3 + 0.25 = 0.55. The
        // rest joints must be recorded first, and the first joint must still stand where it stood
        // then, since it is read live.
        return Vector3::Distance(First(goal), m_RestMiddle[goal]) + Vector3::Distance(m_RestMiddle[goal], m_RestEnd[goal]);
    }
    void SetGoal(int goal, Vector3 position) { m_Component->SetLimbTargetPosition(goal, position.x, position.y, position.z); }
    // The other limbs' ends stay on their goals (their rest positions).
    void ExpectOtherEndsOnTheirGoals(int moved)
    {
        for (int goal = 0; goal < 4; ++goal)
        {
            if (goal == moved)
                continue;
            EXPECT_LT(Vector3::Distance(End(goal), Limb(goal)->targetPosition), 1e-3f) << "limb " << goal;
        }
    }
    // The limb reached the goal, its middle joint in the plane through its
    // first joint and the goal whose normal is the bend normal the limb kept
    // before the solve.
    void ExpectReachedInItsBendPlane(int goal)
    {
        const Vector3 target = Limb(goal)->targetPosition;
        EXPECT_LT(Vector3::Distance(End(goal), target), 1e-3f);
        const Vector3 toGoal = Vector3::Normalize(ConvergeSub(target, First(goal)));
        const Vector3 kept = Limb(goal)->keptBendNormal;
        // The kept normal need not be perpendicular to the new goal direction, so its part along
        // that direction is removed first. With toGoal (1,0,0) and kept (0.6,0.8,0), (0,0.8,0)
        // remains and normalizes to (0,1,0). A kept normal parallel to toGoal would leave nothing
        // to normalize.
        const Vector3 normal = Vector3::Normalize(ConvergeSub(kept, toGoal * Vector3::Dot(kept, toGoal)));
        EXPECT_LT(std::fabs(Vector3::Dot(ConvergeSub(Middle(goal), First(goal)), normal)), 1e-3f);
    }
    // The bone's turn from its rest local rotation: the swing of the
    // limit's axis and the twist about it, in degrees.
    static void SwingAndTwist(Quaternion local, Vector3 axis, float& swing, float& twist)
    {
        const Vector3 swung = local * axis;
        // A twist about the axis leaves the axis where it is, so this angle holds the swing alone.
        swing = Vector3::Angle(axis, swung);
        // Treats the rotation as a twist followed by the shortest swing; undoing that swing from
        // the left leaves the twist.
        const Quaternion twistOnly = Quaternion::Inverse(Quaternion::FromToRotation(axis, swung)) * local;
        // A quaternion and its negative are the same rotation, hence the absolute value, which
        // also drops the twist's sign. The clamp keeps a w rounded slightly above 1 from making
        // acos return NaN. A w of 0.9659 gives 15 degrees, doubled to a twist of 30.
        twist = 2.0f * std::acos(std::fmin(1.0f, std::fabs(twistOnly.w))) * 57.29578f;
    }

    void Run(const Case& c)
    {
        MakeDrivenFigure();
        // The NaN and infinite cases each expect one record with the same text, so a warning shown
        // in one run must not count in the next.
        Posing::testing::ResetWarningShown();
        for (int goal = 0; goal < 4; ++goal)
        {
            // Must come before arrange, because a case may call Reach while choosing its goal.
            m_RestMiddle[goal] = Middle(goal);
            m_RestEnd[goal] = End(goal);
        }
        const std::vector<float> lengths = BoneLengths();
        c.arrange(*this);
        m_Before = FigurePose();
        // Capture starts after arrange, so records logged while the goals are being set are not
        // counted. It lasts until the check has read them.
        m_Log = std::make_unique<LogCapture>();
        m_Component->UpdateSolver();
        const ChainPoseRecord after = FigurePose();
        // A failed assertion returns from Run alone: this case's check is skipped and the table
        // goes on with the next case.
        ASSERT_TRUE(after.Finite());
        const std::vector<float> now = BoneLengths();
        for (size_t i = 0; i < lengths.size(); ++i)
            EXPECT_NEAR(now[i], lengths[i], 1e-4f) << managed::String::ToUTF8(FigureBones()[i]->get_name().Get()).c_str();
        c.check(*this);
        m_Log.reset();
    }

    Vector3 m_RestMiddle[4];
    Vector3 m_RestEnd[4];
    ChainPoseRecord m_Before;
    std::unique_ptr<LogCapture> m_Log;
    // Scratch space from arrange to check. Some cases keep the left arm's pose here; others use
    // just positions[0], for a spine position or, in its x, an angle.
    ConvergeLimbState m_Kept;
};

// Returns -1 for an unknown name. The spine case indexes the table with the result directly, so it
// must pass names that the table holds.
int ConvergeBoneIndex(const char* name)
{
    for (size_t i = 0; i < BipedFigure::kBoneCount; ++i)
        if (std::strcmp(BipedFigure::kBones[i].name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

// Shared by the NaN and infinite cases. Both must store limb 2's pose in m_Kept before solving and
// give limb 3 a finite goal, which shows that the skip stays with the one limb.
void ExpectNonFiniteGoalSkipsItsLimb(BipedIkConvergenceTest& t)
{
    EXPECT_TRUE(t.LimbState(2) == t.m_Kept) << "the left arm unchanged bit for bit";
    // Stops here unless there is exactly one record, so the next line never indexes an empty list.
    ASSERT_EQ(t.m_Log->records.size(), 1u);
    EXPECT_EQ(t.m_Log->records[0].message, Posing::KitTexts::kSolverGoalNotFinite);
    EXPECT_LT(Vector3::Distance(t.End(3), t.Limb(3)->targetPosition), 1e-3f) << "the right hand solved as usual";
}

TEST_F(BipedIkConvergenceTest, TheFigureConvergesOnEveryKindOfGoal)
{
    using T = BipedIkConvergenceTest;
    const Case cases[] = {
        {"a hand goal in reach", [](T& t) { t.SetGoal(2, ConvergeAdd(t.End(2), Vector3(0.27f, -0.22f, 0.25f))); },
         [](T& t)
         {
             t.ExpectReachedInItsBendPlane(2);
             t.ExpectOtherEndsOnTheirGoals(2);
         }},
        {"a foot goal in reach", [](T& t) { t.SetGoal(0, ConvergeAdd(t.End(0), Vector3(-0.06f, 0.2f, 0.3f))); },
         [](T& t)
         {
             t.ExpectReachedInItsBendPlane(0);
             t.ExpectOtherEndsOnTheirGoals(0);
         }},
        {"the head turning toward a look-at target",
         [](T& t)
         {
             const Vector3 head = t.m_Set->head->get_position();
             t.m_Component->SetLookAtPosition(head.x + 1.5f, head.y + 0.4f, head.z + 1.0f);
             // The angle between the head's forward direction and the target before the solve,
             // kept because the check sees only the turned head.
             t.m_Kept.positions[0] =
                 Vector3(Vector3::Angle(t.m_Solvers->lookAt->head->get_Forward(), ConvergeSub(t.m_Solvers->lookAt->targetPosition, head)),
                         0.0f, 0.0f);
         },
         [](T& t)
         {
             const Vector3 head = t.m_Set->head->get_position();
             const float angle =
                 Vector3::Angle(t.m_Solvers->lookAt->head->get_Forward(), ConvergeSub(t.m_Solvers->lookAt->targetPosition, head));
             // The gaze must close by more than 10 degrees, not arrive: starting from 50, anything
             // below 40 passes.
             EXPECT_LT(angle, t.m_Kept.positions[0].x - 10.0f) << "from " << t.m_Kept.positions[0].x << " degrees";
             // The turned chest carries the arms, whose goals may then lie
             // beyond reach; the legs hang below it.
             for (int goal : {0, 1})
                 EXPECT_LT(Vector3::Distance(t.End(goal), t.Limb(goal)->targetPosition), 1e-3f) << "limb " << goal;
         }},
        {"a goal beyond reach", [](T& t) { t.SetGoal(3, ConvergeAdd(t.First(3), Vector3(1.0f, -0.2f, 0.6f) * 2.0f)); },
         [](T& t)
         {
             const Vector3 goal = t.Limb(3)->targetPosition;
             EXPECT_LT(ConvergeDistanceToLine(t.End(3), t.First(3), goal), 1e-3f);
             EXPECT_LT(ConvergeDistanceToLine(t.Middle(3), t.First(3), goal), 1e-3f);
             // Both joints lie on the line by now, but a folded arm would too. With bones of 0.3
             // and 0.25 it would span 0.05 instead of 0.55, so the span proves it straight.
             EXPECT_NEAR(Vector3::Distance(t.First(3), t.End(3)), t.Reach(3), 1e-3f) << "straight";
             // Rules out an arm stretched directly away from the goal, which the line distances
             // above would accept.
             EXPECT_GT(Vector3::Dot(ConvergeSub(t.End(3), t.First(3)), ConvergeSub(goal, t.First(3))), 0.0f) << "toward it";
         }},
        {"a goal on the shoulder", [](T& t) { t.SetGoal(2, t.First(2)); }, [](T&) {}},
        {"a goal on the hip", [](T& t) { t.SetGoal(1, t.First(1)); }, [](T&) {}},
        {"a goal on the elbow", [](T& t) { t.SetGoal(2, t.Middle(2)); }, [](T&) {}},
        {"a goal on the straight line of the unbent arm",
         [](T& t)
         {
             const Vector3 along = Vector3::Normalize(ConvergeSub(t.End(2), t.First(2)));
             // Puts the goal exactly at full length, where the joints form one line and their
             // positions no longer define a bend plane.
             t.SetGoal(2, ConvergeAdd(t.First(2), along * t.Reach(2)));
         },
         [](T&) {}},
        {"a NaN goal",
         [](T& t)
         {
             t.m_Kept = t.LimbState(2);
             // One bad component is enough: here only x is NaN, and the infinite case spoils only
             // y.
             t.m_Component->SetLimbTargetPosition(2, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f);
             t.SetGoal(3, ConvergeAdd(t.End(3), Vector3(-0.1f, 0.1f, 0.2f)));
         },
         ExpectNonFiniteGoalSkipsItsLimb},
        {"an infinite goal",
         [](T& t)
         {
             t.m_Kept = t.LimbState(2);
             t.m_Component->SetLimbTargetPosition(2, 0.0f, std::numeric_limits<float>::infinity(), 0.0f);
             t.SetGoal(3, ConvergeAdd(t.End(3), Vector3(-0.1f, 0.1f, 0.2f)));
         },
         ExpectNonFiniteGoalSkipsItsLimb},
        {"a spine target in reach",
         [](T& t)
         {
             t.m_Component->SetLookAtParameters(0.0f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f);
             const Vector3 first = (*t.m_Set->spine)[0]->get_position();
             const float length = Vector3::Distance(first, (*t.m_Set->spine)[1]->get_position());
             // The offset (0.94, 0.34) has a length of about 1, so the target lies one bone length
             // away, leaning about 20 degrees from upright. Turning the first bone is enough to
             // bring the second onto it.
             const Vector3 target = ConvergeAdd(first, Vector3(0.0f, 0.94f, 0.34f) * length);
             t.m_Component->SetSpineTargetPosition(target.x, target.y, target.z);
             t.m_Kept.positions[0] = first;
         },
         [](T& t)
         {
             EXPECT_LT(Vector3::Distance((*t.m_Set->spine)[1]->get_position(), t.m_Solvers->spine->targetPosition), 1e-2f);
             EXPECT_LT(Vector3::Distance((*t.m_Set->spine)[0]->get_position(), t.m_Kept.positions[0]), 1e-6f) << "the first bone stays";
         }},
        {"a spine target far to the side",
         [](T& t)
         {
             t.m_Component->SetLookAtParameters(0.0f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f);
             const Vector3 first = (*t.m_Set->spine)[0]->get_position();
             // This direction is about 84 degrees from upright. The check does not ask for the
             // target to be reached, only for a lean within the limits.
             t.m_Component->SetSpineTargetPosition(first.x + 1.0f, first.y + 0.1f, first.z);
         },
         [](T& t)
         {
             for (const char* name : {"Spine", "Chest"})
             {
                 const BipedFigure::Bone& bone = BipedFigure::kBones[ConvergeBoneIndex(name)];
                 VeltoEngine::Transform* transform = nullptr;
                 // Matches by name, so the test does not depend on the spine list having the
                 // table's order.
                 for (const Ref<VeltoEngine::Transform>& candidate : *t.m_Set->spine)
                     if (std::strcmp(managed::String::ToUTF8(candidate->get_name().Get()).c_str(), name) == 0)
                         transform = candidate.Get();
                 ASSERT_NE(transform, nullptr) << name;
                 float swing = 0.0f;
                 float twist = 0.0f;
                 T::SwingAndTwist(transform->get_localRotation(), Vector3(bone.axis[0], bone.axis[1], bone.axis[2]), swing, twist);
                 // Half a degree of slack absorbs rounding: a limit of 20 accepts up to 20.5.
                 EXPECT_LE(swing, bone.limitFirst + 0.5f) << name;
                 EXPECT_LE(twist, bone.limitSecond + 0.5f) << name;
             }
             // Without this, a spine that never moved would pass the limit checks.
             EXPECT_GT(Vector3::Angle(Vector3(0.0f, 1.0f, 0.0f),
                                      ConvergeSub((*t.m_Set->spine)[1]->get_position(), (*t.m_Set->spine)[0]->get_position())),
                       10.0f)
                 << "the spine leaned toward it";
         }},
        {"position weight 0 on a moved goal",
         [](T& t)
         {
             t.m_Component->SetLookAtParameters(0.0f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f);
             t.m_Kept = t.LimbState(2);
             t.m_Component->SetLimbPositionWeight(2, 0.0f);
             t.SetGoal(2, ConvergeAdd(t.End(2), Vector3(0.2f, 0.2f, 0.2f)));
         },
         [](T& t)
         {
             // The arm as its pose was; the hand keeps turning to its
             // rotation goal, which is where it already is.
             const ConvergeLimbState now = t.LimbState(2);
             EXPECT_EQ(std::memcmp(now.positions, t.m_Kept.positions, sizeof now.positions), 0);
             // Covers the first two rotations only; the hand's may change slightly, so the next
             // line compares it by angle.
             EXPECT_EQ(std::memcmp(now.rotations, t.m_Kept.rotations, 2 * sizeof(Quaternion)), 0);
             EXPECT_LT(Quaternion::Angle(now.rotations[2], t.m_Kept.rotations[2]), 1e-2f);
         }},
        {"ten further updates with unchanged goals",
         [](T& t)
         {
             t.SetGoal(2, ConvergeAdd(t.End(2), Vector3(0.27f, -0.22f, 0.25f)));
             t.SetGoal(1, ConvergeAdd(t.End(1), Vector3(0.05f, 0.15f, -0.2f)));
         },
         [](T& t)
         {
             // Run has solved once already, so these nine make ten solves, and the one after them
             // is the tenth further update. Only that last step is measured, which leaves the
             // earlier ones free to settle.
             for (int i = 0; i < 9; ++i)
                 t.m_Component->UpdateSolver();
             const ChainPoseRecord before = t.FigurePose();
             t.m_Component->UpdateSolver();
             const ChainPoseRecord after = t.FigurePose();
             for (size_t i = 0; i < after.positions.size(); ++i)
                 EXPECT_LT(Vector3::Distance(after.positions[i], before.positions[i]), 1e-4f)
                     << managed::String::ToUTF8(t.FigureBones()[i]->get_name().Get()).c_str();
             t.ExpectReachedInItsBendPlane(2);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Run(c);
    }
}

// A goal on a degenerate spot is stable: solving it again moves nothing.
TEST_F(BipedIkConvergenceTest, DegenerateGoalsGiveAStablePose)
{
    using T = BipedIkConvergenceTest;
    // Functions rather than positions, because each goal is read from the figure built inside the
    // loop.
    const std::function<Vector3(T&)> goals[] = {
        [](T& t) { return t.First(2); },
        [](T& t) { return t.Middle(2); },
        [](T& t)
        {
            const Vector3 along = Vector3::Normalize(ConvergeSub(t.End(2), t.First(2)));
            return ConvergeAdd(t.First(2), along * t.Reach(2));
        },
    };
    for (size_t i = 0; i < std::size(goals); ++i)
    {
        SCOPED_TRACE(i);
        MakeDrivenFigure();
        m_Component->SetLookAtParameters(0.0f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f);
        for (int goal = 0; goal < 4; ++goal)
        {
            // The straight-arm goal calls Reach, so the rest joints must be filled before the goal
            // is computed.
            m_RestMiddle[goal] = Middle(goal);
            m_RestEnd[goal] = End(goal);
        }
        SetGoal(2, goals[i](*this));
        m_Component->UpdateSolver();
        const ChainPoseRecord first = FigurePose();
        m_Component->UpdateSolver();
        const ChainPoseRecord second = FigurePose();
        ASSERT_TRUE(second.Finite());
        // A NaN in the first pose fails here as well, since a comparison with a NaN distance is
        // false.
        for (size_t b = 0; b < second.positions.size(); ++b)
            EXPECT_LT(Vector3::Distance(second.positions[b], first.positions[b]), 1e-3f)
                << managed::String::ToUTF8(FigureBones()[b]->get_name().Get()).c_str();
    }
}
} // namespace
} // namespace posingtest

/*
 * Runs the grounder on a full-body figure over test floors, steps and slopes, and measures how far
 * the feet and pelvis move from rest. The grounder hooks the solver's beforeUpdate, so in each
 * frame it adds effector offsets and the solver then turns them into bone positions. A callback on
 * afterGrounding copies the offsets into a static record while they are still set, since they last
 * for one solve only. Tests build the figure first, then the ground, then run frames, because the
 * rest positions are taken before any frame has moved a bone.
 */
#include <cmath>
#include <vector>

#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/Grounding/FullBodyBipedGrounder.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::EffectorKind;
using Posing::FullBodyBipedGrounder;
using Posing::FullBodyBipedIkComponent;
using Posing::FullBodySolver;
using Posing::SpineEffectorWeight;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// What the grounding hooks saw, read by the tests' callbacks.
struct FullBodyGroundingRecord
{
    int groundings = 0;
    Vector3 bodyOffset;
    Vector3 bendOffset;
};
// The callback is a lambda without captures, so what it reads and writes has to be static.
// MakeGroundedFullBody resets the record, which lets the tests expect exact counts from zero.
FullBodyGroundingRecord s_FullBodyGrounding;
FullBodyBipedGrounder* s_FullBodyGrounder = nullptr;

class FullBodyBipedGrounderTest : public GrounderTest
{
protected:
    // The procedural figure (no limits) under "Full Body Biped IK" set up
    // on its bones, and a grounder on it that records each grounding.
    void MakeGroundedFullBody()
    {
        MakeFullBodyFigure();
        m_GrounderBehaviour = &AddScript(*m_FigureObject, FullBodyBipedGrounder::StaticClass());
        m_Grounder = managed::Cast<FullBodyBipedGrounder>(m_GrounderBehaviour->GetInstance().Get());
        m_Grounder->fullBodyIk = m_FullBody;
        UseTestGround(*m_Grounder->solver);
        s_FullBodyGrounding = FullBodyGroundingRecord();
        s_FullBodyGrounder = m_Grounder.Get();
        m_Grounder->afterGrounding = Posing::GrounderEventHandler::Create(
            []
            {
                ++s_FullBodyGrounding.groundings;
                FullBodySolver& solver = *s_FullBodyGrounder->fullBodyIk->solver;
                // Read here and not after the frame, because the solve that follows uses the
                // offset up.
                s_FullBodyGrounding.bodyOffset = solver.GetEffector(EffectorKind::Body)->positionOffset;
                s_FullBodyGrounding.bendOffset = s_FullBodyGrounder->spineBendOffset;
            });
        // The baseline for the tests: no frame has run yet, so these are the untouched bone
        // positions.
        m_RestLeftFoot = m_Bones->leftFoot->get_position();
        m_RestRightFoot = m_Bones->rightFoot->get_position();
        m_RestPelvis = m_Bones->pelvis->get_position();
    }
    // Two boxes 20 wide meet at x = split. With split = -0.03 the left one covers -20.03 to -0.03
    // and the right one -0.03 to 19.97. The feet stand at about x = -0.09 and 0.09, so a small
    // split decides which box lies under the figure's middle while each foot keeps its own box.
    void MakeSplitGround(float split, float leftTop, float rightTop)
    {
        MakeGroundBox("Left", split - 10.0f, leftTop, 0.0f, Vector3f(20.0f, 1.0f, 20.0f));
        MakeGroundBox("Right", split + 10.0f, rightTop, 0.0f, Vector3f(20.0f, 1.0f, 20.0f));
    }
    FullBodySolver& Solver() { return *m_FullBody->solver; }

    MonoBehaviour* m_GrounderBehaviour = nullptr;
    Ref<FullBodyBipedGrounder> m_Grounder;
    Vector3 m_RestLeftFoot;
    Vector3 m_RestRightFoot;
    Vector3 m_RestPelvis;
};

TEST_F(FullBodyBipedGrounderTest, ItHooksTheSolversUpdateOnceTheSolverIsSetUpAndUnhooksOnDestroy)
{
    MakeGroundedFullBody();
    MakeFloor(0.0f);
    const Ref<FullBodySolver> solver = m_FullBody->solver;
    // Without an IK component the grounder must wait: a frame passes with no set-up and no hook.
    // Giving the component back lets the next frame finish the job.
    m_Grounder->fullBodyIk = nullptr;
    Frame();
    EXPECT_FALSE(m_Grounder->isInitialized);
    EXPECT_FALSE(solver->beforeUpdate);

    m_Grounder->fullBodyIk = m_FullBody;
    Frame();
    ASSERT_TRUE(m_Grounder->isInitialized);
    EXPECT_EQ(Solver().GetLimbMapping(2)->maintainRotationWeight, 1.0f);
    EXPECT_EQ(Solver().GetLimbMapping(3)->maintainRotationWeight, 1.0f);
    EXPECT_EQ((*m_Grounder->feet)[0].Get(), m_Bones->leftFoot.Get());
    EXPECT_EQ((*m_Grounder->feet)[1].Get(), m_Bones->rightFoot.Get());
    EXPECT_EQ(m_Grounder->solver->root.Get(), m_Bones->root.Get());
    ASSERT_TRUE(solver->beforeUpdate);
    // Exactly one handler, since a second would ground the figure twice per solve.
    EXPECT_EQ(solver->beforeUpdate->GetInvocationCount(), 1);
    EXPECT_FALSE(solver->afterUpdate);

    DestroyObjectImmediate(m_GrounderBehaviour);
    // Removing the last handler leaves an empty delegate, which reads as null. The local solver
    // reference allows this check once the grounder is gone.
    EXPECT_FALSE(solver->beforeUpdate);
}

TEST_F(FullBodyBipedGrounderTest, OnFlatGroundTheFeetAndPelvisStay)
{
    MakeGroundedFullBody();
    MakeFloor(0.0f);
    Frames(5);
    // Five frames give five groundings, so the frame that sets the grounder up is grounded too.
    EXPECT_EQ(s_FullBodyGrounding.groundings, 5);
    EXPECT_NEAR(Vector3::Distance(m_Bones->leftFoot->get_position(), m_RestLeftFoot), 0.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(m_Bones->rightFoot->get_position(), m_RestRightFoot), 0.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(m_Bones->pelvis->get_position(), m_RestPelvis), 0.0f, 1e-4f);
}

// The foot effectors' offsets carry the feet to the ground; a lowered foot
// takes the pelvis down with it.
TEST_F(FullBodyBipedGrounderTest, TheFootEffectorsCarryTheFeetOntoAStepAndDownADrop)
{
    struct Case
    {
        const char* name;
        float split;
        float leftTop;
        float rightTop;
        float leftRise;
        float rightRise;
        float pelvisRise;
    };
    // The split keeps the figure's middle on the ground at height 0 in both cases. In the first,
    // only the left foot rises, by 0.1, and the pelvis stays. In the second, the right foot must
    // reach -0.1, so the pelvis offset is -0.1 as well, while the left foot holds its height.
    for (const Case& c : {Case{"step under the left foot", -0.03f, 0.1f, 0.0f, 0.1f, 0.0f, 0.0f},
                          Case{"drop under the right foot", 0.03f, 0.0f, -0.1f, 0.0f, -0.1f, -0.1f}})
    {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each case tears that world down and builds
        // a new one. The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        MakeGroundedFullBody();
        // With no spine bend, the feet and pelvis are moved by the ground heights alone.
        m_Grounder->spineBendAmount = 0.0f;
        MakeSplitGround(c.split, c.leftTop, c.rightTop);
        Frames(5);
        EXPECT_NEAR(m_Bones->leftFoot->get_position().y - m_RestLeftFoot.y, c.leftRise, 1e-5f);
        EXPECT_NEAR(m_Bones->rightFoot->get_position().y - m_RestRightFoot.y, c.rightRise, 1e-5f);
        EXPECT_NEAR(m_Grounder->solver->pelvis->offset.y, c.pelvisRise, 1e-6f);
    }
}

TEST_F(FullBodyBipedGrounderTest, OnlyTheFirstSolveOfAFrameIsGrounded)
{
    MakeGroundedFullBody();
    MakeSplitGround(0.03f, 0.0f, -0.1f);
    Frames(3);
    EXPECT_EQ(s_FullBodyGrounding.groundings, 3);
    const Vector3 pelvis = m_Bones->pelvis->get_position();
    // A re-solve by the app in the same frame: the solver runs, the grounder
    // does not add its offsets again.
    m_FullBody->UpdateSolver();
    m_FullBody->UpdateSolver();
    EXPECT_EQ(s_FullBodyGrounding.groundings, 3);
    // The flag is spent by the frame's first solve and stays down through both extra ones. The
    // frame below raises it again, which brings the count to 4.
    EXPECT_FALSE(m_Grounder->groundThisFrame);
    EXPECT_NEAR(m_Bones->pelvis->get_position().y, pelvis.y, 1e-4f);
    Frame();
    EXPECT_EQ(s_FullBodyGrounding.groundings, 4);
}

// The spine bend reaches the body effectors listed, across up by their
// horizontal weight and along the root's up by their vertical weight; with
// none listed it moves nothing.
TEST_F(FullBodyBipedGrounderTest, TheSpineBendGoesOnlyToTheListedEffectors)
{
    struct Case
    {
        const char* name;
        bool listBody;
    };
    for (const Case& c : {Case{"no spine effectors", false}, Case{"the body at 1 across and 0.5 up", true}})
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeGroundedFullBody();
        if (c.listBody)
        {
            m_Grounder->spineEffectors = managed::NewArray<Ref<SpineEffectorWeight>>(1);
            Ref<SpineEffectorWeight> entry = managed::New<SpineEffectorWeight>();
            // Kind 0 is the body effector, the one whose offset the callback records.
            entry->effectorKind = 0;
            entry->horizontalWeight = 1.0f;
            entry->verticalWeight = 0.5f;
            (*m_Grounder->spineEffectors)[0] = entry;
        }
        // A step, not a drop, because it leaves the pelvis offset at 0 and the body effector's
        // offset then holds the spine bend alone.
        MakeSplitGround(-0.03f, 0.1f, 0.0f);
        Frames(3);
        const Vector3 bend = s_FullBodyGrounding.bendOffset;
        // The bend leans toward -x, the side of the raised left foot. It is checked before the
        // unlisted case leaves the loop, so zero body offsets there mean that a real bend was not
        // passed on.
        EXPECT_LT(bend.x, -0.005f);
        const Vector3 body = s_FullBodyGrounding.bodyOffset;
        if (!c.listBody)
        {
            EXPECT_EQ(body.x, 0.0f);
            EXPECT_EQ(body.y, 0.0f);
            EXPECT_EQ(body.z, 0.0f);
            continue;
        }
        const float length = Vector3::Magnitude(bend);
        EXPECT_FLOAT_EQ(body.x, bend.x);
        // The vertical part is the bend's length times the vertical weight, added along up. A bend
        // of (-0.01, 0, 0) with weights 1 and 0.5 gives a body offset of (-0.01, 0.005, 0).
        EXPECT_FLOAT_EQ(body.y, bend.y + length * 0.5f);
        EXPECT_FLOAT_EQ(body.z, bend.z);
    }
}

TEST_F(FullBodyBipedGrounderTest, WeightZeroAddsNoOffsetAndNeverSetsTheGrounderUp)
{
    MakeGroundedFullBody();
    m_Grounder->weight = 0.0f;
    MakeSplitGround(0.03f, 0.0f, -0.1f);
    Frames(3);
    // Set-up is held back while the weight is 0, so no grounding is counted either.
    EXPECT_FALSE(m_Grounder->isInitialized);
    EXPECT_EQ(s_FullBodyGrounding.groundings, 0);
    EXPECT_NEAR(Vector3::Distance(m_Bones->pelvis->get_position(), m_RestPelvis), 0.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(m_Bones->rightFoot->get_position(), m_RestRightFoot), 0.0f, 1e-4f);
}
TEST_F(FullBodyBipedGrounderTest, OnASlopeTheFeetFollowTheGroundAndLieOnIt)
{
    MakeGroundedFullBody();
    m_Grounder->spineBendAmount = 0.0f;
    // A wide box turned 10 degrees about z, its top through the origin: the
    // ground rises toward +x, under the right foot.
    const float centreY = -0.5f / std::cos(10.0f * 0.017453292f);
    MakeGroundBox("Slope", 0.0f, centreY + 0.5f, 0.0f, Vector3f(4.0f, 1.0f, 4.0f), Vector3f(0.0f, 0.0f, 10.0f));
    Frames(5);
    // Each foot is 0.09 to the side of the origin, so the ground under it differs by tan 10° *
    // 0.09, about 0.016. The left foot goes down by that much and the right foot up, and the
    // pelvis follows the lower one.
    const float rise = std::tan(10.0f * 0.017453292f) * 0.09f;
    EXPECT_NEAR(m_Bones->leftFoot->get_position().y - m_RestLeftFoot.y, -rise, 1e-4f);
    EXPECT_NEAR(m_Bones->rightFoot->get_position().y - m_RestRightFoot.y, rise, 1e-4f);
    EXPECT_NEAR(m_Grounder->solver->pelvis->offset.y, -rise, 1e-5f);
    // Up turned by the same 10 degrees as the box is the slope's normal, and each foot's up axis
    // must match it within 0.05 degrees.
    const Vector3 normal = Quaternion::Euler(0.0f, 0.0f, 10.0f) * Vector3::get_up();
    for (const Ref<Transform>& foot : {m_Bones->leftFoot, m_Bones->rightFoot})
        EXPECT_NEAR(Vector3::Angle(foot->get_up(), normal), 0.0f, 0.05f);
}
// The offsets last one solve: a grounder whose weight drops to 0 adds no
// more, and the figure stands as animated again.
TEST_F(FullBodyBipedGrounderTest, DroppingTheWeightToZeroStopsTheOffsets)
{
    MakeGroundedFullBody();
    MakeSplitGround(0.03f, 0.0f, -0.1f);
    Frames(3);
    // Shows first that the pelvis bone did drop by 0.1, so that its return to rest below means
    // something.
    EXPECT_NEAR(m_Bones->pelvis->get_position().y - m_RestPelvis.y, -0.1f, 1e-4f);
    m_Grounder->weight = 0.0f;
    Frames(2);
    EXPECT_EQ(s_FullBodyGrounding.groundings, 3);
    EXPECT_NEAR(Vector3::Distance(m_Bones->pelvis->get_position(), m_RestPelvis), 0.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(m_Bones->rightFoot->get_position(), m_RestRightFoot), 0.0f, 1e-4f);
}
} // namespace
} // namespace posingtest

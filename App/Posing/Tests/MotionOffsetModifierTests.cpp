/*
 * Checks how a tracked point's motion becomes effector offsets, at two levels. The first six tests
 * work on objects directly, and those that apply a body pass it the solver, a weight and a time
 * step by hand, so no solve runs and offsets stay until cleared. The last three put the modifier
 * on the figure and let frames drive it through the solver's beforeUpdate. In both, a body's first
 * application records where the point is, and later ones push velocity, not distance. The two
 * statics carry data out of a handler that captures nothing.
 */
#include <string>
#include <vector>

#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tools/MotionOffsetModifier.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "ScriptingApi/Core/Application.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::EffectorKind;
using Posing::EffectorLink;
using Posing::FullBodyBipedIkComponent;
using Posing::FullBodySolver;
using Posing::MotionOffsetBody;
using Posing::MotionOffsetModifier;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// The offsets the body effector had at each solve, before the solver used
// and cleared them.
std::vector<Vector3> s_MotionBodyOffsets;
// Read by the recording handler, which has no captures and so reaches the solver through this
// static. It is a raw pointer that owns nothing: set it before the handler can run, and use it
// while that test's figure lives.
FullBodySolver* s_MotionSolver = nullptr;

// The procedural figure under "Full Body Biped IK" on the quarter-second
// clock, a tracked point and the frame it is measured in.
class MotionOffsetModifierTest : public GrounderTest
{
protected:
    // Called by each test that needs a figure, not from SetUp. The point starts one unit above the
    // frame, so its position in the frame's axes is (0, 1, 0) until something moves.
    void MakeFullBody()
    {
        MakeFullBodyFigure();
        m_Frame = TransformShell(MakeGameObject("Frame", nullptr, Vector3f(1.0f, 0.0f, 0.0f)));
        m_Tracked = TransformShell(MakeGameObject("Tracked", nullptr, Vector3f(1.0f, 1.0f, 0.0f)));
    }
    // Needs MakeFullBody first, since it copies m_Tracked and m_Frame into the body. Each link
    // pairs an effector index with a weight; in these tests 0 reaches the body, 5 the left hand
    // and 7 the left foot.
    Ref<MotionOffsetBody> MakeBody(std::initializer_list<std::pair<int32_t, float>> links, float vertical, float horizontal,
                                   float smoothing)
    {
        Ref<MotionOffsetBody> body = managed::New<MotionOffsetBody>();
        body->tracked = m_Tracked;
        body->relativeTo = m_Frame;
        body->verticalWeight = vertical;
        body->horizontalWeight = horizontal;
        body->smoothing = smoothing;
        // The managed array gets its full length here, because the loop below fills slots by index
        // and does not append.
        body->links = managed::NewArray<Ref<EffectorLink>>(static_cast<int32_t>(links.size()));
        int32_t index = 0;
        for (const auto& [kind, weight] : links)
        {
            Ref<EffectorLink> link = managed::New<EffectorLink>();
            link->effector = kind;
            link->weight = weight;
            (*body->links)[index++] = link;
        }
        return body;
    }
    // Returns a reference to the effector's own field, so tests can read the offset and also
    // assign to it.
    Vector3& Offset(EffectorKind kind) { return m_FullBody->solver->GetEffector(kind)->positionOffset; }
    // Needed between direct Apply calls: Apply adds to the offset and no solver runs to clear it,
    // so a later reading would otherwise hold the sum of several applications.
    void ClearOffset(EffectorKind kind) { Offset(kind) = Vector3::get_zero(); }
    // Shifts the point in world space at once. The speed a body sees depends on the dt given to
    // its next Apply.
    void Move(Vector3 by) { m_Tracked->set_position(m_Tracked->get_position() + by); }

    Ref<Transform> m_Frame;
    Ref<Transform> m_Tracked;
};

void ExpectMotionVector(Vector3 actual, float x, float y, float z)
{
    EXPECT_NEAR(actual.x, x, 1e-5f);
    EXPECT_NEAR(actual.y, y, 1e-5f);
    EXPECT_NEAR(actual.z, z, 1e-5f);
}

TEST_F(MotionOffsetModifierTest, ANewBodyStartsWithFullWeightsNoSmoothingAndAFirstUpdate)
{
    const Ref<MotionOffsetBody> body = managed::New<MotionOffsetBody>();
    EXPECT_EQ(body->verticalWeight, 1.0f);
    EXPECT_EQ(body->horizontalWeight, 1.0f);
    EXPECT_EQ(body->smoothing, 0.0f);
    EXPECT_TRUE(body->firstUpdate);
    // The links start as an empty array rather than null, so the length can be asked of a body
    // nobody has filled in. The modifier's bodies below start the same way.
    EXPECT_EQ(body->links->GetLength(), 0);
    const Ref<MotionOffsetModifier> modifier = managed::New<MotionOffsetModifier>();
    EXPECT_EQ(modifier->weight, 1.0f);
    EXPECT_EQ(modifier->bodies->GetLength(), 0);
}

// Each application measures the tracked point's move in the frame's axes
// since the last one; the first takes the point as it is, so it adds no
// jump.
TEST_F(MotionOffsetModifierTest, TheOffsetFollowsTheMeasuredVelocitySplitAlongAndAcrossUp)
{
    struct Case
    {
        const char* name;
        Vector3 move;
        float vertical;
        float horizontal;
        Vector3 expected;
    };
    // A move of 0.1 over a quarter second is a velocity of 0.4.
    for (const Case& c : {Case{"across up", Vector3(0.1f, 0.0f, 0.0f), 1.0f, 1.0f, Vector3(0.4f, 0.0f, 0.0f)},
                          Case{"along up, horizontal only", Vector3(0.0f, 0.1f, 0.0f), 0.0f, 1.0f, Vector3(0.0f, 0.0f, 0.0f)},
                          Case{"along up, vertical half", Vector3(0.0f, 0.1f, 0.0f), 0.5f, 1.0f, Vector3(0.0f, 0.2f, 0.0f)},
                          Case{"both ways, across doubled", Vector3(0.1f, 0.1f, 0.0f), 1.0f, 2.0f, Vector3(0.8f, 0.4f, 0.0f)}})
    {
        SCOPED_TRACE(c.name);
        // Rebuilds the fixture for each row, so that no offset or transform from the row before
        // leaks into the next one.
        TearDown();
        SetUp();
        MakeFullBody();
        Ref<MotionOffsetBody> body = MakeBody({{0, 1.0f}}, c.vertical, c.horizontal, 0.0f);
        // The first application stores the starting position and clears firstUpdate. Without this
        // priming call, the second one would have no earlier position to measure from.
        body->Apply(m_FullBody->solver.Get(), 1.0f, 0.25f);
        ExpectMotionVector(Offset(EffectorKind::Body), 0.0f, 0.0f, 0.0f);
        EXPECT_FALSE(body->firstUpdate);
        Move(c.move);
        body->Apply(m_FullBody->solver.Get(), 1.0f, 0.25f);
        // For the last row, 0.1 / 0.25 gives 0.4 on both axes; the part across up is doubled to
        // 0.8 and the part along up stays 0.4. In the second row the vertical weight of 0 removes
        // the whole move.
        ExpectMotionVector(Offset(EffectorKind::Body), c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST_F(MotionOffsetModifierTest, TheMotionIsMeasuredInTheFramesAxesAndPushedInTheWorlds)
{
    MakeFullBody();
    // The frame turned a quarter about up: its right is the world's back.
    m_Frame->set_rotation(VeltoEngine::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Ref<MotionOffsetBody> body = MakeBody({{0, 1.0f}}, 1.0f, 1.0f, 0.0f);
    body->Apply(m_FullBody->solver.Get(), 1.0f, 0.25f);
    // World +z is the turned frame's -x, so the local position goes from (0, 1, 0) to (-0.1, 1,
    // 0). The local velocity of -0.4 along x turns back into +0.4 along world z, which is what the
    // effector receives.
    Move(Vector3(0.0f, 0.0f, 0.1f));
    body->Apply(m_FullBody->solver.Get(), 1.0f, 0.25f);
    ExpectMotionVector(body->lastRelative, -0.1f, 1.0f, 0.0f);
    ExpectMotionVector(Offset(EffectorKind::Body), 0.0f, 0.0f, 0.4f);
}

// With smoothing the velocity moves toward the measured one by smoothing
// times dt each application: a sixth of the way at 10 and 60 a second; a
// point that stops leaves a velocity that decays.
TEST_F(MotionOffsetModifierTest, SmoothingMovesTheVelocityPartOfTheWayAndItDecaysWhenThePointStops)
{
    MakeFullBody();
    const float dt = 1.0f / 60.0f;
    Ref<MotionOffsetBody> body = MakeBody({{0, 1.0f}}, 1.0f, 1.0f, 10.0f);
    body->Apply(m_FullBody->solver.Get(), 1.0f, dt);
    // This distance is a speed of 0.6 over one dt. A sixth of the way from 0 to 0.6 is the 0.1
    // expected below.
    Move(Vector3(0.6f * dt, 0.0f, 0.0f));
    body->Apply(m_FullBody->solver.Get(), 1.0f, dt);
    EXPECT_NEAR(body->smoothedVelocity.x, 0.1f, 1e-4f);
    ExpectMotionVector(Offset(EffectorKind::Body), body->smoothedVelocity.x, 0.0f, 0.0f);
    ClearOffset(EffectorKind::Body);
    // The point has not moved, so the measured velocity is 0 and five sixths of the old value
    // remain: 0.1 becomes about 0.083.
    body->Apply(m_FullBody->solver.Get(), 1.0f, dt);
    EXPECT_NEAR(body->smoothedVelocity.x, 0.1f * 5.0f / 6.0f, 1e-4f);
    for (int i = 0; i < 200; ++i)
    {
        // Clearing on each pass makes the final reading one application's push. Left to add up,
        // the shrinking pushes would come to about 0.5 instead of nearly 0.
        ClearOffset(EffectorKind::Body);
        body->Apply(m_FullBody->solver.Get(), 1.0f, dt);
    }
    EXPECT_NEAR(Offset(EffectorKind::Body).x, 0.0f, 1e-9f);
}

TEST_F(MotionOffsetModifierTest, LinksAddUpByTheirWeightsAndTheModifiersWeight)
{
    MakeFullBody();
    // The left foot is listed twice on purpose for the sum: 1.0 + 0.5 = 1.5. With velocity 0.4 and
    // modifier weight 0.5 it gets 0.3, while the left hand gets 0.05. The right hand has no link
    // and stays at zero.
    Ref<MotionOffsetBody> body = MakeBody({{7, 1.0f}, {7, 0.5f}, {5, 0.25f}}, 1.0f, 1.0f, 0.0f);
    body->Apply(m_FullBody->solver.Get(), 0.5f, 0.25f);
    Move(Vector3(0.1f, 0.0f, 0.0f));
    body->Apply(m_FullBody->solver.Get(), 0.5f, 0.25f);
    ExpectMotionVector(Offset(EffectorKind::LeftFoot), 0.4f * 0.5f * 1.5f, 0.0f, 0.0f);
    ExpectMotionVector(Offset(EffectorKind::LeftHand), 0.4f * 0.5f * 0.25f, 0.0f, 0.0f);
    ExpectMotionVector(Offset(EffectorKind::RightHand), 0.0f, 0.0f, 0.0f);
}

TEST_F(MotionOffsetModifierTest, AMissingTrackedOrFrameTransformDoesNothing)
{
    MakeFullBody();
    Ref<MotionOffsetBody> body = MakeBody({{0, 1.0f}}, 1.0f, 1.0f, 0.0f);
    body->relativeTo = nullptr;
    body->Apply(m_FullBody->solver.Get(), 1.0f, 0.25f);
    // The flag must survive a skipped application. Once both transforms are set, the body then
    // still starts from the point's current place instead of measuring a jump.
    EXPECT_TRUE(body->firstUpdate);
    body->relativeTo = m_Frame;
    body->tracked = nullptr;
    body->Apply(m_FullBody->solver.Get(), 1.0f, 0.25f);
    EXPECT_TRUE(body->firstUpdate);
    ExpectMotionVector(Offset(EffectorKind::Body), 0.0f, 0.0f, 0.0f);
}

// On the figure: the modifier hooks the solver's update, pushes once per
// solve in which time moved on (a second solve in the frame adds nothing),
// and unhooks when destroyed.
TEST_F(MotionOffsetModifierTest, TheModifierPushesBeforeEachSolveOnceTheTimeMovedOn)
{
    MakeFullBody();
    // Added through AddScript because the test needs the MonoBehaviour itself later, to destroy
    // it.
    MonoBehaviour& behaviour = AddScript(*m_FigureObject, MotionOffsetModifier::StaticClass());
    Ref<MotionOffsetModifier> modifier = managed::Cast<MotionOffsetModifier>(behaviour.GetInstance().Get());
    modifier->fullBodyIk = m_FullBody;
    modifier->bodies = managed::NewArray<Ref<MotionOffsetBody>>(1);
    (*modifier->bodies)[0] = MakeBody({{0, 1.0f}}, 1.0f, 1.0f, 0.0f);
    // Recorded after the modifier's push, before the solve uses it.
    s_MotionBodyOffsets.clear();
    s_MotionSolver = m_FullBody->solver.Get();
    // Hooked at the start, first step at the next frame's time.
    Frames(2);
    ASSERT_TRUE(m_FullBody->solver->beforeUpdate);
    // A count of 1 shows that the modifier's handler is the sole one before the recorder joins it.
    EXPECT_EQ(m_FullBody->solver->beforeUpdate->GetInvocationCount(), 1);
    // Combine returns a new delegate, so the result has to be assigned back. Handlers run in the
    // order they were combined, which places the recorder after the modifier's push.
    m_FullBody->solver->beforeUpdate = Posing::SolverUpdateHandler::Combine(
        m_FullBody->solver->beforeUpdate.Get(),
        Posing::SolverUpdateHandler::Create(
            [] { s_MotionBodyOffsets.push_back(s_MotionSolver->GetEffector(EffectorKind::Body)->positionOffset); })
            .Get());
    // The body was primed in the second of the two frames above, so this move is measured in the
    // next frame as 0.1 / 0.25 = 0.4.
    Move(Vector3(0.1f, 0.0f, 0.0f));
    Frame();
    // A second solve at the same game time. The first solve has cleared the offset and the
    // modifier does not step again, so the second record is zero.
    m_FullBody->UpdateSolver();
    ASSERT_EQ(s_MotionBodyOffsets.size(), 2u);
    ExpectMotionVector(s_MotionBodyOffsets[0], 0.4f, 0.0f, 0.0f);
    ExpectMotionVector(s_MotionBodyOffsets[1], 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(modifier->lastModifyTime, VeltoEngine::Time::get_time());

    DestroyObjectImmediate(&behaviour);
    ASSERT_TRUE(m_FullBody->solver->beforeUpdate);
    // The handler left over is the recorder; the modifier took off its own and left the other in
    // place.
    EXPECT_EQ(m_FullBody->solver->beforeUpdate->GetInvocationCount(), 1);
}

TEST_F(MotionOffsetModifierTest, WithoutTheBoneRestoreItWarnsAndPushesNothing)
{
    MakeFullBody();
    // Switched off before any frame runs, so the modifier meets this setting from its first frame
    // on.
    m_FullBody->restoreBonesEachFrame = false;
    Ref<MotionOffsetModifier> modifier = AddKitComponent<MotionOffsetModifier>(*m_FigureObject);
    modifier->fullBodyIk = m_FullBody;
    modifier->bodies = managed::NewArray<Ref<MotionOffsetBody>>(1);
    Ref<MotionOffsetBody> body = MakeBody({{0, 1.0f}}, 1.0f, 1.0f, 0.0f);
    (*modifier->bodies)[0] = body;
    LogCapture capture;
    Frames(3);
    std::vector<std::string> warnings;
    for (const LoggedRecord& record : capture.records)
        if (record.type == kLogTypeWarning)
            warnings.push_back(record.message.c_str());
    // Three frames yield exactly one warning. The comparison covers every warning captured, so an
    // unrelated one would fail the test too.
    EXPECT_EQ(warnings, std::vector<std::string>{Posing::KitTexts::kMotionOffsetNeedsFixTransforms});
    // Still set, which shows that the body was not applied even once.
    EXPECT_TRUE(body->firstUpdate);
}

TEST_F(MotionOffsetModifierTest, WeightZeroSkipsTheStep)
{
    MakeFullBody();
    Ref<MotionOffsetModifier> modifier = AddKitComponent<MotionOffsetModifier>(*m_FigureObject);
    modifier->fullBodyIk = m_FullBody;
    modifier->weight = 0.0f;
    modifier->bodies = managed::NewArray<Ref<MotionOffsetBody>>(1);
    Ref<MotionOffsetBody> body = MakeBody({{0, 1.0f}}, 1.0f, 1.0f, 0.0f);
    (*modifier->bodies)[0] = body;
    Frame();
    // The modifier notes this time when it hooks itself. A step in the next frame would replace it
    // with a time a quarter second later, so the unchanged value below shows that the step was
    // skipped.
    const float hooked = VeltoEngine::Time::get_time();
    Frame();
    EXPECT_TRUE(body->firstUpdate);
    EXPECT_EQ(modifier->lastModifyTime, hooked) << "the time noted at the hook";
}
} // namespace
} // namespace posingtest

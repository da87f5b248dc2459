/*
 * Builds a biped figure standing on test ground, attaches a `BipedGrounder` to its biped IK
 * component and runs frames to see where feet, pelvis and spine end up. The fixture records the
 * rest pose before the first frame, and the tests measure against that record. Control passes
 * through two hooks: the grounder works from the spine solver's before-update callback and
 * finishes in the right foot's after-update callback, so a test that removes either step sees no
 * grounding. Ground, weights and speeds have to be set before the frames that should use them. The
 * first frame sets the grounder up and has no elapsed time for smoothed values to move in.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Posing/Grounding/BipedGrounder.h"
#include "App/Posing/Grounding/FullBodyBipedGrounder.h"
#include "App/Posing/Grounding/GrounderBase.h"
#include "App/Posing/Grounding/LimbIkGrounder.h"
#include "App/Posing/Grounding/QuadrupedGrounder.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::BipedGrounder;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

float BipedGrounderAngle(Quaternion a, Quaternion b)
{
    // A quaternion and its negation are the same rotation, so the sign of the dot product is
    // dropped. The cap at 1 matters because rounding can give a dot such as 1.0000001, for which
    // acos returns NaN and every comparison against the result would fail. A dot of 0.9962 gives
    // about 10 degrees.
    const float dot = std::fmin(1.0f, std::fabs(Quaternion::Dot(a, b)));
    return 2.0f * std::acos(dot) * 57.29578f;
}

class BipedGrounderTest : public GrounderTest
{
protected:
    // The figure standing at the origin, its "Biped IK" solving every frame
    // with no goal weighted (the aim has no aim transform, the others would
    // reach for the origin) until the grounder weights the feet.
    void MakeGroundedFigure(float weight = 1.0f)
    {
        // The figure has to exist before anything else here, since the grounder is added to its
        // owner and the rest values below are read from its bones.
        MakeIdleFigure();
        m_GrounderBehaviour = &AddScript(*m_Owner, BipedGrounder::StaticClass());
        // Two handles to one grounder are kept: the behaviour, which a test can destroy, and the
        // managed instance, whose fields the tests read and write.
        m_Grounder = managed::Cast<BipedGrounder>(m_GrounderBehaviour->GetInstance().Get());
        m_Grounder->bipedIk = m_Component;
        m_Grounder->weight = weight;
        UseTestGround(*m_Grounder->solver);
        // These are read before any frame has run, so they describe the pose with no solver or
        // grounder applied. Reading them after a frame would hide the very movement the tests
        // measure.
        m_RestLeftFoot = m_Set->leftFoot->get_position();
        m_RestRightFoot = m_Set->rightFoot->get_position();
        m_RestPelvis = m_Set->pelvis->get_position();
        m_RestFootRotation = m_Set->leftFoot->get_rotation();
        m_RestSpineRotation = (*m_Set->spine)[0]->get_rotation();
    }
    // Ground on the figure's left (x below split) at leftTop, on its right
    // at rightTop; the root stands at x = 0.
    void MakeSplitGround(float split, float leftTop, float rightTop)
    {
        // Both boxes are 20 wide and their centres lie 10 to either side of the split, so they
        // meet exactly there without a gap. A split of -0.03 puts the left box from -20.03 to
        // -0.03 and the right one from -0.03 to 19.97, which leaves the root at x = 0 over the
        // right box.
        MakeGroundBox("Left", split - 10.0f, leftTop, 0.0f, Vector3f(20.0f, 1.0f, 20.0f));
        MakeGroundBox("Right", split + 10.0f, rightTop, 0.0f, Vector3f(20.0f, 1.0f, 20.0f));
    }
    // A wide box turned by degrees about z whose top passes through the
    // origin: a slope rising toward +x.
    void MakeSlope(float degrees)
    {
        // Straight above the centre of a tilted box, its top face is half the height divided by
        // the cosine away, not half the height. At 10 degrees that is 0.5 / 0.9848 = 0.5077, so
        // the centre goes to y = -0.5077. The next line adds 0.5 because the helper is given the
        // height of the top of an unturned box.
        const float centreY = -0.5f / std::cos(degrees * 0.017453292f);
        MakeGroundBox("Slope", 0.0f, centreY + 0.5f, 0.0f, Vector3f(4.0f, 1.0f, 4.0f), Vector3f(0.0f, 0.0f, degrees));
    }

    // Kept apart from `MakeGroundedFigure` so that a test can record how the figure behaves with
    // no grounder on it at all.
    void MakeIdleFigure()
    {
        MakeFigure();
        m_Solvers->aim->targetWeight = 0.0f;
        m_Solvers->lookAt->targetWeight = 0.0f;
        m_Solvers->spine->targetWeight = 0.0f;
        m_Solvers->leftHand->targetWeight = 0.0f;
        m_Solvers->rightHand->targetWeight = 0.0f;
        m_Solvers->leftHand->set_RotationTargetWeight(0.0f);
        m_Solvers->rightHand->set_RotationTargetWeight(0.0f);
        m_Solvers->leftFoot->targetWeight = 0.0f;
        m_Solvers->rightFoot->targetWeight = 0.0f;
    }

    MonoBehaviour* m_GrounderBehaviour = nullptr;
    Ref<BipedGrounder> m_Grounder;
    Vector3 m_RestLeftFoot;
    Vector3 m_RestRightFoot;
    Vector3 m_RestPelvis;
    Quaternion m_RestFootRotation;
    Quaternion m_RestSpineRotation;
};

TEST_F(BipedGrounderTest, ANewBipedGrounderHasItsDefaults)
{
    const Ref<BipedGrounder> grounder = managed::New<BipedGrounder>();
    EXPECT_EQ(grounder->weight, 1.0f);
    ASSERT_TRUE(grounder->solver);
    EXPECT_EQ(grounder->solver->stepHeight, 0.5f);
    EXPECT_EQ(grounder->spineBendAmount, 7.0f);
    EXPECT_EQ(grounder->spineBendSpeed, 3.0f);
    EXPECT_EQ(grounder->feet->GetLength(), 2);
    EXPECT_EQ(grounder->animatedFootRotations->GetLength(), 2);
    EXPECT_FALSE(grounder->isInitialized);
    EXPECT_EQ(grounder->lastWeight, 0.0f);
    const Ref<Posing::FullBodyBipedGrounder> fullBody = managed::New<Posing::FullBodyBipedGrounder>();
    EXPECT_EQ(fullBody->spineBendAmount, 2.0f);
    EXPECT_EQ(fullBody->spineBendSpeed, 3.0f);
    EXPECT_EQ(fullBody->spineEffectors->GetLength(), 0);
    EXPECT_EQ(fullBody->feet->GetLength(), 2);
    EXPECT_FALSE(fullBody->groundThisFrame);
}

TEST_F(BipedGrounderTest, EachGrounderCarriesItsMenuLabelAndTheSharedPages)
{
    struct Entry
    {
        const managed::Class* klass;
        const char* label;
    };
    for (const Entry& entry : {Entry{BipedGrounder::StaticClass(), "Grounder Biped"},
                               Entry{Posing::FullBodyBipedGrounder::StaticClass(), "Grounder Full Body Biped"},
                               Entry{Posing::LimbIkGrounder::StaticClass(), "Grounder IK"},
                               Entry{Posing::QuadrupedGrounder::StaticClass(), "Grounder Quadruped"}})
    {
        const managed::CustomAttribute* menu = entry.klass->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
        ASSERT_NE(menu, nullptr) << entry.label;
        EXPECT_STREQ(menu->text, entry.label);
    }
    struct Command
    {
        const char* method;
        const char* label;
    };
    for (const Command& command : {Command{"OpenUserManual", "User Manual"}, Command{"OpenScriptReference", "Scrpt Reference"}})
    {
        // The lookup goes to `GrounderBase` and not to the four classes above, so it is one
        // declaration of each command that is checked here.
        const managed::Method* method = Posing::GrounderBase::StaticClass()->FindMethod(command.method);
        ASSERT_NE(method, nullptr) << command.method;
        const managed::CustomAttribute* label = method->FindAttribute(VeltoEngine::ContextMenu::StaticClass());
        ASSERT_NE(label, nullptr) << command.method;
        EXPECT_STREQ(label->text, command.label);
    }
}

TEST_F(BipedGrounderTest, ItWaitsForTheBipedsLimbSolversThenHooksTheSpineAndTheRightFoot)
{
    MakeGroundedFigure();
    MakeFloor(0.0f);
    // The fixture has already assigned the biped, so it is taken away again before the first
    // frame. Without it the grounder must neither count as initialized nor leave a callback on the
    // spine solver.
    m_Grounder->bipedIk = nullptr;
    Frames(2);
    EXPECT_FALSE(m_Grounder->isInitialized);
    EXPECT_FALSE(m_Solvers->spine->beforeUpdate);

    m_Grounder->bipedIk = m_Component;
    Frame();
    ASSERT_TRUE(m_Grounder->isInitialized);
    EXPECT_EQ((*m_Grounder->feet)[0].Get(), m_Set->leftFoot.Get());
    EXPECT_EQ((*m_Grounder->feet)[1].Get(), m_Set->rightFoot.Get());
    EXPECT_TRUE(m_Grounder->solver->isInitialized);
    EXPECT_EQ(m_Grounder->solver->root.Get(), m_Set->root.Get());
    ASSERT_TRUE(m_Solvers->spine->beforeUpdate);
    // Exactly one callback is expected, because a grounder that hooked itself twice would ground
    // the figure twice in one solve.
    EXPECT_EQ(m_Solvers->spine->beforeUpdate->GetInvocationCount(), 1);
    ASSERT_TRUE(m_Solvers->rightFoot->afterUpdate);
    EXPECT_EQ(m_Solvers->rightFoot->afterUpdate->GetInvocationCount(), 1);
    // The left foot is solved before the right one, so a callback after the right foot already
    // comes after both. That is why the left foot needs no hook of its own.
    EXPECT_FALSE(m_Solvers->leftFoot->afterUpdate);
    EXPECT_FALSE(m_Solvers->rightFoot->beforeUpdate);

    // Destroying the grounder takes both hooks off.
    DestroyObjectImmediate(m_GrounderBehaviour);
    EXPECT_FALSE(m_Solvers->spine->beforeUpdate);
    EXPECT_FALSE(m_Solvers->rightFoot->afterUpdate);
}

TEST_F(BipedGrounderTest, OnFlatGroundAtTheRootsHeightThePoseStaysAsAnimated)
{
    MakeGroundedFigure();
    MakeFloor(0.0f);
    Frames(6);
    ASSERT_TRUE(m_Grounder->isInitialized);
    // Full weights show that the grounder is really driving the feet here. The unchanged pose
    // below is therefore a result of grounding, not of grounding having been skipped.
    EXPECT_EQ(m_Solvers->leftFoot->targetWeight, 1.0f);
    EXPECT_EQ(m_Solvers->rightFoot->targetWeight, 1.0f);
    EXPECT_NEAR(m_Grounder->solver->pelvis->offset.y, 0.0f, 1e-6f);
    EXPECT_NEAR(Vector3::Distance(m_Set->leftFoot->get_position(), m_RestLeftFoot), 0.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Distance(m_Set->rightFoot->get_position(), m_RestRightFoot), 0.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Distance(m_Set->pelvis->get_position(), m_RestPelvis), 0.0f, 1e-6f);
    EXPECT_LT(BipedGrounderAngle(m_Set->leftFoot->get_rotation(), m_RestFootRotation), 0.01f);
    EXPECT_LT(BipedGrounderAngle(m_Set->rightFoot->get_rotation(), m_RestFootRotation), 0.01f);
    EXPECT_EQ(m_Grounder->spineBendOffset.x, 0.0f);
    EXPECT_EQ(m_Grounder->spineBendOffset.z, 0.0f);
    EXPECT_LT(BipedGrounderAngle((*m_Set->spine)[0]->get_rotation(), m_RestSpineRotation), 0.01f);
}

// Feet over a split ground: the foot over the step (or the drop) moves by
// its height, the pelvis goes down with a lowered foot by the weight and
// never up with a raised one (the pelvis lift weight is 0).
TEST_F(BipedGrounderTest, AFootOnAStepRisesAndAFootOverADropLowersItAndThePelvis)
{
    struct Case
    {
        const char* name;
        float leftTop;
        float rightTop;
        float split;
        float leftRise;
        float rightRise;
        float pelvisRise;
    };
    // The split lies between the root and the foot that moves, so the root stays over ground at
    // height 0. With the feet 0.09 to each side, a split of -0.03 puts only the left foot on the
    // 0.1 step, and a split of 0.03 puts only the right foot over the -0.1 drop.
    for (const Case& c : {Case{"step under the left foot", 0.1f, 0.0f, -0.03f, 0.1f, 0.0f, 0.0f},
                          Case{"drop under the right foot", 0.0f, -0.1f, 0.03f, 0.0f, -0.1f, -0.1f}})
    {
        SCOPED_TRACE(c.name);
        // The framework sets the fixture up once per test, not once per case. Tearing it down and
        // setting it up by hand gives the second case a new figure and ground, and leaves one
        // set-up standing for the framework's own final tear-down.
        TearDown();
        SetUp();
        MakeGroundedFigure();
        MakeSplitGround(c.split, c.leftTop, c.rightTop);
        Frames(6);
        const Vector3 left = m_Set->leftFoot->get_position();
        const Vector3 right = m_Set->rightFoot->get_position();
        EXPECT_NEAR(left.y - m_RestLeftFoot.y, c.leftRise, 1e-4f);
        EXPECT_NEAR(right.y - m_RestRightFoot.y, c.rightRise, 1e-4f);
        EXPECT_NEAR(left.x, m_RestLeftFoot.x, 1e-4f);
        EXPECT_NEAR(right.x, m_RestRightFoot.x, 1e-4f);
        EXPECT_NEAR(m_Set->pelvis->get_position().y - m_RestPelvis.y, c.pelvisRise, 1e-5f);
        // Level steps: the feet keep their animated rotation.
        EXPECT_LT(BipedGrounderAngle(m_Set->leftFoot->get_rotation(), m_RestFootRotation), 0.01f);
    }
}

// With a slower pelvis the drop settles over frames: half the remaining
// height each quarter second.
TEST_F(BipedGrounderTest, ThePelvisSettlesOverFramesOnTheClock)
{
    MakeGroundedFigure(0.5f);
    // Speed 2 over a frame of 0.25 seconds covers 2 * 0.25 = 0.5 of the way that is left. Toward a
    // ground 0.2 lower this gives -0.1, then -0.15, then -0.175, getting closer without passing
    // it.
    m_Grounder->solver->pelvisHeightSpeed = 2.0f;
    MakeSplitGround(0.03f, 0.0f, -0.2f);
    std::vector<float> drops;
    for (int i = 0; i < 5; ++i)
    {
        Frame();
        drops.push_back(m_Set->pelvis->get_position().y - m_RestPelvis.y);
    }
    // The first frame has no time to step; then heights -0.1, -0.15,
    // -0.175, -0.1875, times the weight 0.5.
    const std::vector<float> expected = {0.0f, -0.05f, -0.075f, -0.0875f, -0.09375f};
    ASSERT_EQ(drops.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(drops[i], expected[i], 1e-5f) << i;
}

TEST_F(BipedGrounderTest, OnASlopeTheFeetFollowTheGroundAndLieOnIt)
{
    MakeGroundedFigure();
    // Both feet move on a slope, which would also bend the spine. An amount of 0 leaves only the
    // feet and the pelvis to be compared.
    m_Grounder->spineBendAmount = 0.0f;
    MakeSlope(10.0f);
    Frames(6);
    // Each foot stands 0.09 to the side of the root, where the slope has climbed or fallen by
    // tan(10 degrees) * 0.09 = 0.1763 * 0.09, or about 0.0159. The left foot sinks by that much,
    // the right one rises by it, and the pelvis follows the lower foot.
    const float rise = std::tan(10.0f * 0.017453292f) * 0.09f;
    EXPECT_NEAR(m_Set->leftFoot->get_position().y - m_RestLeftFoot.y, -rise, 1e-4f);
    EXPECT_NEAR(m_Set->rightFoot->get_position().y - m_RestRightFoot.y, rise, 1e-4f);
    EXPECT_NEAR(m_Set->pelvis->get_position().y - m_RestPelvis.y, -rise, 1e-5f);
    // Turning the up axis by 10 degrees about z gives about (-0.174, 0.985, 0), the direction a
    // foot lying flat on this slope must have as its own up.
    const Vector3 normal = Quaternion::Euler(0.0f, 0.0f, 10.0f) * Vector3::get_up();
    for (const Ref<Transform>& foot : {m_Set->leftFoot, m_Set->rightFoot})
        EXPECT_NEAR(Vector3::Angle(foot->get_up(), normal), 0.0f, 0.05f);
}

TEST_F(BipedGrounderTest, TheSpineBendsTowardAMovedFootAndTheArmsKeepTheirWorldRotation)
{
    MakeGroundedFigure();
    MakeSplitGround(-0.03f, 0.1f, 0.0f);
    const Quaternion restArm = m_Set->leftUpperArm->get_rotation();
    Frames(3);
    // The left foot straight to the side of the root: half its front
    // factor, 0.09 across times its 0.1 move, times 7, smoothed by 0.75 a
    // frame from the first grounding on.
    const float target = -0.09f * 0.1f * 0.5f * 7.0f;
    // The target is -0.09 * 0.1 * 0.5 * 7 = -0.0315. Three frames give only two smoothing steps,
    // because the first one has no elapsed time. Each step leaves a quarter of the remaining way,
    // so 1 - 0.0625 = 0.9375 of the target is reached, about -0.0295.
    EXPECT_NEAR(m_Grounder->spineBendOffset.x, target * (1.0f - 0.25f * 0.25f), 1e-4f);
    EXPECT_NEAR(m_Grounder->spineBendOffset.z, 0.0f, 1e-5f);
    EXPECT_GT(BipedGrounderAngle((*m_Set->spine)[0]->get_rotation(), m_RestSpineRotation), 1.0f);
    // The spine has turned by more than a degree, and the arm would have been carried along with
    // it. An unchanged world rotation shows that the arm is turned back after the bend.
    EXPECT_LT(BipedGrounderAngle(m_Set->leftUpperArm->get_rotation(), restArm), 0.01f);
}

TEST_F(BipedGrounderTest, WeightZeroFromTheStartLeavesThePoseAsWithoutAGrounder)
{
    MakeIdleFigure();
    MakeSplitGround(0.03f, 0.0f, -0.1f);
    Frames(3);
    // The reference pose is taken after the same number of frames on the same split ground, so the
    // grounder added below is the one difference between the two records.
    const ChainPoseRecord ungrounded = FigurePose();
    Ref<BipedGrounder> grounder = AddKitComponent<BipedGrounder>(*m_Owner);
    grounder->bipedIk = m_Component;
    grounder->weight = 0.0f;
    UseTestGround(*grounder->solver);
    Frames(3);
    // A weight that has been 0 from the start stops the grounder before its set-up, so no hook is
    // installed either.
    EXPECT_FALSE(grounder->isInitialized);
    EXPECT_TRUE(FigurePose().SameBitsAs(ungrounded));
}

TEST_F(BipedGrounderTest, DroppingTheWeightToZeroReleasesTheFeetOnceThenLeavesThem)
{
    MakeGroundedFigure(0.5f);
    MakeSplitGround(0.03f, 0.0f, -0.1f);
    Frames(3);
    EXPECT_EQ(m_Solvers->leftFoot->targetWeight, 0.5f);
    EXPECT_EQ(m_Grounder->lastWeight, 0.5f);

    m_Grounder->weight = 0.0f;
    // The last weight is still 0.5 when this frame begins, and that is how the grounder knows it
    // has feet to let go. It writes 0 to both and remembers 0, which marks the release as done.
    Frame();
    EXPECT_EQ(m_Solvers->leftFoot->targetWeight, 0.0f);
    EXPECT_EQ(m_Solvers->rightFoot->targetWeight, 0.0f);
    EXPECT_EQ(m_Grounder->lastWeight, 0.0f);

    // This stands for another user of the foot solver setting its weight. Had the release been
    // repeated in each frame, the 0.7 would be back at 0 after the next one.
    m_Solvers->leftFoot->targetWeight = 0.7f;
    Frames(2);
    EXPECT_EQ(m_Solvers->leftFoot->targetWeight, 0.7f);
}

TEST_F(BipedGrounderTest, ADisabledGrounderLetsGoOfTheFeetAndGroundsNoMore)
{
    MakeGroundedFigure();
    MakeSplitGround(0.03f, 0.0f, -0.1f);
    Frames(3);
    static int groundings = 0;
    // A static local can be counted up by a lambda that captures nothing. It outlives the test, so
    // it is set back by hand in case the test runs more than once in one process.
    groundings = 0;
    m_Grounder->afterGrounding = Posing::GrounderEventHandler::Create([] { ++groundings; });
    Frame();
    EXPECT_EQ(groundings, 1);

    m_Grounder->set_enabled(false);
    // No frame runs between the disabling and these checks, so the feet must be let go by the
    // disabling itself and not by a later update.
    EXPECT_EQ(m_Solvers->leftFoot->targetWeight, 0.0f);
    EXPECT_EQ(m_Solvers->rightFoot->targetWeight, 0.0f);
    Frames(2);
    EXPECT_EQ(groundings, 1);
    EXPECT_EQ(m_Solvers->rightFoot->targetWeight, 0.0f);
    // Still hooked: enabling it again grounds again.
    m_Grounder->set_enabled(true);
    Frame();
    EXPECT_EQ(groundings, 2);
    EXPECT_EQ(m_Solvers->rightFoot->targetWeight, 1.0f);
}

TEST_F(BipedGrounderTest, ASpineOfOneBoneIsNeverGrounded)
{
    MakeGroundedFigure();
    MakeSplitGround(0.03f, 0.0f, -0.1f);
    // The biped solves a spine of one bone not at all, so the hook before
    // it never fires.
    Ref<Posing::TransformArray> spine = managed::NewArray<Ref<Transform>>(1);
    (*spine)[0] = (*m_Set->spine)[0];
    // The one-bone array goes in before the first frame, so the solvers are bound to it from the
    // start.
    m_Set->spine = spine;
    static int s_OneBoneGroundings = 0;
    s_OneBoneGroundings = 0;
    m_Grounder->beforeGrounding = Posing::GrounderEventHandler::Create([] { ++s_OneBoneGroundings; });
    Frames(4);
    // Set-up and grounding are separate steps: the grounder initializes itself in the frame, but
    // grounds only when the spine solver calls its hook. Here the first happens and the second
    // does not, so the last weight also stays at 0.
    EXPECT_TRUE(m_Grounder->isInitialized);
    EXPECT_EQ(s_OneBoneGroundings, 0);
    EXPECT_EQ(m_Grounder->lastWeight, 0.0f);
    EXPECT_NEAR(m_Set->pelvis->get_position().y, m_RestPelvis.y, 1e-6f);
}
// A grounding solver set up outside play stays unset, so its legs carry no
// targets: the grounder then hands nothing to the IK rather than pulling the
// feet to the world origin.
TEST_F(BipedGrounderTest, AGroundingSolverLeftUnsetHandsNothingToTheIk)
{
    MakeGroundedFigure();
    MakeSplitGround(0.03f, 0.0f, -0.1f);
    SetIsWorldPlaying(false);
    Frame();
    // Play is switched back on before the assertions, since a failed ASSERT leaves the test at
    // once and would otherwise leave the world marked as not playing.
    SetIsWorldPlaying(true);
    ASSERT_TRUE(m_Grounder->isInitialized);
    ASSERT_FALSE(m_Grounder->solver->isInitialized);
    Frames(3);
    EXPECT_EQ(m_Solvers->leftFoot->targetWeight, 0.0f);
    EXPECT_EQ(m_Solvers->rightFoot->targetWeight, 0.0f);
    EXPECT_NEAR(Vector3::Distance(m_Set->rightFoot->get_position(), m_RestRightFoot), 0.0f, 1e-6f);
    EXPECT_NEAR(Vector3::Distance(m_Set->pelvis->get_position(), m_RestPelvis), 0.0f, 1e-6f);
}

// The grounding solver's own set-up checks speak for the grounder: with no
// ground layer it warns once, with the figure's root as context.
TEST_F(BipedGrounderTest, AGrounderWithoutAGroundLayerWarnsOnceThroughItsSolver)
{
    MakeGroundedFigure();
    MakeFloor(0.0f);
    m_Grounder->solver->groundLayers = 0;
    LogCapture capture;
    Frames(3);
    std::vector<std::string> warnings;
    for (const LoggedRecord& record : capture.records)
        if (record.type == kLogTypeWarning)
            warnings.push_back(record.message.c_str());
    // Comparing the whole list checks text and count together: three frames with the fault present
    // must still give a single entry.
    EXPECT_EQ(warnings, std::vector<std::string>{Posing::KitTexts::kGroundingNoGroundLayers});
    EXPECT_NEAR(Vector3::Distance(m_Set->pelvis->get_position(), m_RestPelvis), 0.0f, 1e-6f);
}
// The app re-solves a figure right after it changed it: the pelvis starts
// each grounding from the animated pose, so the offset never adds up.
TEST_F(BipedGrounderTest, ReSolvingInTheSameFrameLeavesThePoseAsTheFirstSolveDid)
{
    MakeGroundedFigure();
    MakeSplitGround(0.03f, 0.0f, -0.1f);
    Frames(4);
    const ChainPoseRecord once = FigurePose();
    m_Component->UpdateSolver();
    m_Component->UpdateSolver();
    const ChainPoseRecord thrice = FigurePose();
    ASSERT_EQ(once.positions.size(), thrice.positions.size());
    for (size_t i = 0; i < once.positions.size(); ++i)
        EXPECT_NEAR(Vector3::Distance(once.positions[i], thrice.positions[i]), 0.0f, 1e-5f) << i;
    // Three solves have run in this frame. Had each one lowered the pelvis from where the last had
    // left it, the drop would have grown toward -0.3 instead of staying at -0.1.
    EXPECT_NEAR(m_Set->pelvis->get_position().y - m_RestPelvis.y, -0.1f, 1e-5f);
}
} // namespace
} // namespace posingtest

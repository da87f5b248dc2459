/*
 * Runs the limb and quadruped grounders on simple figures over box-shaped ground and checks where
 * feet, pelvis, spine and head end up. A fixture builds the figure and hands its leg components to
 * the grounder, the test adds ground and settings, and running frames lets the grounder set itself
 * up, hook the leg solvers and give them goals. Callbacks that capture nothing report through
 * file-level statics, which the Make functions reset and point at the current figure, so these
 * must run before the frames. Tests with several cases rebuild the whole scene for each one.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Posing/Components/FabrikRootComponent.h"
#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Components/LookAtIkComponent.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/Grounding/LimbIkGrounder.h"
#include "App/Posing/Grounding/QuadrupedGrounder.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Solvers/ThreeBoneSolver.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::IkSolverComponent;
using Posing::LimbIkGrounder;
using Posing::QuadrupedGrounder;
using Posing::TrigonometricIkComponent;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// Radians in one degree. Multiplying turns degrees into radians, and dividing turns the result of
// atan2 back into degrees.
constexpr float kLegDegrees = 0.017453292f;

// Keeps the warnings in the order they were logged and drops other kinds of record, so that a test
// can compare the whole list and catch an extra warning as well as a missing one.
std::vector<std::string> LegGrounderWarnings(const LogCapture& capture)
{
    std::vector<std::string> texts;
    for (const LoggedRecord& record : capture.records)
        if (record.type == kLogTypeWarning)
            texts.push_back(record.message.c_str());
    return texts;
}

// A leg: hip, knee (a little ahead, so the leg bends forward) and foot
// 0.1 above the ground under a hip, its "Trigonometric IK" on an object of
// its own under the figure, with no goal until a grounder gives one.
struct TestLeg
{
    Ref<TrigonometricIkComponent> component;
    Ref<Transform> hip;
    Ref<Transform> knee;
    Ref<Transform> foot;
};

class LegGrounderTest : public GrounderTest
{
protected:
    // The knee is set halfway in height between hip and foot: a hip at 0.9 gives (0.9 + 0.1) * 0.5
    // = 0.5, and a hip at 0.6 gives 0.35. The positions are world positions, although each joint
    // is a child of the one above it.
    TestLeg MakeLeg(GameObject& figure, GameObject& hipParent, const Vector3f& hip)
    {
        TestLeg leg;
        GameObject& hipObject = MakeGameObject("Hip", &hipParent, hip);
        GameObject& kneeObject = MakeGameObject("Knee", &hipObject, Vector3f(hip.x, (hip.y + 0.1f) * 0.5f, hip.z + 0.05f));
        GameObject& footObject = MakeGameObject("Foot", &kneeObject, Vector3f(hip.x, 0.1f, hip.z));
        leg.hip = TransformShell(hipObject);
        leg.knee = TransformShell(kneeObject);
        leg.foot = TransformShell(footObject);
        GameObject& holder = MakeGameObject("LegIk", &figure);
        leg.component = AddKitComponent<TrigonometricIkComponent>(holder);
        leg.component->solver->SetBones(leg.hip.Get(), leg.knee.Get(), leg.foot.Get(), TransformShell(figure).Get());
        // Both weights start at zero, so a foot that moves or turns in a test does so because the
        // grounder raised them.
        leg.component->solver->targetWeight = 0.0f;
        leg.component->solver->set_RotationTargetWeight(0.0f);
        return leg;
    }
    // The array keeps the order of the legs. The tests rely on it when they match the grounder's
    // feet to the legs by index.
    static Ref<Posing::IkSolverComponentArray> Components(const std::vector<TestLeg>& legs)
    {
        Ref<Posing::IkSolverComponentArray> array = managed::NewArray<Ref<IkSolverComponent>>(static_cast<int32_t>(legs.size()));
        for (size_t i = 0; i < legs.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = legs[i].component;
        return array;
    }
    // Ground below z = split at backTop, beyond it at frontTop.
    void MakeFrontBackGround(float split, float backTop, float frontTop)
    {
        // Both boxes are 20 deep and centred 10 to either side of the split, so they meet there
        // without a gap. A split of 0.25 gives ground from -19.75 to 0.25 and from 0.25 to 20.25.
        MakeGroundBox("Back", 0.0f, backTop, split - 10.0f, Vector3f(20.0f, 1.0f, 20.0f));
        MakeGroundBox("Front", 0.0f, frontTop, split + 10.0f, Vector3f(20.0f, 1.0f, 20.0f));
    }
    // A wide box turned by degrees about x whose top passes through the
    // origin: positive degrees fall toward +z, negative rise.
    void MakeSlopeAboutX(float degrees)
    {
        // The top face lies 0.5 from the centre along its own normal, which is 0.5 / cos(degrees)
        // measured straight up. For 30 degrees the centre goes to -0.577. MakeGroundBox takes the
        // top of the unturned box, so half the thickness is added back, giving -0.077.
        const float centreY = -0.5f / std::cos(degrees * kLegDegrees);
        MakeGroundBox("Slope", 0.0f, centreY + 0.5f, 0.0f, Vector3f(6.0f, 1.0f, 6.0f), Vector3f(degrees, 0.0f, 0.0f));
    }
};

// --- the limb-IK grounder ---

struct LimbLegRecord
{
    // One entry is added for each leg solved, holding the grounder's count at that moment.
    std::vector<int> solvedCounts;
    // Starts at -1, which no angle can be, so the check for zero fails if the callback never
    // measured anything.
    float secondLegFootTilt = -1.0f;
    int groundings = 0;
};
LimbLegRecord s_LimbLegs;
// Plain pointers that own nothing. They are good only while the figure last built by MakeTripod is
// alive, and the next call replaces them.
LimbIkGrounder* s_LimbGrounder = nullptr;
Transform* s_LimbFirstFoot = nullptr;

class LimbIkGrounderTest : public LegGrounderTest
{
protected:
    // A body on three legs around the origin, the pelvis 0.9 up, the
    // grounder on the body.
    void MakeTripod()
    {
        m_Body = &MakeGameObject("Body");
        GameObject& pelvis = MakeGameObject("Pelvis", m_Body, Vector3f(0.0f, 0.9f, 0.0f));
        m_Pelvis = TransformShell(pelvis);
        // Legs 0 and 1 stand behind the root at z = -0.2 and leg 2 ahead at z = 0.25. Tests choose
        // a split between these values to put the third foot alone on other ground.
        m_Legs = {MakeLeg(*m_Body, pelvis, Vector3f(-0.2f, 0.9f, -0.2f)), MakeLeg(*m_Body, pelvis, Vector3f(0.2f, 0.9f, -0.2f)),
                  MakeLeg(*m_Body, pelvis, Vector3f(0.0f, 0.9f, 0.25f))};
        m_GrounderBehaviour = &AddScript(*m_Body, LimbIkGrounder::StaticClass());
        m_Grounder = managed::Cast<LimbIkGrounder>(m_GrounderBehaviour->GetInstance().Get());
        m_Grounder->legComponents = Components(m_Legs);
        m_Grounder->pelvis = m_Pelvis;
        // The solver needs the test ground before the first frame, since that frame already
        // grounds the feet.
        UseTestGround(*m_Grounder->solver);
        s_LimbLegs = LimbLegRecord();
        s_LimbGrounder = m_Grounder.Get();
        s_LimbFirstFoot = m_Legs[0].foot.Get();
        m_Grounder->afterGrounding = Posing::GrounderEventHandler::Create([] { ++s_LimbLegs.groundings; });
        // Taken before a frame has run, so later pelvis heights are measured against the untouched
        // pose.
        m_RestPelvis = m_Pelvis->get_position();
    }

    GameObject* m_Body = nullptr;
    Ref<Transform> m_Pelvis;
    std::vector<TestLeg> m_Legs;
    // The engine-side behaviour is kept beside its managed instance because destroying it is how a
    // test takes the grounder away.
    MonoBehaviour* m_GrounderBehaviour = nullptr;
    Ref<LimbIkGrounder> m_Grounder;
    Vector3 m_RestPelvis;
};

TEST_F(LimbIkGrounderTest, ItHooksEveryLegSolverAndFindsEachFootAtTheLastPoint)
{
    MakeTripod();
    MakeFloor(0.0f);
    Frame();
    ASSERT_TRUE(m_Grounder->isInitialized);
    ASSERT_EQ(m_Grounder->feet->GetLength(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ((*m_Grounder->feet)[i].Get(), m_Legs[i].foot.Get()) << i;
        Posing::IkSolverBase& solver = *m_Legs[i].component->solver;
        ASSERT_TRUE(solver.beforeUpdate) << i;
        ASSERT_TRUE(solver.afterUpdate) << i;
        // A count of one shows that set-up added its handler once and not once per leg or foot.
        EXPECT_EQ(solver.beforeUpdate->GetInvocationCount(), 1);
        EXPECT_EQ(solver.afterUpdate->GetInvocationCount(), 1);
    }
    EXPECT_EQ(m_Grounder->solver->root.Get(), TransformShell(*m_Body).Get());

    // Removing the last handler leaves the delegate null, so the checks below find a hook that was
    // left behind. A leftover one would call into a destroyed grounder.
    DestroyObjectImmediate(m_GrounderBehaviour);
    for (const TestLeg& leg : m_Legs)
    {
        EXPECT_FALSE(leg.component->solver->beforeUpdate);
        EXPECT_FALSE(leg.component->solver->afterUpdate);
    }
}

// Three leg solvers call the hooks each frame: one grounding, and the feet
// turn only when the third leg has solved.
TEST_F(LimbIkGrounderTest, ThreeLegsAreGroundedOnceAFrameAndTheFeetTurnAfterTheLastLeg)
{
    MakeTripod();
    MakeSlopeAboutX(-10.0f);
    // This frame lets the grounder add its own hooks first. The handlers combined below then run
    // after them and see solvedLegCount already raised for the leg just solved.
    Frame();
    for (int i = 0; i < 3; ++i)
    {
        Posing::IkSolverBase& solver = *m_Legs[i].component->solver;
        solver.afterUpdate = Posing::SolverUpdateHandler::Combine(
            solver.afterUpdate.Get(), Posing::SolverUpdateHandler::Create(
                                          []
                                          {
                                              s_LimbLegs.solvedCounts.push_back(s_LimbGrounder->solvedLegCount);
                                              // The tilt is read after the second leg, the last
                                              // moment at which no foot may have turned yet.
                                              if (s_LimbGrounder->solvedLegCount == 2)
                                                  s_LimbLegs.secondLegFootTilt =
                                                      Quaternion::Angle(s_LimbFirstFoot->get_rotation(), Quaternion::get_identity());
                                          })
                                          .Get());
    }
    // The set-up frame has grounded already, so the groundings are counted from here.
    const int before = s_LimbLegs.groundings;
    Frames(3);
    EXPECT_EQ(s_LimbLegs.groundings - before, 3);
    // Three frames with three legs give nine entries. The count starts again at 1 in each frame;
    // without that the fourth entry would be 4.
    EXPECT_EQ(s_LimbLegs.solvedCounts, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
    // After the second leg the first foot is still as animated; after the
    // third every foot lies on the slope.
    EXPECT_NEAR(s_LimbLegs.secondLegFootTilt, 0.0f, 0.01f);
    // The feet were made without a rotation, so lying on the slope means having exactly the
    // slope's turn of -10 degrees about x.
    for (const TestLeg& leg : m_Legs)
        EXPECT_NEAR(Quaternion::Angle(leg.foot->get_rotation(), Quaternion::Euler(-10.0f, 0.0f, 0.0f)), 0.0f, 0.05f);
}

TEST_F(LimbIkGrounderTest, AFootOverADropLowersItAndThePelvis)
{
    MakeTripod();
    // The third leg stands ahead of the root, over ground 0.1 lower.
    MakeFrontBackGround(0.1f, 0.0f, -0.1f);
    // The feet start 0.1 above the ground level under the root. The third foot has to go from 0.1
    // to 0.0 to stand as high over the lower ground as it did before.
    const Vector3 front = m_Legs[2].foot->get_position();
    const Vector3 back = m_Legs[0].foot->get_position();
    Frames(4);
    EXPECT_NEAR(m_Legs[2].foot->get_position().y - front.y, -0.1f, 1e-5f);
    EXPECT_NEAR(m_Legs[0].foot->get_position().y - back.y, 0.0f, 1e-5f);
    // The pelvis goes down by the whole drop so that the lowest foot can be reached, while the
    // hind feet keep their height because their legs bend.
    EXPECT_NEAR(m_Pelvis->get_position().y - m_RestPelvis.y, -0.1f, 1e-6f);
    // The leg was built with a target weight of zero, so the full weight was set by the grounder.
    EXPECT_EQ(m_Legs[2].component->solver->targetWeight, 1.0f);
}

TEST_F(LimbIkGrounderTest, TheCharacterRootTiltsTowardTheFeetOnlyWithATiltWeight)
{
    struct Case
    {
        const char* name;
        float tiltWeight;
        bool tilts;
    };
    for (const Case& c : {Case{"no tilt weight", 0.0f, false}, Case{"full tilt weight", 1.0f, true}})
    {
        SCOPED_TRACE(c.name);
        // The test framework sets the fixture up once per test, not once per case. Tearing down
        // and setting up here gives each case an empty scene, and the framework's own tear-down
        // closes the last one.
        TearDown();
        SetUp();
        MakeTripod();
        GameObject& rootObject = MakeGameObject("CharacterRoot");
        m_Grounder->characterRoot = TransformShell(rootObject);
        m_Grounder->rootTiltWeight = c.tiltWeight;
        MakeSlopeAboutX(-10.0f);
        Frames(6);
        // The root object was made without a rotation, so its angle to identity is the tilt
        // itself.
        const float angle = Quaternion::Angle(m_Grounder->characterRoot->get_rotation(), Quaternion::get_identity());
        // With a weight the test asks for more than one degree, not for the slope's ten. Without a
        // weight the rotation must not be touched at all, hence the exact zero.
        if (c.tilts)
            EXPECT_GT(angle, 1.0f);
        else
            EXPECT_EQ(angle, 0.0f);
        EXPECT_LE(angle, 45.0f);
    }
}

// Components that are not one chain ending in a foot are refused, each with
// its own warning, and the grounder stays unset.
TEST_F(LimbIkGrounderTest, ALegComponentOfARefusedKindWarnsAndKeepsTheGrounderUnset)
{
    struct Case
    {
        const char* name;
        const managed::Class* klass;
        const char* warning;
    };
    // Each case pairs a component class with the text meant for that class, so a grounder that
    // gave one common warning for all three would fail.
    for (const Case& c : {Case{"full body", Posing::FullBodyBipedIkComponent::StaticClass(), Posing::KitTexts::kGrounderLegIsFullBody},
                          Case{"FABRIK root", Posing::FabrikRootComponent::StaticClass(), Posing::KitTexts::kGrounderLegIsFabrikRoot},
                          Case{"look at", Posing::LookAtIkComponent::StaticClass(), Posing::KitTexts::kGrounderLegIsLookAt}})
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeTripod();
        // The refused component gets an object of its own under the body, and only the entry in
        // the grounder's list is swapped. Legs 0 and 2 stay good, so one bad entry is enough to
        // stop set-up.
        GameObject& holder = MakeGameObject("Refused", m_Body);
        MonoBehaviour& refused = AddScript(holder, c.klass);
        (*m_Grounder->legComponents)[1] = managed::Cast<IkSolverComponent>(refused.GetInstance().Get());
        // The refused component's own set-up warns at the first frame; the
        // grounder's warning is the first of the next.
        Frame();
        // The component's own warning has set the once-only flag. Unless it is cleared, the
        // grounder's warning would be swallowed and the captured list would be empty.
        Posing::testing::ResetWarningShown();
        LogCapture capture;
        // Set-up is refused in both frames, yet one warning is expected, since the flag silences
        // the repeat.
        Frames(2);
        EXPECT_FALSE(m_Grounder->isInitialized);
        EXPECT_EQ(LegGrounderWarnings(capture), std::vector<std::string>{c.warning});
    }
}

TEST_F(LimbIkGrounderTest, AMissingPelvisOrLegKeepsTheGrounderUnsetSilently)
{
    MakeTripod();
    MakeFloor(0.0f);
    LogCapture capture;
    m_Grounder->pelvis = nullptr;
    Frames(2);
    EXPECT_FALSE(m_Grounder->isInitialized);
    // The pelvis is put back so that the missing leg is the sole reason for the second refusal.
    m_Grounder->pelvis = m_Pelvis;
    (*m_Grounder->legComponents)[2] = nullptr;
    Frames(2);
    EXPECT_FALSE(m_Grounder->isInitialized);
    // The capture has been open since before the first gap, so this covers both halves of the
    // test.
    EXPECT_TRUE(LegGrounderWarnings(capture).empty());
}

// --- the quadruped grounder ---

struct QuadrupedRecord
{
    // Rewritten at each grounding, so after several frames it holds the moves of the last one, in
    // the order of the grounder's feet.
    std::vector<Vector3> targetMoves;
    Vector3 frontBefore;
};
QuadrupedRecord s_Quadruped;
QuadrupedGrounder* s_QuadrupedGrounder = nullptr;

class QuadrupedGrounderTest : public LegGrounderTest
{
protected:
    // A four-legged body over the origin: the pelvis 0.6 up at z = -0.5,
    // the front spine bone at z = 0.5, the head above and ahead of it, the
    // hind legs under the pelvis and the fore legs under the front spine
    // bone, the grounder on the body and the character root an object of
    // its own.
    void MakeQuadruped(int hindLegs = 2)
    {
        m_Body = &MakeGameObject("Body");
        GameObject& pelvis = MakeGameObject("Pelvis", m_Body, Vector3f(0.0f, 0.6f, -0.5f));
        GameObject& front = MakeGameObject("FrontSpine", &pelvis, Vector3f(0.0f, 0.6f, 0.5f));
        GameObject& head = MakeGameObject("Head", &front, Vector3f(0.0f, 0.8f, 0.8f));
        m_Pelvis = TransformShell(pelvis);
        m_Front = TransformShell(front);
        m_Head = TransformShell(head);
        // The first two values place the pair of hind legs. A third leg goes on the middle line at
        // z = -0.7, behind the pair. There are three values, so hindLegs must not be greater than
        // 3.
        const float hindX[] = {-0.2f, 0.2f, 0.0f};
        m_Hind.clear();
        for (int i = 0; i < hindLegs; ++i)
            m_Hind.push_back(MakeLeg(*m_Body, pelvis, Vector3f(hindX[i], 0.6f, i < 2 ? -0.5f : -0.7f)));
        // The fore legs hang from the front spine bone, itself a child of the pelvis, so a turn of
        // the pelvis carries them along.
        m_Fore = {MakeLeg(*m_Body, front, Vector3f(-0.2f, 0.6f, 0.5f)), MakeLeg(*m_Body, front, Vector3f(0.2f, 0.6f, 0.5f))};
        GameObject& rootObject = MakeGameObject("CharacterRoot");
        m_GrounderBehaviour = &AddScript(*m_Body, QuadrupedGrounder::StaticClass());
        m_Grounder = managed::Cast<QuadrupedGrounder>(m_GrounderBehaviour->GetInstance().Get());
        m_Grounder->characterRoot = TransformShell(rootObject);
        m_Grounder->pelvis = m_Pelvis;
        m_Grounder->frontSpineBone = m_Front;
        m_Grounder->head = m_Head;
        m_Grounder->hindLegComponents = Components(m_Hind);
        m_Grounder->foreLegComponents = Components(m_Fore);
        UseTestGround(*m_Grounder->solver);
        // Hind and fore legs are grounded by separate solvers, and each of them has to be given
        // the test ground.
        UseTestGround(*m_Grounder->forelegSolver);
        s_Quadruped = QuadrupedRecord();
        s_QuadrupedGrounder = m_Grounder.Get();
    }
    // Each foot's goal less the foot's position, at every grounding.
    void RecordTargetMoves()
    {
        // The difference is taken when the goals have just been set. A foot at 0.1 with its goal
        // at -0.1 gives -0.2; once the leg had solved, the foot would be at its goal and the
        // difference would be lost.
        m_Grounder->afterGrounding = Posing::GrounderEventHandler::Create(
            []
            {
                s_Quadruped.targetMoves.clear();
                for (int32_t i = 0; i < s_QuadrupedGrounder->feet->GetLength(); ++i)
                {
                    const Posing::QuadrupedFoot& foot = (*s_QuadrupedGrounder->feet)[i];
                    s_Quadruped.targetMoves.push_back(foot.solver->targetPosition - foot.transform->get_position());
                }
            });
    }

    GameObject* m_Body = nullptr;
    Ref<Transform> m_Pelvis;
    Ref<Transform> m_Front;
    Ref<Transform> m_Head;
    std::vector<TestLeg> m_Hind;
    std::vector<TestLeg> m_Fore;
    MonoBehaviour* m_GrounderBehaviour = nullptr;
    Ref<QuadrupedGrounder> m_Grounder;
};

TEST_F(QuadrupedGrounderTest, ANewQuadrupedGrounderHasItsDefaults)
{
    const Ref<QuadrupedGrounder> grounder = managed::New<QuadrupedGrounder>();
    ASSERT_TRUE(grounder->forelegSolver);
    // The two solvers must be different objects, because each holds a root and a set of legs of
    // its own.
    EXPECT_NE(grounder->forelegSolver.Get(), grounder->solver.Get());
    EXPECT_EQ(grounder->bodyPitchWeight, 0.5f);
    EXPECT_EQ(grounder->bodyPitchMin, -25.0f);
    EXPECT_EQ(grounder->bodyPitchMax, 45.0f);
    EXPECT_EQ(grounder->bodyPitchSpeed, 5.0f);
    EXPECT_EQ(grounder->hindFootReach, 0.5f);
    EXPECT_EQ(grounder->foreFootReach, 0.5f);
    EXPECT_EQ(grounder->headRotationKeep, 0.5f);
    // The list of feet starts empty rather than null, so its length can be read before set-up.
    EXPECT_EQ(grounder->feet->GetLength(), 0);
    const Ref<LimbIkGrounder> limb = managed::New<LimbIkGrounder>();
    EXPECT_EQ(limb->rootTiltWeight, 0.0f);
    EXPECT_EQ(limb->rootTiltSpeed, 5.0f);
    EXPECT_EQ(limb->rootTiltLimit, 45.0f);
    EXPECT_EQ(limb->feet->GetLength(), 0);
}

TEST_F(QuadrupedGrounderTest, OnFlatGroundThePitchIsZeroAndTheForefeetRootLiesLevel)
{
    MakeQuadruped();
    MakeFloor(0.0f);
    Frames(4);
    ASSERT_TRUE(m_Grounder->isInitialized);
    ASSERT_TRUE(m_Grounder->forefeetRoot);
    // The forefeet root was not made by the test: the grounder creates it during set-up and puts
    // it under the body, where it serves as the root of the fore solver.
    EXPECT_EQ(m_Grounder->forefeetRoot->get_parent().Get(), TransformShell(*m_Body).Get());
    EXPECT_EQ(m_Grounder->forelegSolver->root.Get(), m_Grounder->forefeetRoot.Get());
    EXPECT_EQ(m_Grounder->solver->root.Get(), TransformShell(*m_Body).Get());
    // The fore feet's centre (0, 0.1, 0.5) laid onto the level plane at its
    // own distance.
    const Vector3 root = m_Grounder->forefeetRoot->get_position();
    EXPECT_NEAR(root.x, 0.0f, 1e-6f);
    EXPECT_NEAR(root.y, 0.0f, 1e-6f);
    // The centre lies sqrt(0.1 * 0.1 + 0.5 * 0.5) = sqrt(0.26), about 0.51, from the body's
    // origin. Laying it level keeps that length, so z comes out a little more than 0.5.
    EXPECT_NEAR(root.z, std::sqrt(0.26f), 1e-6f);
    EXPECT_EQ(m_Grounder->bodyPitch, 0.0f);
    EXPECT_NEAR(Quaternion::Angle(m_Grounder->characterRoot->get_rotation(), Quaternion::get_identity()), 0.0f, 0.01f);
    EXPECT_NEAR(m_Front->get_position().y, 0.6f, 1e-5f);
}

// A slope rising toward the front by 30 degrees: half of it with the
// default weight, never more than the largest pitch.
TEST_F(QuadrupedGrounderTest, ASlopeRisingAheadPitchesTheBodyByItsWeightWithinTheLimit)
{
    struct Case
    {
        const char* name;
        float pitchMax;
        float pitch;
    };
    // Both cases use the same 30 degree slope. The default weight of 0.5 gives 15 degrees, which a
    // limit of 45 lets through and a limit of 10 cuts to 10.
    for (const Case& c : {Case{"within the limit", 45.0f, 15.0f}, Case{"at the limit", 10.0f, 10.0f}})
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeQuadruped();
        m_Grounder->bodyPitchMax = c.pitchMax;
        MakeSlopeAboutX(-30.0f);
        Frames(5);
        EXPECT_NEAR(m_Grounder->bodyPitch, c.pitch, 1e-3f);
        const Vector3 forward = m_Grounder->characterRoot->get_forward();
        // The pitch is read from the root's forward direction as well as from the field, which
        // shows that the value was applied. A positive angle means that the front points up.
        EXPECT_NEAR(std::atan2(forward.y, forward.z) / kLegDegrees, c.pitch, 1e-2f);
        EXPECT_TRUE(m_Grounder->solver->followRootUp);
        EXPECT_TRUE(m_Grounder->forelegSolver->followRootUp);
    }
}

// The spine turns at the pelvis toward the front's ground: a drop under the
// fore feet lowers the front by it, a rise does not lift it.
TEST_F(QuadrupedGrounderTest, TheForelegsCanOnlyLowerTheFront)
{
    // The front bone is 1 ahead of the pelvis. With the ground 0.2 lower the spine aims along
    // (-0.2, 1), whose length is sqrt(1.04), and the bone keeps its distance of 1. The front
    // therefore sinks by 0.2 / 1.0198 = 0.196, to about 0.404, and not by the full 0.2.
    struct Case
    {
        const char* name;
        float frontTop;
        float liftWeight;
        float frontY;
    };
    // With the lift weight the fore solver's pelvis rises over the rise.
    for (const Case& c : {Case{"drop ahead", -0.2f, 0.0f, 0.6f - 0.2f / std::sqrt(1.04f)}, Case{"rise ahead", 0.2f, 1.0f, 0.6f}})
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeQuadruped();
        // Without body pitch the root stays level, and a change in the front's height comes from
        // the spine alone.
        m_Grounder->bodyPitchWeight = 0.0f;
        m_Grounder->forelegSolver->pelvisLiftWeight = c.liftWeight;
        MakeFrontBackGround(0.25f, 0.0f, c.frontTop);
        Frames(4);
        // In the rise case the fore solver's own pelvis must have gone up. This shows that there
        // was a lift to hold back, so a front that stays at 0.6 is not just a solver that did
        // nothing.
        if (c.frontTop < 0.0f)
            EXPECT_NEAR(m_Grounder->forelegSolver->pelvis->height, c.frontTop, 1e-5f);
        else
            EXPECT_GT(m_Grounder->forelegSolver->pelvis->height, 0.1f);
        EXPECT_NEAR(m_Front->get_position().y, c.frontY, 1e-4f);
    }
}

TEST_F(QuadrupedGrounderTest, TheHeadKeepsItsWorldRotationByTheKeepWeight)
{
    struct Case
    {
        const char* name;
        float keep;
        bool turned;
    };
    // The drop ahead turns the spine by about atan(0.2), or 11 degrees, and the head hangs from
    // it. With a keep weight of 1 the turn is undone; with 0 the head follows, and more than 5
    // degrees is asked for.
    for (const Case& c : {Case{"kept", 1.0f, false}, Case{"not kept", 0.0f, true}})
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeQuadruped();
        m_Grounder->bodyPitchWeight = 0.0f;
        m_Grounder->headRotationKeep = c.keep;
        MakeFrontBackGround(0.25f, 0.0f, -0.2f);
        Frames(4);
        const float angle = Quaternion::Angle(m_Head->get_rotation(), Quaternion::get_identity());
        if (c.turned)
            EXPECT_GT(angle, 5.0f);
        else
            EXPECT_NEAR(angle, 0.0f, 0.05f);
    }
}

// The first two feet take the hind reach, every further one the fore reach,
// so a third hind leg reaches as far as a fore leg.
TEST_F(QuadrupedGrounderTest, AThirdHindFootTakesTheForeReach)
{
    MakeQuadruped(3);
    m_Grounder->bodyPitchWeight = 0.0f;
    // The pelvis is kept from sinking toward the low hind feet, so what is recorded is the reach
    // limit of each foot.
    m_Grounder->solver->pelvisLowerWeight = 0.0f;
    m_Grounder->hindFootReach = 0.05f;
    // The callback has to be in place before the frames run, as it is the one that fills the
    // record.
    RecordTargetMoves();
    // The hind feet over ground 0.2 lower, the root and the fore feet over
    // the level.
    MakeFrontBackGround(-0.1f, -0.2f, 0.0f);
    Frames(4);
    ASSERT_EQ(s_Quadruped.targetMoves.size(), 5u);
    // The order is two hind feet, the third hind foot, then two fore feet. The ground is 0.2 lower
    // behind: the first two are stopped at their reach of 0.05, the third has the fore reach of
    // 0.5 and goes the whole way, and the fore feet are on the level.
    const float expected[] = {-0.05f, -0.05f, -0.2f, 0.0f, 0.0f};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(s_Quadruped.targetMoves[i].x, 0.0f, 1e-5f) << i;
        EXPECT_NEAR(s_Quadruped.targetMoves[i].y, expected[i], 1e-5f) << i;
    }
}

TEST_F(QuadrupedGrounderTest, ItHooksBothLegSetsAndUnhooksThemOnDestroy)
{
    MakeQuadruped();
    MakeFloor(0.0f);
    Frame();
    ASSERT_TRUE(m_Grounder->isInitialized);
    ASSERT_EQ(m_Grounder->feet->GetLength(), 4);
    // Hind legs first and fore legs after them, the same order in which the grounder lists its
    // feet.
    std::vector<TestLeg> legs = m_Hind;
    legs.insert(legs.end(), m_Fore.begin(), m_Fore.end());
    for (size_t i = 0; i < legs.size(); ++i)
    {
        const Posing::QuadrupedFoot& foot = (*m_Grounder->feet)[static_cast<int32_t>(i)];
        EXPECT_EQ(foot.transform.Get(), legs[i].foot.Get()) << i;
        EXPECT_EQ(foot.solver.Get(), legs[i].component->solver.Get()) << i;
        // Feet 0 and 1 belong to the hind solver and feet 2 and 3 to the fore solver. Each solver
        // numbers its legs from 0, so foot 3 is leg 1 of the fore solver. This holds for two hind
        // legs.
        Posing::GroundingSolver& grounding = i < 2 ? *m_Grounder->solver : *m_Grounder->forelegSolver;
        EXPECT_EQ(foot.leg.Get(), (*grounding.legs)[static_cast<int32_t>(i % 2)].Get()) << i;
        ASSERT_TRUE(legs[i].component->solver->beforeUpdate);
        EXPECT_EQ(legs[i].component->solver->beforeUpdate->GetInvocationCount(), 1);
    }
    DestroyObjectImmediate(m_GrounderBehaviour);
    for (const TestLeg& leg : legs)
    {
        EXPECT_FALSE(leg.component->solver->beforeUpdate);
        EXPECT_FALSE(leg.component->solver->afterUpdate);
    }
}

TEST_F(QuadrupedGrounderTest, ALegComponentOfARefusedKindWarnsAndAMissingHeadIsAllowed)
{
    MakeQuadruped();
    MakeFloor(0.0f);
    m_Grounder->head = nullptr;
    GameObject& holder = MakeGameObject("Refused", m_Body);
    MonoBehaviour& refused = AddScript(holder, Posing::LookAtIkComponent::StaticClass());
    // The good component is held here so that it can be put back at the end.
    Ref<IkSolverComponent> kept = (*m_Grounder->foreLegComponents)[0];
    (*m_Grounder->foreLegComponents)[0] = managed::Cast<IkSolverComponent>(refused.GetInstance().Get());
    Frame();
    // The frame before this let the refused component give its own warning, which used up the
    // once-only flag.
    Posing::testing::ResetWarningShown();
    LogCapture capture;
    Frames(2);
    EXPECT_FALSE(m_Grounder->isInitialized);
    EXPECT_EQ(LegGrounderWarnings(capture), std::vector<std::string>{Posing::KitTexts::kGrounderLegIsLookAt});
    (*m_Grounder->foreLegComponents)[0] = kept;
    // Set-up is tried again in later frames, so a corrected leg list is enough to get the grounder
    // going. The head is still null at this point, which shows that it is not required.
    Frames(2);
    EXPECT_TRUE(m_Grounder->isInitialized);
}
// The late update keeps the settings in range, in order (the lowest pitch
// within -90 and the highest, the highest within the lowest and 90); a
// weightless grounder leaves them alone.
TEST_F(QuadrupedGrounderTest, TheLateUpdateClampsTheSettingsWhileWeighted)
{
    struct Case
    {
        const char* name;
        float weight;
        // These are the values expected after the frame. The settings written below are the same
        // in both cases.
        float pitchWeight, pitchMin, pitchMax, speed, hindReach, foreReach, keep;
    };
    // The weighted row is the clamped form of the settings: -100 becomes -90, 100 becomes 90, a
    // keep of 3 becomes 1, and negative speed and reaches become 0. The weightless row repeats the
    // settings as written.
    for (const Case& c : {Case{"weighted", 1.0f, 1.0f, -90.0f, 90.0f, 0.0f, 0.0f, 0.0f, 1.0f},
                          Case{"weightless", 0.0f, 2.0f, -100.0f, 100.0f, -1.0f, -1.0f, -2.0f, 3.0f}})
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeQuadruped();
        MakeFloor(0.0f);
        m_Grounder->weight = c.weight;
        m_Grounder->bodyPitchWeight = 2.0f;
        m_Grounder->bodyPitchMin = -100.0f;
        m_Grounder->bodyPitchMax = 100.0f;
        m_Grounder->bodyPitchSpeed = -1.0f;
        m_Grounder->hindFootReach = -1.0f;
        m_Grounder->foreFootReach = -2.0f;
        m_Grounder->headRotationKeep = 3.0f;
        // One frame is enough, as its late update does the clamping. The checks compare exactly
        // because a clamp returns either the value or the bound.
        Frame();
        EXPECT_EQ(m_Grounder->bodyPitchWeight, c.pitchWeight);
        EXPECT_EQ(m_Grounder->bodyPitchMin, c.pitchMin);
        EXPECT_EQ(m_Grounder->bodyPitchMax, c.pitchMax);
        EXPECT_EQ(m_Grounder->bodyPitchSpeed, c.speed);
        EXPECT_EQ(m_Grounder->hindFootReach, c.hindReach);
        EXPECT_EQ(m_Grounder->foreFootReach, c.foreReach);
        EXPECT_EQ(m_Grounder->headRotationKeep, c.keep);
    }
}
} // namespace
} // namespace posingtest

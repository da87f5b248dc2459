#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/Posing/Demos/CharacterAnimation.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/CharacterTestSupport.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace character_animation_tests
{
using managed::Ref;
using Posing::CharacterAnimState;
using Posing::EffectorKind;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The physics character's place: it records the displacements handed back.
class RecordingCharacter final : public Posing::RigidbodyCharacterBase
{
    MANAGED_CLASS(RecordingCharacter, Posing::RigidbodyCharacterBase)

public:
    void MoveByDelta(Vector3 deltaPosition) override { moves.push_back(deltaPosition); }
    void Start() override {}

    std::vector<Vector3> moves;
};

void RecordingCharacter::Describe(managed::ClassBuilder<RecordingCharacter>& d)
{
    d.Name("PosingTests", "RecordingCharacter", "PosingDriverTests.dll");
    d.Method<&RecordingCharacter::MoveByDelta>("MoveByDelta", managed::kMethodPublic | managed::kMethodVirtual).Params({"deltaPosition"});
    d.Method<&RecordingCharacter::Start>("Start", managed::kMethodFamily | managed::kMethodVirtual);
}
MANAGED_CLASS_DEFINE(RecordingCharacter)

void RegisterDriverTestAssembly(managed::Image& image)
{
    image.Register<RecordingCharacter>();
}

CharacterAnimState MovingState(float forward, float right, bool onGround = true)
{
    CharacterAnimState state;
    state.moveDirection = Vector3(right, 0.0f, forward);
    state.onGround = onGround;
    state.verticalSpeed = -2.0f;
    return state;
}

// The procedural figure under "Full Body Biped IK" with an animator double
// on it, the character's body beside it, an orbit camera (with its camera)
// looking at the body; the drivers' steps are called in the engine's order
// of a frame: UpdateState (from the character's Move), then the late step.
class CharacterAnimationTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        static const bool loaded = managed::LoadAssembly({"PosingDriverTests.dll", &RegisterDriverTestAssembly});
        ASSERT_TRUE(loaded);
        SetFrameTime(0.1f);
        m_Scoped = std::make_unique<Seam<Posing::FigureAnimation>::ScopedOverride>(&m_Recorded);
        MakeFullBodyFigure();
        AddKitComponent<TestAnimator>(*m_FigureObject);
        m_BodyObject = &MakeGameObject("Body");
        m_Character = AddKitComponent<RecordingCharacter>(*m_BodyObject);
        GameObject& cameraObject = MakeGameObject("Camera", nullptr, Vector3f(0.0f, 3.0f, -10.0f));
        cameraObject.AddComponentInternal(CreateObjectFromCode<Camera>());
        m_Camera = AddKitComponent<Posing::TargetOrbitCamera>(cameraObject);
        m_Camera->target = TransformShell(*m_BodyObject);
        m_Camera->SetUpEntry();
    }
    void TearDown() override
    {
        m_Scoped.reset();
        GrounderTest::TearDown();
    }

    Ref<Posing::AnimatorCharacterAnimation> MakeAnimatorDriver()
    {
        Ref<Posing::AnimatorCharacterAnimation> driver = AddKitComponent<Posing::AnimatorCharacterAnimation>(*m_FigureObject);
        driver->character = m_Character;
        driver->cameraController = m_Camera;
        driver->fullBodyIk = m_FullBody;
        driver->Start();
        return driver;
    }

    RecordingAnimation m_Recorded;
    std::unique_ptr<Seam<Posing::FigureAnimation>::ScopedOverride> m_Scoped;
    GameObject* m_BodyObject = nullptr;
    Ref<RecordingCharacter> m_Character;
    Ref<Posing::TargetOrbitCamera> m_Camera;
};

// Set-up disables the camera and the full-body component (the driver runs
// both); without a camera it stops with the null reference.
TEST_F(CharacterAnimationTest, SetUpTakesOverTheCameraAndTheIk)
{
    Ref<Posing::AnimatorCharacterAnimation> driver = MakeAnimatorDriver();
    EXPECT_FALSE(m_Camera->get_enabled());
    EXPECT_FALSE(m_FullBody->get_enabled());
    EXPECT_TRUE(driver->animator);

    Ref<Posing::PassThroughCharacterAnimation> bare = AddKitComponent<Posing::PassThroughCharacterAnimation>(*m_FigureObject);
    bare->character = m_Character;
    EXPECT_EQ(RaisedClass([&] { bare->Start(); }), "System.NullReferenceException");
}

// The state goes into the parameters; the animator plays at the grounded
// speed only while moving forward on the ground; the vertical speed only in
// the air; a jump sets the jump leg to minus the forward amount.
TEST_F(CharacterAnimationTest, AnimatorDriverSetsTheParameters)
{
    Ref<Posing::AnimatorCharacterAnimation> driver = MakeAnimatorDriver();
    driver->groundedPlaybackSpeed = 1.25f;
    CharacterAnimState state = MovingState(0.75f, -0.25f);
    state.crouch = true;
    driver->UpdateState(state);
    namespace T = Posing::KitTexts;
    EXPECT_EQ(m_Recorded.floats[T::kCharacterForwardParameter], 0.75f);
    EXPECT_EQ(m_Recorded.floats[T::kCharacterRightParameter], -0.25f);
    EXPECT_TRUE(m_Recorded.bools[T::kCharacterCrouchParameter]);
    EXPECT_TRUE(m_Recorded.bools[T::kCharacterOnGroundParameter]);
    EXPECT_FALSE(m_Recorded.bools[T::kCharacterStrafeParameter]);
    EXPECT_EQ(m_Recorded.speed, 1.25f);
    EXPECT_EQ(m_Recorded.floats.count(T::kCharacterVerticalSpeedParameter), 0u);
    EXPECT_TRUE(driver->get_groundedAnimation());

    m_Recorded.groundedState = "Airborne";
    state = MovingState(0.5f, 0.0f, false);
    state.jump = true;
    driver->UpdateState(state);
    EXPECT_EQ(m_Recorded.floats[T::kCharacterVerticalSpeedParameter], -2.0f);
    EXPECT_EQ(m_Recorded.floats[T::kCharacterJumpLegParameter], -0.5f);
    EXPECT_EQ(m_Recorded.speed, 1.0f);
    EXPECT_FALSE(driver->get_groundedAnimation());

    m_Recorded.rootMotion = Vector3(0.1f, 0.0f, 0.2f);
    driver->OnAnimatorMove();
    ASSERT_EQ(m_Character->moves.size(), 1u);
    ExpectNear(m_Character->moves[0], Vector3(0.1f, 0.0f, 0.2f), 0.0f);
}

// In a frame of no time no parameter, speed or clip is touched.
TEST_F(CharacterAnimationTest, ZeroFrameTimeChangesNothing)
{
    Ref<Posing::AnimatorCharacterAnimation> driver = MakeAnimatorDriver();
    Ref<Posing::LegacyCharacterAnimation> legacy = AddKitComponent<Posing::LegacyCharacterAnimation>(*m_FigureObject);
    AddKitComponent<TestLegacyAnimation>(*m_FigureObject);
    legacy->character = m_Character;
    legacy->cameraController = m_Camera;
    legacy->animationComponent = m_Recorded.FindLegacyAnimation(TransformShell(*m_FigureObject).Get(), false);
    legacy->idleClip = managed::String::Create("Idle");
    legacy->moveClip = managed::String::Create("Run");
    legacy->moveSpeedCurve = MakeCurve({{0.0f, 0.0f}, {1.0f, 4.0f}});
    legacy->Start();
    EXPECT_EQ(m_Recorded.clipSpeeds["Idle"], 0.3f);
    EXPECT_EQ(m_Recorded.clipSpeeds["Run"], 0.75f);

    SetFrameTime(0.0f);
    driver->UpdateState(MovingState(1.0f, 0.5f));
    legacy->UpdateState(MovingState(1.0f, 0.5f));
    EXPECT_TRUE(m_Recorded.calls.empty());
    EXPECT_TRUE(m_Character->moves.empty());

    SetFrameTime(0.1f);
    legacy->UpdateState(MovingState(1.0f, 0.0f));
    legacy->UpdateState(MovingState(0.2f, 0.0f));
    const std::vector<std::string> fades = {"fade Run 0.1", "fade Idle 0.3"};
    EXPECT_EQ(m_Recorded.calls, fades);
    ASSERT_EQ(m_Character->moves.size(), 2u);
    ExpectNear(m_Character->moves[0], Vector3(0.0f, 0.0f, 0.4f));
    EXPECT_TRUE(legacy->get_groundedAnimation());
}

// The turn parameter follows the yaw turned since the last frame, clamped to
// [-1, 1] however fast the body turns.
TEST_F(CharacterAnimationTest, TurnParameterStaysWithinOne)
{
    Ref<Posing::AnimatorCharacterAnimation> driver = MakeAnimatorDriver();
    VeltoEngine::Transform& figure = *TransformShell(*m_FigureObject);
    const char* turn = Posing::KitTexts::kCharacterTurnParameter;

    figure.set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    driver->UpdateState(MovingState(0.0f, 0.0f));
    // 0.2 x 0.01 x 90 / 0.1 = 1.8, clamped to 1; lerp by 0.1 x 5.
    EXPECT_FLOAT_EQ(m_Recorded.floats[turn], 0.5f);

    driver->turnSmoothing = 100.0f;
    figure.set_rotation(Quaternion::Euler(0.0f, 250.0f, 0.0f));
    driver->UpdateState(MovingState(0.0f, 0.0f));
    EXPECT_EQ(m_Recorded.floats[turn], 1.0f);
    figure.set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    driver->UpdateState(MovingState(0.0f, 0.0f));
    EXPECT_EQ(m_Recorded.floats[turn], -1.0f);
    figure.set_rotation(Quaternion::Euler(0.0f, 91.0f, 0.0f));
    driver->UpdateState(MovingState(0.0f, 0.0f));
    EXPECT_NEAR(m_Recorded.floats[turn], 0.02f, 1e-4f);
}

// Before the solve the late step offsets the effectors by the figure's tilt
// (body 0.1, upper arms 0.2, hands 0.1); an upright figure gets none. The
// camera moves after the solve.
TEST_F(CharacterAnimationTest, TiltBecomesEffectorOffsetsBeforeTheSolve)
{
    Ref<Posing::AnimatorCharacterAnimation> driver = MakeAnimatorDriver();
    driver->smoothFollow = false;
    static std::vector<Vector3> s_Offsets;
    static std::vector<Vector3> s_Expected;
    static Posing::FullBodySolver* s_Solver = nullptr;
    static VeltoEngine::Transform* s_Figure = nullptr;
    s_Offsets.clear();
    s_Expected.clear();
    s_Solver = m_FullBody->solver.Get();
    s_Figure = TransformShell(*m_FigureObject).Get();
    m_FullBody->solver->beforeUpdate = Posing::SolverUpdateHandler::Create([] {
        Ref<Posing::FullBodyEffector> body = s_Solver->GetEffector(EffectorKind::Body);
        s_Offsets.push_back(body->positionOffset);
        const Quaternion rotation = Quaternion::FromToRotation(s_Figure->get_up(), Vector3(0.0f, 1.0f, 0.0f));
        const Vector3 d = body->bone->get_position() - s_Figure->get_position();
        s_Expected.push_back((rotation * d - d) * 0.1f);
    });

    VeltoEngine::Transform& body = *TransformShell(*m_BodyObject);
    body.set_rotation(Quaternion::Euler(0.0f, 0.0f, 0.005f));
    driver->LateUpdate();
    body.set_rotation(Quaternion::Euler(0.0f, 0.0f, 20.0f));
    driver->LateUpdate();
    ASSERT_EQ(s_Offsets.size(), 2u);
    ExpectNear(s_Offsets[0], Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_GT(s_Offsets[1].get_magnitude(), 1e-3f);
    ExpectNear(s_Offsets[1], s_Expected[1], 1e-5f);
    ExpectNear(TransformOf(m_Camera.Get())->get_position(),
               body.get_position() + m_Camera->cameraRotation * Vector3(0.0f, 1.5f, 0.5f - m_Camera->distance));
}

// The pass-through driver animates nothing and never calls back: the body
// moves by its own physics and the figure follows it (eased, or copied).
TEST_F(CharacterAnimationTest, PassThroughFollowsTheBodysOwnMotion)
{
    Ref<Posing::PassThroughCharacterAnimation> driver = AddKitComponent<Posing::PassThroughCharacterAnimation>(*m_FigureObject);
    driver->character = m_Character;
    driver->cameraController = m_Camera;
    driver->Start();
    driver->UpdateState(MovingState(1.0f, 0.0f));
    EXPECT_TRUE(m_Character->moves.empty());
    EXPECT_FALSE(driver->get_groundedAnimation());
    ExpectNear(driver->GetPivotPoint(), TransformShell(*m_FigureObject)->get_position(), 0.0f);

    VeltoEngine::Transform& body = *TransformShell(*m_BodyObject);
    body.set_position(Vector3(1.0f, 0.0f, 0.0f));
    SetFrameTime(0.01f);
    driver->LateUpdate();
    ExpectNear(TransformShell(*m_FigureObject)->get_position(), Vector3(0.3f, 0.0f, 0.0f));
    driver->smoothFollow = false;
    driver->LateUpdate();
    ExpectNear(TransformShell(*m_FigureObject)->get_position(), Vector3(1.0f, 0.0f, 0.0f), 0.0f);
}
} // namespace character_animation_tests
} // namespace posingtest

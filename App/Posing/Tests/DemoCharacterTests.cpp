#include <cmath>
#include <string>
#include <vector>

#include "App/Posing/Demos/CharacterAnimation.h"
#include "App/Posing/Demos/DemoCharacter.h"
#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/Demos/DemoUserControl.h"
#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Interaction/InteractionTargetComponent.h"
#include "App/Posing/Interaction/InteractionTriggerComponent.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "App/Posing/Grounding/GrounderBase.h"
#include "App/Posing/Grounding/GroundingSolver.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace demo_character_tests
{
using managed::Ref;
using Posing::CharacterAnimState;
using Posing::CharacterUserState;
using Posing::DemoCharacter;
using Posing::MovementStyle;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// The user control's and the driver's places in the tests: the driver
// records each animation state and hands back a fixed velocity as this
// frame's displacement; it pivots about the body.
class RecordingCharacterDriver final : public Posing::CharacterAnimationBase
{
    MANAGED_CLASS(RecordingCharacterDriver, Posing::CharacterAnimationBase)

public:
    // No camera to drive and no figure apart from the body.
    void Start() override {}
    void LateUpdate() override {}
    Vector3 GetPivotPoint() override { return TransformOf(character.Get())->get_position(); }
    void UpdateState(CharacterAnimState state) override
    {
        last = state;
        ++updates;
        character->MoveByDelta(displacementPerSecond * VeltoEngine::Time::get_deltaTime());
    }

    CharacterAnimState last;
    int32_t updates = 0;
    Vector3 displacementPerSecond{0.0f, 0.0f, 0.0f};
};

void RecordingCharacterDriver::Describe(managed::ClassBuilder<RecordingCharacterDriver>& d)
{
    d.Name("PosingTests", "RecordingCharacterDriver", "PosingCharacterTests.dll");
    d.Method<&RecordingCharacterDriver::Start>("Start", managed::kMethodFamily | managed::kMethodVirtual);
    d.Method<&RecordingCharacterDriver::LateUpdate>("LateUpdate", managed::kMethodFamily | managed::kMethodVirtual);
    d.Method<&RecordingCharacterDriver::GetPivotPoint>("GetPivotPoint", managed::kMethodPublic | managed::kMethodVirtual);
    d.Method<&RecordingCharacterDriver::UpdateState>("UpdateState", managed::kMethodPublic | managed::kMethodVirtual).Params({"state"});
}
MANAGED_CLASS_DEFINE(RecordingCharacterDriver)

// A grounding component with nothing to ground: only its weight, enabled
// flag and solver are read by the character.
class IdleGrounder final : public Posing::GrounderBase
{
    MANAGED_CLASS(IdleGrounder, Posing::GrounderBase)

public:
    bool CanInitialize() override { return false; }
    void Initialize() override {}
    void GroundBeforeSolve() override {}
};

void IdleGrounder::Describe(managed::ClassBuilder<IdleGrounder>& d)
{
    using namespace managed;
    d.Name("PosingTests", "IdleGrounder", "PosingCharacterTests.dll");
    d.Method<&IdleGrounder::CanInitialize>("CanInitialize", kMethodPublic | kMethodVirtual);
    d.Method<&IdleGrounder::Initialize>("Initialize", kMethodPublic | kMethodVirtual);
    d.Method<&IdleGrounder::GroundBeforeSolve>("GroundBeforeSolve", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(IdleGrounder)

void RegisterCharacterTestAssembly(managed::Image& image)
{
    image.Register<RecordingCharacterDriver>();
    image.Register<IdleGrounder>();
}

constexpr float kStep = 0.02f;
constexpr uint32_t kCharacterLayer = 8;

CharacterUserState Input(Vector3 move = Vector3(0.0f, 0.0f, 0.0f), Vector3 lookTarget = Vector3(0.0f, 0.0f, 100.0f), bool jump = false,
                         bool crouch = false)
{
    CharacterUserState state;
    state.move = move;
    state.lookTarget = lookTarget;
    state.jump = jump;
    state.crouch = crouch;
    return state;
}

// A floor of box colliders (layer 0, the character's ground mask), the
// character on its own layer with a capsule of height 1.8 standing on it,
// frames of 0.02 s each followed by one physics step; Move is called in the
// user control's place after the frame's script entries.
class DemoCharacterTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        static const bool loaded = managed::LoadAssembly({"PosingCharacterTests.dll", &RegisterCharacterTestAssembly});
        ASSERT_TRUE(loaded);
        m_Time->SetCaptureFrameRate(50);
        SetFrameTime(kStep);
        m_Grippy = CreateObjectFromCode<PhysicMaterial>();
        m_Slippery = CreateObjectFromCode<PhysicMaterial>();
    }
    void TearDown() override
    {
        GrounderTest::TearDown();
        DestroyObjectImmediate(m_Grippy);
        DestroyObjectImmediate(m_Slippery);
    }

    void MakeCharacter(Vector3f position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        m_Body = &MakeGameObject("Character", nullptr, position);
        m_Body->SetLayer(kCharacterLayer);
        m_CapsuleNative = CreateObjectFromCode<CapsuleCollider>();
        m_Body->AddComponentInternal(m_CapsuleNative);
        m_CapsuleNative->SetRadius(0.3f);
        m_CapsuleNative->SetHeight(1.8f);
        m_CapsuleNative->SetCenter(Vector3f(0.0f, 0.9f, 0.0f));
        m_RigidbodyNative = CreateObjectFromCode<Rigidbody>();
        m_Body->AddComponentInternal(m_RigidbodyNative);
        m_Character = AddKitComponent<DemoCharacter>(*m_Body);
        m_Driver = AddKitComponent<RecordingCharacterDriver>(*m_Body);
        m_Driver->character = m_Character;
        m_Driver->groundedAnimation = true;
        m_Character->animationDriver = m_Driver;
        m_Character->groundMask = kGroundLayer;
        m_Character->grippyMaterial = managed::As<VeltoEngine::PhysicMaterial>(GetOrCreateScriptingWrapper(m_Grippy).Get());
        m_Character->slipperyMaterial = managed::As<VeltoEngine::PhysicMaterial>(GetOrCreateScriptingWrapper(m_Slippery).Get());
        ASSERT_TRUE(m_Character->grippyMaterial && m_Character->slipperyMaterial);
        m_BodyShell = managed::Cast<VeltoEngine::Rigidbody>(TransformShell(*m_Body)->GetComponent<VeltoEngine::Rigidbody>().Get());
    }

    void Step(const CharacterUserState& state)
    {
        Frame();
        m_Character->Move(state);
        GetPhysicsManager()->Simulate(GetPhysicsManager()->GetDefaultPhysicsScene(), kStep);
    }
    void Steps(int count, const CharacterUserState& state)
    {
        for (int i = 0; i < count; ++i)
            Step(state);
    }

    // Degrees about world up from +z to the rotation's forward.
    static float Yaw(Quaternion rotation)
    {
        const Vector3 forward = rotation * Vector3(0.0f, 0.0f, 1.0f);
        return std::atan2(forward.x, forward.z) * 57.29578f;
    }
    bool UsesMaterial(PhysicMaterial* material) const { return m_CapsuleNative->GetMaterialInstanceID() == material->GetInstanceID(); }
    Vector3 BodyPosition() { return m_BodyShell->get_position(); }

    PhysicMaterial* m_Grippy = nullptr;
    PhysicMaterial* m_Slippery = nullptr;
    GameObject* m_Body = nullptr;
    CapsuleCollider* m_CapsuleNative = nullptr;
    Rigidbody* m_RigidbodyNative = nullptr;
    Ref<DemoCharacter> m_Character;
    Ref<RecordingCharacterDriver> m_Driver;
    Ref<VeltoEngine::Rigidbody> m_BodyShell;
};

// Standing still on the ground the capsule grips; with move input, or
// higher above the ground than half the probe height, it slides. The
// answer to the user control's question follows the ground check.
TEST_F(DemoCharacterTest, FrictionFollowsInputAndHeightAndIsReadyAnswersGrounded)
{
    MakeFloor(0.0f);
    MakeCharacter();
    Steps(5, Input());
    EXPECT_TRUE(UsesMaterial(m_Grippy));
    EXPECT_TRUE(m_Character->get_IsReady());

    Step(Input(Vector3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(UsesMaterial(m_Slippery));

    Steps(3, Input());
    EXPECT_TRUE(UsesMaterial(m_Grippy));
    m_BodyShell->set_position(Vector3(0.0f, 0.4f, 0.0f));
    m_BodyShell->set_velocity(Vector3(0.0f, 0.0f, 0.0f));
    Step(Input());
    EXPECT_TRUE(UsesMaterial(m_Slippery)) << "0.4 above the ground is more than half the probe height";

    m_Character->set_IsReady(false);
    EXPECT_FALSE(m_Character->get_IsReady());
}

// Without move input the turn toward the look target is damped by how far
// it is: 180 degrees to 1.8 units, small angles keep about their size.
TEST_F(DemoCharacterTest, IdleTurnIsDampedByItsSize)
{
    struct Case
    {
        Vector3 lookTarget;
        float expectedUnits;
    };
    const Case cases[] = {
        {Vector3(0.0f, 0.0f, -100.0f), 1.8f},
        {Vector3(100.0f * std::sin(0.1745329f), 0.0f, 100.0f * std::cos(0.1745329f)), 10.0f * (1.01f - 10.0f / 180.0f)},
    };
    MakeFloor(0.0f);
    MakeCharacter();
    m_Character->faceCameraWhenIdle = true;
    Steps(3, Input());
    for (const Case& c : cases)
    {
        m_BodyShell->set_rotation(Quaternion::get_identity());
        m_BodyShell->set_angularVelocity(Vector3(0.0f, 0.0f, 0.0f));
        GetPhysicsManager()->Simulate(GetPhysicsManager()->GetDefaultPhysicsScene(), kStep);
        const float before = Yaw(m_BodyShell->get_rotation());
        Step(Input(Vector3(0.0f, 0.0f, 0.0f), c.lookTarget));
        const float turned = std::fabs(Yaw(m_BodyShell->get_rotation()) - before);
        EXPECT_NEAR(turned, c.expectedUnits * kStep * m_Character->tuning->turnSpeed, 2e-3f);
    }
}

// A movement style other than the two neither turns the body nor hands the
// driver a move.
TEST_F(DemoCharacterTest, UnknownMovementStyleNeitherTurnsNorMoves)
{
    MakeFloor(0.0f);
    MakeCharacter();
    m_Character->movementStyle = static_cast<MovementStyle>(2);
    Steps(3, Input());
    const Quaternion before = m_BodyShell->get_rotation();
    Steps(10, Input(Vector3(1.0f, 0.0f, 0.0f), Vector3(100.0f, 0.0f, 0.0f)));
    EXPECT_LT(Quaternion::Angle(before, m_BodyShell->get_rotation()), 1e-3f);
    EXPECT_EQ(m_Driver->last.moveDirection.x, 0.0f);
    EXPECT_EQ(m_Driver->last.moveDirection.z, 0.0f);
    EXPECT_FALSE(m_Driver->last.strafing);
}

// With the grounding component's capsule probe (quality 2) and weight 0 the
// ground comes from the grounding solver's own cast, not from the sphere
// probe (here masked off) nor from its last hit; with weight 1 from its last
// hit.
TEST_F(DemoCharacterTest, GroundingComponentAtQualityTwoGivesTheGround)
{
    MakeFloor(0.0f);
    MakeCharacter();
    Ref<IdleGrounder> grounder = AddKitComponent<IdleGrounder>(*m_Body);
    grounder->solver->root = TransformOf(m_Character.Get());
    grounder->solver->groundLayers = kGroundLayer;
    grounder->solver->probeMode = Posing::GroundProbeMode::CapsuleAndRay;
    VeltoEngine::RaycastHit remembered;
    remembered.set_point(Vector3(0.0f, 5.0f, 0.0f));
    remembered.set_normal(Vector3(1.0f, 0.0f, 0.0f));
    grounder->solver->set_LastHit(remembered);
    m_Character->groundingComponent = grounder;
    m_Character->groundMask = 0;

    grounder->weight = 0.0f;
    Steps(3, Input());
    EXPECT_NEAR(m_Character->groundHit.get_point().y, 0.0f, 0.05f);
    EXPECT_NEAR(m_Character->groundNormal.y, 1.0f, 1e-4f);
    EXPECT_TRUE(m_Character->get_IsReady());

    grounder->solver->set_LastHit(remembered);
    grounder->weight = 1.0f;
    Step(Input());
    EXPECT_EQ(m_Character->groundHit.get_point().y, 5.0f);
    EXPECT_EQ(m_Character->groundNormal.x, 1.0f);
}

// A jump leaves the ground at once and, under twice the gravity, lands
// after about 2 x 12 / 19.62 = 1.22 s; no second jump starts in the air.
TEST_F(DemoCharacterTest, JumpLeavesTheGroundAndLands)
{
    MakeFloor(0.0f);
    MakeCharacter();
    // Past the jump cooldown after the first frame's airborne moment.
    Steps(20, Input());
    ASSERT_TRUE(m_Character->get_IsReady());

    Step(Input(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 100.0f), true));
    EXPECT_TRUE(m_Driver->last.jump);
    EXPECT_FALSE(m_Character->get_IsReady());
    float highest = 0.0f;
    int landedAfter = -1;
    for (int frame = 1; frame <= 100 && landedAfter < 0; ++frame)
    {
        Step(Input(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 100.0f), true));
        highest = std::fmax(highest, BodyPosition().y);
        if (frame > 10 && m_Character->get_IsReady())
            landedAfter = frame;
    }
    EXPECT_GT(highest, 3.0f);
    EXPECT_GE(landedAfter, 50);
    EXPECT_LE(landedAfter, 75);
    EXPECT_NEAR(BodyPosition().y, 0.0f, 0.3f);
}

// Crouching shrinks the capsule to 0.6 of its height; standing up again
// under a ceiling keeps it shrunk, and without one it grows back.
TEST_F(DemoCharacterTest, CrouchShrinksTheCapsuleAndACeilingKeepsItShrunk)
{
    MakeFloor(0.0f);
    MakeCharacter();
    const CharacterUserState crouch = Input(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 100.0f), false, true);
    Steps(30, crouch);
    EXPECT_NEAR(m_CapsuleNative->GetHeight(), 1.08f, 1e-4f);
    EXPECT_NEAR(m_CapsuleNative->GetCenter().y, 0.54f, 1e-4f);
    EXPECT_TRUE(m_Driver->last.crouch);

    GameObject& ceiling = MakeGameObject("Ceiling", nullptr, Vector3f(0.0f, 1.9f, 0.0f));
    ShapeGroundBox(ceiling, *TransformShell(ceiling), 1.9f, Vector3f(4.0f, 0.5f, 4.0f), Vector3f::zero);
    Steps(30, Input());
    EXPECT_NEAR(m_CapsuleNative->GetHeight(), 1.08f, 1e-4f);

    ceiling.Deactivate();
    Steps(30, Input());
    EXPECT_NEAR(m_CapsuleNative->GetHeight(), 1.8f, 1e-4f);
}

// Standing on a body that slides along x, the character is carried.
TEST_F(DemoCharacterTest, MovingPlatformCarriesTheCharacter)
{
    GameObject& platform = MakeGameObject("Platform", nullptr, Vector3f(0.0f, -0.5f, 0.0f));
    BoxCollider* box = CreateObjectFromCode<BoxCollider>();
    platform.AddComponentInternal(box);
    box->SetSize(Vector3f(20.0f, 1.0f, 20.0f));
    Rigidbody* platformBody = CreateObjectFromCode<Rigidbody>();
    platform.AddComponentInternal(platformBody);
    platformBody->SetUseGravity(false);
    platformBody->SetMass(1000.0f);
    platformBody->SetConstraints(4 | 112);
    MakeCharacter();
    Steps(5, Input());
    platformBody->SetVelocity(Vector3f(2.0f, 0.0f, 0.0f));
    const float startX = BodyPosition().x;
    Steps(50, Input());
    EXPECT_TRUE(m_Character->get_IsReady());
    EXPECT_GT(BodyPosition().x - startX, 1.5f);
    EXPECT_NEAR(m_Character->platformVelocity.x, 2.0f, 0.1f);
}

// A frame of no time skips MoveByDelta: no division by 0 reaches the body.
TEST_F(DemoCharacterTest, ZeroFrameTimeSkipsMoveByDelta)
{
    MakeFloor(0.0f);
    MakeCharacter();
    Steps(5, Input());
    const Vector3 before = m_BodyShell->get_velocity();
    SetFrameTime(0.0f);
    m_Character->MoveByDelta(Vector3(1.0f, 0.0f, 0.0f));
    const Vector3 after = m_BodyShell->get_velocity();
    EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.z, before.z);
}

// The user controls on the character, with a main camera turned to look
// along +x (so the vertical axis moves the character along +x and the
// horizontal one along -z).
class UserControlTest : public DemoCharacterTest
{
protected:
    void SetUp() override
    {
        DemoCharacterTest::SetUp();
        EnsureInteractionTestAssembly();
        MakeFloor(0.0f);
        MakeCharacter();
        GameObject& cameraObject = MakeGameObject("Main Camera", nullptr, Vector3f(-3.0f, 1.5f, 0.0f));
        m_CameraTransform = TransformShell(cameraObject);
        m_CameraTransform->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
        Camera* camera = CreateObjectFromCode<Camera>();
        cameraObject.AddComponentInternal(camera);
        SetMainCamera(GetOrCreateScriptingWrapper(camera));
    }
    void TearDown() override
    {
        ResetInput();
        DemoCharacterTest::TearDown();
    }
    void Frame1()
    {
        Frame();
        GetPhysicsManager()->Simulate(GetPhysicsManager()->GetDefaultPhysicsScene(), kStep);
    }

    Ref<VeltoEngine::Transform> m_CameraTransform;
};

// The move is the camera's flattened forward times the vertical axis plus
// its right times the horizontal one, normalised: walking (half of it) is
// the default's or Shift's, both together run. Crouch is C and jump the
// jump button, each while allowed; the look position is 100 m along the
// camera's forward from the character.
TEST_F(UserControlTest, TheUserControlWalksByDefaultOrWithShiftAndRunsWithBoth)
{
    Ref<Posing::DemoUserControl> control = AddKitComponent<Posing::DemoUserControl>(*m_Body);
    Frame1();
    ASSERT_TRUE(control->cameraTransform.Get() == m_CameraTransform.Get());
    ASSERT_TRUE(control->character.Get() == m_Character.Get());
    SetAxis(ContentNames::kVerticalMoveAxis, 1.0f);
    struct Case
    {
        bool walkByDefault;
        bool shift;
        float speed;
    };
    for (const Case& c : {Case{false, false, 1.0f}, Case{true, false, 0.5f}, Case{false, true, 0.5f}, Case{true, true, 1.0f}})
    {
        control->walkByDefault = c.walkByDefault;
        SetKeyHeld(c.shift ? static_cast<int32_t>(VeltoEngine::KeyCode::LeftShift) : -1);
        Frame1();
        const Vector3 move = m_Character->input.move;
        EXPECT_NEAR(move.x, c.speed, 1e-5f) << c.walkByDefault << " " << c.shift;
        EXPECT_NEAR(move.z, 0.0f, 1e-5f);
    }
    SetKeyHeld(-1);
    SetAxis(ContentNames::kVerticalMoveAxis, 1.0f);
    SetAxis(ContentNames::kHorizontalMoveAxis, 1.0f);
    control->walkByDefault = false;
    Frame1();
    EXPECT_NEAR(m_Character->input.move.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(m_Character->input.move.z, -std::sqrt(0.5f), 1e-5f);
    const Vector3 own = TransformShell(*m_Body)->get_position();
    EXPECT_NEAR(m_Character->input.lookTarget.x, own.x + 100.0f, 1e-3f);
    EXPECT_NEAR(m_Character->input.lookTarget.z, own.z, 1e-3f);

    SetKeyHeld(static_cast<int32_t>(VeltoEngine::KeyCode::C));
    SetNamedButtonHeld(Posing::KitTexts::kDemoUserControlJumpButton);
    Frame1();
    EXPECT_TRUE(m_Character->input.crouch);
    EXPECT_TRUE(m_Character->input.jump);
    control->canCrouch = false;
    control->canJump = false;
    Frame1();
    EXPECT_FALSE(m_Character->input.crouch);
    EXPECT_FALSE(m_Character->input.jump);
}

// A figure's right hand interacting with an object for a second: while the
// smallest progress lies above 0 and below the return progress (0.8) the
// interaction user control hands the character no move and no jump, whatever
// the input; from 0.8 on, and with the hold switched off, input moves it.
TEST_F(UserControlTest, WhileTheInteractionIsEarlyTheCharacterStandsStillAndFromTheReturnProgressInputMovesIt)
{
    MakeFullBodyFigure();
    Ref<Posing::InteractionSystemComponent> system = AddKitComponent<Posing::InteractionSystemComponent>(*m_FigureObject);
    GameObject& button = MakeGameObject("Button", nullptr, Vector3f(0.3f, 1.2f, 0.35f));
    AddKitComponent<Posing::InteractionTargetComponent>(MakeGameObject("Target", &button, Vector3f(0.3f, 1.2f, 0.35f)))->effectorKind = 6;
    Ref<Posing::InteractionObjectComponent> object = AddKitComponent<Posing::InteractionObjectComponent>(button);
    Ref<Posing::InteractionWeightCurve> weight = managed::New<Posing::InteractionWeightCurve>();
    weight->kind = Posing::InteractionCurveKind::PositionWeight;
    weight->curve = MakeCurve({{0.0f, 1.0f}, {1.0f, 1.0f}});
    object->weightCurves = ItemsOf<Posing::InteractionWeightCurve>({weight});
    Ref<Posing::InteractionUserControl> control = AddKitComponent<Posing::InteractionUserControl>(*m_Body);
    control->interactionSystem = system;
    Frame1();
    ASSERT_TRUE(system->StartInteraction(6, object.Get(), false));
    SetAxis(ContentNames::kVerticalMoveAxis, 1.0f);
    SetNamedButtonHeld(Posing::KitTexts::kDemoUserControlJumpButton);
    int stood = 0, moved = 0;
    for (int frame = 0; frame < 45; ++frame)
    {
        // The control reads the progress the last frame's effector step left.
        const float progress = system->GetMinProgress();
        Frame1();
        const bool still = m_Character->input.move.x == 0.0f && !m_Character->input.jump;
        if (progress > 0.0f && progress < 0.8f)
        {
            EXPECT_TRUE(still) << "progress " << progress;
            stood += 1;
        }
        else if (progress >= 0.8f && progress < 1.0f)
        {
            EXPECT_FALSE(still) << "progress " << progress;
            moved += 1;
        }
    }
    EXPECT_GT(stood, 10);
    EXPECT_GT(moved, 3);

    ASSERT_TRUE(system->StartInteraction(6, object.Get(), true));
    Frames(5);
    control->holdStillDuringInteraction = false;
    Frame1();
    EXPECT_GT(m_Character->input.move.x, 0.5f) << "without the hold input moves the character";
}

// The labels the interaction user control draws.
class LabelRecorder final : public Posing::DemoGUI
{
public:
    void Label(const char* text) override { labels.push_back(text); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(labels);
        return taken;
    }

    std::vector<std::string> labels;
};

// On the GUI: nothing while the character is not ready; the trigger's hint
// for the closest trigger in range whose effectors are free, E starting its
// interaction; while everything in progress is paused the resume hint, E
// resuming it.
TEST_F(UserControlTest, TheGuiOffersTheClosestTriggerAndResumesPausedInteractionsWithE)
{
    MakeFullBodyFigure();
    Ref<Posing::InteractionSystemComponent> system = AddKitComponent<Posing::InteractionSystemComponent>(*m_FigureObject);
    GameObject& button = MakeGameObject("Button", nullptr, Vector3f(0.3f, 1.2f, 0.35f));
    AddKitComponent<Posing::InteractionTargetComponent>(MakeGameObject("Target", &button, Vector3f(0.3f, 1.2f, 0.35f)))->effectorKind = 6;
    Ref<Posing::InteractionObjectComponent> object = AddKitComponent<Posing::InteractionObjectComponent>(button);
    Ref<Posing::InteractionWeightCurve> weight = managed::New<Posing::InteractionWeightCurve>();
    weight->kind = Posing::InteractionCurveKind::PositionWeight;
    weight->curve = MakeCurve({{0.0f, 1.0f}, {1.0f, 1.0f}});
    object->weightCurves = ItemsOf<Posing::InteractionWeightCurve>({weight});
    Ref<Posing::InteractionTimedEvent> pause = managed::New<Posing::InteractionTimedEvent>();
    pause->time = 0.1f;
    pause->pauses = true;
    object->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({pause});

    GameObject& triggerObject = MakeGameObject("Button Trigger", nullptr, Vector3f(0.0f, 0.9f, 0.6f));
    SphereCollider* sphere = CreateObjectFromCode<SphereCollider>();
    triggerObject.AddComponentInternal(sphere);
    Ref<Posing::InteractionTriggerComponent> trigger = AddKitComponent<Posing::InteractionTriggerComponent>(triggerObject);
    trigger->faceTarget = TransformShell(button);
    Ref<Posing::TriggerRangeInteraction> offer = managed::New<Posing::TriggerRangeInteraction>();
    offer->interactionObject = object;
    offer->effectorKinds = managed::NewArray<int32_t>(1);
    (*offer->effectorKinds)[0] = 6;
    Ref<Posing::TriggerRange> range = managed::New<Posing::TriggerRange>();
    range->offset = Vector3(0.0f, -0.9f, -0.6f);
    range->interactions = ItemsOf<Posing::TriggerRangeInteraction>({offer});
    trigger->ranges = ItemsOf<Posing::TriggerRange>({range});

    Ref<Posing::InteractionUserControl> control = AddKitComponent<Posing::InteractionUserControl>(*m_Body);
    control->interactionSystem = system;
    LabelRecorder gui;
    Seam<Posing::DemoGUI>::ScopedOverride demoGUISeam(&gui);
    Frames(3);
    system->OnContactEnter(managed::Cast<VeltoEngine::Collider>(GetOrCreateScriptingWrapper(sphere).Get()).Get());
    Frame1();
    ASSERT_TRUE(m_Character->get_IsReady());
    ASSERT_EQ(system->GetClosestTriggerIndex(), 0);
    m_Character->set_IsReady(false);
    control->OnGui();
    EXPECT_TRUE(gui.Take().empty()) << "nothing while the character is not ready";
    m_Character->set_IsReady(true);
    control->OnGui();
    EXPECT_EQ(gui.Take(), std::vector<std::string>{Posing::KitTexts::kInteractionUserControlTriggerHint});
    EXPECT_FALSE(system->IsEffectorInteracting(6)) << "offered, not started, without E";
    SetKeyHeld(static_cast<int32_t>(VeltoEngine::KeyCode::E));
    control->OnGui();
    gui.Take();
    SetKeyHeld(-1);
    EXPECT_TRUE(system->IsEffectorInteracting(6));
    control->OnGui();
    EXPECT_TRUE(gui.Take().empty()) << "no hint while the trigger's effector is busy";

    Frames(10);
    ASSERT_TRUE(system->IsEffectorPaused(6));
    control->OnGui();
    EXPECT_EQ(gui.Take(), std::vector<std::string>{Posing::KitTexts::kInteractionUserControlResumeHint});
    EXPECT_TRUE(system->IsEffectorPaused(6));
    SetKeyHeld(static_cast<int32_t>(VeltoEngine::KeyCode::E));
    control->OnGui();
    SetKeyHeld(-1);
    EXPECT_FALSE(system->IsEffectorPaused(6));
    EXPECT_TRUE(system->IsEffectorInteracting(6)) << "resumed";
}
} // namespace demo_character_tests
} // namespace posingtest

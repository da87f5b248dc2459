#include <cmath>
#include <memory>

#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Demos/AnimatorCharacter.h"
#include "App/Posing/Demos/OrbitCamera.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "App/Posing/Tests/CharacterTestSupport.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/KeyCode.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace animator_character_tests
{
using managed::Ref;
using Posing::AnimatorCharacter;
using Posing::AnimatorCharacterWithIk;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

float Yaw(Quaternion rotation)
{
    const Vector3 forward = rotation * Vector3(0.0f, 0.0f, 1.0f);
    return std::atan2(forward.x, forward.z) * 57.29578f;
}

// The procedural figure under "Full Body Biped IK" with an aim IK component
// and the animator double, frames of 0.02 s; the character's steps are
// called as ThirdPersonInput and the engine call them.
class AnimatorCharacterTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        SetFrameTime(0.02f);
        m_Scoped = std::make_unique<Seam<Posing::FigureAnimation>::ScopedOverride>(&m_Recorded);
        MakeFullBodyFigure();
        AddKitComponent<TestAnimator>(*m_FigureObject);
    }
    void TearDown() override
    {
        SetKeyDown(-1);
        m_Scoped.reset();
        GrounderTest::TearDown();
    }

    Ref<AnimatorCharacter> MakeCharacter()
    {
        Ref<AnimatorCharacter> character = AddKitComponent<AnimatorCharacter>(*m_FigureObject);
        character->Start();
        return character;
    }

    // The IK variant with grips just off the animated hands, a head camera
    // under the figure with the rest rotation, and the aim's target marked.
    Ref<AnimatorCharacterWithIk> MakeIkCharacter(const Quaternion& cameraRest)
    {
        m_Aim = AddKitComponent<Posing::AimIkComponent>(*m_FigureObject);
        Ref<AnimatorCharacterWithIk> character = AddKitComponent<AnimatorCharacterWithIk>(*m_FigureObject);
        VeltoEngine::Transform* rightHand = m_Bones->rightHand.Get();
        VeltoEngine::Transform* leftHand = m_Bones->leftHand.Get();
        m_Primary = TransformShell(MakeGameObject("Primary"));
        m_Primary->set_position(rightHand->get_position() + Vector3(0.0f, 0.1f, 0.1f));
        m_Primary->set_rotation(Quaternion::Euler(0.0f, 0.0f, 30.0f));
        m_Secondary = TransformShell(MakeGameObject("Secondary"));
        m_Secondary->set_position(leftHand->get_position() + Vector3(0.0f, 0.1f, 0.1f));
        character->primaryGripTarget = m_Primary;
        character->secondaryGripTarget = m_Secondary;
        GameObject& head = MakeGameObject("Head Camera", m_FigureObject, Vector3f(0.0f, 1.6f, 0.0f));
        head.AddComponentInternal(CreateObjectFromCode<Camera>());
        m_HeadCamera = TransformShell(head);
        m_HeadCamera->set_localRotation(cameraRest);
        character->headCamera = m_HeadCamera->GetComponent<VeltoEngine::Camera>();
        character->Start();
        m_Aim->solver->set_TargetPosition(Vector3(9.0f, 9.0f, 9.0f));
        return character;
    }

    RecordingAnimation m_Recorded;
    std::unique_ptr<Seam<Posing::FigureAnimation>::ScopedOverride> m_Scoped;
    Ref<Posing::AimIkComponent> m_Aim;
    Ref<VeltoEngine::Transform> m_Primary;
    Ref<VeltoEngine::Transform> m_Secondary;
    Ref<VeltoEngine::Transform> m_HeadCamera;
};

// Facing 150 degrees aside, one frame turns the body at least 150 - 90
// degrees (the slow turn of 0.02 x 7 x 150 = 21 would lag too far).
TEST_F(AnimatorCharacterTest, FaceDirectionFarAsideTurnsAtLeastTheLag)
{
    Ref<AnimatorCharacter> character = MakeCharacter();
    VeltoEngine::Transform& figure = *TransformShell(*m_FigureObject);
    for (float side : {1.0f, -1.0f})
    {
        figure.set_rotation(Quaternion::get_identity());
        const float radians = side * 150.0f * 0.017453292f;
        character->Move(false, Vector3(0.0f, 0.0f, 0.0f), Vector3(std::sin(radians), 0.0f, std::cos(radians)), Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_NEAR(Yaw(figure.get_rotation()), side * 60.0f, 1e-3f);
    }
    // A small angle turns by its share of the frame.
    figure.set_rotation(Quaternion::get_identity());
    character->Move(false, Vector3(0.0f, 0.0f, 0.0f), Vector3(std::sin(0.1745329f), 0.0f, std::cos(0.1745329f)), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(Yaw(figure.get_rotation()), 10.0f * 0.02f * 7.0f, 1e-3f);
}

// The smoothed input goes into the parameters; the transform moves by its own
// velocity at animatorDeltaWeight 0 and by the root motion alone at 1.
TEST_F(AnimatorCharacterTest, DeltaWeightChoosesOwnVelocityOrRootMotion)
{
    Ref<AnimatorCharacter> character = MakeCharacter();
    VeltoEngine::Transform& figure = *TransformShell(*m_FigureObject);
    m_Recorded.rootMotion = Vector3(0.5f, 0.0f, 0.0f);
    struct Case
    {
        float weight;
        Vector3 expectedStep;
    };
    // Velocity lerped from 0 toward (0, 0, 1.5) by 0.2: 0.3; times 0.02.
    const Case cases[] = {{0.0f, Vector3(0.0f, 0.0f, 0.006f)}, {1.0f, Vector3(0.5f, 0.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        character->animatorDeltaWeight = c.weight;
        character->velocity = Vector3(0.0f, 0.0f, 0.0f);
        figure.set_position(Vector3(0.0f, 0.0f, 0.0f));
        character->Move(true, Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f));
        character->OnAnimatorMove();
        ExpectNear(figure.get_position(), c.expectedStep, 1e-6f);
    }
    EXPECT_TRUE(m_Recorded.bools[Posing::KitTexts::kAnimatorCharacterMovingParameter]);
    EXPECT_GT(m_Recorded.floats[Posing::KitTexts::kAnimatorCharacterForwardParameter], 0.0f);
}

// With IK on the hands hold the grips and the aim gets the look point;
// 'f' stops the grips, the aim and the levelling while the parameters go on.
TEST_F(AnimatorCharacterTest, KeyFStopsTheIkButNotTheAnimation)
{
    Ref<AnimatorCharacterWithIk> character = MakeIkCharacter(Quaternion::Euler(0.0f, 0.0f, 20.0f));
    EXPECT_FALSE(m_FullBody->get_enabled());
    EXPECT_FALSE(m_Aim->get_enabled());
    VeltoEngine::Transform* rightHand = m_Bones->rightHand.Get();
    VeltoEngine::Transform* leftHand = m_Bones->leftHand.Get();
    const Vector3 look(0.0f, 1.5f, 10.0f);
    character->Move(false, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), look);
    ExpectNear(rightHand->get_position(), m_Primary->get_position(), 2e-2f);
    ExpectNear(leftHand->get_position(), m_Secondary->get_position(), 2e-2f);
    EXPECT_GT(std::fabs(Quaternion::Dot(rightHand->get_rotation(), m_Primary->get_rotation())), 0.99999f);
    ExpectNear(m_Aim->solver->get_TargetPosition(), look, 0.0f);
    EXPECT_NEAR(m_HeadCamera->get_right().y, 0.0f, 1e-4f) << "the roll is levelled";

    m_FullBody->FixTransforms();
    m_HeadCamera->set_localRotation(Quaternion::Euler(0.0f, 0.0f, 20.0f));
    const Vector3 restingHand = rightHand->get_position();
    const size_t calls = m_Recorded.calls.size();
    SetKeyDown(static_cast<int32_t>(VeltoEngine::KeyCode::F));
    character->Move(true, Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(5.0f, 1.0f, 5.0f));
    EXPECT_FALSE(character->ikActive);
    ExpectNear(rightHand->get_position(), restingHand, 0.0f);
    ExpectNear(m_Aim->solver->get_TargetPosition(), look, 0.0f);
    EXPECT_GT(std::fabs(m_HeadCamera->get_right().y), 0.3f) << "the roll stays";
    EXPECT_EQ(m_Recorded.calls.size(), calls + 3) << "the figure still animates";

    SetKeyDown(static_cast<int32_t>(VeltoEngine::KeyCode::C));
    character->Move(true, Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 1.0f), look);
    EXPECT_FALSE(character->headCamera->get_enabled());
}

// A head camera facing away from the character's forward keeps its roll:
// the weight (the forwards' dot product) is clamped to 0.
TEST_F(AnimatorCharacterTest, HeadCameraFacingAwayGetsNoRollCorrection)
{
    const Quaternion rest = Quaternion::Euler(0.0f, 180.0f, 0.0f) * Quaternion::Euler(0.0f, 0.0f, 20.0f);
    Ref<AnimatorCharacterWithIk> character = MakeIkCharacter(rest);
    character->Move(false, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 1.5f, 10.0f));
    EXPECT_GT(std::fabs(Quaternion::Dot(m_HeadCamera->get_localRotation(), rest)), 0.99999f);
}

// The third-person input moves the camera, then hands the character the
// movement axes, the camera's forward and a look point 10 ahead of it; raw
// input alone already counts as moving.
TEST_F(AnimatorCharacterTest, ThirdPersonInputDrivesCameraThenCharacter)
{
    Ref<AnimatorCharacter> character = MakeCharacter();
    GameObject& cameraObject = MakeGameObject("Camera");
    cameraObject.AddComponentInternal(CreateObjectFromCode<Camera>());
    Ref<Posing::TargetOrbitCamera> camera = AddKitComponent<Posing::TargetOrbitCamera>(cameraObject);
    camera->target = TransformShell(*m_FigureObject);
    camera->SetUpEntry();
    Ref<Posing::ThirdPersonInput> input = AddKitComponent<Posing::ThirdPersonInput>(*m_FigureObject);
    input->cameraController = camera;
    input->SetUpEntry();
    EXPECT_FALSE(camera->get_enabled());
    EXPECT_EQ(input->character.Get(), character.Get());

    SetRawAxis(ContentNames::kVerticalMoveAxis, 1.0f);
    input->FrameEntry();
    EXPECT_TRUE(m_Recorded.bools[Posing::KitTexts::kAnimatorCharacterMovingParameter]);
    ExpectNear(character->moveInput, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    ExpectNear(TransformOf(camera.Get())->get_position(), Vector3(0.0f, 1.5f, 0.5f - 10.0f));

    SetAxis(ContentNames::kHorizontalMoveAxis, 0.5f);
    SetAxis(ContentNames::kVerticalMoveAxis, 1.0f);
    input->FrameEntry();
    ExpectNear(character->moveInput, Vector3(0.5f, 0.0f, 1.0f), 0.0f);
    ExpectNear(input->get_InputVector(), Vector3(0.5f, 0.0f, 1.0f), 0.0f);
}
} // namespace animator_character_tests
} // namespace posingtest

#include <memory>
#include <string>

#include "App/Posing/Demos/StateLocomotion.h"
#include "App/Posing/Tests/CharacterTestSupport.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "ScriptingApi/Core/KeyCode.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace posingtest
{
namespace state_locomotion_tests
{
using managed::Ref;
using Posing::LocomotionInput;
using Posing::StateLocomotion;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Ref<Posing::LocomotionState> State(const char* clip, float moveSpeed, float playbackSpeed = 1.0f)
{
    Ref<Posing::LocomotionState> state = managed::New<Posing::LocomotionState>();
    state->clipName = managed::String::Create(clip);
    state->moveSpeed = moveSpeed;
    state->playbackSpeed = playbackSpeed;
    return state;
}

// A figure with idle, walk and run states (speeds 0, 2, 6) and a camera
// looking along +z; frames of 0.1 s with the movement axes as doubles.
class StateLocomotionTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        SetFrameTime(0.1f);
        m_Scoped = std::make_unique<Seam<Posing::FigureAnimation>::ScopedOverride>(&m_Recorded);
        m_Walker = &MakeGameObject("Walker");
        m_Camera = &MakeGameObject("Camera", nullptr, Vector3f(0.0f, 2.0f, -5.0f));
    }
    void TearDown() override
    {
        m_Scoped.reset();
        GrounderTest::TearDown();
    }

    template <class T> Ref<T> MakeLocomotion()
    {
        Ref<T> locomotion = AddKitComponent<T>(*m_Walker);
        locomotion->viewCamera = TransformShell(*m_Camera);
        locomotion->states = managed::NewArray<Ref<Posing::LocomotionState>>(3);
        (*locomotion->states)[0] = State("Idle", 0.0f);
        (*locomotion->states)[1] = State("Walk", 2.0f, 1.5f);
        (*locomotion->states)[2] = State("Run", 6.0f);
        return locomotion;
    }
    VeltoEngine::Transform& Walker() { return *TransformShell(*m_Walker); }

    RecordingAnimation m_Recorded;
    std::unique_ptr<Seam<Posing::FigureAnimation>::ScopedOverride> m_Scoped;
    GameObject* m_Walker = nullptr;
    GameObject* m_Camera = nullptr;
};

// The axes with a slight forward bias (x first adds to z, then the new z
// takes from x), normalised; no input stays zero.
TEST_F(StateLocomotionTest, InputDirectionHasASlightForwardBias)
{
    struct Case
    {
        float horizontal, vertical;
        Vector3 unnormalised;
    };
    const Case cases[] = {
        {1.0f, 0.0f, Vector3(0.9975f, 0.0f, 0.05f)},
        {-1.0f, 0.0f, Vector3(-1.0025f, 0.0f, 0.05f)},
        {0.0f, 1.0f, Vector3(-0.05f, 0.0f, 1.0f)},
        {0.0f, 0.0f, Vector3(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SetAxis(ContentNames::kHorizontalMoveAxis, c.horizontal);
        SetAxis(ContentNames::kVerticalMoveAxis, c.vertical);
        ExpectNear(LocomotionInput::GetInputDirection(), Vector3::Normalize(c.unnormalised));
    }
}

// Input picks walk (run with left shift held), turns the figure toward the
// camera-relative direction and moves its transform (it has no rigid body);
// without input it goes idle, keeps its facing and slows down.
TEST_F(StateLocomotionTest, InputChoosesTheStateAndNoInputDecays)
{
    Ref<StateLocomotion> locomotion = MakeLocomotion<StateLocomotion>();
    SetAxis(ContentNames::kHorizontalMoveAxis, 1.0f);
    locomotion->UpdateLocomotion();
    EXPECT_EQ(locomotion->currentState.Get(), (*locomotion->states)[1].Get());
    EXPECT_GT(Walker().get_position().x, 0.0f);
    EXPECT_GT(Walker().get_forward().x, 0.0f) << "turned toward +x";
    SetKeyHeld(static_cast<int32_t>(VeltoEngine::KeyCode::LeftShift));
    for (int i = 0; i < 20; ++i)
        locomotion->UpdateLocomotion();
    EXPECT_EQ(locomotion->currentState.Get(), (*locomotion->states)[2].Get());
    EXPECT_GT(locomotion->speed, 5.0f);

    SetKeyHeld(-1);
    SetAxis(ContentNames::kHorizontalMoveAxis, 0.0f);
    const Quaternion facing = Walker().get_rotation();
    const float before = locomotion->velocity.get_magnitude();
    locomotion->UpdateLocomotion();
    EXPECT_EQ(locomotion->currentState.Get(), (*locomotion->states)[0].Get());
    EXPECT_GT(std::fabs(Quaternion::Dot(Walker().get_rotation(), facing)), 0.999999f);
    EXPECT_NEAR(locomotion->velocity.get_magnitude(), before * 0.5f, 1e-5f);
}

// A figure with a rigid body is moved through the body.
TEST_F(StateLocomotionTest, FigureWithARigidBodyMovesThroughIt)
{
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    m_Walker->AddComponentInternal(body);
    body->SetUseGravity(false);
    Ref<StateLocomotion> locomotion = MakeLocomotion<StateLocomotion>();
    SetAxis(ContentNames::kVerticalMoveAxis, 1.0f);
    locomotion->UpdateLocomotion();
    Ref<VeltoEngine::Rigidbody> shell = Walker().GetComponent<VeltoEngine::Rigidbody>();
    // velocity 0.5 of the direction, speed 0.6: a step of 0.03 along it.
    EXPECT_NEAR(shell->get_position().z, 0.03f * Vector3::Normalize(Vector3(-0.05f, 0.0f, 1.0f)).z, 1e-5f);
}

// A state index outside the states raises the index error before anything
// moves.
TEST_F(StateLocomotionTest, StateIndexOutsideTheStatesRaisesAndDoesNotMove)
{
    Ref<StateLocomotion> locomotion = MakeLocomotion<StateLocomotion>();
    locomotion->walkStateIndex = 3;
    SetAxis(ContentNames::kVerticalMoveAxis, 1.0f);
    EXPECT_EQ(RaisedClass([&] { locomotion->UpdateLocomotion(); }), "System.IndexOutOfRangeException");
    ExpectNear(Walker().get_position(), Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(locomotion->velocity.get_magnitude(), 0.0f);
}

// The animated locomotion fades to the state's clip and plays it at the
// curve's factor of the speed times the state's playback speed.
TEST_F(StateLocomotionTest, AnimatedLocomotionPlaysTheStatesClip)
{
    AddKitComponent<TestLegacyAnimation>(*m_Walker);
    Ref<Posing::AnimatedStateLocomotion> locomotion = MakeLocomotion<Posing::AnimatedStateLocomotion>();
    locomotion->speedCurve = MakeCurve({{0.0f, 0.0f}, {1.0f, 2.0f}});
    SetAxis(ContentNames::kVerticalMoveAxis, 1.0f);
    locomotion->UpdateLocomotion();
    ASSERT_EQ(m_Recorded.calls.size(), 1u);
    EXPECT_EQ(m_Recorded.calls[0], "fade Walk 0.3");
    EXPECT_NEAR(m_Recorded.clipSpeeds["Walk"], locomotion->speedCurve->Evaluate(locomotion->velocity.get_magnitude()) * 1.5f, 1e-6f);
    EXPECT_GT(m_Recorded.clipSpeeds["Walk"], 0.0f);
}
} // namespace state_locomotion_tests
} // namespace posingtest

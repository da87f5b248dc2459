#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "App/Posing/Tools/HandHoldingTools.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace hand_holding_tool_tests
{
using managed::Ref;
using Posing::EffectorKind;
using Posing::FullBodyEffector;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectSame(Quaternion actual, Quaternion expected)
{
    EXPECT_GT(VeltoEngine::Mathf::Abs(Quaternion::Dot(actual, expected)), 0.999999f);
}

// The procedural figure under "Full Body Biped IK" on the quarter-second
// clock; tools are added to objects kept inactive until their fields are
// set, as a scene would load them.
class HandToolTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        EnsureInteractionTestAssembly();
        MakeFullBodyFigure();
    }
    template <class T> Ref<T> AddInactive(GameObject& holder, MonoBehaviour** behaviour = nullptr)
    {
        holder.Deactivate();
        MonoBehaviour& added = AddScript(holder, managed::ClassOf<T>::Get());
        if (behaviour != nullptr)
            *behaviour = &added;
        return managed::Cast<T>(added.GetInstance().Get());
    }
    Ref<Posing::FullBodyBipedIkComponent> MakeSecondFigure(const Vector3f& at)
    {
        GameObject& figure = MakeGameObject("Second Figure", nullptr, at);
        Posing::BipedFigureOptions options;
        options.eyes = false;
        Ref<Posing::BipedBoneSet> bones = Posing::BuildBipedFigure(TransformShell(figure).Get(), options);
        Ref<Posing::FullBodyBipedIkComponent> ik = AddKitComponent<Posing::FullBodyBipedIkComponent>(figure);
        ik->SetReferences(bones.Get(), nullptr);
        return ik;
    }
    FullBodyEffector& Effector(Posing::FullBodyBipedIkComponent& ik, EffectorKind kind) { return *ik.solver->GetEffector(kind); }
    int32_t ReadHandlers() { return m_FullBody->solver->beforeRead ? m_FullBody->solver->beforeRead->GetInvocationCount() : 0; }
};

// With both offsets zero both hands are pinned exactly where the animation
// put them, all four weights 1; an offset of the secondary hand turns the
// pair but keeps the hands' distance and relative rotation.
TEST_F(HandToolTest, HoldWithZeroOffsetsPinsBothHandsWhereTheAnimationPutThem)
{
    Frame();
    FullBodyEffector& left = Effector(*m_FullBody, EffectorKind::LeftHand);
    FullBodyEffector& right = Effector(*m_FullBody, EffectorKind::RightHand);
    m_Bones->leftHand->set_rotation(Quaternion::AngleAxis(25.0f, Vector3(1.0f, 0.0f, 0.0f)));
    Posing::TwoHandGrip::Hold(&left, &right);
    ExpectNear(left.position, m_Bones->leftHand->get_position());
    ExpectNear(right.position, m_Bones->rightHand->get_position());
    ExpectSame(left.rotation, m_Bones->leftHand->get_rotation());
    ExpectSame(right.rotation, m_Bones->rightHand->get_rotation());
    for (FullBodyEffector* hand : {&left, &right})
    {
        EXPECT_EQ(hand->positionWeight, 1.0f);
        EXPECT_EQ(hand->rotationWeight, 1.0f);
    }

    right.positionOffset = Vector3(0.0f, 0.2f, 0.0f);
    Posing::TwoHandGrip::Hold(&left, &right);
    const float span = Vector3::Distance(m_Bones->leftHand->get_position(), m_Bones->rightHand->get_position());
    EXPECT_NEAR(Vector3::Distance(left.position, right.position), span, 1e-5f);
    ExpectNear(left.position, m_Bones->leftHand->get_position());
    const Quaternion animated = Quaternion::Inverse(m_Bones->leftHand->get_rotation()) * m_Bones->rightHand->get_rotation();
    ExpectSame(Quaternion::Inverse(left.rotation) * right.rotation, animated);
    EXPECT_LT(Quaternion::Dot(left.rotation, m_Bones->leftHand->get_rotation()), 0.9999f) << "turned toward the raised hand";
}

// An offset of the primary hand moves that hand by the offset once, and
// the secondary hand keeps its distance and relative rotation to it.
TEST_F(HandToolTest, HoldMovesThePrimaryHandByItsOffsetOnce)
{
    Frame();
    FullBodyEffector& left = Effector(*m_FullBody, EffectorKind::LeftHand);
    FullBodyEffector& right = Effector(*m_FullBody, EffectorKind::RightHand);
    const Vector3 offsets[] = {Vector3(0.1f, 0.0f, 0.0f), Vector3(0.0f, -0.25f, 0.05f)};
    for (const Vector3& offset : offsets)
    {
        left.positionOffset = offset;
        right.positionOffset = Vector3(0.0f, 0.0f, 0.0f);
        Posing::TwoHandGrip::Hold(&left, &right);
        const Vector3 animated = m_Bones->leftHand->get_position();
        ExpectNear(left.position, animated + offset);
        const float span = Vector3::Distance(animated, m_Bones->rightHand->get_position());
        EXPECT_NEAR(Vector3::Distance(left.position, right.position), span, 1e-5f);
        const Quaternion relative = Quaternion::Inverse(m_Bones->leftHand->get_rotation()) * m_Bones->rightHand->get_rotation();
        ExpectSame(Quaternion::Inverse(left.rotation) * right.rotation, relative);
    }
}

// Enable, disable, enable leaves one handler on the solver's before-read
// callback, and a second set-up adds none; while hooked every solve holds
// the hands; destruction removes it.
TEST_F(HandToolTest, TheGripSubscribesWhenEnabledAndUnsubscribesWhenDisabledOrDestroyed)
{
    Frame();
    const int32_t before = ReadHandlers();
    GameObject& holder = MakeGameObject("Grip");
    MonoBehaviour* behaviour = nullptr;
    Ref<Posing::TwoHandGrip> grip = AddInactive<Posing::TwoHandGrip>(holder, &behaviour);
    EXPECT_TRUE(grip->limb1IsPrimary);
    grip->fullBodyIk = m_FullBody;
    EXPECT_EQ(ReadHandlers(), before);
    holder.Activate();
    EXPECT_EQ(ReadHandlers(), before + 1);
    grip->set_enabled(false);
    EXPECT_EQ(ReadHandlers(), before);
    grip->set_enabled(true);
    grip->SetUpEntry();
    EXPECT_EQ(ReadHandlers(), before + 1);

    Frame();
    EXPECT_EQ(Effector(*m_FullBody, EffectorKind::LeftHand).positionWeight, 1.0f);
    EXPECT_EQ(Effector(*m_FullBody, EffectorKind::RightHand).rotationWeight, 1.0f);
    DestroyObjectImmediate(behaviour);
    EXPECT_EQ(ReadHandlers(), before);
}

// Balance 0.5 with a follow factor above 1: the object sits halfway
// between A's limb-2 hand and B's limb-1 hand and takes the halfway
// rotation of the two hands' turns since the set-up; each hand is pinned
// to its handle.
TEST_F(HandToolTest, ASharedObjectWithBalanceOneHalfSitsHalfwayWithTheHalfwayRotation)
{
    Ref<Posing::FullBodyBipedIkComponent> second = MakeSecondFigure(Vector3f(1.2f, 0.0f, 0.0f));
    Frame();
    GameObject& box = MakeGameObject("Box", nullptr, Vector3f(0.6f, 1.0f, 0.3f));
    Ref<Posing::SharedCarriedObject> shared = AddInactive<Posing::SharedCarriedObject>(box);
    EXPECT_EQ(shared->followSpeed, 10.0f);
    shared->firstCarrierIk = m_FullBody;
    shared->secondCarrierIk = second;
    shared->firstHandle = TransformShell(MakeGameObject("First Handle", nullptr, Vector3f(0.4f, 1.0f, 0.3f)));
    shared->secondHandle = TransformShell(MakeGameObject("Second Handle", nullptr, Vector3f(0.8f, 1.0f, 0.3f)));
    shared->balance = 0.5f;
    shared->SetUpEntry();

    const Ref<VeltoEngine::Transform> firstHand = Effector(*m_FullBody, EffectorKind::RightHand).bone;
    const Ref<VeltoEngine::Transform> secondHand = Effector(*second, EffectorKind::LeftHand).bone;
    const Quaternion turn = Quaternion::AngleAxis(40.0f, Vector3(0.0f, 1.0f, 0.0f));
    firstHand->set_rotation(turn * firstHand->get_rotation());
    shared->LateEntry();
    const Ref<VeltoEngine::Transform> self = TransformShell(box);
    ExpectNear(self->get_position(), Vector3::Lerp(firstHand->get_position(), secondHand->get_position(), 0.5f));
    ExpectSame(self->get_rotation(), Quaternion::AngleAxis(20.0f, Vector3(0.0f, 1.0f, 0.0f)));
    ExpectNear(Effector(*m_FullBody, EffectorKind::RightHand).position, Vector3(0.4f, 1.0f, 0.3f));
    ExpectNear(Effector(*second, EffectorKind::LeftHand).position, Vector3(0.8f, 1.0f, 0.3f));
}

// The targets follower pins both hands to its targets and leaves their
// weights; the pose attacher puts a named follower on each hand bone with
// its source (none without the first source) and gives them the solver's
// target weight.
TEST_F(HandToolTest, TheTargetsFollowerPinsTheHandsAndTheAttacherFollowsTheSolversWeight)
{
    Frame();
    GameObject& holder = MakeGameObject("Tools");
    Ref<Posing::HandTargetsFollower> follower = AddInactive<Posing::HandTargetsFollower>(holder);
    follower->fullBodyIk = m_FullBody;
    follower->limb1Target = TransformShell(MakeGameObject("Left Target", nullptr, Vector3f(0.3f, 1.1f, 0.4f)));
    follower->limb2Target = TransformShell(MakeGameObject("Right Target", nullptr, Vector3f(-0.3f, 1.1f, 0.4f)));
    follower->limb2Target->set_rotation(Quaternion::AngleAxis(90.0f, Vector3(0.0f, 0.0f, 1.0f)));
    follower->FrameEntry();
    ExpectNear(Effector(*m_FullBody, EffectorKind::LeftHand).position, Vector3(0.3f, 1.1f, 0.4f));
    ExpectNear(Effector(*m_FullBody, EffectorKind::RightHand).position, Vector3(-0.3f, 1.1f, 0.4f));
    ExpectSame(Effector(*m_FullBody, EffectorKind::RightHand).rotation, follower->limb2Target->get_rotation());
    EXPECT_EQ(Effector(*m_FullBody, EffectorKind::LeftHand).positionWeight, 0.0f);

    Ref<Posing::HandPoseAttacher> attacher = AddInactive<Posing::HandPoseAttacher>(holder);
    attacher->fullBodyIk = m_FullBody;
    attacher->SetUpEntry();
    EXPECT_FALSE(attacher->followers);
    attacher->FrameEntry();

    GameObject& leftGrip = MakeGameObject("Left Grip");
    GameObject& rightGrip = MakeGameObject("Right Grip");
    attacher->firstPoseSource = TransformShell(leftGrip);
    attacher->secondPoseSource = TransformShell(rightGrip);
    attacher->SetUpEntry();
    ASSERT_TRUE(attacher->followers);
    ASSERT_EQ(attacher->followers->GetLength(), 2);
    EXPECT_EQ((*attacher->followers)[0]->sourceRoot.Get(), attacher->firstPoseSource.Get());
    EXPECT_EQ((*attacher->followers)[1]->sourceRoot.Get(), attacher->secondPoseSource.Get());
    EXPECT_EQ((*attacher->followers)[0].Get(), m_Bones->leftHand->GetComponent<Posing::NamedPoseFollower>().Get());
    EXPECT_EQ((*attacher->followers)[1].Get(), m_Bones->rightHand->GetComponent<Posing::NamedPoseFollower>().Get());
    m_FullBody->solver->set_TargetWeight(0.4f);
    attacher->FrameEntry();
    EXPECT_FLOAT_EQ((*attacher->followers)[0]->rotationWeight, 0.4f);
    EXPECT_FLOAT_EQ((*attacher->followers)[1]->rotationWeight, 0.4f);
}
} // namespace hand_holding_tool_tests
} // namespace posingtest

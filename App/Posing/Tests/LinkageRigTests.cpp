#include <vector>

#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Demos/LinkageRig.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace linkage_rig_tests
{
using managed::Ref;
using Posing::EffectorKind;
using Posing::LinkageRigDemo;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The joint module's place: it records what it was asked to join and how
// the part was turned then.
class RecordingJoints final : public Posing::LinkageJoints
{
public:
    bool AddConnectedFixedJoint(VeltoEngine::GameObject* part, VeltoEngine::Rigidbody* body) override
    {
        parts.push_back(part);
        bodies.push_back(body);
        partRotations.push_back(Posing::TransformOf(part->get_transform().Get())->get_rotation());
        return true;
    }
    std::vector<VeltoEngine::GameObject*> parts;
    std::vector<VeltoEngine::Rigidbody*> bodies;
    std::vector<Quaternion> partRotations;
};

// The rig component with "Full Body Biped IK" on an object of its own, the
// procedural figure beside it (so moving the rig does not carry the bones),
// a joint part and a handle with a rigid body near the limb-1 hand, and the
// five linkage points.
class LinkageRigTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        GameObject& figure = MakeGameObject("Figure");
        Posing::BipedFigureOptions options;
        options.eyes = false;
        m_Bones = Posing::BuildBipedFigure(TransformShell(figure).Get(), options);
        m_RigObject = &MakeGameObject("Rig", nullptr, Vector3f(0.3f, 1.2f, -0.4f));
        m_FullBody = AddKitComponent<Posing::FullBodyBipedIkComponent>(*m_RigObject);
        m_FullBody->SetReferences(m_Bones.Get(), nullptr);
        m_Rig = AddKitComponent<LinkageRigDemo>(*m_RigObject);
        GameObject& part = MakeGameObject("Joint Part", nullptr, Vector3f(1.0f, 1.0f, 1.0f));
        m_Rig->jointPart = TransformShell(part);
        m_Rig->jointPart->set_rotation(Quaternion::Euler(0.0f, 45.0f, 0.0f));
        const Vector3 hand = m_Bones->leftHand->get_position();
        GameObject& handle = MakeGameObject("Handle", nullptr, Vector3f(hand.x + 0.05f, hand.y - 0.05f, hand.z + 0.05f));
        Rigidbody* body = CreateObjectFromCode<Rigidbody>();
        handle.AddComponentInternal(body);
        body->SetIsKinematic(true);
        m_Rig->handle = TransformShell(handle);
        m_Rig->handle->set_rotation(Quaternion::Euler(0.0f, 0.0f, 20.0f));
        const char* names[5] = {"A", "B", "C", "D", "E"};
        Ref<VeltoEngine::Transform>* points[5] = {&m_Rig->linkPointA, &m_Rig->linkPointB, &m_Rig->linkPointC, &m_Rig->linkPointD,
                                                  &m_Rig->linkPointE};
        const Vector3f places[5] = {Vector3f(0.5f, 2.0f, 0.5f), Vector3f(-0.3f, 0.2f, 0.6f), Vector3f(0.4f, 0.1f, 0.7f),
                                    Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.2f, 1.3f, -0.2f)};
        for (int i = 0; i < 5; ++i)
            *points[i] = TransformShell(MakeGameObject(names[i], nullptr, places[i]));
        m_Rig->anchor = m_Bones->pelvis;
    }

    GameObject* m_RigObject = nullptr;
    Ref<Posing::BipedBoneSet> m_Bones;
    Ref<Posing::FullBodyBipedIkComponent> m_FullBody;
    Ref<LinkageRigDemo> m_Rig;
};

// Until the fixed joint can be made the set-up stops with the null
// reference at the missing joint, the joint part's rotation given back.
TEST_F(LinkageRigTest, SetUpStopsAtTheMissingJoint)
{
    const Quaternion before = m_Rig->jointPart->get_rotation();
    EXPECT_EQ(RaisedClass([&] { m_Rig->StartEntry(); }), "System.NullReferenceException");
    EXPECT_GT(std::fabs(Quaternion::Dot(m_Rig->jointPart->get_rotation(), before)), 0.999999f);
    EXPECT_EQ(m_Rig->fullBodyIk.Get(), m_FullBody.Get());
}

// The joint is made on the joint part, aligned with the handle, to the
// handle's rigid body; the hand gets full weights.
TEST_F(LinkageRigTest, SetUpJoinsThePartToTheHandleAligned)
{
    RecordingJoints joints;
    Seam<Posing::LinkageJoints>::ScopedOverride scoped(&joints);
    const Quaternion before = m_Rig->jointPart->get_rotation();
    m_Rig->StartEntry();
    ASSERT_EQ(joints.parts.size(), 1u);
    EXPECT_EQ(joints.parts[0], m_Rig->jointPart->get_gameObject().Get());
    EXPECT_EQ(joints.bodies[0], m_Rig->handle->GetComponent<VeltoEngine::Rigidbody>().Get());
    EXPECT_GT(std::fabs(Quaternion::Dot(joints.partRotations[0], m_Rig->handle->get_rotation())), 0.999999f);
    EXPECT_GT(std::fabs(Quaternion::Dot(m_Rig->jointPart->get_rotation(), before)), 0.999999f);
    Ref<Posing::FullBodyEffector> hand = m_FullBody->solver->GetEffector(EffectorKind::LeftHand);
    EXPECT_EQ(hand->positionWeight, 1.0f);
    EXPECT_EQ(hand->rotationWeight, 1.0f);
}

// With the pelvis as anchor the rig keeps its start pose relative to it at
// offset scale 1, and sits 1.3 times the recorded offset away at 1.3, from
// the first frame on, however the pelvis moves.
TEST_F(LinkageRigTest, RigFollowsTheAnchorAtTheScaledOffset)
{
    RecordingJoints joints;
    Seam<Posing::LinkageJoints>::ScopedOverride scoped(&joints);
    VeltoEngine::Transform& rig = *TransformShell(*m_RigObject);
    VeltoEngine::Transform& pelvis = *m_Bones->pelvis;
    const Vector3 startOffset = pelvis.InverseTransformDirection(rig.get_position() - pelvis.get_position());
    const Quaternion startRelative = Quaternion::Inverse(pelvis.get_rotation()) * rig.get_rotation();
    m_Rig->StartEntry();
    for (float scale : {1.0f, 1.3f})
    {
        m_Rig->offsetScale = scale;
        for (int frame = 0; frame < 3; ++frame)
        {
            pelvis.set_position(pelvis.get_position() + Vector3(0.1f, 0.0f, 0.05f));
            pelvis.set_rotation(Quaternion::Euler(0.0f, 10.0f, 5.0f) * pelvis.get_rotation());
            m_Rig->LateFrameEntry();
            const Vector3 offset = pelvis.InverseTransformDirection(rig.get_position() - pelvis.get_position());
            ExpectNear(offset, startOffset * scale, 1e-4f);
            const Quaternion relative = Quaternion::Inverse(pelvis.get_rotation()) * rig.get_rotation();
            EXPECT_GT(std::fabs(Quaternion::Dot(relative, startRelative)), 0.99999f);
        }
    }
}

// The limb-1 hand is on the handle after the solve, and the three bones are
// turned from the pelvis' axis onto their linkage lines.
TEST_F(LinkageRigTest, HandStaysOnTheHandleAndBonesFollowTheLines)
{
    RecordingJoints joints;
    Seam<Posing::LinkageJoints>::ScopedOverride scoped(&joints);
    m_Rig->offsetScale = 1.0f;
    m_Rig->StartEntry();
    m_FullBody->Disable();
    const Vector3 axis = m_Bones->pelvis->get_rotation() * m_Rig->turnAxis;
    const Quaternion arm = m_Bones->rightUpperArm->get_rotation();
    const Vector3 line = m_Rig->linkPointA->get_position() - m_Rig->linkPointE->get_position();
    m_Rig->LateFrameEntry();
    const Quaternion expectedArm = Quaternion::FromToRotation(axis, line) * arm;
    EXPECT_GT(std::fabs(Quaternion::Dot(m_Bones->rightUpperArm->get_rotation(), expectedArm)), 0.99999f);

    m_FullBody->UpdateSolver();
    ExpectNear(m_Bones->leftHand->get_position(), m_Rig->handle->get_position(), 1e-3f);
}
} // namespace linkage_rig_tests
} // namespace posingtest

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Demos/AimRig.h"
#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/Demos/OrbitCamera.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace aim_rig_tests
{
using managed::Ref;
using Posing::EffectorKind;
using Posing::FirstPersonAimRig;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

float Yaw(Vector3 forward)
{
    return std::atan2(forward.x, forward.z) * 57.29578f;
}

// The procedural figure under "Full Body Biped IK" with an aim IK component,
// a look camera, a gun and its animated hold under the figure; the rig's
// steps are called as the engine calls them.
class AimRigTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        SetFrameTime(0.02f);
        MakeFullBodyFigure();
        m_Aim = AddKitComponent<Posing::AimIkComponent>(*m_FigureObject);
        GameObject& camera = MakeGameObject("Camera", m_FigureObject, Vector3f(0.0f, 1.6f, 0.1f));
        m_Look = AddKitComponent<Posing::PointerLookRotator>(camera);
        m_Gun = TransformShell(MakeGameObject("Gun", m_FigureObject, Vector3f(0.1f, 1.4f, 0.4f)));
        m_Hold = TransformShell(MakeGameObject("Gun Hold", m_FigureObject, Vector3f(0.2f, 1.1f, 0.3f)));
        m_Rig = AddKitComponent<FirstPersonAimRig>(*m_FigureObject);
        m_Rig->fullBodyIk = m_FullBody;
        m_Rig->aimIk = m_Aim;
        m_Rig->lookRotator = m_Look;
        m_Rig->gun = m_Gun;
        m_Rig->gunHoldAnchor = m_Hold;
        m_Rig->SetUpEntry();
    }

    // The gun where the animation held it this frame.
    void AnimateGunToHold()
    {
        m_Gun->set_position(m_Hold->get_position());
        m_Gun->set_rotation(m_Hold->get_rotation());
    }

    Ref<Posing::AimIkComponent> m_Aim;
    Ref<Posing::PointerLookRotator> m_Look;
    Ref<VeltoEngine::Transform> m_Gun;
    Ref<VeltoEngine::Transform> m_Hold;
    Ref<FirstPersonAimRig> m_Rig;
};

// Set-up takes the look rotator and both IK components over.
TEST_F(AimRigTest, SetUpDisablesWhatTheRigRuns)
{
    EXPECT_FALSE(m_Look->get_enabled());
    EXPECT_FALSE(m_Aim->get_enabled());
    EXPECT_FALSE(m_FullBody->get_enabled());
}

// The body follows the camera's yaw only past the limit; at 180 or more it
// never turns, at 0 or less it faces the camera's flat forward.
TEST_F(AimRigTest, BodyTurnsOnlyPastTheLimit)
{
    struct Case
    {
        float limit;
        float cameraYaw;
        float expectedBodyYaw;
    };
    const Case cases[] = {
        {180.0f, 150.0f, 0.0f}, {250.0f, -170.0f, 0.0f}, {0.0f, 100.0f, 100.0f}, {-10.0f, -60.0f, -60.0f},
        {80.0f, 100.0f, 20.0f}, {80.0f, -120.0f, -40.0f}, {80.0f, 50.0f, 0.0f},
    };
    VeltoEngine::Transform& body = *TransformShell(*m_FigureObject);
    for (const Case& c : cases)
    {
        body.set_rotation(Quaternion::get_identity());
        m_Rig->bodyTurnLimit = c.limit;
        m_Look->yaw = c.cameraYaw;
        m_Look->pitch = 30.0f;
        m_Rig->UpdateRig();
        EXPECT_NEAR(Yaw(body.get_forward()), c.expectedBodyYaw, 1e-3f) << c.limit << " " << c.cameraYaw;
        EXPECT_NEAR(body.get_up().y, 1.0f, 1e-5f);
    }
}

// Without the sights the hands get no effector weight and the gun stays at
// its animated hold; with them the gun goes to its rest pose and the hands
// follow it.
TEST_F(AimRigTest, SightWeightZeroLeavesTheGunInTheHold)
{
    m_Rig->sightWeight = 0.0f;
    AnimateGunToHold();
    m_Rig->UpdateRig();
    Ref<Posing::FullBodyEffector> left = m_FullBody->solver->GetEffector(EffectorKind::LeftHand);
    Ref<Posing::FullBodyEffector> right = m_FullBody->solver->GetEffector(EffectorKind::RightHand);
    EXPECT_EQ(left->positionWeight, 0.0f);
    EXPECT_EQ(right->positionWeight, 0.0f);
    ExpectNear(m_Gun->get_position(), m_Hold->get_position(), 0.0f);

    m_Rig->sightWeight = 1.0f;
    AnimateGunToHold();
    VeltoEngine::Transform* rightHand = m_Bones->rightHand.Get();
    const Vector3 handInHold = m_Hold->InverseTransformPoint(rightHand->get_position());
    const Vector3 handBefore = rightHand->get_position();
    m_Rig->UpdateRig();
    EXPECT_EQ(left->positionWeight, 1.0f);
    EXPECT_EQ(right->positionWeight, 1.0f);
    ExpectNear(m_Gun->get_localPosition(), Vector3(0.1f, 1.4f, 0.4f));
    ExpectNear(right->position, m_Gun->TransformPoint(handInHold));
    // The hand is carried most of the way with the gun by the solve.
    EXPECT_LT(Vector3::Distance(rightHand->get_position(), right->position), 0.5f * Vector3::Distance(handBefore, right->position));
}

// With the fixed-step sync the rig runs once after each fixed step only.
TEST_F(AimRigTest, FixedStepSyncRunsOncePerStep)
{
    m_Rig->syncWithFixedStep = true;
    m_Rig->bodyTurnLimit = 0.0f;
    m_Look->yaw = 90.0f;
    VeltoEngine::Transform& body = *TransformShell(*m_FigureObject);
    m_Rig->UpdateRig();
    EXPECT_NEAR(Yaw(body.get_forward()), 0.0f, 1e-4f);
    m_Rig->MarkFixedStep();
    m_Rig->UpdateRig();
    EXPECT_NEAR(Yaw(body.get_forward()), 90.0f, 1e-3f);
    EXPECT_FALSE(m_Rig->fixedStepSeen);
}

class RecordingGui final : public Posing::DemoGUI
{
public:
    void LabelInRect(float x, float y, float width, float height, const char* text) override
    {
        rects.push_back({x, y, width, height});
        texts.push_back(text);
    }
    std::vector<std::vector<float>> rects;
    std::vector<std::string> texts;
};

// The demo blends the sights toward 1 while the right button is held and
// toward 0 otherwise, snapping to exactly 0 or 1 at the ends; its label sits
// at the screen's top right.
TEST_F(AimRigTest, DemoSnapsTheSightsWeightAtTheEnds)
{
    GameObject& demoObject = MakeGameObject("Demo");
    Ref<Posing::AimRigDemo> demo = AddKitComponent<Posing::AimRigDemo>(demoObject);
    demo->aimRig = m_Rig;
    struct Case
    {
        float start;
        bool held;
        bool snapped;
        float snappedTo;
    };
    const Case cases[] = {
        {0.9995f, true, true, 1.0f}, {0.0005f, false, true, 0.0f}, {0.5f, true, false, 0.0f}, {0.5f, false, false, 0.0f}};
    for (const Case& c : cases)
    {
        m_Rig->sightWeight = c.start;
        demo->sightVelocity = 0.0f;
        SetPointerButtonsHeld(c.held ? 2u : 0u);
        demo->FrameEntry();
        if (c.snapped)
            EXPECT_EQ(m_Rig->sightWeight, c.snappedTo);
        else
            EXPECT_TRUE(c.held ? m_Rig->sightWeight > c.start && m_Rig->sightWeight < 1.0f
                               : m_Rig->sightWeight < c.start && m_Rig->sightWeight > 0.0f);
    }

    RecordingGui gui;
    Seam<Posing::DemoGUI>::ScopedOverride installed(&gui);
    demo->OnGui();
    ASSERT_EQ(gui.texts.size(), 1u);
    EXPECT_EQ(gui.texts[0], Posing::KitTexts::kAimRigDemoInstruction);
    EXPECT_EQ(gui.rects[0][1], 10.0f);
    EXPECT_EQ(gui.rects[0][2], 200.0f);
}
} // namespace aim_rig_tests
} // namespace posingtest

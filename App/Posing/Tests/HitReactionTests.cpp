#include <string>
#include <vector>

#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/Demos/HitReactionDemo.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "App/Posing/Tools/HitReaction.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace hit_reaction_tests
{
using managed::Ref;
using Posing::EffectorKind;
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// What the probe on the solver's before-update saw at each solve, after the
// hit reaction ran: the body effector's offset and the first spine bone's
// rotation.
struct Probed
{
    Vector3 bodyOffset;
    Quaternion spineRotation;
};
std::vector<Probed> s_Probed;
Posing::FullBodySolver* s_Solver = nullptr;
VeltoEngine::Transform* s_Spine = nullptr;

// The procedural figure under "Full Body Biped IK" on the quarter-second
// clock, a hit reaction on it with empty hit point lists, and a collider on
// the figure to hit.
class HitReactionTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        EnsureInteractionTestAssembly();
        MakeFullBodyFigure();
        m_Reaction = AddKitComponent<Posing::HitReaction>(*m_FigureObject);
        m_Reaction->fullBodyIk = m_FullBody;
        m_ChestObject = &MakeGameObject("Chest", m_FigureObject, Vector3f(0.0f, 1.2f, 0.0f));
        m_ChestObject->AddComponentInternal(CreateObjectFromCode<BoxCollider>());
        m_Chest = TransformShell(*m_ChestObject)->GetComponent<VeltoEngine::Collider>();
        s_Probed.clear();
        s_Solver = m_FullBody->solver.Get();
        s_Spine = (*m_Bones->spine)[0].Get();
    }

    // The effector hit point on the chest pushing the body effector by the
    // force curve, the up curve empty.
    Ref<Posing::EffectorHitPoint> AddEffectorPoint(std::initializer_list<std::pair<float, float>> forceKeys, float crossFadeTime)
    {
        Ref<Posing::EffectorHitPoint> hitPoint = managed::New<Posing::EffectorHitPoint>();
        hitPoint->collider = m_Chest;
        hitPoint->crossFadeTime = crossFadeTime;
        hitPoint->offsetInForceDirection = MakeCurve(forceKeys);
        hitPoint->offsetInUpDirection = MakeCurve({});
        hitPoint->effectorLinks = managed::NewArray<Ref<Posing::HitEffectorLink>>(1);
        (*hitPoint->effectorLinks)[0] = managed::New<Posing::HitEffectorLink>();
        (*hitPoint->effectorLinks)[0]->effectorKind = 0;
        (*hitPoint->effectorLinks)[0]->weight = 1.0f;
        m_Reaction->effectorHitPoints = managed::NewArray<Ref<Posing::EffectorHitPoint>>(1);
        (*m_Reaction->effectorHitPoints)[0] = hitPoint;
        return hitPoint;
    }
    // The bone hit point on the chest twisting the first spine bone.
    Ref<Posing::BoneHitPoint> AddBonePoint(float degrees, float linkWeight)
    {
        Ref<Posing::BoneHitPoint> hitPoint = managed::New<Posing::BoneHitPoint>();
        hitPoint->collider = m_Chest;
        hitPoint->crossFadeTime = 0.0f;
        hitPoint->aroundCenterOfMass = MakeCurve({{0.0f, degrees}, {2.0f, degrees}});
        hitPoint->boneLinks = managed::NewArray<Ref<Posing::HitBoneLink>>(1);
        (*hitPoint->boneLinks)[0] = managed::New<Posing::HitBoneLink>();
        (*hitPoint->boneLinks)[0]->bone = (*m_Bones->spine)[0];
        (*hitPoint->boneLinks)[0]->weight = linkWeight;
        m_Reaction->boneHitPoints = managed::NewArray<Ref<Posing::BoneHitPoint>>(1);
        (*m_Reaction->boneHitPoints)[0] = hitPoint;
        return hitPoint;
    }
    // Runs the start (the reaction hooks there), then puts the probe after it.
    void StartWithProbe()
    {
        Frame();
        m_FullBody->solver->beforeUpdate = Posing::SolverUpdateHandler::Combine(
            m_FullBody->solver->beforeUpdate.Get(),
            Posing::SolverUpdateHandler::Create(
                [] {
                    s_Probed.push_back({s_Solver->GetEffector(EffectorKind::Body)->positionOffset, s_Spine->get_rotation()});
                })
                .Get());
        Frame();
    }

    Ref<Posing::HitReaction> m_Reaction;
    GameObject* m_ChestObject = nullptr;
    Ref<VeltoEngine::Collider> m_Chest;
};

// The fade runs at 1 per second over quarter-second frames; a second hit
// half a second in fades in from 0 again, starting from the offset the
// first had reached rather than from nothing.
TEST_F(HitReactionTest, ASecondHitWithinASecondRestartsTheFadeFromTheValuesReached)
{
    Ref<Posing::EffectorHitPoint> hitPoint = AddEffectorPoint({{0.0f, 1.0f}, {2.0f, 1.0f}}, 1.0f);
    EXPECT_EQ(managed::New<Posing::EffectorHitPoint>()->crossFadeTime, 0.1f);
    EXPECT_EQ(m_Reaction->weight, 1.0f);
    StartWithProbe();
    m_Reaction->Hit(m_Chest.Get(), Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.2f, -0.1f));
    Frames(2);
    ASSERT_EQ(s_Probed.size(), 3u);
    ExpectNear(s_Probed[0].bodyOffset, Vector3::get_zero());
    ExpectNear(s_Probed[1].bodyOffset, Vector3(0.25f, 0.0f, 0.0f));
    ExpectNear(s_Probed[2].bodyOffset, Vector3(0.5f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(hitPoint->get_crossFader(), 0.5f);
    EXPECT_FLOAT_EQ(hitPoint->get_timer(), 0.5f);

    m_Reaction->Hit(m_Chest.Get(), Vector3(0.0f, 0.0f, 2.0f), Vector3(0.0f, 1.2f, -0.1f));
    EXPECT_EQ(hitPoint->get_crossFader(), 0.0f);
    EXPECT_EQ(hitPoint->get_timer(), 0.0f);
    Frame();
    // lerp((0.5, 0, 0), (0, 0, 2), 0.25)
    ExpectNear(s_Probed.back().bodyOffset, Vector3(0.375f, 0.0f, 0.5f));
    // After its two seconds the reaction is over, and the solver cleared
    // every offset it had added.
    Frames(9);
    ExpectNear(s_Probed.back().bodyOffset, Vector3::get_zero());
    ExpectNear(m_FullBody->solver->GetEffector(EffectorKind::Body)->positionOffset, Vector3::get_zero());
}

// A cross-fade time of 0 gives the whole offset (force and up curves,
// times the weight) at the first step; a hit on another collider starts
// nothing.
TEST_F(HitReactionTest, ACrossFadeTimeOfZeroAppliesTheFullEffectAtOnce)
{
    Ref<Posing::EffectorHitPoint> hitPoint = AddEffectorPoint({{0.0f, 2.0f}, {1.0f, 2.0f}}, 0.0f);
    hitPoint->offsetInUpDirection = MakeCurve({{0.0f, 0.5f}, {1.5f, 0.5f}});
    m_Reaction->weight = 0.5f;
    StartWithProbe();
    GameObject& other = MakeGameObject("Other");
    other.AddComponentInternal(CreateObjectFromCode<BoxCollider>());
    m_Reaction->Hit(TransformShell(other)->GetComponent<VeltoEngine::Collider>().Get(), Vector3(0.0f, 0.0f, 1.0f), Vector3::get_zero());
    Frame();
    ExpectNear(s_Probed.back().bodyOffset, Vector3::get_zero());

    m_Reaction->Hit(m_Chest.Get(), Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 1.2f, -0.1f));
    Frame();
    EXPECT_EQ(hitPoint->get_crossFader(), 1.0f);
    EXPECT_FLOAT_EQ(hitPoint->length, 1.5f);
    // (2 x force + 0.5 x up x |force|) x 0.5; the figure's up is world up.
    ExpectNear(s_Probed.back().bodyOffset, Vector3(0.0f, 0.25f, 1.0f));
}

// Without a rigid body on the collider's object the bone is left as it
// was; once there is one, the bone turns about the axis across the force
// and the arm from the centre of mass, by the curve's degrees times the
// weight and the link's weight.
TEST_F(HitReactionTest, ABoneHitPointWithoutARigidBodyDoesNothing)
{
    AddBonePoint(40.0f, 0.5f);
    StartWithProbe();
    const Quaternion rest = s_Probed.back().spineRotation;
    const Vector3 force(0.0f, 0.0f, 1.0f);
    const Vector3 point(0.2f, 1.3f, -0.1f);
    m_Reaction->Hit(m_Chest.Get(), force, point);
    Frame();
    EXPECT_GT(Quaternion::Dot(s_Probed.back().spineRotation, rest), 0.999999f);

    // Kinematic, so that it stays where the hit found its centre of mass.
    Rigidbody* rigidbody = CreateObjectFromCode<Rigidbody>();
    rigidbody->SetIsKinematic(true);
    m_ChestObject->AddComponentInternal(rigidbody);
    Ref<VeltoEngine::Rigidbody> body = TransformShell(*m_ChestObject)->GetComponent<VeltoEngine::Rigidbody>();
    ASSERT_TRUE(body);
    m_Reaction->Hit(m_Chest.Get(), force, point);
    Frame();
    const Vector3 axis = Vector3::Cross(force, point - body->get_worldCenterOfMass());
    const Quaternion expected = Quaternion::AngleAxis(20.0f, axis) * rest;
    EXPECT_GT(Mathf::Abs(Quaternion::Dot(s_Probed.back().spineRotation, expected)), 0.999999f);
    EXPECT_LT(Mathf::Abs(Quaternion::Dot(s_Probed.back().spineRotation, rest)), 0.9999f);
}

// Both refusals log their error and leave the hit point as it was.
TEST_F(HitReactionTest, AHitWithoutTheIkComponentOrWithCurvesThatLastNoTimeLogsAndChangesNothing)
{
    struct Case
    {
        const char* name;
        bool withIk;
        std::initializer_list<std::pair<float, float>> forceKeys;
        const char* error;
    };
    const Case cases[] = {
        {"no IK component", false, {{0.0f, 1.0f}, {1.0f, 1.0f}}, Posing::KitTexts::kHitReactionNoIk},
        {"no keys", true, {}, Posing::KitTexts::kHitPointNoLength},
        {"one key at 0", true, {{0.0f, 1.0f}}, Posing::KitTexts::kHitPointNoLength},
        {"keys before 0", true, {{-2.0f, 1.0f}, {-1.0f, 1.0f}}, Posing::KitTexts::kHitPointNoLength},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Posing::EffectorHitPoint> hitPoint = AddEffectorPoint(c.forceKeys, 0.0f);
        m_Reaction->fullBodyIk = c.withIk ? m_FullBody : nullptr;
        LogCapture log;
        m_Reaction->Hit(m_Chest.Get(), Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, c.error);
        EXPECT_EQ(log.records[0].type, kLogTypeError);
        ExpectNear(hitPoint->get_force(), Vector3::get_zero());
        ExpectNear(hitPoint->get_point(), Vector3::get_zero());
        EXPECT_EQ(hitPoint->crossFadeSpeed, 0.0f);
        EXPECT_EQ(hitPoint->get_timer(), 0.0f);
    }
}

// The demo's labels: the instruction, then the collider hit last.
class LabelRecorder final : public Posing::DemoGUI
{
public:
    void Label(const char* text) override { labels.emplace_back(text); }
    std::vector<std::string> labels;
};

TEST_F(HitReactionTest, TheDemoLabelsTheInstructionAndThenTheColliderHitLast)
{
    Ref<Posing::HitReactionDemo> demo = AddKitComponent<Posing::HitReactionDemo>(*m_FigureObject);
    EXPECT_EQ(demo->hitForce, 1.0f);
    LabelRecorder gui;
    Seam<Posing::DemoGUI>::ScopedOverride demoGUISeam(&gui);
    demo->OnGui();
    EXPECT_EQ(gui.labels, std::vector<std::string>{Posing::KitTexts::kHitReactionDemoInstruction});
    demo->lastHitName = managed::String::Create("Chest");
    gui.labels.clear();
    demo->OnGui();
    EXPECT_EQ(gui.labels, (std::vector<std::string>{Posing::KitTexts::kHitReactionDemoInstruction,
                                                    std::string(Posing::KitTexts::kHitReactionDemoLastHit) + "Chest"}));
}
} // namespace hit_reaction_tests
} // namespace posingtest

#include <vector>

#include "App/Posing/Demos/InteractionTouchDemo.h"
#include "App/Posing/Interaction/InteractionEvents.h"
#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Interaction/InteractionTargetComponent.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "ScriptingApi/Core/Application.h"

namespace posingtest
{
namespace interaction_touch_demo_tests
{
using managed::Ref;
using VeltoEngine::Vector3;

constexpr int32_t kRightHand = 6;
constexpr float kStep = 0.02f;

// The procedural figure under "Full Body Biped IK" with an interaction
// system, 50 frames a second, a wall of box colliders 0.55 m to its right
// (layer 0, mask 1) and an object in front of the wall whose right-hand
// interaction lasts `length` seconds; the touch demo's one probe casts from
// the right shoulder toward it.
class InteractionTouchDemoTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        EnsureInteractionTestAssembly();
        m_Time->SetCaptureFrameRate(50);
        SetFrameTime(kStep);
        MakeFullBodyFigure();
        m_System = AddKitComponent<Posing::InteractionSystemComponent>(*m_FigureObject);
        m_Wall = &MakeGameObject("Wall", nullptr, Vector3f(0.6f, 0.0f, 0.0f));
        ShapeGroundBox(*m_Wall, *TransformShell(*m_Wall), 3.0f, Vector3f(0.1f, 3.0f, 3.0f), Vector3f::zero);
    }

    Ref<Posing::InteractionTouchDemo> MakeDemo(float length, float pauseAt = -1.0f, int32_t layers = kGroundLayer)
    {
        m_ObjectGameObject = &MakeGameObject("Touch Object", nullptr, Vector3f(0.55f, 1.2f, 0.3f));
        AddKitComponent<Posing::InteractionTargetComponent>(MakeGameObject("Target", m_ObjectGameObject, Vector3f(0.55f, 1.2f, 0.3f)))
            ->effectorKind = kRightHand;
        m_Object = AddKitComponent<Posing::InteractionObjectComponent>(*m_ObjectGameObject);
        Ref<Posing::InteractionWeightCurve> weight = managed::New<Posing::InteractionWeightCurve>();
        weight->kind = Posing::InteractionCurveKind::PositionWeight;
        weight->curve = MakeCurve({{0.0f, 1.0f}, {length, 1.0f}});
        m_Object->weightCurves = ItemsOf<Posing::InteractionWeightCurve>({weight});
        if (pauseAt >= 0.0f)
        {
            Ref<Posing::InteractionTimedEvent> pause = managed::New<Posing::InteractionTimedEvent>();
            pause->time = pauseAt;
            pause->pauses = true;
            m_Object->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({pause});
        }
        Ref<Posing::TouchProbe> probe = managed::New<Posing::TouchProbe>();
        probe->effector = kRightHand;
        probe->interactionObject = m_Object;
        probe->origin = TransformShell(*m_FigureObject)->Find(managed::String::Create("Root/Pelvis/Spine/Chest/RightShoulder").Get());
        EXPECT_TRUE(probe->origin);
        probe->layers = layers;
        Ref<Posing::InteractionTouchDemo> demo = AddKitComponent<Posing::InteractionTouchDemo>(MakeGameObject("Touch Demo"));
        demo->interactionSystem = m_System;
        demo->probes = ItemsOf<Posing::TouchProbe>({probe});
        return demo;
    }

    // The game times of the right hand's starts on the object.
    void RecordStarts()
    {
        m_System->interactionStarted = Posing::InteractionEventHandler::Combine(
            m_System->interactionStarted.Get(),
            Posing::InteractionEventHandler::Create(
                [this](int32_t kind, Posing::InteractionObjectComponent* object)
                {
                    if (kind == kRightHand && object == m_Object.Get())
                        m_Starts.push_back(VeltoEngine::Time::get_time());
                })
                .Get());
    }

    Vector3 ObjectPosition() { return TransformShell(*m_ObjectGameObject)->get_position(); }

    Ref<Posing::InteractionSystemComponent> m_System;
    GameObject* m_Wall = nullptr;
    GameObject* m_ObjectGameObject = nullptr;
    Ref<Posing::InteractionObjectComponent> m_Object;
    std::vector<float> m_Starts;
};

// Without layers the cast is never made: no start, the object stays put.
TEST_F(InteractionTouchDemoTest, AProbeWithoutLayersNeverFindsTheWallAndNeverStarts)
{
    MakeDemo(1.0f, -1.0f, 0);
    RecordStarts();
    Frames(50);
    EXPECT_TRUE(m_Starts.empty());
    EXPECT_FALSE(m_System->IsEffectorInteracting(kRightHand));
    EXPECT_LT(Vector3::Distance(ObjectPosition(), Vector3(0.55f, 1.2f, 0.3f)), 1e-5f);
}

// With the wall in reach the probe starts once and the interaction runs its
// course: no second start before it ends, though the cooldown (0.2 s) ran
// out long before; the object sits on the wall's face.
TEST_F(InteractionTouchDemoTest, ATouchStartsOnceAndRunsItsCourseWhileTheWallStaysInReach)
{
    MakeDemo(1.0f);
    RecordStarts();
    Frames(40);
    ASSERT_EQ(m_Starts.size(), 1u) << "the interaction is not started again while it runs";
    EXPECT_TRUE(m_System->IsEffectorInteracting(kRightHand));
    EXPECT_NEAR(ObjectPosition().x, 0.55f, 1e-3f);
}

// An interaction shorter than the cooldown ends, and the probe, still
// touching, starts the next no sooner than 0.2 s after the last start.
TEST_F(InteractionTouchDemoTest, TwoStartsOfTheSameProbeAreAtLeastTheCooldownApart)
{
    MakeDemo(0.05f);
    RecordStarts();
    Frames(60);
    ASSERT_GE(m_Starts.size(), 3u);
    for (size_t i = 1; i < m_Starts.size(); ++i)
        EXPECT_GE(m_Starts[i] - m_Starts[i - 1], 0.2f - 1e-4f) << "start " << i;
}

// The hand pauses on the touch; once the wall is gone the probe lets go:
// the object goes back to the figure (parented, world pose kept) and the
// paused interaction resumes, so the hand finishes its course.
TEST_F(InteractionTouchDemoTest, LosingTheWallReleasesTheObjectToTheFigureAndResumesThePausedHand)
{
    MakeDemo(1.0f, 0.1f);
    Frames(20);
    ASSERT_TRUE(m_System->IsEffectorPaused(kRightHand));
    m_Wall->Deactivate();
    Frame();
    EXPECT_FALSE(m_System->IsEffectorPaused(kRightHand));
    EXPECT_TRUE(m_System->IsEffectorInteracting(kRightHand)) << "resumed, not stopped";
    EXPECT_TRUE(TransformShell(*m_ObjectGameObject)->get_parent().Get() == TransformShell(*m_FigureObject).Get());
}
} // namespace interaction_touch_demo_tests
} // namespace posingtest

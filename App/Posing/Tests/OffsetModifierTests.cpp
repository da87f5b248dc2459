#include <cmath>
#include <limits>
#include <vector>

#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tools/EffectorAnchorModifier.h"
#include "App/Posing/Tools/WeightedBehaviourBase.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace offset_modifier_tests
{
using managed::Ref;
using Posing::EffectorKind;
using Posing::FullBodyEffector;
using Posing::OffsetLimits;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// A modifier that counts its steps, notes the weight it saw and adds a
// fixed offset to the body effector, scaled by the weight.
class CountingOffsetModifier final : public Posing::WeightedBehaviourBase
{
    MANAGED_CLASS(CountingOffsetModifier, Posing::WeightedBehaviourBase)

public:
    int32_t calls = 0;
    float seenWeight = 0.0f;
    Vector3 push{0.1f, 0.0f, 0.0f};

protected:
    void ModifyOffset() override
    {
        ++calls;
        seenWeight = weight;
        Ref<FullBodyEffector> body = fullBodyIk->solver->GetEffector(EffectorKind::Body);
        body->positionOffset = body->positionOffset + push * weight;
    }
};

void CountingOffsetModifier::Describe(managed::ClassBuilder<CountingOffsetModifier>& d)
{
    d.Name("PosingTests", "CountingOffsetModifier", "PosingOffsetTests.dll");
    d.Method<&CountingOffsetModifier::ModifyOffset>("ModifyOffset", managed::kMethodFamily | managed::kMethodVirtual);
}
MANAGED_CLASS_DEFINE(CountingOffsetModifier)

void RegisterOffsetTestAssembly(managed::Image& image)
{
    image.Register<CountingOffsetModifier>();
}

// What the probe on the solver's before-update saw, after the modifiers.
std::vector<Vector3> s_ProbedBodyOffsets;
Posing::FullBodySolver* s_ProbedSolver = nullptr;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The procedural figure under "Full Body Biped IK" on the quarter-second
// clock.
class OffsetModifierTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        static const bool loaded = managed::LoadAssembly({"PosingOffsetTests.dll", &RegisterOffsetTestAssembly});
        ASSERT_TRUE(loaded);
        MakeFullBodyFigure();
        s_ProbedBodyOffsets.clear();
        s_ProbedSolver = m_FullBody->solver.Get();
    }

    template <class Modifier> Ref<Modifier> AddModifier(MonoBehaviour** behaviour = nullptr)
    {
        MonoBehaviour& added = AddScript(*m_FigureObject, Modifier::StaticClass());
        if (behaviour != nullptr)
            *behaviour = &added;
        return managed::Cast<Modifier>(added.GetInstance().Get());
    }
    // Appends the probe to the solver's before-update, after what is hooked.
    void AddProbe()
    {
        m_FullBody->solver->beforeUpdate = Posing::SolverUpdateHandler::Combine(
            m_FullBody->solver->beforeUpdate.Get(),
            Posing::SolverUpdateHandler::Create(
                [] { s_ProbedBodyOffsets.push_back(s_ProbedSolver->GetEffector(EffectorKind::Body)->positionOffset); })
                .Get());
    }
    int32_t HandlerCount() { return m_FullBody->solver->beforeUpdate ? m_FullBody->solver->beforeUpdate->GetInvocationCount() : 0; }
};

// At most one step per game time, even when the solver runs twice in a
// frame; each solve sees only this solve's offset, and the solver clears it
// after, so nothing adds up over many frames.
TEST_F(OffsetModifierTest, OneStepPerGameTimeAndTheOffsetsNeverAccumulate)
{
    Ref<CountingOffsetModifier> modifier = AddModifier<CountingOffsetModifier>();
    modifier->fullBodyIk = m_FullBody;
    Frame();
    AddProbe();
    EXPECT_EQ(modifier->calls, 0) << "hooked at this time";
    Frame();
    m_FullBody->UpdateSolver();
    EXPECT_EQ(modifier->calls, 1);
    ASSERT_EQ(s_ProbedBodyOffsets.size(), 2u);
    ExpectNear(s_ProbedBodyOffsets[0], Vector3(0.1f, 0.0f, 0.0f));
    ExpectNear(s_ProbedBodyOffsets[1], Vector3(0.0f, 0.0f, 0.0f));

    s_ProbedBodyOffsets.clear();
    Frames(100);
    EXPECT_EQ(modifier->calls, 101);
    ASSERT_EQ(s_ProbedBodyOffsets.size(), 100u);
    for (const Vector3& probed : s_ProbedBodyOffsets)
        ExpectNear(probed, Vector3(0.1f, 0.0f, 0.0f));
    for (int32_t kind = 0; kind <= 8; ++kind)
        ExpectNear(m_FullBody->solver->GetEffector(static_cast<EffectorKind>(kind))->positionOffset, Vector3::get_zero());
}

// Above 1 the weight is stored clamped before the step; at or below 0, or
// NaN, there is no step and the value is left as it is; a NaN weight adds
// nothing, so the figure stays finite.
TEST_F(OffsetModifierTest, TheWeightIsClampedBeforeTheStepAndZeroNegativeOrNaNSkipIt)
{
    struct Case
    {
        const char* name;
        float weight;
        int32_t calls;
        float stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"above 1", 1.7f, 1, 1.0f},
        {"inside", 0.4f, 1, 0.4f},
        {"zero", 0.0f, 0, 0.0f},
        {"negative", -0.5f, 0, -0.5f},
        {"NaN", nan, 0, nan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* behaviour = nullptr;
        Ref<CountingOffsetModifier> modifier = AddModifier<CountingOffsetModifier>(&behaviour);
        modifier->fullBodyIk = m_FullBody;
        modifier->weight = c.weight;
        modifier->push = Vector3(0.0f, 0.0f, 0.2f);
        Frames(2);
        EXPECT_EQ(modifier->calls, c.calls);
        if (std::isnan(c.stored))
        {
            EXPECT_TRUE(std::isnan(modifier->weight));
        }
        else
        {
            EXPECT_EQ(modifier->weight, c.stored);
        }
        if (c.calls > 0)
        {
            EXPECT_EQ(modifier->seenWeight, c.stored);
        }
        const Vector3 pelvis = m_Bones->pelvis->get_position();
        EXPECT_TRUE(std::isfinite(pelvis.x) && std::isfinite(pelvis.y) && std::isfinite(pelvis.z));
        DestroyObjectImmediate(behaviour);
    }
}

// A component assigned late is waited for a frame at a time: nothing is
// modified before, the hook comes at the next frame and the first step at
// the frame after; destruction takes the handler off again.
TEST_F(OffsetModifierTest, ALateComponentIsHookedAtTheNextFrameAndDestructionUnhooks)
{
    const int32_t before = HandlerCount();
    MonoBehaviour* behaviour = nullptr;
    Ref<CountingOffsetModifier> modifier = AddModifier<CountingOffsetModifier>(&behaviour);
    Frames(3);
    EXPECT_EQ(HandlerCount(), before);
    EXPECT_FALSE(modifier->hookedSolver);
    modifier->fullBodyIk = m_FullBody;
    Frame();
    EXPECT_EQ(HandlerCount(), before + 1);
    EXPECT_EQ(modifier->calls, 0);
    EXPECT_EQ(modifier->lastModifyTime, VeltoEngine::Time::get_time());
    Frame();
    EXPECT_EQ(modifier->calls, 1);
    EXPECT_FLOAT_EQ(modifier->get_DeltaTime(), 0.0f);

    // Disabled, it stays hooked and does nothing.
    modifier->set_enabled(false);
    Frames(2);
    EXPECT_EQ(modifier->calls, 1);
    EXPECT_EQ(HandlerCount(), before + 1);
    DestroyObjectImmediate(behaviour);
    EXPECT_EQ(HandlerCount(), before);
}

// Bounds in the modifier's frame: clamped without a spring, with a spring
// the overshoot shrinks by that fraction and never passes the bound; values
// on a bound or inside stay.
TEST_F(OffsetModifierTest, OffsetLimitsClampOrSpringEachBoundedAxisInTheGivenFrame)
{
    struct Case
    {
        const char* name;
        float spring;
        Vector3 offset;
        Vector3 expected;
    };
    const Case cases[] = {
        {"clamped above", 0.0f, Vector3(0.0f, 0.5f, 0.0f), Vector3(0.0f, 0.2f, 0.0f)},
        {"clamped below", 0.0f, Vector3(0.0f, -0.4f, 0.0f), Vector3(0.0f, -0.1f, 0.0f)},
        {"sprung above", 0.5f, Vector3(0.0f, 0.5f, 0.0f), Vector3(0.0f, 0.35f, 0.0f)},
        {"sprung below", 0.5f, Vector3(0.0f, -0.3f, 0.0f), Vector3(0.0f, -0.2f, 0.0f)},
        {"full spring", 1.0f, Vector3(0.0f, 0.5f, 0.0f), Vector3(0.0f, 0.2f, 0.0f)},
        {"spring past 1 stops at the bound", 3.0f, Vector3(0.0f, 0.5f, 0.0f), Vector3(0.0f, 0.2f, 0.0f)},
        {"on the upper bound", 0.5f, Vector3(0.0f, 0.2f, 0.0f), Vector3(0.0f, 0.2f, 0.0f)},
        {"on the lower bound", 0.5f, Vector3(0.0f, -0.1f, 0.0f), Vector3(0.0f, -0.1f, 0.0f)},
        {"inside", 0.5f, Vector3(0.0f, 0.05f, 0.0f), Vector3(0.0f, 0.05f, 0.0f)},
        {"unbounded axes stay", 0.0f, Vector3(3.0f, 0.5f, -2.0f), Vector3(3.0f, 0.2f, -2.0f)},
    };
    Ref<FullBodyEffector> effector = managed::New<FullBodyEffector>();
    Ref<OffsetLimits> limits = managed::New<OffsetLimits>();
    EXPECT_EQ(limits->spring, 0.0f);
    EXPECT_FALSE(limits->limitX || limits->limitY || limits->limitZ);
    limits->limitY = true;
    limits->minY = -0.1f;
    limits->maxY = 0.2f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        limits->spring = c.spring;
        effector->positionOffset = c.offset;
        limits->Apply(effector.Get(), Quaternion::get_identity());
        ExpectNear(effector->positionOffset, c.expected);
    }

    // Turned a quarter about z, the local y is the world's -x.
    limits->spring = 0.0f;
    effector->positionOffset = Vector3(-0.5f, 0.0f, 0.0f);
    limits->Apply(effector.Get(), Quaternion::AngleAxis(90.0f, Vector3(0.0f, 0.0f, 1.0f)));
    ExpectNear(effector->positionOffset, Vector3(-0.2f, 0.0f, 0.0f));
}

TEST_F(OffsetModifierTest, ApplyLimitsBoundsEachListedEffectorAndAMissingEffectorIsTheNullReferenceFailure)
{
    Ref<CountingOffsetModifier> modifier = AddModifier<CountingOffsetModifier>();
    modifier->fullBodyIk = m_FullBody;
    Ref<OffsetLimits> hand = managed::New<OffsetLimits>();
    hand->effectorKind = 5;
    hand->limitX = true;
    hand->maxX = 0.1f;
    Ref<Posing::WeightedBehaviourBase::OffsetLimitsArray> list = managed::NewArray<Ref<OffsetLimits>>(1);
    (*list)[0] = hand;
    m_FullBody->solver->GetEffector(EffectorKind::LeftHand)->positionOffset = Vector3(0.4f, 0.3f, 0.0f);
    modifier->ApplyLimits(list.Get());
    ExpectNear(m_FullBody->solver->GetEffector(EffectorKind::LeftHand)->positionOffset, Vector3(0.1f, 0.3f, 0.0f));

    hand->effectorKind = 9;
    EXPECT_EQ(RaisedClass([&] { modifier->ApplyLimits(list.Get()); }), "System.NullReferenceException");
}

// With both weights 1 the anchored bone plus its offset lands on the anchor
// point, which moves with the modifier's transform; an anchored body does
// not carry the limbs' nodes.
TEST_F(OffsetModifierTest, TheAnchorModifierPutsTheBonePlusOffsetOnTheAnchorPoint)
{
    GameObject& holder = MakeGameObject("Anchors", nullptr, Vector3f(0.0f, 0.0f, 0.0f));
    MonoBehaviour& added = AddScript(holder, Posing::EffectorAnchorModifier::StaticClass());
    Ref<Posing::EffectorAnchorModifier> modifier = managed::Cast<Posing::EffectorAnchorModifier>(added.GetInstance().Get());
    modifier->fullBodyIk = m_FullBody;
    modifier->anchors = managed::NewArray<Ref<Posing::EffectorAnchor>>(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        (*modifier->anchors)[i] = managed::New<Posing::EffectorAnchor>();
        EXPECT_EQ((*modifier->anchors)[i]->weight, 1.0f);
    }
    (*modifier->anchors)[0]->effectorKind = 0;
    (*modifier->anchors)[1]->effectorKind = 5;
    const Vector3 handAtStart = m_Bones->leftHand->get_position();
    Frame();
    EXPECT_FALSE(m_FullBody->solver->GetEffector(EffectorKind::Body)->moveChildNodes);
    ExpectNear((*modifier->anchors)[1]->localPosition, handAtStart);

    TransformShell(holder)->set_position(Vector3(0.0f, 0.1f, 0.05f));
    std::vector<Vector3> reached;
    static std::vector<Vector3>* s_Reached = nullptr;
    s_Reached = &reached;
    AddProbe();
    m_FullBody->solver->beforeUpdate = Posing::SolverUpdateHandler::Combine(
        m_FullBody->solver->beforeUpdate.Get(), Posing::SolverUpdateHandler::Create([] {
                                                    Ref<FullBodyEffector> hand = s_ProbedSolver->GetEffector(EffectorKind::LeftHand);
                                                    s_Reached->push_back(hand->bone->get_position() + hand->positionOffset);
                                                })
                                                    .Get());
    Frame();
    ASSERT_EQ(reached.size(), 1u);
    ExpectNear(reached[0], handAtStart + Vector3(0.0f, 0.1f, 0.05f));
}

TEST_F(OffsetModifierTest, AnAnchorModifierWithoutComponentOrAnchorsFailsAtItsStart)
{
    GameObject& holder = MakeGameObject("Anchors");
    MonoBehaviour& added = AddScript(holder, Posing::EffectorAnchorModifier::StaticClass());
    Ref<Posing::EffectorAnchorModifier> modifier = managed::Cast<Posing::EffectorAnchorModifier>(added.GetInstance().Get());
    EXPECT_EQ(RaisedClass([&] { modifier->StartEntry(); }), "System.NullReferenceException");
    modifier->fullBodyIk = m_FullBody;
    EXPECT_EQ(RaisedClass([&] { modifier->StartEntry(); }), "System.NullReferenceException");
}
} // namespace offset_modifier_tests
} // namespace posingtest

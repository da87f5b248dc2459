/*
 * Checks how interaction targets turn their pivots and how interaction objects feed curve values
 * into a body solver. Small builders assemble curves, multipliers and events, and two layered
 * fixtures supply the scene objects, a recording animation layer, a private tag table and a solver
 * with effector and chain tables. The object tests set up data, call Initiate where lengths or
 * targets have to be collected, then call ApplyValue, Apply or Activate and read the results from
 * the solver tables or the recorded calls. Expected numbers follow from one rule: a value is
 * blended from its current state toward the new one by a weight.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionTargetComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/BodyChainTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace interaction_target_object_tests
{
using managed::Ref;
using Posing::InteractionCurveKind;
using Posing::InteractionObjectComponent;
using Posing::InteractionTargetComponent;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// Used for blended floats, where rounding makes exact comparison unreliable. Values that are only
// stored and read back are compared with EXPECT_EQ instead.
constexpr float kTolerance = 1e-5f;

bool SameRotation(Quaternion a, Quaternion b)
{
    return std::fabs(Quaternion::Dot(a, b)) > 1.0f - 1e-6f;
}

// Base fixture that routes figure animation calls into m_Animation, so tests can compare the calls
// as text without a real animator.
class InteractionTest : public PosingTest
{
protected:
    Seam<Posing::FigureAnimation>::ScopedOverride m_FigureAnimationSeam;
    void SetUp() override
    {
        PosingTest::SetUp();
        EnsureInteractionTestAssembly();
        // Installed here and not during construction because m_Animation is declared after the
        // seam and is therefore built after it.
        m_FigureAnimationSeam.Install(&m_Animation);
    }
    void TearDown() override
    {
        PosingTest::TearDown();
    }

    // The position is set in world space after the object has been made under its parent, so a
    // parent's own placement does not shift the result.
    Ref<VeltoEngine::Transform> Point(const char* name, Vector3 position, GameObject* parent = nullptr)
    {
        GameObject& object = MakeGameObject(name, parent);
        Ref<VeltoEngine::Transform> transform = TransformShell(object);
        transform->set_position(position);
        return transform;
    }

    // A pivot at the origin and a target component on a child of it at the
    // world position.
    Ref<InteractionTargetComponent> PivotedTarget(Vector3 targetPosition, Ref<VeltoEngine::Transform>& pivot)
    {
        GameObject& pivotObject = MakeGameObject("Pivot");
        pivot = TransformShell(pivotObject);
        GameObject& targetObject = MakeGameObject("Target", &pivotObject);
        TransformShell(targetObject)->set_position(targetPosition);
        Ref<InteractionTargetComponent> target = AddKitComponent<InteractionTargetComponent>(targetObject);
        target->pivot = pivot;
        return target;
    }

    RecordingFigureAnimation m_Animation;
};

// Keeps the order and any duplicates of the list, which matters because GetValue takes the first
// entry of a kind.
Ref<Posing::InteractionTargetMultiplierArray> TargetMultipliers(std::initializer_list<std::pair<InteractionCurveKind, float>> entries)
{
    Ref<Posing::InteractionTargetMultiplierArray> array =
        managed::NewArray<Ref<Posing::InteractionTargetMultiplier>>(static_cast<int32_t>(entries.size()));
    int32_t i = 0;
    for (const auto& [kind, factor] : entries)
    {
        // Each slot needs its own object: the array holds references, so one shared entry would
        // end up with the last kind and factor in every slot.
        Ref<Posing::InteractionTargetMultiplier> entry = managed::New<Posing::InteractionTargetMultiplier>();
        entry->kind = kind;
        entry->multiplier = factor;
        (*array)[i++] = entry;
    }
    return array;
}

// The curve may be null or have no keys; the length test passes both to check that they are
// tolerated.
Ref<Posing::InteractionWeightCurve> WeightCurve(InteractionCurveKind kind, Ref<VeltoEngine::AnimationCurve> curve)
{
    Ref<Posing::InteractionWeightCurve> weightCurve = managed::New<Posing::InteractionWeightCurve>();
    weightCurve->kind = kind;
    weightCurve->curve = curve;
    return weightCurve;
}

// Reads as: result kind = source kind's curve value x factor. With a source curve at 0.8 and a
// factor of 0.5, the value for the result kind is 0.4.
Ref<Posing::InteractionMultiplier> Multiplier(InteractionCurveKind source, float factor, InteractionCurveKind result)
{
    Ref<Posing::InteractionMultiplier> multiplier = managed::New<Posing::InteractionMultiplier>();
    multiplier->sourceKind = source;
    multiplier->multiplier = factor;
    multiplier->resultKind = result;
    return multiplier;
}

// Sets the time only. Actions, messages and the pick-up flag keep their defaults until a test
// fills them in.
Ref<Posing::InteractionTimedEvent> TimedEvent(float time)
{
    Ref<Posing::InteractionTimedEvent> event = managed::New<Posing::InteractionTimedEvent>();
    event->time = time;
    return event;
}

// The neutral value is 1 because the result is used as a factor: a target without an entry must
// leave the object's values unchanged.
TEST_F(InteractionTest, TargetMultiplierIsTheFirstEntryOfTheKindElseOne)
{
    GameObject& object = MakeGameObject("Target");
    Ref<InteractionTargetComponent> target = AddKitComponent<InteractionTargetComponent>(object);
    EXPECT_EQ(target->GetValue(InteractionCurveKind::PositionWeight), 1.0f);
    // PositionWeight appears twice on purpose. The expected 0.5 shows that the later 3.0 neither
    // replaces the first entry nor is multiplied into it.
    target->multipliers = TargetMultipliers({{InteractionCurveKind::PositionWeight, 0.5f},
                                             {InteractionCurveKind::RotationWeight, 2.0f},
                                             {InteractionCurveKind::PositionWeight, 3.0f}});
    EXPECT_EQ(target->GetValue(InteractionCurveKind::PositionWeight), 0.5f);
    EXPECT_EQ(target->GetValue(InteractionCurveKind::RotationWeight), 2.0f);
    EXPECT_EQ(target->GetValue(InteractionCurveKind::ChainWeight1), 1.0f);
}

// Each case starts with the target one unit along +x from the pivot. Twist turns it about the up
// axis and swing then takes it straight toward the position, each scaled by its weight. The target
// keeps its distance of 1, so the expected points all lie on the unit sphere.
TEST_F(InteractionTest, TargetTwistsAndSwingsItsPivotTowardThePosition)
{
    struct Case
    {
        const char* name;
        float twist;
        float swing;
        Vector3 position;
        Vector3 expectedTarget;
    };
    // Sine and cosine of 45 degrees. Half of the quarter turn from +x to +z ends at (half, 0,
    // half), and a full swing toward (0, 2, 2) ends at (0, half, half).
    const float half = std::sqrt(0.5f);
    const Case cases[] = {
        // The twist about the pivot's up axis brings the target round to
        // the position's side.
        {"full twist", 1.0f, 0.0f, Vector3(0.0f, 0.0f, 3.0f), Vector3(0.0f, 0.0f, 1.0f)},
        {"half twist", 0.5f, 0.0f, Vector3(0.0f, 0.0f, 3.0f), Vector3(half, 0.0f, half)},
        // The twist ignores height; the swing follows it up.
        {"twist only ignores height", 1.0f, 0.0f, Vector3(0.0f, 2.0f, 2.0f), Vector3(0.0f, 0.0f, 1.0f)},
        {"twist then swing", 1.0f, 1.0f, Vector3(0.0f, 2.0f, 2.0f), Vector3(0.0f, half, half)},
        {"swing only", 0.0f, 1.0f, Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)},
        // Already on the line toward the position: nothing turns.
        {"on the line", 1.0f, 1.0f, Vector3(4.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since RotateTo remembers the pivot's starting rotation and
        // leaves the pivot turned.
        Ref<VeltoEngine::Transform> pivot;
        Ref<InteractionTargetComponent> target = PivotedTarget(Vector3(1.0f, 0.0f, 0.0f), pivot);
        target->twistWeight = c.twist;
        target->swingWeight = c.swing;
        target->RotateTo(c.position);
        EXPECT_VECTOR_NEAR(Posing::TransformOf(target.Get())->get_position(), c.expectedTarget);
        // The pivot may only rotate; a shift of its position could otherwise hide behind a correct
        // target position.
        EXPECT_VECTOR_NEAR(pivot->get_position(), Vector3(0.0f, 0.0f, 0.0f));
    }
}

// RotateTo works from the rotation stored for the pivot, not from the current one, so repeated
// calls do not add up. ResetRotation returns to that same stored rotation.
TEST_F(InteractionTest, TargetTurnsStartFromThePivotsStoredRotation)
{
    Ref<VeltoEngine::Transform> pivot;
    Ref<InteractionTargetComponent> target = PivotedTarget(Vector3(1.0f, 0.0f, 0.0f), pivot);
    // Has to be read before the first RotateTo, which changes the pivot.
    const Quaternion start = pivot->get_localRotation();
    // The weights are left at their defaults, which the expected result shows to be a full twist;
    // the swing default is 0, as the step with both weights at 0 relies on.
    target->RotateTo(Vector3(0.0f, 0.0f, 3.0f));
    target->RotateTo(Vector3(0.0f, 0.0f, 3.0f));
    // Twice toward the same position is one turn, not two.
    EXPECT_VECTOR_NEAR(Posing::TransformOf(target.Get())->get_position(), Vector3(0.0f, 0.0f, 1.0f));

    // With both weights 0 the pivot only goes back to where it started.
    target->twistWeight = 0.0f;
    target->RotateTo(Vector3(0.0f, 0.0f, 3.0f));
    EXPECT_TRUE(SameRotation(pivot->get_localRotation(), start));

    target->twistWeight = 1.0f;
    // A half turn, the widest twist possible. Starting from the stored rotation, +x ends at -x
    // whatever the calls before it did.
    target->RotateTo(Vector3(-3.0f, 0.0f, 0.0f));
    EXPECT_VECTOR_NEAR(Posing::TransformOf(target.Get())->get_position(), Vector3(-1.0f, 0.0f, 0.0f));
    // The twist weight is still 1 here, so the reset does not depend on the weights being 0.
    target->ResetRotation();
    EXPECT_TRUE(SameRotation(pivot->get_localRotation(), start));
}

// The stored rotation belongs to one pivot at a time. When the pivot field changes, the next
// RotateTo must store the new pivot's rotation before turning it, and must not touch the old
// pivot.
TEST_F(InteractionTest, AReplacedPivotStoresItsOwnRotationAndTheOldOneKeepsItsTurn)
{
    Ref<VeltoEngine::Transform> first;
    Ref<InteractionTargetComponent> target = PivotedTarget(Vector3(1.0f, 0.0f, 0.0f), first);
    target->RotateTo(Vector3(0.0f, 0.0f, 3.0f));
    const Quaternion turned = first->get_localRotation();

    Ref<VeltoEngine::Transform> second = Point("Second", Vector3(5.0f, 0.0f, 0.0f));
    // Different from the first pivot's starting rotation, so applying the stored value of the
    // wrong pivot would show up.
    const Quaternion secondStart = Quaternion::Euler(0.0f, 30.0f, 0.0f);
    second->set_localRotation(secondStart);
    target->pivot = second;
    // With no weight left, RotateTo only writes back the stored rotation, which makes that stored
    // value directly visible on the second pivot.
    target->twistWeight = 0.0f;
    target->RotateTo(Vector3(0.0f, 0.0f, 3.0f));
    EXPECT_TRUE(SameRotation(second->get_localRotation(), secondStart));
    EXPECT_TRUE(SameRotation(first->get_localRotation(), turned));
    // lastPivot tells whose rotation is currently stored; comparing it with the pivot field is how
    // a replacement can be noticed.
    EXPECT_TRUE(target->lastPivot.Get() == second.Get());
}

// Both calls must accept a missing pivot. The target's own transform is not used in its place, and
// nothing is recorded in lastPivot.
TEST_F(InteractionTest, WithoutAPivotNothingTurns)
{
    GameObject& object = MakeGameObject("Target");
    Ref<InteractionTargetComponent> target = AddKitComponent<InteractionTargetComponent>(object);
    target->RotateTo(Vector3(0.0f, 0.0f, 3.0f));
    target->ResetRotation();
    EXPECT_TRUE(SameRotation(Posing::TransformOf(target.Get())->get_rotation(), Quaternion::get_identity()));
    EXPECT_TRUE(target->lastPivot.Get() == nullptr);
}

// Adds an interaction object, a solver and a tag table of its own, so that tag lookups do not
// depend on the tags registered globally.
class InteractionObjectTest : public InteractionTest
{
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        // Kept so that TearDown can put the shared manager back; other tests use the same slot.
        m_SavedTags = GetManagerFromSlot(kTagManagerSlot);
        m_Tags = CreateObjectFromCode<TagManager>();
        m_Tags->SetTag(0, "Untagged");
        // Binds index 20 to the name used in lookups: children are tagged by number through
        // SetTag, while GetTarget is asked by name.
        m_Tags->SetTag(20, "Grip");
        SetManagerInSlot(kTagManagerSlot, m_Tags);
        GameObject& object = MakeGameObject("Object");
        m_ObjectGameObject = &object;
        m_Object = AddKitComponent<InteractionObjectComponent>(object);
        m_Solver = managed::New<EffectorTableSolver>();
    }
    void TearDown() override
    {
        // The slot is restored before the private manager is deleted, so it does not point at a
        // destroyed object, and both happen before the base fixture tears down.
        SetManagerInSlot(kTagManagerSlot, m_SavedTags);
        Object::DeleteInstance(m_Tags);
        InteractionTest::TearDown();
    }

    // A target component of the effector kind on a child of the object.
    Ref<InteractionTargetComponent> AddTarget(const char* name, int32_t kind, uint16_t tag = 0)
    {
        GameObject& child = MakeGameObject(name, m_ObjectGameObject);
        child.SetTag(tag);
        Ref<InteractionTargetComponent> target = AddKitComponent<InteractionTargetComponent>(child);
        target->effectorKind = kind;
        return target;
    }

    // Refers into the current m_Solver. Tests that replace the solver for each case must call this
    // again and not hold on to the reference.
    Posing::FullBodyEffector& Effector(int32_t kind) { return *(*m_Solver->effectors)[kind]; }
    // Chain indices differ from effector kinds: in these tests effector 5 drives chain 1 and
    // effector 6 drives chain 2.
    Posing::BodyChain& Chain(int32_t index) { return *(*m_Solver->chains)[index]; }

    Object* m_SavedTags = nullptr;
    TagManager* m_Tags = nullptr;
    GameObject* m_ObjectGameObject = nullptr;
    Ref<InteractionObjectComponent> m_Object;
    Ref<EffectorTableSolver> m_Solver;
};

// Initiate raises the length to the latest time it finds and does not lower it, so a shorter set
// of curves leaves the earlier, longer value in place.
TEST_F(InteractionObjectTest, LengthIsTheLatestKeyOrEventTimeAndNeverShrinks)
{
    EXPECT_EQ(m_Object->get_length(), 0.0f);
    m_Object->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({TimedEvent(0.75f), TimedEvent(1.25f)});
    m_Object->Initiate();
    EXPECT_EQ(m_Object->get_length(), 1.25f);

    m_Object->timedEvents = nullptr;
    // The last key at 2.5 gives the length. The curve without keys and the null curve must be
    // skipped, since neither has a last key to read.
    m_Object->weightCurves = ItemsOf<Posing::InteractionWeightCurve>(
        {WeightCurve(InteractionCurveKind::PositionWeight, MakeCurve({{0.0f, 0.0f}, {2.5f, 1.0f}})),
         WeightCurve(InteractionCurveKind::RotationWeight, MakeCurve({})),
         WeightCurve(InteractionCurveKind::RotationWeight, nullptr)});
    m_Object->Initiate();
    EXPECT_EQ(m_Object->get_length(), 2.5f);
    // Ends at 0.5, below the 2.5 already reached, so the second Initiate has nothing to raise.
    m_Object->weightCurves = ItemsOf<Posing::InteractionWeightCurve>(
        {WeightCurve(InteractionCurveKind::PositionWeight, MakeCurve({{0.0f, 0.0f}, {0.5f, 1.0f}}))});
    m_Object->Initiate();
    EXPECT_EQ(m_Object->get_length(), 2.5f);
}

// A target must match the kind and, if a tag is given, the tag as well. When no target fits, the
// object's own transform is returned, so callers do not get null here.
TEST_F(InteractionObjectTest, TargetsAreChosenByKindAndTagWithTheObjectAsFallback)
{
    Ref<InteractionTargetComponent> plain = AddTarget("Plain", 5);
    Ref<InteractionTargetComponent> grip = AddTarget("Grip", 5, 20);
    Ref<InteractionTargetComponent> other = AddTarget("Other", 6);
    GameObject& hidden = MakeGameObject("Hidden", m_ObjectGameObject);
    AddKitComponent<InteractionTargetComponent>(hidden)->effectorKind = 7;
    // Deactivated before Initiate, so it is left out of the collected targets. That is why three
    // are counted and why kind 7 falls back to the object.
    hidden.Deactivate();
    m_Object->Initiate();
    ASSERT_EQ(m_Object->get_targets()->GetLength(), 3);

    struct Case
    {
        int32_t kind;
        const char* tag;
        VeltoEngine::Transform* expected;
    };
    VeltoEngine::Transform* own = Posing::TransformOf(m_Object.Get()).Get();
    // For kind 5 with a null tag both Plain and Grip would fit, and Plain, added first, is
    // expected. A matching kind with the wrong tag, such as 6 with "Grip", falls back to the
    // object and not to the untagged target.
    const Case cases[] = {
        {5, nullptr, Posing::TransformOf(plain.Get()).Get()}, {5, "", Posing::TransformOf(plain.Get()).Get()}, {5, "Grip", Posing::TransformOf(grip.Get()).Get()},
        {5, "Missing", own},                        {6, nullptr, Posing::TransformOf(other.Get()).Get()}, {7, nullptr, own},
        {6, "Grip", own},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + (c.tag != nullptr ? c.tag : "null"));
        Ref<managed::String> tag = c.tag != nullptr ? managed::String::Create(c.tag) : nullptr;
        EXPECT_TRUE(m_Object->GetTarget(c.kind, tag.Get()).Get() == c.expected);
    }
}

// Both getters read their override on each call: no Initiate is needed between setting the field
// and seeing the change.
TEST_F(InteractionObjectTest, LookAtTargetAndTargetsRootFallBackToTheObject)
{
    EXPECT_TRUE(m_Object->get_LookAtTarget().Get() == Posing::TransformOf(m_Object.Get()).Get());
    EXPECT_TRUE(m_Object->get_TargetsRoot().Get() == Posing::TransformOf(m_Object.Get()).Get());
    Ref<VeltoEngine::Transform> look = Point("Look", Vector3(0.0f, 1.0f, 0.0f));
    Ref<VeltoEngine::Transform> root = Point("Root", Vector3(0.0f, 2.0f, 0.0f));
    m_Object->lookAtTargetOverride = look;
    m_Object->targetsRootOverride = root;
    EXPECT_TRUE(m_Object->get_LookAtTarget().Get() == look.Get());
    EXPECT_TRUE(m_Object->get_TargetsRoot().Get() == root.Get());
}

// ApplyValue moves the current value toward the given one by a weight clamped to 0..1. For
// example, 0.2 toward 0.6 by 0.5 is 0.4, a weight of 2 stops at 0.6, and a pull of 1 toward 0.6 by
// 0.5 is 0.8. A NaN weight counts as 0, so it cannot spread into the solver.
TEST_F(InteractionObjectTest, ValuesBlendIntoTheEffectorAndItsChain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        InteractionCurveKind kind;
        float weight;
        float expected;
    };
    // Start values: weights 0.2, pull 1, push 0, parent push 0, reach 0.1;
    // the value written is 0.6 each time.
    const Case cases[] = {
        {InteractionCurveKind::PositionWeight, 0.5f, 0.4f}, {InteractionCurveKind::PositionWeight, 2.0f, 0.6f},
        {InteractionCurveKind::PositionWeight, nan, 0.2f},  {InteractionCurveKind::RotationWeight, 0.25f, 0.3f},
        {InteractionCurveKind::ChainWeight1, 0.5f, 0.8f},   {InteractionCurveKind::ChainWeight2, 0.5f, 0.3f},
        {InteractionCurveKind::ChainWeight3, 1.0f, 0.6f},   {InteractionCurveKind::ChainWeight4, 0.5f, 0.35f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Posing::KitTexts::InteractionCurveKindName(static_cast<int>(c.kind)));
        // Blending depends on the current value, so each case needs a solver at its start values
        // and not the results of the case before.
        m_Solver = managed::New<EffectorTableSolver>();
        Effector(6).positionWeight = 0.2f;
        Effector(6).rotationWeight = 0.2f;
        m_Object->ApplyValue(m_Solver.Get(), 6, c.kind, 0.6f, c.weight);
        const Posing::BodyChain& arm = Chain(2);
        // Picks the one field the kind should have written; the four chain kinds land on the chain
        // of the effector, not on the effector itself.
        const float actual = c.kind == InteractionCurveKind::PositionWeight   ? Effector(6).positionWeight
                             : c.kind == InteractionCurveKind::RotationWeight ? Effector(6).rotationWeight
                             : c.kind == InteractionCurveKind::ChainWeight1   ? arm.pullWeight
                             : c.kind == InteractionCurveKind::ChainWeight2   ? arm.pushStrength
                             : c.kind == InteractionCurveKind::ChainWeight3   ? arm.parentPushShare
                                                                              : arm.reachStrength;
        EXPECT_NEAR(actual, c.expected, kTolerance);
        // Only the effector's own chain changes.
        EXPECT_EQ(Chain(1).pullWeight, 1.0f);
        EXPECT_EQ(Effector(5).positionWeight, 0.0f);
    }
}

// Offsets add to the goal position: value x weight along an axis of the offset space. Unlike the
// blended kinds the weight is not clamped, so 0.5 by a weight of 2 moves a full unit.
TEST_F(InteractionObjectTest, OffsetsMoveTheGoalAlongTheOffsetSpaceByAnUnclampedWeight)
{
    Ref<VeltoEngine::Transform> root = Point("SolverRoot", Vector3(0.0f, 0.0f, 0.0f));
    root->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    m_Solver->root = root;
    Effector(5).position = Vector3(1.0f, 1.0f, 1.0f);
    // The solver's root turned a quarter about up: its right is world -z.
    m_Object->ApplyValue(m_Solver.Get(), 5, InteractionCurveKind::PositionOffsetX, 0.5f, 2.0f);
    EXPECT_VECTOR_NEAR(Effector(5).position, Vector3(1.0f, 1.0f, 0.0f));
    // The turned root's forward is world +x, so this step raises x from 1 to 2. Offsets build on
    // the position left by the call before.
    m_Object->ApplyValue(m_Solver.Get(), 5, InteractionCurveKind::PositionOffsetZ, 1.0f, 1.0f);
    EXPECT_VECTOR_NEAR(Effector(5).position, Vector3(2.0f, 1.0f, 0.0f));

    Ref<VeltoEngine::Transform> space = Point("Space", Vector3(9.0f, 9.0f, 9.0f));
    // An explicit space takes precedence over the solver's root. It is unrotated, so x and y now
    // follow the world axes, and its position of (9, 9, 9) has no effect because only directions
    // are used.
    m_Object->positionOffsetSpace = space;
    m_Object->ApplyValue(m_Solver.Get(), 5, InteractionCurveKind::PositionOffsetY, -0.5f, 1.0f);
    m_Object->ApplyValue(m_Solver.Get(), 5, InteractionCurveKind::PositionOffsetX, 1.0f, 1.0f);
    EXPECT_VECTOR_NEAR(Effector(5).position, Vector3(3.0f, 0.5f, 0.0f));
}

// Some kinds are not meant for the solver's input, and some solvers offer no effector to write to.
// In both situations ApplyValue must return without changing anything.
TEST_F(InteractionObjectTest, KindsReadAfterTheSolveAndSolversWithoutEffectorsTakeNothing)
{
    // A position other than zero makes an accidental reset visible as well as an accidental
    // offset.
    Effector(5).position = Vector3(1.0f, 2.0f, 3.0f);
    for (InteractionCurveKind kind : {InteractionCurveKind::BoneRotationWeight, InteractionCurveKind::PoseFollowWeight})
        m_Object->ApplyValue(m_Solver.Get(), 5, kind, 1.0f, 1.0f);
    EXPECT_EQ(Effector(5).positionWeight, 0.0f);
    EXPECT_EQ(Effector(5).rotationWeight, 0.0f);
    EXPECT_EQ(Chain(1).pullWeight, 1.0f);
    EXPECT_VECTOR_NEAR(Effector(5).position, Vector3(1.0f, 2.0f, 3.0f));

    Ref<LookuplessSolver> plain = managed::New<LookuplessSolver>();
    m_Object->ApplyValue(plain.Get(), 5, InteractionCurveKind::PositionWeight, 1.0f, 1.0f);
    m_Object->ApplyValue(plain.Get(), 5, InteractionCurveKind::PositionOffsetX, 1.0f, 1.0f);
    m_Object->ApplyValue(m_Solver.Get(), 9, InteractionCurveKind::PositionWeight, 1.0f, 1.0f);
    // Without a root or offset space an offset has no axes to move along.
    m_Object->ApplyValue(m_Solver.Get(), 5, InteractionCurveKind::PositionOffsetX, 1.0f, 1.0f);
    EXPECT_VECTOR_NEAR(Effector(5).position, Vector3(1.0f, 2.0f, 3.0f));
}

// Apply first blends in each curve's value, then each multiplier's. The target's factor scales the
// blend weight in Apply, but scales the value itself in GetValue.
TEST_F(InteractionObjectTest, ApplyWritesTheCurvesThenTheMultipliersScaledByTheTarget)
{
    m_Object->weightCurves = ItemsOf<Posing::InteractionWeightCurve>(
        {WeightCurve(InteractionCurveKind::PositionWeight, MakeCurve({{0.0f, 0.8f}})),
         WeightCurve(InteractionCurveKind::ChainWeight1, MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}}))});
    // Multipliers read their source from the curve, not from the blended effector. The first gives
    // 0.8 x 0.5 = 0.4 for rotation; from the effector's blended 0.4 it would be 0.2. The second
    // gives 0.5 x 2 = 1.0 for position.
    m_Object->multipliers = ItemsOf<Posing::InteractionMultiplier>(
        {Multiplier(InteractionCurveKind::PositionWeight, 0.5f, InteractionCurveKind::RotationWeight),
         Multiplier(InteractionCurveKind::ChainWeight1, 2.0f, InteractionCurveKind::PositionWeight)});
    GameObject& targetObject = MakeGameObject("Target");
    Ref<InteractionTargetComponent> target = AddKitComponent<InteractionTargetComponent>(targetObject);
    target->multipliers = TargetMultipliers({{InteractionCurveKind::RotationWeight, 2.0f}});

    // At 0.5 the eased chain curve is 0.5 (slopes 0 make it symmetric).
    m_Object->Apply(m_Solver.Get(), 5, target.Get(), 0.5f, 0.5f);
    // Position: the curve blends 0 -> 0.8 by 0.5 (0.4), then the second
    // multiplier blends 0.4 -> 1.0 by 0.5 (0.7).
    EXPECT_NEAR(Effector(5).positionWeight, 0.7f, kTolerance);
    // Rotation: 0.4 by 0.5 x 2 (clamped to 1).
    EXPECT_NEAR(Effector(5).rotationWeight, 0.4f, kTolerance);
    // The pull starts at 1 and moves halfway to the curve's 0.5.
    EXPECT_NEAR(Chain(1).pullWeight, 0.75f, kTolerance);

    // Read back: the weight curve wins over the multiplier for its kind.
    EXPECT_NEAR(m_Object->GetValue(InteractionCurveKind::PositionWeight, target.Get(), 0.5f), 0.8f, kTolerance);
    // The multiplier yields 0.8 x 0.5 = 0.4, doubled by the target's factor of 2. The next check
    // passes no target, so the factor is 1 and 0.4 remains.
    EXPECT_NEAR(m_Object->GetValue(InteractionCurveKind::RotationWeight, target.Get(), 0.5f), 0.8f, kTolerance);
    EXPECT_NEAR(m_Object->GetValue(InteractionCurveKind::RotationWeight, nullptr, 0.5f), 0.4f, kTolerance);
    EXPECT_EQ(m_Object->GetValue(InteractionCurveKind::BoneRotationWeight, target.Get(), 0.5f), 0.0f);
    EXPECT_EQ(m_Object->GetWeightCurveIndex(InteractionCurveKind::ChainWeight1), 1);
    EXPECT_EQ(m_Object->GetWeightCurveIndex(InteractionCurveKind::RotationWeight), -1);
    // The search goes by result kind. The entry at index 0 has PositionWeight as its source only,
    // so index 1 is the match; -1 means none.
    EXPECT_EQ(m_Object->GetMultiplierIndex(InteractionCurveKind::PositionWeight), 1);
    EXPECT_EQ(m_Object->GetMultiplierIndex(InteractionCurveKind::ChainWeight4), -1);
}

// A multiplier without a source curve is skipped with a warning, while one that drives its own
// kind warns and still applies. Neither may stop the valid multiplier that follows it in the list.
TEST_F(InteractionObjectTest, BadMultipliersWarnOnceAndTheRestStillApply)
{
    struct Case
    {
        const char* name;
        Ref<Posing::InteractionMultiplier> multiplier;
        std::string warning;
        float rotationWeight;
    };
    using Posing::KitTexts::kInteractionNoSourceCurveAfter;
    using Posing::KitTexts::kInteractionNoSourceCurveBefore;
    using Posing::KitTexts::kInteractionSelfMultiplierAfter;
    using Posing::KitTexts::kInteractionSelfMultiplierBefore;
    const Case cases[] = {
        {"no source curve", Multiplier(InteractionCurveKind::ChainWeight2, 1.0f, InteractionCurveKind::PositionWeight),
         std::string(kInteractionNoSourceCurveBefore) + "ChainWeight2" + kInteractionNoSourceCurveAfter, 0.5f},
        // Driving its own kind is applied all the same: 0.5 then 0.5 x 0.5
        // blended on top by the full weight.
        {"own kind", Multiplier(InteractionCurveKind::RotationWeight, 0.5f, InteractionCurveKind::RotationWeight),
         std::string(kInteractionSelfMultiplierBefore) + "RotationWeight" + kInteractionSelfMultiplierAfter, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The record of warnings already shown outlives a solver or a case. Without clearing it,
        // the second case might stay silent and fail the count.
        Posing::testing::ResetWarningShown();
        m_Solver = managed::New<EffectorTableSolver>();
        m_Object->weightCurves =
            ItemsOf<Posing::InteractionWeightCurve>({WeightCurve(InteractionCurveKind::RotationWeight, MakeCurve({{0.0f, 0.5f}}))});
        m_Object->multipliers = ItemsOf<Posing::InteractionMultiplier>(
            {c.multiplier, Multiplier(InteractionCurveKind::RotationWeight, 1.0f, InteractionCurveKind::ChainWeight4)});
        LogCapture log;
        m_Object->Apply(m_Solver.Get(), 5, nullptr, 0.0f, 1.0f);
        // The second call checks that the warning is not repeated. At full weight it also gives
        // the same values: the curve sets rotation to 0.5 again before the multiplier brings it to
        // 0.25.
        m_Object->Apply(m_Solver.Get(), 5, nullptr, 0.0f, 1.0f);
        // An ASSERT, because the next checks index the first record.
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, c.warning);
        EXPECT_EQ(log.records[0].type, kLogTypeWarning);
        EXPECT_NEAR(Effector(5).rotationWeight, c.rotationWeight, kTolerance);
        // The valid multiplier reads the curve's 0.5, so reach is 0.5 in both cases, even where
        // the effector's rotation weight has dropped to 0.25.
        EXPECT_NEAR(Chain(1).reachStrength, 0.5f, kTolerance);
    }
}

// Activate runs the animation actions in list order and then sends the messages. Entries lacking a
// name or a recipient are passed over without a log entry.
TEST_F(InteractionObjectTest, TimedEventsCrossFadeTheirAnimationsThenSendTheirMessages)
{
    GameObject& recipient = MakeGameObject("Recipient");
    Ref<MessageReceiver> receiver = AddKitComponent<MessageReceiver>(recipient);
    GameObject& animated = MakeGameObject("Animated");
    // A plain component can stand in for the animator because the recording layer receives the
    // calls instead.
    Ref<MessageReceiver> animatorStandIn = AddKitComponent<MessageReceiver>(animated);

    Ref<Posing::InteractionAnimationAction> byAnimator = managed::New<Posing::InteractionAnimationAction>();
    byAnimator->animator = animatorStandIn;
    byAnimator->stateName = managed::String::Create("Lift");
    byAnimator->layer = 1;
    Ref<Posing::InteractionAnimationAction> byLegacy = managed::New<Posing::InteractionAnimationAction>();
    byLegacy->legacyAnimation = animatorStandIn;
    byLegacy->stateName = managed::String::Create("Hold");
    byLegacy->crossFadeSeconds = 0.5f;
    byLegacy->resetTime = true;
    // Has both components but no state name, so nothing can be faded. Its animator still loses
    // root motion, because the event picks the object up.
    Ref<Posing::InteractionAnimationAction> unnamed = managed::New<Posing::InteractionAnimationAction>();
    unnamed->animator = animatorStandIn;
    unnamed->legacyAnimation = animatorStandIn;

    Ref<Posing::InteractionMessage> grab = managed::New<Posing::InteractionMessage>();
    grab->functionName = managed::String::Create("OnGrab");
    grab->recipient = receiver->get_gameObject();
    // Of the three messages only the first has both a function name and a recipient, which is why
    // exactly one is received.
    Ref<Posing::InteractionMessage> nameless = managed::New<Posing::InteractionMessage>();
    nameless->recipient = receiver->get_gameObject();
    Ref<Posing::InteractionMessage> nowhere = managed::New<Posing::InteractionMessage>();
    nowhere->functionName = managed::String::Create("OnGrab");

    Ref<Posing::InteractionTimedEvent> event = TimedEvent(1.0f);
    event->picksUp = true;
    event->animationActions = ItemsOf<Posing::InteractionAnimationAction>({byAnimator, byLegacy, unnamed});
    event->messages = ItemsOf<Posing::InteractionMessage>({grab, nameless, nowhere});
    Ref<VeltoEngine::Transform> bone = Point("Hand", Vector3(0.0f, 1.0f, 0.0f));
    LogCapture log;
    event->Activate(bone.Get());

    // With picksUp set, each action that has an animator first switches root motion off: once
    // before "Lift" and once for the unnamed action. The legacy action gets no such call. The 0.3
    // fade and layer 0 are defaults that the test did not set.
    const std::vector<std::string> expected = {"root motion off", "animator Lift 0.3 layer 1 from -inf", "legacy Hold 0.5 layer 0 from start",
                                               "root motion off"};
    EXPECT_EQ(m_Animation.calls, expected);
    EXPECT_EQ(receiver->received, 1);
    // The bone given to Activate is handed on to the recipient with the message.
    EXPECT_TRUE(receiver->lastBone.Get() == bone.Get());
    EXPECT_TRUE(log.records.empty());

    // Emptied so that the next comparison sees only the second activation.
    m_Animation.calls.clear();
    event->picksUp = false;
    // With resetTime the animator fade starts from 0, where it started from -inf before. With
    // picksUp now false, root motion is left alone, so a single call is expected.
    byAnimator->resetTime = true;
    event->animationActions = ItemsOf<Posing::InteractionAnimationAction>({byAnimator});
    // A null message list must be accepted just like a filled one.
    event->messages = nullptr;
    event->Activate(bone.Get());
    EXPECT_EQ(m_Animation.calls, std::vector<std::string>({"animator Lift 0.3 layer 1 from 0"}));
}
} // namespace interaction_target_object_tests
} // namespace posingtest

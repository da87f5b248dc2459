/*
 * Calls the AnimatorOperations functions on an Animator and reads the outcome back from its IK
 * goals, its controller playables and the bone transforms it returns. The IK tests share one
 * course: activate the figure, give it an avatar, bind, call an operation, then compare the goals,
 * which are held by reference so that later writes show through. The parameter test adds a second
 * graph whose output targets the same Animator, so one call has two controllers to reach. The last
 * test uses no figure: it runs the module's start-up and clean-up work by hand and leaves the bone
 * table built, because that table is global.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Component/AnimatorOperations.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Data/ControllerMemory.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Humanoid/HumanBoneOrder.h"
#include "Runtime/Animation/Humanoid/HumanTables.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Tests/AnimatorFigureTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace animator_operations_tests
{
using namespace gestalo;
using namespace controllertest;

constexpr float kInf = std::numeric_limits<float>::infinity();
// Not constexpr like kInf, because std::nanf is an ordinary run-time function.
const float kNaN = std::nanf("");

using animatortest::AnimatorScriptOperationsTest;

// Runs through the cases in turn: no avatar, a bound generic avatar, then a human avatar that
// nothing has bound yet.
TEST_F(AnimatorScriptOperationsTest, BoneTransformsAreTheBoundSkeletonSlotsOfAHumanAvatarOnly)
{
    m_Figure->Activate();
    EXPECT_EQ(AnimatorOperations::GetBoneTransform(*m_Animator, 0), nullptr) << "no avatar";
    GiveAvatar(false);
    m_Animator->BindAll();
    EXPECT_EQ(AnimatorOperations::GetBoneTransform(*m_Animator, 0), nullptr) << "a generic avatar";

    GiveAvatar(true);
    // Leaves no binding in place, so the next lookup can only find the hips by binding on its own.
    // The IK setters differ: on an unbound avatar they do nothing.
    m_Animator->UnbindAll();
    // The lookup binds the avatar itself.
    EXPECT_EQ(AnimatorOperations::GetBoneTransform(*m_Animator, 0), m_Hips);
    EXPECT_TRUE(m_Animator->IsAvatarBound());
    EXPECT_EQ(AnimatorOperations::GetBoneTransform(*m_Animator, 1), m_Spine);
    // Absent bones and unusable numbers give the same null. 54 is a mapped number (the start-up
    // test below expects it to be the upper chest), so it is null only because this figure has no
    // such bone, while -1 lies below the first number.
    for (const int32_t absent : {2, 24, 40, 54, 55, -1})
        EXPECT_EQ(AnimatorOperations::GetBoneTransform(*m_Animator, absent), nullptr) << absent;
}

TEST_F(AnimatorScriptOperationsTest, IKGoalsChangeOnlyOnABoundHumanAvatarAndOnlyForGoalsZeroToThree)
{
    m_Figure->Activate();
    GiveAvatar(false);
    m_Animator->BindAll();
    // Goal 0 and finite values would be accepted on a human avatar, so the kind of avatar is the
    // one reason left for these three calls to change nothing.
    AnimatorOperations::SetGoalPosition(*m_Animator, 0, Vector3f(1.0f, 2.0f, 3.0f));
    AnimatorOperations::SetGoalWeightPosition(*m_Animator, 0, 0.5f);
    AnimatorOperations::SetLookAtWeight(*m_Animator, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    // One reference serves the whole test; the checks after the second avatar read through it what
    // the later calls wrote.
    const AnimatorIKGoals& goals = m_Animator->GetIKGoals();
    EXPECT_EQ(goals.goals[0].position, Vector3f::zero) << "a generic avatar";
    EXPECT_EQ(goals.goals[0].positionWeight, 0.0f);
    EXPECT_EQ(goals.lookAtBodyWeight, 0.0f);

    GiveAvatar(true);
    m_Animator->UnbindAll();
    // Goal 1 has not been touched so far, and 0.5 is a weight that would be stored once bound, so
    // the 0 below shows that a setter does not bind the avatar itself.
    AnimatorOperations::SetGoalWeightPosition(*m_Animator, 1, 0.5f);
    EXPECT_EQ(goals.goals[1].positionWeight, 0.0f) << "an unbound avatar";
    m_Animator->BindAll();
    // Runs one past each end of the range. Each value depends on the goal number, so a write that
    // landed in the wrong slot would show: goal -1 carries the position weight 1, goal 3 carries 5
    // and goal 4 carries 6.
    for (int32_t goal = -1; goal <= 4; ++goal)
    {
        AnimatorOperations::SetGoalPosition(*m_Animator, goal, Vector3f(float(goal), 0.0f, 0.0f));
        AnimatorOperations::SetGoalWeightPosition(*m_Animator, goal, 2.0f + float(goal));
        AnimatorOperations::SetGoalWeightRotation(*m_Animator, goal, -1.0f - float(goal));
    }
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        EXPECT_EQ(goals.goals[goal].position.x, float(goal));
        // Goal 0 holds the weights 2 and -1, goal 3 holds 5 and -4. All of them lie outside 0 to 1
        // and are kept as given.
        EXPECT_EQ(goals.goals[goal].positionWeight, 2.0f + float(goal)) << "nothing is clamped";
        EXPECT_EQ(goals.goals[goal].rotationWeight, -1.0f - float(goal));
    }
    // Had goal 4 been pulled back to the last slot, its 6 would have replaced the 5 here, as it is
    // written after goal 3.
    EXPECT_EQ(goals.goals[3].positionWeight, 5.0f) << "goal 4 went nowhere";
}

TEST_F(AnimatorScriptOperationsTest, GoalRotationsTakeOffTheGoalsAxesAndAreNormalised)
{
    m_Figure->Activate();
    GiveAvatar(true);
    m_Animator->BindAll();
    const AnimatorIKGoals& goals = m_Animator->GetIKGoals();
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        const float4 axes = human::GetGoalAxesRotation(goal);
        const Quaternionf offset(axes.x, axes.y, axes.z, axes.w);
        // Twice a unit rotation: stored as rotation x conjugate(offset), unit length.
        const Quaternionf given = Quaternionf(0.0f, 0.6f, 0.0f, 0.8f) * 2.0f;
        AnimatorOperations::SetGoalRotation(*m_Animator, goal, given);
        // 0.6 and 0.8 square to 0.36 and 0.64, which add up to 1, so the doubled rotation has
        // length 2. Multiplying by a unit offset keeps that length, and the stored magnitude would
        // be 2 if the setter did not normalise.
        const Quaternionf expected = Normalize(given * Conjugate(offset));
        const Quaternionf stored = goals.goals[goal].rotation;
        EXPECT_NEAR(stored.x, expected.x, 1e-6f) << goal;
        EXPECT_NEAR(stored.y, expected.y, 1e-6f) << goal;
        EXPECT_NEAR(stored.z, expected.z, 1e-6f) << goal;
        EXPECT_NEAR(stored.w, expected.w, 1e-6f) << goal;
        EXPECT_NEAR(Magnitude(stored), 1.0f, 1e-6f) << goal;
    }
    // The identity is stored as the offset's conjugate; the offset then
    // turns it back (rotation x conjugate(offset) x offset).
    const float4 handAxes = human::GetGoalAxesRotation(3);
    AnimatorOperations::SetGoalRotation(*m_Animator, 3, Quaternionf::identity());
    EXPECT_NEAR(goals.goals[3].rotation.x, -handAxes.x, 1e-6f);
    EXPECT_NEAR(goals.goals[3].rotation.y, -handAxes.y, 1e-6f);
    EXPECT_NEAR(goals.goals[3].rotation.z, -handAxes.z, 1e-6f);
    EXPECT_NEAR(goals.goals[3].rotation.w, handAxes.w, 1e-6f);
    const Quaternionf back = goals.goals[3].rotation * Quaternionf(handAxes.x, handAxes.y, handAxes.z, handAxes.w);
    // Checking w alone is enough: the squares of a unit quaternion add up to 1, so a w near 1
    // leaves x, y and z near 0.
    EXPECT_NEAR(back.w, 1.0f, 1e-6f);
    // A zero quaternion has no length to divide by. The exact comparison requires the identity
    // itself to be stored, whereas an identity given by the caller is stored as the conjugate of
    // the offset, as goal 3 shows above.
    AnimatorOperations::SetGoalRotation(*m_Animator, 2, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(goals.goals[2].rotation, Quaternionf::identity()) << "a rotation of no length";
}

// The mended fault: a script's NaN or infinite IK value would reach the IK
// pass and through it every transform of the figure.
TEST_F(AnimatorScriptOperationsTest, NonFiniteGoalValuesKeepThePreviousGoalAndNonFiniteWeightsCountAsZero)
{
    m_Figure->Activate();
    GiveAvatar(true);
    m_Animator->BindAll();
    const AnimatorIKGoals& goals = m_Animator->GetIKGoals();
    const Vector3f position(1.0f, 2.0f, 3.0f);
    AnimatorOperations::SetGoalPosition(*m_Animator, 2, position);
    AnimatorOperations::SetGoalRotation(*m_Animator, 2, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    // Read back instead of taken from the argument, since the stored rotation already has the
    // goal's axes taken off. It is a copy, so the calls below cannot change what they are compared
    // with.
    const Quaternionf rotation = goals.goals[2].rotation;
    AnimatorOperations::SetLookAtPosition(*m_Animator, position);
    for (const float bad : {kNaN, kInf, -kInf})
    {
        // One bad component has to reject the whole value. Writing the finite ones alone would
        // leave a position x of 0 in place of 1.
        AnimatorOperations::SetGoalPosition(*m_Animator, 2, Vector3f(0.0f, bad, 0.0f));
        AnimatorOperations::SetGoalRotation(*m_Animator, 2, Quaternionf(bad, 0.0f, 0.0f, 1.0f));
        AnimatorOperations::SetLookAtPosition(*m_Animator, Vector3f(bad, 0.0f, 0.0f));
        EXPECT_EQ(goals.goals[2].position, position) << bad;
        EXPECT_EQ(goals.goals[2].rotation, rotation) << bad;
        EXPECT_EQ(goals.lookAtPosition, position) << bad;

        // Set to 0.5 first so that the 0 checked afterwards must come from the bad call and not
        // from an earlier round. Weights go to 0 here, while positions and rotations keep their
        // last good value.
        AnimatorOperations::SetGoalWeightPosition(*m_Animator, 2, 0.5f);
        AnimatorOperations::SetGoalWeightRotation(*m_Animator, 2, 0.5f);
        AnimatorOperations::SetGoalWeightPosition(*m_Animator, 2, bad);
        AnimatorOperations::SetGoalWeightRotation(*m_Animator, 2, bad);
        EXPECT_EQ(goals.goals[2].positionWeight, 0.0f) << bad;
        EXPECT_EQ(goals.goals[2].rotationWeight, 0.0f) << bad;

        // Each non-finite look-at weight counts as 0 (the overall one too).
        AnimatorOperations::SetLookAtWeight(*m_Animator, 0.5f, bad, 1.0f, 0.5f, bad);
        // The overall weight 0.5 multiplies each part: body 0.5 x 0 = 0, head 0.5 x 1 = 0.5, eyes
        // 0.5 x 0.5 = 0.25. A bad body weight leaves the head and the eyes alone.
        EXPECT_EQ(goals.lookAtBodyWeight, 0.0f) << bad;
        EXPECT_EQ(goals.lookAtHeadWeight, 0.5f) << bad;
        EXPECT_EQ(goals.lookAtEyesWeight, 0.25f) << bad;
        EXPECT_EQ(goals.lookAtClampWeight, 0.0f) << bad;
        // Now the overall weight is the bad one. It counts as 0 and takes the head to 0 x 1 = 0,
        // but the clamp weight stands apart and keeps its 0.5.
        AnimatorOperations::SetLookAtWeight(*m_Animator, bad, 1.0f, 1.0f, 1.0f, 0.5f);
        EXPECT_EQ(goals.lookAtHeadWeight, 0.0f) << bad;
        EXPECT_EQ(goals.lookAtClampWeight, 0.5f) << "the clamp weight is not multiplied";
    }
    // A finite rotation too large to normalise is ignored as well.
    AnimatorOperations::SetGoalRotation(*m_Animator, 2, Quaternionf(3e38f, 3e38f, 0.0f, 0.0f));
    // 3e38 still fits in a float, but its square overflows to infinity, so testing the components
    // alone would not catch this input.
    EXPECT_EQ(goals.goals[2].rotation, rotation);
}

TEST_F(AnimatorScriptOperationsTest, LookAtWeightsMultiplyBodyHeadAndEyesAndTheFrameClearsThem)
{
    m_Figure->Activate();
    GiveAvatar(true);
    m_Animator->BindAll();
    // Not const here, since the test calls ClearWeights itself in place of a frame.
    AnimatorIKGoals& goals = m_Animator->GetIKGoals();
    AnimatorOperations::SetLookAtPosition(*m_Animator, Vector3f(0.0f, 1.5f, 2.0f));
    AnimatorOperations::SetLookAtWeight(*m_Animator, 0.5f, 0.2f, 1.0f, 4.0f, 0.75f);
    EXPECT_EQ(goals.lookAtPosition, Vector3f(0.0f, 1.5f, 2.0f));
    // An exact comparison is sound: multiplying by 0.5 only lowers the exponent, so 0.5 x 0.2
    // gives precisely the float 0.1. The eyes reach 0.5 x 4 = 2, which shows that products above 1
    // are kept.
    EXPECT_EQ(goals.lookAtBodyWeight, 0.1f);
    EXPECT_EQ(goals.lookAtHeadWeight, 0.5f);
    EXPECT_EQ(goals.lookAtEyesWeight, 2.0f);
    EXPECT_EQ(goals.lookAtClampWeight, 0.75f);
    AnimatorOperations::SetGoalWeightPosition(*m_Animator, 0, 1.0f);
    goals.ClearWeights();
    EXPECT_EQ(goals.goals[0].positionWeight, 0.0f);
    EXPECT_EQ(goals.lookAtEyesWeight, 0.0f);
    EXPECT_EQ(goals.lookAtPosition, Vector3f(0.0f, 1.5f, 2.0f)) << "positions stay";
}

TEST_F(AnimatorScriptOperationsTest, TheOwnAndASecondGraphsControllerTakeSetFloatAndTheOwnAnswersGetFloat)
{
    AnimatorController& own = MakeController("Own");
    AnimatorController& second = MakeController("Second");
    // Set before activation, which then builds the Animator's own controller playable from it.
    m_Animator->SetControllerReference(PPtr<RuntimeAnimatorController>(&own));
    m_Figure->Activate();
    DirectorManager& manager = *GetDirectorManagerPtr();
    PlayableGraph* other = manager.CreateGraph("Other");
    AnimatorControllerPlayable* secondPlayable = NewGraphPlayable<AnimatorControllerPlayable>(*other, manager, manager);
    secondPlayable->SetAnimatorController(&second);
    AnimationPlayableOutput* external = CreateAnimationPlayableOutput(*other, "External");
    external->SetSourcePlayable(secondPlayable);
    external->SetTarget(m_Animator);
    // Fixes the order the rest relies on: the Animator's own playable at index 0, the second
    // graph's behind it.
    ASSERT_EQ(m_Animator->GetControllerPlayables().size(), 2u);
    ASSERT_EQ(m_Animator->GetControllerPlayables()[0], m_Animator->GetControllerPlayable());

    // Starts the second controller at another value, so finding 0.25 in it later proves that the
    // one SetFloatID call reached both.
    secondPlayable->SetFloat(kSpeed, 9.0f);
    EXPECT_EQ(AnimatorOperations::SetFloatID(*m_Animator, static_cast<int32_t>(kSpeed), 0.25f), uint32_t(kParameterDone));
    float value = -1.0f;
    EXPECT_EQ(m_Animator->GetControllerPlayable()->GetFloat(kSpeed, value), uint32_t(kParameterDone));
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(secondPlayable->GetFloat(kSpeed, value), uint32_t(kParameterDone));
    EXPECT_EQ(value, 0.25f);

    // Makes the two controllers disagree, 0.25 against 0.75, so the value read next tells which of
    // them answered.
    secondPlayable->SetFloat(kSpeed, 0.75f);
    EXPECT_EQ(AnimatorOperations::GetFloatID(*m_Animator, static_cast<int32_t>(kSpeed), value), uint32_t(kParameterDone));
    EXPECT_EQ(value, 0.25f) << "the Animator's own controller answers";
    // Statuses of several controllers are OR-ed.
    EXPECT_EQ(AnimatorOperations::SetBoolID(*m_Animator, static_cast<int32_t>(kSpeed), true), uint32_t(kParameterTypeMismatch));
    // The output lets go of the Animator before the graph that owns it is destroyed.
    external->SetTarget(nullptr);
    manager.DestroyGraph(other->GetGraphHandle());
}

// The module's engine start-up builds the table the scripting bone numbers
// map through; its clean-up frees it.
TEST(AnimationModuleStartUpTest, TheModulesInitialiseBuildsTheScriptingBoneOrderAndItsCleanUpFreesIt)
{
    // A registration local to the test collects the module's work, so it can be run here without
    // starting the engine.
    ModuleRegistration registration("Animation");
    RegisterAnimationModule(registration);
    const ModuleRegistration::EngineModuleWork* work = nullptr;
    for (const ModuleRegistration::EngineModuleWork& entry : registration.GetEngineModuleWork())
        if (std::strcmp(entry.engineModuleName, "Animation") == 0)
            work = &entry;
    ASSERT_NE(work, nullptr);
    ASSERT_NE(work->initialize, nullptr);
    ASSERT_NE(work->cleanup, nullptr);
    // The engine's start-up of this test program may have run it already.
    work->cleanup();
    // With the table gone, a lookup gives -1 for a number that maps to a bone once the table is
    // built.
    EXPECT_TRUE(gestalo::GetHumanBoneOrder().empty());
    EXPECT_EQ(gestalo::GetBoneIndexFromMono(9), -1);
    work->initialize();
    EXPECT_EQ(gestalo::GetHumanBoneOrder().size(), size_t(gestalo::kHumanAllBoneCount));
    // The two orders differ around the upper chest. It is number 54 for scripts but index 9 in the
    // table, which pushes the neck from 9 to 10, so a scripting number must not be used as an
    // index directly.
    EXPECT_EQ(gestalo::GetBoneIndexFromMono(9), 10) << "the neck";
    EXPECT_EQ(gestalo::GetBoneIndexFromMono(54), 9) << "the upper chest";
    // Run twice without a clean-up between. A second pass that appended its entries would double
    // the size checked next.
    work->initialize();
    EXPECT_EQ(gestalo::GetHumanBoneOrder().size(), size_t(gestalo::kHumanAllBoneCount)) << "a repeat changes nothing";
    // One clean-up undoes both initialisations, so the calls are not counted.
    work->cleanup();
    EXPECT_TRUE(gestalo::GetHumanBoneOrder().empty());
    // Left started, as the program's start-up leaves it.
    work->initialize();
}
} // namespace animator_operations_tests

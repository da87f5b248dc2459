/*
 * Checks the operations that scripts reach on an Animator: bone lookup, IK goals, look-at weights,
 * controller parameters, speed and state queries. The first fixture calls AnimatorOperations
 * directly on a small figure, while the derived one installs the service seam and sends the same
 * kind of calls through it. IK writes need a bound human avatar, so those tests go through
 * Activate, GiveAvatar and BindAll before they set anything. A separate test runs the module's
 * start-up and clean-up to check the table that maps scripting bone numbers to internal ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorCalls.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOperations.h"
#include "Runtime/Animation/AnimatorServices.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/ControllerMemory.h"
#include "Runtime/Animation/Data/Human.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Humanoid/HumanBoneOrder.h"
#include "Runtime/Animation/Humanoid/HumanTables.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace animator_operations_tests
{
using namespace gestalo;
using namespace controllertest;

constexpr float kInf = std::numeric_limits<float>::infinity();
// std::nanf is not a constexpr function, so this stays a plain const beside the constexpr
// infinity.
const float kNaN = std::nanf("");

// A figure "Figure" over "Rig" over "Hips" over "Spine" whose Animator's
// avatar skeleton is the root, "Hips" and "Hips/Spine"; with a human the
// hips and the spine are its bones 0 and 1 and every other bone is absent.
class AnimatorScriptOperationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        if (GetDirectorManagerPtr() == nullptr)
            CreateDirectorManager();
        // A cache found in place belongs to whoever made it, so m_OwnsCache is set just for one
        // created here. The director manager has no such flag: once created it stays for the
        // following tests, whose null check then skips the creation.
        if (GetAnimationBindingCache() == nullptr)
        {
            CreateAnimationBindingCache();
            m_OwnsCache = true;
        }
        // The tests call Activate themselves, which lets them set a controller or an update mode
        // on the Animator beforehand.
        m_Figure = &MakeTestGameObject("Figure", false);
        // "Rig" has no node in the avatar skeleton. Since the skeleton's path starts at "Hips",
        // the bone lookups also show that binding copes with an extra level between the figure and
        // the hips.
        m_Rig = &MakeTestChild(*m_Figure, "Rig").GetTransform();
        m_Hips = &MakeTestChild(m_Rig->GetGameObject(), "Hips").GetTransform();
        m_Spine = &MakeTestChild(m_Hips->GetGameObject(), "Spine").GetTransform();
        m_Animator = &AddTestComponent<Animator>(*m_Figure);
    }
    void TearDown() override
    {
        LogCapture quiet;
        // Destroying the figure takes its Animator away while the assets and the binding cache
        // still exist. The cache, if owned, goes after the assets.
        DestroyObjectChecked(m_Figure);
        GetDirectorManagerPtr()->FlushCommands();
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        if (m_OwnsCache)
            DestroyAnimationBindingCache();
    }
    Avatar& GiveAvatar(bool human)
    {
        Avatar* asset = CreateObjectFromCode<Avatar>();
        asset->SetName(human ? "Human" : "Generic");
        m_Objects.push_back(asset);
        memory::ChainedAllocator& allocator = asset->GetAllocator();
        AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
        Skeleton* skeleton = NewBlobRecord<Skeleton>(allocator);
        BlobArrayResize(skeleton->m_Node, skeleton->m_Count, allocator, 3);
        // m_Count already serves as the node array's count, so the id arrays are sized through
        // this local instead.
        uint32_t ids = 0;
        BlobArrayResize4(skeleton->m_ID, ids, allocator, 3);
        skeleton->m_ID[0] = 0;
        // An id hashes the whole path below the root, so the spine needs "Hips/Spine"; hashing
        // "Spine" alone would give a different id.
        skeleton->m_ID[1] = controllertest::Hash("Hips");
        skeleton->m_ID[2] = controllertest::Hash("Hips/Spine");
        skeleton->m_Node[1].m_ParentId = 0;
        skeleton->m_Node[2].m_ParentId = 1;
        avatar->m_AvatarSkeleton.Set(skeleton);
        if (human)
        {
            Human* record = NewBlobRecord<Human>(allocator);
            Skeleton* humanSkeleton = NewBlobRecord<Skeleton>(allocator);
            BlobArrayResize(humanSkeleton->m_Node, humanSkeleton->m_Count, allocator, 2);
            BlobArrayResize4(humanSkeleton->m_ID, ids, allocator, 2);
            record->m_Skeleton.Set(humanSkeleton);
            for (int32_t& index : record->m_HumanBoneIndex)
                index = -1;
            // Two tables are chained. Bone 0 leads to human node 0, whose entry in
            // m_HumanSkeletonIndexArray is 1, and avatar node 1 is "Hips".
            record->m_HumanBoneIndex[0] = 0;
            record->m_HumanBoneIndex[1] = 1;
            avatar->m_Human.Set(record);
            BlobArrayResize4(avatar->m_HumanSkeletonIndexArray, avatar->m_HumanSkeletonIndexCount, allocator, 2);
            avatar->m_HumanSkeletonIndexArray[0] = 1;
            avatar->m_HumanSkeletonIndexArray[1] = 2;
        }
        asset->SetConstant(avatar, 0);
        // This sets the reference but the tests still bind explicitly where binding matters. A
        // second call in the same test replaces the avatar, while the earlier asset stays in
        // m_Objects until TearDown.
        m_Animator->SetAvatarReference(PPtr<Avatar>(asset));
        return *asset;
    }
    AnimatorController& MakeController(const char* name)
    {
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        controller->SetName(name);
        FillController(*controller, {{1.0f}});
        m_Objects.push_back(controller);
        return *controller;
    }

    GameObject* m_Figure = nullptr;
    Transform* m_Rig = nullptr;
    Transform* m_Hips = nullptr;
    Transform* m_Spine = nullptr;
    Animator* m_Animator = nullptr;
    std::vector<Object*> m_Objects;
    bool m_OwnsCache = false;
};

TEST_F(AnimatorScriptOperationsTest, BoneTransformsAreTheBoundSkeletonSlotsOfAHumanAvatarOnly)
{
    m_Figure->Activate();
    EXPECT_EQ(AnimatorOperations::GetBoneTransform(*m_Animator, 0), nullptr) << "no avatar";
    GiveAvatar(false);
    // Binding first makes the null below depend on the avatar being generic and not on it being
    // unbound.
    m_Animator->BindAll();
    EXPECT_EQ(AnimatorOperations::GetBoneTransform(*m_Animator, 0), nullptr) << "a generic avatar";

    // The figure was bound with the generic avatar until now, so the explicit unbind gives the
    // lookup a known unbound start.
    GiveAvatar(true);
    m_Animator->UnbindAll();
    // The lookup binds the avatar itself.
    EXPECT_EQ(AnimatorOperations::GetBoneTransform(*m_Animator, 0), m_Hips);
    EXPECT_TRUE(m_Animator->IsAvatarBound());
    EXPECT_EQ(AnimatorOperations::GetBoneTransform(*m_Animator, 1), m_Spine);
    // The numbers at both ends must give null as well. BoneIndexFromMono answers -1 for a
    // scripting number it does not know, and passing that -1 on to this lookup then ends in null.
    for (const int32_t absent : {2, 24, 40, 54, 55, -1})
        EXPECT_EQ(AnimatorOperations::GetBoneTransform(*m_Animator, absent), nullptr) << absent;
}

TEST_F(AnimatorScriptOperationsTest, IKGoalsChangeOnlyOnABoundHumanAvatarAndOnlyForGoalsZeroToThree)
{
    m_Figure->Activate();
    GiveAvatar(false);
    m_Animator->BindAll();
    // The values written here are all non-zero, so a write that got through would differ from the
    // zeros expected below.
    AnimatorOperations::SetGoalPosition(*m_Animator, 0, Vector3f(1.0f, 2.0f, 3.0f));
    AnimatorOperations::SetGoalWeightPosition(*m_Animator, 0, 0.5f);
    AnimatorOperations::SetLookAtWeight(*m_Animator, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    // The reference is taken once and read again after later calls, so it shows the goals as they
    // stand at each check, also after the avatar has been replaced and bound again.
    const AnimatorIKGoals& goals = m_Animator->GetIKGoals();
    EXPECT_EQ(goals.goals[0].position, Vector3f::zero) << "a generic avatar";
    EXPECT_EQ(goals.goals[0].positionWeight, 0.0f);
    EXPECT_EQ(goals.lookAtBodyWeight, 0.0f);

    GiveAvatar(true);
    m_Animator->UnbindAll();
    // Setting a goal does not bind the avatar, unlike the bone lookup. Between UnbindAll and
    // BindAll the write is dropped, not kept for later.
    AnimatorOperations::SetGoalWeightPosition(*m_Animator, 1, 0.5f);
    EXPECT_EQ(goals.goals[1].positionWeight, 0.0f) << "an unbound avatar";
    m_Animator->BindAll();
    // The loop runs one past each end of the range 0 to 3. Values differ per goal, so a write that
    // slipped into a neighbour's slot would show: goal 3 gets a position weight of 5 and a
    // rotation weight of -4, while goal 4 would bring 6.
    for (int32_t goal = -1; goal <= 4; ++goal)
    {
        AnimatorOperations::SetGoalPosition(*m_Animator, goal, Vector3f(float(goal), 0.0f, 0.0f));
        AnimatorOperations::SetGoalWeightPosition(*m_Animator, goal, 2.0f + float(goal));
        AnimatorOperations::SetGoalWeightRotation(*m_Animator, goal, -1.0f - float(goal));
    }
    // Weights from 2 upwards and from -1 downwards lie outside 0 to 1, so clamping at either end
    // would fail these checks.
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        EXPECT_EQ(goals.goals[goal].position.x, float(goal));
        EXPECT_EQ(goals.goals[goal].positionWeight, 2.0f + float(goal)) << "nothing is clamped";
        EXPECT_EQ(goals.goals[goal].rotationWeight, -1.0f - float(goal));
    }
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
        // The axes come as a plain float4, so the components are copied one by one into a
        // quaternion before it can be conjugated and multiplied.
        const float4 axes = human::GetGoalAxesRotation(goal);
        const Quaternionf offset(axes.x, axes.y, axes.z, axes.w);
        // Twice a unit rotation: stored as rotation x conjugate(offset), unit length.
        const Quaternionf given = Quaternionf(0.0f, 0.6f, 0.0f, 0.8f) * 2.0f;
        // The given rotation is (0, 1.2, 0, 1.6), of length 2. Multiplying by the conjugate of a
        // unit offset keeps that length, so the stored value has length 1 only if it is normalised
        // as well.
        AnimatorOperations::SetGoalRotation(*m_Animator, goal, given);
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
    // For a rotation of unit length, w near 1 leaves almost nothing for x, y and z, so this one
    // component is enough to recognise the identity.
    EXPECT_NEAR(back.w, 1.0f, 1e-6f);
    // A zero rotation has no direction to normalise. It replaces the goal with the plain identity,
    // without the offset, whereas a non-finite rotation leaves the goal as it was.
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
    // These finite values are what the rejected writes in the loop must leave behind. The rotation
    // is read back because the stored one has the goal's axes taken off and so need not equal the
    // one passed in.
    AnimatorOperations::SetGoalPosition(*m_Animator, 2, position);
    AnimatorOperations::SetGoalRotation(*m_Animator, 2, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    const Quaternionf rotation = goals.goals[2].rotation;
    AnimatorOperations::SetLookAtPosition(*m_Animator, position);
    // NaN makes ordered comparisons false and infinity comes with either sign, so a simple range
    // check could let one of the three through.
    for (const float bad : {kNaN, kInf, -kInf})
    {
        // One bad component rejects the whole vector. The finite zeros beside it must not be
        // stored either, so x stays 1 and z stays 3.
        AnimatorOperations::SetGoalPosition(*m_Animator, 2, Vector3f(0.0f, bad, 0.0f));
        AnimatorOperations::SetGoalRotation(*m_Animator, 2, Quaternionf(bad, 0.0f, 0.0f, 1.0f));
        AnimatorOperations::SetLookAtPosition(*m_Animator, Vector3f(bad, 0.0f, 0.0f));
        EXPECT_EQ(goals.goals[2].position, position) << bad;
        EXPECT_EQ(goals.goals[2].rotation, rotation) << bad;
        EXPECT_EQ(goals.lookAtPosition, position) << bad;

        // The weights are raised to 0.5 on each pass, so the zeros below come from the bad write
        // and are not left over from the pass before.
        AnimatorOperations::SetGoalWeightPosition(*m_Animator, 2, 0.5f);
        AnimatorOperations::SetGoalWeightRotation(*m_Animator, 2, 0.5f);
        AnimatorOperations::SetGoalWeightPosition(*m_Animator, 2, bad);
        AnimatorOperations::SetGoalWeightRotation(*m_Animator, 2, bad);
        EXPECT_EQ(goals.goals[2].positionWeight, 0.0f) << bad;
        EXPECT_EQ(goals.goals[2].rotationWeight, 0.0f) << bad;

        // Each non-finite look-at weight counts as 0 (the overall one too).
        AnimatorOperations::SetLookAtWeight(*m_Animator, 0.5f, bad, 1.0f, 0.5f, bad);
        // With an overall weight of 0.5, the bad body weight gives 0.5 x 0 = 0, the head 0.5 x 1 =
        // 0.5 and the eyes 0.5 x 0.5 = 0.25. The bad values do not spoil the finite weights passed
        // in the same call.
        EXPECT_EQ(goals.lookAtBodyWeight, 0.0f) << bad;
        EXPECT_EQ(goals.lookAtHeadWeight, 0.5f) << bad;
        EXPECT_EQ(goals.lookAtEyesWeight, 0.25f) << bad;
        EXPECT_EQ(goals.lookAtClampWeight, 0.0f) << bad;
        // A bad overall weight turns the products into 0, yet the clamp weight passed along with
        // it is still stored.
        AnimatorOperations::SetLookAtWeight(*m_Animator, bad, 1.0f, 1.0f, 1.0f, 0.5f);
        EXPECT_EQ(goals.lookAtHeadWeight, 0.0f) << bad;
        EXPECT_EQ(goals.lookAtClampWeight, 0.5f) << "the clamp weight is not multiplied";
    }
    // A finite rotation too large to normalise is ignored as well.
    AnimatorOperations::SetGoalRotation(*m_Animator, 2, Quaternionf(3e38f, 3e38f, 0.0f, 0.0f));
    // 3e38 is below the largest float, about 3.4e38, but its square overflows to infinity.
    // Checking the components alone would miss this, so the length has to be finite too.
    EXPECT_EQ(goals.goals[2].rotation, rotation);
}

TEST_F(AnimatorScriptOperationsTest, LookAtWeightsMultiplyBodyHeadAndEyesAndTheFrameClearsThem)
{
    m_Figure->Activate();
    GiveAvatar(true);
    m_Animator->BindAll();
    // The reference is not const here because the test calls ClearWeights on it directly, in place
    // of running a frame.
    AnimatorIKGoals& goals = m_Animator->GetIKGoals();
    AnimatorOperations::SetLookAtPosition(*m_Animator, Vector3f(0.0f, 1.5f, 2.0f));
    AnimatorOperations::SetLookAtWeight(*m_Animator, 0.5f, 0.2f, 1.0f, 4.0f, 0.75f);
    EXPECT_EQ(goals.lookAtPosition, Vector3f(0.0f, 1.5f, 2.0f));
    // The products are 0.5 x 0.2 = 0.1, 0.5 x 1 = 0.5 and 0.5 x 4 = 2, which is not cut to 1.
    // Exact comparison works since halving a float of this size changes just its exponent.
    EXPECT_EQ(goals.lookAtBodyWeight, 0.1f);
    EXPECT_EQ(goals.lookAtHeadWeight, 0.5f);
    EXPECT_EQ(goals.lookAtEyesWeight, 2.0f);
    EXPECT_EQ(goals.lookAtClampWeight, 0.75f);
    AnimatorOperations::SetGoalWeightPosition(*m_Animator, 0, 1.0f);
    goals.ClearWeights();
    EXPECT_EQ(goals.goals[0].positionWeight, 0.0f);
    EXPECT_EQ(goals.lookAtEyesWeight, 0.0f);
    // After a clear, the old position has no effect until a weight is set again, so it can stay.
    EXPECT_EQ(goals.lookAtPosition, Vector3f(0.0f, 1.5f, 2.0f)) << "positions stay";
}

TEST_F(AnimatorScriptOperationsTest, TheOwnAndASecondGraphsControllerTakeSetFloatAndTheOwnAnswersGetFloat)
{
    AnimatorController& own = MakeController("Own");
    AnimatorController& second = MakeController("Second");
    // The controller is set before activation, and the checks below expect its playable to exist
    // and to come first in the list.
    m_Animator->SetControllerReference(PPtr<RuntimeAnimatorController>(&own));
    m_Figure->Activate();
    DirectorManager& manager = *GetDirectorManagerPtr();
    PlayableGraph* other = manager.CreateGraph("Other");
    AnimatorControllerPlayable* secondPlayable = NewGraphPlayable<AnimatorControllerPlayable>(*other, manager, manager);
    secondPlayable->SetAnimatorController(&second);
    AnimationPlayableOutput* external = CreateAnimationPlayableOutput(*other, "External");
    external->SetSourcePlayable(secondPlayable);
    // Targeting the Animator from an output of another graph is what adds that graph's controller
    // to the Animator's list.
    external->SetTarget(m_Animator);
    // These are asserts because the following checks index the list and use the Animator's own
    // playable through a pointer.
    ASSERT_EQ(m_Animator->GetControllerPlayables().size(), 2u);
    ASSERT_EQ(m_Animator->GetControllerPlayables()[0], m_Animator->GetControllerPlayable());

    // The second controller starts at 9, so reading 0.25 from it later proves that the set reached
    // it as well as the Animator's own.
    secondPlayable->SetFloat(kSpeed, 9.0f);
    EXPECT_EQ(AnimatorOperations::SetFloatID(*m_Animator, static_cast<int32_t>(kSpeed), 0.25f), uint32_t(kParameterDone));
    float value = -1.0f;
    EXPECT_EQ(m_Animator->GetControllerPlayable()->GetFloat(kSpeed, value), uint32_t(kParameterDone));
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(secondPlayable->GetFloat(kSpeed, value), uint32_t(kParameterDone));
    EXPECT_EQ(value, 0.25f);

    // Now the two controllers disagree, 0.25 against 0.75, so the answer shows which of them was
    // asked.
    secondPlayable->SetFloat(kSpeed, 0.75f);
    EXPECT_EQ(AnimatorOperations::GetFloatID(*m_Animator, static_cast<int32_t>(kSpeed), value), uint32_t(kParameterDone));
    EXPECT_EQ(value, 0.25f) << "the Animator's own controller answers";
    // Statuses of several controllers are OR-ed.
    EXPECT_EQ(AnimatorOperations::SetBoolID(*m_Animator, static_cast<int32_t>(kSpeed), true), uint32_t(kParameterTypeMismatch));
    // The output lets go of the Animator before its graph is destroyed, so the Animator is not
    // left listing a playable that no longer exists. This happens before TearDown destroys the
    // figure.
    external->SetTarget(nullptr);
    manager.DestroyGraph(other->GetGraphHandle());
}

// The module's engine start-up builds the table the scripting bone numbers
// map through; its clean-up frees it.
TEST(AnimationModuleStartUpTest, TheModulesInitialiseBuildsTheScriptingBoneOrderAndItsCleanUpFreesIt)
{
    ModuleRegistration registration("Animation");
    RegisterAnimationModule(registration);
    // The pointer refers to an entry held by the registration, which therefore has to outlive its
    // use here.
    const ModuleRegistration::EngineModuleWork* work = nullptr;
    for (const ModuleRegistration::EngineModuleWork& entry : registration.GetEngineModuleWork())
        if (std::strcmp(entry.engineModuleName, "Animation") == 0)
            work = &entry;
    ASSERT_NE(work, nullptr);
    ASSERT_NE(work->initialize, nullptr);
    ASSERT_NE(work->cleanup, nullptr);
    // The engine's start-up of this test program may have run it already.
    work->cleanup();
    EXPECT_TRUE(gestalo::GetHumanBoneOrder().empty());
    // Without a table, a number that otherwise maps to a bone answers -1.
    EXPECT_EQ(gestalo::GetBoneIndexFromMono(9), -1);
    work->initialize();
    EXPECT_EQ(gestalo::GetHumanBoneOrder().size(), size_t(gestalo::kHumanAllBoneCount));
    // The upper chest has the high scripting number 54 but sits at 9 internally, which is why
    // scripting number 9 cannot keep its value and becomes 10.
    EXPECT_EQ(gestalo::GetBoneIndexFromMono(9), 10) << "the neck";
    EXPECT_EQ(gestalo::GetBoneIndexFromMono(54), 9) << "the upper chest";
    work->initialize();
    EXPECT_EQ(gestalo::GetHumanBoneOrder().size(), size_t(gestalo::kHumanAllBoneCount)) << "a repeat changes nothing";
    // One clean-up empties the table although initialize ran twice, so the calls are not counted
    // against each other.
    work->cleanup();
    EXPECT_TRUE(gestalo::GetHumanBoneOrder().empty());
    // Left started, as the program's start-up leaves it.
    work->initialize();
}

// The animator seam the managed Animator's internal calls use, as the module
// installs it (with the bone order its start-up builds).
class AnimatorCallsTest : public AnimatorScriptOperationsTest
{
protected:
    void SetUp() override
    {
        // The base builds the figure and its Animator first. The bone order must exist for the
        // seam's number mapping, which would answer -1 without it.
        AnimatorScriptOperationsTest::SetUp();
        gestalo::InitializeHumanBoneOrder();
        InstallAnimatorCalls();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, so the calls are removed before the bone order and the figure
        // they work with.
        RemoveAnimatorCalls();
        gestalo::ReleaseHumanBoneOrder();
        AnimatorScriptOperationsTest::TearDown();
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans both
    // the installing and the removal of the calls.
    Seam<AnimatorServices>::ScopedOverride m_Keep;
};

TEST_F(AnimatorCallsTest, TheSeamAnswersForTheAnimatorAndTheNullAnswersForAnythingElse)
{
    AnimatorController& controller = MakeController("Walk");
    m_Animator->SetControllerReference(PPtr<RuntimeAnimatorController>(&controller));
    m_Animator->SetUpdateModeField(kAnimatorUpdateUnscaled);
    m_Figure->Activate();
    AnimatorServices& calls = GetAnimatorServices();
    const int32_t speed = static_cast<int32_t>(kSpeed);

    EXPECT_EQ(calls.SetFloatID(m_Animator, speed, 0.5f), AnimatorServices::kParameterSucceeded);
    float value = 0.0f;
    EXPECT_EQ(calls.GetFloatID(m_Animator, speed, &value), AnimatorServices::kParameterSucceeded);
    EXPECT_EQ(value, 0.5f);
    // The parameter exists but holds a float, so the status tells a wrong type apart from the
    // missing playables reported further down.
    EXPECT_EQ(calls.SetBoolID(m_Animator, speed, true), AnimatorServices::kParameterTypeMismatch);
    // Managed code sees the update mode as a plain number, and the unscaled mode set above must
    // arrive as 2.
    EXPECT_EQ(calls.UpdateMode(m_Animator), 2);
    EXPECT_TRUE(calls.HasBoundPlayables(m_Animator));
    EXPECT_TRUE(calls.LogWarnings(m_Animator));
    calls.SetRootMovementApplied(m_Animator, true);
    EXPECT_TRUE(m_Animator->GetApplyRootMotion());

    // -1 is stored as 0; 2 reaches the controller playable at once.
    calls.SetSpeed(m_Animator, -1.0f);
    EXPECT_EQ(m_Animator->GetSpeed(), 0.0f);
    calls.SetSpeed(m_Animator, 2.0f);
    EXPECT_EQ(m_Animator->GetControllerPlayable()->GetSpeed(), 2.0);

    // A cross-fade by state hash reaches the controller playable's layer.
    const StateRequest& request = m_Animator->GetControllerPlayable()->GetPlayState()->m_Requests[0];
    // The reference above was taken before this call and is read after it, so the request must be
    // filled in place. The non-zero 0.25 has to end up as the transition duration and not be mixed
    // up with the 0 that follows it.
    calls.CrossFade(m_Animator, 0, static_cast<int32_t>(kWave), kNoTime, 0.25f, 0.0f);
    EXPECT_EQ(request.m_StateID, kWave);
    EXPECT_EQ(request.m_TransitionDuration, 0.25f);

    // The managed state record is written only when a controller answers.
    AnimatorStateInfoRecord record;
    // 77 is a marker that shows whether the call wrote to the record. The cross-fade above is
    // still just a request, so asking for the next state (1) must leave the marker, while asking
    // for the current state (0) replaces it.
    record.nameHash = 77;
    calls.GetAnimatorStateInfo(m_Animator, 0, 1, &record);
    EXPECT_EQ(record.nameHash, 77u) << "no next state outside a transition";
    calls.GetAnimatorStateInfo(m_Animator, 0, 0, &record);
    EXPECT_NE(record.nameHash, 77u);

    // The internal number of a scripting bone: the upper chest (54) is 9.
    EXPECT_EQ(calls.BoneIndexFromMono(54), 9);
    // Number 8 maps to itself, below the place taken by the upper chest, and 55 is the first
    // number past the last bone.
    EXPECT_EQ(calls.BoneIndexFromMono(8), 8);
    EXPECT_EQ(calls.BoneIndexFromMono(55), -1);

    // Another object behind the managed Animator gets the null answers.
    EXPECT_EQ(calls.SetFloatID(m_Figure, speed, 1.0f), AnimatorServices::kParameterNoBoundPlayables);
    EXPECT_EQ(calls.GetFloatID(m_Figure, speed, &value), AnimatorServices::kParameterNoBoundPlayables);
    EXPECT_FALSE(calls.HasBoundPlayables(m_Figure));
    EXPECT_EQ(calls.BoneTransform(m_Figure, 0), nullptr);
    calls.SetSpeed(m_Figure, 3.0f);
    // The speed of 2 set earlier is still there, so the call on the figure did not reach its
    // Animator either.
    EXPECT_EQ(m_Animator->GetSpeed(), 2.0f);
}

TEST_F(AnimatorCallsTest, GoalsAndBonesGoThroughTheSeamToTheAnimator)
{
    m_Figure->Activate();
    GiveAvatar(true);
    m_Animator->BindAll();
    AnimatorServices& calls = GetAnimatorServices();
    EXPECT_TRUE(calls.IsHuman(m_Animator));
    EXPECT_EQ(calls.BoneTransform(m_Animator, 1), m_Spine);
    calls.SetGoalPosition(m_Animator, 3, Vector3f(0.0f, 1.0f, 0.0f));
    // The seam applies the same rules as the direct operations: NaN counts as 0, and goal 4 is
    // past the last one and is dropped. A NaN that got stored would fail the later comparison,
    // since it is not equal to 0.
    calls.SetGoalWeightPosition(m_Animator, 3, kNaN);
    calls.SetGoalWeightRotation(m_Animator, 4, 1.0f);
    calls.SetLookAtPosition(m_Animator, Vector3f(0.0f, 0.0f, 5.0f));
    calls.SetLookAtWeight(m_Animator, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    const AnimatorIKGoals& goals = m_Animator->GetIKGoals();
    EXPECT_EQ(goals.goals[3].position, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(goals.goals[3].positionWeight, 0.0f);
    EXPECT_EQ(goals.lookAtPosition, Vector3f(0.0f, 0.0f, 5.0f));
    // The overall weight of 1 times the body weight of 0.5 gives 0.5.
    EXPECT_EQ(goals.lookAtBodyWeight, 0.5f);
    // The goals were set from outside an evaluation, and setting them does not by itself count as
    // being in the IK pass.
    EXPECT_FALSE(calls.IsInIKPass(m_Animator));
}
} // namespace animator_operations_tests

/*
 * Calls the managed Animator and HumanTrait, or the bound native functions directly, and checks
 * what reaches a native Animator. The fixture brings up the managed runtime once for the process.
 * Each Animator test then activates a figure, fetches its managed wrapper, calls it and reads the
 * result back on the native side, so a setter is not vouched for by its own getter. The controller
 * must be set before the figure is activated, since the tests reach straight into the controller
 * playable. The last test sends a Transform where an Animator is expected and looks for neutral
 * answers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Animation/Component/Animator.bindings.h"
#include "Runtime/Animation/Component/AnimatorOperations.h"
#include "Runtime/Animation/Data/ControllerMemory.h"
#include "Runtime/Animation/Director/AnimationClipEventRange.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Humanoid/HumanBoneOrder.h"
#include "Runtime/Animation/Tests/AnimatorFigureTestSupport.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

// The managed Animator and HumanTrait of the animation module's assembly, their
// internal calls bound by the engine's registration, acting on a native
// Animator with a controller and, where needed, a human avatar.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;
using namespace controllertest;

// Handed to StartScriptingForTests as its class lookup. It passes on the core and animation module
// assemblies as the ones to search, so a test that needs a class of another module has to extend
// this list.
ScriptingClass FindClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {ve::kCoreModuleAssembly, ve::kAnimationModuleAssembly});
}

// The work sits in the initializer of a function-local static, so it runs at the first call and
// later tests reuse the result. The order matters: the runtime is up before an assembly is loaded,
// the assemblies are loaded before scripting starts looking up classes in them, and the native
// calls are registered last.
void EnsureEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(ve::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(ve::kCoreModuleRegistration);
        managed::LoadAssembly(ve::kAnimationModuleRegistration);
        EnsureAnimationClassesForTests();
        StartScriptingForTests(&FindClass);
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}

Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text);
}

class AnimatorScriptCallsTest : public animatortest::AnimatorScriptOperationsTest
{
protected:
    // The environment comes first, so the runtime and the bound calls exist before the base
    // fixture sets itself up.
    void SetUp() override
    {
        EnsureEnvironment();
        AnimatorScriptOperationsTest::SetUp();
    }
    // EXPECT_TRUE reports a missing wrapper but does not stop the test, so an empty reference can
    // still be returned and the caller would then dereference it.
    Ref<ve::Animator> Managed()
    {
        Ref<ve::Animator> shell = managed::As<ve::Animator>(GetOrCreateScriptingWrapper(m_Animator).Get());
        EXPECT_TRUE(shell) << "the managed Animator of the component";
        return shell;
    }
    // The figure with the Animator "Walk" controller (FillController), active.
    Ref<ve::Animator> Walking()
    {
        m_Animator->SetControllerReference(PPtr<RuntimeAnimatorController>(&MakeController("Walk")));
        m_Figure->Activate();
        EXPECT_NE(m_Animator->GetControllerPlayable(), nullptr);
        return Managed();
    }
    // Reads the parameter from the controller playable by id, past the managed getter and its
    // lookup by name. The start value -1 keeps a read that wrote nothing from passing for a real
    // 0.
    float NativeFloat(uint32_t id)
    {
        float value = -1.0f;
        EXPECT_EQ(m_Animator->GetControllerPlayable()->GetFloat(id, value), uint32_t(kParameterDone));
        return value;
    }
    // Goes by id through AnimatorOperations. The tests use it for triggers as well: a set trigger
    // reads as true and a reset one as false.
    bool NativeBool(uint32_t id)
    {
        bool value = false;
        EXPECT_EQ(AnimatorOperations::GetBoolID(*m_Animator, static_cast<int32_t>(id), value), uint32_t(kParameterDone));
        return value;
    }
};

TEST_F(AnimatorScriptCallsTest, ParametersByNameReachTheControllerAndAFailedReadAnswersZero)
{
    Ref<ve::Animator> animator = Walking();
    LogCapture logged;
    animator->SetFloat(Text("Speed").Get(), 2.5f);
    // The native read proves the setter and the managed read proves the getter; a fault shared by
    // both managed calls would slip past a plain set-and-get.
    EXPECT_EQ(NativeFloat(kSpeed), 2.5f);
    EXPECT_EQ(animator->GetFloat(Text("Speed").Get()), 2.5f);
    // Another type, or no such parameter: nothing changes and a read is 0.
    animator->SetBool(Text("Speed").Get(), true);
    // "Other" is not a parameter of the controller. Together with the bool written to the float
    // "Speed", this write must leave the 2.5 in place.
    animator->SetFloat(Text("Other").Get(), 7.0f);
    EXPECT_EQ(NativeFloat(kSpeed), 2.5f);
    EXPECT_FALSE(animator->GetBool(Text("Speed").Get()));
    EXPECT_EQ(animator->GetFloat(Text("Other").Get()), 0.0f);
    animator->SetBool(Text("Waving").Get(), true);
    EXPECT_TRUE(NativeBool(kWaving));
    EXPECT_TRUE(animator->GetBool(Text("Waving").Get()));
    EXPECT_EQ(animator->GetFloat(Text("Waving").Get()), 0.0f) << "a bool read as a float";
    animator->SetTrigger(Text("Jump").Get());
    EXPECT_TRUE(NativeBool(kJump));
    animator->ResetTrigger(Text("Jump").Get());
    EXPECT_FALSE(NativeBool(kJump));
    // The capture was opened after Walking(), so messages from building and activating the figure
    // are not counted here.
    EXPECT_EQ(logged.Count(), 0u) << "a failed access logs nothing";
}

TEST_F(AnimatorScriptCallsTest, SettingsSpeedCrossFadeAndStateInfoReachTheAnimatorAndItsController)
{
    // Set before Walking() activates the figure; the managed getter then has to give the same mode
    // back as the plain number 2.
    m_Animator->SetUpdateModeField(kAnimatorUpdateUnscaled);
    Ref<ve::Animator> animator = Walking();
    EXPECT_EQ(animator->get_updateMode(), 2);
    EXPECT_TRUE(animator->get_hasBoundPlayables());
    EXPECT_TRUE(animator->get_logWarnings());
    EXPECT_FALSE(animator->get_isHuman()) << "no avatar";
    animator->set_applyRootMotion(true);
    EXPECT_TRUE(m_Animator->GetApplyRootMotion());
    animator->set_applyRootMotion(false);
    EXPECT_FALSE(m_Animator->GetApplyRootMotion());

    // -1 is stored as 0; 2 reaches the controller playable at once.
    animator->set_speed(-1.0f);
    EXPECT_EQ(m_Animator->GetSpeed(), 0.0f);
    animator->set_speed(2.0f);
    EXPECT_EQ(m_Animator->GetControllerPlayable()->GetSpeed(), 2.0);

    // The managed order (hash, duration, layer, offset, time) reaches the
    // controller's request of the layer field by field.
    const StateRequest& request = m_Animator->GetControllerPlayable()->GetPlayState()->m_Requests[0];
    // Duration, offset and time are three different numbers, so two swapped arguments would show
    // up. With 0.25, 0.5 and 0.75 going in, the request must hold 0.25 as duration, 0.5 as offset
    // and 0.75 as transition time.
    animator->CrossFade(static_cast<int32_t>(kWave), 0.25f, 0, 0.5f, 0.75f);
    EXPECT_EQ(request.m_StateID, kWave);
    EXPECT_EQ(request.m_TransitionDuration, 0.25f);
    EXPECT_EQ(request.m_TimeOffset, 0.5f);
    EXPECT_EQ(request.m_TransitionTime, 0.75f);
    // CrossFade's duration is not in fixed time, so the flag has to stay clear.
    EXPECT_FALSE(request.m_FixedDuration);

    // The state record is written only when the controller answers for the
    // slot: the current state is Idle, there is no next one.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).m_FullPathHash, static_cast<int32_t>(kIdle));
    AnimatorStateInfoRecord next;
    // 77 is a marker. The binding is called directly because the test needs to hand in its own
    // record and see that it comes back unwritten.
    next.nameHash = 77;
    Animator_GetAnimatorStateInfo(animator.Get(), 0, kNextStateSlot, &next);
    EXPECT_EQ(next.nameHash, 77u) << "no next state outside a transition";
}

TEST_F(AnimatorScriptCallsTest, GoalsLookAtAndBonesReachAHumanAnimator)
{
    m_Figure->Activate();
    GiveAvatar(true);
    // The avatar arrives when the figure is already active, so the Animator is bound again before
    // its human bones are asked for.
    m_Animator->BindAll();
    Ref<ve::Animator> animator = Managed();
    LogCapture quiet; // the goals are set outside the IK pass
    EXPECT_TRUE(animator->get_isHuman());
    // Compares wrappers, not native pointers: asking twice for the wrapper of one Transform must
    // give the same managed object.
    EXPECT_EQ(animator->GetBoneTransformInternal(1).Get(), GetOrCreateScriptingWrapper(m_Spine).Get());
    EXPECT_FALSE(animator->GetBoneTransformInternal(2)) << "an absent bone";
    animator->SetIKPosition(ve::AvatarIKGoal::RightHand, ve::Vector3(0.0f, 1.0f, 0.0f));
    animator->SetIKPositionWeight(ve::AvatarIKGoal::RightHand, std::nanf(""));
    animator->SetIKRotationWeight(ve::AvatarIKGoal::LeftFoot, 0.5f);
    // The cast makes goal 4, one past RightHand, which is 3. The goals and look-at values checked
    // below must come out as if this call had not been made.
    animator->SetIKRotationWeight(static_cast<ve::AvatarIKGoal>(4), 1.0f);
    animator->SetLookAtPosition(ve::Vector3(0.0f, 0.0f, 5.0f));
    animator->SetLookAtWeight(1.0f, 0.5f, 0.5f, 0.5f, 0.25f);
    const AnimatorIKGoals& goals = m_Animator->GetIKGoals();
    // The scripting goal is used as the index: RightHand is entry 3 and LeftFoot is entry 0.
    EXPECT_EQ(goals.goals[3].position, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(goals.goals[3].positionWeight, 0.0f) << "a non-finite weight counts as 0";
    EXPECT_EQ(goals.goals[0].rotationWeight, 0.5f);
    EXPECT_EQ(goals.lookAtPosition, Vector3f(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(goals.lookAtBodyWeight, 0.5f);
    // The clamp weight is the last argument of SetLookAtWeight. Its 0.25 differs from the weights
    // before it, so a shifted argument would be noticed.
    EXPECT_EQ(goals.lookAtClampWeight, 0.25f);
    EXPECT_FALSE(animator->IsInIKPass());
}

TEST_F(AnimatorScriptCallsTest, HumanTraitMapsScriptingBonesThroughTheModulesBoneOrder)
{
    // This holds only while the bone order is not initialized, which is why the test releases it
    // again at its end; left in place, it would fail a repeated run in the same process.
    EXPECT_EQ(ve::HumanTrait::GetBoneIndexFromMono(54), -1) << "before the module's start-up";
    gestalo::InitializeHumanBoneOrder();
    EXPECT_EQ(ve::HumanTrait::GetBoneIndexFromMono(54), 9) << "the upper chest";
    // Scripting numbers the upper chest last, at 54, while the native order has it at 9. Bones
    // below 9 therefore keep their number and those from 9 on move up by one, so 9 becomes 10. 55
    // is past the last bone and gives -1.
    EXPECT_EQ(ve::HumanTrait::GetBoneIndexFromMono(9), 10) << "the neck";
    EXPECT_EQ(ve::HumanTrait::GetBoneIndexFromMono(8), 8);
    EXPECT_EQ(ve::HumanTrait::GetBoneIndexFromMono(55), -1);
    gestalo::ReleaseHumanBoneOrder();
}

// The receiver is the figure's Transform, beside its Animator: the calls
// answer as for an animator without a controller and leave the real one
// alone.
TEST_F(AnimatorScriptCallsTest, AnObjectThatIsNoAnimatorAnswersAsOneWithoutAControllerAndLeavesTheAnimatorAlone)
{
    Ref<ve::Animator> animator = Walking();
    // 0.25 and 2.0 differ from the 1.0 and 3.0 sent to the Transform below, so a call that reached
    // the real Animator would change what is read afterwards.
    animator->SetFloat(Text("Speed").Get(), 0.25f);
    animator->set_speed(2.0f);
    ScriptingObjectRef transform = GetOrCreateScriptingWrapper(&m_Figure->GetTransform());
    ASSERT_NE(transform.Get(), nullptr);
    // A raw pointer; the reference in transform keeps the wrapper held while the calls below use
    // it.
    ScriptingObjectPtr other = transform.Get();
    LogCapture logged;

    // The bindings are called as plain functions because the managed methods take an Animator as
    // receiver, and a Transform could not be passed through them.
    Animator_SetFloatString(other, Text("Speed").Get(), 1.0f);
    Animator_SetBoolString(other, Text("Waving").Get(), true);
    Animator_SetTriggerString(other, Text("Jump").Get());
    Animator_set_speed(other, 3.0f);
    Animator_set_applyRootMotion(other, true);
    Animator_CrossFade(other, static_cast<int32_t>(kWave), 0.25f, 0, 0.0f, 0.0f);
    Animator_SetGoalPosition_Injected(other, 3, &Vector3f::one);
    EXPECT_EQ(NativeFloat(kSpeed), 0.25f);
    EXPECT_FALSE(NativeBool(kWaving));
    EXPECT_FALSE(NativeBool(kJump));
    EXPECT_EQ(m_Animator->GetSpeed(), 2.0f);
    EXPECT_FALSE(m_Animator->GetApplyRootMotion());
    EXPECT_NE(m_Animator->GetControllerPlayable()->GetPlayState()->m_Requests[0].m_StateID, kWave);

    EXPECT_EQ(Animator_GetFloatString(other, Text("Speed").Get()), 0.0f);
    EXPECT_FALSE(Animator_GetBoolString(other, Text("Waving").Get()));
    EXPECT_FALSE(Animator_get_isHuman(other));
    EXPECT_FALSE(Animator_get_hasBoundPlayables(other));
    EXPECT_FALSE(Animator_get_logWarnings(other));
    EXPECT_FALSE(Animator_IsInIKPass(other));
    EXPECT_EQ(Animator_get_updateMode(other), 0);
    EXPECT_EQ(Animator_GetBoneTransformInternal(other, 0).Get(), nullptr);
    // Starts non-zero, so the zeros afterwards prove that the binding wrote its result and did not
    // merely return early.
    Vector3f position(1.0f, 2.0f, 3.0f);
    Animator_get_deltaPosition_Injected(other, &position);
    EXPECT_EQ(position, Vector3f(0.0f, 0.0f, 0.0f));
    position = Vector3f(1.0f, 2.0f, 3.0f);
    Animator_get_pivotPosition_Injected(other, &position);
    EXPECT_EQ(position, Vector3f(0.0f, 0.0f, 0.0f));
    AnimatorStateInfoRecord record;
    // Unlike the vectors above, the state record is not cleared: the marker 77 has to survive.
    record.nameHash = 77;
    Animator_GetAnimatorStateInfo(other, 0, kCurrentStateSlot, &record);
    EXPECT_EQ(record.nameHash, 77u);
    EXPECT_EQ(logged.Count(), 0u);
}
} // namespace

/*
 * Builds real native animators and controllers on a test object, then drives them through the
 * adapter that the UI services return for the object's managed wrapper. MakeControl leaves the
 * native pointers in the fixture, AnimatorOf goes from wrapper to adapter, and TriggerSet reads
 * the native parameter directly, so a write made through one side is checked on the other. The
 * scripting environment is set up once per process, while objects are made by each test and
 * destroyed in TearDown.
 */
#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Animation/Component/AnimatorOperations.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/UI/Selectable.h"

// A selectable's animation transition asks the native Animator on its object,
// through the animation module's managed class and the engine's internal
// calls: whether it is active and enabled and has bound playables, and its
// triggers set and reset.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;

// Fixes the list of assemblies to search, which leaves the three-argument form that
// StartScriptingForTests takes as its class lookup.
ScriptingClass FindClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {ve::kCoreModuleAssembly, ve::kAnimationModuleAssembly});
}

void EnsureEnvironment()
{
    // SetUp calls this before each test, but the initializer of a local static runs only once, so
    // the runtime and modules are not loaded again.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        // The modules are loaded before scripting starts, because the lookup passed to it searches
        // the core and animation assemblies.
        managed::LoadAssembly(ve::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(ve::kCoreModuleRegistration);
        managed::LoadAssembly(ve::kAnimationModuleRegistration);
        EnsureAnimationClassesForTests();
        StartScriptingForTests(&FindClass);
        RegisterEngineNativeCalls();
        // Created only if absent, as other tests in the process may have made it already. TearDown
        // uses the manager without checking it.
        if (GetDirectorManagerPtr() == nullptr)
            CreateDirectorManager();
        return true;
    }();
    (void)ready;
}

// One list serves both the controller's parameters and the lookups, so the hashed names agree.
const char* const kTriggers[] = {"Normal", "Highlighted"};

class SelectableAnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureEnvironment(); }
    void TearDown() override
    {
        LogCapture quiet;
        DestroyObjectChecked(m_Control);
        // Order matters: the object goes first, then the queued director commands are flushed, and
        // only then is the controller they may refer to deleted.
        GetDirectorManagerPtr()->FlushCommands();
        // The controller is no component of the object, so destroying the object does not delete
        // it. It stays null in tests that make none.
        if (m_Controller)
            Object::DeleteInstance(m_Controller);
    }

    // The control's object, active, with an Animator when `withAnimator`
    // (enabled or not), whose controller has the two triggers when
    // `withController`.
    Ref<ve::GameObject> MakeControl(bool withAnimator, bool enabled = true, bool withController = true)
    {
        // The object starts inactive, so the Animator gets its controller and enabled flag before
        // Activate brings it to life.
        m_Control = &MakeTestGameObject("Control", false);
        if (withAnimator)
        {
            m_Animator = CreateObjectFromCode<Animator>();
            if (withController)
            {
                m_Controller = CreateObjectFromCode<AnimatorController>();
                controllertest::FillParameterController(*m_Controller, {{kTriggers[0], gestalo::kTriggerValue}, {kTriggers[1], gestalo::kTriggerValue}});
                m_Animator->SetControllerReference(PPtr<RuntimeAnimatorController>(m_Controller));
            }
            m_Animator->SetEnabled(enabled);
            m_Control->AddComponentInternal(m_Animator);
        }
        m_Control->Activate();
        return managed::Cast<ve::GameObject>(GetOrCreateScriptingWrapper(m_Control).Get());
    }
    static ve::UI::SelectableAnimator* AnimatorOf(ve::GameObject* control)
    {
        return ve::UI::GetSelectableAnimatorServices().animator(control);
    }
    // The returned status is checked as well as the value, so a misspelt name fails the test
    // instead of passing as an unset trigger. Needs a control made with an Animator.
    bool TriggerSet(const char* name)
    {
        bool value = false;
        EXPECT_EQ(AnimatorOperations::GetBoolID(*m_Animator, AnimatorOperations::StringToHash(name), value), uint32_t(kParameterDone));
        return value;
    }

    GameObject* m_Control = nullptr;
    AnimatorController* m_Controller = nullptr;
    Animator* m_Animator = nullptr;
};

TEST_F(SelectableAnimatorTest, TheObjectsAnimatorSetsAndResetsItsTriggers)
{
    Ref<ve::GameObject> control = MakeControl(true);
    ve::UI::SelectableAnimator* animator = AnimatorOf(control.Get());
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->IsActiveAndEnabled());
    EXPECT_TRUE(animator->HasBoundPlayables());
    Ref<managed::String> normal = managed::String::Create(kTriggers[0]);
    Ref<managed::String> highlighted = managed::String::Create(kTriggers[1]);
    // After each step both triggers are read, which shows that a set or reset touches the named
    // one alone. No frame runs in between, so nothing else consumes a trigger.
    animator->SetTrigger(highlighted.Get());
    EXPECT_TRUE(TriggerSet(kTriggers[1]));
    EXPECT_FALSE(TriggerSet(kTriggers[0]));
    animator->ResetTrigger(highlighted.Get());
    animator->SetTrigger(normal.Get());
    EXPECT_FALSE(TriggerSet(kTriggers[1]));
    EXPECT_TRUE(TriggerSet(kTriggers[0]));
}

TEST_F(SelectableAnimatorTest, ADisabledAnimatorIsNotActiveAndEnabled)
{
    Ref<ve::GameObject> control = MakeControl(true, false);
    ve::UI::SelectableAnimator* animator = AnimatorOf(control.Get());
    ASSERT_NE(animator, nullptr);
    // The object itself is active, so this false comes from the component's enabled flag alone.
    EXPECT_FALSE(animator->IsActiveAndEnabled());
}

TEST_F(SelectableAnimatorTest, AnAnimatorWithoutAControllerHasNoBoundPlayables)
{
    Ref<ve::GameObject> control = MakeControl(true, true, false);
    ve::UI::SelectableAnimator* animator = AnimatorOf(control.Get());
    ASSERT_NE(animator, nullptr);
    // The two answers are independent: being active and enabled does not need a controller, having
    // playables does.
    EXPECT_TRUE(animator->IsActiveAndEnabled());
    EXPECT_FALSE(animator->HasBoundPlayables());
}

TEST_F(SelectableAnimatorTest, AnObjectWithoutAnAnimatorHasNone)
{
    Ref<ve::GameObject> control = MakeControl(false);
    // Null stands for "no animator" both for an object lacking the component and for a null
    // object, so callers have one case to test.
    EXPECT_EQ(AnimatorOf(control.Get()), nullptr);
    EXPECT_EQ(AnimatorOf(nullptr), nullptr);
}
} // namespace

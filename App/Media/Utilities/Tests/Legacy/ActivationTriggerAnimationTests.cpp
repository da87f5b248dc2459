/*
 * Runs the activation trigger's animate action against a native legacy animation component and
 * reads the outcome from the native animation state. The fixture brings up the managed runtime and
 * the engine bindings once per process, then makes a fresh target object for each test. The
 * trigger gets that same native object through its managed wrapper, so it acts on what the test
 * inspects.
 */
#include <gtest/gtest.h>

#include "App/Media/Utilities/SceneUtilityTexts.h"
#include "App/Media/Utilities/ActivationTrigger.h"
#include "App/Media/Utilities/SceneUtilities.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

// The activation trigger's animate action plays the target's native legacy
// animation component through the animation module's managed class and the
// engine's internal calls.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;

ScriptingClass FindClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {ve::kCoreModuleAssembly, ve::kAnimationModuleAssembly});
}

void EnsureEnvironment()
{
    // A function-local static runs its initializer once, however many tests call this. The runtime
    // comes first, then the engine modules, then the app's assembly, whose classes build on engine
    // types such as MonoBehaviour.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(ve::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(ve::kCoreModuleRegistration);
        managed::LoadAssembly(ve::kAnimationModuleRegistration);
        static const managed::AssemblyRegistration kUtilities = {Media::Texts::kAssembly,
                                                                 [](managed::Image& image) { Media::RegisterSceneUtilityClasses(image); }};
        managed::LoadAssembly(kUtilities);
        EnsureAnimationClassesForTests();
        StartScriptingForTests(&FindClass);
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}

class ActivationTriggerAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEnvironment();
        // The playing flag isn't part of the fixture, so TearDown has to switch it off again for
        // the tests that follow.
        SetIsWorldPlaying(true);
        m_Target = CreateGameObject("Target", "Transform", nullptr);
    }
    void TearDown() override
    {
        DestroyObjectImmediate(m_Target);
        // Null in a test that never called AddAnimation.
        if (m_Clip)
            DestroyObjectImmediate(m_Clip);
        SetIsWorldPlaying(false);
    }

    // A legacy animation component whose default clip is "Rise".
    Animation& AddAnimation()
    {
        Animation* animation = CreateObjectFromCode<Animation>();
        m_Target->AddComponentInternal(animation);
        m_Clip = CreateObjectFromCode<AnimationClip>();
        m_Clip->SetName("Rise");
        m_Clip->SetLegacy(true);
        // Two keys, (0, 0) and (1, 1): the curve spans one second.
        AnimationCurve curve;
        for (float time : {0.0f, 1.0f})
        {
            Keyframe key;
            key.time = time;
            key.value = time;
            curve.AddKey(key);
        }
        m_Clip->AddFloatCurve(curve, "", TypeOf<Transform>(), "m_Value", 0);
        m_Clip->ClipWasModified(false);
        // The list makes the clip one of the component's own; SetClip then makes it the default,
        // which the animate action starts.
        animation->AddClipToList(m_Clip);
        animation->SetClip(m_Clip);
        return *animation;
    }

    // Made with New and not added to an object, so the trigger has no object of its own to fall
    // back on and needs its target set.
    Ref<Media::ActivationTrigger> AnimateTrigger()
    {
        Ref<Media::ActivationTrigger> trigger = managed::New<Media::ActivationTrigger>();
        trigger->target = managed::Cast<ve::GameObject>(GetOrCreateScriptingWrapper(m_Target).Get());
        trigger->action = Media::ActivationAction::Animate;
        trigger->repeatTrigger = true;
        return trigger;
    }

    GameObject* m_Target = nullptr;
    AnimationClip* m_Clip = nullptr;
};

TEST_F(ActivationTriggerAnimationTest, AnimatePlaysTheTargetsDefaultClip)
{
    Animation& animation = AddAnimation();
    // Building the states early lets the test see the state disabled first, so the later true can
    // only come from Activate.
    animation.BuildStates();
    AnimationState* rise = animation.GetState(core::string("Rise"));
    ASSERT_NE(rise, nullptr);
    ASSERT_FALSE(rise->IsEnabled());
    AnimateTrigger()->Activate();
    EXPECT_TRUE(rise->IsEnabled());
}

TEST_F(ActivationTriggerAnimationTest, ATargetWithoutALegacyAnimationIsTheNullError)
{
    bool raised = false;
    try
    {
        // The target has just its Transform here. Any managed exception passes; the exact class is
        // checked in SceneUtilityTests.
        AnimateTrigger()->Activate();
    }
    catch (const managed::ManagedException&)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
}
} // namespace

/*
 * Drives the managed Animation and AnimationState as a script would and compares the outcome with
 * the native component behind them. Each test makes clips, which become states of the component,
 * fetches the managed shell, calls through it and then reads the native states. A shell holds a
 * pointer to its native state, so the tests also cover what happens when that state or the whole
 * component is gone. Failures on the managed side are compared as text of the form "type:
 * message".
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

// The managed Animation and AnimationState of the animation module's
// assembly, their internal calls bound by the engine's registration, driving
// native legacy components and their states.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;
using managed::String;

// Handed to the scripting start as a plain function pointer; it limits the class lookup to the
// core and animation assemblies.
ScriptingClass FindLegacyAnimationClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {ve::kCoreModuleAssembly, ve::kAnimationModuleAssembly});
}

void EnsureLegacyAnimationScriptEnvironment()
{
    // The initializer of a function-local static runs once per process, so later tests skip all of
    // this. The runtime comes up before the assemblies are loaded, and the native calls are
    // registered last, once classes and scripting are ready.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(ve::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(ve::kCoreModuleRegistration);
        managed::LoadAssembly(ve::kAnimationModuleRegistration);
        EnsureAnimationClassesForTests();
        StartScriptingForTests(&FindLegacyAnimationClass);
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}

Ref<String> Text(const char* text)
{
    return String::Create(text);
}

// Gives each test a fresh game object with an Animation component and one child, which serves as a
// mixing transform. The clips are separate objects that the fixture owns through m_Clips, so
// TearDown destroys them itself, after the object that uses them.
class LegacyAnimationScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureLegacyAnimationScriptEnvironment();
        m_Object = CreateGameObject("Figure", "Transform", nullptr);
        m_Child = CreateGameObject("Arm", "Transform", nullptr);
        m_Child->GetTransform().SetParent(&m_Object->GetTransform(), kLocalPositionStays);
        m_Animation = CreateObjectFromCode<Animation>();
        m_Object->AddComponentInternal(m_Animation);
    }
    void TearDown() override
    {
        DestroyObjectImmediate(m_Object);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectImmediate(clip);
    }

    // Makes a legacy clip whose single curve has keys at 0 and at the given length, so the clip
    // lasts that long. With listed set to false the component never gets the clip in its list and
    // has no state for it. The returned reference is valid until TearDown.
    AnimationClip& Clip(const char* name, float length, int32_t wrapMode, bool listed = true)
    {
        auto* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName(name);
        clip->SetLegacy(true);
        clip->SetWrapMode(wrapMode);
        AnimationCurve curve;
        for (float time : {0.0f, length})
        {
            Keyframe key;
            key.time = time;
            curve.AddKey(key);
        }
        clip->AddFloatCurve(curve, "", TypeOf<Transform>(), "m_Value", 0);
        clip->ClipWasModified(false);
        if (listed)
            m_Animation->AddClipToList(clip);
        m_Clips.push_back(clip);
        return *clip;
    }

    // Gets the managed object through the wrapper of the native component, creating it when there
    // is none yet. A failed cast gives a null reference, which the callers check before they go
    // on.
    Ref<ve::Animation> Managed()
    {
        Ref<ve::Animation> shell = managed::As<ve::Animation>(GetOrCreateScriptingWrapper(m_Animation).Get());
        EXPECT_TRUE(shell) << "the managed Animation of the component";
        return shell;
    }
    Ref<ve::Transform> ManagedTransform(GameObject& object)
    {
        return managed::As<ve::Transform>(GetOrCreateScriptingWrapper(&object.GetTransform()).Get());
    }
    // Looks the state up on the native side, so expectations do not depend on the managed shell
    // they check. The name has to belong to an existing state.
    AnimationState& Native(const char* name)
    {
        AnimationState* state = m_Animation->GetState(core::string(name));
        EXPECT_NE(state, nullptr) << name;
        return *state;
    }
    // Reads the native pointer stored in the shell; it is null once the state has been deleted.
    static AnimationState* NativeOf(ve::AnimationState* shell)
    {
        return reinterpret_cast<AnimationState*>(ReadPointerHolderField(shell));
    }

    GameObject* m_Object = nullptr;
    GameObject* m_Child = nullptr;
    Animation* m_Animation = nullptr;
    std::vector<AnimationClip*> m_Clips;
};

TEST_F(LegacyAnimationScriptTest, PlayCrossFadeAndQueueFromScriptDriveTheComponentsStates)
{
    Clip("A", 1.0f, kLegacyWrapLoop);
    Clip("B", 1.0f, kLegacyWrapLoop);
    Clip("C", 1.0f, kLegacyWrapLoop);
    Ref<ve::Animation> animation = Managed();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->GetStateCount(), 3);
    // C moves to layer 1 while A and B stay together on their own layer, which is what separates
    // the per-layer calls from the one for every layer below.
    animation->GetState(Text("C").Get())->set_layer(1);

    // Play stops the others of the layer; the state of layer 1 plays on.
    EXPECT_TRUE(animation->PlayNamed(Text("C").Get()));
    EXPECT_TRUE(animation->PlayNamed(Text("A").Get()));
    EXPECT_TRUE(Native("A").IsEnabled());
    EXPECT_EQ(Native("A").GetWeight(), 1.0f);
    EXPECT_TRUE(Native("C").IsEnabled());

    // The name-only cross-fade takes 0.3 s: the others of the layer fade out
    // and stop when faded.
    animation->CrossFade(Text("B").Get());
    EXPECT_TRUE(Native("B").IsFading());
    EXPECT_EQ(Native("B").GetTargetWeight(), 1.0f);
    EXPECT_FLOAT_EQ(Native("B").GetFadeOutLength(), ve::Animation::kDefaultFadeLength);
    // A is not stopped at once: it is marked to fade towards 0 and to stop when it gets there.
    EXPECT_TRUE(Native("A").HasFlag(AnimationState::kFading | AnimationState::kStopWhenFaded));
    EXPECT_EQ(Native("A").GetTargetWeight(), 0.0f);
    EXPECT_TRUE(Native("C").IsEnabled());
    EXPECT_FALSE(Native("C").IsFading());

    // Every layer: all others stop at once.
    animation->CrossFadeFull(Text("C").Get(), 0.0f, ve::PlayMode::StopEveryLayer);
    EXPECT_FALSE(Native("A").IsEnabled());
    EXPECT_FALSE(Native("B").IsEnabled());
    // The fade length of 0 leaves no fade to wait for, so B, still fading in a moment ago, is
    // already at weight 0.
    EXPECT_EQ(Native("B").GetWeight(), 0.0f);
    EXPECT_TRUE(Native("C").IsEnabled());

    // Mode 1 queues a clone behind the playing states.
    EXPECT_TRUE(animation->PlayNamedWithMode(Text("A").Get(), static_cast<ve::PlayMode>(1)));
    ASSERT_EQ(m_Animation->GetQueue().size(), 1u);
    EXPECT_EQ(m_Animation->GetQueue()[0].state->GetName(), core::string("A - Queued Clone"));
    // The clone is a state of its own, so the count goes from 3 to 4. It carries a different name,
    // which is why looking up "A" still finds the original state.
    EXPECT_EQ(animation->GetStateCount(), 4);
    EXPECT_EQ(animation->GetState(Text("A").Get())->m_Ptr, reinterpret_cast<intptr_t>(&Native("A")));

    // An unknown name logs the error with the name and still answers true.
    LogCapture log;
    EXPECT_TRUE(animation->PlayNamed(Text("Jump").Get()));
    animation->CrossFade(Text("Jump").Get());
    // One entry from PlayNamed and one from CrossFade, so each failed call logs exactly once.
    ASSERT_EQ(log.Entries().size(), 2u);
    for (const LogCapture::Entry& entry : log.Entries())
    {
        EXPECT_NE(entry.message.find("The animation state Jump could not be played because it couldn't be found!"), std::string::npos);
        EXPECT_NE(entry.message.find("with the name 'Jump'"), std::string::npos);
        EXPECT_EQ(entry.instanceID, m_Animation->GetInstanceID());
    }
}

TEST_F(LegacyAnimationScriptTest, StatesByNameAndIndexAreOneShellPerStateAndAnIndexPastTheCountRaises)
{
    Clip("Walk", 1.0f, kLegacyWrapLoop);
    Clip("Run", 1.0f, kLegacyWrapLoop);
    Ref<ve::Animation> animation = Managed();
    ASSERT_TRUE(animation);
    Ref<ve::AnimationState> walk = animation->GetState(Text("Walk").Get());
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->GetClass(), ve::AnimationState::StaticClass());
    EXPECT_EQ(NativeOf(walk.Get()), &Native("Walk"));
    // A second lookup returns the same managed object, so scripts can compare states by reference.
    EXPECT_EQ(animation->GetState(Text("Walk").Get()).Get(), walk.Get()) << "the state keeps its shell";
    // An unknown name gives a null reference and raises nothing, unlike an index that is out of
    // range.
    EXPECT_FALSE(animation->GetState(Text("Swim").Get()));

    // The index follows the component's list.
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(NativeOf(animation->GetStateAtIndex(i).Get()), m_Animation->GetStates()[size_t(i)]) << i;
    // With two states the valid indices are 0 and 1, so 2 is the first one past the end and -1 the
    // first one below; both raise the same message.
    for (int32_t index : {2, -1})
        EXPECT_EQ(managedtest::CatchManaged([&] { animation->GetStateAtIndex(index); }),
                  "VeltoEngine.VeltoException: Animation State out of bounds!")
            << index;

    // The enumerator visits both.
    Ref<managed::IEnumerator> states = animation->GetEnumerator();
    int visited = 0;
    while (states->MoveNext())
        ++visited;
    EXPECT_EQ(visited, 2);
}

TEST_F(LegacyAnimationScriptTest, TheStateSettersReachTheNativeState)
{
    Clip("Wave", 2.0f, kLegacyWrapOnce);
    Ref<ve::Animation> animation = Managed();
    ASSERT_TRUE(animation);
    Ref<ve::AnimationState> wave = animation->GetState(Text("Wave").Get());
    ASSERT_TRUE(wave);
    AnimationState& native = Native("Wave");

    // The normalized time scales by the range's end.
    wave->set_normalizedTime(0.25f);
    // The clip lasts 2 seconds, so a normalized 0.25 becomes 0.25 * 2 = 0.5 seconds.
    EXPECT_DOUBLE_EQ(native.GetTime(), 0.5);
    // A Once state playing backwards stops at the range's start.
    wave->set_speed(-1.0f);
    EXPECT_EQ(native.GetSpeed(), -1.0f);
    EXPECT_EQ(native.GetStopTime(), 0.0f);
    // Cleared first so that the exact comparison below sees only the bit that set_layer raises.
    native.SetDirtyBits(0);
    wave->set_layer(3);
    EXPECT_EQ(native.GetLayer(), 3);
    EXPECT_EQ(native.GetDirtyBits(), int32_t(AnimationState::kDirtySort));

    // A mixing transform by instance id with its flag; a missing one raises
    // and adds nothing.
    wave->AddMixingTransformRecursive(ManagedTransform(*m_Child).Get(), false);
    ASSERT_EQ(native.GetMixingTransforms().size(), 1u);
    EXPECT_EQ(native.GetMixingTransforms().begin()->first, m_Child->GetTransform().GetInstanceID());
    // The stored value is the recursive flag, so false arrives as 0.
    EXPECT_EQ(native.GetMixingTransforms().begin()->second, 0);
    // Tested with a mask and not for equality, because the sort bit from the layer change may
    // still be set.
    EXPECT_TRUE(native.GetDirtyBits() & AnimationState::kDirtyRebind);
    EXPECT_EQ(managedtest::CatchManaged([&] { wave->AddMixingTransformRecursive(nullptr, true); }), "System.NullReferenceException: ");
    EXPECT_EQ(native.GetMixingTransforms().size(), 1u);

    EXPECT_FALSE(animation->get_animatePhysics());
    // Set on the native side to show that the managed getter reads the component and keeps no copy
    // of its own.
    m_Animation->SetAnimatePhysics(true);
    EXPECT_TRUE(animation->get_animatePhysics());
}

TEST_F(LegacyAnimationScriptTest, AShellWhoseStateIsGoneRaisesGetRefAndAGoneComponentRaisesBeforeAnythingRuns)
{
    Clip("Idle", 1.0f, kLegacyWrapLoop);
    Ref<ve::Animation> animation = Managed();
    ASSERT_TRUE(animation);
    // A queued clone deletes itself when it stops: its shell outlives it.
    EXPECT_TRUE(animation->PlayNamedWithMode(Text("Idle").Get(), static_cast<ve::PlayMode>(1)));
    // Idle is at index 0 and its queued clone comes after it at index 1.
    Ref<ve::AnimationState> clone = animation->GetStateAtIndex(1);
    ASSERT_TRUE(clone);
    ASSERT_EQ(NativeOf(clone.Get())->GetName(), core::string("Idle - Queued Clone"));
    animation->PlayNamed(Text("Idle").Get());
    // Playing Idle stops the clone, and after this update of zero time it is gone: the count is
    // back to 1 and the shell's pointer reads null.
    m_Animation->UpdateAnimation(0.0);
    EXPECT_EQ(animation->GetStateCount(), 1);
    EXPECT_EQ(NativeOf(clone.Get()), nullptr);
    // The transform passed to AddMixingTransform exists, so the exception can only come from the
    // missing state and not from the argument.
    for (const auto& call : std::vector<std::function<void()>>{[&] { clone->set_speed(2.0f); }, [&] { clone->set_layer(1); },
                                                                [&] { clone->set_normalizedTime(0.5f); },
                                                                [&] { clone->AddMixingTransform(ManagedTransform(*m_Child).Get()); }})
        EXPECT_EQ(managedtest::CatchManaged(call), "System.NullReferenceException: GetRef");

    // The whole component destroyed: its own shell and its states' raise.
    Ref<ve::AnimationState> idle = animation->GetState(Text("Idle").Get());
    ASSERT_TRUE(idle);
    DestroyObjectImmediate(m_Animation);
    // Cleared because the fixture's helpers dereference this pointer and the component no longer
    // exists.
    m_Animation = nullptr;
    EXPECT_EQ(managedtest::CatchManaged([&] { idle->set_speed(2.0f); }), "System.NullReferenceException: GetRef");
    // A state's shell raises with the text GetRef, while the component's own shell raises with no
    // message text, so the two cases can be told apart.
    EXPECT_EQ(managedtest::CatchManaged([&] { animation->PlayNamed(Text("Idle").Get()); }), "System.NullReferenceException: ");
    EXPECT_EQ(managedtest::CatchManaged([&] { animation->GetStateCount(); }), "System.NullReferenceException: ");
}

TEST_F(LegacyAnimationScriptTest, PlayingTheDefaultClipFromScript)
{
    AnimationClip& walk = Clip("Walk", 1.0f, kLegacyWrapLoop);
    // Left out of the component's list, so it can be set as the default clip but has no state to
    // play.
    AnimationClip& elsewhere = Clip("Elsewhere", 1.0f, kLegacyWrapLoop, false);
    Ref<ve::Animation> animation = Managed();
    ASSERT_TRUE(animation);
    LogCapture log;
    // No default clip: false, no message.
    EXPECT_FALSE(animation->Play());
    m_Animation->SetClip(&walk);
    EXPECT_TRUE(animation->Play());
    EXPECT_TRUE(Native("Walk").IsEnabled());
    EXPECT_TRUE(log.Entries().empty());
    // A default clip that is not in the list: the plain log message.
    m_Animation->SetClip(&elsewhere);
    EXPECT_FALSE(animation->PlayWithMode(ve::PlayMode::StopEveryLayer));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Default clip could not be found in attached animations list.");
    // The message is an ordinary log entry and not an error, and it names the component through
    // its instance id.
    EXPECT_EQ(log.Entries()[0].type, kLogTypeLog);
    EXPECT_EQ(log.Entries()[0].instanceID, m_Animation->GetInstanceID());
}
} // namespace

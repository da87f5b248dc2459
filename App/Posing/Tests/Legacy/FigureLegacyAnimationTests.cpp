/*
 * Drives Posing::GetFigureAnimation() with managed wrappers and then reads the outcome from the
 * native Animation component behind them. Each test starts from a new chain Figure, Body, Arm with
 * the component on Body and the clips Idle, Wave and Walk, while the managed runtime is brought up
 * once and shared by the tests. Requests go in through Shell and Found; checks come back through
 * State, which hands out the component's own AnimationState.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Posing/Components/FigureAnimation.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

// The posing kit's legacy animation questions (Posing::FigureAnimation's
// default) answered by a native legacy Animation component through the
// animation module's managed classes and the engine's internal calls.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;
using managed::String;

// Handed to StartScriptingForTests as its class lookup. It searches the core and animation module
// assemblies, so a class from another module needs its assembly added to this list.
ScriptingClass FindClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name, {ve::kCoreModuleAssembly, ve::kAnimationModuleAssembly});
}

void EnsureEnvironment()
{
    // The static's initialiser runs once per process, on the first SetUp, and later calls skip it.
    // The runtime has to exist before assemblies are loaded into it, and the modules are loaded
    // before scripting starts with a lookup that searches them.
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

class FigureLegacyAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEnvironment();
        // The playing flag outlives the fixture, so TearDown puts it back to false.
        SetIsWorldPlaying(true);
        m_Figure = CreateGameObject("Figure", "Transform", nullptr);
        m_Body = CreateGameObject("Body", "Transform", nullptr);
        m_Body->GetTransform().SetParent(&m_Figure->GetTransform(), kLocalPositionStays);
        m_Arm = CreateGameObject("Arm", "Transform", nullptr);
        m_Arm->GetTransform().SetParent(&m_Body->GetTransform(), kLocalPositionStays);
        m_Animation = CreateObjectFromCode<Animation>();
        // The component sits on Body, not on the root, so a search from Figure finds it when
        // children are included and not otherwise.
        m_Body->AddComponentInternal(m_Animation);
        for (const char* name : {"Idle", "Wave", "Walk"})
        {
            auto* clip = CreateObjectFromCode<AnimationClip>();
            clip->SetName(name);
            clip->SetLegacy(true);
            clip->SetWrapMode(kLegacyWrapLoop);
            AnimationCurve curve;
            // Keys at 0 and 2 seconds give each clip a span of two seconds, so the state times 1.0
            // and 1.5 set in the cross-fade test fall inside the first loop.
            for (float time : {0.0f, 2.0f})
            {
                Keyframe key;
                key.time = time;
                curve.AddKey(key);
            }
            clip->AddFloatCurve(curve, "", TypeOf<Transform>(), "m_Value", 0);
            clip->ClipWasModified(false);
            m_Animation->AddClipToList(clip);
            m_Clips.push_back(clip);
        }
    }
    void TearDown() override
    {
        // Body, Arm and the component go with their root. The clips are separate objects, hence
        // m_Clips, and are destroyed after the component that lists them.
        DestroyObjectImmediate(m_Figure);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectImmediate(clip);
        SetIsWorldPlaying(false);
    }

    static Ref<ve::Transform> Shell(GameObject& object)
    {
        return managed::As<ve::Transform>(GetOrCreateScriptingWrapper(&object.GetTransform()).Get());
    }
    // The name must be a clip that SetUp added, as the result is dereferenced. The reference is to
    // the live state, so repeated calls see what the last request changed.
    AnimationState& State(const char* name)
    {
        AnimationState* state = m_Animation->GetState(core::string(name));
        EXPECT_NE(state, nullptr) << name;
        return *state;
    }
    // Reports a miss with EXPECT, because a fatal ASSERT needs a function returning void; callers
    // assert on the returned reference before they use it.
    Ref<ve::Behaviour> Found()
    {
        Ref<ve::Behaviour> found = Posing::GetFigureAnimation().FindLegacyAnimation(Shell(*m_Body).Get(), false);
        EXPECT_TRUE(found) << "the body's legacy animation";
        return found;
    }

    GameObject* m_Figure = nullptr;
    GameObject* m_Body = nullptr;
    GameObject* m_Arm = nullptr;
    Animation* m_Animation = nullptr;
    std::vector<AnimationClip*> m_Clips;
};

TEST_F(FigureLegacyAnimationTest, TheAnimationIsFoundOnTheObjectOrAmongItsActiveChildrenAndAnswersItsPhysicsFlag)
{
    Posing::FigureAnimation& animations = Posing::GetFigureAnimation();
    Ref<ve::Behaviour> own = animations.FindLegacyAnimation(Shell(*m_Body).Get(), false);
    ASSERT_TRUE(own);
    // Compares identity: the managed Behaviour must wrap the very component that SetUp attached.
    EXPECT_EQ(GetCachedNativePointer(own.Get()), m_Animation);
    EXPECT_FALSE(animations.FindLegacyAnimation(Shell(*m_Figure).Get(), false));
    Ref<ve::Behaviour> below = animations.FindLegacyAnimation(Shell(*m_Figure).Get(), true);
    ASSERT_TRUE(below);
    EXPECT_EQ(GetCachedNativePointer(below.Get()), m_Animation);
    m_Body->SetActive(false);
    EXPECT_FALSE(animations.FindLegacyAnimation(Shell(*m_Figure).Get(), true)) << "an inactive child is not searched";
    m_Body->SetActive(true);

    EXPECT_FALSE(animations.AnimatesPhysics(own.Get()));
    // The flag is changed on the native side and read again through the same managed reference, so
    // the answer has to be fetched anew on each call.
    m_Animation->SetAnimatePhysics(true);
    EXPECT_TRUE(animations.AnimatesPhysics(own.Get()));
}

TEST_F(FigureLegacyAnimationTest, AMixingTransformLimitsTheNamedClipsState)
{
    Ref<ve::Behaviour> animation = Found();
    ASSERT_TRUE(animation);
    Posing::FigureAnimation& animations = Posing::GetFigureAnimation();
    // The final true comes back as the 1 stored against the arm's instance ID in the mixing map
    // below.
    EXPECT_TRUE(animations.AddMixingTransform(animation.Get(), String::Create("Wave").Get(), Shell(*m_Arm).Get(), true));
    const std::map<InstanceID, int32_t>& mixing = State("Wave").GetMixingTransforms();
    ASSERT_EQ(mixing.size(), 1u);
    EXPECT_EQ(mixing.begin()->first, m_Arm->GetTransform().GetInstanceID());
    EXPECT_EQ(mixing.begin()->second, 1);
    EXPECT_TRUE(State("Walk").GetMixingTransforms().empty());
    EXPECT_TRUE(State("Wave").ShouldAnimateTransform(m_Arm->GetTransform()));
    EXPECT_FALSE(State("Wave").ShouldAnimateTransform(m_Body->GetTransform()));
    // A clip the animation lacks: false, nothing changes.
    EXPECT_FALSE(animations.AddMixingTransform(animation.Get(), String::Create("Swim").Get(), Shell(*m_Arm).Get(), false));
    EXPECT_EQ(State("Wave").GetMixingTransforms().size(), 1u);
}

TEST_F(FigureLegacyAnimationTest, TheCrossFadesFadeTheNativeStates)
{
    Ref<ve::Behaviour> animation = Found();
    ASSERT_TRUE(animation);
    Posing::FigureAnimation& animations = Posing::GetFigureAnimation();
    // Idle has to be running beforehand, or the fade to Walk would have nothing to fade out and
    // stop.
    m_Animation->Play(core::string("Idle"), Animation::kStopSameLayer);

    // The plain cross-fade takes the default fade length in layer 0.
    animations.CrossFade(animation.Get(), String::Create("Walk").Get());
    EXPECT_TRUE(State("Walk").IsEnabled());
    EXPECT_TRUE(State("Walk").IsFading());
    EXPECT_FLOAT_EQ(State("Walk").GetFadeOutLength(), Posing::FigureAnimation::kDefaultFadeLength);
    // The speed is the reciprocal of the length: a weight that rises from 0 to 1 over the fade
    // length gains 1 / length per second.
    EXPECT_FLOAT_EQ(State("Walk").GetFadeSpeed(), 1.0f / Posing::FigureAnimation::kDefaultFadeLength);
    EXPECT_TRUE(State("Idle").HasFlag(AnimationState::kFading | AnimationState::kStopWhenFaded));

    // The state cross-fade moves the state to its layer, rewinds it when
    // asked and fades over the seconds, leaving the other layer alone.
    State("Wave").SetEnabled(true);
    State("Wave").SetWeight(1.0f);
    // A time other than 0 makes the coming rewind visible; without it the check for 0.0 would pass
    // even if nothing had been rewound.
    State("Wave").SetTime(1.5f);
    animations.CrossFadeLegacyState(animation.Get(), String::Create("Wave").Get(), 0.5f, 2, true);
    EXPECT_EQ(State("Wave").GetLayer(), 2);
    EXPECT_DOUBLE_EQ(State("Wave").GetTime(), 0.0);
    EXPECT_FLOAT_EQ(State("Wave").GetFadeOutLength(), 0.5f);
    EXPECT_TRUE(State("Walk").IsEnabled());
    EXPECT_FALSE(State("Walk").HasFlag(AnimationState::kStopWhenFaded)) << "layer 0 is not faded out";

    // Without the rewind the state keeps its time; the speed goes by name.
    State("Wave").SetTime(1.0f);
    animations.CrossFadeLegacyState(animation.Get(), String::Create("Wave").Get(), 0.5f, 2, false);
    EXPECT_DOUBLE_EQ(State("Wave").GetTime(), 1.0);
    animations.SetLegacyStateSpeed(animation.Get(), String::Create("Wave").Get(), 0.5f);
    EXPECT_EQ(State("Wave").GetSpeed(), 0.5f);
}
} // namespace

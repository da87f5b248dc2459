#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Runtime/Animation/Animator.bindings.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Utilities/Crc32.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

namespace
{
using namespace VeltoEngine;
using managed::Ref;
using managed::String;
using ShellPtr = managed::Object*;

// The animation module behind the slots: a step log and three states.
struct Engine
{
    std::vector<std::string> calls;
    bool logWarnings = true;
    bool inIKPass = false;
    int32_t stateCount = 3;
    std::vector<Ref<AnimationState>> states;
};
Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

std::string Text(String* text)
{
    return text != nullptr ? std::string(String::ToUTF8(text).c_str()) : "null";
}
int32_t Hash(String* name)
{
    // A stand-in hash: the text's length and first unit are enough to tell
    // the test's names apart.
    const std::string text = Text(name);
    return static_cast<int32_t>(text.size()) * 1000 + (text.empty() ? 0 : text[0]);
}
void CrossFadeLegacy(ShellPtr, String* name, float fadeLength, PlayMode mode)
{
    TheEngine().calls.push_back("CrossFade " + Text(name) + " " + std::to_string(fadeLength) + " " +
                                std::to_string(static_cast<int>(mode)));
}
int32_t StateCount(ShellPtr)
{
    return TheEngine().stateCount;
}
Ref<managed::Object> StateAt(ShellPtr, int32_t index)
{
    TheEngine().calls.push_back("StateAt " + std::to_string(index));
    return Ref<managed::Object>(TheEngine().states.at(static_cast<size_t>(index)).Get());
}
void SetBool(ShellPtr, String* name, bool value)
{
    TheEngine().calls.push_back("SetBool " + Text(name) + (value ? " true" : " false"));
}
bool LogWarnings(ShellPtr)
{
    return TheEngine().logWarnings;
}
bool InIKPass(ShellPtr)
{
    return TheEngine().inIKPass;
}
void SetGoalPosition(ShellPtr, AvatarIKGoal goal, Vector3* position)
{
    TheEngine().calls.push_back("SetGoalPosition " + std::to_string(static_cast<int>(goal)) + " " + std::to_string(position->x));
}
int32_t BoneIndex(int32_t humanId)
{
    TheEngine().calls.push_back("BoneIndex " + std::to_string(humanId));
    return humanId + 100;
}
Ref<managed::Object> BoneTransform(ShellPtr, int32_t index)
{
    TheEngine().calls.push_back("BoneTransform " + std::to_string(index));
    return nullptr;
}
int32_t StringToHash(String* name)
{
    return Hash(name);
}

ScriptingClass FindAnimationApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kAnimationModuleAssembly});
}

void EnsureAnimationApiEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kAnimationModuleRegistration);
        scriptingtest::LogCapture quiet;
        StartScriptingForTests(&FindAnimationApiClass);
        // The engine's calls (the log among them), then the doubles in
        // place of the animation module's.
        RegisterEngineNativeCalls();
        managed::AddInternalCall("VeltoEngine.Animation::CrossFade", &CrossFadeLegacy);
        managed::AddInternalCall("VeltoEngine.Animation::GetStateCount", &StateCount);
        managed::AddInternalCall("VeltoEngine.Animation::GetStateAtIndex", &StateAt);
        managed::AddInternalCall("VeltoEngine.Animator::SetBoolString", &SetBool);
        managed::AddInternalCall("VeltoEngine.Animator::get_logWarnings", &LogWarnings);
        managed::AddInternalCall("VeltoEngine.Animator::IsInIKPass", &InIKPass);
        managed::AddInternalCall("VeltoEngine.Animator::SetGoalPosition_Injected", &SetGoalPosition);
        managed::AddInternalCall("VeltoEngine.HumanTrait::GetBoneIndexFromMono", &BoneIndex);
        managed::AddInternalCall("VeltoEngine.Animator::GetBoneTransformInternal", &BoneTransform);
        managed::AddInternalCall("VeltoEngine.Animator::StringToHash", &StringToHash);
        return true;
    }();
    (void)ready;
}

class AnimationApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationApiEnvironment();
        TheEngine() = Engine();
        for (int i = 0; i < 3; ++i)
            TheEngine().states.push_back(managed::New<AnimationState>());
    }
    void TearDown() override { TheEngine() = Engine(); }
};

TEST_F(AnimationApiTest, TheShortCrossFadeFadesOverAThirdOfASecondInModeZero)
{
    Ref<Animation> animation = managed::New<Animation>();
    animation->CrossFade(String::Create("Run").Get());
    EXPECT_EQ(TheEngine().calls, std::vector<std::string>{"CrossFade Run 0.300000 0"});
}

TEST_F(AnimationApiTest, ThreeStatesEnumerateThreeTimesThenStopAndResetStartsOver)
{
    Ref<Animation> animation = managed::New<Animation>();
    Ref<managed::IEnumerator> states = animation->GetEnumerator();
    std::vector<managed::Object*> seen;
    while (states->MoveNext())
        seen.push_back(states->GetCurrent().Get());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], TheEngine().states[2].Get());
    EXPECT_FALSE(states->MoveNext());
    states->Reset();
    ASSERT_TRUE(states->MoveNext());
    EXPECT_EQ(states->GetCurrent().Get(), TheEngine().states[0].Get());
}

TEST_F(AnimationApiTest, StatesAreTrackedReferencesEqualWhenTheyNameOneState)
{
    ASSERT_EQ(AnimationState::StaticClass()->GetParent(), TrackedReference::StaticClass());
    Ref<AnimationState> walk = managed::New<AnimationState>(), alsoWalk = managed::New<AnimationState>();
    walk->m_Ptr = alsoWalk->m_Ptr = 0x1000;
    EXPECT_TRUE(TrackedReference::op_Equality(walk.Get(), alsoWalk.Get()));
    EXPECT_FALSE(TrackedReference::op_Equality(walk.Get(), TheEngine().states[0].Get()));
    EXPECT_FALSE(TrackedReference::op_Equality(walk.Get(), nullptr));
}

TEST_F(AnimationApiTest, ParametersGoByNameAsTheyAre)
{
    Ref<Animator> animator = managed::New<Animator>();
    scriptingtest::LogCapture log;
    animator->SetBool(String::Create("NoSuchParameter").Get(), true);
    EXPECT_EQ(TheEngine().calls, std::vector<std::string>{"SetBool NoSuchParameter true"});
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(AnimationApiTest, BoneIdsAreCheckedBeforeTheEngineIsAsked)
{
    Ref<Animator> animator = managed::New<Animator>();
    animator->GetBoneTransform(54);
    EXPECT_EQ(TheEngine().calls, (std::vector<std::string>{"BoneIndex 54", "BoneTransform 154"}));
    for (int32_t id : {55, -1})
    {
        TheEngine().calls.clear();
        EXPECT_EQ(managedtest::CatchManaged([&] { animator->GetBoneTransform(id); }),
                  std::string("System.IndexOutOfRangeException: ") + AnimationTexts::kBoneOutOfRange)
            << id;
        EXPECT_TRUE(TheEngine().calls.empty()) << id;
    }
}

TEST_F(AnimationApiTest, IsNameAcceptsTheShortNameThePathAndTheFullPath)
{
    AnimatorStateInfo info;
    info.m_NameHash = Hash(String::Create("Run").Get());
    info.m_PathHash = Hash(String::Create("Base.Locomotion").Get());
    info.m_FullPathHash = Hash(String::Create("Base Layer.Locomotion.Run").Get());
    for (const char* name : {"Run", "Base.Locomotion", "Base Layer.Locomotion.Run"})
        EXPECT_TRUE(info.IsName(String::Create(name).Get())) << name;
    EXPECT_FALSE(info.IsName(String::Create("Walk").Get()));
}

TEST_F(AnimationApiTest, AnIKGoalOutsideTheIKPassWarnsOncePerCallAndIsStillSet)
{
    Ref<Animator> animator = managed::New<Animator>();
    scriptingtest::LogCapture log;
    animator->SetIKPosition(AvatarIKGoal::LeftHand, Vector3{1.0f, 0.0f, 0.0f});
    animator->SetIKPosition(AvatarIKGoal::LeftHand, Vector3{2.0f, 0.0f, 0.0f});
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].message, AnimationTexts::kNotInIKPass);
    EXPECT_EQ(TheEngine().calls, (std::vector<std::string>{"SetGoalPosition 2 1.000000", "SetGoalPosition 2 2.000000"}));
    TheEngine().inIKPass = true;
    animator->SetIKPosition(AvatarIKGoal::LeftHand, Vector3{3.0f, 0.0f, 0.0f});
    EXPECT_EQ(log.entries.size(), 2u);
}

TEST_F(AnimationApiTest, TheOverrideHookCallsTheCallbackAndRefusesNull)
{
    static int called = 0;
    called = 0;
    Ref<AnimatorOverrideController> controller = managed::New<AnimatorOverrideController>();
    AnimatorOverrideController::OnInvalidateOverrideController(controller.Get());
    controller->m_DirtyCallback = AnimatorOverrideController::DirtyCallback::Create(+[] { ++called; });
    AnimatorOverrideController::OnInvalidateOverrideController(controller.Get());
    EXPECT_EQ(called, 1);
    EXPECT_EQ(managedtest::CatchManaged([] { AnimatorOverrideController::OnInvalidateOverrideController(nullptr); })
                  .rfind("System.NullReferenceException", 0),
              0u);
}

// The engine's own calls (not the doubles above): an Animator whose native
// object is gone, or none at all, raises before anything else happens.
TEST_F(AnimationApiTest, AnAnimatorWithoutItsNativeObjectRaisesNullReferenceThroughTheEnginesCalls)
{
    scriptingtest::LogCapture quiet;
    Ref<Animator> gone = managed::New<Animator>();
    Ref<String> speed = String::Create("Speed");
    Animator* animator = gone.Get();
    String* name = speed.Get();
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"SetFloat", [&] { animator->SetFloat(name, 1.0f); }},
        {"GetFloat", [&] { animator->GetFloat(name); }},
        {"GetBool", [&] { animator->GetBool(name); }},
        {"SetTrigger", [&] { animator->SetTrigger(name); }},
        {"ResetTrigger", [&] { animator->ResetTrigger(name); }},
        {"set_speed", [&] { animator->set_speed(2.0f); }},
        {"get_isHuman", [&] { animator->get_isHuman(); }},
        {"get_updateMode", [&] { animator->get_updateMode(); }},
        {"get_deltaPosition", [&] { animator->get_deltaPosition(); }},
        {"get_pivotPosition", [&] { animator->get_pivotPosition(); }},
        {"set_applyRootMotion", [&] { animator->set_applyRootMotion(true); }},
        {"get_hasBoundPlayables", [&] { animator->get_hasBoundPlayables(); }},
        {"CrossFade", [&] { animator->CrossFade(7, 0.25f, 0, 0.0f, 0.0f); }},
        {"GetCurrentAnimatorStateInfo", [&] { animator->GetCurrentAnimatorStateInfo(0); }},
        {"SetIKRotation", [&] { animator->SetIKRotation(AvatarIKGoal::LeftHand, Quaternion::get_identity()); }},
        {"SetIKPositionWeight", [&] { animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f); }},
        {"SetIKRotationWeight", [&] { animator->SetIKRotationWeight(AvatarIKGoal::LeftHand, 1.0f); }},
        {"SetLookAtPosition", [&] { animator->SetLookAtPosition(Vector3(0.0f, 1.0f, 0.0f)); }},
        {"SetLookAtWeight", [&] { animator->SetLookAtWeight(1.0f, 0.0f, 1.0f, 0.0f, 0.5f); }},
        // A null receiver straight through the registered function.
        {"null GetFloatString", [&] { Animator_GetFloatString(nullptr, name); }},
        {"null SetBoolString", [&] { Animator_SetBoolString(nullptr, name, true); }},
        {"null IsInIKPass", [&] { Animator_IsInIKPass(nullptr); }},
    };
    for (const auto& [what, call] : calls)
        EXPECT_EQ(managedtest::CatchManagedClass(call), "System.NullReferenceException") << what;
}

TEST_F(AnimationApiTest, TheEnginesNameHashOfNullAndOfTheEmptyNameIsZero)
{
    EXPECT_EQ(Animator_StringToHash(nullptr), 0);
    EXPECT_EQ(Animator_StringToHash(String::Create("").Get()), 0);
    EXPECT_EQ(Animator_StringToHash(String::Create("Speed").Get()), static_cast<int32_t>(ComputeCrc32("Speed", 5)));
}

TEST_F(AnimationApiTest, TheClassesAreFullyDescribedAndTheStateRecordHasTheEnginesLayout)
{
    EXPECT_EQ(offsetof(AnimatorStateInfo, m_FullPathHash), 8u);
    EXPECT_EQ(offsetof(AnimatorStateInfo, m_NormalizedTime), 12u);
    const managed::Image* image = managed::FindImage(kAnimationModuleAssembly);
    ASSERT_NE(image, nullptr);
    for (const managed::Class* klass : image->GetClasses())
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}
// Every wrapper finds the engine's animation bindings with the calling kinds
// it expects (the doubles above take the same kinds).
TEST_F(AnimationApiTest, EveryWrapperResolvesAgainstTheRegisteredBindings)
{
    core::string missing;
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
}
} // namespace

/*
 * Runs the animation scripting classes against a fake engine: functions registered in place of
 * some native calls write to a shared log or answer from shared settings, and the tests compare
 * the log with what a call should send. Start-up and registration happen once per process, while
 * the shared state is renewed around each test. Where the real engine matters, tests call its
 * functions directly or use calls that have no double. A second fixture builds real engine
 * playables and uses handles to them to test the value types' checks, equality and null instances.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Runtime/Animation/Component/Animator.bindings.h"
#include "Runtime/Animation/Controller/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Utilities/Crc32.h"
#include "ScriptingApi/Animation/Animation.h"
#include "ScriptingApi/Animation/AnimationPlayables.h"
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
    // Holds one line per logged call, in order. Tests compare the whole vector, so an extra or
    // missing engine call fails as well as a wrong argument.
    std::vector<std::string> calls;
    bool logWarnings = true;
    // Starts outside the IK pass, so an IK goal set by a test warns unless the test changes this
    // first.
    bool inIKPass = false;
    // Has to agree with the number of states SetUp adds, because StateAt throws for an index past
    // the end of the vector.
    int32_t stateCount = 3;
    std::vector<Ref<AnimationState>> states;
};
Engine& TheEngine()
{
    // The doubles are plain functions with no context argument, so they need state they can reach
    // globally. The local static is built on first use.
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
    // Run gives 3 * 1000 + 82 = 3082 and Walk gives 4 * 1000 + 87 = 4087. An empty name gives 0,
    // while a null one hashes the text "null" to 4110, unlike the engine's own hash.
    return static_cast<int32_t>(text.size()) * 1000 + (text.empty() ? 0 : text[0]);
}
void CrossFadeLegacy(ShellPtr, String* name, float fadeLength, PlayMode mode)
{
    // std::to_string writes a float with six decimals, so a fade of 0.3 is logged as 0.300000.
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
    // at() throws on a bad index, so an enumerator that runs past the last state cannot read
    // beyond the vector.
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
// This form of the call takes the vector by pointer. Logging x is enough, since the test varies
// that component alone.
void SetGoalPosition(ShellPtr, AvatarIKGoal goal, Vector3* position)
{
    TheEngine().calls.push_back("SetGoalPosition " + std::to_string(static_cast<int>(goal)) + " " + std::to_string(position->x));
}
int32_t BoneIndex(int32_t humanId)
{
    TheEngine().calls.push_back("BoneIndex " + std::to_string(humanId));
    // Adding 100 makes the index differ from the id, so the log shows which of the two reached
    // BoneTransform: id 54 must arrive as 154.
    return humanId + 100;
}
Ref<managed::Object> BoneTransform(ShellPtr, int32_t index)
{
    TheEngine().calls.push_back("BoneTransform " + std::to_string(index));
    // No bone is needed, as the test looks at the logged calls and drops the result.
    return nullptr;
}
int32_t StringToHash(String* name)
{
    // Sharing Hash with the tests lets them fill a state's hash fields with the values that
    // IsName's own hashing will produce.
    return Hash(name);
}

ScriptingClass FindAnimationApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kAnimationModuleAssembly});
}

void EnsureAnimationApiEnvironment()
{
    // The initialiser of a local static runs once per process, so the first test sets up the
    // runtime and assemblies and the rest reuse them.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        // Loaded after the core module, whose types it builds on: the animation playables hold the
        // core module's PlayableHandle.
        managed::LoadAssembly(VeltoEngine::kAnimationModuleRegistration);
        scriptingtest::LogCapture quiet;
        StartScriptingForTests(&FindAnimationApiClass);
        // The engine's calls (the log among them), then the doubles in
        // place of the animation module's.
        RegisterEngineNativeCalls();
        // The key is the managed class and method name. These doubles stay for the rest of the
        // process, so a test that wants the engine's own version has to call its C++ function
        // directly, as with Animator_StringToHash.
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
        // The runtime has to be up before managed::New can create the states below.
        EnsureAnimationApiEnvironment();
        // Gives each test default settings and an empty log, whatever an earlier one left.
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
    // The wrapper supplied both the fade length and the mode; the log shows the mode as the enum's
    // integer value.
    EXPECT_EQ(TheEngine().calls, std::vector<std::string>{"CrossFade Run 0.300000 0"});
}

TEST_F(AnimationApiTest, ThreeStatesEnumerateThreeTimesThenStopAndResetStartsOver)
{
    Ref<Animation> animation = managed::New<Animation>();
    // Held as the interface, so the calls below go through the virtual slots the enumerator
    // describes.
    Ref<managed::IEnumerator> states = animation->GetEnumerator();
    std::vector<managed::Object*> seen;
    while (states->MoveNext())
        seen.push_back(states->GetCurrent().Get());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], TheEngine().states[2].Get());
    // Asking again after the end must still answer no.
    EXPECT_FALSE(states->MoveNext());
    states->Reset();
    // Reset goes back to before the first state, so MoveNext has to be called before GetCurrent.
    ASSERT_TRUE(states->MoveNext());
    EXPECT_EQ(states->GetCurrent().Get(), TheEngine().states[0].Get());
}

TEST_F(AnimationApiTest, StatesAreTrackedReferencesEqualWhenTheyNameOneState)
{
    ASSERT_EQ(AnimationState::StaticClass()->GetParent(), TrackedReference::StaticClass());
    Ref<AnimationState> walk = managed::New<AnimationState>(), alsoWalk = managed::New<AnimationState>();
    // Two separate managed objects now name one native state, so equality has to come from m_Ptr
    // and not from object identity. The state made in SetUp keeps another m_Ptr and must differ.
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
    // No such parameter exists, yet the name goes to the engine unchanged and the wrapper logs
    // nothing.
    EXPECT_EQ(TheEngine().calls, std::vector<std::string>{"SetBool NoSuchParameter true"});
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(AnimationApiTest, BoneIdsAreCheckedBeforeTheEngineIsAsked)
{
    Ref<Animator> animator = managed::New<Animator>();
    // The highest id the tests expect to pass. It is translated first, and the result, 54 + 100,
    // is what the transform lookup receives.
    animator->GetBoneTransform(54);
    EXPECT_EQ(TheEngine().calls, (std::vector<std::string>{"BoneIndex 54", "BoneTransform 154"}));
    // 55 is one past that id, and -1 is the nearest negative one.
    for (int32_t id : {55, -1})
    {
        TheEngine().calls.clear();
        EXPECT_EQ(managedtest::CatchManaged([&] { animator->GetBoneTransform(id); }),
                  std::string("System.IndexOutOfRangeException: ") + AnimationTexts::kBoneOutOfRange)
            << id;
        // An empty log shows that the exception came before the engine was asked to translate the
        // id.
        EXPECT_TRUE(TheEngine().calls.empty()) << id;
    }
}

TEST_F(AnimationApiTest, IsNameAcceptsTheShortNameThePathAndTheFullPath)
{
    AnimatorStateInfo info;
    // With the test hash the three fields hold 3082, 15066 and 25066. They all differ, so each
    // accepted name matches through one field; Walk, at 4087, matches none.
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
    // Two calls give two warnings, so the warning is not held back after the first. The assertion
    // stops the test before entry 0 is read from an empty log.
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].message, AnimationTexts::kNotInIKPass);
    EXPECT_EQ(TheEngine().calls, (std::vector<std::string>{"SetGoalPosition 2 1.000000", "SetGoalPosition 2 2.000000"}));
    // Inside the pass the next call must add no warning, so the count stays at 2.
    TheEngine().inIKPass = true;
    animator->SetIKPosition(AvatarIKGoal::LeftHand, Vector3{3.0f, 0.0f, 0.0f});
    EXPECT_EQ(log.entries.size(), 2u);
}

TEST_F(AnimationApiTest, TheOverrideHookCallsTheCallbackAndRefusesNull)
{
    // Static because the callback is made from a plain function pointer: the lambda may not
    // capture, and a static local can be used without that. The unary plus forces the conversion
    // to a pointer.
    static int called = 0;
    // A static keeps its count when the test is repeated within one process, so it is set back
    // here.
    called = 0;
    Ref<AnimatorOverrideController> controller = managed::New<AnimatorOverrideController>();
    // No callback is set yet, so this call must do nothing; the final count of 1 comes from the
    // second call.
    AnimatorOverrideController::OnInvalidateOverrideController(controller.Get());
    controller->m_DirtyCallback = AnimatorOverrideController::DirtyCallback::Create(+[] { ++called; });
    AnimatorOverrideController::OnInvalidateOverrideController(controller.Get());
    EXPECT_EQ(called, 1);
    // rfind from position 0 can match at the start alone, so this tests for the class name as a
    // prefix and leaves the message text free.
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
    // The lambdas below use these raw pointers, so the two Refs above have to stay in scope until
    // the loop has run.
    Animator* animator = gone.Get();
    String* name = speed.Get();
    // A wrapper whose slot holds a double would not reach the engine: SetBool would just be
    // logged. For such slots the engine's function is called directly, as with
    // Animator_SetBoolString and its null receiver.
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
    // Calls the engine's function itself, because the registered slot holds the double, which
    // would give 4110 for null.
    EXPECT_EQ(Animator_StringToHash(nullptr), 0);
    EXPECT_EQ(Animator_StringToHash(String::Create("").Get()), 0);
    // 5 is the length of Speed in bytes, and the cast brings the CRC to the signed type that
    // scripts see.
    EXPECT_EQ(Animator_StringToHash(String::Create("Speed").Get()), static_cast<int32_t>(ComputeCrc32("Speed", 5)));
}

TEST_F(AnimationApiTest, TheClassesAreFullyDescribedAndTheStateRecordHasTheEnginesLayout)
{
    // Two 4-byte hashes come before m_FullPathHash, which takes bytes 8 to 11, so the time follows
    // at 12. A field inserted ahead of them would break the match with the engine's record.
    EXPECT_EQ(offsetof(AnimatorStateInfo, m_FullPathHash), 8u);
    EXPECT_EQ(offsetof(AnimatorStateInfo, m_NormalizedTime), 12u);
    const managed::Image* image = managed::FindImage(kAnimationModuleAssembly);
    ASSERT_NE(image, nullptr);
    // Walks the image and not a list of names, so a newly registered class is audited without a
    // change here.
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
    // The result must be zero unresolved calls; the names gathered in missing are shown on
    // failure.
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
}
// ---- The playable values over the engine's playable handles ----

namespace pl = VeltoEngine::Playables;
namespace an = VeltoEngine::Animations;

pl::PlayableHandle ManagedHandle(const HPlayable& handle)
{
    pl::PlayableHandle value;
    // The value holds the node's address and version and owns nothing, so the engine playable has
    // to outlive its use as a live handle.
    value.m_Handle = reinterpret_cast<intptr_t>(handle.node);
    value.m_Version = handle.version;
    return value;
}

// A node whose playable reports the managed offset playable's class, as an
// offset playable of the engine would.
struct OffsetNode final : Playable
{
    // The type check goes by this class, which lets a bare test node pass as an offset playable.
    ScriptingClass GetScriptingClass() const override { return an::AnimationOffsetPlayable::StaticClass(); }
};

// The engine's own animation playables, one of each kind the values check
// against, and a handle to each.
class AnimationPlayablesApiTest : public AnimationApiTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since the class lookups below need the runtime running.
        AnimationApiTest::SetUp();
        // Filling the module's class record names the classes this
        // assembly lacks; that is not these tests' business.
        scriptingtest::LogCapture quiet;
        // The other playables are plain members, constructed with the fixture before SetUp has
        // started the runtime; this one is made after that.
        m_Controller = std::make_unique<AnimatorControllerPlayable>(m_Manager);
        clip = ManagedHandle(m_Clip.GetPlayableHandle());
        mixer = ManagedHandle(m_Mixer.GetPlayableHandle());
        layerMixer = ManagedHandle(m_LayerMixer.GetPlayableHandle());
        pose = ManagedHandle(m_Pose.GetPlayableHandle());
        controller = ManagedHandle(m_Controller->GetPlayableHandle());
        offset = ManagedHandle(m_Offset.GetPlayableHandle());
        // Called for its effect, with the result dropped: the record is filled while the log is
        // captured, so its messages do not turn up in the middle of a test.
        GetAnimationScriptingClasses();
    }
    void TearDown() override
    {
        // The controller playable goes before the base clears up, the reverse of SetUp's order,
        // and while m_Manager still exists.
        m_Controller.reset();
        AnimationApiTest::TearDown();
    }

    // The same node a version on: the playable that held it is gone.
    static pl::PlayableHandle Dead(pl::PlayableHandle handle)
    {
        // The parameter is a copy, so the fixture's own handle stays live.
        handle.m_Version += 2;
        return handle;
    }

    pl::PlayableHandle clip, mixer, layerMixer, pose, controller, offset;

private:
    // Declared first, so it is constructed before the playables and destroyed after them;
    // m_Controller is built on this manager.
    DirectorManager m_Manager;
    AnimationClipPlayable m_Clip;
    AnimationMixerPlayable m_Mixer;
    AnimationLayerMixerPlayable m_LayerMixer;
    AnimationPosePlayable m_Pose;
    OffsetNode m_Offset;
    std::unique_ptr<AnimatorControllerPlayable> m_Controller;
};

// Each value keeps a live handle of its own playable type, refuses a live
// one of another type and keeps a dead or null handle as it is.
TEST_F(AnimationPlayablesApiTest, ValuesTakeHandlesOfTheirOwnTypeAndRefuseLiveOnesOfAnother)
{
    // CatchManaged reports the class name and message together, so both are checked.
    const std::string refused = std::string("System.InvalidCastException: ") + AnimationTexts::kIncompatiblePlayableHandle;
    using Make = std::function<pl::PlayableHandle(pl::PlayableHandle)>;
    const Make makeMixer = [](pl::PlayableHandle h) { return an::AnimationMixerPlayable(h).GetHandle(); };
    const Make makeLayerMixer = [](pl::PlayableHandle h) { return an::AnimationLayerMixerPlayable(h).GetHandle(); };
    const Make makePose = [](pl::PlayableHandle h) { return an::AnimationPosePlayable(h).GetHandle(); };
    const Make makeOffset = [](pl::PlayableHandle h) { return an::AnimationOffsetPlayable(h).GetHandle(); };
    const Make makeController = [](pl::PlayableHandle h) { return an::AnimatorControllerPlayable(h).GetHandle(); };
    const Make makeScript = [](pl::PlayableHandle h)
    { return VeltoEngine::Experimental::Animations::AnimationScriptPlayable(h).GetHandle(); };
    // In the last column, true means the value stores the handle as given and false means
    // construction raises. The rows with a gone playable expect true even where the type is wrong,
    // as for a dead clip in a mixer.
    const struct
    {
        const char* what;
        Make make;
        pl::PlayableHandle handle;
        bool kept;
    } cases[] = {
        {"mixer of a mixer", makeMixer, mixer, true},
        {"mixer of a clip", makeMixer, clip, false},
        {"mixer of a layer mixer", makeMixer, layerMixer, false},
        {"mixer of a gone clip", makeMixer, Dead(clip), true},
        {"mixer of null", makeMixer, pl::PlayableHandle::get_Null(), true},
        {"layer mixer of a layer mixer", makeLayerMixer, layerMixer, true},
        {"layer mixer of a controller", makeLayerMixer, controller, false},
        {"pose of a pose", makePose, pose, true},
        {"pose of a mixer", makePose, mixer, false},
        {"offset of an offset", makeOffset, offset, true},
        {"offset of a pose", makeOffset, pose, false},
        {"controller of a controller", makeController, controller, true},
        {"controller of a layer mixer", makeController, layerMixer, false},
        {"controller of a gone mixer", makeController, Dead(mixer), true},
        {"script playable of a clip", makeScript, clip, false},
        {"script playable of a gone clip", makeScript, Dead(clip), true},
    };
    for (const auto& c : cases)
    {
        pl::PlayableHandle held;
        const std::string raised = managedtest::CatchManaged([&] { held = c.make(c.handle); });
        if (c.kept)
        {
            // An empty string means nothing was raised. The next line then shows that the stored
            // handle is the one passed in, version included.
            EXPECT_EQ(raised, "") << c.what;
            EXPECT_TRUE(held.Equals(c.handle)) << c.what;
        }
        else
        {
            EXPECT_EQ(raised, refused) << c.what;
        }
    }
}

// The engine reports each of its animation playables as the managed value
// type scripts hold it in; a blend tree counts as a mixer.
TEST_F(AnimationPlayablesApiTest, TheEnginesPlayablesHaveTheirValueTypes)
{
    EXPECT_TRUE(clip.HasPlayableType<an::AnimationClipPlayable>());
    EXPECT_TRUE(mixer.HasPlayableType<an::AnimationMixerPlayable>());
    EXPECT_TRUE(layerMixer.HasPlayableType<an::AnimationLayerMixerPlayable>());
    EXPECT_TRUE(pose.HasPlayableType<an::AnimationPosePlayable>());
    EXPECT_TRUE(controller.HasPlayableType<an::AnimatorControllerPlayable>());
    EXPECT_FALSE(controller.HasPlayableType<an::AnimationLayerMixerPlayable>());
    AnimationBlendTreePlayable tree;
    EXPECT_TRUE(ManagedHandle(tree.GetPlayableHandle()).HasPlayableType<an::AnimationMixerPlayable>());
    // Asking a dead handle for its type raises, which is why the values test IsValid before the
    // type.
    EXPECT_EQ(managedtest::CatchManagedClass([&] { Dead(clip).HasPlayableType<an::AnimationClipPlayable>(); }), "System.ArgumentException");
}

TEST_F(AnimationPlayablesApiTest, TwoOffsetPlayablesOfOneHandleAreEqualAndTheNullOneIsTheTypesNull)
{
    EXPECT_TRUE(an::AnimationOffsetPlayable(offset).Equals(an::AnimationOffsetPlayable(offset)));
    // The node is the same but the version differs, so a value over a live playable is not equal
    // to one whose playable has gone.
    EXPECT_FALSE(an::AnimationOffsetPlayable(offset).Equals(an::AnimationOffsetPlayable(Dead(offset))));
    EXPECT_FALSE(an::AnimationOffsetPlayable(offset).Equals(an::AnimationOffsetPlayable::get_Null()));
    EXPECT_TRUE(an::AnimationOffsetPlayable(pl::PlayableHandle::get_Null()).Equals(an::AnimationOffsetPlayable::get_Null()));
    EXPECT_TRUE(an::AnimationOffsetPlayable::get_Null().GetHandle().Equals(pl::PlayableHandle::get_Null()));
    // Each type's null is made once.
    EXPECT_EQ(&managed::GetStatics<an::AnimationOffsetPlayableStatics>()->m_NullPlayable,
              &managed::GetStatics<an::AnimationOffsetPlayableStatics>()->m_NullPlayable);
    EXPECT_TRUE(an::AnimatorControllerPlayable::get_Null().Equals(an::AnimatorControllerPlayable(pl::PlayableHandle::get_Null())));
    EXPECT_TRUE(an::AnimationMixerPlayable::get_Null().GetHandle().Equals(pl::PlayableHandle::get_Null()));
}

// A controller playable's handle is set once: a second live handle is
// refused, a gone one may be replaced.
TEST_F(AnimationPlayablesApiTest, AControllerPlayablesHandleIsSetOnce)
{
    an::AnimatorControllerPlayable value(controller);
    // Even the handle it already holds is refused, as the test for a live handle comes before any
    // look at the new one.
    EXPECT_EQ(managedtest::CatchManaged([&] { value.SetHandle(controller); }),
              std::string("System.InvalidOperationException: ") + AnimationTexts::kControllerPlayableHandleSet);
    EXPECT_TRUE(value.GetHandle().Equals(controller));

    // A dead handle passes the constructor's check and does not count as set, so the later
    // SetHandle succeeds.
    an::AnimatorControllerPlayable gone(Dead(controller));
    gone.SetHandle(controller);
    EXPECT_TRUE(gone.GetHandle().Equals(controller));

    an::AnimatorControllerPlayable empty;
    // Nothing live is held, so the set-once rule lets the call through and the type check refuses
    // the mixer. The value must stay as it was.
    EXPECT_EQ(managedtest::CatchManagedClass([&] { empty.SetHandle(mixer); }), "System.InvalidCastException");
    EXPECT_TRUE(empty.GetHandle().Equals(pl::PlayableHandle{}));
}

// A script that takes the controller playable in its message is found by the
// engine: the base declares both forms of every message, and the playable's
// class is the one the engine's finder expects.
class EnterWithController final : public StateMachineBehaviour
{
    MANAGED_CLASS(EnterWithController, StateMachineBehaviour)

public:
    // Empty bodies will do: the test asks whether the engine finds these methods and does not run
    // them.
    void OnStateEnter(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) override {}
    void OnStateMachineExit(Animator*, int32_t, ControllerPlayable) override {}
};

void EnterWithController::Describe(managed::ClassBuilder<EnterWithController>& d)
{
    using Enter = void(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable);
    using Exit = void(Animator*, int32_t, ControllerPlayable);
    d.Name("Tests", "EnterWithController", "AnimationApiTests.dll");
    d.Method<Enter, &EnterWithController::OnStateEnter>("OnStateEnter", managed::kMethodPublic | managed::kMethodVirtual)
        .Params({"animator", "stateInfo", "layerIndex", "controller"});
    d.Method<Exit, &EnterWithController::OnStateMachineExit>("OnStateMachineExit", managed::kMethodPublic | managed::kMethodVirtual)
        .Params({"animator", "stateMachinePathHash", "controller"});
}
MANAGED_CLASS_DEFINE(EnterWithController)

TEST_F(AnimationPlayablesApiTest, BehavioursMessagesComeInTwoFormsAndTheEngineFindsTheControllerPlayableForm)
{
    // Compares class pointers, so the engine's message finder and the playable must share one
    // class object.
    EXPECT_EQ(GetStateMachineMessageClasses().controllerPlayable, an::AnimatorControllerPlayable::StaticClass());
    const managed::Class* base = StateMachineBehaviour::StaticClass();
    for (const char* name :
         {"OnStateEnter", "OnStateUpdate", "OnStateExit", "OnStateMove", "OnStateIK", "OnStateMachineEnter", "OnStateMachineExit"})
    {
        // Collected in the order of the class's method list, so the comparison below fixes the
        // order of the two forms as well as their number.
        std::vector<int> counts;
        for (const managed::Method* method : base->GetMethods())
            if (std::strcmp(method->GetName(), name) == 0)
                counts.push_back(method->GetParameterCount());
        // Names containing Machine take 2 parameters in the plain form and the others 3, so the
        // expected counts are 2 and 3, or 3 and 4.
        const int plain = std::strstr(name, "Machine") != nullptr ? 2 : 3;
        EXPECT_EQ(counts, (std::vector<int>{plain, plain + 1})) << name;
    }
    EXPECT_NE(FindStateMessageMethod(EnterWithController::StaticClass(), "OnStateEnter"), nullptr);
    EXPECT_NE(FindStateMachineMessageMethod(EnterWithController::StaticClass(), "OnStateMachineExit"), nullptr);
    // EnterWithController does not override OnStateExit, and the base's own declaration must not
    // count as a handler.
    EXPECT_EQ(FindStateMessageMethod(EnterWithController::StaticClass(), "OnStateExit"), nullptr);
}
} // namespace

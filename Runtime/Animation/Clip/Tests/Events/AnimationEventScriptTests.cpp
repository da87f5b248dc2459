/*
 * Declares test versions of the managed event types and a few scripts, fires animation events at
 * them and checks which methods ran and with what argument. The scripts write lines to the shared
 * list sctest::Events(), which the tests compare with the whole expected sequence, and the statics
 * in Seen link the native event and the managed one to the test. The first fixture fires a single
 * event by a direct call. The second builds figures with an Animator and runs the director's begin
 * and end phases, so that the events come from playing clips. Both need the two managed
 * assemblies, which the first fixture loads once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Animation/Clip/AnimationClipRecords.h"
#include "Runtime/Animation/Clip/AnimationEvents.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Director/AnimationClipEventRange.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimatorModuleClassesForTests.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

// Animation events call their method on every script of the firing
// component's game object, with the argument the method's parameter takes.
namespace aetest
{
// Angry is 3 so that one integer parameter of 3 can be checked both as an int and as a named enum
// value.
enum class Mood : int32_t
{
    Calm = 0,
    Angry = 3,
};
} // namespace aetest
// Stands outside the namespace because the matching Describe below is a member of
// managed::ClassOf.
MANAGED_ENUM(aetest::Mood)

namespace aetest
{
// The Describe functions and the LoadAssembly calls in SetUp share these names, so that a class is
// described under the assembly that registers it.
constexpr const char* kAnimationModule = "VeltoEngine.AnimationModule.dll";
constexpr const char* kScriptAssembly = "AnimationEventScriptTests.dll";

// Mirrors the native AnimatorStateInfoRecord: nine members of four bytes each, 36 bytes together.
// The order matters as much as the size.
struct StateInfoLike
{
    MANAGED_STRUCT(StateInfoLike)
    uint32_t nameHash;
    uint32_t pathHash;
    uint32_t fullPathHash;
    float normalizedTime;
    float length;
    float speed;
    float speedMultiplier;
    uint32_t tagHash;
    int32_t loop;
};
// Compares the total size only. Two swapped members of equal width would pass here and show up at
// the earliest in the test that reads fullPathHash and normalizedTime back.
static_assert(sizeof(StateInfoLike) == sizeof(AnimatorStateInfoRecord));

// Names the clip by instance id. An event from a legacy state has no clip, and its id is then 0.
struct ClipInfoLike
{
    MANAGED_STRUCT(ClipInfoLike)
    int32_t clipInstanceID;
    float weight;
};

// The managed event as the engine's API declares it.
class AnimationEventLike : public managed::Object
{
    MANAGED_CLASS(AnimationEventLike, managed::Object)
public:
    float m_Time = 0.0f;
    managed::Ref<managed::String> m_EventFunction;
    managed::Ref<managed::String> m_StringArg;
    managed::Ref<mstest::EngineObject> m_ObjectArg;
    float m_FloatArg = 0.0f;
    int32_t m_IntArg = 0;
    int32_t m_SendOptions = 0;
    // Tells an Animator's event from one of a legacy state; the tests compare it with the two
    // kAnimationEventSource constants.
    int32_t m_Source = 0;
    // Null for an Animator's event, otherwise the managed object of the legacy state that fired
    // it.
    managed::Ref<managed::Object> m_StateSender;
    StateInfoLike m_StateInfo{};
    ClipInfoLike m_ClipInfo{};
};

// The managed legacy state as the engine's API declares it: the native
// state's address in its first field.
class AnimationStateLike : public managed::Object
{
    MANAGED_CLASS(AnimationStateLike, managed::Object)
public:
    intptr_t m_Ptr = 0;
};

// What the receivers saw of the native event during their call.
struct Seen
{
    // Points at the fixture's m_Event from SetUp to TearDown, so a script can look at the native
    // event while it is being called.
    static inline AnimationEvent* s_Native = nullptr;
    // Has to be sampled inside the call, because the pointers it looks at are null again once the
    // fire returns.
    static inline bool s_RunTimeFieldsSet = false;
    // A counted or tracked reference, not a bare pointer: it keeps the managed event reachable
    // after the call so that the test can read its fields.
    static inline managed::Ref<AnimationEventLike> s_Event;
};

// Has one method for each kind of parameter an event can fill, and three that no rule accepts:
// TakeComponent, TakeDouble and TwoArguments. Each one records its own name, so a call that should
// not happen shows up in the list.
class EventReceiver : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(EventReceiver, mstest::EngineMonoBehaviour)
public:
    void Ping()
    {
        // The clip info is set only for a fire without a legacy state, so a Ping from a legacy
        // state would leave this false. With several receivers the last one called decides the
        // value.
        Seen::s_RunTimeFieldsSet = Seen::s_Native != nullptr && Seen::s_Native->animatorClipInfo != nullptr;
        sctest::Record(this, "Ping");
    }
    // std::to_string prints six decimals, so 1.5 is recorded as "1.500000".
    void TakeFloat(float value) { sctest::Record(this, "TakeFloat " + std::to_string(value)); }
    void TakeInt(int32_t value) { sctest::Record(this, "TakeInt " + std::to_string(value)); }
    void TakeString(managed::String* text)
    {
        // Records a null string as the word null, so that it can be told from an empty one.
        sctest::Record(this, "TakeString " + (text != nullptr ? std::string(text->ToUTF8().c_str()) : std::string("null")));
    }
    void TakeMood(Mood mood) { sctest::Record(this, "TakeMood " + std::to_string(int32_t(mood))); }
    void TakeEvent(AnimationEventLike* event)
    {
        Seen::s_Event = event;
        sctest::Record(this, "TakeEvent");
    }
    void TakeObject(mstest::EngineObject* object) { sctest::Record(this, object == nullptr ? "TakeObject null" : "TakeObject object"); }
    void TakeComponent(mstest::EngineComponentLike*) { sctest::Record(this, "TakeComponent"); }
    void TakeDouble(double) { sctest::Record(this, "TakeDouble"); }
    void TwoArguments(int32_t, int32_t) { sctest::Record(this, "TwoArguments"); }
    managed::Ref<managed::IEnumerator> Routine();
};

// A coroutine that stops once. The first line is recorded while the event is being fired, the
// second when the following frame resumes it.
managed::Ref<managed::IEnumerator> EventReceiver::Routine()
{
    sctest::Record(this, "Routine 1");
    co_yield nullptr;
    sctest::Record(this, "Routine 2");
}

// Shares just the method name Ping with EventReceiver. It is used to show that one event reaches
// scripts of different classes, and that a script without the named method is passed over.
class SecondReceiver : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(SecondReceiver, mstest::EngineMonoBehaviour)
public:
    void Ping() { sctest::Record(this, "Second.Ping"); }
};

// A script whose event method gives its Animator another controller.
class ControllerSwapper : public mstest::EngineMonoBehaviour
{
    MANAGED_CLASS(ControllerSwapper, mstest::EngineMonoBehaviour)
public:
    // The test sets this before the event can fire, and TearDown sets it back to null so that no
    // later test sees a deleted controller.
    static inline RuntimeAnimatorController* s_Next = nullptr;
    // Runs in the middle of the Animator's own event dispatch. The swap therefore hits an Animator
    // that still has steps of the same frame ahead of it.
    void Step()
    {
        sctest::Record(this, "Step");
        // Goes to Object first and from there down to Component. Neither cast checks anything, so
        // this relies on the script being attached to a game object.
        auto* native = static_cast<Component*>(static_cast<::Object*>(m_CachedPtr));
        if (Animator* animator = native->GetGameObject().QueryComponent<Animator>())
        {
            animator->SetControllerReference(PPtr<RuntimeAnimatorController>(s_Next));
            // Storing the new reference is not the whole change: this call tells the Animator
            // about it. The last test then finds the Animator unbound until its next step.
            animator->OnControllerModified();
        }
    }
};

void StateInfoLike::Describe(managed::ClassBuilder<StateInfoLike>& d)
{
    // The managed name is the engine's, not the C++ one, and the field names differ too: nameHash
    // appears as m_Name, for instance.
    d.Name("VeltoEngine", "AnimatorStateInfo", kAnimationModule);
    d.Field("m_Name", &StateInfoLike::nameHash, managed::kFieldPrivate);
    d.Field("m_Path", &StateInfoLike::pathHash, managed::kFieldPrivate);
    d.Field("m_FullPath", &StateInfoLike::fullPathHash, managed::kFieldPrivate);
    d.Field("m_NormalizedTime", &StateInfoLike::normalizedTime, managed::kFieldPrivate);
    d.Field("m_Length", &StateInfoLike::length, managed::kFieldPrivate);
    d.Field("m_Speed", &StateInfoLike::speed, managed::kFieldPrivate);
    d.Field("m_SpeedMultiplier", &StateInfoLike::speedMultiplier, managed::kFieldPrivate);
    d.Field("m_Tag", &StateInfoLike::tagHash, managed::kFieldPrivate);
    d.Field("m_Loop", &StateInfoLike::loop, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(StateInfoLike)

void ClipInfoLike::Describe(managed::ClassBuilder<ClipInfoLike>& d)
{
    d.Name("VeltoEngine", "AnimatorClipInfo", kAnimationModule);
    d.Field("m_ClipInstanceID", &ClipInfoLike::clipInstanceID, managed::kFieldPrivate);
    d.Field("m_Weight", &ClipInfoLike::weight, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(ClipInfoLike)

void AnimationEventLike::Describe(managed::ClassBuilder<AnimationEventLike>& d)
{
    d.Name("VeltoEngine", "AnimationEvent", kAnimationModule);
    d.Field("m_Time", &AnimationEventLike::m_Time, managed::kFieldPrivate);
    d.Field("m_EventFunction", &AnimationEventLike::m_EventFunction, managed::kFieldPrivate);
    d.Field("m_StringArg", &AnimationEventLike::m_StringArg, managed::kFieldPrivate);
    d.Field("m_ObjectArg", &AnimationEventLike::m_ObjectArg, managed::kFieldPrivate);
    d.Field("m_FloatArg", &AnimationEventLike::m_FloatArg, managed::kFieldPrivate);
    d.Field("m_IntArg", &AnimationEventLike::m_IntArg, managed::kFieldPrivate);
    d.Field("m_SendOptions", &AnimationEventLike::m_SendOptions, managed::kFieldPrivate);
    d.Field("m_Source", &AnimationEventLike::m_Source, managed::kFieldPrivate);
    d.Field("m_StateSender", &AnimationEventLike::m_StateSender, managed::kFieldPrivate);
    d.Field("m_StateInfo", &AnimationEventLike::m_StateInfo, managed::kFieldPrivate);
    d.Field("m_ClipInfo", &AnimationEventLike::m_ClipInfo, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(AnimationEventLike)

void AnimationStateLike::Describe(managed::ClassBuilder<AnimationStateLike>& d)
{
    d.Name("VeltoEngine", "AnimationState", kAnimationModule);
    d.Field("m_Ptr", &AnimationStateLike::m_Ptr, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(AnimationStateLike)

void EventReceiver::Describe(managed::ClassBuilder<EventReceiver>& d)
{
    d.Name("Game", "EventReceiver", kScriptAssembly);
    // An event finds its method by the name given here, so these strings must match the function
    // names the tests fire.
    d.Method<&EventReceiver::Ping>("Ping");
    d.Method<&EventReceiver::TakeFloat>("TakeFloat").Params({"value"});
    d.Method<&EventReceiver::TakeInt>("TakeInt").Params({"value"});
    d.Method<&EventReceiver::TakeString>("TakeString").Params({"text"});
    d.Method<&EventReceiver::TakeMood>("TakeMood").Params({"mood"});
    d.Method<&EventReceiver::TakeEvent>("TakeEvent").Params({"event"});
    d.Method<&EventReceiver::TakeObject>("TakeObject").Params({"object"});
    d.Method<&EventReceiver::TakeComponent>("TakeComponent").Params({"component"});
    d.Method<&EventReceiver::TakeDouble>("TakeDouble").Params({"value"});
    d.Method<&EventReceiver::TwoArguments>("TwoArguments").Params({"a", "b"});
    d.Method<&EventReceiver::Routine>("Routine");
}
MANAGED_CLASS_DEFINE(EventReceiver)

void SecondReceiver::Describe(managed::ClassBuilder<SecondReceiver>& d)
{
    d.Name("Game", "SecondReceiver", kScriptAssembly);
    d.Method<&SecondReceiver::Ping>("Ping");
}
MANAGED_CLASS_DEFINE(SecondReceiver)

void ControllerSwapper::Describe(managed::ClassBuilder<ControllerSwapper>& d)
{
    d.Name("Game", "ControllerSwapper", kScriptAssembly);
    d.Method<&ControllerSwapper::Step>("Step");
}
MANAGED_CLASS_DEFINE(ControllerSwapper)
} // namespace aetest

void managed::ClassOf<aetest::Mood>::Describe(ClassBuilder<aetest::Mood>& d)
{
    d.Name("Game", "Mood", aetest::kScriptAssembly);
}
MANAGED_ENUM_DEFINE(aetest::Mood)

namespace aetest
{
namespace
{
void RegisterAnimationModuleStandIns(managed::Image& image)
{
    image.Register<StateInfoLike>();
    image.Register<ClipInfoLike>();
    image.Register<AnimationEventLike>();
    image.Register<AnimationStateLike>();
}

// The enum is registered along with the scripts because TakeMood has it as its parameter type.
void RegisterScripts(managed::Image& image)
{
    image.Register<Mood>();
    image.Register<EventReceiver>();
    image.Register<SecondReceiver>();
    image.Register<ControllerSwapper>();
}

// Runs during static initialisation, so the two functions are handed over before any fixture is
// set up. The comma expression exists to give the call a value that a constant can hold.
const bool s_AnimationClassesInTheWorld =
    (sctest::SetExtraScriptComponentTestClasses(&EnsureAnimatorModuleClassesForTests, &InitializeAnimatorModuleClassesForTests), true);

// Gives each test one game object, Figure, with one EventReceiver, and a native event with state
// and clip info ready to fire.
class AnimationEventScriptTest : public sctest::ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // A static inside the function is initialised once, so the assemblies are loaded by the
        // first test and stay loaded for the others.
        static const bool ready = []
        {
            managed::LoadAssembly({kAnimationModule, &RegisterAnimationModuleStandIns});
            managed::LoadAssembly({kScriptAssembly, &RegisterScripts});
            return true;
        }();
        (void)ready;
        // Makes the test classes the ones used for events and legacy states, so that what
        // TakeEvent receives can be read as AnimationEventLike. It comes after loading the
        // assemblies that register them.
        GetAnimationScriptingClasses().animationEvent = AnimationEventLike::StaticClass();
        GetAnimationScriptingClasses().animationState = AnimationStateLike::StaticClass();
        m_Figure = MakeGameObject("Figure");
        m_Receiver = AddScript(*m_Figure, EventReceiver::StaticClass());
        // These values have no meaning of their own; the test of the managed event looks for 77,
        // 0.5 and 0.75 again.
        m_StateInfo.fullPathHash = 77;
        m_StateInfo.normalizedTime = 0.5f;
        // The receiver's id stands where a clip's id would be. It is only compared, never resolved
        // to a clip by these tests.
        m_ClipInfo.clipInstanceID = m_Receiver->GetInstanceID();
        m_ClipInfo.weight = 0.75f;
        Seen::s_Native = &m_Event;
        Seen::s_RunTimeFieldsSet = false;
        // Cleared so that an event kept from an earlier test cannot pass for one of this test.
        Seen::s_Event = nullptr;
    }
    void TearDown() override
    {
        // Both statics are cleared before the base class shuts down: one points into this fixture,
        // which is about to go, and the other holds a managed object.
        Seen::s_Native = nullptr;
        Seen::s_Event = nullptr;
        ScriptComponentTest::TearDown();
    }

    // Writes the name into the shared m_Event and dispatches it. The state info is passed in both
    // cases, the clip info only without a legacy state. The other parameters of m_Event keep their
    // values from one call to the next, so a test sets them once.
    bool Fire(const char* function, AnimationState* state = nullptr)
    {
        m_Event.functionName = function;
        return FireAnimationEvent(m_Event, *m_Receiver, state, &m_StateInfo, state != nullptr ? nullptr : &m_ClipInfo);
    }

    // These three pointers lead to records owned by whoever fires the event. Left in place, they
    // could outlive those records, so the dispatch must reset them on every path, including the
    // one where a method is refused.
    bool RunTimeFieldsClear() const
    {
        return m_Event.stateSender == nullptr && m_Event.animatorStateInfo == nullptr && m_Event.animatorClipInfo == nullptr;
    }

    GameObject* m_Figure = nullptr;
    MonoBehaviour* m_Receiver = nullptr;
    AnimationEvent m_Event;
    AnimatorStateInfoRecord m_StateInfo;
    AnimatorClipInfoRecord m_ClipInfo;
};

using Events = std::vector<std::string>;

// False means that the game object is inactive. An active one without a matching method gives
// true, so a caller cannot use the result to learn whether a script was called.
TEST_F(AnimationEventScriptTest, AnInactiveGameObjectCallsNothingAndReportsFalse)
{
    m_Figure->SetActive(false);
    EXPECT_FALSE(Fire("Ping"));
    EXPECT_TRUE(sctest::Events().empty());
    m_Figure->SetActive(true);
    EXPECT_TRUE(Fire("Missing")) << "no method is no failure";
    EXPECT_TRUE(sctest::Events().empty());
}

TEST_F(AnimationEventScriptTest, EveryScriptWithTheMethodIsCalledInComponentOrder)
{
    // Added behind the receiver from SetUp and ahead of another of the same class, so the expected
    // order mixes the classes and would differ if calls were grouped by class.
    AddScript(*m_Figure, SecondReceiver::StaticClass());
    AddScript(*m_Figure, EventReceiver::StaticClass());
    EXPECT_TRUE(Fire("Ping"));
    EXPECT_EQ(sctest::Events(), (Events{"Figure.Ping", "Figure.Second.Ping", "Figure.Ping"}));
    EXPECT_TRUE(Seen::s_RunTimeFieldsSet) << "the run-time fields are set during the call";
    EXPECT_TRUE(RunTimeFieldsClear()) << "and null again after it";
}

// All parameters are set at once, and the signature of the method picks one of them. The int 3
// serves both TakeInt and TakeMood.
TEST_F(AnimationEventScriptTest, TheParameterTypeChoosesTheArgument)
{
    m_Event.floatParameter = 1.5f;
    m_Event.intParameter = 3;
    m_Event.data = "hello";
    // No object reference is set yet, so TakeObject is called with null and not skipped.
    for (const char* function : {"TakeFloat", "TakeInt", "TakeString", "TakeMood", "TakeObject"})
        EXPECT_TRUE(Fire(function)) << function;
    EXPECT_EQ(sctest::Events(), (Events{"Figure.TakeFloat 1.500000", "Figure.TakeInt 3", "Figure.TakeString hello", "Figure.TakeMood 3",
                                        "Figure.TakeObject null"}));
    // The list keeps growing over several fires, so it is emptied before each new expectation.
    sctest::Events().clear();

    // The fixture does not own this asset. The test destroys it itself, which also sets up the
    // case of a reference that leads nowhere.
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    m_Event.objectReferenceParameter = asset;
    EXPECT_TRUE(Fire("TakeObject"));
    EXPECT_EQ(sctest::Events(), (Events{"Figure.TakeObject object"}));
    DestroyObjectImmediate(asset);
    sctest::Events().clear();
    // A reference that no longer resolves passes null.
    EXPECT_TRUE(Fire("TakeObject"));
    EXPECT_EQ(sctest::Events(), (Events{"Figure.TakeObject null"}));
}

// A refused method gives one message, and the fire still returns true. SecondReceiver has none of
// the three methods and adds no message of its own.
TEST_F(AnimationEventScriptTest, AParameterNoRuleTakesIsReportedAndTheOthersStillHearIt)
{
    AddScript(*m_Figure, SecondReceiver::StaticClass());
    // With an object at hand, TakeComponent is refused although the event does carry a reference.
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    m_Event.objectReferenceParameter = asset;
    scriptingtest::LogCapture log;
    const std::string tail =
        ".\nThe function must have either 0 or 1 parameters and the parameter can only be: string, float, int, enum, Object and "
        "AnimationEvent.";
    for (const char* function : {"TakeComponent", "TakeDouble", "TwoArguments"})
    {
        // Emptied for each function, so the count of one below belongs to that fire alone.
        log.entries.clear();
        EXPECT_TRUE(Fire(function)) << function;
        ASSERT_EQ(log.entries.size(), 1u) << function;
        EXPECT_EQ(log.entries[0].message, std::string("Failed to call AnimationEvent ") + function + " of class EventReceiver" + tail);
        // The message is tied to the script component, not to its game object.
        EXPECT_EQ(log.entries[0].instanceID, m_Receiver->GetInstanceID());
        EXPECT_TRUE(RunTimeFieldsClear()) << function;
    }
    // None of the three methods was entered, not even with a default argument.
    EXPECT_TRUE(sctest::Events().empty());
    DestroyObjectImmediate(asset);
}

// Fires at a method that takes the whole event and compares each managed field with its native
// source, first as an Animator's event and then as a legacy state's.
TEST_F(AnimationEventScriptTest, TheManagedEventCarriesTheRecordAndItsSource)
{
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    m_Event.time = 0.25f;
    m_Event.data = "text";
    m_Event.objectReferenceParameter = asset;
    m_Event.floatParameter = 2.0f;
    m_Event.intParameter = 9;
    m_Event.messageOptions = 1;
    EXPECT_TRUE(Fire("TakeEvent"));
    ASSERT_TRUE(Seen::s_Event);
    // Refers to the object that s_Event holds now. The next TakeEvent replaces it, so this
    // reference must not be used after the legacy fire below.
    const AnimationEventLike& event = *Seen::s_Event;
    EXPECT_EQ(event.m_Time, 0.25f);
    EXPECT_STREQ(event.m_EventFunction->ToUTF8().c_str(), "TakeEvent");
    EXPECT_STREQ(event.m_StringArg->ToUTF8().c_str(), "text");
    EXPECT_TRUE(event.m_ObjectArg);
    EXPECT_EQ(event.m_FloatArg, 2.0f);
    EXPECT_EQ(event.m_IntArg, 9);
    EXPECT_EQ(event.m_SendOptions, 1);
    EXPECT_EQ(event.m_Source, kAnimationEventSourceAnimator);
    EXPECT_FALSE(event.m_StateSender);
    EXPECT_EQ(event.m_StateInfo.fullPathHash, 77u);
    EXPECT_EQ(event.m_StateInfo.normalizedTime, 0.5f);
    EXPECT_EQ(event.m_ClipInfo.clipInstanceID, m_Receiver->GetInstanceID());
    EXPECT_EQ(event.m_ClipInfo.weight, 0.75f);
    EXPECT_TRUE(RunTimeFieldsClear());

    // A legacy state fires it with source 1, no clip, and the state's own
    // managed AnimationState as its sender, the same object every time.
    AnimationState legacyState;
    // With a state given, Fire passes no clip info, which is why the clip id below is 0.
    EXPECT_TRUE(Fire("TakeEvent", &legacyState));
    EXPECT_EQ(Seen::s_Event->m_Source, kAnimationEventSourceLegacy);
    EXPECT_EQ(Seen::s_Event->m_ClipInfo.clipInstanceID, 0);
    ASSERT_TRUE(Seen::s_Event->m_StateSender);
    // The sender is the state's own managed object, and the line after this checks that the object
    // holds the address of the native state.
    EXPECT_EQ(Seen::s_Event->m_StateSender.Get(), legacyState.GetScriptingObject().Get());
    EXPECT_EQ(ReadPointerHolderField(Seen::s_Event->m_StateSender.Get()), reinterpret_cast<intptr_t>(&legacyState));
    EXPECT_TRUE(RunTimeFieldsClear());
    // Keeping a reference to the first sender means its memory cannot be given to another object,
    // so equality below really means the same object.
    managed::Ref<managed::Object> firstSender = Seen::s_Event->m_StateSender;
    EXPECT_TRUE(Fire("TakeEvent", &legacyState));
    EXPECT_EQ(Seen::s_Event->m_StateSender, firstSender);
    DestroyObjectImmediate(asset);
}

// An event method that returns an enumerator is not just called: the result is started as a
// coroutine and listed on the behaviour until it ends.
TEST_F(AnimationEventScriptTest, AnEnumeratorResultRunsAsACoroutineOfTheBehaviour)
{
    EXPECT_TRUE(Fire("Routine"));
    EXPECT_EQ(sctest::Events(), (Events{"Figure.Routine 1"}));
    EXPECT_FALSE(m_Receiver->GetCoroutineList().empty());
    Frame();
    EXPECT_EQ(sctest::Events(), (Events{"Figure.Routine 1", "Figure.Routine 2"}));
}

// A looping clip of length 1 goes from 0.9 to 1.5, which covers 0.9 to 1.0 and then 0.0 to 0.5 of
// the next round. The event at 0.2 lies at 1.2 and fires; the one at 0.8 would come at 1.8 and
// does not.
TEST_F(AnimationEventScriptTest, TheClipsSweepFiresThroughTheDispatch)
{
    dynamic_array<AnimationEvent> events(kMemTempAlloc);
    for (const char* function : {"Ping", "TakeFloat"})
    {
        AnimationEvent event;
        event.functionName = function;
        // The list is empty for the first event alone, so Ping gets 0.2 and TakeFloat gets 0.8.
        event.time = events.empty() ? 0.2f : 0.8f;
        event.floatParameter = event.time;
        events.push_back(event);
    }
    AnimationEventStep step;
    step.previousTime = 0.9f;
    step.currentTime = 1.5f;
    step.length = 1.0f;
    step.looping = true;
    // The sweep hands its callback a single untyped pointer, so everything the callback needs is
    // packed into this local. It has to live until the sweep returns.
    struct Target
    {
        Component* component;
        AnimatorClipInfoRecord clip;
    } target{m_Receiver, m_ClipInfo};
    SweepAnimationEvents(
        events, step,
        [](AnimationEvent& event, void* userData)
        {
            // Must name the same type as the object passed as the last argument of the sweep,
            // since nothing checks this cast.
            auto& t = *static_cast<Target*>(userData);
            FireAnimationEvent(event, *t.component, nullptr, nullptr, &t.clip);
            return true;
        },
        &target);
    EXPECT_EQ(sctest::Events(), (Events{"Figure.Ping"}));
}
// Animators whose clips fire events into scripts, through the director's
// two animation phases.
class AnimatorEventScriptTest : public AnimationEventScriptTest
{
protected:
    void SetUp() override
    {
        AnimationEventScriptTest::SetUp();
        // Created when there is none yet. TearDown leaves it in place, so later tests find the
        // same manager.
        if (GetDirectorManagerPtr() == nullptr)
            CreateDirectorManager();
        // The flag is global, so its old value is kept here and put back in TearDown.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        ControllerSwapper::s_Next = nullptr;
        // The order matters: first the figures, whose Animators refer to the controllers, then the
        // director's queued commands, and last the controllers and clips themselves.
        for (GameObject* figure : m_Figures)
            DestroyObjectImmediate(figure);
        GetDirectorManagerPtr()->FlushCommands();
        for (Object* object : m_Assets)
            Object::DeleteInstance(object);
        SetIsWorldPlaying(m_WasPlaying);
        AnimationEventScriptTest::TearDown();
    }
    // A controller playing a clip over four bones with the event "Step" at
    // 0.5 s.
    AnimatorController* MakeController()
    {
        AnimationClip* clip = controllertest::MakeControllerClip(1.0f);
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        controller->SetName("Figure");
        controllertest::FillController(*controller, {{1.0f}}, true);
        // Both list entries name the same clip. It goes into m_Assets once, as a second entry
        // there would delete it twice.
        controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(clip));
        controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(clip));
        // Comes after the clip list is filled, so the controller wakes with both entries in place.
        controller->AwakeAfterLoad(kAwakeLoadedFromDisk);
        m_Assets.push_back(controller);
        m_Assets.push_back(clip);
        return controller;
    }
    // Puts the figure together while it is inactive and switches it on at the end, so the Animator
    // becomes active with its controller, its four bones and the script all present.
    Animator& MakeFigure(const char* name, AnimatorController& controller, const managed::Class* script)
    {
        GameObject* root = CreateGameObject(name, "Transform", nullptr);
        root->SetActive(false);
        m_Figures.push_back(root);
        for (int b = 0; b < 4; ++b)
        {
            // The digit is a single character, so this way of naming works for at most ten bones.
            GameObject* bone = CreateGameObject((std::string("Bone") + char('0' + b)).c_str(), "Transform", nullptr);
            bone->GetTransform().SetParent(&root->GetTransform(), kLocalPositionStays);
        }
        Animator* animator = CreateObjectFromCode<Animator>();
        animator->SetControllerReference(PPtr<RuntimeAnimatorController>(&controller));
        root->AddComponentInternal(animator);
        AddScript(*root, script);
        root->SetActive(true);
        return *animator;
    }
    // Finds the bone by its place among the children. This works because MakeFigure parents the
    // bones in order and adds no other child.
    static Vector3f Bone(Animator& animator, int bone)
    {
        return animator.GetGameObject().GetTransform().GetChild(size_t(bone)).GetLocalPosition();
    }
    // One frame of the director, begin phase before end phase. The last test counts each call as
    // 0.1 s, so its 20 frames make two seconds.
    static void AnimationFrame()
    {
        DirectorManager& manager = *GetDirectorManagerPtr();
        manager.SampleTime({1.0f, 0.1f, 0.1f, 0.02f});
        manager.RunPhase(kDirectorUpdateAnimationBegin);
        manager.RunPhase(kDirectorUpdateAnimationEnd);
    }

    std::vector<GameObject*> m_Figures;
    std::vector<Object*> m_Assets;
    bool m_WasPlaying = false;
};

// The event's script gives its Animator another controller: that Animator's
// later steps of the frame stop (nothing is written), another Animator hearing
// the same event goes on, and the swapped one plays its new controller from
// the next frame.
TEST_F(AnimatorEventScriptTest, AScriptThatChangesTheControllerInAnEventStopsThatAnimatorsLaterSteps)
{
    AnimatorController* first = MakeController();
    AnimatorController* second = MakeController();
    // Must be set before the first frame that can reach the event, as Step reads it at that
    // moment.
    ControllerSwapper::s_Next = second;
    Animator& swapped = MakeFigure("Swapped", *first, ControllerSwapper::StaticClass());
    // This script has no Step method, so the figure receives the same event without recording
    // anything. That is why the expected list below holds Swapped.Step alone.
    Animator& other = MakeFigure("Other", *first, EventReceiver::StaticClass());
    // This frame binds both Animators, so the loop starts with figures that are already playing.
    AnimationFrame();
    ASSERT_TRUE(swapped.IsBound());
    ASSERT_TRUE(swapped.HasAnimationEvents());

    bool fired = false;
    // With 0.1 s a frame the event at 0.5 s is due after a few rounds; 20 is a limit that keeps a
    // missing event from looping for ever.
    for (int frame = 0; frame < 20 && !fired; ++frame)
    {
        // Which frame fires is not known beforehand, so the positions are taken before each one.
        // The checks then compare the firing frame with the frame just before it.
        const Vector3f swappedBefore = Bone(swapped, 1);
        const Vector3f otherBefore = Bone(other, 1);
        AnimationFrame();
        fired = !sctest::Events().empty();
        if (!fired)
            continue;
        EXPECT_EQ(sctest::Events(), (Events{"Swapped.Step"}));
        // The reference already names the second controller at this point; the binding to it does
        // not exist yet.
        EXPECT_FALSE(swapped.IsBound()) << "the new controller binds at its next step";
        EXPECT_EQ(Bone(swapped, 1), swappedBefore) << "nothing written after the script";
        // Guards the check above: if the clip did not move this bone in this frame, an unchanged
        // position on the swapped figure would say nothing.
        EXPECT_NE(Bone(other, 1), otherBefore) << "the other Animator goes on";
    }
    ASSERT_TRUE(fired) << "the event at 0.5 s fired within two seconds";
    EXPECT_EQ(swapped.GetControllerReference().GetInstanceID(), second->GetInstanceID());
    // One more frame is enough for the swapped Animator to bind its new controller.
    AnimationFrame();
    EXPECT_TRUE(swapped.IsBound());
}
} // namespace
} // namespace aetest

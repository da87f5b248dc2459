#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/Animation/Controller/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Director/AnimationClipEventRange.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimatorModuleClassesForTests.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

// State machine behaviours of test scripts receive their messages from a
// sender that stands where the controller playable will: the finder picks
// each message's method once per class, the dispatcher calls the behaviours
// of one state in the controller's order.
namespace smbtest
{
constexpr const char* kAnimationModule = "VeltoEngine.AnimationModule.dll";
constexpr const char* kScriptAssembly = "AnimationScriptTests.dll";

// The animation module's classes the messages pass, as the engine's API
// declares them.
class AnimatorLike : public mstest::EngineBehaviour
{
    // Has no members: the tests only compare its address to see that the right animator was
    // passed.
    MANAGED_CLASS(AnimatorLike, mstest::EngineBehaviour)
};

// Passed by value to the scripts, so its fields have to lie as in the native record. It has nine
// fields of four bytes each, and the loop flag is an int32_t, not a bool, to keep to that.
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
// Guards the size alone. Two swapped fields of equal size would still pass, so a change to the
// native record's order has to be repeated here by hand.
static_assert(sizeof(StateInfoLike) == sizeof(AnimatorStateInfoRecord));

struct ControllerPlayableLike
{
    MANAGED_STRUCT(ControllerPlayableLike)
    uint64_t node;
    uint32_t version;
};
static_assert(sizeof(ControllerPlayableLike) == sizeof(HPlayable));

class StateMachineBehaviourLike : public mstest::EngineScriptableObject
{
    // The base of the scripts below. Its own method has the right name and the right parameters,
    // so the finder can refuse it only because of the class that declares it.
    MANAGED_CLASS(StateMachineBehaviourLike, mstest::EngineScriptableObject)
public:
    // The base's own empty message, which no script inherits as its method.
    void OnStateExit(AnimatorLike*, StateInfoLike, int32_t) {}
};

class SharedAttributeLike : public managed::Object
{
    // A marker without members; what counts is its presence on a class, as on SharedEnter.
    MANAGED_CLASS(SharedAttributeLike, managed::Object)
};

// What the scripts were called with, in order.
struct Call
{
    std::string what;
    managed::Object* animator = nullptr;
    // The full path hash of the state, or the path hash in a state machine message. EnterFive
    // would put its extra argument here.
    uint32_t id = 0;
    // Stays at -1 where no layer was noted: state machine messages pass none, and some scripts
    // leave it out.
    int32_t layer = -1;
    // Filled by the scripts that take the playable as their last parameter and 0 in the others.
    uint64_t playableNode = 0;
};
// One list serves all scripts, since the runtime calls their methods without any link to the test.
// Tests that send several times clear it between the steps.
std::vector<Call>& Calls()
{
    static std::vector<Call> s_Calls;
    return s_Calls;
}

// The short form of a state message: animator, state info and layer.
class EnterThree : public StateMachineBehaviourLike
{
    MANAGED_CLASS(EnterThree, StateMachineBehaviourLike)
public:
    void OnStateEnter(AnimatorLike* animator, StateInfoLike info, int32_t layer)
    {
        Calls().push_back({"EnterThree.OnStateEnter", animator, info.fullPathHash, layer});
    }
};

// The long form, with the controller playable as fourth parameter. It notes the node, which shows
// that the handle arrived and not just a fourth argument of some kind.
class EnterFour : public StateMachineBehaviourLike
{
    MANAGED_CLASS(EnterFour, StateMachineBehaviourLike)
public:
    void OnStateEnter(AnimatorLike* animator, StateInfoLike info, int32_t layer, ControllerPlayableLike playable)
    {
        Calls().push_back({"EnterFour.OnStateEnter", animator, info.fullPathHash, layer, playable.node});
    }
};

// The second parameter is not a state info.
class EnterWrongTypes : public StateMachineBehaviourLike
{
    MANAGED_CLASS(EnterWrongTypes, StateMachineBehaviourLike)
public:
    // The number of parameters is right and only a type differs, so a finder that merely counted
    // them would accept this method.
    void OnStateEnter(AnimatorLike*, int32_t, int32_t) { Calls().push_back({"EnterWrongTypes.OnStateEnter"}); }
};

// Wants a fifth argument that no message passes.
class EnterFive : public StateMachineBehaviourLike
{
    MANAGED_CLASS(EnterFive, StateMachineBehaviourLike)
public:
    void OnStateEnter(AnimatorLike*, StateInfoLike, int32_t, ControllerPlayableLike, int32_t extra)
    {
        Calls().push_back({"EnterFive.OnStateEnter", nullptr, uint32_t(extra)});
    }
};

// Wants fewer arguments than its kind passes.
class EnterTwo : public StateMachineBehaviourLike
{
    MANAGED_CLASS(EnterTwo, StateMachineBehaviourLike)
public:
    // The two parameters it has are of the right types; only the layer is lacking.
    void OnStateEnter(AnimatorLike*, StateInfoLike) { Calls().push_back({"EnterTwo.OnStateEnter"}); }
};

class UpdatingBase : public StateMachineBehaviourLike
{
    MANAGED_CLASS(UpdatingBase, StateMachineBehaviourLike)
public:
    void OnStateUpdate(AnimatorLike*, StateInfoLike info, int32_t layer)
    {
        Calls().push_back({"UpdatingBase.OnStateUpdate", nullptr, info.fullPathHash, layer});
    }
};

class UpdatingDerived : public UpdatingBase
{
    // Declares nothing itself, so its update message has to be found in the class above it. That
    // class is a script too, which sets this case apart from the empty method of the behaviour
    // base.
    MANAGED_CLASS(UpdatingDerived, UpdatingBase)
};

// A state that takes the root motion of its Animator.
class MovingState : public StateMachineBehaviourLike
{
    MANAGED_CLASS(MovingState, StateMachineBehaviourLike)
public:
    // Having this method is enough to change how an animator moves, as the last test shows: the
    // built-in root motion no longer reaches the transform.
    void OnStateMove(AnimatorLike*, StateInfoLike info, int32_t layer)
    {
        Calls().push_back({"OnStateMove", nullptr, info.fullPathHash, layer});
    }
};

// Every state message in its three-parameter form.
class AllStates : public StateMachineBehaviourLike
{
    // There is no OnStateMove here, and two tests depend on that: a mask with the move bit calls
    // nothing on this class, and an animator with it keeps its built-in root motion. Adding the
    // method would break both.
    MANAGED_CLASS(AllStates, StateMachineBehaviourLike)
public:
    void OnStateEnter(AnimatorLike*, StateInfoLike info, int32_t layer)
    {
        Calls().push_back({"OnStateEnter", nullptr, info.fullPathHash, layer});
    }
    void OnStateExit(AnimatorLike*, StateInfoLike info, int32_t layer)
    {
        Calls().push_back({"OnStateExit", nullptr, info.fullPathHash, layer});
    }
    void OnStateUpdate(AnimatorLike*, StateInfoLike info, int32_t layer)
    {
        Calls().push_back({"OnStateUpdate", nullptr, info.fullPathHash, layer});
    }
    void OnStateIK(AnimatorLike*, StateInfoLike info, int32_t layer)
    {
        Calls().push_back({"OnStateIK", nullptr, info.fullPathHash, layer});
    }
};

class MachineListener : public StateMachineBehaviourLike
{
    // Takes the enter message in its short form and the exit message in its long form, so both
    // forms of a state machine message are covered by one class.
    MANAGED_CLASS(MachineListener, StateMachineBehaviourLike)
public:
    void OnStateMachineEnter(AnimatorLike* animator, int32_t pathHash)
    {
        Calls().push_back({"OnStateMachineEnter", animator, uint32_t(pathHash)});
    }
    void OnStateMachineExit(AnimatorLike* animator, int32_t pathHash, ControllerPlayableLike playable)
    {
        Calls().push_back({"OnStateMachineExit", animator, uint32_t(pathHash), -1, playable.node});
    }
};

// One instance serves every animator.
class SharedEnter : public StateMachineBehaviourLike
{
    // Being shared comes from the attribute added in Describe, not from the class body. It takes
    // no message, since the tests only ask how it is classified and whether it survives.
    MANAGED_CLASS(SharedEnter, StateMachineBehaviourLike)
};

class ThrowingEnter : public StateMachineBehaviourLike
{
    MANAGED_CLASS(ThrowingEnter, StateMachineBehaviourLike)
public:
    // Raises before anything is noted, so this script leaves no entry in the list; its trace is
    // the logged exception.
    void OnStateEnter(AnimatorLike*, StateInfoLike, int32_t) { managed::RaiseInvalidOperationException("enter failed"); }
};

// Ends its sender's validity, as a script that removes the controller does.
class InvalidatingEnter : public StateMachineBehaviourLike
{
    MANAGED_CLASS(InvalidatingEnter, StateMachineBehaviourLike)
public:
    void OnStateEnter(AnimatorLike*, StateInfoLike, int32_t);
    // Points at the flag of a test's sender. It has to be set before the message is sent, because
    // OnStateEnter writes through it.
    static inline bool* s_Valid = nullptr;
};
void InvalidatingEnter::OnStateEnter(AnimatorLike*, StateInfoLike, int32_t)
{
    Calls().push_back({"InvalidatingEnter.OnStateEnter"});
    *s_Valid = false;
}

void AnimatorLike::Describe(managed::ClassBuilder<AnimatorLike>& d)
{
    d.Name("VeltoEngine", "Animator", kAnimationModule);
}
MANAGED_CLASS_DEFINE(AnimatorLike)

void StateInfoLike::Describe(managed::ClassBuilder<StateInfoLike>& d)
{
    // The class is described under the engine's name, not its C++ name, so that it is known to the
    // runtime as the real state info would be. The private managed field names differ from the C++
    // ones; the member pointers tie them together.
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

void ControllerPlayableLike::Describe(managed::ClassBuilder<ControllerPlayableLike>& d)
{
    d.Name("VeltoEngine.Animations", "AnimatorControllerPlayable", kAnimationModule);
    d.Field("m_Node", &ControllerPlayableLike::node, managed::kFieldPrivate);
    d.Field("m_Version", &ControllerPlayableLike::version, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(ControllerPlayableLike)

void StateMachineBehaviourLike::Describe(managed::ClassBuilder<StateMachineBehaviourLike>& d)
{
    d.Name("VeltoEngine", "StateMachineBehaviour", kAnimationModule).Flags(managed::kTypeAbstract);
    // Registered on purpose, so that there is an inherited OnStateExit for the finder to refuse.
    d.Method<&StateMachineBehaviourLike::OnStateExit>("OnStateExit");
}
MANAGED_CLASS_DEFINE(StateMachineBehaviourLike)

#define SMBTEST_SCRIPT(Class)                                                                                                              \
    void Class::Describe(managed::ClassBuilder<Class>& d)                                                                                  \
    {                                                                                                                                      \
        d.Name("Game", #Class, kScriptAssembly);                                                                                           \
    }

void EnterThree::Describe(managed::ClassBuilder<EnterThree>& d)
{
    d.Name("Game", "EnterThree", kScriptAssembly);
    // The string is the name by which the finder looks for the method; the template argument gives
    // the function and its parameter types, which the finder checks against the two accepted
    // forms.
    d.Method<&EnterThree::OnStateEnter>("OnStateEnter");
}
MANAGED_CLASS_DEFINE(EnterThree)

void EnterFour::Describe(managed::ClassBuilder<EnterFour>& d)
{
    d.Name("Game", "EnterFour", kScriptAssembly);
    d.Method<&EnterFour::OnStateEnter>("OnStateEnter");
}
MANAGED_CLASS_DEFINE(EnterFour)

void EnterWrongTypes::Describe(managed::ClassBuilder<EnterWrongTypes>& d)
{
    d.Name("Game", "EnterWrongTypes", kScriptAssembly);
    d.Method<&EnterWrongTypes::OnStateEnter>("OnStateEnter");
}
MANAGED_CLASS_DEFINE(EnterWrongTypes)

void EnterFive::Describe(managed::ClassBuilder<EnterFive>& d)
{
    d.Name("Game", "EnterFive", kScriptAssembly);
    d.Method<&EnterFive::OnStateEnter>("OnStateEnter");
}
MANAGED_CLASS_DEFINE(EnterFive)

void EnterTwo::Describe(managed::ClassBuilder<EnterTwo>& d)
{
    d.Name("Game", "EnterTwo", kScriptAssembly);
    d.Method<&EnterTwo::OnStateEnter>("OnStateEnter");
}
MANAGED_CLASS_DEFINE(EnterTwo)

void UpdatingBase::Describe(managed::ClassBuilder<UpdatingBase>& d)
{
    d.Name("Game", "UpdatingBase", kScriptAssembly);
    d.Method<&UpdatingBase::OnStateUpdate>("OnStateUpdate");
}
MANAGED_CLASS_DEFINE(UpdatingBase)

SMBTEST_SCRIPT(UpdatingDerived)
MANAGED_CLASS_DEFINE(UpdatingDerived)

void MovingState::Describe(managed::ClassBuilder<MovingState>& d)
{
    d.Name("Game", "MovingState", kScriptAssembly);
    d.Method<&MovingState::OnStateMove>("OnStateMove");
}
MANAGED_CLASS_DEFINE(MovingState)

void AllStates::Describe(managed::ClassBuilder<AllStates>& d)
{
    d.Name("Game", "AllStates", kScriptAssembly);
    d.Method<&AllStates::OnStateEnter>("OnStateEnter");
    d.Method<&AllStates::OnStateExit>("OnStateExit");
    d.Method<&AllStates::OnStateUpdate>("OnStateUpdate");
    d.Method<&AllStates::OnStateIK>("OnStateIK");
}
MANAGED_CLASS_DEFINE(AllStates)

void MachineListener::Describe(managed::ClassBuilder<MachineListener>& d)
{
    d.Name("Game", "MachineListener", kScriptAssembly);
    d.Method<&MachineListener::OnStateMachineEnter>("OnStateMachineEnter");
    d.Method<&MachineListener::OnStateMachineExit>("OnStateMachineExit");
}
MANAGED_CLASS_DEFINE(MachineListener)

void SharedAttributeLike::Describe(managed::ClassBuilder<SharedAttributeLike>& d)
{
    d.Name("VeltoEngine", "SharedBetweenAnimatorsAttribute", kAnimationModule);
}
MANAGED_CLASS_DEFINE(SharedAttributeLike)

void SharedEnter::Describe(managed::ClassBuilder<SharedEnter>& d)
{
    // This attribute is what makes the class count as shared between animators, both in the
    // services and in the classification of script caches.
    d.Name("Game", "SharedEnter", kScriptAssembly).Attribute(SharedAttributeLike::StaticClass());
}
MANAGED_CLASS_DEFINE(SharedEnter)

void ThrowingEnter::Describe(managed::ClassBuilder<ThrowingEnter>& d)
{
    d.Name("Game", "ThrowingEnter", kScriptAssembly);
    d.Method<&ThrowingEnter::OnStateEnter>("OnStateEnter");
}
MANAGED_CLASS_DEFINE(ThrowingEnter)

void InvalidatingEnter::Describe(managed::ClassBuilder<InvalidatingEnter>& d)
{
    d.Name("Game", "InvalidatingEnter", kScriptAssembly);
    d.Method<&InvalidatingEnter::OnStateEnter>("OnStateEnter");
}
MANAGED_CLASS_DEFINE(InvalidatingEnter)

namespace
{
// Holds the types that the scripts' methods and base class refer to; the fixture loads this
// assembly ahead of the scripts.
void RegisterAnimationModuleStandIns(managed::Image& image)
{
    image.Register<AnimatorLike>();
    image.Register<StateInfoLike>();
    image.Register<ControllerPlayableLike>();
    image.Register<StateMachineBehaviourLike>();
    image.Register<SharedAttributeLike>();
}

void RegisterScripts(managed::Image& image)
{
    image.Register<EnterThree>();
    image.Register<EnterFour>();
    image.Register<EnterWrongTypes>();
    image.Register<EnterFive>();
    image.Register<EnterTwo>();
    image.Register<UpdatingBase>();
    image.Register<UpdatingDerived>();
    image.Register<AllStates>();
    image.Register<MovingState>();
    image.Register<MachineListener>();
    image.Register<SharedEnter>();
    image.Register<ThrowingEnter>();
    image.Register<InvalidatingEnter>();
}

// Runs during static initialisation, before a fixture is set up, so the script component world
// already knows the two animator hooks when the first test needs it. The comma expression makes
// the call usable as an initialiser; the value itself is just true.
const bool s_AnimationClassesInTheWorld =
    (sctest::SetExtraScriptComponentTestClasses(&EnsureAnimatorModuleClassesForTests, &InitializeAnimatorModuleClassesForTests), true);

// Keeps the order of the calls and drops their arguments, so one comparison checks who was called
// and when.
std::vector<std::string> CallNames()
{
    std::vector<std::string> names;
    for (const Call& call : Calls())
        names.push_back(call.what);
    return names;
}

// The controller playable's face, with its behaviours listed per state.
class TestSender final : public IStateMachineBehaviourSender
{
public:
    // The dispatcher asks this again after a script has run, which is how InvalidatingEnter can
    // end a dispatch halfway.
    bool IsValid() const override { return valid; }
    bool HasStateMachineBehaviours() const override { return !ids.empty(); }
    const dynamic_array<InstanceID>& GetStateMachineBehaviours() const override { return ids; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override { return description; }

    // The behaviours of a state (or sub-state machine) in a layer, in order.
    void Give(uint32_t stateID, int32_t layer, const std::vector<MonoBehaviour*>& behaviours)
    {
        // Behaviours are stored in one flat list, and each state owns a stretch of it. After a
        // first call with two behaviours the range is start 0, count 2; a second call with one
        // gives start 2, count 1.
        StateRange range;
        // Taken before the loop below lengthens the list, since the range has to start at the
        // first new entry.
        range.m_StartIndex = uint32_t(description.m_StateMachineBehaviourIndices.size());
        range.m_Count = uint32_t(behaviours.size());
        for (MonoBehaviour* behaviour : behaviours)
        {
            // The index goes in before the id, so the present size of the id list is the very
            // position that the id is about to take.
            description.m_StateMachineBehaviourIndices.push_back(uint32_t(ids.size()));
            ids.push_back(behaviour->GetInstanceID());
        }
        StateKey key;
        key.m_StateID = stateID;
        key.m_LayerIndex = layer;
        // State and layer together form the key. The same state id in another layer is a different
        // entry, or none.
        description.m_StateMachineBehaviourRanges.push_back({key, range});
    }

    bool valid = true;
    dynamic_array<InstanceID> ids{kMemDynamicArray};
    StateMachineBehaviourVectorDescription description;
};

// Gives a record whose full path hash is the id that the sender looks up, so StateInfo(77) reaches
// what Give stored under 77. Only the normalised time is set besides.
AnimatorStateInfoRecord StateInfo(uint32_t fullPathHash)
{
    AnimatorStateInfoRecord info;
    info.fullPathHash = fullPathHash;
    info.normalizedTime = 0.25f;
    return info;
}

class StateMachineBehaviourMessageTest : public sctest::ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // Message registration and assembly loading happen once per process, in the first test to
        // get here. The messages are registered first, so they are known by the time script
        // classes are looked at.
        static const bool ready = []
        {
            RegisterStateMachineMessages();
            managed::LoadAssembly({kAnimationModule, &RegisterAnimationModuleStandIns});
            managed::LoadAssembly({kScriptAssembly, &RegisterScripts});
            return true;
        }();
        (void)ready;
        // Removes what the test before this one noted.
        Calls().clear();
        m_Animator = managed::New<AnimatorLike>();
        // The caller gets a plain pointer, while m_Animator keeps the managed object alive for the
        // length of the test.
        m_Caller.animator = m_Animator.Get();
        m_Caller.animatorInstanceID = 4242;
        // The number is there to be recognised again: EnterFour has to note 0x1230 as its node. No
        // playable stands behind it.
        m_Caller.controllerPlayable.node = reinterpret_cast<DirectorHandleNode*>(uintptr_t(0x1230));
        m_Caller.controllerPlayable.version = 6;
    }
    void TearDown() override
    {
        // The behaviours and the animator reference are released while the base fixture's
        // scripting world still exists.
        for (MonoBehaviour* behaviour : m_Behaviours)
            Object::DeleteInstance(behaviour);
        m_Animator = nullptr;
        ScriptComponentTest::TearDown();
    }
    // Makes a script and leaves its deletion to TearDown. A test that deletes a behaviour itself
    // has to call MakeScript instead, or it would be deleted twice.
    MonoBehaviour* Behaviour(const managed::Class* klass)
    {
        MonoBehaviour* behaviour = MakeScript(klass);
        m_Behaviours.push_back(behaviour);
        return behaviour;
    }

    managed::Ref<AnimatorLike> m_Animator;
    StateMachineMessageCaller m_Caller;
    std::vector<MonoBehaviour*> m_Behaviours;
};

TEST_F(StateMachineBehaviourMessageTest, TheBitsNameTheSevenMessagesAndTheirSlots)
{
    const char* names[] = {"OnStateEnter", "OnStateExit",         "OnStateUpdate",     "OnStateMove",
                           "OnStateIK",    "OnStateMachineEnter", "OnStateMachineExit"};
    for (uint32_t i = 0; i < kStateMachineMessageCount; ++i)
    {
        // Message i has the bit 1 << i and the slot 21 + i. For i = 2 that is bit 4,
        // OnStateUpdate, slot 23. The first five belong to states and the last two to state
        // machines.
        const StateMachineMessage* message = FindStateMachineMessage(1u << i);
        ASSERT_NE(message, nullptr) << i;
        EXPECT_STREQ(message->name, names[i]);
        EXPECT_EQ(message->slot, 21 + int(i));
        EXPECT_EQ(message->isStateMessage, i < 5);
        EXPECT_STREQ(GetScriptMessageName(message->slot), names[i]);
    }
    // A lookup takes exactly one known bit: 0 has none, 3 has two, and 128 is the first bit past
    // the seven messages.
    EXPECT_EQ(FindStateMachineMessage(0), nullptr);
    EXPECT_EQ(FindStateMachineMessage(3), nullptr);
    EXPECT_EQ(FindStateMachineMessage(128), nullptr);
}

TEST_F(StateMachineBehaviourMessageTest, TheFinderTakesOnlyTheTwoFormsOfEachKind)
{
    struct Case
    {
        const managed::Class* klass;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {EnterThree::StaticClass(), "OnStateEnter", true},
        {EnterFour::StaticClass(), "OnStateEnter", true},
        {EnterWrongTypes::StaticClass(), "OnStateEnter", false},
        // More parameters than a message passes, and fewer: never called.
        {EnterFive::StaticClass(), "OnStateEnter", false},
        {EnterTwo::StaticClass(), "OnStateEnter", false},
        {UpdatingDerived::StaticClass(), "OnStateUpdate", true},
        // The behaviour base's own method is not a script's.
        {EnterThree::StaticClass(), "OnStateExit", false},
        {EnterThree::StaticClass(), "OnStateMove", false},
    };
    // The class and method names are printed because a failure inside the loop would not show
    // which case it came from.
    for (const Case& c : cases)
        EXPECT_EQ(FindStateMessageMethod(c.klass, c.name) != nullptr, c.found) << GetScriptingClassName(c.klass) << "." << c.name;
    EXPECT_NE(FindStateMachineMessageMethod(MachineListener::StaticClass(), "OnStateMachineEnter"), nullptr);
    EXPECT_NE(FindStateMachineMessageMethod(MachineListener::StaticClass(), "OnStateMachineExit"), nullptr);
    // A state message's form is not a state machine message's.
    EXPECT_EQ(FindStateMachineMessageMethod(EnterThree::StaticClass(), "OnStateEnter"), nullptr);

    // The script cache holds what the finder found, in the message's slot,
    // and finding it reports nothing.
    scriptingtest::LogCapture log;
    // Making the component is what fills the class's script cache, so the log capture has to be in
    // place before this line.
    MonoBehaviour* derived = Behaviour(UpdatingDerived::StaticClass());
    EXPECT_TRUE(log.entries.empty()) << log.entries[0].message;
    // Slot 23 is the update message. The derived class holds the method of UpdatingBase, the same
    // one that a direct search on that base finds.
    EXPECT_EQ(derived->GetMethod(23), FindStateMessageMethod(UpdatingBase::StaticClass(), "OnStateUpdate"));
    // Slot 22 is the exit message. The behaviour base has such a method, yet the slot stays empty.
    EXPECT_EQ(derived->GetMethod(22), nullptr);
    EXPECT_EQ(Behaviour(EnterFive::StaticClass())->GetMethod(21), nullptr);
}

TEST_F(StateMachineBehaviourMessageTest, BothFormsGetTheirArgumentsAndOthersAreNeverCalled)
{
    TestSender sender;
    // The three refused scripts stand between the two accepted ones, so the test also shows that a
    // refused method does not end the round.
    sender.Give(77, 1,
                {Behaviour(EnterThree::StaticClass()), Behaviour(EnterWrongTypes::StaticClass()), Behaviour(EnterFive::StaticClass()),
                 Behaviour(EnterTwo::StaticClass()), Behaviour(EnterFour::StaticClass())});
    // The result is true because at least one script was called, not because all five were.
    EXPECT_TRUE(sender.SendStateMessage(m_Caller, StateInfo(77), 1, kStateMachineMessageStateEnter));
    ASSERT_EQ(CallNames(), (std::vector<std::string>{"EnterThree.OnStateEnter", "EnterFour.OnStateEnter"}));
    EXPECT_EQ(Calls()[0].animator, m_Animator.Get());
    EXPECT_EQ(Calls()[0].id, 77u);
    EXPECT_EQ(Calls()[0].layer, 1);
    EXPECT_EQ(Calls()[1].animator, m_Animator.Get());
    EXPECT_EQ(Calls()[1].layer, 1);
    EXPECT_EQ(Calls()[1].playableNode, 0x1230u) << "the four-parameter form gets the controller playable";

    // Another state, or the same state in another layer, has none of them.
    Calls().clear();
    EXPECT_FALSE(sender.SendStateMessage(m_Caller, StateInfo(78), 1, kStateMachineMessageStateEnter));
    EXPECT_FALSE(sender.SendStateMessage(m_Caller, StateInfo(77), 0, kStateMachineMessageStateEnter));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(StateMachineBehaviourMessageTest, DisabledMissingAndInstanceLessBehavioursAreSkippedAndAnExceptionDoesNotStopTheRest)
{
    MonoBehaviour* disabled = Behaviour(EnterThree::StaticClass());
    disabled->SetEnabled(false);
    // Made without the Behaviour helper, since the test deletes it itself below.
    MonoBehaviour* gone = MakeScript(EnterThree::StaticClass());
    TestSender sender;
    sender.Give(5, 0, {disabled, gone, Behaviour(ThrowingEnter::StaticClass()), Behaviour(EnterFour::StaticClass())});
    // Deleted only after its id is in the sender's list, which leaves an id there that no longer
    // resolves.
    Object::DeleteInstance(gone);
    // An entry naming no behaviour id.
    sender.description.m_StateMachineBehaviourIndices.push_back(uint32_t(sender.ids.size() + 3));
    // The sender has four ids, so the index just added is 4 + 3 = 7. Raising the count from 4 to 5
    // brings that entry into the state's range; without this it would not be looked at.
    sender.description.m_StateMachineBehaviourRanges[0].second.m_Count += 1;

    scriptingtest::LogCapture log;
    EXPECT_TRUE(sender.SendStateMessage(m_Caller, StateInfo(5), 0, kStateMachineMessageStateEnter));
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"EnterFour.OnStateEnter"}));
    // One entry, for the exception: the disabled, deleted and unnamed behaviours are passed over
    // without a word.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].message.find("enter failed"), std::string::npos) << log.entries[0].message;
}

TEST_F(StateMachineBehaviourMessageTest, AnUnknownBitWarnsOncePerEnabledBehaviourAndCallsNothing)
{
    MonoBehaviour* disabled = Behaviour(AllStates::StaticClass());
    disabled->SetEnabled(false);
    TestSender sender;
    // Two of the three are enabled, which gives the two warnings expected below.
    sender.Give(9, 0, {Behaviour(AllStates::StaticClass()), disabled, Behaviour(EnterThree::StaticClass())});
    scriptingtest::LogCapture log;
    StateMachineMessageArguments arguments;
    arguments.caller = m_Caller;
    arguments.stateID = 9;
    const AnimatorStateInfoRecord info = StateInfo(9);
    // The arguments hold a pointer to the record, so it is kept in a local that outlives the
    // dispatch and is not passed as a temporary.
    arguments.stateInfo = &info;
    // Calls Dispatch directly with 0x80, the first bit that belongs to no message.
    EXPECT_FALSE(sender.Dispatch(arguments, 0x80, true));
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(log.entries.size(), 2u);
    for (const scriptingtest::LogCapture::Entry& entry : log.entries)
    {
        // The id is printed in hexadecimal without a prefix, and the text is compared as it is
        // spelled, so neither may change alone.
        EXPECT_EQ(entry.message, "Unknow Message ID: 80");
        EXPECT_EQ(entry.mode & kLogModeScriptingWarning, uint32_t(kLogModeScriptingWarning));
        // The warning is tied to the animator given by the caller, not to the behaviour that was
        // being served.
        EXPECT_EQ(entry.instanceID, 4242);
    }
}

TEST_F(StateMachineBehaviourMessageTest, SeveralBitsGoOutInBitOrderAndAnInheritedMethodIsCalled)
{
    TestSender sender;
    sender.Give(3, 2, {Behaviour(AllStates::StaticClass()), Behaviour(UpdatingDerived::StaticClass())});
    // The order in the mask expression has no effect. Enter goes to the first script, as the
    // second has no such method; then update goes to both, in the controller's order. The move bit
    // finds no taker and gives neither a call nor a warning.
    EXPECT_TRUE(sender.SendStateMessage(m_Caller, StateInfo(3), 2,
                                        kStateMachineMessageStateUpdate | kStateMachineMessageStateEnter | kStateMachineMessageStateMove));
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"OnStateEnter", "OnStateUpdate", "UpdatingBase.OnStateUpdate"}));
}

TEST_F(StateMachineBehaviourMessageTest, ADispatchEndsWhenAScriptEndsTheSendersValidity)
{
    TestSender sender;
    // Ties the script to this sender's flag, so its call makes the sender invalid while the
    // dispatch is still running.
    InvalidatingEnter::s_Valid = &sender.valid;
    sender.Give(4, 0, {Behaviour(InvalidatingEnter::StaticClass()), Behaviour(EnterThree::StaticClass())});
    // Neither the second behaviour nor the update bit is served after that. The result is still
    // true, since one call was made before the end.
    EXPECT_TRUE(sender.SendStateMessage(m_Caller, StateInfo(4), 0, kStateMachineMessageStateEnter | kStateMachineMessageStateUpdate));
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"InvalidatingEnter.OnStateEnter"}));
}

// The animator's side: state infos by layer and slot.
class TestTarget final : public StateMachineMessageTarget
{
public:
    // The id tells layer and slot apart: layer 0, slot 3 gives 103, and layer 1, slot 0 gives 200.
    // A noted call therefore shows which state it was meant for.
    bool GetStateInfo(int32_t layerIndex, int32_t slot, AnimatorStateInfoRecord& info) override
    {
        reads.push_back(slot);
        // Answers false when no transition was interrupted and leaves the record untouched, so the
        // caller must not use it then.
        if (slot == kInterruptedStateSlot && !interrupted)
            return false;
        info = StateInfo(100 * uint32_t(layerIndex + 1) + uint32_t(slot));
        return true;
    }
    bool IsBound() const override { return bound; }

    std::vector<int32_t> reads;
    bool interrupted = true;
    bool bound = true;
};

TEST_F(StateMachineBehaviourMessageTest, DueMessagesGoToTheSourceTheInterruptedAndTheDestinationStateInThatOrder)
{
    TestSender sender;
    // Layer 0 gets a behaviour for each of its four slots: 0 is the current state, 1 the next, 2
    // the exit state and 3 the interrupted one. A message sent to a wrong slot would therefore be
    // noted and not be lost.
    for (uint32_t slot = 0; slot < 4; ++slot)
        sender.Give(100 + slot, 0, {Behaviour(AllStates::StaticClass())});
    sender.Give(200, 1, {Behaviour(AllStates::StaticClass())});

    StateMachineDueMessages due;
    // The IK message is due as well, but the first call passes the mask 7, which covers enter,
    // exit and update (1 + 2 + 4). It has to wait for the pass that asks for it.
    due.sourceMask = kStateMachineMessageStateExit | kStateMachineMessageStateIK;
    due.interruptedMask = kStateMachineMessageStateExit;
    due.destinationMask = kStateMachineMessageStateEnter | kStateMachineMessageStateUpdate;
    TestTarget target;
    EXPECT_TRUE(FireDueStateMachineMessages(sender, target, m_Caller, due, 0, 7));
    ASSERT_EQ(CallNames(), (std::vector<std::string>{"OnStateExit", "OnStateExit", "OnStateEnter", "OnStateUpdate"}));
    EXPECT_EQ(Calls()[0].id, 100u) << "the current state is the source";
    EXPECT_EQ(Calls()[1].id, 103u) << "then the interrupted state";
    EXPECT_EQ(Calls()[2].id, 101u) << "then the next state";

    // From a state a transition left: the exit state, then the current one.
    Calls().clear();
    // This shifts both ends: the source is now read from slot 2 and the destination from slot 0,
    // where before they were slots 0 and 1.
    due.sourceIsExitState = true;
    // The exit message for the interrupted state is still due, but the target has no such state to
    // give, so it is dropped and the rest goes on.
    target.interrupted = false;
    EXPECT_TRUE(FireDueStateMachineMessages(sender, target, m_Caller, due, 0, 7));
    ASSERT_EQ(CallNames(), (std::vector<std::string>{"OnStateExit", "OnStateEnter", "OnStateUpdate"}));
    EXPECT_EQ(Calls()[0].id, 102u);
    EXPECT_EQ(Calls()[1].id, 100u);

    // The IK pass of a layer reaches only that layer's states: a state of
    // layer 1 has no IK message due, so layer 0's pass is the only caller.
    Calls().clear();
    due.sourceIsExitState = false;
    // Nothing is due in layer 1, so the result is false although the layer has a behaviour with an
    // OnStateIK method.
    EXPECT_FALSE(FireDueStateMachineMessages(sender, target, m_Caller, StateMachineDueMessages{}, 1, kStateMachineMessageStateIK));
    // The mask cuts the due messages down to IK. The exit, enter and update messages in the same
    // record are not sent again.
    EXPECT_TRUE(FireDueStateMachineMessages(sender, target, m_Caller, due, 0, kStateMachineMessageStateIK));
    ASSERT_EQ(CallNames(), (std::vector<std::string>{"OnStateIK"}));
    EXPECT_EQ(Calls()[0].layer, 0);

    // An animator no longer bound gets nothing.
    Calls().clear();
    // The due messages and the mask are those that produced calls before, so the missing binding
    // alone stops them.
    target.bound = false;
    EXPECT_FALSE(FireDueStateMachineMessages(sender, target, m_Caller, due, 0, 7));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(StateMachineBehaviourMessageTest, TheControllerPlayablesServicesDescribeCloneAndDestroyBehaviours)
{
    // Puts the services back at the end of the test, since the next line installs others.
    Seam<StateMachineBehaviourServices>::ScopedOverride seam;
    InstallStateMachineBehaviourServices();
    const StateMachineBehaviourServices& services = GetStateMachineBehaviourServices();
    ASSERT_NE(services.describeBehaviour, nullptr);

    MonoBehaviour* own = Behaviour(EnterThree::StaticClass());
    MonoBehaviour* shared = Behaviour(SharedEnter::StaticClass());
    core::string name;
    // Starts as true, so the first check proves that the call writes false and does not merely
    // leave the value alone.
    bool isShared = true;
    ASSERT_TRUE(services.describeBehaviour(own->GetInstanceID(), name, isShared));
    // The name is the full one, with the namespace in front.
    EXPECT_EQ(name, "Game.EnterThree");
    EXPECT_FALSE(isShared);
    ASSERT_TRUE(services.describeBehaviour(shared->GetInstanceID(), name, isShared));
    EXPECT_TRUE(isShared);
    EXPECT_FALSE(services.describeBehaviour(987654, name, isShared)) << "an id that resolves to nothing";

    // A clone per animator, hidden, with its own instance; destroyed at once.
    const int32_t cloneID = services.cloneBehaviour(own->GetInstanceID());
    ASSERT_NE(cloneID, 0);
    MonoBehaviour* clone = dynamic_cast<MonoBehaviour*>(InstanceIDToObjectIfLoaded(cloneID));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetHideFlags(), 61u);
    EXPECT_EQ(clone->GetClass(), EnterThree::StaticClass());
    // The clone has a managed instance of its own, so fields changed for one animator do not reach
    // the behaviour of the asset.
    EXPECT_NE(clone->GetInstance().Get(), own->GetInstance().Get());
    services.destroyBehaviourInstance(cloneID);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(cloneID), nullptr);
    // A shared behaviour is never destroyed for an animator.
    services.destroyBehaviourInstance(shared->GetInstanceID());
    // The call returns without an effect for a shared behaviour, so a caller need not check for
    // that first. TearDown still has to delete it.
    EXPECT_NE(InstanceIDToObjectIfLoaded(shared->GetInstanceID()), nullptr);
    // An id that resolves to nothing gives 0, the value that tells a caller that there is no
    // clone.
    EXPECT_EQ(services.cloneBehaviour(987654), 0);
}

TEST_F(StateMachineBehaviourMessageTest, NewScriptCachesAreClassifiedForTheControllersBehaviours)
{
    struct Case
    {
        ScriptingClass klass;
        uint8_t behaviour, shared;
    };
    const Case cases[] = {
        {EnterThree::StaticClass(), 1, 0}, {SharedEnter::StaticClass(), 1, 1}, {SharedAttributeLike::StaticClass(), 0, 0}};
    for (const Case& c : cases)
    {
        MonoScriptCache cache(c.klass);
        // Both flags start at 7, which is neither answer, so the test fails if the classification
        // leaves one of them unwritten, even where the answer is 0.
        cache.isStateMachineBehaviour = 7;
        cache.isSharedBetweenAnimators = 7;
        ClassifyStateMachineBehaviourScript(&cache);
        EXPECT_EQ(cache.isStateMachineBehaviour, c.behaviour) << GetScriptingClassName(c.klass);
        EXPECT_EQ(cache.isSharedBetweenAnimators, c.shared) << GetScriptingClassName(c.klass);
    }
    // A null cache has to be accepted; there is nothing to compare, only a call that must return.
    ClassifyStateMachineBehaviourScript(nullptr);
}

// Animators playing a controller whose idle state carries a managed
// behaviour, through the director's phases.
class AnimatorBehaviourTest : public StateMachineBehaviourMessageTest
{
protected:
    void SetUp() override
    {
        StateMachineBehaviourMessageTest::SetUp();
        // As the module's start-up fills it; the native Animator's managed
        // face is the stand-in of the animation module's assembly.
        InstallStateMachineBehaviourServices();
        // Comes after the base SetUp, which loads the animation module's assembly, because the
        // tables are built from classes that are already known.
        GetScriptingManager()->BuildScriptingTypeTables();
        // The director manager may exist from an earlier test. It is made only when there is none,
        // and TearDown leaves it in place.
        if (GetDirectorManagerPtr() == nullptr)
            CreateDirectorManager();
        // Remembered so that TearDown can put back the state this test found.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        // The figures go first, as their animators use the controllers and clips. The director's
        // queue is emptied next, then the assets are deleted, and the base fixture deletes the
        // behaviours to which the controllers refer.
        for (GameObject* figure : m_Figures)
            DestroyObjectImmediate(figure);
        GetDirectorManagerPtr()->FlushCommands();
        for (Object* object : m_Assets)
            Object::DeleteInstance(object);
        SetIsWorldPlaying(m_WasPlaying);
        StateMachineBehaviourMessageTest::TearDown();
    }
    // Builds a complete figure around one clip and one behaviour class. The fixture takes over the
    // clip and deletes it in TearDown, so each figure needs a clip of its own.
    Animator& MakeFigure(AnimationClip* clip, const managed::Class* behaviourClass)
    {
        // Without events the clip itself sends nothing to scripts, which leaves the state's
        // messages as the only calls.
        clip->GetEvents().clear();
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        controller->SetName("Figure");
        controllertest::FillController(*controller, {{1.0f}}, true);
        // The same clip is entered twice, so both clip entries of this controller play the same
        // motion.
        controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(clip));
        controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(clip));
        controller->GetStateMachineBehaviourList().push_back(PPtr<MonoBehaviour>(Behaviour(behaviourClass)));
        // The same form that TestSender::Give builds: index 0 names the only behaviour, and a
        // range of start 0 and count 1 assigns it to the idle state in layer 0.
        StateRange range;
        range.m_StartIndex = 0;
        range.m_Count = 1;
        StateKey key;
        key.m_StateID = controllertest::kIdle;
        key.m_LayerIndex = 0;
        controller->GetDescription().m_StateMachineBehaviourIndices.push_back(0);
        controller->GetDescription().m_StateMachineBehaviourRanges.push_back({key, range});
        // Called when the clips, behaviours and ranges are in place, as if a finished controller
        // had just been read from disk.
        controller->AwakeAfterLoad(kAwakeLoadedFromDisk);
        m_Assets.push_back(controller);
        m_Assets.push_back(clip);

        GameObject* figure = CreateGameObject("Figure", "Transform", nullptr);
        // Stays inactive until the bones and the animator with its controller are attached, so the
        // animator first becomes active with everything there.
        figure->SetActive(false);
        m_Figures.push_back(figure);
        // Adds the children Bone0 to Bone3, directly under the figure.
        for (int b = 0; b < 4; ++b)
        {
            GameObject* bone = CreateGameObject((std::string("Bone") + char('0' + b)).c_str(), "Transform", nullptr);
            bone->GetTransform().SetParent(&figure->GetTransform(), kLocalPositionStays);
        }
        Animator* animator = CreateObjectFromCode<Animator>();
        animator->SetControllerReference(PPtr<RuntimeAnimatorController>(controller));
        figure->AddComponentInternal(animator);
        figure->SetActive(true);
        return *animator;
    }
    // Runs whole frames. The time is sampled first, since both phases work on it, and the begin
    // phase has to come before the end phase.
    static void AnimationFrames(int count)
    {
        DirectorManager& manager = *GetDirectorManagerPtr();
        for (int frame = 0; frame < count; ++frame)
        {
            manager.SampleTime({1.0f, 0.1f, 0.1f, 0.02f});
            manager.RunPhase(kDirectorUpdateAnimationBegin);
            manager.RunPhase(kDirectorUpdateAnimationEnd);
        }
    }

    // As a member it covers SetUp and TearDown too, so the services installed in SetUp stay until
    // the fixture is gone.
    Seam<StateMachineBehaviourServices>::ScopedOverride m_Services;
    std::vector<GameObject*> m_Figures;
    std::vector<Object*> m_Assets;
    bool m_WasPlaying = false;
};

// The idle state's behaviour hears its messages.
TEST_F(AnimatorBehaviourTest, AnAnimatorsStateSendsItsMessagesToAManagedBehaviourOfTheState)
{
    Animator& animator = MakeFigure(controllertest::MakeControllerClip(1.0f), AllStates::StaticClass());
    AnimationFrames(3);
    ASSERT_TRUE(animator.IsBound());
    EXPECT_TRUE(animator.HasStateMachineBehaviours());
    // Three frames give three messages. The frame that enters the state sends no update, so the
    // updates come from the second and third frames.
    const std::vector<std::string> expected = {"OnStateEnter", "OnStateUpdate", "OnStateUpdate"};
    EXPECT_EQ(CallNames(), expected);
    for (const Call& call : Calls())
    {
        EXPECT_EQ(call.id, controllertest::kIdle) << call.what;
        EXPECT_EQ(call.layer, 0) << call.what;
    }
}

// A behaviour with "OnStateMove" takes the root motion: the built-in motion
// does not move the transform although root motion is applied.
TEST_F(AnimatorBehaviourTest, AnOnStateMoveBehaviourSuppressesTheBuiltInRootMotion)
{
    // Makes a new clip at each call. Two figures sharing one clip would make TearDown delete it
    // twice.
    const auto walk = []
    {
        // The root walks one unit along x per second.
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        AnimationCurveVector3 curve;
        for (int k = 0; k <= 2; ++k)
        {
            KeyframeVector3 key;
            // Keys at 0, 1 and 2 seconds have x = 0, 1 and 2, and a slope of 1 on both sides keeps
            // the line between them straight, so the speed is even.
            key.time = float(k);
            key.value = Vector3f(float(k), 0.0f, 0.0f);
            key.inSlope = key.outSlope = Vector3f(1.0f, 0.0f, 0.0f);
            curve.AddKey(key);
        }
        clip->AddPositionCurve(curve, "");
        // Converts the finished curve into the form that the animator plays, so it has to follow
        // the last change to the curves.
        clip->GenerateMuscleClip();
        return clip;
    };
    // The two figures differ only in their behaviour class. Both apply root motion and walk in the
    // same frames, so a difference in position comes from OnStateMove.
    Animator& taken = MakeFigure(walk(), MovingState::StaticClass());
    taken.SetApplyRootMotion(true);
    Animator& moved = MakeFigure(walk(), AllStates::StaticClass());
    moved.SetApplyRootMotion(true);
    AnimationFrames(4);
    std::vector<std::string> moves;
    // Both figures note into the same list, and AllStates adds its enter and update calls, so the
    // move calls are picked out by name.
    for (const Call& call : Calls())
        if (call.what == "OnStateMove")
            moves.push_back(call.what);
    EXPECT_EQ(moves.size(), 4u) << "once per frame";
    EXPECT_FLOAT_EQ(taken.GetGameObject().GetTransform().GetPosition().x, 0.0f) << "the behaviour took the motion";
    // A lower bound is enough here: the point is that the second figure moves, not how far it gets
    // in four frames.
    EXPECT_GT(moved.GetGameObject().GetTransform().GetPosition().x, 0.2f) << "without one the transform moves";
}
} // namespace
} // namespace smbtest

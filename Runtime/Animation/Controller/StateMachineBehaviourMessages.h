#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class MonoScriptCache;

struct AnimatorStateInfoRecord;
struct StateMachineBehaviourVectorDescription;

// The messages a controller's state machine behaviours receive, how their
// methods are found on a behaviour's class, and their delivery to the
// behaviours of one state or sub-state machine. The state machine evaluation
// records which messages are due; the animator delivers them on the main
// thread through the controller playable's sender face.

// The message bits, as the evaluation records them.
enum StateMachineMessageBit : uint32_t
{
    kStateMachineMessageStateEnter = 1,
    kStateMachineMessageStateExit = 2,
    kStateMachineMessageStateUpdate = 4,
    kStateMachineMessageStateMove = 8,
    kStateMachineMessageStateIK = 16,
    kStateMachineMessageEnter = 32,
    kStateMachineMessageExit = 64,
};

struct StateMachineMessage
{
    uint32_t bit;
    const char* name;
    // The entry of the script method cache that holds the class's method.
    int slot;
    // A state message (animator, state info, layer) or a state machine
    // message (animator, path hash).
    bool isStateMessage;
};
constexpr uint32_t kStateMachineMessageCount = 7;
// The seven messages in bit order.
extern const StateMachineMessage kStateMachineMessages[kStateMachineMessageCount];
// The message of one bit; null for any other value.
const StateMachineMessage* FindStateMachineMessage(uint32_t bit);

// The managed classes a message method's parameters are checked against:
// the animation module's, looked up in its assembly, and the common Int32.
struct StateMachineMessageClasses
{
    ScriptingClass stateMachineBehaviour = nullptr;
    ScriptingClass animator = nullptr;
    ScriptingClass stateInfo = nullptr;
    ScriptingClass int32 = nullptr;
    ScriptingClass controllerPlayable = nullptr;
};
StateMachineMessageClasses GetStateMachineMessageClasses();

// The method of that name declared by the class or one of its bases below
// the state machine behaviour class, when it takes one of its kind's two
// forms: state messages (Animator, AnimatorStateInfo, Int32) with or without
// a fourth AnimatorControllerPlayable, state machine messages (Animator,
// Int32) with or without a third AnimatorControllerPlayable. A method of
// another parameter count would read arguments that are never passed, so it
// counts as absent, as does one of the right count with another parameter
// type. Null when there is none.
ScriptingMethod FindStateMessageMethod(ScriptingClass klass, const char* name);
ScriptingMethod FindStateMachineMessageMethod(ScriptingClass klass, const char* name);
// The same with the classes given.
ScriptingMethod FindStateMachineBehaviourMethod(ScriptingClass klass, const char* name, bool isStateMessage,
                                                const StateMachineMessageClasses& classes);

// Enters the seven names in script message slots 21 to 27 with their
// finders; the animator type's initialisation calls it before any script
// cache is built.
void RegisterStateMachineMessages();

// Marks a new script cache whose class derives from StateMachineBehaviour,
// and whether it carries SharedBetweenAnimatorsAttribute (the animation
// module runs it for every cache as it is built). Null does nothing.
void ClassifyStateMachineBehaviourScript(MonoScriptCache* cache);

// Who a message is delivered for: the animator (its managed object and its
// instance id, which reports name) and the handle of the controller playable
// that runs the state, passed to the methods that take it.
struct StateMachineMessageCaller
{
    ScriptingObjectPtr animator = nullptr;
    InstanceID animatorInstanceID = kInstanceIDNone;
    HPlayable controllerPlayable;
};

// One delivery: the state (or sub-state machine) by its full path id and
// layer, which name the range of behaviours in the description, and the
// values of the call.
struct StateMachineMessageArguments
{
    StateMachineMessageCaller caller;
    uint32_t stateID = 0;
    int32_t layerIndex = 0;
    // State messages only; the state machine messages pass stateID.
    const AnimatorStateInfoRecord* stateInfo = nullptr;
};

// The controller playable's face towards its behaviours: whether it can
// still deliver (its controller memory is there), its behaviour ids (clones
// or shared behaviours, one per behaviour reference of the controller) and
// the controller's description of which behaviours belong to which state.
class IStateMachineBehaviourSender
{
public:
    virtual bool IsValid() const = 0;
    virtual bool HasStateMachineBehaviours() const = 0;
    virtual const dynamic_array<InstanceID>& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;

    // Each bit of `bits` in ascending order to the behaviours of the state
    // info's state in the layer (a bit outside the table warns once per
    // enabled behaviour). True when some method was called.
    bool SendStateMessage(const StateMachineMessageCaller& caller, const AnimatorStateInfoRecord& stateInfo, int32_t layerIndex,
                          uint32_t bits);
    // "OnStateMachineEnter" (32) or "OnStateMachineExit" (64) to the
    // behaviours of the sub-state machine.
    bool SendStateMachineMessage(const StateMachineMessageCaller& caller, uint32_t pathHash, int32_t layerIndex, uint32_t bit);
    // One message to the behaviours of one state, in description order,
    // while the sender stays valid: missing, instance-less and disabled
    // behaviours are skipped, a bit outside the table logs "Unknow Message
    // ID: %x" for each behaviour it would have reached, and a managed
    // exception is logged and the next behaviour called. True when some
    // method was called.
    bool Dispatch(const StateMachineMessageArguments& arguments, uint32_t bit, bool isStateMessage);

protected:
    ~IStateMachineBehaviourSender() = default;
};

// The messages due for one state machine, recorded by its evaluation: a
// mask for the source state, one for the destination and one for the
// interrupted state. Without the flag the source is the current state and
// the destination the next; with it the source is the state a transition
// left (exit) and the destination the current state. The state slots are the
// controller playable's (AnimatorStateSlot).
struct StateMachineDueMessages
{
    uint32_t sourceMask = 0;
    uint32_t destinationMask = 0;
    uint32_t interruptedMask = 0;
    bool sourceIsExitState = false;
};

// The animator's side of a delivery: the state info of a layer's slot (false
// when there is none) and whether the animator is still bound, which a
// script may end.
class StateMachineMessageTarget
{
public:
    // slot: AnimatorStateSlot.
    virtual bool GetStateInfo(int32_t layerIndex, int32_t slot, AnimatorStateInfoRecord& info) = 0;
    virtual bool IsBound() const = 0;

protected:
    ~StateMachineMessageTarget() = default;
};

// The due messages of `mask` for one layer: the source state's, then the
// interrupted state's, then the destination's, each while the animator stays
// bound and the sender valid. True when some method was called.
bool FireDueStateMachineMessages(IStateMachineBehaviourSender& sender, StateMachineMessageTarget& target,
                                 const StateMachineMessageCaller& caller, const StateMachineDueMessages& due, int32_t layerIndex,
                                 uint32_t mask);

// Fills the controller playable's behaviour services: a behaviour's class
// and whether it is shared between animators (SharedBetweenAnimatorsAttribute),
// its per-animator clone (hide flags 61), the immediate destruction of a
// clone, and the sub-state machine messages through the playable's sender
// face. Until the animator binds its playables, the messages name no
// animator.
void InstallStateMachineBehaviourServices();

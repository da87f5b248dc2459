/*
 * Finds the callback methods that state machine behaviour scripts declare, and calls them when the
 * state machine evaluation has made them due. One message table ties a bit, a method name and a
 * script cache slot together; registration puts a finder into each slot, and delivery later reads
 * the checked method back from it. An animator turns the evaluation's outputs into masks per
 * layer, these become single bits for a state, and Dispatch calls the behaviours in that state's
 * range. Scripts run in the middle of this, so validity and lists are checked again between calls.
 * Registration must come before script caches are built.
 */
#include "Runtime/Animation/Controller/StateMachineBehaviourMessages.h"

#include <cstring>

#include "Runtime/Animation/Director/AnimationClipEventRange.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Data/ControllerConstant.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Persistent/CloneObject.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char* kAssembly = "VeltoEngine.AnimationModule.dll";
}

// The position matters as well as the content: entry i has bit 1 << i and the slot i places after
// the first, and kCacheFinders is indexed the same way. OnStateMove, for instance, is entry 3,
// with bit 8.
const StateMachineMessage kStateMachineMessages[kStateMachineMessageCount] = {
    {kStateMachineMessageStateEnter, "OnStateEnter", kScriptMessageFirstAnimationState + 0, true},
    {kStateMachineMessageStateExit, "OnStateExit", kScriptMessageFirstAnimationState + 1, true},
    {kStateMachineMessageStateUpdate, "OnStateUpdate", kScriptMessageFirstAnimationState + 2, true},
    {kStateMachineMessageStateMove, "OnStateMove", kScriptMessageFirstAnimationState + 3, true},
    {kStateMachineMessageStateIK, "OnStateIK", kScriptMessageFirstAnimationState + 4, true},
    {kStateMachineMessageEnter, "OnStateMachineEnter", kScriptMessageFirstAnimationState + 5, false},
    {kStateMachineMessageExit, "OnStateMachineExit", kScriptMessageFirstAnimationState + 6, false},
};
static_assert(kScriptMessageFirstAnimationState + kStateMachineMessageCount == kBuiltinScriptMessageCount,
              "the seven messages fill the last built-in slots");

const StateMachineMessage* FindStateMachineMessage(uint32_t bit)
{
    // The whole value must match, so a combined mask such as 3 finds nothing; callers with several
    // bits have to split them first.
    for (const StateMachineMessage& message : kStateMachineMessages)
        if (message.bit == bit)
            return &message;
    return nullptr;
}

StateMachineMessageClasses GetStateMachineMessageClasses()
{
    // Looked up one by one: filling the module's whole class record would
    // report every class of it the loaded assembly lacks, for a script that
    // merely declares a message.
    StateMachineMessageClasses classes;
    // A class that comes back null is tolerated: ParametersAre then rejects methods that would
    // need it as a parameter, instead of matching a null class.
    classes.stateMachineBehaviour = GetScriptingClassFromAssembly(kAssembly, "VeltoEngine", "StateMachineBehaviour");
    classes.animator = GetScriptingClassFromAssembly(kAssembly, "VeltoEngine", "Animator");
    classes.stateInfo = GetScriptingClassFromAssembly(kAssembly, "VeltoEngine", "AnimatorStateInfo");
    classes.controllerPlayable = GetScriptingClassFromAssembly(kAssembly, "VeltoEngine.Animations", "AnimatorControllerPlayable");
    classes.int32 = GetCommonScriptingClasses().int32;
    return classes;
}

namespace
{
// The first instance method of the name that the class declares itself.
ScriptingMethod FindDeclaredMethod(ScriptingClass klass, const char* name)
{
    dynamic_array<ScriptingMethod> methods(kMemTempAlloc);
    GetScriptingClassMethods(klass, methods);
    for (ScriptingMethod method : methods)
        if (IsScriptingMethodInstance(method) && std::strcmp(GetScriptingMethodName(method), name) == 0)
            return method;
    // Static methods of the name are passed over, and parameters are not looked at here; the
    // caller checks the form of the one method it gets.
    return nullptr;
}

bool ParametersAre(ScriptingMethod method, const ScriptingClass* expected, int count)
{
    // Classes are compared by identity, so a parameter declared as a base class of the expected
    // one does not fit. By-reference parameters are refused because the arguments are passed in
    // the plain form. The expected array must hold at least count entries.
    for (int i = 0; i < count; ++i)
    {
        ScriptingType type = GetScriptingMethodParameterType(method, i);
        if (type == nullptr || IsScriptingTypeByRef(type) || expected[i] == nullptr || GetScriptingClassFromType(type) != expected[i])
            return false;
    }
    return true;
}
} // namespace

ScriptingMethod FindStateMachineBehaviourMethod(ScriptingClass klass, const char* name, bool isStateMessage,
                                                const StateMachineMessageClasses& classes)
{
    ScriptingMethod method = nullptr;
    // Goes from the most derived class upwards and stops short of the behaviour base, so a method
    // declared there does not count as one the script provides. With a null base class the walk
    // simply runs to the end of the parent chain.
    for (ScriptingClass current = klass; current != nullptr && current != classes.stateMachineBehaviour;
         current = GetScriptingClassParent(current))
        if ((method = FindDeclaredMethod(current, name)) != nullptr)
            break;
    // From here on only the nearest declaration counts: if its parameters do not fit, the result
    // is null, even if a class further up declares a fitting one.
    if (method == nullptr)
        return nullptr;
    // The standard arguments, then the controller playable.
    const ScriptingClass stateForm[4] = {classes.animator, classes.stateInfo, classes.int32, classes.controllerPlayable};
    const ScriptingClass machineForm[3] = {classes.animator, classes.int32, classes.controllerPlayable};
    // The short form is the long one without its last parameter, so one array serves both. A state
    // message may take 4 or 3 parameters, a state machine message 3 or 2, and only the first count
    // entries are compared.
    const ScriptingClass* form = isStateMessage ? stateForm : machineForm;
    const int longForm = isStateMessage ? 4 : 3;
    const int count = GetScriptingMethodParameterCount(method);
    if (count != longForm && count != longForm - 1)
        return nullptr;
    return ParametersAre(method, form, count) ? method : nullptr;
}

ScriptingMethod FindStateMessageMethod(ScriptingClass klass, const char* name)
{
    return FindStateMachineBehaviourMethod(klass, name, true, GetStateMachineMessageClasses());
}

ScriptingMethod FindStateMachineMessageMethod(ScriptingClass klass, const char* name)
{
    return FindStateMachineBehaviourMethod(klass, name, false, GetStateMachineMessageClasses());
}

namespace
{
// The script cache hands its validators the method it found by name; the
// behaviour messages look on their own, from the class down to the
// behaviour base.
template <uint32_t Index> ScriptingMethod FindMessageForCache(ScriptingMethod, ScriptingClass klass, const MonoScript*)
{
    // The index is a template argument because the cache takes plain function pointers, which
    // cannot carry the table entry with them.
    const StateMachineMessage& message = kStateMachineMessages[Index];
    return message.isStateMessage ? FindStateMessageMethod(klass, message.name) : FindStateMachineMessageMethod(klass, message.name);
}

// Position i must hold the finder for table entry i, since registration pairs them by index; a
// swap would fill a slot with another message's method.
constexpr ScriptMessageValidator kCacheFinders[kStateMachineMessageCount] = {
    &FindMessageForCache<0>, &FindMessageForCache<1>, &FindMessageForCache<2>, &FindMessageForCache<3>,
    &FindMessageForCache<4>, &FindMessageForCache<5>, &FindMessageForCache<6>,
};
} // namespace

void RegisterStateMachineMessages()
{
    for (uint32_t i = 0; i < kStateMachineMessageCount; ++i)
        RegisterScriptMessage(kStateMachineMessages[i].slot, kCacheFinders[i], kStateMachineMessages[i].name);
}

namespace
{
const StateRange* FindStateRange(const StateMachineBehaviourVectorDescription& description, uint32_t stateID, int32_t layerIndex)
{
    // A linear search in stored order: if a state and layer pair occurred twice, the first would
    // win. The returned pointer leads into the description and is good only while that stays
    // unchanged.
    for (const auto& [key, range] : description.m_StateMachineBehaviourRanges)
        if (key.m_StateID == stateID && key.m_LayerIndex == layerIndex)
            return &range;
    return nullptr;
}

// The behaviour an entry of the description names, when it can receive.
MonoBehaviour* ReceivingBehaviour(const dynamic_array<InstanceID>& ids, const dynamic_array<uint32_t>& indices, uint64_t entry)
{
    // Two steps of indexing, each bounds-checked: the entry selects an index, and the index
    // selects a behaviour id. The entry is 64 bits wide so that a start of 4294967295 plus 1 fails
    // the check instead of wrapping round to 0.
    if (entry >= indices.size() || indices[entry] >= ids.size())
        return nullptr;
    MonoBehaviour* behaviour = PPtr<MonoBehaviour>::FromInstanceID(ids[indices[entry]]).Get();
    if (behaviour == nullptr || !behaviour->GetEnabled() || !behaviour->GetInstance())
        return nullptr;
    return behaviour;
}
} // namespace

// The isStateMessage argument decides which arguments are pushed, while the method was checked
// against the form in the message table, so the two must agree for the given bit.
bool IStateMachineBehaviourSender::Dispatch(const StateMachineMessageArguments& arguments, uint32_t bit, bool isStateMessage)
{
    const StateMachineBehaviourVectorDescription& description = GetStateMachineBehaviourVectorDescription();
    const StateRange* found = FindStateRange(description, arguments.stateID, arguments.layerIndex);
    if (found == nullptr)
        return false;
    // A copy: a script may change the description.
    const StateRange range = *found;
    // A null result does not end the delivery here, because the warning below is issued once for
    // each behaviour that could have received the message.
    const StateMachineMessage* message = FindStateMachineMessage(bit);
    const int longForm = isStateMessage ? 4 : 3;
    bool called = false;
    // Validity is tested before each step, as the previous script call may have ended the sender;
    // the remaining behaviours are then left out.
    for (uint64_t k = 0; k < range.m_Count && IsValid(); ++k)
    {
        // Read again at every step: a script may have changed them.
        MonoBehaviour* behaviour =
            ReceivingBehaviour(GetStateMachineBehaviours(), GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourIndices,
                               uint64_t(range.m_StartIndex) + k);
        if (behaviour == nullptr)
            continue;
        if (message == nullptr)
        {
            EmitLog(Format("Unknow Message ID: %x", bit).c_str(), kLogModeScriptingWarning, __FILE__, __LINE__,
                    arguments.caller.animatorInstanceID);
            continue;
        }
        // Null is an ordinary case: the script has no method for this message, or the finder
        // refused its parameters.
        ScriptingMethod method = behaviour->GetMethod(message->slot);
        if (method == nullptr)
            continue;
        // Held for the call, in case the script lets the behaviour go.
        ScriptingObjectRef instance = behaviour->GetInstance();
        // Fresh copies for each call, because the call is given their addresses: a write through
        // them cannot reach the next behaviour or the caller's record.
        AnimatorStateInfoRecord stateInfo = arguments.stateInfo != nullptr ? *arguments.stateInfo : AnimatorStateInfoRecord();
        HPlayable playable = arguments.caller.controllerPlayable;
        ScriptingMethodCall call(instance.Get(), method);
        call.instanceID = behaviour->GetInstanceID();
        // Arguments go in by parameter order: animator, state info and layer for a state message,
        // or animator and path id for a state machine message, with the playable last. The path id
        // is unsigned here and Int32 in the script, so 4294967295 arrives as -1.
        call.AddObject(arguments.caller.animator);
        if (isStateMessage)
            call.AddStructByAddress(&stateInfo);
        else
            call.AddInt(int32_t(arguments.stateID));
        if (isStateMessage)
            call.AddInt(arguments.layerIndex);
        // The count alone is enough to tell the forms apart, because the finder has already
        // checked the types. The short form must not be given an argument it does not declare.
        if (GetScriptingMethodParameterCount(method) == longForm)
            call.AddStructByAddress(&playable);
        call.Invoke();
        // Records that a method was called, whatever the outcome of the call.
        called = true;
    }
    return called;
}

bool IStateMachineBehaviourSender::SendStateMessage(const StateMachineMessageCaller& caller, const AnimatorStateInfoRecord& stateInfo,
                                                    int32_t layerIndex, uint32_t bits)
{
    StateMachineMessageArguments arguments;
    arguments.caller = caller;
    // The full path hash is the key under which the description stores the state's range, together
    // with the layer.
    arguments.stateID = stateInfo.fullPathHash;
    arguments.layerIndex = layerIndex;
    // Points at the caller's record, which therefore has to outlive the dispatches below.
    arguments.stateInfo = &stateInfo;
    bool called = false;
    // Lowest bit first: 5 sends OnStateEnter (1), then OnStateUpdate (4), and then stops because
    // no bits are left. The test on bit ends the loop once the shift has passed the top bit.
    for (uint32_t bit = 1; bit != 0 && bits != 0; bit <<= 1)
    {
        if ((bits & bit) == 0)
            continue;
        bits &= ~bit;
        // A script called for an earlier bit may have ended the sender; the bits still left are
        // dropped.
        if (!IsValid())
            break;
        // The compound assignment evaluates Dispatch each time; a short-circuiting form would skip
        // later messages once one had been delivered.
        called |= Dispatch(arguments, bit, true);
    }
    return called;
}

bool IStateMachineBehaviourSender::SendStateMachineMessage(const StateMachineMessageCaller& caller, uint32_t pathHash, int32_t layerIndex,
                                                           uint32_t bit)
{
    StateMachineMessageArguments arguments;
    arguments.caller = caller;
    arguments.stateID = pathHash;
    arguments.layerIndex = layerIndex;
    // The bit is passed on unsplit, so 32 and 64 need separate calls: 96 matches no table entry
    // and would only produce the warning. The state info stays null, as this form does not pass
    // it.
    return Dispatch(arguments, bit, false);
}

bool FireDueStateMachineMessages(IStateMachineBehaviourSender& sender, StateMachineMessageTarget& target,
                                 const StateMachineMessageCaller& caller, const StateMachineDueMessages& due, int32_t layerIndex,
                                 uint32_t mask)
{
    // Once a transition has completed, its destination already occupies the current slot. With the
    // flag set, a source mask of 2 and a destination mask of 1 give OnStateExit with the exit
    // slot's info, then OnStateEnter with the current slot's.
    const int32_t source = due.sourceIsExitState ? kExitStateSlot : kCurrentStateSlot;
    const int32_t destination = due.sourceIsExitState ? kCurrentStateSlot : kNextStateSlot;
    // The array order is the delivery order. The caller's mask limits each part: a source mask of
    // 6 with a mask of 4 leaves just OnStateUpdate.
    const struct
    {
        uint32_t bits;
        int32_t slot;
    } deliveries[3] = {
        {due.sourceMask & mask, source}, {due.interruptedMask & mask, kInterruptedStateSlot}, {due.destinationMask & mask, destination}};
    bool called = false;
    for (const auto& delivery : deliveries)
    {
        // Comes before the state info is read, since scripts run by the previous delivery may have
        // unbound the animator or ended the sender.
        if (!target.IsBound() || !sender.IsValid())
            break;
        AnimatorStateInfoRecord info;
        // The info is fetched right before its own delivery, so it reflects what earlier scripts
        // changed. An empty slot skips this delivery but not the following ones.
        if (delivery.bits != 0 && target.GetStateInfo(layerIndex, delivery.slot, info))
            called |= sender.SendStateMessage(caller, info, layerIndex, delivery.bits);
    }
    return called;
}

namespace
{
bool IsSharedBetweenAnimators(ScriptingClass klass)
{
    // If the attribute class cannot be found, the behaviour counts as not shared.
    ScriptingClass attribute = GetScriptingClassFromAssembly(kAssembly, "VeltoEngine", "SharedBetweenAnimatorsAttribute");
    return attribute != nullptr && ScriptingClassHasAttribute(klass, attribute);
}

bool DescribeStateMachineBehaviour(int32_t id, core::string& className, bool& shared)
{
    MonoBehaviour* behaviour = PPtr<MonoBehaviour>::FromInstanceID(id).Get();
    ScriptingClass klass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
    // On false the two output arguments are left untouched, so callers must look at the result
    // before using them.
    if (klass == nullptr)
        return false;
    const char* nameSpace = GetScriptingClassNamespace(klass);
    // A class Jump in namespace Game gives "Game.Jump"; without a namespace it is "Jump", with no
    // leading dot.
    className = nameSpace != nullptr && *nameSpace != 0 ? core::string(nameSpace) + "." + GetScriptingClassName(klass)
                                                        : core::string(GetScriptingClassName(klass));
    shared = IsSharedBetweenAnimators(klass);
    return true;
}

int32_t CloneStateMachineBehaviour(int32_t id)
{
    Object* source = PPtr<Object>::FromInstanceID(id).Get();
    MonoBehaviour* clone = source != nullptr ? dynamic_cast<MonoBehaviour*>(CloneObject(*source)) : nullptr;
    // Zero tells the caller that there is no clone, be it that the id did not resolve or that the
    // copy is not a MonoBehaviour.
    if (clone == nullptr)
        return 0;
    clone->SetHideFlags(61);
    return clone->GetInstanceID();
}

void DestroyStateMachineBehaviourInstance(int32_t id)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(InstanceIDToObjectIfLoaded(id));
    // Shared behaviours are kept, because other animators may be using the same object. Without a
    // class the sharing cannot be determined, so such an object is kept too.
    if (behaviour == nullptr || behaviour->GetClass() == nullptr || IsSharedBetweenAnimators(behaviour->GetClass()))
        return;
    DestroyObjectImmediate(behaviour);
}

// The controller playable seen through the sender face.
class ControllerPlayableSender final : public IStateMachineBehaviourSender
{
public:
    // Only a reference is held, so a sender is meant to live no longer than the delivery it is
    // created for.
    explicit ControllerPlayableSender(AnimatorControllerPlayable& playable) : m_Playable(playable) {}
    bool IsValid() const override { return m_Playable.IsValid(); }
    bool HasStateMachineBehaviours() const override { return m_Playable.HasStateMachineBehaviours(); }
    const dynamic_array<InstanceID>& GetStateMachineBehaviours() const override { return m_Playable.GetStateMachineBehaviours(); }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        // The function returns a reference, so the empty description needs static lifetime. It has
        // no ranges, which makes Dispatch return false when the playable has no controller.
        static const StateMachineBehaviourVectorDescription none;
        RuntimeAnimatorController* controller = m_Playable.GetAnimatorController();
        return controller != nullptr ? controller->GetStateMachineBehaviourVectorDescription() : none;
    }

private:
    AnimatorControllerPlayable& m_Playable;
};

void SendStateMachineMessageOfPlayable(AnimatorControllerPlayable& playable, uint32_t fullPathID, int32_t layerIndex, uint32_t bit)
{
    ControllerPlayableSender sender(playable);
    StateMachineMessageCaller caller;
    // Only the handle is filled in, so methods called by this route receive null as their
    // animator, and warnings carry no animator id.
    caller.controllerPlayable = playable.GetPlayableHandle();
    sender.SendStateMachineMessage(caller, fullPathID, layerIndex, bit);
}
} // namespace

void InstallStateMachineBehaviourServices()
{
    // Must be a reference: the pointers set on a copy would be lost on return.
    StateMachineBehaviourServices& services = GetStateMachineBehaviourServices();
    services.describeBehaviour = &DescribeStateMachineBehaviour;
    services.cloneBehaviour = &CloneStateMachineBehaviour;
    services.destroyBehaviourInstance = &DestroyStateMachineBehaviourInstance;
    services.sendStateMachineMessage = &SendStateMachineMessageOfPlayable;
}

void ClassifyStateMachineBehaviourScript(MonoScriptCache* cache)
{
    if (cache == nullptr || cache->GetClass() == nullptr)
        return;
    ScriptingClass klass = cache->GetClass();
    ScriptingClass behaviour = GetScriptingClassFromAssembly(kAssembly, "VeltoEngine", "StateMachineBehaviour");
    // Both flags are written as 0 or 1 independently of each other, so the sharing flag alone does
    // not show that the class is a state machine behaviour.
    cache->isStateMachineBehaviour = behaviour != nullptr && IsScriptingSubclassOf(klass, behaviour) ? 1 : 0;
    cache->isSharedBetweenAnimators = IsSharedBetweenAnimators(klass) ? 1 : 0;
}

namespace
{
// The Animator's side of a delivery through one of its controller playables.
class AnimatorMessageTarget final : public StateMachineMessageTarget
{
public:
    AnimatorMessageTarget(const Animator& animator, const AnimatorControllerPlayable& playable) : m_Animator(animator), m_Playable(playable)
    {
    }
    bool GetStateInfo(int32_t layerIndex, int32_t slot, AnimatorStateInfoRecord& info) override
    {
        return m_Playable.GetAnimatorStateInfo(layerIndex, slot, info);
    }
    bool IsBound() const override { return m_Animator.IsBound(); }

private:
    const Animator& m_Animator;
    const AnimatorControllerPlayable& m_Playable;
};

// The state machine's events of the frame as due-message masks: each event
// code holds the bits of the messages it makes due (none: no bit below 128).
StateMachineDueMessages DueMessagesOf(const gestalo::StateMachineOutput& output)
{
    // The seven message bits, 1 to 64, add up to 127. An event code of 133 (128 + 4 + 1) thus
    // yields 5, which is OnStateEnter and OnStateUpdate.
    constexpr uint32_t kMessageBits = 0x7F;
    auto bits = [](uint32_t event) { return event == gestalo::kNoStateEvent ? 0u : event & kMessageBits; };
    StateMachineDueMessages due;
    due.sourceMask = bits(output.m_CurrentStateEvent);
    due.destinationMask = bits(output.m_NextStateEvent);
    due.interruptedMask = bits(output.m_InterruptedStateEvent);
    due.sourceIsExitState = output.m_TransitionCompleted;
    return due;
}
} // namespace

// The mask selects which messages may be sent, and a layer of -1 stands for all layers. The result
// tells whether some script method was called.
bool Animator::FireStateMachineMessages(uint32_t mask, int32_t layer)
{
    if (!m_HasStateMachineBehaviours)
        return false;
    // Scripts may change the list; the handles tell which playables remain.
    dynamic_array<HPlayable> handles(kMemTempAlloc);
    for (AnimationPlayable* playable : m_ControllerPlayables)
        handles.push_back(playable->GetPlayableHandle());
    bool called = false;
    for (const HPlayable& handle : handles)
    {
        if (!m_Bound)
            break;
        AnimatorControllerPlayable* playable = static_cast<AnimatorControllerPlayable*>(handle.Get());
        // The workspace holds the state machine outputs read below, so a playable without one has
        // nothing to deliver.
        if (playable == nullptr || !playable->IsValid() || !playable->HasStateMachineBehaviours() || playable->GetWorkspace() == nullptr)
            continue;
        const gestalo::ControllerConstant* constant = playable->GetControllerConstant();
        if (constant == nullptr)
            continue;
        ControllerPlayableSender sender(*playable);
        AnimatorMessageTarget target(*this, *playable);
        StateMachineMessageCaller caller;
        caller.animator = GetOrCreateScriptingWrapper(this).Get();
        caller.animatorInstanceID = GetInstanceID();
        caller.controllerPlayable = handle;
        // State machines form the outer loop, so layers sharing one are served together: with
        // layers 0 and 2 on machine 0 and layer 1 on machine 1, the order is 0, 2, 1. Both loops
        // test the binding and the handle before each step, because a script may have removed
        // either.
        for (uint32_t m = 0; m < constant->m_StateMachineCount && m_Bound && handle.Get() != nullptr; ++m)
            for (uint32_t i = 0; i < constant->m_LayerCount && m_Bound && handle.Get() != nullptr; ++i)
            {
                const gestalo::LayerConstant* layerConstant = constant->m_LayerArray[i].IsNull() ? nullptr : constant->m_LayerArray[i].Get();
                if (layerConstant == nullptr || layerConstant->m_StateMachineIndex != m || (layer != -1 && int32_t(i) != layer))
                    continue;
                // Looked up anew for each layer, after the scripts of the previous one have run.
                // The masks are then copied out of the output by value, so the delivery does not
                // read from it while scripts run.
                const gestalo::StateMachineOutput* output = playable->GetWorkspace()->m_StateMachineOutputs[m];
                if (output != nullptr)
                    called |= FireDueStateMachineMessages(sender, target, caller, DueMessagesOf(*output), int32_t(i), mask);
            }
    }
    return called;
}

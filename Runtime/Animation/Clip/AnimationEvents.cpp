/*
 * Finds the clip events that a time step passes over and calls the script methods they name. A
 * sweep walks the loop passes of the step and hands each event inside it to a callback; for an
 * Animator, that callback calls the method on the scripts of its game object and then checks that
 * the sweep may go on. Arguments are picked by the type of the method's single parameter, up to a
 * complete managed event object. Script code can destroy objects or change the event list, so ids
 * and counts are saved beforehand and compared after each call.
 */
#include "Runtime/Animation/Clip/AnimationEvents.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipEventRange.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMethodNameCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Element kinds of managed types the parameter rules and the managed event's
// layout read.
constexpr uint32_t kKindInt32 = 0x08;
constexpr uint32_t kKindFloat = 0x0c;
constexpr uint32_t kKindString = 0x0e;
constexpr uint32_t kKindValueType = 0x11;
constexpr uint32_t kKindClass = 0x12;
constexpr uint32_t kKindObject = 0x1c;
// The field attribute of a static field.
constexpr uint32_t kStaticFieldFlag = 0x10;

// Takes the event's function name first and the script's class name second.
#define VELTO_ANIMATION_EVENT_PARAMETER_ERROR                                                                                              \
    "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter can only be: "       \
    "string, float, int, enum, Object and AnimationEvent."

// Reads or writes a managed field by its byte offset. T is not checked against the field, so
// callers compare the field's kind first.
template <class T> T& FieldAt(managed::Object* object, ScriptingField field)
{
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(object) + GetScriptingFieldOffset(field));
}

// A field without a type gives 0, which matches none of the kinds above, so the filling stops at
// it.
uint32_t FieldKind(ScriptingField field)
{
    ScriptingType type = GetScriptingFieldType(field);
    return type != nullptr ? GetScriptingTypeKind(type) : 0;
}

bool IsReferenceKind(uint32_t kind)
{
    return kind == kKindClass || kind == kKindObject || kind == kKindString;
}

// A reference that is unset or whose object cannot be found gives an empty managed reference.
ScriptingObjectRef ManagedObjectOfReference(const PPtr<Object>& reference)
{
    Object* object = reference.Get();
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : ScriptingObjectRef();
}

// A new managed AnimationEvent filled in the order its class declares its
// instance fields: time, function name, string, object, float, int, message
// options, source, state sender, state info, clip info. A field of another
// kind than expected ends the filling (a class that declares fewer fields
// gets fewer).
ScriptingObjectRef NewManagedAnimationEvent(ScriptingClass klass, const AnimationEvent& event, AnimationState* state,
                                            const AnimatorStateInfoRecord* stateInfo, const AnimatorClipInfoRecord* clipInfo)
{
    ScriptingObjectRef object = NewScriptingObject(klass);
    if (!object)
        return object;
    dynamic_array<ScriptingField> all(kMemTempAlloc);
    GetScriptingClassFields(klass, all);
    dynamic_array<ScriptingField> fields(kMemTempAlloc);
    // Static fields are left out so that the position in this list matches the instance order that
    // the switch below relies on; a static field declared first would otherwise shift every value
    // by one.
    for (ScriptingField field : all)
        if ((GetScriptingFieldFlags(field) & kStaticFieldFlag) == 0)
            fields.push_back(field);

    // A legacy state takes precedence over clip info; with neither, the event has no source.
    const int32_t source = state != nullptr      ? kAnimationEventSourceLegacy
                           : clipInfo != nullptr ? kAnimationEventSourceAnimator
                                                 : kAnimationEventSourceNone;
    // A legacy state's sender is its managed AnimationState.
    ScriptingObjectRef managedState = state != nullptr ? state->GetScriptingObject() : ScriptingObjectRef();

    managed::Object* target = object.Get();
    for (size_t i = 0; i < fields.size(); ++i)
    {
        ScriptingField field = fields[i];
        const uint32_t kind = FieldKind(field);
        // Fields are told apart by position, not by name. Positions that share a case hold the
        // same kind, and the inner choice picks the value. An early return hands back the object
        // with the fields filled so far.
        switch (i)
        {
        case 0:
        case 4:
            if (kind != kKindFloat)
                return object;
            FieldAt<float>(target, field) = i == 0 ? event.time : event.floatParameter;
            break;
        case 1:
        case 2:
            if (kind != kKindString)
                return object;
            FieldAt<ScriptingStringRef>(target, field) = NewScriptingStringFromUTF8Length(
                i == 1 ? event.functionName.c_str() : event.data.c_str(), i == 1 ? event.functionName.size() : event.data.size());
            break;
        case 3:
        case 8:
            if (!IsReferenceKind(kind))
                return object;
            FieldAt<ScriptingObjectRef>(target, field) = i == 3 ? ManagedObjectOfReference(event.objectReferenceParameter) : managedState;
            break;
        case 5:
        case 6:
        case 7:
            if (kind != kKindInt32)
                return object;
            FieldAt<int32_t>(target, field) = i == 5 ? event.intParameter : i == 6 ? event.messageOptions : source;
            break;
        case 9:
            if (kind != kKindValueType)
                return object;
            // Without a state record the field keeps the value it had in the new object; the clip
            // info below is treated the same way.
            if (stateInfo != nullptr)
                FieldAt<AnimatorStateInfoRecord>(target, field) = *stateInfo;
            break;
        case 10:
            if (kind != kKindValueType)
                return object;
            if (clipInfo != nullptr)
            {
                // Changed in a copy, since the caller's record is used again for later scripts and
                // events. An id whose clip is no longer loaded becomes 0.
                AnimatorClipInfoRecord info = *clipInfo;
                if (info.clipInstanceID != 0 && InstanceIDToObjectIfLoaded(info.clipInstanceID) == nullptr)
                    info.clipInstanceID = 0;
                FieldAt<AnimatorClipInfoRecord>(target, field) = info;
            }
            break;
        default:
            return object;
        }
    }
    return object;
}

// Adds the one argument the method's parameter takes (an object argument
// held in `argument` until the call is done); false when no rule fits its
// type.
bool AddEventArgument(ScriptingMethodCall& call, ScriptingMethod method, const AnimationEvent& event, AnimationState* state,
                      const AnimatorStateInfoRecord* stateInfo, const AnimatorClipInfoRecord* clipInfo, ScriptingObjectRef& argument)
{
    // The caller has already made sure that the method has exactly one parameter.
    ScriptingType type = GetScriptingMethodParameterType(method, 0);
    if (type == nullptr)
        return false;
    const uint32_t kind = GetScriptingTypeKind(type);
    ScriptingClass parameterClass = GetScriptingClassFromType(type);
    if (kind == kKindFloat)
    {
        call.AddFloat(event.floatParameter);
        return true;
    }
    // An enum parameter has its own kind and does not match here; it is handled by the last rule.
    if (kind == kKindInt32)
    {
        call.AddInt(event.intParameter);
        return true;
    }
    if (kind == kKindString)
    {
        call.AddStringUTF8(event.data.c_str());
        return true;
    }
    ScriptingClass eventClass = GetAnimationScriptingClasses().animationEvent;
    // The class must be the event class itself; a class derived from it does not match this rule.
    if (parameterClass != nullptr && eventClass != nullptr && parameterClass == eventClass)
    {
        argument = NewManagedAnimationEvent(eventClass, event, state, stateInfo, clipInfo);
        call.AddObject(argument.Get());
        return true;
    }
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingClass engineObject = core != nullptr ? core->object : nullptr;
    if (parameterClass != nullptr && engineObject != nullptr &&
        (parameterClass == engineObject || IsScriptingSubclassOf(parameterClass, engineObject)))
    {
        // An event without an object still calls the method, passing null.
        Object* object = event.objectReferenceParameter.Get();
        if (object == nullptr)
        {
            call.AddObject(nullptr);
            return true;
        }
        argument = GetOrCreateScriptingWrapper(object);
        ScriptingClass objectClass = argument ? GetScriptingObjectClass(argument.Get()) : nullptr;
        // The object must fit the declared parameter type. A texture set on an event whose method
        // takes an AudioClip does not, so it is not passed.
        if (objectClass != nullptr && (objectClass == parameterClass || IsScriptingSubclassOf(objectClass, parameterClass)))
        {
            call.AddObject(argument.Get());
            return true;
        }
        // Lets go of the wrapper that did not fit; no later rule takes an engine object, so the
        // caller reports the error.
        argument = nullptr;
    }
    if (parameterClass != nullptr && IsScriptingClassEnum(parameterClass))
    {
        call.AddInt(event.intParameter);
        return true;
    }
    return false;
}

// The pointers belong to the caller of one firing, so they are cleared after each attempt and do
// not outlive it in the clip's event list.
void ClearRunTimeFields(AnimationEvent& event)
{
    event.stateSender = nullptr;
    event.animatorStateInfo = nullptr;
    event.animatorClipInfo = nullptr;
}

// The number of loop passes a step up to `current` spans: 1 inside the first
// loop or for a clip that does not loop, else floor(current / length) + 1.
int64_t CountEventPasses(float current, float length, bool looping)
{
    // The zero test also guards the division below.
    if (current < length || length == 0.0f || !looping)
        return 1;
    // With length 1, a time of 2.5 gives 3 passes, numbered 0 to 2. A time of exactly 2 also gives
    // 3, the last one starting right at that time.
    const double passes = std::floor(double(current) / double(length)) + 1.0;
    // Written as a negation so that NaN ends here too. A negative length can also give less than
    // 1, and then no pass is walked.
    if (!(passes >= 1.0))
        return 0;
    // Capped before the cast, because a double beyond the range of int64_t has no defined
    // conversion.
    return passes > double(INT64_MAX / 2) ? INT64_MAX / 2 : int64_t(passes);
}

// Limits the work of one step: when there are more passes than the maximum, just the latest ones
// are walked and the earlier ones are dropped.
int64_t FirstEventPass(int64_t passes)
{
    return passes > kMaxAnimationEventPasses ? passes - kMaxAnimationEventPasses : 0;
}
} // namespace

// Calls the event's method on each script of the game object that has it. The result is false only
// when there is no active game object; a missing method or a wrong parameter still gives true.
bool FireAnimationEvent(AnimationEvent& event, Component& component, AnimationState* state, const AnimatorStateInfoRecord* stateInfo,
                        const AnimatorClipInfoRecord* clipInfo)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    // Kept because the pointer alone cannot tell, after a call, whether the object still exists.
    const InstanceID gameObjectID = gameObject->GetInstanceID();
    // The count is read again on each turn, since a called method may add or remove components.
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& candidate = gameObject->GetComponentAtIndex(i);
        if (!candidate.IsDerivedFrom(TypeOf<MonoBehaviour>()))
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(candidate);
        ScriptingClass klass = behaviour.GetClass();
        // A script without a class, or without a method of this name, is passed over silently.
        ScriptingMethod method = klass != nullptr ? FindMethodCached(klass, event.functionName.c_str()) : nullptr;
        if (method == nullptr)
            continue;
        ScriptingObjectRef instance = behaviour.GetInstance();
        if (!instance)
            continue;

        event.stateSender = state;
        event.animatorStateInfo = stateInfo;
        event.animatorClipInfo = clipInfo;
        ScriptingMethodCall call(instance.Get(), method);
        call.instanceID = behaviour.GetInstanceID();
        const int parameterCount = GetScriptingMethodParameterCount(method);
        ScriptingObjectRef argument;
        // Two or more parameters never fit. With one, AddEventArgument has added it to the call by
        // the time this is true.
        const bool argumentFits =
            parameterCount == 0 || (parameterCount == 1 && AddEventArgument(call, method, event, state, stateInfo, clipInfo, argument));
        if (!argumentFits)
        {
            // The error concerns this script alone; the walk goes on to the next component.
            const core::string className = behaviour.GetMonoBehaviourReference().GetScriptClassName();
            ErrorStringObject(Format(VELTO_ANIMATION_EVENT_PARAMETER_ERROR, event.functionName.c_str(), className.c_str()).c_str(),
                              behaviour.GetInstanceID());
            ClearRunTimeFields(event);
            continue;
        }
        ScriptingObjectRef result;
        {
            // Immediate destruction is disallowed just while the method runs. The inner block ends
            // the restriction before a coroutine is started.
            ExecutionRestrictionsScope restrictions(kDisallowImmediateDestruction);
            result = call.Invoke();
        }
        // A method that returns an enumerator is meant as a coroutine, so its result is started on
        // the script that was called.
        if (result && ScriptMethodReturnsEnumerator(method))
            StartCoroutineIfEnumerator(behaviour, method, result.Get());
        ClearRunTimeFields(event);
        // A method that destroyed the game object ends the walk.
        if (InstanceIDToObjectIfLoaded(gameObjectID) != gameObject)
            break;
    }
    return true;
}

// Forward, a step covers times after previous up to and including current; backward, from current
// up to but not including previous. Neighbouring steps in one direction therefore share an edge
// without firing twice: an event at 0.5 fires in the step from 0 to 0.5 and not in the one from
// 0.5 to 1.
void SweepAnimationEvents(dynamic_array<AnimationEvent>& events, const AnimationEventStep& step, AnimationEventFire fire, void* userData)
{
    const float current = step.currentTime;
    const float previous = step.previousTime;
    if (events.empty() || current == previous)
        return;
    // A time that is not finite would count endless (or undefined) passes.
    if (!std::isfinite(current) || !std::isfinite(previous))
        return;
    const float length = step.length;
    const size_t count = events.size();

    if (previous < current)
    {
        // Time that moves forward under a negative speed fires nothing. The sign bit is tested, so
        // negative zero counts as negative.
        if (std::signbit(step.speed))
            return;
        const int64_t passes = CountEventPasses(current, length, step.looping);
        // Passes are counted from the start of the clip, not from the previous time. With length
        // 1, a looping step from 0.9 to 1.2 and events at 0.1 and 0.95, pass 0 fires the one at
        // 0.95 and pass 1 the one at 1.1.
        for (int64_t pass = FirstEventPass(passes); pass < passes; ++pass)
        {
            const float offset = length * float(pass);
            // In the last of several passes, events at time 0 are held back unless the step is
            // flagged as a loop start. With length 1 and current 2, such an event would fall
            // exactly on 2.
            const bool skipZero = pass == passes - 1 && passes >= 2 && !step.loopStart;
            for (size_t i = 0; i < count; ++i)
            {
                if (skipZero && events[i].time == 0.0f)
                    continue;
                const float time = offset + events[i].time;
                // When the callback returns false, the sweep must leave at once: the event list
                // may have changed or be gone, so it is not read again.
                if (previous < time && time <= current && !fire(events[i], userData))
                    return;
                // Relies on the events being sorted by time: once one lies past the current time,
                // so do the rest of this pass.
                if (time > current)
                    break;
            }
        }
        return;
    }

    // Backward: the passes as the forward direction counts them, the latest
    // first, each walked from its last event to its first.
    const int64_t passes = CountEventPasses(current, length, step.looping);
    const int64_t first = FirstEventPass(passes);
    for (int64_t pass = passes - 1; pass >= first; --pass)
    {
        const float offset = length * float(pass);
        for (size_t i = count; i-- > 0;)
        {
            const float time = offset + events[i].time;
            // Going back from 0.9 to 0.2, an event at 0.5 fires. One at 0.9 does not, as it lies
            // on the excluded edge.
            if (current <= time && time < previous && !fire(events[i], userData))
                return;
            // Walking down through sorted times, everything before this event is earlier still.
            if (time <= current)
                break;
        }
    }
}

namespace
{
// What the callback needs, passed through the sweep's untyped pointer. The ids and the event count
// are taken before any script runs, as the state to compare with afterwards.
struct AnimatorEventTarget
{
    AnimationClip* clip;
    InstanceID clipID;
    size_t eventCount;
    Component* animator;
    InstanceID animatorID;
    const AnimatorStateInfoRecord* stateInfo;
    AnimatorClipInfoRecord clipInfo;
};

// A method may destroy the clip or the Animator, or change the clip's
// events: the sweep stops there.
bool FireForAnimator(AnimationEvent& event, void* userData)
{
    auto& target = *static_cast<AnimatorEventTarget*>(userData);
    FireAnimationEvent(event, *target.animator, nullptr, target.stateInfo, &target.clipInfo);
    // The order matters: the clip is looked up by id before its events are read, so a destroyed
    // clip is not touched. The pointer comparison also rejects a different object found under the
    // same id.
    return InstanceIDToObjectIfLoaded(target.clipID) == target.clip && InstanceIDToObjectIfLoaded(target.animatorID) == target.animator &&
           target.clip->GetEvents().size() == target.eventCount;
}
} // namespace

// Describes an Animator's time range as a step and sweeps this clip's events over it. An empty
// range or a clip without events does nothing.
void AnimationClip::FireAnimationEvents(const AnimationClipEventRange& range, Component& animator)
{
    if (m_Events.empty() || range.endTime == range.startTime)
        return;
    AnimationEventStep step;
    step.previousTime = range.startTime;
    step.currentTime = range.endTime;
    step.speed = range.effectiveSpeed;
    // The range's loopEnd flag is what lets events at time 0 fire in the last pass of a looping
    // step.
    step.loopStart = range.loopEnd;
    step.length = GetAverageDuration();
    step.looping = IsLooping();
    // Lives on the stack, which is enough because the sweep calls back before it returns. It
    // points to the range's state info but holds its own copy of the clip id and weight.
    AnimatorEventTarget target{this,
                               GetInstanceID(),
                               m_Events.size(),
                               &animator,
                               animator.GetInstanceID(),
                               &range.stateInfo,
                               {range.clipInstanceID, range.weight}};
    SweepAnimationEvents(m_Events, step, &FireForAnimator, &target);
}

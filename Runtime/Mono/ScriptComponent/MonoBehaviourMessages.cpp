/*
 * Delivers messages to script components along two paths. A message sent by name walks a game
 * object's components, looks the method up in the class of each script instance and calls it with
 * one managed value; the broadcast form repeats this down the transform hierarchy. An engine
 * message arrives as a number with typed data, finds its method by index on the behaviour and has
 * the data turned into a managed argument first. Both paths end in the same step, which starts a
 * coroutine when the method returns an enumerator. Called script code can destroy objects, so the
 * walks keep instance IDs and look them up again after a call.
 */
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedAttributeCaches.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/Coroutine.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Mono/ScriptMethodCallByName.h"
#include "Runtime/Mono/ScriptMethodNameCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The guard value of "Awake", consistency checks and "OnValidate".
constexpr uint32_t kMessageGuardAwakeOrValidate = 4;

// The argument of an engine message by the data's type; false when the
// method cannot take it (logged).
bool AddEngineMessageArgument(ScriptingMethodCall& call, ScriptingObjectRef& keepAlive, MessageData& data, ScriptingMethod method,
                              const MonoBehaviour& behaviour)
{
    const Type* type = data.type;
    // A message without data adds no argument and still counts as success, so the method is called
    // bare.
    if (type == nullptr)
        return true;
    if (type == TypeOf<int>())
        call.AddInt(data.intValue);
    else if (type == TypeOf<float>())
        call.AddFloat(data.floatValue);
    else if (type == TypeOf<bool>())
        call.AddBool(data.boolValue);
    else if (type == TypeOf<Collision>() || type == TypeOf<Collision2D>())
    {
        const ScriptComponentModules& modules = GetScriptComponentModules();
        // An empty slot gives the method a null argument; the call is not refused.
        auto convert = type == TypeOf<Collision>() ? modules.collisionToManaged : modules.collision2DToManaged;
        // The reference belongs to the caller and so lasts through the invocation. One local to
        // this function would end before the method runs.
        keepAlive = convert != nullptr ? convert(data.pointer) : nullptr;
        call.AddObject(keepAlive.Get());
    }
    else if (type == TypeOf<MonoObject>())
    {
        ScriptingObjectPtr value = static_cast<ScriptingObjectPtr>(data.pointer);
        // A null value has no class to compare, and a method without parameters has its argument
        // trimmed before the call, so neither is checked.
        if (value != nullptr && GetScriptingMethodParameterCount(method) > 0)
        {
            ScriptingClass parameterClass = GetScriptingClassFromType(GetScriptingMethodParameterType(method, 0));
            ScriptingClass valueClass = GetScriptingObjectClass(value);
            // A base class or an implemented interface as the declared parameter type is enough to
            // accept the value.
            if (parameterClass != nullptr && !valueClass->HasParent(parameterClass) && !valueClass->Implements(parameterClass))
            {
                ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.", GetScriptingMethodName(method),
                                         GetScriptingClassName(parameterClass), GetScriptingClassName(valueClass))
                                      .c_str(),
                                  behaviour.GetInstanceID());
                return false;
            }
        }
        call.AddObject(value);
    }
    else
    {
        // The remaining types are taken to be native objects. The cast checks nothing, so a data
        // type that is not an Object needs its own branch above.
        keepAlive = GetOrCreateScriptingWrapper(static_cast<Object*>(data.pointer));
        call.AddObject(keepAlive.Get());
    }
    return true;
}
} // namespace

Coroutine* StartCoroutineIfEnumerator(MonoBehaviour& behaviour, ScriptingMethod method, ScriptingObjectPtr returned)
{
    if (method == nullptr || returned == nullptr || !ScriptMethodReturnsEnumerator(method))
        return nullptr;
    Coroutine* record = nullptr;
    StartBehaviourCoroutine(behaviour, returned, method, &record);
    return record;
}

// Null is returned for a missing instance, for an exception and for a method that starts no
// coroutine, so it does not tell failure from an ordinary call. An exception is logged against the
// behaviour and goes no further, which lets SendScriptMessage carry on with the next component.
Coroutine* CallMethodAndStartCoroutine(MonoBehaviour& behaviour, ScriptingMethod method, ScriptingObjectPtr value)
{
    ScriptingObjectRef instance = behaviour.GetInstance();
    if (instance == nullptr)
        return nullptr;
    ScriptingExceptionRef exception;
    ScriptingObjectRef result = CallScriptMethodByName(instance.Get(), method, value, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception.Get(), behaviour.GetInstanceID(), nullptr, true);
        return nullptr;
    }
    return result != nullptr ? StartCoroutineIfEnumerator(behaviour, method, result.Get()) : nullptr;
}

// True means that a receiver was found, even if its method threw. The guard check only warns; the
// message is still sent.
bool SendScriptMessage(GameObject& gameObject, const char* name, ScriptingObjectPtr value)
{
    if (!gameObject.IsActive())
        return false;
    if (GetMessageGuardFlags() == kMessageGuardAwakeOrValidate)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    bool found = false;
    // Receivers may add or remove components: the list is read again by
    // index, and the walk ends with the game object.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        ScriptingObjectRef instance = behaviour.GetInstance();
        if (instance == nullptr)
            continue;
        ScriptingMethod method = FindMethodCached(GetScriptingObjectClass(instance.Get()), name);
        if (method == nullptr)
            continue;
        found = true;
        CallMethodAndStartCoroutine(behaviour, method, value);
        // The address is only compared, not followed, because the object may be gone. The ID had
        // to be read before the first call for the same reason.
        if (InstanceIDToObjectIfLoaded(gameObjectID) != &gameObject)
            return true;
    }
    return found;
}

// Goes depth first, the object before its children. An inactive object receives nothing itself,
// but its children are still visited and each is tested by its own active state.
bool BroadcastScriptMessage(GameObject& gameObject, const char* name, ScriptingObjectPtr value)
{
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    bool found = SendScriptMessage(gameObject, name, value);
    if (InstanceIDToObjectIfLoaded(gameObjectID) != &gameObject)
        return found;
    Transform* transform = gameObject.GetTransformPtr();
    if (transform == nullptr)
        return found;
    // The IDs are copied before a child is called, since receivers may change the hierarchy. A
    // child destroyed meanwhile is skipped, and one attached to this transform meanwhile is not
    // reached.
    dynamic_array<InstanceID> children(kMemTempAlloc);
    for (Transform* child : transform->GetChildren())
        children.push_back(child->GetGameObjectInstanceID());
    for (InstanceID id : children)
    {
        Object* child = InstanceIDToObjectIfLoaded(id);
        // The compound assignment makes the call even when a receiver was already found; a
        // short-circuit "or" would stop the broadcast at the first one.
        if (child != nullptr && child->IsDerivedFrom<GameObject>())
            found |= BroadcastScriptMessage(*static_cast<GameObject*>(child), name, value);
    }
    return found;
}

// The object must be a MonoBehaviour, as the cast is unchecked.
void DispatchEngineMessage(Object& object, int32_t messageID, MessageData& data)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    const ManagedMonoBehaviourRef& reference = behaviour.GetMonoBehaviourReference();
    if (reference.IsStateMachineBehaviour())
        return;
    ScriptingObjectRef instance = behaviour.GetInstance();
    // Engine messages follow the built-in script messages in the index range, so message 0 sits at
    // index kBuiltinScriptMessageCount and message 3 three places later.
    ScriptingMethod method = behaviour.GetMethod(kBuiltinScriptMessageCount + messageID);
    if (instance == nullptr || method == nullptr)
        return;
    const uint64_t options = GetMessageHandler().GetMessageRegistry().GetMessage(messageID).options;
    // A disabled behaviour still receives a message unless the message's options forbid it.
    if (!behaviour.GetEnabled() && (options & MessageIdentifier::kDontSendToDisabled) != 0)
        return;

    ScriptingMethodCall call(instance.Get(), method);
    call.instanceID = behaviour.GetInstanceID();
    ScriptingObjectRef argument;
    if (!AddEngineMessageArgument(call, argument, data, method, behaviour))
        return;
    // A receiver declared without the parameter is called without it.
    call.TrimArgumentsToParameters();
    ScriptingExceptionRef exception;
    ScriptingObjectRef result = call.Invoke(&exception);
    if (exception == nullptr && result != nullptr)
        StartCoroutineIfEnumerator(behaviour, method, result.Get());
}

// Leaves out the enabled state, which DispatchEngineMessage tests itself, so true does not promise
// that the method will run.
bool CanDispatchEngineMessage(Object& object, int32_t messageID)
{
    const MonoBehaviour& behaviour = static_cast<const MonoBehaviour&>(object);
    return !behaviour.GetMonoBehaviourReference().IsInstanceMissing(behaviour) && behaviour.GetMethod(kBuiltinScriptMessageCount + messageID) != nullptr;
}

void GetRequiredComponentClasses(ScriptingClass klass, dynamic_array<ScriptingClass>& out)
{
    GetRequiredComponents(klass, out);
}

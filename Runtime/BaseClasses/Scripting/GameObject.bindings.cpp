/*
 * Turns managed calls on components and game objects into native ones: it resolves the receiver
 * strictly, converts strings, hands the work to the query, messaging, tag or creation code and
 * wraps native results in their managed shells. Most component calls step to the owning game
 * object first and then use the same helpers as the game object calls. Searches by type fill a
 * ComponentQuery or, on the fast paths, write straight into the caller's slot. Tag searches turn
 * the name into a number first. Nothing is kept between calls.
 */
#include "Runtime/BaseClasses/Scripting/GameObject.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BindingSupport/ComponentQuery.h"
#include "Runtime/BindingSupport/ScriptingBindingHelpers.h"
#include "Runtime/BindingSupport/ScriptingObjectLookup.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A component without a game object raises the same empty exception as a missing receiver, so
// callers get a reference they need not check.
GameObject& GameObjectOfComponentOrThrow(ScriptingObjectPtr self)
{
    Component* component = ScriptingObjectToNativeOrThrow<Component>(&self);
    GameObject* gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseEmptyNullReferenceException();
    return *gameObject;
}

// Keeps a null result null, so that GetOrCreateScriptingWrapper is reached only with a real
// object.
ScriptingObjectRef ShellOrNull(Object* native)
{
    return native != nullptr ? GetOrCreateScriptingWrapper(native) : nullptr;
}

// The first component is the Transform.
ScriptingObjectRef FirstComponentShell(GameObject& gameObject)
{
    // The count is checked first because index 0 exists only when there is at least one component;
    // an empty game object gives null.
    return gameObject.GetComponentCount() != 0 ? GetOrCreateScriptingWrapper(&gameObject.GetComponentAtIndex(0)) : nullptr;
}

// The fast paths' result slot is the reference just before the address.
ScriptingObjectRef& ResultSlotBefore(intptr_t slotEnd)
{
    // Steps back by one reference: with 8-byte references, a slot end of 0x1008 names the slot at
    // 0x1000.
    return *(reinterpret_cast<ScriptingObjectRef*>(slotEnd) - 1);
}

// The shared query of the calls that want one component; they differ only in whether they recurse,
// in which direction, and whether inactive objects count.
ScriptingObjectRef FindSingle(GameObject& gameObject, ScriptingObjectPtr type, bool recursive, bool includeInactive, int32_t direction)
{
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = type;
    query.recursive = recursive ? 1 : 0;
    query.single = 1;
    query.includeInactive = includeInactive ? 1 : 0;
    query.direction = direction;
    query.typedResult = 1;
    return FindComponentsByManagedTypeOrRaise(query);
}

ScriptingArrayRef ArrayOfGameObjects(const dynamic_array<GameObject*>& gameObjects)
{
    // The length is fixed up front and element i is the shell of gameObjects[i], so the order of
    // the list is kept. An empty list asks for an array of length 0, not for null.
    ScriptingArrayRef array = NewScriptingArray(GetCoreScriptingClasses().gameObject, sizeof(void*), static_cast<int32_t>(gameObjects.size()));
    for (size_t i = 0; i < gameObjects.size(); ++i)
        SetScriptingArrayElementPtr(array.Get(), static_cast<int32_t>(i), GetOrCreateScriptingWrapper(gameObjects[i]).Get());
    return array;
}

// Exceptions made here are raised once the converted tag text is gone.
int32_t TagNumberOrRaise(ScriptingStringPtr tag)
{
    ScriptingExceptionRef exception;
    int32_t number;
    {
        const core::string name = ScriptingStringToString(tag);
        // A failure is collected in `exception` rather than raised here, because `name` is still
        // alive inside this scope.
        number = TagNameToNumber(name, &exception);
    }
    // The number is handed out only when no exception was set, so callers never have to test it
    // for failure.
    if (exception)
        RaiseManagedException(exception.Get());
    return number;
}
} // namespace

// ---- VeltoEngine.Component ----

ScriptingObjectRef Component_get_transform(ScriptingObjectPtr self)
{
    Component* component = ScriptingObjectToNativeOrThrow<Component>(&self);
    GameObject* gameObject = component->GetGameObjectPtr();
    // Tested here rather than through GameObjectOfComponentOrThrow, because a detached component
    // gets an explanatory message in this call instead of the empty exception.
    if (gameObject == nullptr)
        RaiseEngineException("The component is not attached to any game object!");
    return FirstComponentShell(*gameObject);
}

// A detached component answers null here; only a missing receiver raises.
ScriptingObjectRef Component_get_gameObject(ScriptingObjectPtr self)
{
    return ShellOrNull(ScriptingObjectToNativeOrThrow<Component>(&self)->GetGameObjectPtr());
}

void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, intptr_t slotEnd)
{
    Component* component = ScriptingObjectToNativeOrThrow<Component>(&self);
    ScriptingObjectRef& slot = ResultSlotBefore(slotEnd);
    GameObject* gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        // Cleared before raising, so that the caller's slot does not keep an older reference after
        // the failure.
        slot = nullptr;
        RaiseEmptyNullReferenceException();
    }
    StoreComponentByManagedType(*gameObject, type, slot);
}

ScriptingObjectRef Component_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr typeName)
{
    GameObject& gameObject = GameObjectOfComponentOrThrow(self);
    // The converted string is a temporary that lives to the end of this full expression, so the
    // character pointer stays valid throughout the lookup.
    return GetComponentByTypeName(gameObject, ScriptingStringToString(typeName).c_str());
}

// The components are delivered through `resultList`, so the query's return value is dropped.
// Inactive ones are asked for as well; fields not set here keep the defaults of ComponentQuery.
void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr resultList)
{
    ComponentQuery query;
    query.gameObject = &GameObjectOfComponentOrThrow(self);
    query.type = type;
    query.resultList = resultList;
    query.includeInactive = 1;
    FindComponentsByManagedTypeOrRaise(query);
}

void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t)
{
    // The receiver is resolved before the method name is converted, so a bad receiver raises with
    // no string alive.
    GameObject& gameObject = GameObjectOfComponentOrThrow(self);
    SendScriptMessage(gameObject, ScriptingStringToString(methodName).c_str(), value);
}

// ---- VeltoEngine.GameObject ----

ScriptingObjectRef GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Not recursive, so the search stays on this game object, and inactive is allowed so that an
    // inactive object can still find its own components.
    return FindSingle(*ScriptingObjectToNativeOrThrow<GameObject>(&self), type, false, true, ComponentQuery::kChildren);
}

void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, intptr_t slotEnd)
{
    GameObject* gameObject = ScriptingObjectToNativeOrThrow<GameObject>(&self);
    // The lookup writes the slot itself, so there is nothing to return.
    StoreComponentByManagedType(*gameObject, type, ResultSlotBefore(slotEnd));
}

ScriptingObjectRef GameObject_GetComponentByName(ScriptingObjectPtr self, ScriptingStringPtr typeName)
{
    GameObject* gameObject = ScriptingObjectToNativeOrThrow<GameObject>(&self);
    return GetComponentByTypeName(*gameObject, ScriptingStringToString(typeName).c_str());
}

ScriptingObjectRef GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, bool includeInactive)
{
    // Here the caller chooses whether inactive objects count; the search for parents below offers
    // no such choice.
    return FindSingle(*ScriptingObjectToNativeOrThrow<GameObject>(&self), type, true, includeInactive, ComponentQuery::kChildren);
}

ScriptingObjectRef GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Runs the same recursive query upwards, with inactive objects always left out.
    return FindSingle(*ScriptingObjectToNativeOrThrow<GameObject>(&self), type, true, false, ComponentQuery::kParents);
}

// Passes every choice of the caller on to one query: the four flags become 0 or 1 fields, except
// `parents`, which picks the direction. `single` is left at its default, unlike in FindSingle.
ScriptingArrayRef GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool typedResult, bool recursive,
                                                   bool includeInactive, bool parents, ScriptingObjectPtr resultList)
{
    ComponentQuery query;
    query.gameObject = ScriptingObjectToNativeOrThrow<GameObject>(&self);
    query.type = type;
    query.resultList = resultList;
    query.recursive = recursive ? 1 : 0;
    query.includeInactive = includeInactive ? 1 : 0;
    query.direction = parents ? ComponentQuery::kParents : ComponentQuery::kChildren;
    query.typedResult = typedResult ? 1 : 0;
    ScriptingObjectRef found = FindComponentsByManagedTypeOrRaise(query);
    // The query returns a general object reference for single and multiple searches alike; here it
    // is viewed as the array it holds.
    return ScriptingArrayRef::FromObject(found.GetObject());
}

ScriptingObjectRef GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return AddComponentWithTypeFromScripting(*ScriptingObjectToNativeOrThrow<GameObject>(&self), type);
}

ScriptingObjectRef GameObject_get_transform(ScriptingObjectPtr self)
{
    return FirstComponentShell(*ScriptingObjectToNativeOrThrow<GameObject>(&self));
}

int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<GameObject>(&self)->GetLayer();
}

void GameObject_set_layer(ScriptingObjectPtr self, int32_t layer)
{
    // The cast makes a negative layer a huge one: -1 arrives in SetLayer as 4294967295.
    ScriptingObjectToNativeOrThrow<GameObject>(&self)->SetLayer(static_cast<uint32_t>(layer));
}

void GameObject_SetActive(ScriptingObjectPtr self, bool value)
{
    ScriptingObjectToNativeOrThrow<GameObject>(&self)->SetActive(value);
}

bool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<GameObject>(&self)->IsSelfActive();
}

bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<GameObject>(&self)->IsActive();
}

ScriptingStringRef GameObject_get_tag(ScriptingObjectPtr self)
{
    GameObject* gameObject = ScriptingObjectToNativeOrThrow<GameObject>(&self);
    // Stays null when there is no tag manager or when the tag has no name; both cases end in the
    // exception below.
    ScriptingStringRef name;
    {
        // The inner scope destroys the native text before anything is raised.
        const TagManager* tags = GetTagManager();
        const core::string text = tags != nullptr ? tags->TagToName(gameObject->GetTag()) : core::string();
        if (!text.empty())
            name = NewScriptingStringFromUTF8(text.c_str());
    }
    if (!name)
        RaiseEngineException("GameObject has undefined tag!");
    return name;
}

ScriptingObjectRef GameObject_FindGameObjectWithTag(ScriptingStringPtr tag)
{
    // An unknown tag raises, while a known tag that no object carries gives null.
    return ShellOrNull(FindGameObjectWithTagNumber(TagNumberOrRaise(tag)));
}

ScriptingArrayRef GameObject_FindGameObjectsWithTag(ScriptingStringPtr tag)
{
    // Resolved before the temporary list is made, so a bad tag raises while no list is alive.
    const int32_t number = TagNumberOrRaise(tag);
    dynamic_array<GameObject*> found(kMemTempAlloc);
    FindGameObjectsWithTagNumber(number, found);
    return ArrayOfGameObjects(found);
}

void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t)
{
    GameObject* gameObject = ScriptingObjectToNativeOrThrow<GameObject>(&self);
    SendScriptMessage(*gameObject, ScriptingStringToString(methodName).c_str(), value);
}

void GameObject_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t)
{
    GameObject* gameObject = ScriptingObjectToNativeOrThrow<GameObject>(&self);
    // Differs from GameObject_SendMessage only in the function that delivers the message.
    BroadcastScriptMessage(*gameObject, ScriptingStringToString(methodName).c_str(), value);
}

void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GameObject* gameObject;
    {
        const core::string text = ScriptingStringToString(name);
        // A null name is passed on as null, not as "", so the creation code can tell an unnamed
        // object from one given an empty name.
        gameObject = CreateGameObjectFromScripting(name != nullptr ? text.c_str() : nullptr);
    }
    // The new object is tied to the shell that managed code already holds, instead of getting
    // another one. Without a shell the game object is still created.
    if (self != nullptr)
        BindScriptingWrapper(self, gameObject);
}

ScriptingObjectRef GameObject_Find(ScriptingStringPtr path)
{
    Transform* found = FindActiveTransformWithPath(ScriptingStringToString(path).c_str());
    // The path search yields a Transform, so the answer is the shell of its game object; null when
    // nothing matched.
    return found != nullptr ? ShellOrNull(found->GetGameObjectPtr()) : nullptr;
}

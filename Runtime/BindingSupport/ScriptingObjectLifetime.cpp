/*
 * Destroys, unloads, finds, creates and describes engine objects for managed callers. Destruction
 * passes through one shared hide-flag check, and the delayed form first silences behaviours when
 * there is no delay to wait for. A search collects native objects by engine type, filters them by
 * mode, then wraps the rest and filters again by managed class. Scriptable objects are made as a
 * native MonoBehaviour bound to a managed instance; the binding has to succeed before reset and
 * awake run, and a host whose binding fails is destroyed again.
 */
#include "Runtime/BindingSupport/ScriptingObjectLifetime.h"

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{

// Objects a search collects before the buffer moves off the stack.
constexpr size_t kFindObjectsStackCapacity = 250;

void DisableBehavioursOfGameObject(GameObject& gameObject)
{
    // The count is read again on each pass, so the index stays in range should disabling a
    // behaviour change the component list.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.IsDerivedFrom<Behaviour>())
            static_cast<Behaviour&>(component).SetEnabled(false);
    }
}

// No script message of an object destroyed this frame runs in the rest of
// it: the object's behaviours, and those one level down, stop at once.
void DisableBehavioursBeforeDestroy(Object& object)
{
    if (object.IsDerivedFrom<Behaviour>())
    {
        // A lone behaviour is disabled by itself; the other components of its game object are not
        // touched here.
        static_cast<Behaviour&>(object).SetEnabled(false);
        return;
    }
    if (!object.IsDerivedFrom<GameObject>())
        return;
    GameObject& gameObject = static_cast<GameObject&>(object);
    DisableBehavioursOfGameObject(gameObject);
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    // Deeper descendants are left as they are: for A with child B and grandchild C, only the
    // behaviours on A and B are disabled.
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (child != nullptr)
            DisableBehavioursOfGameObject(*child);
    }
}

// A script component whose script is a scriptable object: it lives outside
// any scene and any game object.
bool HostsScriptableObject(Object& object)
{
    return object.IsDerivedFrom<MonoBehaviour>() &&
           static_cast<MonoBehaviour&>(object).GetMonoBehaviourReference().GetScriptKind() == kScriptKindScriptableObject;
}

// Decides whether a search in the given mode keeps the object. In mode 1 a hidden object is
// dropped first, then an asset, then an inactive game object or a component of one; whatever
// passes all tests is kept.
bool KeptByFindMode(Object& object, int32_t mode)
{
    if (mode != kFindObjectsIncludingHidden && (object.GetHideFlags() & kHideFlagsKeepOnSceneLoad) != 0)
        return false;
    // Modes 0 and 2 are finished here; 2 has skipped the hide-flag test as well.
    if (mode != kFindObjectsInLoadedScenes)
        return true;
    if (object.IsPersistent())
        return false;
    if (object.IsDerivedFrom<GameObject>())
        return static_cast<GameObject&>(object).IsActive();
    // Must precede the component test: a scriptable object's host is a component without a game
    // object and would be dropped there.
    if (HostsScriptableObject(object))
        return true;
    if (object.IsDerivedFrom<Component>())
    {
        GameObject* owner = static_cast<Component&>(object).GetGameObjectPtr();
        return owner != nullptr && owner->IsActive();
    }
    return true;
}
} // namespace

bool CanDestroyObjectNow(Object* object)
{
    // Null passes, so callers do their own null test before using the object.
    if (object == nullptr || (object->GetHideFlags() & kHideFlagsNotDestroyable) == 0)
        return true;
    ErrorStringObject(Format("Destroying object \"%s\" is not allowed at this time.", object->GetName()).c_str(), object->GetInstanceID());
    return false;
}

void DestroyObjectFromScript(InstanceID instanceID, float delay)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want to "
                    "destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = PPtrBase::Resolve(instanceID);
    if (object == nullptr)
        return;
    // With a positive delay, such as 2, the behaviours stay enabled while the object waits for its
    // destruction.
    if (delay <= 0.0f)
        DisableBehavioursBeforeDestroy(*object);
    if (!CanDestroyObjectNow(object))
        return;
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectImmediateFromScript(Object* object)
{
    if (object == nullptr || !CanDestroyObjectNow(object))
        return;
    DestroyObjectChecked(object);
}

void UnloadAssetFromScript(Object* object)
{
    if (object == nullptr)
        return;
    if (!object->IsPersistent())
    {
        ErrorStringObject("UnloadAsset can only be used on assets;", object->GetInstanceID());
        return;
    }
    // No asset-bundle module is built, so nothing here is an asset bundle.
    if (object->IsDerivedFrom<GameObject>() || (object->IsDerivedFrom<Component>() && !HostsScriptableObject(*object)))
    {
        ErrorStringObject(
            "UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or AssetBundles",
            object->GetInstanceID());
        return;
    }
    // A scriptable object hears of it first ("OnDisable").
    if (SerializableManagedRef* reference = GetManagedReferenceOfObject(object))
        reference->CheckInstance(*object);
    // Taken only after the managed side was told, and held until return because UnloadObjectLocked
    // runs under it.
    ObjectRegistryLock lock;
    UnloadObjectLocked(object);
}

ScriptingArrayRef FindAllObjectsOfTypeFromScript(ScriptingObjectPtr systemType, int32_t mode)
{
    ScriptingClass klass = systemType != nullptr ? GetScriptingClassFromTypeObject(systemType) : nullptr;
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const Type* type = FindEngineTypeOfManagedClass(klass);
    if (type == nullptr)
    {
        ErrorString(
            Format("FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is %s.", GetScriptingClassName(klass))
                .c_str());
        return nullptr;
    }

    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindAllObjectsOfType(type, found, true);
    // Most searches find a handful: their pointers stay on the stack.
    Object* stackBuffer[kFindObjectsStackCapacity];
    dynamic_array<Object*> heapBuffer(kMemTempAlloc);
    Object** kept = stackBuffer;
    // Sized by the objects found, not by those kept, so the filter below cannot overrun: 249 stay
    // on the stack, 250 already move to the heap.
    if (found.size() >= kFindObjectsStackCapacity)
    {
        heapBuffer.resize_uninitialized(found.size());
        kept = heapBuffer.data();
    }
    size_t keptCount = 0;
    for (Object* object : found)
        if (KeptByFindMode(*object, mode))
            kept[keptCount++] = object;

    // Wrappers are collected first because the managed array needs its final length when it is
    // made.
    dynamic_array<ScriptingObjectRef> wrappers(kMemTempAlloc);
    for (size_t i = 0; i < keptCount; ++i)
    {
        ScriptingObjectRef wrapper = GetOrCreateScriptingWrapper(kept[i]);
        // The engine type can be broader than the requested class, so each wrapper's own class is
        // compared too; an object without a wrapper is left out.
        if (wrapper && ScriptingClassHasParent(GetScriptingObjectClass(wrapper.Get()), klass))
            wrappers.push_back(wrapper);
    }
    ScriptingArrayRef result = NewScriptingArray(klass, sizeof(void*), static_cast<int32_t>(wrappers.size()));
    for (size_t i = 0; i < wrappers.size(); ++i)
        SetScriptingArrayElementPtr(result.Get(), static_cast<int32_t>(i), wrappers[i].Get());
    return result;
}

void ResetAndAwakeCreatedObject(Object& object, bool awake)
{
    object.Reset();
    object.ResetExtra();
    if (awake)
        object.AwakeAfterLoad(kAwakeCreatedFromCode);
}

ScriptingObjectRef CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool resetAndAwake)
{
    ScriptingClass klass = systemType != nullptr ? GetScriptingClassFromTypeObject(systemType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* host = CreateObjectFromCode<MonoBehaviour>(kMemBaseObject);
    // Passing no instance here asks the binding to make one; GetInstance below tells whether it
    // did.
    host->GetMonoBehaviourReference().SetScriptByClass(*host, klass, nullptr);
    ScriptingObjectRef instance = host->GetInstance();
    if (!instance)
    {
        // The refusal is logged; a native object no managed code can reach
        // would only linger.
        DestroyObjectImmediate(host);
        return nullptr;
    }
    // Runs only now that an instance is bound, so the script's reset and awake have an object to
    // run on.
    if (resetAndAwake)
        ResetAndAwakeCreatedObject(*host, true);
    return instance;
}

void CreateScriptableObjectFromManaged(ScriptingObjectPtr instance)
{
    // A cached native pointer means a host already exists; going on would bind a second one to the
    // same instance.
    if (instance == nullptr || GetCachedNativePointer(instance) != nullptr)
        return;
    ScriptingClass klass = GetScriptingObjectClass(instance);
    const char* nameSpace = GetScriptingClassNamespace(klass);
    // The formatting below reads the first character, so null becomes empty text. Class Data in
    // namespace Game gives "Game.Data"; without a namespace it is just "Data".
    if (nameSpace == nullptr)
        nameSpace = "";
    const char* name = GetScriptingClassName(klass);
    WarningString(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.", nameSpace,
                         nameSpace[0] != '\0' ? "." : "", name, name)
                      .c_str());
    MonoBehaviour* host = CreateObjectFromCode<MonoBehaviour>(kMemBaseObject);
    host->GetMonoBehaviourReference().SetScriptByClass(*host, klass, instance);
    // The instance must now point back to this host; otherwise the binding failed and the host is
    // removed.
    if (GetCachedNativePointer(instance) != host)
    {
        DestroyObjectImmediate(host);
        return;
    }
    ResetAndAwakeCreatedObject(*host, true);
}

core::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    core::string typeText;
    // An object named Hero with script class Game.Data reads "Hero (Game.Data)". A script
    // component whose class is null falls back to the engine type name, as other objects do.
    ScriptingClass scriptClass = object->IsDerivedFrom<MonoBehaviour>() ? static_cast<MonoBehaviour*>(object)->GetClass() : nullptr;
    if (scriptClass != nullptr)
    {
        const char* nameSpace = GetScriptingClassNamespace(scriptClass);
        typeText = nameSpace != nullptr && nameSpace[0] != '\0' ? Format("%s.%s", nameSpace, GetScriptingClassName(scriptClass))
                                                                : core::string(GetScriptingClassName(scriptClass));
    }
    else
        typeText = Format("VeltoEngine.%s", object->GetType()->GetName());
    return Format("%s (%s)", object->GetName(), typeText.c_str());
}

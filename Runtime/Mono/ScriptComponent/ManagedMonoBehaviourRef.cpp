/*
 * Keeps a native owner, its managed instance and the script class's method table in step. The
 * instance is not stored here: queries go through the owner's scripting handle, while the script
 * id and the cache come from the base. SetScriptCache and Release let the base change the cache
 * first and then call CopyMethodTable, so the table GetMethod reads belongs to the current cache.
 * CheckInstance takes its messages from that table and therefore needs the cache still in place.
 * CanAssignScript and CanInstantiate decide by script kind what an owner may take and what may be
 * created.
 */
#include "Runtime/Mono/ScriptComponent/ManagedMonoBehaviourRef.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMethodCallByName.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Null stands for no id, an object that is not loaded and an object of another type alike, so
// callers cannot tell these apart.
const MonoScript* LoadedScriptOf(InstanceID script)
{
    Object* object = script != kInstanceIDNone ? InstanceIDToObjectIfLoaded(script) : nullptr;
    return object != nullptr && object->IsDerivedFrom<MonoScript>() ? static_cast<const MonoScript*>(object) : nullptr;
}
} // namespace

bool IsScriptInstanceAlive(ScriptingObjectPtr instance)
{
    return instance != nullptr && GetCachedNativePointer(instance) != nullptr;
}

bool ManagedMonoBehaviourRef::HasNoInstance(const Object& owner) const
{
    const ScriptingObjectHandle& handle = owner.GetScriptingObjectHandle();
    // A strong pinned handle carries its object directly, so the pointer answers at once; any
    // other mode has to be resolved, because its target may have been collected.
    if (handle.mode == kScriptingHandleStrongPinned)
        return handle.cachedObject == nullptr;
    return GetScriptingObjectFromHandle(handle) == nullptr;
}

ScriptingObjectRef ManagedMonoBehaviourRef::GetInstance(const Object& owner) const
{
    return GetScriptingObjectFromHandle(owner.GetScriptingObjectHandle());
}

void ManagedMonoBehaviourRef::SetInstance(Object& owner, ScriptingObjectPtr instance)
{
    if (instance == nullptr)
        owner.SetCachedScriptingObject(nullptr);
    else
        BindScriptingWrapper(instance, &owner);
}

core::string ManagedMonoBehaviourRef::GetDisplayName(const Object& owner) const
{
    const char* name = owner.GetName();
    return name != nullptr && name[0] != '\0' ? core::string(name) : core::string("(null)");
}

bool ManagedMonoBehaviourRef::CheckInstance(Object& owner)
{
    // This one reference serves both messages and the final test, so the owner's handle is not
    // read again once script code has run.
    ScriptingObjectRef instance = GetInstance(owner);
    if (instance == nullptr)
        return true;
    const bool stateMachine = IsStateMachineBehaviour();
    // A state machine behaviour that is persistent and not shared between animators gets neither
    // message; one that is shared, or not persistent, gets them. The cache needs no null check
    // here, because stateMachine is true only when there is one.
    const bool runsDisable = (GetScriptKind() == kScriptKindScriptableObject && !stateMachine) ||
                             (stateMachine && (GetScriptCache()->isSharedBetweenAnimators != 0 || !owner.IsPersistent()));
    if (runsDisable)
    {
        CallMessage(owner, instance.Get(), GetMethod(kScriptMessageDisable));
        // OnDisable runs script code that can destroy the native object; the owner may be handed
        // on only while the instance still points to it.
        if (IsScriptInstanceAlive(instance.Get()))
            CallMessage(owner, instance.Get(), GetMethod(kScriptMessageDisableInternal));
    }
    return IsScriptInstanceAlive(instance.Get());
}

void ManagedMonoBehaviourRef::Release(Object& owner)
{
    // The base goes first because CopyMethodTable reads the cache back from it; the other way
    // round, the table of the released cache would be kept.
    SerializableManagedRef::Release(owner);
    CopyMethodTable();
}

void ManagedMonoBehaviourRef::RebuildInstance(Object& owner, ScriptingClass klass, ScriptingObjectPtr existingInstance)
{
    MonoBehaviour* behaviour = owner.IsDerivedFrom<MonoBehaviour>() ? static_cast<MonoBehaviour*>(&owner) : nullptr;
    // Remembered before the removal, so that a behaviour which was not registered is not added by
    // its rebuild.
    const bool registered = behaviour != nullptr && behaviour->IsAddedToManager();
    if (registered)
        behaviour->RemoveFromManager();
    SerializableManagedRef::RebuildInstance(owner, klass, existingInstance);
    if (registered)
        behaviour->AddToManager();
}

void ManagedMonoBehaviourRef::OnScriptUnchanged(Object& owner)
{
    if (!IsWorldPlaying() || GetScriptingClass() != nullptr)
        return;
    // An owner that is no component, or a component without a game object, is reported as
    // "<null>".
    const GameObject* gameObject = owner.IsDerivedFrom<Component>() ? static_cast<Component&>(owner).GetGameObjectPtr() : nullptr;
    const char* name = gameObject != nullptr ? gameObject->GetName() : "<null>";
    EmitLog(Format("The referenced script on this Behaviour (Game Object '%s') is missing!", name).c_str(), kLogModeScriptingWarning, __FILE__,
            __LINE__, owner.GetInstanceID());
}

core::string ManagedMonoBehaviourRef::GetScriptErrorText() const
{
    return GetScriptKindMessage(GetScriptKind(), GetScriptFullClassName());
}

bool ManagedMonoBehaviourRef::CanAssignScript(Object& owner, InstanceID script)
{
    const MonoScript* asset = LoadedScriptOf(script);
    // A script that is not loaded has no kind to judge, so it is accepted, as is clearing the
    // script.
    if (asset == nullptr)
        return true;
    const int32_t newKind = asset->GetScriptKind();
    const bool hasGameObject = owner.IsDerivedFrom<Component>() && static_cast<const Component&>(owner).GetGameObjectPtr() != nullptr;
    if (hasGameObject)
        return newKind != kScriptKindScriptableObject;
    if (GetScriptInstanceID() == kInstanceIDNone)
        return true;
    // Without a game object the present script decides. If it is a scriptable object, only a
    // behaviour script is refused; if it is of another kind or not loaded, only a scriptable
    // object is refused.
    const MonoScript* current = LoadedScriptOf(GetScriptInstanceID());
    if (current != nullptr && current->GetScriptKind() == kScriptKindScriptableObject)
        return newKind != kScriptKindBehaviour;
    return newKind != kScriptKindScriptableObject;
}

bool ManagedMonoBehaviourRef::CanInstantiate(const MonoScript* script, ScriptingClass klass) const
{
    const int32_t kind = script != nullptr ? script->GetScriptKind() : -1;
    const char* className = klass != nullptr ? GetScriptingClassName(klass) : "";
    if (kind == kScriptKindAbstract)
    {
        ErrorString(Format("Can not create instance of abstract class '%s'.", className).c_str());
        return false;
    }
    if (kind == kScriptKindBehaviour || kind == kScriptKindScriptableObject)
        return true;
    ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", className).c_str());
    return false;
}

void ManagedMonoBehaviourRef::SetScriptCache(MonoScriptCache* cache)
{
    SerializableManagedRef::SetScriptCache(cache);
    CopyMethodTable();
}

void ManagedMonoBehaviourRef::CopyMethodTable()
{
    // Only the address and length are taken; the entries stay the cache's, so this must run again
    // whenever the cache or its table changes. With 40 entries, GetMethod(39) reads the last one
    // and GetMethod(40) gives null, as does -1, which becomes a huge size_t. An empty table counts
    // as none.
    MonoScriptCache* cache = GetScriptCache();
    m_Methods = cache != nullptr && !cache->methods.empty() ? cache->methods.data() : nullptr;
    m_MethodCount = m_Methods != nullptr ? cache->methods.size() : 0;
    // The update walk's direct calls were made with the former table.
    if (m_Host != nullptr)
        m_Host->WithdrawDirectUpdates();
}

bool ManagedMonoBehaviourRef::IsStateMachineBehaviour() const
{
    return GetScriptCache() != nullptr && GetScriptCache()->isStateMachineBehaviour != 0;
}

core::string ManagedMonoBehaviourRef::GetScriptClassName() const
{
    if (GetScriptInstanceID() != kInstanceIDNone)
    {
        // Held while the object is looked up, its type checked and its name copied into the
        // result, and released before the fallback below.
        ObjectRegistryLock lock;
        const InstanceIDMap& map = GetInstanceIDMapLocked();
        auto found = map.Find(GetScriptInstanceID());
        if (found != map.end() && found->value != nullptr && found->value->IsDerivedFrom<MonoScript>())
            return static_cast<const MonoScript*>(found->value)->GetScriptClassName();
    }
    if (ScriptingClass klass = GetScriptingClass())
        return core::string(GetScriptingClassName(klass));
    return core::string();
}

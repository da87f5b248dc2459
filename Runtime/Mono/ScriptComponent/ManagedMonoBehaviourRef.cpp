#include "Runtime/Mono/ScriptComponent/ManagedMonoBehaviourRef.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMethodCallByName.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
const MonoScript* LoadedScriptOf(InstanceID script)
{
    Object* object = script != kInstanceIDNone ? InstanceIDToObjectIfLoaded(script) : nullptr;
    return object != nullptr && object->IsDerivedFrom<MonoScript>() ? static_cast<const MonoScript*>(object) : nullptr;
}

int32_t KindOfScript(InstanceID script)
{
    const MonoScript* asset = LoadedScriptOf(script);
    return asset != nullptr ? asset->GetScriptKind() : -1;
}

core::string FullClassNameOf(const MonoScript* script, ScriptingClass klass)
{
    if (script != nullptr)
        return script->GetScriptFullClassName();
    if (klass == nullptr)
        return core::string();
    const char* nameSpace = GetScriptingClassNamespace(klass);
    core::string name = nameSpace != nullptr && nameSpace[0] != '\0' ? core::string(nameSpace) + "." : core::string();
    return name + GetScriptingClassName(klass);
}
} // namespace

bool IsScriptInstanceAlive(ScriptingObjectPtr instance)
{
    return instance != nullptr && GetCachedNativePointer(instance) != nullptr;
}

bool ManagedMonoBehaviourRef::IsInstanceMissing(const Object& owner) const
{
    const ScriptingObjectHandle& handle = owner.GetScriptingObjectHandle();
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

core::string ManagedMonoBehaviourRef::GetOwnerName(const Object* owner) const
{
    return owner != nullptr ? core::string(owner->GetName()) : core::string("(null)");
}

bool ManagedMonoBehaviourRef::WillReload(Object& owner)
{
    ScriptingObjectRef instance = GetInstance(owner);
    if (instance == nullptr)
        return true;
    const bool stateMachine = IsStateMachineBehaviour();
    const bool runsDisable = (GetScriptKind() == kScriptKindScriptableObject && !stateMachine) ||
                             (stateMachine && (m_ScriptCache->isSharedBetweenAnimators != 0 || !owner.IsPersistent()));
    if (runsDisable)
    {
        CallMessage(owner, instance.Get(), GetMethod(kScriptMessageDisable));
        if (IsScriptInstanceAlive(instance.Get()))
            CallMessage(owner, instance.Get(), GetMethod(kScriptMessageDisableInternal));
    }
    return IsScriptInstanceAlive(instance.Get());
}

void ManagedMonoBehaviourRef::Release(Object& owner)
{
    if (HasInstance(owner))
        SetInstance(owner, nullptr);
    SetScriptCache(nullptr);
}

void ManagedMonoBehaviourRef::ReportMissingScript(Object& owner)
{
    if (!IsWorldPlaying() || GetScriptingClass() != nullptr)
        return;
    const GameObject* gameObject = owner.IsDerivedFrom<Component>() ? static_cast<Component&>(owner).GetGameObjectPtr() : nullptr;
    const char* name = gameObject != nullptr ? gameObject->GetName() : "<null>";
    EmitLog(Format("The referenced script on this Behaviour (Game Object '%s') is missing!", name).c_str(), kLogModeScriptingWarning, __FILE__,
            __LINE__, owner.GetInstanceID());
}

core::string ManagedMonoBehaviourRef::GetScriptStateMessage() const
{
    return GetScriptKindMessage(GetScriptKind(), FullClassNameOf(LoadedScriptOf(m_Script), GetScriptingClass()));
}

bool ManagedMonoBehaviourRef::CanAssignScript(const Object& owner, InstanceID script) const
{
    const MonoScript* asset = LoadedScriptOf(script);
    if (asset == nullptr)
        return true;
    const int32_t newKind = asset->GetScriptKind();
    const bool hasGameObject = owner.IsDerivedFrom<Component>() && static_cast<const Component&>(owner).GetGameObjectPtr() != nullptr;
    if (hasGameObject)
        return newKind != kScriptKindScriptableObject;
    if (m_Script == kInstanceIDNone)
        return true;
    if (KindOfScript(m_Script) == kScriptKindScriptableObject)
        return newKind != kScriptKindBehaviour;
    return newKind != kScriptKindScriptableObject;
}

bool ManagedMonoBehaviourRef::CanCreateInstance(const MonoScript* script, ScriptingClass klass) const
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
    if (cache != nullptr)
        RetainScriptCache(cache);
    ReleaseScriptCache(m_ScriptCache);
    m_ScriptCache = cache;
    m_Methods = cache != nullptr && !cache->methods.empty() ? cache->methods.data() : nullptr;
    m_MethodCount = m_Methods != nullptr ? cache->methods.size() : 0;
}

ScriptingClass ManagedMonoBehaviourRef::GetScriptingClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int32_t ManagedMonoBehaviourRef::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptKind : -1;
}

bool ManagedMonoBehaviourRef::IsStateMachineBehaviour() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour != 0;
}

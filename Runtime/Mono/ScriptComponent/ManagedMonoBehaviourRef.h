#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class MonoScript;
class MonoScriptCache;
class Object;

// The managed reference a script component holds: its script asset
// ("m_Script"), the script class's shared MonoScriptCache (one counted
// reference) and a copy of the cache's method table. The managed instance
// itself is the owner's cached scripting object: a strong handle with its
// object, or a weak handle resolved on use.
//
// Threads: main thread.
class ManagedMonoBehaviourRef
{
public:
    ManagedMonoBehaviourRef() = default;
    virtual ~ManagedMonoBehaviourRef() = default;
    ManagedMonoBehaviourRef(const ManagedMonoBehaviourRef&) = delete;
    ManagedMonoBehaviourRef& operator=(const ManagedMonoBehaviourRef&) = delete;

    // The owner has no managed instance (an empty handle or a collected target).
    virtual bool IsInstanceMissing(const Object& owner) const;
    virtual bool HasInstance(const Object& owner) const { return !IsInstanceMissing(owner); }
    virtual ScriptingObjectRef GetInstance(const Object& owner) const;
    // Binds the instance to the owner (its m_CachedPtr is set); null lets the
    // current instance go, telling it that its native object is gone.
    virtual void SetInstance(Object& owner, ScriptingObjectPtr instance);
    // "(null)" without owner.
    virtual core::string GetOwnerName(const Object* owner) const;
    // Before the instance is read again: a scriptable object (kind 1) gets
    // "OnDisable" and, while it still has its native object,
    // "OnDisableINTERNAL". Whether the instance still has its native object
    // (true without instance).
    virtual bool WillReload(Object& owner);
    // Lets the instance go and drops the cache.
    virtual void Release(Object& owner);
    // While the world plays and no class is known: the warning that the
    // script is missing, with the game object's name.
    virtual void ReportMissingScript(Object& owner);
    // The text of the cache's script kind (empty for kinds 0 and 1).
    virtual core::string GetScriptStateMessage() const;
    // Whether the owner may take the script with that instance id.
    virtual bool CanAssignScript(const Object& owner, InstanceID script) const;
    // Logs why an instance of the class cannot be made and answers false.
    virtual bool CanCreateInstance(const MonoScript* script, ScriptingClass klass) const;
    virtual bool IsValidKind(int32_t kind) const { return kind == 0 || kind == 1 || kind == 2; }
    // Takes a reference to the cache (dropping the previous one) and copies
    // its method table.
    virtual void SetScriptCache(MonoScriptCache* cache);

    InstanceID GetScriptInstanceID() const { return m_Script; }
    void SetScriptInstanceID(InstanceID script) { m_Script = script; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The cache's class; null without cache.
    ScriptingClass GetScriptingClass() const;
    // The cache's kind; -1 without cache.
    int32_t GetScriptKind() const;
    bool IsStateMachineBehaviour() const;
    // Entry `index` of the method table; null when the class lacks it.
    ScriptingMethod GetMethod(int index) const
    {
        return static_cast<size_t>(index) < m_MethodCount ? m_Methods[index] : nullptr;
    }
    bool HasMethodTable() const { return m_Methods != nullptr; }

private:
    InstanceID m_Script = kInstanceIDNone;
    MonoScriptCache* m_ScriptCache = nullptr;
    const ScriptingMethod* m_Methods = nullptr;
    size_t m_MethodCount = 0;
};

// The instance is alive while it still refers to its native object.
bool IsScriptInstanceAlive(ScriptingObjectPtr instance);

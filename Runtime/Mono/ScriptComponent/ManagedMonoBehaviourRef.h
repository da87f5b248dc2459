#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"
#include "Runtime/Utilities/CoreString.h"

class MonoBehaviour;
class MonoScript;
class MonoScriptCache;
class Object;

// The managed reference a script component holds: the script asset and the
// script class's cache of the base, and a copy of the cache's method table,
// refreshed whenever the cache changes. The managed instance itself is the
// owner's cached scripting object: a strong handle with its object, or a
// weak handle resolved on use.
//
// Threads: main thread.
class ManagedMonoBehaviourRef : public ObjectStoredSerializableManagedRef
{
public:
    // The owner has no managed instance (an empty handle or a collected target).
    bool HasNoInstance(const Object& owner) const override;
    bool HasInstance(const Object& owner) const override { return !HasNoInstance(owner); }
    ScriptingObjectRef GetInstance(const Object& owner) const override;
    // Binds the instance to the owner (its m_CachedPtr is set); null lets the
    // current instance go, telling it that its native object is gone.
    void SetInstance(Object& owner, ScriptingObjectPtr instance) override;
    // The owner's name; "(null)" when it has none.
    core::string GetDisplayName(const Object& owner) const override;
    // Before the instance is read again: a scriptable object (kind 1) gets
    // "OnDisable" and, while it still has its native object,
    // "OnDisableINTERNAL". Whether the instance still has its native object
    // (true without instance).
    bool CheckInstance(Object& owner) override;
    // The base's release, and the method table with the cache.
    void Release(Object& owner) override;
    // A script component registered with its managers leaves them for the
    // rebuild and joins them again afterwards.
    void RebuildInstance(Object& owner, ScriptingClass klass, ScriptingObjectPtr existingInstance) override;
    // While the world plays and no class is known: the warning that the
    // script is missing, with the game object's name.
    void OnScriptUnchanged(Object& owner) override;
    // The text of the cache's script kind (empty for kinds 0 and 1).
    core::string GetScriptErrorText() const override;
    // Whether the owner may take the script with that instance id.
    bool CanAssignScript(Object& owner, InstanceID script) override;
    // Logs why an instance of the class cannot be made and answers false.
    bool CanInstantiate(const MonoScript* script, ScriptingClass klass) const override;
    bool IsScriptKindSupported(int32_t kind) const override { return kind == 0 || kind == 1 || kind == 2; }
    // The base stores the cache; then its method table is copied.
    void SetScriptCache(MonoScriptCache* cache) override;

    // The script asset's class name (no namespace) when the script id names
    // one, else the name of the cache's class, else empty.
    core::string GetScriptClassName() const;

    bool IsInstanceMissing(const Object& owner) const { return HasNoInstance(owner); }
    bool IsStateMachineBehaviour() const;
    // Entry `index` of the method table; null when the class lacks it.
    ScriptingMethod GetMethod(int index) const
    {
        return static_cast<size_t>(index) < m_MethodCount ? m_Methods[index] : nullptr;
    }
    bool HasMethodTable() const { return m_Methods != nullptr; }
    // The script component this is the reference of: it hears every change
    // of the method table.
    void SetHost(MonoBehaviour& host) { m_Host = &host; }

private:
    void CopyMethodTable();

    const ScriptingMethod* m_Methods = nullptr;
    size_t m_MethodCount = 0;
    MonoBehaviour* m_Host = nullptr;
};

// The instance is alive while it still refers to its native object.
bool IsScriptInstanceAlive(ScriptingObjectPtr instance);

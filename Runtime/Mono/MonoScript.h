#pragma once

#include <cstdint>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/Hash128Transfer.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"

class MonoScriptCache;

// A script asset: names one managed class ("m_ClassName", nested classes as
// "Outer/Inner"; "m_Namespace" of the outermost class; "m_AssemblyName")
// and its execution order (0: the class default). Once its class resolves it
// holds one reference to the class's script cache; a class not found gives
// the shared cache of the missing class. Its inherited text stays empty.
//
// Threads: main thread.
class MonoScript : public TextAsset
{
    VELTO_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 115;

    MonoScript(MemLabelId label, ObjectCreationMode mode);
    ~MonoScript() override;

    // Lets go of the script cache.
    void PrepareForDestruction() override;
    // Resolves the class, except when read on the loading thread (mode bit
    // 2): such a script resolves when the persistent manager reads it again.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AfterReload() override;
    bool BoolClassQuery() const override { return true; }
    virtual const core::string& GetScriptClassName() const { return m_ClassName; }

    // Nothing before the script manager has loaded its assemblies; then
    // looks the class up under the three names and rebuilds.
    void ResolveClass();
    // Swaps the held cache for the class's (the missing class's for null).
    void Rebuild(ScriptingClass klass);

    // "Namespace.Class", or the class name alone without a namespace.
    core::string GetScriptFullClassName() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // Null without a cache.
    ScriptingClass GetScriptCacheClass() const;
    // -1 without a cache.
    int32_t GetScriptKind() const;

    const core::string& GetNameSpace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    void SetClassName(const core::string& name) { m_ClassName = name; }
    void SetNameSpace(const core::string& nameSpace) { m_Namespace = nameSpace; }
    void SetAssemblyName(const core::string& name) { m_AssemblyName = name; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    void SetPropertiesHash(const Hash128& hash) { m_PropertiesHash = hash; }

private:
    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
};

// A script asset made at run time for a class that has none: its names from
// the class, listed with the script manager and resolved. Null for a null
// class or without a script manager.
MonoScript* CreateMonoScriptForClass(ScriptingClass klass);

void RegisterClass_MonoScript(const char* moduleName);

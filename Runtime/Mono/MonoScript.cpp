/*
 * Turns the three names stored in a script asset into a managed class and holds one reference to
 * that class's script cache. Awakening, reloading and MonoManager::ResolveScripts all lead to
 * ResolveClass, which looks the class up and hands it to Rebuild, where the held cache is swapped.
 * CreateMonoScriptForClass goes the other way, deriving the names from a class and then resolving
 * them like those of a loaded script. The byte array copy of a text asset is made here too.
 */
#include "Runtime/Mono/MonoScript.h"

#include <cstring>

#include "Host/ManagedRuntime/Array.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
// The editor-only flag the build gives the script's own fields.
constexpr FieldMetaFlags kMonoScriptFieldFlags = 0x10;
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(TextAsset, TextAsset::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(TextAsset)

TextAsset::TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Script(kMemString) {}

ScriptingArrayRef TextAsset::GetBytes() const
{
    // Null until the common classes have been filled, so the result is null then. Empty text gives
    // an array of length 0 instead, and only the copy is skipped.
    ScriptingClass byteClass = GetCommonScriptingClasses().byteClass;
    if (byteClass == nullptr)
        return nullptr;
    ScriptingArrayRef bytes = NewScriptingArray(byteClass, 1, static_cast<int32_t>(m_Script.size()));
    if (bytes && !m_Script.empty())
        std::memcpy(ScriptingArrayElementAddress(bytes.Get(), 0, 1), m_Script.data(), m_Script.size());
    return bytes;
}

// The text is TextAsset's alone: a script stores its names instead. Every
// field is written as both readers read it, "m_AssemblyName" included.
template <class TransferFunction> void MonoScript::Transfer(TransferFunction& transfer)
{
    // Goes straight to NamedObject, since TextAsset's own transfer would bring the text into the
    // stored layout.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kMonoScriptFieldFlags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kMonoScriptFieldFlags);
    transfer.Transfer(m_ClassName, "m_ClassName", kMonoScriptFieldFlags);
    transfer.Transfer(m_Namespace, "m_Namespace", kMonoScriptFieldFlags);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName");
}

VELTO_IMPLEMENT_OBJECT_CLASS(MonoScript, MonoScript::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(MonoScript)

MonoScript::MonoScript(MemLabelId label, ObjectCreationMode mode) : TextAsset(label, mode) {}

MonoScript::~MonoScript()
{
    // After PrepareForDestruction the pointer is null, so the reference is not given back twice.
    ReleaseScriptCache(m_ScriptCache);
}

void MonoScript::PrepareForDestruction()
{
    Super::PrepareForDestruction();
    ReleaseScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
}

void MonoScript::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Left without a cache, such a script answers a null class and kind -1 until it is resolved;
    // MonoManager::ResolveScripts does that for the listed ones.
    if ((mode & kAwakeLoadedThreaded) == 0)
        ResolveClass();
}

void MonoScript::AfterReload()
{
    Super::AfterReload();
    ResolveClass();
}

void MonoScript::ResolveClass()
{
    MonoManager* manager = GetMonoManager();
    // Returning here leaves a cache already held as it is; nothing is released.
    if (manager == nullptr || manager->GetAssemblyCount() == 0)
        return;
    // Through the manager's lookup by assembly, walking a nested class's
    // "Outer/Inner" path as the runtime's own lookup does not.
    Rebuild(FindScriptingClass(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()));
}

void MonoScript::Rebuild(ScriptingClass klass)
{
    // The pointer is cleared along with the release, so the early return below cannot leave it
    // aimed at a cache this script no longer holds a reference to.
    ReleaseScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
    // A cache lives in the scripting manager's map; without one it would
    // have no owner.
    if (GetScriptingManager() == nullptr)
        return;
    // The execution order is handed over at this point, so a later SetExecutionOrder is not passed
    // on until the next Rebuild.
    m_ScriptCache = GetOrCreateScriptCache(klass, this, m_ExecutionOrder);
    // Pairs with the release in Rebuild, PrepareForDestruction or the destructor.
    RetainScriptCache(m_ScriptCache);
}

core::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    // Only the namespace is joined with a dot; a nested class keeps its slash, as in
    // "Game.Outer/Inner".
    core::string name(m_Namespace);
    name += ".";
    name += m_ClassName;
    return name;
}

ScriptingClass MonoScript::GetScriptCacheClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int32_t MonoScript::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptKind : kScriptKindBuilding;
}

MonoScript* CreateMonoScriptForClass(ScriptingClass klass)
{
    MonoManager* manager = GetMonoManager();
    if (klass == nullptr || manager == nullptr)
        return nullptr;
    MonoScript* script = CreateObjectFromCode<MonoScript>();
    script->Reset();
    script->SetText(core::string());

    ScriptingClass outermost = klass;
    core::string className(GetScriptingClassName(klass));
    // Walks outwards, putting each declaring class in front: "Inner" becomes "Middle/Inner", then
    // "Outer/Middle/Inner". It ends with outermost at Outer, whose namespace is the one stored.
    for (ScriptingClass declaring = GetScriptingClassDeclaringType(klass); declaring != nullptr;
         declaring = GetScriptingClassDeclaringType(declaring))
    {
        core::string nested(GetScriptingClassName(declaring));
        nested += "/";
        nested += className;
        className = nested;
        outermost = declaring;
    }
    script->SetClassName(className);
    script->SetNameSpace(core::string(GetScriptingClassNamespace(outermost)));
    script->SetAssemblyName(core::string(GetScriptingClassAssemblyName(klass)));
    script->SetPropertiesHash(Hash128());

    manager->AddScript(script->GetInstanceID());
    // The names have to be set by now, because awakening resolves the class from them and not from
    // klass. If that lookup fails, the script is still returned, holding the missing class's
    // cache.
    script->AwakeAfterLoad(kAwakeCreatedFromCode);
    return script;
}

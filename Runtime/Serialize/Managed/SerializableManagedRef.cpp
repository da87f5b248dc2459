/*
 * Ties a native host object to the managed instance of its script class, keeping the script's id
 * and a retained script cache. The setters lead to RebuildInstance, which releases the old state,
 * gets a cache for the class and then binds a given instance or makes a new one. Transfers come in
 * two kinds told apart by scriptOnly: the script call carries m_Script and when reading may
 * rebuild the instance, so it has to come before the call for the fields, which does nothing
 * without an instance. The functions at the end reach the reference from a plain Object through
 * its host interface.
 */
#include "Runtime/Serialize/Managed/SerializableManagedRef.h"

#include "Runtime/BaseClasses/ComponentClassesStamp.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/ManagedSerializationScripts.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char* kScriptFieldName = "m_Script";

void LogManagedRefWarning(const core::string& message, InstanceID context)
{
    EmitLog(message.c_str(), kLogModeScriptingWarning, __FILE__, __LINE__, context);
}

core::string ClassFullName(ScriptingClass klass)
{
    const char* nameSpace = GetScriptingClassNamespace(klass);
    core::string name;
    // Namespace "Game" and class "Player" give "Game.Player"; without a namespace the name stands
    // alone, with no leading dot.
    if (nameSpace != nullptr && nameSpace[0] != '\0')
    {
        name = nameSpace;
        name += ".";
    }
    name += GetScriptingClassName(klass);
    return name;
}

const char* ClassNameOrEmpty(ScriptingClass klass)
{
    return klass != nullptr ? GetScriptingClassName(klass) : "";
}

// Null and objects of another type both answer null, so the result of a lookup can be passed in
// unchecked.
MonoScript* AsMonoScript(Object* object)
{
    return object != nullptr && object->IsDerivedFrom<MonoScript>() ? static_cast<MonoScript*>(object) : nullptr;
}

// "m_Script" as a persistent pointer; answers the id it holds afterwards.
template <class Transfer> InstanceID TransferScriptField(Transfer& transfer, InstanceID script)
{
    // The pointer starts with the present id. Writers ignore the answer, while the binary read
    // passes it on to SetScriptByInstanceID.
    PPtr<MonoScript> pointer = PPtr<MonoScript>::FromInstanceID(script);
    transfer.Transfer(pointer, kScriptFieldName);
    return pointer.GetInstanceID();
}

// The instance's fields, only when there is an instance.
template <class Transfer> void TransferInstanceFields(const SerializableManagedRef& reference, const Object& host, Transfer& transfer)
{
    if (!reference.HasInstance(host))
        return;
    // Held in a local reference for the whole transfer of the fields.
    ScriptingObjectRef instance = reference.GetInstance(host);
    TransferManagedObject(transfer, instance.Get(), reference.GetScriptingClass(), reference.GetScriptCache());
}
} // namespace

// ---- Base answers of the virtual operations ----

core::string SerializableManagedRef::GetDisplayName(const Object&) const
{
    return GetScriptFullClassName();
}

bool SerializableManagedRef::CheckInstance(Object&)
{
    return true;
}

// Drops the instance before the cache that describes its class. m_Script is left alone, so a
// rebuild after this can still resolve the same script.
void SerializableManagedRef::Release(Object& host)
{
    if (HasInstance(host))
        SetInstance(host, nullptr);
    MonoScriptCache* cache = m_ScriptCache;
    // Cleared before the stamp changes and the cache is released, so nothing called from here on
    // can reach the old cache through this object.
    m_ScriptCache = nullptr;
    // A component query by class answers from the host's class.
    if (cache != nullptr)
        ChangeComponentClassesStamp();
    ReleaseScriptCache(cache);
}

void SerializableManagedRef::RebuildInstance(Object& host, ScriptingClass klass, ScriptingObjectPtr existingInstance)
{
    // Takes the script from m_Script, so the id must already be the new one when this overload is
    // called.
    RebuildInstance(host, klass, existingInstance, AsMonoScript(PPtrBase::Resolve(m_Script)));
}

void SerializableManagedRef::OnScriptUnchanged(Object&)
{
}

bool SerializableManagedRef::CanAssignScript(Object&, InstanceID)
{
    return true;
}

bool SerializableManagedRef::ExtraQuery() const
{
    return false;
}

bool SerializableManagedRef::CanInstantiate(const MonoScript* script, ScriptingClass klass) const
{
    // A missing script counts as kScriptKindBuilding, the same answer GetScriptKind gives without
    // a cache.
    const int32_t kind = script != nullptr ? script->GetScriptKind() : kScriptKindBuilding;
    if (kind == kScriptKindAbstract)
    {
        ErrorString(Format("Can not create instance of abstract class '%s'.", ClassNameOrEmpty(klass)).c_str());
        return false;
    }
    // kScriptKindNotDerived is accepted by name beside all kinds from 0 up. IsScriptKindSupported
    // holds the same rule without logging, and the two must stay in step.
    if (kind == kScriptKindNotDerived || kind >= 0)
        return true;
    ErrorString(Format("Incompatible class %s : can't be instantiated.", ClassNameOrEmpty(klass)).c_str());
    return false;
}

bool SerializableManagedRef::IsScriptKindSupported(int32_t kind) const
{
    return kind == kScriptKindNotDerived || kind >= 0;
}

void SerializableManagedRef::ExtraHook()
{
}

void SerializableManagedRef::SetScriptCache(MonoScriptCache* cache)
{
    // Compared before the assignment, so setting the same cache again does not change the stamp.
    if (cache != m_ScriptCache)
        ChangeComponentClassesStamp();
    m_ScriptCache = cache;
    // Takes a reference on the new cache but gives none back for the old one. Release must
    // therefore have run first, as it does in RebuildInstance.
    RetainScriptCache(cache);
}

// ---- Queries ----

ScriptingClass SerializableManagedRef::GetScriptingClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

core::string SerializableManagedRef::GetScriptFullClassName() const
{
    if (m_Script != kInstanceIDNone)
    {
        // The lock is held until the script has given its name, because the pointer comes from the
        // shared map. Without a script in the map the name is built from the cached class, and
        // without a class it is empty.
        ObjectRegistryLock lock;
        const InstanceIDMap& map = GetInstanceIDMapLocked();
        auto found = map.Find(m_Script);
        if (found != map.end())
            if (const MonoScript* script = AsMonoScript(found->value))
                return script->GetScriptFullClassName();
    }
    if (ScriptingClass klass = GetScriptingClass())
        return ClassFullName(klass);
    return core::string();
}

int32_t SerializableManagedRef::GetExecutionOrder() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0;
}

int32_t SerializableManagedRef::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptKind : kScriptKindBuilding;
}

ScriptingMethod SerializableManagedRef::FindMethod(const Object& host, const char* name) const
{
    // A host without an instance answers null even when its class is known, as there would be
    // nothing to call the method on.
    if (HasNoInstance(host))
        return nullptr;
    ScriptingClass klass = GetScriptingClass();
    return klass != nullptr ? FindMethodInHierarchy(klass, name, 0) : nullptr;
}

MonoScript* SerializableManagedRef::FindScriptForClass(ScriptingClass klass) const
{
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    // A class that has no script ends in a silent null, while the refusals further down are
    // logged. SetScriptByClass treats both alike and goes on with the class alone.
    MonoScript* script = AsMonoScript(PPtrBase::Resolve(GetScriptInstanceIDForClass(klass)));
    if (script == nullptr)
        return nullptr;
    if (!CanInstantiate(script, klass))
        return nullptr;
    if (script->GetScriptCacheClass() != nullptr)
        return script;
    ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", GetScriptingClassName(klass)).c_str());
    return nullptr;
}

// ---- Changing the script ----

void SerializableManagedRef::SetScriptByClass(Object& host, ScriptingClass klass, ScriptingObjectPtr existingInstance)
{
    // A null class does not clear anything: the script, the cache and the instance stay as they
    // are.
    if (klass == nullptr)
    {
        OnScriptUnchanged(host);
        return;
    }
    if (MonoScript* script = FindScriptForClass(klass))
    {
        SetScriptByInstanceID(host, script->GetInstanceID(), existingInstance);
        return;
    }
    RebuildInstance(host, klass, existingInstance);
}

void SerializableManagedRef::SetScriptByInstanceID(Object& host, InstanceID script, ScriptingObjectPtr existingInstance)
{
    // The same id causes no rebuild, so the instance keeps its field values, and a given
    // existingInstance is not bound on this path.
    if (script == m_Script)
    {
        OnScriptUnchanged(host);
        return;
    }
    // A refused script does not leave the old one in place: the id becomes empty and the rebuild
    // below goes on with a null class. The id is set first because RebuildInstance resolves it
    // again.
    m_Script = CanAssignScript(host, script) ? script : kInstanceIDNone;
    MonoScript* resolved = AsMonoScript(PPtrBase::Resolve(m_Script));
    RebuildInstance(host, resolved != nullptr ? resolved->GetScriptCacheClass() : nullptr, existingInstance);
}

void SerializableManagedRef::CopyScriptFrom(Object& host, const SerializableManagedRef& other)
{
    // A source without a script id can still have a class, so the class is handed over instead. No
    // instance is passed in either case: the copy never shares the source's instance.
    if (other.m_Script == kInstanceIDNone)
        SetScriptByClass(host, other.GetScriptingClass(), nullptr);
    else
        SetScriptByInstanceID(host, other.m_Script, nullptr);
}

void SerializableManagedRef::RebuildInstance(Object& host, ScriptingClass klass, ScriptingObjectPtr existingInstance, MonoScript* script)
{
    // Comes first so that the old instance and the old cache are gone on every path below,
    // including those that end without a new instance.
    Release(host);

    if (m_ScriptCache == nullptr)
    {
        // Without a script manager the cache has no map to live in: the
        // reference keeps the reference the new cache was made with.
        const bool unlisted = GetScriptingManager() == nullptr;
        const int32_t order = script != nullptr ? script->GetExecutionOrder() : 0;
        MonoScriptCache* cache = GetOrCreateScriptCache(klass, script, order);
        SetScriptCache(cache);
        // SetScriptCache has just retained the cache, so this gives back the extra reference and
        // leaves the one this object holds.
        if (unlisted && cache != nullptr)
            cache->Release();
    }

    // The cache stays set after this return, so the class and the kind can still be asked for
    // although there is no instance. The warning is only given while the world is playing.
    if (!IsScriptKindSupported(GetScriptKind()))
    {
        if (IsWorldPlaying())
            LogManagedRefWarning(GetScriptErrorText(), host.GetInstanceID());
        return;
    }
    ScriptingClass cacheClass = GetScriptingClass();
    if (cacheClass == nullptr)
        return;

    // A given instance is only bound to the host. It is not constructed again, which would
    // overwrite the values it already has.
    if (existingInstance != nullptr)
    {
        BindScriptingWrapper(existingInstance, &host);
        return;
    }

    ScriptingObjectRef instance = NewScriptingObject(cacheClass);
    if (!instance)
    {
        if (IsWorldPlaying())
            LogManagedRefWarning(Format("The script '%s' could not be instantiated!", GetScriptFullClassName().c_str()), host.GetInstanceID());
        return;
    }
    // Bound before the constructor runs, so code in the constructor can already reach the host.
    // The object comes unconstructed from NewScriptingObject, hence the separate constructor call;
    // a class without a matching constructor is left as allocated.
    BindScriptingWrapper(instance.Get(), &host);
    if (ScriptingMethod constructor = FindMethodInHierarchy(cacheClass, ".ctor", 0))
    {
        ScriptingMethodCall call(instance.Get(), constructor);
        call.instanceID = host.GetInstanceID();
        call.Invoke();
    }
}

// ---- Transfers ----

void SerializableManagedRef::TransferBinaryWrite(Object& host, StreamBinaryWriter& transfer, bool scriptOnly)
{
    if (scriptOnly)
        TransferScriptField(transfer, m_Script);
    else
        TransferInstanceFields(*this, host, transfer);
}

void SerializableManagedRef::TransferBinaryRead(Object& host, StreamBinaryReader& transfer, bool scriptOnly)
{
    // Rebuilds the instance only if the stored id differs from the present one; with the same id
    // the later call for the fields reads into the existing instance.
    if (scriptOnly)
        SetScriptByInstanceID(host, TransferScriptField(transfer, m_Script), nullptr);
    else
        TransferInstanceFields(*this, host, transfer);
}

void SerializableManagedRef::TransferTypeTree(Object& host, TypeTreeBuilder& transfer, bool scriptOnly)
{
    // The id the transfer answers is dropped: describing the layout must not change the script.
    if (scriptOnly)
        TransferScriptField(transfer, m_Script);
    else
        TransferInstanceFields(*this, host, transfer);
}

void SerializableManagedRef::TransferSafeRead(Object& host, SafeReader& transfer, bool scriptOnly)
{
    if (scriptOnly)
    {
        // Starts from the present id, so when "m_Script" is not stored the call below sees an
        // unchanged script and keeps the instance.
        PPtr<MonoScript> script = PPtr<MonoScript>::FromInstanceID(m_Script);
        if (SafeReadEnterField(transfer, kScriptFieldName, "PPtr<MonoScript>", nullptr, kSafeReadAcceptAnyType) != kSafeReadNotFound)
        {
            script.Transfer(transfer);
            SafeReadLeaveField(transfer);
        }
        SetScriptByInstanceID(host, script.GetInstanceID(), nullptr);
        return;
    }
    // Old names registered for the script class are looked up under its name.
    if (ScriptingClass klass = GetScriptingClass(); klass != nullptr && HasInstance(host))
        SafeReadSetFrameTypeName(transfer, GetScriptingClassName(klass));
    TransferInstanceFields(*this, host, transfer);
}

void SerializableManagedRef::TransferRemap(Object& host, PPtrRemapTransfer& transfer, bool scriptOnly)
{
    if (!scriptOnly)
    {
        TransferInstanceFields(*this, host, transfer);
        return;
    }
    // Asked for even when nothing is written back, so a transfer that only visits references still
    // gets to see the script's id. The answer is applied only when writing back, which can rebuild
    // the instance.
    const InstanceID remapped = transfer.RemapInstanceID(m_Script);
    if (transfer.IsWritingBack())
        SetScriptByInstanceID(host, remapped, nullptr);
}

// ---- Hosts ----

SerializableManagedRef* GetManagedReferenceOfObject(Object* object)
{
    auto* host = static_cast<IManagedObjectHost*>(QueryTypeInterface(object, TypeOf<IManagedObjectHost>()));
    // Null has two causes here, an object that does not offer the host interface and a host
    // without a reference, and callers treat them alike.
    return host != nullptr ? host->GetManagedReference() : nullptr;
}

bool ManagedInstanceRangeOfObject(Object& object, const void*& start, size_t& size)
{
    SerializableManagedRef* reference = GetManagedReferenceOfObject(&object);
    // On false, here or below, start and size are not written, so the caller may use them only
    // after true.
    if (reference == nullptr || !reference->HasInstance(object))
        return false;
    ScriptingClass klass = reference->GetScriptingClass();
    ScriptingObjectRef instance = reference->GetInstance(object);
    if (klass == nullptr || !instance)
        return false;
    // The host keeps the instance alive, so its address outlives this call.
    start = instance.Get();
    size = GetScriptingClassInstanceSize(klass);
    return true;
}

void AttachScriptToProducedObject(Object& object, InstanceID scriptInstanceID, Object* queuedScript)
{
    SerializableManagedRef* reference = GetManagedReferenceOfObject(&object);
    if (reference == nullptr)
        return;
    MonoScript* script = AsMonoScript(queuedScript);
    if (script == nullptr && scriptInstanceID != kInstanceIDNone)
    {
        // The lock covers the lookup alone and is released before RebuildInstance, which makes an
        // object and runs its constructor. The map is asked only when no usable script was queued.
        ObjectRegistryLock lock;
        const InstanceIDMap& map = GetInstanceIDMapLocked();
        auto found = map.Find(scriptInstanceID);
        if (found != map.end())
            script = AsMonoScript(found->value);
    }
    // Sets the id directly and not through SetScriptByInstanceID, whose test for an unchanged id
    // could skip the rebuild. The id is kept even if its script was not found; the class is then
    // null.
    reference->SetScriptInstanceID(scriptInstanceID);
    reference->RebuildInstance(object, script != nullptr ? script->GetScriptCacheClass() : nullptr, nullptr, script);
}

void GiveCopyTheClassOfScriptlessHost(Object& source, Object& copy)
{
    SerializableManagedRef* from = GetManagedReferenceOfObject(&source);
    SerializableManagedRef* to = GetManagedReferenceOfObject(&copy);
    // Applies only to a source that has a class but no script id. CopyScriptFrom then takes its
    // branch for the class, which gives the copy an instance of its own.
    if (from == nullptr || to == nullptr || from->GetScriptInstanceID() != kInstanceIDNone || from->GetScriptingClass() == nullptr)
        return;
    to->CopyScriptFrom(copy, *from);
}

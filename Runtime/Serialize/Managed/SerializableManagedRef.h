#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class MonoScript;
class MonoScriptCache;
class Object;
class PPtrRemapTransfer;
class SafeReader;
class StreamBinaryReader;
class StreamBinaryWriter;
class TypeTreeBuilder;

// The native half of an engine object whose data lives in a managed script
// object (the host: a script component or a scriptable object). It names the
// script ("m_Script", the MonoScript's instance id), holds one counted
// reference to the script class's shared MonoScriptCache, creates the
// managed instance of that class for the host, and hands the instance's
// fields to the managed-object executors in each transfer.
//
// Where the instance is kept is the derived class's business (the first four
// slots). The reference never owns its host: the host embeds it, calls
// Release when it is destroyed (destruction frees nothing) and exposes it
// through its IManagedObjectHost part.
//
// Threads: creation runs managed code on the calling thread; the name
// queries take the object registry lock and never load; binding an instance
// takes the wrapper lock, the first binder wins.
class SerializableManagedRef
{
public:
    SerializableManagedRef() = default;
    virtual ~SerializableManagedRef() = default;
    SerializableManagedRef(const SerializableManagedRef&) = delete;
    SerializableManagedRef& operator=(const SerializableManagedRef&) = delete;

    // ---- Virtual operations, in slot order ----
    virtual bool HasNoInstance(const Object& host) const = 0;
    virtual bool HasInstance(const Object& host) const = 0;
    virtual ScriptingObjectRef GetInstance(const Object& host) const = 0;
    // Null clears it.
    virtual void SetInstance(Object& host, ScriptingObjectPtr instance) = 0;
    // The full class name of the script.
    virtual core::string GetDisplayName(const Object& host) const;
    virtual bool CheckInstance(Object& host);
    // Detaches the instance from the host and drops the cache reference.
    virtual void Release(Object& host);
    // The base body with the object the script id resolves to (loaded when
    // needed) as script.
    virtual void RebuildInstance(Object& host, ScriptingClass klass, ScriptingObjectPtr existingInstance);
    virtual void OnScriptUnchanged(Object& host);
    // The warning logged when the script kind is refused while playing.
    virtual core::string GetScriptErrorText() const = 0;
    virtual bool CanAssignScript(Object& host, InstanceID script);
    virtual bool ExtraQuery() const;
    // Logs why a script's class cannot be instantiated and answers false.
    virtual bool CanInstantiate(const MonoScript* script, ScriptingClass klass) const;
    // Kind -2 or 0 and above.
    virtual bool IsScriptKindSupported(int32_t kind) const;
    virtual void ExtraHook();
    // Stores the cache and adds a reference to it (the script manager lists
    // it in its map of classes).
    virtual void SetScriptCache(MonoScriptCache* cache);

    // ---- Queries ----
    InstanceID GetScriptInstanceID() const { return m_Script; }
    // Stores the id as it is (the persistent manager, before it rebuilds).
    void SetScriptInstanceID(InstanceID script) { m_Script = script; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The cache's class; null without cache or class.
    ScriptingClass GetScriptingClass() const;
    // "Namespace.Class" (the class alone without namespace) of the loaded
    // script, else of the cache's class, else empty. Never loads.
    core::string GetScriptFullClassName() const;
    // The cache's order, 0 without cache.
    int32_t GetExecutionOrder() const;
    // The cache's kind, -1 without cache.
    int32_t GetScriptKind() const;
    // Null without an instance; else the first method of that name in the
    // script class or its bases.
    ScriptingMethod FindMethod(const Object& host, const char* name) const;
    // The first script the script manager lists for the class, when it can
    // be instantiated and has its class; null otherwise (logged, except when
    // no script names the class).
    MonoScript* FindScriptForClass(ScriptingClass klass) const;

    // ---- Changing the script ----
    // `existingInstance`: a managed object that becomes the instance instead
    // of a new one (managed code made it first), or null.
    void SetScriptByClass(Object& host, ScriptingClass klass, ScriptingObjectPtr existingInstance);
    void SetScriptByInstanceID(Object& host, InstanceID script, ScriptingObjectPtr existingInstance);
    // For duplicates: the other's script, or its class when it has none.
    void CopyScriptFrom(Object& host, const SerializableManagedRef& other);
    // Release, cache, kind check, then the existing instance bound or a new
    // one created, bound and constructed.
    void RebuildInstance(Object& host, ScriptingClass klass, ScriptingObjectPtr existingInstance, MonoScript* script);

    // ---- Transfers ----
    // Called by the host with scriptOnly = true where it stores "m_Script",
    // and with false after its own fields (the managed fields, only when an
    // instance exists).
    void TransferBinaryWrite(Object& host, StreamBinaryWriter& transfer, bool scriptOnly);
    void TransferBinaryRead(Object& host, StreamBinaryReader& transfer, bool scriptOnly);
    void TransferTypeTree(Object& host, TypeTreeBuilder& transfer, bool scriptOnly);
    void TransferSafeRead(Object& host, SafeReader& transfer, bool scriptOnly);
    void TransferRemap(Object& host, PPtrRemapTransfer& transfer, bool scriptOnly);

    // The same by overload, for the host's templated transfer routine.
    void Transfer(Object& host, StreamBinaryWriter& transfer, bool scriptOnly) { TransferBinaryWrite(host, transfer, scriptOnly); }
    void Transfer(Object& host, StreamBinaryReader& transfer, bool scriptOnly) { TransferBinaryRead(host, transfer, scriptOnly); }
    void Transfer(Object& host, TypeTreeBuilder& transfer, bool scriptOnly) { TransferTypeTree(host, transfer, scriptOnly); }
    void Transfer(Object& host, SafeReader& transfer, bool scriptOnly) { TransferSafeRead(host, transfer, scriptOnly); }
    void Transfer(Object& host, PPtrRemapTransfer& transfer, bool scriptOnly) { TransferRemap(host, transfer, scriptOnly); }

private:
    InstanceID m_Script = kInstanceIDNone;
    MonoScriptCache* m_ScriptCache = nullptr;
};

// A reference whose instance is kept by its host object.
class ObjectStoredSerializableManagedRef : public SerializableManagedRef
{
};

// The interface part of a host: the engine object that embeds a
// SerializableManagedRef. Types declare it as an attribute (key
// TypeOf<IManagedObjectHost>()) whose interface function answers the
// object's IManagedObjectHost.
class IManagedObjectHost
{
public:
    virtual SerializableManagedRef* GetManagedReference() = 0;
    // Calls the reference's Release with the host.
    virtual void ReleaseManagedReference() = 0;

protected:
    ~IManagedObjectHost() = default;
};

// The reference of an object whose type declares IManagedObjectHost; null
// for any other object and for null.
SerializableManagedRef* GetManagedReferenceOfObject(Object* object);

// The managed instance of a host and its class's instance size (the type
// tree's managed range); false for an object without an instance.
bool ManagedInstanceRangeOfObject(Object& object, const void*& start, size_t& size);

// What the persistent manager does when it produces an object whose record
// names a script: the object's reference takes the script's id and rebuilds
// its instance with the script's class. Installed at start-up.
void AttachScriptToProducedObject(Object& object, InstanceID scriptInstanceID, Object* queuedScript);

// What the clone path does before a copy reads its fields: when the source
// is a host with a class but no script, the copy's reference takes that
// class (a new instance, constructed) so that the managed fields are read
// into it. Hosts with a script, and other objects, are left to the fields.
// Installed at start-up.
void GiveCopyTheClassOfScriptlessHost(Object& source, Object& copy);

#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/Utilities/dynamic_array.h"

// The engine object base. Every engine class derives from Object, registers
// its type, and lives in the object registry under its instance id.
//
// Flags word: bits 0-11 the memory label the object was allocated under,
// bit 12 left to subsystems that mark objects (the object model never sets
// it), bits 13-19 the hide flags (value v at bit 13 + log2 v), bit 20
// persistent (belongs to a file), bits 21-31 the runtime type index.

class StreamBinaryWriter;
class StreamBinaryReader;
class PPtrRemapTransfer;
class TypeTreeBuilder;
class SafeReader;
class JsonTransferReader;

// Hide flags are a 7-bit value.
using HideFlags = uint32_t;
enum : HideFlags
{
    kHideFlagsNone = 0,
    // Kept alive while a single-mode scene load destroys the world; left out of
    // the run-time game-object collection.
    kHideFlagsKeepOnSceneLoad = 4,
    kHideFlagsValue32 = 32,
    // Destroying the object is refused.
    kHideFlagsNotDestroyable = 64,
    // Hidden engine objects created in code.
    kHideFlagsHiddenObject = 61,
    kHideFlagsMask = 0x7F,
};

// Why AwakeAfterLoad is called; bits, combined by loading.
enum AwakeFromLoadMode : uint32_t
{
    kAwakeCreated = 0, // also a component attached to an inactive game object
    kAwakeLoadedFromDisk = 1,
    kAwakeLoadedThreaded = 2, // read on the loading thread
    kAwakeLoadedByPersistentManager = kAwakeLoadedFromDisk | kAwakeLoadedThreaded,
    kAwakeCreatedFromCode = 4, // cloned, or created from code or scripts
    kAwakeActivationChanged = 8,
    kAwakeAnimationWrite = 16, // fields written by legacy animation sampling
};

// Per-object event callbacks receive (user data, object, event code).
enum ObjectEventCode : int32_t
{
    kObjectEventBecameVisible = 0,
    kObjectEventBecameInvisible = 1,
    kObjectEventDestroying = 2, // the object's callback list is freed afterwards
    kObjectEventAnimatorUnbinding = 3,
};
using ObjectEventCallback = void (*)(void* userData, Object* object, int32_t eventCode);

// Declares a class's place in the registry: put first in the class body.
#define VELTO_DECLARE_OBJECT_CLASS(Class, BaseClass)                                                                                       \
public:                                                                                                                                    \
    using Super = BaseClass;                                                                                                               \
    static const Type* GetTypeStatic()                                                                                                     \
    {                                                                                                                                      \
        return TypeOf<Class>();                                                                                                            \
    }                                                                                                                                      \
    const Type* GetType() const override                                                                                                   \
    {                                                                                                                                      \
        return TypeOf<Class>();                                                                                                            \
    }                                                                                                                                      \
                                                                                                                                           \
private:

class Object
{
public:
    static constexpr uint32_t kTypeIndexBits = 11;
    // Stored for an object whose class has no runtime index: in no range.
    static constexpr uint32_t kNoTypeIndex = (1u << kTypeIndexBits) - 1;

    Object(MemLabelId label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in slot order after the two destructors.
    virtual ~Object();
    virtual void PrepareForDestruction() {}
    virtual void AwakeAfterLoad(AwakeFromLoadMode mode) { (void)mode; }
    // Runs on the reading thread right after the object's fields were read,
    // before AwakeAfterLoad.
    virtual void AwakeFromLoadThreaded() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    // The second reset stage (scripts run their "Reset").
    virtual void ResetExtra() {}
    virtual bool ManagesOwnScriptingObject() const { return false; }
    virtual const Type* GetType() const { return TypeOf<Object>(); }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) { (void)name; }
    virtual bool BoolClassQuery() const { return false; }
    virtual void SetHideFlags(HideFlags flags);
    // Bytes the object owns besides itself.
    virtual size_t GetMemorySize() const { return 0; }
    // With a wrapper: holds it through a strong handle. With null: tells the
    // current wrapper its native object is gone and releases the handle.
    virtual void SetCachedScriptingObject(ScriptingObjectPtr wrapper);
    virtual uint64_t QueryNullDefault() const { return 0; }
    // The five transfer entries run the class's transfer routine, base class
    // first; the Object part transfers nothing.
    virtual void DispatchTransferWrite(StreamBinaryWriter& transfer) { (void)transfer; }
    virtual void DispatchTransferRead(StreamBinaryReader& transfer) { (void)transfer; }
    virtual void DispatchTransferRemapPPtrs(PPtrRemapTransfer& transfer) { (void)transfer; }
    virtual void DispatchTransferTypeTree(TypeTreeBuilder& transfer) { (void)transfer; }
    virtual void DispatchTransferSafeRead(SafeReader& transfer) { (void)transfer; }
    // Field values from JSON text, for the classes whose routine reads JSON
    // (ObjectJsonTransfer.h); false for every other class: nothing was read.
    virtual bool DispatchTransferJsonRead(JsonTransferReader& transfer)
    {
        (void)transfer;
        return false;
    }
    // The persistent manager read the object's fields again in place; called
    // before the object's awake.
    virtual void AfterReload() {}

    // The Object step of every class's transfer routine, which classes run
    // first (Super::Transfer): it transfers nothing. ObjectTransfer.h declares
    // a class's routine and its five entries.
    template <class TransferFunction> void Transfer(TransferFunction&) {}

    static const Type* GetTypeStatic() { return TypeOf<Object>(); }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    MemLabelId GetMemoryLabel() const { return MakeMemLabel(static_cast<MemLabelIdentifier>(m_Bits & kLabelMask)); }
    HideFlags GetHideFlags() const { return (m_Bits >> kHideFlagsShift) & kHideFlagsMask; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    uint32_t GetRuntimeTypeIndex() const { return m_Bits >> kTypeIndexShift; }
    // Stores the type's runtime index in the flags word.
    void SetRuntimeTypeIndex(const Type* type);

    bool IsDerivedFrom(const Type* type) const { return Type::IsDerivedFromRuntimeTypeIndex(GetRuntimeTypeIndex(), type); }
    template <class T> bool IsDerivedFrom() const { return IsDerivedFrom(TypeOf<T>()); }

    const ScriptingObjectHandle& GetScriptingObjectHandle() const { return m_ScriptingObject; }
    ScriptingObjectHandle& GetScriptingObjectHandle() { return m_ScriptingObject; }

    // Per-object event callbacks, called in the order they were added. Adding a
    // pair that is present adds it again; removing removes its first entry.
    void AddEventCallback(ObjectEventCallback callback, void* userData);
    void RemoveEventCallback(ObjectEventCallback callback, void* userData);
    bool HasEventCallback(ObjectEventCallback callback, void* userData) const;
    void InvokeEventCallbacks(int32_t eventCode);
    void AddEventListener(ObjectEventCallback callback, void* userData) { AddEventCallback(callback, userData); }
    void RemoveEventListener(ObjectEventCallback callback, void* userData) { RemoveEventCallback(callback, userData); }
    void InvokeEventListeners(int32_t eventCode) { InvokeEventCallbacks(eventCode); }

    // Creation: the type's factory makes the object, which gets the type's index
    // and the given instance id (0: a new run-time id) and enters the
    // registry (not with kCreateObjectUnregistered and a given id). Null when
    // the type has no factory or the factory gives null; an
    // object whose type does not derive from requiredBase is destroyed again
    // and null answered.
    static Object* CreateInstanceOfType(const Type* requiredBase, const Type* type, InstanceID instanceID = kInstanceIDNone,
                                        MemLabelId label = kMemBaseObject, ObjectCreationMode mode = kCreateObjectDefault);

    // Gives an object created at run time a new negative even id and registers
    // it (under the registry lock), setting its type index from GetType.
    static void AssignNewInstanceID(Object* object);
    // Enters an object that already has its id; the first form locks the
    // registry, the second expects it locked and sets the type index from
    // GetType. An id that another object holds is refused with an error.
    static bool RegisterInstanceID(Object* object);
    static bool RegisterInstanceIDNoLock(Object* object);
    // RegisterInstanceIDNoLock for each object, under one write lock of the
    // registry's map (a batch read from a file); registry locked. True when
    // every object holds its id afterwards (none refused).
    static bool RegisterInstanceIDsNoLock(Object* const* objects, size_t count);
    // Sets to 0 every id of the list that the registry holds; registry locked.
    static void ZeroRegisteredInstanceIDs(InstanceID* ids, size_t count);

    // Destroys an object: a persistent one is made non-persistent first (the
    // persistent manager forgets it), then its event callbacks hear code 2, it
    // prepares, leaves the registry, is destructed and freed under its label.
    // Null does nothing.
    static void DeleteInstance(Object* object);
    // The same without touching persistence: the object can be loaded again
    // from its file.
    static void UnloadInstance(Object* object);
    // UnloadInstance in two halves, for deletion on another thread: the first
    // (callbacks, preparation, leaving the registry, the id and the managed
    // wrapper let go) on the calling thread, the second (destructor, memory
    // under the object's label) later, anywhere.
    static void BeginDeferredUnload(Object* object);
    static void FinishDeferredUnload(Object* object);

    // Every registered object whose type lies in the type's range; sorted by
    // instance id when asked, else in no particular order.
    static void FindAllObjectsOfType(const Type* type, dynamic_array<Object*>& out, bool sorted = false);
    static void FindAllObjectIDsOfType(const Type* type, dynamic_array<InstanceID>& out, bool sorted = false);

protected:
    void SetInstanceIDUnregistered(InstanceID id) { m_InstanceID = id; }

private:
    friend void UnloadObjectLocked(Object* object);
    friend class ObjectRegistryAccess;

    static constexpr uint32_t kLabelMask = 0xFFF;
    static constexpr uint32_t kHideFlagsShift = 13;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr uint32_t kTypeIndexShift = 21;

    struct EventCallbackEntry
    {
        ObjectEventCallback callback;
        void* userData;
    };

    void CallDestroyingCallbacks();
    static void Destruct(Object* object);

    InstanceID m_InstanceID = kInstanceIDNone;
    uint32_t m_Bits = 0;
    ScriptingObjectHandle m_ScriptingObject;
    dynamic_array<EventCallbackEntry>* m_EventCallbacks = nullptr;
};

// Under the registry lock (held by the caller): unregisters the object, runs
// its destructor and frees it under its label. Null does nothing.
void UnloadObjectLocked(Object* object);

// The factory of a concrete class: allocates under the label and constructs.
template <class T> Object* ProduceObject(MemLabelId label, ObjectCreationMode mode)
{
    constexpr size_t alignment = alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment;
    void* memory = AllocateMemory(sizeof(T), alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) T(label, mode);
}

// Makes an object of a class in code and registers it under a new run-time id.
template <class T> T* CreateObjectFromCode(MemLabelId label = kMemBaseObject)
{
    T* object = static_cast<T*>(ProduceObject<T>(label, kCreateObjectDefault));
    Object::AssignNewInstanceID(object);
    return object;
}

// Whether a class declares a static hook itself: a hook it only inherits is
// its base's, which the base's own registration already runs.
#define VELTO_DECLARES_OWN_CLASS_HOOK(Hook)                                                                                                \
    template <class T> constexpr bool DeclaresOwn##Hook()                                                                                 \
    {                                                                                                                                      \
        if constexpr (!requires { T::Hook(); })                                                                                            \
            return false;                                                                                                                  \
        else if constexpr (requires { T::Super::Hook(); })                                                                                 \
            return &T::Hook != &T::Super::Hook;                                                                                            \
        else                                                                                                                               \
            return true;                                                                                                                   \
    }
VELTO_DECLARES_OWN_CLASS_HOOK(InitializeClass)
VELTO_DECLARES_OWN_CLASS_HOOK(InitializeClassGraphics)
VELTO_DECLARES_OWN_CLASS_HOOK(CleanupClass)
#undef VELTO_DECLARES_OWN_CLASS_HOOK

// The registration of a class: base, factory (none for an abstract class),
// names, persistent id, size, optional attributes, and the static hooks the
// class declares itself (InitializeClass, InitializeClassGraphics, CleanupClass).
template <class T>
void RegisterObjectClass(int32_t persistentTypeID, const char* className, const char* classNamespace, const char* moduleName,
                         const TypeAttribute* attributes = nullptr, uint32_t attributeCount = 0)
{
    TypeRegistrationDesc desc;
    desc.type = MutableTypeOf<T>();
    desc.init.base = TypeOf<typename T::Super>();
    if constexpr (!std::is_abstract_v<T>)
        desc.init.factory = &ProduceObject<T>;
    desc.init.className = className;
    desc.init.classNamespace = classNamespace;
    desc.init.moduleName = moduleName;
    desc.init.persistentTypeID = persistentTypeID;
    desc.init.size = sizeof(T);
    desc.init.attributes = attributes;
    desc.init.attributeCount = attributeCount;
    if constexpr (DeclaresOwnInitializeClass<T>())
        desc.initCallback = &T::InitializeClass;
    if constexpr (DeclaresOwnInitializeClassGraphics<T>())
        desc.graphicsInitCallback = &T::InitializeClassGraphics;
    if constexpr (DeclaresOwnCleanupClass<T>())
        desc.cleanupCallback = &T::CleanupClass;
    RegisterEngineType(desc);
}

// Defines RegisterClass_<Class>(module name), the entry the class
// registration list calls.
#define VELTO_IMPLEMENT_OBJECT_CLASS(Class, persistentTypeID, classNamespace)                                                              \
    void RegisterClass_##Class(const char* moduleName)                                                                                     \
    {                                                                                                                                      \
        RegisterObjectClass<Class>(persistentTypeID, #Class, classNamespace, moduleName);                                                  \
    }

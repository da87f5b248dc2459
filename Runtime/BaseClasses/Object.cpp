/*
 * Carries an engine object from creation to release. A type's factory makes it, the flags word
 * takes its label and type index, and the registry takes it under its id. Teardown keeps one
 * order: destroying callbacks, preparation, leaving the registry, then the destructor and the
 * memory. DeleteInstance puts the persistence step in front, the deferred pair splits the sequence
 * over two calls, and UnloadObjectLocked runs it under a lock its caller holds.
 */
#include "Runtime/BaseClasses/Object.h"

#include <atomic>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistryInternal.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"

Object::Object(MemLabelId label, ObjectCreationMode mode)
{
    (void)mode;
    DebugAssertMsg(label.identifier <= kLabelMask, "an object's label fits 12 bits");
    // Until SetRuntimeTypeIndex runs, the object carries index 2047, hide flags 0 and a clear
    // persistent bit.
    m_Bits = (label.identifier & kLabelMask) | (kNoTypeIndex << kTypeIndexShift);
}

Object::~Object()
{
    // A destroy path has run the callbacks already; this frees a list that a
    // direct destruction (a failed creation) left.
    if (m_EventCallbacks != nullptr)
    {
        // The label is stored in the list itself, so it has to be read before the destructor runs.
        MemLabelId label = m_EventCallbacks->get_memory_label();
        m_EventCallbacks->~dynamic_array();
        FreeMemory(m_EventCallbacks, label);
    }
}

void Object::SetHideFlags(HideFlags flags)
{
    // Masking to 7 bits keeps an oversized value out of the persistent bit: flag 64 lands in bit
    // 19, and 128 is dropped.
    m_Bits = (m_Bits & ~(kHideFlagsMask << kHideFlagsShift)) | ((flags & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~kPersistentBit;
}

void Object::SetRuntimeTypeIndex(const Type* type)
{
    uint32_t index = type != nullptr ? type->runtimeTypeIndex : kUndefinedRuntimeTypeIndex;
    // Only 11 bits are left above the shift, so an undefined or too large index is stored as 2047
    // instead of being cut to another type's index.
    if (index >= kNoTypeIndex)
        index = kNoTypeIndex;
    m_Bits = (m_Bits & ((1u << kTypeIndexShift) - 1)) | (index << kTypeIndexShift);
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr wrapper)
{
    if (wrapper != nullptr)
    {
        m_ScriptingObject.AcquireStrong(wrapper);
        return;
    }
    if (ScriptingObjectPtr current = m_ScriptingObject.GetStrongObject())
    {
        // The wrapper is reached through the handle, so it must be told before the handle is
        // released.
        GetScriptingObjectHandles().ClearCachedPtr(current);
    }
    m_ScriptingObject.Release();
}

void Object::AddEventCallback(ObjectEventCallback callback, void* userData)
{
    if (m_EventCallbacks == nullptr)
    {
        void* memory = VELTO_MALLOC(kMemBaseObject, sizeof(dynamic_array<EventCallbackEntry>));
        m_EventCallbacks = new (memory) dynamic_array<EventCallbackEntry>(kMemBaseObject);
    }
    m_EventCallbacks->push_back(EventCallbackEntry{callback, userData});
}

void Object::RemoveEventCallback(ObjectEventCallback callback, void* userData)
{
    if (m_EventCallbacks == nullptr)
        return;
    for (auto it = m_EventCallbacks->begin(); it != m_EventCallbacks->end(); ++it)
    {
        if (it->callback == callback && it->userData == userData)
        {
            // Erasing disturbs the iterator, so the loop ends here and a second equal entry stays.
            m_EventCallbacks->erase(it);
            return;
        }
    }
}

bool Object::HasEventCallback(ObjectEventCallback callback, void* userData) const
{
    if (m_EventCallbacks == nullptr)
        return false;
    for (const EventCallbackEntry& entry : *m_EventCallbacks)
        if (entry.callback == callback && entry.userData == userData)
            return true;
    return false;
}

// The callbacks run on a copy of the list taken when the call starts, so one
// may add or remove entries (its own among them).
void Object::InvokeEventCallbacks(int32_t eventCode)
{
    if (m_EventCallbacks == nullptr || m_EventCallbacks->empty())
        return;
    // An entry removed by an earlier callback of this round is still called, so its user data must
    // stay valid until the round ends.
    dynamic_array<EventCallbackEntry> snapshot(*m_EventCallbacks, kMemTempAlloc);
    for (const EventCallbackEntry& entry : snapshot)
        entry.callback(entry.userData, this, eventCode);
}

void Object::CallDestroyingCallbacks()
{
    InvokeEventCallbacks(kObjectEventDestroying);
    if (m_EventCallbacks != nullptr)
    {
        // An entry added while the destroying event runs is freed here without being called.
        m_EventCallbacks->~dynamic_array();
        FreeMemory(m_EventCallbacks, kMemBaseObject);
        m_EventCallbacks = nullptr;
    }
}

void Object::Destruct(Object* object)
{
    // The wrapper outlives the native object as a destroyed object that
    // managed code reads as null.
    object->SetCachedScriptingObject(nullptr);
    // The label lives in the object's flags word and must be copied out before the destructor ends
    // the object.
    const MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    FreeMemory(object, label);
}

Object* Object::CreateInstanceOfType(const Type* requiredBase, const Type* type, InstanceID instanceID, MemLabelId label,
                                     ObjectCreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    object->SetRuntimeTypeIndex(type);
    if (requiredBase != nullptr && !type->IsDerivedFrom(requiredBase))
    {
        // The object has not entered the registry yet, so it is destructed directly, without
        // callbacks or unregistering.
        Destruct(object);
        return nullptr;
    }
    if (instanceID == kInstanceIDNone)
    {
        // With id 0 the mode is not looked at: the object is registered even under
        // kCreateObjectUnregistered.
        AssignNewInstanceID(object);
        return object;
    }
    object->m_InstanceID = instanceID;
    if (mode == kCreateObjectUnregistered)
        return object;
    if (!RegisterInstanceID(object))
    {
        // The id belongs to another object, which keeps it; only the new object is destroyed.
        Destruct(object);
        return nullptr;
    }
    return object;
}

void Object::DeleteInstance(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        GetPersistentObjectLoader().MakeObjectUnpersistent(object->GetInstanceID(), 1);
        object->SetIsPersistent(false);
    }
    UnloadInstance(object);
}

// The callbacks and the object's own preparation run outside the registry
// lock: they may take other locks that rank before it.
void Object::UnloadInstance(Object* object)
{
    if (object == nullptr)
        return;
    object->CallDestroyingCallbacks();
    object->PrepareForDestruction();
    {
        // The inner scope drops the lock before Destruct, so the destructor runs outside it.
        ObjectRegistryLock lock;
        ObjectRegistryAccess::UnregisterLocked(object);
    }
    Destruct(object);
}

void Object::BeginDeferredUnload(Object* object)
{
    if (object == nullptr)
        return;
    object->CallDestroyingCallbacks();
    object->PrepareForDestruction();
    {
        ObjectRegistryLock lock;
        ObjectRegistryAccess::UnregisterLocked(object);
    }
    // The id is cleared only after the registry has let the object go.
    object->SetInstanceIDUnregistered(kInstanceIDNone);
    // The wrapper is told now because the second half may run on another thread.
    object->SetCachedScriptingObject(nullptr);
}

void Object::FinishDeferredUnload(Object* object)
{
    if (object != nullptr)
        Destruct(object);
}

void UnloadObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    // Unlike in UnloadInstance, the callbacks, the preparation and the destructor all run with the
    // registry locked here.
    object->CallDestroyingCallbacks();
    object->PrepareForDestruction();
    ObjectRegistryAccess::UnregisterLocked(object);
    Object::Destruct(object);
}

void* QueryTypeInterface(Object* object, const Type* key)
{
    if (object == nullptr)
        return nullptr;
    const TypeAttribute* attribute = object->GetType()->FindAttribute(key);
    if (attribute == nullptr || attribute->getInterface == nullptr)
        return nullptr;
    return attribute->getInterface(object);
}

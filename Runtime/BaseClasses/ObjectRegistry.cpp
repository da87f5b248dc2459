/*
 * Maps instance ids to live objects and hands out new negative ids. A change of the map needs the
 * mutex first and then the writer lock, and the generation is raised before the writer lock is
 * released. Look-ups by id take just the reader lock, while walks over the whole map hold the
 * mutex, which is enough because writers hold it too. The NoLock and Locked functions, and
 * ZeroRegisteredInstanceIDs, count on a caller that already holds the mutex.
 */
#include "Runtime/BaseClasses/ObjectRegistry.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistryGeneration.h"
#include "Runtime/BaseClasses/ObjectRegistryInternal.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/StringFormat.h"

// Raised under the writer lock after every change of the map.
constinit std::atomic<uint64_t> g_ObjectRegistryGeneration{0};

namespace
{
// Writers hold the mutex and then the map lock; lock-free readers take only
// the map lock for reading, so a look-up never meets a table being rehashed.
struct ObjectRegistryState
{
    Mutex mutex;
    ReadWriteLock mapLock;
    InstanceIDMap map{kMemBaseObject};
};

// Never destroyed: objects may still be destroyed by static destructors that
// run after this file's.
ObjectRegistryState& GetObjectRegistryState()
{
    alignas(ObjectRegistryState) static unsigned char storage[sizeof(ObjectRegistryState)];
    // Placement new leaves just a static pointer, which has no destructor to run at exit. The
    // language runs this initialisation once even when several threads arrive together.
    static ObjectRegistryState* state = new (storage) ObjectRegistryState();
    return *state;
}

std::atomic<int32_t> s_LowestInstanceID{0};

Object* FindRegisteredObject(InstanceID instanceID)
{
    ObjectRegistryState& state = GetObjectRegistryState();
    ReadLockScope read(state.mapLock);
    auto it = state.map.Find(instanceID);
    // The value is copied out while the reader lock is still held; an iterator used after that
    // could point into a table that has been rehashed.
    return it == state.map.end() ? nullptr : it->value;
}
} // namespace

void LockObjectRegistry()
{
    GetObjectRegistryState().mutex.Lock();
}

void UnlockObjectRegistry()
{
    GetObjectRegistryState().mutex.Unlock();
}

const InstanceIDMap& GetInstanceIDMapLocked()
{
    return GetObjectRegistryState().map;
}

InstanceID NextLowestInstanceID()
{
    // fetch_sub returns the old value, hence the second subtraction: from 0 the first call gives
    // -2, the next -4. Relaxed order is enough because the number publishes no other data.
    return s_LowestInstanceID.fetch_sub(2, std::memory_order_relaxed) - 2;
}

Object* InstanceIDToObjectIfLoaded(InstanceID instanceID)
{
    if (instanceID == kInstanceIDNone)
        return nullptr;
    return FindRegisteredObject(instanceID);
}

Object* InstanceIDToObjectNoLoad(InstanceID instanceID)
{
    if (Object* object = InstanceIDToObjectIfLoaded(instanceID))
        return object;
    // An unregistered -4 ends here with null, while an unregistered 12 goes on to the loader's
    // queue.
    if (instanceID <= 0)
        return nullptr;
    return GetPersistentObjectLoader().FindQueuedObject(instanceID);
}

Object* InstanceIDToObjectUnchecked(InstanceID instanceID)
{
    if (Object* object = FindRegisteredObject(instanceID))
        return object;
    if (instanceID <= 0)
        return nullptr;
    // The reader lock is already released here, so a registration made during the load can take
    // the writer lock.
    return GetPersistentObjectLoader().LoadObjectByInstanceID(instanceID);
}

size_t GetRegisteredObjectCount()
{
    ObjectRegistryLock lock;
    return GetObjectRegistryState().map.size();
}

void Object::AssignNewInstanceID(Object* object)
{
    DebugAssertMsg(object->m_InstanceID == kInstanceIDNone, "an object gets its instance id once");
    ObjectRegistryLock lock;
    object->m_InstanceID = NextLowestInstanceID();
    RegisterInstanceIDNoLock(object);
}

bool Object::RegisterInstanceID(Object* object)
{
    ObjectRegistryLock lock;
    return RegisterInstanceIDNoLock(object);
}

bool Object::RegisterInstanceIDNoLock(Object* object)
{
    DebugAssertMsg(object->m_InstanceID != kInstanceIDNone, "id 0 names no object");
    // Set before the insert, so an object reached through the map already carries its type index.
    object->SetRuntimeTypeIndex(object->GetType());
    ObjectRegistryState& state = GetObjectRegistryState();
    WriteLockScope write(state.mapLock);
    // Registering the same object again adds nothing, leaves the generation alone and still
    // returns true.
    const auto [it, added] = state.map.Insert(object->m_InstanceID, object);
    if (added)
        g_ObjectRegistryGeneration.fetch_add(1, std::memory_order_release);
    if (!added && it->value != object)
    {
        // Replacing the entry would orphan the live object that holds the id.
        ErrorString(Format("Instance id %d is already registered to another object.", object->m_InstanceID).c_str());
        return false;
    }
    return true;
}

// Takes the writer lock once for the whole batch and raises the generation at most once. A
// conflict does not stop the loop: if the second of three ids belongs to another object, the first
// and third are still registered and the result is false.
bool Object::RegisterInstanceIDsNoLock(Object* const* objects, size_t count)
{
    ObjectRegistryState& state = GetObjectRegistryState();
    WriteLockScope write(state.mapLock);
    bool anyAdded = false;
    bool allHeld = true;
    for (size_t i = 0; i < count; ++i)
    {
        Object* object = objects[i];
        DebugAssertMsg(object->m_InstanceID != kInstanceIDNone, "id 0 names no object");
        object->SetRuntimeTypeIndex(object->GetType());
        const auto [it, added] = state.map.Insert(object->m_InstanceID, object);
        anyAdded |= added;
        if (!added && it->value != object)
        {
            ErrorString(Format("Instance id %d is already registered to another object.", object->m_InstanceID).c_str());
            allHeld = false;
        }
    }
    if (anyAdded)
        g_ObjectRegistryGeneration.fetch_add(1, std::memory_order_release);
    return allHeld;
}

// Blanks the ids that are already taken: with 12 registered, {10, 12, 14} becomes {10, 0, 14}.
void Object::ZeroRegisteredInstanceIDs(InstanceID* ids, size_t count)
{
    const InstanceIDMap& map = GetObjectRegistryState().map;
    for (size_t i = 0; i < count; ++i)
        if (map.Find(ids[i]) != map.end())
            ids[i] = kInstanceIDNone;
}

void ObjectRegistryAccess::UnregisterLocked(Object* object)
{
    ObjectRegistryState& state = GetObjectRegistryState();
    auto it = state.map.Find(object->GetInstanceID());
    // An object whose registration was refused still carries the other object's id; erasing by id
    // alone would drop the entry of the rightful holder.
    if (it == state.map.end() || it->value != object)
        return;
    WriteLockScope write(state.mapLock);
    state.map.Erase(it);
    g_ObjectRegistryGeneration.fetch_add(1, std::memory_order_release);
}

// Run once per renumbering, since a second pass would take new indices for old ones. Map entries
// stay unchanged, so neither the writer lock nor a new generation is needed.
void RenumberRegisteredObjectTypes(const Type* const* byOldIndex, size_t oldCount)
{
    ObjectRegistryLock lock;
    for (const auto& entry : GetObjectRegistryState().map)
    {
        const uint32_t index = entry.value->GetRuntimeTypeIndex();
        if (index < oldCount && byOldIndex[index] != nullptr)
            entry.value->SetRuntimeTypeIndex(byOldIndex[index]);
    }
}

void Object::FindAllObjectsOfType(const Type* type, dynamic_array<Object*>& out, bool sorted)
{
    const size_t first = out.size();
    {
        ObjectRegistryLock lock;
        for (const auto& entry : GetObjectRegistryState().map)
            if (entry.value->IsDerivedFrom(type))
                out.push_back(entry.value);
    }
    if (sorted)
        std::sort(out.begin() + first, out.end(), [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindAllObjectIDsOfType(const Type* type, dynamic_array<InstanceID>& out, bool sorted)
{
    // The caller's earlier entries stay in front and unsorted; just the part appended from here on
    // is put in ascending order.
    const size_t first = out.size();
    {
        ObjectRegistryLock lock;
        for (const auto& entry : GetObjectRegistryState().map)
            if (entry.value->IsDerivedFrom(type))
                out.push_back(entry.key);
    }
    if (sorted)
        std::sort(out.begin() + first, out.end());
}

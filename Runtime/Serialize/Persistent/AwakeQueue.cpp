/*
 * Sorts a batch of objects into lists by kind and awakens the lists in ascending rank. Add picks
 * the list through GetAwakeQueueIndex, which asks a per-type table first and then falls back to
 * base-class checks. The awake passes find each object again by instance id, so one destroyed by
 * an earlier awake drops out; the look-up is left out while the registry's generation is the one
 * noted. Objects read without being registered need RegisterInstanceIDs before any awake pass,
 * because their ids lead nowhere until then.
 */
#include "Runtime/Serialize/Persistent/AwakeQueue.h"

#include <algorithm>

#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/ObjectRegistryGeneration.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Transform/Transform.h"

class Texture;
class Shader;
class Material;
class Canvas;
class Rigidbody;
class ParticleSystem;
class Animator;
class Collider;
class Collider2D;

namespace
{
// One past the last list index, 20, so it names no list: GetAwakeQueueIndex takes it as an unset
// row and goes on to its base-class rules.
constexpr int kNoAwakeRank = 21;
constexpr uint32_t kGameObjectAwakeGuardFlags = 4;

struct TypeAwakeOrder
{
    int8_t rank = kNoAwakeRank;
    int32_t executionOrder = 0;
};

// By runtime type index.
TypeAwakeOrder g_TypeAwakeOrderTable[1u << Object::kTypeIndexBits];

// Null for a type without a valid index or with one past the table; callers then answer their
// defaults, rank 21 and order 0.
const TypeAwakeOrder* FindTypeAwakeOrder(const Type* type)
{
    if (type == nullptr || !type->HasValidRuntimeTypeIndex() || type->GetRuntimeTypeIndex() >= (1u << Object::kTypeIndexBits))
        return nullptr;
    return &g_TypeAwakeOrderTable[type->GetRuntimeTypeIndex()];
}

// A base that has no runtime index yet counts as no match. The type itself must not be null.
bool DerivesFrom(const Type* type, const Type* base)
{
    return base->HasValidRuntimeTypeIndex() && type->IsDerivedFrom(base);
}

// The script's own order wins, even when it is 0. The row of the queued type is used when the
// object is gone, no query is installed or the query answers false.
int ExecutionOrderOf(const AwakeQueueItem& item)
{
    Object* object = PPtrBase::Resolve(item.instanceID);
    int order = 0;
    if (object != nullptr && GetScriptExecutionOrderServices().query != nullptr && GetScriptExecutionOrderServices().query(*object, order))
        return order;
    const TypeAwakeOrder* row = FindTypeAwakeOrder(item.type);
    return row != nullptr ? row->executionOrder : 0;
}
} // namespace

// Add indexes the lists with this rank unchecked, so it must be 0 to 20, or 21 to leave the type
// to the rules. A type without a row is ignored silently.
void SetTypeAwakeOrder(const Type* type, int rank, int executionOrder)
{
    const TypeAwakeOrder* row = FindTypeAwakeOrder(type);
    if (row == nullptr)
        return;
    TypeAwakeOrder& entry = g_TypeAwakeOrderTable[type->GetRuntimeTypeIndex()];
    entry.rank = static_cast<int8_t>(rank);
    entry.executionOrder = executionOrder;
}

int GetTypeAwakeRank(const Type* type)
{
    const TypeAwakeOrder* row = FindTypeAwakeOrder(type);
    return row != nullptr ? row->rank : kNoAwakeRank;
}

int GetTypeAwakeExecutionOrder(const Type* type)
{
    const TypeAwakeOrder* row = FindTypeAwakeOrder(type);
    return row != nullptr ? row->executionOrder : 0;
}

// A row covers the exact type alone: a class derived from Shader has a row of its own, and while
// that is unset its rank comes from the base-class rules.
void RegisterAwakeQueueIndices()
{
    SetTypeAwakeOrder(TypeOf<GameObject>(), 1, 0);
    SetTypeAwakeOrder(TypeOf<Shader>(), 4, 0);
    SetTypeAwakeOrder(TypeOf<Material>(), 5, 0);
    SetTypeAwakeOrder(TypeOf<Canvas>(), 8, 0);
    SetTypeAwakeOrder(TypeOf<Rigidbody>(), 11, 0);
    SetTypeAwakeOrder(TypeOf<ParticleSystem>(), 15, 0);
    SetTypeAwakeOrder(TypeOf<Animator>(), 17, 0);
}

int GetAwakeQueueIndex(const Type* type)
{
    if (type == nullptr)
        return 7;
    if (const TypeAwakeOrder* row = FindTypeAwakeOrder(type); row != nullptr && row->rank != kNoAwakeRank)
        return row->rank;
    if (DerivesFrom(type, TypeOf<Transform>()))
        return 2;
    if (type->HasValidRuntimeTypeIndex() && g_ManagedObjectHostTypes.Contains(type))
        return 20;
    if (DerivesFrom(type, TypeOf<Collider2D>()) || DerivesFrom(type, TypeOf<Collider>()))
        return 13;
    // Comes after the checks for transforms, script hosts and colliders, because this broader one
    // would claim the components among them for 16.
    if (DerivesFrom(type, TypeOf<Component>()))
        return 16;
    if (DerivesFrom(type, TypeOf<GameManager>()))
        return 0;
    if (DerivesFrom(type, TypeOf<Texture>()))
        return 3;
    return 7;
}

void AwakeObject(Object& object, AwakeFromLoadMode mode)
{
    object.AwakeAfterLoad(mode);
}

AwakeQueue::AwakeQueue(MemLabelId label)
{
    // The member array is default-constructed first, so the label reaches the lists by replacing
    // each with an empty one.
    for (dynamic_array<AwakeQueueItem>& list : m_Lists)
        list = dynamic_array<AwakeQueueItem>(label);
}

void AwakeQueue::Reserve(size_t count)
{
    // List 0 gets no room and grows on demand. The count applies to each of the others:
    // Reserve(100) makes room for 2000 items over 20 lists.
    for (int rank = 1; rank < kAwakeQueueRankCount; ++rank)
        m_Lists[rank].reserve(count);
}

void AwakeQueue::Add(Object& object)
{
    const Type* type = object.GetType();
    m_Lists[GetAwakeQueueIndex(type)].push_back(AwakeQueueItem{&object, object.GetInstanceID(), type});
    // The noted generation does not vouch for the new item, so NoteRegisteredAtGeneration has to
    // follow the last Add.
    m_RegisteredAtGeneration = kGenerationUnknown;
}

size_t AwakeQueue::GetItemCount() const
{
    size_t count = 0;
    for (const dynamic_array<AwakeQueueItem>& list : m_Lists)
        count += list.size();
    return count;
}

void AwakeQueue::RegisterInstanceIDs()
{
    {
        ObjectRegistryLock lock;
        for (dynamic_array<AwakeQueueItem>& list : m_Lists)
        {
            for (AwakeQueueItem& item : list)
            {
                // An object already found under its id is left alone, so a batch may mix
                // registered and unregistered objects.
                if (InstanceIDToObjectIfLoaded(item.instanceID) != item.object)
                    Object::RegisterInstanceIDNoLock(item.object);
            }
        }
    }
    LinkLoadedHierarchies();
}

void AwakeQueue::LinkLoadedHierarchies()
{
    // Outside the lock: linking may load an object the batch does not hold.
    for (int rank = 0; rank < kAwakeQueueRankCount; ++rank)
    {
        // Goes by type over all lists, since SetTypeAwakeOrder can move either kind out of lists 1
        // and 2. The queued pointers are used directly, so no queued object may have been
        // destroyed yet.
        for (const AwakeQueueItem& item : m_Lists[rank])
        {
            if (item.object->IsDerivedFrom<GameObject>())
                static_cast<GameObject*>(item.object)->ResolveLoadedLinks();
            else if (item.object->IsDerivedFrom<Transform>())
                static_cast<Transform*>(item.object)->ResolveLoadedLinks();
        }
    }
}

Object* AwakeQueue::ResolveItem(const AwakeQueueItem& item) const
{
    // An unchanged registry still maps each id to the object registered
    // under it, the queued one: no look-up (each takes the registry's lock).
    // An awake that creates or destroys anything changes the generation, and
    // the items after it are found by id again.
    if (m_RegisteredAtGeneration != kGenerationUnknown && GetObjectRegistryGeneration() == m_RegisteredAtGeneration)
        return item.object;
    return PPtrBase::Resolve(item.instanceID);
}

void AwakeQueue::AwakeItems(dynamic_array<AwakeQueueItem>& items, AwakeFromLoadMode mode)
{
    // A separate pass first: each game object drops its cached active state before the first one
    // awakes, so an awake can't meet a stale state further down the list.
    if (mode == kAwakeLoadedByPersistentManager)
    {
        for (const AwakeQueueItem& item : items)
        {
            Object* object = ResolveItem(item);
            if (object != nullptr && object->IsDerivedFrom<GameObject>())
                static_cast<GameObject*>(object)->InvalidateActiveCache();
        }
    }
    // An awake must not add to this same list, as growing it could move the storage being walked.
    for (const AwakeQueueItem& item : items)
    {
        if (Object* object = ResolveItem(item))
            AwakeObject(*object, mode);
    }
}

void AwakeQueue::AwakeList(int rank, AwakeFromLoadMode mode)
{
    dynamic_array<AwakeQueueItem>& items = m_Lists[rank];
    // A file's objects come in ascending ids already (the persistent manager
    // queues them in the order it reads them): the check costs one pass.
    const auto byInstanceID = [](const AwakeQueueItem& a, const AwakeQueueItem& b) { return a.instanceID < b.instanceID; };
    if (!std::is_sorted(items.begin(), items.end(), byInstanceID))
        std::sort(items.begin(), items.end(), byInstanceID);
    if (rank != 1)
    {
        AwakeItems(items, mode);
        return;
    }
    // The earlier flags are put back rather than cleared, so a pass nested inside another leaves
    // the outer one's guard in place.
    const uint32_t previous = SetMessageGuardFlags(kGameObjectAwakeGuardFlags);
    AwakeItems(items, mode);
    SetMessageGuardFlags(previous);
}

void AwakeQueue::AwakeAll()
{
    for (int rank = 0; rank < kAwakeQueueRankCount; ++rank)
        AwakeList(rank, kAwakeLoadedByPersistentManager);
}

void AwakeQueue::AwakeAllInScriptOrder(AwakeFromLoadMode mode)
{
    for (int rank = 0; rank < kAwakeQueueRankCount; ++rank)
    {
        dynamic_array<AwakeQueueItem>& items = m_Lists[rank];
        // Just the last list, rank 20, is reordered; the others are awakened in the order of their
        // Add calls.
        if (rank == kAwakeQueueRankCount - 1)
        {
            // The orders are worked out once per item, ahead of the sort, because each takes a
            // look-up by id and maybe a query call.
            dynamic_array<std::pair<int, AwakeQueueItem>> ordered(kMemTempAlloc);
            for (const AwakeQueueItem& item : items)
                ordered.push_back({ExecutionOrderOf(item), item});
            // Lower orders come first: the (order, id) pairs (0, 5), (-10, 3), (0, 9) end up as
            // (-10, 3), (0, 9), (0, 5).
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const auto& a, const auto& b)
                             { return a.first != b.first ? a.first < b.first : a.second.instanceID > b.second.instanceID; });
            for (size_t i = 0; i < items.size(); ++i)
                items[i] = ordered[i].second;
        }
        AwakeItems(items, mode);
    }
}

void AwakeQueue::BuildTransformHierarchies()
{
    for (const AwakeQueueItem& item : m_Lists[2])
    {
        Object* object = PPtrBase::Resolve(item.instanceID);
        if (object == nullptr || !object->IsDerivedFrom<Transform>())
            continue;
        // Building starts at the root, so queued transforms that share one find its hierarchy
        // standing after the first.
        Transform& root = static_cast<Transform*>(object)->GetRoot();
        if (!root.HasHierarchy())
            root.BuildTransformHierarchy();
    }
}

void AwakeQueue::Clear()
{
    m_RegisteredAtGeneration = kGenerationUnknown;
    for (dynamic_array<AwakeQueueItem>& list : m_Lists)
    {
        // Gives the memory back as well, so room made by Reserve is gone afterwards.
        list.clear_dealloc();
    }
}

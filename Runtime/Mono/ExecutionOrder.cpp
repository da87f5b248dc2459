/*
 * Answers at which order an object runs, choosing between two sources: the script cache for
 * managed object hosts and the awake queue's type table for everything else.
 * InstallScriptExecutionOrderQuery hands the host half of that choice to the awake queue, so both
 * use the same script orders.
 */
#include "Runtime/Mono/ExecutionOrder.h"

#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"

namespace
{

bool IsManagedObjectHost(const Object& object)
{
    const Type* type = object.GetType();
    // The index is checked first, so a type without one is never looked up and counts as no host.
    return type != nullptr && type->HasValidRuntimeTypeIndex() && g_ManagedObjectHostTypes.Contains(type);
}

int32_t ScriptOrderOfHost(Object& host)
{
    // Without an installed query or a cache for this host, the order is 0.
    MonoScriptCache* cache = GetHostScriptCacheServices().query != nullptr ? GetHostScriptCacheServices().query(host) : nullptr;
    return cache != nullptr ? cache->executionOrder : 0;
}

bool ScriptExecutionOrderOfObject(Object& object, int& order)
{
    // False leaves `order` untouched and tells the caller that this object is no script host.
    if (!IsManagedObjectHost(object))
        return false;
    order = ScriptOrderOfHost(object);
    return true;
}
} // namespace

void SetTypeOrders(const Type* type, int loadBucket, int defaultExecutionOrder)
{
    SetTypeAwakeOrder(type, loadBucket, defaultExecutionOrder);
}

int GetTypeLoadBucket(const Type* type)
{
    return GetTypeAwakeRank(type);
}

int32_t GetExecutionOrder(InstanceID instanceID)
{
    Object* object = PPtrBase::Resolve(instanceID);
    if (object == nullptr)
        return 0;
    // A host never falls back to its type's order: without a cache it runs at 0 even if
    // SetTypeOrders gave its type 50.
    if (IsManagedObjectHost(*object))
        return ScriptOrderOfHost(*object);
    return GetTypeAwakeExecutionOrder(object->GetType());
}

bool CompareExecutionOrder(InstanceID a, InstanceID b)
{
    // Strictly less, so equal orders are false both ways, as sorting needs. An unresolved id
    // counts as 0 and comes after -5 but before 10.
    return GetExecutionOrder(a) < GetExecutionOrder(b);
}

void InstallScriptExecutionOrderQuery()
{
    GetScriptExecutionOrderServices().query = &ScriptExecutionOrderOfObject;
}

#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Utilities/Seam.h"

class MonoScriptCache;
class Object;
struct Type;

// Execution order of scripts and engine objects: a script component runs at
// its script cache's order, any other object at its type's default order.
// The per-type table (load bucket 21 and order 0 by default) is the awake
// queue's; types without a runtime index are ignored.
//
// Threads: main thread.

void SetTypeOrders(const Type* type, int loadBucket, int defaultExecutionOrder);
int GetTypeLoadBucket(const Type* type);

// 0 for an id that does not resolve.
int32_t GetExecutionOrder(InstanceID instanceID);
// GetExecutionOrder(a) < GetExecutionOrder(b).
bool CompareExecutionOrder(InstanceID a, InstanceID b);

// The script cache of a script component (an object whose type declares
// IManagedObjectHost); the script component installs it. Until then a
// script component runs at order 0.
using ManagedObjectHostScriptCacheQuery = MonoScriptCache* (*)(Object& host);

struct HostScriptCacheServices
{
    ManagedObjectHostScriptCacheQuery query = nullptr;
};
VELTO_SEAM(HostScriptCacheServices, GetHostScriptCacheServices, "")

// Gives the awake queue the scripts' orders.
void InstallScriptExecutionOrderQuery();

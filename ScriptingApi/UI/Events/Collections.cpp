/*
 * Holds the parts of the toolkit's containers that do not depend on the element type: the generic
 * class definitions that each template instance is described over, and the helpers that raise or
 * log their errors.
 */
#include "ScriptingApi/UI/Events/Collections.h"

#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UI::collections_detail
{
const managed::Class* GetIndexedSetDefinition()
{
    // The suffix `1 is the .NET notation for one type parameter, matching the last argument.
    return managed::DefineGenericClass(kUINamespace, "IndexedSet`1", kUIAssembly, 1);
}

const managed::Class* GetObjectPoolDefinition()
{
    return managed::DefineGenericClass(kUINamespace, "ObjectPool`1", kUIAssembly, 1);
}

const managed::Class* GetListPoolDefinition()
{
    return managed::DefineGenericClass(kUINamespace, "ListPool`1", kUIAssembly, 1);
}

const managed::Class* GetListPoolStaticsDefinition()
{
    return managed::DefineGenericClass(kUINamespace, "ListPool`1/Statics", kUIAssembly, 1);
}

void RaiseElementAlreadyInSet()
{
    managed::RaiseArgumentException("The element is already in the set.", "item");
}

void RaiseInsertRefused()
{
    managed::Raise<managed::NotSupportedException>(
        "An indexed set keeps its own order and cannot insert at a position: add the element, or replace the one at the index.");
}

void RaiseEnumerationNotImplemented()
{
    managed::RaiseNotImplementedException();
}

// Unlike the raising helpers this one returns, so ObjectPool::Release has to leave by itself
// afterwards to avoid a second push.
void LogDoubleRelease()
{
    LogFromApi(ApiLogKind::Error, "Trying to release an object that has already been released to the pool.", nullptr);
}
} // namespace VeltoEngine::UI::collections_detail

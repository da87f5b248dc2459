/*
 * Remembers, per script class, what managed helper methods say about its attributes, so that each
 * answer is normally computed once. The three getters share one path: look in the map, otherwise
 * call the helper with the class's type object, convert the result and store it. The caches exist
 * between CreateManagedAttributeCaches and DestroyManagedAttributeCaches; outside that span the
 * getters give 0, null or an empty list. A global callback empties them in between.
 */
#include "Runtime/Mono/ManagedAttributeCaches.h"

#include <map>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Class.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
struct ManagedAttributeCaches
{
    std::map<ScriptingClass, int32_t> executionOrder;
    // A null value is a stored answer too: this class has no such parent. That is why lookups test
    // for the entry, not the value.
    std::map<ScriptingClass, ScriptingClass> disallowMultipleParent;
    std::map<ScriptingClass, dynamic_array<ScriptingClass>> requiredComponents;
};

ManagedAttributeCaches* s_AttributeCaches = nullptr;

// Empties the maps but keeps the object, so the getters go on working and ask the helpers again.
void ClearManagedAttributeCaches()
{
    if (s_AttributeCaches == nullptr)
        return;
    s_AttributeCaches->executionOrder.clear();
    s_AttributeCaches->disallowMultipleParent.clear();
    s_AttributeCaches->requiredComponents.clear();
}

// The helper's answer for the class's type object; null when the helper is
// not loaded (`called` false) or it threw.
// The helper's method of the core record; null while the record is absent
// (the runtime may be down: never filled from here).
ScriptingMethod CoreAttributeHelper(ScriptingMethod CoreScriptingClasses::*method)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    return core ? core->*method : nullptr;
}

// `called` separates "could not ask" from "asked and got null". Callers cache only in the second
// case.
ScriptingObjectRef CallAttributeHelper(ScriptingMethod helper, ScriptingClass klass, bool* called)
{
    *called = helper != nullptr && klass != nullptr;
    if (!*called)
        return nullptr;
    // Held in a local reference until the call has been made, since the call is given just the raw
    // pointer.
    ScriptingObjectRef typeObject = GetScriptingTypeObject(klass);
    ScriptingMethodCall call(helper);
    call.AddObject(typeObject.Get());
    return call.Invoke();
}
} // namespace

void CreateManagedAttributeCaches()
{
    // A second create keeps the filled caches and avoids registering the callback twice.
    if (s_AttributeCaches != nullptr)
        return;
    s_AttributeCaches = new ManagedAttributeCaches();
    GetGlobalCallbacks().clearManagedAttributeCaches.Register(ClearManagedAttributeCaches);
}

void DestroyManagedAttributeCaches()
{
    if (s_AttributeCaches == nullptr)
        return;
    // Unregistered before the delete, so the callback is gone by the time the caches are.
    GetGlobalCallbacks().clearManagedAttributeCaches.Unregister(ClearManagedAttributeCaches);
    delete s_AttributeCaches;
    s_AttributeCaches = nullptr;
}

int32_t GetDefaultExecutionOrder(ScriptingClass klass)
{
    if (s_AttributeCaches == nullptr)
        return 0;
    auto found = s_AttributeCaches->executionOrder.find(klass);
    if (found != s_AttributeCaches->executionOrder.end())
        return found->second;
    bool called = false;
    ScriptingObjectRef result = CallAttributeHelper(CoreAttributeHelper(&CoreScriptingClasses::getDefaultExecutionOrderFor), klass, &called);
    // Not cached: the helper may become available later, and a stored 0 would then hide the real
    // order.
    if (!called)
        return 0;
    // Unboxing needs an exact boxed int32. A null or any other type is stored as order 0, so the
    // helper is not asked again until the caches are cleared.
    const int32_t order = result && result->GetClass() == managed::ClassOf<int32_t>::Get() ? managed::Unbox<int32_t>(result.Get()) : 0;
    s_AttributeCaches->executionOrder[klass] = order;
    return order;
}

ScriptingClass GetParentTypeDisallowingMultipleInclusion(ScriptingClass klass)
{
    if (s_AttributeCaches == nullptr)
        return nullptr;
    auto found = s_AttributeCaches->disallowMultipleParent.find(klass);
    if (found != s_AttributeCaches->disallowMultipleParent.end())
        return found->second;
    bool called = false;
    ScriptingObjectRef result = CallAttributeHelper(CoreAttributeHelper(&CoreScriptingClasses::getParentTypeDisallowingMultipleInclusion), klass, &called);
    // As with the execution order, a missing helper leaves no entry behind, so the next request
    // tries again.
    if (!called)
        return nullptr;
    ScriptingClass parent = GetScriptingClassFromTypeObject(result.Get());
    s_AttributeCaches->disallowMultipleParent[klass] = parent;
    return parent;
}

void GetRequiredComponents(ScriptingClass klass, dynamic_array<ScriptingClass>& out)
{
    // Cleared first, so every early return hands back an empty list and not the caller's old
    // contents.
    out.clear();
    if (s_AttributeCaches == nullptr)
        return;
    auto found = s_AttributeCaches->requiredComponents.find(klass);
    if (found != s_AttributeCaches->requiredComponents.end())
    {
        out = found->second;
        return;
    }
    bool called = false;
    ScriptingObjectRef result = CallAttributeHelper(CoreAttributeHelper(&CoreScriptingClasses::getRequiredComponents), klass, &called);
    if (!called)
        return;
    dynamic_array<ScriptingClass> classes(kMemDynamicArray);
    // Elements are read as object references below, so an array of value types, such as int[],
    // must be kept out.
    if (result && result->GetClass()->IsArray() && !result->GetClass()->GetElementClass()->IsValueType())
    {
        const managed::ArrayBase* array = static_cast<const managed::ArrayBase*>(result.Get());
        for (int32_t i = 0; i < array->GetLength(); ++i)
        {
            // Entries that give no class are dropped, so the list can be shorter than the array:
            // three elements with one null yield two classes.
            if (ScriptingClass required = GetScriptingClassFromTypeObject(array->GetReference(i)))
                classes.push_back(required);
        }
    }
    // The caller's copy is taken before the move empties `classes`. An empty list is cached as
    // well, sparing classes without requirements another call.
    out = classes;
    s_AttributeCaches->requiredComponents.emplace(klass, std::move(classes));
}

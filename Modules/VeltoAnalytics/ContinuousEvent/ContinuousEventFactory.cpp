/*
 * Connects managed value sources to the native statistics. A factory wraps one managed object and
 * creates event data whose collector calls that object's "Invoke" at each sample. The factory's
 * map and the event data share the collector by reference count, so rebinding it through the
 * factory changes the source of running event data without rebuilding it or losing its statistics.
 * Histogram thresholds take a separate path, copied from a managed array into the event data.
 */
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventFactory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace ContinuousEvent
{
namespace
{
// Looked up once per bind, not per sample. A null result is allowed and makes Collect return 0.
ScriptingMethod ResolveInvoke(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    ScriptingClass klass = GetScriptingObjectClass(object);
    return klass != nullptr ? FindScriptingMethodByArgCount(klass, "Invoke", 0) : nullptr;
}
} // namespace

template <class T> CollectorScriptingObjectT<T>::CollectorScriptingObjectT(ScriptingObjectPtr object)
{
    Rebind(object);
}

template <class T> CollectorScriptingObjectT<T>::~CollectorScriptingObjectT()
{
    m_Object.Release();
}

template <class T> void CollectorScriptingObjectT<T>::Rebind(ScriptingObjectPtr object)
{
    m_Object.AcquireStrong(object);
    // Must be resolved before the next line, which prepares the call with this method.
    m_Invoke = ResolveInvoke(object);
    m_Call.InitForObjectMethod(object, m_Invoke);
}

template <class T> T CollectorScriptingObjectT<T>::Collect()
{
    ScriptingObjectPtr object = m_Object.GetStrongObject();
    if (m_Invoke == nullptr || object == nullptr)
        return T(0);
    // The target is taken afresh from the handle for each call.
    m_Call.target = object;
    ScriptingExceptionRef exception;
    ScriptingObjectRef result = m_Call.Invoke(&exception);
    if (result.Get() == nullptr)
        return T(0);
    // A 64-bit integer source is read as its low 32 bits.
    T value;
    // Copies sizeof(T) bytes, so the boxed result must be at least that large and have T's
    // representation. For int32_t, a 64-bit 4294967301 reads as 5.
    std::memcpy(&value, UnboxScriptingValue(result.Get()), sizeof(T));
    return value;
}

template <class T> FactoryForScriptingObjectT<T>::FactoryForScriptingObjectT(ScriptingObjectPtr object)
{
    m_Object.AcquireStrong(object);
}

template <class T> FactoryForScriptingObjectT<T>::~FactoryForScriptingObjectT()
{
    // Drops only the map's references; a collector still used by event data lives on with its own
    // strong handle.
    m_Collectors.clear();
    m_Object.Release();
}

template <class T> EventData* FactoryForScriptingObjectT<T>::CreateEventData(const core::string& collectorName)
{
    // Adopt takes over the reference from construction; the retaining constructor would leave one
    // that nobody releases. For a new name the count goes from 1 to 2 in the map and 3 in the
    // event data, then back to 2 when this local ends. For a name already present the map keeps
    // its earlier collector, and the event data alone owns the new one.
    CountedRef<CollectorScriptingObjectT<T>> collector =
        CountedRef<CollectorScriptingObjectT<T>>::Adopt(NewCounted<CollectorScriptingObjectT<T>>(m_Object.GetStrongObject()));
    m_Collectors.emplace(collectorName, collector);
    return NewCounted<EventDataT<T>>(collector.Get());
}

template <class T> void FactoryForScriptingObjectT<T>::Rebind(const core::string& collectorName, ScriptingObjectPtr object)
{
    // Replaced even when the name is unknown, so collectors created later use the new object.
    // Collectors under other names keep theirs.
    m_Object.AcquireStrong(object);
    auto found = m_Collectors.find(collectorName);
    if (found != m_Collectors.end())
        found->second->Rebind(object);
}

template <class T> CollectorScriptingObjectT<T>* FactoryForScriptingObjectT<T>::FindCollector(const core::string& collectorName) const
{
    auto found = m_Collectors.find(collectorName);
    // The pointer is borrowed: no reference is added for the caller.
    return found != m_Collectors.end() ? found->second.Get() : nullptr;
}

template <class T> Factory* ScriptingObjectTypeToFactoryT<T>::CreateFactory(ScriptingObjectPtr object)
{
    return NewCounted<FactoryForScriptingObjectT<T>>(object);
}

template <class T>
void ScriptingObjectTypeToFactoryT<T>::RebindCollector(Factory& factory, const core::string& collectorName, ScriptingObjectPtr object)
{
    if (auto* typed = dynamic_cast<FactoryForScriptingObjectT<T>*>(&factory))
        typed->Rebind(collectorName, object);
}

template <class T>
void ScriptingObjectTypeToFactoryT<T>::SetThresholdsFromArray(EventData& eventData, int32_t count, ScriptingArrayPtr array)
{
    // Checked before the array is touched, so a type mismatch leaves the current thresholds as
    // they are.
    auto* typed = dynamic_cast<EventDataT<T>*>(&eventData);
    if (typed == nullptr)
        return;
    // Never past the array's end, whatever the count says
    // (docs/decisions/modules-veltoanalytics.md#thresholds-from-a-managed-array-never).
    const int32_t available = GetScriptingArrayLength(array);
    // A count of 5 on an array of 3 takes 3, and a negative count takes 0, which clears the
    // histogram.
    const int32_t taken = std::max(0, std::min(count, available));
    ThresholdScratch<T> scratch(static_cast<size_t>(taken));
    T* values = scratch.Values();
    // The integer statistics also serve 64-bit sources: their arrays hold
    // 8-byte elements, of which the thresholds take the low 32 bits, as the
    // samples do.
    const bool wideIntegers = std::is_same_v<T, int32_t> && taken > 0 && GetScriptingArrayElementSize(GetScriptingObjectClass(array)) == sizeof(int64_t);
    for (int32_t i = 0; i < taken; ++i)
    {
        if (wideIntegers)
        {
            int64_t wide = 0;
            std::memcpy(&wide, ScriptingArrayElementAddress(array, i, sizeof(int64_t)), sizeof(int64_t));
            // The narrowing keeps the low half, so 4294967301 becomes 5 and matches what Collect
            // yields for the same number.
            values[i] = static_cast<T>(wide);
        }
        else
            std::memcpy(&values[i], ScriptingArrayElementAddress(array, i, sizeof(T)), sizeof(T));
    }
    // The values are copied and sorted there, so the scratch may end with this function.
    typed->SetHistogramThresholds(taken, values);
}

template class CollectorScriptingObjectT<float>;
template class CollectorScriptingObjectT<double>;
template class CollectorScriptingObjectT<int32_t>;
template class FactoryForScriptingObjectT<float>;
template class FactoryForScriptingObjectT<double>;
template class FactoryForScriptingObjectT<int32_t>;
template class ScriptingObjectTypeToFactoryT<float>;
template class ScriptingObjectTypeToFactoryT<double>;
template class ScriptingObjectTypeToFactoryT<int32_t>;
} // namespace ContinuousEvent

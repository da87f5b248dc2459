#pragma once

#include <cstdint>
#include <map>

#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventData.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Utilities/CoreString.h"

// Factories and collectors over managed value sources: a managed object
// (a delegate returning float, double or int) whose parameterless "Invoke"
// the collector calls at each sample.
namespace ContinuousEvent
{
// Makes the event data of one collector name.
class Factory : public RefCount
{
public:
    // A new event data (one reference, the caller's) sampling a collector of
    // that name.
    virtual EventData* CreateEventData(const core::string& collectorName) = 0;
};

// Samples a managed object by calling its class's parameterless "Invoke"
// and unboxing the result. The collector holds the object through a strong
// handle, so it stays alive while only the collector refers to it.
template <class T> class CollectorScriptingObjectT : public CollectorT<T>
{
public:
    explicit CollectorScriptingObjectT(ScriptingObjectPtr object);
    ~CollectorScriptingObjectT() override;

    // 0 when the object has no such method or the call threw (the call logs
    // the exception).
    T Collect() override;
    // Takes the new object and resolves "Invoke" again on its class.
    void Rebind(ScriptingObjectPtr object);

    ScriptingMethod GetInvokeMethod() const { return m_Invoke; }

private:
    ScriptingMethod m_Invoke = nullptr;
    ScriptingObjectHandle m_Object;
    ScriptingMethodCall m_Call;
};

// The factory of one managed value source: its collectors by name (a name
// keeps its first collector).
template <class T> class FactoryForScriptingObjectT : public Factory
{
public:
    explicit FactoryForScriptingObjectT(ScriptingObjectPtr object);
    ~FactoryForScriptingObjectT() override;

    EventData* CreateEventData(const core::string& collectorName) override;
    // The factory's object becomes the new one, and so does that of the
    // collector of that name.
    void Rebind(const core::string& collectorName, ScriptingObjectPtr object);

    size_t GetCollectorCount() const { return m_Collectors.size(); }
    CollectorScriptingObjectT<T>* FindCollector(const core::string& collectorName) const;

private:
    ScriptingObjectHandle m_Object;
    std::map<core::string, CountedRef<CollectorScriptingObjectT<T>>> m_Collectors;
};

// The factories of one managed value type ("System.Single" and the others).
class ScriptingObjectTypeToFactory : public RefCount
{
public:
    // A new factory (one reference, the caller's) holding the object.
    virtual Factory* CreateFactory(ScriptingObjectPtr object) = 0;
    // Nothing when the factory or the event data is of another value type.
    virtual void RebindCollector(Factory& factory, const core::string& collectorName, ScriptingObjectPtr object) = 0;
    virtual void SetThresholdsFromArray(EventData& eventData, int32_t count, ScriptingArrayPtr array) = 0;
};

template <class T> class ScriptingObjectTypeToFactoryT : public ScriptingObjectTypeToFactory
{
public:
    Factory* CreateFactory(ScriptingObjectPtr object) override;
    void RebindCollector(Factory& factory, const core::string& collectorName, ScriptingObjectPtr object) override;
    // Copies `count` elements (no more than the array holds) and sets them as
    // the event data's histogram thresholds.
    void SetThresholdsFromArray(EventData& eventData, int32_t count, ScriptingArrayPtr array) override;
};

extern template class CollectorScriptingObjectT<float>;
extern template class CollectorScriptingObjectT<double>;
extern template class CollectorScriptingObjectT<int32_t>;
extern template class FactoryForScriptingObjectT<float>;
extern template class FactoryForScriptingObjectT<double>;
extern template class FactoryForScriptingObjectT<int32_t>;
extern template class ScriptingObjectTypeToFactoryT<float>;
extern template class ScriptingObjectTypeToFactoryT<double>;
extern template class ScriptingObjectTypeToFactoryT<int32_t>;
} // namespace ContinuousEvent

#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "Modules/VeltoAnalytics/AnalyticsConfig.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/ScopedAllocation.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class JsonTransferWriter;

// Continuous events: values sampled from a collector at a fixed interval and
// reported once per period as statistics (minimum, maximum, mean, variance,
// count, an optional histogram) through the analytics object's event path.
namespace ContinuousEvent
{
// A counted object: one reference at construction; the last Release
// destroys it and frees its memory. Every counted object is made with
// NewCounted.
class RefCount
{
public:
    RefCount() = default;
    virtual ~RefCount() = default;
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_RefCount{1};
};

// A new counted object under the cloud-service label, holding one reference.
template <class T, class... Args> T* NewCounted(Args&&... args)
{
    void* memory = VELTO_MALLOC(kMemCloudService, sizeof(T));
    return ::new (memory) T(std::forward<Args>(args)...);
}

// A counted reference: retains what it is given (Adopt takes over a
// reference the caller holds), releases it when it goes.
template <class T> class CountedRef
{
public:
    CountedRef() = default;
    explicit CountedRef(T* object) : m_Object(object)
    {
        if (m_Object != nullptr)
            m_Object->Retain();
    }
    static CountedRef Adopt(T* object)
    {
        CountedRef ref;
        ref.m_Object = object;
        return ref;
    }
    CountedRef(const CountedRef& other) : CountedRef(other.m_Object) {}
    CountedRef(CountedRef&& other) noexcept : m_Object(std::exchange(other.m_Object, nullptr)) {}
    CountedRef& operator=(CountedRef other) noexcept
    {
        std::swap(m_Object, other.m_Object);
        return *this;
    }
    ~CountedRef() { Reset(); }

    void Reset()
    {
        if (T* object = std::exchange(m_Object, nullptr))
            object->Release();
    }
    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

private:
    T* m_Object = nullptr;
};

// A value source.
class Collector : public RefCount
{
};

template <class T> class CollectorT : public Collector
{
public:
    virtual T Collect() = 0;
};

// Marks the typed event data apart from other counted objects.
class TemplateTypeSafety
{
};

class EventData;

// Where finished statistics go.
class IEventDataDispatcher
{
public:
    virtual ~IEventDataDispatcher() = default;
    virtual void Dispatch(EventData& eventData) = 0;
};

// The statistics object of one continuous event. Main thread only.
class EventData : public RefCount, public TemplateTypeSafety
{
public:
    // Samples when the sample clock reaches the interval (one sample a call
    // at most) and reports when the report clock reaches the period. Nothing
    // while disabled.
    virtual void Update(IEventDataDispatcher& dispatcher, float frameTime) = 0;
    virtual void Reset(bool resetClocks) = 0;
    // Hands the current statistics to the dispatcher; nothing without
    // samples.
    virtual void Finish(IEventDataDispatcher& dispatcher) = 0;
    // The statistics as members of the event's parameter object.
    virtual void WriteJson(JsonTransferWriter& writer) = 0;
    // Name and settings (the typed data also read the histogram thresholds).
    virtual void Configure(const core::string& eventName, bool enabled, const VeltoEngine::Analytics::EventDataConfig& config);

    const core::string& GetName() const { return m_Name; }
    float GetSampleClock() const { return m_SampleClock; }
    float GetReportClock() const { return m_ReportClock; }
    float GetInterval() const { return m_Interval; }
    float GetPeriod() const { return m_Period; }
    bool IsEnabled() const { return m_Enabled; }
    bool IsCustom() const { return m_Custom; }

protected:
    core::string m_Name;
    float m_SampleClock = 0.0f;
    float m_ReportClock = 0.0f;
    float m_Interval = 0.0f;
    float m_Period = 0.0f;
    bool m_Enabled = true;
    bool m_Custom = false;
};

// The statistics of one value type: float, double or int32_t.
template <class T> class EventDataT : public EventData
{
public:
    // Takes a reference to the collector (none: every sample reads 0).
    explicit EventDataT(CollectorT<T>* collector);
    ~EventDataT() override;

    void Update(IEventDataDispatcher& dispatcher, float frameTime) override;
    void Reset(bool resetClocks) override;
    void Finish(IEventDataDispatcher& dispatcher) override;
    void WriteJson(JsonTransferWriter& writer) override;
    void Configure(const core::string& eventName, bool enabled, const VeltoEngine::Analytics::EventDataConfig& config) override;

    // The thresholds are the type's lowest value and the given ones, sorted;
    // none for a count of 0 or less (no histogram).
    void SetHistogramThresholds(int32_t count, const T* values);
    void AddToHistogram(T value);

    int32_t GetCount() const { return m_Count; }
    T GetMinimum() const { return m_Minimum; }
    T GetMaximum() const { return m_Maximum; }
    T GetMean() const { return m_Mean; }
    // The sum of squared deviations; after Finish the reported variance.
    T GetM2() const { return m_M2; }
    uint64_t GetCollectorTime() const { return m_CollectorTime; }
    const dynamic_array<T>& GetHistogramThresholds() const { return m_Thresholds; }
    const dynamic_array<uint32_t>& GetHistogramCounts() const { return m_HistogramCounts; }

private:
    void Sample();

    int32_t m_Count = 0;
    T m_Minimum;
    T m_Maximum;
    T m_Mean = 0;
    T m_M2 = 0;
    uint64_t m_CollectorTime = 0;
    CountedRef<CollectorT<T>> m_Collector;
    dynamic_array<T> m_Thresholds{kMemCloudService};
    dynamic_array<uint32_t> m_HistogramCounts{kMemCloudService};
};

// Room for the thresholds handed to SetHistogramThresholds: on the stack up
// to 1,996 bytes, else a temporary block freed with it.
template <class T> class ThresholdScratch
{
public:
    explicit ThresholdScratch(size_t count)
    {
        if (count > kOnStack)
        {
            m_Heap.pointer = VELTO_MALLOC(kMemTempAlloc, count * sizeof(T));
            m_Heap.label = kMemTempAlloc;
            m_Values = static_cast<T*>(m_Heap.pointer);
        }
    }
    ThresholdScratch(const ThresholdScratch&) = delete;
    ThresholdScratch& operator=(const ThresholdScratch&) = delete;

    T* Values() { return m_Values; }

private:
    static constexpr size_t kOnStack = 499 * 4 / sizeof(T);
    T m_Stack[kOnStack];
    ScopedAllocation m_Heap;
    T* m_Values = m_Stack;
};

extern template class EventDataT<float>;
extern template class EventDataT<double>;
extern template class EventDataT<int32_t>;
} // namespace ContinuousEvent

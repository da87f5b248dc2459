/*
 * Gathers running statistics for one continuous event and reports them once per period. Update
 * advances a sample clock and a report clock by the frame time: the first triggers Sample, which
 * folds one collected value into the totals, the second triggers Finish and then Reset. Finish
 * turns the totals into reportable figures in the same fields and passes the object to the
 * dispatcher, so the figures must be consumed during Dispatch, before Reset wipes them. Thresholds
 * survive a Reset; only their counts return to zero.
 */
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventData.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <map>
#include <type_traits>

#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Threads/Time.h"
#include "Runtime/Utilities/NumberParsing.h"
#include "Runtime/Utilities/Word.h"

namespace ContinuousEvent
{
using VeltoEngine::Analytics::EventDataConfig;

void RefCount::Release()
{
    // Acquire-release order makes writes by threads that dropped their references earlier visible
    // to the thread that destroys the object.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The cast yields the start of the complete object, the address NewCounted allocated, even if
    // RefCount is not its first base. It must come before the destructor call, since it needs the
    // live dynamic type.
    void* memory = dynamic_cast<void*>(this);
    this->~RefCount();
    VELTO_FREE(kMemCloudService, memory);
}

// Clocks and gathered statistics are left alone, so time already accumulated counts toward the new
// interval and period.
void EventData::Configure(const core::string& eventName, bool enabled, const EventDataConfig& config)
{
    m_Name = eventName;
    m_Enabled = enabled;
    m_Interval = config.interval;
    m_Period = config.period;
    m_Custom = config.custom;
}

namespace
{
// The initial minimum and maximum, and the lowest histogram threshold.
template <class T> struct Limits;
// The range starts inverted: a first sample of 5 is below FLT_MAX and above -FLT_MAX, so it
// becomes both minimum and maximum. FLT_MIN would not do for the maximum, being a small positive
// number.
template <> struct Limits<float>
{
    static constexpr float kMinimum = FLT_MAX;
    static constexpr float kMaximum = -FLT_MAX;
    static constexpr float kLowest = -FLT_MAX;
};
template <> struct Limits<double>
{
    static constexpr double kMinimum = DBL_MAX;
    static constexpr double kMaximum = -DBL_MAX;
    static constexpr double kLowest = -DBL_MAX;
};
template <> struct Limits<int32_t>
{
    static constexpr int32_t kMinimum = INT32_MAX;
    static constexpr int32_t kMaximum = -INT32_MAX;
    static constexpr int32_t kLowest = -INT32_MAX;
};

// The running mean's arithmetic. For int32_t it is 32-bit arithmetic that
// wraps (two's complement) instead of overflowing, so that large samples
// cannot stop the program (docs/decisions/modules-veltoanalytics.md#integer-continuous-statistics-wrap-in-32).
template <class T> T Add(T a, T b)
{
    if constexpr (std::is_same_v<T, int32_t>)
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    else
        return a + b;
}
template <class T> T Subtract(T a, T b)
{
    if constexpr (std::is_same_v<T, int32_t>)
        return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    else
        return a - b;
}
template <class T> T Multiply(T a, T b)
{
    // Example of the wrap: 50000 * 50000 is 2500000000, which comes out as -1794967296.
    if constexpr (std::is_same_v<T, int32_t>)
        return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    else
        return a * b;
}
template <class T> T Divide(T a, int32_t count)
{
    // The count is at least 1: an int32_t quotient always fits and
    // truncates toward zero.
    if constexpr (std::is_same_v<T, int32_t>)
        return a / count;
    else
        return a / static_cast<T>(count);
}

template <class T> T ConvertThreshold(const core::string& text)
{
    if constexpr (std::is_same_v<T, int32_t>)
        return StringToInt(std::string_view(text.c_str(), text.size()));
    else
        return static_cast<T>(ParseDecimalNumber(text.c_str()));
}

template <class T> core::string HistogramKey(T threshold)
{
    // The lowest double threshold prints 309 integer digits plus sign, point and six decimals, 317
    // characters in all, so a small buffer would cut the key.
    char text[512];
    if constexpr (std::is_same_v<T, int32_t>)
        snprintf(text, sizeof(text), "%d", threshold);
    else
        snprintf(text, sizeof(text), "%6.6f", static_cast<double>(threshold));
    return core::string(text);
}
} // namespace

template <class T>
EventDataT<T>::EventDataT(CollectorT<T>* collector) : m_Minimum(Limits<T>::kMinimum), m_Maximum(Limits<T>::kMaximum), m_Collector(collector)
{
    Reset(false);
}

template <class T> EventDataT<T>::~EventDataT()
{
    m_Collector.Reset();
    m_Thresholds.clear_dealloc();
    m_HistogramCounts.clear_dealloc();
}

template <class T> void EventDataT<T>::Sample()
{
    const uint64_t start = GetTimeStampTicks();
    const T value = m_Collector ? m_Collector->Collect() : T(0);
    // Only the Collect call is timed. The sum grows over the period and Finish turns it into an
    // average.
    m_CollectorTime += TicksToNanoseconds(GetTimeStampTicks() - start);

    if (value < m_Minimum)
        m_Minimum = value;
    if (value > m_Maximum)
        m_Maximum = value;
    // Must precede the mean update, which divides by the count including this sample.
    ++m_Count;

    // Welford's step with non-negative differences.
    if (value > m_Mean)
    {
        // Example with 2, 4, 6: the mean goes 2, 3, 4 and m_M2 goes 0, 2, 8. For int32_t the
        // quotient truncates, so a difference smaller than the count leaves the mean where it is:
        // 1 then 2 keeps a mean of 1.
        const T difference = Subtract(value, m_Mean);
        m_Mean = Add(m_Mean, Divide(difference, m_Count));
        m_M2 = Add(m_M2, Multiply(difference, Subtract(value, m_Mean)));
    }
    else
    {
        // Mirror of the branch above, with operands swapped to keep the difference non-negative. A
        // value equal to the mean also lands here and changes nothing.
        const T difference = Subtract(m_Mean, value);
        m_Mean = Subtract(m_Mean, Divide(difference, m_Count));
        m_M2 = Add(m_M2, Multiply(difference, Subtract(m_Mean, value)));
    }

    // Subtracting instead of zeroing carries the overshoot on: with an interval of 1, a clock of
    // 1.25 leaves 0.25. After a long frame the surplus lets the following updates sample one by
    // one until it is used up.
    m_SampleClock -= m_Interval;
    if (!m_Thresholds.empty())
        AddToHistogram(value);
}

template <class T> void EventDataT<T>::Update(IEventDataDispatcher& dispatcher, float frameTime)
{
    // The clocks stand still too, so an event enabled again resumes where it stopped.
    if (!m_Enabled)
        return;
    m_SampleClock += frameTime;
    m_ReportClock += frameTime;
    // Sampling goes before reporting, so a sample due in the same frame still counts in the period
    // that is ending.
    if (m_SampleClock >= m_Interval)
        Sample();
    if (m_ReportClock >= m_Period)
    {
        Finish(dispatcher);
        Reset(false);
        // Lowered only after Finish, because WriteJson reports this clock as the elapsed time. It
        // is lowered even when Finish had no samples to send.
        m_ReportClock -= m_Period;
    }
}

template <class T> void EventDataT<T>::Reset(bool resetClocks)
{
    m_Count = 0;
    m_Minimum = Limits<T>::kMinimum;
    m_Maximum = Limits<T>::kMaximum;
    m_Mean = 0;
    m_M2 = 0;
    m_CollectorTime = 0;
    for (uint32_t& count : m_HistogramCounts)
        count = 0;
    if (resetClocks)
    {
        m_SampleClock = 0.0f;
        m_ReportClock = 0.0f;
    }
}

template <class T> void EventDataT<T>::Finish(IEventDataDispatcher& dispatcher)
{
    if (m_Count == 0)
        return;
    // m_M2 becomes the sample variance: 8 from 2, 4, 6 gives 8 / 2 = 4. With two samples the
    // divisor would be 1, and with one it would be 0 while m_M2 is already 0, so both skip the
    // division. The result overwrites the running sum, so a Reset must come before further
    // sampling.
    if (m_Count >= 3)
        m_M2 = Divide(m_M2, m_Count - 1);
    m_CollectorTime /= static_cast<uint64_t>(m_Count);
    dispatcher.Dispatch(*this);
}

template <class T> void EventDataT<T>::WriteJson(JsonTransferWriter& writer)
{
    writer.Transfer(m_Minimum, "min");
    writer.Transfer(m_Maximum, "max");
    writer.Transfer(m_Mean, "mean");
    writer.Transfer(m_M2, "variance");
    writer.Transfer(m_Count, "count");
    // Seconds to whole milliseconds, fraction dropped: 2.5 becomes 2500.
    writer.Transfer(static_cast<uint64_t>(m_ReportClock * 1000.0f), "elapsed_time_ms");
    writer.Transfer(m_CollectorTime, "collector_perf_ns");
    if (m_Thresholds.empty())
        return;

    // Keyed by the threshold's text, so written in the texts' byte order.
    std::map<core::string, uint32_t> buckets;
    // Counts and thresholds share indices. Empty buckets are left out, and integer keys follow
    // text order, so "10" comes before "9".
    for (size_t i = 0; i < m_HistogramCounts.size(); ++i)
        if (m_HistogramCounts[i] != 0)
            buckets[HistogramKey(m_Thresholds[i])] = m_HistogramCounts[i];
    writer.TransferWith("histogram", kNoFieldMetaFlags,
                        [&]
                        {
                            for (const auto& [key, count] : buckets)
                                writer.Transfer(count, key.c_str());
                        });
}

template <class T> void EventDataT<T>::Configure(const core::string& eventName, bool enabled, const EventDataConfig& config)
{
    EventData::Configure(eventName, enabled, config);
    // Empty text keeps the thresholds set earlier instead of clearing them.
    if (config.histogramThresholds.empty())
        return;

    const dynamic_array<core::string> texts =
        SplitString(std::string_view(config.histogramThresholds.c_str(), config.histogramThresholds.size()), ',');
    const size_t count = texts.size();
    ThresholdScratch<T> scratch(count);
    T* values = scratch.Values();
    for (size_t i = 0; i < count; ++i)
        values[i] = ConvertThreshold<T>(texts[i]);
    SetHistogramThresholds(static_cast<int32_t>(count), values);
}

template <class T> void EventDataT<T>::SetHistogramThresholds(int32_t count, const T* values)
{
    // Old counts belong to the old buckets, so both lists go together, even when no new thresholds
    // follow.
    m_Thresholds.clear_dealloc();
    m_HistogramCounts.clear_dealloc();
    if (count <= 0 || values == nullptr)
        return;
    m_Thresholds.reserve(static_cast<size_t>(count) + 1);
    m_Thresholds.push_back(Limits<T>::kLowest);
    for (int32_t i = 0; i < count; ++i)
        m_Thresholds.push_back(values[i]);
    // AddToHistogram takes the first threshold that fits, so the order must be ascending. For
    // int32_t, 10 and 5 become -2147483647, 5, 10.
    std::sort(m_Thresholds.begin(), m_Thresholds.end());
    m_HistogramCounts.resize_initialized(static_cast<size_t>(count) + 1, 0u);
}

template <class T> void EventDataT<T>::AddToHistogram(T value)
{
    if (m_HistogramCounts.empty())
        return;
    // The last threshold's bucket takes every value above the one before it.
    const size_t last = m_Thresholds.size() - 1;
    // With thresholds lowest, 5, 10: the value 5 goes to index 1, while 7 and 100 both go to index
    // 2. A NaN fails every comparison and also ends in the last bucket.
    size_t bucket = last;
    for (size_t i = 0; i < last; ++i)
    {
        if (value <= m_Thresholds[i])
        {
            bucket = i;
            break;
        }
    }
    ++m_HistogramCounts[bucket];
}

// The member bodies exist only here, so another value type needs its own Limits, an instantiation
// here and the matching extern declaration in the header.
template class EventDataT<float>;
template class EventDataT<double>;
template class EventDataT<int32_t>;
} // namespace ContinuousEvent

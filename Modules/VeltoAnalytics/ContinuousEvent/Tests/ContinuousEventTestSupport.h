#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Modules/VeltoAnalytics/AnalyticsEvent.h"
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventData.h"
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventHost.h"
#include "Modules/VeltoAnalytics/ContinuousEvent/ContinuousEventManager.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"

// Test doubles of the continuous-event tests: a host that records what the
// manager asks of the analytics object, collectors that return given values,
// a factory of them, and a console capture.
namespace cetest
{
// One QueueEvent call: the event as the analytics object would serialize it
// (version 0 keeps the members flat and readable).
struct QueuedCall
{
    std::string eventName;
    std::string json;
    std::string prefix;
    uint32_t version;
    uint32_t queueFlags;
    bool skipCheck;
    bool custom;
};

struct RegisterCall
{
    std::string fullName;
    uint32_t maxPerHour;
    uint32_t maxItems;
    std::string vendorKey;
};

class RecordingHost : public ContinuousEvent::IEventHost
{
public:
    AnalyticsResult CheckNameLimits(const core::string& fullName, bool registerAutomatically) override
    {
        checked.push_back(fullName.c_str());
        checkedWithRegistration.push_back(registerAutomatically);
        return limitResult;
    }
    AnalyticsResult RegisterEventLimits(const core::string& fullName, uint32_t maxPerHour, uint32_t maxItems, const char* vendorKey,
                                        const char* /*information*/) override
    {
        registered.push_back(RegisterCall{fullName.c_str(), maxPerHour, maxItems, vendorKey != nullptr ? vendorKey : ""});
        return kAnalyticsResultOk;
    }
    int32_t QueueEvent(VeltoEngine::Analytics::BaseAnalyticsEvent& event, const char* prefix, uint32_t version, uint32_t queueFlags,
                       bool skipCheck) override
    {
        core::string json;
        VeltoEngine::Analytics::SerializeAnalyticsEvent(event, json, 0, prefix);
        const bool custom = dynamic_cast<VeltoEngine::Analytics::UserCustomEvent*>(&event) != nullptr;
        queued.push_back(
            QueuedCall{event.GetName().c_str(), json.c_str(), prefix != nullptr ? prefix : "", version, queueFlags, skipCheck, custom});
        return 1;
    }
    const char* GetDefaultEventPrefix() const override { return "analytics"; }
    uint32_t GetDefaultEventVersion() const override { return 1; }

    AnalyticsResult limitResult = kAnalyticsResultOk;
    std::vector<std::string> checked;
    std::vector<bool> checkedWithRegistration;
    std::vector<RegisterCall> registered;
    std::vector<QueuedCall> queued;
};

// Returns the given values in turn, then the last one again.
template <class T> class ListCollector : public ContinuousEvent::CollectorT<T>
{
public:
    explicit ListCollector(std::vector<T> values) : m_Values(std::move(values)) {}
    T Collect() override
    {
        ++calls;
        if (m_Values.empty())
            return T(0);
        const T value = m_Values[m_Next];
        if (m_Next + 1 < m_Values.size())
            ++m_Next;
        return value;
    }
    int calls = 0;

private:
    std::vector<T> m_Values;
    size_t m_Next = 0;
};

// A factory whose event data sample ListCollectors of the given values.
template <class T> class ListFactory : public ContinuousEvent::Factory
{
public:
    explicit ListFactory(std::vector<T> values) : m_Values(std::move(values)) {}
    ContinuousEvent::EventData* CreateEventData(const core::string& /*collectorName*/) override
    {
        auto* collector = ContinuousEvent::NewCounted<ListCollector<T>>(m_Values);
        ContinuousEvent::EventData* data = ContinuousEvent::NewCounted<ContinuousEvent::EventDataT<T>>(collector);
        collector->Release();
        ++made;
        return data;
    }
    int made = 0;

private:
    std::vector<T> m_Values;
};

// Keeps what a Dispatch hands over: the statistics as JSON text.
class RecordingDispatcher : public ContinuousEvent::IEventDataDispatcher
{
public:
    void Dispatch(ContinuousEvent::EventData& eventData) override
    {
        JsonTransferWriter writer;
        eventData.WriteJson(writer);
        core::string text;
        writer.OutputToString(text);
        reports.emplace_back(text.c_str());
    }
    std::vector<std::string> reports;
};

// Collects the console's output while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture() { SetConsoleHook(&Hook, this); }
    ~ConsoleCapture() { SetConsoleHook(nullptr, nullptr); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::vector<std::string>& Messages() const { return m_Messages; }

private:
    static bool Hook(void* self, const char* format, va_list args)
    {
        char text[4096];
        vsnprintf(text, sizeof(text), format, args);
        static_cast<ConsoleCapture*>(self)->m_Messages.emplace_back(text);
        return true;
    }
    std::vector<std::string> m_Messages;
};
} // namespace cetest

namespace ContinuousEvent
{
// The tests' way into the factory map (nothing in the engine registers a
// collector).
struct ManagerTestAccess
{
    // Takes over the caller's reference.
    static void AddFactory(Manager& manager, const char* collectorName, Factory* factory)
    {
        manager.m_Factories[core::string(collectorName)] = CountedRef<Factory>::Adopt(factory);
    }
};
} // namespace ContinuousEvent

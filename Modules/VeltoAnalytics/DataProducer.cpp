#include "Modules/VeltoAnalytics/DataProducer.h"

#include "Modules/VeltoAnalytics/AnalyticsClock.h"
#include "Modules/VeltoAnalytics/CloudJobWorker.h"
#include "Modules/VeltoAnalytics/DataDispatcher.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"

void QueuedEvent::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

DataProducer::DataProducer() : m_Containers{{nullptr, this}, {nullptr, this}}
{
}

DataProducer::~DataProducer() = default;

bool DataProducer::Initialize(const char* archiveFolder, CloudJobWorker* worker)
{
    if (GetState() != kShutDown)
        return false;
    m_Worker = worker;
    m_Current = kNoContainer;
    for (EventContainer& container : m_Containers)
    {
        container.Clear();
        container.SetRootFolder(archiveFolder);
        container.SetClock(&AnalyticsClock::MillisecondsSinceEpoch);
    }
    m_QueuedEvents = 0;
    m_HandedOverContainers = 0;
    m_EventNameCounts.clear();
    m_FlushTimer.store(0, std::memory_order_release);
    m_FlushRequested.store(0, std::memory_order_release);
    m_State.store(kStopped, std::memory_order_release);
    return true;
}

void DataProducer::SetListener(IDataProducerListener* listener)
{
    m_Listener = listener;
}

bool DataProducer::ScheduleSelf(void (*job)(void*))
{
    return m_Worker != nullptr && m_Worker->Schedule(job, this);
}

bool DataProducer::Start(const char* sessionHeader, int32_t eventsPerContainer, uint32_t flushIntervalSeconds)
{
    const uint32_t state = GetState();
    if (state == kShutDown)
        return false;
    if (state == kRunning)
        return true;
    {
        Mutex::AutoUnlock lock(m_Mutex);
        m_SessionHeader.assign(sessionHeader != nullptr ? sessionHeader : "");
        m_SessionChanged.store(1, std::memory_order_release);
    }
    m_EventsPerContainer.store(eventsPerContainer, std::memory_order_relaxed);
    m_FlushInterval.store(flushIntervalSeconds, std::memory_order_relaxed);
    m_FlushTimer.store(0, std::memory_order_release);
    m_FlushRequested.store(0, std::memory_order_release);
    m_State.store(kRunning, std::memory_order_release);
    ScheduleSelf(&FlushCheckJob);
    return true;
}

bool DataProducer::Pause()
{
    uint32_t expected = kRunning;
    return m_State.compare_exchange_strong(expected, kPaused, std::memory_order_acq_rel);
}

bool DataProducer::Stop()
{
    const uint32_t state = GetState();
    if (state != kRunning && state != kPaused)
        return false;
    m_State.store(kStopped, std::memory_order_release);
    ScheduleSelf(&FlushCheckJob);
    return true;
}

bool DataProducer::Shutdown()
{
    if (GetState() == kShutDown)
        return false;
    m_State.store(kShutDown, std::memory_order_release);
    ScheduleSelf(&FlushCheckJob);
    return true;
}

void DataProducer::SetSessionHeader(const char* header)
{
    Mutex::AutoUnlock lock(m_Mutex);
    m_SessionHeader.assign(header != nullptr ? header : "");
    m_SessionChanged.store(1, std::memory_order_release);
}

DataProducer::State DataProducer::GetState() const
{
    return static_cast<State>(m_State.load(std::memory_order_acquire));
}

void DataProducer::Update()
{
    const uint32_t timer = m_FlushTimer.load(std::memory_order_acquire);
    if (timer == 0 || GetState() != kRunning)
        return;
    const uint32_t elapsed = AnalyticsClock::SecondsSinceStartup() - m_TimerStart.load(std::memory_order_acquire);
    if (static_cast<int32_t>(elapsed) >= static_cast<int32_t>(timer))
        RequestFlush();
}

void DataProducer::RequestFlush()
{
    m_FlushTimer.store(0, std::memory_order_release);
    m_FlushRequested.store(1, std::memory_order_release);
    ScheduleSelf(&FlushCheckJob);
}

void DataProducer::FlushNow()
{
    ScheduleSelf(&FlushJob);
}

bool DataProducer::QueueEvent(QueuedEvent* event)
{
    if (event == nullptr)
        return false;
    // Stopped, only the events that ask for it; shut down, none: the
    // shut-down's flush is behind it, and nothing would hand the event on.
    const uint32_t state = GetState();
    if (state == kShutDown || (state == kStopped && (event->flags & kEventFlagAcceptStopped) == 0))
        return false;
    if (m_Worker == nullptr)
        return false;
    event->owner = this;
    event->Retain();
    if (!m_Worker->Schedule(&ProcessEventJob, event))
    {
        event->Release();
        return false;
    }
    return true;
}

void DataProducer::ProcessEventJob(void* data)
{
    QueuedEvent* event = static_cast<QueuedEvent*>(data);
    event->owner->ProcessEvent(*event);
    event->Release();
}

void DataProducer::FlushJob(void* data)
{
    static_cast<DataProducer*>(data)->Flush();
}

void DataProducer::FlushCheckJob(void* data)
{
    static_cast<DataProducer*>(data)->FlushCheck();
}

void DataProducer::ProcessEvent(const QueuedEvent& event)
{
    // The marker that frames the event apart: kind 3 is sent alone to its
    // own URL, kind 2 line by line.
    core::string marker;
    if (event.bodyKind == 3)
    {
        marker.assign("3|");
        marker.append(event.groupUrl.c_str(), event.groupUrl.size());
    }
    else if (event.bodyKind == 2)
        marker.assign("2");

    EventContainer* container = nullptr;
    for (;;)
    {
        if (m_Current == kNoContainer)
            OpenContainer();
        // The dispatcher still holds both: the event is lost.
        if (m_Current == kNoContainer)
            return;
        container = &m_Containers[m_Current];
        const core::string& group = container->GetGroup();
        if (!marker.empty() || !group.empty())
        {
            if (container->GetEventCount() != 0 && (event.bodyKind == 3 || marker != group))
            {
                Flush();
                continue;
            }
            if (container->GetEventCount() == 0)
                container->SetGroup(marker.c_str());
        }
        if (m_SessionChanged.load(std::memory_order_acquire) != 0)
        {
            Flush();
            continue;
        }
        break;
    }

    ++m_QueuedEvents;
    ++m_EventNameCounts[event.eventName];
    container->AddEvent(event.json.c_str(), event.flags);

    const int64_t limit = m_EventsPerContainer.load(std::memory_order_relaxed);
    if (static_cast<uint64_t>(container->GetEventCount()) >= static_cast<uint64_t>(limit) || (event.flags & kEventFlagDispatchAfter) != 0)
    {
        Flush();
        return;
    }
    if ((event.flags & kEventFlagSaveAfter) != 0)
    {
        container->Save();
        if (m_Listener != nullptr && container->GetEventCount() == 1)
            m_Listener->OnContainerPersisted(*container);
    }
    if (m_FlushTimer.load(std::memory_order_acquire) == 0)
    {
        m_TimerStart.store(AnalyticsClock::SecondsSinceStartup(), std::memory_order_release);
        m_FlushTimer.store(m_FlushInterval.load(std::memory_order_relaxed), std::memory_order_release);
        m_FlushRequested.store(0, std::memory_order_release);
    }
}

void DataProducer::OpenContainer()
{
    for (uint32_t index = 0; index < 2; ++index)
    {
        EventContainer& container = m_Containers[index];
        if (container.IsInUse())
            continue;
        Mutex::AutoUnlock lock(m_Mutex);
        container.SetInUse(true);
        container.SetSessionHeader(m_SessionHeader.c_str());
        m_SessionChanged.store(0, std::memory_order_release);
        m_Current = index;
        return;
    }
    m_Current = kNoContainer;
}

void DataProducer::Flush()
{
    m_FlushTimer.store(0, std::memory_order_release);
    m_FlushRequested.store(0, std::memory_order_release);
    if (m_Current == kNoContainer)
        return;
    EventContainer& container = m_Containers[m_Current];
    m_Current = kNoContainer;
    // Opened but never filled (the session header changed in between):
    // there is nothing to send, and a container without events has no name
    // on disk for the dispatcher to find.
    if (container.GetEventCount() == 0)
    {
        container.Clear();
        return;
    }
    ++m_HandedOverContainers;
    HandOver(container);
}

void DataProducer::HandOver(EventContainer& container)
{
    if (container.IsDirty())
        container.Save();
    if (m_Listener != nullptr)
        m_Listener->OnContainerReady(container);
    if (!container.IsKept())
        container.Clear();
}

void DataProducer::FlushCheck()
{
    const uint32_t state = GetState();
    if ((state != kRunning && state != kPaused) || m_FlushRequested.load(std::memory_order_acquire) != 0)
        Flush();
}

void DataProducer::WriteStatistics(JsonTransferWriter& writer) const
{
    writer.Transfer(m_HandedOverContainers, "archived_recent_containers");
    writer.Transfer(m_QueuedEvents, "queued_events");
    writer.TransferWith("queued_event_names", kNoFieldMetaFlags, [&] {
        for (const auto& entry : m_EventNameCounts)
            writer.Transfer(entry.second, entry.first.c_str());
    });
}

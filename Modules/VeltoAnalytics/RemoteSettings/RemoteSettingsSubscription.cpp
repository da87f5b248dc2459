#include "Modules/VeltoAnalytics/RemoteSettings/RemoteSettingsSubscription.h"

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

namespace VeltoEngine::Analytics
{
// A main-thread job queued for a subscription. The queue holds it until the
// main thread runs it, which may be after the subscription is gone: the
// subscription's destructor clears the target of its pending jobs, and a
// job without a target only frees itself. Subscriptions are destroyed on
// the main thread (the analytics object's shutdown, the managed object's
// Dispose or finalizer), where the jobs run too. s_PendingLock is taken
// after a handler's mutex, never before it.
struct PendingRemoteSettingsDelivery
{
    RemoteSettingsSubscription* target;
    void (*job)(RemoteSettingsSubscription&);
    PendingRemoteSettingsDelivery* previous;
    PendingRemoteSettingsDelivery* next;
};

namespace
{
Mutex s_PendingLock;

void Unlink(PendingRemoteSettingsDelivery*& head, PendingRemoteSettingsDelivery* node)
{
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        head = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    node->previous = node->next = nullptr;
}

void RunUpdateCompleted(RemoteSettingsSubscription& subscription)
{
    CallRemoteSettingsUpdateCompleted(subscription.GetUpdatedFromServer(), subscription.GetSettingsChanged(), subscription.GetServerResponse());
}
} // namespace

RemoteSettingsSubscription::RemoteSettingsSubscription(const char* sectionName, DeliveryFunction delivery, uint64_t kind)
    : m_SectionName(sectionName), m_Delivery(delivery), m_Kind(kind)
{
}

RemoteSettingsSubscription::~RemoteSettingsSubscription()
{
    Detach();
    ForgetPendingJobs();
}

void RemoteSettingsSubscription::Attach(RemoteConfigHandler* handler)
{
    if (handler == nullptr || m_Handler != nullptr)
        return;
    m_Handler = handler;
    handler->AddRef();
    Mutex::AutoUnlock lock(handler->GetMutex());
    handler->GetSectionList(m_SectionName.c_str()).Register(&OnSectionChanged, this);
    if (m_Kind == 0)
    {
        handler->GetFetchStartedList().Register(&OnFetchStarted, this);
        handler->GetFetchCompletedList().Register(&OnFetchCompleted, this);
    }
    Deliver();
}

void RemoteSettingsSubscription::Detach()
{
    RemoteConfigHandler* handler = m_Handler;
    if (handler == nullptr)
        return;
    {
        Mutex::AutoUnlock lock(handler->GetMutex());
        handler->GetSectionList(m_SectionName.c_str()).Unregister(&OnSectionChanged, this);
        if (m_Kind == 0)
        {
            handler->GetFetchStartedList().Unregister(&OnFetchStarted, this);
            handler->GetFetchCompletedList().Unregister(&OnFetchCompleted, this);
        }
        m_CurrentValue = nullptr;
        m_Handler = nullptr;
    }
    handler->Release();
}

void RemoteSettingsSubscription::Deliver()
{
    if (m_Handler == nullptr)
        return;
    Mutex::AutoUnlock lock(m_Handler->GetMutex());
    const ConfigSectionTable& sections = m_Handler->GetSections();
    const auto it = sections.find(m_SectionName);
    m_CurrentValue = it != sections.end() ? &it->second : nullptr;
    m_LastUpdatedFromServer = m_Handler->IsFromServer();
    if (m_CurrentValue != nullptr)
        QueueMainThread(&RunDelivery);
}

void RemoteSettingsSubscription::RunDelivery(RemoteSettingsSubscription& subscription)
{
    subscription.m_Delivery(subscription);
}

void RemoteSettingsSubscription::OnSectionChanged(void* self, const core::string&, JsonTransferReader&, bool, bool)
{
    static_cast<RemoteSettingsSubscription*>(self)->Deliver();
}

void RemoteSettingsSubscription::OnFetchStarted(void*)
{
    CallRemoteSettingsBeforeFetchFromServer();
}

void RemoteSettingsSubscription::OnFetchCompleted(void* self, int32_t updatedFromServer, bool settingsChanged, int32_t serverResponse)
{
    RemoteSettingsSubscription& subscription = *static_cast<RemoteSettingsSubscription*>(self);
    {
        // The job reads the values on the main thread: the latest
        // completion before it runs is the one reported.
        Mutex::AutoUnlock lock(s_PendingLock);
        subscription.m_UpdatedFromServer = (updatedFromServer & 0xFF) != 0;
        subscription.m_SettingsChanged = settingsChanged;
        subscription.m_ServerResponse = serverResponse;
    }
    subscription.QueueMainThread(&RunUpdateCompleted);
}

void RemoteSettingsSubscription::QueueMainThread(void (*job)(RemoteSettingsSubscription&))
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue == nullptr)
        return;
    auto* pending = new PendingRemoteSettingsDelivery{this, job, nullptr, nullptr};
    {
        Mutex::AutoUnlock lock(s_PendingLock);
        pending->next = m_Pending;
        if (m_Pending != nullptr)
            m_Pending->previous = pending;
        m_Pending = pending;
    }
    queue->ScheduleMainThreadCallback(
        [](void* userData) {
            auto* node = static_cast<PendingRemoteSettingsDelivery*>(userData);
            RemoteSettingsSubscription* target;
            {
                Mutex::AutoUnlock lock(s_PendingLock);
                target = node->target;
                if (target != nullptr)
                    Unlink(target->m_Pending, node);
            }
            // Unlocked: the job calls managed code, which may attach,
            // detach or destroy subscriptions.
            if (target != nullptr)
                node->job(*target);
            delete node;
        },
        pending,
        [](void* userData) {
            // Dropped by the queue at shut-down: the job does not run, and
            // the node leaves its subscription's list.
            auto* node = static_cast<PendingRemoteSettingsDelivery*>(userData);
            {
                Mutex::AutoUnlock lock(s_PendingLock);
                if (node->target != nullptr)
                    Unlink(node->target->m_Pending, node);
            }
            delete node;
        });
}

void RemoteSettingsSubscription::ForgetPendingJobs()
{
    Mutex::AutoUnlock lock(s_PendingLock);
    while (m_Pending != nullptr)
    {
        PendingRemoteSettingsDelivery* node = m_Pending;
        node->target = nullptr;
        Unlink(m_Pending, node);
    }
}

void DeliverRemoteSettingsUpdated(RemoteSettingsSubscription& subscription)
{
    CallRemoteSettingsUpdated(subscription.GetLastUpdatedFromServer());
}
} // namespace VeltoEngine::Analytics

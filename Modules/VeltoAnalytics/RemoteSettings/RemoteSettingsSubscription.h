#pragma once

#include <cstdint>

#include "Modules/VeltoAnalytics/RemoteSettings/RemoteConfigHandler.h"
#include "Runtime/Utilities/CoreString.h"

namespace VeltoEngine::Analytics
{
struct PendingRemoteSettingsDelivery;

// Ties one section of the remote configuration to one consumer: attached to
// a handler, it is told of every changed configuration and, while its
// section is present, runs its delivery function on the main thread (a
// main-thread job of the background job queue). Kind 0 is the default
// remote-settings object, which also relays fetch start and completion to
// the managed RemoteSettings; any other kind is a managed configuration
// object.
class RemoteSettingsSubscription
{
public:
    using DeliveryFunction = void (*)(RemoteSettingsSubscription& subscription);

    RemoteSettingsSubscription(const char* sectionName, DeliveryFunction delivery, uint64_t kind);
    ~RemoteSettingsSubscription();
    RemoteSettingsSubscription(const RemoteSettingsSubscription&) = delete;
    RemoteSettingsSubscription& operator=(const RemoteSettingsSubscription&) = delete;

    // Nothing for a null handler or when attached already; otherwise takes a
    // reference on the handler, registers on its lists and delivers a
    // section the handler holds already.
    void Attach(RemoteConfigHandler* handler);
    // Nothing when detached.
    void Detach();
    // Looks the section up, keeps the from-server flag and, when the section
    // is present, queues the delivery.
    void Deliver();

    const ConfigTreeValue* GetCurrentValue() const { return m_CurrentValue; }
    const core::string& GetSectionName() const { return m_SectionName; }
    uint64_t GetKind() const { return m_Kind; }
    RemoteConfigHandler* GetHandler() const { return m_Handler; }
    bool GetLastUpdatedFromServer() const { return m_LastUpdatedFromServer; }
    bool GetSettingsChanged() const { return m_SettingsChanged; }
    int32_t GetServerResponse() const { return m_ServerResponse; }
    bool GetUpdatedFromServer() const { return m_UpdatedFromServer; }

private:
    static void OnSectionChanged(void* self, const core::string& name, JsonTransferReader& reader, bool fromServer, bool present);
    static void OnFetchStarted(void* self);
    static void OnFetchCompleted(void* self, int32_t updatedFromServer, bool settingsChanged, int32_t serverResponse);
    static void RunDelivery(RemoteSettingsSubscription& subscription);
    // Queues `job` for the main thread; it runs only while this subscription
    // lives.
    void QueueMainThread(void (*job)(RemoteSettingsSubscription&));
    void ForgetPendingJobs();

    const ConfigTreeValue* m_CurrentValue = nullptr;
    core::string m_SectionName;
    DeliveryFunction m_Delivery;
    uint64_t m_Kind;
    RemoteConfigHandler* m_Handler = nullptr;
    bool m_LastUpdatedFromServer = false;
    bool m_SettingsChanged = false;
    int32_t m_ServerResponse = 0;
    bool m_UpdatedFromServer = false;
    PendingRemoteSettingsDelivery* m_Pending = nullptr;
};

// The default remote-settings object's delivery: the managed
// "RemoteSettingsUpdated" with the last-updated-from-server flag.
void DeliverRemoteSettingsUpdated(RemoteSettingsSubscription& subscription);
// The section the default remote-settings object follows.
inline constexpr const char* kRemoteSettingsSectionName = "prefs";
} // namespace VeltoEngine::Analytics

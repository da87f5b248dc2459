#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Runtime.h"

// "VeltoEngine.VeltoAnalyticsModule.dll": how managed code hears about the
// analytics session and the remote configuration. Every notification is a
// static hook the engine calls by name; a hook raises its managed event when
// the event has subscribers, and a subscriber's exception goes back to the
// engine's call, which logs it.
namespace VeltoEngine
{
inline constexpr const char* kVeltoAnalyticsModuleAssembly = "VeltoEngine.VeltoAnalyticsModule.dll";
extern const managed::AssemblyRegistration kVeltoAnalyticsModuleRegistration;

namespace Analytics
{
// The session service's states.
enum class AnalyticsSessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};
} // namespace Analytics
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::Analytics::AnalyticsSessionState)

namespace VeltoEngine
{
namespace delegate_tags
{
struct SessionStateChangedTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
struct UpdatedEventHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

namespace Analytics
{
class AnalyticsSessionInfo final : public managed::Object
{
    MANAGED_CLASS(AnalyticsSessionInfo, managed::Object)

public:
    using SessionStateChanged =
        managed::DelegateOf<delegate_tags::SessionStateChangedTag, void(AnalyticsSessionState, int64_t, int64_t, bool)>;

    static void add_sessionStateChanged(SessionStateChanged* value);
    static void remove_sessionStateChanged(SessionStateChanged* value);
    // Hook: the session service's state change.
    static void CallSessionStateChanged(AnalyticsSessionState sessionState, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged);

private:
    AnalyticsSessionInfo() = default;
};

class AnalyticsSessionInfoStatics final : public managed::Object
{
    MANAGED_CLASS(AnalyticsSessionInfoStatics, managed::Object)

public:
    managed::Ref<AnalyticsSessionInfo::SessionStateChanged> sessionStateChanged;
};
} // namespace Analytics

class RemoteSettings final : public managed::Object
{
    MANAGED_CLASS(RemoteSettings, managed::Object)

public:
    using UpdatedEventHandler = managed::DelegateOf<delegate_tags::UpdatedEventHandlerTag, void()>;
    using FetchAction = managed::Action<>;
    using CompletedAction = managed::Action<bool, bool, int32_t>;

    static void add_Updated(UpdatedEventHandler* value);
    static void remove_Updated(UpdatedEventHandler* value);
    static void add_BeforeFetchFromServer(FetchAction* value);
    static void remove_BeforeFetchFromServer(FetchAction* value);
    static void add_Completed(CompletedAction* value);
    static void remove_Completed(CompletedAction* value);

    // Hooks of the default remote-settings object.
    static void RemoteSettingsBeforeFetchFromServer();
    static void RemoteSettingsUpdateCompleted(bool wasLastUpdatedFromServer, bool settingsChanged, int32_t serverResponse);
    // The flag is not passed on: Updated has no parameters.
    static void RemoteSettingsUpdated(bool wasLastUpdatedFromServer);

private:
    RemoteSettings() = default;
};

class RemoteSettingsStatics final : public managed::Object
{
    MANAGED_CLASS(RemoteSettingsStatics, managed::Object)

public:
    managed::Ref<RemoteSettings::UpdatedEventHandler> Updated;
    managed::Ref<RemoteSettings::FetchAction> BeforeFetchFromServer;
    managed::Ref<RemoteSettings::CompletedAction> Completed;
};

// A managed handle on one native remote-configuration object, which it owns
// until Dispose or finalization (either destroys it once).
class RemoteConfigSettings final : public managed::Object, public managed::IDisposable
{
    MANAGED_CLASS(RemoteConfigSettings, managed::Object)

public:
    using UpdatedAction = managed::Action<bool>;

    RemoteConfigSettings() = default;

    void add_Updated(UpdatedAction* value);
    void remove_Updated(UpdatedAction* value);
    void Dispose() override;
    void Finalize() override;
    // Hook: a null object raises System.NullReferenceException.
    static void RemoteConfigSettingsUpdated(RemoteConfigSettings* settings, bool wasLastUpdatedFromServer);
    static void Internal_Destroy(intptr_t settings);

    intptr_t m_NativeSettings = 0;
    managed::Ref<UpdatedAction> Updated;

private:
    void Destroy();
};

template <class R, class... A, class Builder> void delegate_tags::SessionStateChangedTag::Describe(Builder& d)
{
    d.Name("VeltoEngine.Analytics", "SessionStateChanged", kVeltoAnalyticsModuleAssembly).template NestedIn<Analytics::AnalyticsSessionInfo>();
}
template <class R, class... A, class Builder> void delegate_tags::UpdatedEventHandlerTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "UpdatedEventHandler", kVeltoAnalyticsModuleAssembly).template NestedIn<RemoteSettings>();
}
} // namespace VeltoEngine

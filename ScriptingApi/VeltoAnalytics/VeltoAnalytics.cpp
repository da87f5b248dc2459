/*
 * Keeps the subscribers of the session and settings events and calls them when one of the engine's
 * hooks runs. The static events live in two statics objects, which the small accessors fetch on
 * each use, while RemoteConfigSettings holds its event in the instance. Adding or removing a
 * handler rewrites the delegate in the field; a hook reads that field once and invokes what it
 * read, so an event without subscribers does nothing. RemoteConfigSettings also owns a native
 * pointer, which Dispose and Finalize both release through Destroy.
 */
#include "Host/ManagedRuntime/ClassLibrary/GC.h"
#include "Host/ManagedRuntime/ClassLibrary/Interlocked.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/VeltoAnalytics/VeltoAnalyticsModule.h"

namespace VeltoEngine
{
namespace
{
// The text names the binding together with its managed parameter type: System.IntPtr there stands
// for the intptr_t in the slot's signature, so the two have to change together.
managed::InternalCallSlot<void(intptr_t)> s_RemoteConfigSettingsInternalDestroy(
    "VeltoEngine.RemoteConfigSettings::Internal_Destroy(System.IntPtr)");

Analytics::AnalyticsSessionInfoStatics& SessionStatics()
{
    return *managed::GetStatics<Analytics::AnalyticsSessionInfoStatics>();
}

RemoteSettingsStatics& SettingsStatics()
{
    return *managed::GetStatics<RemoteSettingsStatics>();
}
} // namespace

namespace Analytics
{
void AnalyticsSessionInfo::add_sessionStateChanged(SessionStateChanged* value)
{
    managed::CombineIntoField(SessionStatics().sessionStateChanged, value);
}

void AnalyticsSessionInfo::remove_sessionStateChanged(SessionStateChanged* value)
{
    managed::RemoveFromField(SessionStatics().sessionStateChanged, value);
}

void AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState sessionState, int64_t sessionId, int64_t sessionElapsedTime,
                                                   bool sessionChanged)
{
    // One read serves both the test and the call. A handler that unsubscribes itself while running
    // may empty the field, but the local reference still holds the delegate being invoked.
    if (managed::Ref<SessionStateChanged> handler = managed::ReadField(SessionStatics().sessionStateChanged))
        handler->Invoke(sessionState, sessionId, sessionElapsedTime, sessionChanged);
}
} // namespace Analytics

void RemoteSettings::add_Updated(UpdatedEventHandler* value)
{
    managed::CombineIntoField(SettingsStatics().Updated, value);
}

void RemoteSettings::remove_Updated(UpdatedEventHandler* value)
{
    managed::RemoveFromField(SettingsStatics().Updated, value);
}

void RemoteSettings::add_BeforeFetchFromServer(FetchAction* value)
{
    managed::CombineIntoField(SettingsStatics().BeforeFetchFromServer, value);
}

void RemoteSettings::remove_BeforeFetchFromServer(FetchAction* value)
{
    managed::RemoveFromField(SettingsStatics().BeforeFetchFromServer, value);
}

void RemoteSettings::add_Completed(CompletedAction* value)
{
    managed::CombineIntoField(SettingsStatics().Completed, value);
}

void RemoteSettings::remove_Completed(CompletedAction* value)
{
    managed::RemoveFromField(SettingsStatics().Completed, value);
}

void RemoteSettings::RemoteSettingsBeforeFetchFromServer()
{
    if (managed::Ref<FetchAction> handler = managed::ReadField(SettingsStatics().BeforeFetchFromServer))
        handler->Invoke();
}

void RemoteSettings::RemoteSettingsUpdateCompleted(bool wasLastUpdatedFromServer, bool settingsChanged, int32_t serverResponse)
{
    if (managed::Ref<CompletedAction> handler = managed::ReadField(SettingsStatics().Completed))
        handler->Invoke(wasLastUpdatedFromServer, settingsChanged, serverResponse);
}

void RemoteSettings::RemoteSettingsUpdated(bool)
{
    if (managed::Ref<UpdatedEventHandler> handler = managed::ReadField(SettingsStatics().Updated))
        handler->Invoke();
}

void RemoteConfigSettings::add_Updated(UpdatedAction* value)
{
    managed::CombineIntoField(Updated, value);
}

void RemoteConfigSettings::remove_Updated(UpdatedAction* value)
{
    managed::RemoveFromField(Updated, value);
}

void RemoteConfigSettings::Dispose()
{
    Destroy();
    managed::GC::SuppressFinalize(this);
}

void RemoteConfigSettings::Finalize()
{
    // After a Dispose the pointer is already 0, so Destroy returns at once.
    Destroy();
}

void RemoteConfigSettings::Destroy()
{
    if (m_NativeSettings == 0)
        return;
    // The field is cleared before the native call, so a second Destroy, even one made during that
    // call, finds 0 and returns.
    const intptr_t settings = m_NativeSettings;
    m_NativeSettings = 0;
    Internal_Destroy(settings);
}

void RemoteConfigSettings::RemoteConfigSettingsUpdated(RemoteConfigSettings* settings, bool wasLastUpdatedFromServer)
{
    // Reading a field through a null pointer is undefined in C++, so this check has to come before
    // the read of Updated.
    if (settings == nullptr)
        managed::RaiseNullReferenceException("Object reference not set to an instance of an object");
    if (managed::Ref<UpdatedAction> handler = managed::ReadField(settings->Updated))
        handler->Invoke(wasLastUpdatedFromServer);
}

void RemoteConfigSettings::Internal_Destroy(intptr_t settings)
{
    s_RemoteConfigSettingsInternalDestroy(settings);
}
} // namespace VeltoEngine

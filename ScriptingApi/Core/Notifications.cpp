/*
 * Ties the managed notification objects to the engine's internal calls and describes their classes
 * to the managed runtime. Each notification holds one engine address. When it is finalized, that
 * address passes through NotificationHelper to the internal call for its own kind, local or
 * remote. The local kind also has a separate statics object, whose reference date is worked out in
 * its Initialize.
 */
#include "ScriptingApi/Core/Notifications.h"

#include "Host/ManagedRuntime/ClassLibrary/DateTime.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine::iOS
{
namespace
{
constexpr const char* kIOSNamespace = "VeltoEngine.iOS";

// The text is the full managed signature that identifies the engine function, so it has to agree
// with the slot's C++ parameter types: System.IntPtr here is intptr_t.
managed::InternalCallSlot<void(intptr_t)> s_NotificationHelperDestroyLocal("VeltoEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)");
managed::InternalCallSlot<void(intptr_t)> s_NotificationHelperDestroyRemote("VeltoEngine.iOS.NotificationHelper::DestroyRemote(System.IntPtr)");
} // namespace

void LocalNotification::Finalize()
{
    const intptr_t notification = m_Ptr;
    // Cleared before the engine call, so this object no longer holds the address once its release
    // begins.
    m_Ptr = 0;
    NotificationHelper::DestroyLocal(notification);
    // The base finalizer runs last, after the engine's record has been handed back.
    managed::Object::Finalize();
}

void LocalNotification::Describe(managed::ClassBuilder<LocalNotification>& d)
{
    using namespace managed;
    d.Name(kIOSNamespace, "LocalNotification", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Field("m_Ptr", &LocalNotification::m_Ptr, kFieldPrivate);
    // The value lives in LocalNotificationStatics, but it is described here too so that it appears
    // as a static field of LocalNotification.
    d.StaticField("m_NSReferenceDateTicks", &LocalNotificationStatics::m_NSReferenceDateTicks, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(LocalNotification)

void LocalNotificationStatics::Describe(managed::ClassBuilder<LocalNotificationStatics>& d)
{
    using namespace managed;
    d.Name(kIOSNamespace, "LocalNotification/Statics", kCoreModuleAssembly);
    d.Field("m_NSReferenceDateTicks", &LocalNotificationStatics::m_NSReferenceDateTicks, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(LocalNotificationStatics)

void LocalNotificationStatics::Initialize()
{
    // Ticks are 100 ns steps from 0001-01-01, so this is 730485 days times 864000000000, or
    // 631139040000000000.
    m_NSReferenceDateTicks = managed::DateTime::FromParts(2001, 1, 1, 0, 0, 0, managed::DateTimeKind::Utc).get_Ticks();
}

void RemoteNotification::Finalize()
{
    const intptr_t notification = m_Ptr;
    m_Ptr = 0;
    NotificationHelper::DestroyRemote(notification);
    managed::Object::Finalize();
}

void RemoteNotification::Describe(managed::ClassBuilder<RemoteNotification>& d)
{
    using namespace managed;
    d.Name(kIOSNamespace, "RemoteNotification", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Field("m_Ptr", &RemoteNotification::m_Ptr, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(RemoteNotification)

void NotificationHelper::DestroyLocal(intptr_t target)
{
    s_NotificationHelperDestroyLocal(target);
}

void NotificationHelper::DestroyRemote(intptr_t target)
{
    s_NotificationHelperDestroyRemote(target);
}

void NotificationHelper::Describe(managed::ClassBuilder<NotificationHelper>& d)
{
    using namespace managed;
    // Sealed and abstract together are how managed metadata marks a static class.
    d.Name(kIOSNamespace, "NotificationHelper", kCoreModuleAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.Method<&NotificationHelper::DestroyLocal>("DestroyLocal", kMethodAssembly | kMethodStatic).Params({"target"});
    d.Method<&NotificationHelper::DestroyRemote>("DestroyRemote", kMethodAssembly | kMethodStatic).Params({"target"});
}
MANAGED_CLASS_DEFINE(NotificationHelper)
} // namespace VeltoEngine::iOS

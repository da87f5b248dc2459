// The descriptions of the module's classes and the assembly's registration.

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/VeltoAnalytics/VeltoAnalyticsModule.h"

using namespace managed;

// The enum lives outside the managed object classes, so its description is a specialisation of
// ClassOf rather than a static member of the type.
void managed::ClassOf<VeltoEngine::Analytics::AnalyticsSessionState>::Describe(ClassBuilder<VeltoEngine::Analytics::AnalyticsSessionState>& d)
{
    d.Name("VeltoEngine.Analytics", "AnalyticsSessionState", VeltoEngine::kVeltoAnalyticsModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::Analytics::AnalyticsSessionState)

namespace VeltoEngine
{
namespace
{
constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
// Hooks are static and visible only inside the managed assembly, unlike the public add and remove
// methods, so user scripts do not see them as API.
constexpr uint32_t kHook = kMethodAssembly | kMethodStatic;
} // namespace

namespace Analytics
{
// The event's storage is described twice: here as a member of the holder object, and by
// AnalyticsSessionInfo as its own static field. Both point to the same C++ member, so a change to
// its name or type has to reach both descriptions.
void AnalyticsSessionInfoStatics::Describe(ClassBuilder<AnalyticsSessionInfoStatics>& d)
{
    d.Name("VeltoEngine.Analytics", "AnalyticsSessionInfo/Statics", kVeltoAnalyticsModuleAssembly);
    d.Field("sessionStateChanged", &AnalyticsSessionInfoStatics::sessionStateChanged, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(AnalyticsSessionInfoStatics)

void AnalyticsSessionInfo::Describe(ClassBuilder<AnalyticsSessionInfo>& d)
{
    // Sealed and abstract together are how .NET metadata marks a static class: it can be neither
    // derived from nor instantiated, which agrees with the private C++ constructor.
    d.Name("VeltoEngine.Analytics", "AnalyticsSessionInfo", kVeltoAnalyticsModuleAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.StaticField("sessionStateChanged", &AnalyticsSessionInfoStatics::sessionStateChanged, kFieldPrivate);
    d.Method<&AnalyticsSessionInfo::add_sessionStateChanged>("add_sessionStateChanged", kStatic).Params({"value"});
    d.Method<&AnalyticsSessionInfo::remove_sessionStateChanged>("remove_sessionStateChanged", kStatic).Params({"value"});
    // The engine finds hooks by name, so this text is part of the contract with it and cannot be
    // changed here alone. The names in Params follow the order of the C++ parameters.
    d.Method<&AnalyticsSessionInfo::CallSessionStateChanged>("CallSessionStateChanged", kHook)
        .Params({"sessionState", "sessionId", "sessionElapsedTime", "sessionChanged"});
}
MANAGED_CLASS_DEFINE(AnalyticsSessionInfo)
} // namespace Analytics

void RemoteSettingsStatics::Describe(ClassBuilder<RemoteSettingsStatics>& d)
{
    d.Name("VeltoEngine", "RemoteSettings/Statics", kVeltoAnalyticsModuleAssembly);
    d.Field("Updated", &RemoteSettingsStatics::Updated, kFieldPrivate | kFieldStatic);
    d.Field("BeforeFetchFromServer", &RemoteSettingsStatics::BeforeFetchFromServer, kFieldPrivate | kFieldStatic);
    d.Field("Completed", &RemoteSettingsStatics::Completed, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(RemoteSettingsStatics)

void RemoteSettings::Describe(ClassBuilder<RemoteSettings>& d)
{
    d.Name("VeltoEngine", "RemoteSettings", kVeltoAnalyticsModuleAssembly).Flags(kTypeSealed | kTypeAbstract);
    // Each of the three events needs its entry here and in RemoteSettingsStatics, with the same
    // name and the same member.
    d.StaticField("Updated", &RemoteSettingsStatics::Updated, kFieldPrivate);
    d.StaticField("BeforeFetchFromServer", &RemoteSettingsStatics::BeforeFetchFromServer, kFieldPrivate);
    d.StaticField("Completed", &RemoteSettingsStatics::Completed, kFieldPrivate);
    d.Method<&RemoteSettings::add_Updated>("add_Updated", kStatic).Params({"value"});
    d.Method<&RemoteSettings::remove_Updated>("remove_Updated", kStatic).Params({"value"});
    d.Method<&RemoteSettings::add_BeforeFetchFromServer>("add_BeforeFetchFromServer", kStatic).Params({"value"});
    d.Method<&RemoteSettings::remove_BeforeFetchFromServer>("remove_BeforeFetchFromServer", kStatic).Params({"value"});
    d.Method<&RemoteSettings::add_Completed>("add_Completed", kStatic).Params({"value"});
    d.Method<&RemoteSettings::remove_Completed>("remove_Completed", kStatic).Params({"value"});
    d.Method<&RemoteSettings::RemoteSettingsBeforeFetchFromServer>("RemoteSettingsBeforeFetchFromServer", kHook);
    d.Method<&RemoteSettings::RemoteSettingsUpdateCompleted>("RemoteSettingsUpdateCompleted", kHook)
        .Params({"wasLastUpdatedFromServer", "settingsChanged", "serverResponse"});
    // The parameter stays in the description although the C++ body ignores it, because the
    // method's signature still takes the bool.
    d.Method<&RemoteSettings::RemoteSettingsUpdated>("RemoteSettingsUpdated", kHook).Params({"wasLastUpdatedFromServer"});
}
MANAGED_CLASS_DEFINE(RemoteSettings)

void RemoteConfigSettings::Describe(ClassBuilder<RemoteConfigSettings>& d)
{
    d.Name("VeltoEngine", "RemoteConfigSettings", kVeltoAnalyticsModuleAssembly).Implements<IDisposable>();
    // Both fields are public in C++, but managed code sees the access given here: the pointer is
    // open to the assembly, the event's delegate to its class alone.
    d.Field("m_NativeSettings", &RemoteConfigSettings::m_NativeSettings, kFieldAssembly);
    d.Field("Updated", &RemoteConfigSettings::Updated, kFieldPrivate);
    d.Method<&RemoteConfigSettings::add_Updated>("add_Updated", kMethodPublic).Params({"value"});
    d.Method<&RemoteConfigSettings::remove_Updated>("remove_Updated", kMethodPublic).Params({"value"});
    // .NET requires a method that implements an interface member to be virtual, and Dispose
    // implements IDisposable.
    d.Method<&RemoteConfigSettings::Dispose>("Dispose", kMethodPublic | kMethodVirtual);
    d.Method<&RemoteConfigSettings::Destroy>("Destroy", kMethodPrivate);
    d.Method<&RemoteConfigSettings::RemoteConfigSettingsUpdated>("RemoteConfigSettingsUpdated", kHook)
        .Params({"settings", "wasLastUpdatedFromServer"});
    // Managed code sees the parameter as "ptr", whatever the C++ declaration calls it.
    d.Method<&RemoteConfigSettings::Internal_Destroy>("Internal_Destroy", kMethodPrivate | kMethodStatic).Params({"ptr"});
}
MANAGED_CLASS_DEFINE(RemoteConfigSettings)

namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterVeltoAnalyticsModuleClasses(managed::Image& image)
{
    // The two nested delegate types are listed after the classes that contain them. FetchAction,
    // CompletedAction and UpdatedAction have no line because they are forms of the library's
    // managed::Action, not types named in this assembly.
    image.Register<Analytics::AnalyticsSessionState>();
    image.Register<Analytics::AnalyticsSessionInfo>();
    image.Register<Analytics::AnalyticsSessionInfoStatics>();
    image.Register<Analytics::AnalyticsSessionInfo::SessionStateChanged>();
    image.Register<RemoteSettings>();
    image.Register<RemoteSettingsStatics>();
    image.Register<RemoteSettings::UpdatedEventHandler>();
    image.Register<RemoteConfigSettings>();
}
} // namespace

// A const at namespace scope is local to its source file by default; the extern declaration in the
// header is what lets other files refer to this one. The object only pairs the name with the
// function, so no class is registered until something calls that function.
const managed::AssemblyRegistration kVeltoAnalyticsModuleRegistration = {kVeltoAnalyticsModuleAssembly,
                                                                          &RegisterVeltoAnalyticsModuleClasses};
} // namespace VeltoEngine

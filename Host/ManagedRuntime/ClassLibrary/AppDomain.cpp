#include "Host/ManagedRuntime/ClassLibrary/AppDomain.h"

#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/Thread.h"

namespace managed
{
void EventArgs::Describe(ClassBuilder<EventArgs>& d)
{
    d.Name("System", "EventArgs", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(EventArgs)

void UnhandledExceptionEventArgs::Describe(ClassBuilder<UnhandledExceptionEventArgs>& d)
{
    d.Name("System", "UnhandledExceptionEventArgs", kCorlibFileName).Serializable();
    d.Field("_exception", &UnhandledExceptionEventArgs::m_Exception, kFieldPrivate);
    d.Field("_isTerminating", &UnhandledExceptionEventArgs::m_IsTerminating, kFieldPrivate);
    d.Property<&UnhandledExceptionEventArgs::GetExceptionObject>("ExceptionObject");
    d.Property<&UnhandledExceptionEventArgs::GetIsTerminating>("IsTerminating");
}
MANAGED_CLASS_DEFINE(UnhandledExceptionEventArgs)

void AppDomain::Describe(ClassBuilder<AppDomain>& d)
{
    constexpr uint32_t kAccessor = kMethodPublic | kMethodSpecialName;
    d.Name("System", "AppDomain", kCorlibFileName).Flags(kTypeSealed);
    d.Field("UnhandledException", &AppDomain::m_UnhandledException, kFieldPrivate);
    d.StaticField("s_CurrentDomain", &AppDomainStatics::s_CurrentDomain, kFieldPrivate);
    d.Property<&AppDomain::GetCurrentDomain>("CurrentDomain");
    d.Method<&AppDomain::AddUnhandledException>("add_UnhandledException", kAccessor).Params({"value"});
    d.Method<&AppDomain::RemoveUnhandledException>("remove_UnhandledException", kAccessor).Params({"value"});
}
MANAGED_CLASS_DEFINE(AppDomain)

void AppDomainStatics::Describe(ClassBuilder<AppDomainStatics>& d)
{
    d.Name("System", "AppDomain/Statics", kCorlibFileName);
    d.Field("s_CurrentDomain", &AppDomainStatics::s_CurrentDomain, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(AppDomainStatics)

void AppDomainStatics::Initialize()
{
    s_CurrentDomain = New<AppDomain>();
}

Ref<AppDomain> AppDomain::GetCurrentDomain()
{
    return GetStatics<AppDomainStatics>()->s_CurrentDomain;
}

void AppDomain::AddUnhandledException(UnhandledExceptionEventHandler* handler)
{
    Ref<UnhandledExceptionEventHandler> previous;
    WorldLock lock;
    previous = m_UnhandledException;
    m_UnhandledException = UnhandledExceptionEventHandler::Combine(previous.Get(), handler);
}

void AppDomain::RemoveUnhandledException(UnhandledExceptionEventHandler* handler)
{
    Ref<UnhandledExceptionEventHandler> previous;
    WorldLock lock;
    previous = m_UnhandledException;
    m_UnhandledException = UnhandledExceptionEventHandler::Remove(previous.Get(), handler);
}

bool AppDomain::RaiseUnhandledException(Object* exception, bool isTerminating)
{
    Ref<UnhandledExceptionEventHandler> handlers;
    {
        WorldLock lock;
        handlers = m_UnhandledException;
    }
    if (!handlers)
        return false;
    Ref<UnhandledExceptionEventArgs> args = New<UnhandledExceptionEventArgs>(exception, isTerminating);
    handlers->Invoke(this, args.Get());
    return true;
}
} // namespace managed

#pragma once

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"

namespace managed
{
// System.EventArgs.
class EventArgs : public Object
{
    MANAGED_CLASS(EventArgs, Object)

public:
    EventArgs() = default;
};

// System.UnhandledExceptionEventArgs.
class UnhandledExceptionEventArgs final : public EventArgs
{
    MANAGED_CLASS(UnhandledExceptionEventArgs, EventArgs)

public:
    UnhandledExceptionEventArgs() = default;
    UnhandledExceptionEventArgs(Object* exception, bool isTerminating) : m_Exception(exception), m_IsTerminating(isTerminating) {}

    Ref<Object> GetExceptionObject() const { return m_Exception; }
    bool GetIsTerminating() const { return m_IsTerminating; }

private:
    Ref<Object> m_Exception;
    bool m_IsTerminating = false;
};

namespace delegate_detail
{
struct UnhandledExceptionEventHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name("System", "UnhandledExceptionEventHandler", kCorlibFileName);
    }
};
} // namespace delegate_detail

// System.UnhandledExceptionEventHandler (sender, args).
using UnhandledExceptionEventHandler =
    DelegateOf<delegate_detail::UnhandledExceptionEventHandlerTag, void(Object*, UnhandledExceptionEventArgs*)>;

// System.AppDomain: the one managed domain, with its unhandled-exception
// event. Handlers may be added and removed from any thread.
class AppDomain final : public Object
{
    MANAGED_CLASS(AppDomain, Object)

public:
    AppDomain() = default;

    static Ref<AppDomain> GetCurrentDomain();

    // add_UnhandledException and remove_UnhandledException (Delegate.Combine
    // and Delegate.Remove on the event's handlers).
    void AddUnhandledException(UnhandledExceptionEventHandler* handler);
    void RemoveUnhandledException(UnhandledExceptionEventHandler* handler);
    // Tells the handlers (sender: this domain) of an exception nothing caught;
    // answers false when there are none. Whoever finds such an exception (the
    // engine's host) calls it; an exception a handler raises goes on to the
    // caller.
    bool RaiseUnhandledException(Object* exception, bool isTerminating);

private:
    Ref<UnhandledExceptionEventHandler> m_UnhandledException;
};

// AppDomain's static fields.
class AppDomainStatics final : public Object
{
    MANAGED_CLASS(AppDomainStatics, Object)

public:
    void Initialize();

    Ref<AppDomain> s_CurrentDomain;
};
} // namespace managed

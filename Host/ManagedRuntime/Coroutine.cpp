/*
 * Drives iterator methods written as C++20 coroutines. Calling one creates the promise, whose
 * get_return_object makes the enumerator and ties the two together while the body is still
 * suspended. Each MoveNext then resumes the body up to its next co_yield, which stores the value
 * through StoreCurrent for GetCurrent to return. The enumerator owns the frame and destroys it in
 * its destructor.
 */
#include "Host/ManagedRuntime/Coroutine.h"

#include <utility>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{

using IteratorHandle = std::coroutine_handle<IteratorPromise>;

void IEnumerator::Describe(ClassBuilder<IEnumerator>& d)
{
    d.Name("System.Collections", "IEnumerator", kCorlibFileName);
    d.Method<&IEnumerator::MoveNext>("MoveNext", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Property<&IEnumerator::GetCurrent>("Current", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&IEnumerator::Reset>("Reset", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IEnumerator)

void IteratorEnumerator::Describe(ClassBuilder<IteratorEnumerator>& d)
{
    d.Name("System.Runtime.CompilerServices", "IteratorEnumerator", kCorlibFileName).Flags(kTypeSealed).Implements<IEnumerator>();
    // Describing the Ref members as fields lets the collector find what they refer to; m_Frame is
    // a plain native pointer.
    d.Field("m_This", &IteratorEnumerator::m_This, kFieldPrivate);
    d.Field("m_Current", &IteratorEnumerator::m_Current, kFieldPrivate);
    d.NativeField("m_Frame", &IteratorEnumerator::m_Frame, kFieldPrivate);
    d.Field("m_Running", &IteratorEnumerator::m_Running, kFieldPrivate);
    d.Method<&IteratorEnumerator::MoveNext>("MoveNext", kMethodPublic | kMethodVirtual | kMethodFinal);
    d.Property<&IteratorEnumerator::GetCurrent>("Current", kMethodPublic | kMethodVirtual | kMethodFinal);
    d.Method<&IteratorEnumerator::Reset>("Reset", kMethodPublic | kMethodVirtual | kMethodFinal);
    CheckLayout();
}
MANAGED_CLASS_DEFINE(IteratorEnumerator)

void IteratorEnumerator::CheckLayout(){// The interface's table pointer comes right after the header.
                                       MANAGED_ASSERT_OFFSET(IteratorEnumerator, m_This, 24)}

IteratorEnumerator::~IteratorEnumerator()
{
    // Also covers an iterator abandoned halfway: destroying the suspended frame runs the
    // destructors of its live locals.
    if (m_Frame)
        IteratorHandle::from_address(m_Frame).destroy();
}

bool IteratorEnumerator::MoveNext()
{
    if (!m_Frame)
        return false;
    IteratorHandle handle = IteratorHandle::from_address(m_Frame);
    // Resuming a coroutine at its final suspend point is undefined, so a finished iterator keeps
    // answering false.
    if (handle.done())
        return false;
    if (m_Running)
        RaiseInvalidOperationException("The iterator is already running.");
    // The frame may drop the last outside reference to its enumerator.
    Ref<IteratorEnumerator> keep(this);
    m_Running = true;
    handle.resume();
    m_Running = false;
    // The promise catches what the body throws, so resume returns normally and m_Running is
    // cleared first. The exchange empties the promise, so the exception is rethrown once.
    if (std::exception_ptr exception = std::exchange(handle.promise().m_Exception, nullptr))
        std::rethrow_exception(exception);
    // Blink(2) answers true, true, then false, when the third resume runs off the end of the loop.
    return !handle.done();
}

void IteratorEnumerator::Reset()
{
    Raise<NotSupportedException>(nullptr);
}

Ref<IEnumerator> IteratorPromise::get_return_object()
{
    Ref<IteratorEnumerator> enumerator = New<IteratorEnumerator>();
    enumerator->m_Frame = IteratorHandle::from_promise(*this).address();
    enumerator->m_This = std::move(m_This);
    // A plain pointer, since the enumerator owns the frame holding this promise; a Ref would form
    // a cycle that keeps both alive.
    m_Enumerator = enumerator.Get();
    return enumerator;
}

void IteratorPromise::StoreCurrent(Ref<Object> value)
{
    m_Enumerator->m_Current = std::move(value);
}

} // namespace managed

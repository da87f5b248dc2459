#pragma once

#include <new>

#include "Host/ManagedRuntime/CallStack.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/SafePoint.h"

namespace managed
{

class Exception;

// Calls a described method from engine code: the one place where managed
// exceptions meet native frames. Target and arguments are as MethodThunk
// (Class.h) says. Returns the result (a reference, a box for a value, null
// for void). Nothing escapes: a managed exception thrown by the method, any
// other C++ exception (as a System.Exception with its text), a null target
// of an instance method (System.NullReferenceException) or a null method
// (System.ArgumentNullException) is stored in `exception` and the result is
// null. `exception` is cleared first; a null slot drops the exception.
Ref<Object> Invoke(const Method* method, void* target, void** args, Ref<Exception>* exception);

namespace invoke_detail
{
// A method called without arguments reads a null argument pointer for each
// of its first kMaxNullArguments parameters from here.
inline constexpr int kMaxNullArguments = 32;
extern void* const g_NullArguments[kMaxNullArguments];
// Inside a catch handler of a call: stores what was caught as Invoke does.
void StoreCaughtException(Ref<Exception>* exception) noexcept;
} // namespace invoke_detail

// Calls methods without arguments, one after another, as Invoke with a null
// pointer for every argument would: the same safe point, results,
// exceptions (nothing escapes) and recorded frame. It reaches the calling
// thread's call record once, when it is made, and records each call's frame
// straight into it; no argument array is built and the general Invoke runs
// only for a call that fails before its method runs (a null method or
// target). Made and used on one thread.
class NoArgumentCaller
{
public:
    NoArgumentCaller() : m_Calls(callstack_detail::ThreadCalls()), m_MadeAtDepth(m_Calls.depth) {}

    Ref<Object> Call(const Method* method, void* target, Ref<Exception>* exception)
    {
        MethodThunk thunk = method != nullptr ? method->GetThunk() : nullptr;
        if (thunk == nullptr || (method->IsInstance() && target == nullptr)) [[unlikely]]
            return Invoke(method, target, const_cast<void**>(invoke_detail::g_NullArguments), exception);
        return CallThunk(method, thunk, target, exception);
    }

    // As Call, for a method of a class and a target the caller has checked is
    // an object of that class or of one derived from it: the target's class
    // is not checked again.
    Ref<Object> CallOnCheckedTarget(const Method* method, Object* target, Ref<Exception>* exception)
    {
        MethodThunk thunk = method != nullptr ? method->GetCheckedTargetThunk() : nullptr;
        if (thunk == nullptr || target == nullptr) [[unlikely]]
            return Call(method, target, exception);
        return CallThunk(method, thunk, target, exception);
    }

    // As CallOnCheckedTarget for a method that has a checked-target thunk and
    // a target that is not null, where the caller drops the result (a void
    // message's call): the same safe point, exceptions and recorded frame.
    // The result is made in place and let go once the frame is gone, as a
    // dropped result of Call is, without being handed back. Made for a run
    // of calls from one frame: each call is recorded at the depth the caller
    // was made at (every call returns to it), not read again.
    void CallCheckedThunkDroppingResult(const Method* method, Object* target, Ref<Exception>* exception)
    {
        SafePoint();
        if (exception != nullptr && *exception)
            *exception = nullptr;
        const uint32_t depth = m_MadeAtDepth;
        if (depth < kMaxRecordedFrames)
            m_Calls.frames[depth] = method;
        m_Calls.depth = depth + 1;
        alignas(Ref<Object>) unsigned char storage[sizeof(Ref<Object>)];
        Ref<Object>* result = nullptr;
        try
        {
            result = new (storage) Ref<Object>(method->GetCheckedTargetThunk()(target, const_cast<void**>(invoke_detail::g_NullArguments)));
        }
        catch (...)
        {
            invoke_detail::StoreCaughtException(exception);
        }
        m_Calls.depth = depth;
        if (result != nullptr)
            result->~Ref();
    }

private:
    Ref<Object> CallThunk(const Method* method, MethodThunk thunk, void* target, Ref<Exception>* exception)
    {
        SafePoint();
        if (exception != nullptr && *exception)
            *exception = nullptr;
        const uint32_t depth = m_Calls.depth;
        if (depth < kMaxRecordedFrames)
            m_Calls.frames[depth] = method;
        m_Calls.depth = depth + 1;
        Ref<Object> result;
        try
        {
            result = thunk(target, const_cast<void**>(invoke_detail::g_NullArguments));
        }
        catch (...)
        {
            // The frame stays recorded while the exception is made.
            invoke_detail::StoreCaughtException(exception);
        }
        m_Calls.depth = depth;
        return result;
    }

    callstack_detail::RecordedCalls& m_Calls;
    const uint32_t m_MadeAtDepth;
};

} // namespace managed

#include "Host/ManagedRuntime/Invoke.h"

#include <exception>

#include "Host/ManagedRuntime/CallStack.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Logging/LogAssert.h"

namespace managed
{

// Makes the exception object for a failure that did not come as one; never
// throws (an allocation failure there leaves the slot empty and logs).
template <class Make> static void StoreMade(Ref<Exception>* exception, Make&& make)
{
    try
    {
        Ref<Exception> made = make();
        // Made while the failed call's frame is still recorded: the trace
        // names where the failure came from, as a raise's would.
        if (made && GetRecordedFrameCount() > 0)
            made->SetStackTrace(String::Create(FormatRecordedFrames(0).c_str()).Get());
        if (exception)
            *exception = made;
    }
    catch (const ManagedException& raised)
    {
        if (exception)
            *exception = raised.GetException();
    }
    catch (...)
    {
        ErrorString("An exception could not be made for a failed managed call.");
    }
}

void* const invoke_detail::g_NullArguments[invoke_detail::kMaxNullArguments] = {};

void invoke_detail::StoreCaughtException(Ref<Exception>* exception) noexcept
{
    try
    {
        throw;
    }
    catch (const ManagedException& raised)
    {
        if (exception)
            *exception = raised.GetException();
    }
    catch (const std::exception& failure)
    {
        const char* text = failure.what();
        StoreMade(exception, [text] { return Ref<Exception>(CreateException<Exception>(text)); });
    }
    catch (...)
    {
        StoreMade(exception, [] { return Ref<Exception>(CreateException<Exception>("A native exception was thrown.")); });
    }
}

Ref<Object> Invoke(const Method* method, void* target, void** args, Ref<Exception>* exception)
{
    SafePoint();
    if (exception)
        *exception = nullptr;
    // The frame of a call that runs stays recorded through the handler
    // below, which makes the exception of a native failure.
    const bool runs = method != nullptr && method->GetThunk() != nullptr && (!method->IsInstance() || target != nullptr);
    ManagedFrameScope frame(runs ? method : nullptr);
    try
    {
        if (!method || !method->GetThunk())
            RaiseArgumentNullException("method");
        if (method->IsInstance() && !target)
            RaiseNullReferenceException();
        return method->GetThunk()(target, args);
    }
    catch (...)
    {
        invoke_detail::StoreCaughtException(exception);
    }
    return nullptr;
}

} // namespace managed

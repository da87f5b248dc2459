#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/CoreString.h"

namespace managed
{

class Method;
class Object;

// The managed call stack of a thread: every call the runtime makes through a
// described method's thunk (Invoke, delegates, calls by name) records the
// method for the length of the call. Each thread keeps a fixed array of
// kMaxRecordedFrames method pointers and a depth; nothing is allocated per
// call. Calls deeper than the array are still counted, so the records stay
// balanced, but their frames are not recorded (the outermost
// kMaxRecordedFrames calls are what a trace shows then).
inline constexpr uint32_t kMaxRecordedFrames = 256;

namespace callstack_detail
{
struct RecordedCalls
{
    const Method* frames[kMaxRecordedFrames];
    uint32_t depth;
};
// Constant-initialised (CallStack.cpp), so reaching it costs no guard.
extern constinit thread_local RecordedCalls t_Calls;
// The calling thread's record.
inline RecordedCalls& ThreadCalls() noexcept
{
    return t_Calls;
}
} // namespace callstack_detail

// Records one frame for the life of the scope (a thrown exception pops it on
// its way out). A null method records nothing.
class ManagedFrameScope
{
public:
    explicit ManagedFrameScope(const Method* method) : m_Pushed(method != nullptr)
    {
        if (!m_Pushed)
            return;
        callstack_detail::RecordedCalls& calls = callstack_detail::ThreadCalls();
        if (calls.depth < kMaxRecordedFrames)
            calls.frames[calls.depth] = method;
        ++calls.depth;
    }
    ~ManagedFrameScope()
    {
        if (m_Pushed)
            --callstack_detail::ThreadCalls().depth;
    }
    ManagedFrameScope(const ManagedFrameScope&) = delete;
    ManagedFrameScope& operator=(const ManagedFrameScope&) = delete;

private:
    bool m_Pushed;
};

// Calls the method's thunk with its frame recorded. Managed exceptions pass
// through, as they do from the thunk.
Ref<Object> CallMethodThunk(const Method* method, void* target, void** args);

// The calls in progress on this thread, those beyond the array included.
uint32_t GetCallDepth();
// The recorded frames (at most kMaxRecordedFrames).
uint32_t GetRecordedFrameCount();
// The method of a recorded frame, 0 the innermost; null outside the range.
const Method* GetRecordedFrame(uint32_t indexFromInnermost);

// One frame's line: "Namespace.Type:Method(ParamType, ParamType)", without
// "Namespace." for a type in the global namespace; parameter types by their
// short names, a by-reference one followed by '&'.
core::string FormatFrameLine(const Method* method);
// The recorded frames from the innermost outwards after skipping `skip`,
// one line each, lines joined by '\n' (no newline after the last).
core::string FormatRecordedFrames(uint32_t skip);

} // namespace managed

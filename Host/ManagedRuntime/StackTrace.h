#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"

namespace managed
{

class Method;

// System.Diagnostics.StackFrame: one recorded call (CallStack.h). The runtime
// keeps no source files or lines for its frames: the file name is null and
// the line 0.
class StackFrame final : public Object
{
    MANAGED_CLASS(StackFrame, Object)

public:
    explicit StackFrame(const Method* method) : m_Method(method) {}

    // The called method (its class is the declaring type); never null.
    const Method* GetMethod() const { return m_Method; }
    Ref<String> GetFileName() const { return nullptr; }
    int32_t GetFileLineNumber() const { return 0; }
    // The frame's line (FormatFrameLine).
    Ref<String> ToString() override;

private:
    const Method* m_Method;
};

// System.Diagnostics.StackTrace: the calling thread's recorded frames when it
// is made, innermost first. Frames of StackTrace's own methods are left out,
// then `skipFrames` more.
class StackTrace final : public Object
{
    MANAGED_CLASS(StackTrace, Object)

public:
    StackTrace() : StackTrace(0) {}
    explicit StackTrace(int32_t skipFrames);

    int32_t GetFrameCount() const { return m_Frames ? m_Frames->GetLength() : 0; }
    // Null outside [0, count).
    Ref<StackFrame> GetFrame(int32_t index) const;
    // The frames' lines, each ending in '\n'.
    Ref<String> ToString() override;

private:
    Ref<Array<Ref<StackFrame>>> m_Frames;
};

} // namespace managed

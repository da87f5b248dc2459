#include "Host/ManagedRuntime/CallStack.h"

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Object.h"

namespace managed
{
constinit thread_local callstack_detail::RecordedCalls callstack_detail::t_Calls = {};

namespace
{
using callstack_detail::t_Calls;
} // namespace

Ref<Object> CallMethodThunk(const Method* method, void* target, void** args)
{
    ManagedFrameScope frame(method);
    return method->GetThunk()(target, args);
}

uint32_t GetCallDepth()
{
    return t_Calls.depth;
}

uint32_t GetRecordedFrameCount()
{
    const uint32_t depth = t_Calls.depth;
    return depth < kMaxRecordedFrames ? depth : kMaxRecordedFrames;
}

const Method* GetRecordedFrame(uint32_t indexFromInnermost)
{
    const uint32_t count = GetRecordedFrameCount();
    if (indexFromInnermost >= count)
        return nullptr;
    return t_Calls.frames[count - 1 - indexFromInnermost];
}

core::string FormatFrameLine(const Method* method)
{
    core::string line;
    if (!method || !method->GetClass())
        return line;
    const Class* type = method->GetClass();
    if (type->GetNamespace()[0] != '\0')
    {
        line += type->GetNamespace();
        line += ".";
    }
    line += type->GetName();
    line += ":";
    line += method->GetName();
    line += "(";
    for (int i = 0; i < method->GetParameterCount(); ++i)
    {
        if (i > 0)
            line += ", ";
        const TypeRef& parameter = method->GetParameterType(i);
        line += parameter.klass ? parameter.klass->GetName() : "?";
        if (parameter.byRef)
            line += "&";
    }
    line += ")";
    return line;
}

core::string FormatRecordedFrames(uint32_t skip)
{
    core::string text;
    const uint32_t count = GetRecordedFrameCount();
    for (uint32_t i = skip; i < count; ++i)
    {
        const core::string line = FormatFrameLine(GetRecordedFrame(i));
        if (line.empty())
            continue;
        if (!text.empty())
            text += "\n";
        text += line;
    }
    return text;
}

} // namespace managed

/*
 * Captures the calling thread's recorded calls as managed objects and turns them into text. The
 * StackTrace constructor copies the chosen frames into an array once, and the later queries read
 * only that array. Line text comes from FormatFrameLine for single frames and whole traces alike.
 */
#include "Host/ManagedRuntime/StackTrace.h"

#include "Host/ManagedRuntime/CallStack.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{

void StackFrame::Describe(ClassBuilder<StackFrame>& d)
{
    d.Name("System.Diagnostics", "StackFrame", kCorlibFileName);
    d.NativeField("m_Method", &StackFrame::m_Method, kFieldPrivate);
    d.Method<&StackFrame::GetFileName>("GetFileName", kMethodPublic | kMethodVirtual);
    d.Method<&StackFrame::GetFileLineNumber>("GetFileLineNumber", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(StackFrame)

Ref<String> StackFrame::ToString()
{
    return String::Create(FormatFrameLine(m_Method).c_str());
}

void StackTrace::Describe(ClassBuilder<StackTrace>& d)
{
    d.Name("System.Diagnostics", "StackTrace", kCorlibFileName);
    d.Field("frames", &StackTrace::m_Frames, kFieldPrivate);
    d.Property<&StackTrace::GetFrameCount>("FrameCount", kMethodPublic | kMethodVirtual);
    d.Method<&StackTrace::GetFrame>("GetFrame", kMethodPublic | kMethodVirtual).Params({"index"});
}
MANAGED_CLASS_DEFINE(StackTrace)

StackTrace::StackTrace(int32_t skipFrames)
{
    const uint32_t count = GetRecordedFrameCount();
    uint32_t first = 0;
    // Stops at the first frame of another class, so only the leading run of StackTrace's own
    // frames is dropped.
    while (first < count && GetRecordedFrame(first)->GetClass() == StaticClass())
        ++first;
    // Comparing with the frames left avoids going past the end: with count 5 and first 1, skipping
    // 2 starts at 3, while skipping 9 gives 5 and an empty array. Negative values skip nothing.
    if (skipFrames > 0)
        first = static_cast<uint32_t>(skipFrames) < count - first ? first + static_cast<uint32_t>(skipFrames) : count;
    m_Frames = NewArray<Ref<StackFrame>>(static_cast<int32_t>(count - first));
    for (uint32_t i = first; i < count; ++i)
        (*m_Frames)[static_cast<int32_t>(i - first)] = New<StackFrame>(GetRecordedFrame(i));
}

Ref<StackFrame> StackTrace::GetFrame(int32_t index) const
{
    // GetFrameCount is 0 when there is no array, so this test also keeps the access below from
    // reaching a null one.
    if (index < 0 || index >= GetFrameCount())
        return nullptr;
    return (*m_Frames)[index];
}

Ref<String> StackTrace::ToString()
{
    core::string text;
    for (int32_t i = 0; i < GetFrameCount(); ++i)
        text += FormatFrameLine((*m_Frames)[i]->GetMethod()) + "\n";
    return String::Create(text.c_str());
}

} // namespace managed

/*
 * Each device operation becomes a function with the same three steps: open a scope that appends a
 * record and raises the nesting depth, add the arguments to that record, then answer. The answer
 * comes from the operation's slot and hook or from the threadable base class. The scope is still
 * open while the base class runs, so operations that it calls back on this device land in the same
 * log one level deeper. Log, slots and depth are shared without a lock, so calls from several
 * threads must not overlap.
 */
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

RecordingGfxDevice::RecordingGfxDevice(MemLabelId label) : GfxThreadableDevice(label)
{
}

RecordingGfxDevice::CallScope::CallScope(RecordingGfxDevice& device, GfxOperation operation)
    : m_Device(device), m_Operation(operation), m_Index(device.m_Log.size())
{
    // The size taken before the append is the new record's index; an index stays good when nested
    // calls make the log move its storage. The depth is stored before it is raised, so an outer
    // call logs 0 and a call made inside it logs 1.
    device.m_Log.emplace_back(operation, device.m_Depth);
    ++device.m_Depth;
}

void RecordingGfxDevice::CallScope::RunHook(void* result)
{
    const AnswerSlot& answer = m_Device.m_Answers[m_Operation];
    if (answer.hook == nullptr)
        return;
    // A copy: the hook may call the device, which grows the log.
    const GfxRecordedCall call(m_Device.m_Log[m_Index]);
    // Record has already run, so the hook sees the arguments. What it writes to result reaches the
    // caller, because Answer reads the buffer afterwards; for a void operation result is null.
    answer.hook(answer.userData, m_Device, call, result);
}

void RecordingGfxDevice::SetHook(GfxOperation operation, Hook hook, void* userData)
{
    // Bytes given by SetAnswer stay in the slot, so a hook can start from them, and a null hook
    // brings back the set answer or, without one, the default.
    m_Answers[operation].hook = hook;
    m_Answers[operation].userData = userData;
}

core::string RecordingGfxDevice::GetLogText() const
{
    core::string text(kMemGfxDevice);
    for (const GfxRecordedCall& call : m_Log)
    {
        // A call at depth 2 is indented by four blanks.
        text.append(size_t(call.GetDepth()) * 2, ' ');
        text += call.ToText();
        text += '\n';
    }
    return text;
}

dynamic_array<core::string> RecordingGfxDevice::GetOuterCallLines() const
{
    dynamic_array<core::string> lines(kMemGfxDevice);
    for (const GfxRecordedCall& call : m_Log)
    {
        if (call.GetDepth() == 0)
            lines.push_back(call.ToText());
    }
    return lines;
}

int RecordingGfxDevice::CountCalls(GfxOperation operation) const
{
    int count = 0;
    // Nested calls count too, unlike in GetOuterCallLines.
    for (const GfxRecordedCall& call : m_Log)
        count += call.GetOperation() == operation ? 1 : 0;
    return count;
}

// Every operation: log the call, then answer.

#define VELTO_GFX_RECORDING_BASE_ANSWER(name, returnType, parameters)                                                                      \
    if (scope.Replaced<returnType>())                                                                                                      \
        return scope.Answer<returnType>();                                                                                                 \
    return GfxThreadableDevice::name VELTO_GFX_ARGUMENTS parameters;
// An empty detail pastes to this name: the operation answers from its slot, which holds zeros
// until set, and calls no base function.
#define VELTO_GFX_RECORDING_NONE_(name, returnType, parameters) return scope.Answer<returnType>();
#define VELTO_GFX_RECORDING_NONE_RefusedByThreadable(name, returnType, parameters) VELTO_GFX_RECORDING_BASE_ANSWER(name, returnType, parameters)
#define VELTO_GFX_RECORDING_ANSWER_NONE(name, returnType, parameters, detail) VELTO_GFX_RECORDING_NONE_##detail(name, returnType, parameters)
#define VELTO_GFX_RECORDING_ANSWER_BASE(name, returnType, parameters, detail) VELTO_GFX_RECORDING_BASE_ANSWER(name, returnType, parameters)
#define VELTO_GFX_RECORDING_ANSWER_NOTHING(name, returnType, parameters, detail) VELTO_GFX_RECORDING_BASE_ANSWER(name, returnType, parameters)
#define VELTO_GFX_RECORDING_ANSWER_RETURNS(name, returnType, parameters, detail) VELTO_GFX_RECORDING_BASE_ANSWER(name, returnType, parameters)
#define VELTO_GFX_RECORDING_ANSWER_WAITS(name, returnType, parameters, detail) VELTO_GFX_RECORDING_BASE_ANSWER(name, returnType, parameters)

// The return expression, with the base call in it, is evaluated before scope is destroyed; that
// keeps the depth raised for nested calls.
#define VELTO_GFX_DEFINE_RECORDING_OPERATION(slot, name, returnType, parameters, behaviour, detail, threaded)                              \
    returnType RecordingGfxDevice::name VELTO_GFX_PARAMETERS parameters                                                                   \
    {                                                                                                                                      \
        CallScope scope(*this, kGfxOp##name);                                                                                              \
        scope.Record<VELTO_GFX_TYPES parameters> VELTO_GFX_ARGUMENTS parameters;                                                           \
        VELTO_GFX_RECORDING_ANSWER_##behaviour(name, returnType, parameters, detail)                                                       \
    }

VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_DEFINE_RECORDING_OPERATION)
VELTO_GFX_THREADABLE_OPERATIONS(VELTO_GFX_DEFINE_RECORDING_OPERATION)

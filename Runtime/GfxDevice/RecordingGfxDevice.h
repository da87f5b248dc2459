#pragma once

#include <cstring>
#include <type_traits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRecordedCall.h"

// A device for tests: every operation appends its call to a log (readable as
// records or as text lines such as "SetViewport(0,0,64,32)"), then answers
// with the base behaviour, or, for the operations every device provides and
// for those given an answer or a hook, with that answer (zero by default).
// Calls that the base behaviour makes on the device itself are logged too, one
// level deeper.
class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    // Runs after the call is logged; result points at the answer (at most 64
    // bytes, holding the set answer or zeros), which the hook may change.
    using Hook = void (*)(void* userData, RecordingGfxDevice& device, const GfxRecordedCall& call, void* result);
    static constexpr size_t kMaxAnswerSize = 64;

    explicit RecordingGfxDevice(MemLabelId label = kMemGfxDevice);

#define VELTO_GFX_DECLARE_RECORDING_OPERATION(slot, name, returnType, parameters, behaviour, detail, threaded)                             \
    returnType name VELTO_GFX_PARAMETERS parameters override;
    VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_DECLARE_RECORDING_OPERATION)
    VELTO_GFX_THREADABLE_OPERATIONS(VELTO_GFX_DECLARE_RECORDING_OPERATION)
#undef VELTO_GFX_DECLARE_RECORDING_OPERATION

    const dynamic_array<GfxRecordedCall>& GetLog() const { return m_Log; }
    size_t GetCallCount() const { return m_Log.size(); }
    const GfxRecordedCall& GetCall(size_t index) const { return m_Log[index]; }
    // One line a call, indented by two blanks a nesting level.
    core::string GetLogText() const;
    // The calls made from outside (depth 0), as text lines.
    dynamic_array<core::string> GetOuterCallLines() const;
    int CountCalls(GfxOperation operation) const;
    void ClearLog() { m_Log.clear(); }

    template <class T> void SetAnswer(GfxOperation operation, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kMaxAnswerSize);
        AnswerSlot& answer = m_Answers[operation];
        std::memset(answer.bytes, 0, sizeof(answer.bytes));
        std::memcpy(answer.bytes, &value, sizeof(T));
        answer.isSet = true;
    }
    void SetHook(GfxOperation operation, Hook hook, void* userData);
    void ClearAnswer(GfxOperation operation) { m_Answers[operation] = AnswerSlot(); }

    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }

    // Logs one call for the length of the scope and gives its answer.
    class CallScope
    {
    public:
        CallScope(RecordingGfxDevice& device, GfxOperation operation);
        ~CallScope() { --m_Device.m_Depth; }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

        template <class... P, class... A> void Record(const A&... arguments)
        {
            GfxRecordedCall& call = m_Device.m_Log[m_Index];
            (call.template Append<P>(arguments), ...);
        }

        // Whether an answer or a hook replaces the base behaviour.
        template <class T> bool Replaced() const
        {
            if constexpr (std::is_reference_v<T>)
                return false;
            else
                return m_Device.m_Answers[m_Operation].isSet || m_Device.m_Answers[m_Operation].hook != nullptr;
        }

        // Reference answers are never replaced (Replaced is false for them).
        template <class T> T Answer()
        {
            if constexpr (std::is_void_v<T>)
            {
                RunHook(nullptr);
            }
            else if constexpr (std::is_reference_v<T>)
            {
                static std::remove_reference_t<T> s_Zero{};
                return s_Zero;
            }
            else
            {
                static_assert(sizeof(T) <= kMaxAnswerSize);
                alignas(16) unsigned char result[kMaxAnswerSize];
                std::memcpy(result, m_Device.m_Answers[m_Operation].bytes, sizeof(result));
                RunHook(result);
                T value;
                std::memcpy(static_cast<void*>(&value), result, sizeof(T));
                return value;
            }
        }

    private:
        void RunHook(void* result);

        RecordingGfxDevice& m_Device;
        GfxOperation m_Operation;
        size_t m_Index;
    };

private:
    struct AnswerSlot
    {
        alignas(16) unsigned char bytes[kMaxAnswerSize] = {};
        bool isSet = false;
        Hook hook = nullptr;
        void* userData = nullptr;
    };

    dynamic_array<GfxRecordedCall> m_Log{kMemGfxDevice};
    AnswerSlot m_Answers[kGfxOperationSlotCount];
    int m_Depth = 0;
};

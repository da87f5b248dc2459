#include "Host/Recorder/NativeRecorder.h"

#include <atomic>

#include "Runtime/Logging/LogAssert.h"

// No video-writing kit is linked on this platform: the recorder reports that
// it is not available and never records, so no caller waits for a file.
namespace
{
std::atomic<bool> s_Reported{false};

void RenderEventNotAvailable(int32_t) {}
} // namespace

extern "C" {
void NativeRecorderSetCallbacks(NativeRecorderFrameEncodedFunction, NativeRecorderFinishedFunction, const char*) {}

void NativeRecorderStart(int32_t, int32_t, int32_t, int32_t, int32_t, bool, int32_t, int32_t, int32_t)
{
    if (!s_Reported.exchange(true))
        ErrorString("The native video recorder is not available on this platform.");
}

void NativeRecorderStop() {}

bool NativeRecorderIsRecording()
{
    return false;
}

void NativeRecorderEncodeFrame(intptr_t, int64_t) {}

void NativeRecorderEncodeSamples(const float*, int64_t) {}

NativeRecorderRenderEventFunction NativeRecorderGetRenderEventFunction()
{
    return &RenderEventNotAvailable;
}
}

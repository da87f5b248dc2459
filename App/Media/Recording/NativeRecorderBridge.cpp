#include "App/Media/Recording/NativeRecorderBridge.h"

#include <atomic>

#include "Host/Recorder/NativeRecorder.h"

namespace Recording
{
namespace
{
const NativeRecorderEntries kPlatformEntries = {
    &NativeRecorderSetCallbacks, &NativeRecorderStart,       &NativeRecorderStop, &NativeRecorderIsRecording,
    &NativeRecorderEncodeFrame,  &NativeRecorderEncodeFramePixels, &NativeRecorderEncodeSamples, &NativeRecorderGetRenderEventFunction,
    &nativerecorder::WaitForFinishedFiles,
};

std::atomic<const NativeRecorderEntries*> s_Entries{&kPlatformEntries};
} // namespace

const NativeRecorderEntries& GetNativeRecorderEntries()
{
    return *s_Entries.load(std::memory_order_acquire);
}

void SetNativeRecorderEntries(const NativeRecorderEntries* entries)
{
    s_Entries.store(entries != nullptr ? entries : &kPlatformEntries, std::memory_order_release);
}
} // namespace Recording

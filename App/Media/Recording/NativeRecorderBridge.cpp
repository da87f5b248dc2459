/*
 * Supplies the platform recorder's functions as the default entry table, which the seam hands out
 * unless a test has installed another.
 */
#include "App/Media/Recording/NativeRecorderBridge.h"

#include "Host/Recorder/NativeRecorder.h"

namespace Recording
{
NativeRecorderEntries SeamDefault(const NativeRecorderEntries*)
{
    // The values are positional, so their order must match the fields of NativeRecorderEntries.
    return {
        &NativeRecorderSetCallbacks, &NativeRecorderStart,       &NativeRecorderStop, &NativeRecorderIsRecording,
        &NativeRecorderEncodeFrame,  &NativeRecorderEncodeFramePixels, &NativeRecorderEncodeSamples, &NativeRecorderGetRenderEventFunction,
        &nativerecorder::WaitForFinishedFiles,
    };
}
} // namespace Recording

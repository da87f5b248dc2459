#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"

// The native video recorder's entry functions as the managed side calls
// them (C calling convention; timestamps in nanoseconds, texts UTF-8).
namespace Recording
{
using NativeFrameEncodedCallback = void (*)(intptr_t frameHandle);
using NativeRecordingFinishedCallback = void (*)(const char* path);
using NativeRenderEventFunction = void (*)(int32_t eventId);

struct NativeRecorderEntries
{
    void (*setCallbacks)(NativeFrameEncodedCallback frameEncoded, NativeRecordingFinishedCallback recordingFinished, const char* outputFolder);
    void (*start)(int32_t width, int32_t height, int32_t framerate, int32_t bitrate, int32_t keyframeInterval, bool audio,
                  int32_t sampleRate, int32_t sampleCount, int32_t channelCount);
    void (*stop)();
    bool (*isRecording)();
    void (*encodeFrame)(intptr_t frameHandle, int64_t timestamp);
    // Pixels of a read-back frame (format code 5: alpha, red, green, blue),
    // rows from the bottom up.
    void (*encodeFramePixels)(const uint8_t* pixels, int64_t timestamp);
    void (*encodeSamples)(const float* samples, int64_t timestamp);
    NativeRenderEventFunction (*getRenderEventFunction)();
    // Returns once every stopped recording whose file is being finished has
    // reported it (its writer's finished callback has returned).
    void (*waitForFinishedFiles)();
};

// The platform's recorder (Host/Recorder) unless a test installed others.
// Null restores the platform's. The table must outlive its use.
VELTO_SEAM_SHARED_DEFAULT(NativeRecorderEntries, GetNativeRecorderEntries, "(tests)")
} // namespace Recording

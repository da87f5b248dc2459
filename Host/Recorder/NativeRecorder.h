#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"

// The platform's native video recorder, as the app's recorder calls it
// (C calling convention; integers 32-bit, timestamps 64-bit nanoseconds,
// texts zero-terminated UTF-8).
extern "C" {
typedef void (*NativeRecorderFrameEncodedFunction)(intptr_t frameHandle);
typedef void (*NativeRecorderFinishedFunction)(const char* path);
typedef void (*NativeRecorderRenderEventFunction)(int32_t eventId);

// Kept for every later recording.
void NativeRecorderSetCallbacks(NativeRecorderFrameEncodedFunction frameEncoded, NativeRecorderFinishedFunction recordingFinished,
                                const char* outputFolder);
// Does nothing while a native recording exists.
void NativeRecorderStart(int32_t width, int32_t height, int32_t framerate, int32_t bitrate, int32_t keyframeInterval, bool audio,
                         int32_t sampleRate, int32_t sampleCount, int32_t channelCount);
// The recording is gone on return; its file is finished later and reported
// through the finished callback: after the render event that copies its
// last queued texture, or at once when none is queued.
void NativeRecorderStop();
bool NativeRecorderIsRecording();
void NativeRecorderEncodeFrame(intptr_t frameHandle, int64_t timestamp);
// A frame given as pixels (the read-back recorder's form): width x height
// pixels of 4 bytes in the order alpha, red, green, blue (a read-back
// texture of format code 5), rows from the bottom up as read back; copied
// at once and encoded without a render event. Ignored while nothing records.
void NativeRecorderEncodeFramePixels(const uint8_t* pixels, int64_t timestamp);
// Copies sample count x channel count interleaved samples at once.
void NativeRecorderEncodeSamples(const float* samples, int64_t timestamp);
// The function the engine calls on its render thread for a plug-in event.
NativeRecorderRenderEventFunction NativeRecorderGetRenderEventFunction();
}

// Copies a texture's image on the render thread: width x height RGBA pixels,
// rows from the bottom up as the graphics API reads them; false when the
// handle names no readable texture of that size.
typedef bool (*NativeRecorderTextureReader)(intptr_t frameHandle, int32_t width, int32_t height, uint8_t* rgba);

namespace nativerecorder
{
// The reader the render event uses (read on the render thread); null: the
// default, which reads an OpenGL ES texture name through a framebuffer in the
// current context.
struct NativeRecorderTextureServices
{
    NativeRecorderTextureReader read = nullptr;
};
VELTO_SEAM_SHARED(NativeRecorderTextureServices, GetNativeRecorderTextureServices, "(tests)")

// The default reader (for a reader that watches the copies and reads through
// it).
bool ReadCurrentContextTexture(intptr_t frameHandle, int32_t width, int32_t height, uint8_t* rgba);
// Waits until every file whose end-of-stream marker a render event has
// reached is finished and reported (for tests and shut-down).
void WaitForFinishedFiles();
} // namespace nativerecorder

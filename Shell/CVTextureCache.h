#pragma once

#include <cstddef>
#include <cstdint>

// Video pixel buffers turned into textures of the selected API, for the
// display render targets, the video player and camera capture. The objects
// are opaque, each held with one retain; ReleaseCVObject lets go of one.
void* NewCVTextureCache();
void FlushCVTextureCache(void* cache);
void* NewBGRATextureFromCVTextureCache(void* cache, void* imageBuffer, size_t width, size_t height);
void* NewDepthTextureFromCVTextureCache(void* cache, void* imageBuffer, size_t width, size_t height);
uint32_t GetGLTextureFromCVTextureCache(void* texture);
void* GetMetalTextureFromCVTextureCache(void* texture);
// The GL name, or the Metal texture, of the selected API.
uintptr_t GetTextureFromCVTextureCache(void* texture);
void* NewPixelBufferForCVTextureCache(size_t width, size_t height);
void* NewTargetTextureFromCVTextureCache(void* cache, size_t width, size_t height, void** pixelBuffer);
bool IsCVTextureFlipped(void* texture);
void ReleaseCVObject(void* object);

// Keeps the most recently sampled frame's image buffer and texture alive
// until the next frame is sampled.
struct CMVideoSampling
{
    void* cvTextureCache;
    void* cvTextureCacheTexture;
    void* cvImageBuffer;
};

void CMVideoSampling_Setup(CMVideoSampling* sampling);
void CMVideoSampling_Teardown(CMVideoSampling* sampling);
// The texture of the buffer's picture, or 0 for a format other than 'BGRA'
// and 'hdep' or a failed upload.
uintptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, void* imageBuffer, size_t* width, size_t* height);
uintptr_t CMVideoSampling_CurrentTexture(CMVideoSampling* sampling);

// A sampled frame held on its own, for a reader that shows one frame while
// newer ones are sampled: its texture and image buffer stay alive until the
// next hold replaces them or the frame is released.
struct CMVideoSamplingFrame
{
    void* cvTextureCacheTexture;
    void* cvImageBuffer;
};

// The sampling's current frame becomes the held one (the one held before is
// let go); its texture handle, or 0 without a texture.
uintptr_t CMVideoSampling_HoldCurrentFrame(CMVideoSampling* sampling, CMVideoSamplingFrame* held);
void CMVideoSampling_ReleaseFrame(CMVideoSamplingFrame* held);

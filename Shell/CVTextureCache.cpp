/*
 * Wraps pixel buffers as GL textures through a texture cache and hands every object out as an
 * opaque pointer that carries one retain. CMVideoSampling builds on these functions: each sampled
 * buffer replaces the previous buffer and texture, and the matching cache function is chosen by
 * pixel format. A CMVideoSamplingFrame takes retains of its own on the current pair, so it
 * outlives later samples. With Metal selected no cache is made, so sampling ends without a texture
 * and returns 0.
 */
#include "Shell/CVTextureCache.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <cstdio>
#include <cstdlib>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/PixelBuffer.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/DisplayManager.h"

namespace
{
const char kCVTextureCacheFile[] = "CVTextureCache";

// Hands the object out with one retain of its own.
void* Detach(ios::Object* object)
{
    // The Ref the object comes from drops its own retain when it goes out of scope; this extra one
    // is what the caller receives and later gives back through ReleaseCVObject.
    if (object != nullptr)
        object->Retain();
    return object;
}

bool IsMetalSelected()
{
    return VeltoSelectedRenderingAPI() == apiMetal;
}

void* NewTextureFromImage(void* cache, void* imageBuffer, size_t width, size_t height, int internalFormat, uint32_t format, uint32_t type)
{
    // No Metal device exists here, so only the GL caches are ever made.
    ios::GLTextureCache* glCache = static_cast<ios::GLTextureCache*>(cache);
    // A failed NewCVTextureCache leaves a null cache, and each texture request on it then ends
    // quietly here.
    if (glCache == nullptr)
        return nullptr;
    ios::Ref<ios::GLCacheTexture> texture;
    const int result = glCache->CreateTextureFromImage(static_cast<ios::PixelBuffer*>(imageBuffer), GL_TEXTURE_2D, internalFormat,
                                                       static_cast<int>(width), static_cast<int>(height), format, type, 0, &texture);
    if (result != ios::kVideoReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", result);
        return nullptr;
    }
    return Detach(texture.Get());
}
} // namespace

void* NewCVTextureCache()
{
    ios::Ref<ios::GLTextureCache> cache;
    // Under Metal the error value is chosen without calling Create, so the caller gets the same
    // message and null as for a real failure.
    const int result = IsMetalSelected() ? ios::kVideoReturnInvalidArgument : ios::GLTextureCache::Create(MainDisplayContextGLES(), &cache);
    if (result != ios::kVideoReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreate: %d", result);
        return nullptr;
    }
    return Detach(cache.Get());
}

void FlushCVTextureCache(void* cache)
{
    if (cache != nullptr)
        static_cast<ios::GLTextureCache*>(cache)->Flush();
}

void* NewBGRATextureFromCVTextureCache(void* cache, void* imageBuffer, size_t width, size_t height)
{
    // The pixels lie in memory as BGRA while the texture is stored as RGBA, hence the two
    // different format arguments.
    return NewTextureFromImage(cache, imageBuffer, width, height, GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
}

void* NewDepthTextureFromCVTextureCache(void* cache, void* imageBuffer, size_t width, size_t height)
{
    // OpenGL ES 2 knows single-channel half floats through extensions alone: an unsized red format
    // and GL_HALF_FLOAT_OES, whose value differs from the GL_HALF_FLOAT of ES 3. The two sets
    // cannot be mixed.
    if (VeltoSelectedRenderingAPI() == apiOpenGLES2)
        return NewTextureFromImage(cache, imageBuffer, width, height, GL_RED_EXT, GL_RED_EXT, GL_HALF_FLOAT_OES);
    return NewTextureFromImage(cache, imageBuffer, width, height, GL_R16F, GL_RED, GL_HALF_FLOAT);
}

uint32_t GetGLTextureFromCVTextureCache(void* texture)
{
    // Asking for a GL name under Metal is a programming error and ends the process; a null texture
    // is allowed and gives 0.
    if (IsMetalSelected())
    {
        ios::AssertionHandler::Fail("GetGLTextureFromCVTextureCache", kCVTextureCacheFile, 0, "VeltoSelectedRenderingAPI() != apiMetal");
        std::abort();
    }
    return texture != nullptr ? static_cast<ios::GLCacheTexture*>(texture)->Name() : 0;
}

void* GetMetalTextureFromCVTextureCache(void* texture)
{
    (void)texture;
    // The mirror image of the GL getter: it aborts unless Metal is selected, and then has no
    // texture to give.
    if (!IsMetalSelected())
    {
        ios::AssertionHandler::Fail("GetMetalTextureFromCVTextureCache", kCVTextureCacheFile, 0, "VeltoSelectedRenderingAPI() == apiMetal");
        std::abort();
    }
    return nullptr;
}

uintptr_t GetTextureFromCVTextureCache(void* texture)
{
    if (IsMetalSelected())
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return GetGLTextureFromCVTextureCache(texture);
}

void* NewPixelBufferForCVTextureCache(size_t width, size_t height)
{
    // Detach adds its retain while the temporary reference from Create is still alive, which is
    // until the end of this statement.
    return Detach(ios::PixelBuffer::Create(static_cast<int>(width), static_cast<int>(height), ios::kPixelFormat32BGRA).Get());
}

void* NewTargetTextureFromCVTextureCache(void* cache, size_t width, size_t height, void** pixelBuffer)
{
    *pixelBuffer = NewPixelBufferForCVTextureCache(width, height);
    // The caller ends up owning two objects, the buffer in *pixelBuffer and the returned texture.
    // The buffer is handed out even when the texture comes back null and then still has to be
    // released.
    return NewBGRATextureFromCVTextureCache(cache, *pixelBuffer, width, height);
}

bool IsCVTextureFlipped(void* texture)
{
    return texture != nullptr && static_cast<ios::GLCacheTexture*>(texture)->IsFlipped();
}

void ReleaseCVObject(void* object)
{
    if (object != nullptr)
        static_cast<ios::Object*>(object)->Release();
}

// Overwrites the struct without releasing what it held, so one that is in use goes through
// CMVideoSampling_Teardown first.
void CMVideoSampling_Setup(CMVideoSampling* sampling)
{
    *sampling = CMVideoSampling{};
    sampling->cvTextureCache = NewCVTextureCache();
}

void CMVideoSampling_Teardown(CMVideoSampling* sampling)
{
    // Null members are skipped and the struct is zeroed afterwards, so a second teardown finds
    // nothing to release.
    ReleaseCVObject(sampling->cvImageBuffer);
    ReleaseCVObject(sampling->cvTextureCacheTexture);
    ReleaseCVObject(sampling->cvTextureCache);
    *sampling = CMVideoSampling{};
}

uintptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, void* imageBuffer, size_t* width, size_t* height)
{
    ios::PixelBuffer* buffer = static_cast<ios::PixelBuffer*>(imageBuffer);
    // Retained before the old buffer is released, because the same buffer may be sampled twice in
    // a row and could otherwise lose its last retain in between.
    if (buffer != nullptr)
        buffer->Retain();
    ReleaseCVObject(sampling->cvImageBuffer);
    sampling->cvImageBuffer = buffer;
    *width = buffer != nullptr ? static_cast<size_t>(buffer->Width()) : 0;
    *height = buffer != nullptr ? static_cast<size_t>(buffer->Height()) : 0;

    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseCVObject(sampling->cvTextureCacheTexture);
        // The flush follows the release, so that the cache is asked to clean up when this struct
        // no longer holds the old texture.
        FlushCVTextureCache(sampling->cvTextureCache);
        sampling->cvTextureCacheTexture = nullptr;
    }
    // A null buffer gets format 0, takes the unexpected-format branch and ends with size 0x0 and
    // handle 0.
    const uint32_t format = buffer != nullptr ? buffer->PixelFormat() : 0;
    if (format == ios::kPixelFormatDepthFloat16)
        sampling->cvTextureCacheTexture = NewDepthTextureFromCVTextureCache(sampling->cvTextureCache, buffer, *width, *height);
    else if (format == ios::kPixelFormat32BGRA)
        sampling->cvTextureCacheTexture = NewBGRATextureFromCVTextureCache(sampling->cvTextureCache, buffer, *width, *height);
    else
    {
        // Unpacks the four-character code from the highest byte down: 0x34323076 prints as '420v'.
        const char name[5] = {static_cast<char>(format >> 24), static_cast<char>(format >> 16), static_cast<char>(format >> 8),
                              static_cast<char>(format), '\0'};
        std::printf("CMVideoSampling_SampleBuffer: unexpected pixel format '%s'\n", name);
    }
    if (sampling->cvTextureCacheTexture == nullptr)
        return 0;

    // The GL getter aborts under Metal, but that case has already returned above, as no texture
    // comes from a null cache.
    const uint32_t name = GetGLTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
    GLint previous = 0;
    // The engine's own binding on the active texture unit is saved here and put back below, so
    // sampling leaves that state as it was.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default minifying filter reads mipmaps, which this texture has not been given; linear
    // filtering lets it be sampled without them. OpenGL ES 2 also requires edge clamping for sizes
    // that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return name;
}

uintptr_t CMVideoSampling_CurrentTexture(CMVideoSampling* sampling)
{
    return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}

uintptr_t CMVideoSampling_HoldCurrentFrame(CMVideoSampling* sampling, CMVideoSamplingFrame* held)
{
    // Retained before the previous hold goes: the two may be the same frame.
    void* texture = sampling->cvTextureCacheTexture;
    void* imageBuffer = sampling->cvImageBuffer;
    // The held frame takes its own retains, so the next sample can release the sampling's pair
    // without ending the picture being shown.
    if (texture != nullptr)
        static_cast<ios::Object*>(texture)->Retain();
    if (imageBuffer != nullptr)
        static_cast<ios::Object*>(imageBuffer)->Retain();
    CMVideoSampling_ReleaseFrame(held);
    held->cvTextureCacheTexture = texture;
    held->cvImageBuffer = imageBuffer;
    return texture != nullptr ? GetTextureFromCVTextureCache(texture) : 0;
}

void CMVideoSampling_ReleaseFrame(CMVideoSamplingFrame* held)
{
    // The struct is zeroed after both releases, so releasing a frame twice, or one that was never
    // filled, does nothing.
    ReleaseCVObject(held->cvTextureCacheTexture);
    ReleaseCVObject(held->cvImageBuffer);
    *held = CMVideoSamplingFrame{};
}

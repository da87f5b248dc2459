#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/CoreString.h"

class Texture;
struct StreamingInfo;

// What a texture hands to the asynchronous upload manager with its stream
// data: who it is, how big, how it samples, and whom to tell when done.
struct TextureUploadRequest
{
    TextureID textureID;
    // Image blocks the upload callback may keep between uploads.
    void* cachedImages[2] = {};
    core::string name;
    const uint8_t* data = nullptr;
    int32_t forcedFallbackFormat = 0;
    // Bits 0-1: the colour space (linear projects only); bit 5: the fallback
    // may downscale.
    uint32_t flags = 0;
    int32_t width = 0;
    int32_t height = 0;
    float mipBias = 0.0f;
    // Bits 0-7 mip count, 8-13 anisotropy, 14-17 dimension, 18-21 lightmap
    // format, 22-24 filter mode, 25-26 wrap U, 27-28 wrap V, 29-30 wrap W.
    uint32_t packedSettings = 0;
    int32_t mipCount = 0;
    // Told through Texture::OnAsyncUploadFinished; null when not kept.
    Texture* texture = nullptr;
};

constexpr uint32_t kTextureUploadDownscaleFallbackFlag = 1u << 5;

// The handle of a queued upload: the manager's command and the version it had
// when queued (a finished command moves to a new version).
struct TextureUploadHandle
{
    AsyncUploadRequest* command = nullptr;
    uint32_t version = 0;
};

// What textures need of modules built apart: the asynchronous upload manager,
// the quality level's upload settings, sprites and the global shader
// properties. Null entries mean the module is absent: no upload is queued,
// the built-in quality level's settings are used, nothing else happens.
struct TextureServices
{
    // Queues the stream data of a request; a null command means refused.
    TextureUploadHandle (*queueUpload)(const StreamingInfo& streamData, const TextureUploadRequest& request) = nullptr;
    // Whether the handle's command has moved past the handle's version.
    bool (*isUploadDone)(const TextureUploadHandle& handle) = nullptr;
    // The current quality level's "asyncUploadBufferSize" and
    // "asyncUploadPersistentBuffer".
    AsyncUploadSettings (*currentUploadSettings)() = nullptr;
    // Marks every sprite's render data for a rebuild.
    void (*refreshSpriteRenderData)() = nullptr;
};

TextureServices& GetTextureServices();

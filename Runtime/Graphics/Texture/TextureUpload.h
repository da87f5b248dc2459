#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

class GfxDevice;
class Texture;
struct StreamingInfo;

// The format and sizes of a device copy an upload makes of its data.
struct TextureUploadCopySize
{
    int32_t format = 0;
    int32_t deviceWidth = 0;
    int32_t deviceHeight = 0;
    int32_t dataWidth = 0;
    int32_t dataHeight = 0;
};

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

    // What a 2D texture adds (Texture2D::FillAsyncUploadDesc): the stored
    // format, the resolved stream path and offset of the first uploaded
    // level, the top mips skipped, the bytes to read, the image count, the
    // upload bits below, and for a size the device does not take the
    // stretched and padded copies with the unscaled copy's id.
    int32_t format = 0;
    core::string path;
    uint64_t offset = 0;
    int32_t mipsToSkip = 0;
    uint64_t dataSize = 0;
    int32_t imageCount = 0;
    uint32_t uploadBits = 0;
    TextureUploadCopySize stretchedCopy;
    TextureUploadCopySize paddedCopy;
    TextureID unscaledTextureID;
};

// Bits of TextureUploadRequest::uploadBits.
enum : uint32_t
{
    kTextureUploadScaled = 0x4,
    kTextureUploadUnscaledCopy = 0x8,
    kTextureUploadHasMips = 0x10,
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
    // The current quality level's "asyncUploadTimeSlice" in milliseconds.
    int (*currentUploadTimeSlice)() = nullptr;
    // Marks every sprite's render data for a rebuild.
    void (*refreshSpriteRenderData)() = nullptr;
    // The texture streaming manager: a 2D texture joins when it is loaded
    // or its data changes and leaves when destroyed or re-made; the top mips
    // a streamed texture skips when loading (0 while streaming is off); told
    // when a texture uploads its own pixels. Null: nothing is streamed.
    void (*addStreamingTexture)(Texture& texture) = nullptr;
    void (*removeStreamingTexture)(Texture& texture) = nullptr;
    int (*streamingMipsToSkip)() = nullptr;
    void (*streamingTextureUploaded)(Texture& texture) = nullptr;
};

VELTO_SEAM(TextureServices, GetTextureServices, "VeltoSprites VeltoQualitySettings VeltoTextureStreaming")

// One upload of a 2D texture's levels from memory. Crunched data (a crunched
// format, or upload flag 0x4) is unpacked first; top levels are skipped by the
// global mip skip (a 1 x 1 ARGB32 texture when nothing remains); the device
// gets the graphics format for the colour space (1: sRGB where the format has
// one). The padded mark tells that the data is a padded copy larger than the
// image; the device takes no such argument, so it stays with the description.
struct Texture2DUploadDesc
{
    TextureID texture;
    TextureDimension dimension = kTexDim2D;
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipCount = 1;
    TextureFormat format = kTexFormatNone;
    uint32_t uploadFlags = 0;
    int32_t usageMode = 0;
    int32_t colorSpace = 0;
    int32_t globalMipSkip = 0;
    GfxDevice* device = nullptr;
    bool padded = false;
    int32_t forcedFallbackFormat = 4;
    bool downscaleFallback = false;
};

void UploadTexture2DData(const Texture2DUploadDesc& desc);

// Six faces of faceSize bytes each (size in all, at most 4 GB), width x width
// at their top level, into the device's cube texture in the graphics format
// the format table gives for the format and colour space (1 sRGB; the linear
// entry where the format has no sRGB one).
void UploadCubemap(GfxDevice& device, TextureID texture, const uint8_t* data, uint64_t size, uint64_t faceSize, int width,
                   TextureFormat format, int32_t colorSpace, int mipCount, uint32_t uploadFlags);

/*
 * Takes a texture's pixels to the graphics device, either from memory or by a request that streams
 * them from a file. For memory uploads, PrepareUploadData yields a main and an unscaled record,
 * each with its own reference, and UploadTexture sends them and passes the references on. Pixel
 * uploads of whole levels funnel into UploadTexture2DData, which unpacks crunched data and applies
 * the global mip skip. The streamed path fills a request instead and leaves the copies to its
 * receiver. Both paths keep the uploaded size and flags up to date, which decide whether a later
 * upload may update the texture in place.
 */
#include <algorithm>

#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MipSkipping.h"
#include "Runtime/Graphics/Image/CrunchDecompression.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// The 2D texture's way to the device: the upload data (with the stretched and
// padded copies a device without suitable non-power-of-two support needs),
// the upload itself, direct image uploads and the asynchronous upload of
// stream data.


// An upload's data reference goes to the device, which drops it through the
// texture class's release once the upload has run. Where that release is not
// installed (the class not initialised in this process) the device would keep
// the reference for ever, so it is dropped here.
static void HandSharedDataToDevice(GfxDevice& device, SharedTextureData* data)
{
    // Either branch gives up the caller's reference, so the caller must not touch the data
    // afterwards unless it holds another.
    if (GetGfxDeviceServices().releaseSharedTextureData != nullptr)
        device.ReleaseSharedTextureData(data);
    else
        data->Release();
}

namespace
{
// Usage mode whose main upload takes the padded copy.
constexpr int32_t kTexture2DPaddedUsageMode = 6;

bool Texture2DUploadIsPowerOfTwo(int value)
{
    // A power of two has a single bit set, so 8 & 7 is 0 while 12 & 11 is 8. The test for a
    // positive value keeps 0 out, which would otherwise pass.
    return value > 0 && (value & (value - 1)) == 0;
}

// The renderers (OpenGL ES) that upload whole mip chains unless the device
// can limit a texture's levels.
bool Texture2DUploadsFullChains(const GfxDevice& device)
{
    const int renderer = device.GetRenderer();
    return (renderer == 8 || renderer == 11 || renderer == 17) && !GetGraphicsCaps().hasMipMaxLevel;
}
} // namespace

// Free function that works from the description alone, with no texture object. Without a device or
// data it returns silently.
void UploadTexture2DData(const Texture2DUploadDesc& desc)
{
    if (desc.device == nullptr || desc.data == nullptr)
        return;
    // Data counts as crunched if either its format or the upload flag says so.
    if (GetUncrunchedTextureFormat(desc.format) != desc.format || (desc.uploadFlags & kTexture2DUploadCrunched) != 0)
    {
        // Size and format are passed to the unpacker and read again afterwards, to describe the
        // unpacked bytes.
        size_t size = static_cast<size_t>(desc.dataSize);
        TextureFormat format = GetUncrunchedTextureFormat(desc.format);
        uint8_t* unpacked = DecompressCrunchTexture(desc.data, size, format, desc.mipCount, desc.width, desc.height, 1, kMemTexture, 0);
        if (unpacked == nullptr)
        {
            ErrorString(Format("Failed to decompress Crunch texture data (size %dx%d format %d mips %d)", desc.width, desc.height,
                               static_cast<int>(desc.format), desc.mipCount)
                            .c_str());
            return;
        }
        // The second call gets a plain format and no crunched flag, so it takes the ordinary path
        // below. Both must change, as either one alone would bring it back here.
        Texture2DUploadDesc plain = desc;
        plain.data = unpacked;
        plain.dataSize = size;
        plain.format = format;
        plain.uploadFlags &= ~static_cast<uint32_t>(kTexture2DUploadCrunched);
        UploadTexture2DData(plain);
        VELTO_FREE(kMemTexture, unpacked);
        return;
    }
    GfxDevice& device = *desc.device;
    uint64_t offset = 0;
    int width = desc.width;
    int height = desc.height;
    int skipped = 0;
    // Offset, width, height and skipped are updated together to describe the first level kept.
    // With 2 of 10 levels skipped, the upload starts at the third level and passes 8.
    const bool fits = SkipMipLevelsForUpload(desc.globalMipSkip, desc.format, desc.mipCount, offset, width, height, skipped, false);
    const GraphicsFormat format = GetGraphicsFormat(desc.format, desc.colorSpace == 1);
    // When no usable level or byte remains, a single opaque white pixel is uploaded, so the
    // texture id still gets valid contents. The pixel is static and outlives the call, however
    // late the device reads it.
    if (!fits || skipped >= desc.mipCount || offset >= desc.dataSize)
    {
        static const uint8_t kPlaceholderPixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        device.UploadTexture2D(desc.texture, desc.dimension, kPlaceholderPixel, sizeof(kPlaceholderPixel), 1, 1,
                               GetGraphicsFormat(kTexFormatARGB32, desc.colorSpace == 1), 1, desc.uploadFlags, desc.usageMode);
        return;
    }
    // The subtraction cannot wrap, because the check above ensured that the offset lies below the
    // data size. The device takes a 32-bit count, hence the cap.
    const uint64_t remaining = std::min<uint64_t>(desc.dataSize - offset, UINT32_MAX);
    device.UploadTexture2D(desc.texture, desc.dimension, desc.data + offset, static_cast<uint32_t>(remaining), width, height, format,
                           desc.mipCount - skipped, desc.uploadFlags, desc.usageMode);
}

// Makes a record of the device size for the given format, which the caller then fills level by
// level. Returns null if the total size is out of bounds or the allocation fails.
SharedTextureData* Texture2D::CreateUploadCopy(TextureFormat format) const
{
    const bool hasMips = HasMipMap();
    const int width = ComputeGLSize(m_Width, hasMips, format);
    const int height = ComputeGLSize(m_Height, hasMips, format);
    // The chain is counted from the device size, so the copy may have a different number of levels
    // than the texture itself.
    const int mipCount = hasMips ? CalculateMipMapCount(width, height, 1) : 1;
    const uint64_t imageSize =
        hasMips ? CalculateMipChainDataSize(width, height, format, mipCount) : CalculateImageDataSize(width, height, format);
    // The bound is tested by division, so the product is never formed and cannot overflow. For 6
    // images, one image may take at most 715827882 bytes. No images also passes, and must not
    // reach the division.
    const int imageCount = m_TexData != nullptr ? m_TexData->imageCount : m_ImageCount;
    // The copies obey the bound every texture's pixels obey.
    if (imageCount < 0 || (imageCount != 0 && imageSize > UINT32_MAX / static_cast<uint64_t>(imageCount)))
        return nullptr;
    return SharedTextureData::Create(GetMemoryLabel(), width, height, format, imageSize, imageCount, mipCount,
                                     SharedTextureData::kAllocateData | SharedTextureData::kFillData);
}

// Picks the data for the texture's main id and for its unscaled id. On success both pointers are
// set and the caller owes one release for each, even when they are the same record. On failure
// both stay null and nothing is left to release.
void Texture2D::PrepareUploadData(SharedTextureData*& mainData, SharedTextureData*& unscaledData)
{
    mainData = nullptr;
    unscaledData = nullptr;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    if (m_TexData == nullptr || !m_TexData->HasData())
        return;
    SharedTextureData& source = *m_TexData;
    // At least 1, because it is used as a divisor below.
    const int block = std::max(1, GetTextureFormatBlockSize(source.format));
    // A source without pixel bytes has nothing to stretch or pad; crunched
    // bytes are unpacked below before any copy is made.
    if (source.imageSize == 0 || (m_Width % block == 0 && m_Height % block == 0 && (isPowerOfTwo || IsNPOTAllowed())))
    {
        // One reference for each of the two results, which the caller gives up separately.
        source.AddRef();
        source.AddRef();
        mainData = unscaledData = &source;
        SetTexelSize(m_Width > 0 ? 1.0f / static_cast<float>(m_Width) : 1.0f, m_Height > 0 ? 1.0f / static_cast<float>(m_Height) : 1.0f);
        return;
    }
    // The copies are made from block or pixel data: crunched data is unpacked
    // first, so that a container that cannot be read costs no copy of the
    // size it claims.
    SharedTextureData* unpacked = nullptr;
    if (IsCrunchedFormat(source.format))
    {
        unpacked = SharedTextureData::UnpackCrunchedData(source);
        if (unpacked == nullptr)
            return;
    }
    const SharedTextureData& copySource = unpacked != nullptr ? *unpacked : source;
    // In this usage mode the padded copy is the main data and no stretched copy is made.
    const bool paddedMain = m_LightmapFormat == kTexture2DPaddedUsageMode;
    SharedTextureData* stretched = nullptr;
    SharedTextureData* padded = nullptr;
    // A compressed source is stretched into RGBA32, while the padded copy below keeps the source's
    // format.
    if (!paddedMain)
        stretched = CreateUploadCopy(IsAnyCompressedTextureFormat(copySource.format) ? kTexFormatRGBA32 : copySource.format);
    // Tried only if the stretched copy succeeded or was not wanted, so a failure costs no second
    // allocation.
    if (paddedMain || stretched != nullptr)
        padded = CreateUploadCopy(copySource.format);
    if (padded != nullptr)
    {
        // Each level of both copies is made from the source record itself, not from the copy's
        // previous level. The last argument selects stretching.
        for (int image = 0; image < copySource.imageCount; ++image)
        {
            if (stretched != nullptr)
                for (int level = 0; level < stretched->mipCount; ++level)
                    stretched->CopyMipIntoUploadData(copySource, image, level, true);
            for (int level = 0; level < padded->mipCount; ++level)
                padded->CopyMipIntoUploadData(copySource, image, level, false);
        }
    }
    // Released only now, because copySource refers to it during the copying.
    if (unpacked != nullptr)
        unpacked->Release();
    // A null padded copy stands for the failure of either allocation, so this one test covers
    // both. A stretched copy that did succeed is given back here.
    if (padded == nullptr)
    {
        if (stretched != nullptr)
            stretched->Release();
        return;
    }
    // The untouched source serves as the unscaled data here and needs a reference of its own, like
    // any other result.
    if (paddedMain)
    {
        source.AddRef();
        mainData = padded;
        unscaledData = &source;
        return;
    }
    mainData = stretched;
    unscaledData = padded;
}

// Derives the device flags from the texture's present state. UploadTexture takes the crunched flag
// off again when it sends a copy.
uint32_t Texture2D::ComputeUploadFlags() const
{
    uint32_t flags = kTexture2DUploadAlways;
    if (m_IsReadable)
        flags |= kTexture2DUploadReadable;
    if ((initFlags & kTexture2DUploadFlag8) != 0)
        flags |= kTexture2DUploadPassedFlag8;
    if (IsCrunchedFormat(m_TextureFormat) || (initFlags & kTexture2DCrunched) != 0)
        flags |= kTexture2DUploadCrunched;
    return flags;
}

void Texture2D::UploadLevels(TextureID id, const SharedTextureData& data, int mipCount, uint32_t uploadFlags, bool padded)
{
    UploadPixels(id, data.GetData(), data.imageSize, data.width, data.height, data.format, mipCount, uploadFlags, padded);
}

// Adds the texture's own settings to the given pixels. Size and format come from the caller, since
// a copy may differ in both from the texture.
void Texture2D::UploadPixels(TextureID id, const uint8_t* pixels, uint64_t size, int width, int height, TextureFormat format, int mipCount,
                             uint32_t uploadFlags, bool padded)
{
    Texture2DUploadDesc desc;
    desc.texture = id;
    desc.dimension = GetDimension();
    desc.data = pixels;
    desc.dataSize = size;
    desc.width = width;
    desc.height = height;
    desc.mipCount = mipCount;
    desc.format = format;
    desc.uploadFlags = uploadFlags;
    desc.usageMode = m_LightmapFormat;
    desc.colorSpace = GetSamplingColorSpace();
    desc.globalMipSkip = GetGlobalMipSkip();
    desc.device = &GetGfxDevice();
    desc.padded = padded;
    desc.forcedFallbackFormat = m_ForcedFallbackFormat;
    desc.downscaleFallback = m_DownscaleFallback;
    UploadTexture2DData(desc);
}

void Texture2D::UploadTexture(bool dontUseSubImage)
{
    // A record without a buffer (pixels left in the resource file) has
    // nothing to upload either.
    if (m_TexData == nullptr || !m_TexData->HasData())
    {
        if ((initFlags & kTexture2DExternalNative) != 0)
            EmitLog("You are trying to upload data for texture created with external texture pointer", kLogModeScriptingWarning, __FILE__,
                    __LINE__, GetInstanceID());
        else
            ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    // An empty texture or a process without a device is no error, so nothing is reported.
    if (m_TexData->width == 0 || m_TexData->height == 0 || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    SharedTextureData* mainData = nullptr;
    SharedTextureData* unscaledData = nullptr;
    PrepareUploadData(mainData, unscaledData);
    if (mainData == nullptr)
    {
        ErrorStringObject("Texture2D: no upload data could be made", GetInstanceID());
        return;
    }
    const bool paddedMain = m_LightmapFormat == kTexture2DPaddedUsageMode;
    if (paddedMain)
    {
        // The padded copy's size becomes the device size, and the texel size follows it. This has
        // to happen before the mip count below, which may be computed from the device size.
        glWidth = mainData->width;
        glHeight = mainData->height;
        SetTexelSize(1.0f / static_cast<float>(glWidth), 1.0f / static_cast<float>(glHeight));
    }
    int mipCount = m_MipCount;
    if (Texture2DUploadsFullChains(device))
        mipCount = HasMipMap() ? CalculateMipMapCount(glWidth, glHeight, 1) : 1;

    // A copy holds plain blocks or pixels, never crunched data.
    uint32_t uploadFlags = ComputeUploadFlags();
    if (mainData != m_TexData)
        uploadFlags &= ~static_cast<uint32_t>(kTexture2DUploadCrunched);
    const TextureDimension dimension = GetDimension();
    const int32_t colorSpace = GetSamplingColorSpace();
    // The texture's own single level of plain pixels, already on the device
    // in the same size and format, is updated in place where the device
    // allows it: nothing is made anew, the sampler settings and name stand.
    // The Metal device converts a format it does not store natively on whole
    // uploads only, so its textures always go up whole.
    const GraphicsFormat deviceFormat = GetGraphicsFormat(mainData->format, colorSpace == 1);
    const uint64_t imageBytes = mainData->imageSize;
    if (!dontUseSubImage && isUploaded && !hasUnscaledTexture && mainData == m_TexData && unscaledData == m_TexData && mipCount == 1 &&
        mainData->mipCount == 1 && mainData->imageCount == 1 && dimension == kTexDim2D && !paddedMain &&
        (uploadFlags & kTexture2DUploadCrunched) == 0 && !IsAnyCompressedTextureFormat(mainData->format) &&
        !GetGraphicsCaps().disableSubTextureUpload && device.GetRenderer() != kGfxRendererMetal && mainData->width == m_UploadedWidth && mainData->height == m_UploadedHeight &&
        static_cast<int32_t>(deviceFormat) == m_UploadedFormat && imageBytes > 0 && imageBytes <= mainData->data.size() &&
        imageBytes <= UINT32_MAX)
    {
        device.UploadTextureSubData2D(m_TexID, mainData->GetData(), static_cast<uint32_t>(imageBytes), 0, 0, 0, mainData->width,
                                      mainData->height, deviceFormat, uploadFlags);
        // Both pointers name the same record on this path. The second reference is dropped
        // directly, and the first goes to the device, which may still have to read the pixels.
        unscaledData->Release();
        HandSharedDataToDevice(device, mainData);
        if (!m_IsReadable)
            DropTextureData();
        return;
    }
    UploadLevels(m_TexID, *mainData, mipCount, uploadFlags, false);
    // Remembers what the device now holds. The in-place branch above compares the next upload with
    // these three values and with isUploaded.
    m_UploadedWidth = mainData->width;
    m_UploadedHeight = mainData->height;
    m_UploadedFormat = static_cast<int32_t>(deviceFormat);
    InsertIntoTextureIdMap(m_TexID, this);
    const bool mainIsNPOT = !Texture2DUploadIsPowerOfTwo(mainData->width) || !Texture2DUploadIsPowerOfTwo(mainData->height);
    m_TextureSettings.Apply(device, m_TexID, dimension, HasMipMap(), colorSpace, GetShadowSamplingMode(), mainIsNPOT);
    isUploaded = true;

    // When the device size differs from the real size, a second texture with the unscaled pixels
    // goes up under its own id. If a width of 100 has a padded copy 128 wide, padded is true.
    if ((glWidth != m_Width || glHeight != m_Height) && !paddedMain)
    {
        const bool padded = m_Width < unscaledData->width || m_Height < unscaledData->height;
        // The copy may have fewer levels than the main texture, and no more are sent than it has.
        UploadLevels(unscaledTextureId, *unscaledData, std::min(mipCount, unscaledData->mipCount), kTexture2DUploadAlways, padded);
        hasUnscaledTexture = true;
        InsertIntoTextureIdMap(unscaledTextureId, this);
        const bool unscaledIsNPOT = !Texture2DUploadIsPowerOfTwo(unscaledData->width) || !Texture2DUploadIsPowerOfTwo(unscaledData->height);
        m_TextureSettings.Apply(device, unscaledTextureId, dimension, HasMipMap(), colorSpace, GetShadowSamplingMode(), unscaledIsNPOT);
        HandSharedDataToDevice(device, unscaledData);
    }
    else
    {
        // Nothing was uploaded from this record, so its reference is dropped at once and not
        // handed to the device.
        unscaledData->Release();
    }
    // The main upload hands the device the data by pointer: under the
    // threaded client the render thread reads it later, so the reference goes
    // to the device, which drops it once the upload has run.
    HandSharedDataToDevice(device, mainData);
    device.SetTextureName(m_TexID, GetName());
    // The device has been given a reference of its own by now, so the texture can let go of its
    // pixels even if the upload is still to run.
    if (!m_IsReadable)
        DropTextureData();
}

// Uploads an image without making a pixel record. It applies only to a texture that has no record
// and matches the image exactly in size and format; otherwise it returns false and uploads
// nothing.
bool Texture2D::UploadImageDirect(const ImageView& image, uint32_t deviceFlags)
{
    if (m_TexData != nullptr || !image.HasPixels() || image.width != m_Width || image.height != m_Height ||
        image.format != m_TextureFormat || image.rowBytes <= 0 || !HasGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    // Computed in 64 bits and refused beyond 32: 16384 rows of 262144 bytes make 4294967296, one
    // more than the device's count can express.
    const uint64_t byteCount = static_cast<uint64_t>(image.height) * static_cast<uint64_t>(image.rowBytes);
    if (byteCount > UINT32_MAX)
        return false;
    const int32_t colorSpace = GetSamplingColorSpace();
    // A texture already on the device is overwritten in place, and this is where the caller's
    // deviceFlags apply. The first upload below uses the texture's computed flags instead.
    if (!GetGraphicsCaps().disableSubTextureUpload && isUploaded)
    {
        device.UploadTextureSubData2D(m_TexID, image.pixels, static_cast<uint32_t>(byteCount), 0, 0, 0, image.width, image.height,
                                      GetGraphicsFormat(image.format, colorSpace == 1), deviceFlags);
        return true;
    }
    UploadPixels(m_TexID, image.pixels, byteCount, image.width, image.height, image.format, 1, ComputeUploadFlags(), false);
    // Recorded just as in UploadTexture, so that later uploads can compare against it.
    m_UploadedWidth = image.width;
    m_UploadedHeight = image.height;
    m_UploadedFormat = static_cast<int32_t>(GetGraphicsFormat(image.format, colorSpace == 1));
    InsertIntoTextureIdMap(m_TexID, this);
    m_TextureSettings.Apply(device, m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(), !isPowerOfTwo);
    isUploaded = true;
    return true;
}

bool Texture2D::TryAsyncUpload()
{
    if (m_TextureFormat != kTexture2DUninitializedFormat)
        AddToStreamingManager();
    // Without a stream path there is nothing to stream, and the pixel record is left as it is.
    if (m_StreamData.path.empty())
        return false;
    // The condition under which FillAsyncUploadDesc requests an unscaled texture, whose id has to
    // be findable as well.
    if ((m_Width != glWidth || m_Height != glHeight) && m_LightmapFormat != kTexture2DPaddedUsageMode)
        InsertIntoTextureIdMap(unscaledTextureId, this);
    const bool started = Texture::TryAsyncUpload();
    DropTextureData();
    return started;
}

void Texture2D::PrepareAfterLoad()
{
    int skip = 0;
    // The skip is limited so that at least one level remains: with 10 levels, an answer of 12
    // becomes 9. The inner max keeps the upper bound from going negative when there are no levels.
    if (m_StreamingMipmaps && GetTextureServices().streamingMipsToSkip != nullptr)
        skip = std::clamp(GetTextureServices().streamingMipsToSkip(), 0, std::max(m_MipCount - 1, 0));
    StartAsyncUpload(m_MipCount - skip, true);
}

void Texture2D::RequestStreamedMips(int mipLevel)
{
    // Turns the first wanted level into a count of levels to load. With 10 levels, level 3 loads
    // 7, a negative level loads all 10, and 10 or above loads just the last.
    const int skip = std::clamp(std::min(mipLevel, m_MipCount), 0, std::max(m_MipCount - 1, 0));
    StartAsyncUpload(m_MipCount - skip, false);
}

bool Texture2D::IsAsyncUploadComplete() const
{
    // No command means no upload is pending. A missing service also counts as complete, so a
    // caller that waits for completion does not wait for an answer nobody can give.
    if (m_UploadHandle.command == nullptr)
        return true;
    const TextureServices& services = GetTextureServices();
    return services.isUploadDone == nullptr || services.isUploadDone(m_UploadHandle);
}

// Records a copy's size before and after adjustment for the device. The format is passed in
// because the device size depends on it, and the stretched copy's may differ from the texture's.
void Texture2D::FillUploadSize(TextureUploadCopySize& size, TextureFormat format, int dataWidth, int dataHeight) const
{
    size.format = format;
    size.dataWidth = dataWidth;
    size.dataHeight = dataHeight;
    size.deviceWidth = ComputeGLSize(dataWidth, HasMipMap(), format);
    size.deviceHeight = ComputeGLSize(dataHeight, HasMipMap(), format);
}

// Describes the streamed upload and also changes the texture itself: its texel size, possibly its
// device size, and its upload state.
void Texture2D::FillAsyncUploadDesc(TextureUploadRequest& request, int mipsToSkip)
{
    int mipCount = m_MipCount;
    int width = m_Width;
    int height = m_Height;
    // Starts at the texture's place in the resource file; skipping levels moves it on to the first
    // level wanted.
    uint64_t offset = m_StreamData.offset;
    int skipped = 0;
    const bool crunched = IsCrunchedFormat(m_TextureFormat) || (initFlags & kTexture2DCrunched) != 0;
    // Cubemaps and crunched data keep the full range here, because neither is stepped over by a
    // simple move of the offset.
    if (mipsToSkip > 0 && m_TextureDimension != kTexDimCube && !crunched)
        SkipMipLevelsForUpload(mipsToSkip, m_TextureFormat, mipCount, offset, width, height, skipped, false);
    mipCount -= skipped;

    request.format = m_TextureFormat;
    request.path = ResolvePathThroughFileSystem(m_StreamData.path.c_str());
    request.offset = offset;
    request.width = width;
    request.height = height;
    // Crunched levels are skipped when they are unpacked: the request then
    // carries the skip still to make.
    request.mipsToSkip = crunched ? std::max(mipsToSkip, 0) : skipped;
    request.mipCount = mipCount;
    // The length of crunched data does not follow from its dimensions, so the stored size is used
    // whole. For other formats the size covers just the levels that remain after the skip.
    if (crunched)
        request.dataSize = m_StreamData.size;
    else
        request.dataSize = HasMipMap() ? CalculateMipChainDataSize(width, height, m_TextureFormat, mipCount)
                                       : CalculateImageDataSize(width, height, m_TextureFormat);
    request.imageCount = m_ImageCount;
    request.uploadBits = HasMipMap() ? static_cast<uint32_t>(kTextureUploadHasMips) : 0u;

    // The same test of block size and power of two as in PrepareUploadData, so streamed and direct
    // uploads agree on when copies are needed.
    const int block = std::max(1, GetTextureFormatBlockSize(m_TextureFormat));
    if (m_Width % block == 0 && m_Height % block == 0 && (isPowerOfTwo || IsNPOTAllowed()))
    {
        // Uses the size after skipping, so that one texel matches the largest level actually
        // loaded. The max avoids a division by zero.
        SetTexelSize(1.0f / static_cast<float>(std::max(width, 1)), 1.0f / static_cast<float>(std::max(height, 1)));
    }
    else
    {
        request.uploadBits |= kTextureUploadScaled;
        FillUploadSize(request.stretchedCopy, IsAnyCompressedTextureFormat(m_TextureFormat) ? kTexFormatRGBA32 : m_TextureFormat, width,
                       height);
        FillUploadSize(request.paddedCopy, m_TextureFormat, width, height);
        if (m_LightmapFormat == kTexture2DPaddedUsageMode)
        {
            glWidth = request.stretchedCopy.deviceWidth;
            glHeight = request.stretchedCopy.deviceHeight;
        }
    }
    if (glWidth != m_Width || glHeight != m_Height)
    {
        if (m_LightmapFormat != kTexture2DPaddedUsageMode)
        {
            // The request carries the second id, and the flag set on the texture records that the
            // unscaled texture exists.
            request.uploadBits |= kTextureUploadUnscaledCopy;
            hasUnscaledTexture = true;
            request.unscaledTextureID = unscaledTextureId;
        }
        else
        {
            SetTexelSize(1.0f / static_cast<float>(std::max(glWidth, 1)), 1.0f / static_cast<float>(std::max(glHeight, 1)));
        }
    }
    // The streamed levels make the device texture: the next upload is whole.
    m_UploadedWidth = 0;
    isUploaded = true;
}

void Texture2D::AddToUploadRequest(TextureUploadRequest& request, int mipCount)
{
    // The caller gives the number of levels to keep, and the request needs the number to skip:
    // keeping 7 of 10 skips 3. Asking for more than there are skips none.
    FillAsyncUploadDesc(request, std::max(m_MipCount - mipCount, 0));
}

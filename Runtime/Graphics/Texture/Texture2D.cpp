/*
 * Keeps a 2D texture's description, CPU pixel record and device texture in step. InitTexture
 * checks the request and allocates a new record, and InitTextureInternal then swaps it in for the
 * old one, so a failed request leaves the texture as it was. The record is reference counted: code
 * that writes pixels calls UnshareTextureData and then tests that the count is 1. UpdateImageData
 * rebuilds the mips and uploads, while loading tries the asynchronous upload before the direct
 * one. InitTextureInternal leaves the streaming manager before the description changes and joins
 * it again once the new record is in place.
 */
#include "Runtime/Graphics/Texture/Texture2D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/MipChain.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Texture2D, Texture2D::kPersistentTypeID, "")

namespace
{
bool Texture2DIsPowerOfTwo(int value)
{
    // A power of two has one bit set, so clearing its lowest set bit leaves zero: 64 & 63 is 0,
    // while 96 & 95 is 64. The first test keeps out negative values and 0, which would pass the
    // second.
    return value > 0 && (value & (value - 1)) == 0;
}

int Texture2DNextPowerOfTwo(int value)
{
    int result = 1;
    // 100 gives 128, 128 stays 128, and anything up to 1 gives 1. The bound ends the doubling at 1
    // << 30, the largest power of two a 32-bit int holds.
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// The crunched form of a block format that crunch packs; others unchanged.
TextureFormat Texture2DCrunchedFormatOf(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatDXT1:
        return kTexFormatDXT1Crunched;
    case kTexFormatDXT5:
        return kTexFormatDXT5Crunched;
    case kTexFormatETC_RGB4:
        return kTexFormatETC_RGB4Crunched;
    case kTexFormatETC2_RGBA8:
        return kTexFormatETC2_RGBA8Crunched;
    default:
        return format;
    }
}

void Texture2DReleaseSharedDataForDevice(SharedTextureData* data)
{
    data->Release();
}
} // namespace

void Texture2D::AddToStreamingManager()
{
    // The hook is optional; with none installed the texture is not registered.
    if (GetTextureServices().addStreamingTexture != nullptr)
        GetTextureServices().addStreamingTexture(*this);
}

void Texture2D::RemoveFromStreamingManager()
{
    if (GetTextureServices().removeStreamingTexture != nullptr)
        GetTextureServices().removeStreamingTexture(*this);
}

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    unscaledTextureId = NewTextureID();
}

Texture2D::~Texture2D()
{
    // The CPU reference is dropped here; the device textures and the second id are given up in
    // PrepareForDestruction.
    DropTextureData();
}

void Texture2D::InitializeClass()
{
    GetGfxDeviceServices().releaseSharedTextureData = &Texture2DReleaseSharedDataForDevice;
}

void Texture2D::CleanupClass()
{
    GfxDeviceServices& services = GetGfxDeviceServices();
    // Clears the callback only while it is still the one InitializeClass installed, so a different
    // one set since then stays in place.
    if (services.releaseSharedTextureData == &Texture2DReleaseSharedDataForDevice)
        services.releaseSharedTextureData = nullptr;
}

void Texture2D::PrepareForDestruction()
{
    RemoveFromStreamingManager();
    // The unload deletes the unscaled device texture under unscaledTextureId, so it has to run
    // before that id is freed. Resetting the id afterwards makes a second call skip the block.
    UnloadFromGfxDeviceInternal();
    if (unscaledTextureId.IsValid())
    {
        EraseFromTextureIdMap(unscaledTextureId);
        FreeTextureIDOfTexture(unscaledTextureId);
        unscaledTextureId = TextureID();
    }
    Super::PrepareForDestruction();
}

void Texture2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & kAwakeSkipTextureUpload) != 0)
        return;
    // An accepted asynchronous upload replaces the direct one below. Otherwise the pixels go up
    // now, if the record holds any.
    if (TryAsyncUpload())
        return;
    if (m_TexData != nullptr && m_TexData->HasData())
        UploadTexture(true);
}

void Texture2D::Reset()
{
    RemoveFromStreamingManager();
    Super::Reset();
    m_TextureSettings.Reset();
    m_StreamingMipmaps = false;
    m_StreamingMipmapsPriority = 0;
    streamingMipLevel = -1;
}

TextureFormat Texture2D::GetDataFormat() const
{
    if (m_TexData != nullptr)
        return m_TexData->format;
    return m_TextureFormat == kTexture2DUninitializedFormat ? kUninitializedFormatAssumed : m_TextureFormat;
}

void Texture2D::ApplySettings()
{
    if (!HasGfxDevice())
        return;
    IsFormatFilterableSRGB(m_TextureSettings, GetDataFormat());
    GfxDevice& device = GetGfxDevice();
    const int32_t colorSpace = GetSamplingColorSpace();
    m_TextureSettings.Apply(device, m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(), !isPowerOfTwo);
    // GetTextureID hands out the unscaled id while that copy exists, so it needs the same sampler
    // settings as the main one.
    if (hasUnscaledTexture)
        m_TextureSettings.Apply(device, unscaledTextureId, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(), !isPowerOfTwo);
}

int Texture2D::CountMipmaps() const
{
    return HasMipMap() ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
}

bool Texture2D::IsReloadable() const
{
    // These two cases win over a held record: the answer is no even if m_TexData is set. After
    // them, pixels in memory, the readable flag or a stream path each suffice.
    if (readabilityReleased || (initFlags & kTexture2DExternalNative) != 0)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return !m_StreamData.path.empty();
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    // Once readability is released, UploadToGfxDevice returns without uploading, so an unforced
    // unload would drop a texture that call could not bring back.
    if (readabilityReleased && !force)
        return;
    UnloadFromGfxDeviceInternal();
}

void Texture2D::UploadToGfxDevice()
{
    if (readabilityReleased)
        return;
    if (ReloadFromDiskKeepingSettings(m_TexData, m_IsReadable))
        return;
    if (GetTextureServices().streamingTextureUploaded != nullptr)
        GetTextureServices().streamingTextureUploaded(*this);
    UploadTexture(false);
}

void Texture2D::UnloadFromGfxDeviceInternal()
{
    if (!HasGfxDevice())
    {
        // With no device there is nothing to delete, but the flags must still stop claiming that
        // device textures exist.
        isUploaded = false;
        hasUnscaledTexture = false;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (isUploaded)
    {
        device.DeleteTexture(m_TexID);
        isUploaded = false;
    }
    else if ((initFlags & kTexture2DExternalNative) != 0)
    {
        // A native texture was supplied by InitTexture's caller, so it is unregistered rather than
        // deleted.
        device.UnregisterNativeTexture(m_TexID);
    }
    if (hasUnscaledTexture)
    {
        device.DeleteTexture(unscaledTextureId);
        hasUnscaledTexture = false;
    }
}

bool Texture2D::ExtractImage(ImageBuffer& image, int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    if (!image.HasPixels())
    {
        // An empty buffer takes the record's size, and RGBA32 when the record is compressed. A
        // buffer that already has pixels is passed on as it is.
        const TextureFormat format = IsAnyCompressedTextureFormat(m_TexData->format) ? kTexFormatRGBA32 : m_TexData->format;
        image.Allocate(m_TexData->width, m_TexData->height, 0, format);
    }
    return m_TexData->ExtractImage(image, 0, true, imageIndex);
}

void Texture2D::UpdateImageData()
{
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture(false);
}

void Texture2D::RebuildMipMap()
{
    if (((initFlags & kTexture2DMipmaps) == 0 && !HasMipMap()) || m_TexData == nullptr)
        return;
    if (IsAnyCompressedTextureFormat(m_TexData->format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    UnshareTextureData();
    SharedTextureData& data = *m_TexData;
    // A count other than 1 means the private copy failed and another holder still uses these
    // pixels, so nothing is written.
    if (data.GetRefCount() != 1 || data.mipCount <= 1 || data.width <= 0 || data.height <= 0 || data.imageSize == 0)
        return;
    const int fullCount = CalculateMipMapCount(data.width, data.height, 1);
    const uint64_t fullChainSize = CalculateMipChainDataSize(data.width, data.height, data.format, fullCount);
    const uint64_t keptSize = CalculateMipChainDataSize(data.width, data.height, data.format, data.mipCount);
    // The kept levels must fit in one image's share and all images in the buffer, or the loop
    // below would write past the end.
    if (keptSize > data.imageSize || data.imageSize * static_cast<uint64_t>(data.imageCount) > data.data.size())
        return;
    // BuildMipChain writes the full chain, which a partial chain has no room for.
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    // For 8x8 RGBA32 the full chain is 256 + 64 + 16 + 4 = 340 bytes. A record keeping two levels
    // has 320, so scratch gets 340 bytes. With all four levels kept, scratch stays empty, which
    // tells the loop to build in place.
    if (fullChainSize > data.imageSize)
        scratch.resize_uninitialized(static_cast<size_t>(fullChainSize));
    for (int image = 0; image < data.imageCount; ++image)
    {
        uint8_t* pixels = data.GetData() + data.imageSize * static_cast<uint64_t>(image);
        if (scratch.empty())
        {
            BuildMipChain(pixels, data.width, data.height, 1, data.format);
            continue;
        }
        // Level 0 is the source of all the others. Just the kept levels are copied back, 320 of
        // the 340 bytes in the example, so the next image's pixels are not overwritten.
        std::memcpy(scratch.data(), pixels, static_cast<size_t>(CalculateImageDataSize(data.width, data.height, data.format)));
        BuildMipChain(scratch.data(), data.width, data.height, 1, data.format);
        std::memcpy(pixels, scratch.data(), static_cast<size_t>(keptSize));
    }
}

void Texture2D::DropTextureData()
{
    if (m_TexData == nullptr)
        return;
    m_TexData->Release();
    m_TexData = nullptr;
}

void Texture2D::DestroyTexture()
{
    DropTextureData();
    UnloadFromGfxDeviceInternal();
}

bool Texture2D::SetSharedTextureData(SharedTextureData* data)
{
    if (data != nullptr)
    {
        // With a record held, the new one must match it; with none, it must match the texture's
        // own fields. A mismatch returns before any reference count changes. Null skips the check
        // and simply clears the record.
        const bool same = m_TexData != nullptr ? data->HasSameDescription(*m_TexData)
                                               : data->width == m_Width && data->height == m_Height && data->format == m_TextureFormat &&
                                                     data->imageSize == static_cast<uint64_t>(m_CompleteImageSize) &&
                                                     data->imageCount == m_ImageCount && data->mipCount == m_MipCount;
        if (!same)
            return false;
        // The new reference is taken before the old one is dropped; handing in the record already
        // held at count 1 would otherwise destroy it.
        data->AddRef();
    }
    DropTextureData();
    m_TexData = data;
    return true;
}

void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    // The copy is made before the old reference is released, so on failure the texture keeps its
    // shared record. Callers have to test the count again before writing.
    SharedTextureData* copy = SharedTextureData::CreateCopy(*m_TexData);
    if (copy == nullptr)
    {
        ErrorStringObject("Texture2D: the shared pixel data could not be copied", GetInstanceID());
        return;
    }
    m_TexData->Release();
    m_TexData = copy;
}

bool Texture2D::GetWritableImageReference(ImageView& view, int imageIndex, int mipLevel)
{
    if (m_TexData == nullptr || IsAnyCompressedTextureFormat(m_TexData->format))
        return false;
    UnshareTextureData();
    if (m_TexData->GetRefCount() != 1)
        return false;
    ++updateCount;
    return m_TexData->GetImageReference(view, imageIndex, mipLevel);
}

int Texture2D::ComputeGLSize(int size, bool hasMips, TextureFormat format)
{
    const int block = std::max(1, GetTextureFormatBlockSize(format));
    // Size 10 with 4-pixel blocks gives 10 + (4 - 2) = 12; where the device does not allow that, a
    // later step makes it 16.
    int result = size % block == 0 ? size : size + (block - size % block);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (IsAnyCompressedTextureFormat(format) && caps.npotSupport <= 1 && caps.roundRestrictedNPOT)
        result = Texture2DNextPowerOfTwo(result);
    // Level 2 of npotSupport allows such sizes with mips, level 1 only without them, and level 0
    // not at all.
    const bool npotAllowed = hasMips ? caps.npotSupport == 2 : caps.npotSupport > 0;
    if (!npotAllowed)
        result = Texture2DNextPowerOfTwo(result);
    return result;
}

bool Texture2D::IsNPOTAllowed() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotSupport == 0)
        return false;
    // Follows the compressed-format rounding in ComputeGLSize. The two must agree, or this answer
    // would not fit the size the device gets.
    if (caps.npotSupport == 1 && caps.roundRestrictedNPOT && IsAnyCompressedTextureFormat(GetDataFormat()))
        return false;
    return HasMipMap() ? caps.npotSupport == 2 : caps.npotSupport > 0;
}

void Texture2D::UpdateDeviceSize(bool hasMips)
{
    glWidth = ComputeGLSize(m_Width, hasMips, m_TextureFormat);
    glHeight = ComputeGLSize(m_Height, hasMips, m_TextureFormat);
    // The texel size follows the device size, while isPowerOfTwo follows the data size: 100 pixels
    // rounded to 128 give a texel of 1/128 and a false flag. A zero size gives 1 instead of a
    // division by zero.
    SetTexelSize(glWidth > 0 ? 1.0f / static_cast<float>(glWidth) : 1.0f, glHeight > 0 ? 1.0f / static_cast<float>(glHeight) : 1.0f);
    isPowerOfTwo = Texture2DIsPowerOfTwo(m_Width) && Texture2DIsPowerOfTwo(m_Height);
}

bool Texture2D::ComputeImageSize(int width, int height, TextureFormat format, uint32_t flags, int imageCount, int mipCount,
                                 uint64_t& imageSize)
{
    // The length of crunched data depends on its content, so it cannot be worked out from the
    // dimensions and is reported as 0.
    if ((flags & kTexture2DCrunched) != 0 || IsCrunchedFormat(format))
        imageSize = 0;
    else if ((flags & kTexture2DMipmaps) != 0)
        imageSize = CalculateMipChainDataSize(width, height, format, mipCount);
    else
        imageSize = CalculateImageDataSize(width, height, format);
    if (imageCount < 0)
        return false;
    const uint64_t total = imageSize * static_cast<uint64_t>(imageCount);
    // Dividing back exposes a product that wrapped in 64 bits; a count of 0 skips this to avoid
    // dividing by zero.
    if (imageCount != 0 && total / static_cast<uint64_t>(imageCount) != imageSize)
        return false;
    const uint64_t pixelBytes = static_cast<uint64_t>(GetUncompressedBytesPerPixel(format));
    // One 16384x16384 RGBA32 level takes 1073741824 bytes: three images pass, while four come to
    // 4294967296, one over the limit.
    return total <= UINT32_MAX && total + pixelBytes <= UINT32_MAX;
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount, int mipCount, void* nativeTexture,
                            int nativeColorSpace)
{
    (void)nativeColorSpace;
    // The cast turns a negative size into a huge unsigned one, so a single comparison rejects both
    // ends. Zero passes.
    if (static_cast<uint32_t>(width) > kMaxSize || static_cast<uint32_t>(height) > kMaxSize)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%d) for Texture2D", static_cast<int>(format)).c_str(), GetInstanceID());
        return false;
    }
    if (format >= kTexFormatRHalf && format <= kTexFormatRGB9E5Float &&
        !GetGraphicsCaps().IsFormatSupported(GetGraphicsFormat(format, false), kUsageSample))
    {
        ErrorStringObject(Format("TextureFormat %d is not supported on this platform", static_cast<int>(format)).c_str(), GetInstanceID());
        return false;
    }
    const bool hasMipsFlag = (flags & kTexture2DMipmaps) != 0;
    // The default count comes from the device size, not the data size: 100x100 rounded to 128x128
    // gives 8 levels, 128 down to 1.
    if (mipCount == -1)
        mipCount = hasMipsFlag ? CalculateMipMapCount(ComputeGLSize(width, true, format), ComputeGLSize(height, true, format), 1) : 1;
    uint64_t imageSize = 0;
    if (!ComputeImageSize(width, height, format, flags, imageCount, mipCount, imageSize))
        return false;
    // A crunched format implies the flag, so the steps below need to test the flag alone.
    if (imageSize == 0 && ((flags & kTexture2DCrunched) != 0 || IsCrunchedFormat(format)))
        flags |= kTexture2DCrunched;
    if (nativeTexture != nullptr)
        flags |= kTexture2DExternalNative;
    if ((flags & kTexture2DCrunched) != 0)
        format = Texture2DCrunchedFormatOf(format);

    // The mip count the stored record gets, from the new device size.
    const int newGLWidth = ComputeGLSize(width, hasMipsFlag, format);
    const int newGLHeight = ComputeGLSize(height, hasMipsFlag, format);
    // A count below 1, or longer than the device size's full chain, is stored as 1.
    const int storedMipCount = mipCount > 0 && mipCount <= CalculateMipMapCount(newGLWidth, newGLHeight, 1) ? mipCount : 1;

    SharedTextureData* newData = nullptr;
    if (nativeTexture == nullptr)
    {
        const uint32_t dataFlags = SharedTextureData::kAllocateData |
                                   ((flags & kTexture2DDontFillData) != 0 ? 0u : static_cast<uint32_t>(SharedTextureData::kFillData));
        // Allocated while the old record is still in place, so that a failure here returns with
        // the texture unchanged.
        newData = SharedTextureData::Create(GetMemoryLabel(), width, height, format, imageSize, imageCount, storedMipCount, dataFlags);
        if (newData == nullptr)
        {
            ErrorStringObject(Format("Texture2D: %llu bytes of pixel data could not be allocated",
                                     static_cast<unsigned long long>(imageSize * static_cast<uint64_t>(imageCount)))
                                  .c_str(),
                              GetInstanceID());
            return false;
        }
    }
    InitTextureInternal(width, height, format, flags, imageSize, imageCount, storedMipCount, newData);
    // Registration must follow InitTextureInternal, whose teardown may delete or unregister what
    // m_TexID stood for before.
    if (nativeTexture != nullptr && HasGfxDevice())
        GetGfxDevice().RegisterNativeTexture(m_TexID, nativeTexture, kTexDim2D);
    return true;
}

void Texture2D::InitTextureInternal(int width, int height, TextureFormat format, uint32_t flags, uint64_t imageSize, int imageCount,
                                    int mipCount, SharedTextureData* newData)
{
    RemoveFromStreamingManager();
    // With this flag the device texture and isUploaded stay as they are, and just the CPU record
    // goes.
    if ((flags & kTexture2DKeepGpuTexture) != 0)
        DropTextureData();
    else
        DestroyTexture();
    // The teardown above reads the previous flags to tell a native texture from an uploaded one,
    // so the new flags are stored after it.
    initFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = static_cast<int32_t>(imageSize);
    m_ImageCount = imageCount;
    UpdateDeviceSize((flags & kTexture2DMipmaps) != 0);
    SetMipCount(mipCount);
    m_TexData = newData;
    AddToStreamingManager();
}

// Works in place. The 16-bit formats turn bytes 12 34 into 34 12, and the float format turns a b c
// d into d c b a within each channel. Other formats stay unchanged, as do trailing bytes that do
// not fill a unit.
void SwapTextureBytes(uint8_t* data, uint64_t size, TextureFormat format)
{
    if (data == nullptr)
        return;
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        for (uint64_t i = 0; i + 1 < size; i += 2)
            std::swap(data[i], data[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        for (uint64_t i = 0; i + 3 < size; i += 4)
        {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}

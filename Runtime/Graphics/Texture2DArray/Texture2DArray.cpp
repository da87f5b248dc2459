#include "Runtime/Graphics/Texture2DArray/Texture2DArray.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Image/MipChain.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Texture2DArray, Texture2DArray::kPersistentTypeID, "")

namespace
{
constexpr FieldMetaFlags kTexture2DArrayDescriptionField = 0x10;
constexpr uint64_t kTexture2DArrayMaxDataSize = uint64_t(1) << 31;
// More levels than any 2D chain can have.
constexpr int kTexture2DArrayMaxMipCount = 32;

bool Texture2DArraysSupported()
{
    return (GetGraphicsCaps().shaderCaps & kShaderCaps2DArrays) != 0;
}

// A block of exactly size bytes (at least one), 32-byte aligned, "Texture",
// or null.
uint8_t* Texture2DArrayAllocate(uint64_t size, TextureFormat)
{
    return static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(std::max<uint64_t>(size, 1)), 32, kMemTexture,
                                                kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

// Why a stored array cannot be held by its bytes; null when it can.
const char* Texture2DArrayStoredProblem(int width, int height, int depth, TextureFormat format, int mipCount, uint64_t sliceSize,
                                        uint64_t byteCount, bool mayBeEmpty)
{
    if (mipCount < 1 || mipCount > 32)
        return "invalid mip count";
    if (width < 0 || height < 0 || depth < 0 || width > (1 << 16) || height > (1 << 16))
        return "size out of range";
    if (byteCount == 0 && sliceSize == 0)
        return nullptr;
    if (width < 1 || height < 1 || depth < 1)
        return "size out of range";
    if (!IsValidTextureFormat(format))
        return "invalid format";
    if (mipCount < 1 || mipCount > std::min(kTexture2DArrayMaxMipCount, CalculateMipMapCount(width, height, 1)))
        return "invalid mip count";
    if (sliceSize != 0 && CalculateMipChainDataSize(width, height, format, mipCount) > sliceSize)
        return "slice smaller than its mip chain";
    if ((byteCount != 0 || !mayBeEmpty) && sliceSize * static_cast<uint64_t>(depth) > byteCount)
        return "pixel data smaller than its slices";
    return nullptr;
}
} // namespace

Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture2DArray::~Texture2DArray()
{
    FreeImageData();
    ReleaseGfxTexture();
}

void Texture2DArray::FreeImageData()
{
    if (m_Data != nullptr)
        VELTO_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

void Texture2DArray::ReleaseGfxTexture()
{
    if (!m_Uploaded)
        return;
    if (HasGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void Texture2DArray::PrepareForDestruction()
{
    ReleaseGfxTexture();
    Super::PrepareForDestruction();
}

void Texture2DArray::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & ~kAwakeCreatedFromCode) == 0 && m_Data == nullptr)
        return;
    if (!TryAsyncUpload())
        UploadTexture();
}

void Texture2DArray::AwakeFromLoadThreaded()
{
    StartAsyncUpload(CountMipmaps(), true);
}

void Texture2DArray::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void Texture2DArray::ApplySettings()
{
    IsFormatFilterableSRGB(m_TextureSettings, m_Format);
    Super::ApplySettings();
}

bool Texture2DArray::CanReloadFromDisk() const
{
    return m_Data != nullptr || IsPersistentAndOnDisk();
}

void Texture2DArray::AddToUploadRequest(TextureUploadRequest& request, int mipCount)
{
    (void)mipCount;
    request.format = m_Format;
    request.path = ResolvePathThroughFileSystem(m_StreamData.path.c_str());
    request.offset = m_StreamData.offset;
    request.imageCount = m_Depth;
    request.dataSize =
        GetUncrunchedTextureFormat(m_Format) != m_Format
            ? m_StreamData.size
            : CalculateMipChainDataSize(request.width, request.height, m_Format, request.mipCount) * static_cast<uint64_t>(m_Depth);
    request.uploadBits = HasMipMap() ? static_cast<uint32_t>(kTextureUploadHasMips) : 0u;
    m_Uploaded = true;
}

void Texture2DArray::UnloadFromGfxDevice(bool force)
{
    (void)force;
    ReleaseGfxTexture();
}

void Texture2DArray::UploadToGfxDevice()
{
    if (ReloadFromDiskKeepingSettings(m_Data, m_IsReadable))
        return;
    UploadTexture();
}

bool Texture2DArray::ExtractImage(ImageBuffer& image, int imageIndex) const
{
    (void)imageIndex;
    if (m_Data == nullptr || CalculateImageDataSize(m_Width, m_Height, m_Format) > m_DataSize)
        return false;
    const ImageView source(m_Width, m_Height, m_Width * GetTextureFormatBytesPerPixel(m_Format), m_Format, const_cast<uint8_t*>(m_Data));
    if (!image.HasPixels())
        image.Allocate(m_Width, m_Height, 0, m_Format);
    ImageView::BlitFrom(image, source, 0);
    return true;
}

uint8_t* Texture2DArray::GetSliceData(int slice)
{
    if (m_Data == nullptr || slice < 0 || slice >= m_Depth || m_SliceDataSize == 0)
        return nullptr;
    return m_Data + m_SliceDataSize * static_cast<uint64_t>(slice);
}

bool Texture2DArray::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!Texture2DArraysSupported())
    {
        ErrorStringObject("Texture2DArray is not supported on this platform/GPU", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for Texture2DArray", format).c_str(), GetInstanceID());
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        ErrorStringObject(Format("Texture2DArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize).c_str(),
                          GetInstanceID());
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        ErrorStringObject(Format("Texture2DArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize).c_str(),
                          GetInstanceID());
        return false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        ErrorStringObject(
            Format("Texture2DArray has out of range depth (got %i max supported %i)", depth, caps.maxTextureArraySlices).c_str(),
            GetInstanceID());
        return false;
    }
    // The new description becomes the texture's only with its block.
    const int mipCount = mipmaps ? CalculateMipMapCount(width, height, 1) : 1;
    const uint64_t sliceSize = CalculateMipChainDataSize(width, height, format, mipCount);
    const uint64_t size = sliceSize * static_cast<uint64_t>(depth);
    if (size >= kTexture2DArrayMaxDataSize)
    {
        ErrorStringObject("Texture2DArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    uint8_t* data = Texture2DArrayAllocate(size, format);
    if (data == nullptr)
        return false;
    std::memset(data, 0xFF, static_cast<size_t>(size));
    FreeImageData();
    ReleaseGfxTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipCount(mipCount);
    m_Data = data;
    m_DataSize = size;
    m_SliceDataSize = sliceSize;
    SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    return true;
}

void Texture2DArray::UploadTexture()
{
    if (!HasGfxDevice() || !Texture2DArraysSupported() || m_Data == nullptr || m_SliceDataSize == 0 ||
        m_SliceDataSize * static_cast<uint64_t>(m_Depth) > m_DataSize)
        return;
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && m_ColorSpace == 1;
    GfxDevice& device = GetGfxDevice();
    device.UploadTexture2DArray(m_TexID, m_Data, m_SliceDataSize, m_Width, m_Height, m_Depth, GetGraphicsFormat(m_Format, sRGB), m_MipCount,
                                0);
    InsertIntoTextureIdMap(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    if (!m_IsReadable)
        FreeImageData();
}

void Texture2DArray::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

void Texture2DArray::RebuildMipMap()
{
    if (m_MipCount <= 1 || m_Data == nullptr)
        return;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed 2DArray textures is not supported", GetInstanceID());
        return;
    }
    // The rebuild writes the whole chain: a stored record of fewer levels keeps
    // them as they are.
    if (m_MipCount != CalculateMipMapCount(m_Width, m_Height, 1) || m_SliceDataSize == 0 ||
        m_SliceDataSize * static_cast<uint64_t>(m_Depth) > m_DataSize)
        return;
    for (int slice = 0; slice < m_Depth; ++slice)
        BuildMipChain(m_Data + m_SliceDataSize * static_cast<uint64_t>(slice), m_Width, m_Height, 1, m_Format);
}

template <class TransferFunction> void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    int32_t width = m_Width;
    int32_t height = m_Height;
    int32_t depth = m_Depth;
    int32_t format = m_Format;
    int32_t mipCount = m_MipCount;
    uint32_t dataSize = static_cast<uint32_t>(std::min<uint64_t>(m_DataSize, UINT32_MAX));
    transfer.Transfer(width, "m_Width", kTexture2DArrayDescriptionField);
    transfer.Transfer(height, "m_Height", kTexture2DArrayDescriptionField);
    transfer.Transfer(depth, "m_Depth", kTexture2DArrayDescriptionField);
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(mipCount, "m_MipCount", kTexture2DArrayDescriptionField);
    transfer.Transfer(dataSize, "m_DataSize", kTexture2DArrayDescriptionField);
    TransferSamplerSettings(transfer);
    TransferColorSpace(transfer);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    if constexpr (TransferFunction::kIsRemappingPPtrs)
    {
        return;
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
        uint32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "image data");
        FreeImageData();
        ReleaseGfxTexture();
        const TextureFormat storedFormat = static_cast<TextureFormat>(format);
        uint64_t sliceSize = dataSize != 0 && depth > 0 ? dataSize / static_cast<uint32_t>(depth) : 0;
        const bool mayBeEmpty = CanDropImageData(*this, transfer);
        const char* problem = Texture2DArrayStoredProblem(width, height, depth, storedFormat, mipCount, sliceSize, byteCount, mayBeEmpty);
        if (problem != nullptr)
        {
            // Slices its bytes cannot hold would be uploaded past the block:
            // the array loads empty.
            ErrorStringObject(Format("Texture2DArray '%s' has damaged pixel data (%s) and loads without it", GetName(), problem).c_str(),
                              GetInstanceID());
            transfer.TransferTypelessData(byteCount, nullptr);
            width = height = depth = 0;
            mipCount = 1;
            sliceSize = 0;
        }
        m_Width = width;
        m_Height = height;
        m_Depth = depth;
        m_Format = problem == nullptr && IsValidTextureFormat(storedFormat) ? storedFormat : kTexFormatARGB32;
        m_SliceDataSize = sliceSize;
        SetMipCount(mipCount);
        if (problem == nullptr)
        {
            if (!(byteCount == 0 && mayBeEmpty))
            {
                m_Data = Texture2DArrayAllocate(byteCount, m_Format);
                if (m_Data == nullptr)
                    ErrorStringObject(
                        Format("Texture2DArray '%s': %u bytes of pixel data could not be allocated", GetName(), byteCount).c_str(),
                        GetInstanceID());
                else
                    m_DataSize = byteCount;
            }
            transfer.TransferTypelessData(byteCount, m_Data);
        }
        SetTexelSize(1.0f / static_cast<float>(std::max(m_Width, 1)), 1.0f / static_cast<float>(std::max(m_Height, 1)));
        TransferStreamData(transfer);
    }
    else
    {
        uint32_t byteCount = m_Data != nullptr ? dataSize : 0;
        if (!m_StreamData.path.empty() && CanDropImageData(*this, transfer))
            byteCount = 0;
        transfer.TransferTypeless(&byteCount, "image data");
        transfer.TransferTypelessData(byteCount, m_Data);
        TransferStreamData(transfer);
    }
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Texture2DArray)

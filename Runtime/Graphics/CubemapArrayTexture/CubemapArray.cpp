#include "Runtime/Graphics/CubemapArrayTexture/CubemapArray.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Image/MipChain.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(CubemapArray, CubemapArray::kPersistentTypeID, "")

namespace
{
constexpr uint64_t kCubemapArrayMaxDataSize = uint64_t(1) << 31;
constexpr int kCubemapArrayMaxMipCount = 32;

bool CubemapArraysSupported()
{
    return (GetGraphicsCaps().shaderCaps & kShaderCapsCubeArrays) != 0;
}

// A block of exactly size bytes (at least one), 32-byte aligned, "Texture",
// or null.
uint8_t* CubemapArrayAllocate(uint64_t size, TextureFormat)
{
    return static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(std::max<uint64_t>(size, 1)), 32, kMemTexture,
                                                kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

bool IsCrunched(TextureFormat format)
{
    return GetUncrunchedTextureFormat(format) != format;
}

// Why a stored cube array cannot be held by its bytes; null when it can.
const char* CubemapArrayStoredProblem(int width, int cubemapCount, TextureFormat format, int mipCount, uint64_t faceSize,
                                      uint64_t byteCount, bool mayBeEmpty)
{
    if (mipCount < 1 || mipCount > 32)
        return "invalid mip count";
    if (width < 0 || cubemapCount < 0 || width > (1 << 16) || cubemapCount > (1 << 20))
        return "size out of range";
    if (byteCount == 0 && faceSize == 0)
        return nullptr;
    if (width < 1 || cubemapCount < 1)
        return "size out of range";
    if (!IsValidTextureFormat(format))
        return "invalid format";
    if (mipCount < 1 || mipCount > std::min(kCubemapArrayMaxMipCount, CalculateMipMapCount(width, width, 1)))
        return "invalid mip count";
    if (faceSize != 0 && CalculateMipChainDataSize(width, width, format, mipCount) > faceSize)
        return "face smaller than its mip chain";
    if ((byteCount != 0 || !mayBeEmpty) && faceSize * static_cast<uint64_t>(cubemapCount) * CubemapArray::kFaceCount > byteCount)
        return "pixel data smaller than its faces";
    return nullptr;
}
} // namespace

CubemapArray::CubemapArray(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

CubemapArray::~CubemapArray()
{
    FreeImageData();
    ReleaseGfxTexture();
}

void CubemapArray::FreeImageData()
{
    if (m_Data != nullptr)
        VELTO_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

void CubemapArray::ReleaseGfxTexture()
{
    if (!m_Uploaded)
        return;
    if (HasGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void CubemapArray::PrepareForDestruction()
{
    ReleaseGfxTexture();
    Super::PrepareForDestruction();
}

void CubemapArray::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode == kAwakeCreated || mode == kAwakeCreatedFromCode) && m_Data == nullptr)
        return;
    if (!TryAsyncUpload())
        UploadTexture();
}

void CubemapArray::AwakeFromLoadThreaded()
{
    StartAsyncUpload(CountMipmaps(), true);
}

void CubemapArray::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

bool CubemapArray::CanReloadFromDisk() const
{
    return m_Data != nullptr || IsPersistentAndOnDisk();
}

void CubemapArray::AddToUploadRequest(TextureUploadRequest& request, int mipCount)
{
    (void)mipCount;
    request.format = m_Format;
    request.path = ResolvePathThroughFileSystem(m_StreamData.path.c_str());
    request.offset = m_StreamData.offset;
    // The upload reads the cubemap count and takes six faces of each.
    request.imageCount = m_CubemapCount;
    request.dataSize = IsCrunched(m_Format) ? m_StreamData.size
                                            : CalculateMipChainDataSize(request.width, request.height, m_Format, request.mipCount) *
                                                  static_cast<uint64_t>(GetImageCount());
    request.uploadBits = HasMipMap() ? static_cast<uint32_t>(kTextureUploadHasMips) : 0u;
    m_Uploaded = true;
}

void CubemapArray::UnloadFromGfxDevice(bool force)
{
    if (m_KeepOnUnload && !force)
        return;
    ReleaseGfxTexture();
}

void CubemapArray::UploadToGfxDevice()
{
    if (m_KeepOnUnload)
        return;
    if (ReloadFromDiskKeepingSettings(m_Data, m_IsReadable))
        return;
    UploadTexture();
}

bool CubemapArray::ExtractImage(ImageBuffer& image, int imageIndex) const
{
    (void)imageIndex;
    if (m_Data == nullptr || CalculateImageDataSize(m_Width, m_Width, m_Format) > m_DataSize)
        return false;
    if (!image.HasPixels())
        image.Allocate(m_Width, m_Width, 0, IsAnyCompressedTextureFormat(m_Format) ? kTexFormatRGBA32 : m_Format);
    const ImageView source(m_Width, m_Width, m_Width * GetTextureFormatBytesPerPixel(m_Format), m_Format, const_cast<uint8_t*>(m_Data));
    ImageView::BlitFrom(image, source, 0);
    return true;
}

uint8_t* CubemapArray::GetFaceData(int element)
{
    if (m_Data == nullptr || element < 0 || element >= GetImageCount() || m_FaceDataSize == 0)
        return nullptr;
    return m_Data + m_FaceDataSize * static_cast<uint64_t>(element);
}

bool CubemapArray::InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipmaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!CubemapArraysSupported())
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for TextureCubeArray", format).c_str(), GetInstanceID());
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize).c_str(),
                          GetInstanceID());
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize).c_str(),
                          GetInstanceID());
        return false;
    }
    if (cubemapCount < 1 || static_cast<int64_t>(cubemapCount) * kFaceCount > caps.maxTextureArraySlices)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount,
                                 caps.maxTextureArraySlices / kFaceCount)
                              .c_str(),
                          GetInstanceID());
        return false;
    }
    // The new description becomes the texture's only with its block.
    const int mipCount = mipmaps ? CalculateMipMapCount(width, width, 1) : 1;
    const uint64_t faceSize = CalculateMipChainDataSize(width, width, format, mipCount);
    const uint64_t size = faceSize * static_cast<uint64_t>(cubemapCount) * kFaceCount;
    if (size >= kCubemapArrayMaxDataSize)
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    uint8_t* data = CubemapArrayAllocate(size, format);
    if (data == nullptr)
        return false;
    std::memset(data, 0xFF, static_cast<size_t>(size));
    FreeImageData();
    ReleaseGfxTexture();
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    SetMipCount(mipCount);
    m_Data = data;
    m_DataSize = size;
    m_FaceDataSize = faceSize;
    SetTexelSize(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(width));
    return true;
}

void CubemapArray::UploadTexture()
{
    if (!HasGfxDevice() || !CubemapArraysSupported() || m_Data == nullptr || m_FaceDataSize == 0 ||
        m_FaceDataSize * static_cast<uint64_t>(GetImageCount()) > m_DataSize)
        return;
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && m_ColorSpace == 1;
    GfxDevice& device = GetGfxDevice();
    device.UploadTextureCubeArray(m_TexID, m_Data, m_FaceDataSize, m_Width, m_CubemapCount, GetGraphicsFormat(m_Format, sRGB), m_MipCount,
                                  0);
    InsertIntoTextureIdMap(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    if (!m_IsReadable)
        FreeImageData();
}

void CubemapArray::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

void CubemapArray::RebuildMipMap()
{
    if (m_MipCount <= 1 || m_Data == nullptr)
        return;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed CubemapArray textures is not supported", GetInstanceID());
        return;
    }
    // The rebuild writes the whole chain: a stored record of fewer levels keeps
    // them as they are.
    if (m_MipCount != CalculateMipMapCount(m_Width, m_Width, 1) || m_FaceDataSize == 0 ||
        m_FaceDataSize * static_cast<uint64_t>(GetImageCount()) > m_DataSize)
        return;
    for (int face = 0; face < GetImageCount(); ++face)
        BuildMipChain(m_Data + m_FaceDataSize * static_cast<uint64_t>(face), m_Width, m_Width, 1, m_Format);
}

template <class TransferFunction> void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    int32_t width = m_Width;
    int32_t cubemapCount = m_CubemapCount;
    int32_t format = m_Format;
    int32_t mipCount = m_MipCount;
    uint32_t dataSize = static_cast<uint32_t>(std::min<uint64_t>(m_DataSize, UINT32_MAX));
    transfer.Transfer(width, "m_Width");
    transfer.Transfer(cubemapCount, "m_CubemapCount");
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(mipCount, "m_MipCount");
    transfer.Transfer(dataSize, "m_DataSize");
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
        const uint64_t elements = static_cast<uint64_t>(std::max(cubemapCount, 0)) * kFaceCount;
        uint64_t faceSize = dataSize != 0 && elements != 0 ? dataSize / elements : 0;
        const bool mayBeEmpty = CanDropImageData(*this, transfer);
        const char* problem = CubemapArrayStoredProblem(width, cubemapCount, storedFormat, mipCount, faceSize, byteCount, mayBeEmpty);
        if (problem != nullptr)
        {
            // Faces its bytes cannot hold would be uploaded past the block:
            // the array loads empty.
            ErrorStringObject(Format("CubemapArray '%s' has damaged pixel data (%s) and loads without it", GetName(), problem).c_str(),
                              GetInstanceID());
            transfer.TransferTypelessData(byteCount, nullptr);
            width = cubemapCount = 0;
            mipCount = 1;
            faceSize = 0;
        }
        m_Width = width;
        m_CubemapCount = cubemapCount;
        m_Format = problem == nullptr && IsValidTextureFormat(storedFormat) ? storedFormat : kTexFormatARGB32;
        m_FaceDataSize = faceSize;
        SetMipCount(mipCount);
        if (problem == nullptr)
        {
            if (!(byteCount == 0 && mayBeEmpty))
            {
                m_Data = CubemapArrayAllocate(byteCount, m_Format);
                if (m_Data == nullptr)
                    ErrorStringObject(
                        Format("CubemapArray '%s': %u bytes of pixel data could not be allocated", GetName(), byteCount).c_str(),
                        GetInstanceID());
                else
                    m_DataSize = byteCount;
            }
            transfer.TransferTypelessData(byteCount, m_Data);
        }
        SetTexelSize(1.0f / static_cast<float>(std::max(m_Width, 1)), 1.0f / static_cast<float>(std::max(m_Width, 1)));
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

VELTO_IMPLEMENT_OBJECT_TRANSFER(CubemapArray)

#include "Runtime/Graphics/Texture3D/Texture3D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Image/MipChain.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Texture3D, Texture3D::kPersistentTypeID, "")

namespace
{
constexpr FieldMetaFlags kTexture3DDescriptionField = 0x10;
constexpr uint64_t kTexture3DMaxDataSize = uint64_t(1) << 31;
constexpr uint8_t kTexture3DNewDataFill = 0xCD;

bool Texture3DIsPowerOfTwo(int value)
{
    return (value & (value - 1)) == 0;
}

int Texture3DLevelSize(int size, int mip)
{
    return std::max(1, mip < 32 ? size >> mip : 0);
}

// A block of size bytes plus one pixel (32-byte aligned, "Texture"), or null.
uint8_t* Texture3DAllocate(uint64_t size, TextureFormat format)
{
    const uint64_t total = size + static_cast<uint64_t>(GetTextureFormatBytesPerPixel(format));
    return static_cast<uint8_t*>(
        AllocateMemory(static_cast<size_t>(total), 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

// Why a stored volume cannot be held by its bytes; null when it can.
const char* Texture3DStoredProblem(int width, int height, int depth, TextureFormat format, int mipCount, uint64_t byteCount,
                                   bool mayBeEmpty)
{
    if (mipCount < 1 || mipCount > 32)
        return "invalid mip count";
    if (width == 0 && height == 0 && depth == 0 && byteCount == 0)
        return nullptr;
    if (width < 1 || height < 1 || depth < 1 || width > Texture3D::kMaxSize || height > Texture3D::kMaxSize || depth > Texture3D::kMaxSize)
        return "size out of range";
    if (!IsValidTextureFormat(format) || IsAnyCompressedTextureFormat(format))
        return "invalid format";
    if (mipCount < 1 || mipCount > CalculateMipMapCount(width, height, depth))
        return "invalid mip count";
    if ((byteCount != 0 || !mayBeEmpty) && Texture3D::CalculateDataSize(mipCount, width, height, depth, format) > byteCount)
        return "pixel data smaller than its mip chain";
    return nullptr;
}
} // namespace

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture3D::~Texture3D()
{
    FreeImageData();
    ReleaseGfxTexture();
}

uint64_t Texture3D::CalculateDataSize(int mipCount, int width, int height, int depth, TextureFormat format)
{
    const uint64_t bytesPerPixel = static_cast<uint64_t>(GetTextureFormatBytesPerPixel(format));
    uint64_t size = 0;
    for (int mip = 0; mip < mipCount; ++mip)
        size += bytesPerPixel * static_cast<uint64_t>(Texture3DLevelSize(width, mip)) *
                static_cast<uint64_t>(Texture3DLevelSize(height, mip)) * static_cast<uint64_t>(Texture3DLevelSize(depth, mip));
    return size;
}

void Texture3D::FreeImageData()
{
    if (m_Data != nullptr)
        VELTO_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

void Texture3D::SetTexelSizeFromSize()
{
    SetTexelSize(1.0f / static_cast<float>(std::max(m_Width, 1)), 1.0f / static_cast<float>(std::max(m_Height, 1)));
}

void Texture3D::ReleaseGfxTexture()
{
    if (!m_Uploaded)
        return;
    if (HasGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void Texture3D::PrepareForDestruction()
{
    ReleaseGfxTexture();
    Super::PrepareForDestruction();
}

void Texture3D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & ~kAwakeCreatedFromCode) == 0 && m_Data == nullptr)
        return;
    if (!TryAsyncUpload())
        UploadTexture();
}

void Texture3D::AwakeFromLoadThreaded()
{
    StartAsyncUpload(CountMipmaps(), true);
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void Texture3D::ApplySettings()
{
    IsFormatFilterableSRGB(m_TextureSettings, m_Format);
    Super::ApplySettings();
}

bool Texture3D::CanReloadFromDisk() const
{
    return m_Data != nullptr || IsPersistentAndOnDisk();
}

void Texture3D::AddToUploadRequest(TextureUploadRequest& request, int mipCount)
{
    (void)mipCount;
    request.format = m_Format;
    request.path = ResolvePathThroughFileSystem(m_StreamData.path.c_str());
    request.offset = m_StreamData.offset;
    request.imageCount = GetImageCount();
    request.dataSize = GetUncrunchedTextureFormat(m_Format) != m_Format
                           ? m_StreamData.size
                           : CalculateDataSize(request.mipCount, request.width, request.height, m_Depth, m_Format);
    request.uploadBits = HasMipMap() ? static_cast<uint32_t>(kTextureUploadHasMips) : 0u;
    m_Uploaded = true;
}

void Texture3D::UnloadFromGfxDevice(bool force)
{
    (void)force;
    ReleaseGfxTexture();
}

void Texture3D::UploadToGfxDevice()
{
    if (ReloadFromDiskKeepingSettings(m_Data, m_IsReadable))
        return;
    UploadTexture();
}

bool Texture3D::ExtractImage(ImageBuffer& image, int imageIndex) const
{
    (void)imageIndex;
    if (m_Data == nullptr || CalculateImageDataSize(m_Width, m_Height, m_Format) > m_DataSize)
        return false;
    const int rowBytes = m_Width * GetTextureFormatBytesPerPixel(m_Format);
    const ImageView source(m_Width, m_Height, rowBytes, m_Format, const_cast<uint8_t*>(m_Data));
    if (!image.HasPixels())
        image.Allocate(m_Width, m_Height, 0, m_Format);
    ImageView::BlitFrom(image, source, 0);
    return true;
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmaps)
{
    if ((!Texture3DIsPowerOfTwo(width) || !Texture3DIsPowerOfTwo(height) || !Texture3DIsPowerOfTwo(depth)) && !HasNPOTSupport(mipmaps))
    {
        ErrorStringObject(Format("NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth).c_str(), GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%d) for Texture3D", format).c_str(), GetInstanceID());
        return false;
    }
    if (IsAnyCompressedTextureFormat(format))
    {
        ErrorStringObject(Format("Texture3D does not support compressed formats (format %d)", format).c_str(), GetInstanceID());
        return false;
    }
    if (static_cast<uint32_t>(width) > kMaxSize || static_cast<uint32_t>(height) > kMaxSize || static_cast<uint32_t>(depth) > kMaxSize)
    {
        ErrorStringObject(
            Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height, depth, kMaxSize).c_str(),
            GetInstanceID());
        return false;
    }
    // The new description becomes the texture's only with its block, so a
    // refused size never describes more than the old block holds.
    const int mipCount = mipmaps ? CalculateMipMapCount(width, height, depth) : 1;
    const uint64_t size = CalculateDataSize(mipCount, width, height, depth, format);
    if (size >= kTexture3DMaxDataSize)
    {
        ErrorStringObject(Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth).c_str(),
                          GetInstanceID());
        return false;
    }
    uint8_t* data = Texture3DAllocate(size, format);
    if (data == nullptr)
        return false;
    std::memset(data, kTexture3DNewDataFill, static_cast<size_t>(size) + static_cast<size_t>(GetTextureFormatBytesPerPixel(format)));
    FreeImageData();
    ReleaseGfxTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipCount(mipCount);
    m_Data = data;
    m_DataSize = size;
    SetTexelSizeFromSize();
    return true;
}

void Texture3D::UploadTexture()
{
    if (!HasGfxDevice() || !GetGraphicsCaps().has3DTextures || m_Data == nullptr || m_DataSize == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.UploadTexture3D(m_TexID, m_Data, static_cast<uint32_t>(m_DataSize), m_Width, m_Height, m_Depth,
                           GetGraphicsFormat(m_Format, false), m_MipCount, 0);
    InsertIntoTextureIdMap(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    if (!m_IsReadable)
        FreeImageData();
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

void Texture3D::RebuildMipMap()
{
    if (m_MipCount <= 1 || m_Data == nullptr)
        return;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // The rebuild writes the whole chain: a stored record of fewer levels keeps
    // them as they are.
    if (m_MipCount != CalculateMipMapCount(m_Width, m_Height, m_Depth) ||
        CalculateDataSize(m_MipCount, m_Width, m_Height, m_Depth, m_Format) > m_DataSize)
        return;
    BuildMipChain(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::GetPixels(ColorRGBAf* colors, int mip) const
{
    if (colors == nullptr)
        return;
    if (m_Data == nullptr)
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return;
    }
    if (mip < 0 || mip >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return;
    }
    const int width = Texture3DLevelSize(m_Width, mip);
    const int height = Texture3DLevelSize(m_Height, mip);
    const int depth = Texture3DLevelSize(m_Depth, mip);
    const uint64_t offset = CalculateDataSize(mip, m_Width, m_Height, m_Depth, m_Format);
    if (CalculateDataSize(mip + 1, m_Width, m_Height, m_Depth, m_Format) > m_DataSize)
        return;
    GetImagePixelBlock(m_Data + offset, width, height * depth, m_Format, 0, 0, width, height * depth, colors);
}

template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    int32_t format = m_Format;
    int32_t mipCount = m_MipCount;
    uint32_t dataSize = static_cast<uint32_t>(std::min<uint64_t>(m_DataSize, UINT32_MAX));
    int32_t width = m_Width;
    int32_t height = m_Height;
    int32_t depth = m_Depth;
    transfer.Transfer(width, "m_Width", kTexture3DDescriptionField);
    transfer.Transfer(height, "m_Height", kTexture3DDescriptionField);
    transfer.Transfer(depth, "m_Depth", kTexture3DDescriptionField);
    transfer.Transfer(format, "m_Format");
    if constexpr (TransferFunction::kIsReading)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            transfer.Align();
            mipCount = mipMap ? CalculateMipMapCount(width, height, depth) : 1;
        }
        else
        {
            transfer.Transfer(mipCount, "m_MipCount", kTexture3DDescriptionField);
            transfer.Align();
        }
    }
    else
    {
        transfer.Transfer(mipCount, "m_MipCount", kTexture3DDescriptionField);
        transfer.Align();
    }
    transfer.Transfer(dataSize, "m_DataSize", kTexture3DDescriptionField);
    TransferSamplerSettings(transfer);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    if constexpr (TransferFunction::kIsRemappingPPtrs)
    {
        return;
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        uint32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "image data");
        FreeImageData();
        ReleaseGfxTexture();
        const TextureFormat storedFormat = static_cast<TextureFormat>(format);
        const bool mayBeEmpty = CanDropImageData(*this, transfer);
        const char* problem = Texture3DStoredProblem(width, height, depth, storedFormat, mipCount, byteCount, mayBeEmpty);
        if (problem != nullptr)
        {
            // A volume its bytes cannot hold would be read and uploaded past
            // its block: it loads empty.
            ErrorStringObject(Format("Texture3D '%s' has damaged pixel data (%s) and loads without it", GetName(), problem).c_str(),
                              GetInstanceID());
            transfer.TransferTypelessData(byteCount, nullptr);
            width = height = depth = 0;
            mipCount = 1;
        }
        m_Width = width;
        m_Height = height;
        m_Depth = depth;
        m_Format = problem == nullptr && IsValidTextureFormat(storedFormat) ? storedFormat : kTexFormatARGB32;
        SetMipCount(mipCount);
        if (problem == nullptr)
        {
            if (!(byteCount == 0 && mayBeEmpty))
            {
                m_Data = Texture3DAllocate(byteCount, m_Format);
                if (m_Data == nullptr)
                    ErrorStringObject(Format("Texture3D '%s': %u bytes of pixel data could not be allocated", GetName(), byteCount).c_str(),
                                      GetInstanceID());
                else
                    m_DataSize = byteCount;
            }
            transfer.TransferTypelessData(byteCount, m_Data);
        }
        SetTexelSizeFromSize();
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

VELTO_IMPLEMENT_OBJECT_TRANSFER(Texture3D)

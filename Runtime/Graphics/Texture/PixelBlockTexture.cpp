/*
 * Manages a single CPU pixel block beside a device texture, each of which can be freed without the
 * other. Loading ends in an asynchronous upload or in the derived class's UploadTexture, and
 * FinishUpload then registers the texture and may drop the block. From then on m_Data can be null
 * while the texture is still in use, so extraction and mip rebuilding test it first. m_Uploaded
 * records whether there is a device texture to delete, and m_DataSize counts the block's bytes
 * without padding.
 */
#include "Runtime/Graphics/Texture/PixelBlockTexture.h"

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

PixelBlockTexture::PixelBlockTexture(MemLabelId label, ObjectCreationMode mode, BlockPadding padding)
    : Texture(label, mode), m_Padding(padding)
{
}

PixelBlockTexture::~PixelBlockTexture()
{
    FreeImageData();
    ReleaseGfxTexture();
}

uint8_t* PixelBlockTexture::AllocateBlock(uint64_t size, TextureFormat format) const
{
    // With one-pixel padding, 64 bytes of a 4-byte format take 68; without padding, 0 bytes still
    // take 1. Only size, never the extra, goes into m_DataSize.
    const uint64_t total = m_Padding == BlockPadding::kOnePixel
                               ? size + static_cast<uint64_t>(GetTextureFormatBytesPerPixel(format))
                               : std::max<uint64_t>(size, 1);
    return static_cast<uint8_t*>(
        AllocateMemory(static_cast<size_t>(total), 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

bool PixelBlockTexture::CheckArrayFormatAndSize(const char* kindName, TextureFormat format, int width, int height) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The format is tested first and the limits are inclusive: with a maximum of 4096, 4096 passes
    // while 0 and 4097 are logged and refused.
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for %s", format, kindName).c_str(), GetInstanceID());
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        ErrorStringObject(Format("%s has out of range width (got %i max supported %i)", kindName, width, caps.maxTextureSize).c_str(),
                          GetInstanceID());
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        ErrorStringObject(Format("%s has out of range height (got %i max supported %i)", kindName, height, caps.maxTextureSize).c_str(),
                          GetInstanceID());
        return false;
    }
    return true;
}

void PixelBlockTexture::FreeImageData()
{
    if (m_Data != nullptr)
        VELTO_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

bool PixelBlockTexture::ReplaceBlock(uint64_t size, TextureFormat format, uint8_t fill)
{
    // Allocating before anything is released is what lets a failure return with the old pixels and
    // device texture intact. It also means both blocks exist at once for a moment.
    uint8_t* data = AllocateBlock(size, format);
    if (data == nullptr)
        return false;
    const uint64_t padding = m_Padding == BlockPadding::kOnePixel ? static_cast<uint64_t>(GetTextureFormatBytesPerPixel(format)) : 0;
    std::memset(data, fill, static_cast<size_t>(size + padding));
    // FreeImageData nulls m_Data and zeroes m_DataSize, so it has to run before the new values are
    // stored.
    FreeImageData();
    ReleaseGfxTexture();
    m_Format = format;
    m_Data = data;
    m_DataSize = size;
    return true;
}

void PixelBlockTexture::ReleaseGfxTexture()
{
    if (!m_Uploaded)
        return;
    // Without a device there is nothing to call, yet the flag is still cleared, so a later call
    // returns early.
    if (HasGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void PixelBlockTexture::PrepareForDestruction()
{
    ReleaseGfxTexture();
    Texture::PrepareForDestruction();
}

void PixelBlockTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeAfterLoad(mode);
    // Made empty (created, or from code): nothing to upload yet.
    if ((mode & ~kAwakeCreatedFromCode) == 0 && m_Data == nullptr)
        return;
    if (!TryAsyncUpload())
        UploadTexture();
}

void PixelBlockTexture::AwakeFromLoadThreaded()
{
    StartAsyncUpload(CountMipmaps(), true);
}

void PixelBlockTexture::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

bool PixelBlockTexture::CanReloadFromDisk() const
{
    return m_Data != nullptr || IsPersistentAndOnDisk();
}

void PixelBlockTexture::UnloadFromGfxDevice(bool force)
{
    (void)force;
    ReleaseGfxTexture();
}

void PixelBlockTexture::UploadToGfxDevice()
{
    if (ReloadFromDiskKeepingSettings(m_Data, m_IsReadable))
        return;
    UploadTexture();
}

void PixelBlockTexture::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

void PixelBlockTexture::FinishUpload()
{
    GfxDevice& device = GetGfxDevice();
    InsertIntoTextureIdMap(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    // Dropping the block comes last; afterwards extraction fails and mip rebuilds do nothing until
    // there are pixels again.
    if (!m_IsReadable)
        FreeImageData();
}

void PixelBlockTexture::FillUploadRequest(TextureUploadRequest& request, int imageCount, uint64_t uncrunchedDataSize)
{
    request.format = m_Format;
    request.path = ResolvePathThroughFileSystem(m_StreamData.path.c_str());
    request.offset = m_StreamData.offset;
    request.imageCount = imageCount;
    // A crunched format is recognised by its uncrunched counterpart being a different format; the
    // request then carries the stream's own size, not the unpacked one.
    request.dataSize = GetUncrunchedTextureFormat(m_Format) != m_Format ? m_StreamData.size : uncrunchedDataSize;
    request.uploadBits = HasMipMap() ? static_cast<uint32_t>(kTextureUploadHasMips) : 0u;
    // Marked when the request is filled, before any device call here, so a release from now on
    // deletes the texture id.
    m_Uploaded = true;
}

bool PixelBlockTexture::ExtractTopLevel(ImageBuffer& image, int height, TextureFormat imageFormat) const
{
    // A format whose level size its dimensions do not give (a crunched one, or
    // a number no format has) holds nothing a blit can read, and its size of 0
    // would let a stored record's width alone size the image.
    const uint64_t levelSize = CalculateImageDataSize(m_Width, height, m_Format);
    if (m_Data == nullptr || levelSize == 0 || levelSize > m_DataSize)
        return false;
    if (!image.HasPixels())
        image.Allocate(m_Width, height, 0, imageFormat);
    const ImageView source(m_Width, height, m_Width * GetTextureFormatBytesPerPixel(m_Format), m_Format, const_cast<uint8_t*>(m_Data));
    ImageView::BlitFrom(image, source, 0);
    return true;
}

void PixelBlockTexture::RebuildElementMipChains(const char* compressedMessage, int fullMipCount, uint64_t elementSize, int elementCount,
                                                int height, int depth)
{
    if (m_MipCount <= 1 || m_Data == nullptr)
        return;
    if (IsAnyCompressedTextureFormat(m_Format))
    {
        ErrorStringObject(compressedMessage, GetInstanceID());
        return;
    }
    // The rebuild writes the whole chain: a stored record of fewer levels keeps
    // them as they are.
    if (m_MipCount != fullMipCount || elementSize == 0 || elementSize * static_cast<uint64_t>(std::max(elementCount, 0)) > m_DataSize)
        return;
    // Elements lie back to back: with an elementSize of 340, element 2 starts at byte 680. A
    // negative count is taken as 0 in the size test and runs no iteration.
    for (int element = 0; element < elementCount; ++element)
        BuildMipChain(m_Data + elementSize * static_cast<uint64_t>(element), m_Width, height, depth, m_Format);
}

void PixelBlockTexture::SetTexelSizeFromSize()
{
    // Clamping each side to 1 avoids dividing by zero when a loaded record has an empty size.
    SetTexelSize(1.0f / static_cast<float>(std::max(m_Width, 1)), 1.0f / static_cast<float>(std::max(GetDataHeight(), 1)));
}

uint32_t PixelBlockTexture::GetStoredDataSize() const
{
    // Clamped, since a plain cast would wrap: 4294967296 would be stored as 0 rather than
    // 4294967295.
    return static_cast<uint32_t>(std::min<uint64_t>(m_DataSize, UINT32_MAX));
}

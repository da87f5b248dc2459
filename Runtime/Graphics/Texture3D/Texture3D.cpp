/*
 * Keeps a volume's pixels in one block: levels from largest to smallest, and within a level its
 * slices back to back. CalculateDataSize is the common measure, used to size a new block, to find
 * where a level starts and to judge a stored record. A block arrives through InitTexture or
 * through a serialized read; both check the description first and set the size members to match
 * the block. UploadTexture passes the block to the device and may leave the texture without it, so
 * GetPixels tests for that.
 */
#include "Runtime/Graphics/Texture3D/Texture3D.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Texture3D, Texture3D::kPersistentTypeID, "")

namespace
{
constexpr FieldMetaFlags kTexture3DDescriptionField = 0x10;
// Texels that nobody has written yet read as this byte, in the mips as well.
constexpr uint8_t kTexture3DNewDataFill = 0xCD;

bool Texture3DIsPowerOfTwo(int value)
{
    // A power of two has a single bit set, and subtracting one clears it: 8 & 7 is 0, while 6 & 5
    // is 4.
    return (value & (value - 1)) == 0;
}

int Texture3DLevelSize(int size, int mip)
{
    // A side never drops below 1, so 5 gives 5, 2, 1, 1. The test against 32 avoids shifting an
    // int by its full width or more, which C++ leaves undefined.
    return std::max(1, mip < 32 ? size >> mip : 0);
}

// Why a stored volume cannot be held by its bytes; null when it can.
const char* Texture3DStoredProblem(int width, int height, int depth, TextureFormat format, int mipCount, uint64_t byteCount,
                                   bool mayBeEmpty)
{
    if (mipCount < 1 || mipCount > 32)
        return "invalid mip count";
    // An empty volume is a valid record; it has to be let through before the range check, which
    // refuses a side of 0.
    if (width == 0 && height == 0 && depth == 0 && byteCount == 0)
        return nullptr;
    if (width < 1 || height < 1 || depth < 1 || width > Texture3D::kMaxSize || height > Texture3D::kMaxSize || depth > Texture3D::kMaxSize)
        return "size out of range";
    // Has to precede the size calculation below, which needs a format with a whole number of bytes
    // per pixel.
    if (!IsValidTextureFormat(format) || IsAnyCompressedTextureFormat(format))
        return "invalid format";
    // The tighter limit depends on the sides, so it waits until they are known to be in range. For
    // 2x2x2 the chain has two levels, and a count of 3 is refused.
    if (mipCount < 1 || mipCount > CalculateMipMapCount(width, height, depth))
        return "invalid mip count";
    // Spare bytes are accepted, missing ones are not. A record without bytes passes only if the
    // caller allows it through mayBeEmpty.
    if ((byteCount != 0 || !mayBeEmpty) && Texture3D::CalculateDataSize(mipCount, width, height, depth, format) > byteCount)
        return "pixel data smaller than its mip chain";
    return nullptr;
}
} // namespace

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode) : PixelBlockTexture(label, mode, BlockPadding::kOnePixel) {}

uint64_t Texture3D::CalculateDataSize(int mipCount, int width, int height, int depth, TextureFormat format)
{
    // Counted in 64 bits because the sides may each be 2048: at 16 bytes a texel that is 2^37
    // bytes, far beyond 32 bits. With n as the mip count, the result is also the offset of level
    // n; for 4x2x8 RGBA32, level 2 starts at 256 + 32 = 288.
    const uint64_t bytesPerPixel = static_cast<uint64_t>(GetTextureFormatBytesPerPixel(format));
    uint64_t size = 0;
    for (int mip = 0; mip < mipCount; ++mip)
        size += bytesPerPixel * static_cast<uint64_t>(Texture3DLevelSize(width, mip)) *
                static_cast<uint64_t>(Texture3DLevelSize(height, mip)) * static_cast<uint64_t>(Texture3DLevelSize(depth, mip));
    return size;
}

void Texture3D::ApplySettings()
{
    IsFormatFilterableSRGB(m_TextureSettings, m_Format);
    Super::ApplySettings();
}

void Texture3D::AddToUploadRequest(TextureUploadRequest& request, int mipCount)
{
    (void)mipCount;
    FillUploadRequest(request, GetImageCount(), CalculateDataSize(request.mipCount, request.width, request.height, m_Depth, m_Format));
}

bool Texture3D::ExtractImage(ImageBuffer& image, int imageIndex) const
{
    (void)imageIndex;
    // The height given is that of one slice, whatever image index was asked for; GetPixels, in
    // contrast, stacks the slices.
    return ExtractTopLevel(image, m_Height, m_Format);
}

// Refusals log a message, return false and leave the texture as it was, so a caller can go on
// using the old pixels.
bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmaps)
{
    // The answer depends on mips too: a device with restricted support takes 3x4x4 without mips
    // but not with them.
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
    // The casts let one comparison catch negative sides as well: -4 becomes 4294967292.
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
    // This limit also lets UploadTexture narrow the byte count to 32 bits without loss.
    if (size >= kMaxDataSize)
    {
        ErrorStringObject(Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth).c_str(),
                          GetInstanceID());
        return false;
    }
    if (!ReplaceBlock(size, format, kTexture3DNewDataFill))
        return false;
    // The format went to ReplaceBlock along with the size; the remaining members follow once the
    // new block exists. The texel size comes last because it is derived from the new width and
    // height.
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    SetMipCount(mipCount);
    SetTexelSizeFromSize();
    return true;
}

void Texture3D::UploadTexture()
{
    // Returns without a message, so a volume can be created and filled where there is no device or
    // no support for 3D textures.
    if (!HasGfxDevice() || !GetGraphicsCaps().has3DTextures || m_Data == nullptr || m_DataSize == 0)
        return;
    // The false asks for the format without sRGB conversion, whatever colour space the texture has
    // stored.
    GetGfxDevice().UploadTexture3D(m_TexID, m_Data, static_cast<uint32_t>(m_DataSize), m_Width, m_Height, m_Depth,
                                   GetGraphicsFormat(m_Format, false), m_MipCount, 0);
    // Has to follow the device call, which reads m_Data: a volume that is not readable no longer
    // has its block when this method returns.
    FinishUpload();
}

void Texture3D::RebuildMipMap()
{
    // The volume counts as one element whose depth shrinks from level to level, so a texel
    // averages up to eight texels of the level above, across two slices.
    RebuildElementMipChains("Rebuilding mipmaps of compressed textures is not supported", CalculateMipMapCount(m_Width, m_Height, m_Depth),
                            CalculateDataSize(m_MipCount, m_Width, m_Height, m_Depth, m_Format), 1, m_Height, m_Depth);
}

// The caller's array must hold every texel of the chosen level: for mip 1 of a 4x2x8 volume that
// is 2 * 1 * 4 = 8 colours. On each early return the array is left untouched.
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
    // Measures up to the end of the level, so a block shorter than its description is never read
    // past its end.
    if (CalculateDataSize(mip + 1, m_Width, m_Height, m_Depth, m_Format) > m_DataSize)
        return;
    // Slices follow each other without gaps, so the level can be read as one flat picture, width
    // by height * depth.
    GetImagePixelBlock(m_Data + offset, width, height * depth, m_Format, 0, 0, width, height * depth, colors);
}

template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Reading goes into locals, because the values are unchecked until the pixel block has been
    // judged. The members change in the last callback below.
    int32_t format = m_Format;
    int32_t mipCount = m_MipCount;
    uint32_t dataSize = GetStoredDataSize();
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
            // Works because the three sides have been read by now; moving this field ahead of them
            // would compute the count from the old size.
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
    // The first callback judges the record against the byte count it is given, the second takes
    // over the result. Both capture by reference and so see the values just read, including a mip
    // count worked out from the old flag.
    TransferPixelBlock(
        transfer, "Texture3D", dataSize, format,
        [&](uint64_t byteCount, bool mayBeEmpty) {
            return Texture3DStoredProblem(width, height, depth, static_cast<TextureFormat>(format), mipCount, byteCount, mayBeEmpty);
        },
        [&](bool damaged) {
            if (damaged)
            {
                // Damaged data turns into an empty volume with one mip, so the description does
                // not promise texels that the block lacks.
                width = height = depth = 0;
                mipCount = 1;
            }
            m_Width = width;
            m_Height = height;
            m_Depth = depth;
            SetMipCount(mipCount);
        });
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Texture3D)

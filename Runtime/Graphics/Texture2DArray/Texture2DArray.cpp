/*
 * Keeps a stack of equally sized images in one memory block and moves it between scripts, storage
 * and the graphics device. InitTexture and Transfer are the two ways to get a description; both
 * work it out in local values and commit it once the block is settled, so size, level count and
 * slice size stay in step with the bytes. GetSliceData, UploadTexture and RebuildMipMap then rely
 * on that agreement, with m_SliceDataSize as the stride from one slice to the next.
 */
#include "Runtime/Graphics/Texture2DArray/Texture2DArray.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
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
// More levels than any 2D chain can have.
constexpr int kTexture2DArrayMaxMipCount = 32;
constexpr uint8_t kTexture2DArrayNewDataFill = 0xFF;

bool Texture2DArraysSupported()
{
    return (GetGraphicsCaps().shaderCaps & kShaderCaps2DArrays) != 0;
}

// Why a stored array cannot be held by its bytes; null when it can.
const char* Texture2DArrayStoredProblem(int width, int height, int depth, TextureFormat format, int mipCount, uint64_t sliceSize,
                                        uint64_t byteCount, bool mayBeEmpty)
{
    // The checks run from cheap to derived: the ranges and the format must hold before the mip
    // chain size is computed from them.
    if (mipCount < 1 || mipCount > 32)
        return "invalid mip count";
    if (width < 0 || height < 0 || depth < 0 || width > (1 << 16) || height > (1 << 16))
        return "size out of range";
    // An array without bytes and without a slice size is a valid empty texture, even with width,
    // height or depth 0. From here on all three must be at least 1.
    if (byteCount == 0 && sliceSize == 0)
        return nullptr;
    if (width < 1 || height < 1 || depth < 1)
        return "size out of range";
    if (!IsValidTextureFormat(format))
        return "invalid format";
    // A chain cannot have more levels than the size allows: 4x4 halves to 2x2 and 1x1, so 3 is the
    // limit there.
    if (mipCount < 1 || mipCount > std::min(kTexture2DArrayMaxMipCount, CalculateMipMapCount(width, height, 1)))
        return "invalid mip count";
    // A 4x4 RGBA32 slice with 3 levels needs 64 + 16 + 4 = 84 bytes. A larger slice passes, a
    // smaller one would let a level run into the next slice.
    if (sliceSize != 0 && CalculateMipChainDataSize(width, height, format, mipCount) > sliceSize)
        return "slice smaller than its mip chain";
    // Missing bytes are accepted when the caller allows an empty block; bytes that are present
    // must cover all the slices.
    if ((byteCount != 0 || !mayBeEmpty) && sliceSize * static_cast<uint64_t>(depth) > byteCount)
        return "pixel data smaller than its slices";
    return nullptr;
}
} // namespace

Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode) : PixelBlockTexture(label, mode, BlockPadding::kNone) {}

void Texture2DArray::ApplySettings()
{
    IsFormatFilterableSRGB(m_TextureSettings, m_Format);
    Super::ApplySettings();
}

void Texture2DArray::AddToUploadRequest(TextureUploadRequest& request, int mipCount)
{
    (void)mipCount;
    // The size covers the whole array: one chain for the request's width, height and level count,
    // times the depth.
    FillUploadRequest(request, m_Depth,
                      CalculateMipChainDataSize(request.width, request.height, m_Format, request.mipCount) * static_cast<uint64_t>(m_Depth));
}

bool Texture2DArray::ExtractImage(ImageBuffer& image, int imageIndex) const
{
    (void)imageIndex;
    return ExtractTopLevel(image, m_Height, m_Format);
}

uint8_t* Texture2DArray::GetSliceData(int slice)
{
    // The index is checked against the depth, so callers may probe past the end and get null.
    if (m_Data == nullptr || slice < 0 || slice >= m_Depth || m_SliceDataSize == 0)
        return nullptr;
    // With 84 bytes per slice, slice 2 starts at byte 168. The pointer leads to the top level, and
    // the slice's smaller levels follow it.
    return m_Data + m_SliceDataSize * static_cast<uint64_t>(slice);
}

bool Texture2DArray::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // All the checks come before the first member changes, so a refused call leaves the old
    // texture usable.
    if (!Texture2DArraysSupported())
    {
        ErrorStringObject("Texture2DArray is not supported on this platform/GPU", GetInstanceID());
        return false;
    }
    if (!CheckArrayFormatAndSize("Texture2DArray", format, width, height))
        return false;
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        ErrorStringObject(
            Format("Texture2DArray has out of range depth (got %i max supported %i)", depth, caps.maxTextureArraySlices).c_str(),
            GetInstanceID());
        return false;
    }
    // The new description becomes the texture's only with its block.
    const int mipCount = mipmaps ? CalculateMipMapCount(width, height, 1) : 1;
    // Sizes are computed in 64 bits so that the limit below sees the true total. 4x4 RGBA32 with
    // mipmaps and depth 3 gives 3 levels, 84 bytes per slice and 252 in all.
    const uint64_t sliceSize = CalculateMipChainDataSize(width, height, format, mipCount);
    const uint64_t size = sliceSize * static_cast<uint64_t>(depth);
    if (size >= kMaxDataSize)
    {
        ErrorStringObject("Texture2DArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    if (!ReplaceBlock(size, format, kTexture2DArrayNewDataFill))
        return false;
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    SetMipCount(mipCount);
    m_SliceDataSize = sliceSize;
    // Derived from the size, so it has to follow the assignments above.
    SetTexelSizeFromSize();
    return true;
}

void Texture2DArray::UploadTexture()
{
    // Does nothing without a device, array support or pixels. The last test keeps the device from
    // reading beyond the block when the slices claim more than it holds.
    if (!HasGfxDevice() || !Texture2DArraysSupported() || m_Data == nullptr || m_SliceDataSize == 0 ||
        m_SliceDataSize * static_cast<uint64_t>(m_Depth) > m_DataSize)
        return;
    // The sRGB variant of the format is chosen just when the project works in linear space and the
    // texture is marked as sRGB; otherwise the values are uploaded without conversion.
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && m_ColorSpace == 1;
    GetGfxDevice().UploadTexture2DArray(m_TexID, m_Data, m_SliceDataSize, m_Width, m_Height, m_Depth, GetGraphicsFormat(m_Format, sRGB),
                                        m_MipCount, 0);
    FinishUpload();
}

void Texture2DArray::RebuildMipMap()
{
    RebuildElementMipChains("Rebuilding mipmaps of compressed 2DArray textures is not supported", CalculateMipMapCount(m_Width, m_Height, 1),
                            m_SliceDataSize, m_Depth, m_Height, 1);
}

template <class TransferFunction> void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // Fields pass through locals, so values read from storage can be judged before they replace
    // the members. When writing, the locals simply carry the current values out.
    int32_t width = m_Width;
    int32_t height = m_Height;
    int32_t depth = m_Depth;
    int32_t format = m_Format;
    int32_t mipCount = m_MipCount;
    uint32_t dataSize = GetStoredDataSize();
    transfer.Transfer(width, "m_Width", kTexture2DArrayDescriptionField);
    transfer.Transfer(height, "m_Height", kTexture2DArrayDescriptionField);
    transfer.Transfer(depth, "m_Depth", kTexture2DArrayDescriptionField);
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(mipCount, "m_MipCount", kTexture2DArrayDescriptionField);
    transfer.Transfer(dataSize, "m_DataSize", kTexture2DArrayDescriptionField);
    TransferSamplerSettings(transfer);
    TransferColorSpace(transfer);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    // The bool takes one byte, so the stream is aligned before the fields that follow.
    transfer.Align();
    // A read value is reduced to 0 or 1, as UploadTexture compares it with exactly 1.
    if constexpr (TransferFunction::kIsReading && !TransferFunction::kIsRemappingPPtrs)
        m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
    // The slice size is not stored but derived: 252 bytes over 3 slices gives 84. The depth test
    // also prevents a division by zero.
    uint64_t sliceSize = dataSize != 0 && depth > 0 ? dataSize / static_cast<uint32_t>(depth) : 0;
    TransferPixelBlock(
        transfer, "Texture2DArray", dataSize, format,
        [&](uint64_t byteCount, bool mayBeEmpty) {
            return Texture2DArrayStoredProblem(width, height, depth, static_cast<TextureFormat>(format), mipCount, sliceSize, byteCount,
                                               mayBeEmpty);
        },
        [&](bool damaged) {
            if (damaged)
            {
                // Damaged data leaves an empty texture with one level. With slice size 0,
                // GetSliceData returns null and UploadTexture returns early.
                width = height = depth = 0;
                mipCount = 1;
                sliceSize = 0;
            }
            m_Width = width;
            m_Height = height;
            m_Depth = depth;
            m_SliceDataSize = sliceSize;
            SetMipCount(mipCount);
        });
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Texture2DArray)

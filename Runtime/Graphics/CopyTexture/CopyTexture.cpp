/*
 * Checks, copies and converts texels between textures, on the device and in the readable pixels
 * kept in memory. A copy first goes through CheckCopyTextureTextures or CheckCopyTextureElement,
 * which log a refusal and see that render textures are created, and then has its sizes compared.
 * Readable pixels, when both sides have them, are copied next, by memcpy or through ImageView
 * views, and the device copy comes last. Conversion draws the source into a pooled temporary whose
 * render format comes from kConvertFormats, copies that to the destination on the device and gives
 * the temporary back to the pool.
 */
#include "Runtime/Graphics/CopyTexture/CopyTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
void CopyError(const core::string& message, const Texture* object)
{
    // A null object is logged under instance ID 0, so a caller may report an error without a
    // texture.
    ErrorStringObject(message.c_str(), object != nullptr ? object->GetInstanceID() : 0);
}

void CopyWarning(const core::string& message, const Texture* object)
{
    EmitLog(message.c_str(), kLogModeScriptingWarning, __FILE__, __LINE__, object != nullptr ? object->GetInstanceID() : 0);
}

int LevelSize(int size, int mip)
{
    // Each level halves the size, rounding down, and the floor of 1 keeps small levels from
    // vanishing: size 5 at mip 1 is 2, while size 4 at mip 3 would be 0 and becomes 1.
    return std::max(1, size >> mip);
}

bool IsCompressed(int format)
{
    // The sign test keeps the -1 of a texture without a format from being cast to TextureFormat.
    return format >= 0 && IsAnyCompressedTextureFormat(static_cast<TextureFormat>(format));
}

// A level of readable pixels: the element's data moved to the mip, and the
// level's byte size; null when the level does not lie inside the element.
struct ReadableLevel
{
    uint8_t* data = nullptr;
    uint64_t size = 0;
    int width = 0;
    int height = 0;
};

ReadableLevel LevelOf(const ReadableTextureData& readable, const Texture& texture, int mip)
{
    ReadableLevel level;
    const TextureFormat format = static_cast<TextureFormat>(readable.format);
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    // The offset is the size of all levels before this one. At four bytes a pixel, a 4x4 image has
    // its mip 1 at offset 64 with size 16, so the element must hold at least 80 bytes; otherwise
    // the level is returned empty and the caller skips the readable copy.
    const uint64_t offset = CalculateMipChainDataSize(width, height, format, mip);
    const uint64_t size = CalculateMipLevelDataSize(width, height, format, mip);
    if (readable.data == nullptr || offset + size > readable.size)
        return level;
    level.data = readable.data + offset;
    level.size = size;
    level.width = LevelSize(width, mip);
    level.height = LevelSize(height, mip);
    return level;
}

ImageView ViewOf(const ReadableLevel& level, int format)
{
    const TextureFormat textureFormat = static_cast<TextureFormat>(format);
    // The view wraps the level's own memory, so a blit into it writes straight into the texture's
    // pixels. The row length follows from the level's width, not the width of mip 0.
    return ImageView(level.width, level.height, static_cast<int>(GetTextureRowBytes(level.width, textureFormat)), textureFormat,
                     level.data);
}

// The device's element of a side: a 3D texture's slices are not elements.
int DeviceElement(const Texture& texture, int element)
{
    // Slice 5 of a 3D texture gives 0, and layer 5 of an array stays 5. Callers range-check the
    // element as given and map it just for the device call.
    return texture.GetDimension() == kTexDim3D ? 0 : element;
}

// Texture formats ConvertTexture renders into, with their render formats.
struct ConvertFormat
{
    int textureFormat;
    int renderFormat;
};
constexpr ConvertFormat kConvertFormats[] = {
    {2, 5},   {3, 0},   {4, 0},  {5, 0},   {6, 2},   {7, 4},   {9, 28},  {13, 5},
    {15, 15}, {16, 13}, {17, 2}, {18, 14}, {19, 12}, {20, 11}, {62, 25}, {63, 16},
};

int ConvertRenderFormat(int textureFormat)
{
    // Several texture formats may share a render format: 3, 4 and 5 all give 0. A format not in
    // the table, or the -1 of a texture without one, gives -1, which the conversion refuses.
    for (const ConvertFormat& entry : kConvertFormats)
        if (entry.textureFormat == textureFormat)
            return entry.renderFormat;
    return -1;
}

const int kConvertCubePass = 3;
// The stored colour space of sRGB texture data.
const int32_t kStoredColorSpaceSRGB = 1;
// The copy ability conversion needs.
const uint32_t kCopyTextureSupportConvert = 1u << 4;
} // namespace

int GetTextureFormatOfTexture(const Texture* texture)
{
    // Cubemaps take this path too, because they derive from Texture2D.
    if (texture != nullptr && texture->IsDerivedFrom<Texture2D>())
        return static_cast<const Texture2D*>(texture)->GetTextureFormat();
    return -1;
}

ReadableTextureData GetReadableTextureData(Texture* texture, int element)
{
    ReadableTextureData readable;
    if (texture == nullptr || !texture->IsDerivedFrom<Texture2D>())
        return readable;
    Texture2D* texture2D = static_cast<Texture2D*>(texture);
    // Unsharing comes before the record is fetched, so the pointer handed out belongs to this
    // texture alone and a write through it does not change another texture's pixels.
    texture2D->UnshareTextureData();
    SharedTextureData* data = texture2D->GetSharedTextureData();
    // An image count of 0 is treated as one image, so element 0 stays valid there.
    if (data == nullptr || !data->HasData() || element < 0 || element >= std::max(1, data->imageCount))
        return readable;
    // Elements lie one after another, each imageSize bytes long. With an imageSize of 1000,
    // element 2 starts at 2000 and needs 3000 bytes in the buffer. The product is taken in 64 bits
    // so that a large texture does not wrap it.
    const uint64_t start = static_cast<uint64_t>(element) * data->imageSize;
    if (start + data->imageSize > data->data.size())
        return readable;
    readable.data = data->GetData() + start;
    readable.size = data->imageSize;
    readable.format = texture2D->GetTextureFormat();
    return readable;
}

bool CheckCopyTextureTextures(Texture* src, Texture* dst)
{
    if (src == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (dst == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    // This check has a side effect: GetCreatedOrNull creates the render texture if it can. It must
    // therefore run before the later code reads texture IDs or starts a device copy.
    if (src->IsDerivedFrom<RenderTexture>() && RenderTexture::GetCreatedOrNull(static_cast<RenderTexture*>(src)) == nullptr)
    {
        CopyError("Graphics.CopyTexture source render texture could not be created.", src);
        return false;
    }
    if (dst->IsDerivedFrom<RenderTexture>() && RenderTexture::GetCreatedOrNull(static_cast<RenderTexture*>(dst)) == nullptr)
    {
        CopyError("Graphics.CopyTexture destination render texture could not be created.", src);
        return false;
    }
    return true;
}

bool CheckCopyTextureElement(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip)
{
    if (!CheckCopyTextureTextures(src, dst))
        return false;
    // Ranges are tested before anything is addressed, since the mip is later used as a shift count
    // and the element as a factor of a byte offset. With 3 mips the valid levels are 0 to 2.
    if (srcMip < 0 || srcMip >= src->CountMipmaps())
    {
        CopyError(Format("Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)", srcMip, src->CountMipmaps()),
                  src);
        return false;
    }
    if (dstMip < 0 || dstMip >= dst->CountMipmaps())
    {
        CopyError(
            Format("Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)", dstMip, dst->CountMipmaps()),
            dst);
        return false;
    }
    if (srcElement < 0 || srcElement >= src->GetImageCount())
    {
        CopyError(Format("Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)", srcElement,
                         src->GetImageCount()),
                  src);
        return false;
    }
    if (dstElement < 0 || dstElement >= dst->GetImageCount())
    {
        CopyError(Format("Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)", dstElement,
                         dst->GetImageCount()),
                  dst);
        return false;
    }
    // Copies inside one texture are allowed as long as the element or the mip differs: element 0
    // to element 1 at mip 0 passes, and only the same element at the same mip is refused.
    if (srcMip == dstMip && srcElement == dstElement && src->GetTextureID() == dst->GetTextureID())
    {
        CopyError(
            Format("Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip %i, dstElement %i, "
                   "dstMip %i).",
                   srcElement, srcMip, dstElement, dstMip),
            src);
        return false;
    }
    return true;
}

bool CopyTexture(Texture* src, Texture* dst)
{
    if (!CheckCopyTextureTextures(src, dst))
        return false;
    if (src->GetDimension() != dst->GetDimension())
    {
        CopyError(
            Format("Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)", src->GetDimension(), dst->GetDimension()),
            src);
        return false;
    }
    if (src->GetGPUWidth() != dst->GetGPUWidth() || src->GetGPUHeight() != dst->GetGPUHeight() ||
        src->GetImageCount() != dst->GetImageCount())
    {
        CopyError(Format("Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)", src->GetGPUWidth(),
                         src->GetGPUHeight(), src->GetImageCount(), dst->GetGPUWidth(), dst->GetGPUHeight(), dst->GetImageCount()),
                  src);
        return false;
    }
    if (src->CountMipmaps() != dst->CountMipmaps())
    {
        CopyError(
            Format("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", src->CountMipmaps(), dst->CountMipmaps()),
            src);
        return false;
    }
    // Unlike the element copy, a whole-texture copy has no second place inside one texture to go
    // to, so equal IDs are enough to refuse it.
    if (src->GetTextureID() == dst->GetTextureID())
    {
        CopyError("Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.", src);
        return false;
    }

    if (dst->IsDerivedFrom<Texture2D>() && src->IsDerivedFrom<Texture2D>())
    {
        Texture2D* source = static_cast<Texture2D*>(src);
        Texture2D* destination = static_cast<Texture2D*>(dst);
        // Both records are made the textures' own before either pointer is taken, because the
        // memcpy below writes into the destination's record.
        source->UnshareTextureData();
        destination->UnshareTextureData();
        SharedTextureData* from = source->GetSharedTextureData();
        SharedTextureData* to = destination->GetSharedTextureData();
        if (from != nullptr && to != nullptr && from->HasData() && to->HasData())
        {
            // One image is one face of a cubemap: two readable cubemaps
            // copy all their faces, as the device copy does.
            const bool cubes = src->GetDimension() == kTexDimCube;
            // A cube with 6 images of 1000 bytes copies 6000 bytes; for other textures one image
            // is the whole data.
            const uint64_t fromSize = cubes ? from->imageSize * std::max(1, from->imageCount) : from->imageSize;
            const uint64_t toSize = cubes ? to->imageSize * std::max(1, to->imageCount) : to->imageSize;
            // Byte sizes are compared, not formats, so two different formats with equally large
            // data pass here and are copied bit for bit. The refusal comes before any pixel is
            // written.
            if (fromSize != toSize)
            {
                CopyError(
                    Format("Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? (srcsize=%i "
                           "dstsize=%i)",
                           static_cast<int>(fromSize), static_cast<int>(toSize)),
                    src);
                return false;
            }
            // A buffer shorter than its computed size is left alone, which keeps the memcpy inside
            // both buffers; the device copy below still runs.
            if (fromSize <= from->data.size() && toSize <= to->data.size())
                std::memcpy(to->GetData(), from->GetData(), static_cast<size_t>(fromSize));
        }
    }
    GetGfxDevice().CopyTexture(src->GetTextureID(), dst->GetTextureID());
    return true;
}

bool CopyTextureAllMips(Texture* src, int srcElement, Texture* dst, int dstElement)
{
    // Checking mip 0 is enough to validate both elements and to refuse an element copied onto
    // itself, before the loop starts.
    if (!CheckCopyTextureElement(src, srcElement, 0, dst, dstElement, 0))
        return false;
    if (src->CountMipmaps() != dst->CountMipmaps())
    {
        CopyError(
            Format("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", src->CountMipmaps(), dst->CountMipmaps()),
            src);
        return false;
    }
    // Each level runs the full checks of CopyTextureElement again. When one is refused, the levels
    // copied before it stay copied.
    for (int mip = 0; mip < src->CountMipmaps(); ++mip)
        if (!CopyTextureElement(src, srcElement, mip, dst, dstElement, mip))
            return false;
    return true;
}

bool CopyTextureElement(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip)
{
    if (!CheckCopyTextureElement(src, srcElement, srcMip, dst, dstElement, dstMip))
        return false;
    // Levels are compared, not whole textures, so mip 1 of a 128x128 texture may go into mip 0 of
    // a 64x64 one.
    const int srcWidth = LevelSize(src->GetGPUWidth(), srcMip), srcHeight = LevelSize(src->GetGPUHeight(), srcMip);
    const int dstWidth = LevelSize(dst->GetGPUWidth(), dstMip), dstHeight = LevelSize(dst->GetGPUHeight(), dstMip);
    if (srcWidth != dstWidth || srcHeight != dstHeight)
    {
        CopyError(
            Format("Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", srcWidth, srcHeight, dstWidth, dstHeight),
            src);
        return false;
    }
    // If either side has no readable pixels, this part is skipped and the copy happens on the
    // device alone.
    const ReadableTextureData from = GetReadableTextureData(src, srcElement);
    const ReadableTextureData to = GetReadableTextureData(dst, dstElement);
    if (from.data != nullptr && to.data != nullptr)
    {
        const ReadableLevel source = LevelOf(from, *src, srcMip);
        const ReadableLevel destination = LevelOf(to, *dst, dstMip);
        if (source.data != nullptr && destination.data != nullptr)
        {
            // Equal byte sizes are copied raw, compressed or not, without looking at the formats.
            // Different sizes need a blit pixel by pixel through views, which compressed data is
            // not given to.
            if (source.size == destination.size)
                std::memcpy(destination.data, source.data, static_cast<size_t>(source.size));
            else if (IsCompressed(from.format) || IsCompressed(to.format))
            {
                const bool sourceCompressed = IsCompressed(from.format);
                CopyWarning(
                    Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (%s texture "
                           "format %i)",
                           sourceCompressed ? "source" : "destination", sourceCompressed ? from.format : to.format),
                    dst);
                // Returning here leaves both copies of the destination as they were, since neither
                // the readable pixels nor the device has been touched yet.
                return false;
            }
            else
                ImageView::BlitFrom(ViewOf(destination, to.format), ViewOf(source, from.format), 0);
        }
    }
    GetGfxDevice().CopyTextureElement(src->GetTextureID(), DeviceElement(*src, srcElement), srcMip, dst->GetTextureID(),
                                      DeviceElement(*dst, dstElement), dstMip);
    return true;
}

bool CopyTextureRegion(Texture* src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth, int srcHeight, Texture* dst,
                       int dstElement, int dstMip, int dstX, int dstY)
{
    if (!CheckCopyTextureElement(src, srcElement, srcMip, dst, dstElement, dstMip))
        return false;
    // With negative values gone, the fit tests below only have to look at the far edges. A width
    // or height of 0 is accepted.
    if (srcX < 0 || srcY < 0 || srcWidth < 0 || srcHeight < 0 || dstX < 0 || dstY < 0)
    {
        CopyError(
            Format("Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, srcWidth %i, srcHeight %i, "
                   "dstX %i, dstY %i)",
                   srcX, srcY, srcWidth, srcHeight, dstX, dstY),
            src);
        return false;
    }
    // Sums in 64 bits: large coordinates must not wrap into the level.
    const int64_t sourceWidth = LevelSize(src->GetGPUWidth(), srcMip), sourceHeight = LevelSize(src->GetGPUHeight(), srcMip);
    // In a level 64 wide, srcX 60 with srcWidth 4 ends at 64 and fits, while srcWidth 5 ends at 65
    // and is refused.
    if (int64_t(srcX) + srcWidth > sourceWidth || int64_t(srcY) + srcHeight > sourceHeight || srcX > sourceWidth || srcY > sourceHeight)
    {
        CopyError(
            Format("Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, srcWidth %i, srcHeight %i, "
                   "srcMip %i)",
                   srcX, srcY, srcWidth, srcHeight, srcMip),
            src);
        return false;
    }
    // The region has one size for both sides, so the copy does not scale; the source's width and
    // height are tested again at the destination's position.
    const int64_t destinationWidth = LevelSize(dst->GetGPUWidth(), dstMip), destinationHeight = LevelSize(dst->GetGPUHeight(), dstMip);
    if (int64_t(dstX) + srcWidth > destinationWidth || int64_t(dstY) + srcHeight > destinationHeight || dstX > destinationWidth ||
        dstY > destinationHeight)
    {
        CopyError(
            Format("Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, srcWidth %i, srcHeight "
                   "%i, dstMip %i)",
                   dstX, dstY, srcWidth, srcHeight, dstMip),
            src);
        return false;
    }
    const ReadableTextureData from = GetReadableTextureData(src, srcElement);
    const ReadableTextureData to = GetReadableTextureData(dst, dstElement);
    if (from.data != nullptr && to.data != nullptr)
    {
        // In contrast to CopyTextureElement, a compressed side is no refusal here: the warning is
        // logged, the readable pixels stay unchanged and the device copy goes on.
        if (IsCompressed(from.format))
            CopyWarning(
                Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source texture "
                       "format %i)",
                       from.format),
                dst);
        else if (IsCompressed(to.format))
            CopyWarning(Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (destination "
                               "texture format %i)",
                               to.format),
                        dst);
        else
        {
            const ReadableLevel source = LevelOf(from, *src, srcMip);
            const ReadableLevel destination = LevelOf(to, *dst, dstMip);
            // Clipping both views to the region limits the blit to that rectangle, and the views'
            // formats let it work between different uncompressed formats.
            if (source.data != nullptr && destination.data != nullptr)
                ImageView::BlitFrom(ImageView::ClipRect(ViewOf(destination, to.format), dstX, dstY, srcWidth, srcHeight),
                                    ImageView::ClipRect(ViewOf(source, from.format), srcX, srcY, srcWidth, srcHeight), 0);
        }
    }
    GfxDevice& device = GetGfxDevice();
    // A depth source does not take the device's region copy. It goes on to the whole-level copy
    // below, and so must name a whole level.
    if (!src->IsDepthTexture())
    {
        device.CopyTextureRegion(src->GetTextureID(), srcElement, srcMip, srcX, srcY, srcWidth, srcHeight, dst->GetTextureID(), dstElement,
                                 dstMip, dstX, dstY);
        return true;
    }
    // For a depth level of 256x256 only the region 0, 0, 256, 256 going to 0, 0 passes.
    if (srcX != 0 || srcY != 0 || srcWidth != sourceWidth || srcHeight != sourceHeight || dstX != 0 || dstY != 0)
    {
        CopyError("Graphics.CopyTexture called with depth resource with region not fitting whole subresource", src);
        return false;
    }
    device.CopyTextureElement(src->GetTextureID(), DeviceElement(*src, srcElement), srcMip, dst->GetTextureID(),
                              DeviceElement(*dst, dstElement), dstMip);
    return true;
}

RenderTexture* ConvertTextureToTemporary(Texture* src, int srcElement, Texture* dst, int dstElement)
{
    if (!CheckCopyTextureElement(src, srcElement, 0, dst, dstElement, 0))
        return nullptr;
    const int destinationFormat = GetTextureFormatOfTexture(dst);
    const int renderFormat = ConvertRenderFormat(destinationFormat);
    // True only in linear colour space with a destination that stores sRGB data. The same flag
    // picks the graphics format, the temporary's colour handling and the device's sRGB write
    // state, so the three agree.
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && dst->GetStoredColorSpace() == kStoredColorSpaceSRGB;
    // The sign test stands first so that a -1 is not cast to a render format. A format in the
    // table can still be refused when the device cannot render to it.
    if (renderFormat < 0 ||
        !GetGraphicsCaps().IsFormatSupported(GetGraphicsFormat(static_cast<RenderTextureFormat>(renderFormat), sRGB), kUsageRender))
    {
        CopyError(
            Format("Unsupported destination format in Graphics.ConvertTexture (%i). This is likely because the device does not support "
                   "this format as a rendertarget format.",
                   destinationFormat),
            src);
        return nullptr;
    }
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool == nullptr)
        return nullptr;
    const TextureDimension sourceDimension = src->GetDimension();
    const TextureDimension destinationDimension = dst->GetDimension();
    const bool cubeSource = sourceDimension == kTexDimCube;
    // Only 2D and cube sources are drawn; any other would leave the
    // temporary undrawn and copy its garbage over the destination.
    const auto refuseTypes = [&]
    {
        CopyError(Format("Graphics.ConvertTexture called with unsupported source and destination texture types (src=%i dst=%i)",
                         sourceDimension, destinationDimension),
                  src);
    };
    if (sourceDimension != kTexDim2D && !cubeSource)
    {
        refuseTypes();
        return nullptr;
    }
    uint32_t flags = kTempBufferCreateOnFirstUse | kTempBufferNoAutoMips;
    // The temporary is a cube only if faces will be drawn into it, which takes a cube source and a
    // cube or cube array destination.
    if (cubeSource && (destinationDimension == kTexDimCube || destinationDimension == kTexDimCubeArray))
        flags |= kTempBufferCube;
    // Mip levels are requested only if the destination has them, because ConvertTexture fills and
    // copies them in that case.
    if (dst->HasMipMap())
        flags |= kTempBufferMipMap;
    // It takes the destination's data size, so the draw scales a source of another size and the
    // later copy runs between levels of one size.
    RenderTexture* temporary =
        pool->GetTempTexture(dst->GetDataWidth(), dst->GetDataHeight(), kDepthFormatNone, renderFormat, sRGB ? 2 : 1, flags, 1, 0);
    if (temporary == nullptr)
        return nullptr;

    GfxDevice& device = GetGfxDevice();
    // The write state belongs to the shared device, so it is saved before the draws and put back
    // on each way out from here on.
    const bool savedSRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(sRGB);
    ShaderPassContext& context = GetDefaultPassContext();
    const Vector2f scale(1.0f, 1.0f), offset(0.0f, 0.0f);
    if (sourceDimension == kTexDim2D)
        BlitTexture(context, src, temporary, 0, scale, offset, kBlitSetRenderTarget);
    else if (cubeSource)
    {
        Material* material = GetConvertTextureMaterial();
        static const FastPropertyName kFaceIndex("_faceIndex");
        if (destinationDimension == kTexDimCube)
        {
            for (int face = 0; face < 6 && material != nullptr; ++face)
            {
                // Each face needs its own draw, with its number set on the material beforehand and
                // passed to the blit as the target face.
                material->SetFloat(kFaceIndex, static_cast<float>(face));
                BlitTextureWithMaterial(context, src, temporary, 0, *material, kConvertCubePass, kBlitSetRenderTarget, face, scale, offset);
            }
        }
        else if (destinationDimension == kTexDimCubeArray)
        {
            if (material != nullptr)
            {
                // Only the asked-for face is drawn, into the face of the same number. For
                // srcElement 2 and dstElement 8, face 2 is drawn here and ConvertTexture then
                // copies element 2 of the temporary to element 8.
                material->SetFloat(kFaceIndex, static_cast<float>(srcElement));
                BlitTextureWithMaterial(context, src, temporary, 0, *material, kConvertCubePass, kBlitSetRenderTarget, srcElement, scale,
                                        offset);
            }
        }
        else
        {
            // A cube source with some other destination is found out only now, with the state
            // changed and the temporary taken. Both are undone here, since a caller that gets null
            // has nothing to release.
            device.SetSRGBWrite(savedSRGBWrite);
            refuseTypes();
            pool->ReleaseTempBuffer(temporary);
            return nullptr;
        }
    }
    device.SetSRGBWrite(savedSRGBWrite);
    return temporary;
}

bool ConvertTexture(Texture* src, int srcElement, Texture* dst, int dstElement)
{
    // The ability is one bit, with value 16: a support mask of 15 is refused, and 16 or 31 passes.
    if ((GetGraphicsCaps().copyTextureSupport & kCopyTextureSupportConvert) == 0)
    {
        CopyError("Graphics.ConvertTexture is not supported on the target device.", src);
        return false;
    }
    // The null test protects the IsDerivedFrom call; a null destination passes on to
    // CheckCopyTextureTextures, which reports it.
    if (dst != nullptr && dst->IsDerivedFrom<RenderTexture>())
    {
        CopyError("Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead.", src);
        return false;
    }
    if (!CheckCopyTextureTextures(src, dst))
        return false;
    RenderTexture* temporary = ConvertTextureToTemporary(src, srcElement, dst, dstElement);
    if (temporary == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    if (dst->HasMipMap())
    {
        // The temporary was requested with kTempBufferNoAutoMips, so its lower levels are
        // generated here, after the draw and before the loop copies them.
        temporary->GenerateMips();
        for (int mip = 0; mip < temporary->CountMipmaps(); ++mip)
            device.CopyTextureElement(temporary->GetTextureID(), srcElement, mip, dst->GetTextureID(), dstElement, mip);
    }
    else
        device.CopyTextureElement(temporary->GetTextureID(), srcElement, 0, dst->GetTextureID(), dstElement, 0);
    // The pool exists at this point, because the temporary came from it. From here on the
    // temporary must not be used, as the pool may hand it out again.
    GetRenderBufferManager()->ReleaseTempBuffer(temporary);
    return true;
}

/*
 * Creates, frees and fails readback requests, checks a readback description against its source,
 * and decides how many top mips an upload leaves out. SkipMipLevelsForUpload takes its count from
 * GetMipSkipCount, then moves the caller's offset and size past those levels. Both compare sizes
 * with the texture limit in the graphics caps.
 */
#include <algorithm>
#include <memory>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MipSkipping.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"

// What the base device answers for asynchronous readback (it has none), and
// how texture uploads skip top mip levels.

GfxAsyncReadbackData* GfxDevice::CreateAsyncReadbackData()
{
    void* memory = AllocateMemory(sizeof(GfxAsyncReadbackData), 8, m_MemLabel, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) GfxAsyncReadbackData();
}

void GfxDevice::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (data == nullptr)
        return;
    // Placement new built the object, so its destructor runs by hand before the memory goes back
    // under the label it was allocated with.
    std::destroy_at(data);
    FreeMemory(data, m_MemLabel);
}

void GfxDevice::RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequestDesc*)
{
    if (data == nullptr)
        return;
    ErrorString("This GfxDevice does not support asynchronous readback");
    data->status = GfxAsyncReadbackData::kStatusFailed;
}

// The level size at a mip: shifted right (counts of 32 and more leave 0),
// at least 1.
static uint64_t ReadbackLevelSize(uint32_t size, uint32_t mip)
{
    const uint32_t shifted = mip < 32 ? size >> mip : 0;
    return shifted < 1 ? 1 : shifted;
}

bool ValidateAsyncReadbackDesc(const AsyncReadbackRequestDesc& desc, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t sourceDepth,
                               uint32_t mipCount)
{
    if (desc.sourceID == 0 || desc.destination == nullptr)
        return false;
    // Kind and format are either both zero or both set.
    if ((desc.kind == 0) != (desc.graphicsFormat == 0))
        return false;
    // A value outside the table is no format at all (and asking the table
    // about it would log).
    if (desc.graphicsFormat >= static_cast<uint32_t>(kGraphicsFormatCount) ||
        IsCompressedGraphicsFormat(static_cast<GraphicsFormat>(desc.graphicsFormat)))
        return false;
    if (desc.mip >= mipCount)
        return false;
    // Only a 3D texture loses depth with each mip; for other kinds the full sourceDepth bounds z
    // at every level.
    const uint64_t levelDepth = desc.kind == kAsyncReadbackTexture3D ? ReadbackLevelSize(sourceDepth, desc.mip) : sourceDepth;
    // The sums are 64-bit so they cannot wrap: x = 4294967295 with width 2 would become 1 in 32
    // bits and pass.
    return uint64_t{desc.x} + desc.width <= ReadbackLevelSize(sourceWidth, desc.mip) &&
           uint64_t{desc.y} + desc.height <= ReadbackLevelSize(sourceHeight, desc.mip) && uint64_t{desc.z} + desc.depth <= levelDepth;
}

int GetMipSkipCount(int requestedSkip, int mipCount, int width, int height, bool keepOneMore)
{
    // A shift by a negative count or by 32 or more has no defined result.
    int skip = std::clamp(requestedSkip, 0, 31);
    bool found = false;
    // Lowers the skip until both sides keep at least 8 texels: 16x16 with a request of 3 gives 2,
    // 4, then 8, so it stops at 1.
    for (; skip >= 1; --skip)
    {
        if ((width >> skip) >= 8 && (height >> skip) >= 8)
        {
            found = true;
            break;
        }
    }
    if (keepOneMore && found)
        --skip;
    skip = std::max(0, std::min(skip, mipCount - 1));
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    // The device limit outranks the request: width 16384 with a limit of 8192 raises a skip of 0
    // to 1, but the last mip is never skipped.
    while (skip < mipCount - 1 && skip < 31)
    {
        const int w = std::max(1, width >> skip);
        const int h = std::max(1, height >> skip);
        if (w <= maxSize && h <= maxSize)
            break;
        ++skip;
    }
    return skip;
}

bool SkipMipLevelsForUpload(int requestedSkip, TextureFormat format, int mipCount, uint64_t& dataOffset, int& width, int& height,
                            int& outSkip, bool keepOneMore)
{
    const int skip = GetMipSkipCount(requestedSkip, mipCount, width, height, keepOneMore);
    outSkip = skip;
    for (int level = 0; level < skip; ++level)
    {
        // Adds to the caller's offset, using the level's size before it is halved.
        dataOffset += CalculateImageDataSize(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    // False when even the last mip is too large.
    return width <= maxSize && height <= maxSize;
}

TextureFormat GetDecompressedTextureFormat(TextureFormat format)
{
    if (format == kTexFormatBC6H && GetGraphicsCaps().IsFormatSupported(kFormatRGBA16_SFloat, kUsageSample))
        return kTexFormatRGBAHalf;
    return kTexFormatRGBA32;
}

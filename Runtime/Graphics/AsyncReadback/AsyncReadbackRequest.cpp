/*
 * Checks, starts and tracks one GPU-to-CPU copy of a buffer or texture region into storage the
 * request owns. Create must come first: it provides the storage and the device's readback data.
 * RequestBuffer or RequestTexture then validates the source, fills a descriptor pointing at that
 * storage and issues it. Update lets the device advance the copy, GetStatus reads the state from
 * the device's data, and Release undoes everything. Validators report a refusal by logging it and
 * returning 0 bytes, which the request methods turn into kStatusFailed.
 */
#include "Runtime/Graphics/AsyncReadback/AsyncReadbackRequest.h"

#include <algorithm>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{

void* AllocateStorage(size_t size, MemLabelId label)
{
    // An installed allocate service replaces the engine allocator for storage that does not fit
    // inline.
    if (GetAsyncReadbackStorageServices().allocate != nullptr)
        return GetAsyncReadbackStorageServices().allocate(size, label);
    // Asks for null on exhaustion, so that Create can handle a large request that does not fit in
    // memory.
    return AllocateMemory(size, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void ReadbackError(const core::string& message)
{
    ErrorString(message.c_str());
}

// A render texture's sRGB flag; the stored colour space of other textures.
bool ReadsAsSRGB(const Texture& texture)
{
    if (texture.IsDerivedFrom<RenderTexture>())
        return (static_cast<const RenderTexture&>(texture).GetDescriptor().flags & kRTFlagSRGB) != 0;
    return texture.GetStoredColorSpace() == 1;
}

uint64_t LevelSize(int size, uint32_t mip)
{
    // The limit keeps the shift defined. A size of 100 gives 12 at mip 3, and at mip 7 the shift
    // gives 0, which is raised to 1.
    const int shifted = mip < 31 ? size >> mip : 0;
    return static_cast<uint64_t>(std::max(shifted, 1));
}

uint32_t ClampToU32(uint64_t value)
{
    // A plain cast would wrap: 5368709120 bytes would become 1073741824, while clamping gives the
    // largest 32-bit value.
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}
} // namespace

uint32_t ValidateBufferReadback(const AsyncReadbackBufferSource* buffer, uint32_t size, uint32_t offset)
{
    if (buffer == nullptr)
    {
        ReadbackError("AsyncGPUReadback - ComputeBuffer is NULL");
        return 0;
    }
    if (buffer->GetGpuBufferID() == 0)
    {
        ReadbackError("AsyncGPUReadback - ComputeBufferID is invalid");
        return 0;
    }
    // Computed in 64 bits, as is the sum below, so neither can wrap. With 16 elements of 4 bytes
    // the buffer has 64 bytes: offset 48 with size 16 just fits, size 20 would need 68 and is
    // refused.
    const uint64_t bufferSize = uint64_t{buffer->GetElementCount()} * buffer->GetElementStride();
    if (size == 0 || bufferSize < uint64_t{size} + offset)
    {
        ReadbackError(Format("AsyncGPUReadback - Out of bounds arguments - src offset:%u dst size:%u src size:%llu", offset, size,
                             static_cast<unsigned long long>(bufferSize)));
        return 0;
    }
    return size;
}

TextureFormat GetReadbackTextureFormat(const Texture* texture)
{
    if (texture == nullptr)
        return kTexFormatNone;
    if (texture->IsDerivedFrom<RenderTexture>())
    {
        const RenderTexture& renderTexture = static_cast<const RenderTexture&>(*texture);
        // The sRGB flag matters only while the project renders in linear colour space; in any
        // other the format is looked up as non-sRGB.
        const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && ReadsAsSRGB(renderTexture);
        const GraphicsFormat format = GetGraphicsFormat(static_cast<RenderTextureFormat>(renderTexture.GetColorFormat()), sRGB);
        return GetTextureFormatOfGraphicsFormat(format);
    }
    if (texture->IsDerivedFrom<Texture2D>())
        return static_cast<const Texture2D&>(*texture).GetTextureFormat();
    // Textures that are neither a RenderTexture nor a Texture2D have no format of their own to
    // offer, so the caller has to name the destination format.
    return kTexFormatNone;
}

// Returns the byte size of the whole region in the destination format, all slices included. The
// null test must stay first, since each later check reads the texture.
uint64_t ValidateTextureReadback(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height, uint32_t z,
                                 uint32_t depth, TextureFormat destinationFormat)
{
    if (texture == nullptr)
    {
        ReadbackError("AsyncGPUReadback - Texture is NULL");
        return 0;
    }
    if (!texture->GetTextureID().IsValid())
    {
        ReadbackError("AsyncGPUReadback - TextureID is invalid");
        return 0;
    }
    if (IsCompressedTextureFormat(GetReadbackTextureFormat(texture)))
    {
        ReadbackError("AsyncGPUReadback - Compressed texture format is not supported");
        return 0;
    }
    // A negative mip count is raised to 0 before the cast; otherwise it would become a huge
    // unsigned limit that accepts nearly any mip.
    if (mip >= static_cast<uint32_t>(std::max(texture->CountMipmaps(), 0)))
    {
        ReadbackError(Format("AsyncGPUReadback - Invalid mipIndex: %u", mip));
        return 0;
    }
    if (width == 0 || height == 0 || depth == 0)
    {
        ReadbackError("AsyncGPUReadback - width, height and depth cannot be 0");
        return 0;
    }
    const uint64_t levelWidth = LevelSize(texture->GetGPUWidth(), mip);
    const uint64_t levelHeight = LevelSize(texture->GetGPUHeight(), mip);
    // A volume's depth shrinks with the mip, 20 slices becoming 5 at mip 2, while for other
    // dimensions z and depth count whole images and the limit stays the same.
    const uint64_t levelDepth =
        texture->GetDimension() == kTexDim3D ? LevelSize(texture->GetImageCount(), mip) : static_cast<uint64_t>(texture->GetImageCount());
    // The sums are 64-bit, so a large offset plus a size cannot wrap round to a small value and
    // pass.
    if (uint64_t{x} + width > levelWidth || uint64_t{y} + height > levelHeight || uint64_t{z} + depth > levelDepth)
    {
        ReadbackError(Format("AsyncGPUReadback - Out of bounds arguments - src offset:(%u,%u,%u) dst dim:(%u,%u,%u) src dim:(%u,%u,%u)", x,
                             y, z, width, height, depth, static_cast<unsigned>(levelWidth), static_cast<unsigned>(levelHeight),
                             static_cast<unsigned>(levelDepth)));
        return 0;
    }
    // Inside the level, so width and height fit an int.
    return CalculateImageDataSize(static_cast<int>(width), static_cast<int>(height), destinationFormat) * depth;
}

AsyncReadbackRequest::AsyncReadbackRequest() : m_ListNode(this)
{
    // Release tests m_ReadbackData and m_Storage before resetting them, so both must already be
    // null at this point.
    Release();
}

AsyncReadbackRequest::~AsyncReadbackRequest()
{
    Release();
}

void AsyncReadbackRequest::Create(uint32_t size, bool flag)
{
    // A reused request must first finish its old copy and give up its old storage. This also
    // unlinks it, so it has to be put into a list after Create, not before.
    Release();
    m_StorageSize = size;
    m_Desc = AsyncReadbackRequestDesc();
    // Kept as a member because Release has to free the storage under the label it was allocated
    // with.
    m_StorageLabel = flag ? kMemAsyncReadback : kMemDefault;
    // Small results use the buffer inside the object and need no allocation.
    if (size <= kInlineStorageSize)
        m_Storage = m_InlineStorage;
    else
    {
        m_Storage = static_cast<uint8_t*>(AllocateStorage(size, m_StorageLabel));
        // With a size of 0, a later request that needs bytes fails its space check instead of
        // handing the device a null destination.
        if (m_Storage == nullptr)
            m_StorageSize = 0;
    }
    m_ReadbackData = GetGfxDevice().CreateAsyncReadbackData();
}

int32_t AsyncReadbackRequest::Issue(const AsyncReadbackRequestDesc& desc, uint32_t layerSize)
{
    // The device receives the address of this member copy, because the caller's descriptor is a
    // local that ends with the call.
    m_Desc = desc;
    // Bytes of one slice: a 64 x 64 region of 4 slices in a 4-byte format has 65536 bytes, so
    // RequestTexture passes 16384. A buffer counts as a single layer.
    m_LayerSize = layerSize;
    GetGfxDevice().RequestAsyncReadback(m_ReadbackData, &m_Desc);
    return GetStatus();
}

int32_t AsyncReadbackRequest::RequestBuffer(const AsyncReadbackBufferSource* buffer, uint32_t size, uint32_t offset)
{
    // Cleared before the checks, so a refused request does not keep the descriptor of an earlier
    // one.
    m_Desc = AsyncReadbackRequestDesc();
    const uint32_t bytes = ValidateBufferReadback(buffer, size, offset);
    if (bytes == 0)
        return kStatusFailed;
    // Null before Create and after Release.
    if (m_ReadbackData == nullptr)
    {
        ReadbackError("AsyncGPUReadback - Buffer has been disposed");
        return kStatusFailed;
    }
    if (m_StorageSize < bytes)
    {
        ReadbackError(Format("AsyncGPUReadback - Not enough space in the destination buffer: %u/%u", bytes, m_StorageSize));
        return kStatusFailed;
    }
    AsyncReadbackRequestDesc desc;
    desc.sourceID = buffer->GetGpuBufferID();
    desc.destination = m_Storage;
    desc.kind = kAsyncReadbackBuffer;
    // A buffer is described as a single row of bytes: x is the byte offset and width the byte
    // count. Reading 64 bytes at offset 16 gives x 16, width 64, height and depth 1.
    desc.x = offset;
    desc.width = bytes;
    desc.height = 1;
    desc.depth = 1;
    const uint64_t bufferSize = uint64_t{buffer->GetElementCount()} * buffer->GetElementStride();
    if (!ValidateAsyncReadbackDesc(desc, ClampToU32(bufferSize), 1, 1, 1))
        return kStatusFailed;
    return Issue(desc, bytes);
}

int32_t AsyncReadbackRequest::RequestTexture(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height,
                                             uint32_t z, uint32_t depth, TextureFormat destinationFormat)
{
    m_Desc = AsyncReadbackRequestDesc();
    const uint64_t bytes = ValidateTextureReadback(texture, mip, x, width, y, height, z, depth, destinationFormat);
    if (bytes == 0)
        return kStatusFailed;
    if (m_ReadbackData == nullptr)
    {
        ReadbackError("AsyncGPUReadback - Buffer has been disposed");
        return kStatusFailed;
    }
    // Set by each case that does not return, so it has a value whenever the code after the switch
    // is reached.
    uint32_t kind;
    switch (texture->GetDimension())
    {
    case kTexDim2D:
        kind = kAsyncReadbackTexture2D;
        break;
    case kTexDim3D:
        kind = kAsyncReadbackTexture3D;
        break;
    case kTexDimCube:
        kind = kAsyncReadbackCube;
        break;
    case kTexDim2DArray:
        kind = kAsyncReadbackTexture2DArray;
        break;
    case kTexDimCubeArray:
        kind = kAsyncReadbackCubeArray;
        break;
    default:
        ReadbackError(Format("AsyncGPUReadback - Invalid texture dimension: %d", static_cast<int>(texture->GetDimension())));
        return kStatusFailed;
    }
    // Compared in 64 bits, before the size is narrowed for Issue.
    if (m_StorageSize < bytes)
    {
        ReadbackError(Format("AsyncGPUReadback - Not enough space in the destination buffer: %llu/%u",
                             static_cast<unsigned long long>(bytes), m_StorageSize));
        return kStatusFailed;
    }
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && ReadsAsSRGB(*texture);
    AsyncReadbackRequestDesc desc;
    desc.sourceID = texture->GetTextureID().m_ID;
    desc.destination = m_Storage;
    // The device gets the destination format, not the texture's own, with the sRGB variant chosen
    // from the source texture.
    desc.graphicsFormat = static_cast<uint32_t>(GetGraphicsFormat(destinationFormat, sRGB));
    desc.kind = kind;
    desc.x = x;
    desc.y = y;
    desc.z = z;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    desc.mip = mip;
    // Negative sizes and counts become 0, so the casts cannot turn them into huge limits.
    if (!ValidateAsyncReadbackDesc(
            desc, static_cast<uint32_t>(std::max(texture->GetGPUWidth(), 0)), static_cast<uint32_t>(std::max(texture->GetGPUHeight(), 0)),
            static_cast<uint32_t>(std::max(texture->GetImageCount(), 0)), static_cast<uint32_t>(std::max(texture->CountMipmaps(), 0))))
        return kStatusFailed;
    // bytes fits the storage size, so 32 bits.
    return Issue(desc, static_cast<uint32_t>(bytes / depth));
}

int32_t AsyncReadbackRequest::Update(bool wait)
{
    if (m_ReadbackData == nullptr)
        return kStatusFailed;
    GetGfxDevice().UpdateAsyncReadbackData(m_ReadbackData, wait);
    return GetStatus();
}

int32_t AsyncReadbackRequest::GetStatus() const
{
    // Reads the last status the device stored and does not advance the copy; Update does that. A
    // request without readback data counts as failed.
    return m_ReadbackData != nullptr ? m_ReadbackData->status : kStatusFailed;
}

void AsyncReadbackRequest::Release()
{
    if (m_ReadbackData != nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        // The copy's destination is m_Storage, so a copy in flight is waited for before its data
        // is deleted and the storage freed; otherwise it could write into freed memory.
        if (m_ReadbackData->status == kStatusInFlight)
            device.UpdateAsyncReadbackData(m_ReadbackData, true);
        device.DeleteAsyncReadbackData(m_ReadbackData);
        m_ReadbackData = nullptr;
    }
    // Inline storage is part of the object and must not reach the allocator.
    if (m_Storage != nullptr && m_Storage != m_InlineStorage)
        FreeMemory(m_Storage, m_StorageLabel);
    m_Desc = AsyncReadbackRequestDesc();
    m_LayerSize = 0;
    m_Storage = nullptr;
    m_StorageSize = 0;
    // Unlinking here also covers the destructor, so no list is left pointing at a destroyed
    // request.
    m_ListNode.RemoveFromList();
}

#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Seam.h"

class GfxAsyncReadbackData;
class Texture;

// The bytes to read from a buffer range, or 0 after logging why not (no
// buffer, no GPU buffer, size 0 or a range past the buffer's end; the end is
// computed in 64 bits).
uint32_t ValidateBufferReadback(const AsyncReadbackBufferSource* buffer, uint32_t size, uint32_t offset);
// The bytes to read from a texture region in the destination format
// (one level's size times depth), or 0 after logging why not (no texture,
// id 0, a compressed texture, the mip, a zero size, a region past the
// level; the region's ends are computed in 64 bits).
uint64_t ValidateTextureReadback(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height, uint32_t z,
                                 uint32_t depth, TextureFormat destinationFormat);
// The format a texture's pixels are read as: its own, or for a render
// texture the texture format of its graphics format (the sRGB one in linear
// colour space when it reads as sRGB). kTexFormatNone for null.
TextureFormat GetReadbackTextureFormat(const Texture* texture);

// One GPU-to-CPU copy: its destination storage (inline up to 64 bytes), the
// description handed to the device and the device's readback record whose
// status it reports (1 in flight, 0 done, kStatusFailed). Main thread; the
// device fills the storage on its own schedule, so it must not be read before
// the status is 0, and a release while the copy is in flight waits for it.
class AsyncReadbackRequest
{
public:
    static constexpr uint32_t kInlineStorageSize = 64;
    static constexpr int32_t kStatusInFlight = 1;
    static constexpr int32_t kStatusDone = 0;
    static constexpr int32_t kStatusFailed = 0x7FFFFFFF;

    AsyncReadbackRequest();
    ~AsyncReadbackRequest();
    AsyncReadbackRequest(const AsyncReadbackRequest&) = delete;
    AsyncReadbackRequest& operator=(const AsyncReadbackRequest&) = delete;

    // Releases what the request held, then takes storage of the size (label
    // "AsyncReadback" with the flag, else "Default") and the device's
    // readback record. Storage that cannot be allocated leaves size 0.
    void Create(uint32_t size, bool flag);
    // Issue a copy; the status, kStatusFailed when refused (with the message).
    int32_t RequestBuffer(const AsyncReadbackBufferSource* buffer, uint32_t size, uint32_t offset);
    int32_t RequestTexture(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height, uint32_t z,
                           uint32_t depth, TextureFormat destinationFormat);
    // Advances the copy (with wait set, until it is done); no device call
    // without a readback record.
    int32_t Update(bool wait);
    int32_t GetStatus() const;
    // Waits for a copy in flight, deletes the readback record, frees the
    // storage and unlinks the request.
    void Release();

    const uint8_t* GetData() const { return m_Storage; }
    uint32_t GetStorageSize() const { return m_StorageSize; }
    MemLabelId GetStorageLabel() const { return m_StorageLabel; }
    bool UsesInlineStorage() const { return m_Storage == m_InlineStorage; }
    uint32_t GetLayerSize() const { return m_LayerSize; }
    const AsyncReadbackRequestDesc& GetDesc() const { return m_Desc; }
    GfxAsyncReadbackData* GetReadbackData() const { return m_ReadbackData; }
    // The request manager's lists hold requests through this node.
    ListNode<AsyncReadbackRequest>& GetListNode() { return m_ListNode; }

private:
    int32_t Issue(const AsyncReadbackRequestDesc& desc, uint32_t layerSize);

    ListNode<AsyncReadbackRequest> m_ListNode;
    GfxAsyncReadbackData* m_ReadbackData = nullptr;
    AsyncReadbackRequestDesc m_Desc;
    uint32_t m_LayerSize = 0;
    uint8_t* m_Storage = nullptr;
    MemLabelId m_StorageLabel = kMemAsyncReadback;
    uint32_t m_StorageSize = 0;
    alignas(16) uint8_t m_InlineStorage[kInlineStorageSize];
};

// Tests only: replaces the allocation of request storage (alignment 16);
// null restores the allocator.
using AsyncReadbackStorageAllocator = void* (*)(size_t size, MemLabelId label);

struct AsyncReadbackStorageServices
{
    AsyncReadbackStorageAllocator allocate = nullptr;
};
VELTO_SEAM(AsyncReadbackStorageServices, GetAsyncReadbackStorageServices, "(tests)")

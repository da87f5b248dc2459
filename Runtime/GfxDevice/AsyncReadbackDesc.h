#pragma once

#include <cstdint>

// What a GPU-to-CPU copy reads and where it writes, as handed to
// GfxDevice::RequestAsyncReadback. A buffer copy has kind 0 and graphics
// format 0 and reads width bytes from byte offset x; a texture copy reads a
// region (x, y, z, width, height, depth) of one mip level.
struct AsyncReadbackRequestDesc
{
    // The buffer's GPU buffer id or the texture's texture id.
    uint32_t sourceID = 0;
    void* destination = nullptr;
    // The graphics format the texture's pixels are written in.
    uint32_t graphicsFormat = 0;
    // 0 buffer, 1 2D, 2 3D, 3 cube, 4 2D array, 5 cube array.
    uint32_t kind = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t mip = 0;
};

// What a readback needs of a compute buffer; the compute buffer implements
// it.
class AsyncReadbackBufferSource
{
public:
    virtual uint32_t GetElementCount() const = 0;
    virtual uint32_t GetElementStride() const = 0;
    // 0 when the buffer has no GPU buffer.
    virtual uint32_t GetGpuBufferID() const = 0;

protected:
    ~AsyncReadbackBufferSource() = default;
};

enum AsyncReadbackKind : uint32_t
{
    kAsyncReadbackBuffer = 0,
    kAsyncReadbackTexture2D = 1,
    kAsyncReadbackTexture3D = 2,
    kAsyncReadbackCube = 3,
    kAsyncReadbackTexture2DArray = 4,
    kAsyncReadbackCubeArray = 5,
};

// Whether a device may start the copy: a source and a destination, kind and
// graphics format both zero or both set, no block-compressed format, the mip
// below the source's mip count and the region inside the level (its width
// and height shifted by the mip, at least 1; the depth shifted only for 3D
// textures). The sums are taken in 64 bits, so offsets near 2^32 do not
// wrap into the level. Logs nothing.
bool ValidateAsyncReadbackDesc(const AsyncReadbackRequestDesc& desc, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t sourceDepth,
                               uint32_t mipCount);

#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Usage bits of a graphics format (bit number = usage value).
enum GraphicsFormatUsage : uint32_t
{
    kUsageSample = 0,
    kUsageLinear = 1,
    kUsageRender = 3,
    kUsageLoadStore = 8,
    kUsageMSAA2x = 9,
    kUsageMSAA4x = 10,
    kUsageMSAA8x = 11,
};

// What the active device can do: one record, filled by the back end while the
// device is created and read without locks afterwards. This holds the fields
// the device base reads; the capabilities module completes the record.
struct GraphicsCaps
{
    GraphicsCaps();

    uint32_t shaderCaps = 0; // shader requirement bits the device meets
    int32_t activeTier = 2;
    bool usesOpenGLConventions = false;
    bool usesReverseZ = false;
    int32_t maxRenderTextureSize = 128;
    uint32_t formatCaps[kGraphicsFormatCount];
    int32_t defaultFormats[6] = {4, 8, 48, 92, 90, 141};
    uint32_t bufferCaps = 0; // bit 0: the back end keeps its own dynamic buffers
    // Per vertex format (Float .. SInt32): bit k-1 set when k components are
    // supported. Every count until the back end says otherwise.
    uint8_t vertexFormatDimensions[13] = {0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF};
    // 0x1 GPU skinning, 0x4 packed vertex channels can be skinned, 0x10
    // compute skinning, 0x40 GPU blend shapes.
    uint8_t skinningCaps = 0;

    // Whether the format has the usage bit. A format outside the table has none.
    bool IsFormatSupported(GraphicsFormat format, uint32_t usage) const;
};

GraphicsCaps& GetGraphicsCaps();

#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include "Runtime/Math/Color.h"

class GfxBuffer;

// The client-side objects that stand for back-end objects, and the payload
// records the client and the worker share. A client state record's address is
// the handle the client hands out; the worker stores the back end's state into
// it before any later command of the stream runs.

struct ClientBlendState
{
    GfxBlendState descriptor;
    const DeviceBlendState* backend = nullptr;
};

struct ClientDepthState
{
    GfxDepthState descriptor;
    const DeviceDepthState* backend = nullptr;
};

struct ClientStencilState
{
    GfxStencilState descriptor;
    const DeviceStencilState* backend = nullptr;
};

struct ClientRasterState
{
    GfxRasterState descriptor;
    const DeviceRasterState* backend = nullptr;
};

// Handles are the client records themselves; null stays null.
inline const ClientBlendState* ClientRecordOf(const DeviceBlendState* state)
{
    return reinterpret_cast<const ClientBlendState*>(state);
}
inline const ClientDepthState* ClientRecordOf(const DeviceDepthState* state)
{
    return reinterpret_cast<const ClientDepthState*>(state);
}
inline const ClientStencilState* ClientRecordOf(const DeviceStencilState* state)
{
    return reinterpret_cast<const ClientStencilState*>(state);
}
inline const ClientRasterState* ClientRecordOf(const DeviceRasterState* state)
{
    return reinterpret_cast<const ClientRasterState*>(state);
}
template <class Record> auto BackendStateOf(const Record* record) -> decltype(record->backend)
{
    return record != nullptr ? record->backend : nullptr;
}

// Clear's payload: flags, colour, depth, stencil (28 bytes).
struct ClearCommandRecord
{
    uint32_t flags;
    ColorRGBAf color;
    float depth;
    int32_t stencil;
};
static_assert(sizeof(ClearCommandRecord) == 28);

// What the client keeps per buffer it created (the buffer's client-data
// pointer): the memory of an open write, and its range.
struct BufferWriteRecord
{
    void* memory = nullptr;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// FinishRenderingFrame's payload: bit 0 of signal asks for the present
// signal; parameter -1 means FinishRendering.
struct FinishRenderingFrameRecord
{
    uint8_t signal;
    uint8_t padding[3];
    int32_t parameter;
    int32_t finishCount;
};
static_assert(sizeof(FinishRenderingFrameRecord) == 12);

// LinkObjectsByID's payload (24 bytes at 8-byte alignment).
struct LinkObjectsRecord
{
    uint32_t idA;
    uint32_t idB;
    uint32_t idC;
    uint32_t padding;
    uint64_t kind;
};
static_assert(sizeof(LinkObjectsRecord) == 24);

// UpdateBufferRanges' payload (32 bytes at 8-byte alignment); bit 0 of flags
// passes the caller's ranges by pointer.
struct UpdateBufferRangesRecord
{
    GfxBuffer* buffer;
    uint32_t flags;
    uint32_t count;
    uint64_t rangeStart;
    uint64_t rangeEnd;
};
static_assert(sizeof(UpdateBufferRangesRecord) == 32);
// The ranges the worker rebuilds from a copied block fit its stack area up to
// this count; more take a temporary block.
constexpr size_t kBufferRangeStackBytes = 2000;
constexpr int kBufferRangeStackCount = static_cast<int>(kBufferRangeStackBytes / 16);

constexpr int kGfxShaderStageCount = 6;

// SetShadersThreadable's payload (96 bytes at 8-byte alignment): the
// programs of the six stages, then their parameter blocks; each stage with a
// program follows with its values' size and the values.
struct ShaderStagesRecord
{
    GpuProgram* programs[kGfxShaderStageCount];
    GpuProgramParameters* parameters[kGfxShaderStageCount];
};
static_assert(sizeof(ShaderStagesRecord) == 96);

// UpdateConstantBuffer's payload (16 bytes at 8-byte alignment); size is 0
// without data, else the data block follows.
struct ConstantBufferUpdateRecord
{
    ConstantBufferHandle buffer;
    uint64_t size;
};
static_assert(sizeof(ConstantBufferUpdateRecord) == 16);

// UploadBuffer's payload (16 bytes at 8-byte alignment); with data the
// buffer's whole size follows as a data block (by pointer with flags bit 0).
struct UploadBufferRecord
{
    GfxBuffer* buffer;
    uint32_t flags;
    uint32_t hasData;
};
static_assert(sizeof(UploadBufferRecord) == 16);

// DrawBuffers' payload (32 bytes at 8-byte alignment), followed by the
// streams (16 bytes each, at 8-byte alignment) and the draw ranges (32 bytes
// each).
struct DrawBuffersRecord
{
    GfxBuffer* indexBuffer;
    uint32_t indexStride;
    uint32_t streamCount;
    uint32_t rangeCount;
    uint32_t padding;
    VertexDeclaration* vertexDecl;
};
static_assert(sizeof(DrawBuffersRecord) == 32);

// SkinWithTransformFeedback's payload (48 bytes at 8-byte alignment),
// followed by the input streams (16 bytes each, at 8-byte alignment).
struct SkinWithTransformFeedbackRecord
{
    uint32_t streamCount;
    uint32_t padding0;
    GPUSkinPoseBuffer* poseBuffer;
    GfxBuffer* source;
    uint32_t firstVertex;
    uint32_t bonesPerVertex;
    GfxBuffer* destination;
    uint32_t flags;
    uint8_t runNow;
    uint8_t padding1[3];
};
static_assert(sizeof(SkinWithTransformFeedbackRecord) == 48);

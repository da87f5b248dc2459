#pragma once

#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

// The resource lists of a compute kernel as the device operations read and
// fill them (ResolveComputeProgramResources, SetComputeUniform). Names are
// property name ids, -1 when none.

// One named binding of a kernel.
struct ComputeShaderResource
{
    int32_t name = -1;
    int32_t generatedName = -1;
    int32_t bindPoint = -1;
    int32_t samplerBindPoint = -1;
    // Filled only by the device: for buffers the counter's binding point and
    // byte offset.
    int32_t auxBinding[2] = {-1, -1};
    int32_t texDimension = -1;
};

// A sampler state the kernel declares instead of taking it from a texture.
struct ComputeShaderBuiltinSampler
{
    uint32_t sampler = 0;
    int32_t bindPoint = 0;
};

// One member of a constant buffer (type 1 and 4 signed, 5 unsigned integers,
// others floats; arraySize 0 for a plain member).
struct ComputeShaderParam
{
    int32_t name = -1;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;
};

struct ComputeShaderCB
{
    int32_t name = -1;
    int32_t byteSize = 0;
    dynamic_array<ComputeShaderParam> params{kMemDynamicArray};
};

struct ComputeShaderKernel
{
    int32_t name = -1;
    dynamic_array<ComputeShaderResource> cbs{kMemDynamicArray};
    dynamic_array<ComputeShaderResource> textures{kMemDynamicArray};
    dynamic_array<ComputeShaderBuiltinSampler> builtinSamplers{kMemDynamicArray};
    // Storage buffers (with their counters in auxBinding).
    dynamic_array<ComputeShaderResource> inBuffers{kMemDynamicArray};
    // Random-write outputs: images (bindPoint with bit 31 set) and buffers.
    dynamic_array<ComputeShaderResource> outBuffers{kMemDynamicArray};
    dynamic_array<uint8_t> code{kMemDynamicArray};
    uint32_t threadGroupSize[3] = {0, 0, 0};
};

// The constant buffers the kernels of one compiled form share.
struct ComputeShaderConstantBuffers : dynamic_array<ComputeShaderCB>
{
    ComputeShaderConstantBuffers() : dynamic_array<ComputeShaderCB>(kMemDynamicArray) {}
};

// A loose uniform of a compute program. Base types: 0 float, 1 int, 2 bool,
// 5 unsigned.
struct ComputeShaderUniform
{
    int32_t name = -1;
    int32_t baseType = 0;
    int32_t location = -1;
    int32_t arraySize = 0;
    int32_t rows = 1;
    int32_t columns = 1;
};

struct ComputeShaderUniforms : dynamic_array<ComputeShaderUniform>
{
    ComputeShaderUniforms() : dynamic_array<ComputeShaderUniform>(kMemDynamicArray) {}
};

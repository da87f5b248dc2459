#pragma once

#include <cstdint>
#include <vector>

#include "Host/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Seam.h"

class GfxDeviceMetal;
class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;
class VertexDeclaration;

// The Metal device's state keys and the objects made from them: blend,
// depth, stencil and raster descriptions interned as state objects, the
// depth-stencil state of a depth/stencil pair, and the render pipeline of a
// pipeline key. Every key is plain bytes, zero-filled before it is written.

// The fragment remap key meaning "no remapping".
constexpr uint64_t kMetalNoFragmentRemap = 0x6930325057478231ull;

namespace metal
{
struct PipeKey
{
    GpuProgram* vertexProgram;
    GpuProgram* fragmentProgram;
    VertexDeclaration* vertexDeclaration;
    const DeviceBlendState* blendState;
    uint64_t fragmentRemapKey;
    uint16_t passFormatId;
    uint16_t firstVertexBufferIndex;
    uint8_t tessellation;
    // The low byte of each stream's stride; 255 for streams the draw lacks.
    uint8_t streamStrides[4];
    uint8_t padding[7];
};
static_assert(sizeof(PipeKey) == 56);
} // namespace metal

// A compute pipeline: the kernel, and for kernels with a stage input the
// vertex program, declaration, index type (0 none, 2 16-bit, 4 32-bit), first
// stage-input buffer index and four stream strides (255 absent).
struct ComputePipelineKey
{
    mtl::Function* kernel;
    GpuProgram* vertexProgram;
    VertexDeclaration* vertexDeclaration;
    int32_t indexType;
    uint16_t firstBufferIndex;
    uint8_t streamStrides[4];
    uint8_t padding[2];
};
static_assert(sizeof(ComputePipelineKey) == 40);

struct MetalDepthStencilKey
{
    const DeviceDepthState* depthState;
    const DeviceStencilState* stencilState;
    uint8_t invertProjection;
    uint8_t hasDepth;
    uint8_t hasStencil;
    uint8_t padding[5];
};
static_assert(sizeof(MetalDepthStencilKey) == 24);

// A pass's attachment formats (compared bytewise): eight colour formats (0
// unused), the depth and stencil formats, the sample count of colour 0 and
// the colour attachment count.
#pragma pack(push, 1)
struct MetalPassFormatKey
{
    uint16_t colorFormats[8];
    uint16_t depthFormat;
    uint16_t stencilFormat;
    uint8_t sampleCount;
    uint8_t colorCount;
};
#pragma pack(pop)
static_assert(sizeof(MetalPassFormatKey) == 22);

// The conversion tables (engine value in, Metal value out; values outside a
// table give its first entry).
mtl::BlendFactor GetMetalBlendFactor(int factor);
mtl::BlendOperation GetMetalBlendOperation(int operation);
// Reversed for reverse Z: less becomes greater and so on.
mtl::CompareFunction GetMetalDepthCompareFunction(int function);
mtl::CompareFunction GetMetalStencilCompareFunction(int function);
mtl::StencilOperation GetMetalStencilOperation(int operation);
mtl::CullMode GetMetalCullMode(int cullMode);

// The four render-state caches: each distinct description is copied once
// and the copy is the state object (equal states have equal addresses).
class MetalRenderStateCaches
{
public:
    MetalRenderStateCaches() = default;
    ~MetalRenderStateCaches();
    MetalRenderStateCaches(const MetalRenderStateCaches&) = delete;
    MetalRenderStateCaches& operator=(const MetalRenderStateCaches&) = delete;

    const DeviceBlendState* Blend(const GfxBlendState& state);
    const DeviceDepthState* Depth(const GfxDepthState& state);
    const DeviceStencilState* Stencil(const GfxStencilState& state);
    const DeviceRasterState* Raster(const GfxRasterState& state);
    // Frees every state object and empties the caches.
    void Clear();

private:
    static constexpr auto kReadLocked = GfxDoubleCacheConcurrencyPolicy::ReadLockedGet;
    template <class Key> using Cache = GfxDoubleCache<Key, void*, GfxGenericHash<Key>, MemCmpEqualTo<Key>, kReadLocked>;
    template <class Object, class Description> const Object* Intern(Cache<Description>& cache, const Description& description);

    Cache<GfxBlendState> m_Blend;
    Cache<GfxDepthState> m_Depth;
    Cache<GfxStencilState> m_Stencil;
    Cache<GfxRasterState> m_Raster;
    Mutex m_CreatedMutex;
    std::vector<void*> m_Created;
};

// What a tessellated draw needs of its post-tessellation vertex program.
struct MetalTessellationInfo
{
    mtl::Function* patchKernel = nullptr;
    int64_t controlPointsPerPatch = 0;
    uint64_t factorStepFunction = 0;
    // 0 none, 1 triangles, 2 quads.
    uint64_t patchType = 0;
    uint32_t controlPointStride = 0;
    uint32_t patchStride = 0;
    int32_t patchesPerThreadGroup = 0;
    // Where the kernel's own buffers start (0: the draw's default).
    uint32_t bufferBase = 0;
    // The pipeline's tessellation settings (partition mode and output
    // winding as the platform numbers them).
    uint32_t partitionMode = 0;
    uint32_t winding = 0;
    int32_t maxFactor = 0;
};

// What pipeline creation needs of the GPU programs. Each null entry has the
// fallback stated beside it.
struct MetalGpuProgramServices
{
    // The program's function for the fragment remap key (vertex programs
    // are asked with kMetalNoFragmentRemap), handed over with one reference
    // that the caller releases. Null: none, and no pipeline is made.
    mtl::Function* (*function)(GpuProgram* program, uint64_t remapKey) = nullptr;
    // The program's name. Null: no name.
    const char* (*name)(GpuProgram* program) = nullptr;
    // Fills the pipeline's vertex layout for the key (from the declaration
    // and the vertex program's channels). Null: no vertex inputs.
    void (*fillVertexDescriptor)(const metal::PipeKey& key, mtl::VertexDescriptor& descriptor) = nullptr;
    // The vertex program's pipeline for the key, made by `create` on a miss
    // and kept (a null result too) in the program's own cache. Null: `create`
    // is asked every time.
    mtl::RenderPipelineState* (*cachedPipeline)(GpuProgram* vertexProgram, const metal::PipeKey& key,
                                                mtl::RenderPipelineState* (*create)(const metal::PipeKey&)) = nullptr;
    // Registers each constant buffer of the parameters with the device's
    // constant-buffer state for the stage (1 vertex, 2 fragment). Null: none.
    void (*registerConstantBuffers)(GfxDeviceMetal& device, GpuProgramParameters* parameters, int stage) = nullptr;
    // Applies a written values block of the parameters for the program's
    // stage. Null: the values are dropped.
    void (*applyValues)(GfxDeviceMetal& device, GpuProgram* program, GpuProgramParameters* parameters, const uint8_t* values) = nullptr;
    // Writes the sheet's values for the parameters and applies them. Null:
    // nothing is applied.
    void (*applyProperties)(GfxDeviceMetal& device, GpuProgram* program, GpuProgramParameters* parameters,
                            const ShaderPropertySheet* sheet) = nullptr;
    // The per-draw matrix slot (0 object-to-world, 1 world-to-object, 2 view,
    // 3 inverse view, 4 projection, 5 view-projection) of the parameters: its
    // byte offset (-1 unused) and the key of its constant buffer. Null: unused.
    int32_t (*builtinMatrix)(GpuProgramParameters* parameters, int slot, uint64_t* bufferKey) = nullptr;
    // Where the vertex streams of the program's draws start: its buffers
    // plus its constant buffers. Null: 0.
    uint16_t (*firstVertexBufferIndex)(GpuProgramParameters* parameters) = nullptr;
    // Whether the vertex program is a post-tessellation program. Null: no.
    bool (*isTessellated)(GpuProgram* vertexProgram) = nullptr;
    // The tessellation properties of a post-tessellation vertex program.
    // Null (or false): the tessellated draw is skipped.
    bool (*tessellationInfo)(GpuProgram* vertexProgram, MetalTessellationInfo* info) = nullptr;
    // Names a program that has a stage (its pipelines' label; with function
    // labels, its patch kernel's label too). Null: programs keep no names.
    void (*setName)(GpuProgram* program, const char* name) = nullptr;
    // The property name id of a name (the ids constant buffers are keyed
    // by). Null: 0, no buffer is known by name.
    uint32_t (*propertyNameId)(const char* name) = nullptr;
    // The built-in clear programs ("Hidden/InternalClearMetal": position by
    // object-to-world and view-projection, the vertex colour) with their
    // parameters; false when they cannot be made. Null: a clear inside a
    // pass ends the pass and clears by load actions.
    bool (*makeClearPrograms)(GpuProgram** vertex, GpuProgram** fragment, GpuProgramParameters** vertexParameters,
                              GpuProgramParameters** fragmentParameters) = nullptr;
    // Destroys what makeClearPrograms made. Null: they are left alone.
    void (*destroyClearPrograms)(GpuProgram* vertex, GpuProgram* fragment, GpuProgramParameters* vertexParameters,
                                 GpuProgramParameters* fragmentParameters) = nullptr;
};
VELTO_SEAM(MetalGpuProgramServices, GetMetalGpuProgramServices, "")

// A new depth-stencil state for the key (swapping the faces when the OS
// needs it and the projection is inverted), labelled "DepthState".
mtl::Ref<mtl::DepthStencilState> CreateMetalDepthStencilState(mtl::Device& device, const MetalDepthStencilKey& key,
                                                              bool swapFrontBackStencil);
// A new render pipeline for the key and its pass formats; null (with
// "Metal: Error creating pipeline state (%s): %s\n%s" printed when the
// device refuses) without both programs or functions.
mtl::Ref<mtl::RenderPipelineState> CreateMetalRenderPipelineState(mtl::Device& device, const metal::PipeKey& key,
                                                                  const MetalPassFormatKey& pass);

/*
 * Translates engine render state into Metal objects in two steps. The caches first turn a blend,
 * depth, stencil or raster description into one shared object, whose address then stands for the
 * state inside a depth-stencil or pipeline key. The two create functions later read the
 * description back through that pointer, run its numbers through the tables and hand a filled
 * descriptor to the device. They keep no results themselves, so calling twice with one key makes
 * two Metal objects. Keys hold bare pointers into the caches, so no key may be used after Clear.
 */
#include "Runtime/GfxDevice/Metal/MetalRenderStates.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/Metal/MetalPixelFormats.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
template <size_t N> uint32_t FromTable(const uint32_t (&table)[N], int value)
{
    // The sign test comes before the cast, since -1 as size_t would be a huge index. With the 11
    // blend factors, 10 reads the last entry, while 11 and -1 both read entry 0.
    return value >= 0 && static_cast<size_t>(value) < N ? table[value] : table[0];
}

// True for an entry that writes the source colour unchanged to all four channels. Pipeline
// creation leaves such an attachment at the descriptor's defaults, so opaque output never reaches
// the blendable-format check.
bool IsDefaultBlendEntry(const GfxBlendTargetState& entry)
{
    return entry.writeMask == 15 && entry.srcBlend == 1 && entry.dstBlend == 0 && entry.srcBlendAlpha == 1 && entry.dstBlendAlpha == 0 &&
           entry.blendOp == 0 && entry.blendOpAlpha == 0;
}

// The stencil descriptor of one face, or none when its compare is 0.
bool StencilFace(const GfxStencilState& state, bool front, mtl::StencilDescriptor& out)
{
    // The compare function alone decides whether a face exists. With 0 the function leaves `out`
    // untouched, and its operations and masks are ignored.
    const uint8_t compare = front ? state.stencilFuncFront : state.stencilFuncBack;
    if (compare == 0)
        return false;
    out.stencilCompareFunction = GetMetalStencilCompareFunction(compare);
    out.stencilFailureOperation = GetMetalStencilOperation(front ? state.stencilFailOpFront : state.stencilFailOpBack);
    out.depthFailureOperation = GetMetalStencilOperation(front ? state.stencilZFailOpFront : state.stencilZFailOpBack);
    out.depthStencilPassOperation = GetMetalStencilOperation(front ? state.stencilPassOpFront : state.stencilPassOpBack);
    // The description has a single pair of masks, so both faces get the same ones.
    out.readMask = state.readMask;
    out.writeMask = state.writeMask;
    return true;
}
} // namespace

mtl::BlendFactor GetMetalBlendFactor(int factor)
{
    // The two sides number the factors differently, so a plain cast would pick wrong ones: engine
    // factor 2 becomes 6, and 10 becomes 5.
    static const uint32_t kTable[] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    return static_cast<mtl::BlendFactor>(FromTable(kTable, factor));
}

mtl::BlendOperation GetMetalBlendOperation(int operation)
{
    // The numbers agree on both sides; the table is here for the range check, which turns 5 and
    // above into 0.
    static const uint32_t kTable[] = {0, 1, 2, 3, 4};
    return static_cast<mtl::BlendOperation>(FromTable(kTable, operation));
}

mtl::CompareFunction GetMetalDepthCompareFunction(int function)
{
    // Ordering tests are mirrored and the others are not: 2 gives 4 (greater) here but 1 (less) in
    // the stencil table, while equality (3) gives 2 in both. Entry 0 gives 7, the same result as
    // entry 8.
    static const uint32_t kTable[] = {7, 0, 4, 2, 6, 1, 5, 3, 7};
    return static_cast<mtl::CompareFunction>(FromTable(kTable, function));
}

mtl::CompareFunction GetMetalStencilCompareFunction(int function)
{
    // Stencil values are not depths, so the order is kept: from 1 upwards each entry is the engine
    // value minus one.
    static const uint32_t kTable[] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
    return static_cast<mtl::CompareFunction>(FromTable(kTable, function));
}

mtl::StencilOperation GetMetalStencilOperation(int operation)
{
    static const uint32_t kTable[] = {0, 1, 2, 3, 4, 5, 6, 7};
    return static_cast<mtl::StencilOperation>(FromTable(kTable, operation));
}

mtl::CullMode GetMetalCullMode(int cullMode)
{
    static const uint32_t kTable[] = {0, 1, 2};
    return static_cast<mtl::CullMode>(FromTable(kTable, cullMode));
}

MetalRenderStateCaches::~MetalRenderStateCaches()
{
    Clear();
}

// Looks the description up by its bytes and, on a miss, makes the object that holds the copy. The
// cache stores only an untyped pointer, so each cache must always be used with the same Object
// type, as the four wrappers below do.
template <class Object, class Description>
const Object* MetalRenderStateCaches::Intern(Cache<Description>& cache, const Description& description)
{
    Description key;
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    // This copies padding bytes along with the fields, so callers must zero-fill a description
    // before setting it. Otherwise two descriptions with equal fields could be interned as two
    // objects.
    std::memcpy(static_cast<void*>(&key), &description, sizeof(key));
    void* state = cache.GetWith(key,
                                [this](const Description& k) -> void*
                                {
                                    void* memory = AllocateMemory(sizeof(Object), alignof(Object), kMemGfxDevice, kAllocateOptionNone,
                                                                  __FILE__, __LINE__);
                                    Object* object = new (memory) Object();
                                    object->sourceState = k;
                                    // One list serves all four caches, so it needs a lock of its
                                    // own: misses in two different caches may append at the same
                                    // time.
                                    Mutex::AutoUnlock lock(m_CreatedMutex);
                                    m_Created.push_back(object);
                                    return object;
                                });
    return static_cast<const Object*>(state);
}

const DeviceBlendState* MetalRenderStateCaches::Blend(const GfxBlendState& state)
{
    return Intern<DeviceBlendState>(m_Blend, state);
}

const DeviceDepthState* MetalRenderStateCaches::Depth(const GfxDepthState& state)
{
    return Intern<DeviceDepthState>(m_Depth, state);
}

const DeviceStencilState* MetalRenderStateCaches::Stencil(const GfxStencilState& state)
{
    return Intern<DeviceStencilState>(m_Stencil, state);
}

const DeviceRasterState* MetalRenderStateCaches::Raster(const GfxRasterState& state)
{
    return Intern<DeviceRasterState>(m_Raster, state);
}

void MetalRenderStateCaches::Clear()
{
    // The caches are emptied before the objects are freed, so that a lookup cannot find a freed
    // address. Pointers handed out earlier dangle from here on.
    m_Blend.Clear();
    m_Depth.Clear();
    m_Stencil.Clear();
    m_Raster.Clear();
    Mutex::AutoUnlock lock(m_CreatedMutex);
    // Every state object is a trivially destructible description copy.
    for (void* object : m_Created)
        FreeMemory(object, kMemGfxDevice);
    m_Created.clear();
}

mtl::Ref<mtl::DepthStencilState> CreateMetalDepthStencilState(mtl::Device& device, const MetalDepthStencilKey& key,
                                                              bool swapFrontBackStencil)
{
    mtl::DepthStencilDescriptor descriptor;
    mtl::StencilDescriptor front;
    mtl::StencilDescriptor back;
    bool hasFront = false;
    bool hasBack = false;
    if (key.stencilState != nullptr && key.hasStencil)
    {
        hasFront = StencilFace(key.stencilState->sourceState, true, front);
        hasBack = StencilFace(key.stencilState->sourceState, false, back);
    }
    // Without a depth state the zero description is used: compare function 0 maps to 7 and depth
    // writes stay off.
    const GfxDepthState depth = key.depthState != nullptr ? key.depthState->sourceState : GfxDepthState{0, 0};
    descriptor.depthCompareFunction = GetMetalDepthCompareFunction(depth.depthFunc);
    descriptor.depthWriteEnabled = key.hasDepth != 0 && depth.depthWrite != 0;
    // The descriptors and their flags must be swapped together, since each flag says whether its
    // descriptor was filled. If only the back face has a compare function, the swap makes it the
    // front face and leaves the back one at its defaults.
    if (swapFrontBackStencil && key.invertProjection)
    {
        std::swap(front, back);
        std::swap(hasFront, hasBack);
    }
    // A face without a descriptor (nil) passes every fragment.
    descriptor.frontFaceStencil = hasFront ? front : mtl::StencilDescriptor();
    descriptor.backFaceStencil = hasBack ? back : mtl::StencilDescriptor();
    descriptor.stencilEnabled = hasFront || hasBack;
    mtl::Ref<mtl::DepthStencilState> state = device.newDepthStencilState(descriptor);
    if (state)
        state->setLabel("DepthState");
    return state;
}

mtl::Ref<mtl::RenderPipelineState> CreateMetalRenderPipelineState(mtl::Device& device, const metal::PipeKey& key,
                                                                  const MetalPassFormatKey& pass)
{
    if (key.vertexProgram == nullptr || key.fragmentProgram == nullptr)
        return nullptr;
    const MetalGpuProgramServices& programs = GetMetalGpuProgramServices();
    if (programs.function == nullptr)
        return nullptr;
    mtl::RenderPipelineDescriptor descriptor;
    descriptor.depthAttachmentPixelFormat = static_cast<mtl::PixelFormat>(pass.depthFormat);
    descriptor.stencilAttachmentPixelFormat = static_cast<mtl::PixelFormat>(pass.stencilFormat);
    descriptor.sampleCount = pass.sampleCount;
    const GfxBlendState* blend = key.blendState != nullptr ? &key.blendState->sourceState : nullptr;
    // Coverage from alpha needs several samples per pixel, so a single-sampled pass ignores the
    // blend state's request.
    descriptor.alphaToCoverageEnabled = pass.sampleCount >= 2 && blend != nullptr && blend->alphaToMask != 0;
    for (int i = 0; i < pass.colorCount && i < 8; ++i)
    {
        mtl::RenderPipelineColorAttachment& attachment = descriptor.colorAttachments[static_cast<size_t>(i)];
        const mtl::PixelFormat format = static_cast<mtl::PixelFormat>(pass.colorFormats[i]);
        // The format is set before any of the early exits, because the pipeline must match the
        // pass even where nothing blends.
        attachment.pixelFormat = format;
        if (format == mtl::PixelFormat::Invalid || blend == nullptr)
            continue;
        // Without separate blending, entry 0 applies to every attachment; with it, attachment 2
        // reads entry 2.
        const GfxBlendTargetState& entry = blend->renderTargets[blend->separateMRTBlend != 0 ? i : 0];
        if (IsDefaultBlendEntry(entry))
            continue;
        if (!IsBlendableFormat(format))
        {
            PrintConsole("Metal: Blending not supported for format %d\n", static_cast<int>(format));
            continue;
        }
        attachment.blendingEnabled = true;
        attachment.rgbBlendOperation = GetMetalBlendOperation(entry.blendOp);
        attachment.alphaBlendOperation = GetMetalBlendOperation(entry.blendOpAlpha);
        attachment.sourceRGBBlendFactor = GetMetalBlendFactor(entry.srcBlend);
        attachment.sourceAlphaBlendFactor = GetMetalBlendFactor(entry.srcBlendAlpha);
        attachment.destinationRGBBlendFactor = GetMetalBlendFactor(entry.dstBlend);
        attachment.destinationAlphaBlendFactor = GetMetalBlendFactor(entry.dstBlendAlpha);
        attachment.writeMask = entry.writeMask;
    }
    // The service hands over one reference for each function. Adopt takes it without adding
    // another, so the descriptor releases it on every return path below.
    descriptor.vertexFunction = mtl::Ref<mtl::Function>::Adopt(programs.function(key.vertexProgram, kMetalNoFragmentRemap));
    descriptor.fragmentFunction = mtl::Ref<mtl::Function>::Adopt(programs.function(key.fragmentProgram, key.fragmentRemapKey));
    if (!descriptor.vertexFunction || !descriptor.fragmentFunction)
        return nullptr;
    const char* fragmentName = programs.name != nullptr ? programs.name(key.fragmentProgram) : nullptr;
    if (fragmentName != nullptr)
        descriptor.label = fragmentName;
    if (programs.fillVertexDescriptor != nullptr)
        programs.fillVertexDescriptor(key, descriptor.vertexDescriptor);
    MetalTessellationInfo tessellation;
    // If the service or its answer is missing, the tessellation fields keep the descriptor's
    // defaults and creation still goes on.
    if (key.tessellation != 0 && programs.tessellationInfo != nullptr && programs.tessellationInfo(key.vertexProgram, &tessellation))
    {
        // The masks keep the casts within the low bits: a partition mode of 5 becomes 1, and a
        // winding of 3 becomes 1.
        descriptor.tessellationPartitionMode = static_cast<mtl::TessellationPartitionMode>(tessellation.partitionMode & 3);
        descriptor.tessellationOutputWindingOrder = static_cast<mtl::Winding>(tessellation.winding & 1);
        // The devices this runs on tessellate up to 16.
        descriptor.maxTessellationFactor = static_cast<uint32_t>(std::clamp(tessellation.maxFactor, 0, 16));
        descriptor.tessellationFactorScaleEnabled = false;
        descriptor.tessellationFactorFormat = mtl::TessellationFactorFormat::Half;
        descriptor.tessellationControlPointIndexType = mtl::TessellationControlPointIndexType::None;
        descriptor.tessellationFactorStepFunction = static_cast<mtl::TessellationFactorStepFunction>(tessellation.factorStepFunction & 3);
    }
    std::string error;
    mtl::Ref<mtl::RenderPipelineState> state = device.newRenderPipelineState(descriptor, &error);
    if (!state)
    {
        const char* vertexName = programs.name != nullptr ? programs.name(key.vertexProgram) : nullptr;
        char message[1024];
        std::snprintf(message, sizeof(message), "Metal: Error creating pipeline state (%s): %s\n%s",
                      vertexName != nullptr ? vertexName : "", error.c_str(), "");
        // The text is passed as an argument and not as the format, so a percent sign in the
        // device's error is printed as it stands. Messages longer than the 1024-byte buffer are
        // cut off.
        PrintConsole("%s", message);
    }
    return state;
}

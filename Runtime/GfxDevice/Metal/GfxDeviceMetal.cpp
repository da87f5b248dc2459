/*
 * Implements the Metal graphics device: it turns engine render state, target set-ups and draws
 * into work on Metal encoders, and runs the frame from begin to present. The setters mostly store
 * values and raise dirty flags; ApplyPipelineAndState later sends what changed to the open render
 * encoder. Passes open lazily: a change of targets ends the current pass and records a new set-up
 * in m_Setup, and BeginRenderEncoding builds the real pass from it when a clear or
 * EnsureRenderEncoding asks for one. FinishRendering ends the last pass, hands the frame to the
 * shell for presenting, submits it and starts the next one on the back buffer. The base class
 * holds the state and encoding; the derived class adds frame timing, clears and the present step,
 * and is the one device that the static pointer names.
 */
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/MetalCaps.h"
#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Set by the GfxDeviceMetal constructor and cleared by its destructor. Functions without a device
// argument, such as CreatePipelineForCache, find the device through it, so they must accept null.
GfxDeviceMetal* s_MetalDevice = nullptr;

// Minimum size given to both scratch buffers: 4 * 1024 * 1024 bytes, or 4 MiB.
constexpr uint32_t kScratchMinimumSize = 4194304;
// 64 * 1024 * 1024 bytes, or 64 MiB, set as the heap size of the heap-backed scratch buffer only.
constexpr uint32_t kHeapScratchSize = 67108864;
// Surface flag: the texture's mipmaps are generated after each pass.
constexpr uint32_t kSurfaceAutoGenerateMips = 0x80;
// Given to the throttle and reported to the engine as m_FramesInFlight; both must stay the same
// number.
constexpr int kFramesInFlight = 4;

// A proxy is resolved to its real surface before the cast. The cast is unchecked, so only Metal
// surfaces may come in. Set-up slots can be empty, which is why callers test the result for null
// before reading it.
RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(ResolveRenderSurfaceProxy(surface));
}

const MetalCapsSection& MetalCaps()
{
    return GetGraphicsCaps().metal;
}

// The Metal store action of an engine store action.
mtl::StoreAction GetMetalStoreAction(int action, uint32_t usageHints, mtl::StorageMode storage, bool hasResolve, bool forceResolve)
{
    const bool storeAndResolve = MetalCaps().hasStoreAndMultisampleResolve;
    // With this hint and no combined store-and-resolve, BeginRenderEncoding draws straight into
    // the resolve texture. That texture then holds the only copy of the image, so even a "don't
    // care" action has to become a store.
    if ((usageHints & kMetalSurfaceSingleSampleHint) != 0 && !storeAndResolve)
        action = kStoreActionStore;
    // With a resolve texture the resolve happens in every case below; the only open question is
    // whether the samples are kept as well.
    if (hasResolve)
    {
        // Memoryless textures have no backing memory to store samples into, so resolving is all
        // that can be done with them.
        if (storage == mtl::StorageMode::Memoryless || action == kStoreActionDontCare)
            return mtl::StoreAction::MultisampleResolve;
        // Example: a store action with a resolve texture gives StoreAndMultisampleResolve where
        // the device has it, and otherwise MultisampleResolve, which drops the samples. A plain
        // resolve action without forceResolve falls through to the last return and resolves only.
        if (forceResolve || action == kStoreActionStore || action == kStoreActionStoreAndResolve)
            return storeAndResolve ? mtl::StoreAction::StoreAndMultisampleResolve : mtl::StoreAction::MultisampleResolve;
        return mtl::StoreAction::MultisampleResolve;
    }
    // Without a resolve texture there is nothing to resolve into, so the resolving actions fall
    // back to a store and the image is not lost.
    if (action == kStoreActionStore || action == kStoreActionResolve || action == kStoreActionStoreAndResolve)
        return mtl::StoreAction::Store;
    return mtl::StoreAction::DontCare;
}

// Values other than "don't care" and "clear" become Load, so an unexpected action keeps the old
// contents rather than dropping them.
mtl::LoadAction MetalLoadAction(int action)
{
    if (action == kLoadActionDontCare)
        return mtl::LoadAction::DontCare;
    return action == kLoadActionClear ? mtl::LoadAction::Clear : mtl::LoadAction::Load;
}

// Level and slice of an attachment for the set-up's selection.
template <class Attachment>
void SetAttachmentLevelAndSlice(Attachment& attachment, const RenderSurfaceBase& surface, const RenderTargetSetup& setup)
{
    const mtl::Texture* texture = attachment.texture.get();
    const int levels = texture != nullptr ? static_cast<int>(texture->mipmapLevelCount()) : 1;
    // The mip level is cut to the levels the texture really has: level 5 of a texture with 4
    // levels gives 3, and -1 gives 0. Callers need not check the selection first.
    attachment.level = texture != nullptr ? static_cast<uint32_t>(std::clamp(setup.mipLevel, 0, levels - 1)) : 0;
    attachment.slice = 0;
    const int slice = std::max(setup.depthSlice, 0);
    switch (surface.dimension)
    {
    case kTexDimCube:
        // A face of -1, which the back-buffer set-ups use for "no face", becomes face 0 here.
        attachment.slice = static_cast<uint32_t>(std::clamp(setup.cubemapFace, 0, 5));
        break;
    case kTexDim2DArray:
    case kTexDimCubeArray:
        attachment.slice = static_cast<uint32_t>(slice);
        break;
    default:
        break;
    }
    // Only colour attachments get a depth plane, hence the compile-time test: the template is also
    // used with the depth-stencil attachment type. For a 3D texture the slice selects the plane
    // and attachment.slice stays 0.
    if constexpr (std::is_same_v<Attachment, mtl::RenderPassColorAttachment>)
    {
        attachment.depthPlane = surface.dimension == kTexDim3D ? static_cast<uint32_t>(slice) : 0;
    }
}
} // namespace

// The order of the body matters. The scratch buffers come first because the constant-buffer state
// takes a pointer to one of them, and InvalidateState may run only once m_ConstantBuffers exists,
// since it dereferences it. The capabilities must already be filled in, because MetalCaps() is
// read here.
GfxDeviceMetalBase::GfxDeviceMetalBase(MemLabelId label, mtl::Device* device, mtl::CommandQueue* queue)
    : NullGfxDevice(label), m_Device(mtl::Ref<mtl::Device>::Retain(device)), m_Context(queue), m_Throttle(kFramesInFlight),
      m_AsyncDataPool(label, "AsyncDataPool", 16, 256, 16)
{
    m_Renderer = kGfxRendererMetal;
    m_FramesInFlight = kFramesInFlight;
    m_DepthBias = m_SlopeDepthBias = 0.0f;
    m_ProjectionFlipped = false;
    m_StateDirty = true;
    m_DefaultDepthSetting = 2;
    // Record 0 is the colour back buffer and record 1 the depth one. They are members of the
    // device, so their addresses stay fixed for its lifetime, and code can tell a back-buffer
    // target by comparing pointers.
    for (int i = 0; i < 2; ++i)
    {
        RenderSurfaceMetal& record = m_BackBufferRecords[i];
        record.samples = 1;
        record.mipCount = 1;
        record.dimension = kTexDim2D;
        record.isColor = i == 0;
        record.isBackBuffer = true;
    }
    m_BackBufferColor = &m_BackBufferRecords[0];
    m_BackBufferDepth = &m_BackBufferRecords[1];

    // Both scratch buffers share this context and so the same retired list, which
    // ResetFrameScratch and the destructor release.
    const MetalScratchContext scratch{device, MetalCaps().osAndFamilyFlag, &m_RetiredScratch, nullptr};
    m_GeneralScratch = std::make_unique<MetalScratchBuffer>(scratch, 0, kScratchMinimumSize, 16, 4);
    m_ConstantBuffers = std::make_unique<MetalConstantBufferState>(m_GeneralScratch.get());
    // Ties the constant-buffer blocks to submission: the context calls back into the device, and
    // the blocks being filled are closed. The destructor removes this callback before it destroys
    // m_ConstantBuffers.
    m_Context.SetSubmitCallback([](void* device) { static_cast<GfxDeviceMetalBase*>(device)->m_ConstantBuffers->CloseBlocks(); },
                                this);
    m_HeapScratch = std::make_unique<MetalScratchBuffer>(scratch, MetalScratchBuffer::kHeapKind, kScratchMinimumSize, 1, 4);
    m_HeapScratch->SetHeapSize(kHeapScratchSize);

    m_Setup.color[0] = m_BackBufferColor;
    m_Setup.depth = m_BackBufferDepth;
    m_Setup.colorCount = 1;
    m_Setup.cubemapFace = -1;
    m_RenderStates = std::make_unique<MetalRenderStateCaches>();
    m_TextureState =
        std::make_unique<MetalTextureState>(device, &GetTextureResourceMap(), MetalCaps().isNVidiaGPU, MetalCaps().hasTextureViews);
    m_PassFormats.reserve(16);
    ClearRandomWriteTargets();
    InvalidateState();
    ResetFrameStats();
    m_StereoState.Initialize(&m_StereoImpl, this);
    // Another queue means other encoders, which know nothing of what was sent before. Forgetting
    // the cached state makes the next draw send all of it again.
    m_Context.SetQueueChangedCallback([](void* self) { static_cast<GfxDeviceMetalBase*>(self)->InvalidateState(); }, this);
}

// Tears down in dependency order: first the GPU work is finished, then the callback goes, then the
// buffers and caches that the work or the callback could use.
GfxDeviceMetalBase::~GfxDeviceMetalBase()
{
    // Completion handlers refer to the throttle: every frame must be done.
    EndPassAtShutdown();
    // Buffers complete in commit order: waiting for one more waits for all
    // committed before (their handlers may refer to this device).
    m_Context.EnsureCommandBuffer();
    m_Context.Submit(MetalEncodingContext::kWaitCompleted);
    m_Throttle.WaitForAllFrames();
    // The callback dereferences m_ConstantBuffers, so it has to be gone before the next line frees
    // that object.
    m_Context.SetSubmitCallback(nullptr, nullptr);
    // Goes before m_GeneralScratch, because it was built with a raw pointer to that buffer.
    m_ConstantBuffers.reset();
    m_GeneralScratch.reset();
    m_HeapScratch.reset();
    // The flag is true here, where all frames have completed, and false in ResetFrameScratch,
    // where earlier frames may still be running.
    ReleaseRetiredScratchEntries(m_RetiredScratch, true);
    // The lookup holds raw pointers only; the references are in m_DepthStencilCreated. Clearing
    // the lookup first means it never points at released objects.
    m_DepthStencilStates.Clear();
    m_DepthStencilCreated.clear();
    m_RenderStates.reset();
    m_TextureState.reset();
    m_ComputePipelines.clear();
}

void GfxDeviceMetalBase::EndPassAtShutdown()
{
    // The surfaces of the set-up may be gone: deferred store actions are
    // decided from the pass alone (store, or resolve where it resolves).
    if (!m_Context.InRenderPass())
        return;
    // The context can be in a pass without giving a render encoder. Then no store actions are set,
    // but the pass is still ended below.
    if (mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder())
    {
        for (uint32_t i = 0; i < 8; ++i)
        {
            // Metal requires an attachment opened with the store action Unknown to receive a real
            // one before its encoder ends. Attachments that already had an action are left alone.
            const mtl::RenderPassColorAttachment& attachment = m_PassDescriptor.colorAttachments[i];
            if (attachment.texture && attachment.storeAction == mtl::StoreAction::Unknown)
                encoder->setColorStoreAction(attachment.resolveTexture ? mtl::StoreAction::StoreAndMultisampleResolve
                                                                       : mtl::StoreAction::Store,
                                             i);
        }
        const mtl::RenderPassDepthStencilAttachment& depth = m_PassDescriptor.depthAttachment;
        // Unlike colour, depth with a resolve texture is only resolved and its samples are not
        // kept, the same choice EndRenderEncoding makes.
        if (depth.texture && depth.storeAction == mtl::StoreAction::Unknown)
            encoder->setDepthStoreAction(depth.resolveTexture ? mtl::StoreAction::MultisampleResolve : mtl::StoreAction::Store);
        const mtl::RenderPassDepthStencilAttachment& stencil = m_PassDescriptor.stencilAttachment;
        if (stencil.texture && stencil.storeAction == mtl::StoreAction::Unknown)
            encoder->setStencilStoreAction(mtl::StoreAction::Store);
    }
    // Drops the references the descriptor holds on the attachment textures.
    m_PassDescriptor = mtl::RenderPassDescriptor();
    m_Context.EndPass();
}

// The base device only reports an error here and returns null, so code that may run on it has to
// handle a null buffer.
GfxBuffer* GfxDeviceMetalBase::CreateBuffer(const GfxBufferDesc&)
{
    ErrorString("Can't allocate buffers from graphics jobs");
    return nullptr;
}

void GfxDeviceMetalBase::UpdateBuffer(GfxBuffer*, const void*, uint32_t)
{
    ErrorString("Can't initialize buffers from graphics jobs");
}

void GfxDeviceMetalBase::DeleteBuffer(GfxBuffer*)
{
    ErrorString("Can't delete buffers from graphics jobs");
}

// Declarations come from the main device, whichever device is asked. The declaration's pointer is
// part of the pipeline key, so one source for it lets equal layouts share pipelines. Returns null
// while there is no main device.
VertexDeclaration* GfxDeviceMetalBase::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    GfxDeviceMetal* main = GetMetalGfxDevice();
    return main != nullptr ? main->GetVertexDeclaration(channels) : nullptr;
}

void GfxDeviceMetalBase::SetDynamicResolutionData(const DynamicResolutionFrameData* frame)
{
    // The timing object is made by the GfxDeviceMetal constructor, so on a plain base device, and
    // during teardown, the pointer can be null.
    if (m_FrameTiming != nullptr)
        m_FrameTiming->SetDynamicResolutionData(frame);
}

// Forgets what the encoder has been told, not what the engine has asked for: the state pointers,
// the programs and m_StencilValue stay, and the next ApplyPipelineAndState sends them again. This
// has to follow each new render encoder, because an encoder starts from Metal's defaults and
// skipping "unchanged" state would then leave those defaults in force.
void GfxDeviceMetalBase::InvalidateState()
{
    m_RasterDirty = m_DepthStencilDirty = true;
    m_LastRenderPipeline = nullptr;
    m_LastComputePipeline = nullptr;
    m_StencilReference = -1;
    ResetBufferBindings();
    m_ConstantBuffers->MarkForRebind();
}

// Walks the constant buffers and records each one through BindBuffer with flushNow false, so that
// several changes can go to the encoder together.
void GfxDeviceMetalBase::BindConstantBuffers()
{
    m_ConstantBuffers->BindConstantBuffers([](void* device, int stage, int slot, mtl::Buffer* buffer, uint64_t offset)
                                           { static_cast<GfxDeviceMetalBase*>(device)->BindBuffer(stage, slot, buffer, offset, false); },
                                           this);
}

// Only records the binding in m_BufferBindings. The answer of Bind decides whether the stage is
// sent to its encoder right away.
void GfxDeviceMetalBase::BindBuffer(int stage, int slot, mtl::Buffer* buffer, uint64_t offset, bool flushNow)
{
    if (m_BufferBindings.Bind(stage, slot, buffer, offset, flushNow))
        FlushBufferBindings(stage, stage);
}

// Stage 0 goes to the compute encoder, stages 1 and 2 to the render encoder. The range is cut to 0
// to 2, so a call with -1 and 5 visits all three.
void GfxDeviceMetalBase::FlushBufferBindings(int firstStage, int lastStage)
{
    const bool offsetCalls = MetalCaps().hasSetBufferOffset;
    for (int stage = std::max(firstStage, 0); stage <= std::min(lastStage, 2); ++stage)
    {
        // Unchanged stages are skipped before an encoder is asked for, so a flush of all stages
        // with only render changes never reaches GetComputeEncoder.
        if (m_BufferBindings.AnyChanges(stage).Empty())
            continue;
        if (stage == 0)
            m_BufferBindings.Flush(0, nullptr, m_Context.GetComputeEncoder(), offsetCalls);
        else
            m_BufferBindings.Flush(stage, m_Context.RenderEncoder(), nullptr, offsetCalls);
    }
}

// The state object comes from m_RenderStates, as it does for the three functions below. The
// destructor resets those caches, so callers must not keep the pointer beyond the device's life.
// SetRasterState, SetDepthState and SetStencilState compare such pointers, not the contents behind
// them.
const DeviceBlendState* GfxDeviceMetalBase::CreateBlendState(const GfxBlendState& state)
{
    return m_RenderStates->Blend(state);
}

const DeviceDepthState* GfxDeviceMetalBase::CreateDepthState(const GfxDepthState& state)
{
    return m_RenderStates->Depth(state);
}

const DeviceStencilState* GfxDeviceMetalBase::CreateStencilState(const GfxStencilState& state)
{
    return m_RenderStates->Stencil(state);
}

const DeviceRasterState* GfxDeviceMetalBase::CreateRasterState(const GfxRasterState& state)
{
    return m_RenderStates->Raster(state);
}

// A null state is accepted and stored. ApplyPipelineAndState then skips the raster block and
// leaves the dirty flag raised until a real state arrives.
void GfxDeviceMetalBase::SetRasterState(const DeviceRasterState* state)
{
    if (state == m_RasterState)
        return;
    m_RasterState = state;
    m_RasterDirty = true;
}

void GfxDeviceMetalBase::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_DepthState)
        return;
    m_DepthState = state;
    m_DepthStencilDirty = true;
}

// The reference is held twice. m_StencilReference serves only this comparison and is reset to -1
// by InvalidateState, while m_StencilValue is what the encoder receives. Example: after a new
// pass, setting the same state with reference 5 compares 5 with -1 and so counts as a change.
void GfxDeviceMetalBase::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_StencilState && stencilRef == m_StencilReference)
        return;
    m_StencilState = state;
    m_StencilReference = stencilRef;
    m_StencilValue = static_cast<uint32_t>(stencilRef);
    m_DepthStencilDirty = true;
}

// No dirty flag is needed: these values go into the pipeline key, which ApplyPipelineAndState
// builds afresh for each call, and a different program shows up as a different pipeline pointer.
void GfxDeviceMetalBase::SetBoundPrograms(GpuProgram* vertex, GpuProgram* fragment, uint16_t firstVertexBufferIndex, bool tessellation)
{
    m_VertexProgram = vertex;
    m_FragmentProgram = fragment;
    m_FirstVertexBufferIndex = firstVertexBufferIndex;
    m_Tessellation = tessellation;
}

// Called back by the program's pipeline cache when it has no pipeline for the key. It is a static
// function without a device argument, and the key carries only the id of the pass format, so the
// formats are looked up in the main device's table. No device, or an id the table doesn't know,
// gives null.
mtl::RenderPipelineState* GfxDeviceMetalBase::CreatePipelineForCache(const metal::PipeKey& key)
{
    GfxDeviceMetalBase* device = GetMetalGfxDevice();
    const MetalPassFormatKey* pass = device != nullptr ? device->GetPassFormatKey(key.passFormatId) : nullptr;
    if (pass == nullptr)
        return nullptr;
    // The program's cache holds the one reference.
    return CreateMetalRenderPipelineState(*device->MetalDevice(), key, *pass).detach();
}

// Prepares the open encoder for a draw: it builds the pipeline key from the current state, gets
// the pipeline from the vertex program's cache and sends only what has changed. A false result
// means there is no pipeline or no encoder and the draw must be skipped; the dirty flags are then
// still raised, so the next successful call sends the state.
bool GfxDeviceMetalBase::ApplyPipelineAndState(VertexDeclaration* declaration, const VertexStreamSource* streams, int streamCount,
                                               bool uploadBuiltins, metal::PipeKey* outKey)
{
    const RenderSurfaceMetal* depthSurface = AsMetal(m_Setup.depth);
    bool hasDepth = false;
    bool hasStencil = false;
    // A depth surface without a backend object counts as no depth at all. Otherwise the formats of
    // the current pass decide, which also tells depth-only targets from those with stencil.
    if (depthSurface != nullptr && (depthSurface->flags & kSurfaceNoBackendObject) == 0)
    {
        const MetalPassFormatKey* pass = GetPassFormatKey(static_cast<uint16_t>(std::max(m_PassFormatId, 0)));
        hasDepth = pass != nullptr && pass->depthFormat != 0;
        hasStencil = pass != nullptr && pass->stencilFormat != 0;
    }
    metal::PipeKey key;
    // Clears the padding bytes as well as the fields. This matters wherever a key is hashed or
    // compared as raw bytes, where stray padding would make equal keys differ.
    std::memset(&key, 0, sizeof(key));
    key.vertexProgram = m_VertexProgram;
    key.fragmentProgram = m_FragmentProgram;
    key.vertexDeclaration = declaration;
    key.blendState = m_BlendState;
    key.fragmentRemapKey = m_FragmentRemapKey;
    key.passFormatId = static_cast<uint16_t>(std::max(m_PassFormatId, 0));
    key.firstVertexBufferIndex = m_FirstVertexBufferIndex;
    key.tessellation = m_Tessellation ? 1 : 0;
    // Four streams enter the key, and 255 marks a slot without a stream. Two streams with strides
    // 12 and 32 give 12, 32, 255, 255.
    for (int i = 0; i < 4; ++i)
        key.streamStrides[i] = streams != nullptr && i < streamCount ? static_cast<uint8_t>(streams[i].stride & 0xFF) : 255;
    // Written before anything can fail, so the caller has the key even when the function returns
    // false.
    if (outKey != nullptr)
        *outKey = key;

    const MetalGpuProgramServices& programs = GetMetalGpuProgramServices();
    mtl::RenderPipelineState* pipeline = nullptr;
    if (programs.cachedPipeline != nullptr)
        pipeline = programs.cachedPipeline(m_VertexProgram, key, &CreatePipelineForCache);
    mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
    if (pipeline == nullptr || encoder == nullptr)
        return false;
    // Comes after the check above, so a draw that is going to be skipped uploads no constants.
    if (uploadBuiltins)
        SetBuiltinPerDrawConstants();
    // Repeated draws with one pipeline skip the encoder call. The remembered pointer is valid for
    // the current encoder only, and InvalidateState clears it for a new one.
    if (pipeline != m_LastRenderPipeline)
    {
        encoder->setRenderPipelineState(pipeline);
        m_LastRenderPipeline = pipeline;
    }
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        DepthStencilKey dsKey;
        // GetDepthStencilState looks the key up, so the padding is zeroed here for the same reason
        // as in the pipeline key.
        std::memset(&dsKey, 0, sizeof(dsKey));
        dsKey.depthState = m_DepthState;
        dsKey.stencilState = m_StencilState;
        // The projection flip is part of this key, which is why SetInvertProjectionMatrix has to
        // raise the depth-stencil flag too.
        dsKey.invertProjection = m_InvertProjectionMatrix ? 1 : 0;
        dsKey.hasDepth = hasDepth ? 1 : 0;
        dsKey.hasStencil = hasStencil ? 1 : 0;
        mtl::DepthStencilState* state = GetDepthStencilState(dsKey);
        // Without a depth attachment no state is sent, but the stencil reference still is.
        if (hasDepth && state != nullptr)
            encoder->setDepthStencilState(state);
        // -1 only makes the next SetStencilState a change; the value sent is
        // the last one set.
        encoder->setStencilReferenceValue(m_StencilValue);
    }
    if (m_RasterState != nullptr && m_RasterDirty)
    {
        m_RasterDirty = false;
        const GfxRasterState& raster = m_RasterState->sourceState;
        // -1 means no forced mode, and the raster state's own cull mode applies.
        encoder->setCullMode(GetMetalCullMode(m_ForcedCullMode != -1 ? m_ForcedCullMode : raster.cullMode));
        // Three flags can each reverse the winding, and two of them cancel out. None set gives
        // Clockwise, one set gives CounterClockwise, m_InvertedWinding with
        // m_InvertProjectionMatrix gives Clockwise again, and all three give CounterClockwise.
        const bool flipped = m_InvertedWinding != m_InvertProjectionMatrix;
        encoder->setFrontFacingWinding(flipped != m_ProjectionFlipped ? mtl::Winding::CounterClockwise : mtl::Winding::Clockwise);
        // Both biases change sign because depth is stored reversed, as the 1.0 - depth clear
        // values in BeginRenderEncoding show. A state bias of 1 with a device bias of 0.5 is sent
        // as -1.5. The last argument, 0, means no clamp on the bias.
        encoder->setDepthBias(-(static_cast<float>(raster.depthBias) + m_DepthBias), -(raster.slopeScaledDepthBias + m_SlopeDepthBias),
                              0.0f);
        // The memory-backed encoder has no depth clip mode (the platform's
        // older encoders neither): it is sent only where answered.
        encoder->setTriangleFillMode(m_Wireframe ? mtl::TriangleFillMode::Lines : mtl::TriangleFillMode::Fill);
    }
    return true;
}

// Looks the state up by key and creates it on first use. The lookup keeps a raw pointer; the
// reference pushed onto m_DepthStencilCreated is what keeps the object alive until the destructor.
mtl::DepthStencilState* GfxDeviceMetalBase::GetDepthStencilState(const DepthStencilKey& key)
{
    return m_DepthStencilStates.GetWith(key,
                                        [this](const DepthStencilKey& k) -> mtl::DepthStencilState*
                                        {
                                            mtl::Ref<mtl::DepthStencilState> state =
                                                CreateMetalDepthStencilState(*m_Device, k, GetGraphicsCaps().metal.swapFrontBackStencil);
                                            // Guards the push onto the shared list; the state
                                            // itself is made before this point.
                                            Mutex::AutoUnlock lock(m_DepthStencilCreatedMutex);
                                            m_DepthStencilCreated.push_back(state);
                                            return state.get();
                                        });
}

// Describes to a compute kernel how to read a draw's vertex streams. It reuses the render path: a
// render pipeline key is filled from the compute key, the program service turns it into a vertex
// descriptor, and the attributes and layouts are carried over. With no declaration only the index
// part is filled in.
void FillMetalStageInputDescriptor(const ComputePipelineKey& key, mtl::StageInputOutputDescriptor& descriptor)
{
    // The streams as a draw with the declaration reads them, at buffer
    // indices from the key's first one, read per thread position.
    const MetalGpuProgramServices& programs = GetMetalGpuProgramServices();
    if (key.vertexDeclaration != nullptr && programs.fillVertexDescriptor != nullptr)
    {
        // Only the fields taken from the compute key are set; the others stay zero.
        metal::PipeKey pipe;
        std::memset(&pipe, 0, sizeof(pipe));
        pipe.vertexProgram = key.vertexProgram;
        pipe.vertexDeclaration = key.vertexDeclaration;
        pipe.firstVertexBufferIndex = key.firstBufferIndex;
        std::memcpy(pipe.streamStrides, key.streamStrides, sizeof(pipe.streamStrides));
        mtl::VertexDescriptor vertex;
        programs.fillVertexDescriptor(pipe, vertex);
        for (size_t i = 0; i < vertex.attributes.size(); ++i)
            descriptor.attributes[i] = {vertex.attributes[i].format, vertex.attributes[i].offset, vertex.attributes[i].bufferIndex};
        for (size_t i = 0; i < vertex.layouts.size(); ++i)
        {
            const mtl::VertexBufferLayout& layout = vertex.layouts[i];
            // A stride of 0 marks a buffer slot that is not in use.
            if (layout.stride == 0)
                continue;
            const bool constant = layout.stepFunction == mtl::VertexStepFunction::Constant;
            descriptor.layouts[i].stride = layout.stride;
            // Constant layouts stay constant. The others advance with the thread's x position,
            // either directly or through the index buffer when the key has an index type.
            descriptor.layouts[i].stepFunction = constant              ? mtl::StepFunction::Constant
                                                 : key.indexType != 0 ? mtl::StepFunction::ThreadPositionInGridXIndexed
                                                                      : mtl::StepFunction::ThreadPositionInGridX;
            // Metal expects a step rate of 0 with the constant step function.
            descriptor.layouts[i].stepRate = constant ? 0 : 1;
        }
    }
    if (key.indexType != 0)
    {
        // 4 selects 32-bit indices and other nonzero values select 16-bit ones.
        descriptor.indexType = key.indexType == 4 ? mtl::IndexType::UInt32 : mtl::IndexType::UInt16;
        // The index buffer sits in the slot just before the first vertex buffer: a first index of
        // 5 puts it in slot 4. A first index of 0 gives slot 0, so the subtraction never wraps.
        descriptor.indexBufferIndex = key.firstBufferIndex > 0 ? key.firstBufferIndex - 1u : 0u;
    }
}

// Returns the pipeline for a key, compiling it on first use. The map owns the pipeline, so the
// pointer is good until ForgetComputePipelineState or the destructor removes it. A failure is
// stored as well: the error is printed once, and later calls with that key return null without
// compiling again.
mtl::ComputePipelineState* GfxDeviceMetalBase::GetComputePipelineState(const ComputePipelineKey& key)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&key);
    // The key is compared byte by byte, padding included, so callers have to zero it before
    // filling in the fields.
    std::vector<uint8_t> text(bytes, bytes + sizeof(key));
    auto found = m_ComputePipelines.find(text);
    if (found != m_ComputePipelines.end())
        return found->second.get();
    std::string error;
    mtl::Ref<mtl::ComputePipelineState> state;
    if (GetGraphicsCaps().metal.hasComputePipelineDescriptor)
    {
        mtl::ComputePipelineDescriptor descriptor;
        descriptor.computeFunction = mtl::Ref<mtl::Function>::Retain(key.kernel);
        if (GetGraphicsCaps().metal.hasFunctionLabels && key.kernel != nullptr && !key.kernel->label().empty())
            descriptor.label = key.kernel->label();
        // Only kernels that stand in for a vertex program read vertex streams; the others keep an
        // empty stage-input descriptor.
        if (key.vertexProgram != nullptr)
            FillMetalStageInputDescriptor(key, descriptor.stageInputDescriptor);
        state = m_Device->newComputePipelineState(descriptor, &error);
    }
    else
    {
        // Older systems make the pipeline from the kernel alone (no stage
        // input).
        state = m_Device->newComputePipelineState(key.kernel, &error);
    }
    // The message goes in as an argument of "%s", so percent signs in the compiler's text are not
    // read as format codes.
    if (!state)
        PrintConsole("%s", ("Metal: Error creating compute pipeline state: " + error + "\n\n").c_str());
    // Taken before the next line moves the reference into the map, which leaves state empty.
    mtl::ComputePipelineState* result = state.get();
    m_ComputePipelines.emplace(std::move(text), std::move(state));
    return result;
}

// To be called before a pipeline goes away. The "last bound" pointer has to be cleared too: a new
// pipeline could get the same address and would then wrongly count as already bound.
void GfxDeviceMetalBase::ForgetComputePipelineState(const mtl::ComputePipelineState* state)
{
    if (state == nullptr)
        return;
    if (m_LastComputePipeline == state)
        m_LastComputePipeline = nullptr;
    // The map is keyed by description, not by pipeline, so the whole map is searched. erase
    // returns the following element, which keeps the iterator valid.
    for (auto it = m_ComputePipelines.begin(); it != m_ComputePipelines.end();)
        it = it->second.get() == state ? m_ComputePipelines.erase(it) : std::next(it);
}

// Gives each distinct combination of attachment formats a small number, counting from 0 in order
// of first use. Entries are not removed or reordered here, so an id inside a cached pipeline key
// keeps its meaning. The key has to be zeroed first, because its raw bytes are compared.
uint16_t GfxDeviceMetalBase::GetPassFormatId(const MetalPassFormatKey& key)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&key);
    std::vector<uint8_t> text(bytes, bytes + sizeof(key));
    auto found = m_PassFormatIds.find(text);
    if (found != m_PassFormatIds.end())
        return found->second;
    const uint16_t id = static_cast<uint16_t>(m_PassFormats.size());
    m_PassFormats.push_back(key);
    m_PassFormatIds.emplace(std::move(text), id);
    return id;
}

// The pointer leads into a vector that GetPassFormatId may grow, so use it before another format
// is registered and don't store it. Unknown ids give null.
const MetalPassFormatKey* GfxDeviceMetalBase::GetPassFormatKey(uint16_t id) const
{
    return id < m_PassFormats.size() ? &m_PassFormats[id] : nullptr;
}

// Takes the formats from the textures actually attached to the pass, not from the surfaces, since
// BeginRenderEncoding may have put a resolve texture in place of a multisampled one.
void GfxDeviceMetalBase::UpdatePassFormatId(const mtl::RenderPassDescriptor& pass)
{
    MetalPassFormatKey key;
    std::memset(&key, 0, sizeof(key));
    int count = 0;
    for (int i = 0; i < 8; ++i)
    {
        const mtl::Texture* texture = pass.colorAttachments[static_cast<size_t>(i)].texture.get();
        if (texture == nullptr)
            continue;
        key.colorFormats[i] = static_cast<uint16_t>(texture->pixelFormat());
        // The count is the highest used slot plus one, not the number of textures. Textures in
        // slots 0 and 2 give 3, with format 0 left in slot 1.
        count = i + 1;
    }
    if (const mtl::Texture* depth = pass.depthAttachment.texture.get())
        key.depthFormat = static_cast<uint16_t>(depth->pixelFormat());
    if (const mtl::Texture* stencil = pass.stencilAttachment.texture.get())
        key.stencilFormat = static_cast<uint16_t>(stencil->pixelFormat());
    const RenderSurfaceMetal* first = AsMetal(m_Setup.color[0]);
    const mtl::Texture* firstTexture = pass.colorAttachments[0].texture.get();
    uint8_t samples = firstTexture != nullptr ? static_cast<uint8_t>(firstTexture->sampleCount()) : 1;
    // Matches the rule in BeginRenderEncoding under which such a surface is drawn without
    // multisampling. A different count here would produce pipelines that don't fit the pass.
    if (first != nullptr && (first->usageHints & kMetalSurfaceSingleSampleHint) != 0 && !MetalCaps().hasStoreAndMultisampleResolve)
        samples = 1;
    key.sampleCount = samples;
    key.colorCount = static_cast<uint8_t>(count);
    m_PassFormatId = GetPassFormatId(key);
}

// The base call comes first because it updates the built-in matrices that the stereo copies are
// then read from. Winding and the depth-stencil key both depend on this flag, so both dirty flags
// are raised.
void GfxDeviceMetalBase::SetInvertProjectionMatrix(bool enable)
{
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    // The stereo state's mono copies follow the flipped device projection.
    m_StereoState.UploadMonoProjection(m_BuiltinValues.GetMatrix(kShaderMatProjection));
    m_StereoState.UploadMonoViewProjection(m_BuiltinValues.GetMatrix(kShaderMatViewProjection));
    m_RasterDirty = m_DepthStencilDirty = true;
}

void GfxDeviceMetalBase::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
}

void GfxDeviceMetalBase::SetProjectionFlipped(bool flipped)
{
    if (flipped == m_ProjectionFlipped)
        return;
    m_ProjectionFlipped = flipped;
    m_StateDirty = m_RasterDirty = m_DepthStencilDirty = true;
}

// Passing -1 ends the forcing and lets the raster state's cull mode through again.
void GfxDeviceMetalBase::SetForcedCullMode(int cullMode)
{
    if (cullMode == m_ForcedCullMode)
        return;
    m_ForcedCullMode = cullMode;
    m_StateDirty = m_RasterDirty = true;
}

void GfxDeviceMetalBase::SetWireframe(bool wireframe)
{
    if (wireframe == m_Wireframe)
        return;
    m_Wireframe = wireframe;
    m_RasterDirty = true;
}

void GfxDeviceMetalBase::SetInvertedWinding(bool inverted)
{
    if (inverted == m_InvertedWinding)
        return;
    m_InvertedWinding = inverted;
    m_RasterDirty = m_DepthStencilDirty = true;
}

// The values are added to the raster state's own bias when that is encoded. There is no test for
// equal values, so each call makes the raster state be sent again.
void GfxDeviceMetalBase::SetDepthBias(float bias, float slopeBias)
{
    m_DepthBias = bias;
    m_SlopeDepthBias = slopeBias;
    m_StateDirty = m_RasterDirty = true;
}

// The rectangle is kept twice: as the caller gave it, and flipped for the current colour target,
// which is the form the encoder gets. In stereo mode 1 only the caller's version is stored, and
// m_Viewport is left alone.
void GfxDeviceMetalBase::SetViewport(const RectInt& rect)
{
    m_StoredViewport = rect;
    RectInt flipped = rect;
    FlipRectForSurface(m_Setup.color[0], flipped);
    if (m_SinglePassStereo == 1)
        return;
    StoreViewport(flipped);
}

// Outside a pass the rectangle is only remembered; BeginRenderEncoding encodes it when the next
// pass opens.
void GfxDeviceMetalBase::StoreViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (m_Context.InRenderPass())
        EncodeViewport();
}

void GfxDeviceMetalBase::EncodeViewport()
{
    mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
    if (encoder == nullptr)
        return;
    encoder->setViewport({static_cast<double>(m_Viewport.x), static_cast<double>(m_Viewport.y), static_cast<double>(m_Viewport.width),
                          static_cast<double>(m_Viewport.height), 0.0, 1.0});
}

// The enabled flag is raised before the rectangle is stored, because EncodeScissorRect sends
// nothing while IsScissorEnabled says no.
void GfxDeviceMetalBase::SetScissorRect(const RectInt& rect)
{
    m_StoredScissor = rect;
    m_ScissorEnabled = true;
    RectInt flipped = rect;
    FlipRectForSurface(m_Setup.color[0], flipped);
    StoreScissorRect(flipped);
}

// Changes only the rectangle for the encoder. The caller's stored scissor and the enabled flag
// stay as SetScissorRect left them.
void GfxDeviceMetalBase::StereoSetScissorRect(const RectInt& rect)
{
    RectInt flipped = rect;
    FlipRectForSurface(m_Setup.color[0], flipped);
    StoreScissorRect(flipped);
}

// The order matters. Metal has no switch for the scissor, so it is "disabled" by sending a
// rectangle as large as the target, and that has to happen while the scissor still counts as
// enabled. With the flag cleared first, the old rectangle would stay in the encoder.
void GfxDeviceMetalBase::DisableScissor()
{
    ResetScissorRect();
    m_ScissorEnabled = false;
}

void GfxDeviceMetalBase::StoreScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    if (m_Context.InRenderPass())
        EncodeScissorRect();
}

// The area of the selected mip level: of colour target 0, or of the depth target when there is no
// colour, or empty without either. The scaled size is used only when both of its sides are set. A
// width of 1024 at mip 2 gives 1024 >> 2 = 256.
RectInt GfxDeviceMetalBase::TargetRect() const
{
    const RenderSurfaceBase* target = m_Setup.color[0] != nullptr ? m_Setup.color[0] : m_Setup.depth;
    if (target == nullptr)
        return RectInt(0, 0, 0, 0);
    const bool scaled = target->scaledWidth != 0 && target->scaledHeight != 0;
    const int mip = std::max(m_Setup.mipLevel, 0);
    return RectInt(0, 0, (scaled ? target->scaledWidth : target->width) >> mip, (scaled ? target->scaledHeight : target->height) >> mip);
}

void GfxDeviceMetalBase::ResetScissorRect()
{
    StoreScissorRect(TargetRect());
}

void GfxDeviceMetalBase::EncodeScissorRect()
{
    mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
    if (encoder == nullptr || !IsScissorEnabled())
        return;
    // The platform refuses a scissor reaching outside the attachment: the
    // rectangle is cut to it.
    const int64_t right = std::clamp<int64_t>(static_cast<int64_t>(m_Scissor.x) + m_Scissor.width, 0, encoder->attachmentWidth());
    const int64_t bottom = std::clamp<int64_t>(static_cast<int64_t>(m_Scissor.y) + m_Scissor.height, 0, encoder->attachmentHeight());
    // With an attachment 100 wide, x = -10 and width 50 give right 40 and left 0, so 40 columns
    // remain; x = 90 gives right 100 and left 90, so 10 remain. Limiting left by right keeps the
    // size from going negative, and the 64-bit sums cannot overflow.
    const int64_t left = std::clamp<int64_t>(m_Scissor.x, 0, right);
    const int64_t top = std::clamp<int64_t>(m_Scissor.y, 0, bottom);
    encoder->setScissorRect({static_cast<uint32_t>(left), static_cast<uint32_t>(top), static_cast<uint32_t>(right - left),
                             static_cast<uint32_t>(bottom - top)});
}

// Sets the pending rectangles without encoding them, so it belongs between passes. It reads the
// target size from m_Setup, which has to hold the new targets already. The caller's stored
// viewport and scissor are not touched.
void GfxDeviceMetalBase::ResetViewportAndScissor()
{
    m_Viewport = m_Scissor = TargetRect();
}

void GfxDeviceMetalBase::BeginFrame()
{
    m_InsideFrame = true;
    m_StateDirty = true;
    // Frames are stamped only when the shell has switched timing statistics on; EndFrame applies
    // the same test.
    if (m_FrameTimingStats && m_FrameTiming != nullptr)
        m_FrameTiming->StampFrameStart();
}

void GfxDeviceMetalBase::EndFrame()
{
    m_InsideFrame = false;
    m_StateDirty = true;
    if (m_FrameTimingStats && m_FrameTiming != nullptr)
        m_FrameTiming->StampFrameEnd();
}

// Switches targets without opening a pass: the old pass ends here, and the new one starts with the
// first Clear or EnsureRenderEncoding, using the load actions stored in m_Setup.
void GfxDeviceMetalBase::SetRenderTargets(const RenderTargetSetup& setup)
{
    // The same targets with other actions or flags: the set-up is taken in
    // and the open pass goes on.
    bool same = setup.depth == m_Setup.depth && setup.colorCount == m_Setup.colorCount && setup.mipLevel == m_Setup.mipLevel &&
                setup.cubemapFace == m_Setup.cubemapFace && setup.depthSlice == m_Setup.depthSlice;
    // All eight slots are compared, including those beyond colorCount. Leftover pointers in unused
    // slots would make equal targets look different and cost a pass break.
    for (int i = 0; same && i < 8; ++i)
        same = setup.color[i] == m_Setup.color[i];
    if (same)
    {
        // Replacing the set-up has an effect even while the pass is open: with deferred store
        // actions, EndRenderEncoding reads the actions from m_Setup, so the latest ones win.
        m_Setup = setup;
        return;
    }
    ++m_Stats.renderTargetSwitches;
    // New targets start again from the first eye of the stereo mode.
    if (GetSinglePassStereo() != 0)
        m_StereoState.SetMode(GetSinglePassStereo());
    SetRenderTargetSetup(setup, nullptr, nullptr);
    SplitAfterTargetChange();
}

// On devices that ask for it, each change of targets also cuts the command buffer. With an encoder
// still open the cut has to wait for the end of its pass, as a command buffer can't be committed
// with an open encoder.
void GfxDeviceMetalBase::SplitAfterTargetChange()
{
    if (!MetalCaps().splitCommandBufferCommits)
        return;
    if (m_Context.RenderEncoder() != nullptr)
        m_Context.SetSubmitAfterThisPass();
    else
        m_Context.Submit(MetalEncodingContext::kWaitNone);
}

// Flattens the pass's attachment list into an ordinary target set-up. The depth attachment is
// taken out and the colours close up behind it: for colour A, depth, colour B, slot 0 gets A and
// slot 1 gets B. NextSubPassImpl corrects its indices for that shift, using m_PassDepthAttachment.
void GfxDeviceMetalBase::BeginRenderPassImpl(const RenderPassSetup* pass)
{
    if (pass == nullptr)
        return;
    RenderTargetSetup setup = {};
    setup.cubemapFace = -1;
    ColorRGBAf clearColors[8] = {};
    float depthStencilClear[2] = {};
    // The largest value stands for "no depth attachment": no index is greater than it, so no index
    // is shifted later.
    m_PassDepthAttachment = ~0u;
    for (size_t i = 0; i < pass->attachments.size(); ++i)
    {
        const RenderPassAttachment& attachment = pass->attachments[i];
        if (static_cast<int32_t>(i) == pass->depthAttachmentIndex)
        {
            setup.depth = attachment.surface;
            setup.depthLoadAction = static_cast<uint8_t>(attachment.loadAction);
            setup.depthStoreAction = static_cast<uint8_t>(attachment.storeAction);
            depthStencilClear[0] = attachment.GetClearDepth();
            // This float slot carries the stencil clear value as raw bits; SetRenderTargetSetup
            // copies them back into an integer.
            depthStencilClear[1] = attachment.clearValue[1];
            m_PassDepthAttachment = static_cast<uint32_t>(i);
            continue;
        }
        // A set-up has eight colour slots, so further colours are left out. The loop goes on
        // because the depth attachment may still follow.
        if (setup.colorCount >= 8)
            continue;
        const int slot = setup.colorCount++;
        setup.color[slot] = attachment.surface;
        setup.colorLoadAction[slot] = static_cast<uint8_t>(attachment.loadAction);
        setup.colorStoreAction[slot] = static_cast<uint8_t>(attachment.storeAction);
        clearColors[slot] = ColorRGBAf(attachment.clearValue[0], attachment.clearValue[1], attachment.clearValue[2], attachment.clearValue[3]);
    }
    if (!pass->attachments.empty())
    {
        // Cube face, mip level and slice come from the first attachment and apply to all of them,
        // since a set-up holds just one selection.
        const uint32_t selection = pass->attachments[0].targetSelection;
        setup.cubemapFace = GetSelectionCubeFace(selection);
        setup.mipLevel = GetSelectionMipLevel(selection);
        setup.depthSlice = GetSelectionDepthSlice(selection);
    }
    ++m_Stats.renderTargetSwitches;
    SetRenderTargetSetup(setup, clearColors, depthStencilClear);
    SplitAfterTargetChange();
    // Sets the remapping for the first subpass, once the new targets are in place.
    NextSubPassImpl();
}

// Builds the key that tells fragment programs which attachment each output and input of the
// subpass means. Each of the eight slots takes 4 bits, slot 0 lowest; outputs fill the upper 32
// bits and inputs the lower 32. An index outside the pass's subpasses leaves the old key in place.
void GfxDeviceMetalBase::NextSubPassImpl()
{
    const RenderPassSetup& pass = GetRenderPass();
    const int index = GetCurrentSubPassIndex();
    if (index < 0 || static_cast<size_t>(index) >= pass.subPasses.size())
        return;
    const SubPassDesc& subPass = pass.subPasses[static_cast<size_t>(index)];
    const uint32_t depth = m_PassDepthAttachment;
    uint64_t outputs = 0;
    uint64_t inputs = 0;
    for (uint32_t i = 0; i < 8; ++i)
    {
        // Slots the subpass doesn't list map to themselves.
        uint32_t v = i;
        if (i < subPass.colors.size())
        {
            v = static_cast<uint32_t>(subPass.colors[i]);
            // Closes the gap left by the depth attachment. With depth at index 1 and colours 2, 0,
            // slot 0 gets 2 - 1 = 1 and slot 1 gets 0; the other slots keep their own numbers, so
            // the outputs read 0x76543201.
            if (v > depth)
                --v;
        }
        outputs |= static_cast<uint64_t>(v & 0xF) << (4 * i);
        uint32_t u = i;
        if (i < subPass.inputs.size())
        {
            u = static_cast<uint32_t>(subPass.inputs[i]);
            if (u == depth)
                u = 7;
            if (u > depth)
                --u;
        }
        inputs |= static_cast<uint64_t>(u & 0xF) << (4 * i);
    }
    m_FragmentRemapKey = (outputs << 32) | inputs;
}

// Later draws outside the pass must not inherit its remapping, as the key is part of each pipeline
// key. The targets and any open encoder are left as they are.
void GfxDeviceMetalBase::EndRenderPassImpl(int)
{
    m_FragmentRemapKey = kMetalNoFragmentRemap;
}

// Each texture is recorded first and sent at once only if a render encoder is open and the stage
// is one of its two. Bindings made outside a pass are not lost: BeginRenderEncoding applies
// everything bound when it opens the next encoder.
void GfxDeviceMetalBase::SetTextures(int shaderStage, int count, const GfxTextureParam* textures)
{
    if (textures == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        m_TextureState->SetMetalTexture(shaderStage, textures[i].textureSlot, textures[i].samplerSlot, -1, textures[i].textureID);
    if (mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder(); encoder != nullptr && (shaderStage == 1 || shaderStage == 2))
        m_TextureState->ApplyTextureBindings(shaderStage, shaderStage, encoder, nullptr, MetalTextureState::kChanged);
}

// Sampling settings are kept per texture in its resource entry, so a change counts for each slot
// that uses the texture. Ids without an entry are ignored.
void GfxDeviceMetalBase::SetTextureParams(TextureID texture, const TextureSamplerState& state)
{
    MetalTextureEntry* entry = static_cast<MetalTextureEntry*>(GetTextureResourceMap().GetResourceReportingRange(texture.m_ID));
    if (entry == nullptr)
        return;
    entry->filter = static_cast<uint8_t>(state.filterMode);
    entry->wrapU = static_cast<uint8_t>(state.wrapU);
    entry->wrapV = static_cast<uint8_t>(state.wrapV);
    entry->wrapW = static_cast<uint8_t>(state.wrapW);
    // Clamped before narrowing to a byte: 300 becomes 255, where a plain cast would give 44.
    entry->anisotropy = static_cast<uint8_t>(std::clamp(state.anisoLevel, 0, 255));
    // Bit 0 records that the texture has mipmaps; the other bits are preserved.
    if (state.hasMipMaps != 0)
        entry->samplerFlags |= 1;
    else
        entry->samplerFlags &= ~1;
}

size_t GfxDeviceMetalBase::GetRenderSurfaceSize(bool /*color*/)
{
    return sizeof(RenderSurfaceMetal);
}

// Drops the textures the surface holds but doesn't free the surface object. Back buffers are
// skipped: their records belong to the device and their textures come from the shell.
void GfxDeviceMetalBase::DestroySurfaceResources(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = AsMetal(surface);
    if (metal == nullptr || metal->isBackBuffer)
        return;
    mtl::RetainInto(metal->texture, nullptr);
    mtl::RetainInto(metal->resolveTexture, nullptr);
    mtl::RetainInto(metal->stencilTexture, nullptr);
    mtl::RetainInto(metal->stencilResolveTexture, nullptr);
}

// Replaces the current targets. EndRenderEncoding has to run before m_Setup is overwritten, since
// it reads the old surfaces and store actions from there, and with false it also resets m_Setup
// itself, so the assignment can't come earlier. The viewport and scissor then follow the size of
// the new targets.
void GfxDeviceMetalBase::SetRenderTargetSetup(const RenderTargetSetup& setup, const ColorRGBAf* clearColors, const float* depthStencilClear)
{
    if (MetalCaps().needsMSAAFlagReset)
    {
        // Multisampled surfaces leaving the set-up lose their usage hints.
        const auto inNew = [&setup](const RenderSurfaceBase* surface)
        {
            if (surface == setup.depth)
                return true;
            for (int i = 0; i < std::clamp(setup.colorCount, 0, 8); ++i)
                if (setup.color[i] == surface)
                    return true;
            return false;
        };
        // Element 0 is the old depth surface and elements 1 to 8 the old colours, with null for
        // unused slots.
        RenderSurfaceBase* old[9] = {m_Setup.depth};
        for (int i = 0; i < 8; ++i)
            old[i + 1] = i < m_Setup.colorCount ? m_Setup.color[i] : nullptr;
        for (RenderSurfaceBase* surface : old)
            if (RenderSurfaceMetal* metal = AsMetal(surface); metal != nullptr && metal->samples > 1 && !inNew(surface))
                metal->usageHints = 0;
    }
    EndRenderEncoding(false);
    m_Setup = setup;
    ResetViewportAndScissor();
    // Slots without a given clear colour get transparent black. The value has an effect only when
    // the slot's load action is a clear.
    for (int i = 0; i < 8; ++i)
        m_ClearColors[i] = clearColors != nullptr && i < setup.colorCount ? clearColors[i] : ColorRGBAf(0, 0, 0, 0);
    m_ClearDepth = depthStencilClear != nullptr ? depthStencilClear[0] : 0.0f;
    uint32_t stencil = 0;
    // Copies the bits instead of converting the number: a stencil value of 1 stored this way reads
    // as a tiny float, and a cast would turn it into 0.
    if (depthStencilClear != nullptr)
        std::memcpy(&stencil, &depthStencilClear[1], sizeof(stencil));
    m_ClearStencil = stencil;
}

mtl::Texture* GfxDeviceMetalBase::AttachmentTexture(RenderSurfaceMetal& surface)
{
    return surface.texture;
}

// Opens a render pass on the targets in m_Setup. In clearFlags, bit 1 stands for colour, 2 for
// depth and 4 for stencil; a set bit forces a clear with the values passed in, and an unset one
// leaves the choice to the set-up's load action and clear values. No render pass may be open yet:
// callers either test for one or end it first.
void GfxDeviceMetalBase::BeginRenderEncoding(uint32_t clearFlags, const ColorRGBAf& color, uint32_t stencil, float depth)
{
    const MetalCapsSection& caps = MetalCaps();
    const bool singleSampleRule = !caps.hasStoreAndMultisampleResolve;
    MetalShellServices& shell = GetMetalShellServices();
    mtl::RenderPassDescriptor pass;
    bool resolveFlags[8] = {};
    const int colorCount = std::clamp(m_Setup.colorCount, 0, 8);
    for (int i = 0; i < colorCount; ++i)
    {
        RenderSurfaceMetal* surface = AsMetal(m_Setup.color[i]);
        if (surface == nullptr)
            continue;
        if (surface->drawablePending)
        {
            // The back buffer's drawable, asked for at its first pass.
            mtl::Texture* drawable = shell.acquireDrawable != nullptr ? shell.acquireDrawable() : nullptr;
            if (drawable != nullptr)
            {
                // On a multisampled back buffer the drawable is what the samples resolve into;
                // otherwise it is drawn into directly.
                if (surface->resolveTexture != nullptr)
                    surface->resolveTexture = drawable;
                else
                    surface->texture = drawable;
            }
            // Cleared even when the shell had no drawable to give, so it is asked once and not
            // again at each pass. If the surface then has no texture, the slot is skipped below.
            surface->drawablePending = false;
        }
        if (surface->texture == nullptr)
            continue;
        mtl::Texture* render = surface->texture;
        const RenderSurfaceMetal* target = AsMetal(surface->resolveTarget);
        mtl::Texture* targetTexture = target != nullptr ? target->texture : nullptr;
        mtl::Texture* resolve = nullptr;
        // Only multisampled surfaces resolve. An explicit resolve target comes first, and the
        // surface's own resolve texture is second choice, unless its flags forbid it.
        if (surface->samples >= 2)
        {
            resolve = targetTexture;
            if (resolve == nullptr && (surface->flags & kSurfaceNoDepthResolveTextures) == 0)
                resolve = surface->resolveTexture;
        }
        // Where the device can't store and resolve in one pass, a hinted surface is drawn straight
        // into its resolve texture. The resolve is then dropped, because source and destination
        // would be the same texture.
        if ((surface->usageHints & kMetalSurfaceSingleSampleHint) != 0 && singleSampleRule)
        {
            if (resolve != nullptr)
                render = resolve;
            resolve = nullptr;
        }
        mtl::RenderPassColorAttachment& attachment = pass.colorAttachments[static_cast<size_t>(i)];
        attachment.texture = mtl::Ref<mtl::Texture>::Retain(render);
        SetAttachmentLevelAndSlice(attachment, *surface, m_Setup);
        const ColorRGBAf& clear = (clearFlags & 1u) != 0 ? color : m_ClearColors[i];
        attachment.clearColor = {clear.r, clear.g, clear.b, clear.a};
        attachment.loadAction = (clearFlags & 1u) != 0 ? mtl::LoadAction::Clear : MetalLoadAction(m_Setup.colorLoadAction[i]);
        // With deferred store actions the choice is left open until EndRenderEncoding, so actions
        // set while the pass is running still count. Other devices need the final action now.
        attachment.storeAction = caps.hasDeferredStoreActions ? mtl::StoreAction::Unknown
                                                              : GetMetalStoreAction(m_Setup.colorStoreAction[i], surface->usageHints,
                                                                                    render->storageMode(), resolve != nullptr, false);
        attachment.resolveTexture = mtl::Ref<mtl::Texture>::Retain(resolve);
        resolveFlags[i] = resolve != nullptr;
    }

    RenderSurfaceMetal* depthSurface = AsMetal(m_Setup.depth);
    // A multisampled depth surface rendered single-sampled gets the
    // companions it draws into when it has none yet.
    if (depthSurface != nullptr && depthSurface->samples > 1 && (depthSurface->usageHints & kMetalSurfaceSingleSampleHint) != 0 &&
        singleSampleRule && depthSurface->resolveTexture == nullptr)
        MakeSingleSampleDepthCompanions(*depthSurface, depthSurface->depthFormat != 0 ? static_cast<int>(depthSurface->depthFormat)
                                                                                     : GetDefaultDepthSetting());
    if (depthSurface != nullptr && depthSurface->texture != nullptr)
    {
        const bool singleSample = (depthSurface->usageHints & kMetalSurfaceSingleSampleHint) != 0 && singleSampleRule;
        mtl::RenderPassDepthStencilAttachment& attachment = pass.depthAttachment;
        mtl::Texture* texture =
            singleSample && depthSurface->resolveTexture != nullptr ? depthSurface->resolveTexture : depthSurface->texture;
        attachment.texture = mtl::Ref<mtl::Texture>::Retain(texture);
        SetAttachmentLevelAndSlice(attachment, *depthSurface, m_Setup);
        const int depthLoad = m_Setup.depthLoadAction;
        if ((clearFlags & 2u) != 0)
        {
            // Depth is stored reversed: the engine's far value 1.0 clears to 0.0 and near 0.0
            // clears to 1.0. ApplyPipelineAndState negates the depth bias to match.
            attachment.clearDepth = 1.0 - depth;
            attachment.loadAction = mtl::LoadAction::Clear;
        }
        else
        {
            attachment.clearDepth = 1.0 - m_ClearDepth;
            attachment.loadAction = MetalLoadAction(depthLoad);
        }
        attachment.storeAction = m_Setup.depthStoreAction == kStoreActionDontCare ? mtl::StoreAction::DontCare : mtl::StoreAction::Store;
        // Depth is resolved within the pass only if the surface really is drawn multisampled, as
        // the hint would put the resolve texture itself in the attachment.
        if (depthSurface->resolveTexture != nullptr && (depthSurface->usageHints & kMetalSurfaceSingleSampleHint) == 0 &&
            caps.hasMSAADepthResolve && !caps.hasStoreAndMultisampleResolve)
        {
            attachment.storeAction = mtl::StoreAction::MultisampleResolve;
            attachment.resolveTexture = mtl::Ref<mtl::Texture>::Retain(depthSurface->resolveTexture);
        }
        // Overrides the choices above, but the resolve texture stays attached, and
        // EndRenderEncoding recognises a depth resolve by it.
        if (caps.hasDeferredStoreActions)
            attachment.storeAction = mtl::StoreAction::Unknown;

        // A set-up has no separate actions for stencil, so stencil follows the depth load and
        // store actions.
        if (depthSurface->stencilTexture != nullptr)
        {
            mtl::RenderPassDepthStencilAttachment& stencilAttachment = pass.stencilAttachment;
            stencilAttachment.texture = mtl::Ref<mtl::Texture>::Retain(depthSurface->stencilTexture);
            SetAttachmentLevelAndSlice(stencilAttachment, *depthSurface, m_Setup);
            if ((clearFlags & 4u) != 0)
            {
                stencilAttachment.clearStencil = stencil;
                stencilAttachment.loadAction = mtl::LoadAction::Clear;
            }
            else
            {
                stencilAttachment.clearStencil = m_ClearStencil;
                stencilAttachment.loadAction = MetalLoadAction(depthLoad);
            }
            stencilAttachment.storeAction =
                m_Setup.depthStoreAction == kStoreActionDontCare ? mtl::StoreAction::DontCare : mtl::StoreAction::Store;
            if (caps.hasDeferredStoreActions)
                stencilAttachment.storeAction = mtl::StoreAction::Unknown;
        }
    }

    m_Context.EnsureCommandBuffer();
    // Only one encoder can be open on a Metal command buffer at a time, so the compute encoder has
    // to end before the pass begins.
    m_Context.EndComputeEncoder();
    m_Context.BeginPass(pass, BackBufferColorRecord().texture);
    // Kept until the pass ends: EndRenderEncoding and EndPassAtShutdown look here for the
    // attachments that still need a store action.
    m_PassDescriptor = pass;
    std::copy(resolveFlags, resolveFlags + 8, m_ResolveFlags);
    // What was cleared or loaded now lives in the targets: a pass reopened
    // on the same set-up (after a flush) keeps it, and so does a later pass
    // into the back buffer in this frame.
    for (uint8_t& load : m_Setup.colorLoadAction)
        load = kLoadActionLoad;
    m_Setup.depthLoadAction = kLoadActionLoad;
    for (RenderSurfaceMetal& record : m_BackBufferRecords)
        if (m_Setup.color[0] == &record || m_Setup.depth == &record)
            record.loadAction = kLoadActionLoad;
    // A new encoder has no textures bound, so all recorded bindings are sent, not just the changed
    // ones.
    if (mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder())
        for (int stage = 1; stage <= 2; ++stage)
            m_TextureState->ApplyTextureBindings(stage, stage, encoder, nullptr, MetalTextureState::kAllBound);
    // Has to follow BeginPass. Called earlier, the dirty flags could be used up on the old
    // encoder, and the new one would keep Metal's defaults.
    InvalidateState();
    // Draws put this id in their pipeline key, so it must be up to date before the first draw of
    // the pass.
    UpdatePassFormatId(pass);
    EncodeViewport();
    EncodeScissorRect();
}

// Opens a pass only if none is running. The flags are 0, so the clear values passed here are not
// used and the set-up's own load actions decide.
void GfxDeviceMetalBase::EnsureRenderEncoding()
{
    if (!m_Context.InRenderPass())
        BeginRenderEncoding(0, ColorRGBAf(0, 0, 0, 0), 0, 1.0f);
}

// Ends the open pass, if there is one, and settles the store actions left open at its start. With
// keepTargets the set-up survives and a later pass continues on the same targets; without it the
// back buffer becomes the current target.
void GfxDeviceMetalBase::EndRenderEncoding(bool keepTargets)
{
    if (!m_Context.InRenderPass())
        return;
    const MetalCapsSection& caps = MetalCaps();
    mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
    if (caps.hasDeferredStoreActions && encoder != nullptr)
    {
        for (int i = 0; i < std::clamp(m_Setup.colorCount, 0, 8); ++i)
        {
            const mtl::RenderPassColorAttachment& attachment = m_PassDescriptor.colorAttachments[static_cast<size_t>(i)];
            const RenderSurfaceMetal* surface = AsMetal(m_Setup.color[i]);
            // Attachments that received their action when the pass opened are left alone, and so
            // are empty slots.
            if (!attachment.texture || attachment.storeAction != mtl::StoreAction::Unknown || surface == nullptr)
                continue;
            encoder->setColorStoreAction(GetMetalStoreAction(m_Setup.colorStoreAction[i], surface->usageHints,
                                                             attachment.texture->storageMode(),
                                                             static_cast<bool>(attachment.resolveTexture), m_ResolveFlags[i]),
                                         static_cast<uint32_t>(i));
        }
        const bool depthDontCare = m_Setup.depthStoreAction == kStoreActionDontCare;
        if (m_PassDescriptor.depthAttachment.texture && m_PassDescriptor.depthAttachment.storeAction == mtl::StoreAction::Unknown)
        {
            // A depth resolve wins even over "don't care": that action gives up the samples, not
            // the resolved result.
            encoder->setDepthStoreAction(m_PassDescriptor.depthAttachment.resolveTexture ? mtl::StoreAction::MultisampleResolve
                                         : depthDontCare                                 ? mtl::StoreAction::DontCare
                                                                                         : mtl::StoreAction::Store);
        }
        if (m_PassDescriptor.stencilAttachment.texture && m_PassDescriptor.stencilAttachment.storeAction == mtl::StoreAction::Unknown)
            encoder->setStencilStoreAction(depthDontCare ? mtl::StoreAction::DontCare : mtl::StoreAction::Store);
    }
    // Comes after the store actions, which were decided from this descriptor. Resetting it
    // releases the attachment textures.
    m_PassDescriptor = mtl::RenderPassDescriptor();
    m_Context.EndPass();
    // Still looks at the targets just rendered, so it has to run before m_Setup is switched to the
    // back buffer below. It also needs the render encoder closed, because mipmaps are generated by
    // a blit encoder on the same command buffer.
    for (int i = 0; i < std::clamp(m_Setup.colorCount, 0, 8); ++i)
    {
        const RenderSurfaceMetal* surface = AsMetal(m_Setup.color[i]);
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        // Both flags are required: the surface must have mip levels and must ask for them to be
        // generated.
        if ((surface->flags & kSurfaceHasMipMaps) != 0 && (surface->flags & kSurfaceAutoGenerateMips) != 0)
        {
            if (mtl::BlitCommandEncoder* blit = m_Context.GetBlitEncoder())
            {
                blit->generateMipmaps(surface->texture);
                blit->endEncoding();
            }
        }
    }
    if (!keepTargets)
    {
        RenderTargetSetup backBuffer = {};
        backBuffer.color[0] = m_BackBufferColor;
        backBuffer.depth = m_BackBufferDepth;
        backBuffer.colorCount = 1;
        backBuffer.cubemapFace = -1;
        // The records' load actions say Clear until the first pass into the back buffer in this
        // frame and Load afterwards, so returning to it doesn't wipe what was drawn.
        backBuffer.colorLoadAction[0] = m_BackBufferColor->loadAction;
        backBuffer.depthLoadAction = m_BackBufferDepth->loadAction;
        m_Setup = backBuffer;
    }
    ResetViewportAndScissor();
}

void GfxDeviceMetalBase::SubmitFrame()
{
    ResetFrameScratch();
    m_Throttle.SubmitFrame(m_Context);
}

// Moves the per-frame storage on to the next frame. The constant buffers take their memory from
// the general scratch buffer, so that buffer is updated before they are reset. The retired entries
// get false because up to kFramesInFlight frames may still be using them.
void GfxDeviceMetalBase::ResetFrameScratch()
{
    m_GeneralScratch->Update();
    m_HeapScratch->Update();
    m_ConstantBuffers->ResetForFrame();
    ReleaseRetiredScratchEntries(m_RetiredScratch, false);
}

GfxDeviceMetal::GfxDeviceMetal(MemLabelId label, mtl::Device* device, mtl::CommandQueue* queue) : GfxDeviceMetalBase(label, device, queue)
{
    // Set before the resources are created, so GetMetalGfxDevice already answers while the rest of
    // the constructor runs.
    s_MetalDevice = this;
    m_PendingCopies.reserve(4);
    m_Context.SetEndPassCallback(&GfxDeviceMetal::FlushPendingTextureCopiesAfterPass, this);
    CreateCommonResources();
    const MetalShellServices& shell = GetMetalShellServices();
    // The manager is built in memory from the engine's allocator, so the destructor has to call
    // ~FrameTimingManagerMetal and FreeMemory by hand, with the same label. delete must not be
    // used on it.
    void* timing = AllocateMemory(sizeof(FrameTimingManagerMetal), alignof(FrameTimingManagerMetal), kMemGfxDevice,
                                  kAllocateOptionNone, __FILE__, __LINE__);
    m_FrameTiming = new (timing) FrameTimingManagerMetal(shell.displayRefreshRate);
    m_FrameTimingManager = m_FrameTiming;
    m_FrameTimingStats = shell.frameTimingStatsEnabled != nullptr && shell.frameTimingStatsEnabled();
    // Without statistics no handler is installed, and completed command buffers report no GPU
    // time.
    if (m_FrameTimingStats)
        m_Context.SetGPUTimeHandler(&GfxDeviceMetal::AccumulateGPUTime, this);
    // Listeners are told last, when the device is complete and can be used from their callbacks.
    NotifyGfxDeviceEventListeners(nullptr, m_Renderer, kGfxDeviceEventInitialize);
}

// Runs before the base destructor, so it has to finish the GPU's work itself: handlers of running
// command buffers still reach m_FrameTiming, which belongs to this class.
GfxDeviceMetal::~GfxDeviceMetal()
{
    // Listeners hear of the shutdown while all resources still exist.
    NotifyGfxDeviceEventListeners(nullptr, m_Renderer, kGfxDeviceEventShutdown);
    ReleaseCommonResources();
    if (m_ClearPrograms[0] != nullptr && GetMetalGpuProgramServices().destroyClearPrograms != nullptr)
        GetMetalGpuProgramServices().destroyClearPrograms(m_ClearPrograms[0], m_ClearPrograms[1], m_ClearParameters[0], m_ClearParameters[1]);
    m_VertexDeclarations.Clear();
    // The loop relies on DeleteMetalTexture taking the id out of m_TextureIDs; otherwise it would
    // not end. It starts from begin() each time because the deletion invalidates the iterator.
    while (!m_TextureIDs.empty())
        DeleteMetalTexture(TextureID(*m_TextureIDs.begin()));
    // The queued copies and the end-of-pass callback go before EndPassAtShutdown ends a pass, so
    // that no copy runs on the textures deleted above.
    m_PendingCopies.clear();
    m_Context.SetEndPassCallback(nullptr, nullptr);
    if (s_MetalDevice == this)
        s_MetalDevice = nullptr;
    // Every command buffer that reports GPU time has completed before the
    // manager goes.
    EndPassAtShutdown();
    m_Context.EnsureCommandBuffer();
    m_Context.Submit(MetalEncodingContext::kWaitCompleted);
    m_Throttle.WaitForAllFrames();
    m_Context.SetGPUTimeHandler(nullptr, nullptr);
    // The engine's pointer to the manager is cleared before the object is destroyed.
    m_FrameTimingManager = nullptr;
    m_FrameTiming->~FrameTimingManagerMetal();
    FreeMemory(m_FrameTiming, kMemGfxDevice);
    m_FrameTiming = nullptr;
}

void GfxDeviceMetal::AccumulateGPUTime(void* device, double seconds)
{
    // The completed buffer's duration goes to the frame current now.
    GfxDeviceMetal* metal = static_cast<GfxDeviceMetal*>(device);
    if (FrameTimingManagerMetal* timing = metal->m_FrameTiming)
        timing->AccumulateGPUTime(seconds);
}

void GfxDeviceMetal::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    // Inside a pass the clear is drawn once the clear programs exist; until
    // then the pass is ended (targets kept) and a new one clears through its
    // load actions.
    if (m_Context.InRenderPass())
    {
        if (ClearWithDraw(clearFlags, color, depth))
            return;
        // With true the targets stay in m_Setup, where BeginRenderEncoding has already turned the
        // load actions to Load. The new pass therefore clears just the parts named in clearFlags
        // and loads the rest.
        EndRenderEncoding(true);
    }
    BeginRenderEncoding(clearFlags, color, stencil, depth);
}

void GfxDeviceMetal::PresentFrame()
{
    // The player's frame ends here: the present step, through the shell.
    FinishRendering();
}

// Ends one frame and starts the next. The last pass is closed first, then the shell schedules the
// present on the command buffer that is still open, and only then is the frame submitted. The
// shell's end and start hooks follow, and the back-buffer surfaces are asked for after them, so
// they are those of the new frame.
void GfxDeviceMetal::FinishRendering()
{
    EndRenderEncoding(false);
    // The frame just rendered, before the ring moves on.
    const FrameTimingManagerMetal::Entry timing = m_FrameTiming->CurrentEntry();
    m_FrameTiming->AdvanceFrame();
    ++m_PresentCount;
    MetalShellServices& shell = GetMetalShellServices();
    if (shell.callbackPresent != nullptr)
    {
        // The shell schedules the present on the open command buffer; after
        // a flush none is open, so one is opened for it.
        m_Context.EnsureCommandBuffer();
        VeltoFrameStats stats = {};
        // Converts seconds to 100-nanosecond ticks, rounded to the nearest: 0.016 s gives 160000.
        // Zero and negative times give 0, which also avoids casting a negative number to an
        // unsigned type.
        const auto ticks = [](double seconds) { return seconds > 0.0 ? static_cast<uint64_t>(seconds * 1e7 + 0.5) : 0u; };
        stats.frameTimes[0] = ticks(m_Stats.timerStart);
        stats.frameTimes[1] = ticks(m_Stats.clientFrameTime);
        stats.frameTimes[2] = ticks(m_Stats.renderThreadFrameTime);
        // The three stamps are in ticks already and are copied as they are; only the GPU time is
        // in seconds and needs converting.
        stats.frameTimes[3] = timing.frameStart;
        stats.frameTimes[4] = timing.presentCall;
        stats.frameTimes[5] = timing.frameEnd;
        stats.frameTimes[6] = ticks(timing.gpuTime);
        stats.frameCounts[0] = static_cast<int32_t>(m_PresentCount);
        const GfxFrameStats& counters = m_Stats;
        // Keeps the low 32 bits of a 64-bit counter, so large counts wrap around: 4294967301
        // becomes 5.
        const auto low = [](int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); };
        stats.frameTimes[7] = static_cast<uint64_t>(counters.counter23);
        stats.frameTimes[8] = static_cast<uint64_t>(counters.clearTicks);
        stats.frameCounts[1] = counters.drawOperations;
        stats.total0 = static_cast<uint64_t>(counters.counter19);
        stats.counts0[0] = counters.draws;
        stats.counts0[1] = low(counters.primitives);
        stats.counts0[2] = low(counters.vertices);
        stats.total1 = static_cast<uint64_t>(counters.dynamicBatchingTicks);
        stats.counts1[0] = counters.dynamicBatches;
        stats.counts1[1] = counters.dynamicBatchedMeshes;
        stats.counts1[2] = low(counters.dynamicBatchedPrimitives);
        stats.counts1[3] = low(counters.dynamicBatchedVertices);
        stats.counts1[4] = counters.batchBlock2Count;
        stats.counts1[5] = counters.batchBlock2Meshes;
        stats.counts1[6] = low(counters.batchBlock2Primitives);
        stats.counts1[7] = low(counters.batchBlock2Vertices);
        shell.callbackPresent(stats);
    }
    SubmitFrame();
    if (shell.endFrameRendering != nullptr)
        shell.endFrameRendering();
    if (shell.startFrameRendering != nullptr)
        shell.startFrameRendering();
    BeginNextFrame(shell.displayColorSurface != nullptr ? shell.displayColorSurface() : nullptr,
                   shell.displayDepthSurface != nullptr ? shell.displayDepthSurface() : nullptr);
}

// Sends the work so far to the GPU without waiting for it. The targets are kept, so drawing can go
// on in a new pass that loads their contents.
void GfxDeviceMetal::FlushCommands()
{
    EndRenderEncoding(true);
    m_Context.Submit(MetalEncodingContext::kWaitNone);
}

// Also opens a new command buffer, because none is open after the submit. It doesn't wait for the
// GPU.
void GfxDeviceMetal::FinishCommands()
{
    FlushCommands();
    m_Context.EnsureCommandBuffer();
}

// Makes the given surfaces the back buffer and the current target, without opening a pass.
void GfxDeviceMetal::BeginNextFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    AdvanceMetalCurrentFrameNumber();
    m_Context.EnsureCommandBuffer();
    SetBackBufferSurfaces(color, depth);
    for (RenderSurfaceMetal& record : m_BackBufferRecords)
    {
        // The first pass into the back buffer in a frame clears it; BeginRenderEncoding changes
        // this to Load once that pass is open. The action has to be set before it is copied into
        // the set-up below.
        record.loadAction = kLoadActionClear;
        if (MetalCaps().hasMSAADepthResolve)
            record.usageHints = 0;
    }
    RenderTargetSetup backBuffer = {};
    backBuffer.color[0] = m_BackBufferColor;
    backBuffer.depth = m_BackBufferDepth;
    backBuffer.colorCount = 1;
    backBuffer.cubemapFace = -1;
    backBuffer.colorLoadAction[0] = m_BackBufferColor->loadAction;
    backBuffer.colorStoreAction[0] = m_BackBufferColor->storeAction;
    backBuffer.depthLoadAction = m_BackBufferDepth->loadAction;
    backBuffer.depthStoreAction = m_BackBufferDepth->storeAction;
    // Ends a pass that is still open before it installs the back-buffer set-up. No clear values
    // are passed, so the colour clears to transparent black.
    SetRenderTargetSetup(backBuffer, nullptr, nullptr);
}

// Creates the device from what the shell provides, or returns null if there is no Metal device, no
// memory, or the construction fails. Each shell function is optional, and a missing one is
// replaced by a default.
GfxDevice* CreateMetalGfxDevice()
{
    MetalShellServices& shell = GetMetalShellServices();
    if (shell.initMainDisplayRendering != nullptr)
        shell.initMainDisplayRendering();
    mtl::Device* device = shell.shellMetalDevice != nullptr ? shell.shellMetalDevice() : nullptr;
    if (device == nullptr)
        return nullptr;
    MetalCapsInputs inputs;
    inputs.osVersion = shell.osVersionValue != nullptr ? shell.osVersionValue() : 0;
    inputs.videoMemoryMB = shell.videoMemoryMB != nullptr ? shell.videoMemoryMB() : 0.0f;
    inputs.colorGamut = shell.activeColorGamut != nullptr ? shell.activeColorGamut() : 0;
    // Has to come before the constructor, which reads the capabilities to set up its scratch
    // buffers and texture state.
    InitMetalCaps(GetGraphicsCaps(), *device, inputs);

    mtl::Ref<mtl::CommandQueue> queue =
        mtl::Ref<mtl::CommandQueue>::Retain(shell.displayCommandQueue != nullptr ? shell.displayCommandQueue() : nullptr);
    // Without a queue from the shell the device makes one of its own.
    if (!queue)
        queue = device->newCommandQueue();
    void* memory = AllocateMemory(sizeof(GfxDeviceMetal), 64, kMemGfxDevice, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    GfxDeviceMetal* metal = new (memory) GfxDeviceMetal(kMemGfxDevice, device, queue.get());
    // A half-built device is deleted through the engine's own function, since its memory came from
    // the engine's allocator.
    if (!metal->IsConstructed())
    {
        DeleteGfxDevice(metal);
        return nullptr;
    }
    if (shell.displaySecondCommandQueue != nullptr)
        metal->EncodingContext().SetSecondQueue(shell.displaySecondCommandQueue(), shell.vrUsesSecondCommandQueue);
    // With at least one display surface the first frame starts here, so drawing can begin at once.
    // Later frames are started by FinishRendering.
    if (shell.displayColorSurface != nullptr || shell.displayDepthSurface != nullptr)
        metal->BeginNextFrame(shell.displayColorSurface != nullptr ? shell.displayColorSurface() : nullptr,
                              shell.displayDepthSurface != nullptr ? shell.displayDepthSurface() : nullptr);
    return metal;
}

// Null before the device is created and again after its destructor has cleared the pointer, so
// callers have to test the result.
GfxDeviceMetal* GetMetalGfxDevice()
{
    return s_MetalDevice;
}

mtl::CommandBuffer* VeltoCurrentMTLCommandBuffer()
{
    return s_MetalDevice != nullptr ? s_MetalDevice->EncodingContext().MainCommandBuffer() : nullptr;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Host/Metal/Metal.h"
#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/MetalBufferBindings.h"
#include "Runtime/GfxDevice/Metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/Metal/FrameTimingManagerMetal.h"
#include "Runtime/GfxDevice/Metal/MetalEncodingContext.h"
#include "Runtime/GfxDevice/Metal/MetalFinalBlit.h"
#include "Runtime/GfxDevice/Metal/MetalRenderStates.h"
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/Metal/MetalTextureState.h"
#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Seam.h"

// The Metal device's record of a render surface: the shared part, then the
// Metal textures. A surface owns one reference to each texture it holds,
// except the back-buffer records, which borrow the display's. The records
// are copied bytewise (CopyRenderSurfaceRecord), so only plain pointers live
// here.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    mtl::Texture* texture;
    // Colour: the single-sample texture a multisampled pass resolves into.
    // Depth: the depth resolve texture (or the single-sample companion).
    mtl::Texture* resolveTexture;
    // Depth: the stencil texture.
    mtl::Texture* stencilTexture;
    // Depth: the stencil resolve texture (or the single-sample companion).
    mtl::Texture* stencilResolveTexture;
    // The texture's pixel format, kept for dynamically scaled surfaces (they
    // are re-created from it when rescaled).
    mtl::PixelFormat pixelFormat;
    // Depth: the engine depth format kind (0 none, 1 depth, 2 depth and
    // stencil) the single-sample companions were made for.
    uint32_t depthFormat;
    // Bit 2 (kMetalSurfaceSingleSampleHint): the surface is rendered
    // single-sampled where stores of multisampled contents are not possible.
    uint32_t usageHints;
    // The display's back buffer before its drawable was asked for this frame.
    bool drawablePending;
};

// The sample count a surface's texture gets for a requested count: at most
// 4 (0 counts as 1), 4 where the device does not support the count.
uint32_t MetalSurfaceSampleCount(const mtl::Device& device, uint32_t requested);

constexpr uint32_t kMetalSurfaceSingleSampleHint = 4;

// The frame record the shell's present callback receives. The frame-time
// part (frameTimes[0..6], frameCounts[0]): the device's timing start, main-
// and render-thread frame times, then the current frame timing entry's frame
// start, present call, frame end (100-nanosecond ticks since 1970) and GPU
// time, all in 100-nanosecond ticks, and the present's number (from 1). The
// rest are the frame's counters: frameTimes[7] and [8] the main-thread
// counter and the clear ticks, frameCounts[1] the draw operations, total0 the
// render-thread counter, counts0 the draws, primitives and vertices, total1
// the dynamic-batching ticks, counts1 the dynamic batches, their meshes,
// primitives and vertices, then the same four of the second batch block
// (64-bit counts cut to their low 32 bits).
struct VeltoFrameStats
{
    uint64_t frameTimes[9];
    int32_t frameCounts[2];
    uint64_t total0;
    int32_t counts0[3];
    uint64_t total1;
    int32_t counts1[8];
};
static_assert(sizeof(VeltoFrameStats) == 144 && offsetof(VeltoFrameStats, total1) == 104, "the shell's present record");

// What the Metal device needs of the shell's display and of the platform.
// Each null entry has the fallback stated beside it; tests install a
// memory-backed device (Host/Metal) through a scoped override.
struct MetalShellServices
{
    // Prepares the main display for rendering. Null: nothing.
    void (*initMainDisplayRendering)() = nullptr;
    // The Metal device (the caller takes its own reference). Null: none, and
    // no Metal device can be made.
    mtl::Device* (*shellMetalDevice)() = nullptr;
    // The display's command queue. Null (or null answered): the device makes
    // its own queue.
    mtl::CommandQueue* (*displayCommandQueue)() = nullptr;
    // The display's second command queue, and the VR device interface's
    // UsesSecondCommandQueue: while it answers true, passes into the back
    // buffer go to the second queue. Null (either): the first queue only.
    mtl::CommandQueue* (*displaySecondCommandQueue)() = nullptr;
    bool (*vrUsesSecondCommandQueue)() = nullptr;
    // The display's colour and depth surfaces (RenderSurfaceMetal records the
    // shell keeps). Null: no back buffer; passes into it have no texture.
    RenderSurfaceBase* (*displayColorSurface)() = nullptr;
    RenderSurfaceBase* (*displayDepthSurface)() = nullptr;
    // The texture of the display's drawable, asking the layer for the next
    // drawable when none is held; the shell keeps the drawable until
    // endFrameRendering. Null: no drawable.
    mtl::Texture* (*acquireDrawable)() = nullptr;
    // The frame is rendered: the shell schedules the present of its drawable
    // on VeltoCurrentMTLCommandBuffer(). Null: nothing is presented.
    void (*callbackPresent)(const VeltoFrameStats& stats) = nullptr;
    // The display's frame ends (no main command buffer is open; the drawable
    // is let go of) and the next one starts (the colour surface's drawable
    // pending again). Null: nothing.
    void (*endFrameRendering)() = nullptr;
    void (*startFrameRendering)() = nullptr;
    // Platform: the OS version value (major x 10000 + minor x 100 + patch;
    // null: 0), the video memory estimate in MB (null: 0) and the active
    // colour gamut (null: 0).
    uint32_t (*osVersionValue)() = nullptr;
    float (*videoMemoryMB)() = nullptr;
    int (*activeColorGamut)() = nullptr;
    // Player settings: whether frame timing statistics are on ("enableFrame
    // TimingStats"; null: off), which has every command buffer report its GPU
    // time. Display 0's refresh rate (null or 0: 60).
    bool (*frameTimingStatsEnabled)() = nullptr;
    float (*displayRefreshRate)() = nullptr;
    // Makes the main display's colour and depth surfaces the device's active
    // render target, before a read of the back buffer. Null: the active
    // target stays.
    void (*setMainDisplayRenderTarget)() = nullptr;
    // Player settings: whether the back buffer's depth is forced memoryless
    // (memoryless-depth mode 1; null: not forced). A grab refused because the
    // active depth is memoryless withdraws the automatic mode's permission
    // (the engine's memoryless grab flag; null: nothing).
    bool (*memorylessDepthForced)() = nullptr;
    void (*memorylessGrabRefused)() = nullptr;
};
VELTO_SEAM(MetalShellServices, GetMetalShellServices, "")

// The Metal back end's device (renderer 16). Its base keeps the encoding
// state: the target set-up, the lazily opened render pass, viewport and
// scissor, the small state slots. Operations the Metal device does not
// provide yet answer as the null device does.
class GfxDeviceMetalBase : public NullGfxDevice
{
public:
    GfxDeviceMetalBase(MemLabelId label, mtl::Device* device, mtl::CommandQueue* queue);
    ~GfxDeviceMetalBase() override;

    using DepthStencilKey = MetalDepthStencilKey;

    void InvalidateState() override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override { m_BlendState = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetProjectionFlipped(bool flipped) override;
    void SetForcedCullMode(int cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetInvertedWinding(bool inverted) override;
    void SetDepthBias(float bias, float slopeBias) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_StoredViewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorEnabled; }
    RectInt GetScissorRect() override { return m_StoredScissor; }
    bool IsValidFrame() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    // The current set-up's surfaces (the back buffer's records while it is
    // the target).
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override
    {
        return index >= 0 && index < m_Setup.colorCount && index < 8 ? m_Setup.color[index] : nullptr;
    }
    RenderSurfaceBase* GetActiveRenderDepthSurface() override { return m_Setup.depth; }
    int GetActiveRenderTargetCount() override { return m_Setup.colorCount; }
    // Render passes: the attachments become one set-up (the depth attachment
    // its depth target), each subpass sets the function remap key (outputs
    // in the high word, inputs in the low one, attachment indices shifted
    // past the depth attachment); outside passes the key is
    // kMetalNoFragmentRemap.
    void BeginRenderPassImpl(const RenderPassSetup* setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl(int flags) override;
    uint64_t FunctionRemapKey() const { return m_FragmentRemapKey; }
    // Texture and sampler bindings (MetalTextureState): changed slots go to
    // an open render encoder, every bound slot to a newly opened one.
    void SetTextures(int shaderStage, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, const TextureSamplerState& state) override;
    MetalTextureState& TextureState() { return *m_TextureState; }
    size_t GetRenderSurfaceSize(bool color) override;
    void DestroySurfaceResources(RenderSurfaceBase* surface) override;
    // Copies a surface record; the copy holds its own references to the
    // textures (the device's back-buffer records borrow the display's). A
    // copy of the same surface keeps its usage hints and depth format.
    void CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;

    // The render pass: built from the target set-up when first needed.
    // Clear flags: bit 0 colour, bit 1 depth, bit 2 stencil.
    void BeginRenderEncoding(uint32_t clearFlags, const ColorRGBAf& color, uint32_t stencil, float depth);
    // The single-sample companions of a multisampled depth surface rendered
    // single-sampled, made when a pass starts on it without them, for the
    // engine depth format kind (1 depth, 2 depth and stencil). The device's
    // surface code makes them; the base makes none.
    virtual void MakeSingleSampleDepthCompanions(RenderSurfaceMetal& surface, int depthKind)
    {
        (void)surface;
        (void)depthKind;
    }
    void EnsureRenderEncoding();
    void EndRenderEncoding(bool keepTargets);
    // Ends the open pass and installs the set-up; no pass is opened. Clear
    // colours: one per colour target (or null: zero); depth then stencil
    // clear value (or null: zero).
    void SetRenderTargetSetup(const RenderTargetSetup& setup, const ColorRGBAf* clearColors, const float* depthStencilClear);
    // Device-space rectangles (rows from the top).
    void StoreViewport(const RectInt& rect);
    void StoreScissorRect(const RectInt& rect);
    void ResetScissorRect();
    // The first colour target's (else the depth target's) size, scaled when
    // it has a scaled size, at the set-up's mip level.
    RectInt TargetRect() const;
    void SubmitFrame();
    void ResetFrameScratch();
    // Stereo-interface operations: store and encode a device-space viewport;
    // turn the scissor on; flip a rectangle like SetScissorRect and store it.
    void StereoSetViewport(const RectInt& rect) { StoreViewport(rect); }
    void StereoEnableScissor() { m_ScissorEnabled = true; }
    void StereoSetScissorRect(const RectInt& rect);
    // The device's own stereo operations: the active eye's constants (bind
    // only: the eye index and the draw-call block) and the draw of the
    // sub-meshes for the eyes the stereo state picks. The device's draw code
    // provides them; the base does nothing.
    virtual void StereoSetActiveEye(int eye, bool bindOnly)
    {
        (void)eye;
        (void)bindOnly;
    }
    virtual void StereoDrawSubMeshes(const StereoDrawArguments& arguments, bool singleEye)
    {
        (void)arguments;
        (void)singleEye;
    }
    // The command-buffer split: the work recorded so far is submitted when
    // the open pass ends (a new command buffer follows).
    void SplitCommandBuffer() { m_Context.SetSubmitAfterThisPass(); }
    // After a target change, with command-buffer splitting on: an open pass
    // submits when it ends, else the work so far is submitted now (no wait).
    void SplitAfterTargetChange();

    // Graphics-jobs devices (the base alone) own no buffers: creation, update
    // and deletion are refused with an error; vertex declarations come from
    // the main Metal device.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;

    // Random-write targets of fragment shaders: a texture or a buffer per
    // slot 0..7 (binding one clears the other), and the highest slot bound.
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() override { return m_HighestRandomWrite != -1; }
    TextureID RandomWriteTexture(int slot) const { return m_RandomWriteTextures[slot]; }
    ComputeBufferID RandomWriteBuffer(int slot) const { return m_RandomWriteBuffers[slot]; }
    int HighestRandomWriteTarget() const { return m_HighestRandomWrite; }

    // The pool of 16-byte blocks asynchronous readback records come from.
    FixedBlockPool& AsyncDataPool() { return m_AsyncDataPool; }
    // Frame timing (null before the Metal device makes its manager).
    FrameTimingManagerMetal* MetalFrameTiming() const { return m_FrameTiming; }
    void SetDynamicResolutionData(const DynamicResolutionFrameData* frame) override;

    // The programs the next draws use, with the vertex program's first vertex
    // buffer index and whether it is a post-tessellation program.
    void SetBoundPrograms(GpuProgram* vertex, GpuProgram* fragment, uint16_t firstVertexBufferIndex, bool tessellation);
    const DeviceBlendState* CurrentBlendState() const { return m_BlendState; }
    const DeviceRasterState* CurrentRasterState() const { return m_RasterState; }
    const DeviceDepthState* CurrentDepthState() const { return m_DepthState; }
    const DeviceStencilState* CurrentStencilState() const { return m_StencilState; }
    int32_t CurrentStencilReference() const { return m_StencilReference; }
    GpuProgram* VertexProgram() const { return m_VertexProgram; }
    GpuProgram* FragmentProgram() const { return m_FragmentProgram; }
    uint16_t FirstVertexBufferIndex() const { return m_FirstVertexBufferIndex; }
    bool TessellatedPrograms() const { return m_Tessellation; }
    bool InvertedWinding() const { return m_InvertedWinding; }
    // Before a draw: the pipeline of the bound programs, blend state, pass
    // formats and the draw's streams sent when it changed, then the
    // depth-stencil and raster state when dirty. False (nothing sent) when
    // no pipeline exists for the key.
    bool ApplyPipelineAndState(VertexDeclaration* declaration, const VertexStreamSource* streams, int streamCount, bool uploadBuiltins,
                               metal::PipeKey* outKey = nullptr);
    // The depth-stencil state of the key, made once (the cache keeps it).
    mtl::DepthStencilState* GetDepthStencilState(const DepthStencilKey& key);
    // The compute pipeline of the key, made once (a failure is kept as null
    // after "Metal: Error creating compute pipeline state: %s\n%s\n").
    mtl::ComputePipelineState* GetComputePipelineState(const ComputePipelineKey& key);
    // Drops every cached entry holding the state.
    void ForgetComputePipelineState(const mtl::ComputePipelineState* state);
    // The id of a pass's attachment formats (new formats get the next id)
    // and the formats of an id.
    uint16_t GetPassFormatId(const MetalPassFormatKey& key);
    const MetalPassFormatKey* GetPassFormatKey(uint16_t id) const;
    int PassFormatId() const { return m_PassFormatId; }

    // Buffer bindings of the compute (0), vertex (1) and fragment (2) stages:
    // batched, sent by FlushBufferBindings (vertex and fragment to the
    // render encoder, compute to the compute encoder); forgotten with
    // InvalidateState (a new encoder has none).
    void BindBuffer(int stage, int slot, mtl::Buffer* buffer, uint64_t offset, bool flushNow);
    void FlushBufferBindings(int firstStage, int lastStage);
    void ResetBufferBindings() { m_BufferBindings.Reset(); }
    const MetalBufferBindings& BufferBindings() const { return m_BufferBindings; }
    // The bound programs' constant buffers in scratch memory: reset for each
    // frame, closed at each submit, marked for rebinding with a new encoder.
    MetalConstantBufferState& ConstantBuffers() { return *m_ConstantBuffers; }
    // Binds the constant buffers laid out or to be rebound (no flush).
    void BindConstantBuffers();

    MetalEncodingContext& EncodingContext() { return m_Context; }
    // The open pass's descriptor (empty without a pass).
    const mtl::RenderPassDescriptor& CurrentPassDescriptor() const { return m_PassDescriptor; }
    mtl::Device* MetalDevice() const { return m_Device.get(); }
    const RenderTargetSetup& ActiveTargets() const { return m_Setup; }
    bool RasterStateDirty() const { return m_RasterDirty; }
    bool DepthStencilStateDirty() const { return m_DepthStencilDirty; }
    RectInt EncodedViewport() const { return m_Viewport; }
    RectInt EncodedScissor() const { return m_Scissor; }
    MetalScratchBuffer* GeneralScratch() const { return m_GeneralScratch.get(); }
    MetalScratchBuffer* HeapScratch() const { return m_HeapScratch.get(); }

protected:
    // Ends an open pass without the set-up's surfaces (they may be gone).
    void EndPassAtShutdown();
    RenderSurfaceMetal& BackBufferColorRecord() { return m_BackBufferRecords[0]; }
    RenderSurfaceMetal& BackBufferDepthRecord() { return m_BackBufferRecords[1]; }

    mtl::Ref<mtl::Device> m_Device;
    MetalEncodingContext m_Context;
    MetalFrameThrottle m_Throttle;
    RenderTargetSetup m_Setup = {};
    ColorRGBAf m_ClearColors[8] = {};
    float m_ClearDepth = 0;
    uint32_t m_ClearStencil = 0;
    RenderSurfaceMetal m_BackBufferRecords[2] = {};
    // The open pass's descriptor (deferred store actions) and which colour
    // attachments resolve.
    mtl::RenderPassDescriptor m_PassDescriptor;
    bool m_ResolveFlags[8] = {};
    MetalBufferBindings m_BufferBindings;
    TextureID m_RandomWriteTextures[8] = {};
    ComputeBufferID m_RandomWriteBuffers[8] = {};
    int m_HighestRandomWrite = -1;
    std::unique_ptr<MetalConstantBufferState> m_ConstantBuffers;
    // Copies level 0 of the source (its size) into the destination's texture.
    void BlitSurfaceCopy(mtl::Texture* source, RenderSurfaceMetal& destination);
    MetalRetiredScratchEntries m_RetiredScratch;
    FixedBlockPool m_AsyncDataPool;
    FrameTimingManagerMetal* m_FrameTiming = nullptr;
    bool m_FrameTimingStats = false;
    std::unique_ptr<MetalScratchBuffer> m_GeneralScratch;
    std::unique_ptr<MetalScratchBuffer> m_HeapScratch;

private:
    // The stereo-interface operations: viewport, scissor on, scissor, the
    // active eye and the stereo draw; the constant blocks reach the device
    // through the active eye's constants.
    class StereoImpl : public ISinglePassStereoImpl
    {
    public:
        explicit StereoImpl(GfxDeviceMetalBase& device) : m_Device(device) {}
        void SetViewport(const RectInt& rect) override { m_Device.StereoSetViewport(rect); }
        void SetEyeScissorRects(const RectInt&, const RectInt&) override { m_Device.StereoEnableScissor(); }
        void SetScissorRect(const RectInt& rect) override { m_Device.StereoSetScissorRect(rect); }
        void SetActiveEye(int eye, bool bindOnly) override { m_Device.StereoSetActiveEye(eye, bindOnly); }
        void CreateConstantBlock(int, const char*, uint32_t, const void*, float, float) override {}
        void UploadConstantBlock(int, const void*) override {}
        void SetConstantMatrix(int, uint32_t, const Matrix4x4f&) override {}
        void SetConstantVector(int, uint32_t, const Vector4f&) override {}
        void Draw(const StereoDrawArguments& arguments, bool singleEye) override { m_Device.StereoDrawSubMeshes(arguments, singleEye); }

    private:
        GfxDeviceMetalBase& m_Device;
    };
    StereoImpl m_StereoImpl{*this};

    static mtl::RenderPipelineState* CreatePipelineForCache(const metal::PipeKey& key);
    void UpdatePassFormatId(const mtl::RenderPassDescriptor& pass);
    void ResetViewportAndScissor();
    void EncodeViewport();
    void EncodeScissorRect();
    mtl::Texture* AttachmentTexture(RenderSurfaceMetal& surface);

    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_InvertedWinding = false;
    bool m_ScissorEnabled = false;
    RectInt m_StoredViewport = {};
    RectInt m_StoredScissor = {};
    RectInt m_Viewport = {};
    RectInt m_Scissor = {};
    // The last pipeline states sent to an encoder (to skip repeated sets).
    mtl::RenderPipelineState* m_LastRenderPipeline = nullptr;
    mtl::ComputePipelineState* m_LastComputePipeline = nullptr;
    int32_t m_StencilReference = -1;
    uint32_t m_StencilValue = 0;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    GpuProgram* m_VertexProgram = nullptr;
    GpuProgram* m_FragmentProgram = nullptr;
    uint16_t m_FirstVertexBufferIndex = 0;
    bool m_Tessellation = false;
    uint64_t m_FragmentRemapKey = kMetalNoFragmentRemap;
    // The current pass's depth attachment index (all ones: none).
    uint32_t m_PassDepthAttachment = ~0u;
    int32_t m_PassFormatId = -1;
    std::unique_ptr<MetalRenderStateCaches> m_RenderStates;
    std::unique_ptr<MetalTextureState> m_TextureState;
    // Byte keys compared by length, then by bytes: an order of their own
    // (the maps are only looked up and emptied), since gcc at -O3 reports a
    // bound it cannot rule out in the standard order's byte comparison.
    struct ByteKeyLess
    {
        bool operator()(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const
        {
            if (a.size() != b.size())
                return a.size() < b.size();
            return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
        }
    };
    std::map<std::vector<uint8_t>, uint16_t, ByteKeyLess> m_PassFormatIds;
    std::vector<MetalPassFormatKey> m_PassFormats;
    std::map<std::vector<uint8_t>, mtl::Ref<mtl::ComputePipelineState>, ByteKeyLess> m_ComputePipelines;
    GfxDoubleCache<DepthStencilKey, mtl::DepthStencilState*> m_DepthStencilStates;
    Mutex m_DepthStencilCreatedMutex;
    std::vector<mtl::Ref<mtl::DepthStencilState>> m_DepthStencilCreated;
};

class GfxDeviceMetal : public GfxDeviceMetalBase
{
public:
    GfxDeviceMetal(MemLabelId label, mtl::Device* device, mtl::CommandQueue* queue);
    ~GfxDeviceMetal() override;

    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    void PresentFrame() override;
    void FinishRendering() override;
    void FlushCommands() override;
    void FinishCommands() override;
    // Buffers: storage in rings of Metal buffers (BufferMetal), uploads
    // counted in the frame statistics, compute buffers found by id, GPU
    // copies on the current command buffer.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    GfxBuffer* CreateGeometryBuffer(GeometryScratch** outScratch, uint32_t size, uint32_t kind, uint32_t mode) override;
    void UploadBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size, uint64_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, uint64_t size, uint64_t offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t destinationOffset) override;
    void CopyBuffer(GfxBuffer* source, GfxBuffer* destination) override;
    // The compute buffer of the id while it has storage, else null.
    BufferMetal* FindComputeBuffer(ComputeBufferID id) const;
    // A program's buffer parameter: the compute buffer of the id bound at the
    // stage's bind point (nothing for an id without storage).
    void BindProgramBuffer(int stage, int bindPoint, ComputeBufferID id);

    // Programs and their values: the bound vertex and fragment programs
    // register their constant buffers and apply their values
    // (MetalGpuProgramServices); the built-in per-draw matrices go to the
    // stages whose programs read them.
    void SetShadersThreadable(GpuProgram* const* programs, GpuProgramParameters* const* parameters, const uint8_t* const* values) override;
    void ApplyShaderProperties(const ShaderPropertySheet* properties) override;
    bool IsShaderStageActive(int stage) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    // Constant buffers by key (size << 32 | name id).
    void UpdateConstantBuffer(ConstantBufferHandle buffer, const void* data, uint64_t size) override;
    void SetConstantBuffers(const ConstantBufferHandle* buffers, const uint64_t* bindings, int count, uint32_t flags) override;
    void SetBuiltinPerDrawConstants() override;
    void SetStereoBuiltins() override { m_StereoState.AfterDraw(); }
    // Draws: the pipeline and state first (a draw without a pipeline sends
    // nothing), streams bound after the program's buffers, statistics
    // counted per draw.
    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexStride, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* vertexDecl) override;
    // A prepared batch (MetalPreparedBatch): each draw's per-draw data copied
    // into a slot of general scratch memory and bound as block 2, material
    // buffers as block 3, the draws' sub-meshes drawn without built-ins.
    void DrawPreparedBatch(const GfxPreparedBatch& batch) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex) override;
    // Indirect draws: the arguments in a compute buffer of the id (nothing
    // for an unknown id), read by the GPU with `hasIndirectDraw`, else on
    // the CPU.
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, VertexDeclaration* vertexDecl,
                             int topology, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void DrawNullGeometryIndirect(int topology, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    // Writes "VeltoDrawCallInfo" (base instance, instance count or 1) when a
    // program reads it.
    void SetDrawCallInfo(uint32_t baseInstance, uint32_t instanceCount);
    // Binds storage as a batch's block (2 or 3) at the stages and binding
    // indices of the mask; false when the mask names no stage.
    bool BindBatchBlock(uint32_t mask, int block, uint32_t size, const MetalBufferStorage& storage, uint32_t offset);
    void BindDrawCallInfoBlock();
    void StereoSetActiveEye(int eye, bool bindOnly) override;
    void StereoDrawSubMeshes(const StereoDrawArguments& arguments, bool singleEye) override;
    // Runs the draw once per eye the stereo state enables in alternating
    // single-pass stereo (and, for draws that cannot double their instances,
    // in instanced stereo too), the second after the switch to the other eye;
    // once otherwise.
    void DrawForStereoEyes(bool perEyeWhenInstanced, const std::function<void()>& draw);
    // A clear inside an open pass, drawn as a full-screen quad with the
    // clear programs ("Hidden/InternalClearMetal"); the bound programs,
    // their constants, states and matrices are put back afterwards. A
    // stencil clear writes 0. False (nothing drawn) without clear programs.
    bool ClearWithDraw(uint32_t clearFlags, const ColorRGBAf& color, float depth);
    void DrawSubMeshes(const metal::PipeKey& key, GfxBuffer* indexBuffer, uint32_t indexSize, const VertexStreamSource* streams,
                       int streamCount, const DrawBuffersRange* ranges, int rangeCount, uint32_t instanceShift);
    // A post-tessellation program's draw: the patch kernel (when the program
    // has one) writes the factors and outputs on the compute encoder, the
    // patches are drawn from them. The factor buffer holds what the kernel
    // writes per patch and instance (GetMetalTessellationFactorSize).
    void DrawTessellated(const metal::PipeKey& key, GfxBuffer* indexBuffer, uint32_t indexSize, const VertexStreamSource* streams,
                         int streamCount, const DrawBuffersRange* ranges, int rangeCount, uint32_t instanceShift);

    // Textures, kept under their ids in the texture resource map
    // (MetalTextureEntry records). Formats the device cannot sample are
    // decompressed, others converted where the Metal format stores another.
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, uint32_t dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags, int usageMode) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t dataSize, int mipLevel, int x, int y, int width,
                                int height, GraphicsFormat format, uint32_t uploadFlags) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceDataSize, int size,
                           GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, uint32_t dataSize, int width, int height, int depth, GraphicsFormat format,
                         int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, uint64_t elementSize, int width, int height, int elementCount,
                              GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint64_t faceDataSize, int size, int cubeCount,
                                GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    // The shell's Metal device, which this device draws with (borrowed).
    void* GetNativeDevicePointer() override { return MetalDevice(); }
    void GenerateMips(RenderSurfaceBase* surface) override;
    // Copies between textures on a blit encoder (a view in the source's
    // format where the destination's differs); copies that need a draw
    // between formats are refused until the final blit exists.
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    // A native plug-in writes a texture: the callback gets the texture's
    // format and size, and what it leaves is uploaded to level 0.
    void IssuePluginCustomTextureUpdate(GfxPluginEventAndDataFunction function, void* updateParams) override;

    // Dimensions: 2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array (a 2D array
    // of six slices per cube). `depth` is the depth, slice or cube count.
    void UploadMetalTexture(TextureID id, int dimension, TextureFormat format, const uint8_t* data, uint64_t sliceStride, int width,
                            int height, int depth, int mipCount, bool sRGB);
    void DeleteMetalTexture(TextureID id);
    void RegisterMetalTexture(TextureID id, mtl::Texture* texture);
    void SetMetalTextureAlternate(TextureID id, mtl::Texture* texture);
    // Copies re-uploaded textures into the ones handed out (after a pass).
    void FlushPendingTextureCopies();
    MetalTextureEntry* GetTextureEntry(TextureID id) const;
    size_t PendingTextureCopies() const { return m_PendingCopies.size(); }

    // Render surfaces: the texture rendered to, a colour surface's resolve
    // texture when multisampled, a depth surface's stencil texture and
    // resolve textures; labels " MSAA" and " resolved".
    bool CreateColorSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format) override;
    bool CreateDepthSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format) override;
    void DestroySurfaceResources(RenderSurfaceBase* surface) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void SetRenderSurfaceTextureID(RenderSurfaceBase* surface, TextureID texture) override;
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) override;
    void ReallocRenderSurface(RenderSurfaceBase* surface, float scaleX, float scaleY) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    // The surface's contents are not needed: it loads as don't-care, and as
    // an active target it is not stored.
    void DiscardSurfaceContents(RenderSurfaceBase*& surface) override;
    // Resolves: a memoryless source shares its texture, a source resolved by
    // its pass hands over the pass's resolve texture, any other ends the pass
    // and is copied on a blit encoder. The depth form copies the active depth
    // surface's texture.
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;

    // Pixel reads of the active colour target (rows flipped to the engine's
    // bottom-left origin; each read ends the pass and waits for the GPU) and
    // grabs into a render texture.
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgba32Pixels) override;
    bool ReadPixels(ImageView* destination, int sourceX, int sourceY, int width, int height, int destinationX,
                    int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface, int x, int y, int width,
                               int height) override;
    // The surface's read texture (rows from the top at y, mirrored unless the
    // projection is inverted) into new pixels; false, nothing filled, for a
    // write-only back buffer or a rectangle outside the texture.
    bool ReadSurfaceIntoImage(const ImageView& destination, RenderSurfaceBase* surface, int x, int y, int width, int height);

    // Asynchronous readback: records from "AsyncDataPool"; a request copies
    // a buffer range or texture slices into a temporary buffer on a blit
    // encoder, and the completion handler converts them into the caller's
    // memory (status 1 in flight, 0 arrived).
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequestDesc* request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override;

    // Compute: programs from Metal source with the kernel "computeMain" and
    // the thread-group size in the blob's last 12 bytes; resources bound on
    // the compute encoder; direct and indirect dispatches.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, uint64_t codeSize, const char* name) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    void UpdateComputeConstantBuffers(int count, const ConstantBufferHandle* buffers, uint32_t dirtyMask, uint64_t dataSize,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindIndices) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset) override;

    // Starts the next frame on the display's back buffer: a new frame
    // number, a command buffer, the display's surfaces as the back buffer
    // (cleared when first rendered into) and the active targets.
    void BeginNextFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth);

private:
    // The surface's texture descriptor for a size (0: its own) and format.
    mtl::TextureDescriptor SurfaceTextureDescriptor(RenderSurfaceMetal& surface, uint32_t width, uint32_t height,
                                                    mtl::PixelFormat format);
    // Creates the surface's texture from the descriptor when it has none or
    // is dynamically scaled, and registers it under the texture id.
    void CreateSurfaceTexture(RenderSurfaceMetal& surface, const mtl::TextureDescriptor& descriptor);
    mtl::Texture* NewResolveTexture(mtl::TextureDescriptor descriptor, const mtl::Texture* twin);
    void CreateColorTextures(RenderSurfaceMetal& surface, mtl::PixelFormat format, uint32_t width, uint32_t height);
    void CreateDepthTextures(RenderSurfaceMetal& surface, int depthKind, uint32_t width, uint32_t height);
    void CreateSingleSampleDepthCompanions(RenderSurfaceMetal& surface, int depthKind, uint32_t width, uint32_t height);
    void MakeSingleSampleDepthCompanions(RenderSurfaceMetal& surface, int depthKind) override;
    void CountUpload(const GfxBuffer& buffer, uint64_t bytes);
    // Before the CPU touches a buffer the GPU may write: the command buffer
    // holding the write is submitted (and, for a write still pending, the
    // current one is waited for).
    void SubmitHeldWrites(BufferMetal& buffer, bool gpuWrite, bool counterUse);
    void SetGpuWrite(BufferMetal& destination);

    MetalTextureEntry* EntryForUpload(TextureID id, mtl::Texture* texture);
    struct CopyPair
    {
        mtl::Ref<mtl::Texture> source;
        mtl::Ref<mtl::Texture> destination;
        uint32_t slices = 0;
        uint32_t levels = 0;
        bool useBlit = true;
        uint32_t blockSize = 1;
    };
    CopyPair ResolveCopyTexturePair(TextureID source, TextureID destination, bool forceBlit);
    struct CopyRegion
    {
        uint32_t sourceSlice, sourceLevel, destinationSlice, destinationLevel;
        mtl::Origin sourceOrigin, destinationOrigin;
        mtl::Size size;
        bool whole;
    };
    void CopyMetalTexture(const CopyPair& pair, const CopyRegion& region);
    static void FlushPendingTextureCopiesAfterPass(void* device);

    bool ReadSurfacePixels(RenderSurfaceMetal& surface, int x, int y, int width, int height, std::vector<uint8_t>& pixels,
                           ImageView& view);
    void SetReadLoadActions();
    // Binds a compute buffer at a compute slot; a written one holds the
    // command buffer the CPU waits for.
    void BindComputeBuffer(ComputeBufferID id, int index, bool writable);
    ComputeProgramHandle m_ComputeProgram = nullptr;
    mtl::ComputePipelineState* m_LastComputeState = nullptr;
    VertexDeclarationCacheMetal m_VertexDeclarations;
    // The ids whose entries this device made (released at destruction), the
    // textures handed out to native code, and the re-uploads waiting to be
    // copied into them.
    std::set<uint32_t> m_TextureIDs;
    Mutex m_HandedOutMutex;
    std::map<uint32_t, mtl::Ref<mtl::Texture>> m_HandedOut;
    std::vector<std::pair<mtl::Ref<mtl::Texture>, TextureID>> m_PendingCopies;
    std::map<uint32_t, BufferMetal*> m_ComputeBuffers;
    uint32_t m_PresentCount = 0;
    static void AccumulateGPUTime(void* device, double seconds);

    // The built-in per-draw matrices (object-to-world, world-to-object, view,
    // inverse view, projection, view-projection): per stage the offset in
    // its constant-buffer record.
    static constexpr int kBuiltinMatrixSlots = 6;
    struct BuiltinMatrixBinding
    {
        uint8_t stageMask = 0;
        uint32_t offset[3] = {0, 0, 0};
        int record[3] = {-1, -1, -1};
    };
    void WriteBuiltinMatrix(int slot, const Matrix4x4f& matrix);
    void BindRandomWriteBuffer(ComputeBufferID id, int slot, int stage);
    void CountDraw(int topology, uint32_t count, uint32_t vertices, uint32_t instances, bool newBatch);
    void DrawIndirectArguments(mtl::RenderCommandEncoder& encoder, int topology, BufferMetal* indices, BufferMetal& arguments,
                               uint32_t argumentsOffset);
    BuiltinMatrixBinding m_BuiltinMatrices[kBuiltinMatrixSlots];
    GpuProgramParameters* m_StageParameters[3] = {nullptr, nullptr, nullptr};
    // Draws copies between formats a blit cannot convert between.
    std::unique_ptr<MetalFinalBlitter> m_CopyBlitter;
    GpuProgram* m_ClearPrograms[2] = {nullptr, nullptr};
    GpuProgramParameters* m_ClearParameters[2] = {nullptr, nullptr};
    bool m_ClearProgramsFailed = false;
};

// A pooled geometry buffer's scratch: each Prepare gives the buffer a fresh
// range (64-byte aligned) of the device's general scratch buffer.
class MetalDynamicVBOScratchMemory : public GeometryScratch
{
public:
    MetalDynamicVBOScratchMemory(MetalScratchBuffer& scratch, BufferMetal& buffer, uint32_t size);
    void Prepare() override;
    const MetalBufferStorage& Storage() const { return m_Storage; }

private:
    MetalScratchBuffer& m_Scratch;
    BufferMetal& m_Buffer;
    uint32_t m_Size;
    MetalBufferStorage m_Storage;
};

// The Metal device for renderer 16, or null when the shell has no Metal
// device (nothing is created then). Fills the graphics caps.
GfxDevice* CreateMetalGfxDevice();
// The device singleton while one exists.
GfxDeviceMetal* GetMetalGfxDevice();
// A kernel's stage input for the key: the declaration's streams laid out as
// the vertex program reads them (MetalGpuProgramServices), stepped per
// thread position (indexed with an index type, whose buffer sits just
// before the first stream index); zero-stride streams are constant.
void FillMetalStageInputDescriptor(const ComputePipelineKey& key, mtl::StageInputOutputDescriptor& descriptor);

// Draw topologies (0 triangles, 1 strip, 2 quads drawn as triangles, 3
// lines, 4 line strip, 5 points) as Metal primitive types, and the
// primitives a draw of `count` indices or vertices makes.
mtl::PrimitiveType GetMetalPrimitiveType(int topology);
uint32_t GetMetalPrimitiveCount(int topology, uint32_t count);
// The bytes of half-precision tessellation factors per patch: 12 for quad
// patches (patch type 2), 8 for triangles.
uint32_t GetMetalTessellationFactorSize(uint64_t patchType);
// The open main command buffer of the device (null without device or
// buffer): where the shell schedules the present.
mtl::CommandBuffer* VeltoCurrentMTLCommandBuffer();

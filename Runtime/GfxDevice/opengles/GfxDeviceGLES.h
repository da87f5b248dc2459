#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GLConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/GLContextTable.h"
#include "Runtime/Utilities/dynamic_array.h"

// The display name of a context level (" <OpenGL ES 3.0>"), with
// " (no extensions)" inside the brackets under "force-clamped".
core::string GetContextLevelName(int level);
// The level a renderer asks for: 8 -> 1, 17 -> 12, 11 -> from the shell's
// rendering API (2..5 -> api - 1, anything else 4), others 0.
int GetRequestedGLContextLevel(int renderer, int shellApi);
// The renderer of a level: 1 -> 8, 2..4 -> 11, 5..12 -> 17, else unchanged.
int GetRendererForGLContextLevel(int level, int current);

// What the device needs of the GPU-program modules (the shaders module's
// GpuProgram and the GLSL programs above this layer). Each null entry has the
// fallback stated beside it.
struct GLProgramHooks
{
    // Whether the program is a GLSL program (kind 6). Null: never.
    bool (*isGLSLProgram)(GpuProgram* program) = nullptr;
    // Makes the program current with its parameters and the program counter.
    void (*applyProgram)(GpuProgram* program, GpuProgramParameters* parameters, uint64_t counter) = nullptr;
    // Whether the program has the stage. Null: no stage.
    bool (*hasStage)(GpuProgram* program, int stage) = nullptr;
    // The parameter block's buffer-binding record of a stage and whether its
    // binding index is not negative. Null: no stage present.
    const void* (*stageBindings)(GpuProgramParameters* parameters, int stage, bool* present) = nullptr;
    // Destroys and frees a parameter block. Null: it is left alone.
    void (*destroyParameters)(GpuProgramParameters* parameters) = nullptr;
};
GLProgramHooks& GetGLProgramHooks();

// The OpenGL ES back end of the graphics device (renderers 8, 11 and 17). All
// of its GL work runs on the thread that owns the current context and goes
// through the GL layer.
class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    explicit GfxDeviceGLES(MemLabelId label);
    ~GfxDeviceGLES() override;

    // The master context, the GL API and caps, the context entry and default
    // state; false when no context could be made current or the GL layer
    // could not bind to it (the device is then destroyed by its maker).
    bool InitDevice(int level);
    void SyncWithNativeContext(uintptr_t handle);
    GfxDeviceGLES* AsThreadableDevice() { return this; }

    // Frames and contexts.
    void InvalidateState() override;
    void BeginPluginEvent() override;
    void EndPluginEvent() override;
    int GetBackendLevel() override;
    bool IsValidFrame() override { return true; }
    void PresentFrame() override;
    void BeginFrame() override;
    void EndFrame() override;
    void FinishRendering() override {}
    bool RecoverUnusableDevice() override;
    void FlushCommands() override;
    void FinishCommands() override;
    void BeginThreadAccess() override;
    void EndThreadAccess() override;

    // Render state.
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    void ClearWithMasks(bool clearColor, bool clearDepth, bool clearStencil, const ColorRGBAf& color, float depth, int stencil);
    void SetInvertProjectionMatrix(bool) override {}
    void FlushDeviceState() override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetProjectionFlipped(bool flipped) override;
    void SetForcedCullMode(int cullMode) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateStereoMatrices(int eye) override;
    void SetInvertedWinding(bool inverted) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override;
    RectInt GetScissorRect() override;

    // Textures (the records the surfaces need; uploads come with the
    // texture operations).
    void SetTextures(int shaderStage, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID, const TextureSamplerState&) override {}
    void RegisterNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t*, uint32_t, int, int, GraphicsFormat, int, uint32_t, int) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, uint32_t, int, int, int, int, int, GraphicsFormat, uint32_t) override {}
    void UploadTextureCube(TextureID, const uint8_t*, uint32_t, uint32_t, int, GraphicsFormat, int, uint32_t) override {}
    void UploadTexture3D(TextureID, const uint8_t*, uint32_t, int, int, int, GraphicsFormat, int, uint32_t) override {}
    void DeleteTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;

    // Programs.
    void ApplyShaderProperties(const ShaderPropertySheet*) override {}
    bool IsShaderStageActive(int stage) override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetShadersThreadable(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                              const uint8_t* const* values) override;
    void SetBuiltinPerDrawConstants() override {}

    // Buffers.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UploadBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    // Maps the range (by usage) or opens the CPU copy at offset; size 0 means
    // up to the end. Null for a usage that cannot be mapped and, with an
    // error, for a range that does not lie inside the buffer.
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override;
    // More bytes than were opened are refused with an error (the opened range
    // is written).
    void EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    // Adds the vertex or index upload to the frame statistics by kind flags.
    void CountBufferUpload(uint32_t kinds, uint64_t bytes);

    // Constant buffers are keyed by name id and size; on this device a
    // constant buffer's handle is its name id.
    static uint32_t ConstantBufferIDOf(ConstantBufferHandle buffer)
    {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
    }
    static ConstantBufferHandle ConstantBufferHandleOf(uint32_t id)
    {
        return reinterpret_cast<ConstantBufferHandle>(static_cast<uintptr_t>(id));
    }
    // Finds or creates the buffer of (id, size), copying data into it when
    // given; its index in the constant-buffer list.
    int CreateConstantBuffer(uint32_t id, const void* data, uint32_t size);
    // The handle is the name id; data may be null (registration only).
    void UpdateConstantBuffer(ConstantBufferHandle buffer, const void* data, uint64_t size) override;
    // For each position whose old and new ids differ, the binding point of
    // the old buffer (of the new key's size) goes to the new key's buffer,
    // created empty when absent; the state value is stored.
    void RebindConstantBuffers(const uint32_t* oldIDs, const uint64_t* newKeys, int count, uint32_t state);
    // buffers: the old ids as handles; bindings: the new keys (size << 32 | id).
    void SetConstantBuffers(const ConstantBufferHandle* buffers, const uint64_t* bindings, int count, uint32_t flags) override;
    GLConstantBufferList& GetConstantBuffers() { return m_ConstantBuffers; }
    uint32_t GetConstantBufferState() const { return m_ConstantBufferState; }

    // Render surfaces.
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardSurfaceContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    size_t GetRenderSurfaceSize(bool) override { return kRenderSurfaceGLESSize; }
    bool CreateColorSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format) override;
    bool CreateDepthSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format) override;
    void DestroySurfaceResources(RenderSurfaceBase* surface) override;
    void SetRenderSurfaceTextureID(RenderSurfaceBase* surface, TextureID texture) override;
    void EnsureSurfaceTextureID(RenderSurfaceBase* surface, GraphicsFormat format) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;

    // Readback.
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgba32Pixels) override;
    bool ReadPixels(ImageView*, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int, int, int, int) override {}

    // The single-pass stereo implementation's operations (the stereo state
    // reaches them through StereoImplementation()).
    void ApplyViewport(const RectInt& rect);
    void EnableStereoScissor();
    void ApplyScissor(const RectInt& rect);
    // Binds the constant buffer of an eye's block to its binding point.
    void BindConstantBuffer(int eye, bool flag);
    void CreateStereoConstantBuffer(int index, const char* name, uint32_t size, const void* data);
    void SetStereoConstants(int index, const void* data);
    void SetStereoMatrixConstant(int index, uint32_t offset, const Matrix4x4f& matrix);
    void SetStereoVectorConstant(int index, uint32_t offset, const Vector4f& vector);
    void DrawPrimitives(const StereoDrawArguments& arguments, bool singleEye);
    ISinglePassStereoImpl& StereoImplementation() { return m_StereoImpl; }
    const dynamic_array<uint8_t>& GetStereoConstantBuffer(int index) const { return m_StereoBuffers[index & 3]; }
    // The primitive draw's statistics: one draw call per range and one batch
    // for the first, primitives and vertices by topology times the instances
    // (at least 1).
    void CountDrawStatistics(int topology, int count, int instances, bool firstRange);

    // Display surfaces (the platform's shell surfaces).
    FramebufferCacheGLES* GetCurrentFramebufferCache();
    // A display's surface over a shell texture or renderbuffer; an existing
    // record is re-initialised.
    RenderSurfaceBase* InitRenderSurfaceGLES(RenderSurfaceBase* existing, bool color, GLuint texture, GLuint renderbuffer,
                                             GraphicsFormat format, int width, int height, int samples);
    RenderSurfaceBase* InitProxyRenderSurface(RenderSurfaceBase* existing, bool color, int width, int height);
    void RegisterDisplayTexture(RenderSurfaceBase* surface, GLuint texture);
    // Releases a display surface and frees its record (display proxies carry
    // the back-buffer flag, which DestroyRenderSurface leaves alone).
    void DestroyDisplaySurface(RenderSurfaceBase* surface);
    // The shell's framebuffer object becomes the one the pair is drawn through.
    void AttachDisplaySurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth, GLuint framebuffer);
    // Scales the source colour surface over the whole destination pair
    // (linear filtering); the bindings are put back afterwards.
    void BlitDisplaySurface(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth);

    // Per-operation helpers shared by the device's files.
    // Applies the wanted sRGB-write state; force: also when it seems applied.
    void ApplySRGBWrite(bool force = false);
    void ApplyFrontFace();
    void QueueMipGeneration(TextureID texture) { m_PendingMipGeneration.push_back(texture); }
    void GenerateQueuedMips();
    void ReleaseSurfaceGLObjects(RenderSurfaceGLES& surface);
    void CountRenderTargetChange() { ++m_Stats.draw.renderTargetChanges; }

    GLApi& GetApi() { return m_Api; }
    DeviceStateRecordGLES& GetState() { return m_State; }
    GLContextTable* GetContextTable() { return m_Contexts.get(); }

private:
    void ReapplyRasterState();
    const DeviceRasterStateGLES* DeriveRasterState(const DeviceRasterStateGLES* state);
    void BackSurfaceWithGL(RenderSurfaceGLES& surface, GraphicsFormat format, bool depth);
    RenderSurfaceGLES* ResetDisplaySurface(RenderSurfaceBase* existing, bool color, int width, int height);
    void ReleaseAllContextObjects();

    std::unique_ptr<GLContextTable> m_Contexts;
    GLApi m_Api;
    DeviceStateRecordGLES m_State;
    bool m_SRGBWriteRequested = false;
    bool m_InvertedWinding = false;
    dynamic_array<TextureID> m_PendingMipGeneration{kMemDynamicArray};
    int m_Level = 0;
    uint64_t m_ProgramCounter = 0;
    GLConstantBufferList m_ConstantBuffers;
    uint32_t m_ConstantBufferState = 0;
    const DeviceRasterStateGLES* m_RequestedRasterState = nullptr;
    class StereoImpl : public ISinglePassStereoImpl
    {
    public:
        explicit StereoImpl(GfxDeviceGLES& device) : m_Device(device) {}
        void SetViewport(const RectInt& rect) override { m_Device.ApplyViewport(rect); }
        void SetEyeScissorRects(const RectInt&, const RectInt&) override { m_Device.EnableStereoScissor(); }
        void SetScissorRect(const RectInt& rect) override { m_Device.ApplyScissor(rect); }
        void SetActiveEye(int eye, bool flag) override { m_Device.BindConstantBuffer(eye, flag); }
        void CreateConstantBlock(int block, const char* name, uint32_t size, const void* data, float, float) override
        {
            m_Device.CreateStereoConstantBuffer(block, name, size, data);
        }
        void UploadConstantBlock(int block, const void* data) override { m_Device.SetStereoConstants(block, data); }
        void SetConstantMatrix(int block, uint32_t offset, const Matrix4x4f& matrix) override
        {
            m_Device.SetStereoMatrixConstant(block, offset, matrix);
        }
        void SetConstantVector(int block, uint32_t offset, const Vector4f& vector) override
        {
            m_Device.SetStereoVectorConstant(block, offset, vector);
        }
        void Draw(const StereoDrawArguments& arguments, bool singleEye) override { m_Device.DrawPrimitives(arguments, singleEye); }

    private:
        GfxDeviceGLES& m_Device;
    };
    StereoImpl m_StereoImpl{*this};
    // The stereo constant buffers by slot: their names and CPU copies (the
    // GPU side comes with the device's constant-buffer operations).
    const char* m_StereoBufferNames[4] = {};
    dynamic_array<uint8_t> m_StereoBuffers[4] = {dynamic_array<uint8_t>(kMemGfxDevice), dynamic_array<uint8_t>(kMemGfxDevice),
                                                 dynamic_array<uint8_t>(kMemGfxDevice), dynamic_array<uint8_t>(kMemGfxDevice)};
};

// Allocates and initialises the device for a renderer; null when
// initialisation fails (the half-made device is destroyed first).
GfxDevice* CreateGfxDeviceGLES(int renderer);
// The renderer of the shell's API through the setup services (the factory
// seam's form).
GfxDevice* CreateGfxDeviceGLESForSelectedAPI();
// Frees a display surface record whose device is gone (its GL objects are the
// platform's).
void FreeDeviceSurfaceWithoutDevice(RenderSurfaceGLES* surface);
// The device that initialised last and still exists, or null.
GfxDeviceGLES* GetActiveGfxDeviceGLES();
// The level requested by the latest InitDevice.
int GetRequestedGLContextLevelOfLastInit();

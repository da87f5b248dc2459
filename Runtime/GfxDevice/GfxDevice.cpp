/*
 * Builds and tears down the state shared by graphics devices and supplies base versions of many
 * device operations. The constructor allocates the immediate-mode state and the live-buffer list
 * in turn, and the destructor releases whatever is still held. Setters mostly store into fields,
 * some also raising m_StateDirty, while the stereo calls work on m_StereoState. SaveCachedState
 * and RestoreCachedState move the render state through a snapshot, which CopyStateFrom uses to
 * carry it from one device to another. Optional engine features are reached through the service
 * table, whose entries are tested for null before they are called.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <memory>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/TextureIDPool.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/StringFormat.h"

// Every device's dynamic VBO is made under this one lock.
static Mutex& DynamicVBOCreationMutex()
{
    // Constructed on the first call, which the language makes thread-safe, so no start-up order
    // has to be arranged for it.
    static Mutex s_Mutex;
    return s_Mutex;
}

// Memory failure is reported through m_Constructed: an early return leaves it false, and the maker
// has to test IsConstructed before using the device.
GfxDevice::GfxDevice(MemLabelId label)
    : m_MemLabel(label)
    , m_WorldMatrix(Matrix4x4f::identity)
    , m_ProjectionMatrix(Matrix4x4f::identity)
    , m_WorldViewMatrix(Matrix4x4f::identity)
    , m_PendingJobFences(kMemGfxDevice)
    , m_DeviceCallbacks(kMemGfxDevice)
    , m_ShaderPropertyScratch(kMemGfxDevice)
    , m_TrackedTextureIDs(kMemGfxDevice)
{
    // Set before the first early return, so the ids hold -1 and not garbage when construction
    // stops or no registration service is installed.
    for (int32_t& id : m_FrameBufferInputIDs)
        id = -1;
    m_StereoState.Initialize(nullptr, this);

    // Each step undoes the ones before it when it cannot get its memory.
    void* immediate = AllocateMemory(sizeof(ImmediateModeState), alignof(ImmediateModeState), kMemGfxDevice,
                                     kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    // Nothing has been allocated by this constructor yet, so there is nothing to undo here.
    if (immediate == nullptr)
        return;
    m_ImmediateMode = new (immediate) ImmediateModeState(this);

    void* liveBuffers = AllocateMemory(sizeof(List<GfxBuffer>), alignof(List<GfxBuffer>), kMemGfxDevice,
                                       kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (liveBuffers == nullptr)
    {
        // The immediate-mode state already exists at this point. Releasing it also nulls its
        // pointer, so the destructor that runs later finds nothing to free twice.
        ReleaseConstructedParts();
        return;
    }
    m_LiveBuffers = new (liveBuffers) List<GfxBuffer>();

    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.registerShaderPropertyName != nullptr)
    {
        // Registers the names _VeltoFBInput0 to _VeltoFBInput7, so an array index equals the
        // number at the end of its name.
        for (int i = 0; i < kFrameBufferInputCount; ++i)
            m_FrameBufferInputIDs[i] = services.registerShaderPropertyName(Format("_VeltoFBInput%d", i).c_str());
    }
    // Must stay the last step, because it vouches for both allocations above.
    m_Constructed = true;
}

// Works in the reverse order of construction. Each pointer is tested and then nulled, so the call
// is harmless on a partly built device or when repeated.
void GfxDevice::ReleaseConstructedParts()
{
    if (m_LiveBuffers != nullptr)
    {
        // The object was made by placement new in labelled memory, so its destructor and the
        // release of its memory are two separate steps; a plain delete would not match the
        // allocation.
        std::destroy_at(m_LiveBuffers);
        FreeMemory(m_LiveBuffers, kMemGfxDevice);
        m_LiveBuffers = nullptr;
    }
    FreeImmediateModeState();
}

void GfxDevice::FreeImmediateModeState()
{
    if (m_ImmediateMode != nullptr)
    {
        std::destroy_at(m_ImmediateMode);
        FreeMemory(m_ImmediateMode, kMemGfxDevice);
        m_ImmediateMode = nullptr;
    }
}

void GfxDevice::ReleaseDynamicVBO()
{
    // The exchange takes the pointer out in one step, so of two simultaneous callers only one gets
    // it to destroy. The field is already null when the service is looked up, so the maker must
    // still be installed at this point.
    if (DynamicVBO* vbo = m_DynamicVBO.exchange(nullptr, std::memory_order_acquire))
    {
        const GfxDeviceServices& services = GetGfxDeviceServices();
        if (services.destroyDynamicVBO != nullptr)
            services.destroyDynamicVBO(vbo, m_MemLabel);
    }
}

GfxDevice::~GfxDevice()
{
    ReleaseDynamicVBO();
    // These ids came from CreateTrackedTextureID and belong to the device until now.
    for (TextureID id : m_TrackedTextureIDs)
        GetTextureIDPool().Free(id);
    m_TrackedTextureIDs.clear();
    FreeOwnedBackBufferRecords();
    // Back ends release the immediate-mode state with their common resources;
    // a device that did not is not left holding it.
    ReleaseConstructedParts();
}

void GfxDevice::AddDeviceCallback(GfxDeviceCallback callback)
{
    m_DeviceCallbacks.push_back(callback);
}

void GfxDevice::InvokeDeviceCallback(GfxDeviceCallback callback)
{
    CheckOrReturn(callback != nullptr, "InvokeDeviceCallback: no callback given");
    callback(*this, 0);
    // Phase 1 runs here unless a forwarder is set and answers true. A forwarder that answers false
    // has not taken the callback, so it still gets its second phase.
    if (m_ForwardDeviceCallback == nullptr || !m_ForwardDeviceCallback(*this, callback))
        callback(*this, 1);
}

DynamicVBO* GfxDevice::GetDynamicVBO()
{
    // Acquire and release: a caller that sees the pointer without the lock also
    // sees the object it was made into.
    if (DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_acquire))
        return vbo;
    Mutex::AutoUnlock lock(DynamicVBOCreationMutex());
    // Another thread may have made the buffer while this one waited for the lock, so the pointer
    // is read again. Relaxed order is enough because the mutex already orders this read after that
    // thread's store.
    DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_relaxed);
    if (vbo == nullptr)
    {
        const GfxDeviceServices& services = GetGfxDeviceServices();
        if (services.createDynamicVBO != nullptr)
        {
            vbo = services.createDynamicVBO(*this, m_MemLabel);
            // A null result is stored as null, so the next call tries to make the buffer again.
            m_DynamicVBO.store(vbo, std::memory_order_release);
        }
    }
    return vbo;
}

TextureID GfxDevice::CreateTrackedTextureID()
{
    const TextureID id = CreateTextureID();
    m_TrackedTextureIDs.push_back(id);
    return id;
}

void GfxDevice::SetStereoActive(bool active)
{
    m_StereoState.SetSharedViewFlag(active);
}

RectInt GfxDevice::GetStereoEyeViewport(int eye) const
{
    return m_StereoState.GetEyeViewport(eye);
}

bool GfxDevice::IsEyeRendered(int eye, int eyeMask, bool swapEyes) const
{
    if (eye != 0 && eye != 1)
    {
        ErrorString(Format("Invalid stereo eye %d", eye).c_str());
        return false;
    }
    // The eye number has already been checked, so a bad eye gives false in every mode, while modes
    // other than 1 ignore the mask and the swap.
    if (m_SinglePassStereo != 1)
        return true;
    // With mask 2, eye 0 is not rendered unswapped, since it tests bit value 1; swapped it becomes
    // eye 1, tests bit value 2 and is rendered.
    const int renderedEye = swapEyes ? 1 - eye : eye;
    return (eyeMask & (renderedEye == 1 ? 2 : 1)) != 0;
}

VertexDeclaration* GfxDevice::FindVertexDeclaration(const VertexChannelsInfo& channels, int cacheIndex)
{
    CheckOrReturnValue(cacheIndex >= 0 && cacheIndex < kVertexDeclarationCacheCount, nullptr, "FindVertexDeclaration: invalid cache index");
    return m_VertexDeclarationCaches[cacheIndex].Get(*this, channels);
}

void GfxDevice::AddPendingJobFence(const JobFence& fence)
{
    m_PendingJobFences.push_back(fence);
}

void GfxDevice::ConvertToDeviceProjection(Matrix4x4f& matrix)
{
    GfxDevice* backend = GetBackendGfxDevice();
    // Without a registered back end this device converts the matrix itself. Either way the matrix
    // is changed in place and the invert flag is this device's own.
    GfxDevice& converter = backend != nullptr ? *backend : *this;
    converter.CalculateDeviceProjection(matrix, GetGraphicsCaps().usesOpenGLConventions, m_InvertProjectionMatrix);
}

// Render state.

void GfxDevice::InvalidateState()
{
    m_ProjectionFlipped = false;
    m_ForcedCullMode = -1;
    m_StateDirty = true;
    // The pointer is null after a failed construction and once the common resources have been
    // released.
    if (m_ImmediateMode != nullptr)
        m_ImmediateMode->ResetCurrentVertex();
}

void GfxDevice::BeginPluginEvent()
{
    // Invalidating on both sides of the event means that neither the plugin's code nor the drawing
    // after it relies on the flip and cull values cached earlier.
    InvalidateState();
}

void GfxDevice::EndPluginEvent()
{
    InvalidateState();
}

void GfxDevice::SetActiveTier(int tier)
{
    // The tier goes into the graphics caps, not into a field of this device.
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetDeviceParameter(int framesInFlight)
{
    m_FramesInFlight = framesInFlight;
}

void GfxDevice::StoreStencilRef(int stencilRef)
{
    m_StencilRef = stencilRef;
}

void GfxDevice::SetDepthBias(float bias, float slopeBias)
{
    m_DepthBias = bias;
    m_SlopeDepthBias = slopeBias;
    m_StateDirty = true;
}

void GfxDevice::GetDepthBias(float& outBias, float& outSlopeBias)
{
    outBias = m_DepthBias;
    outSlopeBias = m_SlopeDepthBias;
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height)
{
    const int maxSize = GetGraphicsCaps().maxRenderTextureSize;
    // The limit is inclusive: with a maximum of 4096, 4096 by 4096 passes and 4097 by 1 does not.
    return width <= maxSize && height <= maxSize;
}

void GfxDevice::ExecuteOnRenderThread(GfxRenderThreadFunction function)
{
    // Runs at once on the calling thread, so the function has finished when this returns.
    function(*this, true);
}

void GfxDevice::FinishRenderingFrame(int)
{
    FinishRendering();
}

GPUSkinPoseBuffer* GfxDevice::CreateAndUpdateSkinPoseBuffer()
{
    GPUSkinPoseBuffer* buffer = CreateGPUSkinPoseBuffer();
    // A failed creation skips the update and is passed on to the caller as null.
    if (buffer != nullptr)
        UpdateSkinPoseBuffer(buffer);
    return buffer;
}

SparseTextureInfo GfxDevice::CreateSparseTexture(TextureID, int, int, GraphicsFormat, int)
{
    // Ignores its arguments and creates nothing; the answer is fixed.
    return SparseTextureInfo{1, 1};
}

// The render-texture format of one of the caps' default graphics formats.
static RenderTextureFormat RenderTextureFormatOfDefaultFormat(int index)
{
    return GetRenderTextureFormatOfGraphicsFormat(static_cast<GraphicsFormat>(GetGraphicsCaps().defaultFormats[index]));
}

RenderTextureFormat GfxDevice::GetDefaultRTFormat()
{
    return RenderTextureFormatOfDefaultFormat(1);
}

RenderTextureFormat GfxDevice::GetDefaultHDRRTFormat()
{
    return RenderTextureFormatOfDefaultFormat(2);
}

// Render surfaces the base answers from its own fields.

int GfxDevice::GetActiveRenderColorSurfaces(RenderSurfaceBase** outColors, RenderSurfaceBase*& outDepth)
{
    // The caller's array needs room for this many colour surfaces; entries beyond the count are
    // left untouched.
    const int count = GetActiveRenderTargetCount();
    for (int i = 0; i < count; ++i)
        outColors[i] = GetActiveRenderColorSurface(i);
    outDepth = GetActiveRenderDepthSurface();
    return count;
}

RenderSurfaceBase* GfxDevice::GetBackBufferColorSurface()
{
    return m_BackBufferColor;
}

RenderSurfaceBase* GfxDevice::GetBackBufferDepthSurface()
{
    return m_BackBufferDepth;
}

void GfxDevice::CopyResourceProxy(RenderSurfaceBase*& target, RenderSurfaceBase* source, uint32_t)
{
    // The base proxy is the source pointer itself, with no copy and no ownership taken. That is
    // why ReleaseResourceProxy only clears the pointer and destroys nothing.
    target = source;
}

void GfxDevice::ReleaseResourceProxy(RenderSurfaceBase*& proxy)
{
    proxy = nullptr;
}

// Single-pass stereo.

void GfxDevice::UpdateStereoMatrices(int eye)
{
    m_StereoState.UpdateViewProjection(eye, true);
}

void GfxDevice::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    m_StereoState.SetStereoMatrix(eye, kind, matrix);
}

void GfxDevice::GetStereoMatrix(int eye, int kind, Matrix4x4f& outMatrix)
{
    m_StereoState.GetStereoMatrix(eye, kind, outMatrix);
}

void GfxDevice::SetStereoViewport(int eye, const RectInt& rect)
{
    m_StereoState.SetEyeViewport(eye, rect, false);
}

void GfxDevice::SetStereoConstants(const Vector4f& leftEye, const Vector4f& rightEye)
{
    m_StereoState.SetEyeConstants(leftEye, rightEye);
}

void GfxDevice::SetStereoEyeMask(int eyeMask)
{
    m_StereoEyeMask = eyeMask;
    m_StateDirty = true;
}

void GfxDevice::SaveStereoMatrices()
{
    m_StereoState.SaveConstants();
}

void GfxDevice::RestoreStereoMatrices()
{
    m_StereoState.RestoreConstants();
}

void GfxDevice::SetSinglePassStereo(int mode)
{
    // Setting the current mode again changes nothing and does not mark the state dirty.
    if (mode == m_SinglePassStereo)
        return;
    m_StereoState.SetMode(mode);
    m_SinglePassStereo = mode;
    m_StateDirty = true;
}

void GfxDevice::ForwardToVRDevice(uint32_t valueA, uint32_t valueB)
{
    IVRDevice* vrDevice = GetVRDeviceInterface();
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (vrDevice != nullptr && services.forwardToVRDevice != nullptr)
        services.forwardToVRDevice(vrDevice, valueA, valueB);
}

// Cached state, callbacks, asynchronous commands.

void GfxDevice::SaveCachedState(GfxDeviceCachedState& outState)
{
    // Keep this list in step with RestoreCachedState: a field handled by only one of them would be
    // lost or restored from an unset value.
    outState.builtins = m_BuiltinValues;
    outState.worldMatrix = m_WorldMatrix;
    outState.projectionMatrix = m_ProjectionMatrix;
    outState.worldViewMatrix = m_WorldViewMatrix;
    // The stale flag travels with the matrix, so a world-view matrix that was out of date is still
    // known to be so after a restore.
    outState.worldViewMatrixStale = m_WorldViewMatrixStale;
    outState.insideFrame = m_InsideFrame;
    for (int i = 0; i < 4; ++i)
        outState.activeRenderTargetSelection[i] = m_ActiveRenderTargetSelection[i];
    outState.singlePassStereo = m_SinglePassStereo;
    outState.stereoEyeMask = m_StereoEyeMask;
    outState.invertProjectionMatrix = m_InvertProjectionMatrix;
    outState.projectionFlipped = m_ProjectionFlipped;
    outState.forcedCullMode = m_ForcedCullMode;
    outState.depthBias = m_DepthBias;
    outState.slopeDepthBias = m_SlopeDepthBias;
    outState.stateDirty = m_StateDirty;
}

void GfxDevice::RestoreCachedState(const GfxDeviceCachedState& state)
{
    m_BuiltinValues = state.builtins;
    m_WorldMatrix = state.worldMatrix;
    m_ProjectionMatrix = state.projectionMatrix;
    m_WorldViewMatrix = state.worldViewMatrix;
    m_WorldViewMatrixStale = state.worldViewMatrixStale;
    m_InsideFrame = state.insideFrame;
    for (int i = 0; i < 4; ++i)
        m_ActiveRenderTargetSelection[i] = state.activeRenderTargetSelection[i];
    m_SinglePassStereo = state.singlePassStereo;
    m_StereoEyeMask = state.stereoEyeMask;
    m_InvertProjectionMatrix = state.invertProjectionMatrix;
    m_ProjectionFlipped = state.projectionFlipped;
    m_ForcedCullMode = state.forcedCullMode;
    m_DepthBias = state.depthBias;
    m_SlopeDepthBias = state.slopeDepthBias;
    m_StateDirty = state.stateDirty;
}

void GfxDevice::CopyStateFrom(GfxDevice* other)
{
    CheckOrReturn(other != nullptr, "CopyStateFrom: no device to copy from");
    // Too large for the stack of every thread that may call it.
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempAlloc, sizeof(GfxDeviceCachedState), alignof(GfxDeviceCachedState));
    // Both steps below are virtual operations, so a derived device can add its own handling to the
    // saving or the restoring side.
    GfxDeviceCachedState* state = new (memory) GfxDeviceCachedState();
    other->SaveCachedState(*state);
    RestoreCachedState(*state);
    std::destroy_at(state);
    FreeMemory(memory, kMemTempAlloc);
}

void GfxDevice::RunFrameCallbacks()
{
    // The size is read again on each pass and entries are reached by index, so a callback that
    // adds another one is allowed and the new one runs in this same loop. One callback finishes
    // both phases before the next starts.
    for (size_t i = 0; i < m_DeviceCallbacks.size(); ++i)
    {
        m_DeviceCallbacks[i](*this, 0);
        m_DeviceCallbacks[i](*this, 1);
    }
}

void GfxDevice::ExecuteAsyncCommands(int count, GfxAsyncCommandFunction function, GfxDeviceAsyncCommand::ArgScratch** commands,
                                     const GfxDeviceAsyncCommand::Arg* argument, const JobFence& fence)
{
    // The commands are not touched until the job behind the fence has finished. A count of 0 still
    // waits.
    WaitForJobGroup(fence);
    for (int i = 0; i < count; ++i)
    {
        // The device is filled in first because the function receives only the command and the
        // shared argument. Commands run in array order, and each is cleaned up before the next
        // starts.
        commands[i]->device = this;
        function(commands[i], argument);
        commands[i]->ThreadedCleanup();
    }
}

// Statistics.

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetAll();
}

void GfxDevice::BeginFrameStatsTimer()
{
    m_Stats.BeginTimer();
}

void GfxDevice::EndFrameStatsTimer()
{
    m_Stats.EndClientTimer();
}

void GfxDevice::SaveFrameStats()
{
    // The destination comes first in both copies. There is a single saved set, so a second save
    // replaces the first.
    GfxFrameStats::CopyRenderThreadPart(m_SavedStats, m_Stats);
    GfxFrameStats::CopyClientPart(m_SavedStats, m_Stats);
}

void GfxDevice::RestoreFrameStats()
{
    GfxFrameStats::CopyRenderThreadPart(m_Stats, m_SavedStats);
    GfxFrameStats::CopyClientPart(m_Stats, m_SavedStats);
}

void GfxDevice::CountSetPassCall()
{
    ++m_Stats.setPassCalls;
}

// The threadable device.

GfxThreadableDevice::GfxThreadableDevice(MemLabelId label) : GfxDevice(label)
{
    // Assigned in the body because a derived constructor cannot initialise a base class member in
    // its initialiser list.
    m_IsThreadable = true;
}

void GfxThreadableDevice::SetShadersMainThread(const GfxShaderStageEntry*, const ShaderPropertySheet*, const BuiltinShaderValues*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// Does nothing by default; a back end that needs to react to the client overrides it.
void GfxThreadableDevice::OnCreatedByClient(bool)
{
}

// The base ignores the programs and their parameters, so shaders take effect only in a back end
// that overrides this.
void GfxThreadableDevice::SetShadersThreadable(GpuProgram* const*, GpuProgramParameters* const*, const uint8_t* const*)
{
}

/*
 * Creates, runs and tears down the OpenGL device. A creation call picks a context level, builds
 * the device in raw memory and lets InitDevice obtain a master context, bind the GL layer and
 * publish the device through globals; the destructor undoes this and also copes with an init that
 * stopped half-way. Cached GL state is tied to the current entry of the context table, so a
 * context switch, foreign GL code or a lost context has to be followed by a resync or an
 * invalidation before drawing goes on.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CommandLine.h"

// The device's class: creation for a renderer, initialisation on the master
// context, destruction, the context table's use and the frame operations.

namespace
{
int s_RequestedGLContextLevel = 0;
GfxDeviceGLES* s_ActiveDeviceGLES = nullptr;

// Indexed by context level. GetContextLevelName cuts off the last character to add its suffix, so
// each name must end in the closing bracket.
const char* const kGLContextLevelNames[13] = {
    " <OpenGL>",     " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
    " <OpenGL 3.2>", " <OpenGL 3.3>",    " <OpenGL 4.0>",    " <OpenGL 4.1>",    " <OpenGL 4.2>",
    " <OpenGL 4.3>", " <OpenGL 4.4>",    " <OpenGL 4.5>",
};

// Succeeds only if a context is really current afterwards, whatever the platform hook reports.
// Without a hook, a context already current on this thread is adopted.
bool MakeMasterContext(int api)
{
    GLPlatformServices& services = GetGLPlatformServices();
    if (services.createMasterContext != nullptr)
        return services.createMasterContext(api) && GetCurrentGLContextHandle() != kNoGLContextHandle;
    return GetCurrentGLContextHandle() != kNoGLContextHandle;
}

void MakeMasterCurrent()
{
    GLPlatformServices& services = GetGLPlatformServices();
    if (services.makeMasterContextCurrent != nullptr)
        services.makeMasterContextCurrent();
}

int SelectedRenderingAPI()
{
    const GfxDeviceSetupServices& setup = GetGfxDeviceSetupServices();
    return setup.selectedRenderingAPI != nullptr ? setup.selectedRenderingAPI() : 0;
}
} // namespace

core::string GetContextLevelName(int level)
{
    if (level < 0 || level > 12)
        return core::string();
    core::string name = kGLContextLevelNames[level];
    if (level == 0 || !HasCommandLineArgument("force-clamped"))
        return name;
    // " <OpenGL ES 3.0>" -> " <OpenGL ES 3.0 (no extensions)>"
    core::string clamped = name.substr(0, name.size() - 1);
    clamped += " (no extensions)>";
    return clamped;
}

int GetRequestedGLContextLevel(int renderer, int shellApi)
{
    switch (renderer)
    {
    case kGfxRendererOpenGLES20: return kGLContextLevelES20;
    case kGfxRendererOpenGLCore: return kGLContextLevelGL45;
    // Shell values 2 to 5 map to levels 1 to 4, so 3 asks for level 2, named ES 3.0 in the table
    // above. Other values, including the 0 returned when no selection service is installed, ask
    // for ES 3.1 AEP.
    case kGfxRendererOpenGLES3x: return shellApi >= 2 && shellApi <= 5 ? shellApi - 1 : kGLContextLevelES31AEP;
    default: return kGLContextLevelNone;
    }
}

int GetRendererForGLContextLevel(int level, int current)
{
    if (level == kGLContextLevelES20)
        return kGfxRendererOpenGLES20;
    if (level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP)
        return kGfxRendererOpenGLES3x;
    if (IsDesktopGLLevel(level))
        return kGfxRendererOpenGLCore;
    return current;
}

GfxDeviceGLES* GetActiveGfxDeviceGLES()
{
    return s_ActiveDeviceGLES;
}

int GetRequestedGLContextLevelOfLastInit()
{
    return s_RequestedGLContextLevel;
}

GfxDevice* CreateGfxDeviceGLES(int renderer)
{
    const int level = GetRequestedGLContextLevel(renderer, SelectedRenderingAPI());
    // The object lives in raw memory with 64-byte alignment, so it is destroyed by an explicit
    // destructor call followed by FreeMemory with the same label, as the failure path below does.
    void* memory = AllocateMemory(sizeof(GfxDeviceGLES), 64, kMemGfxDevice, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    GfxDeviceGLES* device = new (memory) GfxDeviceGLES(kMemGfxDevice);
    if (!device->IsConstructed() || !device->InitDevice(level))
    {
        device->~GfxDeviceGLES();
        FreeMemory(memory, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

GfxDevice* CreateGfxDeviceGLESForSelectedAPI()
{
    return CreateGfxDeviceGLES(GetRendererForRenderingAPI(SelectedRenderingAPI()));
}

GfxDeviceGLES::GfxDeviceGLES(MemLabelId label) : GfxThreadableDevice(label)
{
    void* memory = AllocateMemory(sizeof(FrameTimingManager), alignof(FrameTimingManager), kMemGfxDevice,
                                  kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory != nullptr)
        m_FrameTimingManager = new (memory) FrameTimingManager();
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // Taken before the table is reset, because the releasePlatformState step further down still
    // needs the answer. It is false when InitDevice failed, and then the GL releases are skipped.
    const bool initialised = m_Contexts != nullptr && m_Contexts->GetMaster() != nullptr;
    if (initialised)
    {
        // GL deletes act on the current context, so the master must be current first. Listeners
        // hear of the shutdown while the device's own GL objects still exist.
        MakeMasterCurrent();
        NotifyGfxDeviceEventListeners(nullptr, m_Renderer, kGfxDeviceEventShutdown);
        ReleaseTransformFeedbackSkinning(m_Api);
        ReleaseCommonResources();
        ReleaseComputeObjects();
        m_ConstantBuffers.Clear();
        DestroyBufferPool();
        if (m_Api.GetCaps().gles.hasSamplerObjects)
            for (GLuint& sampler : m_State.samplers)
                if (sampler != 0)
                    DeleteSampler(sampler);
        ReleaseAllContextObjects();
    }
    if (&GetGLComputeBufferRegistry() == &m_ComputeRegistry)
        Seam<GLComputeBufferRegistry>::Install(nullptr);
    if (m_FrameTimingManager != nullptr)
    {
        m_FrameTimingManager->~FrameTimingManager();
        FreeMemory(m_FrameTimingManager, kMemGfxDevice);
        m_FrameTimingManager = nullptr;
    }
    m_Contexts.reset();
    GLPlatformServices& services = GetGLPlatformServices();
    if (initialised && services.releasePlatformState != nullptr)
        services.releasePlatformState();
    // Each global is cleared only if it still points at this device, so destroying an old device
    // after a new one took over leaves the new one registered.
    if (gActiveDeviceStateGLES == &m_State)
        gActiveDeviceStateGLES = nullptr;
    if (s_ActiveDeviceGLES == this)
        s_ActiveDeviceGLES = nullptr;
    if (gActiveGLApi == &m_Api)
        gActiveGLApi = nullptr;
}

void GfxDeviceGLES::ReleaseAllContextObjects()
{
    if (m_Contexts == nullptr)
        return;
    // Each context's objects are deleted in that context (the master is the
    // one current here; others are forgotten with their context).
    GLContextEntry* current = m_Contexts->GetCurrent();
    if (current != nullptr)
    {
        current->framebuffers.ReleaseAllObjects();
        if (current->vertexArray.name != 0 && m_Api.glDeleteVertexArrays != nullptr)
            m_Api.glDeleteVertexArrays(1, &current->vertexArray.name);
        current->vertexArray = GLContextObject{0, static_cast<uintptr_t>(-1)};
    }
}

bool GfxDeviceGLES::InitDevice(int level)
{
    s_RequestedGLContextLevel = level;
    if (!MakeMasterContext(level == kGLContextLevelES20 ? 2 : 3))
    {
        ErrorString("OpenGL ES: no master GL context could be made current; the device is not created");
        return false;
    }
    gActiveDeviceStateGLES = &m_State;
    m_State.api = &m_Api;
    m_Renderer = static_cast<GfxDeviceRenderer>(GetRendererForGLContextLevel(level, m_Renderer));
    m_Contexts.reset(new GLContextTable(*this));
    if (!GLApi::Init(m_Api, GetGraphicsCaps(), level))
    {
        ErrorString("OpenGL ES: the GL layer could not bind to the context; the device is not created");
        // Dropping the table makes the destructor see an uninitialised device. The state pointer
        // published above stays set until that destructor clears it.
        m_Contexts.reset();
        return false;
    }
    m_Level = level;
    // Skinned meshes may be skinned on the GPU wherever transform feedback
    // can do it; the GL layer's caps fill leaves this word alone.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The bit is written in both cases, since the shared caps may still carry it from an earlier
    // device. The other bits of the word are kept.
    caps.gpuSkinningCaps = IsTransformFeedbackSkinningSupported(caps) ? (caps.gpuSkinningCaps | kGpuSkinningCapsTransformFeedback)
                                                                      : (caps.gpuSkinningCaps & ~kGpuSkinningCapsTransformFeedback);
    s_ActiveDeviceGLES = this;
    SyncWithNativeContext(1);
    m_Api.InsertDebugMessage("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");

    const GLCapsSection& gl = m_Api.GetCaps().gles;
    // The handle is pointer-sized: its low 32 bits are printed.
    const int handle = static_cast<int>(static_cast<uint32_t>(m_Contexts->GetCurrentHandle() & 0xFFFFFFFFu));
    PrintConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                 IsGLESLevel(level) ? " ES " : " ", gl.glMajorVersion, gl.glMinorVersion, GetContextLevelName(level).c_str(), handle);

    m_State.InitDefaults();
    Seam<GLComputeBufferRegistry>::Install(&m_ComputeRegistry);
    InvalidateState();
    m_DepthBias = 0.0f;
    m_SlopeDepthBias = 0.0f;
    m_StateDirty = true;
    m_StereoState.Initialize(&m_StereoImpl, this);
    CreateCommonResources();
    // Sent last, when the common resources and default state are ready for listeners that use the
    // device at once.
    NotifyGfxDeviceEventListeners(nullptr, m_Renderer, kGfxDeviceEventInitialize);
    return true;
}

int GfxDeviceGLES::GetBackendLevel()
{
    return m_Api.GetCaps().gles.contextLevel;
}

void GfxDeviceGLES::SyncWithNativeContext(uintptr_t handle)
{
    if (m_Contexts == nullptr)
        return;
    // The switch comes first because the back-buffer framebuffer and vertex array below are taken
    // from the new context's entry. Bindings remembered for the previous context mean nothing in
    // this one and are dropped.
    GLContextEntry* entry = m_Contexts->MakeCurrent(m_Api, handle);
    m_State.ResetBindings();
    m_State.ResetToDefaultStates(entry->framebuffers.GetBackBufferFramebuffer(), entry->GetVertexArray());
    ApplySRGBWrite();
    GenerateQueuedMips();
    RenderSurfaceGLES* color = nullptr;
    RenderSurfaceGLES* depth = nullptr;
    entry->framebuffers.ResetBackBuffer(color, depth);
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
}

// Makes the cache forget what it believes GL holds, so later state is sent again instead of being
// skipped as redundant. Needed whenever GL was touched behind the cache, as after a plug-in event.
// With no current entry, the part that resets GL to defaults is skipped.
void GfxDeviceGLES::InvalidateState()
{
    GfxThreadableDevice::InvalidateState();
    m_MatrixChangeBits |= kGfxMatrixChangeView | kGfxMatrixChangeProjection;
    m_BuiltinValues.isDirty = true;
    m_State.worldMatrixChanged = true;
    m_State.ResetBindings();
    m_Api.ForgetClearedStencil();
    GLContextEntry* entry = m_Contexts != nullptr ? m_Contexts->GetCurrent() : nullptr;
    if (entry == nullptr)
        return;
    m_State.ResetToDefaultStates(entry->framebuffers.GetBackBufferFramebuffer(), entry->GetVertexArray());
    m_State.projectionFlipped = m_ProjectionFlipped;
    ApplyFrontFace();
    ApplySRGBWrite(true);
    entry->framebuffers.ResetPassState();
}

void GfxDeviceGLES::BeginPluginEvent()
{
    // Deferred load actions are carried out now; left pending, a clear could land on top of what
    // the plug-in draws.
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->ApplyPendingLoadActions(false);
    CheckGLErrors(m_Api, "OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", 0);
}

void GfxDeviceGLES::EndPluginEvent()
{
    CheckGLErrors(m_Api, "OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", 0);
    InvalidateState();
}

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    m_StateDirty = true;
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr)
        return;
    // This is a copy, so the don't-care actions apply to this activation only, and PresentFrame
    // fetches a setup of its own. Dropping the old contents spares tile-based GPUs from loading
    // them.
    RenderTargetSetup backBuffer = cache->GetBackBufferTargets();
    for (uint8_t& action : backBuffer.colorLoadAction)
        action = kLoadActionDontCare;
    backBuffer.depthLoadAction = kLoadActionDontCare;
    cache->ActivateTargets(backBuffer);
}

void GfxDeviceGLES::EndFrame()
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    // Invalidation discards contents, so the GL layer and the cache must agree that the back
    // buffer is bound; otherwise an offscreen target still in use could be lost.
    if (cache != nullptr && m_Api.GetCaps().gles.hasFramebufferInvalidate &&
        m_Api.GetBoundFramebuffer(0) == cache->GetBackBufferFramebuffer() && cache->GetBoundFramebuffer() == cache->GetBackBufferFramebuffer())
        cache->InvalidatePassAttachments(0, true);
    GetBufferPool().EndFrame();
    m_FinishedBeforeUpload = false;
    m_InsideFrame = false;
    m_StateDirty = true;
}

void GfxDeviceGLES::PresentFrame()
{
    m_Api.ForgetClearedStencil();
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache != nullptr && m_Api.GetCaps().gles.clearBeforePresent)
    {
        RenderTargetSetup backBuffer = cache->GetBackBufferTargets();
        cache->ActivateTargets(backBuffer);
        // Bound at once, so that the clear reaches the back buffer and not the framebuffer bound
        // before.
        cache->BindActiveTargets(true);
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        m_Api.Clear(GL_COLOR_BUFFER_BIT, black, false, 0, 1.0f);
    }
    GLPlatformServices& services = GetGLPlatformServices();
    if (services.presentFrame != nullptr)
        services.presentFrame();
}

// Returns false only when the loss query itself fails, and then changes nothing. If the context is
// intact, or no query is installed, just the cached state is invalidated. After a loss the GL
// names died with the old context, so pool and compute objects are forgotten instead of deleted;
// then resources are reloaded and the context is synced again.
bool GfxDeviceGLES::RecoverUnusableDevice()
{
    bool lost = false;
    GLPlatformServices& services = GetGLPlatformServices();
    if (services.queryContextLost != nullptr && !services.queryContextLost(&lost))
        return false;
    if (lost)
    {
        // The constant buffers' pooled buffers go with the pool's.
        m_ConstantBuffers.Clear();
        for (int& index : m_StereoBufferIndices)
            index = -1;
        GetBufferPool().ForgetAll();
        ForgetComputeObjects();
        ReleaseTransformFeedbackSkinning(m_Api);
        ReloadDeviceResources(7);
        if (m_Contexts != nullptr)
            m_Contexts->ReleaseAllObjects();
        SyncWithNativeContext(1);
    }
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FlushCommands()
{
    m_Api.FlushOrFinish(0);
}

void GfxDeviceGLES::FinishCommands()
{
    m_Api.FlushOrFinish(1);
}

void GfxDeviceGLES::BeginThreadAccess()
{
    MakeMasterCurrent();
}

void GfxDeviceGLES::EndThreadAccess()
{
    // Flushed while the context is still current here. A GL context can be current on only one
    // thread at a time, so it is then released for BeginThreadAccess on another.
    m_Api.FlushOrFinish(0);
    GLPlatformServices& services = GetGLPlatformServices();
    if (services.clearCurrentContext != nullptr)
        services.clearCurrentContext();
}

// The pointer leads into the current entry, so fetch it again after a context switch. It is null
// before init and while no context is current.
FramebufferCacheGLES* GfxDeviceGLES::GetCurrentFramebufferCache()
{
    GLContextEntry* entry = m_Contexts != nullptr ? m_Contexts->GetCurrent() : nullptr;
    return entry != nullptr ? &entry->framebuffers : nullptr;
}

void GfxDeviceGLES::GenerateQueuedMips()
{
    for (TextureID texture : m_PendingMipGeneration)
    {
        const TextureRecordGLES* record = GetTextureRecord(texture);
        // A texture without a record is skipped, and so are external ones, for which GL cannot
        // generate mips. The list is cleared as a whole afterwards, so a skipped texture is not
        // retried.
        if (record != nullptr && record->glName != 0 && record->target != GL_TEXTURE_EXTERNAL_OES)
            ::GenerateMips(record->glName, record->target);
    }
    m_PendingMipGeneration.clear();
}

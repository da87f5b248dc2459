/*
 * Keeps one master EAGL context and gives the GL layer a table of functions to create, bind, query
 * and present it. Making the context installs that table, whose creation entry, StartGLESContext,
 * also resets per-start state. A present stops the device's frame timer, copies its statistics,
 * advances a process-wide counter and ends in the shell's callback or the master context. Model
 * names become generation numbers through an ordered rule table, and the result is cached. The
 * shell's surface calls are forwarded to the bound GL API or the GLES device.
 */
#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"

#include <EGL/egl.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Host/iOS/EAGL.h"
#include "PlatformDependent/rUderaVazuda/DeviceFacts.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"

namespace
{
DefaultFramebufferRecord s_DefaultFramebuffer;

ios::Ref<ios::EAGLContext>& MasterContext()
{
    static ios::Ref<ios::EAGLContext> context;
    return context;
}

uintptr_t CurrentNativeContextForGL()
{
    return GetCurrentNativeGLContext();
}

struct ModelRule
{
    const char* prefix;
    // True compares the whole text, false only its beginning. iPhone12,1 is exact, so iPhone12,10
    // misses it and ends at the plain iPhone row.
    bool exact;
    // Negative means the prefix alone does not decide, and NumberedGeneration reads the number
    // after it.
    int generation;
};

// Rows whose generation depends on the number after the comma.
int NumberedGeneration(const char* model, const char* prefix)
{
    // strtol, not atoi: a model text's number past the int range is defined
    // (clamped), and only its order against small numbers matters here.
    const int number = static_cast<int>(std::clamp(std::strtol(model + std::strlen(prefix), nullptr, 10), -1L, 1000L));
    // Text without digits after the comma reads as 0 and takes the low branch here. iPhone5,2
    // gives 13, iPhone5,3 gives 17.
    if (std::strcmp(prefix, "iPhone5,") == 0)
        return number < 3 ? 13 : 17;
    if (std::strcmp(prefix, "iPad2,") == 0)
        return number < 5 ? 10 : 15;
    if (std::strcmp(prefix, "iPad3,") == 0)
        return number < 4 ? 12 : 16;
    if (std::strcmp(prefix, "iPad4,") == 0)
        return number <= 3 ? 19 : number <= 6 ? 20 : 23;
    if (std::strcmp(prefix, "iPad5,") == 0)
        return number == 1 || number == 2 ? 28 : 24;
    if (std::strcmp(prefix, "iPad6,") == 0)
        return number == 7 || number == 8 ? 27 : number == 3 || number == 4 ? 30 : 34;
    if (std::strcmp(prefix, "iPad7,") == 0)
        return number == 1 || number == 2 ? 35 : number == 3 || number == 4 ? 36 : 45;
    // Reached by elimination: a new table row with a negative generation needs its own test above,
    // or it would be answered as this prefix.
    return number <= 4 ? 43 : 44; // "iPad8,"
}
} // namespace

// The api value counts only when the context is made; later calls with another value keep the
// existing context and just make it current. A context that was made but could not become current
// stays stored, so the next call repeats only that last step.
bool CreateMasterGLContext(int api)
{
    ios::Ref<ios::EAGLContext>& master = MasterContext();
    if (!master)
    {
        master = ios::EAGLContext::Create(api);
        if (!master)
            return false;
        InstallGLPlatformServices();
    }
    return ios::EAGLContext::SetCurrent(master.Get());
}

void DestroyMasterGLContext()
{
    // Unbinds only if the master is the context bound on this thread, so another current context
    // stays in place.
    if (ios::EAGLContext::Current() == MasterContext().Get())
        ios::EAGLContext::SetCurrent(nullptr);
    MasterContext() = nullptr;
}

uintptr_t GetCurrentNativeGLContext()
{
    EGLContext context = eglGetCurrentContext();
    return context != EGL_NO_CONTEXT ? reinterpret_cast<uintptr_t>(context) : kNoGLContextHandle;
}

bool MakeMasterGLContextCurrent()
{
    ios::EAGLContext* master = MasterContext().Get();
    return master != nullptr && ios::EAGLContext::SetCurrent(master);
}

void ClearCurrentGLContext()
{
    ios::EAGLContext::SetCurrent(nullptr);
}

bool QueryGLContextLost(bool* lost)
{
    if (lost != nullptr)
        *lost = false;
    return true;
}

// Relaxed order is enough, since the counter publishes no other data; only the increments
// themselves must not get lost between threads.
std::atomic<uint64_t> s_PresentedGLFrames{0};

ios::EAGLContext* GetMasterGLContext()
{
    return MasterContext().Get();
}

bool StartGLESContext(int api)
{
    if (!CreateMasterGLContext(api) || !MakeMasterGLContextCurrent())
        return false;
    ResetScreenCameraAspects();
    ReleaseDefaultFramebufferRecord();
    return true;
}

const DefaultFramebufferRecord& GetDefaultFramebufferRecord()
{
    return s_DefaultFramebuffer;
}

void RefreshDefaultFramebufferRecord()
{
    GfxDeviceGLES* device = GetActiveGfxDeviceGLES();
    // Set even without a GLES device, in which case sRGB comes out false.
    s_DefaultFramebuffer.refreshed = true;
    s_DefaultFramebuffer.sRGB = GetActiveColorSpace() == kLinearColorSpace && device != nullptr && device->GetApi().GetCaps().hasSRGBReadWrite;
}

void ReleaseDefaultFramebufferRecord()
{
    s_DefaultFramebuffer = DefaultFramebufferRecord();
}

bool PresentGLFrame()
{
    PresentStatistics statistics;
    // The present runs on the render thread: the record read and stopped here
    // is the GL device's own. With the threaded client installed, the
    // installed device's record is the main thread's, still being written.
    GfxDevice* device = GetActiveGfxDeviceGLES();
    if (device == nullptr && HasGfxDevice())
        device = &GetGfxDevice();
    if (device != nullptr)
    {
        GfxFrameStats& stats = device->GetFrameStats();
        // The timer has to stop before the copies below, or they would be taken from a timer still
        // running.
        if (stats.timerRunning)
            stats.EndRenderThreadTimer();
        statistics.counters = stats;
        statistics.timerStart = stats.timerStart;
        statistics.clientFrameTime = stats.clientFrameTime;
        statistics.renderThreadFrameTime = stats.renderThreadFrameTime;
    }
    // fetch_add returns the old value, so adding 1 numbers the first frame 1. Counting comes
    // before presenting, so a frame whose present fails is counted too.
    statistics.frame = s_PresentedGLFrames.fetch_add(1, std::memory_order_relaxed) + 1;
    if (GetShellServices().present != nullptr)
    {
        GetShellServices().present(statistics);
        return true;
    }
    ios::EAGLContext* master = MasterContext().Get();
    return master != nullptr && master->PresentRenderbuffer(GL_RENDERBUFFER);
}

uint64_t GetPresentedGLFrameCount()
{
    return s_PresentedGLFrames.load(std::memory_order_relaxed);
}

void ReleasePlatformGLState()
{
    ReleaseDefaultFramebufferRecord();
}

int GetDefaultVideoMemoryMB()
{
    return GetGraphicsMemoryMBEstimate();
}

int DeviceGeneration(const char* model)
{
    if (model == nullptr)
        return 0;
    // The first matching row wins, so the bare iPhone, iPad and iPod rows must stay last, where
    // they catch models no earlier row names. iPad7,11 meets a row with -1, goes on to
    // NumberedGeneration and gives 45; iPhone99,1 gives 10001.
    static const ModelRule kRules[] = {
        {"iPhone2,1", true, 3},    {"iPhone3,", false, 8},    {"iPhone4,", false, 11},   {"iPhone5,", false, -1},
        {"iPhone6,", false, 18},   {"iPhone7,2", false, 21},  {"iPhone7,1", false, 22},  {"iPhone8,1", false, 25},
        {"iPhone8,2", false, 26},  {"iPhone8,4", false, 29},  {"iPhone9,1", false, 31},  {"iPhone9,3", false, 31},
        {"iPhone9,2", false, 32},  {"iPhone9,4", false, 32},  {"iPhone10,1", false, 37}, {"iPhone10,4", false, 37},
        {"iPhone10,2", false, 38}, {"iPhone10,5", false, 38}, {"iPhone10,3", false, 39}, {"iPhone10,6", false, 39},
        {"iPhone11,8", false, 42}, {"iPhone11,2", false, 40}, {"iPhone11,4", false, 41}, {"iPhone11,6", false, 41},
        {"iPhone12,1", true, 48},  {"iPhone12,3", true, 49},  {"iPhone12,5", true, 50},  {"iPod4,1", true, 9},
        {"iPod5,", false, 14},     {"iPod7,", false, 33},     {"iPad2,", false, -1},     {"iPad3,", false, -1},
        {"iPad4,", false, -1},     {"iPad5,", false, -1},     {"iPad6,", false, -1},     {"iPad7,", false, -1},
        {"iPad8,", false, -1},     {"iPhone", false, 10001},  {"iPad", false, 10002},    {"iPod", false, 10003},
    };
    for (const ModelRule& rule : kRules)
    {
        const bool matches = rule.exact ? std::strcmp(model, rule.prefix) == 0
                                        : std::strncmp(model, rule.prefix, std::strlen(rule.prefix)) == 0;
        if (matches)
            return rule.generation >= 0 ? rule.generation : NumberedGeneration(model, rule.prefix);
    }
    return 0;
}

namespace
{
std::atomic<int> s_CachedDeviceGeneration{0};
} // namespace

int GetDeviceGeneration()
{
    int generation = s_CachedDeviceGeneration.load(std::memory_order_relaxed);
    // Zero is both the empty-cache mark and the result for an unknown model, so an unrecognised
    // model is looked up again on each call. Threads arriving together may each do the lookup, as
    // no lock is held.
    if (generation == 0)
    {
        generation = DeviceGeneration(GetDeviceModelName());
        s_CachedDeviceGeneration.store(generation, std::memory_order_relaxed);
    }
    return generation;
}

void ResetDeviceGenerationForTests()
{
    s_CachedDeviceGeneration.store(0, std::memory_order_relaxed);
}

bool PlatformGLESDeviceOverGLLayer::HasExtension(const char* name)
{
    return gActiveGLApi != nullptr && QueryGLExtension(*gActiveGLApi, name);
}

void PlatformGLESDeviceOverGLLayer::BindFramebuffer(int target, uint32_t framebuffer)
{
    // The name is paired with the API's context handle because a framebuffer name has meaning only
    // in the context that made it. Targets other than 0 and 1 are ignored.
    if (gActiveGLApi != nullptr && (target == 0 || target == 1))
        gActiveGLApi->BindFramebuffer(target, GLContextObject{framebuffer, gActiveGLApi->GetContextHandle()});
}

void PlatformGLESDeviceOverGLLayer::ContextChanged(void* context)
{
    // The marker is no real object, so it must be turned away before the pointer is used below.
    if (gActiveGLApi == nullptr || context == nullptr || reinterpret_cast<uintptr_t>(context) == kNoGLContextHandle)
        return;
    void* native = static_cast<ios::EAGLContext*>(context)->NativeContext();
    if (native != nullptr)
        gActiveGLApi->SetContextHandle(reinterpret_cast<uintptr_t>(native));
}

void PlatformGLESDeviceOverGLLayer::ForgetTexture(uint32_t texture)
{
    if (gActiveGLApi != nullptr)
        gActiveGLApi->UnbindTextureEverywhere(texture);
}

void PlatformGLESDeviceOverGLLayer::AttachSurface(void* colorSurface, void* depthSurface, uint32_t framebuffer)
{
    // The void pointers must have started as RenderSurfaceBase pointers, because a cast back from
    // void adjusts no address.
    if (GfxDeviceGLES* device = GetActiveGfxDeviceGLES())
        device->AttachDisplaySurfaces(static_cast<RenderSurfaceBase*>(colorSurface), static_cast<RenderSurfaceBase*>(depthSurface),
                                      framebuffer);
}

void PlatformGLESDeviceOverGLLayer::SetBackBuffer(void* colorSurface, void* depthSurface)
{
    if (GfxDeviceGLES* device = GetActiveGfxDeviceGLES())
        device->SetBackBufferSurfaces(static_cast<RenderSurfaceBase*>(colorSurface), static_cast<RenderSurfaceBase*>(depthSurface));
}

void InstallGLPlatformServices()
{
    // Static because Install is handed its address, which has to outlive this call. Running the
    // function again assigns the same pointers.
    static PlatformGLESDeviceOverGLLayer device;
    Seam<IPlatformGLESDevice>::Install(&device);
    GLPlatformServices& services = GetGLPlatformServices();
    services.currentNativeContext = &CurrentNativeContextForGL;
    services.deviceGeneration = &GetDeviceGeneration;
    services.defaultVideoMemoryMB = &GetDefaultVideoMemoryMB;
    // The start-up wrapper goes in rather than CreateMasterGLContext, so creation through the
    // table also resets the camera aspects and the framebuffer record.
    services.createMasterContext = &StartGLESContext;
    services.makeMasterContextCurrent = &MakeMasterGLContextCurrent;
    services.clearCurrentContext = &ClearCurrentGLContext;
    services.queryContextLost = &QueryGLContextLost;
    services.presentFrame = &PresentGLFrame;
    services.releasePlatformState = &ReleasePlatformGLState;
}

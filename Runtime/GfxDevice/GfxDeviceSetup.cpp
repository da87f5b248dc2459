/*
 * Brings the process-wide graphics device up, synchronises it at its wait point and takes it down
 * again. InitializeGfxDevice derives a threading mode and a renderer, and the stored threading
 * mode then decides whether the back end is returned directly or behind a client. Once the device
 * is published, the player-loop hooks lead through SyncAtWaitPoint to SyncFrameWork, which settles
 * pending geometry jobs and records a fence. DestroyGfxDevice must find the device still
 * published, because it releases geometry buffers and unhooks the player loop before deleting it.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <atomic>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Stored with release and loaded with acquire, so a thread that reads true also sees what the
// setting thread wrote before it.
std::atomic<bool> s_NullDeviceForNoGraphics{false};

// The device options: the three forcing switches, the multithreading veto,
// the two job switches and the forced job mode (read by their owners), and
// the wait point.
BootBoolOption s_GfxEnableGfxJobs(GetBootConfigData(), BootConfigKeys::kGfxEnableGfxJobs, false);
BootBoolOption s_GfxEnableNativeGfxJobs(GetBootConfigData(), BootConfigKeys::kGfxEnableNativeGfxJobs, false);
BootBoolOption s_GfxDisableMtRendering(GetBootConfigData(), BootConfigKeys::kGfxDisableMtRendering, false);
BootStringOption s_ForceGfxJobs(GetBootConfigData(), BootConfigKeys::kForceGfxJobs, nullptr);
BootBoolOption s_ForceGfxDirect(GetBootConfigData(), BootConfigKeys::kForceGfxDirect, false);
BootBoolOption s_ForceGfxSt(GetBootConfigData(), BootConfigKeys::kForceGfxSt, false);
BootBoolOption s_ForceGfxMt(GetBootConfigData(), BootConfigKeys::kForceGfxMt, false);
// Null means the option is absent, which InitJobsSyncPoint takes as "keep the device's default".
BootStringOption s_GfxJobsSync(GetBootConfigData(), BootConfigKeys::kGfxJobsSync, nullptr);

void SyncAfterScriptUpdate()
{
    GfxDevice::SyncAtWaitPoint(1);
}

void SyncAfterScriptLateUpdate()
{
    GfxDevice::SyncAtWaitPoint(2);
}

// Lets optional table entries stay null: a missing service is skipped and the sequence around it
// goes on.
void CallSetupService(void (*service)())
{
    if (service != nullptr)
        service();
}
} // namespace

void SetNullGfxDeviceForNoGraphics(bool enabled)
{
    s_NullDeviceForNoGraphics.store(enabled, std::memory_order_release);
}

bool IsNullGfxDeviceForNoGraphics()
{
    return s_NullDeviceForNoGraphics.load(std::memory_order_acquire);
}

int GetRendererForRenderingAPI(int api)
{
    switch (api)
    {
    case 2:
        return kGfxRendererOpenGLES20;
    case 3:
        return kGfxRendererOpenGLES3x;
    case 4:
        return kGfxRendererMetal;
    default:
        return kGfxRendererNull;
    }
}

int GetThreadingModeFromOptions()
{
    // The forcing switches are tested in order, so direct wins when several are set, and none of
    // them looks at the processor count.
    if (s_ForceGfxDirect.Get())
        return 0;
    if (s_ForceGfxSt.Get())
        return 1;
    if (s_ForceGfxMt.Get())
        return 2;
    if (IsInteractiveSession())
    {
        const GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
        const int processors = services.processorCount != nullptr ? services.processorCount() : 1;
        // The condition groups as (veto or one processor) ? 0 : 2. Eight processors without the
        // veto give 2; a null processorCount counts as 1 and gives 0.
        return s_GfxDisableMtRendering.Get() || processors <= 1 ? 0 : 2;
    }
    return 1;
}

int AdjustThreadingModeForRenderer(int mode, int renderer)
{
    if (renderer < 2 || renderer > 23)
        return 0;
    // Only these renderers may keep mode 4. The downgrade comes before the switch: renderer 16
    // turns 4 into 3 and keeps it, renderer 18 keeps 4, and renderer 8 still ends at 0 through the
    // default case.
    const bool nativeJobs = renderer == 13 || renderer == 18 || renderer == 21 || renderer == 22 || renderer == 23;
    if (mode == 4 && !nativeJobs)
        mode = 3;
    switch (renderer)
    {
    case 2:
    case 4:
    case 13:
    case 14:
    case 16:
    case 18:
    case 21:
    case 22:
    case 23:
        return mode;
    default:
        return 0;
    }
}

GfxDevice* CreateBackendGfxDevice(int renderer)
{
    // Recorded before the factory runs, so the back end is made with the caller already known as
    // render thread. It stays recorded even if the result is null.
    SetRenderThreadID(GetCurrentThreadID());
    const GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    switch (renderer)
    {
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES3x:
    case kGfxRendererOpenGLCore:
        return services.createGfxDeviceGLES != nullptr ? services.createGfxDeviceGLES() : nullptr;
    case kGfxRendererMetal:
        return services.createGfxDeviceMetal != nullptr ? services.createGfxDeviceMetal() : nullptr;
    case kGfxRendererNull:
        // An unknown rendering API also maps to this renderer, so without the flag it makes
        // start-up fail rather than run silently without output.
        return IsNullGfxDeviceForNoGraphics() ? CreateNullGfxDevice() : nullptr;
    default:
        return nullptr;
    }
}

GfxDevice* CreateClientOrBackendGfxDevice(int renderer, int flags)
{
    (void)flags;
    const GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    const int mode = GetThreadingMode();
    // Modes 0 and 5 use the back end without a client, as does any mode when no client can be
    // constructed.
    if (mode == 0 || mode == 5 || services.constructDeviceClient == nullptr)
    {
        GfxDevice* backend = CreateBackendGfxDevice(renderer);
        if (backend == nullptr)
            return nullptr;
        // Without a client in this build the back end serves every mode
        // directly.
        if (mode != 0 && mode != 5)
            SetThreadingMode(0);
        SetBackendGfxDevice(backend);
        SetRenderThreadID(GetCurrentThreadID());
        return backend;
    }

    // Mode 1 also gets a client, but without a worker thread.
    const bool threaded = mode >= 2 && mode <= 4;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    GfxDevice* client = services.constructDeviceClient(threaded);
    if (client == nullptr)
        return nullptr;
    GfxDevice* backend = CreateBackendGfxDevice(renderer);
    if (backend == nullptr)
    {
        // The client has not been handed to anyone yet, so it has to be destroyed here or it would
        // leak.
        if (services.destroyDeviceClient != nullptr)
            services.destroyDeviceClient(client);
        return nullptr;
    }
    if (services.attachBackendToClient != nullptr)
        services.attachBackendToClient(*client, *backend, threaded);
    SetBackendGfxDevice(backend);
    // Attaching may already have started the worker, so the direct call on the back end is kept
    // between BeginThreadAccess and EndThreadAccess.
    client->BeginThreadAccess();
    // Every back end is threadable; a device that is not has nothing to hear.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(backend))
        threadable->OnCreatedByClient(false);
    client->EndThreadAccess();
    return client;
}

GfxDevice* CreateGfxDeviceWithThreadingMode(int renderer, int flags)
{
    const int previousMode = GetThreadingMode();
    // Stored before creation because CreateClientOrBackendGfxDevice reads the mode from there, not
    // from a parameter. With mode 2 stored, OpenGL ES 3 (renderer 11) changes it to 0 and gets a
    // direct back end.
    SetThreadingMode(AdjustThreadingModeForRenderer(previousMode, renderer));
    GfxDevice* device = CreateClientOrBackendGfxDevice(renderer, flags);
    if (device == nullptr)
        SetThreadingMode(previousMode);
    return device;
}

void InitJobsSyncPoint(GfxDevice& device)
{
    // Set first, so an absent or unrecognised option value leaves the default in place.
    device.SetFrameWaitPoint(device.GetDefaultJobsSyncPoint());
    const char* value = s_GfxJobsSync.Get();
    if (value == nullptr)
        return;
    // The array index is the wait point number, so the order must agree with the 1 and 2 passed by
    // the script-update hooks.
    static const char* const kWaitPointNames[] = {"end-of-frame", "after-script-update", "after-script-late-update", "wait-for-present"};
    for (int point = 0; point < 4; ++point)
    {
        if (StrICmp(value, kWaitPointNames[point]) == 0)
        {
            device.SetFrameWaitPoint(point);
            return;
        }
    }
}

GfxDevice* InitializeGfxDevice()
{
    SetThreadingMode(GetThreadingModeFromOptions());
    GetGlobalCallbacks().beforeGfxDeviceCreated.Invoke();
    GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    const int api = services.selectedRenderingAPI != nullptr ? services.selectedRenderingAPI() : 0;
    const int renderer = GetRendererForRenderingAPI(api);
    GfxDevice* device = services.createMainThreadDevice != nullptr ? services.createMainThreadDevice(renderer, 0)
                                                                   : CreateGfxDeviceWithThreadingMode(renderer, 0);
    if (device == nullptr)
        return nullptr;
    InitJobsSyncPoint(*device);

    SetGfxDevice(device);
    CallSetupService(services.createRenderSurfaceOwners);
    // Repeats the direct path's bookkeeping for a device from createMainThreadDevice, which need
    // not have done it.
    if (GetThreadingMode() == 0)
    {
        SetBackendGfxDevice(device);
        SetRenderThreadID(GetCurrentThreadID());
    }

    GraphicsCaps& caps = GetGraphicsCaps();
    caps.UpdateRenderPathSupport(device->GetRenderer(), services.physicalMemoryMB != nullptr ? services.physicalMemoryMB() : 0);
    CallSetupService(services.createRendererGlobals);
    if (caps.needsPostCreateInit)
        CallSetupService(services.createGPUFenceManager);
    CallSetupService(services.setBackBufferActive);

    PlayerLoopDeviceServices& hooks = GetPlayerLoopDeviceServices();
    hooks.afterScriptUpdate = &SyncAfterScriptUpdate;
    hooks.afterScriptLateUpdate = &SyncAfterScriptLateUpdate;
    InstallPlayerGfxDeviceOverGfxDevice();
    CallSetupService(services.gfxInited);
    return device;
}

void GfxDevice::SyncAtWaitPoint(int point)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Both hooks are installed whatever the setting, and this test lets one through: with wait
    // point 1, the call with 2 returns here. Point 4 synchronises regardless of the setting.
    if (point != 4 && point != device.GetFrameWaitPoint())
        return;
    device.WaitForPendingJobs();
    SyncFrameWork(device);
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.pollGPUFences != nullptr)
        services.pollGPUFences();
}

void GfxDevice::SyncFrameWork(GfxDevice& device)
{
    CallSetupService(GetGfxDeviceSetupServices().releaseFrameGeometryBuffers);
    GeometryJobTable& jobs = GetGeometryJobTable();
    // Taking the count also resets it: after additions of 3 and 2 this waits for 5, and later
    // additions belong to the next wait point.
    device.WaitAllGeometryJobs(jobs.TakeJobCount());
    device.RunFrameCallbacks();
    // Inserted after the frame callbacks, so the fence follows the work they issue;
    // GetLastCPUFenceValue returns this value.
    jobs.SetWaitPointFence(device.InsertCPUFence());
}

void DestroyGfxDevice()
{
    if (!HasGfxDevice())
        return;
    GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    CallSetupService(services.releaseAllGeometryBuffers);
    RemovePlayerGfxDeviceOverGfxDevice();
    PlayerLoopDeviceServices& hooks = GetPlayerLoopDeviceServices();
    // Cleared only while they still hold this file's functions, so a hook installed by someone
    // else survives.
    if (hooks.afterScriptUpdate == &SyncAfterScriptUpdate)
        hooks.afterScriptUpdate = nullptr;
    if (hooks.afterScriptLateUpdate == &SyncAfterScriptLateUpdate)
        hooks.afterScriptLateUpdate = nullptr;

    GfxDevice* device = &GetGfxDevice();
    // The pointers are cleared before deletion, so nobody can fetch a device that is being
    // destroyed; the local pointer keeps it reachable for DeleteGfxDevice.
    SetGfxDevice(nullptr);
    if (GetBackendGfxDevice() == device)
        SetBackendGfxDevice(nullptr);
    DeleteGfxDevice(device);
    CallSetupService(services.destroyRenderSurfaceOwners);
    GetGraphicsCaps().ResetStrings();
    ReleaseResourceIdTable();
    CallSetupService(services.destroyRendererGlobals);
    CallSetupService(services.destroyGPUFenceManager);
}

uint32_t GetLastCPUFenceValue()
{
    return GetGeometryJobTable().GetWaitPointFence();
}

void AddPendingGeometryJobs(int count)
{
    GetGeometryJobTable().AddJobCount(count);
}

int GetPendingGeometryJobCount()
{
    return GetGeometryJobTable().GetJobCount();
}

#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/Seam.h"

// Making, synchronising and destroying "the" graphics device: the renderer
// from the shell's rendering API, the threading mode from the boot options,
// the back end wrapped by the threaded client or not, the frame wait points,
// and shut-down.

// What graphics start-up needs of the shell, the platform, the back ends and
// the modules that come after the device. Each null entry has the fallback
// stated beside it; tests install their own and restore the table.
struct GfxDeviceSetupServices
{
    // Shell: the selected rendering API (2 OpenGL ES 2, 3 OpenGL ES 3, 4
    // Metal). Null: 0, which no back end serves.
    int (*selectedRenderingAPI)() = nullptr;
    // Platform: the processor count (null: 1) and the physical memory in MB
    // (null: 0, which counts as enough).
    int (*processorCount)() = nullptr;
    int (*physicalMemoryMB)() = nullptr;
    // Back ends: the OpenGL ES device (renderers 8, 11, 17) and the Metal
    // device (16), or null when it cannot be made. Null: no such device.
    GfxDevice* (*createGfxDeviceGLES)() = nullptr;
    GfxDevice* (*createGfxDeviceMetal)() = nullptr;
    // The threaded client: constructs a client (threaded: with a worker
    // thread) under "GfxDevice"; attaches the created back end (hands it to
    // the worker, copies its facts, starts the worker when threaded); destroys
    // and frees a client. Null construction: no client exists, and the back
    // end is used directly (threading mode 0).
    GfxDevice* (*constructDeviceClient)(bool threaded) = nullptr;
    void (*attachBackendToClient)(GfxDevice& client, GfxDevice& backend, bool threaded) = nullptr;
    void (*destroyDeviceClient)(GfxDevice* client) = nullptr;
    // Tests and benchmarks: makes the main-thread device for the renderer in
    // place of CreateGfxDeviceWithThreadingMode, so that a run can put the
    // client in front of a back end the player keeps direct. Null:
    // CreateGfxDeviceWithThreadingMode.
    GfxDevice* (*createMainThreadDevice)(int renderer, int flags) = nullptr;
    // Renderers: the global record, made after the device and destroyed at
    // shut-down. Textures: the GPU fence manager (only when the caps ask for
    // it), and the back buffer made the active render target. Null: nothing.
    void (*createRendererGlobals)() = nullptr;
    void (*destroyRendererGlobals)() = nullptr;
    void (*createGPUFenceManager)() = nullptr;
    void (*destroyGPUFenceManager)() = nullptr;
    void (*setBackBufferActive)() = nullptr;
    // Render textures: the registry of surface owners, made right after the
    // device and destroyed right after it. Null: nothing.
    void (*createRenderSurfaceOwners)() = nullptr;
    void (*destroyRenderSurfaceOwners)() = nullptr;
    // Meshes: release the frame's temporary geometry buffers (each wait
    // point), and every geometry buffer with the dynamic VBO's (shut-down).
    // Null: nothing.
    void (*releaseFrameGeometryBuffers)() = nullptr;
    void (*releaseAllGeometryBuffers)() = nullptr;
    // Shell: graphics are initialised. Null: nothing.
    void (*gfxInited)() = nullptr;
};

VELTO_SEAM(GfxDeviceSetupServices, GetGfxDeviceSetupServices, "")

// Runs without graphics: while set, renderer 4 (no API) gets the null device
// as its back end; otherwise renderer 4 has no back end and creation fails.
void SetNullGfxDeviceForNoGraphics(bool enabled);
bool IsNullGfxDeviceForNoGraphics();

// Renderer of a rendering API: 2 -> 8, 3 -> 11, 4 -> 16, anything else 4.
int GetRendererForRenderingAPI(int api);
// The first of "force-gfx-direct" (0), "force-gfx-st" (1), "force-gfx-mt" (2);
// else an interactive run gets 0 with "gfx-disable-mt-rendering" or one
// processor, 2 otherwise; any other run 1.
int GetThreadingModeFromOptions();
// OpenGL ES always runs direct; Metal turns mode 4 into 3.
int AdjustThreadingModeForRenderer(int mode, int renderer);

// Graphics start-up: threading mode, before-device callbacks, the device,
// its wait point, the process-wide pointers, render-path support, the
// renderers' record, the back buffer, the player-loop wait points
// (PlayerLoopDeviceServices) and the shell's notice; the player's view of the
// device is installed too (InstallPlayerGfxDeviceOverGfxDevice). Null when no
// device could be made (nothing installed then).
GfxDevice* InitializeGfxDevice();
// Adjusts the threading mode to the renderer and makes the device (a client
// in modes 1 to 4); restores the mode when it fails.
GfxDevice* CreateGfxDeviceWithThreadingMode(int renderer, int flags);
// Makes the main-thread device for the stored threading mode.
GfxDevice* CreateClientOrBackendGfxDevice(int renderer, int flags);
// Records the calling thread as render thread and makes the back end.
GfxDevice* CreateBackendGfxDevice(int renderer);
// The device's frame wait point: its default, or the point "gfx-jobs-sync"
// names ("end-of-frame", "after-script-update", "after-script-late-update",
// "wait-for-present", ASCII case ignored).
void InitJobsSyncPoint(GfxDevice& device);
// Shut-down of the main-thread device and what was made with it.
void DestroyGfxDevice();

// The player's view of the device (Runtime/Misc/PlayerGfxDevice.h) over the
// main-thread device; installed by start-up unless another is installed, and
// removed at shut-down.
void InstallPlayerGfxDeviceOverGfxDevice();
void RemovePlayerGfxDeviceOverGfxDevice();

// The value of the last CPU fence inserted at a wait point (held by the
// geometry-job table, as is the count below).
uint32_t GetLastCPUFenceValue();
// Geometry-job indices handed out since the last wait point; the wait point
// takes the count with an atomic exchange.
void AddPendingGeometryJobs(int count);
int GetPendingGeometryJobCount();

/*
 * Holds the process-wide device pointers, render thread id and threading mode, and answers
 * questions that depend on the current capabilities: shader level, depth format and aspect-fit
 * rectangles aside from them. The main and back-end pointers may name the same device, which
 * DestroyBackendGfxDevice takes into account when it deletes. The file also owns three block pools
 * for intermediate renderers, which start-up callbacks create and shut-down callbacks destroy;
 * their getters return null before that start-up has run.
 */
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IntermediateRendererPools.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Utilities/InitCleanup.h"

// The process-wide device accessors. The device pointers and the threading
// mode change only while the device is created and shut down, on the main
// thread; other threads only read them.

static std::atomic<GfxDevice*> s_MainGfxDevice{nullptr};
static std::atomic<GfxDevice*> s_BackendGfxDevice{nullptr};
// Until SetRenderThreadID is called, the thread that ran this initialiser counts as the render
// thread.
static std::atomic<ThreadId> s_RenderThread{GetCurrentThreadID()};
static std::atomic<int> s_ThreadingMode{0};

static const ProfilerMarkerDesc* s_RenderLoopDeviceIdleMarker;
static ProfilerMarkerInfo s_RenderLoopDeviceIdleMarkerInfo(&s_RenderLoopDeviceIdleMarker, kProfilerCategoryRendering, "RenderLoopDevice.Idle", 0);

GfxDevice& GetGfxDevice()
{
    GfxDevice* device = s_MainGfxDevice.load(std::memory_order_acquire);
    DebugAssertMsg(device != nullptr, "GetGfxDevice: no graphics device exists");
    return *device;
}

bool HasGfxDevice()
{
    return s_MainGfxDevice.load(std::memory_order_acquire) != nullptr;
}

void SetGfxDevice(GfxDevice* device)
{
    // The release store pairs with the acquire loads in the getters: a thread that sees the
    // pointer also sees the device's construction finished.
    s_MainGfxDevice.store(device, std::memory_order_release);
}

GfxDevice* GetBackendGfxDevice()
{
    return s_BackendGfxDevice.load(std::memory_order_acquire);
}

void SetBackendGfxDevice(GfxDevice* device)
{
    s_BackendGfxDevice.store(device, std::memory_order_release);
}

void SetRenderThreadID(ThreadId thread)
{
    // The id is kept even without a back end, but SetBackendGfxDevice does not hand it on later.
    // To reach the back end, this call must come after the back end is set.
    s_RenderThread.store(thread, std::memory_order_release);
    if (GfxDevice* backend = GetBackendGfxDevice())
        backend->SetRenderThreadID(thread);
}

ThreadId GetRenderThreadID()
{
    return s_RenderThread.load(std::memory_order_acquire);
}

bool IsRenderThread()
{
    // Thread ids are opaque in POSIX, so pthread_equal compares them, not the == operator.
    return pthread_equal(GetCurrentThreadID(), GetRenderThreadID()) != 0;
}

void SetThreadingMode(int mode)
{
    s_ThreadingMode.store(mode, std::memory_order_release);
}

int GetThreadingMode()
{
    return s_ThreadingMode.load(std::memory_order_acquire);
}

void DeleteGfxDevice(GfxDevice* device)
{
    if (device == nullptr)
        return;
    // Destruction and freeing are separate steps, so the device must have been constructed in
    // memory allocated under kMemGfxDevice, not with plain new.
    std::destroy_at(device);
    FreeMemory(device, kMemGfxDevice);
}

void DestroyBackendGfxDevice()
{
    // The pointer is taken and cleared in one step before the deletion, so the accessor answers
    // null while the device is being destroyed and a second call finds nothing to delete.
    GfxDevice* backend = s_BackendGfxDevice.exchange(nullptr, std::memory_order_acq_rel);
    if (backend == nullptr)
        return;
    // Without a client the back end is the main-thread device too; that pointer
    // must not outlive it.
    GfxDevice* expected = backend;
    // The main pointer is cleared only if it equals the back end; a separate client device stays
    // in place. A failed exchange overwrites expected, which is why backend is kept apart for the
    // deletion.
    s_MainGfxDevice.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    DeleteGfxDevice(backend);
}

const ProfilerMarkerDesc* GetRenderLoopDeviceIdleMarker()
{
    return s_RenderLoopDeviceIdleMarker;
}

// Level is an index into kShaderLevels, or -1 while nothing has matched. Full capability groups
// are tried first, then single bits may raise the result. Caps 0x421 match group 0x21 for index 1,
// then bit 10 lifts that to 3, so the answer is 35.
int GetGraphicsShaderLevel()
{
    static constexpr int kShaderLevels[] = {20, 25, 30, 35, 40, 45, 46, 50};
    const uint32_t caps = GetGraphicsCaps().shaderCaps;
    const auto hasAll = [caps](uint32_t bits) { return (caps & bits) == bits; };
    const auto hasBit = [caps](int bit) { return (caps & (1u << bit)) != 0; };

    int level = hasBit(0) ? 0 : -1;
    const struct
    {
        uint32_t bits;
        int level;
    } kGroups[] = {{0x21, 1}, {0xE3, 2}, {0xEEB, 3}, {0x1EEB, 4}, {0x13DEEB, 7}};
    // Each group contains all bits of the one before it, so the last match is the highest;
    // reordering the rows would break that.
    for (const auto& group : kGroups)
    {
        if (hasAll(group.bits))
            level = group.level;
    }
    if (level <= 3 && hasAll(0x10CEEB))
        level = 5;
    if (level <= 6)
    {
        if (hasAll(0x131EEB))
            level = 6;
        // These two bits together give the top index at once, whatever the lower bits say.
        if (hasAll(0x24000))
        {
            level = 7;
        }
        else
        {
            // From here on single bits suffice. The max calls keep a weaker bit from lowering a
            // level already reached.
            if (hasBit(3))
                level = std::max(level, 2);
            if (hasBit(10) || hasBit(11))
                level = std::max(level, 3);
            if (hasBit(12))
                level = std::max(level, 4);
            if (hasBit(14) || hasBit(20))
                level = std::max(level, 5);
            if (hasBit(17))
                level = std::max(level, 6);
            if (hasBit(18))
                level = 7;
        }
    }
    // Reached with index -1 when neither bit 0 nor a later test matched, as with caps of 0: the
    // answer is then 30, while bit 0 alone gives 20.
    if (level == -1)
        level = 2;
    return kShaderLevels[level];
}

void ReloadDeviceResources(uint32_t flags)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if ((flags & 4) != 0 && services.reloadTextures != nullptr)
        services.reloadTextures();
    if ((flags & 2) != 0)
        ErrorString("Cannot reload shaders on this platform");
    if ((flags & 1) != 0 && services.reloadRenderTextures != nullptr)
        services.reloadRenderTextures();
    // The recreate callbacks run after the reloads and for every flags value, 0 included.
    GetDeviceResourceCallbackLists().recreate.Invoke();
}

GraphicsFormat GetDepthStencilFormat(int depthSetting)
{
    // One row for each non-zero depth setting, in order of preference. The second row has two
    // distinct candidates and repeats the last to fill the row.
    static constexpr int32_t kCandidates[2][3] = {{90, 92, 94}, {92, 94, 94}};
    if (depthSetting == 0)
        return static_cast<GraphicsFormat>(0);
    CheckOrReturnValue(depthSetting == 1 || depthSetting == 2, static_cast<GraphicsFormat>(0),
                       "GetDepthStencilFormat: the depth setting is not 0, 1 or 2");
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (int32_t candidate : kCandidates[depthSetting - 1])
    {
        if (caps.IsFormatSupported(static_cast<GraphicsFormat>(candidate), kUsageRender))
            return static_cast<GraphicsFormat>(candidate);
    }
    // The last candidate is returned even though the loop found it unsupported, so a non-zero
    // answer does not prove support.
    return static_cast<GraphicsFormat>(kCandidates[depthSetting - 1][2]);
}

// Truncating division, with -1 as a negation.
static int64_t AspectFitDivide(int64_t numerator, int64_t divisor)
{
    return divisor == -1 ? -numerator : numerator / divisor;
}

// Fits the source into the target, centred and with its proportions kept. For positive sizes,
// comparing cross products compares the aspect ratios without division. A 1920x1080 source in a
// 1000x1000 target gives 1920000 against 1080000, so it takes the full width: height 1080000 /
// 1920 = 562, y = (1000 - 562) / 2 = 219.
RectInt CalculateAspectFitRect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    if (sourceWidth == 0 || sourceHeight == 0)
        return RectInt(0, 0, 0, 0);
    // In 64 bits: the products of two 32-bit sizes do not fit in 32.
    const int64_t widthByTargetHeight = int64_t(sourceWidth) * targetHeight;
    const int64_t heightByTargetWidth = int64_t(sourceHeight) * targetWidth;
    // The source is narrower than the target, so the height is filled and the bars go left and
    // right. Equal ratios take the other branch and fill the target.
    if (widthByTargetHeight < heightByTargetWidth)
    {
        const int64_t width = AspectFitDivide(widthByTargetHeight, sourceHeight);
        return RectInt(static_cast<int32_t>((targetWidth - width) / 2), 0, static_cast<int32_t>(width), targetHeight);
    }
    const int64_t height = AspectFitDivide(heightByTargetWidth, sourceWidth);
    return RectInt(0, static_cast<int32_t>((targetHeight - height) / 2), targetWidth, static_cast<int32_t>(height));
}

// Intermediate-renderer pools, made and destroyed with the engine's start-up
// and shut-down callbacks.

static constexpr size_t kIntermediateRendererChunkSize = 20992;
static FixedBlockPool* s_InstancedMeshRendererPool;
static FixedBlockPool* s_IndirectMeshRendererPool;
static FixedBlockPool* s_MeshRendererPool;

static FixedBlockPool* CreateIntermediateRendererPool(const char* name)
{
    FixedBlockPool* pool = NewFixedBlockPool(kMemPoolAlloc, name, kIntermediateRendererBlockSize, kIntermediateRendererChunkSize, 16);
    BlockPool::RegisterPool(*pool, name);
    return pool;
}

static void DestroyIntermediateRendererPool(FixedBlockPool*& pool)
{
    // The label must match the one given to NewFixedBlockPool.
    DeleteFixedBlockPool(pool, kMemPoolAlloc);
}

static void InitIntermediateRendererPools(void*)
{
    s_InstancedMeshRendererPool = CreateIntermediateRendererPool("InstancedMeshIntermediateRenderer");
    s_IndirectMeshRendererPool = CreateIntermediateRendererPool("IndirectMeshIntermediateRenderer");
}

static void CleanupIntermediateRendererPools(void*)
{
    // Torn down in the reverse of the creation order.
    DestroyIntermediateRendererPool(s_IndirectMeshRendererPool);
    DestroyIntermediateRendererPool(s_InstancedMeshRendererPool);
}

REGISTER_INIT_CLEANUP(InitIntermediateRendererPools, CleanupIntermediateRendererPools, 0);

// The transient mesh renderers' pool comes first (order -1) and goes last.
static void InitMeshIntermediateRendererPool(void*)
{
    // An existing pool is kept, since overwriting the pointer would lose it.
    if (s_MeshRendererPool == nullptr)
        s_MeshRendererPool = CreateIntermediateRendererPool("MeshIntermediateRenderer");
}

static void CleanupMeshIntermediateRendererPool(void*)
{
    DestroyIntermediateRendererPool(s_MeshRendererPool);
}

REGISTER_INIT_CLEANUP(InitMeshIntermediateRendererPool, CleanupMeshIntermediateRendererPool, -1);

FixedBlockPool* GetMeshIntermediateRendererPool()
{
    return s_MeshRendererPool;
}

FixedBlockPool* GetInstancedMeshIntermediateRendererPool()
{
    return s_InstancedMeshRendererPool;
}

FixedBlockPool* GetIndirectMeshIntermediateRendererPool()
{
    return s_IndirectMeshRendererPool;
}

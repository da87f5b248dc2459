/*
 * Lets the display record's Metal functions run without an engine: the fixture fills the engine
 * service table with plain functions that note what they are given in a Recorder. Those functions
 * take no context argument, so they reach the recorder through one global pointer, set in SetUp
 * and cleared in TearDown. A typical test calls Make, then MakeAll, then RunFrame or the single
 * frame steps, and reads the record, the recorder and the layer afterwards. TearDown releases the
 * record's objects and fails the test on validation errors or leaked Metal objects.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Host/Metal/Metal.h"
#include "Host/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Shell/DisplayEngineServices.h"
#include "Shell/MetalHelper.h"

// A Metal display record over the memory-backed Metal device and a layer of
// its own, with the engine surfaces recorded: which texture, resolve texture,
// description and back-buffer owner each surface was last made over, the
// blits and the destroyed surfaces. The engine's open command buffer is the
// fixture's `engineBuffer` (null between frames).
namespace metal_surface_test
{
struct RecordedSurface : RenderSurfaceBase
{
    mtl::Texture* texture = nullptr;
    // The resolve texture for a colour surface, the stencil texture for a depth surface.
    mtl::Texture* resolveOrStencil = nullptr;
    // Only WrapColor fills this in, so it stays null for depth and dummy surfaces.
    VeltoDisplaySurfaceMTL* owner = nullptr;
    SurfaceDesc desc = {};
    bool dummy = false;
};

struct Recorder
{
    // Held by unique_ptr so that a surface's address survives the growth of the vector; the record
    // keeps raw pointers to them.
    std::vector<std::unique_ptr<RecordedSurface>> surfaces;
    std::vector<RenderSurfaceBase*> destroyed;
    int blits = 0;
    bool wideColor = true;
    mtl::CommandBuffer* engineBuffer = nullptr;
};
inline Recorder* s_Recorder = nullptr;

// Hands back the surface the record already has, so its address stays the same over a remake, and
// makes a new one only for null. The cast relies on the surface having been made here.
inline RecordedSurface* Reuse(RenderSurfaceBase* existing)
{
    if (existing != nullptr)
        return static_cast<RecordedSurface*>(existing);
    s_Recorder->surfaces.push_back(std::make_unique<RecordedSurface>());
    return s_Recorder->surfaces.back().get();
}

inline RenderSurfaceBase* WrapColor(RenderSurfaceBase* existing, mtl::Texture* texture, mtl::Texture* resolve, const SurfaceDesc& desc,
                                    VeltoDisplaySurfaceMTL* owner)
{
    RecordedSurface* surface = Reuse(existing);
    *surface = RecordedSurface{};
    surface->isColor = true;
    surface->texture = texture;
    surface->resolveOrStencil = resolve;
    surface->owner = owner;
    surface->desc = desc;
    return surface;
}

inline RenderSurfaceBase* WrapDepth(RenderSurfaceBase* existing, mtl::Texture* depth, mtl::Texture* stencil, const SurfaceDesc& desc)
{
    RecordedSurface* surface = Reuse(existing);
    *surface = RecordedSurface{};
    surface->texture = depth;
    surface->resolveOrStencil = stencil;
    surface->desc = desc;
    return surface;
}

inline RenderSurfaceBase* Dummy(RenderSurfaceBase* existing, const SurfaceDesc& desc)
{
    RecordedSurface* surface = Reuse(existing);
    *surface = RecordedSurface{};
    surface->dummy = true;
    surface->desc = desc;
    return surface;
}

// Notes the call and frees nothing, so destroying the same surface twice shows as one more entry.
inline void Destroy(RenderSurfaceBase* surface)
{
    s_Recorder->destroyed.push_back(surface);
}

inline void Blit(RenderSurfaceBase*, RenderSurfaceBase*, RenderSurfaceBase*)
{
    ++s_Recorder->blits;
}

inline bool WideColor()
{
    return s_Recorder->wideColor;
}

inline mtl::CommandBuffer* EngineBuffer()
{
    return s_Recorder->engineBuffer;
}

inline const RecordedSurface& Recorded(const RenderSurfaceBase* surface)
{
    return *static_cast<const RecordedSurface*>(surface);
}

class MetalSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::ClearReports();
        s_Recorder = &recorder;
        DisplayEngineServices& services = *m_Services;
        services.wrapMetalColorSurface = &WrapColor;
        services.wrapMetalDepthSurface = &WrapDepth;
        services.makeDummyDepthSurface = &Dummy;
        services.destroyDisplaySurface = &Destroy;
        services.blitToSystemBuffer = &Blit;
        services.supportsWideColor = &WideColor;
        services.currentMTLCommandBuffer = &EngineBuffer;
    }

    void TearDown() override
    {
        // The record's references go first, then the layer's, the queue's and the device's, so
        // that what the leak report still lists was really left behind. Validation errors have to
        // be read before the device is dropped.
        ReleaseRecordObjectsMTL(record);
        // A test that never calls Make has no device.
        if (device)
        {
            EXPECT_EQ(device->validationErrors(), std::vector<std::string>{});
        }
        layer.setDevice(nullptr);
        engineQueue.reset();
        device.reset();
        s_Recorder = nullptr;
        EXPECT_EQ(mtl::LeakReport(), std::vector<std::string>{});
    }

    // A layer of `systemW` x `systemH` rendered at `targetW` x `targetH`.
    void Make(uint32_t systemW, uint32_t systemH, uint32_t targetW, uint32_t targetH, int32_t msaaSamples = 1,
              const mtl::DeviceProfile& profile = {})
    {
        device = mtl::Device::Create(profile);
        engineQueue = device->newCommandQueue();
        layer.setDrawableSize(systemW, systemH);
        record.layer = &layer;
        mtl::RetainInto(record.device, device.get());
        // detach leaves the queue's reference with the record, to be given back by the release in
        // TearDown.
        record.commandQueue = device->newCommandQueue().detach();
        record.drawableCommandQueue = device->newCommandQueue().detach();
        record.systemW = systemW;
        record.systemH = systemH;
        record.targetW = targetW;
        record.targetH = targetH;
        record.msaaSamples = msaaSamples;
        record.api = apiMetal;
    }

    // The engine surfaces come last because they wrap the textures the three calls before them
    // make.
    void MakeAll()
    {
        MakeSystemBuffersMTL(record);
        MakeTargetBuffersMTL(record);
        MakeDepthBufferMTL(record);
        MakeEngineSurfacesMTL(record);
    }

    // One main-display frame as the Metal device runs it: the engine's
    // command buffer open, the back buffer used (drawable acquired) or not,
    // the present, the end with the buffer committed and the next start.
    void RunFrame(bool useBackBuffer)
    {
        mtl::Ref<mtl::CommandBuffer> buffer = engineQueue->commandBuffer();
        recorder.engineBuffer = buffer.get();
        if (useBackBuffer)
            AcquireDrawable(&record);
        PreparePresentMTL(record);
        PresentSurfaceMTL(record);
        buffer->commit();
        buffer->waitUntilCompleted();
        // Copied out because this function's reference to the buffer ends with the frame.
        lastBufferLog = buffer->log();
        // Must be null before the frame end, which asserts that the engine has no open command
        // buffer.
        recorder.engineBuffer = nullptr;
        EndFrameRenderingMTL(record);
        StartFrameRenderingMTL(record);
    }

    Seam<DisplayEngineServices>::ScopedOverride m_Services;
    Recorder recorder;
    mtl::Ref<mtl::Device> device;
    mtl::Ref<mtl::CommandQueue> engineQueue;
    mtl::MetalLayer layer;
    VeltoDisplaySurfaceMTL record = {};
    std::vector<std::string> lastBufferLog;
};
} // namespace metal_surface_test

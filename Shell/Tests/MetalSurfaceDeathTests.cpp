/*
 * Opens a frame end while the engine's command buffer is still set and expects the process to stop
 * there, then commits that buffer and ends the same frame normally.
 */
#include <gtest/gtest.h>

#include "Shell/Tests/MetalSurfaceSupport.h"

namespace
{
using namespace metal_surface_test;

TEST_F(MetalSurfaceTest, EndingAFrameWhileTheEngineHoldsItsCommandBufferStops)
{
    Make(8, 6, 8, 6);
    MakeAll();
    ASSERT_NE(AcquireDrawable(&record), nullptr);
    PreparePresentNonMainMTL(record);
    mtl::Ref<mtl::CommandBuffer> engine = engineQueue->commandBuffer();
    recorder.engineBuffer = engine.get();
    EXPECT_DEATH(EndFrameRenderingMTL(record), "VeltoCurrentMTLCommandBuffer\\(\\) == nil");
    recorder.engineBuffer = nullptr;
    engine->commit();
    EndFrameRenderingMTL(record);
}
} // namespace

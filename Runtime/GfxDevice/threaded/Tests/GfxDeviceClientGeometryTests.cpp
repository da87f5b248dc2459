#include <gtest/gtest.h>

#include <thread>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/threaded/Tests/GfxDeviceWorkerTestSupport.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"

// Under the threaded client the thread's geometry reservation is a command:
// the render thread reserves the chunk in its own thread's buffer. A chunk
// acquired on the main thread must still name that buffer, so that halos,
// flares and the dynamic geometry draw what they write; the worker resolves
// the reference on replay.
//
// Disabled while it fails: the main thread reads its own thread records,
// which nothing fills, and gets an empty reference (no buffer), so those
// callers draw nothing under the threaded client.
TEST_F(GfxDeviceWorkerTest, DISABLED_AThreadGeometryChunkAcquiredOnTheMainThreadNamesTheBufferTheRenderThreadReserved)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    gfxDeviceServicesSeam->reserveThreadGeometry = &ReserveThreadGeometry;
    for (int frame = 0; frame < 2; ++frame)
    {
        const GeometryBufferRecord record = AcquireThreadGeometryBuffer(*m_Client, kGeometryBufferVertex, 16, 32);
        Stream().WriteSubmitData();
        GeometryBufferRecord resolved{};
        GfxBuffer* reserved = nullptr;
        std::thread renderThread(
            [&]
            {
                m_Worker->RunCommand(Stream());
                GfxDeviceWorker::PublishReadPosition(Stream());
                if (const ThreadGeometryBuffers* records = GetThreadGeometryBuffers())
                    reserved = records->slots[0].buffer;
                resolved = ResolveThreadGeometryBuffer(record);
            });
        renderThread.join();
        EXPECT_EQ(Stream().GetReadPosition(), Stream().GetWritePosition());
        ASSERT_NE(reserved, nullptr) << "frame " << frame << ": the render thread reserved no vertex buffer";
        EXPECT_NE(record.buffer, nullptr) << "frame " << frame << ": the main thread was handed an empty reference";
        EXPECT_EQ(resolved.buffer, reserved) << "frame " << frame;
    }
    CleanupThreadGeometryBuffers();
}

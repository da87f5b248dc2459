/*
 * Puts one asynchronous device and one queue under load from four threads and checks that no copy,
 * handler call or object release is lost. Each worker has its own target buffer and shares only
 * the device, the queue and two atomic counters. The order at the end matters: the workers are
 * joined, the device is drained, the counters are read, and only then do queue and device go out
 * of scope for the leak check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Host/Metal/Metal.h"

namespace
{
using namespace mtl;

// Threads encode and commit copies while the GPU thread executes them and
// runs their handlers: every copy lands, handlers run once each, and the
// objects the buffers retained are all released by the device's end.
TEST(MetalDeviceStressTest, CommitsFromManyThreadsCompleteOnceEachWithTheirBytes)
{
    const size_t leaksBefore = LeakReport().size();
    {
        Ref<Device> device = Device::Create({}, CompletionMode::Asynchronous);
        Ref<CommandQueue> queue = device->newCommandQueue();
        constexpr int kThreads = 4;
        constexpr int kCommits = 200;
        std::atomic<int> completed{0};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    Ref<Buffer> target = device->newBuffer(kCommits, 0);
                    for (int i = 0; i < kCommits; ++i)
                    {
                        // The cast wraps modulo 256: thread 3 at i = 199 writes 349 - 256 = 93.
                        // The check below applies the same cast.
                        const uint8_t value = static_cast<uint8_t>(t * 50 + i);
                        // This reference ends with the iteration, possibly before the copy runs,
                        // so the command buffer has to keep the source alive.
                        Ref<Buffer> source = device->newBuffer(&value, 1, 0);
                        Ref<CommandBuffer> commands = queue->commandBuffer();
                        BlitCommandEncoder* blit = commands->blitCommandEncoder();
                        blit->copyFromBuffer(source.get(), 0, target.get(), size_t(i), 1);
                        blit->endEncoding();
                        commands->addCompletedHandler([&](CommandBuffer*) { completed.fetch_add(1); });
                        commands->commit();
                        if (i % 50 == 49)
                            commands->waitUntilCompleted();
                    }
                    // The last wait covers this thread's buffers, and the bytes may be read only
                    // once the copies have executed.
                    device->waitUntilIdle();
                    const uint8_t* bytes = static_cast<const uint8_t*>(target->contents());
                    for (int i = 0; i < kCommits; ++i)
                        if (bytes[i] != static_cast<uint8_t>(t * 50 + i))
                            wrong.fetch_add(1);
                });
        for (std::thread& thread : threads)
            thread.join();
        device->waitUntilIdle();
        EXPECT_EQ(completed.load(), kThreads * kCommits);
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_EQ(device->validationErrors(), std::vector<std::string>{});
    }
    EXPECT_EQ(LeakReport().size(), leaksBefore);
}
} // namespace

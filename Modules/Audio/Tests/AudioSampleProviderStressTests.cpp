#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::atomic<uint64_t> s_Dropped{0};
void CountDropped(void*, uint32_t, uint32_t frames)
{
    s_Dropped.fetch_add(frames, std::memory_order_relaxed);
}

// Two producers taking turns at the queue while the mixer's consumer reads
// and the main thread clears it and switches padding, 10,000 rounds: every
// frame offered is either queued or reported dropped exactly once.
TEST(AudioSampleProviderStress, ProducersAConsumerAndClearsAgreeOnEveryFrame)
{
    LogCapture log;
    const uint32_t id = AudioSampleProvider::Create(2, 1000);
    AudioSampleProvider* provider = nullptr;
    ASSERT_TRUE(AudioSampleProvider::Acquire(id, provider));
    provider->SetOverflowCallback(&CountDropped, nullptr);
    provider->SetFreeFrameThreshold(100);
    s_Dropped.store(0);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> offered{0};
    std::atomic<uint64_t> queued{0};
    std::mutex producerTurn;
    auto produce = [&]
    {
        std::vector<float> block(97 * 2, 0.5f);
        while (!stop.load(std::memory_order_relaxed))
        {
            std::lock_guard<std::mutex> turn(producerTurn);
            queued.fetch_add(provider->QueueSampleFrames(block.data(), 97), std::memory_order_relaxed);
            offered.fetch_add(97, std::memory_order_relaxed);
        }
    };
    std::thread first(produce);
    std::thread second(produce);
    std::atomic<uint64_t> reads{0};
    std::thread consumer(
        [&]
        {
            std::vector<float> out(64 * 2);
            while (!stop.load(std::memory_order_relaxed))
            {
                provider->ConsumeSampleFrames(out.data(), out.size());
                reads.fetch_add(1, std::memory_order_relaxed);
            }
        });
    for (int round = 0; round < 10000; ++round)
    {
        provider->ClearQueue();
        if (round % 100 == 0)
            provider->SetPadding(round % 200 == 0);
        std::this_thread::yield();
    }
    // Every side took part before the end.
    while (offered.load() < 1000 || reads.load() < 100)
        std::this_thread::yield();
    stop.store(true);
    first.join();
    second.join();
    consumer.join();
    EXPECT_EQ(offered.load(), queued.load() + s_Dropped.load());
    EXPECT_LE(provider->GetQueuedFrames(), provider->GetCapacityFrames());
    provider->Release();
}
} // namespace

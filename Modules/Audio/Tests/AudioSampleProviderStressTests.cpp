#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Modules/Audio/Providers/AudioSampleProvider.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::atomic<uint64_t> s_Dropped{0};
void CountDropped(void*, uint32_t, uint32_t frames)
{
    s_Dropped.fetch_add(frames, std::memory_order_relaxed);
}

// Two producers (taking turns: the ring has one write counter) queue into
// the current provider while the mixer's consumer reads it, each through a
// reference of its own taken by id; the main thread clears it, switches its
// padding and, every round, destroys it and publishes the next one. 10,000
// rounds: every frame offered is either queued or reported dropped exactly
// once, and a destroyed provider lives until its last holder lets go (the
// sanitizers see any read after that).
TEST(AudioSampleProviderStress, ProducersAConsumerAndClearsAgreeOnEveryFrame)
{
    LogCapture log;
    s_Dropped.store(0);
    std::atomic<uint32_t> current{0};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> offered{0};
    std::atomic<uint64_t> queued{0};
    std::atomic<uint64_t> reads{0};
    std::mutex producerTurn;
    // The current provider, counted, or null between rounds.
    auto take = [&]() -> AudioSampleProvider*
    {
        AudioSampleProvider* provider = nullptr;
        AudioSampleProvider::Acquire(current.load(std::memory_order_acquire), provider);
        return provider;
    };
    auto produce = [&]
    {
        std::vector<float> block(97 * 2, 0.5f);
        while (!stop.load(std::memory_order_relaxed))
        {
            AudioSampleProvider* provider = take();
            if (provider == nullptr)
            {
                std::this_thread::yield();
                continue;
            }
            {
                std::lock_guard<std::mutex> turn(producerTurn);
                queued.fetch_add(provider->QueueSampleFrames(block.data(), 97), std::memory_order_relaxed);
                offered.fetch_add(97, std::memory_order_relaxed);
            }
            provider->Release();
        }
    };
    std::thread first(produce);
    std::thread second(produce);
    std::thread consumer(
        [&]
        {
            std::vector<float> out(64 * 2);
            while (!stop.load(std::memory_order_relaxed))
            {
                AudioSampleProvider* provider = take();
                if (provider == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                provider->ConsumeSampleFrames(out.data(), out.size());
                reads.fetch_add(1, std::memory_order_relaxed);
                provider->Release();
            }
        });
    uint32_t id = 0;
    // A new provider, counted for the main thread, made current.
    auto publish = [&]
    {
        id = AudioSampleProvider::Create(2, 1000);
        AudioSampleProvider* provider = nullptr;
        EXPECT_TRUE(AudioSampleProvider::Acquire(id, provider));
        provider->SetOverflowCallback(&CountDropped, nullptr);
        provider->SetFreeFrameThreshold(100);
        current.store(id, std::memory_order_release);
        return provider;
    };
    for (int round = 0; round < 10000; ++round)
    {
        AudioSampleProvider* provider = publish();
        for (int step = 0; step < 4; ++step)
        {
            std::this_thread::yield();
            provider->ClearQueue();
        }
        if (round % 100 == 0)
            provider->SetPadding(round % 200 == 0);
        // Destroyed while the others may still hold it.
        EXPECT_TRUE(AudioSampleProvider::Destroy(id));
        provider->Release();
    }
    const uint32_t destroyed = id;
    // Every side took part before the end.
    AudioSampleProvider* last = publish();
    while (offered.load() < 1000 || reads.load() < 100)
        std::this_thread::yield();
    stop.store(true);
    first.join();
    second.join();
    consumer.join();
    EXPECT_EQ(offered.load(), queued.load() + s_Dropped.load());
    AudioSampleProvider* gone = nullptr;
    EXPECT_FALSE(AudioSampleProvider::Acquire(destroyed, gone)) << "a destroyed provider is not found again";
    EXPECT_LE(last->GetQueuedFrames(), last->GetCapacityFrames());
    EXPECT_TRUE(AudioSampleProvider::Destroy(id));
    last->Release();
}
} // namespace

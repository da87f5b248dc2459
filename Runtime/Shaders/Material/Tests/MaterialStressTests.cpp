#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "Runtime/Allocator/MemoryInternal.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"

namespace
{
using MaterialStressTest = MaterialTest;

// A held reference and the red its sheet held when it was taken.
struct HeldData
{
    SharedMaterialData* data = nullptr;
    float red = 0.0f;
};

// The main thread sets the colour and hands the data to a holder thread after
// each set; the holder reads the data's colour, the way a render thread
// reads what a render node holds, and lets go. Every set while the holder
// still has the last data copies it, into the data the holder let go of
// when it has: a holder must read its data as it was taken, and the thread
// sanitizer must see each read happen before the copy that reuses the data.
// The main thread waits for the holder's drops through a relaxed count, so
// that only the drop itself can order the reads before the copy.
TEST_F(MaterialStressTest, AHolderOnAnotherThreadReadsItsDataAsTakenWhileTheMaterialCopiesIntoDataLetGo)
{
    Material* material = NewMaterial(BuildPropertyShader());
    const FastPropertyName color("_Color");
    constexpr int kSets = 4000;

    std::mutex mutex;
    std::condition_variable handed;
    std::deque<HeldData> queue;
    bool finished = false;
    std::atomic<int> wrongReads{0};
    std::atomic<int> released{0};
    std::thread holder(
        [&]
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            for (;;)
            {
                HeldData held;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    if (!handed.wait_until(lock, deadline, [&] { return finished || !queue.empty(); }))
                        return;
                    if (queue.empty())
                        return;
                    held = queue.front();
                    queue.pop_front();
                }
                const ShaderPropertySheet& sheet = held.data->properties;
                // A few reads apart, so that the main thread's next copies
                // run meanwhile.
                for (int i = 0; i < 4; ++i)
                {
                    if (sheet.GetColor(sheet.FindVectorPropertyIndex(color)).r != held.red)
                        wrongReads.fetch_add(1, std::memory_order_relaxed);
                    std::this_thread::yield();
                }
                held.data->Release();
                released.fetch_add(1, std::memory_order_relaxed);
            }
        });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int set = 0; set < kSets; ++set)
    {
        // Mostly with the data before the last let go (the copy then goes
        // into it), now and then without waiting (a block of its own).
        while (set % 8 != 0 && released.load(std::memory_order_relaxed) < set - 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        const float red = static_cast<float>(set) / kSets;
        material->SetColor(color, ColorRGBAf(red, 0.5f, 0.25f, 1.0f));
        SharedMaterialData* data = material->AcquireSharedMaterialDataBuilt();
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(HeldData{data, red});
        }
        handed.notify_one();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    handed.notify_one();
    holder.join();
    // Whatever a holder that gave up early left is let go here.
    for (const HeldData& held : queue)
        held.data->Release();

    EXPECT_EQ(released.load(), kSets);
    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_EQ(material->PeekSharedMaterialData()->GetRefCount(), 1);
    EXPECT_EQ(material->GetColor(color).r, static_cast<float>(kSets - 1) / kSets);
}
// A material destroyed while another thread still holds its data, the
// data it copied from included: the references its thread took join the
// ones the other thread took and drops, and whichever drop is the last
// destroys each data once, after every read of it.
TEST_F(MaterialStressTest, DataHeldOnAnotherThreadOutlivesItsMaterialAndGoesWithTheLastDrop)
{
    Shader* shader = BuildPropertyShader();
    const FastPropertyName color("_Color");
    constexpr int kRounds = 300;
    int wrongReads = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const int64_t before = GetLabelAllocationCount(kMemMaterial);
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetColor(color, ColorRGBAf(0.25f, 0.5f, 0.25f, 1.0f));
        // Two references to the first data, one to the copy a set makes while
        // they are held (the first becomes the material's spare).
        SharedMaterialData* first = material->AcquireSharedMaterialDataBuilt();
        first->AddRef();
        material->SetColor(color, ColorRGBAf(0.75f, 0.5f, 0.25f, 1.0f));
        SharedMaterialData* second = material->AcquireSharedMaterialDataBuilt();
        std::atomic<int> badReads{0};
        std::thread holder(
            [&]
            {
                second->AddRef();
                for (int i = 0; i < 8; ++i)
                {
                    const ShaderPropertySheet& a = first->properties;
                    const ShaderPropertySheet& b = second->properties;
                    if (a.GetColor(a.FindVectorPropertyIndex(color)).r != 0.25f || b.GetColor(b.FindVectorPropertyIndex(color)).r != 0.75f)
                        badReads.fetch_add(1, std::memory_order_relaxed);
                    if (i == 3)
                        first->Release();
                    std::this_thread::yield();
                }
                first->Release();
                second->Release();
                second->Release();
            });
        if (round % 2 == 0)
            std::this_thread::yield();
        Object::DeleteInstance(material);
        holder.join();
        wrongReads += badReads.load();
        EXPECT_EQ(GetLabelAllocationCount(kMemMaterial), before) << "round " << round << ": every data destroyed once";
    }
    EXPECT_EQ(wrongReads, 0);
}
} // namespace

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"

namespace
{
// One thread creates and destroys objects, so the registry's table grows,
// shrinks and rehashes; others resolve persistent pointers at the same time.
// The resolvers only compare what they get: an object of the churning thread
// may be destroyed as soon as it is found.
TEST(ObjectRegistryStress, ResolvingWhileAnotherThreadCreatesAndDestroys)
{
    EnsureObjectModelForTests();
    std::vector<TestAsset*> stable;
    for (int i = 0; i < 64; ++i)
        stable.push_back(CreateObjectFromCode<TestAsset>());

    std::atomic<bool> done{false};
    std::atomic<InstanceID> latestChurned{0};
    std::thread churn(
        [&]
        {
            std::vector<TestAsset*> batch;
            for (int round = 0; round < 300; ++round)
            {
                for (int i = 0; i < 40; ++i)
                {
                    batch.push_back(CreateObjectFromCode<TestAsset>());
                    latestChurned.store(batch.back()->GetInstanceID(), std::memory_order_relaxed);
                }
                for (TestAsset* asset : batch)
                    Object::DeleteInstance(asset);
                batch.clear();
            }
            done.store(true);
        });

    std::atomic<int> mismatches{0};
    std::vector<std::thread> resolvers;
    for (int r = 0; r < 2; ++r)
    {
        resolvers.emplace_back(
            [&]
            {
                while (!done.load())
                {
                    for (TestAsset* asset : stable)
                        if (PPtrBase::Resolve(asset->GetInstanceID()) != asset)
                            mismatches.fetch_add(1);
                    const InstanceID churned = latestChurned.load(std::memory_order_relaxed);
                    Object* found = PPtrBase::Resolve(churned);
                    (void)found;
                    if (PPtrBase::Resolve(-2000000000) != nullptr)
                        mismatches.fetch_add(1);
                }
            });
    }
    churn.join();
    for (std::thread& resolver : resolvers)
        resolver.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (TestAsset* asset : stable)
        Object::DeleteInstance(asset);
}
} // namespace

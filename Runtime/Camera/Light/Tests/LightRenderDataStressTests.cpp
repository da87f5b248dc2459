#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Camera/Light/Tests/LightTestSupport.h"

namespace
{
using LightRenderDataStressTest = LightTest;

// Jobs take the light's record while the main thread keeps changing the light:
// each job sees the colour it took throughout and releases on its own thread;
// the sanitizers see every record freed once, by whichever holder was last.
TEST_F(LightRenderDataStressTest, JobsKeepTheColourTheyTookWhileTheLightChanges)
{
    Light& light = MakeLight();
    constexpr int kRounds = 200;
    constexpr int kJobsPerRound = 4;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> jobs;
    for (int round = 0; round < kRounds; ++round)
    {
        const float value = static_cast<float>(round) / kRounds;
        light.SetColor(ColorRGBAf(value, 1.0f - value, value, 1.0f));
        for (int j = 0; j < kJobsPerRound; ++j)
        {
            LightRenderData* held = light.GetSharedRenderData();
            held->AddRef();
            jobs.emplace_back(
                [held, value, &mismatches]
                {
                    for (int k = 0; k < 50; ++k)
                    {
                        if (held->color.r != value || held->color.g != 1.0f - value)
                            mismatches.fetch_add(1);
                    }
                    held->Release();
                });
        }
        if (jobs.size() >= 32)
        {
            for (std::thread& job : jobs)
                job.join();
            jobs.clear();
        }
    }
    for (std::thread& job : jobs)
        job.join();
    EXPECT_EQ(0, mismatches.load());
    EXPECT_EQ(1, light.GetRenderData().GetRefCount());
}
} // namespace

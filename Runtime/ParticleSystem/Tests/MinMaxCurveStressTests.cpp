#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Tests/ParticleTestSupport.h"

namespace
{
constexpr int kThreads = 4;
constexpr int kRounds = 20000;

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// One record read by several jobs at once, as the curves of a force field
// that acts on several particle systems are: each thread evaluates it in a
// segment of its own, without caches of its own, through the one-particle and
// the four-particle forms, and gets the values the record gives on one
// thread, every time.
TEST(MinMaxCurveStressTest, ThreadsEvaluatingOneRecordWithoutCachesOfTheirOwnGetItsValues)
{
    // Five keys: four segments, too many for the polynomial forms.
    MinMaxCurve record(kMemDefault, kMinMaxCurveTwoCurves, 2.0f);
    record.EditMaxCurve() =
        CurveOf({Key(0.0f, 0.0f, 4.0f, 4.0f), Key(0.25f, 1.0f, -2.0f, -2.0f), Key(0.5f, -1.0f, 1.0f, 1.0f),
                 Key(0.75f, 3.0f, 0.5f, 0.5f), Key(1.0f, 0.5f, -6.0f, -6.0f)});
    record.EditMinCurve() =
        CurveOf({Key(0.0f, -2.0f, 1.0f, 1.0f), Key(0.25f, 0.5f, 3.0f, 3.0f), Key(0.5f, 2.0f, -1.0f, -1.0f),
                 Key(0.75f, -0.5f, 2.0f, 2.0f), Key(1.0f, 1.0f, 0.0f, 0.0f)});
    record.RebuildPolynomialCurves();
    ASSERT_FALSE(record.IsPolynomialReady());

    // Thread k reads four times inside segment k, and one before the first key.
    struct Expected
    {
        float times[4];
        float one[4];
        alignas(16) float four[4];
        float past;
    };
    const float kRandom = 0.375f;
    std::vector<Expected> expected(kThreads);
    for (int k = 0; k < kThreads; ++k)
    {
        for (int i = 0; i < 4; ++i)
        {
            expected[k].times[i] = 0.25f * float(k) + 0.03f + 0.05f * float(i);
            expected[k].one[i] = record.Evaluate(expected[k].times[i], kRandom);
        }
        _mm_store_ps(expected[k].four, EvaluateGeneral4(record, _mm_loadu_ps(expected[k].times), _mm_set1_ps(kRandom)));
        expected[k].past = record.Evaluate(-0.5f - 0.1f * float(k), kRandom);
    }

    std::atomic<int> ready{0};
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back(
            [&, k]
            {
                const Expected& mine = expected[k];
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                for (int round = 0; round < kRounds; ++round)
                {
                    const int i = round & 3;
                    wrong[k] += SameBits(record.Evaluate(mine.times[i], kRandom), mine.one[i]) ? 0 : 1;
                    alignas(16) float four[4];
                    _mm_store_ps(four, EvaluateGeneral4(record, _mm_loadu_ps(mine.times), _mm_set1_ps(kRandom)));
                    for (int lane = 0; lane < 4; ++lane)
                        wrong[k] += SameBits(four[lane], mine.four[lane]) ? 0 : 1;
                    wrong[k] += SameBits(record.Evaluate(-0.5f - 0.1f * float(k), kRandom), mine.past) ? 0 : 1;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int k = 0; k < kThreads; ++k)
        EXPECT_EQ(wrong[k], 0) << "thread " << k;
}
} // namespace

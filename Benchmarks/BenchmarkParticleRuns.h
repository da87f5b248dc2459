#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// The particle kernels' benchmarks time each side of a comparison in the same
// run (a run returns a value the compiler must keep) and count the work a
// side did, so that a ratio is read only between sides that did the same.

template <class Bench, class Run> double SecondsPerRun(Bench& bench, Run run, int runs)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        benchmark::DoNotOptimize(run(bench));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

// The processor time of the calling thread.
inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The first side's time over the second's, from rounds that time a batch of
// runs of one side and then of the other: a change of load or clock during
// the measurement falls on both sides alike, and the thread's processor time
// leaves out the time another process held its core. The ratio is of the
// sides' median round times.
template <class Bench, class RunA, class RunB> double AlternatingRatio(Bench& bench, RunA a, RunB b, int rounds, int runsPerRound)
{
    const auto timed = [&](auto run)
    {
        const double start = ThreadSeconds();
        for (int i = 0; i < runsPerRound; ++i)
            benchmark::DoNotOptimize(run(bench));
        return (ThreadSeconds() - start) / runsPerRound;
    };
    std::vector<double> first, second;
    for (int r = 0; r < rounds; ++r)
    {
        first.push_back(timed(a));
        second.push_back(timed(b));
    }
    const auto median = [](std::vector<double>& v)
    {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double divisor = median(second);
    return divisor > 0.0 ? median(first) / divisor : 0.0;
}

// The particles one run moved: each of the first count animated velocities
// cleared, then counted where the run left it other than 0.
template <class Bench, class Run> double AnimatedVelocitiesMoved(Bench& bench, ParticleSystemParticles& p, size_t count, Run run)
{
    for (size_t i = 0; i < count; ++i)
        p.animatedVelocity.x[i] = p.animatedVelocity.y[i] = p.animatedVelocity.z[i] = 0.0f;
    run(bench);
    double moved = 0.0;
    for (size_t i = 0; i < count; ++i)
        if (p.animatedVelocity.x[i] != 0.0f || p.animatedVelocity.y[i] != 0.0f || p.animatedVelocity.z[i] != 0.0f)
            moved += 1.0;
    return moved;
}

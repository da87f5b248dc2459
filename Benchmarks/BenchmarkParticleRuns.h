#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>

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

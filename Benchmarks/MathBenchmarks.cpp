/*
 * Times two engine operations, a 4x4 matrix product and a point transform, each paired with a
 * hand-written loop. Both members of a pair read the same table of random input, built on first
 * use and then kept for the rest of the process. Outputs are allocated before timing starts, and
 * one iteration walks a whole table, so the reported item rate is per matrix or per point.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"

// Engine matrix routines beside a straightforward scalar loop over the same
// data in the same run.

static constexpr int64_t kCount = 1000000;

static const std::vector<Matrix4x4f>& Matrices()
{
    // The lambda runs only on the first call; later calls return the same vector. Callers fetch it
    // before their timed loop, which keeps the random generation out of the measurement.
    static const std::vector<Matrix4x4f> matrices = []
    {
        // The constant seed gives every run of the same build identical matrices, so timings can
        // be compared between runs.
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        std::vector<Matrix4x4f> out(kCount);
        for (Matrix4x4f& m : out)
        {
            for (float& e : m.m_Data)
                e = value(random);
        }
        return out;
    }();
    return matrices;
}

static const std::vector<Vector3f>& Points()
{
    static const std::vector<Vector3f> points = []
    {
        std::mt19937 random(99);
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        std::vector<Vector3f> out(kCount);
        for (Vector3f& p : out)
            p = Vector3f(value(random), value(random), value(random));
        return out;
    }();
    return points;
}

// Each element is a row of a times a column of b. Since out is written while a and b are still
// being read, it must be neither of them: out(0,0) is stored before a(0,0) is needed again for
// column 1.
static void NaiveMultiply(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(row, k) * b.Get(k, column);
            out.Get(row, column) = sum;
        }
    }
}

static void BM_MatrixMultiply_ScalarLoop(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& matrices = Matrices();
    std::vector<Matrix4x4f> out(kCount);
    const Matrix4x4f base = matrices[0];
    for (auto _ : state)
    {
        for (int64_t i = 0; i < kCount; ++i)
            NaiveMultiply(base, matrices[i], out[i]);
        // Handing over the pointer and then clobbering memory makes the stores count as observed;
        // otherwise the optimizer could remove work whose results are never read.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatrixMultiply_ScalarLoop)->Unit(benchmark::kMillisecond);

static void BM_MatrixMultiply_MultiplyMatrices4x4(benchmark::State& state)
{
    const std::vector<Matrix4x4f>& matrices = Matrices();
    std::vector<Matrix4x4f> out(kCount);
    const Matrix4x4f base = matrices[0];
    for (auto _ : state)
    {
        for (int64_t i = 0; i < kCount; ++i)
            MultiplyMatrices4x4(&base, &matrices[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatrixMultiply_MultiplyMatrices4x4)->Unit(benchmark::kMillisecond);

static void BM_TransformPoints_ScalarLoop(benchmark::State& state)
{
    const std::vector<Vector3f>& points = Points();
    std::vector<Vector3f> out(kCount);
    const Matrix4x4f m = Matrices()[1];
    for (auto _ : state)
    {
        for (int64_t i = 0; i < kCount; ++i)
        {
            // The fourth component of 1 brings in the translation column: for point (2, 3, 4), row
            // r yields 2*m(r,0) + 3*m(r,1) + 4*m(r,2) + m(r,3). The bottom row is not evaluated
            // and there is no perspective divide.
            const float in[4] = {points[i].x, points[i].y, points[i].z, 1.0f};
            for (int row = 0; row < 3; ++row)
            {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += m.Get(row, k) * in[k];
                out[i][row] = sum;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TransformPoints_ScalarLoop)->Unit(benchmark::kMillisecond);

static void BM_TransformPoints_MultiplyPoint3(benchmark::State& state)
{
    const std::vector<Vector3f>& points = Points();
    std::vector<Vector3f> out(kCount);
    const Matrix4x4f m = Matrices()[1];
    for (auto _ : state)
    {
        for (int64_t i = 0; i < kCount; ++i)
            out[i] = m.MultiplyPoint3(points[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TransformPoints_MultiplyPoint3)->Unit(benchmark::kMillisecond);

/*
 * Compares the engine's value array mixing with a hand-written mixer on equal input numbers. One
 * function generates the inputs for both sides, and each iteration runs the engine's steps and
 * then the plain ones, timed separately with a steady clock. The sums of those times become the
 * counters. The plain side keeps everything in flat float arrays laid out as positions, rotations,
 * then floats.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/Data/ValueArray.h"

// A mixer's step: 8 inputs accumulated into a value array of 64 positions, 64
// rotations and 128 floats, then completed with defaults, beside a plain loop
// that does the same weighted sums (rotations on the running sum's hemisphere,
// normalised at the end) over plain float arrays. The counters give each time
// and the ratio value array / plain loop. Goal: a ratio of at most 1.5.

namespace
{
using namespace gestalo;

constexpr int kInputs = 8;
constexpr uint32_t kPositions = 64;
constexpr uint32_t kRotations = 64;
constexpr uint32_t kFloats = 128;

// Repeatable values from -1 to 1 that depend only on the arguments, so both mixers can be filled
// separately and still agree.
float InputValue(int input, uint32_t index, int component)
{
    return std::sin(static_cast<float>(input * 131 + static_cast<int>(index) * 7 + component));
}

// The same weighted sums over plain arrays: four floats per vector.
struct PlainMixer
{
    // Each input, the defaults and the output hold 64 * 4 + 64 * 4 + 128 = 640 floats. weightSums
    // has one entry per value instead, 256 in all, in the same order.
    std::vector<float> inputs[kInputs];
    std::vector<float> defaults;
    std::vector<float> output;
    std::vector<float> weightSums;

    // Members are initialised in the order they are declared, so defaults must stay declared
    // before output, which takes its size from it.
    PlainMixer()
        : defaults(kPositions * 4 + kRotations * 4 + kFloats), output(defaults.size()), weightSums(kPositions + kRotations + kFloats)
    {
        for (int k = 0; k < kInputs; ++k)
        {
            inputs[k].resize(defaults.size());
            for (size_t i = 0; i < inputs[k].size(); ++i)
                inputs[k][i] = InputValue(k, static_cast<uint32_t>(i / 4), static_cast<int>(i % 4));
        }
        // Sets the fourth component of each default rotation to 1, giving the identity; the other
        // defaults stay 0.
        for (uint32_t i = 0; i < kRotations; ++i)
            defaults[kPositions * 4 + i * 4 + 3] = 1.0f;
    }

    // Adds up all weighted inputs first, then fills whatever weight is missing from the defaults
    // and normalises the rotations. The weights pointer must give kInputs entries.
    void Mix(const float* weights)
    {
        float* positions = output.data();
        float* rotations = positions + kPositions * 4;
        float* floats = rotations + kRotations * 4;
        // Everything below adds to these arrays, so results of the previous call have to be zeroed
        // first.
        std::fill(output.begin(), output.end(), 0.0f);
        std::fill(weightSums.begin(), weightSums.end(), 0.0f);
        for (int k = 0; k < kInputs; ++k)
        {
            const float w = weights[k];
            const float* in = inputs[k].data();
            for (uint32_t i = 0; i < kPositions * 4; ++i)
                positions[i] += w * in[i];
            for (uint32_t i = 0; i < kPositions; ++i)
                weightSums[i] += w;
            const float* inRotations = in + kPositions * 4;
            for (uint32_t i = 0; i < kRotations; ++i)
            {
                float* q = rotations + i * 4;
                const float* s = inRotations + i * 4;
                const float dot = q[0] * s[0] + q[1] * s[1] + q[2] * s[2] + q[3] * s[3];
                // q and -q are the same rotation, so an input pointing away from the running sum
                // is subtracted; otherwise opposite signs would cancel. For the first input the
                // sum is zero, and either sign of that zero starts from the same rotation.
                const float signedWeight = std::signbit(dot) ? -w : w;
                for (int c = 0; c < 4; ++c)
                    q[c] += signedWeight * s[c];
                weightSums[kPositions + i] += w;
            }
            const float* inFloats = inRotations + kRotations * 4;
            for (uint32_t i = 0; i < kFloats; ++i)
            {
                floats[i] += w * inFloats[i];
                weightSums[kPositions + kRotations + i] += w;
            }
        }
        const float* defaultRotations = defaults.data() + kPositions * 4;
        const float* defaultFloats = defaultRotations + kRotations * 4;
        for (uint32_t i = 0; i < kPositions; ++i)
        {
            // The default takes the weight the inputs left over: the benchmark's weights add up to
            // 0.8, so about 0.2 remains. At a sum of 1 or more nothing is added, and positions are
            // not scaled back.
            const float rest = 1.0f - weightSums[i];
            if (rest > 0.0f)
                for (int c = 0; c < 4; ++c)
                    positions[i * 4 + c] += rest * defaults[i * 4 + c];
        }
        for (uint32_t i = 0; i < kRotations; ++i)
        {
            float* q = rotations + i * 4;
            const float* d = defaultRotations + i * 4;
            const float rest = 1.0f - weightSums[kPositions + i];
            if (rest > 0.0f)
            {
                // The default joins on the hemisphere of the finished sum, for the same reason as
                // the inputs did.
                const float dot = q[0] * d[0] + q[1] * d[1] + q[2] * d[2] + q[3] * d[3];
                const float signedRest = std::signbit(dot) ? -rest : rest;
                for (int c = 0; c < 4; ++c)
                    q[c] += signedRest * d[c];
            }
            // This is the squared length; the root is taken in the next line. The generated inputs
            // are not unit quaternions, so the sum needs scaling even at full weight.
            const float length = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
            const float scale = 1.0f / std::sqrt(length);
            for (int c = 0; c < 4; ++c)
                q[c] *= scale;
        }
        for (uint32_t i = 0; i < kFloats; ++i)
        {
            const float rest = 1.0f - weightSums[kPositions + kRotations + i];
            if (rest > 0.0f)
                floats[i] += rest * defaultFloats[i];
        }
    }
};

// Builds both mixers from the same numbers, runs them in turn within each iteration and reports
// the average times. The framework's own time covers both halves together, so the comparison has
// to be read from the counters.
void BM_ValueArrayMixBesidePlainLoop(benchmark::State& state)
{
    memory::HeapAllocator allocator(kMemAnimation);
    // Every record is created as a position; the loop below then gives each its real type. This is
    // finished before the arrays, masks and weights are made from the constant.
    ValueArrayConstant* constant = CreateValueArrayConstant(kPositionValue, kPositions + kRotations + kFloats, allocator);
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        ValueConstant& value = constant->m_ValueArray[i];
        value.m_ID = i;
        value.m_Type = i < kPositions ? kPositionValue : i < kPositions + kRotations ? kRotationValue : kFloatValue;
        // The index counts within the value's own type: value 130 is a float with index 130 - 64 -
        // 64 = 2.
        value.m_Index = i < kPositions ? i : i < kPositions + kRotations ? i - kPositions : i - kPositions - kRotations;
    }
    ValueArray* inputs[kInputs];
    for (int k = 0; k < kInputs; ++k)
    {
        inputs[k] = CreateValueArray(constant, allocator);
        // Positions get four components, matching the four floats per position in PlainMixer.
        for (uint32_t i = 0; i < kPositions; ++i)
            inputs[k]->m_PositionValues[i] = float3(InputValue(k, i, 0), InputValue(k, i, 1), InputValue(k, i, 2), InputValue(k, i, 3));
        for (uint32_t i = 0; i < kRotations; ++i)
            inputs[k]->m_QuaternionValues[i] = float4(InputValue(k, kPositions + i, 0), InputValue(k, kPositions + i, 1),
                                                      InputValue(k, kPositions + i, 2), InputValue(k, kPositions + i, 3));
        // Floats are numbered in groups of four to match the flat layout: float 5 uses index 129,
        // component 1, just as element 517 of the plain input does.
        for (uint32_t i = 0; i < kFloats; ++i)
            inputs[k]->m_FloatValues[i] = InputValue(k, kPositions + kRotations + i / 4, static_cast<int>(i % 4));
    }
    ValueArray* defaults = CreateValueArray(constant, allocator);
    ValueArray* output = CreateValueArray(constant, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
    ValueArrayMask* touched = CreateValueArrayMask(constant, allocator);
    ValueArrayWeights* weights = CreateValueArrayWeights(constant, allocator);
    ValueArrayMaskSetAll(*mask, true);
    // The sum stays below 1 on purpose of the last step: with full weight, the plain mixer would
    // skip its defaults.
    const float inputWeights[kInputs] = {0.05f, 0.1f, 0.15f, 0.1f, 0.05f, 0.1f, 0.15f, 0.1f};

    PlainMixer plain;
    double engineSeconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        ValueArrayMaskClear(*touched);
        for (int k = 0; k < kInputs; ++k)
            ValueArrayAccumulate(*inputs[k], *mask, *output, *touched, *weights, inputWeights[k]);
        ValueArrayComplete(defaults, *mask, *weights, *output);
        // The barriers make the compiler complete the writes before the clock is read, so work
        // cannot drift from one timed half into the other.
        benchmark::DoNotOptimize(output->m_QuaternionValues.Get());
        benchmark::ClobberMemory();
        const auto middle = std::chrono::steady_clock::now();
        plain.Mix(inputWeights);
        benchmark::DoNotOptimize(plain.output.data());
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["values_us"] = engineSeconds * 1e6 / iterations;
    state.counters["plain_us"] = plainSeconds * 1e6 / iterations;
    // Guards against division by zero; a ratio of 0 means no plain time was measured.
    state.counters["ratio"] = plainSeconds > 0.0 ? engineSeconds / plainSeconds : 0.0;

    for (int k = 0; k < kInputs; ++k)
        allocator.Deallocate(inputs[k]);
    allocator.Deallocate(defaults);
    allocator.Deallocate(output);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArrayMask(touched, allocator);
    DestroyValueArrayWeights(weights, allocator);
    // The constant goes last, after everything created from it.
    DestroyRecordWithOnePointer(constant, allocator);
}
} // namespace

BENCHMARK(BM_ValueArrayMixBesidePlainLoop)->Unit(benchmark::kMicrosecond);

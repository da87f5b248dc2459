#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "Modules/Audio/Mixer/AudioMixerEffects.h"

// The mixer's group fader (a group's "VUFader" holding a gain of 0.5) and its
// duck volume (default parameters, a side-chain at half the input's level)
// each processing one block of 1024 stereo frames, beside a plain loop in the
// same run that multiplies the same block by one gain. Each part runs 64
// times per iteration so that the clock's own cost stays out of the times.
// The counters give each time per block and the ratios fader / plain and
// duck / plain, and the samples each side wrote. Goals: at most 2 for the fader,
// at most 3 for the duck volume.

namespace
{
constexpr uint32_t kFrames = 1024;
constexpr int kChannels = 2;
constexpr int kRepeats = 64;

AudioEffectUnitState UnitState(void* data, float* sideChain)
{
    AudioEffectUnitState state{};
    state.structSize = sizeof(AudioEffectUnitState);
    state.sampleRate = 48000;
    state.effectData = data;
    state.sideChainBuffer = sideChain;
    return state;
}

void BM_MixerFaderAndDuckVolumeBesidePlainGain(benchmark::State& state)
{
    const size_t samples = kFrames * kChannels;
    std::vector<float> input(samples), sideChain(samples), output(samples);
    for (size_t i = 0; i < samples; ++i)
    {
        input[i] = std::sin(0.01f * static_cast<float>(i));
        sideChain[i] = 0.5f * input[i];
    }

    AudioMixerFaderRecord fader{};
    AudioMixerRuntime::InitMeter(fader, 48000.0f);
    fader.flags = kMixerFaderApplyGain;
    fader.targetGain = 0.5f;
    fader.currentGain = 0.5f;
    AudioEffectUnitState faderUnit = UnitState(&fader, nullptr);

    AudioMixerDuckState duck{};
    const NativeAudioEffectDefinition& definition = GetDuckVolumeDefinition().GetDefinition();
    for (uint32_t p = 0; p < definition.parameterCount; ++p)
        duck.parameters[p] = definition.parameters[p].defaultValue;
    AudioEffectUnitState duckUnit = UnitState(&duck, sideChain.data());

    double plainSeconds = 0.0, faderSeconds = 0.0, duckSeconds = 0.0;
    // The samples each side wrote, so that none can pass by doing less.
    double plainSamples = 0.0, faderSamples = 0.0, duckSamples = 0.0;
    const float gain = 0.5f;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < kRepeats; ++r)
        {
            float* out = output.data();
            const float* in = input.data();
            for (size_t i = 0; i < samples; ++i)
                out[i] = in[i] * gain;
            plainSamples += static_cast<double>(samples);
            benchmark::DoNotOptimize(out);
            benchmark::ClobberMemory();
        }
        const auto plainEnd = std::chrono::steady_clock::now();
        for (int r = 0; r < kRepeats; ++r)
        {
            ProcessFader(&faderUnit, input.data(), output.data(), kFrames, kChannels, kChannels);
            faderSamples += static_cast<double>(kFrames) * kChannels;
            benchmark::DoNotOptimize(output.data());
            benchmark::ClobberMemory();
        }
        const auto faderEnd = std::chrono::steady_clock::now();
        for (int r = 0; r < kRepeats; ++r)
        {
            ProcessDuckVolume(&duckUnit, input.data(), output.data(), kFrames, kChannels, kChannels);
            duckSamples += static_cast<double>(kFrames) * kChannels;
            benchmark::DoNotOptimize(output.data());
            benchmark::ClobberMemory();
        }
        const auto duckEnd = std::chrono::steady_clock::now();
        plainSeconds += std::chrono::duration<double>(plainEnd - start).count();
        faderSeconds += std::chrono::duration<double>(faderEnd - plainEnd).count();
        duckSeconds += std::chrono::duration<double>(duckEnd - faderEnd).count();
    }
    const double blocks = static_cast<double>(state.iterations()) * kRepeats;
    state.counters["plain_ns"] = plainSeconds * 1e9 / blocks;
    state.counters["fader_ns"] = faderSeconds * 1e9 / blocks;
    state.counters["duck_ns"] = duckSeconds * 1e9 / blocks;
    state.counters["fader_ratio"] = plainSeconds > 0.0 ? faderSeconds / plainSeconds : 0.0;
    state.counters["duck_ratio"] = plainSeconds > 0.0 ? duckSeconds / plainSeconds : 0.0;
    state.counters["plain_samples"] = plainSamples;
    state.counters["fader_samples"] = faderSamples;
    state.counters["duck_samples"] = duckSamples;
}
} // namespace

BENCHMARK(BM_MixerFaderAndDuckVolumeBesidePlainGain)->Unit(benchmark::kMicrosecond);

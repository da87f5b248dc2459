/*
 * Sets up 32 looping voices in an audio kit system that outputs to memory, then on each iteration
 * times one mixed block and one hand-written sum over the same sample buffers. The benchmark's own
 * time covers both halves, so the separate clocks and the counters made from them are what tell
 * the two apart. The sample buffers are shared by both sides and live until the system has been
 * released.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "Host/AudioKit/AudioKit.h"

// The audio kit's mixer mixing 32 playing voices (stereo float sounds at the
// output rate, looping, in the inner of two nested groups, each with its own
// pan and volume) into one output block of 1024 frames per iteration, beside
// a plain loop over the same 32 float buffers that multiplies each by one
// gain and sums them into the block. The counters give each time and the
// ratio mixer / plain loop. Goal: a ratio of at most 3.

namespace
{
constexpr int kVoices = 32;
constexpr uint32_t kBlockFrames = 1024;
constexpr int kSoundFrames = 48000;

void BM_KitMixerBesidePlainLoop(benchmark::State& state)
{
    audiokit::System* system = nullptr;
    audiokit::System::Create(&system);
    // Output, format, block size and channel count are all set before Init, and the block size
    // equals the plain loop's, so that one mixed block and one plain block hold the same 1024
    // frames.
    system->SetOutput(audiokit::kOutputMemory);
    system->SetSoftwareFormat(48000, audiokit::kFormatPCMFloat, 0, 8, 0);
    system->SetDSPBufferSize(kBlockFrames, 4);
    system->SetSoftwareChannels(64);
    if (system->Init(64, 0, nullptr) != audiokit::kOk)
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    audiokit::ChannelGroup* outer = nullptr;
    audiokit::ChannelGroup* inner = nullptr;
    system->CreateChannelGroup("outer", &outer);
    system->CreateChannelGroup("inner", &inner);
    outer->AddGroup(inner);
    outer->SetVolume(0.8f);
    inner->SetVolume(0.9f);
    std::vector<std::vector<float>> buffers(kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        buffers[v].resize(static_cast<size_t>(kSoundFrames) * 2);
        for (int f = 0; f < kSoundFrames; ++f)
        {
            // Each voice has its own pitch: the phase step is 0.01 * (v + 1).
            buffers[v][static_cast<size_t>(f) * 2] = std::sin(0.01f * static_cast<float>(f * (v + 1)));
            buffers[v][static_cast<size_t>(f) * 2 + 1] = std::cos(0.01f * static_cast<float>(f * (v + 1)));
        }
        audiokit::CreateSoundInfo info{};
        info.size = sizeof(info);
        // The length is in bytes: 48000 frames * 2 channels * 4 bytes = 384000. The memory is
        // opened raw, so the format has to come from this record.
        info.length = static_cast<uint32_t>(buffers[v].size() * sizeof(float));
        info.numChannels = 2;
        info.defaultFrequency = 48000;
        info.format = audiokit::kFormatPCMFloat;
        audiokit::Sound* sound = nullptr;
        system->CreateSound(reinterpret_cast<const char*>(buffers[v].data()),
                            audiokit::kModeOpenMemory | audiokit::kModeOpenRaw | audiokit::kModeLoopNormal, &info, &sound);
        audiokit::Channel* channel = nullptr;
        // Started paused, so that group, pan and volume are in place before the voice is first
        // mixed.
        system->PlaySound(-1, sound, true, &channel);
        channel->SetChannelGroup(inner);
        // Spreads the voices from left to right: voice 0 gets -1, voice 16 gets 0 and voice 31
        // gets 0.9375.
        channel->SetPan(static_cast<float>(v) / kVoices * 2.0f - 1.0f);
        channel->SetVolume(0.5f + 0.01f * static_cast<float>(v));
        channel->SetPaused(false);
    }
    std::vector<float> block(kBlockFrames * 2);
    std::vector<float> gains(kVoices);
    // The same values as the channel volumes, 0.5 up to 0.81. Pan and the two group volumes are
    // left to the kit's side.
    for (int v = 0; v < kVoices; ++v)
        gains[v] = 0.5f + 0.01f * static_cast<float>(v);
    size_t offset = 0;
    double kitSeconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        system->MixBlocks(1);
        const float* mixed = nullptr;
        system->GetMixedBlock(&mixed, nullptr, nullptr);
        benchmark::DoNotOptimize(mixed);
        const auto middle = std::chrono::steady_clock::now();
        // Clearing the block is counted in the plain loop's time, as the sum needs it.
        std::fill(block.begin(), block.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v)
        {
            const float* source = buffers[v].data() + offset * 2;
            const float gain = gains[v];
            for (uint32_t i = 0; i < kBlockFrames * 2; ++i)
                block[i] += source[i] * gain;
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        // Wrapping at 46976 keeps a whole block inside the buffer: the largest offset, 46975, ends
        // at frame 47999. After 46080 comes 47104, which wraps to 128.
        offset = (offset + kBlockFrames) % (kSoundFrames - kBlockFrames);
        kitSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    system->Release();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["kit_us"] = kitSeconds * 1e6 / iterations;
    state.counters["plain_us"] = plainSeconds * 1e6 / iterations;
    state.counters["ratio"] = plainSeconds > 0.0 ? kitSeconds / plainSeconds : 0.0;
}
} // namespace

BENCHMARK(BM_KitMixerBesidePlainLoop)->Unit(benchmark::kMicrosecond);

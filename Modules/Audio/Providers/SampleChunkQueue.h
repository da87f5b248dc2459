#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

// A chunk of interleaved float samples.
using SampleChunk = dynamic_array<float>;

// A ring of sample chunks in arrival order behind the write index: the
// oldest data is the first non-empty slot after it. A push into a full
// ring inserts a slot; a pop across empty slots removes one of them, so
// the ring shrinks back towards the number of chunks in flight.
//
// Threads: whichever thread its owner uses it on; it takes no locks.
class SampleChunkQueue
{
public:
    explicit SampleChunkQueue(int channels);

    // The chunk goes into the slot after the write index by exchange: the
    // caller gets back that slot's empty chunk, with its capacity.
    void Push(SampleChunk& chunk);
    // The oldest chunk (an empty one when nothing is queued).
    SampleChunk Pop();
    // The size of the chunk Pop would give.
    size_t OldestSize() const;
    void Clear();
    // Writes output[0, count) with the count queued samples that begin
    // offset samples before the end of the newest chunk, crossfading the
    // first fadeLength samples from what output held to the queue's samples.
    // Output positions past the newest sample (offset < count) or before
    // the oldest one are left as they were.
    void ReadBack(float* output, size_t offset, size_t count, size_t fadeLength) const;

    int GetChannels() const { return m_Channels; }
    uint64_t GetWriteIndex() const { return m_WriteIndex; }
    uint64_t GetQueuedSamples() const { return m_QueuedSamples; }
    size_t GetSlotCount() const { return m_Ring.size(); }

private:
    // The slot Pop takes and whether it is the first one scanned.
    size_t OldestSlot(bool& first) const;

    int m_Channels;
    uint64_t m_WriteIndex = 0;
    uint64_t m_QueuedSamples = 0;
    dynamic_array<SampleChunk> m_Ring;
};

// Raised-cosine fades over a 65-entry table: gain at table position x
// (0 <= x < 64) and its mirror, and ramps and crossfades of interleaved
// samples between two fractions (0 silent, 1 full).
namespace FadeKernels
{
constexpr int kFadeFrames = 64;
// Entry i = 0.5 - 0.5 cos(i pi / 64), entry 64 = 1; built once.
const float* Table();
float Gain(float position);
float MirroredGain(float position);
void Ramp(float* output, const float* input, size_t samples, int channels, float from, float to);
void RampMirrored(float* output, const float* input, size_t samples, int channels, float from, float to);
void Crossfade(float* output, const float* first, const float* second, size_t samples, int channels, float from, float to);
} // namespace FadeKernels

// Whether a provider's last block ended faded out.
struct FadeState
{
    uint16_t channels = 0;
    uint8_t fadedOut = 0;

    size_t FadeSamples() const { return size_t(FadeKernels::kFadeFrames) * channels; }
    // output takes the chunk's last min(frames, 64) frames faded out.
    void FadeOutTail(const SampleChunk& chunk, SampleChunk& output);
    // Fades the chunk's first min(samples, 64 x channels) samples in.
    void FadeInHead(SampleChunk& chunk);
    void MarkFadedOut() { fadedOut = 1; }
};

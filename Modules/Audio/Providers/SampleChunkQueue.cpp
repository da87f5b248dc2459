/*
 * Stores interleaved float chunks in arrival order and smooths block edges with 64-step fades. A
 * push exchanges its chunk into the slot after the write index and moves the index there, so
 * scanning forward from the index meets the oldest data first and scanning backward meets the
 * newest. Pop consumes from the old end; ReadBack copies from the new end without consuming and
 * blends its first samples through Crossfade. The ramps, the crossfade and FadeState's block fades
 * share one gain table.
 */
#include "Modules/Audio/Providers/SampleChunkQueue.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Allocator/Memory.h"

SampleChunkQueue::SampleChunkQueue(int channels) : m_Channels(channels), m_Ring(kMemAudio)
{
    // The ring keeps at least one slot, because slot positions are taken modulo its size.
    m_Ring.emplace_back(kMemAudio);
}

void SampleChunkQueue::Push(SampleChunk& chunk)
{
    size_t slot = static_cast<size_t>((m_WriteIndex + 1) % m_Ring.size());
    if (!m_Ring[slot].empty())
    {
        // The next slot still holds the oldest chunk, so a new slot goes in before it. With write
        // index 0 and three full slots, old slots 1 and 2 become 2 and 3 and the order holds.
        slot = static_cast<size_t>(m_WriteIndex + 1);
        m_Ring.insert(m_Ring.begin() + slot, SampleChunk(kMemAudio));
    }
    std::swap(m_Ring[slot], chunk);
    m_WriteIndex = slot;
    m_QueuedSamples += m_Ring[slot].size();
}

size_t SampleChunkQueue::OldestSlot(bool& first) const
{
    const size_t slots = m_Ring.size();
    const size_t start = static_cast<size_t>((m_WriteIndex + 1) % slots);
    for (size_t step = 0; step < slots; ++step)
    {
        const size_t slot = (start + step) % slots;
        if (!m_Ring[slot].empty())
        {
            first = step == 0;
            return slot;
        }
    }
    // Nothing is queued. Only a one-slot ring reports first here, so Pop on an empty ring drops
    // one slot per call but keeps the last.
    first = start == m_WriteIndex;
    return static_cast<size_t>(m_WriteIndex);
}

SampleChunk SampleChunkQueue::Pop()
{
    bool first = false;
    const size_t slot = OldestSlot(first);
    SampleChunk taken(kMemAudio);
    std::swap(taken, m_Ring[slot]);
    // The minimum keeps the unsigned count from wrapping below zero.
    m_QueuedSamples -= std::min<uint64_t>(m_QueuedSamples, taken.size());
    if (!first)
    {
        // The scan passed over this slot, so it is empty and no samples are lost with it.
        const size_t removed = static_cast<size_t>((m_WriteIndex + 1) % m_Ring.size());
        m_Ring.erase(m_Ring.begin() + removed);
        // Removing slot 0 moves the newest chunk down: with three slots and write index 2, the
        // index becomes 1. Removing a later slot leaves it in place.
        if (m_WriteIndex >= removed && m_WriteIndex > 0)
            --m_WriteIndex;
    }
    return taken;
}

size_t SampleChunkQueue::OldestSize() const
{
    bool first = false;
    return m_Ring[OldestSlot(first)].size();
}

void SampleChunkQueue::Clear()
{
    if (m_QueuedSamples == 0)
        return;
    m_Ring.erase(m_Ring.begin() + 1, m_Ring.end());
    m_Ring[0].clear();
    m_WriteIndex = 0;
    m_QueuedSamples = 0;
}

void SampleChunkQueue::ReadBack(float* output, size_t offset, size_t count, size_t fadeLength) const
{
    if (output == nullptr || count == 0)
        return;
    // Output position just past the next sample to write, and the samples
    // of the newest data still to skip before it.
    size_t end = std::min(offset, count);
    // With offset 1000 and count 400, the newest 600 samples are skipped. With chunks of 512, the
    // newest is passed whole and the next gives up its last 88, so its samples 24 to 423 fill the
    // output.
    size_t skip = offset > count ? offset - count : 0;
    size_t slot = static_cast<size_t>(m_WriteIndex);
    const int channels = std::max(m_Channels, 1);
    for (size_t visited = 0; visited < m_Ring.size() && end > 0; ++visited)
    {
        const SampleChunk& chunk = m_Ring[slot];
        // The ring size is added before subtracting so that slot 0 steps back to the last slot
        // without unsigned wrap.
        slot = (slot + m_Ring.size() - 1) % m_Ring.size();
        if (skip >= chunk.size())
        {
            skip -= chunk.size();
            continue;
        }
        const size_t available = chunk.size() - skip;
        const size_t take = std::min(available, end);
        const size_t start = end - take;
        const float* source = chunk.data() + (available - take);
        // [start, end) of the output: plain above the fade, crossfaded in it.
        const size_t plainFrom = std::max(start, std::min(fadeLength, end));
        std::copy(source + (plainFrom - start), source + take, output + plainFrom);
        if (start < fadeLength)
        {
            const size_t fadeEnd = std::min(fadeLength, end);
            // The fractions are the weight of the old output. With fadeLength 128, a piece
            // covering 32 to 128 runs from 0.75 to 0, and the piece before it ends at 0.75, so
            // chunk borders do not break the fade.
            const float from = 1.0f - static_cast<float>(start) / static_cast<float>(fadeLength);
            const float to = 1.0f - static_cast<float>(fadeEnd) / static_cast<float>(fadeLength);
            FadeKernels::Crossfade(output + start, output + start, source, fadeEnd - start, channels, from, to);
        }
        end = start;
        skip = 0;
    }
}

namespace FadeKernels
{
namespace
{
// The extra last entry lets interpolation at index 63 read its upper neighbour.
struct FadeTable
{
    float entries[kFadeFrames + 1];
    FadeTable()
    {
        for (int i = 0; i < kFadeFrames; ++i)
            entries[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * 0.049087387f);
        entries[kFadeFrames] = 1.0f;
    }
};

size_t FramesOf(size_t samples, int channels)
{
    return channels > 0 ? samples / static_cast<size_t>(channels) : 0;
}

// The table index and fraction at a position held inside [0, 64).
void Split(float position, int& index, float& fraction)
{
    // Ramps can step past the ends: 1 to 0 over 128 frames reaches -0.5, which is held at 0.
    position = std::clamp(position, 0.0f, 63.99999f);
    index = static_cast<int>(position);
    fraction = position - static_cast<float>(index);
}
} // namespace

const float* Table()
{
    static const FadeTable table;
    return table.entries;
}

float Gain(float position)
{
    const float* table = Table();
    int index = 0;
    float fraction = 0.0f;
    Split(position, index, fraction);
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

// Reads the table from its far end, so Gain and MirroredGain at one position add up to 1, apart
// from rounding.
float MirroredGain(float position)
{
    const float* table = Table();
    int index = 0;
    float fraction = 0.0f;
    Split(position, index, fraction);
    return table[kFadeFrames - index] + (table[kFadeFrames - 1 - index] - table[kFadeFrames - index]) * fraction;
}

void Ramp(float* output, const float* input, size_t samples, int channels, float from, float to)
{
    const size_t frames = FramesOf(samples, channels);
    if (frames == 0)
        return;
    // Starting at 63 lets a 64-frame fade from 1 to 0 step through 63, 62 and so on, ending
    // exactly at 0.
    float position = 63.0f * from;
    const float step = 64.0f * (to - from) / static_cast<float>(frames);
    for (size_t frame = 0; frame < frames; ++frame, position += step)
    {
        const float gain = Gain(position);
        for (int c = 0; c < channels; ++c)
        {
            const size_t i = frame * static_cast<size_t>(channels) + static_cast<size_t>(c);
            output[i] = input[i] * gain;
        }
    }
}

void RampMirrored(float* output, const float* input, size_t samples, int channels, float from, float to)
{
    const size_t frames = FramesOf(samples, channels);
    if (frames == 0)
        return;
    // A 64-frame fade from 0 to 1 visits positions 63 down to 0 and ends at full gain, frame by
    // frame the complement of Ramp from 1 to 0.
    float position = 63.0f * (1.0f - from);
    const float step = 64.0f * (from - to) / static_cast<float>(frames);
    for (size_t frame = 0; frame < frames; ++frame, position += step)
    {
        const float gain = MirroredGain(position);
        for (int c = 0; c < channels; ++c)
        {
            const size_t i = frame * static_cast<size_t>(channels) + static_cast<size_t>(c);
            output[i] = input[i] * gain;
        }
    }
}

// Both fractions describe first; second gets the complement. Output may be the same buffer as
// first, as in ReadBack, since each sample is read before it is written.
void Crossfade(float* output, const float* first, const float* second, size_t samples, int channels, float from, float to)
{
    const size_t frames = FramesOf(samples, channels);
    if (frames == 0)
        return;
    float position = 63.0f * from;
    const float step = 64.0f * (to - from) / static_cast<float>(frames);
    for (size_t frame = 0; frame < frames; ++frame, position += step)
    {
        const float gain = Gain(position);
        const float mirrored = MirroredGain(position);
        for (int c = 0; c < channels; ++c)
        {
            const size_t i = frame * static_cast<size_t>(channels) + static_cast<size_t>(c);
            output[i] = first[i] * gain + second[i] * mirrored;
        }
    }
}
} // namespace FadeKernels

void FadeState::FadeOutTail(const SampleChunk& chunk, SampleChunk& output)
{
    const size_t frames = channels > 0 ? chunk.size() / channels : 0;
    const size_t samples = std::min<size_t>(frames, FadeKernels::kFadeFrames) * channels;
    // Output must not be the chunk itself, as it is resized before the chunk is read.
    output.resize_uninitialized(samples);
    if (samples > 0)
        FadeKernels::Ramp(output.data(), chunk.data() + (frames * channels - samples), samples, channels, 1.0f, 0.0f);
    fadedOut = 1;
}

// Works in place; a chunk shorter than 64 frames gets a steeper ramp. The flag is cleared even
// when the chunk is empty.
void FadeState::FadeInHead(SampleChunk& chunk)
{
    const size_t samples = std::min(chunk.size(), FadeSamples());
    if (samples > 0)
        FadeKernels::RampMirrored(chunk.data(), chunk.data(), samples, channels, 0.0f, 1.0f);
    fadedOut = 0;
}

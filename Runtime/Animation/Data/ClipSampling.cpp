/*
 * Evaluates a clip at a given time into a flat float array, in three runs: cubic curves read from
 * key blocks, curves interpolated between sampled rows, then constants copied as they are.
 * SampleClip drives the three and moves the output pointer on by each part's curve count. The
 * cubic part is stateful: SeekStreamedClip brings the keys in the ClipMemory up to the time before
 * they are evaluated, so a memory belongs to one clip. The create functions place a struct and its
 * floats in a single allocation, which the matching destroy function frees with the same
 * allocator.
 */
#include "Runtime/Animation/Data/ClipSampling.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace gestalo
{
namespace
{
// A key block is a float time and a key count, then its keys, each a curve number and four
// coefficients. Two keys make a block of 8 + 2 × 20 = 48 bytes.
constexpr uint32_t kBlockHeaderBytes = 8;
constexpr uint32_t kKeyBytes = 20;

float ReadFloat(const uint8_t* bytes)
{
    float value;
    std::memcpy(&value, bytes, 4);
    return value;
}

uint32_t ReadWord(const uint8_t* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// Reads the key blocks at or before the time into the memory's keys.
void SeekStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float time)
{
    if (time == memory.cachedTime)
        return;
    // An earlier time (or any time after a NaN) rereads from the start.
    if (!(time > memory.cachedTime))
        memory.readPosition = 0;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(streamed.data.Get());
    const uint64_t size = data != nullptr ? uint64_t(streamed.dataSize) * 4 : 0;
    uint64_t position = memory.readPosition;
    // The position stands on a block header between calls. A block later than the time stops the
    // loop unread, so the next forward call starts with it.
    while (position + kBlockHeaderBytes <= size)
    {
        const float blockTime = ReadFloat(data + position);
        if (!(blockTime <= time))
            break;
        const uint32_t keyCount = ReadWord(data + position + 4);
        const uint8_t* key = data + position + kBlockHeaderBytes;
        for (uint32_t k = 0; k < keyCount; ++k, key += kKeyBytes)
        {
            const uint32_t curve = ReadWord(key);
            if (curve >= memory.streamedCurveCount)
                continue;
            memory.keyTimes[curve] = blockTime;
            for (int c = 0; c < 4; ++c)
                memory.keyCoefficients[c][curve] = ReadFloat(key + 4 + 4 * c);
        }
        position += kBlockHeaderBytes + uint64_t(keyCount) * kKeyBytes;
    }
    memory.cachedTime = time;
    memory.readPosition = uint32_t(position);
}
} // namespace

ClipMemory* CreateClipMemory(const Clip& clip, memory::RuntimeBaseAllocator& allocator)
{
    return CreateClipMemory(clip, uint32_t(clip.GetTotalValueCount()), allocator);
}

// The struct is padded to 16 bytes and the five arrays follow it. With 5 streamed curves the
// stride is 8 floats, so the arrays start 32 bytes apart and take 160 bytes.
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t valueCount, memory::RuntimeBaseAllocator& allocator)
{
    const uint32_t streamedCount = clip.m_StreamedClip.curveCount;
    // Each of the five key arrays starts on a 16-byte boundary.
    const size_t stride = (size_t(streamedCount) + 3) & ~size_t(3);
    const size_t head = (sizeof(ClipMemory) + 15) & ~size_t(15);
    const size_t size = head + 5 * stride * sizeof(float);
    void* block = allocator.Allocate(size, 16);
    if (block == nullptr)
        return nullptr;
    // Zeroed keys make a curve give 0 until its first key is read.
    std::memset(block, 0, size);
    ClipMemory* memory = new (block) ClipMemory();
    float* keys = streamedCount != 0 ? reinterpret_cast<float*>(static_cast<uint8_t*>(block) + head) : nullptr;
    memory->keyTimes = keys;
    for (size_t c = 0; c < 4; ++c)
        memory->keyCoefficients[c] = keys != nullptr ? keys + (c + 1) * stride : nullptr;
    memory->streamedCurveCount = streamedCount;
    memory->cachedTime = -std::numeric_limits<float>::infinity();
    memory->readPosition = 0;
    // Summed in 64 bits so that the counts cannot wrap. Of 10 values with 4 streamed and 3 dense
    // curves, 3 constants remain; of 6 values, none. The cap below keeps the copy in SampleClip
    // within the constant part.
    const uint64_t others = uint64_t(streamedCount) + clip.m_DenseClip.m_CurveCount;
    memory->constantCount = valueCount > others ? uint32_t(valueCount - others) : 0;
    if (memory->constantCount > clip.m_ConstantClip.curveCount)
        memory->constantCount = clip.m_ConstantClip.curveCount;
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::RuntimeBaseAllocator& allocator)
{
    if (memory != nullptr)
        allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::RuntimeBaseAllocator& allocator)
{
    return CreateClipOutput(uint32_t(clip.GetTotalValueCount()), allocator);
}

ClipOutput* CreateClipOutput(uint32_t count, memory::RuntimeBaseAllocator& allocator)
{
    const size_t size = sizeof(ClipOutput) + size_t(count) * sizeof(float);
    void* block = allocator.Allocate(size, alignof(ClipOutput));
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, size);
    ClipOutput* output = new (block) ClipOutput();
    output->values = count != 0 ? reinterpret_cast<float*>(output + 1) : nullptr;
    output->count = count;
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::RuntimeBaseAllocator& allocator)
{
    if (output != nullptr)
        allocator.Deallocate(output);
}

void ClearClipOutput(ClipOutput& output, uint32_t count)
{
    if (output.values != nullptr)
        std::memset(output.values, 0, size_t(count < output.count ? count : output.count) * sizeof(float));
}

// The values must not overlap the key arrays, as the pointers are declared __restrict. A key at
// time 1 with coefficients 0, 0, 2 and 5 gives 2 × 0.5 + 5 = 6 at time 1.5.
void SampleStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float time, float* values)
{
    SeekStreamedClip(streamed, memory, time);
    // One array per key field: the loop runs on vector lanes, each lane
    // doing the scalar sequence of operations.
    const float* __restrict times = memory.keyTimes;
    const float* __restrict c0 = memory.keyCoefficients[0];
    const float* __restrict c1 = memory.keyCoefficients[1];
    const float* __restrict c2 = memory.keyCoefficients[2];
    const float* __restrict c3 = memory.keyCoefficients[3];
    float* __restrict out = values;
    const uint32_t count = memory.streamedCurveCount;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float u = time - times[i];
        out[i] = ((c0[i] * u + c1[i]) * u + c2[i]) * u + c3[i];
    }
}

// Interpolates between two neighbouring rows: with begin time 0 and rate 30, time 0.05 is frame
// 1.5, halfway between rows 1 and 2. Without curves, frames or samples the output keeps what it
// held.
void SampleDenseClip(const DenseClip& dense, float time, float* values)
{
    if (dense.m_CurveCount == 0 || dense.m_FrameCount <= 0 || dense.m_SampleArray.IsNull())
        return;
    const float scaled = (time - dense.m_BeginTime) * dense.m_SampleRate;
    const float f = std::isnan(scaled) ? 0.0f : scaled;
    const float whole = std::trunc(f);
    const float r = f - whole;
    const int32_t last = dense.m_FrameCount - 1;
    // Compared as floats first: a far time has no int32 frame.
    const int32_t n = whole >= float(last) ? last + 1 : whole <= -1.0f ? -1 : int32_t(whole);
    auto clampFrame = [last](int32_t frame) { return frame < 0 ? 0 : frame > last ? last : frame; };
    // From the last frame on both rows are the last one, and at frame -1 or earlier both are the
    // first. Their difference is then 0, so a finite fraction has no effect.
    const int32_t a = clampFrame(n);
    const int32_t b = n < 0 ? 0 : clampFrame(n + 1);
    const float* rowA = dense.m_SampleArray.Get() + size_t(a) * dense.m_CurveCount;
    const float* rowB = dense.m_SampleArray.Get() + size_t(b) * dense.m_CurveCount;
    for (uint32_t k = 0; k < dense.m_CurveCount; ++k)
        values[k] = rowA[k] + r * (rowB[k] - rowA[k]);
}

// The memory must have been created for this clip, as its own counts bound the streamed and
// constant writes. With 4 streamed and 3 dense curves the constants start at output[7].
void SampleClip(const Clip& clip, ClipMemory& memory, float time, float* output)
{
    float* values = output;
    if (clip.m_StreamedClip.curveCount != 0)
    {
        SampleStreamedClip(clip.m_StreamedClip, memory, time, values);
        values += clip.m_StreamedClip.curveCount;
    }
    if (clip.m_DenseClip.m_CurveCount != 0)
    {
        SampleDenseClip(clip.m_DenseClip, time, values);
        values += clip.m_DenseClip.m_CurveCount;
    }
    if (memory.constantCount != 0 && !clip.m_ConstantClip.data.IsNull())
        std::memcpy(values, clip.m_ConstantClip.data.Get(), size_t(memory.constantCount) * sizeof(float));
}
} // namespace gestalo

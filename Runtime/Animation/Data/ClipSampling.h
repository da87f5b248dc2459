#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/ClipMuscleConstant.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"

// Sampling a compiled clip at a time into one float per value, in the clip's
// value order: streamed curves, dense curves, constant values. Sampling keeps
// its state in a ClipMemory of its own: a clip is read-only, so any number of
// threads may sample one clip at once, each with its own memory and output.
// Only clips that passed CheckClipMuscleConstant are sampled.
namespace gestalo
{
// The streamed key a curve is evaluated from: the cubic
// ((c0·u + c1)·u + c2)·u + c3 in u = time − the key's time.
struct ClipMemory
{
    // One key per streamed curve, zero when new, held as five arrays of one
    // float per curve (the keys' times, then c0, c1, c2 and c3) so that the
    // curves evaluate side by side; all null without streamed curves.
    float* keyTimes;
    float* keyCoefficients[4];
    uint32_t streamedCurveCount;
    // The time the keys were read up to; −infinity when new.
    float cachedTime;
    // Byte offset of the first key block not read yet.
    uint32_t readPosition;
    // Values copied from the constant part.
    uint32_t constantCount;
};

// The memory of one sampled clip, from the allocator (one piece). The second
// form takes its constant count as the value count less the streamed and
// dense curves (at least 0).
ClipMemory* CreateClipMemory(const Clip& clip, memory::RuntimeBaseAllocator& allocator);
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t valueCount, memory::RuntimeBaseAllocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::RuntimeBaseAllocator& allocator);

struct ClipOutput
{
    float* values;
    uint32_t count;
};

// Zeroed outputs of one float per value of the clip, or of the count.
ClipOutput* CreateClipOutput(const Clip& clip, memory::RuntimeBaseAllocator& allocator);
ClipOutput* CreateClipOutput(uint32_t count, memory::RuntimeBaseAllocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::RuntimeBaseAllocator& allocator);
// Zeroes the first count values (at most the output's).
void ClearClipOutput(ClipOutput& output, uint32_t count);

// Writes every value of the clip at the time. Allocates nothing; forward
// times read each key block once, an earlier time rereads from the start.
void SampleClip(const Clip& clip, ClipMemory& memory, float time, float* output);
void SampleStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float time, float* values);
void SampleDenseClip(const DenseClip& dense, float time, float* values);
} // namespace gestalo

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/ClipSampling.h"
#include "Runtime/Animation/Data/Tests/ClipTestSupport.h"

using namespace gestalo;

namespace
{
using cliptests::Block;
using cliptests::Key;
using cliptests::MakeClip;

// Curve 0: 1 + u from 0, then 10 + 2u from 1, then 30 constant from 2;
// curve 1: 5 throughout.
std::vector<Block> TwoCurveBlocks()
{
    return {{-FLT_MAX, {{0, {0, 0, 0, 1}}, {1, {0, 0, 0, 5}}}},
            {0.0f, {{0, {0, 0, 1, 1}}}},
            {1.0f, {{0, {0, 0, 2, 10}}}},
            {2.0f, {{0, {0, 0, 0, 30}}}}};
}
} // namespace

TEST(ClipSampling, StreamedKeysAreReadForwardAndRestartBackward)
{
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    Clip* clip = MakeClip(allocator, 2, TwoCurveBlocks(), 0, 0, {}, {7.0f});
    ClipMemory* memory = CreateClipMemory(*clip, allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->constantCount, 1u);
    float out[3] = {};

    SampleClip(*clip, *memory, 0.5f, out);
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    EXPECT_FLOAT_EQ(out[1], 5.0f);
    EXPECT_FLOAT_EQ(out[2], 7.0f);

    // The same time again reads no block: a changed block does not show.
    const uint32_t position = memory->readPosition;
    float* secondBlockD = reinterpret_cast<float*>(clip->m_StreamedClip.data.Get()) + (2 + 10) + 2 + 4;
    *secondBlockD = 100.0f;
    SampleClip(*clip, *memory, 0.5f, out);
    EXPECT_EQ(memory->readPosition, position);
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    *secondBlockD = 1.0f;

    // A block exactly at the time applies.
    SampleClip(*clip, *memory, 1.0f, out);
    EXPECT_FLOAT_EQ(out[0], 10.0f);
    SampleClip(*clip, *memory, 2.0f, out);
    EXPECT_FLOAT_EQ(out[0], 30.0f);

    // Backward: 1.0 after 2.0 gives what a fresh memory gives.
    SampleClip(*clip, *memory, 1.25f, out);
    ClipMemory* fresh = CreateClipMemory(*clip, allocator);
    float expected[3] = {};
    SampleClip(*clip, *fresh, 1.25f, expected);
    EXPECT_EQ(std::memcmp(out, expected, sizeof(out)), 0);
    EXPECT_FLOAT_EQ(out[0], 10.5f);

    // Before every real block the lead keys hold the first values.
    SampleClip(*clip, *memory, -3.0f, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 5.0f);
}

TEST(ClipSampling, DenseFramesAreInterpolatedAndClamped)
{
    // Ten frames of one curve: frame i holds i * i.
    std::vector<float> samples;
    for (int i = 0; i < 10; ++i)
        samples.push_back(float(i * i));
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    Clip* clip = MakeClip(allocator, 0, {}, 1, 10, samples, {});
    const DenseClip& dense = clip->m_DenseClip;
    struct Case
    {
        float time;
        float value;
    };
    const Case cases[] = {
        {0.1f, 9.0f},                    // frame 3
        {7.0f / 60.0f, 12.5f},           // between frames 3 and 4
        {0.3f, 81.0f},                   // frame 9 from 0.3 on
        {5.0f, 81.0f},                   //
        {-1.0f / 30.0f, 0.0f},           // frame 0 up to one frame before
        {-4.0f, 0.0f},                   //
        {-1.0f / 60.0f, -0.5f},          // extrapolated: 0 - (1 - 0) / 2
        {1e30f, 81.0f},                  // no int32 frame
    };
    for (const Case& c : cases)
    {
        float value = -1.0f;
        SampleDenseClip(dense, c.time, &value);
        EXPECT_NEAR(value, c.value, 1e-4f) << "at " << c.time;
    }
}

TEST(ClipSampling, OutputsAndMemoryAreSizedByTheClip)
{
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    Clip* clip = MakeClip(allocator, 2, TwoCurveBlocks(), 1, 2, {1.0f, 2.0f}, {7.0f, 8.0f});
    ClipOutput* output = CreateClipOutput(*clip, allocator);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->count, 5u);
    for (uint32_t i = 0; i < output->count; ++i)
        EXPECT_EQ(output->values[i], 0.0f);
    // A value count short of the constants takes only those it covers.
    ClipMemory* memory = CreateClipMemory(*clip, 4, allocator);
    EXPECT_EQ(memory->constantCount, 1u);
    output->values[4] = -1.0f;
    SampleClip(*clip, *memory, 0.0f, output->values);
    EXPECT_EQ(output->values[3], 7.0f);
    EXPECT_EQ(output->values[4], -1.0f);
    ClearClipOutput(*output, 2);
    EXPECT_EQ(output->values[1], 0.0f);
    EXPECT_EQ(output->values[2], 1.0f);
}

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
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

TEST(ClipSampling, EveryStreamedCurveEvaluatesItsOwnLatestKeyBitForBit)
{
    // Thirteen curves, so that the curves run in full groups and a tail:
    // every curve gets a lead key, the odd ones a key at 0.25, the even
    // ones at 0.5, each key with coefficients of its own; a dense curve and
    // a constant follow the streamed values.
    constexpr uint32_t kCurves = 13;
    // The lead keys are constants (they stand from -FLT_MAX on).
    const auto coefficients = [](uint32_t curve, int block) {
        const float k = float(curve) + 0.25f * float(block);
        if (block == 0)
            return std::vector<float>{0.0f, 0.0f, 0.0f, 10.0f * k + 0.3f};
        return std::vector<float>{0.5f + 0.01f * k, -1.25f + 0.1f * k, 2.0f + k, 10.0f * k + 0.3f};
    };
    const float blockTimes[3] = {-FLT_MAX, 0.25f, 0.5f};
    std::vector<Block> blocks(3);
    for (int b = 0; b < 3; ++b)
    {
        blocks[size_t(b)].time = blockTimes[b];
        for (uint32_t c = 0; c < kCurves; ++c)
            if (b == 0 || (b == 1 && c % 2 == 1) || (b == 2 && c % 2 == 0))
            {
                const std::vector<float> k = coefficients(c, b);
                blocks[size_t(b)].keys.push_back({c, {k[0], k[1], k[2], k[3]}});
            }
    }
    memory::ChainedAllocator allocator(16384, kMemAnimation);
    Clip* clip = MakeClip(allocator, kCurves, blocks, 1, 2, {4.0f, 4.0f}, {7.0f});
    ClipMemory* memory = CreateClipMemory(*clip, allocator);
    ASSERT_NE(memory, nullptr);

    // Forward, then back to an earlier time.
    for (const float time : {0.1f, 0.3f, 0.6f, 0.75f, 0.2f})
    {
        float out[kCurves + 2];
        std::fill(std::begin(out), std::end(out), -1.0f);
        SampleClip(*clip, *memory, time, out);
        for (uint32_t c = 0; c < kCurves; ++c)
        {
            int block = 0;
            if (c % 2 == 1 && time >= 0.25f)
                block = 1;
            if (c % 2 == 0 && time >= 0.5f)
                block = 2;
            const std::vector<float> k = coefficients(c, block);
            const float u = time - blockTimes[block];
            const float expected = ((k[0] * u + k[1]) * u + k[2]) * u + k[3];
            EXPECT_EQ(out[c], expected) << "curve " << c << " at " << time;
        }
        EXPECT_EQ(out[kCurves], 4.0f) << "the dense curve at " << time;
        EXPECT_EQ(out[kCurves + 1], 7.0f) << "the constant at " << time;
    }
}

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/ClipSampling.h"

using namespace gestalo;

namespace
{
struct Key
{
    uint32_t curve;
    float c[4];
};
struct Block
{
    float time;
    std::vector<Key> keys;
};

// A clip in the allocator with the streamed blocks (closed by the end block),
// dense frames and constant values.
Clip* MakeClip(memory::RuntimeBaseAllocator& allocator, uint32_t streamedCurves, const std::vector<Block>& blocks, uint32_t denseCurves,
               int32_t frames, const std::vector<float>& samples, const std::vector<float>& constants)
{
    Clip* clip = NewBlobRecord<Clip>(allocator);
    std::vector<uint32_t> words;
    auto put = [&words](const void* p)
    {
        uint32_t w;
        std::memcpy(&w, p, 4);
        words.push_back(w);
    };
    std::vector<Block> all = blocks;
    all.push_back({INFINITY, {}});
    for (const Block& block : all)
    {
        put(&block.time);
        const uint32_t n = uint32_t(block.keys.size());
        put(&n);
        for (const Key& key : block.keys)
        {
            put(&key.curve);
            for (float c : key.c)
                put(&c);
        }
    }
    BlobArrayResize4(clip->m_StreamedClip.data, clip->m_StreamedClip.dataSize, allocator, uint32_t(words.size()));
    std::memcpy(clip->m_StreamedClip.data.Get(), words.data(), words.size() * 4);
    clip->m_StreamedClip.curveCount = streamedCurves;
    clip->m_DenseClip.m_CurveCount = denseCurves;
    clip->m_DenseClip.m_FrameCount = frames;
    clip->m_DenseClip.m_SampleRate = 30.0f;
    BlobArrayResize4(clip->m_DenseClip.m_SampleArray, clip->m_DenseClip.m_SampleArraySize, allocator, uint32_t(samples.size()));
    if (!samples.empty())
        std::memcpy(clip->m_DenseClip.m_SampleArray.Get(), samples.data(), samples.size() * 4);
    BlobArrayResize4(clip->m_ConstantClip.data, clip->m_ConstantClip.curveCount, allocator, uint32_t(constants.size()));
    if (!constants.empty())
        std::memcpy(clip->m_ConstantClip.data.Get(), constants.data(), constants.size() * 4);
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(allocator);
    constant->m_Clip.Set(clip);
    EXPECT_EQ(CheckClipMuscleConstant(*constant), nullptr);
    return clip;
}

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

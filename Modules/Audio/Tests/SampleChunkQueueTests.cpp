#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "Modules/Audio/Providers/SampleChunkQueue.h"

namespace
{
SampleChunk Chunk(std::initializer_list<float> values)
{
    SampleChunk chunk(kMemAudio);
    for (float value : values)
        chunk.push_back(value);
    return chunk;
}

std::vector<float> Values(const SampleChunk& chunk)
{
    return std::vector<float>(chunk.begin(), chunk.end());
}

// Pushes into a new queue grow its ring one slot at a time; pops give the
// chunks oldest first, each pop across an empty slot removing it, and a
// later push reuses an emptied slot.
TEST(SampleChunkQueue, PushesGrowTheRingAndPopsGiveTheOldestFirst)
{
    SampleChunkQueue queue(1);
    EXPECT_EQ(queue.GetSlotCount(), 1u);
    for (float value : {1.0f, 2.0f, 3.0f})
    {
        SampleChunk chunk = Chunk({value, value});
        queue.Push(chunk);
        EXPECT_TRUE(chunk.empty()) << "the caller gets the slot's empty chunk";
    }
    EXPECT_EQ(queue.GetSlotCount(), 3u);
    EXPECT_EQ(queue.GetQueuedSamples(), 6u);
    EXPECT_EQ(queue.OldestSize(), 2u);
    for (float value : {1.0f, 2.0f, 3.0f})
        EXPECT_EQ(Values(queue.Pop()), std::vector<float>({value, value}));
    EXPECT_EQ(queue.GetQueuedSamples(), 0u);
    EXPECT_EQ(queue.GetSlotCount(), 1u);

    SampleChunk later = Chunk({4.0f});
    queue.Push(later);
    EXPECT_EQ(queue.GetSlotCount(), 1u) << "the emptied slot is reused";
    EXPECT_EQ(Values(queue.Pop()), std::vector<float>({4.0f}));
}

TEST(SampleChunkQueue, APopOnAnEmptyQueueGivesNothingAndLosesAnEmptySlot)
{
    SampleChunkQueue queue(2);
    EXPECT_TRUE(queue.Pop().empty());
    EXPECT_EQ(queue.GetSlotCount(), 1u) << "the last slot stays";

    // An empty chunk pushed behind a full one leaves two empty slots once
    // the full one is taken.
    SampleChunk full = Chunk({1.0f, 1.0f});
    SampleChunk none(kMemAudio);
    queue.Push(full);
    queue.Push(none);
    ASSERT_EQ(queue.GetSlotCount(), 2u);
    EXPECT_EQ(Values(queue.Pop()), std::vector<float>({1.0f, 1.0f}));
    ASSERT_EQ(queue.GetSlotCount(), 2u);
    EXPECT_TRUE(queue.Pop().empty());
    EXPECT_EQ(queue.GetSlotCount(), 1u);
    EXPECT_EQ(queue.GetWriteIndex(), 0u);

    SampleChunk a = Chunk({1.0f, 1.0f});
    SampleChunk b = Chunk({2.0f, 2.0f});
    queue.Push(a);
    queue.Push(b);
    queue.Clear();
    EXPECT_EQ(queue.GetSlotCount(), 1u);
    EXPECT_EQ(queue.GetWriteIndex(), 0u);
    EXPECT_EQ(queue.GetQueuedSamples(), 0u);
    EXPECT_TRUE(queue.Pop().empty());
}

TEST(FadeKernels, TheTableRisesFromSilenceToFullAlongACosine)
{
    const float* table = FadeKernels::Table();
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_NEAR(table[32], 0.5f, 1e-6f);
    EXPECT_EQ(table[64], 1.0f);
    EXPECT_NEAR(FadeKernels::Gain(32.5f), 0.5f * (table[32] + table[33]), 1e-6f);
    for (float position : {0.0f, 10.25f, 40.0f, 63.5f})
        EXPECT_NEAR(FadeKernels::Gain(position) + FadeKernels::MirroredGain(position), 1.0f, 1e-5f) << position;
}

// A tail shorter than the fade length is faded whole, towards silence; a
// head fades in from near silence.
TEST(FadeState, ATenFrameTailIsFadedWholeAndAHeadFadesIn)
{
    FadeState state;
    state.channels = 2;
    SampleChunk chunk(kMemAudio);
    chunk.resize_initialized(20, 1.0f);
    SampleChunk tail(kMemAudio);
    state.FadeOutTail(chunk, tail);
    ASSERT_EQ(tail.size(), 20u);
    EXPECT_EQ(state.fadedOut, 1);
    for (size_t frame = 0; frame < 10; ++frame)
    {
        EXPECT_LT(tail[frame * 2], 1.0f) << frame;
        EXPECT_EQ(tail[frame * 2], tail[frame * 2 + 1]);
        if (frame > 0)
        {
            EXPECT_LT(tail[frame * 2], tail[frame * 2 - 2]);
        }
    }

    SampleChunk head(kMemAudio);
    head.resize_initialized(200, 1.0f);
    state.FadeInHead(head);
    EXPECT_EQ(state.fadedOut, 0);
    EXPECT_LT(head[0], 0.01f);
    EXPECT_GT(head[126], 0.99f);
    EXPECT_EQ(head[128], 1.0f) << "past the 64 faded frames";
}

// ReadBack copies count samples ending offset samples before the newest
// sample, across chunks; its fade starts from what the output held.
TEST(SampleChunkQueue, ReadBackSplicesHistoryWithAnOptionalCrossfade)
{
    SampleChunkQueue queue(1);
    SampleChunk older = Chunk({1, 2, 3, 4});
    SampleChunk newer = Chunk({5, 6, 7, 8});
    queue.Push(older);
    queue.Push(newer);

    struct Case
    {
        size_t offset, count;
        std::vector<float> want;
    };
    const Case cases[] = {
        {3, 3, {6, 7, 8}},
        {6, 4, {3, 4, 5, 6}},
        {8, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases)
    {
        std::vector<float> output(c.count, -1.0f);
        queue.ReadBack(output.data(), c.offset, c.count, 0);
        EXPECT_EQ(output, c.want) << c.offset << " " << c.count;
    }

    std::vector<float> output(8, 10.0f);
    queue.ReadBack(output.data(), 8, 8, 4);
    EXPECT_NEAR(output[0], 10.0f, 0.01f) << "the previous content at position 0";
    for (size_t i = 1; i < 4; ++i)
        EXPECT_LT(output[i], output[i - 1]) << "moving towards the queue's samples";
    for (size_t i = 4; i < 8; ++i)
        EXPECT_EQ(output[i], static_cast<float>(i + 1));
}
} // namespace

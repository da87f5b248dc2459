#pragma once

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/ClipMuscleConstant.h"

// Clips laid out by hand for the sampling tests: streamed key blocks with
// their cubic coefficients (value = ((c0 u + c1) u + c2) u + c3, u the time
// since the block), dense frames at 30 per second and constant values.
namespace cliptests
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
inline gestalo::Clip* MakeClip(gestalo::memory::RuntimeBaseAllocator& allocator, uint32_t streamedCurves, const std::vector<Block>& blocks,
                               uint32_t denseCurves, int32_t frames, const std::vector<float>& samples, const std::vector<float>& constants)
{
    gestalo::Clip* clip = gestalo::NewBlobRecord<gestalo::Clip>(allocator);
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
    gestalo::BlobArrayResize4(clip->m_StreamedClip.data, clip->m_StreamedClip.dataSize, allocator, uint32_t(words.size()));
    std::memcpy(clip->m_StreamedClip.data.Get(), words.data(), words.size() * 4);
    clip->m_StreamedClip.curveCount = streamedCurves;
    clip->m_DenseClip.m_CurveCount = denseCurves;
    clip->m_DenseClip.m_FrameCount = frames;
    clip->m_DenseClip.m_SampleRate = 30.0f;
    gestalo::BlobArrayResize4(clip->m_DenseClip.m_SampleArray, clip->m_DenseClip.m_SampleArraySize, allocator, uint32_t(samples.size()));
    if (!samples.empty())
        std::memcpy(clip->m_DenseClip.m_SampleArray.Get(), samples.data(), samples.size() * 4);
    gestalo::BlobArrayResize4(clip->m_ConstantClip.data, clip->m_ConstantClip.curveCount, allocator, uint32_t(constants.size()));
    if (!constants.empty())
        std::memcpy(clip->m_ConstantClip.data.Get(), constants.data(), constants.size() * 4);
    gestalo::ClipMuscleConstant* constant = gestalo::NewBlobRecord<gestalo::ClipMuscleConstant>(allocator);
    constant->m_Clip.Set(clip);
    EXPECT_EQ(gestalo::CheckClipMuscleConstant(*constant), nullptr);
    return clip;
}
} // namespace cliptests

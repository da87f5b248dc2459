/*
 * Walks a compiled clip's counts and arrays without changing them, and returns the text of the
 * first broken rule or null. The streamed and dense encodings are checked first, each by its own
 * helper. Only then are the three curve counts summed into the value count that bounds the index
 * table and the value arrays.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Data/ClipMuscleConstant.h"

namespace gestalo
{
namespace
{
constexpr uint32_t kStreamedBlockHeaderWords = 2;
constexpr uint32_t kStreamedKeyWords = 5;

const char* CheckStreamedClip(const StreamedClip& streamed)
{
    const uint32_t* words = streamed.data.Get();
    // Null data counts as empty whatever dataSize says, so the loop never dereferences it.
    const uint64_t size = words != nullptr ? streamed.dataSize : 0;
    uint64_t position = 0;
    float previousTime = -INFINITY;
    while (position < size)
    {
        if (size - position < kStreamedBlockHeaderWords)
            return "a streamed key block that runs past the data";
        float time = 0.0f;
        std::memcpy(&time, &words[position], 4);
        int32_t keyCount = 0;
        std::memcpy(&keyCount, &words[position + 1], 4);
        // NaN needs its own test because every comparison with it is false; equal times pass.
        if (std::isnan(time) || time < previousTime)
            return "streamed key blocks out of time order";
        // Dividing the words left avoids overflow from a huge key count: 12 words from the block's
        // start leave 10 after the header, room for 2 keys, so a count of 3 fails.
        if (keyCount < 0 || (size - position - kStreamedBlockHeaderWords) / kStreamedKeyWords < uint64_t(keyCount))
            return "a streamed key block that runs past the data";
        position += kStreamedBlockHeaderWords;
        for (int32_t k = 0; k < keyCount; ++k, position += kStreamedKeyWords)
        {
            int32_t curve = 0;
            std::memcpy(&curve, &words[position], 4);
            if (curve < 0 || uint32_t(curve) >= streamed.curveCount)
                return "a streamed key of a curve the clip does not have";
        }
        previousTime = time;
    }
    return nullptr;
}

const char* CheckDenseClip(const DenseClip& dense)
{
    if (dense.m_FrameCount < 0 || (dense.m_CurveCount != 0 && dense.m_FrameCount < 1))
        return "a dense clip without frames";
    const uint64_t samples = dense.m_SampleArray.IsNull() ? 0 : dense.m_SampleArraySize;
    // Widened before multiplying, so the product cannot wrap; 3 frames of 4 curves need exactly 12
    // samples.
    if (samples != uint64_t(dense.m_FrameCount) * dense.m_CurveCount)
        return "dense samples that are not frame count times curve count";
    return nullptr;
}
} // namespace

const char* CheckClipMuscleConstant(const ClipMuscleConstant& constant)
{
    // Stays 0 without a clip, so then only -1 entries pass.
    uint64_t valueCount = 0;
    if (const Clip* clip = constant.m_Clip.Get())
    {
        if (const char* reason = CheckStreamedClip(clip->m_StreamedClip))
            return reason;
        if (const char* reason = CheckDenseClip(clip->m_DenseClip))
            return reason;
        if (clip->m_ConstantClip.curveCount != 0 && clip->m_ConstantClip.data.IsNull())
            return "constant values without data";
        valueCount = clip->GetTotalValueCount();
    }
    for (int32_t index : constant.m_IndexArray)
        if (index != -1 && (index < 0 || uint64_t(index) >= valueCount))
            return "a generic index outside the clip's values";
    const uint32_t deltas = constant.m_ValueArrayDelta.IsNull() ? 0 : constant.m_ValueArrayCount;
    if (deltas != 0 && deltas != valueCount)
        return "value deltas that are not one per value";
    const uint32_t referencePose = constant.m_ValueArrayReferencePose.IsNull() ? 0 : constant.m_ValueArrayReferencePoseCount;
    // Compared with the deltas, so a reference pose without deltas is refused.
    if (referencePose != 0 && referencePose != deltas)
        return "a reference pose that is not one value per delta";
    return nullptr;
}
} // namespace gestalo

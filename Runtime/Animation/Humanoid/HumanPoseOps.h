#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/HumanPose.h"

// Value operations on human poses: neutral poses, copies (whole or through a
// mask), product and difference, weights, weighted sums, masked blends and
// masked additive layers. None allocates, logs or fails.
namespace gestalo
{
// 83 flag bits in three words (bit n is bit n mod 32 of word n div 32): 0 the
// root, 1 to 55 muscle bit - 1, 56 to 59 goals 0 to 3, 60 and 61 the left and
// right hand poses, 62 to 82 translation DoF bit - 62. The look-at part and
// the goal weights and hints are never selected.
struct HumanPoseMask
{
    uint32_t m_Words[3] = {0, 0, 0};

    bool Test(uint32_t bit) const { return ((m_Words[bit / 32] >> (bit % 32)) & 1u) != 0; }
    void Set(uint32_t bit, bool value)
    {
        const uint32_t flag = 1u << (bit % 32);
        m_Words[bit / 32] = value ? (m_Words[bit / 32] | flag) : (m_Words[bit / 32] & ~flag);
    }
    bool operator==(const HumanPoseMask& other) const
    {
        return m_Words[0] == other.m_Words[0] && m_Words[1] == other.m_Words[1] && m_Words[2] == other.m_Words[2];
    }

    // Stored inline in a controller's layers as its three words.
    static constexpr size_t kSerializedMinimumSize = 12;
    static const char* GetTypeString() { return "HumanPoseMask"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_Words[0], "word0");
        BlobValue(transfer, m_Words[1], "word1");
        BlobValue(transfer, m_Words[2], "word2");
    }
};

constexpr uint32_t kMaskRootBit = 0;
constexpr uint32_t kMaskFirstMuscleBit = 1;
constexpr uint32_t kMaskFirstGoalBit = 56;
constexpr uint32_t kMaskLeftHandBit = 60;
constexpr uint32_t kMaskRightHandBit = 61;
constexpr uint32_t kMaskFirstTDoFBit = 62;

HumanPoseMask FullHumanPoseMask();
bool HumanPoseMaskHasLeftFootGoal(const HumanPoseMask& mask);
bool HumanPoseMaskHasRightFootGoal(const HumanPoseMask& mask);

// The neutral pose, keeping each hand pose's settings (only its finger
// muscles become 0).
void HumanPoseClear(HumanPose& pose);
// The start of a weighted sum: root and goal positions and rotations all 0,
// scales 1, every muscle and translation 0; look-at, goal weights and hints
// kept.
void HumanPoseZero(HumanPose& pose);
// Root, look-at and goals (unless musclesOnly), then always the muscles,
// finger muscles and translations.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool musclesOnly = false);
// The full mask copies everything as HumanPoseCopy; any other mask copies
// the selected parts and makes the others neutral (look-at, goal weights and
// hints untouched).
void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
// Makes every part whose bit is clear neutral.
void HumanPoseResetUnmasked(HumanPose& pose, const HumanPoseMask& mask);
// destination = a ∘ b (transforms composed, arrays added); destination may be a.
void HumanPoseAdd(HumanPose& destination, const HumanPose& a, const HumanPose& b);
// destination = a relative to b (unit scales, arrays subtracted); destination may be a.
void HumanPoseSub(HumanPose& destination, const HumanPose& a, const HumanPose& b);
// destination = source scaled by weight (rotations toward the identity).
void HumanPoseWeight(HumanPose& destination, const HumanPose& source, float weight);
// accumulator += weight × source, rotations on the accumulator's hemisphere.
void HumanPoseAddWeighted(HumanPose& accumulator, const HumanPose& source, float weight);
// Fills the missing weight of the rotations with the identity and normalises.
void HumanPoseFinishWeightedSum(HumanPose& accumulator, const float& totalWeight);
// The selected parts move toward the source by weight (nothing at or below
// 0, a copy at or above 1).
void HumanPoseBlendMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight);
// The selected parts of the source, scaled by weight, applied on top.
void HumanPoseAddLayerMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float weight);
} // namespace gestalo

/*
 * Keeps one process-wide table from public to internal bone numbers and finds the skeleton node of
 * an internal bone. A public index has to pass through GetBoneIndexFromMono before it is given to
 * GetAvatarSkeletonNodeForBone, and lookups give -1 until the table is initialised and again after
 * its release.
 */
#include "Runtime/Animation/Humanoid/HumanBoneOrder.h"

namespace gestalo
{
namespace
{
dynamic_array<int32_t>& BoneOrder()
{
    static dynamic_array<int32_t> order(kMemDynamicArray);
    return order;
}
} // namespace

const dynamic_array<int32_t>& GetHumanBoneOrder()
{
    return BoneOrder();
}

void InitializeHumanBoneOrder()
{
    dynamic_array<int32_t>& order = BoneOrder();
    order.clear_dealloc();
    order.resize_initialized(kHumanAllBoneCount);
    // Public 0 to 8 stay the same, 9 to 53 move up by one and 54 becomes 9, so each internal index
    // occurs exactly once.
    for (int32_t i = 0; i < kHumanAllBoneCount; ++i)
        order[static_cast<size_t>(i)] = i < 9 ? i : (i < 54 ? i + 1 : 9);
}

void ReleaseHumanBoneOrder()
{
    BoneOrder().clear_dealloc();
}

int32_t GetBoneIndexFromMono(int32_t publicBone)
{
    const dynamic_array<int32_t>& order = BoneOrder();
    if (publicBone < 0 || static_cast<size_t>(publicBone) >= order.size())
        return -1;
    return order[static_cast<size_t>(publicBone)];
}

int32_t GetAvatarSkeletonNodeForBone(const AvatarConstant* avatar, int32_t bone)
{
    if (avatar == nullptr || avatar->m_Human.IsNull() || bone < 0 || bone >= kHumanAllBoneCount)
        return -1;
    const Human& human = *avatar->m_Human;
    if (bone < static_cast<int32_t>(kHumanBoneCount))
        return !human.m_Skeleton.IsNull() && human.m_Skeleton->m_Count > 0 ? human.m_HumanBoneIndex[bone] : -1;
    const bool left = bone < static_cast<int32_t>(kHumanBoneCount + kHandBoneCount);
    const bool hasHand = left ? human.m_HasLeftHand : human.m_HasRightHand;
    const OffsetPtr<Hand>& hand = left ? human.m_LeftHand : human.m_RightHand;
    if (!hasHand || hand.IsNull())
        return -1;
    // Finger indices restart at 0 for each hand: bone 25 is entry 0 of the left hand, bone 40
    // entry 0 of the right.
    return hand->m_HandBoneIndex[bone - static_cast<int32_t>(left ? kHumanBoneCount : kHumanBoneCount + kHandBoneCount)];
}
} // namespace gestalo

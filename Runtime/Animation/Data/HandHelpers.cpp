/*
 * Looks up finger and muscle names, resets hand data and turns a hand pose's finger values into
 * bone rotations. The values lie four to a finger and the bone slots three to a finger, so
 * ApplyHandPoseToBones walks the two arrays with separate strides and gives ApplyBoneMuscles one
 * muscle vector per usable bone.
 */
#include "Runtime/Animation/Data/HandHelpers.h"

#include "Runtime/Animation/Humanoid/JointAxes.h"

namespace gestalo
{
namespace
{
const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalangeNames[kPhalangeCount] = {"Proximal", "Intermediate", "Distal"};
const char* const kFingerMuscleNames[kFingerMuscleCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
} // namespace

const char* GetFingerName(uint32_t finger)
{
    return kFingerNames[finger];
}

const char* GetPhalangeName(uint32_t phalange)
{
    return kPhalangeNames[phalange];
}

const char* GetFingerMuscleName(uint32_t muscle)
{
    return kFingerMuscleNames[muscle];
}

void InitHand(Hand& hand)
{
    hand = Hand();
}

void InitHandPose(HandPose& pose)
{
    pose = HandPose();
    // Only the fourth scale component is set here; the rest comes from HandPose's own defaults.
    pose.m_GrabX.s.w = 1.0f;
}

void CopyHandPoseFingers(const HandPose& source, HandPose& destination)
{
    for (uint32_t i = 0; i < kHandMuscleCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

void ApplyHandPoseToBones(const int32_t* handBoneIndex, const Skeleton& skeleton, const HandPose& pose, SkeletonPose& skeletonPose)
{
    for (uint32_t finger = 0; finger < kFingerCount; ++finger)
    {
        const float* v = &pose.m_DoFArray[kFingerMuscleCount * finger];
        for (uint32_t phalange = 0; phalange < kPhalangeCount; ++phalange)
        {
            // For finger 2, phalange 1 this is slot 7, and v starts at value 8, so the bone takes
            // v[2], value 10.
            const int32_t bone = handBoneIndex[kPhalangeCount * finger + phalange];
            // An index past the end of the skeleton or the pose is skipped like an unmapped one.
            if (bone < 0 || static_cast<uint32_t>(bone) >= skeleton.m_Count || static_cast<uint32_t>(bone) >= skeletonPose.m_Count)
                continue;
            float4 muscles(0.0f, 0.0f, 0.0f, 0.0f);
            if (phalange == 0)
                muscles = float4(0.0f, v[1], v[0], 0.0f);
            else
                muscles = float4(0.0f, 0.0f, v[phalange + 1], 0.0f);
            ApplyBoneMuscles(skeleton, skeletonPose, muscles, bone);
        }
    }
}
} // namespace gestalo
